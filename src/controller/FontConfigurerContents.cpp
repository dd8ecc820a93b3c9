#include "controller/FontConfigurerContents.h"

#include "controller/ControllerDocument.h"
#include "controller/ControllerOwner.h"
#include "controller/ControllerInternal.h"
#include "controller/ItemLookup.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/ItemStylesheets.h"

#include <algorithm>

namespace ziv {

namespace {

Ref<Dictionary> entryFor(ControllerItem* item, const QString& field)
{
    // Made at once, as a copy of the pointer given the field would be; a null field, which
    // pointerDictionaryWithField takes for the item, is stored as it is.
    if (!field.isNull())
        return item->pointerDictionaryWithField(field);
    Ref<Dictionary> entry = item->pointerDictionary()->mutableCopy();
    entry->setObject(field, PointerField);
    return entry;
}

// The text followed by a line feed in the attributes of its last character.
void appendWithNewline(AttributedString& text, const AttributedString& part)
{
    text.appendAttributedString(part);
    const Ref<Dictionary> last = part.attributesAtIndex(part.length() - 1)->mutableCopy();
    text.appendAttributedString(*AttributedString::create(QStringLiteral("\n"), last));
}

// Whether the field of the item holds a truth value, as fieldTypeForItem answers. Items mostly
// share one compiled stylesheet, never changed in place once made: its answer for a field is
// asked once however many items share it, where asking each of 100,000 selected fields cost a
// good part of finding them.
class BoolFieldMemo {
public:
    bool isBool(ControllerItem* item, const QString& field)
    {
        const Dictionary* compiled = item->stylesheetArrayCache().get();
        if (_known && compiled == _compiled
            && ((field.constData() == _field.constData() && field.size() == _field.size()) || field == _field))
            return _isBool;
        _isBool = fieldTypeForItem(item, field) == QLatin1String("bool");
        _known = true;
        _compiled = compiled;
        _field = field;
        return _isBool;
    }

private:
    bool _known = false;
    const Dictionary* _compiled = nullptr;
    QString _field;
    bool _isBool = false;
};

Ref<AttributedString> placeholder(const Ref<Dictionary>& attributes)
{
    return AttributedString::create(QStringLiteral("@"), attributes ? attributes->mutableCopy() : nullptr);
}

} // namespace

FontConfigurerContents fillFontConfigurerContents(ControllerDocument& controller, bool makeText)
{
    FontConfigurerContents contents;
    const Ref<Array>& list = controller.selectedTextFields();
    list->removeAllObjects();
    Columns& columns = controller.columnManager();
    const bool commentsInline
        = controller.documentAttributes()->integerForKey(QStringLiteral("comment.display_mode")) != 0;

    bool cursorFieldFlag = false;
    ControllerItem* cursorItem = controller.itemAtCursor();
    const QString cursorField = controller.cursoredField();
    // Entries made here for the selected rows are the list's alone: each takes its range in place.
    // Copying every one again cost a good part of finding 100,000 selected fields, which a
    // command on them does twice (for the menu's state, then for the change).
    const bool entriesOwned = !controller.selectedRows().empty();
    if (entriesOwned) {
        for (ControllerItem* item : controller.selectedRows()) {
            if (item->boolForKey(KeyLock, FieldItem))
                continue;
            for (const QString& identifier : columns.visibleColumnsIdentifiers()) {
                if (identifier == ColumnSerialNumber)
                    continue;
                if (identifier == ColumnOutline) {
                    list->addObject(entryFor(item, FieldText));
                    if (commentsInline)
                        list->addObject(entryFor(item, FieldComment));
                } else {
                    list->addObject(entryFor(item, identifier));
                }
            }
        }
    } else {
        for (const Value& value : *controller.selectedFields())
            list->addObject(value);
        const FieldEditor* editor
            = controller.outlinerDocument() ? controller.outlinerDocument()->textview() : nullptr;
        if (!(editor && editor->editingItem()) && cursorItem && !cursorField.isNull()) {
            list->addObject(entryFor(cursorItem, cursorField));
            cursorFieldFlag = true;
        }
    }

    Ref<AttributedString> text = AttributedString::create();
    // Where the next field goes: each placed text is followed by one line feed.
    qsizetype placedLength = 0;
    if (list->count() > 0) {
        qsizetype removal = -1;
        bool cursorSeen = false;
        // Entries are replaced in place below, and the one removal waits for the end.
        const std::vector<ControllerItem*> found = itemsWithPointers(controller, *list);
        // Valid for this walk alone: nothing here compiles a stylesheet.
        BoolFieldMemo boolFields;
        for (qsizetype i = 0; i < list->count(); ++i) {
            const Ref<Dictionary> entry = list->objectAtIndex(i).toDictionary();
            ControllerItem* item = found[std::size_t(i)];
            const QString field = entry ? entry->stringForKey(PointerField) : QString();
            if (!item || item->boolForKey(KeyLock, FieldItem) || field.isEmpty() || field == FieldItem)
                continue;
            const bool isCursorField = item == cursorItem && field == cursorField;
            if (cursorFieldFlag && cursorSeen && isCursorField) {
                // The appended cursor entry repeats a field already listed.
                removal = i;
                cursorFieldFlag = false;
                continue;
            }
            if (boolFields.isBool(item, field))
                continue;
            const Ref<AttributedString> value = item->objectForKey(KeyValue, field).as<AttributedString>();
            if (!value || !value->isMutable())
                continue;
            ++contents.countedFields;
            if (value->length() > 0) {
                // Otherwise a copy: the entry may be the selection's own.
                const Ref<Dictionary> placed = entriesOwned ? entry : entry->mutableCopy();
                placed->setObject(Value::range({placedLength, value->length()}), kTextAttributesRange);
                if (!entriesOwned)
                    list->replaceObjectAtIndex(i, placed);
                contents.placed.push_back({item, field, value});
                placedLength += value->length() + 1;
                if (makeText)
                    appendWithNewline(*text, *value);
            }
            if (cursorFieldFlag && isCursorField)
                cursorSeen = true;
        }
        if (removal >= 0)
            list->removeObjectAtIndex(removal);
        if (!makeText)
            return contents;
        if (text->length() == 0)
            text = placeholder(model_defaults::defaultFontDict());
    } else if (const Ref<Dictionary>& selected = controller.selectedColumnIdentifiers();
               selected && selected->count() > 0) {
        contents.fromColumnTitles = true;
        const Ref<Dictionary>& all = columns.columnsDictionary();
        for (const QString& identifier : selected->allKeys()) {
            const Ref<Dictionary> column = all->dictionaryForKey(identifier);
            const Value title = column ? column->objectForKey(kTitle) : Value();
            Ref<AttributedString> part = title.as<AttributedString>();
            if (!part && !title.toString().isEmpty())
                part = AttributedString::create(title.toString(), defaultTextAttributesForColumnTitle());
            if (part && part->length() > 0)
                appendWithNewline(*text, *part);
        }
        if (text->length() == 0)
            text = placeholder(defaultTextAttributesForColumnTitle());
    } else {
        text = placeholder(model_defaults::defaultFontDict());
    }
    contents.text = text;
    return contents;
}

bool visitPlacedFieldTexts(
    ControllerDocument& controller, const std::function<bool(const PlacedFieldText&)>& visit, bool storedForm)
{
    ControllerItem* cursorItem = controller.itemAtCursor();
    const QString cursorField = controller.cursoredField();
    // As in the refill: the cursor's field is appended to selected fields (not rows) while no
    // field is edited, and left out again when a listed field placed before it is the same.
    bool cursorFieldFlag = false;
    bool cursorSeen = false;
    bool visited = false;
    bool going = true;
    BoolFieldMemo boolFields;
    const auto offer = [&](ControllerItem* item, const QString& field) {
        if (!item || item->boolForKey(KeyLock, FieldItem) || field.isEmpty() || field == FieldItem)
            return;
        const bool isCursorField = item == cursorItem && field == cursorField;
        if (cursorFieldFlag && cursorSeen && isCursorField) {
            cursorFieldFlag = false;
            return;
        }
        if (boolFields.isBool(item, field))
            return;
        const Ref<AttributedString> value
            = (storedForm && field != FieldLabel ? item->objectForKeyDirectly(KeyValue, field)
                                                 : item->objectForKey(KeyValue, field))
                  .as<AttributedString>();
        if (!value || !value->isMutable())
            return;
        if (value->length() > 0) {
            visited = true;
            going = visit(PlacedFieldText {item, field, value});
        }
        if (cursorFieldFlag && isCursorField)
            cursorSeen = true;
    };

    if (!controller.selectedRows().empty()) {
        Columns& columns = controller.columnManager();
        const bool commentsInline
            = controller.documentAttributes()->integerForKey(QStringLiteral("comment.display_mode")) != 0;
        const QStringList identifiers = columns.visibleColumnsIdentifiers();
        for (ControllerItem* item : controller.selectedRows()) {
            if (item->boolForKey(KeyLock, FieldItem))
                continue;
            for (const QString& identifier : identifiers) {
                if (identifier == ColumnSerialNumber)
                    continue;
                if (identifier == ColumnOutline) {
                    offer(item, FieldText);
                    if (going && commentsInline)
                        offer(item, FieldComment);
                } else {
                    offer(item, identifier);
                }
                if (!going)
                    return visited;
            }
        }
        return visited;
    }

    const FieldEditor* editor = controller.outlinerDocument() ? controller.outlinerDocument()->textview() : nullptr;
    cursorFieldFlag = !(editor && editor->editingItem()) && cursorItem && !cursorField.isNull();
    // The items are looked up a few at first (the answer is mostly the first field's), then in
    // growing batches, each batch's ids together as the refill looks up all of them.
    const Ref<Array>& fields = controller.selectedFields();
    const qsizetype count = fields->count();
    qsizetype batch = 16;
    for (qsizetype start = 0; start < count && going; start += batch, batch = std::min<qsizetype>(batch * 4, 4096)) {
        Ref<Array> part = Array::create();
        for (qsizetype i = start; i < std::min(count, start + batch); ++i)
            part->addObject(fields->objectAtIndex(i));
        const std::vector<ControllerItem*> found = itemsWithPointers(controller, *part);
        for (qsizetype i = 0; i < part->count() && going; ++i) {
            const Ref<Dictionary> entry = part->objectAtIndex(i).toDictionary();
            offer(found[std::size_t(i)], entry ? entry->stringForKey(PointerField) : QString());
        }
    }
    if (going && cursorFieldFlag)
        offer(cursorItem, cursorField);
    return visited;
}

bool visitWholeSelectedFieldTexts(ControllerDocument& controller, bool inPlace,
    const std::function<bool(const PlacedFieldText&)>& visit, bool storedForm)
{
    if (!inPlace || controller.textResponderKind() != TextResponderKind::FontConfigurer)
        return false;
    const FontConfigurer* configurer
        = controller.outlinerDocument() ? controller.outlinerDocument()->fontConfigurer() : nullptr;
    if (!configurer || !configurer->needsReloadText())
        return false;
    if (placed_field_walk::quickRoute())
        return visitPlacedFieldTexts(controller, visit, storedForm);
    // What the commands find: the refill's places, the selected text fields refilled.
    const FontConfigurerContents contents = fillFontConfigurerContents(controller, false);
    if (contents.fromColumnTitles || contents.placed.empty())
        return false;
    for (const PlacedFieldText& field : contents.placed)
        if (!visit(field))
            break;
    return true;
}

} // namespace ziv
