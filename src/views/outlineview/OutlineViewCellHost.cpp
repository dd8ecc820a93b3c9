/*
 * Answers what the outline cells ask and carries out what their clicks command, by asking the
 * controller, the view, its window or the field editor at the moment of the call. The class itself
 * stores only the two attached pointers, so answers follow the current cursor, editor and pane.
 * Either pointer may be null: until both are attached, questions get an empty or neutral answer
 * and commands do nothing. The editor is reached through the controller's outliner document and
 * the window through the view, and those links are tested too. Drag selection and handles are
 * asked of the pane being drawn, the mouse point and menus of the focused pane.
 */
#include "views/outlineview/OutlineViewCellHost.h"

#include "views/editor/YX_textView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "controller/ControllerDocument.h"
#include "controller/FieldEditor.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/outlineview/YX_baseView.h"
#include "views/text/TextMarkFormats.h"

namespace ziv {

namespace {
// Gives null for a null item and also for an item of another class. Callers either hand that null
// on to the controller or, like setTag, leave the item out.
ControllerItem* asControllerItem(OutlineItem* item)
{
    return dynamic_cast<ControllerItem*>(item);
}
} // namespace

Ref<Dictionary> OutlineViewCellHost::documentAttributes() const
{
    // An empty dictionary stands in before the controller is attached, so that documentTags can
    // look up a key in the result straight away.
    return _controller ? _controller->documentAttributes() : Dictionary::create();
}

Ref<Dictionary> OutlineViewCellHost::printOptions() const
{
    return _view && _view->nsDocument() ? _view->nsDocument()->printOptions() : nullptr;
}

double OutlineViewCellHost::minOffsetToOutline() const
{
    return _view && _view->nsDocument() ? _view->nsDocument()->minOffsetToOutline() : 0;
}

bool OutlineViewCellHost::hasConnections() const
{
    return _controller && !_controller->connectionSerialArray()->isEmpty();
}

int OutlineViewCellHost::connectionTypeForItem(OutlineItem* item, const QString& field) const
{
    return _controller ? _controller->connectionTypeForItem(item, field) : 0;
}

Columns* OutlineViewCellHost::columnManager() const
{
    return _controller ? &_controller->columnManager() : nullptr;
}

double OutlineViewCellHost::frontColumnsWidth() const
{
    return _view ? _view->frontColumnsWidth() : 0;
}

QRectF OutlineViewCellHost::rectForIdentifier(const QString& identifier) const
{
    return _view ? _view->rectForIdentifier(identifier) : OutlineCellHost::rectForIdentifier(identifier);
}

OutlineItem* OutlineViewCellHost::editingItem() const
{
    // The owner can exist without an editor, and the editor can exist while nothing is edited, so
    // null here covers each of these cases.
    ControllerOwner* owner = _controller ? _controller->outlinerDocument() : nullptr;
    FieldEditor* editor = owner ? owner->textview() : nullptr;
    return editor ? editor->editingItem() : nullptr;
}

// Finds the text being typed into this field, which the item itself does not hold until editing
// ends. There are three outcomes: null with drawsNothing false when this field of this item is not
// being edited, null with drawsNothing true when the editor already shows the text in the pane
// being drawn, and otherwise the editor's own text storage, so that another pane showing the same
// row follows the typing.
Ref<AttributedString> OutlineViewCellHost::liveFieldText(OutlineItem* item, const QString& field, bool* drawsNothing) const
{
    *drawsNothing = false;
    ControllerOwner* owner = _controller ? _controller->outlinerDocument() : nullptr;
    // The owner hands out the general FieldEditor, but the parent and note pane tests below need
    // the concrete view. An editor of another class counts as no editor.
    auto* editor = owner ? dynamic_cast<YX_textView*>(owner->textview()) : nullptr;
    // _controller needs no test of its own here: an editor is found only by going through it, and
    // the first condition has already returned when there is none.
    if (!editor || !item || editor->editingItem() != item || _controller->cursoredField() != field)
        return nullptr;
    // The editor shows the text itself where it sits; drawn under it too, the text would be
    // doubled a fraction of a pixel apart and look bold.
    YX_baseView* pane = _view ? _view->drawingBaseView() : nullptr;
    // All three parts matter. An editor sitting in a different pane does not cover the text in
    // this one, and one that is editing in the note pane does not cover the row, so in both cases
    // the live text still has to be drawn.
    if (pane && editor->parentWidget() == pane && !editor->isEditingInNotePane()) {
        *drawsNothing = true;
        return nullptr;
    }
    return editor->textStorage();
}

QRectF OutlineViewCellHost::fieldEditorScreenRect() const
{
    ControllerOwner* owner = _controller ? _controller->outlinerDocument() : nullptr;
    auto* editor = owner ? dynamic_cast<YX_textView*>(owner->textview()) : nullptr;
    if (!editor || !editor->isVisible())
        return {};
    // The widget's own top left corner is mapped to screen coordinates, which pickers and other
    // top-level windows are placed in. A hidden editor was turned away above, since its last
    // position would mean nothing.
    return QRectF(editor->mapToGlobal(QPoint(0, 0)), editor->size());
}

QRectF OutlineViewCellHost::screenFrame() const
{
    ControllerOwner* owner = _controller ? _controller->outlinerDocument() : nullptr;
    auto* editor = owner ? dynamic_cast<YX_textView*>(owner->textview()) : nullptr;
    // The screen holding the editor comes first, so that on a desktop with several screens the
    // answer fits the one being worked on. The primary screen can itself be null, which gives an
    // empty rectangle.
    QScreen* screen = editor && editor->screen() ? editor->screen() : QGuiApplication::primaryScreen();
    return screen ? QRectF(screen->geometry()) : QRectF();
}

QSizeF OutlineViewCellHost::pickerSize(PickerKind kind) const
{
    OutlineViewDocument* window = _view ? _view->nsDocument() : nullptr;
    return window ? window->pickerSize(kind) : QSizeF();
}

void OutlineViewCellHost::showPicker(PickerKind kind, const QString& value, QPointF screenPoint)
{
    if (OutlineViewDocument* window = _view ? _view->nsDocument() : nullptr)
        window->showPicker(kind, value, screenPoint);
}

// The edited field is as tall as the editor showing it: its text is stored only when the editing
// ends, and the rows below must make room for the lines typed meanwhile.
double OutlineViewCellHost::fieldEditorHeight() const
{
    ControllerOwner* owner = _controller ? _controller->outlinerDocument() : nullptr;
    FieldEditor* editor = owner ? owner->textview() : nullptr;
    // Having an editor is not enough: the height counts only while an item is being edited, and 0
    // otherwise asks for no extra room.
    return editor && editor->editingItem() ? editor->frame().height() : 0;
}

QString OutlineViewCellHost::cursoredField() const
{
    return _controller ? _controller->cursoredField() : QString();
}

OutlineItem* OutlineViewCellHost::destItem() const
{
    return _view && _view->nsDocument() ? _view->nsDocument()->destItem() : nullptr;
}

bool OutlineViewCellHost::shouldDrawHandlesAndStatusIndicators() const
{
    YX_baseView* pane = _view ? _view->drawingBaseView() : nullptr;
    return pane && pane->shouldDrawHandlesAndStatusIndicators();
}

QPointF OutlineViewCellHost::onMousePoint() const
{
    YX_baseView* pane = _view ? _view->focusedBaseView() : nullptr;
    // Without a focused pane the answer has negative coordinates. (0, 0) would not do, as it is a
    // real point in the corner of a view and could make something there look hovered.
    return pane ? pane->onMousePoint() : QPointF(-1234, -1234);
}

QRectF OutlineViewCellHost::focusedVisibleRect() const
{
    YX_baseView* pane = _view ? _view->focusedBaseView() : nullptr;
    return pane ? pane->visibleRect() : QRectF();
}

bool OutlineViewCellHost::isSelectingByDragging() const
{
    YX_baseView* pane = _view ? _view->drawingBaseView() : nullptr;
    return pane && pane->isSelectingByDragging();
}

QRectF OutlineViewCellHost::rectForSelectingByDragging() const
{
    YX_baseView* pane = _view ? _view->drawingBaseView() : nullptr;
    return pane ? pane->rectForSelectingByDragging() : QRectF();
}

OutlineItem* OutlineViewCellHost::itemAtCursor() const
{
    return _controller ? _controller->itemAtCursor() : nullptr;
}

OutlineCellController* OutlineViewCellHost::controller() const
{
    // The host is its own click controller, so it returns itself; the cast is needed because this
    // query is const and the commands are not. Null before the controller is attached tells cells
    // that no commands can be run yet.
    return _controller ? const_cast<OutlineViewCellHost*>(this) : nullptr;
}

bool OutlineViewCellHost::shouldDrawIndicatorForComment(OutlineItem* item) const
{
    return _controller && _controller->shouldDrawIndicatorForCommentForItem(static_cast<ControllerItem*>(item));
}

bool OutlineViewCellHost::shouldDrawIndicatorForSpeakersNote(OutlineItem* item) const
{
    return _controller && _controller->shouldDrawIndicatorForSpeakersNoteForItem(static_cast<ControllerItem*>(item));
}

bool OutlineViewCellHost::isDocumentLocked() const
{
    return _view && _view->nsDocument() ? _view->nsDocument()->isDocumentLocked()
                                        : OutlineCellHost::isDocumentLocked();
}

Value OutlineViewCellHost::preference(const QString& key) const
{
    return _view && _view->nsDocument() ? _view->nsDocument()->preference(key)
                                        : OutlineCellHost::preference(key);
}

QList<TextHighlight> OutlineViewCellHost::temporaryHighlights(
    const AttributedString& string, OutlineItem* item, const QString& field, Range range)
{
    if (!_controller)
        return {};
    // The controller fills marks for the given range instead of changing the string, which is
    // const here; the marks are then turned into formats laid over the drawn text.
    TemporaryTextMarks marks;
    _controller->addAttributesToDrawAttributedString(&string, asControllerItem(item), field, marks, range);
    return highlightsForTextMarks(marks);
}

void OutlineViewCellHost::resetCurrentFindTarget()
{
    if (_controller)
        _controller->resetCurrentFindTarget();
}

void OutlineViewCellHost::changeActiveTextTo(OutlineItem* item, const QString& field, bool forceEditText)
{
    if (_controller)
        _controller->changeActiveTextTo(asControllerItem(item), field, forceEditText);
}

void OutlineViewCellHost::reactivatePreviousEditingText()
{
    if (_controller)
        _controller->reactivatePreviousEditingText();
}

QRectF OutlineViewCellHost::fieldEditorFrame() const
{
    return _view && _view->nsDocument() ? _view->nsDocument()->fieldEditorFrame() : QRectF();
}

void OutlineViewCellHost::setFieldEditorSelection(Range range)
{
    ControllerOwner* owner = _controller ? _controller->outlinerDocument() : nullptr;
    if (FieldEditor* editor = owner ? owner->textview() : nullptr)
        editor->setSelectedRangeWithoutScroll(range);
}

void OutlineViewCellHost::setCellObjectWithPointersAndObjects(const Ref<Array>& records)
{
    if (_controller)
        _controller->setCellObjectWithPointersAndObjects(records);
}

std::vector<OutlineItem*> OutlineViewCellHost::selectedItems() const
{
    // The pointers are copied one by one because a vector of ControllerItem pointers does not
    // convert to a vector of OutlineItem pointers, although each element does.
    std::vector<OutlineItem*> items;
    if (_controller)
        for (ControllerItem* item : _controller->selectedItems())
            items.push_back(item);
    return items;
}

void OutlineViewCellHost::setTag(
    const Value& value, const std::vector<OutlineItem*>& items, const QString& field)
{
    if (!_controller)
        return;
    std::vector<ControllerItem*> changed;
    for (OutlineItem* item : items)
        if (ControllerItem* each = asControllerItem(item))
            changed.push_back(each);
    // If no item was of the right class the controller is not called at all, so an empty change
    // never reaches it.
    if (!changed.empty())
        _controller->setTag(value, changed, field);
}

// Builds the menu, waits for a choice and returns the tag of the chosen entry, or nullopt when the
// menu is dismissed. A tag of 0 is therefore still a choice, distinct from none.
std::optional<int> OutlineViewCellHost::popUpFieldMenu(const QList<FieldMenuEntry>& entries)
{
    YX_baseView* pane = _view ? _view->focusedBaseView() : nullptr;
    QMenu menu(pane);
    menu.setTitle(QStringLiteral("popup"));
    for (const FieldMenuEntry& entry : entries) {
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.title);
        action->setData(entry.tag);
        // A check mark shows only on a checkable action, so both properties follow the same flag
        // and unchecked entries remain plain ones.
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        // Starting from the action's own font keeps its family and style and changes only the
        // size, which Qt requires to be above zero.
        QFont font = action->font();
        font.setPointSizeF(entry.fontSize);
        action->setFont(font);
    }
    // exec blocks until the menu closes. The chosen action belongs to the menu, which is destroyed
    // on return, so the tag is read out as a plain int first.
    const QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return std::nullopt;
    return chosen->data().toInt();
}

