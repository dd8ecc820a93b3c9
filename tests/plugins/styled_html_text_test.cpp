// The field texts of the styled HTML export: only what differs from the field's stylesheet look
// becomes markup, the markup in a fixed order, and connections as anchors and numbered links.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileExport/HTML_Styled/DocumentExportHtmlStyled.h"
#include "model/ControllerItem.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/Shadow.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// A family with a bold face on every system the tests run on.
Ref<Font> baseFont()
{
    // Both branches ask for 12 points, so the sizes 20 and 9 used in the tests differ from the
    // default whichever font is found. Expected font names have to be asked from the font, since
    // the fallback may be of another family.
    const Ref<Font> font = Font::fontWithName(QStringLiteral("DejaVu Sans"), 12.0);
    return font ? font : Font::systemFontOfSize(12.0);
}

// The look a stylesheet gives a field, and a text in exactly that look.
Ref<Dictionary> defaultAttributes()
{
    // plainText() and convert() both take their look from here, the one as the attributes of the
    // text and the other as those of the stylesheet. A text without further attributes therefore
    // matches its stylesheet and gives no span.
    return Dictionary::create(
        {{FontAttributeName, Value(baseFont())}, {ForegroundColorAttributeName, Value(Color::blackColor())},
            {ParagraphStyleAttributeName, Value(ParagraphStyle::defaultParagraphStyle())}});
}

Ref<AttributedString> plainText(const QString& text)
{
    return AttributedString::create(text, defaultAttributes());
}

// The conversion with the default look coming from a style sheets cache, as the export passes it.
QString convert(const Ref<AttributedString>& text, const Value& itemId = Value(),
    const Ref<Array>& connections = nullptr, const QString& field = FieldText)
{
    // The cache is nested: first the field, then "font", then KeyValue, which holds the
    // attributes. The outer key and the field handed to the conversion come from the same
    // parameter, so the look belongs to the field being converted.
    const Ref<Dictionary> cache = Dictionary::create({{field,
        Dictionary::create(
            {{QStringLiteral("font"), Dictionary::create({{KeyValue, Value(defaultAttributes())}})}})}});
    QString css;
    // The folder is deleted when this function returns, so a test can compare the returned markup
    // but cannot look at files written during the conversion. The css string ends here too.
    QTemporaryDir folder;
    return stringForStyledHtmlFromAttributedString(
        text, cache, folder.path(), itemId, field, css, false, connections);
}

Ref<Dictionary> pointer(std::uint64_t id, const QString& field = QString(), const Value& textId = Value())
{
    Ref<Dictionary> made = Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(id)}});
    // Null and empty differ here: a null field leaves the key out, while QStringLiteral("") stores
    // an empty one. The comparison of pointers is tested with both forms.
    if (!field.isNull())
        made->setObject(field, QStringLiteral("field"));
    if (!textId.isNil())
        made->setObject(textId, QStringLiteral("text ID"));
    return made;
}

Ref<Dictionary> connection(const Ref<Dictionary>& source, const Ref<Dictionary>& destination, int direction)
{
    // Direction 1 leads from source to destination, 2 from destination to source, and 0 both ways,
    // as the expected destinations of item 1 show.
    return Dictionary::create({{QStringLiteral("source"), source},
        {QStringLiteral("destination"), destination}, {QStringLiteral("direction"), direction}});
}

} // namespace

