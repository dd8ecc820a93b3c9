// Field text of ours on the pasteboard: the selected ranges joined by line feeds, with their
// attributes but without the marks that name places in the text they came from; damaged data is
// refused. The fuzzer's seed corpus runs here too (ZIV_WRITE_PASTEBOARD_SEEDS writes it anew).
#include "controller/CopiedText.h"

#include "model/ControllerItem.h"
#include "platform/values/Archiver.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// Turns ranges of an attributed string into pasteboard bytes and reads them back, where a null
// result means that the bytes were refused. The round trip and the seed writing share one sample
// text. The last test reads every file of the corpus folder, which must hold at least one unless
// the run is asked to write it first.
const QString kCopiedTextCorpus = QStringLiteral(ZIV_SOURCE_DIR "/fuzz/corpus/pasteboard_copied_text");

// The word "first" fills 0 to 4 and carries the link, "second" fills 6 to 11 and carries two
// marks, and a third mark covers all 12 characters, so both words have marks to lose.
Ref<AttributedString> sample()
{
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("first second"));
    text->addAttribute(LinkAttributeName, Value(QStringLiteral("https://example.org/")), {0, 5});
    text->addAttribute(TextSelectionIdAttributeName, Value(3), {0, 12});
    text->addAttribute(TextConnectionAttributeName, Value(4), {6, 6});
    text->addAttribute(QStringLiteral("ziv text link"), Value(true), {6, 6});
    return text;
}

TEST(CopiedTextPasteboard, RangesJoinWithLineFeedsKeepingAttributesButNotTheMarks)
{
    // The later range is given first, so the result must follow the order given, not that of the
    // text. The link then starts at 7, after six letters and the line feed.
    const QByteArray data = copiedTextPasteboardData(*sample(), {{6, 6}, {0, 5}});
    const Ref<AttributedString> read = attributedStringWithCopiedTextPasteboardData(data);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->string(), QStringLiteral("second\nfirst"));
    EXPECT_EQ(read->attributeAtIndex(LinkAttributeName, 7).toString(), QStringLiteral("https://example.org/"));
    for (qsizetype i = 0; i < read->length(); ++i)
        for (const QString& mark :
            {TextSelectionIdAttributeName, TextConnectionAttributeName, QStringLiteral("ziv text link")})
            EXPECT_TRUE(read->attributeAtIndex(mark, i).isNil()) << i << " " << mark.toStdString();
}

TEST(CopiedTextPasteboard, OtherArchivesAndDamagedBytesAreRefused)
{
    EXPECT_FALSE(attributedStringWithCopiedTextPasteboardData({}));
    EXPECT_FALSE(attributedStringWithCopiedTextPasteboardData(QByteArray("plain bytes")));
    // A well-formed archive with a string as its root: being readable is not enough.
    EXPECT_FALSE(attributedStringWithCopiedTextPasteboardData(archivedDataWithRootObject(Value(QStringLiteral("s")))));
}

TEST(CopiedTextPasteboard, EverySeedAndEveryCutOfItIsReadOrRefused)
{
    if (qEnvironmentVariableIsSet("ZIV_WRITE_PASTEBOARD_SEEDS")) {
        QDir().mkpath(kCopiedTextCorpus);
        QFile file(kCopiedTextCorpus + QStringLiteral("/two_ranges"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(copiedTextPasteboardData(*sample(), {{6, 6}, {0, 5}}));
    }
    QDir folder(kCopiedTextCorpus);
    const QStringList names = folder.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(attributedStringWithCopiedTextPasteboardData(bytes)) << name.toStdString();
        // Cuts step by a 64th of the size, 100 for 6400 bytes; below 64 bytes that quotient is 0,
        // and the 1 keeps the loop moving. A cut may be read or refused, so the result is ignored.
        for (qsizetype cut = 0; cut < bytes.size(); cut += std::max<qsizetype>(1, bytes.size() / 64))
            attributedStringWithCopiedTextPasteboardData(bytes.left(cut));
        QByteArray garbled = bytes;
        // XOR with a non-zero value changes each byte it touches, here 7, 18, 29 and so on, with
        // the length kept.
        for (qsizetype i = 7; i < garbled.size(); i += 11)
            garbled[i] = char(garbled[i] ^ 0x5a);
        attributedStringWithCopiedTextPasteboardData(garbled);
    }
}

} // namespace
} // namespace ziv::test
