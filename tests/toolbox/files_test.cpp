/*
 * Tests the file helpers: recognising the files of a document package, relative paths, finding a
 * linked file again after a move, the trash, values kept in extended attributes, library folders
 * and symbolic wrappers. Tests that touch the disk work in a QTemporaryDir, which is removed with
 * its contents at the end of the scope. Where a helper derives its folder from the environment,
 * the variables are overridden before the first call, so the user's own folders stay untouched.
 * LogCapture shows which failures are reported and which stay silent.
 */
#include "platform/files/ApplicationFolders.h"
#include "support/scoped_environment.h"
#include "toolbox/Files.h"

#include "LogCapture.h"
#include "platform/values/Archiver.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/Trash.h"
#include "toolbox/HtmlEntities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>

using namespace ziv;
using ziv::test::LogCapture;
using ziv::test::ScopedEnvironment;

namespace {

// Creates missing parent folders and replaces an existing file. The file is closed on return, so
// the contents are on disk for the code under test. A failed ASSERT here only leaves this helper;
// the calling test goes on.
void writeFile(const QString& path, const QByteArray& contents = "data")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

TEST(PackageFileNames, ItemsOutlineAndAttributes)
{
    // A name that begins with the expected word but continues wrongly is refused and logged, while
    // an unrelated or shorter name is refused silently. The dated form needs 17 digits after the
    // underscore, so items_2024 fails with four and items_2024010203040567x fails on its last
    // character.
    const struct {
        bool (*check)(const QString&);
        QString name;
        bool accepted;
        QString logged; // empty: silent
    } cases[] = {
        {isFilenameForItems, "items", true, {}},
        {isFilenameForItems, "items.cmp", true, {}},
        {isFilenameForItems, "items.enc", true, {}},
        {isFilenameForItems, "items.cpe", true, {}},
        {isFilenameForItems, "items_20240102030405678", true, {}},
        {isFilenameForItems, "items_20240102030405678.cpe", true, {}},
        {isFilenameForItems, "items_20240102030405678.cmp", true, {}},
        {isFilenameForItems, "items_2024", false, "*** found invalid file for items: items_2024"},
        {isFilenameForItems, "items_20240102030405678.bak", false,
            "*** found invalid file for items: items_20240102030405678.bak"},
        {isFilenameForItems, "items_2024010203040567x", false,
            "*** found invalid file for items: items_2024010203040567x"},
        {isFilenameForItems, "items.bak", false, "*** found invalid file for items: items.bak"},
        {isFilenameForItems, "item", false, {}},
        {isFilenameForItems, "outline", false, {}},
        {isFilenameForOutline, "outline", true, {}},
        {isFilenameForOutline, "outline.cpe", true, {}},
        {isFilenameForOutline, "outline.bak", false, "*** found invalid file for outline: outline.bak"},
        {isFilenameForOutline, "out", false, {}},
        {isFilenameForOutline, "items", false, {}},
        {isFilenameForAttributes, "attributes.enc", true, {}},
        {isFilenameForAttributes, "attributes2", false, "*** found invalid file for attributes: attributes2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A new capture for each case starts with no lines, so a message can't be counted against
        // the next name.
        LogCapture log;
        EXPECT_EQ(c.check(c.name), c.accepted);
        if (c.logged.isEmpty())
            EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
        else
            EXPECT_EQ(log.lines, QStringList {c.logged});
    }
    EXPECT_EQ(nativeFileExtensions(), (QStringList {"qur1", "ziv2"}));
    EXPECT_TRUE(isNativeFileExtention("ziv2"));
    // The comparison is case-sensitive.
    EXPECT_FALSE(isNativeFileExtention("ZIV2"));
}

TEST(RelativePath, Forms)
{
    // The base is the document itself, and paths are counted from the folder that holds it. From
    // /Users/a/Docs one step up reaches /Users/a, which gives ../Pictures/p.png; a path on another
    // volume needs three steps up to the root. A file in the document's folder or below gets a
    // leading slash instead of dots.
    const QString base = "/Users/a/Docs/doc.ziv2";
    const struct {
        QString path;
        QString relative;
    } cases[] = {
        {"/Users/a/Pictures/p.png", "../Pictures/p.png"},
        {"/Users/a/Docs/img.png", "/img.png"},
        {"/Users/a/Docs/doc.ziv2/_0123456789abcdef_p.png", "/doc.ziv2/_0123456789abcdef_p.png"},
        {"/Volumes/Disk/p.png", "../../../Volumes/Disk/p.png"},
        {"/Users/b/x/y/z.txt", "../../b/x/y/z.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString relative = relativePathWithPathAndBasePath(c.path, base);
        EXPECT_EQ(relative, c.relative);
        // Appending the result to the base folder has to lead back to the path. cleanPath resolves
        // the dots and also the double slash that the leading-slash form produces.
        EXPECT_EQ(QDir::cleanPath("/Users/a/Docs/" + relative), c.path);
    }
}

TEST(ResourceLocation, DictionaryOfAPath)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("Pictures/p.png");
    writeFile(picture);
    const QString document = dir.filePath("Docs/doc.ziv2");

    // An empty path records nothing. A path to a missing file records only its name, as the other
    // keys are written for existing files.
    EXPECT_TRUE(resourceLocationDictionaryWithPathAndBasePath("", document)->isEmpty());
    const Ref<Dictionary> missing
        = resourceLocationDictionaryWithPathAndBasePath(dir.filePath("none"), document);
    EXPECT_EQ(missing->allKeys(), QStringList {"filename"});

    const Ref<Dictionary> d = resourceLocationDictionaryWithPathAndBasePath(picture, document);
    EXPECT_EQ(d->stringForKey("filename"), picture);
    EXPECT_EQ(d->stringForKey("relative path"), "../Pictures/p.png");
    EXPECT_EQ(QUrl(d->stringForKey("url")).toLocalFile(), picture);
    EXPECT_NE(d->objectForKey("file system file number").toUInt64(), 0u);
    EXPECT_TRUE(d->containsKey("file system number"));
    // The first half is already known to be true, so the second half decides: without a base path
    // no relative path is recorded.
    EXPECT_FALSE(d->containsKey("relative path")
        && resourceLocationDictionaryWithPathAndBasePath(picture, "")->containsKey("relative path"));

    EXPECT_TRUE(resourceLocationDictionaryWithURLAndBasePath(QUrl(), document)->isEmpty());
    const Ref<Dictionary> web
        = resourceLocationDictionaryWithURLAndBasePath(QUrl("https://example.org/a"), document);
    // A web address is kept as it is and never resolves to a path, while a file address is treated
    // like the path it names.
    EXPECT_EQ(web->allKeys(), QStringList {"url"});
    EXPECT_EQ(pathFromResourceLocationDictionaryWithBasePath(web, document), QString());
    EXPECT_EQ(resourceLocationDictionaryWithURLAndBasePath(QUrl::fromLocalFile(picture), document)
                  ->stringForKey("relative path"),
        "../Pictures/p.png");
}

TEST(ResourceLocation, ResolutionOrder)
{
    // Each of the three keys leads to a different existing file, so the path that comes back tells
    // which key was used.
    QTemporaryDir dir;
    const QString document = dir.filePath("Docs/doc.ziv2");
    const QString byRelative = dir.filePath("Docs/img.png");
    const QString byFilename = dir.filePath("Elsewhere/img.png");
    const QString byUrl = dir.filePath("Address/img.png");
    writeFile(byRelative);
    writeFile(byFilename);
    writeFile(byUrl);
    // Builds a new dictionary for every call, because resolving can rewrite the one it is given.
    auto make = [&](bool relative, bool filename, bool url) {
        Ref<Dictionary> d = Dictionary::create();
        if (relative)
            d->setObject("/img.png", "relative path");
        if (filename)
            d->setObject(byFilename, "filename");
        if (url)
            d->setObject(QUrl::fromLocalFile(byUrl).toString(), "url");
        return d;
    };
    EXPECT_EQ(pathFromResourceLocationDictionaryWithBasePath(make(true, true, true), document), byRelative);
    EXPECT_EQ(pathFromResourceLocationDictionaryWithBasePath(make(false, true, true), document), byFilename);
    EXPECT_EQ(pathFromResourceLocationDictionaryWithBasePath(make(false, false, true), document), byUrl);
    // Without a base path the relative path cannot be used.
    EXPECT_EQ(pathFromResourceLocationDictionaryWithBasePath(make(true, true, true), ""), byFilename);
    EXPECT_EQ(pathFromResourceLocationDictionaryWithBasePath(Dictionary::create(), document), QString());
    EXPECT_EQ(pathFromResourceLocationDictionaryWithBasePath(nullptr, document), QString());

    // Found by relative path somewhere else than "filename": rewritten for the new place.
    const Ref<Dictionary> moved = make(true, true, false);
    EXPECT_EQ(pathFromResourceLocationDictionaryWithBasePath(moved, document), byRelative);
    EXPECT_EQ(moved->stringForKey("filename"), byRelative);
    EXPECT_EQ(QUrl(moved->stringForKey("url")).toLocalFile(), byRelative);
    // Found by "filename" or address: left as it is.
    const Ref<Dictionary> kept = make(false, true, true);
    pathFromResourceLocationDictionaryWithBasePath(kept, document);
    // The count shows that no relative path was added.
    EXPECT_EQ(kept->count(), 2);

    // With the files gone every key still holds a path, but only an existing file is accepted as
    // the answer.
    QFile::remove(byRelative);
    QFile::remove(byFilename);
    QFile::remove(byUrl);
    EXPECT_EQ(pathFromResourceLocationDictionaryWithBasePath(make(true, true, true), document), QString());
}

TEST(ResourceLocation, DocumentAndPictureMovedTogether)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("old/Docs/doc.ziv2"));
    writeFile(dir.filePath("old/Pictures/p.png"));
    // The dictionary has to be made before the rename, while the picture still exists. Afterwards
    // "filename" and "url" point into the vanished old folder, and only ../Pictures/p.png, taken
    // from new/Docs, still leads to the picture. Resolving then brings the two stale keys up to
    // date.
    const Ref<Dictionary> d = resourceLocationDictionaryWithPathAndBasePath(
        dir.filePath("old/Pictures/p.png"), dir.filePath("old/Docs/doc.ziv2"));
    ASSERT_TRUE(QDir().rename(dir.filePath("old"), dir.filePath("new")));
    const QString picture = dir.filePath("new/Pictures/p.png");
    EXPECT_EQ(pathFromResourceLocationDictionaryWithBasePath(d, dir.filePath("new/Docs/doc.ziv2")), picture);
    EXPECT_EQ(d->stringForKey("filename"), picture);
    EXPECT_EQ(QUrl(d->stringForKey("url")).toLocalFile(), picture);
    EXPECT_EQ(d->stringForKey("relative path"), "../Pictures/p.png");
}

