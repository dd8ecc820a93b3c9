// Clean-up of attached files after compaction, and links turned back into attachments with bytes.
#include "document/PackageCleanup.h"
#include "storage_test_support.h"

#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"
#include "support/scoped_environment.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace ziv {
namespace {

// The current form of an attached name is an underscore, sixteen hexadecimal digits, another
// underscore and at least one more character.
const QString CleanupAttachedA = QStringLiteral("_0123456789abcdef_a.png");
const QString CleanupAttachedB = QStringLiteral("_fedcba9876543210_b.txt");
// The older form is recognised by its item_ prefix alone. Such a file counts as attached, but a
// link to it does not keep it.
const QString CleanupOlderAttached = QStringLiteral("item_old.png");
// Entries that are never attached files: data, view, preview and marker files, and names that
// merely begin with "_".
const QStringList CleanupKeptEntries
    = {QStringLiteral("attributes"), QStringLiteral("items"), QStringLiteral("items_20261214110000"),
        QStringLiteral("outline"), QStringLiteral("views"), QStringLiteral(".Preview.pdf"),
        QStringLiteral("busy"), QStringLiteral("_notes"), QStringLiteral("_0123456789abcdef_")};

// Every test starts from a package folder that holds one file for each kept and attached name. The
// members are public because the case lambdas reach them through a PackageCleanupTest reference,
// which protected access would not allow from the class that TEST_F derives.
class PackageCleanupTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        package = dir.filePath(QStringLiteral("Doc.ziv"));
        ASSERT_TRUE(QDir().mkpath(package));
        for (const QString& name :
            CleanupKeptEntries + QStringList {CleanupAttachedA, CleanupAttachedB, CleanupOlderAttached})
            writeCleanupFile(package + QLatin1Char('/') + name, name.toUtf8());
    }

    // An ASSERT macro can only be used in a function returning void, and when it fails it leaves
    // this helper alone, not the calling test.
    static void writeCleanupFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    bool inPackage(const QString& name) const
    {
        // QFileInfo::exists follows a link and is false when its target is gone, so the second
        // test is needed to see a dangling link as still present.
        return QFileInfo(package + QLatin1Char('/') + name).exists()
            || QFileInfo(package + QLatin1Char('/') + name).isSymLink();
    }
    QString attachedPath(const QString& name) const { return package + QLatin1Char('/') + name; }

    QTemporaryDir dir;
    // This must be declared after dir, because its initial value calls dir.filePath and members
    // are built in order of declaration. It sends the trash into the temporary folder, where the
    // tests can look for removed files.
    test::ScopedEnvironment dataHome {"XDG_DATA_HOME", dir.filePath(QStringLiteral("data"))};
    QString package;
};

Ref<FileWrapper> cleanupLinkTo(const QString& path, const QString& preferred = QStringLiteral("picture.png"))
{
    Ref<FileWrapper> link = FileWrapper::symbolicLinkWithDestination(path);
    link->setPreferredFilename(preferred);
    // The file name is the last part of the destination, such as _0123456789abcdef_a.png, while
    // the preferred name stays what the caller gave. The conversion tests rely on the two being
    // different.
    link->setFilename(QFileInfo(path).fileName());
    return link;
}

Ref<AttributedString> cleanupTextWithAttachment(const Ref<FileWrapper>& wrapper)
{
    // The four characters of this text put the attachment character at index 4, the index at which
    // the conversion tests look it up.
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("see "));
    Ref<AttributedString> attachment
        = AttributedString::attributedStringWithAttachment(TextAttachment::create(wrapper));
    text->appendAttributedString(*attachment);
    return text;
}

Ref<AttributedString> cleanupTextWithImageFile(const Ref<FileWrapper>& wrapper)
{
    // The text is a single attachment character. Its wrapper holds a small stand-alone file, and
    // only the image attribute over the range {0, 1} links to the original.
    Ref<AttributedString> text = AttributedString::attributedStringWithAttachment(
        TextAttachment::create(FileWrapper::regularFileWithContents("small")));
    text->addAttribute(QURImageFileAttributeName, Value(wrapper), {0, 1});
    return text;
}

