// The text that stands for a file: link appearances, inline pictures kept with their original,
// text files read in by their exact extension, and the files linked into the edited field.
#include "controller_fakes.h"

#include <gtest/gtest.h>

#include "controller/LinkStrings.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Color.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

namespace ziv::test {
namespace {

QString writeFile(const QString& folder, const QString& name, const QByteArray& contents)
{
    const QString path = folder + QLatin1Char('/') + name;
    // The file closes when the function returns, so the contents are on disk before the caller
    // hands the path on.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
    return path;
}

QString writePicture(const QString& folder, const QString& name, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new image holds undefined pixels until it is filled.
    image.fill(Qt::red);
    const QString path = folder + QLatin1Char('/') + name;
    // The format is named outright, so the file is a PNG whatever case the test gives its
    // extension.
    image.save(path, "PNG");
    return path;
}

// Looks only at the first character, which is where a picture taken in stands. Text without an
// attachment there gives null, which the callers can test for.
Ref<FileWrapper> attachmentFile(const Ref<AttributedString>& text)
{
    const Ref<TextAttachment> attachment
        = text->attributeAtIndex(AttachmentAttributeName, 0).as<TextAttachment>();
    return attachment ? attachment->fileWrapper() : nullptr;
}

} // namespace

TEST(LinkStrings, AppearancesOfALinkCarryTheLinkAndTheFileOverTheWholeText)
{
    QTemporaryDir dir;
    // The extension is neither a picture's nor a text file's, so the file can only come out as a
    // link.
    const QString path = writeFile(dir.path(), QStringLiteral("notes.dat"), "x");
    const QString folder = QDir(dir.path()).absolutePath();
    struct Case {
        int format;
        QString text; // what the string ends with (an icon may stand before it)
    };
    // The formats fall into three groups: the full path, the bare name, and the name with its
    // folder in brackets. 77 is not a format of its own and falls back to the full path.
    const Case cases[] = {
        {0, path},
        {1, QStringLiteral("notes.dat")},
        {3, path},
        {4, QStringLiteral("notes.dat")},
        {5, QStringLiteral("notes.dat (%1)").arg(folder)},
        {6, QStringLiteral("notes.dat (%1)").arg(folder)},
        {77, path},
    };
    // A colour from the caller, to see that the attributes passed in reach the link beside the
    // ones it sets itself.
    const Ref<Dictionary> attributes
        = Dictionary::create({{ForegroundColorAttributeName, Color::colorWithCalibratedRed(0, 0, 1, 1)}});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.format);
        // After the format come the picture mode, where 0 takes a picture in and 1 links it, and
        // the text mode, where 1 reads a text file in. The 300 is the widest a picture may be and
        // plays no part for this file.
        const Ref<AttributedString> link
            = linkStringFromPath(path, test.format, 1, 0, attributes, 300, QString());
        ASSERT_TRUE(link);
        EXPECT_TRUE(link->string().endsWith(test.text));
        Range run;
        EXPECT_EQ(link->attributeAtIndex(LinkAttributeName, 0, &run).toString(),
            QUrl::fromLocalFile(path).toString());
        // The run found from the first character must span the whole string, so an icon in front
        // is part of the link too.
        EXPECT_EQ(run, (Range {0, link->length()}));
        // Asked at the last character because the first may be the icon.
        EXPECT_FALSE(link->attributeAtIndex(YXFileInfoAttributeName, link->length() - 1).isNil());
        EXPECT_FALSE(link->attributeAtIndex(ForegroundColorAttributeName, link->length() - 1).isNil());
    }
    // Format 5 and format 0 have no icon.
    EXPECT_EQ(linkStringFromPath(path, 5, 1, 0, nullptr, 300, QString())->string(),
        QStringLiteral("notes.dat (%1)").arg(folder));
    // Full equality, where the table only compared endings, is what shows that nothing stands
    // before the text.
    EXPECT_EQ(linkStringFromPath(path, 0, 1, 0, nullptr, 300, QString())->string(), path);
}

