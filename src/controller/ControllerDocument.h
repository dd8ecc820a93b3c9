// The per-document editing controller: every change a user makes to an outline, its items,
// fields, styles, columns and document attributes goes through it, and every change registers
// its inverse with the owner's undo manager. It reaches the window and the views only through
// the interfaces of ControllerOwner; the views fill its displayed items.
//
// One class, its methods split by concern into groups, one source file per group
// (ControllerDocument+<Group>.cpp). The sections below follow the groups; a group's section
// lists its methods and the group's source file holds them.
#pragma once

#include "controller/ControllerOwner.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

namespace ziv {

class Columns;
class ControllerItem;
class Document;
class Outline;
class OutlineItem;
class UndoManager;

class ControllerDocument {
public:
    // ===================================================================================
    // Object (ControllerDocument.cpp): creation, model access, undoable document attributes,
    // editor state around loading and saving, the bookmarks list, the line-break attribute and
    // whole field dictionaries of many items.
    // ===================================================================================
    ControllerDocument(Document* document, ControllerOwner* owner);
    virtual ~ControllerDocument();
    ControllerDocument(const ControllerDocument&) = delete;
    ControllerDocument& operator=(const ControllerDocument&) = delete;

    Document* document() const { return _document; }
    ControllerOwner* outlinerDocument() const { return _outliner_document; }
    // The owner's undo manager; null registers nothing.
    UndoManager* undoManager() const;
    // Filled by the view controller of the current view mode when it rebuilds its display.
    std::vector<ControllerItem*>& displayedItemsArray() { return _displayedItemsArray; }
    const Ref<Dictionary>& documentAttributes() const;
    Outline& outline() const;
    const std::vector<OutlineItem*>& items() const;
    ControllerItem* rootItem() const;
    // Null when the pointer names no item of this document (or of an open one, with a file).
    ControllerItem* itemWithPointer(const Ref<Dictionary>& pointer) const;
    ControllerItem* itemWithPointer(const Value& pointer) const { return itemWithPointer(pointer.toDictionary()); }
    Columns& columnManager() const;

    // Sets (nil removes) one attribute, undoably; no action name, no notification.
    void setDocumentAttribute(const Value& value, const QString& key);
    // After a document was read: the controller's state from the attributes.
    void setDocumentAttributes();
    // Before a save or an export: the editor's state into the attributes.
    void saveEditorStatesToDocumentAttributes();

    void setLineBreakingModeToTextAttributes(const Ref<Dictionary>& attributes) const;

    const std::vector<ControllerItem*>& bookmarkedItems() const { return _bookmarkedItemsList; }
    bool needsReconstructBookmarkGUI() const { return _needsReconstructBookmarkGUI; }
    void addToBookmarksListWith(ControllerItem* item);
    void removeFromBookmarksListWith(ControllerItem* item);
    void updateBookmarksList();

    // Entries: pointer dictionaries with "field" and "object" (the new field dictionary; absent
    // removes the field). Undoable; the caller names the action.
    void setCellObjectWithPointersAndObjects(const Ref<Array>& entries);

    // ===================================================================================
    // Structure changes and insertion modes (ControllerDocument+Structure.cpp).
    // ===================================================================================

    // ===================================================================================
    // Pasting and moving items (ControllerDocument+Paste.cpp).
    // ===================================================================================

    // ===================================================================================
    // Statistics and layout of changed items (ControllerDocument+Outline.cpp).
    // ===================================================================================
    void updateStatisticsForChangedItems(const std::vector<ControllerItem*>& items);
    // Entries: pointer dictionaries with "flag", the check state to set.
    void setCheckedForUndoWithPointers(const Ref<Array>& entries);
    // YES when the list is empty or when further displayed items had to be laid out again.
    bool updateLayoutForChangedItems(const std::vector<ControllerItem*>& items);
    // The parent rule, the one every command that changes checks follows: an item with a
    // checkbox and children is checked exactly when all its children are, one with a checkbox
    // and no children is unchecked; an item without a checkbox is left alone. A change stamps
    // the date and appends the undo record (pointer with "flag", the previous state). Answers
    // whether the item changed.
    bool applyParentCheckRule(ControllerItem* item, const QDateTime& date, const Ref<Array>& records);

    // ===================================================================================
    // Swapping fields (ControllerDocument+Swap.cpp).
    // ===================================================================================

