/*
 * Checks the tables that pair characters with HTML entities and the conversions built on them:
 * escaping text, listing the needed escapes as patches, and turning entities back into characters,
 * with MD5 digests of bytes and text at the end. The tests share no state, so each can run alone.
 * Most run a local table of inputs and expected results through one loop, and the round trips join
 * the two directions by decoding what was encoded.
 */
#include "toolbox/HtmlEntities.h"

#include "platform/values/Dictionary.h"

#include <gtest/gtest.h>

using namespace ziv;

TEST(HtmlEntities, TablesAreSortedAndComplete)
{
    // The expected counts are written out as literals, so a row lost from a table fails here even
    // though the table stays sorted.
    const struct {
        const HTMLEscapeMap* table;
        qsizetype size;
        qsizetype expected;
    } tables[] = {
        {gStandard5TMLEscapeMap, gStandard5TMLEscapeMapSize, 5},
        {gLineBreakAndSpaceHTMLEscapeMap, gLineBreakAndSpaceHTMLEscapeMapSize, 5},
        {gUnicodeHTMLEscapeMap, gUnicodeHTMLEscapeMapSize, 33},
        {gAsciiHTMLEscapeMap, gAsciiHTMLEscapeMapSize, 253},
    };
    for (const auto& t : tables) {
        EXPECT_EQ(t.size, t.expected);
        // Starts at 1 to compare each row with the one before it. Strict less-than also rejects
        // duplicate characters.
        for (qsizetype i = 1; i < t.size; ++i)
            EXPECT_LT(t.table[i - 1].uchar, t.table[i].uchar) << t.table[i].escapeSequence;
    }
    // Fixed positions catch a row that moved: 32 and 252 are the last rows of tables with 33 and
    // 253 entries.
    EXPECT_EQ(QString::fromLatin1(gUnicodeHTMLEscapeMap[5].escapeSequence), "&OElig;");
    EXPECT_EQ(QString::fromLatin1(gUnicodeHTMLEscapeMap[32].escapeSequence), "&euro;");
    EXPECT_EQ(QString::fromLatin1(gAsciiHTMLEscapeMap[252].escapeSequence), "&diams;");
    // The sign tells where the character lies relative to the row: 'a' (0x61) is above '<' (0x3C)
    // and gives 1, '!' (0x21) is below the first row and gives -1.
    EXPECT_EQ(EscapeMapCompare(u'<', gStandard5TMLEscapeMap[3]), 0);
    EXPECT_EQ(EscapeMapCompare(u'a', gStandard5TMLEscapeMap[3]), 1);
    EXPECT_EQ(EscapeMapCompare(u'!', gStandard5TMLEscapeMap[0]), -1);
}