TEST(LinkStrings, AMissingFileOrAModeOfFiftyThousandGivesNothing)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.path(), QStringLiteral("here.txt"), "here");
    EXPECT_FALSE(
        linkStringFromPath(dir.path() + QStringLiteral("/gone.txt"), 0, 1, 0, nullptr, 300, QString()));
    // The file exists in these three calls, so the refusal comes from the number. It stands in
    // turn as the format, the picture mode and the text mode, and any one of them is enough.
    EXPECT_FALSE(linkStringFromPath(path, 50000, 1, 0, nullptr, 300, QString()));
    EXPECT_FALSE(linkStringFromPath(path, 0, 50000, 0, nullptr, 300, QString()));
    EXPECT_FALSE(linkStringFromPath(path, 0, 1, 50000, nullptr, 300, QString()));
}

TEST(LinkStrings, PicturesAreScaledDownToTheWidthAndKeepTheirOriginal)
{
    QTemporaryDir dir;
    // With a limit of 50, this one is four times too wide and the 20 of the other fits, so the
    // pair covers both sides of the limit.
    const QString wide = writePicture(dir.path(), QStringLiteral("wide.png"), 200, 100);
    const QString narrow = writePicture(dir.path(), QStringLiteral("narrow.PNG"), 20, 10);

    const Ref<AttributedString> scaled = linkStringFromPath(wide, 3, 0, 0, nullptr, 50, QString());
    ASSERT_TRUE(scaled);
    // A picture taken in is a single attachment character, with no name or path beside it.
    ASSERT_EQ(scaled->length(), 1);
    const Ref<FileWrapper> file = attachmentFile(scaled);
    ASSERT_TRUE(file);
    // The scaled copy is a new picture and gets a new extension, while the base name stays.
    EXPECT_EQ(file->preferredFilename(), QStringLiteral("wide.tif"));
    const QImage picture = QImage::fromData(file->regularFileContents());
    // The height follows the width: 200 to 50 is a quarter, so 100 becomes 25.
    EXPECT_EQ(picture.size(), QSize(50, 25));
    // The full-size picture travels in an attribute on the same character, so scaling for display
    // loses nothing.
    const Ref<FileWrapper> original
        = scaled->attributeAtIndex(QURImageFileAttributeName, 0).as<FileWrapper>();
    ASSERT_TRUE(original);
    EXPECT_EQ(QImage::fromData(original->regularFileContents()).size(), QSize(200, 100));
    EXPECT_TRUE(scaled->attributeAtIndex(LinkAttributeName, 0).isNil()) << "a picture is no link";
    EXPECT_FALSE(scaled->attributeAtIndex(YXFileInfoAttributeName, 0).isNil());

    // A narrow picture goes in as it is, whatever the case of its extension.
    const Ref<AttributedString> asIs = linkStringFromPath(narrow, 3, 0, 0, nullptr, 50, QString());
    ASSERT_TRUE(asIs);
    EXPECT_EQ(attachmentFile(asIs)->preferredFilename(), QStringLiteral("narrow.PNG"));
    EXPECT_EQ(QImage::fromData(attachmentFile(asIs)->regularFileContents()).size(), QSize(20, 10));
    // Without the picture mode, a picture is linked.
    EXPECT_EQ(linkStringFromPath(wide, 0, 1, 0, nullptr, 50, QString())->string(), wide);
}

TEST(LinkStrings, TextFilesAreReadInOnlyByTheirExactExtension)
{
    QTemporaryDir dir;
    // Lower case and upper case extensions count as text, but the mixed "Txt" does not, so that
    // file is linked even with the text mode on.
    const QString upper = writeFile(dir.path(), QStringLiteral("upper.TXT"), "caf\xc3\xa9 text");
    const QString mixed = writeFile(dir.path(), QStringLiteral("mixed.Txt"), "mixed");
    // The two bytes can't occur in UTF-8, so decoding this file fails although the file itself is
    // readable.
    const QString broken = writeFile(dir.path(), QStringLiteral("broken.txt"), "bad \xff\xfe bytes");
    const QString rich = writeFile(dir.path(), QStringLiteral("rich.rtf"), "{\\rtf1\\ansi {\\b bold} plain}");

    const Ref<AttributedString> read = linkStringFromPath(upper, 3, 1, 1, nullptr, 300, QString());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->string(), QString::fromUtf8("caf\xc3\xa9 text"));
    // Text read in becomes ordinary text: it carries neither the link nor the file information
    // that a linked file or a picture would have.
    EXPECT_TRUE(read->attributeAtIndex(LinkAttributeName, 0).isNil());
    EXPECT_TRUE(read->attributeAtIndex(YXFileInfoAttributeName, 0).isNil());
    EXPECT_EQ(linkStringFromPath(mixed, 0, 1, 1, nullptr, 300, QString())->string(), mixed);

    QStringList lines;
    // The sink writes into a local list, so it is taken off again right after the one call that
    // should log.
    AdvancedLog::setSink([&lines](const QString& line) { lines << line; });
    const Ref<AttributedString> unreadable = linkStringFromPath(broken, 3, 1, 1, nullptr, 300, QString());
    AdvancedLog::setSink(nullptr);
    ASSERT_TRUE(unreadable);
    // A failed read gives an empty string and not null, which tells it apart from a file that does
    // not exist.
    EXPECT_EQ(unreadable->length(), 0);
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("*** stringWithContentsOfFile:")));

    const Ref<AttributedString> formatted = linkStringFromPath(rich, 3, 1, 1, nullptr, 300, QString());
    ASSERT_TRUE(formatted);
    // The formatting codes must be gone and only the words left; trimming keeps line ends added by
    // the conversion out of the comparison.
    EXPECT_EQ(formatted->string().trimmed(), QStringLiteral("bold plain"));
}

