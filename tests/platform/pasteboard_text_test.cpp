// Text on the pasteboard: plain text and RTF travel under the standard MIME types other programs
// read and write; RTFD travels as an archived folder, read back strictly.
#include "platform/files/FileWrapper.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PasteboardText.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttachment.h"
#include "platform/values/Archiver.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <utility>
#include <vector>

namespace ziv {

// Exercises text going onto a pasteboard and coming back, over both the system clipboard and the
// in-memory board. A test writes the text forms at once or as promises, then reads them back as
// raw MIME data, through the pasteboard types or through the RTFD functions. The clipboard is one
// object shared by the process, so a test that uses it puts its own contents there before reading,
// and skips when the application has none. Promised forms are made when first read, so whether a
// check comes before or after a read matters.
TEST(PasteboardText, TheTextTypesUseTheStandardMimeTypes)
{
    // GTEST_SKIP returns from the test, which keeps the later calls through the clipboard pointer
    // from dereferencing null.
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    ClipboardPasteboard writer;
    // The plain and the rich argument hold different words, so the check of mime->text() shows
    // that the plain form comes from the plain argument and not from the rich text.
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
    // The writer was checked under text/rtf; this entry uses the other name for RTF, so finding it
    // shows that the reader accepts both.
    foreign->setData(QStringLiteral("application/rtf"), QByteArray("{\\rtf1 styled}"));
    // The clipboard takes ownership of the object, so the test must neither delete it nor go on
    // using it.
    QGuiApplication::clipboard()->setMimeData(foreign);
    ClipboardPasteboard reader;
    EXPECT_TRUE(reader.availableType(StringPboardType));
    EXPECT_FALSE(reader.availableType(RTFDPboardType));
    QString type;
    const Ref<AttributedString> text = attributedStringFromPasteboard(reader, &type);
    // RTF is the richest form present, so it wins over the plain text. The two forms hold
    // different words, "styled" and "from elsewhere", so picking the wrong one would show in the
    // string as well.
    EXPECT_EQ(type, RTFPboardType);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QStringLiteral("styled"));
    EXPECT_EQ(reader.stringForType(StringPboardType), QStringLiteral("from elsewhere"));
}

namespace {
// Every MIME type on the clipboard and its bytes, in the order the clipboard lists them.
std::vector<std::pair<QString, QByteArray>> clipboardContentsInOrder()
{
    // A vector of pairs rather than a map, so comparing two results also compares the order of the
    // types. Fetching the bytes of each format makes any promised data, and the copies stay valid
    // after the clipboard is given new contents.
    std::vector<std::pair<QString, QByteArray>> contents;
    if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData())
        for (const QString& format : mime->formats())
            contents.emplace_back(format, mime->data(format));
    return contents;
}
} // namespace

