// Reading Word 97-2003 documents and documents of a format told by their bytes: text, paragraph
// indents and bold runs of small documents made here, and damaged, encrypted or foreign bytes.
#include "platform/rtf/RtfReader.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/textformats/CompoundFile.h"
#include "platform/textformats/DocumentTextReader.h"
#include "platform/textformats/WordDocumentReader.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"
#include "support/word_document_fixture.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// The two numbers are the left indent and the first line's offset from it, in twentieths of a
// point; the last value is bold. With their paragraph ends the texts take 5, 11 and 16 characters,
// so the paragraphs start at 0, 5 and 16 and end at 32. The tests below use these numbers, so a
// changed text moves them.
const std::vector<WordParagraph> kParagraphs = {
    {QStringLiteral("Plan"), 0, 0, true},
    {QStringLiteral("first step"), 720, 0, false},
    {QStringLiteral("detail \x201Cquoted\x201D"), 1440, -360, false},
};

// The pointer is borrowed: the temporary reference ends with the return, so the style must still
// be held by the text while a caller uses it.
const ParagraphStyle* styleAt(const AttributedString& text, qsizetype index)
{
    return text.attributeAtIndex(ParagraphStyleAttributeName, index).as<ParagraphStyle>().get();
}

} // namespace

TEST(WordDocumentReader, TextParagraphIndentsAndBoldRunsAreRead)
{
    // The curly quotes lie outside Latin-1, so the one-byte pass reads them rightly only if bytes
    // are mapped through a code page and not just widened.
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "one byte per character" : "two bytes per character");
        WordDocumentOptions options;
        options.compressedText = compressed;
        const QByteArray data = makeWordDocument(kParagraphs, options);
        Ref<Dictionary> attributes;
        QString error;
        const Ref<AttributedString> text = attributedStringWithWordDocument(data, &attributes, &error);
        ASSERT_TRUE(text) << error.toStdString();
        EXPECT_EQ(text->string(), QStringLiteral("Plan\nfirst step\ndetail \x201Cquoted\x201D\n"));
        const Ref<Font> bold = text->attributeAtIndex(FontAttributeName, 0).as<Font>();
        ASSERT_TRUE(bold);
        EXPECT_TRUE(bold->isBold()) << bold->description().toStdString();
        EXPECT_FALSE(text->attributeAtIndex(FontAttributeName, 6).as<Font>()->isBold());
        ASSERT_TRUE(styleAt(*text, 5) && styleAt(*text, 16));
        EXPECT_EQ(styleAt(*text, 0)->headIndent(), 0.0);
        // 720 twentieths of a point are 36 points.
        EXPECT_EQ(styleAt(*text, 5)->headIndent(), 36.0);
        EXPECT_EQ(styleAt(*text, 5)->firstLineHeadIndent(), 36.0);
        EXPECT_EQ(styleAt(*text, 16)->headIndent(), 72.0);
        // The file gives the first line relative to the left indent, the style gives it from the
        // margin: (1440 - 360) / 20 = 54.
        EXPECT_EQ(styleAt(*text, 16)->firstLineHeadIndent(), 54.0);
        // No section properties: Letter paper with the usual margins.
        ASSERT_TRUE(attributes);
        // Sizes are in points: 8.5 by 11 inches, and below it a margin of 1.25 inches.
        EXPECT_EQ(attributes->objectForKey(PaperSizeDocumentAttribute).toSize(), QSizeF(612, 792));
        EXPECT_EQ(attributes->doubleForKey(LeftMarginDocumentAttribute), 90.0);
    }
}

TEST(WordDocumentReader, EncryptedForeignAndDamagedBytesGiveAReasonNeverACrash)
{
    WordDocumentOptions encrypted;
    encrypted.encrypted = true;
    QString error;
    EXPECT_FALSE(attributedStringWithWordDocument(makeWordDocument(kParagraphs, encrypted), nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("password"))) << error.toStdString();
    EXPECT_FALSE(attributedStringWithWordDocument("{\\rtf1 not a word document}", nullptr, &error));
    EXPECT_FALSE(error.isEmpty());

    const QByteArray good = makeWordDocument(kParagraphs);
    // Every cut, and bytes garbled all over: a text or a reason, never a crash.
    for (qsizetype cut = 0; cut < good.size(); cut += 37) {
        // The string is shared by all rounds, so a reason left from the round before would
        // otherwise satisfy the check.
        error.clear();
        const Ref<AttributedString> text = attributedStringWithWordDocument(good.left(cut), nullptr, &error);
        EXPECT_TRUE(text || !error.isEmpty()) << cut;
    }
    for (int seed = 1; seed <= 64; ++seed) {
        QByteArray garbled = good;
        // Seed 1 changes bytes 1, 55, 109 and so on with the mask 0x5B. The masks run from 0x5B to
        // 0x9A and are never zero, so each byte touched really changes, and the printed seed is
        // enough to repeat a failure.
        for (qsizetype i = seed; i < garbled.size(); i += 53 + seed)
            garbled[i] = char(garbled[i] ^ (0x5A + seed));
        error.clear();
        const Ref<AttributedString> text = attributedStringWithWordDocument(garbled, nullptr, &error);
        EXPECT_TRUE(text || !error.isEmpty()) << seed;
    }
    // A directory whose sectors point at themselves ends.
    QByteArray looping = good;
    // The header fills the first 512 bytes and the allocation table follows in the first sector,
    // four bytes for each sector, so entry 1 stands at 516. This relies on the fixture putting the
    // directory in sector 1.
    qToLittleEndian<std::uint32_t>(1, looping.data() + 512 + 4); // the directory sector's next is itself
    EXPECT_FALSE(CompoundFile::open(looping, &error));
}

