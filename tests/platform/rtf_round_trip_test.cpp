// AttributedString -> RTF -> AttributedString keeps the text and every attribute RTF can carry.
#include "platform/text/Color.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/text/Shadow.h"
#include "platform/text/TextAttachment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace ziv;

namespace {

// Builds attributed texts, writes them as RTF or as an RTFD folder, reads them back and compares
// the two. Each entry of the case table makes its text when its test runs; RTFFromRange turns it
// into bytes, attributedStringWithRTF turns those into a text, and expectSameAttributes walks both
// in step. The small helpers before the table keep fonts, colours and paragraph styles to values
// that RTF can carry exactly. Separate tests cover what this comparison does not show: table cells
// sharing one object, document attributes, subranges, and attachments stored as files.
Ref<Font> font(const char* family, double size, std::uint32_t traits = 0)
{
    // The weight follows the bold trait, 9 with it and 5 without, so the two arguments do not
    // contradict each other.
    return FontManager::sharedFontManager().fontWithFamily(
        QString::fromLatin1(family), traits, (traits & BoldFontMask) ? 9 : 5, size);
}

Ref<Color> rgb(int r, int g, int b)
{
    // Takes components from 0 to 255, as RTF's colour table stores them, and scales them to
    // between 0 and 1. A fraction that is no multiple of 1/255 could not come back equal.
    return Color::colorWithCalibratedRed(r / 255.0, g / 255.0, b / 255.0, 1.0);
}

Ref<ParagraphStyle> style(const std::function<void(ParagraphStyle&)>& change)
{
    auto s = ParagraphStyle::create();
    // Clears the tab stops first, so that a case compares only those it sets itself. The change
    // runs afterwards, or the stops it adds would be lost.
    s->setTabStops(Array::create());
    change(*s);
    return s;
}

Ref<AttributedString> text(const QString& string)
{
    return AttributedString::create(string);
}

// Every attribute of the original, position by position, must come back equal.
void expectSameAttributes(const AttributedString& original, const AttributedString& back)
{
    // The loop uses one index for both texts, so it may run only when the strings are equal. A
    // failed ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_EQ(back.string(), original.string());
    for (qsizetype i = 0; i < original.length(); ++i) {
        Ref<Dictionary> a = original.attributesAtIndex(i);
        Ref<Dictionary> b = back.attributesAtIndex(i);
        a->forEach([&](const QString& key, const Value& value) {
            const Value& other = b->objectForKey(key);
            // Expansion is a logarithm, such as log(1.1) for ten percent wider, which has no exact
            // decimal form. It is compared with a tolerance where the other attributes must be
            // equal. The return leaves the lambda only, so the next key is still checked.
            if (key == ExpansionAttributeName) {
                EXPECT_NEAR(other.toDouble(), value.toDouble(), 1e-9) << "at " << i;
                return;
            }
            EXPECT_TRUE(other == value)
                << qPrintable(key) << " at " << i << ": " << qPrintable(value.description())
                << " came back as " << qPrintable(other.description());
        });
        // The walk over the first dictionary's keys finds lost or changed attributes but not added
        // ones; the equal count rules those out.
        EXPECT_EQ(b->count(), a->count()) << "at " << i << ": " << qPrintable(b->description());
        // Stops at the first position with a different count. Otherwise one wrong run would be
        // reported again for each of its characters.
        if (b->count() != a->count())
            return;
    }
}

struct Case {
    const char* name;
    // A function and not a finished text, so fonts, colours and styles are created when the test
    // runs and not during static initialisation. Each call gives a new text.
    std::function<Ref<AttributedString>()> make;
};

// The order matters: CellsShareOneTableAndKeepTheirRows takes the table by its index, 15. New
// cases belong at the end, or that index must change with them.
const Case cases[] = {
    {"plain ASCII", [] { return text(QStringLiteral("Hello, world.\nSecond paragraph.")); }},
    {"RTF specials and Unicode with fallback",
        [] {
            return text(
                QStringLiteral("a\\b {c} Grüße € \u0416 \U0001F600 \u00A0nbsp \u00ADsoft \u2011hard\ttab"));
        }},
    {"line separator, page break and empty paragraphs",
        [] { return text(QStringLiteral("one\u2028two\n\n\u000Cthree\n")); }},
    {"fonts, sizes, bold and italic",
        [] {
            auto s = text(QStringLiteral("regular bold italic both mono"));
            s->addAttribute(FontAttributeName, Value(font("DejaVu Sans", 12)), MakeRange(0, 8));
            s->addAttribute(FontAttributeName, Value(font("DejaVu Sans", 14, BoldFontMask)), MakeRange(8, 5));
            // RTF counts font sizes in half points, so 9.5 is written as 19 and comes back
            // exactly. A size like 9.3 would not.
            s->addAttribute(
                FontAttributeName, Value(font("DejaVu Serif", 9.5, ItalicFontMask)), MakeRange(13, 7));
            s->addAttribute(FontAttributeName, Value(font("DejaVu Serif", 20, BoldFontMask | ItalicFontMask)),
                MakeRange(20, 5));
            s->addAttribute(FontAttributeName, Value(font("DejaVu Sans Mono", 11)), MakeRange(25, 4));
            return s;
        }},
    {"foreground and background colours",
        [] {
            auto s = text(QStringLiteral("red on yellow, blue"));
            s->addAttribute(ForegroundColorAttributeName, Value(rgb(255, 0, 0)), MakeRange(0, 3));
            // The background runs under all of "red on yellow" while the foreground covers "red"
            // only, so the writer has to keep one colour when the other ends. The comma and the
            // space before "blue" have neither.
            s->addAttribute(BackgroundColorAttributeName, Value(rgb(255, 255, 0)), MakeRange(0, 13));
            s->addAttribute(ForegroundColorAttributeName, Value(rgb(12, 34, 200)), MakeRange(15, 4));
            return s;
        }},
    {"underline styles and colour",
        [] {
            auto s = text(QStringLiteral("single double thick dashdot byword"));
            s->addAttribute(UnderlineStyleAttributeName, Value(int(UnderlineStyleSingle)), MakeRange(0, 6));
            s->addAttribute(UnderlineStyleAttributeName, Value(int(UnderlineStyleDouble)), MakeRange(7, 6));
            s->addAttribute(UnderlineStyleAttributeName, Value(int(UnderlineStyleThick)), MakeRange(14, 5));
            s->addAttribute(UnderlineStyleAttributeName,
                Value(int(UnderlineStyleThick | UnderlinePatternDashDot)), MakeRange(20, 7));
            s->addAttribute(UnderlineStyleAttributeName, Value(int(UnderlineStyleDouble | UnderlineByWord)),
                MakeRange(28, 6));
            // The colour covers "single", the space and "double". The space therefore has an
            // underline colour without an underline, and that must come back too.
            s->addAttribute(UnderlineColorAttributeName, Value(rgb(0, 128, 0)), MakeRange(0, 13));
            return s;
        }},
    {"strikethrough styles and colour",
        [] {
            auto s = text(QStringLiteral("struck twice thick"));
            s->addAttribute(
                StrikethroughStyleAttributeName, Value(int(UnderlineStyleSingle)), MakeRange(0, 6));
            s->addAttribute(
                StrikethroughStyleAttributeName, Value(int(UnderlineStyleDouble)), MakeRange(7, 5));
            s->addAttribute(
                StrikethroughStyleAttributeName, Value(int(UnderlineStyleThick)), MakeRange(13, 5));
            s->addAttribute(StrikethroughColorAttributeName, Value(rgb(1, 2, 3)), MakeRange(0, 6));
            return s;
        }},
    {"superscript, subscript and baseline offset",
        [] {
            auto s = text(QStringLiteral("x2 H2O x22 up down"));
            s->addAttribute(SuperscriptAttributeName, Value(1), MakeRange(1, 1));
            s->addAttribute(SuperscriptAttributeName, Value(-1), MakeRange(4, 1));
            // Level 2 differs from the plain superscript above, so the number itself has to
            // survive and not just its sign.
            s->addAttribute(SuperscriptAttributeName, Value(2), MakeRange(8, 2));
            // RTF measures these offsets in half points, so 3.5 is 7 units up and -2 is 4 units
            // down. Both directions are covered because RTF has a separate control word for each.
            s->addAttribute(BaselineOffsetAttributeName, Value(3.5), MakeRange(11, 2));
            s->addAttribute(BaselineOffsetAttributeName, Value(-2.0), MakeRange(14, 4));
            return s;
        }},
    {"kerning, expansion, obliqueness, ligatures",
        [] {
            auto s = text(QStringLiteral("wide narrow slanted office"));
            s->addAttribute(KernAttributeName, Value(1.5), MakeRange(0, 4));
            s->addAttribute(KernAttributeName, Value(-0.25), MakeRange(5, 6));
            s->addAttribute(ExpansionAttributeName, Value(std::log(1.1)), MakeRange(0, 4));
            s->addAttribute(ObliquenessAttributeName, Value(0.25), MakeRange(12, 7));
            // Zero is an explicit value, not the same as having no attribute. If the writer
            // dropped it, the position would have one attribute fewer and the comparison would
            // fail.
            s->addAttribute(LigatureAttributeName, Value(0), MakeRange(20, 6));
            return s;
        }},
    {"stroke and shadow",
        [] {
            auto s = text(QStringLiteral("outlined shadowed"));
            // The sign belongs to the value: coming back as 3 would fail.
            s->addAttribute(StrokeWidthAttributeName, Value(-3.0), MakeRange(0, 8));
            s->addAttribute(StrokeColorAttributeName, Value(rgb(0, 0, 255)), MakeRange(0, 8));
            s->addAttribute(ShadowAttributeName,
                Value(Shadow::create(QSizeF(2, -2), 1.5, rgb(128, 128, 128))), MakeRange(9, 8));
            return s;
        }},
    {"paragraph alignment, indents and spacing",
        [] {
            auto s = text(QStringLiteral("left\nright\ncentre\njustified\nnatural"));
            // The ranges include each paragraph's newline, since a paragraph style applies to the
            // whole paragraph: "left" and its newline are 0 to 4, and "right" starts at 5.
            s->addAttribute(ParagraphStyleAttributeName, Value(style([](ParagraphStyle& p) {
                p.setAlignment(TextAlignment::Left);
                p.setHeadIndent(36);
                p.setFirstLineHeadIndent(18);
                // Tail indents are tried with both signs, -72 here and 400 in the next paragraph,
                // so neither may be folded into the other.
                p.setTailIndent(-72);
            })),
                MakeRange(0, 5));
            s->addAttribute(ParagraphStyleAttributeName, Value(style([](ParagraphStyle& p) {
                p.setAlignment(TextAlignment::Right);
                p.setTailIndent(400);
                p.setParagraphSpacing(6);
                p.setParagraphSpacingBefore(12.5);
            })),
                MakeRange(5, 6));
            s->addAttribute(ParagraphStyleAttributeName, Value(style([](ParagraphStyle& p) {
                p.setAlignment(TextAlignment::Center);
                p.setLineHeightMultiple(1.5);
            })),
                MakeRange(11, 7));
            s->addAttribute(ParagraphStyleAttributeName, Value(style([](ParagraphStyle& p) {
                p.setAlignment(TextAlignment::Justified);
                // Different limits here and equal ones in the last paragraph, 16 and 16, show that
                // a range of line heights and an exact height both survive.
                p.setMinimumLineHeight(14);
                p.setMaximumLineHeight(20);
                p.setLineSpacing(2);
            })),
                MakeRange(18, 10));
            s->addAttribute(ParagraphStyleAttributeName, Value(style([](ParagraphStyle& p) {
                p.setMinimumLineHeight(16);
                p.setMaximumLineHeight(16);
                p.setDefaultTabInterval(36);
            })),
                MakeRange(28, 7));
            return s;
        }},
    {"tab stops of every type",
        [] {
            auto s = text(QStringLiteral("a\tb\tc\td\te"));
            s->addAttribute(ParagraphStyleAttributeName, Value(style([](ParagraphStyle& p) {
                p.addTabStop(TextTab::create(TextTabType::Left, 28));
                p.addTabStop(TextTab::create(TextTabType::Center, 100));
                // RTF positions are whole twips, so 200.5 points is 4010 and comes back exactly.
                p.addTabStop(TextTab::create(TextTabType::Right, 200.5));
                p.addTabStop(TextTab::create(TextTabType::Decimal, 300));
            })),
                MakeRange(0, 9));
            return s;
        }},
    {"the default paragraph style with its twelve tabs",
        [] {
            auto s = text(QStringLiteral("default"));
            // Uses the shared default style directly, because the style helper would empty the tab
            // stops that this case is about.
            s->addAttribute(
                ParagraphStyleAttributeName, Value(ParagraphStyle::defaultParagraphStyle()), MakeRange(0, 7));
            return s;
        }},
    {"links across formatting runs",
        [] {
            auto s = text(QStringLiteral("see the \"site\" here and {there}"));
            s->addAttribute(LinkAttributeName, Value(QStringLiteral("https://example.org/a?b=1&c=\"2\"")),
                MakeRange(4, 10));
            // The first link covers positions 4 to 13, the words the "site" with their quotes, and
            // bold covers 8 to 15. The link thus changes font halfway and the bold goes on past
            // its end, yet one link must come back. Quotes in the address and braces in the text
            // test the escaping as well.
            s->addAttribute(FontAttributeName, Value(font("DejaVu Sans", 12, BoldFontMask)), MakeRange(8, 8));
            s->addAttribute(
                LinkAttributeName, Value(QStringLiteral("mailto:someone@example.org")), MakeRange(24, 7));
            return s;
        }},
    {"nested text lists with their markers",
        [] {
            auto s
                = text(QStringLiteral("\t\u2022\tone\n\t1.\tsub one\n\t2.\tsub two\n\t\u2022\ttwo\nafter"));
            auto bullets = TextList::create(QStringLiteral("{disc}"));
            auto numbers = TextList::create(QStringLiteral("{decimal}."));
            numbers->setStartingItemNumber(1);
            auto outer = style([&](ParagraphStyle& p) {
                p.setTextLists({bullets});
                p.setHeadIndent(36);
            });
            auto inner = style([&](ParagraphStyle& p) {
                // Lists are given from the outermost inwards. The inner paragraphs hold the same
                // bullets object as the outer ones, which makes the numbers a level below that
                // list and not a list of their own.
                p.setTextLists({bullets, numbers});
                p.setHeadIndent(72);
            });
            s->addAttribute(ParagraphStyleAttributeName, Value(outer), MakeRange(0, 7));
            // The first item, a tab, a bullet, a tab, "one" and a newline, is 7 long, and each
            // numbered item is 12, so the inner style covers 7 to 30 and the outer one resumes at
            // 31. "after" has no style, so the list must end there.
            s->addAttribute(ParagraphStyleAttributeName, Value(inner), MakeRange(7, 24));
            s->addAttribute(ParagraphStyleAttributeName, Value(outer), MakeRange(31, 7));
            return s;
        }},
    {"a table with widths, borders, backgrounds and padding",
        [] {
            auto table = TextTable::create();
            table->setNumberOfColumns(2);
            auto s = text(QString());
            // Each paragraph of a cell ends with a newline. The third cell has two paragraphs, so
            // a newline by itself cannot mean the end of a cell.
            const char* cells[] = {"A1\n", "B1\n", "A2 two\nparagraphs\n", "B2\n"};
            for (int i = 0; i < 4; ++i) {
                // The index runs along the rows: i = 2 gives row 1 and column 0, the cell "A2".
                // The ones are the spans. All four blocks refer to the same table, which is what
                // joins them.
                auto block = TextTableBlock::create(table, i / 2, 1, i % 2, 1);
                // The width depends on the column only, 100 for the first and 150 for the second,
                // so the cells of a column line up in both rows.
                block->setValue(
                    100 + 50 * (i % 2), TextBlock::ValueType::Absolute, TextBlock::Dimension::Width);
                block->setWidthForLayer(1, TextBlock::ValueType::Absolute, TextBlock::Layer::Border);
                block->setBorderColor(rgb(0, 0, 0));
                block->setWidthForLayer(2, TextBlock::ValueType::Absolute, TextBlock::Layer::Padding);
                if (i == 1)
                    block->setBackgroundColor(rgb(200, 220, 240));
                if (i == 3)
                    block->setVerticalAlignment(TextBlock::VerticalAlignment::Middle);
                auto piece = text(QString::fromUtf8(cells[i]));
                // One block covers the whole piece, so both paragraphs of "A2" belong to the same
                // cell.
                piece->addAttribute(ParagraphStyleAttributeName,
                    Value(style([&](ParagraphStyle& p) { p.setTextBlocks({block}); })),
                    MakeRange(0, piece->length()));
                s->appendAttributedString(*piece);
            }
            // Has no paragraph style, so a table that is not ended after its last row would show
            // as an extra attribute here.
            s->appendAttributedString(*text(QStringLiteral("after the table")));
            return s;
        }},
};

class RtfRoundTrip : public ::testing::TestWithParam<Case> { };

TEST_P(RtfRoundTrip, KeepsTextAndAttributes)
{
    Ref<AttributedString> original = GetParam().make();
    const QByteArray rtf = RTFFromRange(*original, MakeRange(0, original->length()));
    QString error;
    Ref<AttributedString> back = attributedStringWithRTF(rtf, nullptr, &error);
    ASSERT_TRUE(back) << rtf.constData();
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    expectSameAttributes(*original, *back);
    // Also sees failures recorded inside expectSameAttributes, and prints the RTF once so that the
    // fault can be traced to the writer or the reader.
    if (HasFailure())
        ADD_FAILURE() << "RTF was:\n" << rtf.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfRoundTrip, ::testing::ValuesIn(cases), [](const ::testing::TestParamInfo<Case>& info) {
        std::string name;
        // Turns the case name into a valid test name, with an underscore for each character that
        // is not a letter or digit. Names must stay distinct after that.
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(RtfRoundTripTables, CellsShareOneTableAndKeepTheirRows)
{
    // Index 15 is the table case. The general comparison goes by value, so this test looks at the
    // identity of the objects.
    Ref<AttributedString> original = cases[15].make();
    Ref<AttributedString> back
        = attributedStringWithRTF(RTFFromRange(*original, MakeRange(0, original->length())));
    ASSERT_TRUE(back);
    // Gives a plain pointer to an object that the text `back` holds on to, so it must not be used
    // once that text is gone. Null means that the position has no style, no block, or a block that
    // is not a table cell.
    auto cellAt = [&](qsizetype i) {
        auto s = back->attributeAtIndex(ParagraphStyleAttributeName, i).as<ParagraphStyle>();
        return s && !s->textBlocks().empty() ? dynamic_cast<TextTableBlock*>(s->textBlocks().front().get())
                                             : nullptr;
    };
    TextTableBlock* a1 = cellAt(0);
    TextTableBlock* b2 = cellAt(back->string().indexOf(QStringLiteral("B2")));
    ASSERT_TRUE(a1 && b2);
    EXPECT_EQ(a1->table().get(), b2->table().get());
    EXPECT_EQ(b2->startingRow(), 1);
    EXPECT_EQ(b2->startingColumn(), 1);
    EXPECT_EQ(a1->table()->numberOfColumns(), 2);
    // Both paragraphs of one cell belong to the same block.
    const qsizetype two = back->string().indexOf(QStringLiteral("A2"));
    // The two paragraphs must give the same pointer. Equal but separate blocks would be two cells.
    EXPECT_EQ(cellAt(two), cellAt(back->string().indexOf(QStringLiteral("paragraphs"))));
    EXPECT_EQ(cellAt(back->string().indexOf(QStringLiteral("after"))), nullptr);
}

TEST(RtfRoundTripDocument, DocumentAttributesComeBack)
{
    auto attributes = Dictionary::create();
    attributes->setObject(Value::size(QSizeF(595, 842)), PaperSizeDocumentAttribute);
    attributes->setObject(Value(36.0), LeftMarginDocumentAttribute);
    attributes->setObject(Value(54.0), RightMarginDocumentAttribute);
    attributes->setObject(Value(20.0), TopMarginDocumentAttribute);
    attributes->setObject(Value(30.0), BottomMarginDocumentAttribute);
    attributes->setObject(Value::size(QSizeF(500, 400)), ViewSizeDocumentAttribute);
    attributes->setObject(Value(150.0), ViewZoomDocumentAttribute);
    attributes->setObject(Value(1), ViewModeDocumentAttribute);
    attributes->setObject(Value(0), ReadOnlyDocumentAttribute);
    // The values mix sizes, fractions, whole numbers and a colour, because each must come back
    // with a value equal to the one set and not as text.
    attributes->setObject(Value(0.5), HyphenationFactorDocumentAttribute);
    attributes->setObject(Value(rgb(250, 240, 230)), BackgroundColorDocumentAttribute);
    auto s = text(QStringLiteral("page"));
    Ref<Dictionary> back;
    ASSERT_TRUE(attributedStringWithRTF(RTFFromRange(*s, MakeRange(0, 4), attributes.get()), &back));
    ASSERT_TRUE(back);
    // Goes through the attributes that were set, so further ones the reader may add are allowed,
    // unlike in expectSameAttributes.
    attributes->forEach([&](const QString& key, const Value& value) {
        EXPECT_TRUE(back->objectForKey(key) == value)
            << qPrintable(key) << ": " << qPrintable(back->objectForKey(key).description());
    });
}

TEST(RtfRoundTripDocument, SubrangeIsWrittenAlone)
{
    auto s = text(QStringLiteral("skip keep skip"));
    // Bold covers exactly "keep", positions 5 to 8, the range written next. A start or end that is
    // off by one would change the text or bring in a character without the font.
    s->addAttribute(FontAttributeName, Value(font("DejaVu Sans", 12, BoldFontMask)), MakeRange(5, 4));
    Ref<AttributedString> back = attributedStringWithRTF(RTFFromRange(*s, MakeRange(5, 4)));
    ASSERT_TRUE(back);
    expectSameAttributes(*s->attributedSubstringFromRange(MakeRange(5, 4)), *back);
    // A range past the end writes an empty document rather than reading outside the text.
    Ref<AttributedString> empty = attributedStringWithRTF(RTFFromRange(*s, MakeRange(100, 5)));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->length(), 0);
}

TEST(RtfdRoundTrip, AttachmentsTravelAsFilesBesideTheText)
{
    // The length is given because the bytes stand for binary data. 15 takes the whole literal
    // without its closing zero.
    auto image = FileWrapper::regularFileWithContents(QByteArray("\x89PNG fake image", 15));
    image->setPreferredFilename(QStringLiteral("picture.png"));
    auto clash = FileWrapper::regularFileWithContents(QByteArray("not the text"));
    // Takes the name that the folder uses for the text itself, so one of the two must be stored
    // under another name.
    clash->setPreferredFilename(QStringLiteral("TXT.rtf"));
    auto s = text(QStringLiteral("see "));
    s->appendAttributedString(
        *AttributedString::attributedStringWithAttachment(TextAttachment::create(image)));
    s->appendAttributedString(*text(QStringLiteral(" and ")));
    s->appendAttributedString(
        *AttributedString::attributedStringWithAttachment(TextAttachment::create(clash)));
    // The font covers the attachment characters as well, which lets the test check that an
    // attachment keeps its ordinary attributes beside the file.
    s->addAttribute(FontAttributeName, Value(font("DejaVu Sans", 13)), MakeRange(0, s->length()));

    Ref<FileWrapper> folder = RTFDFileWrapperFromRange(*s, MakeRange(0, s->length()));
    ASSERT_TRUE(folder && folder->isDirectory());
    ASSERT_TRUE(folder->fileWrapperNamed(QStringLiteral("TXT.rtf")));
    EXPECT_TRUE(
        folder->fileWrapperNamed(QStringLiteral("TXT.rtf"))->regularFileContents().startsWith("{\\rtf1"));
    EXPECT_TRUE(folder->fileWrapperNamed(QStringLiteral("picture.png")));
    // The text, the picture and the file whose name clashed. Only two entries would mean that one
    // had overwritten another.
    EXPECT_EQ(folder->fileWrappers().size(), 3u);

    QString error;
    Ref<AttributedString> back = attributedStringWithRTFDFileWrapper(*folder, nullptr, &error);
    ASSERT_TRUE(back);
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    ASSERT_EQ(back->string(), s->string());
    auto first = back->attributeAtIndex(AttachmentAttributeName, 4).as<TextAttachment>();
    // "see " is 4 long, the picture is at 4, " and " fills 5 to 9, and the second attachment is
    // the last character, at 10. Its contents show that the text refers to the file by the name it
    // was really stored under.
    auto second = back->attributeAtIndex(AttachmentAttributeName, s->length() - 1).as<TextAttachment>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->fileWrapper()->regularFileContents(), image->regularFileContents());
    EXPECT_EQ(first->fileWrapper()->preferredFilename(), QStringLiteral("picture.png"));
    EXPECT_EQ(second->fileWrapper()->regularFileContents(), QByteArray("not the text"));
    EXPECT_TRUE(back->attributeAtIndex(FontAttributeName, 4) == s->attributeAtIndex(FontAttributeName, 4));

    // Written to disk and read back through a folder, as the import reads a package.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.rtfd"));
    ASSERT_TRUE(folder->writeToPath(path));
    // Reads the folder from disk into new wrappers, so the second comparison depends only on what
    // writeToPath stored.
    Ref<FileWrapper> reread = FileWrapper::fromPath(path);
    ASSERT_TRUE(reread);
    Ref<AttributedString> fromDisk = attributedStringWithRTFDFileWrapper(*reread);
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(fromDisk->string(), s->string());
}

TEST(RtfdRoundTrip, PlainRtfLeavesAttachmentsOut)
{
    auto s = text(QStringLiteral("a"));
    s->appendAttributedString(*AttributedString::attributedStringWithAttachment(
        TextAttachment::create(FileWrapper::regularFileWithContents("x"))));
    s->appendAttributedString(*text(QStringLiteral("b")));
    Ref<AttributedString> back = attributedStringWithRTF(RTFFromRange(*s, MakeRange(0, s->length())));
    ASSERT_TRUE(back);
    // The attachment's character goes along with its file. Plain RTF has nowhere to keep the file,
    // so "a", the attachment and "b" come back as the two letters alone.
    EXPECT_EQ(back->string(), QStringLiteral("ab"));
}

} // namespace
