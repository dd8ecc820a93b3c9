// The real program under a real X server: typed, saved, quit, started again with the package and
// edited through the context menus and a sheet, and started once more with nothing, when the last
// run's documents reopen by themselves; ended by SIGTERM in the middle of an edit, and started
// again with the edit there.
#include "document/OutlinerDocument.h"
#include "document/PackageFormat.h"
#include "model/Outline.h"
#include "model/ModelKeys.h"
#include "model/OutlineItem.h"
#include "platform/text/AttributedString.h"
#include "document/storage_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

const QString kArtifacts = QStringLiteral(ZIV_BUILD_DIR "/artifacts");

struct DriverRun {
    int exitCode = -1;
    QString output;
};

DriverRun drive(const QString& home, const QString& phase, const QString& package)
{
    QDir().mkpath(kArtifacts);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("xvfb-run"),
        {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
            QStringLiteral(ZIV_SOURCE_DIR "/tests/end_to_end/drive_ziv.sh"), QStringLiteral(ZIV_EXECUTABLE), home,
            phase, package, kArtifacts + QStringLiteral("/ziv_") + phase + QStringLiteral(".png")});
    DriverRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.output = QStringLiteral("timed out");
        return run;
    }
    run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

// The newest launch log of the private home.
QString newestLog(const QString& home)
{
    QDir logs(home + QStringLiteral("/.local/share/ZiV/Logs"));
    const QStringList names = logs.entryList({QStringLiteral("ZiV_*.log")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        return {};
    QFile file(logs.filePath(names.last()));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// The typed text of an item's field: the field editor stores it as attributed text.
QString fieldText(OutlineItem* item, const QString& field)
{
    const Value value = item->objectForKeyDirectly(KeyValue, field);
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->string();
    return value.toString();
}

QString typedText(OutlineItem* item)
{
    return fieldText(item, FieldText);
}

bool haveTools()
{
    for (const char* tool : {"xvfb-run", "xdotool", "import"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

TEST(EndToEnd, TypeSaveQuitThenOpenAndReopen)
{
    if (!haveTools())
        GTEST_SKIP() << "xvfb-run, xdotool and import are installed by scripts/setup";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString package = home.filePath(QStringLiteral("typed.ziv2"));

    const DriverRun typed = drive(home.path(), QStringLiteral("type"), package);
    EXPECT_NE(typed.exitCode, 5) << "nothing was saved; see build/artifacts/ziv_type.png";
    ASSERT_EQ(typed.exitCode, 0) << typed.output.toStdString();

    {
        OutlinerDocument document;
        document.setCopiedDefaults(Dictionary::create());
        DocumentError error;
        ASSERT_TRUE(document.readFromURL(QUrl::fromLocalFile(package), kZivDocumentType, &error));
        OutlineItem* top = document.document().outline().topItem();
        ASSERT_NE(top, nullptr);
        OutlineItem* one = top->child();
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(typedText(one), QStringLiteral("one"));
        OutlineItem* two = one->child();
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(typedText(two), QStringLiteral("two"));
        OutlineItem* three = two->lower();
        ASSERT_NE(three, nullptr);
        EXPECT_EQ(typedText(three), QStringLiteral("three"));
        EXPECT_EQ(one->lower(), nullptr);
        EXPECT_EQ(three->lower(), nullptr);
    }

    const DriverRun opened = drive(home.path(), QStringLiteral("open"), package);
    ASSERT_EQ(opened.exitCode, 0) << opened.output.toStdString();
    EXPECT_FALSE(newestLog(home.path()).contains(QStringLiteral("*** can't open")));
    {
        // New Child from the item's context menu put "four" under "one"; Swap Fields of All Items
        // from the window's context menu and its sheet moved every text into its comment.
        OutlinerDocument document;
        document.setCopiedDefaults(Dictionary::create());
        DocumentError error;
        ASSERT_TRUE(document.readFromURL(QUrl::fromLocalFile(package), kZivDocumentType, &error));
        OutlineItem* one = document.document().outline().topItem()->child();
        ASSERT_NE(one, nullptr);
        EXPECT_TRUE(typedText(one).isEmpty()) << "see build/artifacts/ziv_open_*.png";
        EXPECT_EQ(fieldText(one, FieldComment), QStringLiteral("one"));
        OutlineItem* four = one->child();
        ASSERT_NE(four, nullptr);
        EXPECT_EQ(fieldText(four, FieldComment), QStringLiteral("four"));
        ASSERT_NE(four->lower(), nullptr);
        EXPECT_EQ(fieldText(four->lower(), FieldComment), QStringLiteral("two"));
    }

    // Quit named the package for the next launch, which opens it without being told.
    const DriverRun reopened = drive(home.path(), QStringLiteral("reopen"), package);
    ASSERT_EQ(reopened.exitCode, 0) << reopened.output.toStdString();
    EXPECT_TRUE(newestLog(home.path()).contains(QStringLiteral("****** [0] ") + QDir::cleanPath(package)))
        << newestLog(home.path()).toStdString();

    // A session ending by SIGTERM in the middle of an edit loses nothing: the next launch opens
    // the edited document again, and its save holds what was typed.
    const DriverRun terminated = drive(home.path(), QStringLiteral("term"), package);
    EXPECT_NE(terminated.exitCode, 7) << "SIGTERM ended ZiV without its backups";
    ASSERT_EQ(terminated.exitCode, 0) << terminated.output.toStdString();
    EXPECT_TRUE(newestLog(home.path()).contains(QStringLiteral("session backup of"))) << newestLog(home.path()).toStdString();
    const DriverRun recovered = drive(home.path(), QStringLiteral("recover"), package);
    ASSERT_EQ(recovered.exitCode, 0) << recovered.output.toStdString();
    {
        OutlinerDocument document;
        document.setCopiedDefaults(Dictionary::create());
        DocumentError error;
        ASSERT_TRUE(document.readFromURL(QUrl::fromLocalFile(package), kZivDocumentType, &error));
        QStringList texts;
        for (OutlineItem* item : document.document().outline().items())
            texts.append(typedText(item));
        EXPECT_TRUE(texts.contains(QStringLiteral("edited")))
            << texts.join(QLatin1Char('|')).toStdString() << "; see build/artifacts/ziv_term.png and ziv_recover.png";
        EXPECT_EQ(fieldText(document.document().outline().topItem()->child(), FieldComment), QStringLiteral("one"));
    }
}

} // namespace
} // namespace ziv::test