TEST(ResourceLocation, MissingVolumeFallsThroughToFilename)
{
    // The relative candidate lies on a volume that is not mounted; "filename" still names an
    // existing file and must be found (the volume rule used to give up here).
    QTemporaryDir dir;
    const QString picture = dir.filePath("p.png");
    writeFile(picture);
    Ref<Dictionary> d = Dictionary::create();
    d->setObject("/p.png", "relative path");
    d->setObject(picture, "filename");
    EXPECT_EQ(
        pathFromResourceLocationDictionaryWithBasePath(d, "/Volumes/ZivNotMounted/Docs/doc.ziv2"), picture);
    // Still two keys: a file found by "filename" leaves the dictionary unchanged, so no address is
    // added.
    EXPECT_EQ(d->count(), 2);
}

TEST(Trash, MovesIntoTheFreedesktopTrashWithNameClashes)
{
    QTemporaryDir dir;
    // Must come before homeTrashPath(), which takes its folder from this variable; otherwise the
    // test would fill the user's own trash.
    ScopedEnvironment dataHome("XDG_DATA_HOME", dir.filePath("data"));
    const QString trash = homeTrashPath();
    EXPECT_EQ(trash, dir.filePath("data/Trash"));

    // The same path is written and trashed three times. A clash puts a number, starting at 2,
    // before the extension. Each file contains the name it should receive, so reading it back
    // proves that no earlier file was overwritten.
    const QStringList trashedNames = {"report.txt", "report 2.txt", "report 3.txt"};
    for (const QString& expected : trashedNames) {
        const QString path = dir.filePath("work/report.txt");
        writeFile(path, expected.toUtf8());
        EXPECT_TRUE(moveFileToTrash(path));
        EXPECT_FALSE(QFileInfo::exists(path));
        QFile moved(trash + "/files/" + expected);
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly)) << expected.toStdString();
        EXPECT_EQ(moved.readAll(), expected.toUtf8());
        QFile info(trash + "/info/" + expected + ".trashinfo");
        ASSERT_TRUE(info.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = info.readAll().split('\n');
        EXPECT_EQ(lines.value(0), "[Trash Info]");
        // mid(5) skips "Path=". The record keeps the original location percent-encoded, so it is
        // decoded before comparing.
        EXPECT_EQ(QUrl::fromPercentEncoding(lines.value(1).mid(5)), path);
        EXPECT_TRUE(lines.value(2).startsWith("DeletionDate=20"));
    }

    // A folder, and a name that needs escaping in the record.
    writeFile(dir.filePath("work/my folder%/inner.txt"));
    EXPECT_TRUE(moveFileToTrash(dir.filePath("work/my folder%")));
    EXPECT_TRUE(QFileInfo(trash + "/files/my folder%/inner.txt").exists());
    QFile info(trash + "/info/my folder%.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // The space becomes %20 and the percent sign itself %25; left bare, the sign would be taken
    // for the start of an escape when the path is decoded.
    EXPECT_TRUE(info.readAll().contains("my%20folder%25"));

    // A symbolic link goes itself; its target stays.
    writeFile(dir.filePath("work/target.txt"));
    ASSERT_TRUE(QFile::link(dir.filePath("work/target.txt"), dir.filePath("work/link.txt")));
    EXPECT_TRUE(moveFileToTrash(dir.filePath("work/link.txt")));
    EXPECT_TRUE(QFileInfo(trash + "/files/link.txt").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("work/target.txt")));

    LogCapture log;
    // An empty path is refused without a message, whereas a missing file is logged together with
    // its error number.
    EXPECT_FALSE(moveFileToTrash(""));
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_FALSE(moveFileToTrash(dir.filePath("work/absent")));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("*** Failed to trash document: [0x2] "))
        << log.lines[0].toStdString();
}