TEST(StyledHtmlText, OnlyWhatDiffersFromTheStylesheetBecomesMarkup)
{
    // Escaping and the span of a tab do not depend on the look, so they appear even in a text that
    // matches the stylesheet.
    EXPECT_EQ(convert(plainText(QStringLiteral("a < b\tc"))),
        QStringLiteral("a &lt; b<span class=\"tab\"> </span>c"));
    // A null and an empty QString compare as equal, so these two checks demand that no characters
    // come back but leave open which of the two it is.
    EXPECT_EQ(convert(nullptr), QString());
    EXPECT_EQ(convert(plainText(QString())), QString());

    // An empty opening stands for no markup at all: the loop then expects the bare text, without a
    // closing tag either.
    struct Case {
        const char* name;
        QString attribute;
        Value value;
        QString opening;
    };
    // Each value is laid over the default look. No underline and a white background count as the
    // default although the stylesheet holds neither attribute. A baseline offset of 3.4 is written
    // as 3px, and the shadow offset (2, 3) as 2px -3px, as CSS counts vertical shadow offsets
    // downwards.
    const std::vector<Case> cases = {
        {"colour", ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(1, 0, 0, 1)),
            QStringLiteral("<span style=\"color: #FF0000;\">")},
        {"same colour in another space", ForegroundColorAttributeName,
            Value(Color::colorWithCalibratedWhite(0, 1)), QString()},
        {"background", BackgroundColorAttributeName, Value(Color::colorWithCalibratedRed(0, 0, 1, 1)),
            QStringLiteral("<span style=\"background: #0000FF;\">")},
        {"white background", BackgroundColorAttributeName, Value(Color::whiteColor()), QString()},
        {"underline", UnderlineStyleAttributeName, Value(1),
            QStringLiteral("<span style=\"text-decoration: underline;\">")},
        {"no underline", UnderlineStyleAttributeName, Value(0), QString()},
        {"strikethrough", StrikethroughStyleAttributeName, Value(2),
            QStringLiteral("<span style=\"text-decoration: line-through;\">")},
        {"superscript 2", SuperscriptAttributeName, Value(2),
            QStringLiteral("<span style=\"vertical-align: super;\">")},
        {"superscript -1", SuperscriptAttributeName, Value(-1),
            QStringLiteral("<span style=\"vertical-align: sub;\">")},
        {"superscript -2", SuperscriptAttributeName, Value(-2),
            QStringLiteral("<span style=\"vertical-align: super;\">")},
        {"baseline", BaselineOffsetAttributeName, Value(3.4),
            QStringLiteral("<span style=\"vertical-align: 3px;\">")},
        {"shadow", ShadowAttributeName,
            Value(Shadow::create(QSizeF(2, 3), 4, Color::colorWithCalibratedRed(0, 1, 0, 1))),
            QStringLiteral("<span style=\"text-shadow: 2px -3px 4px #00FF00 ;\">")},
        {"font size", FontAttributeName, Value(baseFont()->fontWithSize(20)),
            QStringLiteral("<span style=\"font-size: 20; \">")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new text for each case keeps the attribute of one case out of the next.
        Ref<AttributedString> text = plainText(QStringLiteral("one two three"));
        // The range is a start and a length: {4, 3} covers "two". The unchanged words on both
        // sides show that the span opens and closes exactly at the edges of the run.
        text->addAttribute(c.attribute, c.value, Range {4, 3});
        const QString expected = c.opening.isEmpty()
            ? QStringLiteral("one two three")
            : QStringLiteral("one ") + c.opening + QStringLiteral("two</span> three");
        EXPECT_EQ(convert(text), expected);
    }
}

