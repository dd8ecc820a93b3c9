// Document attributes changed as user actions, and the switches of the display that live in the
// attributes: the root row, the status indicators and the window's opacity.
#include "controller/ControllerDocument.h"

#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/text/Color.h"

#include <functional>

namespace ziv {

namespace {
// Changes values in the document's attributes and brings the window, the layout and the open edit
// into line with them. The general setter and the setters of the two switches read the old value,
// register an undo that calls the same setter with it, and only then store the new one, so running
// an undo registers its own inverse. The toggles work out the new state, call the setter and then
// name the action. Window opacity is stored and applied without an undo entry. Each change made
// through the general setter also works out afresh, from the background or row colours, whether
// the window is opaque.
const QString kShowRootItem = QStringLiteral("document.show_root_item");
const QString kShowStatusIndicators = QStringLiteral("document.show_status_indicators");
const QString kWindowOpacity = QStringLiteral("window.opacity");
const QString kUseAlternatingRowColors = QStringLiteral("document.use_alternating_row_colors");
const QString kAlternatingRowColor1 = QStringLiteral("document.alternating_row_color_1");
const QString kAlternatingRowColor2 = QStringLiteral("document.alternating_row_color_2");
const QString kDocumentBackgroundColor = QStringLiteral("document.background_color");

// A value that is absent or not a Color counts as opaque. The comparison is made in float, so an
// alpha close enough to 1 to round to 1.0f is opaque too.
bool isTranslucent(const Value& value)
{
    Ref<Color> color = value.as<Color>();
    return color && float(color->alphaComponent()) < 1.0f;
}
} // namespace

void ControllerDocument::setDocumentAttribute(const Value& value, const QString& key, const QString& undoString)
{
    if (key.isEmpty())
        return;
    Outline& register_ = outline();
    // Switching encryption or compression touches the whole document, so all items are marked as
    // modified, unless the modified count already equals the item count.
    if ((key == QStringLiteral("document.use_encryption") || key == QStringLiteral("document.use_compression"))
        && register_.modifiedItems()->count() != register_.count())
        register_.markAllItemsAsModified();
    // An open edit is ended while the document still counts as unlocked; the attribute is stored
    // further down.
    if (key == QStringLiteral("document.is_locked") && value.toBool())
        if (ControllerItem* edited = editingItem())
            setEditing(false, edited->pointerDictionary());
    // The old value has to be read before setObject replaces it. The undo holds it by value
    // together with the key and the action name, so undo and redo show the same name.
    const Value previous = documentAttributes()->objectForKey(key);
    registerUndo([this, previous, key, undoString] { setDocumentAttribute(previous, key, undoString); });
    documentAttributes()->setObject(value, key);
    if (UndoManager* manager = undoManager())
        manager->setActionName(undoString);
    postNotification(QStringLiteral("ZiV window change"));
    if (StylingServices* services = stylingServices()) {
        const bool opaque = !isTranslucentBackgroundColor();
        // The shadow is recalculated only when opacity really flips: going from one opaque colour
        // to another leaves the window alone.
        if (services->isWindowOpaque() != opaque) {
            services->setNeedsRecalculateShadow(true);
            services->setWindowOpaque(opaque);
            services->setNeedsRecalculateShadow(false);
        }
    }
    if (_outliner_document) {
        _outliner_document->setBaseSplitViewNeedsDisplay();
        _outliner_document->enableKeyboardNavigationIfNeeded();
    }
}

Ref<Array> ControllerDocument::alternatingRowColors() const
{
    StylingServices* services = stylingServices();
    Ref<Array> defaults = services ? services->defaultAlternatingRowColors() : nullptr;
    // Works on a copy, so the document's own colours never end up in the services' default array.
    // Padding with white guarantees two entries, which makes the replacements at index 0 and 1
    // valid even without services.
    Ref<Array> colors = defaults ? defaults->mutableCopy() : Array::create();
    while (colors->count() < 2)
        colors->addObject(Color::whiteColor());
    if (Value first = documentAttributes()->objectForKey(kAlternatingRowColor1); first.as<Color>())
        colors->replaceObjectAtIndex(0, first);
    if (Value second = documentAttributes()->objectForKey(kAlternatingRowColor2); second.as<Color>())
        colors->replaceObjectAtIndex(1, second);
    return colors;
}

bool ControllerDocument::isTranslucentBackgroundColor() const
{
    const Ref<Dictionary>& attributes = documentAttributes();
    if (!attributes || attributes->isEmpty())
        return false;
    // With alternating rows the plain background colour is ignored, and the first entry that is a
    // Color decides alone. With alphas of 0.5 and 1.0 the answer is true from the first; the
    // second is consulted only if the first is no Color.
    if (attributes->objectForKey(kUseAlternatingRowColors).toBool()) {
        Ref<Array> colors = alternatingRowColors();
        if (colors->count() > 0 && colors->objectAtIndex(0).as<Color>())
            return isTranslucent(colors->objectAtIndex(0));
        if (colors->count() > 1 && colors->objectAtIndex(1).as<Color>())
            return isTranslucent(colors->objectAtIndex(1));
        return false;
    }
    return isTranslucent(attributes->objectForKey(kDocumentBackgroundColor));
}

void ControllerDocument::toggleRootItemShown()
{
    // Taken before anything changes, because ending the edit and laying out again can alter what
    // these calls return.
    ControllerItem* edited = editingItem();
    ControllerItem* cursored = itemAtCursor();
    ControllerItem* top = rootItem();
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    const bool show = !documentAttributes()->objectForKey(kShowRootItem).toBool();
    if (edited) {
        setEditing(false, edited->pointerDictionary());
        setRootItemShow(show);
        // An edit in another item is reopened there with the text selection stored for the
        // cursored field. An edit in the top item moves to its first child, or stays closed if
        // there is none.
        if (edited != top) {
            setEditing(true, edited->pointerDictionary());
            if (FieldEditor* editor = textview(); editor && editor->editingItem()) {
                std::vector<Range> ranges;
                if (Ref<Array> stored = edited->selectedRangesForIdentifier(_cursoredField))
                    for (const Value& range : *stored)
                        ranges.push_back(range.toRange());
                if (!ranges.empty())
                    editor->setSelectedRanges(ranges);
            }
        } else if (OutlineItem* child = top->child()) {
            setEditing(true, child->pointerDictionary());
        }
    } else {
        setRootItemShow(show);
    }
    // The cursor leaves the top item in the same way; with no child it is cleared.
    if (cursored && cursored == top) {
        OutlineItem* child = top->child();
        setCursoredItemPointer(child ? child->pointerDictionary() : nullptr, false);
    }
    // Selected entries that are no longer displayed are dropped. Comparing counts is enough to
    // notice this, and an unchanged selection adds no undo step.
    if (!_selectedFields->isEmpty()) {
        Ref<Array> displayed = displayedSelectedObjects();
        if (displayed->count() != _selectedFields->count())
            setSelectedObjectsWithUndo(displayed);
    }
    enableFlushWindowIf(flushDisabledHere);
    setUndoActionName(show ? QStringLiteral("Show Root Item") : QStringLiteral("Hide Root Item"));
}

namespace {
// Undo puts back the stored value itself, absent included, not a BOOL read from it.
void storeSwitch(ControllerDocument& controller, const Value& value, const QString& key,
    const std::function<void(const Value&)>& again, const std::function<void(std::function<void()>)>& registerUndo)
{
    // Read before the store below. The undo calls the setter again rather than writing the
    // attribute, so the layout work after the store is repeated on undo and redo.
    const Value previous = controller.documentAttributes()->objectForKey(key);
    registerUndo([again, previous] { again(previous); });
    controller.documentAttributes()->setObject(value, key);
}
} // namespace

void ControllerDocument::setRootItemShow(bool show)
{
    setRootItemShowValue(show);
}

void ControllerDocument::setRootItemShowValue(const Value& show)
{
    storeSwitch(*this, show, kShowRootItem, [this](const Value& v) { setRootItemShowValue(v); },
        [this](std::function<void()> f) { registerUndo(std::move(f)); });
    if (_outliner_document) {
        // Each view's list of on-screen items is emptied before the new layout, so none keeps
        // entries from the layout with the other root state.
        for (DrawingView* view : _outliner_document->drawingBaseViews())
            view->onScreenItems().clear();
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, true);
    }
}

void ControllerDocument::toggleStatusIndicatorsShown()
{
    const bool show = !documentAttributes()->objectForKey(kShowStatusIndicators).toBool();
    setStatusIndicatorsShow(show);
    setUndoActionName(show ? QStringLiteral("Show Status Indicators") : QStringLiteral("Hide Status Indicators"));
}

void ControllerDocument::setStatusIndicatorsShow(bool show)
{
    setStatusIndicatorsShowValue(show);
}

void ControllerDocument::setStatusIndicatorsShowValue(const Value& show)
{
    storeSwitch(*this, show, kShowStatusIndicators, [this](const Value& v) { setStatusIndicatorsShowValue(v); },
        [this](std::function<void()> f) { registerUndo(std::move(f)); });
    if (_outliner_document) {
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, true);
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
}

void ControllerDocument::setWindowOpacity(double opacity)
{
    // Stored even when there are no styling services to apply it to. The value is not limited to a
    // range here.
    documentAttributes()->setObject(opacity, kWindowOpacity);
    if (StylingServices* services = stylingServices())
        services->setWindowAlphaValue(opacity);
}

} // namespace ziv