TEST(ExtraAttribute, HoldsAnArchivedValue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.pdf");
    writeFile(path);
    // Whether extended attributes work depends on the file system under the temporary folder, so a
    // probe decides between running and skipping.
    if (setExtendedAttribute(path, "ziv.probe", "1") == ENOTSUP)
        GTEST_SKIP() << "no extended attributes on this file system";

    LogCapture log;
    // Having no attribute, no path or no file is an ordinary outcome: a nil value and nothing in
    // the log.
    EXPECT_TRUE(getPropertyListInExtraAttributeWithPath(path).isNil());
    EXPECT_TRUE(getPropertyListInExtraAttributeWithPath("").isNil());
    EXPECT_TRUE(getPropertyListInExtraAttributeWithPath(dir.filePath("absent")).isNil());
    EXPECT_TRUE(log.lines.isEmpty());

    const Value document("/home/a/Docs/doc.ziv2");
    EXPECT_TRUE(setPropertyListInExtraAttributeWithPath(path, kFinderCommentAttributeName, document));
    EXPECT_EQ(getPropertyListInExtraAttributeWithPath(path), document);
    // This asks for a whole line that equals the text, unlike LogCapture::contains() further down,
    // which accepts it anywhere in a line.
    EXPECT_TRUE(log.lines.contains("String"));
    // The name is spelled out in full because the round trip above uses the same constant for
    // writing and would not notice a change to it.
    EXPECT_TRUE(extendedAttribute(path, "user.com.apple.metadata:kMDItemFinderComment").has_value());

    const Ref<Dictionary> dictionary = Dictionary::create({{"path", "/x"}, {"count", 3}});
    EXPECT_TRUE(
        setPropertyListInExtraAttributeWithPath(path, kFinderCommentAttributeName, Value(dictionary)));
    // The second write replaces the string stored before, and the dictionary read back compares
    // equal by its contents.
    EXPECT_EQ(getPropertyListInExtraAttributeWithPath(path), Value(dictionary));

    // Damaged contents: logged, nothing answered.
    ASSERT_EQ(setExtendedAttribute(path, kFinderCommentAttributeName, "not an archive"), 0);
    log.lines.clear();
    EXPECT_TRUE(getPropertyListInExtraAttributeWithPath(path).isNil());
    EXPECT_TRUE(log.contains("*** Failed to get extra attributes from " + path));

    log.lines.clear();
    EXPECT_FALSE(setPropertyListInExtraAttributeWithPath(
        dir.filePath("absent"), kFinderCommentAttributeName, document));
    EXPECT_TRUE(log.lines.contains("*** Failed to set an extra attribute to " + dir.filePath("absent")));
}

