// The editing controller's commands that a click in a field of an item runs, and the window
// services around them (field editor, pickers, pop-up menus, links). The controller or the window
// implements it; the cell's click handling is tested with a fake.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Value.h"

#include <QList>
#include <QRectF>
#include <QUrl>

#include <optional>
#include <vector>

namespace ziv {

class OutlineItem;

// One entry of a field's pop-up menu: tag -1 is "None", a separator has no title.
struct FieldMenuEntry {
    QString title;
    int tag = -1;
    bool checked = false;
    bool separator = false;
    double fontSize = 12;
};

enum class PickerKind { Date, Duration };

class OutlineCellController {
public:
    virtual ~OutlineCellController() = default;

    virtual void resetCurrentFindTarget() = 0;
    // Stores the current edit, moves the cursor to the field and starts editing it (refused for
    // fields that are no editable text, locked items among them).
    virtual void changeActiveTextTo(OutlineItem* item, const QString& field, bool forceEditText) = 0;
    virtual void reactivatePreviousEditingText() = 0;

    // The field editor: its frame in pane coordinates, the caret index nearest a point in its own
    // coordinates, its text length, and its selection.
    virtual QRectF fieldEditorFrame() const = 0;
    virtual int fieldEditorIndexAtPoint(QPointF point) const = 0;
    virtual int fieldEditorTextLength() const = 0;
    virtual void setFieldEditorSelection(Range range) = 0;
    // The field editor's rectangle on the screen, the screen's frame, and a picker's size.
    virtual QRectF fieldEditorScreenRect() const = 0;
    virtual QRectF screenFrame() const = 0;
    virtual QSizeF pickerSize(PickerKind kind) const = 0;
    // Shows the picker at the screen point, filled from the text; its choice replaces the field
    // editor's selected text and ends editing.
    virtual void showPicker(PickerKind kind, const QString& value, QPointF screenPoint) = 0;

    // Replaces field dictionaries with undo ({"ID", "field", "object"} records); the controller
    // marks the items modified inside the same undoable change.
    virtual void setCellObjectWithPointersAndObjects(const Ref<Array>& records) = 0;
    // Sets (nil clears) a pop-up or named-style value of the field on the items, with undo.
    virtual void setTag(const Value& value, const std::vector<OutlineItem*>& items, const QString& field) = 0;
    virtual std::vector<OutlineItem*> selectedItems() const = 0;
    // The document's named styles ("document.tags"), each with "name".
    virtual Ref<Array> documentTags() const = 0;
    virtual bool isFieldSelected(const QString& field, OutlineItem* item) const = 0;
    // The field's rectangle in the focused pane.
    virtual QRectF rectForField(const QString& field, OutlineItem* item) const = 0;
    // Shows the menu at the mouse and answers the chosen entry's tag, none when closed without one.
    virtual std::optional<int> popUpFieldMenu(const QList<FieldMenuEntry>& entries) = 0;
    // Names the undo action by its key in "UndoStrings".
    virtual void setActionName(const QString& undoKey) = 0;
    // Redraws the panes and schedules the refresh of the panels' buttons.
    virtual void redisplayAfterClick() = 0;

    // Follows a link clicked in a locked field, the stored value at that index as it is, exactly
    // as the field editor follows one clicked in its text.
    virtual void followLink(const Value& link, qsizetype index) = 0;
};

} // namespace ziv
