// Reading RTF of other writers, and reading damaged or hostile RTF.
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ziv;

namespace {

// Feeds the RTF reader documents of other programs, small hand-made constructs and damaged input,
// and checks the text, the attributes and the error message. Two kinds of failure are told apart:
// input that is not RTF gives a null text, while a damaged document gives the text read so far
// together with an error. Some tests write the result out again with RTFFromRange and read it once
// more, to show that what the reader builds is something the writer can handle. Sample documents
// come from folders below ZIV_TEST_DATA, and one test runs an installed office suite.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened looks the same as an empty one. Callers notice it by checking
    // for empty bytes, or by the null text the reader gives for empty input.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString dataPath(const char* name)
{
    // ZIV_TEST_DATA must be a string literal set by the build, since it is joined to "/rtf/" at
    // compile time.
    return QStringLiteral(ZIV_TEST_DATA "/rtf/") + QString::fromLatin1(name);
}

bool isBoldAt(const AttributedString& s, qsizetype i)
{
    // A position without a font, or with a value of another type, gives a null Ref and counts as
    // not bold.
    auto font = s.attributeAtIndex(FontAttributeName, i).as<Font>();
    return font && font->isBold();
}
bool isItalicAt(const AttributedString& s, qsizetype i)
{
    auto font = s.attributeAtIndex(FontAttributeName, i).as<Font>();
    return font && font->isItalic();
}

// Files written by other programs (kept as they wrote them) keep text, bold, italic and paragraphs.
struct ForeignFile {
    const char* file;
};

class ForeignRtf : public ::testing::TestWithParam<ForeignFile> { };

TEST_P(ForeignRtf, KeepsTextBoldItalicAndParagraphs)
{
    const QByteArray data = readFile(dataPath(GetParam().file));
    ASSERT_FALSE(data.isEmpty());
    QString error;
    // The null argument stands for the document attributes, which this test does not need.
    Ref<AttributedString> s = attributedStringWithRTF(data, nullptr, &error);
    ASSERT_TRUE(s);
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    const QString& t = s->string();
    const QStringList paragraphs = t.split(u'\n');
    // Stops the test before the indexed reads below if paragraphs are missing. More than three are
    // accepted, since a file may go on with lists, tables and links.
    ASSERT_GE(paragraphs.size(), 3) << qPrintable(t);
    EXPECT_EQ(paragraphs[0], QStringLiteral("Plain first paragraph."));
    EXPECT_EQ(paragraphs[1], QStringLiteral("Second with bold words and italic words and both."));
    // Umlauts, the euro sign and Japanese in one line show that characters outside ASCII are
    // decoded, however the writing program chose to encode them.
    EXPECT_EQ(paragraphs[2], QStringLiteral("Third: Grüße, € and 日本."));

    const qsizetype bold = t.indexOf(QStringLiteral("bold words"));
    const qsizetype italic = t.indexOf(QStringLiteral("italic words"));
    const qsizetype both = t.indexOf(QStringLiteral("both"));
    // Each emphasis is checked together with the absence of the other, so a bold that is not
    // switched off before the italic words fails here.
    EXPECT_TRUE(isBoldAt(*s, bold) && !isItalicAt(*s, bold));
    EXPECT_TRUE(isItalicAt(*s, italic) && !isBoldAt(*s, italic));
    EXPECT_TRUE(isBoldAt(*s, both) && isItalicAt(*s, both));
    EXPECT_FALSE(isBoldAt(*s, 0) || isItalicAt(*s, 0));
}

INSTANTIATE_TEST_SUITE_P(Writers, ForeignRtf,
    ::testing::Values(ForeignFile {"pandoc.rtf"}, ForeignFile {"libreoffice.rtf"}),
    [](const ::testing::TestParamInfo<ForeignFile>& info) {
        // The test name is the file name up to its first dot, "pandoc" for "pandoc.rtf", because
        // googletest allows only letters, digits and underscores in parameter names.
        return std::string(info.param.file).substr(0, std::string(info.param.file).find('.'));
    });

TEST(ForeignRtfStructure, OfficeSuiteListsTablesAndLinks)
{
    Ref<Dictionary> attributes;
    Ref<AttributedString> s = attributedStringWithRTF(readFile(dataPath("libreoffice.rtf")), &attributes);
    ASSERT_TRUE(s);
    const QString& t = s->string();
    // List items with their marker text, in one list.
    const qsizetype one = t.indexOf(QStringLiteral("bullet one"));
    const qsizetype two = t.indexOf(QStringLiteral("bullet two"));
    ASSERT_GE(one, 0);
    // Gives a null Ref where the text has no paragraph style, so callers assert on the result
    // before they look inside.
    auto styleAt = [&](qsizetype i) {
        return s->attributeAtIndex(ParagraphStyleAttributeName, i).as<ParagraphStyle>();
    };
    ASSERT_TRUE(styleAt(one) && styleAt(two));
    ASSERT_EQ(styleAt(one)->textLists().size(), 1u);
    // Compares the addresses of the list objects. Two lists that merely look alike would not do,
    // as items belong together only through a shared list.
    EXPECT_EQ(styleAt(one)->textLists().front().get(), styleAt(two)->textLists().front().get());
    EXPECT_TRUE(t.contains(QStringLiteral("\u2022\tbullet one")));
    // A 2 x 2 table.
    const qsizetype b2 = t.indexOf(QStringLiteral("B2"));
    ASSERT_TRUE(styleAt(b2) && !styleAt(b2)->textBlocks().empty());
    // A style can hold text blocks that are not table cells, and the cast gives null for those.
    // Only the table block knows its row, column and table.
    auto cell = dynamic_cast<TextTableBlock*>(styleAt(b2)->textBlocks().front().get());
    ASSERT_TRUE(cell);
    // Rows and columns count from zero, so "B2", the second cell of the second row, is at 1 and 1.
    EXPECT_EQ(cell->startingRow(), 1);
    EXPECT_EQ(cell->startingColumn(), 1);
    EXPECT_EQ(cell->table()->numberOfColumns(), 2);
    // The link and the page of the document.
    EXPECT_EQ(s->attributeAtIndex(LinkAttributeName, t.indexOf(QStringLiteral("a link"))).toString(),
        QStringLiteral("https://example.org/"));
    // The link must end with its own words and not run on into the text that follows.
    EXPECT_TRUE(s->attributeAtIndex(LinkAttributeName, t.indexOf(QStringLiteral("after"))).isNil());
    // RTF gives lengths in twips, twentieths of a point, so the values read are multiples of 0.05
    // and are compared with a tolerance.
    EXPECT_NEAR(attributes->objectForKey(PaperSizeDocumentAttribute).toSize().width(), 595.3, 0.1);
    EXPECT_NEAR(attributes->doubleForKey(LeftMarginDocumentAttribute), 56.7, 0.1);
}

// Hostile table geometry overflowed the sums of its twips ("2000 - -2147483647"): the lengths
// read are clamped to what a page can hold, so the cell keeps a width of its own.
TEST(RtfBadInput, HostileTableWidthsAndIndentsAreClampedToTheirRange)
{
    // The first cell's width is its right edge less the row's left edge. Taken unclamped that is
    // 2000 + 2147483647 = 2147485647, more than a 32-bit int can hold. The paragraph's indents
    // likewise use values at both ends of the range.
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}"
                           "\\trowd\\trleft-2147483647\\cellx2000\\cellx2147483647"
                           "\\intbl\\li-2147483647\\fi2147483647 A\\cell B\\cell\\row}";
    const Ref<AttributedString> s = attributedStringWithRTF(rtf, nullptr);
    ASSERT_TRUE(s);
    const qsizetype a = s->string().indexOf(u'A');
    ASSERT_GE(a, 0);
    const Ref<ParagraphStyle> style = s->attributeAtIndex(ParagraphStyleAttributeName, a).as<ParagraphStyle>();
    ASSERT_TRUE(style && !style->textBlocks().empty());
    const TextBlock::Measure width = style->textBlocks().front()->valueForDimension(TextBlock::Dimension::Width);
    EXPECT_GT(width.value, 0.0);
    // Lengths are held within 1,000,000 twips either way, so a difference of two is at most
    // 2,000,000 twips, or 100,000 points. With the left edge at -1,000,000 the first cell comes to
    // 1,002,000 twips, or 50,100 points.
    EXPECT_LE(width.value, 2.0 * 1'000'000 / 20);
    EXPECT_GE(style->headIndent(), -1'000'000 / 20.0);
    // \fi counts from \li, so the first line's indent is a sum of two clamped lengths and has
    // twice the limit of one.
    EXPECT_LE(style->firstLineHeadIndent(), 2 * 1'000'000 / 20.0);
}

