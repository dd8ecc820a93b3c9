// Text on the pasteboard: plain text and RTF travel under the standard MIME types other programs
// read and write; RTFD travels as an archived folder, read back strictly.
#include "platform/files/FileWrapper.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PasteboardText.h"
#include "platform/text/TextAttachment.h"
#include "platform/values/Archiver.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ziv {

TEST(PasteboardText, TheTextTypesUseTheStandardMimeTypes)
{
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    ClipboardPasteboard writer;
    writeTextsToPasteboard(
        writer, QStringLiteral("plain \u00e9"), *AttributedString::create(QStringLiteral("rich")));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), QStringLiteral("plain \u00e9"));
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_TRUE(mime->data(QStringLiteral("text/rtf")).startsWith("{\\rtf"));

    // What another program put there is read through the same names.
    auto* foreign = new QMimeData;
    foreign->setText(QStringLiteral("from elsewhere"));
    foreign->setData(QStringLiteral("application/rtf"), QByteArray("{\\rtf1 styled}"));
    QGuiApplication::clipboard()->setMimeData(foreign);
    ClipboardPasteboard reader;
    EXPECT_TRUE(reader.availableType(StringPboardType));
    EXPECT_FALSE(reader.availableType(RTFDPboardType));
    QString type;
    const Ref<AttributedString> text = attributedStringFromPasteboard(reader, &type);
    EXPECT_EQ(type, RTFPboardType);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QStringLiteral("styled"));
    EXPECT_EQ(reader.stringForType(StringPboardType), QStringLiteral("from elsewhere"));
}

TEST(PasteboardText, RtfdKeepsAttachmentsAndLeavesLinksOut)
{
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("pic "));
    Ref<FileWrapper> file = FileWrapper::regularFileWithContents(QByteArray("bytes"));
    file->setPreferredFilename(QStringLiteral("a.bin"));
    text->appendAttributedString(
        *AttributedString::attributedStringWithAttachment(TextAttachment::create(file)));
    const QByteArray data = RTFDPasteboardData(*text);
    const Ref<AttributedString> back = attributedStringWithRTFDPasteboardData(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->length(), text->length());
    const Ref<TextAttachment> attachment
        = back->attributeAtIndex(AttachmentAttributeName, 4).as<TextAttachment>();
    ASSERT_TRUE(attachment && attachment->fileWrapper());
    EXPECT_EQ(attachment->fileWrapper()->regularFileContents(), QByteArray("bytes"));

    // A folder naming a file of this machine by a link: the link is not followed.
    Ref<FileWrapper> folder = FileWrapper::directoryWithFileWrappers();
    folder->addRegularFileWithContents(QByteArray("{\\rtf1 x}"), QStringLiteral("TXT.rtf"));
    Ref<FileWrapper> link = FileWrapper::symbolicLinkWithDestination(QStringLiteral("/etc/passwd"));
    link->setPreferredFilename(QStringLiteral("p"));
    folder->addFileWrapper(link);
    const Ref<AttributedString> linked
        = attributedStringWithRTFDPasteboardData(archivedDataWithRootObject(Value(folder)));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->string(), QStringLiteral("x"));

    for (const QByteArray& bad : {QByteArray(), QByteArray("no archive"), data.left(data.size() / 2),
             archivedDataWithRootObject(QStringLiteral("a string")),
             archivedDataWithRootObject(Value(FileWrapper::regularFileWithContents("x")))})
        EXPECT_FALSE(attributedStringWithRTFDPasteboardData(bad));
}

TEST(PasteboardText, DropsReadTheTextTypesToo)
{
    QMimeData mime;
    mime.setText(QStringLiteral("dropped"));
    mime.setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1 r}"));
    const MemoryPasteboard drop
        = MemoryPasteboard::fromMimeData(mime, {StringPboardType, RTFPboardType, RTFDPboardType});
    EXPECT_EQ(drop.types(), (QStringList {StringPboardType, RTFPboardType}));
    EXPECT_EQ(drop.stringForType(StringPboardType), QStringLiteral("dropped"));
    EXPECT_TRUE(drop.stringForType(RTFDPboardType).isNull());
}

} // namespace ziv