TEST(LinkStrings, LinkedFilesGoIntoTheEditedFieldEachOnItsOwnLine)
{
    QTemporaryDir dir;
    const QString picture = writePicture(dir.path(), QStringLiteral("p.png"), 20, 10);
    const QString text = writeFile(dir.path(), QStringLiteral("t.txt"), "text");
    ControllerFixture f;
    f.child("root", "a");
    f.relayout();
    f.controller->setCursoredField(FieldText);
    f.controller->setCursoredItemPointer(f.pointer("a"), false);
    // The cursor alone is not enough for linking. The editor also has to be editing the item,
    // which the fake is told directly.
    f.owner.editor.editing = f["a"];

    // A result of 0 is a cancelled panel, and the paths that come with it must be ignored.
    f.controller->linkFileOpenPanelDidEnd(0, {picture});
    EXPECT_TRUE(f.owner.editor.inserted.empty()) << "cancelled";
    f.controller->linkFileOpenPanelDidEnd(1, {picture, dir.path() + QStringLiteral("/gone"), text});
    // Three paths go in and the one that does not exist is passed over with its line break. The
    // other two give a link and a line break each, which makes four pieces.
    ASSERT_EQ(f.owner.editor.inserted.size(), 4u);
    // Pictures and text files are links here, never taken in.
    EXPECT_TRUE(f.owner.editor.inserted[0]->string().endsWith(picture));
    EXPECT_EQ(f.owner.editor.inserted[1]->string(), QStringLiteral("\n"));
    EXPECT_TRUE(f.owner.editor.inserted[2]->string().endsWith(text));
    EXPECT_FALSE(f.owner.editor.inserted[2]
                     ->attributeAtIndex(LinkAttributeName, f.owner.editor.inserted[2]->length() - 1)
                     .isNil());

    // Not editing: nothing.
    f.owner.editor.editing = nullptr;
    // The cursor is still on the item, so it is the ended editing that stops the insertion, and
    // the count stays at four.
    f.controller->linkFileOpenPanelDidEnd(1, {text});
    EXPECT_EQ(f.owner.editor.inserted.size(), 4u);
}

} // namespace ziv::test