// Pieces that name the same text again let a small file expand to gigabytes of text.
TEST(WordDocumentReader, PiecesThatOverlapOrOutgrowTheStreamAreRefused)
{
    const std::uint32_t length = 32; // the characters of kParagraphs with their paragraph ends
    struct Case {
        const char* name;
        std::vector<std::uint32_t> limits;
        const char* reason;
    };
    std::vector<Case> cases {{"overlapping", {}, "overlap"}, {"longer than the stream", {}, "longer"}};
    // Each limit ends one piece and starts the next. The first case becomes 0, 32, 0, 32 and so
    // on, naming the same 32 characters a hundred times; the second becomes 0, 32, 64 up to 6400,
    // two hundred pieces in a row over a text of only 32 characters.
    for (int i = 0; i < 200; ++i) {
        if (i < 100)
            cases[0].limits.insert(cases[0].limits.end(), {0, length}); // each second piece runs backwards
        cases[1].limits.push_back(length * std::uint32_t(i));
    }
    cases[0].limits.push_back(length);
    cases[1].limits.push_back(length * 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WordDocumentOptions options;
        options.pieceLimits = c.limits;
        // The largest claim there is, so that the claimed length cannot be what stops the pieces.
        options.claimedTextLength = 0xFFFFFFFFu;
        QString error;
        const Ref<AttributedString> text = attributedStringWithWordDocument(makeWordDocument(kParagraphs, options), nullptr, &error);
        // The streamed part runs only when the expectation fails, that is when there is a text, so
        // the null of a refusal is not followed.
        EXPECT_FALSE(text) << text->length();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
    // Pieces that meet end to start are read whole.
    WordDocumentOptions split;
    split.pieceLimits = {0, length};
    QString error;
    const Ref<AttributedString> text = attributedStringWithWordDocument(makeWordDocument(kParagraphs, split), nullptr, &error);
    ASSERT_TRUE(text) << error.toStdString();
    EXPECT_EQ(text->length(), length);
}

TEST(DocumentTextReader, TheFormatIsToldByTheBytes)
{
    // The mark announces little-endian, while the characters are copied in the order of the
    // machine; the two agree on a little-endian one.
    auto utf16WithMark = [](const QString& text) {
        return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    struct Case {
        const char* name;
        QByteArray data;
        QString text; // null: refused
    };
    // Data with zero bytes needs its length spelled out, or it would end at the first zero. The
    // ELF literal is split because the E would otherwise be read as part of the hex escape. The
    // lone byte E9 is accepted inside HTML but refused as plain text. The damaged Word file keeps
    // its 512-byte header and 188 bytes more.
    const std::vector<Case> cases = {
        {"RTF", "  {\\rtf1 rich}", QStringLiteral("rich")},
        {"Word", makeWordDocument({{QStringLiteral("word")}}), QStringLiteral("word\n")},
        {"HTML", "<!DOCTYPE html><html><body><p>one</p><p>two</p></body></html>", QStringLiteral("one\ntwo")},
        {"HTML in the encoding its meta tag names",
            "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=windows-1252\"></head>"
            "<body><p>caf\xE9 \x93q\x94</p></body></html>",
            QStringLiteral("caf\u00E9 \u201Cq\u201D")},
        {"HTML naming no encoding, not UTF-8", "<html><body><p>caf\xE9</p></body></html>", QStringLiteral("caf\u00E9")},
        {"HTML whose links stand before its body without a head tag",
            "<html><link rel=File-List href=\"a.files/filelist.xml\"><LINK rel=stylesheet href=\"style.css\">"
            "<title>t</title></head><body><p>one</p><p>two</p></body></html>",
            QStringLiteral("one\ntwo")},
        {"HTML in UTF-8", "<html><body><p>caf\xC3\xA9</p></body></html>", QStringLiteral("caf\u00E9")},
        {"HTML in UTF-16 with mark", utf16WithMark(QStringLiteral("\n<html><body><p>caf\u00E9</p></body></html>")),
            QStringLiteral("caf\u00E9")},
        {"UTF-8 with mark", "\xEF\xBB\xBFplain \xC3\xA9", QStringLiteral("plain \u00E9")},
        {"UTF-16", QByteArray("\xFF\xFEh\0i\0", 6), QStringLiteral("hi")},
        {"binary", QByteArray("\x7F" "ELF\0\0\x01", 7), QString()},
        {"not UTF-8", "caf\xE9", QString()},
        {"empty", "", QString()},
        {"damaged Word", makeWordDocument({{QStringLiteral("word")}}).left(700), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextReadingError error;
        const Ref<AttributedString> text = attributedStringWithDocumentData(c.data, nullptr, &error);
        if (c.text.isNull()) {
            EXPECT_FALSE(text);
            EXPECT_NE(error.code, TextReadingError::None);
            EXPECT_FALSE(error.description.isEmpty());
        } else {
            ASSERT_TRUE(text) << error.description.toStdString();
            EXPECT_EQ(text->string(), c.text);
        }
    }
}