TEST(HtmlEntities, Escaping)
{
    const QString japanese = QString::fromUtf8("日");
    const QString emoji = QString::fromUtf8("😀");
    // The function is part of the row, so the same input can be shown under different rules: é
    // stays as it is with the five XML characters but becomes a named entity for ASCII output.
    // Characters without a name are written per UTF-16 unit, so the emoji U+1F600 gives two
    // numbers, 0xD83D = 55357 and 0xDE00 = 56832.
    const struct {
        QString (*escape)(const QString&);
        QString input;
        QString expected;
    } cases[] = {
        {stringByEscapingForXmlStandardFive, "a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        {stringByEscapingForXmlStandardFive, "it's", "it&apos;s"},
        {stringByEscapingForXmlStandardFive, QString::fromUtf8("é"), QString::fromUtf8("é")},
        {stringByEscapingForXmlStandardFive, "", ""},
        {stringByEscapingAsciiHtmlSpecialCharacters, QString::fromUtf8("é"), "&eacute;"},
        {stringByEscapingAsciiHtmlSpecialCharacters, japanese, "&#26085;"},
        {stringByEscapingAsciiHtmlSpecialCharacters, emoji, "&#55357;&#56832;"},
        {stringByEscapingAsciiHtmlSpecialCharacters, QString::fromUtf8("© 2024 – α"),
            "&copy; 2024 &ndash; &alpha;"},
        {stringByEscapingAsciiHtmlSpecialCharacters, QString(QChar(0xA0)), "&nbsp;"},
        {stringByEscapingForHtmlSpecialCharacters, QString::fromUtf8("é") + japanese,
            QString::fromUtf8("é") + japanese},
        {stringByEscapingForHtmlSpecialCharacters, QString::fromUtf8("€ — <"), "&euro; &mdash; &lt;"},
        {stringByEncodingXmlStandardFive, "<>", "&lt;&gt;"},
        {stringByEncodingHTMLEntities, QString::fromUtf8("À"), "&Agrave;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.escape(c.input), c.expected) << c.input.toStdString();
    EXPECT_EQ(stringByEncodingHTMLEntities(QString::fromUtf8("é€"), true), QString::fromUtf8("é&euro;"));
    EXPECT_EQ(stringByEncodingHTMLEntities(QString::fromUtf8("é€"), false), "&eacute;&euro;");
    // With no table no name can match, which leaves the decimal code: U+65E5 is 26085.
    EXPECT_EQ(stringByEscapingHtmlUsingTable(japanese, nullptr, 0, true), "&#26085;");
}

TEST(HtmlEntities, Patches)
{
    // Text with nothing to escape gives a null reference, not an empty array, so callers must test
    // the result before using it.
    EXPECT_FALSE(patchesWithStringByEscapingStandard5HtmlSpecialCharacters(""));
    EXPECT_FALSE(patchesWithStringByEscapingStandard5HtmlSpecialCharacters("plain text"));

    const Ref<Array> patches
        = patchesWithStringByEscapingLineBreakHtmlSpecialCharacters(QString("a\tb\nc\r") + QChar(0x2029));
    ASSERT_TRUE(patches);
    // Indexes count characters of the source text and are not shifted by earlier replacements: the
    // tab at 1 becomes a long span, yet the newline is still at 3.
    const struct {
        qint64 index;
        QString escape;
    } expected[] = {{1, "<span class=\"tab\"> </span>"}, {3, "<br>"}, {5, "<br>"}, {6, "<br>"}};
    ASSERT_EQ(patches->count(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        const Ref<Dictionary> patch = patches->objectAtIndex(i).toDictionary();
        EXPECT_EQ(patch->objectForKey("index").toInt64(), expected[i].index);
        EXPECT_EQ(patch->stringForKey("escape character"), expected[i].escape);
    }

    const Ref<Array> ascii
        = patchesWithStringByEscapingAsciiHtmlSpecialCharacters(QString::fromUtf8("x&é日"));
    ASSERT_TRUE(ascii);
    ASSERT_EQ(ascii->count(), 3);
    // The plain x gets no patch, so index 2 is the third escaped character, the one that has no
    // named entity.
    EXPECT_EQ(ascii->objectAtIndex(2).toDictionary()->stringForKey("escape character"), "&#26085;");
}

TEST(HtmlEntities, Unescaping)
{
    // Text is decoded in one pass, so "&amp;lt;" stops at "&lt;". Names are case-sensitive, and
    // whatever can't be decoded stays in the text unchanged, including the numbers 0 and 0xFFFF.
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {"no entities", "no entities"},
        {"&amp;lt;", "&lt;"},
        {"&#65;&#x41;&#X41;", "AAA"},
        {"&#0;", "&#0;"},
        {"&#xFFFF;", "&#xFFFF;"},
        {"&#xFFFE;", QString(QChar(0xFFFE))},
        {"&#-65;", "&#-65;"},
        {"&#+65;", "A"},
        {"&#x0x41;", "A"},
        {"&#6a;", "&#6a;"},
        {"&#;", "&#;"},
        {"&zz;", "&zz;"},
        {"&Eacute;&eacute;", QString::fromUtf8("Éé")},
        {"&EACUTE;", "&EACUTE;"},
        {"&thetasym;", QString(QChar(0x3D1))},
        {"&abcdefghij;", "&abcdefghij;"},
        {"&amp no semicolon", "&amp no semicolon"},
        {"&unterminated run of letters;", "&unterminated run of letters;"},
        {"a &lt; b &gt; c &quot;d&quot; &apos;", "a < b > c \"d\" '"},
        {"&#55357;&#56832;", QString::fromUtf8("😀")},
        {"&&amp;", "&&"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringByUnescapingFromHtmlSpecialCharacters(c.input), c.expected) << c.input.toStdString();
    // Every named entity reads back to its character.
    for (qsizetype i = 0; i < gAsciiHTMLEscapeMapSize; ++i)
        EXPECT_EQ(stringByDecodingHTMLEntities(QLatin1String(gAsciiHTMLEscapeMap[i].escapeSequence)),
            QString(QChar(gAsciiHTMLEscapeMap[i].uchar)));
    const QString mixed = QString::fromUtf8("<p>é & 日 😀 ' \"</p>");
    EXPECT_EQ(stringByDecodingHTMLEntities(stringByEncodingHTMLEntities(mixed)), mixed);
}

TEST(Md5, DigestTexts)
{
    // Null input gives a null result, unlike the empty text below, which gets the digest of zero
    // bytes.
    EXPECT_TRUE(CMFilter(QByteArray()).isNull());
    const struct {
        QByteArray input;
        const char* digest;
    } cases[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CMFilter(c.input), c.digest);
        EXPECT_EQ(CMString(QString::fromUtf8(c.input)), c.digest);
    }
    EXPECT_EQ(CMString(""), "d41d8cd98f00b204e9800998ecf8427e");
    // Text is hashed as UTF-8, where é is the two bytes C3 A9.
    EXPECT_EQ(CMString(QString::fromUtf8("é")), CMFilter(QByteArray("\xC3\xA9")));
}
