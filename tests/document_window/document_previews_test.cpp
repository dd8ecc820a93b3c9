// The preview PDFs, drawn as the outline prints: ".Preview.pdf" written into the package with
// each save from the window, and the whole outline written to the preview cache when the window
// of a saved document closes. Each is read back as a PDF reader would see its pages.
#include "window_test_support.h"

#include "document/PackageFormat.h"
#include "document_window/WindowPrinting.h"
#include "support/pdf_pages.h"
#include "support/scoped_environment.h"
#include "toolbox/Files.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct PreviewWindow {
    explicit PreviewWindow(bool firstPageOnly, int items = 200)
        : open(writePackage(dir.path(), items))
    {
        Ref<Dictionary> defaults = Dictionary::create();
        defaults->setObject(true, QStringLiteral("global.previewImage"));
        defaults->setObject(firstPageOnly, QStringLiteral("global.previewImageFirstPageOnly"));
        open.window->outlinerDocument().setCopiedDefaults(defaults);
        showActive(open);
    }
    DocumentWindow& window() { return *open.window; }
    QString package() { return window().outlinerDocument().fileName(); }
    void save()
    {
        window().outlinerDocument().updateChangeCount(DocumentChange::Done);
        ASSERT_TRUE(window().performAction(QStringLiteral("saveDocument:")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(package() + QLatin1Char('/') + kPreviewFileName), 30000);
    }
    QTemporaryDir dir;
    ScopedEnvironment cacheHome {"XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache"))};
    OpenWindow open;
};

// The package's freedesktop thumbnail: named, tagged and sized as the file managers look for it.
void expectThumbnailOfPackage(PreviewWindow& f)
{
    const QString uri = QUrl::fromLocalFile(f.package()).toString(QUrl::FullyEncoded);
    const QImage thumbnail(f.dir.filePath(QStringLiteral("cache/thumbnails/normal/"))
        + QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png"));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 128);
    EXPECT_EQ(thumbnail.text(QStringLiteral("Thumb::URI")), uri);
    EXPECT_EQ(thumbnail.text(QStringLiteral("Thumb::MTime")),
        QString::number(QFileInfo(f.package()).lastModified().toSecsSinceEpoch()));
}

TEST(DocumentPreviews, ASaveWritesThePrintedFirstPageOrEveryPageIntoThePackage)
{
    for (const bool firstPageOnly : {true, false}) {
        PreviewWindow f(firstPageOnly);
        f.save();
        const std::vector<QSizeF> pages = pdfPageSizesOfData(readAll(f.package() + QLatin1Char('/') + kPreviewFileName));
        const QUR_documentPrintManager& manager = f.window().printing().documentPrintManager();
        ASSERT_GE(manager.numberOfPages(), 2) << "the outline fills more than one page";
        EXPECT_EQ(int(pages.size()), firstPageOnly ? 1 : manager.numberOfPages());
        // Every page is the paper of the page set-up.
        const QSizeF paper = f.window().printing().printInfo().paperSize;
        for (const QSizeF& page : pages) {
            EXPECT_NEAR(page.width(), paper.width(), 1.0);
            EXPECT_NEAR(page.height(), paper.height(), 1.0);
        }
        // The first page is the package's thumbnail for the file managers.
        expectThumbnailOfPackage(f);
        // Read back, the package opens as before.
        OpenWindow again(f.package());
        EXPECT_TRUE(again.opened);
    }
}

// A large outline is not paginated at every save (that would stall each save for seconds): its
// preview is drawn from the rows on screen that the save records in the package's view files, one
// column wide, from the window's top row on.
TEST(DocumentPreviews, ALargeOutlineGetsItsPreviewFromTheRowsOnScreen)
{
    PreviewWindow f(true, 10001);
    // The rows on screen are known once the outline has been painted.
    QTRY_VERIFY_WITH_TIMEOUT(!f.window().displayedItemsArray().empty(), 30000);
    f.window().outlinerDocument().updateChangeCount(DocumentChange::Done);
    ASSERT_TRUE(f.window().performAction(QStringLiteral("saveDocument:")));
    QTRY_VERIFY_WITH_TIMEOUT(!f.window().outlinerDocument().isDocumentEdited(), 30000);
    const QString package = f.package();
    EXPECT_FALSE(QDir(package).entryList({QStringLiteral("view.outline.items*")}, QDir::Files).isEmpty());
    const Ref<Dictionary> attributes = f.window().outlinerDocument().document().attributes();
    double width = 0;
    for (const Value& column : *attributes->arrayForKey(QStringLiteral("document.visible_columns")))
        width += attributes->dictionaryForKey(QStringLiteral("document.columns"))
                     ->dictionaryForKey(column.toString())
                     ->doubleForKey(QStringLiteral("width"));
    const std::vector<QSizeF> pages
        = pdfPageSizesOfData(readAll(package + QLatin1Char('/') + kPreviewFileName));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width(), width);
    EXPECT_GT(pages[0].height(), 18);
    expectThumbnailOfPackage(f);
    OpenWindow again(package);
    EXPECT_TRUE(again.opened);
}

TEST(DocumentPreviews, ClosingASavedWindowWritesTheWholeOutlineToThePreviewCache)
{
    PreviewWindow f(false, 120);
    f.save();
    const QString cache = pathForQuickLookFullPreviewCache(f.package());
    ASSERT_FALSE(cache.isEmpty());
    ASSERT_TRUE(cache.startsWith(f.dir.filePath(QStringLiteral("cache"))));
    QFile::remove(cache);
    ASSERT_TRUE(f.window().createPreviewForWholeDocument());
    const std::vector<QSizeF> pages = pdfPageSizesOfData(readAll(cache));
    EXPECT_EQ(int(pages.size()), f.window().printing().documentPrintManager().numberOfPages());
    // The cache file names its document.
    EXPECT_EQ(getPropertyListInExtraAttributeWithPath(cache).toString(), f.package());
    // Written again, it is replaced.
    ASSERT_TRUE(f.window().createPreviewForWholeDocument());
    EXPECT_EQ(pdfPageSizesOfData(readAll(cache)).size(), pages.size());

    // A document without a file writes nothing.
    OpenWindow unsaved(QString {});
    EXPECT_FALSE(unsaved.window->createPreviewForWholeDocument());
}

} // namespace
} // namespace ziv::test
