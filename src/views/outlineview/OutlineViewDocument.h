// The document window as the outline view sees it: whether its frame is restored, preferences,
// print geometry, keyboard focus and cursor services, the drop state of an item drag, menus, and
// the editing commands that clicks in the view and its header run. The window implements it;
// every answer has a neutral default so a preview or a test implements only what it has.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"
#include "views/outline/OutlineCellController.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QKeyEvent;

namespace ziv {

class ControllerItem;

enum class OutlineMenu { Item, Tab, Window, Column, Connections };

class OutlineViewDocument {
public:
    virtual ~OutlineViewDocument() = default;

    // Before the window frame is restored no layout pass has any effect.
    virtual bool windowFrameInitFlag() const { return true; }
    // A pane drew the document's first rows into its made-up window: work that opening could put
    // off may run now.
    virtual void firstRowsPainted() { }
    // A preference of the snapshot ("global.doubleClickToExpandParent", "global.GuiDelayTime", ...).
    virtual Value preference(const QString& key) const
    {
        (void)key;
        return {};
    }
    virtual bool isDocumentLocked() const { return false; }
    virtual Ref<Dictionary> printOptions() const { return nullptr; }
    // The print manager's left offset of the printed outline cells (0 when nothing is printed).
    virtual double minOffsetToOutline() const { return 0; }
    // Paper width less the left and right margins of the print options.
    virtual double printableWidth() const { return 1.0e9; }

    // The field editor's frame in the pane it sits in (view coordinates); empty when not editing.
    virtual QRectF fieldEditorFrame() const { return {}; }
    virtual void enableKeyboardNavigationIfNeeded() { }
    // A key pressed in a pane that holds the keyboard while no field is edited: the keys that
    // move through the outline run their outline commands, and true comes back; any other key
    // is the pane's own (a default scrolls). Key releases come here too.
    virtual bool performItemLevelKey(QKeyEvent* event)
    {
        (void)event;
        return false;
    }
    virtual void changeMouseCursor() { }
    virtual void validatePanelButtons() { }
    virtual void setMapViewNeedsDisplay() { }
    // Runs the document's queued jobs (scheduled 0.1 seconds after each drawing).
    virtual void processQueuedJobs() { }
    // The editor area's size changed: the rows follow it, all laid out again when `recalculate`.
    virtual void resizeBaseView(bool recalculate) { (void)recalculate; }

    // The drop destination of an item drag: mode 0 none, 1 after, 2 first child, 3 before.
    // The drag state lives with the window (one per document, shared by its panes); none of it
    // is retained.
    int destMode() const { return _destMode; }
    ControllerItem* destItem() const { return _destItem; }
    void setDestMode(int mode) { _destMode = mode; }
    void setDestItem(ControllerItem* item) { _destItem = item; }
    // The item whose row started the item or connection drag under way.
    ControllerItem* draggedItem() const { return _draggedItem; }
    void setDraggedItem(ControllerItem* item) { _draggedItem = item; }
    // The item under the pointer during a connection drag.
    ControllerItem* linkTarget() const { return _linkTarget; }
    void setLinkTarget(ControllerItem* item) { _linkTarget = item; }

    // The date or duration picker over the field editor: its size, and showing it at a screen
    // point filled from the text; its choice replaces the editor's selected text.
    virtual QSizeF pickerSize(PickerKind kind) const
    {
        (void)kind;
        return {};
    }
    virtual void showPicker(PickerKind kind, const QString& value, QPointF screenPoint)
    {
        (void)kind, (void)value, (void)screenPoint;
    }

    // Context menus at a point of the focused pane (or header).
    virtual void popUpMenu(OutlineMenu menu, QPointF point)
    {
        (void)menu;
        (void)point;
    }

    // --- editing commands not routed through the controller's own groups
    // Expands or collapses the items through their undoable "expand" flag, then lays out again.
    virtual void setExpansionState(bool expand, const std::vector<ControllerItem*>& items) = 0;
    virtual void setChecked(bool checked, const std::vector<ControllerItem*>& items) = 0;
    virtual void setInlined(bool folded, const std::vector<ControllerItem*>& items) = 0;
    virtual void setLocked(bool locked, const std::vector<ControllerItem*>& items)
    {
        (void)locked;
        (void)items;
    }
    virtual void setBookmark(
        bool bookmarked, const std::vector<ControllerItem*>& items, const QString& undoKey)
    {
        (void)bookmarked;
        (void)items;
        (void)undoKey;
    }
    virtual void setShowAttributes(bool shown, const std::vector<ControllerItem*>& items)
    {
        (void)shown;
        (void)items;
    }
    // Shows or hides the items' comments ("show" of "_field_comment"), with undo.
    virtual void setNoteShow(bool shown, const std::vector<ControllerItem*>& items, const QString& undoKey)
    {
        (void)shown;
        (void)items;
        (void)undoKey;
    }
    virtual bool isCommentPaneOpened() const { return false; }
    virtual void setCommentPaneOpened(bool opened) { (void)opened; }
    // The stylesheet panel showing the item's stylesheet or its named styles, opened if needed.
    virtual void showItemStylesheet(ControllerItem* item) { (void)item; }
    virtual void showNamedStyles(ControllerItem* item) { (void)item; }
    virtual void toggleShowSpeakersNote() { }
    // Whether the item (no field) has connection ends, whose menu then pops up at the point.
    virtual bool popUpConnectionsOf(ControllerItem* item, QPointF point)
    {
        (void)item;
        (void)point;
        return false;
    }
    // Names the last undo action with a key of "UndoStrings".
    virtual void setActionName(const QString& undoKey) { (void)undoKey; }

    // --- column commands of the header
    virtual void setSelectedColumnAt(QPointF point) = 0;
    virtual void addSelectedColumnAt(QPointF point) = 0;
    virtual void rangeSelectedColumnAt(QPointF point) = 0;
    virtual void deselectAllColumns() = 0;
    virtual void moveColumnWithDict(
        const Ref<Dictionary>& column, const Ref<Dictionary>& destination, bool after)
        = 0;
    // Sets the column's title, with undo.
    virtual void setColumnTitleTo(const Ref<Dictionary>& column, const Value& title)
    {
        (void)column;
        (void)title;
    }
    // Applies the widths and locations of the column manager's resizing array.
    virtual void resizeColumns() = 0;
    virtual void showContextualMenuForColumnAt(QPointF point) { popUpMenu(OutlineMenu::Column, point); }

private:
    int _destMode = 0;
    ControllerItem* _destItem = nullptr;
    ControllerItem* _draggedItem = nullptr;
    ControllerItem* _linkTarget = nullptr;
};

} // namespace ziv