TEST(LibraryFolders, CacheHomeAndCollectedFiles)
{
    QTemporaryDir dir;
    ScopedEnvironment cacheHome("XDG_CACHE_HOME", dir.filePath("cache"));
    ScopedEnvironment home("HOME", dir.filePath("home"));
    // The data folder is placed inside the overridden home, since libraryDir() below is expected
    // as a path relative to home.
    ScopedEnvironment dataHome("XDG_DATA_HOME", dir.filePath("home/.local/share"));

    const QString cache = directoryForQuickLookFullPreviewCache();
    EXPECT_EQ(cache, dir.filePath("cache/" + bundleIdentifier() + "/QuickLook"));
    EXPECT_TRUE(QFileInfo(cache).isDir());
    const QString document = dir.filePath("doc.ziv2");
    // Asked before and after the document is written: a document that doesn't exist has no preview
    // path.
    EXPECT_EQ(pathForQuickLookFullPreviewCache(document), QString());
    writeFile(document);
    EXPECT_EQ(pathForQuickLookFullPreviewCache(document), cache + "/" + CMString(document) + ".pdf");

    EXPECT_EQ(libraryDir(), ".local/share/" + bundleIdentifier());
    EXPECT_TRUE(createFolderUnderHome(libraryDir() + "/Style Sheets"));
    // The repeated call checks that an existing folder counts as success.
    EXPECT_TRUE(createFolderUnderHome(libraryDir() + "/Style Sheets"));
    const QString sheets = dir.filePath("home/" + libraryDir() + "/Style Sheets");
    EXPECT_TRUE(QFileInfo(sheets).isDir());
    // A plain file where a parent folder is needed makes the creation fail.
    writeFile(dir.filePath("home/plain"));
    LogCapture log;
    EXPECT_FALSE(createFolderUnderHome("plain/sub"));
    EXPECT_TRUE(log.lines.value(0).startsWith("*** can't create directory at "));

    auto archive = [](const Value& v) { return archivedDataWithRootObject(v); };
    writeFile(sheets + "/a.qur1_stylesheet", archive(Value("old")));
    writeFile(sheets + "/b.ziv2_stylesheet", archive(Value("new")));
    writeFile(sheets + "/c.ZIV2_STYLESHEET", archive(Value("wrong case")));
    writeFile(sheets + "/d.ziv2_stylesheet", "damaged");
    log.lines.clear();
    const Ref<Array> found = getStylesheetsInLibrary();
    // Of the four files two are returned. Both lower-case extensions count, the upper-case one
    // doesn't match, and the damaged file is logged and left out without stopping the others. The
    // indexes below also rely on a coming before b.
    ASSERT_EQ(found->count(), 2);
    EXPECT_EQ(found->objectAtIndex(0).toDictionary()->objectForKey("object"), Value("old"));
    EXPECT_EQ(found->objectAtIndex(1).toDictionary()->stringForKey("path"), sheets + "/b.ziv2_stylesheet");
    EXPECT_TRUE(log.lines.contains("Can't restore object: " + sheets + "/d.ziv2_stylesheet"));

    // A missing folder and a plain file both give an empty array, not null, so callers can go
    // through the result unchecked.
    EXPECT_EQ(collectFilesInDirectoryWithExtension(dir.filePath("absent"), "x")->count(), 0);
    log.lines.clear();
    EXPECT_EQ(collectFilesInDirectoryWithExtension(document, "x")->count(), 0);
    EXPECT_EQ(log.lines, QStringList {"Not a directory: " + document});
}

TEST(FileWrapperLinks, FullPathOfASymbolicWrapper)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("pkg/p.png"));
    const Ref<FileWrapper> link = FileWrapper::symbolicLinkWithDestination("/elsewhere/p.png");
    // A file in the package with the same name as the link's destination is preferred. Otherwise
    // the destination comes back as it stands, without having to exist: /elsewhere/p.png is never
    // created here.
    EXPECT_EQ(
        fullPathForSymbolicFileWrapperWithDocumentPath(link, dir.filePath("pkg")), dir.filePath("pkg/p.png"));
    EXPECT_EQ(
        fullPathForSymbolicFileWrapperWithDocumentPath(link, dir.filePath("other")), "/elsewhere/p.png");
    EXPECT_EQ(fullPathForSymbolicFileWrapperWithDocumentPath(link, ""), "/elsewhere/p.png");
    // Only symbolic wrappers have a path to give; a regular wrapper or null yields an empty
    // string.
    EXPECT_EQ(fullPathForSymbolicFileWrapperWithDocumentPath(FileWrapper::regularFileWithContents("x"), ""),
        QString());
    EXPECT_EQ(fullPathForSymbolicFileWrapperWithDocumentPath(nullptr, ""), QString());
}