void OutlineViewCellHost::followLink(const Value& link, qsizetype index)
{
    ControllerOwner* owner = _controller ? _controller->outlinerDocument() : nullptr;
    if (auto* editor = owner ? dynamic_cast<YX_textView*>(owner->textview()) : nullptr)
        editor->clickedOnLink(link, index);
}

Ref<Array> OutlineViewCellHost::documentTags() const
{
    Ref<Array> tags = documentAttributes()->objectForKey(QStringLiteral("document.tags")).toArray();
    return tags ? tags : Array::create();
}

bool OutlineViewCellHost::isFieldSelected(const QString& field, OutlineItem* item) const
{
    return _controller && _controller->isFieldSelected(field, asControllerItem(item));
}

QRectF OutlineViewCellHost::rectForField(const QString& field, OutlineItem* item) const
{
    return _controller ? _controller->rectForField(field, asControllerItem(item)) : QRectF();
}

void OutlineViewCellHost::setActionName(const QString& undoKey)
{
    if (_view && _view->nsDocument())
        _view->nsDocument()->setActionName(undoKey);
}

void OutlineViewCellHost::redisplayAfterClick()
{
    if (_view)
        _view->updateDrawingArea();
    if (_view && _view->nsDocument())
        _view->nsDocument()->validatePanelButtons();
}

} // namespace ziv
