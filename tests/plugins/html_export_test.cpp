// The simple HTML export: the outline as nested lists in "index.html" of an export folder, with
// the texts escaped, comments as an option, pictures written beside the page, and a folder that
// replaces what was there only once it is complete.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/DocumentPluginManagers.h"
#include "Plugins_non_bundled/FileExport/HTML/DocumentExportHtml.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "platform/files/FileWrapper.h"
#include "platform/services/UserDefaults.h"
#include "platform/text/TextAttachment.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// The lines between the opening of the outer list and the end of the page.
QString bodyOf(const QString& page)
{
    const qsizetype start = page.indexOf(QStringLiteral("<body>\n\n"));
    // The marker is eight characters long, six for the tag and two line feeds, so the result
    // starts at the outer list. A page without the marker comes back whole, and a failed
    // comparison then prints all of it.
    return start < 0 ? page : page.mid(start + 8);
}

// A file nobody may remove while this lives (the file system's immutable flag); held() is false
// where the flag cannot be set.
class UnremovableFile {
public:
    explicit UnremovableFile(const QString& path)
        : _path(path)
    {
        _held = setImmutable(true);
    }
    ~UnremovableFile()
    {
        if (_held)
            setImmutable(false);
    }
    bool held() const { return _held; }

private:
    bool setImmutable(bool on)
    {
        // Read access is enough for both ioctl calls, and it still works when the flag is to be
        // cleared, while an immutable file cannot be opened for writing.
        const int fd = ::open(QFile::encodeName(_path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // The flags read from the file go back with just this one bit changed, so its other
        // attributes survive.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        // When the read failed, ok is false and the write is skipped; otherwise flags that started
        // from zero would replace the real ones.
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    QString _path;
    bool _held = false;
};

} // namespace

TEST(HtmlExport, WritesNestedListsWithEscapedTextsAndComments)
{
    QTemporaryDir dir;
    TestItem a {QStringLiteral("a < b & \"c\""), QStringLiteral("note\tone")};
    TestItem b {QStringLiteral("b")};
    b.children = {TestItem {QStringLiteral("c")}, TestItem {QString()}};
    b.children[0].children = {TestItem {QStringLiteral("deep")}};
    ExportRequest request({a, b});
    DocumentExportHtml exporter;
    // The name of the folder without its extension becomes the page title, here "My Outline".
    const QString path = dir.filePath(QStringLiteral("My Outline.html_files"));
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));

    const QString page = QString::fromUtf8(fileContents(path + QStringLiteral("/index.html")));
    EXPECT_TRUE(page.startsWith(QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n\n<head>\n")));
    EXPECT_TRUE(page.contains(QStringLiteral(
        "<title>My Outline</title>\n<style type=\"text/css\">\n.level_1 {\n}\n\n.level_1_comment {\n}\n\n")));
    EXPECT_TRUE(page.contains(QStringLiteral(
        ".level_10_comment {\n}\n\n.tab {\n\tletter-spacing: 2em;\n\twhite-space: pre;\n}\n\n</style>\n")));
    // The root is hidden: its children are the top level, inside the outer list of level 1.
    EXPECT_EQ(bodyOf(page),
        QStringLiteral("<ul class=\"level_1\">\n"
                       "\t<li>a &lt; b &amp; &quot;c&quot;</li>\n"
                       "\t<ul class=\"level_0_comment\">\n"
                       "\t\t<li>note<span class=\"tab\"> </span>one</li>\n"
                       "\t</ul>\n"
                       "\t<li>b</li>\n"
                       "\t<ul class=\"level_1\">\n"
                       "\t\t<li>c</li>\n"
                       "\t\t<ul class=\"level_2\">\n"
                       "\t\t\t<li>deep</li>\n"
                       "\t\t</ul>\n"
                       "\t\t<li></li>\n"
                       "\t</ul>\n"
                       "\n</ul>\n</body>\n</html>\n"))
        << page.toStdString();
    for (const char* sub : {"images", "attachments", "icons"})
        EXPECT_TRUE(QFileInfo(path + u'/' + QString::fromLatin1(sub)).isDir()) << sub;
    // Nothing of the working folder is left beside the export.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
}

TEST(HtmlExport, OptionsRootAndBrokenRecords)
{
    QTemporaryDir dir;
    TestItem a {QStringLiteral("a"), QStringLiteral("a note")};
    TestItem empty {QStringLiteral("e"), QString()};
    ExportRequest request({a, empty, TestItem {QStringLiteral("z")}}, {}, true);
    // A record whose item is missing ends its sibling list; the rest is written.
    request.items->removeObjectForKey(QStringLiteral("3"));
    DocumentExportHtml exporter;
    exporter.parameterDidChange(kHtmlIncludesNotesKey, false);
    const QString path = dir.filePath(QStringLiteral("o.html_files"));
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    // The removed key "3" belongs to "e", as the first item under the root has the key "2". So "a"
    // is written, "e" is not, and "z", though its own record is intact, goes with the rest of the
    // list. The text "a note" is absent because of the option set above.
    EXPECT_EQ(bodyOf(QString::fromUtf8(fileContents(path + QStringLiteral("/index.html")))),
        QStringLiteral("<ul class=\"level_0\">\n\t<li>Root</li>\n\t<ul "
                       "class=\"level_1\">\n\t\t<li>a</li>\n\t</ul>\n\n</ul>\n</body>\n</html>\n"));

    // A change made without "Save As Default" is used once.
    exporter.synchronizeToDefaults();
    // The false set above is gone and the option reads true again, the state in which the first
    // test gets its comment list without setting a parameter.
    EXPECT_TRUE(exporter.controlState(kHtmlIncludesNotesKey).toBool());
    EXPECT_FALSE(exporter.controlState(kHtmlClickToSaveImageKey).toBool());
}

TEST(HtmlExport, AnExistingExportIsReplacedAndAMissingFolderFails)
{
    QTemporaryDir dir;
    ExportRequest request({TestItem {QStringLiteral("new")}});
    DocumentExportHtml exporter;
    const QString path = dir.filePath(QStringLiteral("o.html_files"));
    // The folder looks like an earlier export: it has a subfolder the new one also creates and,
    // below, a file the new one does not, so merging the two would leave stale.html behind.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/images")));
    writeFile(dir, QStringLiteral("o.html_files/stale.html"), "old");
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("/stale.html")));
    EXPECT_TRUE(QString::fromUtf8(fileContents(path + QStringLiteral("/index.html")))
                    .contains(QStringLiteral("<li>new</li>")));

