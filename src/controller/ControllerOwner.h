// The owner of an editing controller as the controller sees it: the document window (or the
// stylesheet-set editor's preview), which supplies the undo manager, the field editor, the editor
// panes and the window services the commands ask for. Every service has a harmless default, so
// a preview or a test owner implements only what it has.
#pragma once

#include "controller/FieldEditor.h"
#include "controller/OutlineLayout.h"
#include "controller/StyleExtrasServices.h"
#include "controller/StylingServices.h"
#include "platform/values/Value.h"

#include <QString>

#include <vector>

namespace ziv {

class ControllerItem;
class UndoManager;

// The hidden text view that holds the texts of the selected fields and takes the keys while no
// field is edited (the font-configuration text view).
class FontConfigurer {
public:
    virtual ~FontConfigurer() = default;
    // Refill from the selection the next time it is used.
    virtual void setNeedsReloadText(bool value) = 0;
    // Reactivate the field editor after the next key, once a held key stops repeating.
    virtual void setNeedsReactivateTextView() = 0;
    virtual bool needsReactivateTextView() const { return false; }
};

class ControllerOwner {
public:
    virtual ~ControllerOwner() = default;

    // Where every registration of the controller goes; null registers nothing.
    virtual UndoManager* undoManager() const = 0;
    // The object per-document notifications carry (the owning document).
    virtual Value notificationObject() const { return Value::pointer(this); }
    virtual QString documentFileName() const { return QString(); }
    // "document.is_locked".
    virtual bool isDocumentLocked() const { return false; }

    // Views and editors; null (empty) when the owner has none.
    virtual FieldEditor* textview() const { return nullptr; }
    virtual FontConfigurer* fontConfigurer() const { return nullptr; }
    virtual OutlineLayout* outlineLayout() const { return nullptr; }
    virtual std::vector<DrawingView*> drawingBaseViews() const { return {}; }
    virtual DrawingView* focusedBaseView() const { return nullptr; }

    // Window flushing, suspended around commands and resumed only by who suspended it.
    virtual bool isFlushWindowDisabled() const { return false; }
    virtual void disableFlushWindow() { }
    virtual void enableFlushWindow() { }

    // Keyboard focus back to a view that takes typing, unless the field editor or a pane has it.
    virtual void enableKeyboardNavigationIfNeeded() { }
    // Makes the font-configuration text view the window's first responder.
    virtual void makeFontConfigurerFirstResponder() { }
    // Schedules a re-validation of the palettes' buttons.
    virtual void validatePanelButtons() { }
    // Marks the split view of the editor panes for redisplay.
    virtual void setBaseSplitViewNeedsDisplay() { }
    virtual void setMapViewNeedsDisplay() { }
    virtual void beep() { }

    // The shared progress panel: a message ("Updating Statistics") and a rate from 0 to 1; the
    // panel shows itself once work has run for a while.
    virtual void setProgressMessage(const QString& message) { (void)message; }
    virtual void setProgressRate(double rate) { (void)rate; }
    virtual void hideProgress() { }

    // Whether the current event (a press) lies inside the comment pane's visible rectangle.
    virtual bool isCurrentEventInNoteView() const { return false; }

    // Layout of the current view mode: only the changed items or all; rebuilding the displayed
    // items when asked.
    virtual void recalculateOutlineLayoutOnlyForChangedItems(bool onlyChanged, bool reconstructDisplayedItems)
    {
        (void)onlyChanged;
        (void)reconstructDisplayedItems;
    }
    virtual void recalculateOutlineLayoutWithItems(const std::vector<ControllerItem*>& items) { (void)items; }
    virtual void updateDrawingArea() { }
    virtual void updateSplitViewsSizes() { }

    // The panels, window services, column header and menus the style and column commands use.
    virtual StylingServices* stylingServices() const { return nullptr; }
    // The stylesheet library, named-style menus, line and box styles and the sort sheet.
    virtual StyleExtrasServices* styleExtrasServices() const { return nullptr; }
};

} // namespace ziv
