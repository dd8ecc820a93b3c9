// The field texts of the styled HTML export and its connection bookkeeping: which item, field or
// text range is the destination of a connection (it needs an anchor) and which destinations a
// source links to (it gets numbered links). Only what differs from the field's stylesheet look
// becomes markup; the stylesheet's look reaches the page through the item's CSS.
#include "Plugins_non_bundled/FileExport/HTML_Styled/DocumentExportHtmlStyled.h"

#include "Plugins_non_bundled/PluginsShared.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/Shadow.h"
#include "toolbox/Colors.h"
#include "toolbox/HtmlEntities.h"

#include <functional>
#include <optional>

namespace ziv {

namespace {

// Keys of a pointer, the dictionary that names one end of a connection: an item ID, optionally a
// field, and optionally a text ID for a range within that field.
const QString kId = QStringLiteral("ID");
const QString kField = QStringLiteral("field");
const QString kTextId = QStringLiteral("text ID");
// A pointer with this key does not lead to an anchor on the page, so the link builders give it no
// target.
const QString kFileInfo = QStringLiteral("YX file info");
// Shared closing tag of the run passes; it requires every opening text handed to runPass to open
// exactly one span.
const QString kSpanClose = QStringLiteral("</span>");

// IDs may be stored as strings or numbers, and both must give the anchor text the rows use, which
// is unsigned decimal. Other kinds give an empty text.
QString idText(const Value& id)
{
    if (id.isString())
        return id.toString();
    return id.isNumber() ? QString::number(id.toUInt64()) : QString();
}

// A missing ID matches nothing, not even another missing one, so incomplete pointers never
// connect. Numbers are compared by their unsigned 64-bit value.
bool sameId(const Value& a, const Value& b)
{
    if (a.isNil() || b.isNil())
        return false;
    if (a.isNumber() && b.isNumber())
        return a.toUInt64() == b.toUInt64();
    return a == b;
}

// A missing, empty or non-string field means the whole item, so a pointer without a field equals
// one that names FieldItem. The pointer itself must not be null.
QString fieldOfPointer(const Ref<Dictionary>& pointer)
{
    const QString field
        = pointer->objectForKey(kField).isString() ? pointer->stringForKey(kField) : QString();
    return field.isEmpty() ? FieldItem : field;
}

// Colours that are missing or cannot be converted to RGB become black, so the result is always a
// usable CSS value.
QString hexOfColor(const Ref<Color>& color)
{
    const Ref<Color> rgb = color ? color->colorUsingCalibratedRGB() : nullptr;
    if (!rgb)
        return QStringLiteral("#000000");
    return QString::asprintf("#%02X%02X%02X", component(rgb->redComponent()),
        component(rgb->greenComponent()), component(rgb->blueComponent()));
}

// Rounds to a whole number without a unit, so 12.6 gives "13"; callers add the unit.
QString zeroDecimals(double value)
{
    return QString::asprintf("%.0f", value);
}

// The link target of a pointer: the anchor name after "#".
QString anchorTarget(const Ref<Dictionary>& pointer)
{
    // Builds the name from ID, field and text ID: item 42, field note and text ID 7 give
    // "42-note-7", while the whole item gives just "42". The anchors written by writeRow and
    // connectionPass must follow the same pattern, or links lead nowhere.
    QString target = idText(pointer->objectForKey(kId));
    const QString field = fieldOfPointer(pointer);
    // For the whole item the suffix is left out, and with it any text ID, since a range exists
    // only inside a field.
    if (field != FieldItem) {
        target += u'-' + field;
        const Value textId = pointer->objectForKey(kTextId);
        if (!textId.isNil())
            target += u'-' + idText(textId);
    }
    return stringByEncodingXmlStandardFive(target);
}

// Replaces a run by opening markup, the run's characters without the pass's attribute and the
// closing markup. The markup takes the paragraph style of the characters it stands next to, so
// that a paragraph keeps one style when the attributes are normalised (the paragraph pass
// wraps whole paragraphs); it carries no other attribute.
qsizetype wrapRun(const Ref<AttributedString>& string, Range run, const QString& attribute,
    const QString& opening, const QString& closing)
{
    // The characters keep their other attributes, so later passes still find them. As the markup
    // lacks those attributes, it splits later runs: a colour run that reaches across a font span
    // is wrapped in separate pieces inside and outside it, which keeps the tags properly nested.
    Ref<AttributedString> piece = string->attributedSubstringFromRange(run)->mutableCopy();
    piece->removeAttribute(attribute, Range {0, piece->length()});
    auto markup = [&](const QString& text, qsizetype at) {
        Ref<Dictionary> attributes;
        // In the paragraph pass itself the markup gets no style, as this is the attribute being
        // consumed.
        if (attribute != ParagraphStyleAttributeName)
            if (const Value style = string->attributeAtIndex(ParagraphStyleAttributeName, at); !style.isNil())
                attributes = Dictionary::create({{ParagraphStyleAttributeName, style}});
        return AttributedString::create(text, attributes);
    };
    const Ref<AttributedString> open = markup(opening, run.location);
    // Takes the style from the last character of the run, so the run must not be empty.
    const Ref<AttributedString> close = markup(closing, run.end() - 1);
    piece->insertAttributedString(*open, 0);
    piece->appendAttributedString(*close);
    string->replaceCharactersInRange(run, *piece);
    // The index just after the closing markup, where the caller goes on. A run at 10 with 5
    // characters, 20 of opening and 7 of closing markup gives 42.
    return run.location + piece->length();
}

// Called at the start of each pass, because the pass before it has replaced characters and the
// attribute runs may have changed.
void normalise(const Ref<AttributedString>& string)
{
    string->fixAttributesInRange(Range {0, string->length()});
}

// One run pass: every run of the attribute for which opening answers a text is wrapped.
void runPass(const Ref<AttributedString>& string, const QString& attribute,
    const std::function<std::optional<QString>(const Value&)>& opening)
{
    normalise(string);
    qsizetype index = 0;
    // The length is read anew each time, since wrapping makes the string longer. Continuing after
    // the wrapped piece keeps the pass from visiting its own markup.
    while (index < string->length()) {
        Range run;
        const Value value = string->attributeAtIndex(attribute, index, &run);
        // An empty run would leave the index where it is and loop forever.
        if (run.length <= 0)
            break;
        // Unset attributes never reach the callback, so it can rely on a value, though not on its
        // type.
        const std::optional<QString> open = value.isNil() ? std::nullopt : opening(value);
        index = open ? wrapRun(string, run, attribute, *open, kSpanClose) : run.end();
    }
}

// Lists the properties in which the font differs from the standard; both fonts must be present.
// The result goes into a double-quoted style attribute, which is why the font name is escaped.
QString fontDeclarations(const Ref<Font>& font, const Ref<Font>& standard)
{
    QString declarations;
    if (font->fontName() != standard->fontName())
        declarations
            += QStringLiteral("font-family: %1; ").arg(stringByEncodingXmlStandardFive(font->fontName()));
    if (font->pointSize() != standard->pointSize())
        declarations += QStringLiteral("font-size: %1; ").arg(zeroDecimals(font->pointSize()));
    if (font->traits() != standard->traits()) {
        if (font->isItalic())
            declarations += QStringLiteral("font-style: italic; ");
        if (font->isBold())
            declarations += QStringLiteral("font-weight: 900; ");
    }
    // Maps the font's weight scale linearly to CSS: 1 gives 100 and 14 gives 900. It stands after
    // the bold declaration, so where both are written this more exact value wins, as the later
    // declaration does in CSS.
    if (font->weight() != standard->weight())
        declarations += QStringLiteral("font-weight: %1; ").arg(100 + (font->weight() * 800 - 800) / 13);
    return declarations;
}

QString alignmentDeclaration(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Left:
        return QStringLiteral("text-align: left; ");
    case TextAlignment::Right:
        return QStringLiteral("text-align: right; ");
    case TextAlignment::Center:
        return QStringLiteral("text-align: center; ");
    // Other alignments add no declaration, and the text keeps the one it inherits.
    default:
        return {};
    }
}

// A plain copy of the compared properties. Its defaults stand in for text at the end of the string
// that has no paragraph style.
struct ParagraphLook {
    TextAlignment alignment = TextAlignment::Left;
    double firstLineHeadIndent = 0;
    double lineHeightMultiple = 0;
};

QString paragraphDeclarations(const ParagraphLook& look, const ParagraphStyle* standard)
{
    // Without a standard there is nothing to compare with, so just the alignment is written, left
    // included.
    if (!standard)
        return alignmentDeclaration(look.alignment);
    QString declarations;
    if (look.alignment != standard->alignment())
        declarations += alignmentDeclaration(look.alignment);
    if (look.firstLineHeadIndent != standard->firstLineHeadIndent())
        declarations += QStringLiteral("text-indent: %1px; ").arg(zeroDecimals(look.firstLineHeadIndent));
    // Written with six decimals: a multiple of 1.5 becomes "line-height: 1.500000".
    if (look.lineHeightMultiple != standard->lineHeightMultiple())
        declarations
            += QStringLiteral("line-height: %1; ").arg(QString::asprintf("%f", look.lineHeightMultiple));
    return declarations;
}

// Wraps groups of paragraphs in a div each. The standard may be null, and groups that look like it
// stay unwrapped.
void paragraphPass(const Ref<AttributedString>& string, const ParagraphStyle* standard)
{
    normalise(string);
    // The groups of equal styles, from the start; wrapped from the end so earlier ranges hold.
    std::vector<std::pair<Range, Value>> groups;
    qsizetype index = 0;
    while (index < string->length()) {
        Range run;
        const Value style = string->attributeAtIndex(ParagraphStyleAttributeName, index, &run);
        if (run.length <= 0)
            break;
        // Neighbouring runs with equal styles are joined into one group, so they share a single
        // div instead of being stacked as separate blocks.
        if (!groups.empty() && groups.back().second == style)
            groups.back().first.length = run.end() - groups.back().first.location;
        else
            groups.emplace_back(run, style);
        index = run.end();
    }
    // Wrapping a later group does not move the ranges before it, so the index wrapRun returns is
    // not needed here.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        const auto& [range, value] = *it;
        ParagraphLook look;
        // A group without a style is skipped unless it reaches the end of the string; there it
        // takes the default look. If the standard is centred, such a tail gets "text-align: left;
        // ". The last group comes first in this loop, so the length compared is still the
        // unchanged one.
        if (const auto style = value.as<ParagraphStyle>()) {
            look = {style->alignment(), style->firstLineHeadIndent(), style->lineHeightMultiple()};
        } else if (range.end() != string->length()) {
            continue;
        }
        const QString declarations = paragraphDeclarations(look, standard);
        // No difference from the standard means no div; the stylesheet already gives the look.
        if (declarations.isEmpty())
            continue;
        wrapRun(string, range, ParagraphStyleAttributeName,
            QStringLiteral("<div style=\"%1\">").arg(declarations), QStringLiteral("</div>"));
    }
}