TEST(PasteboardText, PromisedTextFormatsHoldWhatTheyHeldWhenWrittenAtOnce)
{
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    Ref<AttributedString> rich = AttributedString::create(QStringLiteral("red words\n\tindented \u00e9\n"));
    rich->addAttribute(ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(1, 0, 0, 1)), {0, 3});
    rich->addAttribute(FontAttributeName, Value(Font::fontWithName(QStringLiteral("Helvetica"), 15)), {4, 5});
    Ref<ParagraphStyle> style = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
    style->setHeadIndent(24);
    // "red words" and its newline take positions 0 to 9, so the indented paragraph starts at 10
    // and runs for the remaining 12 of the 22 characters. Red covers "red" and the font covers
    // "words", which gives the RTF several runs to write.
    rich->addAttribute(ParagraphStyleAttributeName, Value(style), {10, rich->length() - 10});
    const QString plain = QStringLiteral("red words\n\tindented \u00e9\n");
    const QString ours = QStringLiteral("QUR Columns Data");

    // A copy writes the text forms, then data of its own beside them.
    ClipboardPasteboard writer;
    writeTextsToPasteboard(writer, plain, *rich);
    writer.setData(QByteArray("records"), ours);
    const auto atOnce = clipboardContentsInOrder();
    // RTF stands under two MIME names, so plain text, RTF, RTFD and the private records make five
    // entries. An exact count here keeps the comparison below from passing on two lists that lack
    // the same form.
    ASSERT_EQ(atOnce.size(), 5u);

    promiseTextsToPasteboard(writer, plain, rich);
    // The records must follow the promise just as they followed the direct write, because the
    // comparison includes the order. They are added beside the promised forms and do not replace
    // them.
    writer.setData(QByteArray("records"), ours);
    EXPECT_EQ(clipboardContentsInOrder(), atOnce);
    ClipboardPasteboard reader;
    EXPECT_TRUE(reader.availableType(RTFDPboardType));
    QString type;
    const Ref<AttributedString> back = attributedStringFromPasteboard(reader, &type);
    // With all three text forms on the clipboard the RTFD one is chosen, ahead of RTF and plain
    // text.
    EXPECT_EQ(type, RTFDPboardType);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->string(), rich->string());

    // A memory pasteboard cannot wait: it holds the same bytes at once.
    MemoryPasteboard memory;
    promiseTextsToPasteboard(memory, plain, rich);
    MemoryPasteboard eager;
    writeTextsToPasteboard(eager, plain, *rich);
    EXPECT_EQ(memory.types(), eager.types());
    for (const QString& each : eager.types())
        EXPECT_EQ(memory.dataForType(each), eager.dataForType(each)) << qPrintable(each);
}

TEST(PasteboardText, PromisedDataIsMadeOnceWhenFirstReadAndOutlivesLaterWrites)
{
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    // Counts the runs of the RTF closure, which captures it by reference; it must therefore
    // outlive the promise's last use.
    int made = 0;
    ClipboardPasteboard writer;
    writer.declareTypes({RTFPboardType});
    writer.setPromisedData(
        [&made] {
            ++made;
            return QByteArray("{\\rtf1 late}");
        },
        RTFPboardType);
    writer.setData(QByteArray("columns"), QStringLiteral("QUR Columns Data"));
    writer.setPromisedData([] { return QByteArray("plain"); }, StringPboardType);
    // Neither the promise itself nor the data written after it has run the closure.
    EXPECT_EQ(made, 0);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    // Listing the formats must not make the data either. The single RTF promise appears under two
    // names, and types that were not declared at the start follow in the order they were set.
    EXPECT_EQ(mime->formats(),
        (QStringList {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
            mimeTypeForPasteboardType(QStringLiteral("QUR Columns Data")), QStringLiteral("text/plain")}));
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("application/rtf")));
    EXPECT_EQ(made, 0);
    // The first read under either name runs the closure. The read under the other name is answered
    // with the bytes already made, so the count ends at 1 and not 2.
    EXPECT_EQ(mime->data(QStringLiteral("application/rtf")), QByteArray("{\\rtf1 late}"));
    EXPECT_EQ(mime->data(QStringLiteral("text/rtf")), QByteArray("{\\rtf1 late}"));
    EXPECT_EQ(mime->text(), QStringLiteral("plain"));
    EXPECT_EQ(made, 1);
    // Declaring new contents drops the promise unmade.
    writer.declareTypes({StringPboardType});
    EXPECT_FALSE(ClipboardPasteboard().availableType(RTFPboardType));
}

TEST(PasteboardText, RtfdKeepsAttachmentsAndLeavesLinksOut)
{
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("pic "));
    Ref<FileWrapper> file = FileWrapper::regularFileWithContents(QByteArray("bytes"));
    file->setPreferredFilename(QStringLiteral("a.bin"));
    text->appendAttributedString(
        *AttributedString::attributedStringWithAttachment(TextAttachment::create(file)));
    // "pic " fills positions 0 to 3 and the attachment adds one character, so the text is five
    // long and the attachment is looked up at index 4.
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
    // Only the words of TXT.rtf come back. The link adds neither its target's contents nor an
    // attachment character to the text.
    EXPECT_EQ(linked->string(), QStringLiteral("x"));

    // Five ways to fail: no bytes, bytes that are no archive, a valid archive cut in half, an
    // archive whose root is a string, and one whose root is a plain file instead of a folder. Each
    // must give null and not a partial text.
    for (const QByteArray& bad : {QByteArray(), QByteArray("no archive"), data.left(data.size() / 2),
             archivedDataWithRootObject(QStringLiteral("a string")),
             archivedDataWithRootObject(Value(FileWrapper::regularFileWithContents("x")))})
        EXPECT_FALSE(attributedStringWithRTFDPasteboardData(bad));
}

