// A click in a field of the item (caret, pickers, value pop-ups, "bool" toggles, links of locked
// items), the choice from a value pop-up, and the cursor over a field.
#include "views/outline/OutlineViewItemCell.h"

#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/services/StringTables.h"
#include "views/outline/FieldValues.h"
#include "views/outline/OutlineCellController.h"
#include "views/outline/OutlineCellHost.h"
#include "views/text/TextGeometryManager.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace ziv {

namespace {

const QString KeyEditable = QStringLiteral("editable");
const QString KeyIdentifier = QStringLiteral("identifier");
const QString KeyLocation = QStringLiteral("location");
const QString KeyWidth = QStringLiteral("width");

// Reads a value as plain text whether it is stored as styled text or as a string. Any other kind,
// nil included, gives a null string, so callers need only test isEmpty().
QString valueString(ControllerItem* item, const QString& field)
{
    const Value value = item->objectForKey(KeyValue, field);
    if (auto text = value.as<AttributedString>())
        return text->string();
    return value.isString() ? value.toString() : QString();
}

} // namespace

// Sorts a link by its scheme and, for files, by suffix; nothing is opened here. An empty text or a
// scheme not listed, such as ftp, gives a default LinkDecision.
LinkDecision linkDecisionForLink(const Value& link)
{
    QString text = link.isString() ? link.toString() : link.description();
    // An address made from text has even its scheme separator escaped: every escape is removed
    // first, and the address escaped again only where it must be.
    text = QUrl::fromPercentEncoding(text.trimmed().toUtf8());
    if (text.isEmpty())
        return {};
    QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto"))
        return {LinkAction::OpenInBrowser, url, QString()};
    // Only file addresses and absolute paths get past this step. A relative path such as
    // notes/a.txt has neither a scheme nor a leading slash and ends with the default result.
    QString path;
    if (scheme == QLatin1String("file"))
        path = url.toLocalFile();
    else if (scheme.isEmpty() && text.startsWith(QLatin1Char('/')))
        path = text;
    else
        return {};
    // Compared in lower case, so Plan.ZIV2 is opened as a document too. A path with another
    // suffix, or with none, is revealed instead.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("ziv2") || suffix == QLatin1String("qur1"))
        return {LinkAction::OpenDocument, url, path};
    return {LinkAction::RevealInFileManager, url, path};
}

// Puts the panel 8 above the editor, or at the editor's bottom edge when less than 40 would be
// left above the panel. An editor at y 200 and a panel 180 high give 12; 12 - 40 lies above a
// screen top of 0, so the panel goes below.
QPointF pickerOrigin(const QRectF& editor, QSizeF panel, const QRectF& screen)
{
    // Screen coordinates grow downwards: "above" the editor is a smaller y.
    QPointF q(editor.x(), editor.y() - 8 - panel.height());
    if (q.y() - 40 < screen.top())
        q.setY(editor.bottom());
    // A panel that would cross the right edge is pulled in with a margin of 32: on a screen ending
    // at 1000, a panel 300 wide moves to x 668.
    if (q.x() + panel.width() > screen.right())
        q.setX(screen.right() - panel.width() - 32);
    return q;
}

// The area in which a click toggles a "bool" field, in the coordinates of the point given to
// clickField. A click elsewhere in the field only makes it the active text.
QRectF OutlineViewItemCell::boolSquare(const QString& field, const Ref<Dictionary>& columnDict) const
{
    const double T = _metrics->tabSize;
    QRectF r;
    if (columnDict && columnDict->stringForKey(KeyIdentifier) == ColumnOutline) {
        const QRectF& frame = field == FieldText ? measured().textFrame : measured().commentFrame;
        r = QRectF(frame.x() + (frame.width() - T) * 0.5, _metrics->spaceBefore + 0.2 * T, 0.6 * T, 0.6 * T);
    } else {
        const double width = columnDict ? columnDict->doubleForKey(KeyWidth) : 0;
        // Outside the outline column the area is the centred checkbox with 4 of slack on each
        // side: in a column 100 wide with a tab of 20, the box spans 40 to 60 and the area 36 to
        // 64.
        r = QRectF((width - T) * 0.5 - 4, _metrics->spaceBefore - 4, T + 8, T + 8);
    }
    // The origin is rounded down and the size up, and mouseCursorForField rounds its own square
    // the same way, so the pointing hand and the toggle go together.
    return QRectF(std::floor(r.x()), std::floor(r.y()), std::ceil(r.width()), std::ceil(r.height()));
}