Ref<Dictionary> cleanupItems(const std::vector<Ref<AttributedString>>& texts)
{
    Ref<Dictionary> items = Dictionary::create();
    // The items are numbered from 1 and stored under that number as a string, so a test can take
    // the first one out again by the key "1".
    int id = 1;
    for (const Ref<AttributedString>& text : texts) {
        // The text lies two levels down, under _field_text and then value, and the clean-up has to
        // descend that far to find the links.
        Ref<Dictionary> field = Dictionary::create({{QStringLiteral("value"), Value(text)}});
        items->setObject(Dictionary::create({{QStringLiteral("_field_text"), Value(field)},
                             {QStringLiteral("_field_item"), Value(Dictionary::create())}}),
            QString::number(id++));
    }
    return items;
}

TEST_F(PackageCleanupTest, KeepsExactlyTheLinkedAttachedFiles)
{
    struct Case {
        const char* name;
        // The items are built by a function of the fixture because the links in them need the
        // package path, which is known only once SetUp has run.
        std::function<Ref<Dictionary>(const PackageCleanupTest&)> items;
        QStringList kept;
        QStringList removed;
    };
    const std::vector<Case> cases = {
        {"no text links to any file",
            [](const PackageCleanupTest&) {
                return cleanupItems({AttributedString::create(QStringLiteral("plain"))});
            },
            {}, {CleanupAttachedA, CleanupAttachedB, CleanupOlderAttached}},
        {"an empty item dictionary", [](const PackageCleanupTest&) { return Dictionary::create(); }, {},
            {CleanupAttachedA, CleanupAttachedB, CleanupOlderAttached}},
        {"linked through an attachment",
            [](const PackageCleanupTest& t) {
                return cleanupItems(
                    {cleanupTextWithAttachment(cleanupLinkTo(t.attachedPath(CleanupAttachedA)))});
            },
            {CleanupAttachedA}, {CleanupAttachedB, CleanupOlderAttached}},
        {"linked only through the original image",
            [](const PackageCleanupTest& t) {
                return cleanupItems(
                    {cleanupTextWithImageFile(cleanupLinkTo(t.attachedPath(CleanupAttachedB)))});
            },
            {CleanupAttachedB}, {CleanupAttachedA, CleanupOlderAttached}},
        {"linked from an immutable text",
            [](const PackageCleanupTest& t) {
                return cleanupItems(
                    {cleanupTextWithAttachment(cleanupLinkTo(t.attachedPath(CleanupAttachedA)))->copy()});
            },
            {CleanupAttachedA}, {CleanupAttachedB, CleanupOlderAttached}},
        {"an older-named file is never linked",
            [](const PackageCleanupTest& t) {
                // The text links to both files, yet item_old.png is expected among the removed
                // ones: only the link to the name with the hexadecimal digits counts.
                return cleanupItems(
                    {cleanupTextWithAttachment(cleanupLinkTo(t.attachedPath(CleanupOlderAttached))),
                        cleanupTextWithAttachment(cleanupLinkTo(t.attachedPath(CleanupAttachedA)))});
            },
            {CleanupAttachedA}, {CleanupAttachedB, CleanupOlderAttached}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clean-up of the previous case has removed files, so SetUp runs again to write them
        // all anew. It can be repeated on the same folder because mkpath accepts an existing one
        // and the files are overwritten.
        TearDown();
        SetUp();
        // A new collector for each case keeps the lines of earlier cases out of the count made at
        // the end of the loop.
        test::LogLines log;
        removeUnlinkedFilesFromPackage(c.items(*this), package);
        for (const QString& name : CleanupKeptEntries + c.kept)
            EXPECT_TRUE(inPackage(name)) << name.toStdString();
        for (const QString& name : c.removed) {
            EXPECT_FALSE(inPackage(name)) << name.toStdString();
            EXPECT_TRUE(log.contains(
                QStringLiteral("*** removed unlinked attached file: %1 [1]").arg(attachedPath(name))))
                << name.toStdString();
            // Removed files are moved to the trash under their own names, not deleted.
            EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("data/Trash/files/")) + name))
                << name.toStdString();
        }
        // The count must match exactly, for example 3 when nothing is linked and 2 when one file
        // is, so a removal beyond the listed names would show here.
        EXPECT_EQ(log.lines.filter(QStringLiteral("*** removed unlinked attached file: ")).size(),
            c.removed.size());
        // The trash has to be emptied between cases. Otherwise a file put there by an earlier case
        // would satisfy the trash check of the next one, even if nothing had been moved.
        QDir(dir.filePath(QStringLiteral("data"))).removeRecursively();
    }
}

