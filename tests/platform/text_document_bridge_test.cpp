/*
 * Stores attributed strings in a QTextDocument, reads them back through the bridge and compares
 * the result with what went in. Between the two steps a test may change the document, with a
 * QTextCursor or by replacing the attributes of a range, and then checks both the changed values
 * and the ones that had to survive. Indices and ranges count characters of the source string, line
 * ends included, so a text literal and the numbers used with it have to change together.
 */
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/PointLayoutDevice.h"
#include "platform/text/Shadow.h"
#include "platform/text/TextAttachment.h"
#include "platform/text/TextDocumentBridge.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

using namespace ziv;

TEST(TextDocumentBridge, RoundTripKeepsEveryAttribute)
{
    auto list = TextList::create(QStringLiteral("{decimal}."));
    auto item = ParagraphStyle::create();
    item->setTextLists({list});
    item->setHeadIndent(20);
    item->setMutable(false);
    auto table = TextTable::create();
    auto cellStyle = ParagraphStyle::create();
    cellStyle->setTextBlocks({TextTableBlock::create(table, 0, 1, 0, 1)});
    cellStyle->setMutable(false);

    // The separators differ on purpose: \r\n takes indices 3 and 4, the line separator is 8, and
    // the object character at 17 carries the attachment. Paragraphs start at 0, 5, 11 and 17, and
    // the length is 19.
    auto s = AttributedString::create(QStringLiteral("one\r\ntwo\u2028x\nthree\n\uFFFC\n"));
    auto font = Font::fontWithName(QStringLiteral("DejaVu Serif"), 15);
    s->addAttribute(FontAttributeName, Value(font), {0, s->length()});
    int i = 0;
    for (const QString& name : standardAttributeNames()) {
        // These two get their own values and ranges outside the loop, because a plain number would
        // not stand for a font or a paragraph style.
        if (name == FontAttributeName || name == ParagraphStyleAttributeName)
            continue;
        Value v = name.contains(QLatin1String("Color"))
            ? Value(Color::colorWithCalibratedRed(0.5, 0.25, 0, 1))
            : name == ShadowAttributeName ? Value(Shadow::create({2, 2}, 1, nullptr))
                                          : Value(1.0 + i);
        // Starts run from 0 to 8 and then wrap, so consecutive two-character runs overlap by one
        // and cut across paragraph ends: i = 4 covers the \n at 4 and the "t" at 5.
        s->addAttribute(name, v, {i % 9, 2});
        ++i;
    }
    // Covers 5 to 16, two whole paragraphs with their line ends. The cell style below takes 0 to
    // 4, the first paragraph with its \r\n, so neither style stops inside a paragraph.
    s->addAttribute(ParagraphStyleAttributeName, Value(item), {5, 12});
    s->addAttribute(ParagraphStyleAttributeName, Value(cellStyle), {0, 5});
    s->addAttribute(LinkAttributeName, Value(QStringLiteral("https://example.org")), {1, 2});
    s->addAttribute(AttachmentAttributeName,
        Value(TextAttachment::create(FileWrapper::regularFileWithContents("x"))), {17, 1});

    QTextDocument document;
    setTextDocumentFromAttributedString(document, *s);
    // Four paragraphs plus the empty block after the final \n. The \r\n must count as one break
    // and the line separator as none, or the number changes.
    EXPECT_EQ(document.blockCount(), 5);
    EXPECT_TRUE(document.findBlockByNumber(1).textList());
    auto back = attributedStringFromTextDocument(document);
    // Qt's block boundaries do not tell \r\n from \n, so equal strings show that the original line
    // ends were restored. It also makes the indices below valid for both strings.
    EXPECT_EQ(back->string(), s->string());
    // Comparing character by character names the index and both attribute sets on a mismatch,
    // which the whole-string comparison at the end cannot do.
    for (qsizetype k = 0; k < s->length(); ++k)
        EXPECT_TRUE(back->attributesAtIndex(k)->isEqual(*s->attributesAtIndex(k)))
            << k << " " << back->attributesAtIndex(k)->description().toStdString() << "\n"
            << s->attributesAtIndex(k)->description().toStdString();
    EXPECT_TRUE(back->isEqual(*s));
}

TEST(TextDocumentBridge, EditsInQtWin)
{
    auto s = AttributedString::create(QStringLiteral("plain text"),
        Dictionary::create({{FontAttributeName, Value(Font::fontWithName(QStringLiteral("DejaVu Sans"), 12))},
            {KernAttributeName, Value(0.5)}}));
    QTextDocument document;
    setTextDocumentFromAttributedString(document, *s);
    QTextCursor cursor(&document);
    cursor.setPosition(0);
    // Selects "plain", indices 0 to 4. Index 7, checked below, lies in "text" and must keep the
    // regular font.
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(Qt::blue));
    cursor.mergeCharFormat(bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // Alignment belongs to the block, so this reaches the whole paragraph although only five
    // characters are selected.
    cursor.mergeBlockFormat(centred);
    auto back = attributedStringFromTextDocument(document);
    auto font = back->attributeAtIndex(FontAttributeName, 0).as<Font>();
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->isBold());
    EXPECT_FALSE(back->attributeAtIndex(FontAttributeName, 7).as<Font>()->isBold());
    EXPECT_EQ(back->attributeAtIndex(ForegroundColorAttributeName, 0).as<Color>()->blueComponent(), 1.0);
    EXPECT_EQ(back->attributeAtIndex(KernAttributeName, 0).toDouble(), 0.5); // not shown by the edit: kept
    EXPECT_EQ(back->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>()->alignment(),
        TextAlignment::Center);
}