    // ===================================================================================
    // Selection model (ControllerDocument+Selection.cpp).
    // ===================================================================================
    const Ref<Array>& selectedObjects() const { return _selectedObjects; }
    const std::vector<ControllerItem*>& selectedItems() const { return _selectedItems; }
    const Ref<Array>& selectedFields() const { return _selectedFields; }
    const Ref<Array>& selectedTexts() const { return _selectedTexts; }
    const std::vector<ControllerItem*>& selectedItemFields() const { return _selectedItemFields; }
    const std::vector<ControllerItem*>& selectedRows() const { return _selectedRows; }
    // Emptied and refilled by the window's refresh of the font-configuration text.
    const Ref<Array>& selectedTextFields() const { return _selectedTextFields; }
    bool isMultiLevelItemsSelected() const { return _isMultiLevelItemsSelected; }
    bool isMultiFieldsSelected() const { return _isMultiFieldsSelected; }
    int kindOfSelectionCached() const { return _kindOfSelection; }

    // The only setter: entries are mutable pointer dictionaries ("ID", "field", "text ID" or,
    // on input, "text range"); registers the previous selection for undo.
    void setSelectedObjectsWithUndo(const Ref<Array>& objects);
    bool selectObjectsWithPointers(const Ref<Array>& pointers);
    bool unselectObjectsWithPointers(const Ref<Array>& pointers);
    void deselectAllObjects();
    void initSelection();

    bool isObjectSelected(const Ref<Dictionary>& pointer) const;
    bool isItemSelected(const ControllerItem* item) const;
    int isFieldSelected(const QString& field, const ControllerItem* item) const;
    std::vector<ControllerItem*> selectedItemsForField(const QString& field) const;
    Ref<Array> selectedRowsInPointers(const Ref<Array>& pointers) const;
    Ref<Array> selectedFieldsIncludingCursor() const;
    Ref<Array> displayedSelectedObjects() const;
    std::vector<ControllerItem*> selectedItemsIncludingItemAtCursor() const;
    std::vector<ControllerItem*> selectedItemsFamilyIncludingItemAtCursor(bool family = false) const;
    std::vector<ControllerItem*> selectedItemsAndDescendants(bool all = false) const;
    int kindOfSelection() const;
    int kindOfSelectionForItems(const std::vector<ControllerItem*>& items) const;
    bool isMultiLevelSelection() const;
    bool isMultiLevelSelectionForItems(const std::vector<ControllerItem*>& items) const;
    std::vector<ControllerItem*>& excludeTopAndHoist(std::vector<ControllerItem*>& items) const;
    std::vector<ControllerItem*> removeRedundantEntriesFrom(const std::vector<ControllerItem*>& items) const;
    // Clusters of adjacent selected cells, each a list of normalised entries.
    std::vector<Ref<Array>> fieldsClustersFor(const Ref<Array>& objects) const;
    std::vector<Ref<Array>> selectedFieldsClusters() const { return fieldsClustersFor(_selectedFields); }
    Ref<Dictionary> pointerDictionaryWithItem(ControllerItem* item) const;
    int selectedFieldsState() const;

    // ===================================================================================
    // Cursor and text-editing activation (ControllerDocument+Cursor.cpp).
    // ===================================================================================
    const Ref<Dictionary>& cursoredItemPointer() const { return _cursoredItemDict; }
    // Null for the row field.
    const QString& cursoredField() const { return _cursoredField; }
    ControllerItem* itemAtCursor() const;
    void setCursoredItemPointer(const Ref<Dictionary>& pointer, bool focus = true);
    void setCursoredField(const QString& field);
    void hideObjectCursor();

    void changeActiveTextTo(ControllerItem* item, const QString& field, bool forceEditText = false);
    void changeActiveTextTo(ControllerItem* item);
    void setEditing(bool editing, const Ref<Dictionary>& pointer);
    void setEditingWoUndo(bool editing, ControllerItem* item, bool withSelection);
    void setTypingAttributeWithUndo(const Ref<Dictionary>& attributes);
    void insertStringToTextViewAndDeactivate(const QString& string);

    void savePreviousEditingItemAndField();
    void clearPreviousEditingItemAndField();
    void reactivatePreviousEditingText();
    void reactivateAndShowPreviousFocusedItem();
    const Ref<Dictionary>& previousEditingItemPointer() const { return _prevousEditingItemDict; }
    const QString& previousEditingField() const { return _prevousEditingField; }
    int numberOfKeyRepeats() const { return _numberOfKeyRepeats; }