    // The parent folder "no/such" does not exist. The export must fail with a reason and must not
    // create the missing folders on its way, which the last check confirms from the topmost one,
    // "no".
    EXPECT_FALSE(exporter.exportTo(dir.filePath(QStringLiteral("no/such/o.html_files")), request.items,
        request.outline, request.attributes));
    EXPECT_FALSE(exporter.lastErrorDescription().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
}

TEST(HtmlExport, AnExportThatCannotBeRemovedWhollyIsReplacedWithoutLosingAPart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("o.html_files"));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/pinned")));
    writeFile(dir, QStringLiteral("o.html_files/index.html"), "old page");
    writeFile(dir, QStringLiteral("o.html_files/pinned/kept.txt"), "kept");
    // The pin is built in place, because the class can be copied and a temporary would clear the
    // flag in its destructor right after the copy. The optional lets the test end the pin before
    // the temporary folder goes out of scope.
    std::optional<UnremovableFile> pinned(std::in_place, path + QStringLiteral("/pinned/kept.txt"));
    // Without the pin the old folder could be removed without trouble, and the test would pass
    // without having tried anything.
    if (!pinned->held())
        GTEST_SKIP() << "the file system or the user cannot pin a file";

    ExportRequest request({TestItem {QStringLiteral("new")}});
    DocumentExportHtml exporter;
    // Removed first, the previous export lost its page before the removal stopped at the pinned
    // file, and the export failed: neither the old nor the new one stood there.
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes))
        << exporter.lastErrorDescription().toStdString();
    EXPECT_TRUE(QString::fromUtf8(fileContents(path + QStringLiteral("/index.html"))).contains(QStringLiteral("<li>new</li>")));
    pinned.reset();
}

TEST(HtmlExport, PicturesAreWrittenBesideThePageAndLinksStayInsideTheirAttribute)
{
    QTemporaryDir dir;
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    Ref<FileWrapper> wrapper = FileWrapper::regularFileWithContents(png);
    wrapper->setPreferredFilename(QStringLiteral("pic.png"));
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("see "));
    text->appendAttributedString(
        *AttributedString::attributedStringWithAttachment(TextAttachment::create(wrapper)));
    text->appendAttributedString(*AttributedString::create(QStringLiteral(" site")));
    // The text is "see " with four characters, one attachment character, then " site" with five,
    // so "site" starts at 6 and is 4 long. The address holds quotation marks, which would end the
    // attribute early if they were written as they are.
    text->addAttribute(LinkAttributeName, QStringLiteral("http://x/?a=1&b=\"2\""), Range {6, 4});

    ExportRequest request({TestItem {QStringLiteral("placeholder")}});
    // TestItem is given plain texts, so the item is built with a placeholder, and its text is
    // exchanged for the attributed one in the request's dictionary before the export reads it.
    Ref<Dictionary> item = request.items->dictionaryForKey(QStringLiteral("2"));
    DocumentImportExportBase::setObject(Value(text), QStringLiteral("description"), FieldText, item);
    DocumentExportHtml exporter;
    const QString path = dir.filePath(QStringLiteral("p.html_files"));
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    const QString page = QString::fromUtf8(fileContents(path + QStringLiteral("/index.html")));
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("<li>see <img src=\"(images/[0-9a-f]{8}_pic\\.png)\" "
                                            "width=\"\\d+\" height=\"\\d+\" alt=\"pic\\.png\"> "
                                            "<a href=\"http://x/\\?a=1&amp;b=&quot;2&quot;\">site</a></li>"))
              .match(page);
    ASSERT_TRUE(match.hasMatch()) << page.toStdString();
    // The captured path is relative to the page, so loading it from the export folder proves that
    // the page leads to a readable picture.
    EXPECT_FALSE(QImage(path + u'/' + match.captured(1)).isNull());
    // The text in the request is not changed by the export.
    EXPECT_EQ(text->length(), 10);
}

TEST(HtmlExport, TheRegistryOffersTheHtmlFormatsAtTheirTags)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults")));
    DocumentExportPluginManager manager(&defaults);
    // This stops the test on failure, because the lines below index the list; more formats may
    // follow the first two.
    ASSERT_GE(manager.plugins().size(), 2u);
    EXPECT_EQ(manager.pluginAtIndex(0)->identifier(), QStringLiteral("HTML (QUR file export)"));
    EXPECT_EQ(manager.pluginAtIndex(0)->extension(), QStringLiteral("html_files"));
    EXPECT_EQ(manager.pluginAtIndex(1)->identifier(), QStringLiteral("HTML with styles (QUR file export)"));
    EXPECT_EQ(manager.pluginAtIndex(0)->displayName(), QStringLiteral("HTML"));
}