// Turns text ranges that are ends of connections into anchors and links. Each run's attribute
// value is its text ID, and together with item and field it forms the pointer that is looked up in
// the connections.
void connectionPass(const Ref<AttributedString>& string, const Value& itemId, const QString& field,
    const Ref<Array>& connections)
{
    // Without an item (column titles) no text range is an end of a connection.
    if (itemId.isNil())
        return;
    normalise(string);
    qsizetype index = 0;
    while (index < string->length()) {
        Range run;
        const Value textId = string->attributeAtIndex(TextConnectionAttributeName, index, &run);
        if (run.length <= 0)
            break;
        if (textId.isNil()) {
            index = run.end();
            continue;
        }
        Ref<Dictionary> pointer = Dictionary::create({{kId, itemId}});
        // An empty field is left out, which the comparison reads as the whole item.
        if (!field.isEmpty())
            pointer->setObject(field, kField);
        pointer->setObject(textId, kTextId);
        QString before;
        // The name has the form anchorTarget builds for a pointer with a text ID, and it is
        // escaped as a whole in the same way. The anchor stands before the range, so the link
        // lands at its start.
        if (styled_html_export_isLinkDestination(pointer, connections))
            before = QStringLiteral("\t<a name=\"%1\"></a>\n")
                         .arg(stringByEncodingXmlStandardFive(
                             idText(itemId) + u'-' + field + u'-' + idText(textId)));
        const Ref<Array> destinations = styled_html_export_destinationsForLinkSource(pointer, connections);
        const qsizetype count = destinations ? destinations->count() : 0;
        QString opening = before;
        QString closing;
        // With one destination the text itself becomes the link. With several it stays plain and
        // the numbered links follow it. With none just the anchor remains, if there is one.
        if (count == 1) {
            opening
                += styled_html_export_convertObjectLinkToHtml(destinations->objectAtIndex(0).toDictionary());
            closing = QStringLiteral("</a>");
        } else if (count > 1) {
            closing = styled_html_export_convertObjectLinksToHtml(destinations);
        }
        // Also called when there is no markup to add; it then removes the attribute and returns
        // the next index.
        index = wrapRun(string, run, TextConnectionAttributeName, opening, closing);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pointers

bool styled_html_export_areSameItemPointers(const Ref<Dictionary>& a, const Ref<Dictionary>& b)
{
    // Two pointers are the same if item, field and text range all agree.
    if (!a || !b || !sameId(a->objectForKey(kId), b->objectForKey(kId)))
        return false;
    if (fieldOfPointer(a) != fieldOfPointer(b))
        return false;
    const Value textA = a->objectForKey(kTextId);
    const Value textB = b->objectForKey(kTextId);
    // A pointer to a whole field does not match one to a range in that field: either both have a
    // text ID or neither does.
    if (textA.isNil() || textB.isNil())
        return textA.isNil() && textB.isNil();
    return sameId(textA, textB);
}

// Collects the opposite ends of the connections that can be followed from the pointer. The order
// is that of the connections and decides the link numbers. The result is an empty array, never
// null, if nothing matches.
Ref<Array> styled_html_export_destinationsForLinkSource(
    const Ref<Dictionary>& pointer, const Ref<Array>& connections)
{
    Ref<Array> destinations = Array::create();
    if (!pointer || !connections)
        return destinations;
    for (const Value& entry : *connections) {
        const Ref<Dictionary> connection = entry.toDictionary();
        if (!connection)
            continue;
        const Ref<Dictionary> source = connection->dictionaryForKey(QStringLiteral("source"));
        const Ref<Dictionary> destination = connection->dictionaryForKey(QStringLiteral("destination"));
        const bool s = styled_html_export_areSameItemPointers(pointer, source);
        const bool d = styled_html_export_areSameItemPointers(pointer, destination);
        // Direction 1 leads from source to destination and 2 the other way round; each other
        // value, including a missing one read as 0, counts as both ways.
        switch (connection->objectForKey(QStringLiteral("direction")).toInt()) {
        case 1:
            if (s)
                destinations->addObject(destination);
            break;
        case 2:
            if (d)
                destinations->addObject(source);
            break;
        default:
            // The else keeps a connection whose two ends are the same pointer from being listed
            // twice.
            if (s)
                destinations->addObject(destination);
            else if (d)
                destinations->addObject(source);
        }
    }
    return destinations;
}

// The counterpart of the search for destinations: it asks whether a connection can be followed to
// the pointer, and so whether an anchor is needed. Both must read the direction alike, or links
// and anchors no longer pair up.
bool styled_html_export_isLinkDestination(const Ref<Dictionary>& pointer, const Ref<Array>& connections)
{
    if (!pointer || !connections)
        return false;
    for (const Value& entry : *connections) {
        const Ref<Dictionary> connection = entry.toDictionary();
        if (!connection)
            continue;
        const bool s = styled_html_export_areSameItemPointers(
            pointer, connection->dictionaryForKey(QStringLiteral("source")));
        const bool d = styled_html_export_areSameItemPointers(
            pointer, connection->dictionaryForKey(QStringLiteral("destination")));
        const int direction = connection->objectForKey(QStringLiteral("direction")).toInt();
        // Direction 1 arrives at the destination, 2 at the source, and any other value at either
        // end.
        if ((direction == 1 && d) || (direction == 2 && s) || (direction != 1 && direction != 2 && (s || d)))
            return true;
    }
    return false;
}

namespace {

// Names an item or one of its fields without a text ID, so it matches just connection ends that
// are not tied to a text range.
Ref<Dictionary> pointerOfItem(const Ref<Dictionary>& item, const QString& field)
{
    Ref<Dictionary> pointer = Dictionary::create({{kId, ziv::objectForKey(KeyUniqueId, FieldItem, item)}});
    if (!field.isEmpty())
        pointer->setObject(field, kField);
    return pointer;
}

} // namespace

Ref<Array> styled_html_export_destinationsForItemDictionary(
    const Ref<Dictionary>& item, const QString& field, const Ref<Array>& connections)
{
    return styled_html_export_destinationsForLinkSource(pointerOfItem(item, field), connections);
}

bool styled_html_export_isItemLinkDestination(
    const Ref<Dictionary>& item, const QString& field, const Ref<Array>& connections)
{
    return styled_html_export_isLinkDestination(pointerOfItem(item, field), connections);
}

// Gives an opening tag in every case, without a target for missing, empty or file pointers, so the
// caller can close it with the same tag.
QString styled_html_export_convertObjectLinkToHtml(const Ref<Dictionary>& pointer)
{
    if (!pointer || pointer->isEmpty() || pointer->containsKey(kFileInfo))
        return QStringLiteral("<a>");
    return QStringLiteral("<a href=\"#") + anchorTarget(pointer) + QStringLiteral("\">");
}

QString styled_html_export_convertObjectLinksToHtml(const Ref<Array>& pointers)
{
    if (!pointers || pointers->isEmpty())
        return {};
    QString links;
    // The number is the position in the list, and skipped file pointers keep theirs: with a file
    // in second place of three, the links read 1 and 3. The number is filled into the last
    // fragment alone, so a percent sign in the target is left as it is.
    for (qsizetype k = 0; k < pointers->count(); ++k) {
        const Ref<Dictionary> pointer = pointers->objectAtIndex(k).toDictionary();
        if (!pointer || pointer->containsKey(kFileInfo))
            continue;
        links += QStringLiteral("<a href=\"#") + anchorTarget(pointer)
            + QString::fromLatin1(k + 1 < pointers->count() ? "\">%1,</a>" : "\">%1</a>").arg(k + 1);
    }
    // If every pointer was skipped, no empty superscript is left in the page.
    return links.isEmpty() ? QString()
                           : QStringLiteral("<sup><small>") + links + QStringLiteral("</small></sup>");
}

// ---------------------------------------------------------------------------------------------
// Texts

Ref<AttributedString> styled_html_attributedStringConvertingTextAttributesToHtml(
    const Ref<AttributedString>& string, const Ref<Dictionary>& defaultAttributes, const Value& itemId,
    const QString& field, const Ref<Array>& connections)
{
    // The string is edited in place and also returned, so it must be mutable and belong to the
    // caller.
    if (!string)
        return string;
    // Missing defaults are replaced by 12 point system font, black text and white background; what
    // equals these gets no markup.
    const Ref<Dictionary> defaults = defaultAttributes ? defaultAttributes : Dictionary::create();
    Ref<Font> standardFont = defaults->objectForKey(FontAttributeName).as<Font>();
    if (!standardFont)
        standardFont = Font::systemFontOfSize(12.0);
    Ref<Color> standardColor = defaults->objectForKey(ForegroundColorAttributeName).as<Color>();
    if (!standardColor)
        standardColor = Color::blackColor();
    Ref<Color> standardBackground = defaults->objectForKey(BackgroundColorAttributeName).as<Color>();
    if (!standardBackground)
        standardBackground = Color::whiteColor();
    const Value standardUnderline = defaults->objectForKey(UnderlineStyleAttributeName);
    const Value standardStrikethrough = defaults->objectForKey(StrikethroughStyleAttributeName);
    const auto standardParagraph = defaults->objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>();

    // Name and size decide whether a span is written; traits and weight just add declarations to
    // that span.
    runPass(string, FontAttributeName, [&](const Value& value) -> std::optional<QString> {
        const auto font = value.as<Font>();
        if (!font
            || (font->fontName() == standardFont->fontName()
                && font->pointSize() == standardFont->pointSize()))
            return std::nullopt;
        return QStringLiteral("<span style=\"%1\">").arg(fontDeclarations(font, standardFont));
    });
    runPass(string, ForegroundColorAttributeName, [&](const Value& value) -> std::optional<QString> {
        const auto color = value.as<Color>();
        if (!color || isSameColor(color, standardColor))
            return std::nullopt;
        return QStringLiteral("<span style=\"color: %1;\">").arg(hexOfColor(color));
    });
    runPass(string, BackgroundColorAttributeName, [&](const Value& value) -> std::optional<QString> {
        const auto color = value.as<Color>();
        if (!color || isSameColor(color, standardBackground))
            return std::nullopt;
        return QStringLiteral("<span style=\"background: %1;\">").arg(hexOfColor(color));
    });
    // Builds the callback for underline and strikethrough. It captures by value because the
    // callback is used after this call has returned and its parameters are gone.
    auto lineStyle = [](const Value& standard, const QString& decoration) {
        return [standard, decoration](const Value& value) -> std::optional<QString> {
            // Without a standard, a style counts if it is above zero; with one, it counts if it
            // differs. With a standard of 1, a value of 1 adds nothing and 2 gets a span.
            if (standard.isNil() ? value.toInt() <= 0 : value.toInt() == standard.toInt())
                return std::nullopt;
            return QStringLiteral("<span style=\"text-decoration: %1;\">").arg(decoration);
        };
    };
    runPass(string, UnderlineStyleAttributeName, lineStyle(standardUnderline, QStringLiteral("underline")));
    runPass(string, StrikethroughStyleAttributeName,
        lineStyle(standardStrikethrough, QStringLiteral("line-through")));
    runPass(string, ShadowAttributeName, [](const Value& value) -> std::optional<QString> {
        const auto shadow = value.as<Shadow>();
        if (!shadow)
            return std::nullopt;
        // The vertical offset changes its sign because CSS counts it downwards: an offset of 2 and
        // -3 with blur 4 gives "2px 3px 4px". A shadow without a colour is drawn in black.
        const Ref<Color> color = shadow->shadowColor() ? shadow->shadowColor() : Color::blackColor();
        return QStringLiteral("<span style=\"text-shadow: %1px %2px %3px %4 ;\">")
            .arg(zeroDecimals(shadow->shadowOffset().width()), zeroDecimals(-shadow->shadowOffset().height()),
                zeroDecimals(shadow->shadowBlurRadius()), hexOfColor(color));
    });
    runPass(string, SuperscriptAttributeName, [](const Value& value) -> std::optional<QString> {
        return QStringLiteral("<span style=\"vertical-align: %1;\">")
            .arg(value.toInt() == -1 ? QStringLiteral("sub") : QStringLiteral("super"));
    });
    // There is no standard to compare with, so each offset that is set gets a span, rounded to
    // whole pixels: 3.6 gives "4px".
    runPass(string, BaselineOffsetAttributeName, [](const Value& value) -> std::optional<QString> {
        return QStringLiteral("<span style=\"vertical-align: %1px;\">").arg(zeroDecimals(value.toDouble()));
    });
    // Runs after the character passes so that the block-level div encloses their spans.
    // Connections come last and place their anchors and links inside the markup already there.
    paragraphPass(string, standardParagraph.get());
    connectionPass(string, itemId, field, connections);
    return string;
}

QString stringForStyledHtmlFromAttributedString(const Ref<AttributedString>& text,
    const Ref<Dictionary>& styleSheetsCache, const QString& folder, const Value& itemId, const QString& field,
    QString& pageStyleSheet, bool clickToSaveImage, const Ref<Array>& connections)
{
    // Empty text gives an empty string, so no markup is produced around nothing.
    if (!text || text->length() == 0)
        return {};
    // The standard look is found under the field, then "font", then its value. If one step is
    // missing, defaults stays null and the conversion uses its built-in standard.
    Ref<Dictionary> defaults;
    if (styleSheetsCache)
        if (const Ref<Dictionary> formats = styleSheetsCache->dictionaryForKey(field))
            if (const Ref<Dictionary> font = formats->dictionaryForKey(QStringLiteral("font")))
                defaults = font->dictionaryForKey(KeyValue);
    // The steps below edit the string in place, so they work on a copy and the document's text
    // stays unchanged.
    Ref<AttributedString> html = text->mutableCopy();
    // Comes first so that it sees just the characters of the text; run later, it would also
    // process the markup the other steps insert.
    html_attributedStringReplacingCharactersInString(html);
    // Takes the page's style sheet by reference, the same string writeRow appends the item's CSS
    // to.
    html_attributedStringConvertingTablesAndListsToHtml(html, pageStyleSheet);
    html_attributedStringConvertingAttachmentToHtml(html, folder, clickToSaveImage);
    styled_html_attributedStringConvertingTextAttributesToHtml(html, defaults, itemId, field, connections);
    html_attributedStringConvertingLinkToHyperLink(html);
    // By now the formatting is expressed as characters, so the plain string is the result and
    // attributes that are left are dropped.
    return html->string();
}

} // namespace ziv
