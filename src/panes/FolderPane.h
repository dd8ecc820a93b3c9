// The folder pane, second tab ("folder") of the window's side pane: named folders, nesting to any
// depth, of references to outline items, beside smart folders that fill themselves from a
// filter. The whole tree is the document attribute "document.item_folder"; the pane edits it in
// place and commits every change with one undoable replace ("Change Link Folder") on the
// document's undo stack. Entries are dragged between folders, and items dragged out of the
// outline are dropped into folders as references. The tree only ever names items of the
// document: nothing in it reaches the file system, and a smart folder's rules are evaluated on
// the items, never run.
#pragma once

#include "document_window/DebouncedPass.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QModelIndex>
#include <QPointer>
#include <QString>

#include <memory>
#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QWidget;

namespace ziv {

class ControllerItem;
class DocumentWindow;
class FilterEditor;
class FolderListView;
class FolderTreeModel;
class OutlineItem;
class UndoManager;

// The keys of a folder entry of the tree.
namespace folder_keys {
inline const QString kTitle = QStringLiteral("title");
inline const QString kChildren = QStringLiteral("children");
inline const QString kFolderId = QStringLiteral("folder id");
inline const QString kFilter = QStringLiteral("filter");
} // namespace folder_keys

inline const QString FolderItemsPBoardType = QStringLiteral("ZiV Folder Items PBoard Data");
inline const QString FolderItemIndexesPBoardType = QStringLiteral("ZiV Folder Item Indexes PBoard Data");

class FolderPane {
public:
    explicit FolderPane(DocumentWindow* document);
    ~FolderPane();
    FolderPane(const FolderPane&) = delete;
    FolderPane& operator=(const FolderPane&) = delete;

    QWidget* panelView() const { return VIEW_panel.data(); }
    void doInitialization();
    // The "folder" tab was selected or the window opened: the list, the smart folders and the
    // remembered expansions brought up to date.
    void updatePanel();
    void doTermination();
    bool isPaneShown() const;

    // The tree: the root list and what an entry is.
    Ref<Array> rootList() const;
    static bool isFolder(const Value& entry);
    static bool isSmartFolder(const Value& entry);
    static bool isReference(const Value& entry);
    // The item a reference names; null when it names none.
    ControllerItem* itemOfReference(const Value& entry) const;

    // --- Commands ---
    void addItems();
    void addFolder();
    void addFilterFolder();
    void removeItem();
    void copy();
    void cut();
    void paste();
    void selectAll();
    void undo();
    void redo();
    void doDoubleClickAction(const QModelIndex& index);
    // The rename of a plain folder in the list.
    void renameFolder(const Ref<Dictionary>& folder, const QString& text);
    // The Edit menu's commands while the list has the keyboard; nothing for the others.
    std::optional<bool> validateEditCommand(const QString& action) const;
    bool performEditCommand(const QString& action);

    // --- Steps shared by the commands ---
    void addNewItems(const Ref<Array>& entries);
    // The undoable replace of a whole attribute: undo and redo swap the trees.
    void setDocumentAttribute(const Value& value, const QString& key, const QString& undoString);
    void updatePanelForFolderChange();
    void updateFolderList();
    void saveExpansionStates();
    void validateButtons();
    void validateAddItemButton();
    void doValidateAddItemButton();

    // --- Rows of the list (the rows shown, from the top) ---
    int numberOfRows() const;
    int selectedRow() const;
    std::vector<int> selectedRows() const;
    Value entryAtRow(int row) const;
    int rowOfEntry(const Value& entry) const;
    int levelOfRow(int row) const;
    Ref<Array> arrayForItemAtRow(int row, bool nonSmartFolder = false) const;
    bool isSmartFolderItemAtRow(int row) const;
    bool isSmartFolderAtRow(int row) const;
    bool canAddItemAtRow(int row) const;
    void selectRows(const std::vector<int>& rows);
    void expandRow(int row);