    // ===================================================================================
    // Range, rectangle and whole selection (ControllerDocument+RangeSelection.cpp).
    // ===================================================================================
    int rangeSelectionDirection() const { return _rangeSelDir; }
    void selectFieldAtCursor();
    void unselectFieldAtCursor();
    void toggleSelectedFieldAtCursor();
    void selectItemAtCursor();
    void selectFieldOneByOne(const QString& field, ControllerItem* item);
    void rangeSelectTo(ControllerItem* item, const QString& field);
    void selectFieldToCursor();
    void selectFieldsInRect(const QRectF& rect, bool append);
    void selectAll();
    void unselectAll();
    void setSelectedItem(ControllerItem* item);
    bool addSelectedItem(ControllerItem* item);

    // ===================================================================================
    // Focus and object-access history (ControllerDocument+Focus.cpp).
    // ===================================================================================

    // ===================================================================================
    // Field geometry, scrolling and redisplay (ControllerDocument+Geometry.cpp).
    // ===================================================================================
    QRectF rectForField(const QString& field, ControllerItem* item) const;
    QRectF cursoredFieldRectForItem(ControllerItem* item) const;
    float cursoredColumnOrigin() const;
    void makeItemVisible(ControllerItem* item);
    void setScrollPoint(const QPointF& point);
    void displayInItem(ControllerItem* item, const QString& field);
    void displayInRectInAllViews(const QRectF& rect);
    void redrawStatusIndicatorForItem(ControllerItem* item);
    bool inhibitScrolling() const { return _inhibitScrolling; }

    // ===================================================================================
    // Adding items (ControllerDocument+Add.cpp).
    // ===================================================================================

    // ===================================================================================
    // Promote, demote, indent and outdent (ControllerDocument+Indent.cpp).
    // ===================================================================================

    // ===================================================================================
    // Moving items up, down, left and right (ControllerDocument+Move.cpp).
    // ===================================================================================

    // ===================================================================================
    // Joining, combining and dividing items (ControllerDocument+Join.cpp).
    // ===================================================================================

    // ===================================================================================
    // Gathering and grouping items (ControllerDocument+Gather.cpp).
    // ===================================================================================

    // ===================================================================================
    // Clones (ControllerDocument+Clone.cpp).
    // ===================================================================================

    // ===================================================================================
    // Expansion and level display (ControllerDocument+Expansion.cpp).
    // ===================================================================================

    // ===================================================================================
    // Hoisting (ControllerDocument+Hoist.cpp).
    // ===================================================================================
    const Ref<Array>& hoistHistoryArray() const { return _hoistHistoryArray; }
    int hoistItemIndentLevel() const { return _hoistItemIndentLevel; }
    void setHoistItemIndentLevel(int level) { _hoistItemIndentLevel = level; }

    // ===================================================================================
    // Keyboard navigation and click shortcuts (ControllerDocument+Navigation.cpp).
    // ===================================================================================

    // ===================================================================================
    // Document attribute changes and display switches (ControllerDocument+Display.cpp).
    // ===================================================================================

    // ===================================================================================
    // Stylesheet rules on items, item stylesheets, named styles, re-applying
    // (ControllerDocument+Stylesheet.cpp, +ItemStylesheet.cpp, +NamedStyle.cpp).
    // ===================================================================================

    // ===================================================================================
    // Row and field styles, borders and box styles (ControllerDocument+Style.cpp,
    // +Border.cpp).
    // ===================================================================================

    // ===================================================================================
    // Column set, column selection, header, menus and column commands
    // (ControllerDocument+Column.cpp).
    // ===================================================================================
    bool isColumnHeaderShown() const { return _isColumnHeaderShown; }
    const Ref<Dictionary>& selectedColumnIdentifiers() const { return _selectedColumnIdentifiers; }

    // ===================================================================================
    // Item flags (ControllerDocument+Flag.cpp).
    // ===================================================================================

    // ===================================================================================
    // Filtering and sorting items (ControllerDocument+Filter.cpp, +Sort.cpp).
    // ===================================================================================

    // ===================================================================================
    // Text, field-editor delegate, copy, cut, paste and snippets (ControllerDocument+Text.cpp,
    // +TextViewDelegate.cpp, +EditPaste.cpp).
    // ===================================================================================
    int lineBreakMode() const { return _lineBreakMode; }