TEST_F(PackageCleanupTest, ItemsNoLongerRegisteredKeepNothing)
{
    // The text that linked the file belonged to an item removed from the register.
    Ref<Dictionary> items
        = cleanupItems({cleanupTextWithAttachment(cleanupLinkTo(attachedPath(CleanupAttachedA)))});
    // This was the only item, so the register handed over is now empty, although the file itself
    // is still in the package.
    items->removeObjectForKey(QStringLiteral("1"));
    removeUnlinkedFilesFromPackage(items, package);
    EXPECT_FALSE(inPackage(CleanupAttachedA));
}

TEST_F(PackageCleanupTest, NeverFollowsLinksOutOfThePackage)
{
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    writeCleanupFile(outside, "keep me");
    const QString outsideFolder = dir.filePath(QStringLiteral("outsideFolder"));
    ASSERT_TRUE(QDir().mkpath(outsideFolder));
    writeCleanupFile(outsideFolder + QStringLiteral("/inner.txt"), "inner");
    // Both entries have names of the attached form, so the name does not protect them. What
    // decides is the kind of entry: a link is removed, a folder stays.
    const QString linkEntry = QStringLiteral("_00000000000000aa_link.txt");
    const QString folderEntry = QStringLiteral("_00000000000000bb_folder");
    ASSERT_TRUE(QFile::link(outside, attachedPath(linkEntry)));
    ASSERT_TRUE(QDir().mkpath(attachedPath(folderEntry)));

    // With no items at all nothing counts as linked, so each attached name is up for removal.
    removeUnlinkedFilesFromPackage(Dictionary::create(), package);
    EXPECT_FALSE(inPackage(linkEntry)); // the link itself goes ...
    EXPECT_TRUE(QFileInfo::exists(outside)); // ... never what it points to
    EXPECT_TRUE(QFileInfo(attachedPath(folderEntry)).isDir()); // attached files are never folders

    // A package path that is itself a link to a folder elsewhere is not cleaned.
    const QString linkedPackage = dir.filePath(QStringLiteral("Linked.ziv"));
    // This file has an attached name and no item links to it, so in a real package folder it would
    // be removed. It stays only because the path given is a link.
    writeCleanupFile(outsideFolder + QLatin1Char('/') + CleanupAttachedA, "a");
    ASSERT_TRUE(QFile::link(outsideFolder, linkedPackage));
    removeUnlinkedFilesFromPackage(Dictionary::create(), linkedPackage);
    EXPECT_TRUE(QFileInfo::exists(outsideFolder + QLatin1Char('/') + CleanupAttachedA));
}

TEST_F(PackageCleanupTest, MissingOrUnreadablePackageRemovesNothing)
{
    test::LogLines log;
    removeUnlinkedFilesFromPackage(nullptr, dir.filePath(QStringLiteral("missing.ziv")));
    removeUnlinkedFilesFromPackage(nullptr, QString());
    removeUnlinkedFilesFromPackage(nullptr, attachedPath(QStringLiteral("busy"))); // a file, not a folder
    // A package that is missing, unnamed or no folder is passed over silently. Only a folder that
    // exists but cannot be listed, as below, leaves a line in the log.
    EXPECT_TRUE(log.lines.isEmpty());
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    // Write permission alone takes away listing and entering the folder, so reading its contents
    // fails.
    ASSERT_TRUE(QFile::setPermissions(package, QFileDevice::WriteOwner));
    removeUnlinkedFilesFromPackage(nullptr, package);
    // The permissions must be restored before the last check, since inPackage cannot see into a
    // folder it may not enter, and the temporary folder could not be cleared away either.
    QFile::setPermissions(package, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(log.contains(QStringLiteral("*** OD: ruffp: contentsOfDirectoryAtPath: ")));
    EXPECT_TRUE(inPackage(CleanupAttachedA));
}

TEST(PackageCleanupNames, AttachedFileNames)
{
    // Digits count in either case, but the g in the sixth name is not hexadecimal and four digits
    // are too few. The current form needs something after its second underscore, while item_ is
    // accepted with nothing after it; item and items lack that underscore and are refused.
    const std::vector<std::pair<const char*, bool>> cases
        = {{"_0123456789abcdef_a.png", true}, {"_0123456789ABCDEF_x", true}, {"item_", true},
            {"item_old.png", true}, {"_0123456789abcdef_", false}, {"_0123456789abcdeg_a", false},
            {"_0123_a.png", false}, {"items", false}, {"items_20261214110000", false}, {"attributes", false},
            {".Preview.pdf", false}, {"busy", false}, {"item", false}, {"", false}};
    for (const auto& [name, attached] : cases)
        EXPECT_EQ(isAttachedFileNameInPackage(QString::fromUtf8(name)), attached) << name;
}

// The fixture puts one file beside the package folder and a copy of it inside, the two places from
// which a link may be read.
class LinkConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("_0123456789abcdef_photo.png"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The length of 19 is given because the bytes contain a nul. Without it the array would
        // end there, after 10 bytes, and a reader that stops at a nul would go unnoticed.
        out.write(QByteArray("\x89PNG bytes\0with nul", 19));
        // The file must be closed before it is copied below, as written bytes may still be waiting
        // in the buffer of QFile.
        out.close();
        // The document whose folder holds the file.
        package = dir.filePath(QStringLiteral("d.ziv2"));
        ASSERT_TRUE(QDir().mkpath(package));
        QFile::copy(file, package + QStringLiteral("/_0123456789abcdef_inside.png"));
    }
    Ref<FileWrapper> attachedWrapper(const Ref<AttributedString>& text, qsizetype index) const
    {
        Ref<TextAttachment> attachment
            = text->attributeAtIndex(AttachmentAttributeName, index).as<TextAttachment>();
        // A position without an attachment gives null, which the tests use to show that a run was
        // left alone.
        return attachment ? attachment->fileWrapper() : nullptr;
    }
    QTemporaryDir dir;
    QString file;
    QString package;
};

