// The editor of one named-style list: the named styles as the top rows of an outline with their
// entries (references to other named styles, local stylesheets and bound stylesheet files) below
// them; add, duplicate, rename, reorder and remove them, and edit a local stylesheet's rules in a
// stylesheet editor. It keeps its own deep copy of the list and hands the whole list to its
// owner after every change; the owner decides what the change means and owns undo.
//
// NamedStylesEditor.cpp: set-up, rows, the list commands and renaming;
// NamedStylesEditor+Transfer.cpp: clipboard, dragging, import and export, the library pull-down.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "stylesheet_editors/StyleSheetEditor.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ziv {

class Pasteboard;

// The names of a list's named styles, in order.
QStringList namesForTag(const Ref<Array>& tags);
// The names of a named style's entries: each reference, and the title of each stylesheet.
QStringList namesForStylesheets(const Ref<Array>& entries);
// The name itself when no other name contains it, else "name (n)" with n the count of those
// names plus one.
QString newNameWithSerialNumber(const QString& name, const QStringList& names);
void removeStringFromArray(const QString& string, QStringList& array);

class NamedStylesEditor : public QObject, public StyleSheetEditorTarget {
public:
    using Action = std::function<void(const Ref<Array>&)>;

    // With its own stylesheet editor (a named-style document), or with the host's (the panel,
    // which places namedStyleEditorView itself).
    NamedStylesEditor();
    explicit NamedStylesEditor(StyleSheetEditor* external);
    ~NamedStylesEditor() override;

    QWidget* panelView() const { return VIEW_panel; }
    QWidget* namedStyleEditorView() const { return VIEW_namedStyleEditor; }
    QTreeWidget* list() const { return OLV_list; }
    StyleSheetEditor* stylesheetEditor() const { return _stylesheetEditor; }

    // The change report; without an action the editor is read-only (every command disabled).
    void setAction(Action action) { _action = std::move(action); }
    // Undo and redo of the host (the named-style document); the panel's editor has its own.
    void setUndoTarget(StyleSheetEditorTarget* target) { _undoTarget = target; }
    // A handed-over stylesheet editor is the host's own while the host shows something else: the
    // list then leaves it alone.
    void setDrivesStylesheetEditor(bool drives) { _drivesStylesheetEditor = drives; }
    bool canUndo() const override { return _undoTarget && _undoTarget->canUndo(); }
    bool canRedo() const override { return _undoTarget && _undoTarget->canRedo(); }
    void undo() override
    {
        if (canUndo())
            _undoTarget->undo();
    }
    void redo() override
    {
        if (canRedo())
            _undoTarget->redo();
    }
    bool hasTarget() const { return bool(_action); }
    // The source behind the list: the outline document's file (bound files are located relative
    // to it) and its fields without rules for new stylesheets (null: none, or locked).
    struct Source {
        std::function<QString()> basePath;
        std::function<Ref<Dictionary>()> emptyStylesheetForDocument;
        bool isPlatformDocument = false;
    };
    // Loads a copy of the list (null or empty: none) and keeps the selected row.
    void initPanelWithTags(const Ref<Array>& tags, const Source& source);
    void initPanelWithTags(const Ref<Array>& tags);
    const Ref<Array>& tags() const { return _tags; }

    // --- Rows ---
    int numberOfRows() const;
    // The named style (entry -1) or entry at the row; false outside.
    bool rowPosition(int row, int* tagIndex, int* entryIndex) const;
    int rowFor(int tagIndex, int entryIndex) const;
    QString rowText(int row) const;
    std::vector<int> selectedRows() const;
    int selectedRow() const;
    void selectRows(const std::vector<int>& rows, bool extend = false);
    bool isNamedStyleRow(int row) const;
    void expandAll();

    // --- Queries ---
    int indexOfTagForName(const QString& name) const;
    QString registerTag(const QString& name, const Ref<Array>& list);
    QString basePathForDocument() const;