    // --- Smart folders ---
    void configureFilter(const Ref<Array>& rules, const Ref<Dictionary>& folder);
    void changeRule();
    void selectFilter(const Ref<Array>& filters, int index);
    void updateFilterPopupButton();
    void ruleConfigurationSheetDidEnd(int returnCode, const Ref<Dictionary>& folder);
    bool updateAllFilterFolders();
    void collectItems(const Ref<Array>& children, const Ref<Array>& rules) const;
    void updateResultForFieldChange();
    void doUpdateResultForFieldChange(const std::vector<OutlineItem*>& items);
    void updateResultForOutlineChange();
    const std::vector<Ref<Dictionary>>& filterFolders() const { return _filterFolders; }

    // --- Drag and drop ---
    // Starts a drag of the entries of the rows; null when refused.
    QMimeData* writeRows(const std::vector<int>& rows);
    // The drop's operation: Qt::IgnoreAction when refused, else copy or move.
    Qt::DropAction validateDrop(const QMimeData* data, const Value& parent, int childIndex, bool option,
        bool fromOwnDocument) const;
    bool acceptDrop(const QMimeData* data, const Value& parent, int childIndex, bool option);

    FolderListView* folderList() const { return OTLV_lists; }
    FolderTreeModel* model() const { return _model; }
    QPushButton* addItemButton() const { return BTN_add_item; }
    QPushButton* addFolderButton() const { return BTN_add_folder; }
    QPushButton* addFilterFolderButton() const { return BTN_add_filter_folder; }
    QPushButton* removeButton() const { return BTN_remove; }
    QDialog* filterSheet() const { return PNL_filterEditor.data(); }
    QLineEdit* filterSheetTitle() const { return TEXT_filterEditor_title; }
    FilterEditor* filterEditor() const { return _filterEditor.get(); }
    QPushButton* filterSheetOkButton() const { return BTN_filterEditor_ok; }
    QPushButton* filterSheetSaveButton() const { return BTN_filterEditor_save; }
    QComboBox* filterSheetPopUp() const { return PUB_filterEditor_list; }
    bool isFilterSheetShown() const { return _isFilterSheetShown; }

private:
    void buildFilterSheet();
    // The changed items noted by the field-change request, found again by their ids.
    void doUpdatePendingFieldChange();
    Ref<Array> deepCopyOfTree() const;
    void storeDirectly(const Value& value, const QString& key);
    void commitTree(const Ref<Array>& formerTree, const QString& undoString = {});
    void reloadList();
    void recursiveCollectFilterFolders(const Ref<Array>& list);
    bool isLocked() const;
    void showMask();
    void endEditing();
    double guiDelay() const;
    UndoManager* documentUndoManager() const;

    QPointer<QWidget> VIEW_panel;
    QLabel* VIEW_mask = nullptr;
    FolderListView* OTLV_lists = nullptr;
    FolderTreeModel* _model = nullptr;
    QPushButton* BTN_add_item = nullptr;
    QPushButton* BTN_add_folder = nullptr;
    QPushButton* BTN_add_filter_folder = nullptr;
    QPushButton* BTN_remove = nullptr;
    QPointer<QDialog> PNL_filterEditor;
    QLineEdit* TEXT_filterEditor_title = nullptr;
    QWidget* BOX_filterEditor = nullptr;
    QPushButton* BTN_filterEditor_save = nullptr;
    QPushButton* BTN_filterEditor_ok = nullptr;
    QComboBox* PUB_filterEditor_list = nullptr;
    std::unique_ptr<FilterEditor> _filterEditor;
    DocumentWindow* _theDocument; // not owned
    bool _initializationDone = false;
    Ref<Array> _draggedItems;
    Ref<Array> _parentForDraggedItems;
    bool _isExpandingInRestoring = false;
    std::unique_ptr<UndoManager> _undoManager;
    std::vector<Ref<Dictionary>> _filterFolders;
    bool _isFilterSheetShown = false;
    Ref<Dictionary> _sheetFolder;
    std::vector<std::uint64_t> _pendingChangedIds;
    DebouncedPass _addItemPass;
    DebouncedPass _fieldChangePass;
    DebouncedPass _endEditingPass;
};

} // namespace ziv
