// Measuring the fields of the item (text, comment, column values) by their value type, with a
// record per field that answers repeated requests without measuring again.
#include "views/outline/OutlineViewItemCell.h"

#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/formats/CalendarFormat.h"
#include "platform/formats/NaturalLanguageDate.h"
#include "platform/formats/NumberFormatter.h"
#include "platform/text/ParagraphStyle.h"
#include "toolbox/Numbers.h"
#include "toolbox/TextAttributes.h"
#include "views/outline/FieldValues.h"
#include "views/outline/OutlineCellHost.h"
#include "views/text/TextGeometryManager.h"
#include "views/ViewsShared.h"

#include <cmath>

namespace ziv {

namespace {

// Works out how tall a field of the row is at a given width, and where a field or a range of its
// text lies. A size request reads the field's type, format, fold state and attributes, then
// answers from the field's record or lays the text out through the shared text geometry cluster
// and refills the record. Measuring the text field also leaves its line fragments in the row's
// measured data, where the row layout reads the first baseline. Rectangles are put together from
// frames the row layout stored, so they are as current as the last layout.
int g_measurementCount = 0;

// A copy in which no paragraph's tail indent reaches the width, or the text itself when none
// does. Clamping the stored text would change the user's formatting each time a column is
// narrowed, with no undo; only the copy that is laid out is clamped.
Ref<AttributedString> textClampedForWidth(const Ref<AttributedString>& text, double width)
{
    // Stays null until a paragraph needs clamping, so text that already fits is returned without
    // being copied.
    Ref<AttributedString> copy;
    text->enumerateAttribute(
        ParagraphStyleAttributeName, {0, text->length()}, [&](const Value& value, Range run, bool*) {
            auto style = value.as<ParagraphStyle>();
            // At width 200 a tail indent of 200 or 250 becomes 0 in the copy, while 150 is left
            // alone.
            if (!style || style->tailIndent() < width)
                return;
            if (!copy)
                copy = text->mutableCopy();
            Ref<ParagraphStyle> clamped = style->mutableCopy();
            clamped->setTailIndent(0);
            clamped->setMutable(false);
            // The change goes to the copy while the runs are read from the original, so the
            // enumeration is not disturbed.
            copy->addAttribute(ParagraphStyleAttributeName, Value(clamped), run);
        });
    return copy ? copy : text;
}

// Text matches by identity and change count, without comparing characters, so an edit in place
// counts as a new value. Other values are compared with the leaf kept in the record.
bool sameValue(const FieldMeasurement& record, const Value& value)
{
    // Keeps a new record from matching a nil value that was never measured.
    if (!record.hasValue)
        return false;
    if (auto text = value.as<AttributedString>())
        return record.valueLeaf.isNil() && record.valueIdentity == text->identity()
            && record.valueChangeCount == text->changeCount();
    return record.valueIdentity == 0 && record.valueLeaf.isIdenticalTo(value);
}

// Each branch resets what the other one sets. sameValue relies on this to refuse a record when a
// field turns from text into a plain value or back.
void rememberValue(FieldMeasurement& record, const Value& value)
{
    record.hasValue = true;
    if (auto text = value.as<AttributedString>()) {
        record.valueIdentity = text->identity();
        record.valueChangeCount = text->changeCount();
        record.valueLeaf = Value();
    } else {
        record.valueIdentity = 0;
        record.valueChangeCount = 0;
        record.valueLeaf = value;
    }
}

// Nil matches only nil; two formats that are both present are compared by value.
bool sameFormat(const Value& a, const Value& b)
{
    if (a.isNil() || b.isNil())
        return a.isNil() && b.isNil();
    return a == b;
}

} // namespace

int OutlineViewItemCell::measurementCount()
{
    return g_measurementCount;
}

// Finds the field's record by a linear search, or adds one that holds only the width. The
// reference points into a vector, so it must not be kept across a call that may add a record for
// another field.
FieldMeasurement& OutlineViewItemCell::recordForField(const QString& field, float width)
{
    FieldMeasurements& records = measuredRow().workingDictionary;
    for (auto& [name, record] : records)
        if (name == field)
            return record;
    FieldMeasurement record;
    record.lastWidth = width;
    // Exactly as many records as fields: a new field is measured once, and every item keeps them.
    records.reserve(records.size() + 1);
    records.emplace_back(field, record);
    return records.back().second;
}

// Returns the width unchanged with the height rounded up; a null field or a missing item gets
// height 0. Segments are appended relative to the top of the field, and the row layout moves them
// down to the field's place in the row.
QSizeF OutlineViewItemCell::sizeOfField(const QString& field, float width, std::vector<QRectF>* rowSegments)
{
    ControllerItem* item = _theItem;
    if (field.isNull() || !item)
        return QSizeF(width, 0);
    const Ref<Dictionary> typeRule = fieldTypeRule(item, field);
    const QString type = typeRule && !typeRule->stringForKey(KeyValue).isEmpty()
        ? typeRule->stringForKey(KeyValue)
        : QStringLiteral("text");
    if (type == QLatin1String("bool")) {
        // The box is a tab square centred in the width: with a width of 100 and a tab size of 20
        // it starts at 40. No record is needed, since the height does not depend on the value.
        if (rowSegments)
            rowSegments->push_back(QRectF((width - _metrics->tabSize) / 2, 0, _metrics->tabSize, _metrics->tabSize));
        return QSizeF(width, _metrics->tabSize);
    }

    const Value format = fieldFormat(type, typeRule);

    // A comment keeps its full height when its item is folded.
    const bool folded = field != FieldComment && item->boolForKey(QStringLiteral("fold"), FieldItem);
    const Value value = item->objectForKey(KeyValue, field);
    // The record is keyed by the stored attributes, not by the restored copy made each time.
    Ref<Dictionary> storedAttributes = item->objectForKey(KeyTypingAttributes, field).toDictionary();
    Ref<Dictionary> attributes
        = storedAttributes ? textAttributesRestoringTypography(storedAttributes) : nullptr;
    // Without stored typing attributes, the item's own attributes for the field serve both as the
    // record's key and for the layout.
    if (!storedAttributes)
        storedAttributes = attributes = item->textAttributesForField(field);

    FieldMeasurement& record = recordForField(field, width);
    // The field being edited is measured by its editor, whose text is not stored yet.
    const bool edited
        = _theDocument && _theDocument->editingItem() == item && _theDocument->cursoredField() == field;
    const bool hit = !(edited && _theDocument->fieldEditorHeight() > 0) && sameValue(record, value) && record.attributes == storedAttributes && record.attributes
        && record.attributesChangeCount == storedAttributes->changeCount()
        && (record.multiLine ? width == record.measuredWidth : width >= record.singleLineWidth)
        && sameFormat(format, record.format) && record.folded == folded && !rowSegments;
    if (hit) {
        record.lastWidth = width;
        record.measuredWidth = width;
        return QSizeF(width, std::ceil(record.measuredHeight));
    }

    ++g_measurementCount;
    const bool hyphenation = item->boolForKey(KeyHyphenation, field);
    Ref<AttributedString> string = item->attributedStringForIdentifier(field);
    rememberValue(record, value);
    record.attributes = storedAttributes;
    record.attributesChangeCount = storedAttributes ? storedAttributes->changeCount() : 0;
    record.folded = folded;
    record.format = format;
    if (_measured && _measured->bigText)
        _measured->bigText->erase(field);

    TextGeometryManagerCluster& pool = TextGeometryManagerCluster::sharedTextGeometryManagerCluster();
    // Only the width limits the layout, so the height comes out as whatever the text needs.
    const QSizeF container(width, UnlimitedContainerHeight);
    double height = 0;
    QSizeF singleLine;
    if (type == QLatin1String("text") && field == FieldText) {
        if (string)
            string = textClampedForWidth(string, width);
        // These lines outlive the call, and a later answer from the record leaves them as they
        // are.
        LineFragments& lines = measuredRow().lineFragments;
        lines.clear();
        height = pool.requiredSize(
                         string.get(), container, &lines, false, hyphenation, attributes.get())
                     .height();
        if (edited && _theDocument->fieldEditorHeight() > 0)
            height = _theDocument->fieldEditorHeight();
        if (lines.empty())
            lines.push_back({QRectF(0, 0, 0, 9), 0, {0, 0}});
        singleLine = lines.front().rect.size();
        if (folded && lines.size() > 1)
            lines.resize(1);
        if (rowSegments)
            for (const LineFragment& fragment : lines)
                rowSegments->push_back(fragment.rect);
        const Ref<Dictionary> documentAttributes = this->attributes();
        if (documentAttributes && documentAttributes->boolForKey(QStringLiteral("editor.line_number_mode"))
            && string && string->length() > 0 && lines.size() > 1) {
            // Line numbers count paragraphs: keep the lines that begin one.
            const QString& text = string->string();
            LineFragments paragraphs {lines.front()};
            for (size_t i = 1; i < lines.size(); ++i) {
                // For "ab\ncd" with a first line covering 0 to 3, the last character is at index
                // 2, a newline, so the second line is kept. A line that merely wraps follows some
                // other character and is dropped.
                const Range previous = lines[i - 1].range;
                const qsizetype last = std::min(previous.end() - 1, text.size() - 1);
                if (last >= 0 && text[last] == u'\n')
                    paragraphs.push_back(lines[i]);
            }
            lines = std::move(paragraphs);
        }
    } else {
        // Other types, and text outside the main text field, are measured as displayed, with the
        // format applied.
        const Ref<AttributedString> shown = displayedFieldText(type, string, format, attributes, true);
        LineFragments fragments;
        height = pool.requiredSize(shown.get(), container, rowSegments ? &fragments : nullptr, false,
                         hyphenation, attributes.get())
                     .height();
        if (edited && type == QLatin1String("text") && _theDocument->fieldEditorHeight() > 0)
            height = _theDocument->fieldEditorHeight();
        if (rowSegments)
            for (const LineFragment& fragment : fragments)
                rowSegments->push_back(fragment.rect);
        // No stored fragments exist here to take the first line from, so a second pass supplies
        // the single-line size.
        singleLine = pool.requiredSize(shown.get(), container, nullptr, true, hyphenation, attributes.get());
    }

    record.singleLineWidth = float(singleLine.width());
    // A height of 42 against a line of 14 marks the field as multi-line. This is decided before
    // folding cuts the height, so a folded field with several lines still asks for an exact width.
    record.multiLine = height != singleLine.height();
    if (folded)
        height = singleLine.height();
    record.lastWidth = width;
    // Kept unrounded; each answer rounds it up, so 14.2 is returned as 15.
    record.measuredHeight = float(height);
    record.measuredWidth = width;
    return QSizeF(width, std::ceil(height));
}

// A null field, the item field or a missing item gives the whole item frame. Text and comment
// frames are relative to the row, so the item's top and the width of the front columns are added.
QRectF OutlineViewItemCell::rectOfField(const QString& field, Range range)
{
    if (field.isNull() || field == FieldItem || !_theItem)
        return itemFrame();
    const double front = _theDocument ? _theDocument->frontColumnsWidth() : 0;
    QRectF rect;
    if (field == FieldText || field == FieldComment) {
        const QRectF& frame = field == FieldText ? measured().textFrame : measured().commentFrame;
        rect = QRectF(frame.x() + front, itemFrame().y() + frame.y(), frame.width(), frame.height());
    } else {
        QRectF column;
        if (_theDocument)
            if (Columns* columns = _theDocument->columnManager())
                if (Ref<Dictionary> dictionary = columns->columnsDictionaryForField(field))
                    column = _theDocument->rectForIdentifier(
                        dictionary->stringForKey(QStringLiteral("identifier")));
        // A column spans the full height of the row; one that is not found leaves a rectangle of
        // no width at x 0.
        rect = QRectF(column.x(), itemFrame().y(), column.width(), _itemFrame.height());
    }
    if (range.location != Range::NotFound) {
        Ref<AttributedString> string = _theItem->attributedStringForIdentifier(field);
        // A range that runs past the end of the text is ignored, and the rectangle of the whole
        // field is returned.
        if (string && range.end() <= string->length()) {
            const QRectF b
                = TextGeometryManagerCluster::sharedTextGeometryManagerCluster().boundingRectForString(
                    string.get(), rect.size(), range, _theItem->boolForKey(KeyHyphenation, field));
            // The bounds are relative to the field, so its origin is added.
            rect = QRectF(rect.x() + b.x(), rect.y() + b.y(), b.width(), b.height());
        }
    }
    return rect;
}

} // namespace ziv