// Paragraphs of equal attributes share their stored attributes in the document; a change to one
// paragraph, in the document or in what is read back, must stay with that paragraph.
TEST(TextDocumentBridge, EqualParagraphsSharingStoredAttributesChangeApart)
{
    // One font object goes into all three lines, so their attributes are equal. The lines start at
    // 0, 6 and 13, the indices checked below.
    const Ref<Font> font = Font::fontWithName(QStringLiteral("DejaVu Sans"), 12);
    auto text = AttributedString::create();
    for (const QString& line : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")})
        text->appendAttributedString(*AttributedString::create(line + u'\n',
            Dictionary::create({{FontAttributeName, Value(font)}, {KernAttributeName, Value(0.5)}})));
    QTextDocument document;
    setTextDocumentFromAttributedString(document, *text);

    // The second paragraph made bold through the bridge, the others as they were.
    auto second = text->attributedSubstringFromRange({6, 7})->mutableCopy();
    // The range is relative to the copied substring: it covers the six letters of "second" and
    // leaves its line end regular. Working on a mutable copy keeps the original text available for
    // comparison.
    second->addAttribute(FontAttributeName, Value(FontManager::sharedFontManager().convertFontToHaveTrait(font, BoldFontMask)),
        {0, 6});
    // The 6 is where the second paragraph starts in the document; the text there is already
    // "second", so just the attributes change.
    replaceAttributesInTextDocument(document, 6, *second);
    auto back = attributedStringFromTextDocument(document);
    ASSERT_EQ(back->string(), text->string());
    EXPECT_FALSE(back->attributeAtIndex(FontAttributeName, 0).as<Font>()->isBold());
    EXPECT_TRUE(back->attributeAtIndex(FontAttributeName, 6).as<Font>()->isBold());
    EXPECT_FALSE(back->attributeAtIndex(FontAttributeName, 13).as<Font>()->isBold());
    for (qsizetype k : {0, 6, 13})
        EXPECT_EQ(back->attributeAtIndex(KernAttributeName, k).toDouble(), 0.5) << k;

    // A change to what was read back leaves the document and the original text alone.
    back->addAttribute(KernAttributeName, Value(2.0), {0, 5});
    // Reads the document afresh, since back now holds the changed value for its first five
    // characters.
    EXPECT_EQ(attributedStringFromTextDocument(document)->attributeAtIndex(KernAttributeName, 13).toDouble(), 0.5);
    EXPECT_EQ(text->attributeAtIndex(KernAttributeName, 0).toDouble(), 0.5);
}

// A document laid out in points must place a stored stop where the outline's cells and the
// printout place it, and give back the stored positions unchanged, also after a Qt edit.
TEST(TextDocumentBridge, TabStopsInPointLayoutsLandAndReadBackInPoints)
{
    auto style = ParagraphStyle::create();
    auto stops = Array::create();
    stops->addObject(TextTab::create(TextTabType::Left, 144));
    stops->addObject(TextTab::create(TextTabType::Left, 250.5));
    style->setTabStops(stops);
    style->setMutable(false);
    auto text = AttributedString::create(QStringLiteral("a\tb\tc"),
        Dictionary::create({{FontAttributeName, Value(Font::fontWithName(QStringLiteral("DejaVu Sans"), 12))},
            {ParagraphStyleAttributeName, Value(style)}}));

    QTextDocument document;
    document.setDocumentMargin(0);
    // The device is set before the text is stored because the unit of the tab positions in the
    // block format depends on it, as the document without one shows at the end.
    document.documentLayout()->setPaintDevice(pointLayoutDevice());
    setTextDocumentFromAttributedString(document, *text);
    // Wide enough to keep both stops on one line, so the line found for position 2 also holds
    // position 4.
    document.setTextWidth(600);
    const QTextLine line = document.firstBlock().layout()->lineForTextPosition(2);
    // Position 2 is the left edge of "b", just after the first tab; position 4 is that of "c",
    // after the second.
    EXPECT_NEAR(line.cursorToX(2), 144, 0.5);
    EXPECT_NEAR(line.cursorToX(4), 250.5, 0.5);

    auto locations = [](const AttributedString& s) {
        std::vector<double> out;
        const auto read = s.attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
        // A missing style or stop list yields an empty vector, which fails the comparison instead
        // of dereferencing null.
        if (read && read->tabStops())
            for (const Value& v : *read->tabStops())
                out.push_back(v.as<TextTab>()->location());
        return out;
    };
    // Unchanged, the stored style itself comes back.
    auto back = attributedStringFromTextDocument(document);
    // Compares addresses, so an equal style rebuilt from the block format would not pass.
    EXPECT_EQ(back->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>().get(), style.get());
    EXPECT_EQ(locations(*back), (std::vector<double> {144, 250.5}));

    // A stop set in Qt's units, as a ruler over the view sets it, is read back in points.
    QTextBlockFormat moved;
    // The merged list replaces both earlier stops. With 72 points written as 72 *
    // qtUnitsPerPoint(), reading must divide by the same factor and must not return the stored
    // style's 144 and 250.5.
    moved.setTabPositions({QTextOption::Tab(72 * qtUnitsPerPoint(), QTextOption::LeftTab)});
    QTextCursor(&document).mergeBlockFormat(moved);
    EXPECT_EQ(locations(*attributedStringFromTextDocument(document)), std::vector<double> {72});

    // A document without a layout device (a view scaling its text on its own) holds the stored
    // positions as they are.
    QTextDocument screen;
    setTextDocumentFromAttributedString(screen, *text);
    // Asserted rather than expected because the next check indexes the list.
    ASSERT_EQ(screen.firstBlock().blockFormat().tabPositions().size(), 2);
    EXPECT_EQ(screen.firstBlock().blockFormat().tabPositions()[0].position, 144);
    EXPECT_EQ(locations(*attributedStringFromTextDocument(screen)), (std::vector<double> {144, 250.5}));
}