TEST(StyledHtmlText, BoldFacesParagraphsAndTheOrderOfPasses)
{
    // A bold face of the default family names its face, its trait and its weight.
    const Ref<Font> bold = FontManager::sharedFontManager().convertFontToHaveTrait(baseFont(), BoldFontMask);
    // Without a usable bold face the expected markup below could not be built, so the whole test
    // is skipped, including the parts that need no bold font.
    if (!bold || !bold->isBold())
        GTEST_SKIP() << "no bold face of " << baseFont()->fontName().toStdString();
    Ref<AttributedString> text = plainText(QStringLiteral("x bold"));
    text->addAttribute(FontAttributeName, Value(bold), Range {2, 4});
    // The 900 stands for the bold trait and is written whatever the numeric weight is. No
    // font-size is expected, as the bold face keeps the 12 points of the default.
    QString expected
        = QStringLiteral("x <span style=\"font-family: %1; font-weight: 900; ").arg(bold->fontName());
    // The numeric weight follows as a second font-weight, and in CSS the later declaration wins.
    // The formula maps weight 1 to 100 and weight 14 to 900: (14 * 800 - 800) / 13 is 800, plus
    // 100.
    if (bold->weight() != baseFont()->weight())
        expected += QStringLiteral("font-weight: %1; ").arg(100 + (bold->weight() * 800 - 800) / 13);
    EXPECT_EQ(convert(text), expected + QStringLiteral("\">bold</span>"));

    // Font before colour: the colour's span sits inside the font's.
    text = plainText(QStringLiteral("ab"));
    // The font covers both letters and the colour just the second, so the nesting shows: the
    // font's span stays open across "a" and closes after the colour's.
    text->addAttribute(FontAttributeName, Value(baseFont()->fontWithSize(9)), Range {0, 2});
    text->addAttribute(
        ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(1, 0, 0, 1)), Range {1, 1});
    EXPECT_EQ(convert(text),
        QStringLiteral("<span style=\"font-size: 9; \">a<span style=\"color: #FF0000;\">b</span></span>"));

    // A centred paragraph is wrapped whole, its markup included.
    Ref<ParagraphStyle> centred = ParagraphStyle::create();
    // Alignment and first line indent go into the style of a single div. The underline covers "m"
    // alone, so its span has to close inside that div.
    centred->setAlignment(TextAlignment::Center);
    centred->setFirstLineHeadIndent(12);
    text = plainText(QStringLiteral("mid"));
    text->addAttribute(ParagraphStyleAttributeName, Value(centred), Range {0, 3});
    text->addAttribute(UnderlineStyleAttributeName, Value(1), Range {0, 1});
    EXPECT_EQ(convert(text),
        QStringLiteral("<div style=\"text-align: center; text-indent: 12px; \"><span "
                       "style=\"text-decoration: underline;\">m</span>id</div>"));

    // Without a stylesheet look: the system font, black and white are the defaults, and the alignment is
    // always written.
    QString css;
    // This text has no attributes and the cache is null, so neither side supplies a look. The
    // conversion is called directly because convert() would always pass a cache.
    Ref<AttributedString> bare = AttributedString::create(QStringLiteral("t"));
    EXPECT_EQ(stringForStyledHtmlFromAttributedString(
                  bare, nullptr, QString(), Value(), FieldText, css, false, nullptr),
        QStringLiteral("<div style=\"text-align: left; \">t</div>"));
    // The text handed in is not changed.
    EXPECT_EQ(text->string(), QStringLiteral("mid"));
}