// Constructs of other writers, in small hand-made documents.
struct Construct {
    const char* name;
    const char* rtf;
    const char* text;
    // Rows that leave this out expect the document to be read without an error message.
    bool error = false;
};

const Construct constructs[] = {
    {"line break after backslash is a paragraph", "{\\rtf1\\ansi one\\\ntwo}", "one\ntwo"},
    {"unicode with uc0 and uc2 fallbacks", "{\\rtf1\\uc0\\u8226 x{\\uc2\\u8364\\'80\\'80y}\\u233?z}",
        "\u2022x\u20ACy\u00E9?z"},
    {"negative unicode and surrogates", "{\\rtf1\\u-10179?\\u-8704?}", "\U0001F600"},
    {"code page of the document", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "\u041F\u0440\u0438"},
    {"code page of a font's character set",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset161 Greek;}}\\f1\\'e1\\f0\\'e1}", "\u03B1\u00E1"},
    {"double-byte code page", "{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b}", "\u65E5\u672C"},
    {"mac roman", "{\\rtf1\\mac \\'8a\\'a5}", "\u00E4\u2022"},
    {"skipped destinations",
        "{\\rtf1{\\info{\\title T}}{\\*\\generator G;}{\\stylesheet{\\s0 Normal;}}{\\*\\unknown u}{\\header "
        "h}"
        "{\\footnote f}{\\*\\bkmkstart b}keep}",
        "keep"},
    {"bin data is skipped", "{\\rtf1 a{\\*\\blob\\bin5 }{}\\x}b}", "ab"},
    {"upr takes the unicode form", "{\\rtf1{\\upr{ansi}{\\*\\ud{\\u8364?}}}}", "\u20AC"},
    {"specials",
        "{\\rtf1 a\\tab b\\line c\\page "
        "d\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~\\-\\_}",
        "a\tb\u2028c\u000Cd\u2014\u2013\u2022\u2018\u2019\u201C\u201D\u00A0\u00AD\u2011"},
    {"platform writer's attachment placeholder",
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639 "
        "\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 "
        "Helvetica;}\n{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}"
        "\n\\pard\\pardirnatural"
        "\\partightenfactor0\n\\f0\\fs24 \\cf0 a{{\\NeXTGraphic x.png \\width20 \\height20 "
        "\\appleattachmentpadding0}\\'ac}b\\\nc}",
        "a\uFFFCb\nc", true}, // the file itself is missing: there is no folder
    {"hidden text is not text", "{\\rtf1 a{\\v hidden}b}", "ab"},
    {"old-style numbering text is skipped", "{\\rtf1{\\pntext\\f0 1.\\tab}item}", "item"},
    {"field without result keeps nothing", "{\\rtf1 x{\\field{\\*\\fldinst PAGE}}y}", "xy"},
};