    // ===================================================================================
    // Find and replace (ControllerDocument+Find.cpp).
    // ===================================================================================
    // Clears the current, origin, first-found and result positions of find.
    void resetCurrentFindTarget();

    // ===================================================================================
    // Comments, the comment pane and speaker's notes (ControllerDocument+Comment.cpp).
    // ===================================================================================
    // Makes the item the note view's client and moves the cursor to it without scrolling.
    void clickNotePaneForItem(ControllerItem* item);

    // ===================================================================================
    // Connections (ControllerDocument+Connection.cpp).
    // ===================================================================================
    const Ref<Array>& connectionDescriptionArray() const { return _connectionDescriptionArray; }
    const Ref<Dictionary>& connectionSerialDict() const { return _connectionSerialDict; }
    const Ref<Array>& connectionSerialArray() const { return _connectionSerialArray; }

protected:
    // Helpers shared by the groups (ControllerDocument.cpp).
    // Registers an inverse with the owner's undo manager, this controller as target.
    void registerUndo(std::function<void()> action) const;
    // Names the undo step from the "UndoStrings" table.
    void setUndoActionName(const QString& key) const;
    // Posts a per-document notification on the main thread with the owner as object.
    void postNotification(const QString& name) const;
    FieldEditor* textview() const { return _outliner_document ? _outliner_document->textview() : nullptr; }
    ControllerItem* editingItem() const;
    OutlineLayout* outlineLayout() const
    {
        return _outliner_document ? _outliner_document->outlineLayout() : nullptr;
    }
    // Suspends window flushing unless already suspended; answers whether it did.
    bool disableFlushWindowIfNeeded() const;
    void enableFlushWindowIf(bool disabledHere) const;
    void setNeedsReloadFontConfigurerText() const;

    // --- Fields, for all groups, in declared order. ---
    Document* _document; // not owned
    ControllerOwner* _outliner_document; // not owned
    std::vector<ControllerItem*> _displayedItemsArray;
    Ref<Array> _selectedObjects;
    std::vector<ControllerItem*> _selectedItems;
    Ref<Array> _selectedFields;
    Ref<Array> _selectedTexts;
    std::vector<ControllerItem*> _selectedItemFields;
    std::vector<ControllerItem*> _selectedRows;
    Ref<Array> _selectedTextFields;
    bool _isMultiLevelItemsSelected = false;
    int _kindOfSelection = 0;
    bool _isMultiFieldsSelected = false;
    int _rangeSelDir = 0;
    Ref<Dictionary> _cursoredItemDict;
    QString _cursoredField; // null: the row field
    bool _inhibitScrolling = false;
    Ref<Dictionary> _prevousEditingItemDict;
    QString _prevousEditingField;
    Ref<Array> _hoistHistoryArray;
    int _hoistItemIndentLevel = 0;
    bool _isColumnHeaderShown = false;
    Ref<Dictionary> _selectedColumnIdentifiers;
    QString _firstSelectedColumnIdentifier;
    int _searchForwardMode = 0;
    ControllerItem* _currentFindItem = nullptr; // not owned
    Range _currentFindRange {Range::NotFound, 0};
    QString _currentFindField;
    ControllerItem* _findOriginItem = nullptr; // not owned
    Range _findOriginRange {Range::NotFound, 0};
    QString _findOriginField;
    ControllerItem* _firstFoundItem = nullptr; // not owned
    Range _firstFoundRange {Range::NotFound, 0};
    QString _firstFoundField;
    ControllerItem* _findResultItem = nullptr; // not owned
    Range _findResultRange {Range::NotFound, 0};
    QString _findResultField;
    std::vector<ControllerItem*> _bookmarkedItemsList;
    bool _needsReconstructBookmarkGUI = false;
    int _lineBreakMode = 0;
    Ref<Dictionary> _previousEditedFieldBeforeEditingComment;
    bool _shouldUnselectSelectedText = false;
    bool _shouldDisconnectTextConnection = false;
    int _numberOfKeyRepeats = 0;
    QRectF _previousDrawingRect;
    Ref<Dictionary> _speakersNoteClientDict;
    Ref<Array> _connectionDescriptionArray;
    Ref<Dictionary> _connectionSerialDict;
    Ref<Array> _connectionSerialArray;

    // Not among the fields above: an index of _selectedFields by item and field, built on the
    // first query of a large selection and dropped whenever the selection changes.
    mutable QSet<QString> _selectedFieldKeys;
};

} // namespace ziv