TEST_F(LinkConversionTest, LinksToReadableFilesBecomeAttachmentsWithTheirBytes)
{
    struct Case {
        const char* name;
        QString destination;
        bool converted;
    };
    const std::vector<Case> cases = {
        {"existing file", file, true},
        {"missing file", dir.filePath(QStringLiteral("gone.png")), false},
        {"folder", dir.path(), false},
        {"device", QStringLiteral("/dev/zero"), false},
        // Only files inside the package or the folder that holds it; a relative link is read from
        // the package, never from the working folder.
        {"inside the package", package + QStringLiteral("/_0123456789abcdef_inside.png"), true},
        {"relative, inside the package", QStringLiteral("_0123456789abcdef_inside.png"), true},
        {"relative, beside the package", QStringLiteral("../_0123456789abcdef_photo.png"), true},
        {"a file of the system", QStringLiteral("/etc/passwd"), false},
        {"relative, out of the folder", QStringLiteral("../../../../../../../../etc/passwd"), false},
        {"relative to the working folder only", QStringLiteral("_0123456789abcdef_photo.png"), false},
        {"beside the package, but a link out of it", dir.filePath(QStringLiteral("escape")), false},
    };
    // The path of this link lies beside the package, where reading is allowed, but its target does
    // not. The check therefore has to follow the link before it judges the place.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), dir.filePath(QStringLiteral("escape"))));
    const QString working = QDir::currentPath();
    // The photo lies in this folder but not under that name in the package. Making it the working
    // folder means the last relative case would wrongly succeed if the path were resolved from
    // here.
    QDir::setCurrent(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<FileWrapper> link = cleanupLinkTo(c.destination, QStringLiteral("photo.png"));
        Ref<AttributedString> text = cleanupTextWithAttachment(link);
        Ref<AttributedString> result = convertSymbolicLinkFileWrapperToRegularOnes(text, package);
        // The conversion changes the given text in place and returns the same object.
        EXPECT_EQ(result.get(), text.get());
        Ref<FileWrapper> wrapper = attachedWrapper(text, 4);
        ASSERT_TRUE(wrapper);
        if (c.converted) {
            EXPECT_TRUE(wrapper->isRegularFile());
            EXPECT_EQ(wrapper->regularFileContents(), QByteArray("\x89PNG bytes\0with nul", 19));
            EXPECT_EQ(wrapper->preferredFilename(), QStringLiteral("photo.png"));
            // The converted wrapper keeps the preferred name but not the file name that
            // cleanupLinkTo had set.
            EXPECT_TRUE(wrapper->filename().isEmpty());
        } else {
            // A refused link leaves the very same wrapper object in the text, not an equal copy.
            EXPECT_EQ(wrapper.get(), link.get());
        }
        // Only attributes change: the attachment character U+FFFC and the words before it stay in
        // either case.
        EXPECT_EQ(text->string(), QStringLiteral("see \uFFFC"));
    }
    // The working folder belongs to the whole process, so it is put back for later tests before
    // the temporary folder disappears.
    QDir::setCurrent(working);
    // Without the document's package no link is followed.
    Ref<FileWrapper> link = cleanupLinkTo(file, QStringLiteral("photo.png"));
    Ref<AttributedString> text = cleanupTextWithAttachment(link);
    convertSymbolicLinkFileWrapperToRegularOnes(text);
    EXPECT_EQ(attachedWrapper(text, 4).get(), link.get());
}