class RtfConstructs : public ::testing::TestWithParam<Construct> { };

TEST_P(RtfConstructs, GiveTheirText)
{
    QString error;
    // A QByteArray made from a plain literal ends at the first zero byte, so the binary row uses
    // printable bytes. \bin5 passes over exactly the five bytes }{}\x without reading them as
    // groups or control words, and the brace after them closes the destination.
    Ref<AttributedString> s = attributedStringWithRTF(QByteArray(GetParam().rtf), nullptr, &error);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->string(), QString::fromUtf8(GetParam().text));
    // Works both ways: an unexpected message fails, and so does a missing one. The attachment row
    // expects a message and still gets its text, with U+FFFC where the missing file belongs.
    EXPECT_EQ(!error.isEmpty(), GetParam().error) << qPrintable(error);
}

INSTANTIATE_TEST_SUITE_P(Readers, RtfConstructs, ::testing::ValuesIn(constructs),
    [](const ::testing::TestParamInfo<Construct>& info) {
        std::string name;
        // Spaces and punctuation become underscores to make a valid test name, so two constructs
        // may not differ in punctuation alone. The cast is needed because std::isalnum is
        // undefined for negative values, which a plain char can have.
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Damaged and hostile input: what can be read, an error, never a crash, hang or blow-up.
struct BadInput {
    const char* name;
    // Holds owned bytes instead of a literal, because several inputs are put together at run time
    // from thousands of repeated pieces.
    QByteArray data;
    const char* text; // the text expected; null for "not RTF"
    // True beside a text that is not null means that the readable part came back and the damage
    // was reported too.
    bool error;
};

QByteArray repeated(const char* piece, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(RtfBadInput, GivesWhatCanBeReadAndAnError)
{
    const BadInput inputs[] = {
        {"empty", QByteArray(), nullptr, true},
        {"plain text", "just text", nullptr, true},
        {"truncated header", "{\\rtf", "", true},
        {"unterminated group", "{\\rtf1 abc {\\b def", "abc def", true},
        {"extra closing groups", "{\\rtf1 abc}}}} tail", "abc", true},
        {"lone backslash at the end", "{\\rtf1 abc\\", "abc", true},
        {"deep nesting", "{\\rtf1 a" + repeated("{", 200000) + "b" + repeated("}", 200000) + "c}", "abc",
            true},
        {"nesting a thousand deep is no damage",
            "{\\rtf1 a" + repeated("{", 1000) + "{\\b b}c" + repeated("}", 1000) + "}", "abc", false},
        {"deep nesting never closed", "{\\rtf1 a" + repeated("{\\b ", 100000) + "b", "ab", true},
        {"huge numbers",
            "{\\rtf1\\fs99999999999999999999\\uc99999999999 a\\u99999999999999 b\\li-99999999999 c}",
            "a\uFFFF", false},
        {"bin longer than the data", "{\\rtf1 a\\bin999999999 xyz", "a", true},
        {"negative bin", "{\\rtf1 a\\bin-5 b}", "ab", false},
        {"broken hex escape", "{\\rtf1 a\\'zb\\'4}", "azb", false},
        {"overlong control word", "{\\rtf1 a\\" + repeated("x", 100000) + " b}", "ab", false},
        {"colour and font indexes out of range", "{\\rtf1\\f77\\cf999\\cb-3\\ls9999\\ilvl99 x\\par}", "x\n",
            false},
        {"cells without a table", "{\\rtf1 a\\cell b\\row\\nestcell c\\nestrow\\cellx-5\\cellx999999999 d}",
            "a\nb\ncd", false},
        {"many cell definitions", "{\\rtf1\\trowd" + repeated("\\cellx100", 100000) + " a\\cell\\row}", "a\n",
            false},
        {"field instruction never ended", "{\\rtf1 x{\\field{\\*\\fldinst HYPERLINK \"http://a", "x", true},
        {"picture with odd hex", "{\\rtf1 a{\\pict\\pngblip 89504e4}b}", "a\uFFFCb", false},
        {"font table without names", "{\\rtf1{\\fonttbl\\f0\\f1;\\f2}\\f0 a\\f1 b\\f2 c}", "abc", false},
    };
    for (const BadInput& input : inputs) {
        SCOPED_TRACE(input.name);
        QString error;
        Ref<Dictionary> attributes;
        Ref<AttributedString> s = attributedStringWithRTF(input.data, &attributes, &error);
        // Input that is not RTF must give both signs, a null text and a message. The loop then
        // moves on, since there is no text for the checks below.
        if (!input.text) {
            EXPECT_FALSE(s);
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_TRUE(s);
        EXPECT_EQ(s->string(), QString::fromUtf8(input.text));
        EXPECT_EQ(!error.isEmpty(), input.error) << qPrintable(error);
        // What was read can always be written and read again.
        EXPECT_TRUE(attributedStringWithRTF(RTFFromRange(*s, MakeRange(0, s->length()))));
    }
}

TEST(RtfBadInput, TruncationAtEveryPointIsSafe)
{
    // Without this check a missing file would make the loop run zero times, and the test would
    // pass without having read anything.
    const QByteArray whole = readFile(dataPath("libreoffice.rtf"));
    ASSERT_FALSE(whole.isEmpty());
    for (qsizetype n = 0; n < whole.size(); n += 7) {
        QString error;
        Ref<AttributedString> s = attributedStringWithRTF(whole.left(n), nullptr, &error);
        // Five bytes hold the whole "{\rtf" signature, so from there on a text must come back, if
        // only an empty one. With steps of seven just n = 0 falls below that, and it only has to
        // return.
        if (n >= 5) {
            ASSERT_TRUE(s) << n;
            // Cut anywhere but at the very end, the document is incomplete and says so.
            EXPECT_FALSE(error.isEmpty()) << n;
        }
    }
}

// The seed corpus of the fuzz target runs here as well: every file reads, writes and reads again.
TEST(RtfSeedCorpus, EveryFileReadsAndRoundTrips)
{
    int files = 0;
    // Takes whatever files the folders hold, so a document added to either one is tested without a
    // change here.
    for (const QString& folder :
        {QStringLiteral(ZIV_TEST_DATA "/rtf"), QStringLiteral(ZIV_TEST_DATA "/../../fuzz/corpus/rtf")}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files)) {
            SCOPED_TRACE(name.toStdString());
            // Counted before reading, so files the reader refuses count as well. A wrong folder
            // path lists no files, and the check of the total after the loop turns that into a
            // failure.
            ++files;
            Ref<AttributedString> s = attributedStringWithRTF(readFile(dir.filePath(name)));
            // The corpus may hold input that is not RTF. Null is a proper answer to that and
            // leaves nothing to write again.
            if (!s)
                continue;
            Ref<AttributedString> again
                = attributedStringWithRTF(RTFFromRange(*s, MakeRange(0, s->length())));
            ASSERT_TRUE(again);
            // Plain RTF leaves attachments out.
            EXPECT_EQ(again->string(), QString(s->string()).remove(QChar(AttachmentCharacter)));
        }
    }
    EXPECT_GE(files, 4);
}

// What we write opens in an office suite with the same text (when one is installed).
TEST(RtfInterop, OfficeSuiteReadsOurText)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    // Braces and the backslash are RTF's own syntax and have to be escaped, while the newline and
    // the tab become control words. Another program shows whether that was done in the standard
    // way, which our own reader could not.
    auto s = AttributedString::create(
        QStringLiteral("First line with Grüße € and {braces} \\ backslash\nSecond\tline"));
    s->addAttribute(FontAttributeName,
        Value(FontManager::sharedFontManager().fontWithFamily(
            QStringLiteral("DejaVu Sans"), BoldFontMask, 9, 14)),
        MakeRange(0, 5));
    QTemporaryDir dir;
    const QString rtfPath = dir.filePath(QStringLiteral("ours.rtf"));
    QFile out(rtfPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(RTFFromRange(*s, MakeRange(0, s->length())));
    // Closing flushes the buffered bytes, so the other process finds the complete file.
    out.close();

    QProcess process;
    process.setProgram(soffice);
    // The profile lies in the temporary directory, so the run neither touches the user's settings
    // nor gets handed to an office suite already open on the usual profile.
    process.setArguments(
        {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
            QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.path(), rtfPath});
    process.start();
    // Waits up to three minutes for the conversion. The result is also false when the program
    // could not be started.
    ASSERT_TRUE(process.waitForFinished(180000));
    const QByteArray txt = readFile(dir.filePath(QStringLiteral("ours.txt")));
    ASSERT_FALSE(txt.isEmpty()) << process.readAllStandardError().constData();
    QString read = QString::fromUtf8(txt);
    if (read.startsWith(QChar(0xFEFF)))
        read.remove(0, 1);
    read.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The conversion may end the file with newlines of its own. The text written has none at its
    // end, so removing them hides no difference.
    while (read.endsWith(u'\n'))
        read.chop(1);
    EXPECT_EQ(read, s->string());
}

} // namespace

// A run without font words of its own takes the \deff font, whether its neighbours set bold,
// size or nothing.
TEST(RtfDefaultFont, RunsWithoutTheirOwnFontTakeTheDefault)
{
    // In the first two documents a group sets bold or size without naming a font. In the third a
    // group uses \f0 and ends, and \plain resets the character formatting; the words after it must
    // be in font 1, named by \deff1, and not in Arial.
    const struct {
        const char* label;
        const char* rtf;
    } cases[] = {
        {"plain and bold",
            "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}plain {\\b bold}\\par}"},
        {"plain and sized",
            "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}plain {\\fs30 bold}}"},
        {"after plain",
            "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\f0 x}\\plain plain bold}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Ref<AttributedString> s = attributedStringWithRTF(QByteArray(c.rtf));
        ASSERT_TRUE(s);
        // Searches the text that was read, not the RTF source, so the control word \plain cannot
        // be mistaken for the word "plain".
        const qsizetype plain = s->string().indexOf(QStringLiteral("plain"));
        const qsizetype bold = s->string().indexOf(QStringLiteral("bold"));
        for (qsizetype at : {plain, bold}) {
            auto font = s->attributeAtIndex(FontAttributeName, at).as<Font>();
            ASSERT_TRUE(font) << at;
            EXPECT_EQ(font->familyName(), QStringLiteral("Courier New")) << at;
        }
    }
    // Without \deff, or with a number the table lacks, a plain run keeps no font.
    for (const char* rtf : {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}plain}",
             "{\\rtf1\\ansi\\deff7{\\fonttbl{\\f0 Arial;}}plain}"}) {
        // Having no default is not an error: the text is still read and the font attribute is left
        // unset, so the code that shows the text has to supply one.
        Ref<AttributedString> s = attributedStringWithRTF(QByteArray(rtf));
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->attributeAtIndex(FontAttributeName, 0).isNil()) << rtf;
    }
}

