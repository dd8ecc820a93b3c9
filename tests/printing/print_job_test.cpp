// Putting pages on a device: the pages land on the page set-up's paper, and a device that refuses
// that paper or margins prints nothing and says why instead of shifting every page.
#include "print_test_support.h"

#include "printing/PrintJob.h"
#include "support/pdf_pages.h"

#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

struct ThreePages : PrintFixture {
    ThreePages()
        : PrintFixture(400, 300)
    {
        fill(20);
        paginate();
    }
};

// A printer that takes only its own paper, as a driver without custom sizes does.
class StubbornWriter : public QPdfWriter {
public:
    StubbornWriter(const QString& path, bool answer)
        : QPdfWriter(path)
        , _answer(answer)
    {
        QPdfWriter::setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20)));
    }
    bool setPageLayout(const QPageLayout&) override { return _answer; }

private:
    bool _answer;
};

} // namespace

TEST(PrintJob, ThreePagesLandOnThePaperOfThePageSetup)
{
    ThreePages f;
    ASSERT_GE(f.manager.numberOfPages(), 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setFullPage(true);
        const PrintOutcome outcome = printPagesOnDevice(f.manager, printer, f.document.info, {1, 3});
        EXPECT_TRUE(outcome.succeeded()) << outcome.failure.toStdString();
        EXPECT_EQ(outcome.printed, 3);
    }
    const std::vector<QSizeF> pages = pdfPageSizes(path);
    ASSERT_EQ(pages.size(), 3u);
    for (const QSizeF& page : pages) {
        EXPECT_NEAR(page.width(), 400, 1);
        EXPECT_NEAR(page.height(), 300, 1);
    }
}

TEST(PrintJob, ADeviceThatRefusesOrSnapsThePaperPrintsNothingAndSaysWhy)
{
    ThreePages f;
    QTemporaryDir dir;
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        const QString path = dir.filePath(QStringLiteral("refused-%1.pdf").arg(answer));
        PrintOutcome outcome;
        {
            StubbornWriter writer(path, answer);
            outcome = printPagesOnDevice(f.manager, writer, f.document.info, {1, 3});
        }
        EXPECT_FALSE(outcome.succeeded());
        EXPECT_EQ(outcome.printed, 0);
        EXPECT_TRUE(outcome.failure.contains(QStringLiteral("400"))) << outcome.failure.toStdString();
        EXPECT_TRUE(pdfPageSizes(path).empty());
    }
}

} // namespace ziv::test