TEST(StyledHtmlText, PointersAndTheirDestinations)
{
    // A missing field, an empty one and FieldItem all mean the item as a whole, whereas FieldText
    // is a place of its own within the item.
    EXPECT_TRUE(styled_html_export_areSameItemPointers(pointer(5), pointer(5, FieldItem)));
    EXPECT_TRUE(styled_html_export_areSameItemPointers(pointer(5, QStringLiteral("")), pointer(5)));
    EXPECT_FALSE(styled_html_export_areSameItemPointers(pointer(5), pointer(6)));
    EXPECT_FALSE(styled_html_export_areSameItemPointers(pointer(5, FieldText), pointer(5)));
    // A text ID on one side is enough to tell two pointers apart, even when the item and the field
    // agree.
    EXPECT_FALSE(styled_html_export_areSameItemPointers(pointer(5, FieldText, 7), pointer(5, FieldText)));
    EXPECT_TRUE(styled_html_export_areSameItemPointers(pointer(5, FieldText, 7), pointer(5, FieldText, 7)));

    // Seen from item 1, the first and last connections lead forward to 2, the second leads
    // backward to 3, and the two with direction 0 lead to the other end, 4 and 5, whichever side
    // item 1 is on. The result keeps the order of the connections.
    const Ref<Array> connections = Array::create({Value(connection(pointer(1), pointer(2), 1)),
        Value(connection(pointer(3), pointer(1), 2)), Value(connection(pointer(1), pointer(4), 0)),
        Value(connection(pointer(5), pointer(1), 0)), Value(connection(pointer(1), pointer(2), 1))});
    const Ref<Array> destinations = styled_html_export_destinationsForLinkSource(pointer(1), connections);
    QStringList ids;
    for (const Value& entry : *destinations)
        ids.append(entry.toDictionary()->objectForKey(QStringLiteral("ID")).description());
    // Two connections to the same destination give it twice.
    EXPECT_EQ(ids,
        (QStringList {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
            QStringLiteral("2")}));
    EXPECT_TRUE(styled_html_export_isLinkDestination(pointer(2), connections));
    EXPECT_TRUE(styled_html_export_isLinkDestination(pointer(3), connections))
        << "the source of a backward connection is where it leads";
    EXPECT_FALSE(styled_html_export_isLinkDestination(pointer(6), connections));
    // Item 5 is the source of its connection, but direction 0 also leads back to it.
    EXPECT_TRUE(styled_html_export_isLinkDestination(pointer(5), connections));

    EXPECT_EQ(styled_html_export_convertObjectLinkToHtml(pointer(9)), QStringLiteral("<a href=\"#9\">"));
    // A pointer to the whole item is named by its ID alone; the text ID 3 is left out of the
    // target.
    EXPECT_EQ(styled_html_export_convertObjectLinkToHtml(pointer(9, FieldItem, 3)),
        QStringLiteral("<a href=\"#9\">"));
    // ID, field and text ID are joined by hyphens. The anchors of marked ranges are named in the
    // same form, and a link finds its anchor only while both are built alike.
    EXPECT_EQ(styled_html_export_convertObjectLinkToHtml(pointer(9, FieldText, 3)),
        QStringLiteral("<a href=\"#9-_field_text-3\">"));
    EXPECT_EQ(styled_html_export_convertObjectLinkToHtml(Dictionary::create()), QStringLiteral("<a>"));
    // The presence of this key is what counts, as its dictionary is empty. The ID 8 is still
    // there, yet no target is written.
    Ref<Dictionary> elsewhere = pointer(8);
    elsewhere->setObject(Dictionary::create(), QStringLiteral("YX file info"));
    EXPECT_EQ(styled_html_export_convertObjectLinkToHtml(elsewhere), QStringLiteral("<a>"));
    // Numbering counts the pointers of other documents too.
    EXPECT_EQ(styled_html_export_convertObjectLinksToHtml(
                  Array::create({Value(pointer(1)), Value(elsewhere), Value(pointer(3, FieldComment))})),
        QStringLiteral("<sup><small><a href=\"#1\">1,</a><a href=\"#3-_field_comment\">3</a></small></sup>"));
    // When no pointer gives a link, the sup and small tags are left out as well, so nothing empty
    // follows the text.
    EXPECT_EQ(styled_html_export_convertObjectLinksToHtml(Array::create({Value(elsewhere)})), QString());
    EXPECT_EQ(styled_html_export_convertObjectLinksToHtml(Array::create()), QString());
}

TEST(StyledHtmlText, MarkedRangesBecomeAnchorsAndLinks)
{
    // Range 7 of item 1's text links to item 2 and is the destination of item 3's link.
    const Ref<Array> one = Array::create({Value(connection(pointer(1, FieldText, 7), pointer(2), 1)),
        Value(connection(pointer(3), pointer(1, FieldText, 7), 1))});
    // {3, 5} covers "there", and the value 7 ties the range to the text ID 7 in the connections.
    Ref<AttributedString> text = plainText(QStringLiteral("go there now"));
    text->addAttribute(TextConnectionAttributeName, Value::unsignedInteger(7), Range {3, 5});
    // The anchor comes before the link, with a tab in front and a line feed behind it as part of
    // the output. Its name is made of item 1, the field and range 7, which is where the link of
    // item 3 leads.
    EXPECT_EQ(convert(text, Value::unsignedInteger(1), one),
        QStringLiteral("go \t<a name=\"1-_field_text-7\"></a>\n<a href=\"#2\">there</a> now"));

    // With two destinations the characters stay unlinked and numbered links follow them.
    const Ref<Array> two = Array::create({Value(connection(pointer(1, FieldText, 7), pointer(2), 1)),
        Value(connection(pointer(1, FieldText, 7), pointer(4, FieldComment), 1))});
    // No anchor is expected here, since both connections lead away from range 7 and none leads to
    // it.
    EXPECT_EQ(convert(text, Value::unsignedInteger(1), two),
        QStringLiteral("go there<sup><small><a href=\"#2\">1,</a><a "
                       "href=\"#4-_field_comment\">2</a></small></sup> now"));
    // Without an item (column titles) ranges name nothing.
    EXPECT_EQ(convert(text, Value(), two), QStringLiteral("go there now"));
}