namespace ziv::test {

namespace {

// The words in front take four characters, so the attachment is the character at index 4, which
// the clicks below aim at.
Ref<AttributedString> textWithAttachment(const Ref<FileWrapper>& file)
{
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("see "));
    text->appendAttributedString(
        *AttributedString::attributedStringWithAttachment(TextAttachment::create(file)));
    return text;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, which fail the comparison with the expected contents
    // instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(AttachedFiles, SavedWhereTheUserSaysAndOpenedWhenAsked)
{
    QTemporaryDir dir;
    ControllerFixture f;
    f.child("root", "a");
    Ref<FileWrapper> file = FileWrapper::regularFileWithContents("picture bytes");
    file->setPreferredFilename(QStringLiteral("p.png"));
    f["a"]->setObjectDirectly(textWithAttachment(file), KeyValue, FieldText);

    struct Case {
        AttachmentSaveChoice::Action action;
        bool written, opened;
    };
    const Case cases[] = {
        {AttachmentSaveChoice::Cancel, false, false},
        {AttachmentSaveChoice::Save, true, false},
        {AttachmentSaveChoice::SaveAndOpen, true, true},
    };
    int n = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(int(test.action));
        // Each round has its own target, so a file saved by an earlier round can't pass for one
        // written now.
        const QString target = dir.filePath(QStringLiteral("saved%1.png").arg(++n));
        f.owner.attachmentChoice = {test.action, target};
        // The list would otherwise carry over, and the count below is for one round.
        f.owner.openedFiles.clear();
        // The dialog is asked for in all three rounds, cancelling included; only what happens
        // after the answer differs.
        f.controller->doubleClickImageIn({4, 1}, f.pointer("a"), FieldText);
        EXPECT_EQ(f.owner.attachmentDialogs.back(), QStringLiteral("p.png"));
        EXPECT_EQ(QFileInfo::exists(target), test.written);
        if (test.written) {
            EXPECT_EQ(contentsOf(target), QByteArray("picture bytes"));
        }
        EXPECT_EQ(f.owner.openedFiles.size(), test.opened ? 1 : 0);
    }
    // A character without an attachment, or a name that is a path, asks nothing.
    const qsizetype asked = f.owner.attachmentDialogs.size();
    // Index 1 is a letter of the word in front of the attachment.
    f.controller->doubleClickImageIn({1, 1}, f.pointer("a"), FieldText);
    file->setPreferredFilename(QStringLiteral("/etc/passwd"));
    f.controller->doubleClickImageIn({4, 1}, f.pointer("a"), FieldText);
    // The count from before both clicks must still hold, so neither of them got as far as the
    // dialog.
    EXPECT_EQ(f.owner.attachmentDialogs.size(), asked);
}

TEST(AttachedFiles, ALinkedFileIsCopiedFromWhereItLiesOrFromTheDocumentAndOtherwiseBeeps)
{
    QTemporaryDir dir;
    ControllerFixture f;
    const QString movie = writeFile(dir.path(), QStringLiteral("movie.mov"), "movie bytes");
    // A link holds only the destination path, so the bytes have to be fetched when it is saved.
    Ref<FileWrapper> link = FileWrapper::symbolicLinkWithDestination(movie);
    link->setPreferredFilename(QStringLiteral("movie.mov"));

    f.owner.attachmentChoice = {AttachmentSaveChoice::Save, dir.filePath(QStringLiteral("copy1.mov"))};
    EXPECT_TRUE(f.controller->saveAttachedFile(link));
    EXPECT_EQ(contentsOf(dir.filePath(QStringLiteral("copy1.mov"))), QByteArray("movie bytes"));

    // Gone from where it was, found beside the document under the same name.
    QDir(dir.path()).mkpath(QStringLiteral("doc.ziv2"));
    // The contents differ from the first file's, so the copy shows which of the two places it was
    // taken from.
    writeFile(dir.filePath(QStringLiteral("doc.ziv2")), QStringLiteral("movie.mov"), "kept bytes");
    // While the original exists it is the source. Removing it is what sends the search to the
    // document.
    QFile::remove(movie);
    f.owner.fileName = dir.filePath(QStringLiteral("doc.ziv2"));
    f.owner.attachmentChoice = {AttachmentSaveChoice::Save, dir.filePath(QStringLiteral("copy2.mov"))};
    EXPECT_TRUE(f.controller->saveAttachedFile(link));
    EXPECT_EQ(contentsOf(dir.filePath(QStringLiteral("copy2.mov"))), QByteArray("kept bytes"));

    // Nowhere at all: the failure is logged and the user hears it.
    f.owner.fileName.clear();
    QStringList lines;
    AdvancedLog::setSink([&lines](const QString& line) { lines << line; });
    // The choice asks for opening too, so the empty list at the end shows that a failed copy is
    // not opened.
    f.owner.attachmentChoice = {AttachmentSaveChoice::SaveAndOpen, dir.filePath(QStringLiteral("copy3.mov"))};
    EXPECT_FALSE(f.controller->saveAttachedFile(link));
    AdvancedLog::setSink(nullptr);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("copy3.mov"))));
    // The count covers the whole test, so it also says that the two copies that worked made no
    // sound.
    EXPECT_EQ(f.owner.beeps, 1);
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("failed to write file.")));
    EXPECT_TRUE(f.owner.openedFiles.isEmpty());
}

} // namespace ziv::test