// Works through exclusive cases, each ending in a return: a pop-up still open, a picker, editing,
// a value pop-up, a toggle. The field's type and the Alt key choose among them. A type that fits
// none of them only resets the find target.
void OutlineViewItemCell::clickField(
    const QString& f, QPointF p, const Ref<Dictionary>& c, Qt::KeyboardModifiers modifiers)
{
    ControllerItem* item = _theItem;
    OutlineCellController* controller = _theDocument ? _theDocument->controller() : nullptr;
    // The click that follows a pop-up closed without a choice does nothing else.
    if (isPopupOpen()) {
        measuredRow().clickedCellIdentifier.clear();
        return;
    }
    if (f.isNull() || !item || !controller)
        return;
    controller->resetCurrentFindTarget();
    const QString t = fieldTypeOf(item, f);
    const bool option = modifiers & Qt::AltModifier;
    const bool editable = c && c->boolForKey(KeyEditable);
    const bool locked = item->boolForKey(KeyLock, FieldItem);
    const bool timed = t == QLatin1String("date") || t == QLatin1String("duration");
    const bool valued = timed || t == QLatin1String("number");

    // The picker needs an editable column as well as Alt. Without one, the same Alt click falls
    // through to the editing case below, which takes dates and durations with or without Alt.
    if (timed && editable && option) {
        // 4. Picker over the field editor.
        const Ref<AttributedString> string = item->attributedStringForIdentifier(f);
        const QString value = string ? string->string() : QString();
        // The field must become the active text before the picker is shown, since the picker's
        // place comes from the field editor's rectangle. The whole value is selected.
        controller->changeActiveTextTo(item, f, false);
        controller->setFieldEditorSelection({0, value.size()});
        const PickerKind kind = t == QLatin1String("duration") ? PickerKind::Duration : PickerKind::Date;
        controller->showPicker(kind, value,
            pickerOrigin(controller->fieldEditorScreenRect(), controller->pickerSize(kind),
                controller->screenFrame()));
        return;
    }
    const bool popup = t == QLatin1String("button") || (t == QLatin1String("text") && f == ColumnTag);
    // The conditions add up to three groups: text outside the tag column without Alt, text and
    // buttons with Alt, and numbers, dates and durations either way. Alt is thus the way to edit a
    // tag or button field as text, where a plain click opens its pop-up.
    if ((t == QLatin1String("text") && f != ColumnTag && !option) || (valued && !option)
        || (option && (t == QLatin1String("text") || t == QLatin1String("button"))) || (valued && option)) {
        // 5. Editing.
        const bool force = option && (t == QLatin1String("text") || t == QLatin1String("button"));
        controller->changeActiveTextTo(item, f, force);
        if (!locked) {
            // Only a text field places the caret by the click. Numbers, dates, durations and
            // buttons start at index 0.
            int index = 0;
            if (t == QLatin1String("text")) {
                const QRectF editor = controller->fieldEditorFrame();
                const double location = c ? c->doubleForKey(KeyLocation) : 0;
                // Adds the column's location and the item's y to the click, then takes off the
                // editor's origin: a click at x 30 in a column at 200, with the editor at 205,
                // falls at 25 in the editor.
                const QPointF inEditor(p.x() + location - editor.x(), p.y() + itemFrame().y() - editor.y());
                // The clamp keeps the caret inside the text even if the lookup answers with an
                // index before the start or past the end.
                index = std::clamp(
                    controller->fieldEditorIndexAtPoint(inEditor), 0, controller->fieldEditorTextLength());
            }
            controller->setFieldEditorSelection({index, 0});
        } else if (Ref<AttributedString> string = item->attributedStringForIdentifier(f);
                   string && string->length() > 0) {
            // A locked item follows a link under the click, in the text's own coordinates.
            QSizeF size;
            QPointF origin;
            if (f == FieldText || f == FieldComment) {
                const QRectF& frame = f == FieldText ? measured().textFrame : measured().commentFrame;
                size = frame.size();
                origin = frame.topLeft();
            } else {
                // Fields other than text and comment have no measured frame here, so their text
                // box is the column's width by the item's height, starting spaceBefore down.
                size = QSizeF(c ? c->doubleForKey(KeyWidth) : 0, _itemFrame.height());
                origin = QPointF(0, _metrics->spaceBefore);
            }
            const int index
                = TextGeometryManagerCluster::sharedTextGeometryManagerCluster().cursorLocWithString(
                    string.get(), size, p - origin, item->boolForKey(KeyHyphenation, f));
            // Handed over as stored: the follower reads a relative path against the document's
            // folder, which a link decided here had lost.
            if (index >= 0 && index < string->length())
                if (const Value link = string->attributeAtIndex(LinkAttributeName, index); !link.isNil())
                    controller->followLink(link, index);
        }
        controller->resetCurrentFindTarget();
        controller->redisplayAfterClick();
        controller->setActionName(QStringLiteral("Edit Field"));
        return;
    }
    if (popup && !option) {
        // 6. Value pop-up; a locked item's value stays as it is.
        if (_theDocument->isDocumentLocked() || locked)
            return;
        Measured& row = measuredRow();
        // The choices are kept in the row's record because setPopupItem looks the chosen one up
        // there by its index.
        row.cellPopupItems = Array::create();
        row.allowMultipleSelection = false;
        if (t == QLatin1String("button")) {
            const Ref<Dictionary> rule = fieldTypeRule(item, f);
            const Ref<Dictionary> properties
                = rule ? rule->dictionaryForKey(QStringLiteral("properties")) : nullptr;
            // A missing or empty list leaves the empty array made above, and the menu then offers
            // None alone.
            if (Ref<Array> list = properties ? properties->arrayForKey(QStringLiteral("list")) : nullptr;
                list && list->count() > 0) {
                row.cellPopupItems = list;
                row.allowMultipleSelection
                    = properties->boolForKey(QStringLiteral("allow multiple selection"));
            }
        } else if (Ref<Array> tags = controller->documentTags()) {
            // An entry that is no dictionary is skipped, so a menu index counts within
            // cellPopupItems and not within the document's tags.
            for (const Value& tag : *tags)
                if (Ref<Dictionary> entry = tag.toDictionary())
                    row.cellPopupItems->addObject(entry->objectForKey(QStringLiteral("name")));
            row.allowMultipleSelection = true;
        }
        // A field can hold several choices, one to a line: "Red" and "Blue" on two lines tick both
        // entries.
        const QStringList current = valueString(item, f).split(QLatin1Char('\n'));
        QList<FieldMenuEntry> entries;
        // None has the tag -1, which lies outside the list and makes setPopupItem pass an empty
        // value.
        entries.append({localizedString(QStringLiteral("GUIStrings"), QStringLiteral("None")), -1,
            valueString(item, f).isEmpty(), false, 12});
        entries.append({QString(), 0, false, true, 9});
        // Entries without a title are left out of the menu, but the others keep their index in
        // cellPopupItems as tag: in A, empty, B, the entry B still has tag 2.
        for (qsizetype i = 0; i < row.cellPopupItems->count(); ++i) {
            const Value value = row.cellPopupItems->objectAtIndex(i);
            const QString title
                = value.as<AttributedString>() ? value.as<AttributedString>()->string() : value.toString();
            if (title.isEmpty())
                continue;
            entries.append({title, int(i), current.contains(title), false, 12});
        }
        // Both are stored before the menu runs, since setPopupItem reads them to know what to
        // change.
        row.clickedItem = item;
        row.clickedCellIdentifier = f;
        // Once the menu has returned, row is not used again here: the record is reached through
        // _measured, and only if there still is one.
        const std::optional<int> chosen = controller->popUpFieldMenu(entries);
        if (chosen) {
            setPopupItem(*chosen);
        } else if (_measured) {
            // The menu has taken the gesture that closed it: left open, the row took the user's
            // next click for that gesture and dropped it.
            _measured->cellPopupItems = nullptr;
            _measured->clickedCellIdentifier.clear();
        }
        controller->reactivatePreviousEditingText();
        return;
    }
    if (t == QLatin1String("bool")) {
        // 7. Toggle; a locked item keeps its value.
        if (_theDocument->isDocumentLocked() || locked)
            return;
        if (!boolSquare(f, c).contains(p)) {
            controller->changeActiveTextTo(item, f, false);
            return;
        }
        // Anything but the exact text "true" counts as off, so an empty field turns on at the
        // first click.
        const bool on = valueString(item, f) != QLatin1String("true");
        // Works on a copy, which keeps the field's other keys and leaves the item's own dictionary
        // alone until the controller applies the change.
        Ref<Dictionary> object = item->itemRawDictionary()->dictionaryForKey(f);
        object = object ? object->mutableCopy() : Dictionary::create();
        object->setObject(
            Value(AttributedString::create(
                on ? QStringLiteral("true") : QStringLiteral("false"), item->textAttributesForField(f))),
            KeyValue);
        // The record tells the controller where to write and what: the item's pointer, the field's
        // name, and the field's new dictionary under "object".
        Ref<Dictionary> record = item->pointerDictionary()->mutableCopy();
        record->setObject(Value(f), PointerField);
        record->setObject(Value(object), QStringLiteral("object"));
        // The controller marks the item modified inside this undoable change; a click that changes
        // nothing leaves the modification date alone.
        controller->setCellObjectWithPointersAndObjects(Array::create({Value(record)}));
        controller->setActionName(on ? QStringLiteral("Check") : QStringLiteral("Uncheck"));
        controller->redisplayAfterClick();
    }
}