TEST_F(LinkConversionTest, OriginalImageReplacesTheResizedAttachment)
{
    Ref<FileWrapper> link = cleanupLinkTo(file, QStringLiteral("photo.png"));
    Ref<AttributedString> text = cleanupTextWithImageFile(link);
    convertSymbolicLinkFileWrapperToRegularOnes(text, package);
    Ref<FileWrapper> wrapper = attachedWrapper(text, 0);
    ASSERT_TRUE(wrapper && wrapper->isRegularFile());
    // The 19 bytes of the linked original have taken the place of the 5 bytes of "small".
    EXPECT_EQ(wrapper->regularFileContents().size(), 19);
    EXPECT_EQ(wrapper->preferredFilename(), QStringLiteral("photo.png"));
    // The image attribute still holds the link itself; only the attachment was replaced.
    EXPECT_EQ(text->attributeAtIndex(QURImageFileAttributeName, 0).as<FileWrapper>().get(), link.get());
}

// The linked file may sit in any run of a text, under either attribute: each is found there.
TEST_F(LinkConversionTest, AFileLinkedFromAnyRunIsConverted)
{
    Ref<FileWrapper> link = cleanupLinkTo(file, QStringLiteral("photo.png"));
    struct Case {
        const char* name;
        QString attribute;
        Value value;
    };
    const std::vector<Case> cases = {
        {"an attachment after plain words", AttachmentAttributeName, Value(TextAttachment::create(link))},
        {"an image file alone after plain words", QURImageFileAttributeName, Value(link)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<AttributedString> text = AttributedString::create(QStringLiteral("see \uFFFC and more"));
        text->addAttribute(c.attribute, c.value, {4, 1});
        // The attribute covers just the character at index 4, which splits the text into the words
        // before it, that character and the words after it. The conversion therefore has to go
        // past the first run.
        ASSERT_EQ(text->runCount(), 3);
        convertSymbolicLinkFileWrapperToRegularOnes(text, package);
        // In the second case the text had only the image attribute, so an attachment found here
        // was added by the conversion.
        Ref<FileWrapper> wrapper = attachedWrapper(text, 4);
        ASSERT_TRUE(wrapper && wrapper->isRegularFile());
        EXPECT_EQ(wrapper->regularFileContents(), QByteArray("\x89PNG bytes\0with nul", 19));
        // Index 0 lies in the run before and index 6 in the run after, so neither may have
        // received the attachment.
        EXPECT_FALSE(attachedWrapper(text, 0));
        EXPECT_FALSE(attachedWrapper(text, 6));
    }
}

TEST_F(LinkConversionTest, CopyingFormLeavesTheGivenStringAlone)
{
    Ref<FileWrapper> link = cleanupLinkTo(file);
    Ref<AttributedString> text = cleanupTextWithAttachment(link);
    Ref<AttributedString> converted
        = attributedStringConvertingSymbolicLinkFileWrapperToRegularOnes(text, package);
    ASSERT_TRUE(converted);
    EXPECT_NE(converted.get(), text.get());
    EXPECT_TRUE(converted->isMutable());
    EXPECT_TRUE(attachedWrapper(converted, 4)->isRegularFile());
    // The given text must still hold its link, so the copying form may not change a wrapper that
    // both texts share.
    EXPECT_EQ(attachedWrapper(text, 4).get(), link.get());

    // Without attachments the answer equals the given text; nothing is a crash.
    Ref<AttributedString> plain = AttributedString::create(QStringLiteral("plain words"));
    EXPECT_TRUE(attributedStringConvertingSymbolicLinkFileWrapperToRegularOnes(plain)->isEqual(*plain));
    EXPECT_FALSE(attributedStringConvertingSymbolicLinkFileWrapperToRegularOnes(nullptr));
    // Null text gives null from both forms, with or without copying.
    EXPECT_FALSE(convertSymbolicLinkFileWrapperToRegularOnes(nullptr));
}

} // namespace
} // namespace ziv
