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
#include "controller/FindServices.h"
#include "platform/text/AttributedString.h"
#include "controller/StylingServices.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ziv {

class ClipboardServices;
class CloneItem;
class Color;
class Columns;
class ControllerItem;
class Font;
class Pasteboard;
class AttributedString;
class Document;
class FileWrapper;
class Outline;
class OutlineItem;
struct PlacedFieldText;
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
    // One such entry: the item's stored field dictionary copied with `value` under `key`.
    static Ref<Dictionary> fieldChangeRecord(
        ControllerItem* item, const QString& field, const QString& key, const Value& value);
    // One value of one item's field, for setFieldValuesWithUndo.
    struct FieldValueChange {
        ControllerItem* item = nullptr;
        QString field;
        QString key;
        Value value;
    };
    // What setCellObjectWithPointersAndObjects does with fieldChangeRecord's entries of the
    // changes, the items already at hand: no entry is made to be read once and looked up again.
    void setFieldValuesWithUndo(const std::vector<FieldValueChange>& changes);

    // ===================================================================================
    // Structure changes and insertion modes (ControllerDocument+Structure.cpp).
    // Insertion modes: 1 after the destination, 2 its first child, 3 before it, 4 after its
    // parent, 5 its first attribute item.
    // ===================================================================================
    // The bracket around every change of the outline's shape; each half registers the other.
    void beginChangeOutlineStructureOnlyLayoutChangedItems(bool onlyLayoutChangedItems, bool reconstructDisplayedItems);
    void endChangeOutlineStructureOnlyLayoutChangedItems(bool onlyLayoutChangedItems, bool reconstructDisplayedItems);
    // Pointers of the top-level items of a deletion, in document order; registers the re-insertion.
    void deleteMultipleItems(const Ref<Array>& pointers);
    // deleteMultipleItems with the items the pointers name already found (null where none).
    void deleteMultipleItemsFound(const std::vector<ControllerItem*>& found);
    // Position records of deleteMultipleItems. False (and, while replaying, the undo step rolled
    // back) when a record names no place left in the tree. Owned records are the caller's alone:
    // the restored items take their data instead of copies of it.
    bool insertMultipleItems(const Ref<Array>& records, bool owned = false);
    // The items with the clone counterparts that must go with them, in document order.
    std::vector<ControllerItem*> deleteItems(const std::vector<ControllerItem*>& items) const;
    // One new empty item (one per clone of the destination where the clone set takes part); the
    // pointers of all created go into createdPointers; registers nothing.
    ControllerItem* addItemTo(ControllerItem* destination, const Ref<Array>& createdPointers, int mode);
    void copyBordersAndBackgroundColorFromUpperItem(ControllerItem* item);
    // Items from copy nodes, placed by the first of parent, sibling (after it), upper (before it),
    // attribute owner; a skipped node leaves the place to the next one. Owned nodes are held by
    // no one else: their data becomes the items' own, uncopied.
    void recursiveCreateItemWithEnumerator(const Ref<Array>& nodes, std::vector<ControllerItem*>* resultedItems,
        OutlineItem* parent, OutlineItem* sibling, OutlineItem* upper, OutlineItem* attributeParent, bool updateID,
        bool makeClone, bool nodesOwned = false);

    // ===================================================================================
    // Pasting and moving items (ControllerDocument+Paste.cpp).
    // ===================================================================================
    // Creates the copy nodes at the destination (without one: after the last top-level item);
    // answers the top-level items created and registers their deletion. Owned nodes (held by no
    // one else) are given to the items made from them where they are made once.
    std::vector<ControllerItem*> pasteItemsFromArray(
        const Ref<Array>& nodes, ControllerItem* destination, int mode, bool nodesOwned = false);
    // Move records {"item", "destination", "mode"}; answers the moved items in document order and
    // registers the records that move them back.
    std::vector<ControllerItem*> moveItemsWithPointers(const Ref<Array>& records);
    // Moves the items one after the other to the destination, relinking where clones allow and
    // by copy, delete and paste otherwise; answers the items at the new place.
    std::vector<ControllerItem*> moveMultipleItems(std::vector<ControllerItem*> items, ControllerItem* destination, int mode);
    // Moves the items to the end of the parent's children, expanding a parent that has some.
    void moveToEndOfChildren(const std::vector<ControllerItem*>& items, ControllerItem* parent);
    // gatherMode 1: the items are to become children of the destination; else its siblings.
    std::vector<ControllerItem*> removeInvalidEntriesToMoveItems(
        const std::vector<ControllerItem*>& items, ControllerItem* destination, int gatherMode) const;

    // ===================================================================================
    // Statistics and layout of changed items (ControllerDocument+Outline.cpp).
    // ===================================================================================
    void updateStatisticsForChangedItems(const std::vector<ControllerItem*>& items);
    // The same for one item whose texts changed and whose place in the tree did not (an edit):
    // its ancestors take the difference of its counts instead of summing all their children.
    void updateStatisticsForEditedItem(ControllerItem* item);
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
    // The fields the swap sheet offers, in order: text, comment, then the added columns sorted
    // case-insensitively; and their titles in the same order, each one distinct.
    QStringList swapFieldIdentifiers() const;
    QStringList swapFieldTitles() const;
    // Asks the owner for the two fields and the action, then applies it to the scope's items
    // (1: the selection with the cursored item and their clones, their families with Option).
    void swapTwoFields(int scope);
    std::vector<ControllerItem*> itemsForSwapScope(int scope, bool withFamilies) const;
    // Action 1 copies the first field into the second, 2 moves it, any other exchanges them.
    void swapFieldForField(
        const QString& field1, const QString& field2, int mode, const std::vector<ControllerItem*>& items, bool dontSwapEmpty);
    void swapFieldOfItemForFieldOfItem(
        const QString& field1, ControllerItem* item1, const QString& field2, ControllerItem* item2);
    void swapSelectedFields();
    bool canSwapSelectedFields() const;


    // ===================================================================================
    // Selection model (ControllerDocument+Selection.cpp).
    // ===================================================================================
    const Ref<Array>& selectedObjects() const { return _selectedObjects; }
    const std::vector<ControllerItem*>& selectedItems() const { return _selectedItems; }
    const Ref<Array>& selectedFields() const { return _selectedFields; }
    // The item each entry of selectedFields() names (null where none), in its order: found as the
    // selection is set and kept while no item is registered or removed, so that each paint of a
    // large selection does not look every entry up again.
    const std::vector<ControllerItem*>& selectedFieldsItems() const;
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
    // `shownItems`, when given, gets the item of each entry answered, in the same order.
    Ref<Array> displayedSelectedObjects(std::vector<ControllerItem*>* shownItems = nullptr) const;
    // The entries of `list` that name a shown item and field, as displayedSelectedObjects() answers
    // them for the selection.
    Ref<Array> displayedEntriesOf(const Array& list, std::vector<ControllerItem*>* shownItems = nullptr) const;
    // Whether a selection entry's field is shown: the item field (or none) is the whole row, shown
    // with it, without a column of its own; any other field by its column.
    bool isSelectedFieldShown(const QString& field) const;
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
    // Focus and object-access history (ControllerDocument+History.cpp).
    // ===================================================================================
    void focusItem(ControllerItem* item);
    // A range with location NotFound selects nothing.
    void focusItemFieldHilightRange(ControllerItem* item, const QString& field, Range range);
    void focusItemHilightRange(ControllerItem* item, Range range) { focusItemFieldHilightRange(item, QString(), range); }
    // Focus of a link target: unhoists everything first and may hoist the target.
    void focusItemFieldRange(ControllerItem* item, const QString& field, Range range);
    void selectItemWithID(const Ref<Dictionary>& pointer);
    void selectItemWithIDFieldRange(const Ref<Dictionary>& pointer, const QString& field, Range range);
    void selectItemNoteWithID(const Ref<Dictionary>& pointer, Range range);
    // Follows a link or connection end; YES when an item was focused.
    bool focusSelectedConnection(const Ref<Dictionary>& pointer);
    void activateNextTargetForSpellCheckWithItem(ControllerItem* item, const QString& field);

    Ref<Array> objectAccessHistory() const;
    int objectAccessIndex() const;
    void saveObjectAccessToHistory(const Ref<Dictionary>& pointer);
    void goPreviousObjectAccessHistory();
    void goNextObjectAccessHistory();
    bool canGoPreviousObjectAccessHistory() const;
    bool canGoNextObjectAccessHistory() const;
    bool canClearObjectAccessHistory() const;
    void clearObjectAccessHistory();
    // The alert for a link whose file cannot be opened.
    void fixLinkedFileWithDict(const Ref<Dictionary>& pointer, const QString& path, const QString& message);
    // Removes, undoably, every link and connection end that is this pointer, and its history
    // entries.
    void removeLinkWithPointer(const Ref<Dictionary>& pointer);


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
    void addItemInMode(int mode, const QString& undoKey);
    void addChild();
    void addLower();
    void addUpper();
    void addParent();
    // The "Add New Item" key: a child or a lower sibling, or a line break in a note being edited.
    void addNewItem();
    bool canAddChild() const;
    bool canAddItem() const;
    bool canAddParent() const;
    // Services: a string or an attributed string; nil reads the pasteboard into the edited text.
    void insertObjectToTextInNewItem(const Value& object);
    void insertObjectToEditingText(const Value& object);

    // ===================================================================================
    // Promote, demote, indent and outdent (ControllerDocument+Indent.cpp).
    // ===================================================================================
    void promote();
    bool canPromote() const;
    void demote();
    bool canDemote() const;
    void indentItems();
    void outdentItems();
    bool canOutdentItems() const;

    // ===================================================================================
    // Moving items up, down, left and right (ControllerDocument+Move.cpp).
    // ===================================================================================
    void moveItemToLeft();
    bool canMoveItemToLeft() const;
    void moveItemToRight();
    bool canMoveItemToRight() const;
    void moveItemToAbove();
    bool canMoveItemToAbove() const;
    void moveItemToBelow();
    bool canMoveItemToBelow() const;

    // ===================================================================================
    // Joining, combining and dividing items (ControllerDocument+Join.cpp).
    // ===================================================================================
    void combine(int padMode);
    bool canCombine() const;
    void joinMultipleItems(const std::vector<ControllerItem*>& items, ControllerItem* destination, const QString& padString);
    void divideIntoUpper();
    void divideIntoLower();
    void divideIntoChild();
    void divideIntoParent();
    bool canDivideIntoItem() const;
    bool canDivideIntoChild() const;
    bool canDivideIntoParent() const;
    void insertStringToItemWithPointer(
        const Ref<Dictionary>& pointer, const Ref<AttributedString>& string, Range range, const QString& field);
    void cutStringOfItemWithPointer(const Ref<Dictionary>& pointer, Range range, const QString& field);


    // ===================================================================================
    // Gathering and grouping items (ControllerDocument+Gather.cpp).
    // ===================================================================================
    // Asks the owner for the mode and the place, then gathers the selection at the cursor.
    void gatherSelectedItems();
    void gatherSheetDidEnd(int returnCode, int mode, int destination);
    bool canGather() const;
    // Destination codes: 0 after, 1 into (after the last child), 2 into a new item after,
    // 3 before. Mode codes: 0 copy, 1 move, 2 clone.
    void gatherItemsToDestinationMode(
        const std::vector<ControllerItem*>& items, ControllerItem* destination, int destinationCode, int mode);
    void gatherItemsToModeDest(
        const std::vector<ControllerItem*>& items, ControllerItem* destination, int mode, int destinationCode);
    void gatherSelectedItemsTo(ControllerItem* destination, int mode, int destinationCode);
    void copyItemsTo(const std::vector<ControllerItem*>& items, ControllerItem* destination, int destinationCode);
    void groupSelectedItems();
    bool canGroupSelectedItems() const;


    // ===================================================================================
    // Clones (ControllerDocument+Clones.cpp).
    // ===================================================================================
    void cloneSelectedItems();
    bool canClone() const;
    void uncloneSelectedItems();
    bool canUnclone() const;
    void makeCloneSelectedItems();
    int clonedState() const;
    int clonedEnableState() const;
    // Types: 0 stylesheets ("clone stylesheets"), 102 check state ("clone check").
    void setClonedAttribute(int type);
    struct ClonedAttributeCondition {
        int sharing = 0;
        int roots = 0;
        bool allShare = false;
    };
    ClonedAttributeCondition getValidateConditionForClonedAttribute(int type, const Ref<Array>& targets) const;
    void changeCloneAttributeForItems(const Ref<Array>& entries, bool state, int type);
    void uncloneMultipleItems(const Ref<Array>& pointers);
    void uncloneAllMultipleItems(const Ref<Array>& pointers);
    // Unlinks the clone families under the roots, with undo of the links, lists and marks.
    void uncloneRoots(const std::vector<ControllerItem*>& roots);
    void undoUncloneMultipleItems(const Ref<Array>& records);
    // Entries: pointer dictionaries with "field", "value" (absent: no value) and optionally
    // "character count" and "word count".
    void setFieldValueWithPointers(const Ref<Array>& entries);


    // ===================================================================================
    // Expansion and level display (ControllerDocument+Expansion.cpp).
    // ===================================================================================
    // The undoable primitive; the caller names the action.
    void setExpanded(bool state, const Ref<Array>& pointers);
    void setExpansionState(bool state, const std::vector<ControllerItem*>& items);
    void setExpansionState(bool state, bool family, const QString& undoKey);
    void expandSelectedItems();
    void expandSelectedItemsAndFamily();
    void expandSelectedItemsWithFamily(bool family);
    void collapseSelectedItems();
    void collapseSelectedItemsAndFamily();
    void collapseSelectedItemsWithFamily(bool family);
    void toggleExpansionStateOfSelectedItems(int tag);
    void setExpansionStateOfAll(bool state, const QString& undoKey);
    void collapseAllItems();
    void expandAllItems();
    void collapseToParent();
    void showNthLevel(int level, bool relative);
    int expansionStateWithFamily(bool family) const;
    bool canExpansionState(bool state, bool family) const;
    bool canExpansionState(bool state) const;
    bool canExpandSelectedItems() const { return canExpansionState(false); }
    bool canCollapseSelectedItems() const { return canExpansionState(true); }
    bool canCollapseToParent() const;

    // ===================================================================================
    // Hoisting (ControllerDocument+Hoist.cpp).
    // ===================================================================================
    const Ref<Array>& hoistHistoryArray() const { return _hoistHistoryArray; }
    int hoistItemIndentLevel() const { return _hoistItemIndentLevel; }
    void setHoistItemIndentLevel(int level) { _hoistItemIndentLevel = level; }
    void hoist();
    void hoistItem();
    void unhoistItemForUndo();
    void unhoist();
    void unhoistItemWithPointer(const Ref<Dictionary>& pointer, bool remove);
    void unhoistAll();
    void unhoistAllItems(const Ref<Array>& pointers, bool remove);
    bool canHoist() const;
    bool isItemHoisted(const ControllerItem* item) const;
    // The innermost hoisted item; null when nothing is hoisted.
    ControllerItem* hoistedItem() const;
    void flushOnScreenItems();

    // ===================================================================================
    // Keyboard navigation and click shortcuts (ControllerDocument+Navigation.cpp).
    // ===================================================================================
    void moveUp();
    void moveDown();
    void moveForward();
    void moveToNextField() { moveForward(); }
    void moveBackward();
    void moveToPreviousField() { moveBackward(); }
    void moveToFirstField();
    void moveToLastField();
    void moveUpAndModifySelection();
    void moveDownAndModifySelection();
    void moveForwardAndModifySelection();
    void moveBackwardAndModifySelection();
    void moveToLower() { changeSelectionTo(0); }
    void moveToUpper() { changeSelectionTo(1); }
    void moveToChild() { changeSelectionTo(2); }
    void moveToParent() { changeSelectionTo(3); }
    // 1 upper, 2 last displayed child, 3 parent, any other the lower sibling.
    void changeSelectionTo(int direction);
    void scrollPageUp();
    void scrollPageDown();
    // A page up or down, the cursor following to the row now at the top when it left the view.
    void scrollPageMovingCursor(bool up);
    void scrollToBeginningOfDocument();
    void scrollToEndOfDocument();
    void selectColumn();
    void moveToNextEditor();
    void doSingleClickActionViaShortcut();
    void doOptionClickActionViaShortcut();
    void doRightClickActionViaShortcut();


    // ===================================================================================
    // Document attribute changes and display switches (ControllerDocument+Display.cpp).
    // ===================================================================================
    // One user action: marks items for rewriting, ends an edit on locking, names the step with
    // the (already looked-up) name, posts "ZiV window change", sets the window's opacity.
    void setDocumentAttribute(const Value& value, const QString& key, const QString& undoString);
    // The application's pair with the document's own colours in place.
    Ref<Array> alternatingRowColors() const;
    bool isTranslucentBackgroundColor() const;
    void toggleRootItemShown();
    void setRootItemShow(bool show);
    void toggleStatusIndicatorsShown();
    void setStatusIndicatorsShow(bool show);
    // The undo forms: the stored value, absent (nil) included.
    void setRootItemShowValue(const Value& show);
    void setStatusIndicatorsShowValue(const Value& show);
    void setWindowOpacity(double opacity);

    // ===================================================================================
    // Stylesheet rules on items, item stylesheets, named styles, re-applying
    // (ControllerDocument+Stylesheet.cpp, +ItemStylesheet.cpp, +NamedStyle.cpp).
    // ===================================================================================
    // requests: {"rule", "field"}; pointers: mutable pointer dictionaries, each with an optional
    // "field" and "rule" of its own (sorted and given ".item" here); stylesheets: a whole set
    // replacing the items' own rules, or null. Registers the undo; names nothing. True when a
    // field was touched.
    bool changeStyleSheetRules(
        const Ref<Array>& requests, const Ref<Array>& pointers, const Ref<Dictionary>& stylesheets);
    // One field such a change reaches, its item at hand: what one of those pointers names.
    struct StyleRuleTarget {
        ControllerItem* item = nullptr; // null: left out
        QString field; // empty: the row field
        Ref<Dictionary> rule; // the field's own rule; null or empty: the requests'
    };
    // changeStyleSheetRules for a caller that has the items already: a pointer made for each of
    // many fields, read once and its item looked up again, cost a good part of a border change.
    bool changeStyleSheetRulesOfTargets(
        const Ref<Array>& requests, std::vector<StyleRuleTarget> targets, const Ref<Dictionary>& stylesheets);
    // The stylesheet panel's entry: as above, naming the step "Change Style Sheet".
    void applyStyleSheetRules(
        const Ref<Array>& requests, const Ref<Array>& pointers, const Ref<Dictionary>& stylesheets);
    // The rules, at the level range the modifier keys give, on the selected items; null field
    // for the row field. Names nothing.
    bool applyRulesToChildrenItems(const Ref<Array>& rules, const QString& field, unsigned modifierFlags);
    // Exactly Shift 1-999, Command 0-0, Option 0-999, anything else 1-1.
    static std::pair<int, int> levelRangeForModifierFlags(unsigned modifierFlags);
    // The undo and redo of changeStyleSheetRules: record text of unique id -> {"ID", "fields"}.
    void restorePreviousFieldValues(const Ref<Dictionary>& record);
    // Pointers with an optional "stylesheet" set (absent: remove the item's own rules).
    void setStylesheetsWithPointers(const Ref<Array>& pointers);
    void setItemValues(const Ref<Array>& values, const Ref<Array>& oldValues);
    void applyItemStylesheetsWithPointers(const Ref<Array>& pointers);
    void updateAndApplyStylesheetCache();
    void forceApplyStylesheetToAllItems();
    // The modifier keys of the menu choice being handled: 0 for a key-down event.
    static unsigned modifierFlagsWhileSelectingMenuItem();

    // ===================================================================================
    // Row and field styles, borders and box styles (ControllerDocument+Style.cpp,
    // +Border.cpp).
    // ===================================================================================
    void changeFieldType(int tag);
    void setFieldBackgroundColor(int tag);
    void setMultipleBGColor(const Ref<Color>& color);
    void setBackgroundColorToSelectedColumns(const Ref<Color>& color);
    void setBackgroundColorToSelectedRows(const Ref<Color>& color);
    void setAlternatingRowColor1(int tag);
    void setAlternatingRowColor2(int tag);
    void toggleStripedBGColor();
    void pageBreakSelectedItems();
    int pageBreakState() const;
    void setPageBreak(bool value, const QString& undoKey);
    void bookmarkSelectedItems();
    int bookmarkState() const;
    void setBookmark(bool value, const std::vector<ControllerItem*>& items, const QString& undoKey);
    int hasCheckboxState() const;
    void hasCheckboxSelectedItems();
    void setObjectSpacing(int side);
    void setItemMargin(int tag);
    bool isMarginSet(float amount, const QString& format) const;
    // The "list-style-type" name and "text-align" value of a numbering style; a null name for a
    // number outside the table.
    static std::pair<QString, int> numberingStyle(int style);
    void setNumberingStyle(int style);
    void selectLabel(int number, bool toHandle);
    bool labelStateWithNumber(int number) const;

    // ===================================================================================
    // Column set, column selection, header, menus and column commands
    // (ControllerDocument+Column.cpp, +ColumnCommands.cpp).
    // ===================================================================================
    bool isColumnHeaderShown() const { return _isColumnHeaderShown; }
    const Ref<Dictionary>& selectedColumnIdentifiers() const { return _selectedColumnIdentifiers; }
    const QString& firstSelectedColumnIdentifier() const { return _firstSelectedColumnIdentifier; }

    // The column set.
    void registerSpecialColumnDictionaries();
    // Every built-in column's title, or only those of the columns named.
    void registerTitlesForSpecialColumns(const QStringList& only = {});
    // A document written without a window (a test, an import, an older file) may lack some of
    // the built-in columns: they are added hidden, with their titles, so their toggles work;
    // what the file stored is left as it is.
    void registerMissingSpecialColumns();
    void addSpecialColumns(bool shownFromPreferences);
    void setColumnTitle(const QString& title, const QString& identifier);
    float dateColumnWidth() const;
    void setColumnVisible(bool visible, const QString& identifier);
    void toggleColumnVisibleStateWithIdentifier(const QString& identifier);
    void toggleCustomColumn(int index);
    void hideSelectedColumn();
    void toggleLineNumber(int mode);
    void toggleCheckboxShown();
    void applyStyleSheetToShowCheckbox();
    QStringList customColumnIdentifiers() const;
    static bool isUserColumnIdentifier(const QString& identifier);
    void saveColumnState();
    // {"columns": identifier -> column, "serialized identifiers": the shown ones in order}.
    void setColumnsWithDictionary(const Ref<Dictionary>& state);

    // Column selection, header and menus.
    void selectColumnAt(const QPointF& point);
    // As a click on the column's title; nothing for an unknown identifier.
    void selectColumnWithIdentifier(const QString& identifier);
    void setSelectedColumnAt(const QPointF& point);
    void addSelectedColumnAt(const QPointF& point);
    void rangeSelectedColumnAt(const QPointF& point);
    void deselectAllColumns();
    void setSelectedColumnIdentifiersForUndo(const Ref<Dictionary>& selection, const QString& first);
    // Registers putting back the column selection and its anchor as they are now.
    void registerColumnSelectionUndo();
    std::vector<QStringList> selectedColumnsClusters() const;
    void setColumnHeaderShown(bool shown) { _isColumnHeaderShown = shown; }
    // Whether the document's header mode shows the column header with the columns it has now.
    bool isColumnHeaderWanted() const;
    void updateColumnHeaderState();
    void setColumnHeaderStatus(bool shown);
    void setColumnHeaderDisplayMode(int mode);
    void setColumnHeaderDisplayModeFromToolbar();
    void setColumnGridAppearance(int tag);
    void setTextAttributes(const Ref<Dictionary>& attributes, const Ref<Dictionary>& columns);
    void setBackgroundColorForSelectedColumnHeaders(const Ref<Color>& color);
    // The user-column items of the column menus, as the window shows them.
    std::vector<MenuEntry> userColumnMenuEntries() const;
    void constructMenusForColumn();
    void flushMenusForColumn();
    void showContextualMenuForColumnAt(const QPointF& point);
    // Records of the selected user columns with their values, or null.
    Ref<Array> copyColumn() const;
    // Writes copyColumn's records; false (nothing written) when there are none.
    bool writeColumnsToPasteboard(Pasteboard& pasteboard) const;
    void pasteColumn();
    void pasteColumnFromPasteboard(const Pasteboard& pasteboard);

    // Column commands.
    void addColumn(int type);
    void removeColumn();
    void setColumnTitleTo(const Ref<Dictionary>& column, const Value& title);
    void resizeColumns();
    void moveColumnWithDict(const Ref<Dictionary>& moved, const Ref<Dictionary>& target, bool after);
    void configureSelectedColumn();

    // ===================================================================================
    // Item flags (ControllerDocument+Flag.cpp).
    // ===================================================================================
    void setShowAttributesToSelectedItems();
    void hideSelectedItems();
    void lockSelectedItems();
    void checkSelectedItems();
    void setChecked();
    void setUnchecked();
    void inlineSelectedItems();
    void foldAll();
    void unfoldAll();
    int showAttributesState() const;
    int invisibleState() const;
    int lockState() const;
    int checkState() const;
    int inlineState() const;
    bool canShowAttributes() const;
    bool canAddAttribute() const;
    // A new first attribute of the item at the cursor, ready for typing.
    void addAttribute();
    void setShowAttributes(bool value, const QString& undoKey);
    void setInvisible(bool value, const QString& undoKey);
    void setLocked(bool value, const QString& undoKey);
    void setChecked(bool value, const QString& undoKey);
    void setInlineDisplay(bool value, const std::vector<ControllerItem*>& items, const QString& undoKey);
    // Undo primitives.
    void setShowAttributesPointers(bool value, const Ref<Array>& pointers);
    void setLockedPointers(bool value, const Ref<Array>& pointers);
    void setInlinedPointers(bool value, const Ref<Array>& pointers);
    void setInvisibleWithPointers(const Ref<Array>& entries);
    void setCheckedPointers(bool value, const Ref<Array>& pointers);
    void toggleHiddenItemsAppearance();
    void setHiddenItemsAppearance(bool show);
    void setHiddenItemsShown(bool show);
    void bookmarkDroppedItems(const Pasteboard& pasteboard);

    // ===================================================================================
    // Item stylesheets on the clipboard and in the library, named styles, borders and box
    // styles (ControllerDocument+ItemStylesheet.cpp, +NamedStyles.cpp, +Borders.cpp).
    // ===================================================================================
    void copyStylesheet();
    void pasteStylesheet();
    void cutStylesheet();
    void deleteStylesheet();
    // Replaces the target items' own rules with the set; null removes them.
    void setStylesheetToAvailableStylesheet(const Ref<Dictionary>& stylesheets);
    void pasteGivenStylesheet(const Ref<Dictionary>& stylesheets);
    void pasteStyleSheetsFromFile();
    // The end of the open panel: reads the file and pastes its stylesheet.
    void pasteStyleSheetsFromFileAtPath(const QString& path);
    void pasteStyleSheetsFromLibrary(int index);
    void saveStyleSheetsToLibrary(int tag);
    // Merges the rules into the top item's "_field_item" rules, undoably; names nothing.
    void setStyleSheetForItemToRootItem(const Ref<Array>& rules);
    bool applyRulesToAvailableStylesheet(const Ref<Array>& rules, bool toItem, bool excludeItems = false);

    Ref<Array> documentTags() const;
    void setDocumentTags(const Ref<Array>& tags);
    // The undo primitive of the named-style list.
    void setTags(const Ref<Array>& tags);
    void setNamedStyleToItem(int index);
    void setTag(const Value& value, const std::vector<ControllerItem*>& items, const QString& field);
    void setTagString(const QString& string, ControllerItem* item);
    void updateStylesheetsInTags();
    std::vector<MenuEntry> namedStyleMenuEntries() const;
    void constructMenusForNamedStyles();
    void flushMenusForNamedStyles();

    void setBoxStyle(const Ref<Dictionary>& box);
    void setBoxStyle(const Ref<Dictionary>& box, unsigned modifierFlags);
    void setCustomBoxStyle(int index);
    void setPresetLineStyle(int tag);
    void setPartialLineStyle(const Ref<Dictionary>& lineStyle, int position);
    void setLineAt(int tag);
    void setCustomLineAt(int tag);
    void inheritLineAt(int position);
    void setNoLineAt(int position);
    void setCustomLineStyle();
    // The sides a position of the partial-line menus names.
    static QStringList sidesForBorderPosition(int position);
    bool setBordersToSelectedColumns(const Ref<Dictionary>& box);
    bool setBordersToSelectedColumnClusters(const Ref<Dictionary>& box);
    bool setBordersToSelectedRows(const Ref<Dictionary>& box);
    bool setBordersToSelectedRowClusters(const Ref<Dictionary>& box);
    bool setBordersAroundClusters(const Ref<Dictionary>& box, const std::vector<Ref<Array>>& clusters,
        const Ref<Array>& selectedFields, bool forRow);
    bool canApplyBorders() const;
    bool changeBorderAttribute(const QString& attribute, const Value& value);
    void setBorderStyleFromMenu(int index);
    void setCustomBorderStyleFromMenu(int index);
    void setBorderColorFromMenu(int index);
    void setBorderTypeOfSelectedFields(int type);
    bool canChangeBorderStyle() const;
    bool canRemoveBorders() const;
    // Whether a field the border commands would act on passes the test: of the selected columns,
    // rows, the cursor or the selected fields, in that order.
    bool anyBorderTargetField(const std::function<bool(ControllerItem*, const QString&)>& test) const;
    Ref<Dictionary> boxStyleForCurrentSelectedField() const;

    // ===================================================================================
    // Filtering and sorting items (ControllerDocument+Filter.cpp, +Sort.cpp).
    // ===================================================================================
    void selectFilterInCollectionForItem(int index);
    void selectGlobalFilterForItem(int index);
    void selectDocumentFilterForItem(int index);
    void selectDefaultFilterForItem(int mode);
    void selectFilterInCollectionForDocument(int index);
    void selectGlobalFilterForDocument(int index);
    void selectDocumentFilterForDocument(int index);
    void selectDefaultFilterForDocument(int mode);
    void selectFilterForItem(const Ref<Array>& filters, unsigned index);
    void selectFilterForDocument(const Ref<Array>& filters, unsigned index);
    static Ref<Dictionary> emptyFilterRuleForModifierFLag(unsigned modifierFlags);
    Ref<Dictionary> defaultFilterRuleForMode(int mode) const;
    bool canCancelFilterItems() const;
    bool canCancelFilterDocument() const;
    void cancelFilterItems();
    // Lists for the queued jobs the items, whose own rules came or went, that a filter or a
    // no-children rule tests by whether they have rules of their own: no value of theirs changed.
    // Compiled stylesheets must be current.
    void listItemsAskedAboutOwnRules(const std::vector<ControllerItem*>& items);
    // Queued jobs, after a batch of value changes.
    void persistentFilterItems();
    void persistentForbidCreatingChildren();
    void persistentSortItems();
    // The window's queued-job step: the bookmark list, then the jobs above while values changed.
    void doProcessQueuedJobs();

    bool sortChildrenOfItems(const std::vector<ControllerItem*>& items, const Ref<Array>& rules);
    void orderMultipleItemsFrom(const Ref<Array>& from, const Ref<Array>& to);
    void orderItemsFrom(const Ref<Array>& from, const Ref<Array>& to);
    void sortItems(int tag);
    bool sortChildrenOfSelectedItems(int scope, const Ref<Array>& rules, bool automatic);
    bool canSortChildren(int tag) const;
    bool canCancelAutomaticSortChildren() const;
    void cancelAutomaticSortChildren();
    QStringList fieldsForSort() const;
    QStringList sortFieldTitles() const;
    static QStringList sortTypesForField(const QString& field);
    // The titles of the sort configurator's type pop-up for the field, in the order of
    // sortTypesForField.
    static QStringList sortTypeTitlesForField(const QString& field);
    void sortItemsWithOptions();

    // ===================================================================================
    // Copy, cut, delete, paste and outline snippets (ControllerDocument+Copy.cpp,
    // +CutDelete.cpp, +EditPaste.cpp, +PasteAsOutline.cpp).
    // ===================================================================================
    // The general pasteboard of the owner; null when it has none.
    Pasteboard* generalPasteboard() const;
    ClipboardServices* clipboardServices() const
    {
        return _outliner_document ? _outliner_document->clipboardServices() : nullptr;
    }

    // Copy.
    void doCopy();
    bool canCopy() const;
    // The plain and rich text of a selection, row for row alike; `written` is false when the
    // selection gives no field (nothing is then written).
    struct CopiedTexts {
        QString plain;
        Ref<AttributedString> rich;
        bool written = false;
    };
    // Writes the text forms of the selection; false when there was nothing to write.
    bool copyTextsOfSelectedObjects(const std::vector<ControllerItem*>& items);
    CopiedTexts textsOfSelectedObjects(const std::vector<ControllerItem*>& items);
    CopiedTexts copyTextsOfSelectedRows(const std::vector<ControllerItem*>& items);
    CopiedTexts copyTextsOfSelectedColumns();
    CopiedTexts copyTextsOfSelectedFields(const std::vector<ControllerItem*>& items);
    // The rows of the item, its descendants and its following siblings up to the origin's next
    // sibling, items flagged invisible left out with their subtrees; into both texts.
    static void appendCopiedText(CopiedTexts& texts, const QString& text);
    // One cell of a copied row: the item column as an indented line, any other field as its text
    // without attachments; breaks flattened when the row has several cells.
    void appendCopiedField(CopiedTexts& texts, ControllerItem* item, const QString& field, ControllerItem* origin,
        bool withNote, bool flatten);
    void recursiveFieldString(CopiedTexts& texts, ControllerItem* item, const QStringList& fields,
        ControllerItem* origin, bool withNote, bool followOriginSiblings = false);
    QString stringForCopyWithItem(ControllerItem* item, ControllerItem* origin);
    Ref<AttributedString> attributedStringForCopyWithItem(ControllerItem* item, ControllerItem* origin, bool withNote);
    Ref<AttributedString> attributedStringForCopyWithItemAndField(ControllerItem* item, const QString& field);
    static void indentFieldAttributedString(AttributedString& string, double headIndent, double firstLineIndent);
    // One copy record per item, in order, keeping no unique ids, clones or clone lists.
    static Ref<Array> copyRecordsForItems(const std::vector<ControllerItem*>& items);

    // Cut, delete and replacing field texts.
    bool canHandleSelectedFields() const;
    bool replaceTextsInSelectedFields(const Ref<AttributedString>& text, bool applyStyleSheet);
    bool replaceTextsInSelectedFields(
        const Ref<AttributedString>& text, bool applyStyleSheet, const Ref<Array>& fields);
    bool replaceTextsInSelectedColumns(const Ref<AttributedString>& text);
    bool replaceTextsInSelectedColumns(const Ref<AttributedString>& text, const QStringList& fields);
    void deleteSelectedItems();
    void doCut();
    void doDelete(); // "delete:" (a keyword in C++)
    void deleteWithKey();
    void deleteItem();
    void deleteComment();
    bool canCutDelete() const;
    bool canDeleteItems() const;
    bool canDeleteComment() const;
    // The top selected items without the top item and the hoisted item.
    std::vector<ControllerItem*> deletableTopItems() const;

    // Paste.
    void paste();
    bool canPaste() const;
    bool pasteItemWithArray(const Ref<Array>& records);
    // The body of the item pastes: flushing, editing and the structure change around pasting the
    // records at the destination; the new top items are all selected (selectAll), or two or more
    // selected and text editing moved to the last. False when nothing was made.
    bool pasteRecordsAt(const Ref<Array>& records, ControllerItem* destination, int mode, bool selectAll);
    ControllerItem* destinationToPaste() const;
    void pasteAsChildren(int flag);
    bool canPasteAsChildren() const;
    void pasteAsPlainText();
    bool canPasteAsPlainText() const;
    void pasteAsOutline();
    // Not locked, and item data or text on the pasteboard.
    bool canPasteAsOutline() const;
    // Outline snippets.
    void saveSelectedItemsToLibrary(int flag);
    void pasteItemsFromLibrary(int index);
    void pasteItemsFromFile();
    // The end of the open panel: reads the snippet file and pastes its items.
    void pasteItemsFromFileAtPath(const QString& path);

    // ===================================================================================
    // Text, field-editor delegate, copy, cut, paste and snippets (ControllerDocument+Text.cpp,
    // +TextViewDelegate.cpp, +EditPaste.cpp).
    // ===================================================================================
    int lineBreakMode() const { return _lineBreakMode; }
    // The field editor's delegate. Its text changed: stamp the item, carry the edit to clones and
    // other panes, drop selection marks the edit destroyed, mark the document changed.
    void textDidChange();
    // Before an edit of the range: notes whether it touches selection marks or connection
    // anchors. Always YES.
    bool textShouldChangeInRange(Range range);
    bool textShouldChangeInRanges(const std::vector<Range>& ranges);
    // Whether an edit of the range in the view destroys selection marks or connection anchors;
    // each sets its flag for the following textDidChange.
    void checkIfSelectedTextInViewShouldUnselect(const FieldEditor* view, Range range);
    void checkIfTextConnectionShouldDisconnect(const FieldEditor* view, Range range);
    // The field editor's frame changed while it edits in a pane: the window's queued jobs refit
    // the rows; until then the editor does not draw.
    void textFrameDidChange();
    // NO while the document is locked.
    bool textShouldBeginEditing() const;
    // The caret moved: caret colour, typing attributes cleaned next to links and marks, the cursor
    // notifications.
    void textViewDidChangeSelection();
    // The platform ended the edit; a click on a movie takes the editor off without storing more.
    void textDidEndEditing(bool movieClicked = false);
    // Selection entries whose marked text the last edit removed leave the selection.
    void updateTextSelections();

    // Text attribute commands (ControllerDocument+Text.cpp). They change the first responder's
    // text: the field editor's, or the font configurer's, whose write-back stores the selected
    // fields. Each is one undo step named from "UndoStrings".
    bool canChangeTextAttributes() const;
    void setFontFaceWithName(const QString& name);
    void setTextSizeWithSize(double size);
    // The font manager's commands on the same text (ControllerDocument+FontManager.cpp): a trait
    // (tag 2 bold, 1 italic) added, or taken away when the selection's first font has it; one
    // point up (tag 3) or down (tag 4); the underline put on or taken off. One undo step each.
    void addFontTrait(int tag);
    void modifyFont(int tag);
    void underline();
    // The alignment of the selected paragraphs: 0 left, 1 centre, 2 justified, 3 right.
    void setTextAlignment(int column);
    // The column of the selection's (or the typing attributes') alignment, as above.
    int textAlignmentColumn() const;
    // 1 when the selection's first font (the typing font without a selection) has the trait.
    int fontTraitState(int tag) const;
    // The font a run of the responder's text without a font of its own is drawn in.
    Ref<Font> fontOfRunsWithoutFont(TextResponder* responder) const;
    // Null removes the colour.
    void setTextForegroundColorWithColor(const Ref<Color>& color);
    void setTextBackgroundColorWithColor(const Ref<Color>& color);
    void strikethrough();
    void shadow();
    void makeSelectedTextURL();
    // Modes 1 to 5; any other value wraps at words (0).
    void setTextLineBreak(int mode);
    // An index outside the favourites does nothing.
    void setFavoriteFont(int index);
    void resetTextAttributes();
    void toggleHyphenation();
    void sethyphenation(bool flag, const QString& undoKey);
    // 1 when the attribute occurs in the selection (or the typing attributes), else 0.
    int textAttributeStateWithAttribute(const QString& name) const;
    int lineBreakModeOfCurrentText() const;
    // 1 all target fields hyphenated, 0 none, -1 mixed.
    int hyphenationState() const;
    // Sets (nil removes) one attribute over the selected ranges, or in the typing attributes.
    void setTextAttributeToSelectedRange(const QString& name, const Value& value);
    // A transformer changes the string in place and answers it, or null to leave the range alone.
    using TextTransformer = Ref<AttributedString> (ControllerDocument::*)(const Ref<AttributedString>&) const;
    bool changeTextAttributeWithSelector(TextTransformer transformer);
    // The undo primitive: attribute-only replacements of the first responder's text.
    bool replaceAttributedStringsInRanges(const std::vector<AttributeReplacement>& records);
    Ref<AttributedString> toggleStrikethroughToString(const Ref<AttributedString>& string) const;
    Ref<AttributedString> toggleShadowToString(const Ref<AttributedString>& string) const;
    Ref<AttributedString> detectURLtoString(const Ref<AttributedString>& string) const;
    Ref<AttributedString> setTextLineBreakModeToString(const Ref<AttributedString>& string) const;
    // The font configurer's text changed: each selected field whose characters still match gets
    // its range's attributes, as one undo step; or the selected column titles take them.
    void fontConfigurerTextDidChange();
    TextResponderKind textResponderKind() const;
    // Whole selected fields take a text command in their own texts, as the configurer would
    // change and write back its joined copy of them. Tests turn it off to compare the two.
    void setWholeFieldsChangedInPlace(bool value) { _wholeFieldsChangedInPlace = value; }

    // Stamps and the soft return (ControllerDocument+Stamps.cpp): typed into the edited field in
    // the typing attributes; nothing unless the field editor is the first responder. A stamp
    // index outside "global.date_stamp_formats" inserts nothing.
    void insertDateTimeStamp(int index);
    void insertCurrentDate();
    void insertCurrentTime();
    void insertSoftReturn();
    void insertStringAsTyped(const QString& string);
    // Asks the owner for files and links them at the selection of the edited field, each link
    // followed by a line feed, everything inserted selected.
    void linkFiles();
    void linkFileOpenPanelDidEnd(int returnCode, const QStringList& paths);
    // The attachment at the range's start in the item's field, saved through the dialog.
    void doubleClickImageIn(Range range, const Ref<Dictionary>& pointer, const QString& field);
    // Asks where to save the attached file and writes it there (a linked file is copied from
    // where it lies); answers whether a file was written.
    bool saveAttachedFile(const Ref<FileWrapper>& file);

    // Pictures in fields that are not being edited, through the window's resizing overlay
    // (ControllerDocument+ImageResize.cpp). The size panel run with a proposal: the chosen size,
    // or the zero size.
    QSizeF getImageSizeWithPanel(QSizeF proposal);
    // The overlay placed (in the comment view for a comment shown in the pane, else in the
    // focused pane) and shown over the rectangle; the edit in progress ends first, since the
    // overlay works on the stored text.
    void activateImageResizeViewIn(const QRectF& rect, Range range, const Ref<Dictionary>& pointer, const QString& field);
    // The overlay shown over the picture character at the range as the field lays it out now.
    void activateImageResizeViewForImageIn(Range range, const Ref<Dictionary>& pointer, const QString& field);
    // Where the picture character at the range shows at the size: in view coordinates of the
    // editor panes, or of the comment view for a comment shown in the pane; empty when the item
    // or its field is not laid out.
    QRectF imageResizeRectIn(Range range, ControllerItem* item, const QString& field, QSizeF size) const;
    // The picture shown at a new size, made from its original file, named "Resize Image" for
    // undo; nothing for an empty range.
    void resizeImageInRangeItemField(QSizeF size, Range range, const Ref<Dictionary>& pointer, const QString& field);
    // The same without the undo name; registers its own inverse. False when the character holds
    // no picture.
    bool resizeImageInRangePointerField(QSizeF size, Range range, const Ref<Dictionary>& pointer, const QString& field);

    // ===================================================================================
    // Find and replace (ControllerDocument+Find.cpp).
    // ===================================================================================
    // Clears the current, origin, first-found and result positions of find.
    void resetCurrentFindTarget();
    // The options: {"find string", "replace string" (absent: delete), "case insensitive", "word"
    // (word match mode), "only displayed item", "only hoisted family"}.
    void findStringForward(const Ref<Dictionary>& options);
    void findStringBackward(const Ref<Dictionary>& options);
    void replaceString(const Ref<Dictionary>& options);
    void replaceStringAndFind(const Ref<Dictionary>& options);
    void replaceAll(const Ref<Dictionary>& options);
    void setFindResultRange(Range range) { _findResultRange = range; }
    // The shown match's range when it lies in this item and field, else location NotFound.
    Range findResultRangeForItem(const ControllerItem* item, const QString& field) const;
    int searchForwardMode() const { return _searchForwardMode; }

    // Highlights and marks added while text is drawn (ControllerDocument+Highlights.cpp): colour
    // labels, selected runs, find matches and the current result, links, connection anchors, for
    // the range of the item's field being drawn.
    void addAttributesToDrawAttributedString(const AttributedString* string, const ControllerItem* item,
        const QString& field, TemporaryTextMarks& marks, Range range) const;
    // The text views drop their find marks and every pane draws again.
    void refreshDrawing();

    // ===================================================================================
    // Comments and the comment pane (ControllerDocument+Comment.cpp).
    // ===================================================================================
    // "comment.display_mode": 0 comments in the pane, 1 inline under their items; any other
    // value leaves the mode-dependent commands doing nothing. Switching registers the switch back.
    void toggleNoteDisplayMode();
    void setNoteDisplayMode(int mode);
    // Flips "comment.vertical_pane" (no undo) and lays the pane out again.
    void toggleNoteEditorOrientation();
    // The comment editor of the cursor item: the pane opened or closed (mode 0), or the item's
    // inline comment shown or hidden with undo (mode 1).
    void openNoteEditor();
    void closeNoteEditor();
    // Opens or closes the pane; an edited item is edited again afterwards with its selection.
    void setNoteVisibleState(bool visible);
    // The pane's open state (mode 0), or the selection's inline comments (mode 1).
    void toggleNoteStatus();
    void showNoteSelectedItems();
    // Over the selection with the cursor item: 0 no comment shown, 1 all, -1 some.
    int noteShownState() const;
    void showAllComments();
    void hideAllComments();
    // Showing with forAll picks the items with a hidden, non-empty comment; showing without it
    // every given item; hiding the items whose comment is shown. One undo step named undoKey.
    void setNoteShow(bool show, const std::vector<ControllerItem*>& items, bool forAll, const QString& undoKey);
    // The undoable primitive: sets "show" of each item's comment, registering the opposite for
    // the items it changed.
    void setShowNote(bool show, const Ref<Array>& pointers);
    // Moves the caret between the cursor item's text (or the field it was in) and its comment.
    void toggleEditTextOrNote();
    // The menu's verdict on toggleEditTextOrNote: enabled, and the title to show (empty: keep it).
    std::pair<bool, QString> editTextOrNoteMenuState() const;
    // A click in the comment pane on the item's comment, at the character index and the point of
    // the note view.
    void activateNotePaneForItem(ControllerItem* item, qsizetype index, QPointF point);
    // Makes the item the note view's client and moves the cursor to it without scrolling.
    void clickNotePaneForItem(ControllerItem* item);
    // Shows the comment with the range selected: in the pane (mode 0) or inline (mode 1).
    void focusNoteOfItem(ControllerItem* item, Range range);
    // The pane shows the item's comment, on its label or background colour; reset empties it.
    void setNoteEditorTextWithItem(ControllerItem* item);
    void resetNoteEditorText();
    bool shouldDrawIndicatorForCommentForItem(const ControllerItem* item) const;
    const Ref<Dictionary>& previousEditedFieldBeforeEditingComment() const
    {
        return _previousEditedFieldBeforeEditingComment;
    }

    // Speaker's notes (ControllerDocument+SpeakersNote.cpp): the window edits the note of the
    // item at the cursor; a change of item stores the note it showed, with undo.
    void toggleShowSpeakersNote();
    void updateSpeakersNote();
    void saveSpeakersNote();
    void clearSpeakersNoteClientDict();
    bool shouldDrawIndicatorForSpeakersNoteForItem(const ControllerItem* item) const;
    const Ref<Dictionary>& speakersNoteClientDict() const { return _speakersNoteClientDict; }

    // ===================================================================================
    // Connections (ControllerDocument+Connection.cpp).
    // ===================================================================================
    // A connection is a dictionary {"source", "destination" (ends: pointer dictionaries, with
    // "field", "text ID" or "selected range" for a field or a run of text), "direction" (0 plain,
    // 1 forward, 2 backward, 3 two-way), "description", "unique id" and the line style keys}.
    const Ref<Array>& connectionDescriptionArray() const { return _connectionDescriptionArray; }
    const Ref<Dictionary>& connectionSerialDict() const { return _connectionSerialDict; }
    // The lane of each connection's line, at the same index.
    const Ref<Array>& connectionSerialArray() const { return _connectionSerialArray; }
    // The one way connections change: a request with "direction" or "description" adds a
    // connection or replaces the one with its ends and "unique id"; a request with neither
    // removes that one. Undoable (the caller names the action); posts "ZiV description list
    // change".
    void changeConnectionDescriptionWithObjects(const Ref<Array>& requests);
    // The same without undo or notification; the inverse requests go into undoArray.
    void changeConnectionsWithObjects(const Ref<Array>& requests, const Ref<Array>& undoArray);
    bool isSameItemPointer(const Ref<Dictionary>& a, const Ref<Dictionary>& b) const;
    bool isConnectionValid(const Ref<Dictionary>& end) const;
    // Anchors a text end in its field's text; {"text ID": the anchor} or null when nothing was
    // anchored.
    Ref<Dictionary> attachTextSelectionId(const Ref<Dictionary>& end);
    void removeConnectionInTextWithDictionary(const Ref<Dictionary>& end);
    // Drops the anchors of the item's texts that no connection names; YES when any went.
    bool removeInvalidConnectionsFromTextsOfItem(OutlineItem* item);
    // Copied text carries the anchors of the connections it came with: each gets a connection
    // of its own from (or to) the copy.
    void relinkConnectionsInTextsOfItem(const std::vector<ControllerItem*>& items);
    void relinkConnectionsInTextsOfItem(ControllerItem* item, const Ref<Array>& infoArray);
    void updateConnectionLineNumber();
    // Removes, with undo, the connections of which an end is gone.
    void removeInvalidConnections();
    Ref<Array> connectionsForObject(const Ref<Dictionary>& end) const;
    Ref<Array> connectionsForObjectAtCursorForLinks() const;
    Ref<Array> destinationsToConnectionForObject(const Ref<Dictionary>& end) const;
    // Bit 1: the item's field (null: the whole item) is the source of a connection on the whole
    // field; bit 2: the destination of one.
    int connectionTypeForItem(OutlineItem* item, const QString& field) const;
    Ref<Array> validConnectionDescriptionArray() const;
    void joinConnectionsOfItem(ControllerItem* item, ControllerItem* into, const Ref<Array>& connectionArray) const;
    void swapFieldForConnectionOfItems(
        const std::vector<ControllerItem*>& items, const QString& field1, const QString& field2);
    void swapFieldForConnections(const Ref<Array>& connections, const Ref<Array>& previousConnections);
    // One end: goes there; more: a menu of them at the point of the focused pane.
    void popupMenuForConnections(const Ref<Array>& ends, QPointF point);
    void focusSelectedConnectedObject(int index);
    const Ref<Array>& lastPopupConnections() const { return _lastPopupConnections; }
    // The ends a connection list about to be shown offers, for focusSelectedConnectedObject.
    void setLastPopupConnections(const Ref<Array>& ends) { _lastPopupConnections = ends; }
    // After an edit that touched anchors of the edited field: connections whose anchor the edit
    // destroyed are removed.
    void updateTextConnection();

    // Connection commands (ControllerDocument+ConnectionCommands.cpp); each is one undo step.
    void connectSelectedObjects(int direction);
    void connectSelectedObjectsWithConnectionDictionary(const Ref<Dictionary>& style);
    void enterConnectionDescription();
    void closeConnectionDescription(int returnCode);
    void connectionDescriptionSheetDidEnd(int returnCode, const Ref<Dictionary>& style);
    void editConnectionState(const Ref<Dictionary>& connection);
    void connectionEditSheetDidEnd(int returnCode, const Ref<Dictionary>& connection);
    // lists: {"source": [ends], "destination": [ends]}.
    void connectionWithGui(const Ref<Dictionary>& lists);
    void guiConnectionSheetDidEnd(int returnCode, const Ref<Dictionary>& style, const Ref<Dictionary>& lists);
    void connectObjects(const Ref<Dictionary>& lists, const Ref<Dictionary>& style);
    void connectToDroppedItems(const Pasteboard& pasteboard, int mode);
    void connectToDroppedPointers(const Ref<Array>& pointers, int mode);
    void disconnectAllToSelectedObjects();
    bool canDisconnectAllToSelectedObjects() const;
    bool canWriteLinkDescriptionAtCursorToSelectedObjects() const;