// Applies the choice to the selected unlocked items and the clicked one, then clears the pop-up's
// state. A tag outside the list, such as the -1 of None, leaves the value empty, and setTag is
// called with that.
void OutlineViewItemCell::setPopupItem(int tag)
{
    OutlineCellController* controller = _theDocument ? _theDocument->controller() : nullptr;
    if (!controller || !isPopupOpen()) {
        // Tests _measured first, so that a row without a record does not get one merely to have it
        // cleared.
        if (_measured) {
            _measured->cellPopupItems = nullptr;
            _measured->clickedCellIdentifier.clear();
        }
        return;
    }
    Measured& row = measuredRow();
    Value value;
    if (tag >= 0 && row.cellPopupItems && tag < row.cellPopupItems->count())
        value = row.cellPopupItems->objectAtIndex(tag);
    // Locked items keep their values.
    std::vector<OutlineItem*> items;
    for (OutlineItem* selected : controller->selectedItems())
        if (selected && !selected->boolForKey(KeyLock, FieldItem))
            items.push_back(selected);
    // The clicked item need not be part of the selection. The search keeps it from being listed
    // twice when it is, and the lock applies to it as well.
    if (row.clickedItem && std::find(items.begin(), items.end(), row.clickedItem) == items.end()
        && !row.clickedItem->boolForKey(KeyLock, FieldItem))
        items.push_back(row.clickedItem);
    if (!items.empty())
        controller->setTag(value, items, row.clickedCellIdentifier);
    // Cleared last, because setTag still takes the identifier from the row.
    row.cellPopupItems = nullptr;
    row.clickedCellIdentifier.clear();
}