// The text forms of a copy hold its attachments wherever they are among the runs of its rows;
// only a text without any gives the folder of its plain RTF.
TEST(PasteboardText, TextFormsKeepAnAttachmentInAnyRun)
{
    Ref<FileWrapper> file = FileWrapper::regularFileWithContents(QByteArray("bytes"));
    file->setPreferredFilename(QStringLiteral("a.bin"));
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    // Rows of alternating runs, the coloured ones sharing their attributes, the attachment
    // put in at `at` (none for -1).
    auto rows = [&](qsizetype at) {
        Ref<AttributedString> text = AttributedString::create();
        for (int row = 0; row < 40; ++row) {
            Ref<AttributedString> label = AttributedString::create(QStringLiteral("\u2022"));
            label->addAttribute(ForegroundColorAttributeName, Value(red), {0, 1});
            text->appendAttributedString(*label);
            text->appendAttributedString(*AttributedString::create(QStringLiteral("row %1\n").arg(row)));
        }
        if (at >= 0)
            text->insertAttributedString(
                *AttributedString::attributedStringWithAttachment(TextAttachment::create(file)), at);
        return text;
    };
    const qsizetype length = rows(-1)->length();
    // A row is a bullet, "row ", its number and a newline: 7 characters for rows 0 to 9 and 8 for
    // rows 10 to 39, 310 in all. The middle case inserts at 156, between the two digits of row 20,
    // so the attachment splits a plain run instead of sitting on a boundary.
    const std::pair<const char*, qsizetype> cases[] = {
        {"first", 0}, {"among the rows", length / 2 + 1}, {"last", length}, {"none", -1}};
    for (const auto& [name, at] : cases) {
        SCOPED_TRACE(name);
        const Ref<AttributedString> text = rows(at);
        MemoryPasteboard board;
        promiseTextsToPasteboard(board, text->string(), text);
        const Ref<AttributedString> back = attributedStringWithRTFDPasteboardData(board.dataForType(RTFDPboardType));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->length(), text->length());
        // The whole text is scanned, not just the expected index, so an attachment that came back
        // twice or spread over its neighbours would be noticed. For -1 the count must stay 0.
        qsizetype attachments = 0;
        for (qsizetype i = 0; i < back->length(); ++i)
            if (const Ref<TextAttachment> attachment = back->attributeAtIndex(AttachmentAttributeName, i).as<TextAttachment>()) {
                ++attachments;
                EXPECT_EQ(i, at);
                ASSERT_TRUE(attachment->fileWrapper());
                EXPECT_EQ(attachment->fileWrapper()->regularFileContents(), QByteArray("bytes"));
            }
        EXPECT_EQ(attachments, at >= 0 ? 1 : 0);
    }
}

TEST(PasteboardText, DropsReadTheTextTypesToo)
{
    QMimeData mime;
    mime.setText(QStringLiteral("dropped"));
    mime.setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1 r}"));
    const MemoryPasteboard drop
        = MemoryPasteboard::fromMimeData(mime, {StringPboardType, RTFPboardType, RTFDPboardType});
    // RTFD is asked for but the dropped data has none, so it is left out of the types. Reading it
    // then gives a null string, which differs from a form that is present but empty.
    EXPECT_EQ(drop.types(), (QStringList {StringPboardType, RTFPboardType}));
    EXPECT_EQ(drop.stringForType(StringPboardType), QStringLiteral("dropped"));
    EXPECT_TRUE(drop.stringForType(RTFDPboardType).isNull());
}

} // namespace ziv