protected:
    // Helpers of the structure groups (ControllerDocument+Structure.cpp).
    // Sets a flag of "_field_item" and registers setting it back.
    void setItemFlagWithUndo(ControllerItem* item, const QString& key, bool value);
    void setItemValueWithUndo(const Ref<Dictionary>& pointer, const QString& key, const Value& value);
    // The clone lists and root marks of the items, and putting them back (registering the
    // opposite): restoring deleted items appends to their groups' lists, this gives the order back.
    Ref<Array> cloneStatesOf(const std::vector<CloneItem*>& items) const;
    void restoreCloneStates(const Ref<Array>& states);
    bool placeByPosition(const Ref<Dictionary>& record, ControllerItem*& destination, int& mode) const;
    // The records after `first` that restore the next siblings of what it restores, their nodes
    // added to `nodes` (a new array when there are any); answers the last such record.
    qsizetype gatherRestoredRun(const Array& records, qsizetype first, Ref<Array>& nodes) const;
    bool demoteList(std::vector<ControllerItem*>& items, int& movable) const;
    std::vector<Ref<Dictionary>> outdentCandidates() const;
    std::vector<ControllerItem*> movableItems() const;
    bool isDeepEnoughToMoveLeft(const OutlineItem* item) const;
    ControllerItem* displayedUpperOfParent(ControllerItem* item) const;
    ControllerItem* displayedLowerOfParent(ControllerItem* item) const;
    bool isReplayingUndo() const;
    void refreshMapAfterExpansion();
    // Ends editing of the edited item (when there is one), answering it.
    ControllerItem* endEditingForStructureChange();
    // Resumes editing of the item with its stored selection for the cursored field.
    void resumeEditingAfterStructureChange(ControllerItem* item, bool scrolling);
    // The common frame of the level commands: flushing, editing, the bracket, the action name.
    void runStructureCommand(const QString& undoKey, const std::function<void()>& moves);
    // Keyboard navigation helpers (ControllerDocument+Navigation.cpp): the column selection moved
    // by keys, and the end of every navigation.
    void selectOnlyColumnAt(qsizetype index);
    void rangeSelectColumnsTo(qsizetype index);
    void deselectAllColumnsForNavigation();
    void finishNavigation();
    bool commentStopAt(ControllerItem* item) const;
    // The split commands' shared body (ControllerDocument+Join.cpp).
    void divideTextInto(int mode, const QString& undoKey);
    void storeTextWithUndoOfClones(ControllerItem* item, const Ref<AttributedString>& text, const QString& field);
    // Undoes what hides an item before it is focused (ControllerDocument+History.cpp).
    void revealItemForFocus(ControllerItem* item, bool unfold);
    // Replaces the connection list, registering the list it replaces (ControllerDocument+History.cpp).
    void replaceConnectionDescriptionsWithUndo(const Ref<Array>& connections);
    // The connection requests run by the wrapper; the lanes recomputed, the panes told.
    Ref<Array> collectConnectionsOf(const Ref<Array>& ends) const;
    bool hasConnectionWithUniqueId(const Value& uniqueId) const;
    void connectionsChanged(bool hadLanes);
    // Hoisting helpers (ControllerDocument+Hoist.cpp).
    void hoistItemWithPointer(const Ref<Dictionary>& pointer);
    void layoutAfterHoist();
    // After the hoist history changed: layout, the cursor scrolled into view, editing resumed.
    void finishHoistChange(ControllerItem* edited, bool flushDisabled);
    // Helpers of the style, column and flag groups.
    StylingServices* stylingServices() const
    {
        return _outliner_document ? _outliner_document->stylingServices() : nullptr;
    }
    // The item of this document the pointer names; null for a pointer into another document,
    // so that a dropped or pasted pointer never changes an item registered elsewhere.
    ControllerItem* ownItemWithPointer(const Ref<Dictionary>& pointer) const;
    // Statistics and layout of items whose looks or flags changed, the displayed items rebuilt
    // when asked; then the outline's change lists are cleared.
    void refreshChangedItems(const std::vector<ControllerItem*>& items, bool reconstructDisplayedItems);
    // Posts "ZiV validate panel update" while the stylesheet panel or information palette shows.
    void refreshPanels() const;
    // After titles changed: menus, panels and the header's size, visibility and drawing follow.
    void columnTitlesChanged();
    // Pausing field editing around a rewrite of rules: the edited item, its ranges, the flush.
    struct EditingPause {
        Ref<Dictionary> pointer;
        std::vector<Range> ranges;
        bool flushDisabledHere = false;
    };
    EditingPause pauseFieldEditing();
    void resumeFieldEditing(const EditingPause& pause);

    // Helpers of the text attribute commands (ControllerDocument+Text.cpp).
    TextResponder* firstResponderText() const;
    bool changeSelectedRanges(
        const std::function<void(AttributedString&)>& change, const std::function<void(Dictionary&)>& typingChange);
    // The selected fields' own texts, when the configurer is the target and stale, so that its
    // refill would join just these texts and select all of it; false when it would hold nothing
    // of them (no text, column titles, or a text of its own).
    bool wholeSelectedFieldTexts(std::vector<PlacedFieldText>& placed) const;
    void changeWholeSelectedFields(
        const std::vector<PlacedFieldText>& placed, const std::function<void(AttributedString&)>& change);
    void setTypingAttributeOfResponderWithUndo(TextResponder* responder, const Ref<Dictionary>& attributes);
    Ref<Array> hyphenationTargets(bool includeCursor) const;
    // One change of the two field setters: a null item passes it over; a nil object removes the
    // field; the undo entry is the item's pointer with the field, its "object" set by the setter.
    struct CellChange {
        ControllerItem* item = nullptr;
        QString field;
        Value object;
        Ref<Dictionary> undoEntry;
    };
    // The one loop of the two field setters: `next(i)` answers the i-th change.
    template<class Next> void setCellObjects(qsizetype count, Next&& next);
    // Names this event's undo step, when it has one.
    void nameTextUndoStep(const QString& key) const;
    // Find helpers (ControllerDocument+Find.cpp).
    void findStringInDirection(const Ref<Dictionary>& options, int direction);
    void showFindMatch(ControllerItem* item, const QString& field, Range match);
    // The message of the "FindStrings" table, its "%d" replaced by the count when one is given.
    void reportFindMessage(const QString& key, int count = -1) const;
    FindServices* findServices() const
    {
        return _outliner_document ? _outliner_document->findServices() : nullptr;
    }
    CommentServices* commentServices() const
    {
        return _outliner_document ? _outliner_document->commentServices() : nullptr;
    }
    // Loads the item (or none) into the speaker's-note window (ControllerDocument+SpeakersNote.cpp).
    void loadSpeakersNoteWithItem(ControllerItem* item);

    // Helpers shared by the groups (ControllerDocument.cpp).
    // Registers an inverse with the owner's undo manager, this controller as target.
    void registerUndo(std::function<void()> action) const;
    // Undo of where the user was (cursor, field, editing, typing attributes, scroll position): a
    // step of such moves alone leaves the document unedited.
    void registerCursorUndo(std::function<void()> action) const;
    // Names the undo step from the "UndoStrings" table.
    void setUndoActionName(const QString& key) const;
    // The border style of a menu entry set on the selection, one undo step, the palette told.
    void setBorderLineStyle(const Ref<Dictionary>& line, StyleExtrasServices& extras);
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
    // The one new childless item of the structure change being closed, whose row alone the
    // view may splice in; null for every other change.
    ControllerItem* _singleInsertedItem = nullptr;
    // The one removed row of the structure change being closed (its item kept alive), and how
    // many deletions the change made: only a lone deletion of a lone row is handed to the view.
    RemovedRow _singleRemovedRow;
    Ref<OutlineItem> _singleRemovedKeep;
    int _deletionsInChange = 0;
    // Filled by the end of the structure change being closed with the selection it emptied: the
    // step that puts it back was registered as the change began, so that an undo replays it after
    // the items are back. Null where the change began with nothing selected.
    std::shared_ptr<Ref<Array>> _selectionAfterChange;
    std::vector<ControllerItem*> _displayedItemsArray;
    Ref<Array> _selectedObjects;
    std::vector<ControllerItem*> _selectedItems;
    Ref<Array> _selectedFields;
    Ref<Array> _selectedTexts;
    std::vector<ControllerItem*> _selectedItemFields;
    std::vector<ControllerItem*> _selectedRows;
    Ref<Array> _selectedTextFields;
    bool _wholeFieldsChangedInPlace = true;
    // The whole field whose text a command is changing in place, while it does.
    mutable const PlacedFieldText* _fieldChangedInPlace = nullptr;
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
    // The ends of the last connection pop-up menu (one list for all documents in the original;
    // per controller here, as each window pops up its own).
    Ref<Array> _lastPopupConnections;

    // Not among the fields above: an index of _selectedFields by item and field, built on the
    // first query of a large selection and dropped whenever the selection changes.
    mutable QSet<QString> _selectedFieldKeys;
    // What selectedFieldsItems() answers, and the register's changes when it was found.
    mutable std::vector<ControllerItem*> _selectedFieldsItems;
    mutable std::uint64_t _selectedFieldsItemsAt = UINT64_MAX;
    mutable const Outline* _selectedFieldsItemsOutline = nullptr;
    void noteSelectedFieldsItemsFound() const;
    // The setter with the items its entries name already found (one for each entry, looked up
    // while the register stood as it stands now), or null to look them up itself. With
    // `undoEntries`, the entries that set the selection back are handed there, not registered.
    void setSelectedObjectsFound(const Ref<Array>& objects, const std::vector<ControllerItem*>* found,
        Ref<Array>* undoEntries = nullptr);
    // Hold the items find continues from and returns to, so that an item deleted in between is
    // recognised (no longer registered) rather than read after it was freed.
    Ref<OutlineItem> _currentFindItemHeld;
    Ref<OutlineItem> _findOriginItemHeld;
    // Names this document in the column records it copies, so that cell values are pasted back
    // only into it (made on first copy).
    mutable QString _columnCopySource;
};

// The order of two items under a list of sort rules ({"field", "type", "order"}): -1, 0 or 1.
// Numbers and dates compare by their values; items equal under every rule keep outline order.
int compareFieldValue(OutlineItem* a, OutlineItem* b, const Ref<Array>& rules);

// Whether the destination's clone group takes part when items go there in the insertion mode.
bool becomeCloneTo(OutlineItem* destination, int mode);
// Whether the item may be relinked (rather than copied) to the destination.
bool canMoveItemWithoutCopy(OutlineItem* item, OutlineItem* destination, bool cloneContext, int mode);
// Whether moving the item to the target would break the clone structure or its own family.
bool cantMoveItemTo(OutlineItem* item, OutlineItem* target, int mode);

// The current date in the stamp format at the index of "global.date_stamp_formats"; empty for an
// index outside the list.
QString dateTimeStampString(int index, const QDateTime& date);

// The favourite text attributes of the preferences: {"text attributes", "name"} each.
Ref<Array> favoriteTextAttributesArray();

// After two fields of the item exchanged values: gives each value the style of the field it now
// sits in.
void updateStylesheetForSwappedFields(ControllerItem* item, const QString& field1, const QString& field2);

} // namespace ziv