    // --- Commands ---
    void addTag();
    void duplicateTag();
    void removeItem();
    void moveItem(bool up);
    void addStylesheet();
    void bindTag();
    void bindExistingStyle(int index);
    void loadStylesheetsForTag();
    void bindStylesheetFiles(const QStringList& paths);
    void bindExternalStylesheet(int index);
    void duplicateStylesheet();
    void selectAll();
    // A new name typed for the row.
    void setObjectValue(int row, const QString& value);
    // The stylesheet editor's whole set for the selected local stylesheet.
    void changeStylesheet(const Ref<Dictionary>& set);
    QMenu* menuForTag();
    QMenu* menuForStylesheet(int row);

    // --- Transfer (NamedStylesEditor+Transfer.cpp) ---
    void copy();
    void cut();
    void paste();
    bool canPaste() const;
    bool writeRowsToPasteboard(const std::vector<int>& rows, Pasteboard& pasteboard);
    bool validateDrop(Pasteboard& pasteboard, int parentTag, int childIndex) const;
    bool acceptDrop(Pasteboard& pasteboard, int parentTag, int childIndex);
    void constructNamedStylePopupButton();
    void importTag(int index);
    void importExternalTagSets();
    void importTagSetFiles(const QStringList& paths);
    void exportNamedStyles();
    bool exportNamedStylesToPath(const QString& path);
    void exportStylesheet();
    bool exportStylesheetToPath(const QString& path);
    void importStylesheet();

    // The clipboard unless a test gives its own; the file panels likewise.
    void setPasteboard(Pasteboard* pasteboard) { _pasteboard = pasteboard; }
    std::function<QStringList(const QStringList& extensions)> chooseFiles;
    std::function<QString(const QString& proposed)> chooseSavePath;
    // The named-style library ({"object", "path"} entries) and the stylesheet library.
    std::function<Ref<Array>()> namedStyleLibraryList;
    std::function<Ref<Array>()> styleSheetLibraryList;
    // The outline document's list and name for the export button; opening a bound file.
    std::function<std::pair<Ref<Array>, QString>()> frontDocumentTags;
    static std::function<bool(const QString& path)>& openFileWithApplication();
    // Takes the row menus in place of popping them up (tests).
    static std::function<void(QMenu*)>& popUpHandlerForTesting();

    QPushButton* addButton() const { return BTN_add; }
    QPushButton* removeButton() const { return BTN_remove; }
    QPushButton* moveUpButton() const { return BTN_move_up; }
    QPushButton* moveDownButton() const { return BTN_move_down; }
    QToolButton* libraryButton() const { return PUB_tag_sets; }
    QPushButton* exportButton() const { return BTN_export; }

private:
    void doInitialization();
    void reload();
    void report();
    void updateEditor();
    void selectionDidChange();
    void endEditing() { }
    Ref<Array> entriesOfTag(int tagIndex, bool create);
    int receivingTagIndex() const;
    void insertStylesheet(const Value& entry);
    void selectNewTag(const QString& name);
    Ref<Dictionary> boundEntryForPath(const QString& path) const;
    void showStylesheetEditorForRow(int row);
    void hideStylesheetEditor();
    void enforceSelectionRule();
    void popUpMenu(QMenu* menu);
    Pasteboard* pasteboard() const;
    QStringList libraryExtensions(bool namedStyles) const;

    QWidget* VIEW_panel = nullptr;
    QWidget* VIEW_namedStyleEditor = nullptr;
    QWidget* VIEW_stylesheet_editor = nullptr;
    QTreeWidget* OLV_list = nullptr;
    QPushButton* BTN_add = nullptr;
    QPushButton* BTN_remove = nullptr;
    QPushButton* BTN_move_up = nullptr;
    QPushButton* BTN_move_down = nullptr;
    QToolButton* PUB_tag_sets = nullptr;
    QPushButton* BTN_export = nullptr;
    StyleSheetEditor* _stylesheetEditor = nullptr;
    bool _useExternalStyleSheetEditor = false;
    bool _drivesStylesheetEditor = true;
    Ref<Array> _tags;
    Action _action;
    StyleSheetEditorTarget* _undoTarget = nullptr;
    Source _source;
    Pasteboard* _pasteboard = nullptr;
    // The named style whose entries are being dragged; -1 while named styles are.
    int _arrayForDraggedObjects = -1;
    bool _isUpdatingNamedStylePopupButton = false;
    bool _reloading = false;
    int _selectionKind = -2; // -2 none; -1 named styles; else the tag whose entries are selected
};

} // namespace ziv