// The first match decides: connection corner, button, "bool" square, then the text caret of an
// unlocked item. What remains, a locked item or a press of the command key, shows whether a click
// would select or deselect.
CellCursor OutlineViewItemCell::mouseCursorForField(
    const QString& f, QPointF p, Qt::KeyboardModifiers modifiers) const
{
    ControllerItem* item = _theItem;
    OutlineCellController* controller = _theDocument ? _theDocument->controller() : nullptr;
    if (!item)
        return CellCursor::Arrow;
    const double T = _metrics->tabSize;
    // Qt reports the Command key as ControlModifier on macOS.
    const bool command = modifiers & Qt::ControlModifier;
    const bool locked = item->boolForKey(KeyLock, FieldItem);
    if (!command) {
        double fx = 0, fw = 0;
        if (controller) {
            const QRectF field = controller->rectForField(f, item);
            QRectF column;
            if (Columns* columns = _theDocument->columnManager())
                if (Ref<Dictionary> dictionary = columns->columnsDictionaryForField(f))
                    column = _theDocument->rectForIdentifier(dictionary->stringForKey(KeyIdentifier));
            // The field's offset within its column. With no column entry found, column stays at 0
            // and the offset equals the field's own x.
            fx = field.x() - column.x();
            fw = field.width();
        }
        const QString t = fieldTypeOf(item, f);
        if (QRectF(fx, _metrics->spaceBefore, 4, 4).contains(p) && _theDocument->connectionTypeForItem(item, f) != 0)
            return CellCursor::Link;
        if (t == QLatin1String("button"))
            return CellCursor::Popup;
        if (t == QLatin1String("bool")) {
            // The same area as in boolSquare for the columns outside the outline, moved by fx.
            const QRectF square(std::floor(fx - 4 + (fw - T) * 0.5), std::floor(_metrics->spaceBefore - 4),
                std::ceil(T + 8), std::ceil(T + 8));
            return square.contains(p) ? CellCursor::PointingHand : CellCursor::Rev;
        }
        if (!locked)
            return CellCursor::IBeam;
    }
    return controller && controller->isFieldSelected(f, item) ? CellCursor::Deselect : CellCursor::Select;
}

} // namespace ziv
