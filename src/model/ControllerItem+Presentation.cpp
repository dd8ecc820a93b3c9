// An item shown outside its own row: the one background colour of a field, the one-line title
// of lists and pop-up menus, and the small picture of the item's place in the outline.
#include "model/ControllerItem.h"
#include "model/FieldBackgrounds.h"

#include "model/Columns.h"
#include "model/Document.h"
#include "model/ModelDefaults.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/formats/Format.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/values/Archiver.h"
#include "toolbox/Colors.h"
#include "toolbox/Strings.h"
#include "toolbox/Utilities.h"

#include <QFontMetricsF>
#include <QPainter>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

namespace ziv {

namespace {

// Constants of one file are initialised from top to bottom, so this one must stay above the
// registration that reads it.
const QString KeyBackgroundColor = QStringLiteral("background-color");
// Every item a stylesheet colours keeps its colour under this key: kept as the program's own
// text, the items read, copied and pasted by the hundred thousand make no text of their own for it.
const bool backgroundColorKeyInterned = [] {
    registerInternedStrings({KeyBackgroundColor});
    return true;
}();

// Callers take a null result as "no colour here" and go on to their next source.
Ref<Color> colorOf(const Value& value)
{
    return value.as<Color>();
}

// The colour of label n of the colour labels, when 0 <= n (or 1 <= n) and n is in range.
Ref<Color> labelColor(const Value& value, int lowest)
{
    if (!value.isNumber())
        return nullptr;
    const int n = value.toInt();
    const Ref<Array> labels = model_defaults::labelArray();
    // With labels 0 to 7, n = 8 is refused. A lowest of 1 makes label 0 count as no label, so the
    // search goes on; a lowest of 0 gives label 0 the colour of the first entry.
    if (!labels || n < lowest || n >= labels->count())
        return nullptr;
    Ref<Dictionary> entry = labels->objectAtIndex(n).toDictionary();
    return entry ? colorOf(entry->objectForKey(QStringLiteral("color"))) : nullptr;
}

// The colour at the first character of the range stands for the whole range. In a text of 5
// characters the range {3, 4} ends at 7: with wholeRangeInside it gives null, without it the
// colour at 3.
Ref<Color> backgroundAt(const AttributedString* text, Range range, bool wholeRangeInside)
{
    if (!text || range.location >= text->length())
        return nullptr;
    if (wholeRangeInside && range.end() > text->length())
        return nullptr;
    return colorOf(text->attributeAtIndex(BackgroundColorAttributeName, range.location));
}

Ref<Color> darkGrey02()
{
    return Color::colorWithCalibratedRed(0.2, 0.2, 0.2, 1.0);
}

// The background of a field without colours of its own or its family's: the alternating row
// colour, the document's or white.
Ref<Color> rowOrDocumentBackground(const ControllerItem& item, bool withDocument)
{
    Document* document = item.outline() ? item.outline()->document() : nullptr;
    const Ref<Color> documentBackground = document
        ? colorOf(document->attributeForKey(QStringLiteral("document.background_color")))
        : nullptr;
    // In this branch withDocument is not asked: the document's background stands in for a missing
    // or fully transparent row colour either way. Row 4 takes the first colour of the pair, row 5
    // the second; a negative serial number takes neither.
    if (document
        && document->attributeForKey(QStringLiteral("document.use_alternating_row_colors")).toBool()) {
        Ref<Color> color;
        if (item.visibleSerialNumber() >= 0 && ModelHooks::alternatingRowColors()) {
            const auto colors = ModelHooks::alternatingRowColors()(document);
            color = item.visibleSerialNumber() % 2 == 0 ? colors.first : colors.second;
        }
        if (color && color->alphaComponent() != 0)
            return color;
        return documentBackground ? documentBackground : Color::whiteColor();
    }
    if (withDocument && documentBackground)
        return documentBackground;
    return Color::whiteColor();
}

} // namespace

// The sources are tried from the nearest to the widest and the first colour found wins: the
// characters at the range, the field's own colour, its colour label, the outline's and item's
// shared colours, the row, then the alternating or document background.
// backgroundColorsOfOutlineFields repeats this order, so a change here must be made there too.
Ref<Color> ControllerItem::backgroundColorForField(const QString& field, Range range, bool withDocument)
{
    // A location of NotFound skips the colours of the characters, as the list title and the
    // one-pass reading ask.
    if (range.location != Range::NotFound && !field.isNull() && field != FieldItem) {
        const QString type = ModelHooks::fieldType(this, field);
        if (type != QLatin1String("bool") && type != QLatin1String("button")) {
            Ref<AttributedString> editing
                = ModelHooks::fieldEditorText() ? ModelHooks::fieldEditorText()(this, field) : nullptr;
            Ref<Color> color;
            // While the field is being edited, the editor's text replaces the stored one: if it
            // has no colour at the range, the stored text is not tried. Its range may run past the
            // end of the text, as long as it starts inside.
            if (editing) {
                color = backgroundAt(editing.get(), range, false);
            } else {
                auto* text = dynamic_cast<const AttributedString*>(
                    objectForKeyDirectly(KeyValue, field).toObjectPointer());
                if (text && text->isMutable())
                    color = backgroundAt(text, range, true);
            }
            if (color)
                return color;
        }
    }
    if (Ref<Color> color = colorOf(objectForKeyDirectly(KeyBackgroundColor, field)))
        return color;
    // The item's own pseudo-field takes no colour from a label; the other fields do, from label 1
    // up.
    if (field != FieldItem)
        if (Ref<Color> color = labelColor(objectForKeyDirectly(KeyColorLabel, field), 1))
            return color;
    if (field == FieldItem || field == FieldText || field == FieldComment || field == FieldLabel) {
        // The outline column's label colours the text, note and label fields ahead of the shared
        // colours below, and here label 0 counts as well.
        if (field != FieldItem)
            if (Ref<Color> color = labelColor(objectForKeyDirectly(KeyColorLabel, ColumnOutline), 0))
                return color;
        // The order is the precedence: plain colours before inherited ones, and for the inherited
        // keys the item before the outline column. An entry that holds no colour is passed over.
        const std::pair<QString, QString> keys[] = {
            {KeyBackgroundColor, FieldItem},
            {KeyBackgroundColor, ColumnOutline},
            {QStringLiteral("background-color-descendants"), FieldItem},
            {QStringLiteral("background-color-family"), FieldItem},
            {QStringLiteral("background-color-descendants"), ColumnOutline},
            {QStringLiteral("background-color-family"), ColumnOutline},
        };
        for (const auto& [key, keyField] : keys)
            if (Ref<Color> color = colorOf(objectForKeyDirectly(key, keyField)))
                return color;
    }
    // The row colour is tried for any field, other columns included, once nothing nearer has given
    // a colour.
    if (Ref<Color> color = colorOf(objectForKeyDirectly(QStringLiteral("background-color-row"), FieldItem)))
        return color;
    return rowOrDocumentBackground(*this, withDocument);
}

// Gives the colours of the text, note and label, in that order, without looking at the colours of
// characters. The entries are first sorted into slots by field and key, then the slots are read in
// the order of precedence.
std::array<Ref<Color>, 3> backgroundColorsOfOutlineFields(ControllerItem& item, bool withDocument)
{
    // As backgroundColorForField reads them one by one (the first entry of a key in a field
    // counts), read in one pass: a copy asks for several fields of every row.
    enum Slot { Own, OwnLabel = Own + 3, OutlineLabel = OwnLabel + 3, Shared, Row = Shared + 6, Slots };
    // The fields and keys read, by their place: the text, note and label first.
    enum Field { ItemField = 3, OutlineField, Fields };
    enum Key { BackgroundKey, ColorLabelKey, DescendantsKey, FamilyKey, RowKey, Keys };
    static const QString descendants = QStringLiteral("background-color-descendants");
    static const QString family = QStringLiteral("background-color-family");
    static const QString row = QStringLiteral("background-color-row");
    // The places must match the Field enum, as the keys below must match Key: visit gets a place
    // in these arrays and compares it with the enum's names.
    const std::array<const QString*, Fields> fieldTexts {
        &FieldText, &FieldComment, &FieldLabel, &FieldItem, &ColumnOutline};
    const std::array<const QString*, Keys> keyTexts {&KeyBackgroundColor, &KeyColorLabel, &descendants, &family, &row};
    // The first value of each, read where the item keeps it (nothing changes the item meanwhile);
    // null where there is none.
    std::array<const Value*, Slots> values {};
    auto note = [&](int slot, const Value& value) {
        // A later entry of the same key and field is ignored, even when the first one turns out to
        // hold no colour.
        if (!values[slot])
            values[slot] = &value;
    };
    // Slots 0 to 2 hold the three own colours, 3 to 5 their labels, 6 the outline's label, 7 to 12
    // the shared colours and 13 the row. Combinations that backgroundColorForField does not read
    // for these fields, such as a colour label on the item, are dropped.
    auto visit = [&](int field, int key, const Value& value) {
        if (field < 0)
            return;
        switch (key) {
        case BackgroundKey:
            if (field < ItemField)
                note(Own + field, value);
            else if (field == ItemField)
                note(Shared, value);
            else if (field == OutlineField)
                note(Shared + 1, value);
            break;
        case ColorLabelKey:
            if (field < ItemField)
                note(OwnLabel + field, value);
            else if (field == OutlineField)
                note(OutlineLabel, value);
            break;
        case DescendantsKey:
        case FamilyKey: {
            // This gives 9 and 10 for the item's descendants and family colours, and 11 and 12 for
            // the outline column's, the same order as the last four keys tried by
            // backgroundColorForField.
            const int at = Shared + 2 + (key == FamilyKey ? 1 : 0);
            if (field == ItemField)
                note(at, value);
            else if (field == OutlineField)
                note(at + 2, value);
            break;
        }
        case RowKey:
            if (field == ItemField)
                note(Row, value);
            break;
        default:
            break;
        }
    };
    // An item kept flat names its fields and keys by number: compared as numbers, no text made.
    static const std::array<std::uint32_t, Fields> fieldCodes = [&] {
        std::array<std::uint32_t, Fields> codes {};
        for (int i = 0; i < Fields; ++i)
            codes[i] = Dictionary::keyCode(*fieldTexts[i]);
        return codes;
    }();
    static const std::array<std::uint32_t, Keys> keyCodes = [&] {
        std::array<std::uint32_t, Keys> codes {};
        for (int i = 0; i < Keys; ++i)
            codes[i] = Dictionary::keyCode(*keyTexts[i]);
        return codes;
    }();
    // Returns the place of the wanted entry, or -1 if it is not among them. The comparison is
    // passed in so that number codes and texts share one search.
    auto placeOf = [](const auto& all, const auto& wanted, auto same) {
        for (size_t i = 0; i < all.size(); ++i)
            if (same(all[i], wanted))
                return int(i);
        return -1;
    };
    const bool flat = item.forEachFlatFieldEntry([&](std::uint32_t field, std::uint32_t key, const Value& value) {
               const int k = placeOf(keyCodes, key, std::equal_to<std::uint32_t>());
               // NoKeyCode names no particular key, so a match on it would say nothing about which
               // key the entry has.
               if (k >= 0 && key != Dictionary::NoKeyCode)
                   visit(placeOf(fieldCodes, field, std::equal_to<std::uint32_t>()), k, value);
               return true;
           });
    bool whole = true;
    if (!flat) {
        auto sameText = [](const QString* a, const QString& b) { return *a == b; };
        // Runs when the flat pass did not apply, and compares names instead of numbers. Its result
        // tells whether all entries were seen; after a flat pass, whole stays true.
        whole = item.forEachFieldEntry([&](const QString& field, const QString& key, const Value& value) {
            if (const int k = placeOf(keyTexts, key, sameText); k >= 0)
                visit(placeOf(fieldTexts, field, sameText), k, value);
            return true;
        });
    }
    std::array<Ref<Color>, 3> colors;
    if (!whole) {
        // A field that is not a dictionary ends the pass: read the rest as each field does.
        for (int f = 0; f < 3; ++f)
            colors[f] = item.backgroundColorForField(*fieldTexts[f], {Range::NotFound, 0}, withDocument);
        return colors;
    }
    // Static, because valueAt returns a reference that must outlive the call. An empty slot then
    // reads as a value that is neither number nor colour.
    static const Value none;
    auto valueAt = [&](int slot) -> const Value& { return values[slot] ? *values[slot] : none; };
    // What the three fields share is worked out once: the outline's label, the shared slots from 7
    // to 12, the row, and last the alternating or document background.
    Ref<Color> common = labelColor(valueAt(OutlineLabel), 0);
    for (int slot = Shared; !common && slot < Shared + 6; ++slot)
        common = colorOf(valueAt(slot));
    if (!common)
        common = colorOf(valueAt(Row));
    if (!common)
        common = rowOrDocumentBackground(item, withDocument);
    for (int f = 0; f < 3; ++f) {
        colors[f] = colorOf(valueAt(Own + f));
        if (!colors[f])
            colors[f] = labelColor(valueAt(OwnLabel + f), 1);
        if (!colors[f])
            colors[f] = common;
    }
    return colors;
}

// Without a field in the pointer, or with the item itself, the title is the row's label and text.
// With another field it is "[column title] ", the linked range if there is one, and the text of
// that range or field.
Ref<AttributedString> ControllerItem::listTitleOfSize(float size, const Ref<Dictionary>& pointerDictionary)
{
    Ref<AttributedString> result = AttributedString::create();
    Ref<AttributedString> textPart = AttributedString::create();
    QString field = pointerDictionary ? pointerDictionary->stringForKey(PointerField) : QString();
    Range textRange {Range::NotFound, 0};
    qsizetype labelLength = 0;

    if (!field.isEmpty() && field != FieldItem) {
        Ref<Dictionary> prefixAttributes
            = Dictionary::create({{FontAttributeName, Value(Font::userFontOfSize(std::ceil(size * 0.8)))},
                {ForegroundColorAttributeName, Value(darkGrey02())}});
        Document* document = outline() ? outline()->document() : nullptr;
        const QString title = document ? document->columns().titleForField(field) : QString();
        if (!title.isEmpty())
            result->appendAttributedString(
                *AttributedString::create(stringWithFormat("[%@] ", title), prefixAttributes));
        textRange = maxRangeForTextIdOfAttribute(
            this, field, pointerDictionary->objectForKey(PointerTextID), TextConnectionAttributeName);
        // The range is shown counted from 0 with its last character included: location 4 and
        // length 3 print as "(4 - 6) ".
        if (textRange.length != 0)
            result->appendAttributedString(*AttributedString::create(
                stringWithFormat("(%d - %d) ", int(textRange.location), int(textRange.end() - 1)),
                prefixAttributes));
    } else {
        // Read as readers do: a row's label is made when first read.
        const QString label = plainTextOfValue(objectForKey(KeyValue, FieldLabel));
        if (!label.isEmpty()) {
            textPart->appendAttributedString(*AttributedString::create(label + QLatin1Char(' ')));
            // The blank after the label is counted too, so the background added below starts at
            // the first character of the text.
            labelLength = textPart->length();
        }
        field = FieldText;
    }

    if (Ref<AttributedString> text = attributedStringForIdentifier(field); text && text->length() > 0) {
        // A range that no longer fits the text is not cut to size: the whole text is shown
        // instead.
        if (textRange.length > 0 && textRange.end() <= text->length())
            textPart->appendAttributedString(*text->attributedSubstringFromRange(textRange));
        else
            textPart->appendAttributedString(*text);
    }
    // The limit covers the label and text together but not the prefix. Cutting first keeps the
    // attribute work below short, and the mutable copy is needed for it.
    textPart = attributedStringInLimitedLength(textPart, 128)->mutableCopy();

    Ref<Color> background = backgroundColorForField(field, {Range::NotFound, 0}, true);
    if (background && !isSameColor(background, Color::whiteColor())) {
        background = background->colorWithAlphaComponent(1.0);
        // The cut may have fallen inside a long label: with labelLength 131 and 128 characters
        // left, from becomes 128 and the range is empty instead of negative.
        const qsizetype from = std::min(labelLength, textPart->length());
        // The runs without a background are collected first and coloured afterwards, so the text
        // is not changed while it is being walked. Runs with a colour of their own keep it.
        std::vector<Range> bare;
        textPart->enumerateAttribute(BackgroundColorAttributeName, {from, textPart->length() - from},
            [&](const Value& value, Range range, bool*) {
                if (value.isNil())
                    bare.push_back(range);
            });
        for (Range range : bare)
            textPart->addAttribute(BackgroundColorAttributeName, background, range);
    }
    // One font replaces those of the label and text. The prefix is already in result and keeps its
    // smaller one: at size 13, ceil(10.4) = 11.
    textPart->addAttribute(FontAttributeName, Font::systemFontOfSize(size), {0, textPart->length()});
    result->appendAttributedString(*textPart);

    if (result->length() > 0) {
        Ref<ParagraphStyle> style = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
        style->setLineBreakMode(LineBreakMode::ByTruncatingTail);
        // Set over the whole title, so that paragraph styles brought in by the text do not undo
        // the truncation.
        result->addAttribute(ParagraphStyleAttributeName, style, {0, result->length()});
        result = attributedStringRemovingAttachments(result);
    }
    return result;
}

QImage ControllerItem::listImageOfSize(float size, bool withSerialNumber, const Ref<Dictionary>&)
{
    // The indent only widens the picture; the lines are placed from labelWidth. At level 2 and
    // size 16 this is ceil(9.6) + 4 = 14, for a picture 30 wide without a number.
    double width = std::ceil(indentLevel() * size * 0.3) + 4.0;
    const int total = outline() ? outline()->count() : 0;
    const int serial = serialNumber();
    const Ref<Font> font = Font::userFixedPitchFontOfSize(std::ceil(size * 0.75));

    QString label;
    double labelWidth = 0;
    if (withSerialNumber && total > 0) {
        const int digits = int(std::ceil(std::log10(double(total))));
        // Formatting happens twice: "%%" becomes "%" here, so a total of 250 gives "%3d / %3d ".
        // The next line fills it in, and serial 6 reads "  7 / 250 ", padded so that the numbers
        // of different rows line up.
        const QString format = stringWithFormat("%%%dd / %%%dd ", digits, digits);
        label = stringWithFormat(format, serial + 1, total);
        // Measured with the font that paints it below; the vertical line and tick start after this
        // width.
        labelWidth = QFontMetricsF(font->toQFont()).horizontalAdvance(label);
        width += labelWidth;
    }

    const QSize pixels(int(std::ceil(size + width)), int(std::ceil(size)));
    // At least one pixel each way, since a painter cannot work on an empty image.
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Color::colorWithCalibratedWhite(1.0 / 3.0, 1.0)->toQColor(), 1.0));
    // Qt's image coordinates already grow downwards, as the flipped view did.
    painter.drawLine(QPointF(labelWidth + 1, 0), QPointF(labelWidth + 1, size));
    // The tick's height is the row's share of the outline: serial 50 of 200 at size 16 gives 4. An
    // outline without rows puts it at the top and avoids dividing by zero.
    const double tick = total > 0 ? double(serial) * size / total : 0.0;
    painter.drawLine(QPointF(labelWidth, tick), QPointF(labelWidth + 4, tick));
    if (!label.isEmpty()) {
        painter.setFont(font->toQFont());
        painter.setPen(darkGrey02()->toQColor());
        painter.drawText(QRectF(0, 0, labelWidth + 1, size), Qt::AlignLeft | Qt::AlignTop, label);
    }
    // Ended by hand so that the painter is no longer active on the image when it is returned.
    painter.end();
    return image;
}

} // namespace ziv