// A list marker that does not begin with a tab, as the reader itself makes from office files, is
// written once, as the list's marker text, and not again as body text.
TEST(RtfListMarkers, MarkersAreWrittenOnceAsListText)
{
    const struct {
        const char* label;
        QString text;
        const char* listText; // expected inside {\listtext ...}; null when none
    } cases[] = {
        {"leading tab", QStringLiteral("\t\u2022\tone\n"), "\\tab \\u8226"},
        {"space and bullet", QStringLiteral(" \u2022\tone\n"), "\\u8226"},
        {"bullet only", QStringLiteral("\u2022\tone\n"), "\\u8226"},
        {"number", QStringLiteral("12.\tone\n"), "12.\\tab"},
        {"letter", QStringLiteral("(b)\tone\n"), "(b)\\tab"},
        {"a word before a tab stays text", QStringLiteral("Name\tone\n"), nullptr},
        {"a bare number stays text", QStringLiteral("2024\tone\n"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto s = AttributedString::create(c.text);
        auto style = ParagraphStyle::create();
        style->setTextLists({TextList::create(QStringLiteral("{disc}"))});
        s->addAttribute(ParagraphStyleAttributeName, Value(style), MakeRange(0, s->length()));
        const QByteArray rtf = RTFFromRange(*s, MakeRange(0, s->length()));
        const qsizetype listText = rtf.indexOf("{\\listtext");
        const qsizetype body = rtf.indexOf("one");
        ASSERT_GE(body, 0);
        if (!c.listText) {
            // indexOf gives -1 when the group was not written at all.
            EXPECT_LT(listText, 0) << rtf.constData();
            continue;
        }
        ASSERT_GE(listText, 0) << rtf.constData();
        // The search starts at the list text group, and the match must come before "one". Together
        // with the search after the group's closing brace, this shows that the marker was written
        // in the group and not a second time.
        const qsizetype marker = rtf.indexOf(c.listText, listText);
        EXPECT_GT(marker, listText) << rtf.constData();
        EXPECT_LT(marker, body) << rtf.constData();
        // The marker stands in the list text only, not again in the body.
        EXPECT_EQ(rtf.indexOf(c.listText, rtf.indexOf('}', marker)), -1) << rtf.constData();
        // Read back, the text is what was written.
        Ref<AttributedString> back = attributedStringWithRTF(rtf);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->string().trimmed(), c.text.trimmed());
    }
}
