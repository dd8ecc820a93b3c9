// The single floating palette in which filters are kept: the global filters of the application or
// the filters of the front document, as a list of titles with buttons to add, remove, duplicate,
// reorder, import and export, over a filter editor for the rules of the selected filter. Every
// list change is one undo step and is written back at once, then announced ("ZiV filter list
// change").
#pragma once

#include "platform/actions/Responder.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace ziv {

class FilterDocumentHost;
class FilterEditor;
class Pasteboard;
class UndoManager;
class UserDefaults;
struct Notification;

inline const QString FilterPBoardType = QStringLiteral("ZiV Filter PBoard Data");
inline const QString FilterListIndexesPBoardType = QStringLiteral("ZiV Filter List IndexesPBoard Data");

class FilterPalette : public QWidget, public Responder {
public:
    static FilterPalette* sharedInstance();
    // Whether the palette has been made (without making it).
    static bool exists();
    ~FilterPalette() override;
    QString responderClassName() const override { return QStringLiteral("FilterPalette"); }
    std::optional<bool> validateMenuItem(QAction* item) override;

    // The front live document, as the palette finds it; tests and the application may replace it.
    static std::function<FilterDocumentHost*()>& frontDocument();

    void show();
    void updateEditor();
    void selectSet(int segment);
    int selectedSegment() const;
    void resetAllPanels();
    void doTermination(UserDefaults& defaults);

    // --- List operations ---
    void addItem();
    void removeItem();
    void duplicateItem();
    // up: true for the move-up button.
    void moveItem(bool up);
    void renameRow(int row, const QString& title);
    void copy();
    void cut();
    void paste();
    void undo();
    void redo();
    // Reorders by a drag of `rows` dropped above `dropRow`.
    bool moveRows(const std::vector<int>& rows, int dropRow);
    // The files given are read and their filters appended; unreadable ones are skipped.
    int importFilterFiles(const QStringList& paths);
    // Writes the selected filter; false (with a beep) when it cannot be written.
    bool exportSelectedFilterToPath(const QString& path);
    void importFilter();
    void exportFilter();
    // The undoable write of a whole list.
    void changeFilterList(const Ref<Array>& list, bool isGlobal, const std::vector<int>& selectedRows);
    // The editor's report for the filter at `row`.
    void changeFilter(int row, const Ref<Array>& rules);

    // --- State, for the application and the tests ---
    const Ref<Array>& filters() const { return _filters; }
    std::vector<int> selectedRows() const;
    void selectRows(const std::vector<int>& rows);
    FilterEditor* filterEditor() const { return _filterEditor.get(); }
    QTableWidget* listView() const { return TBLV_list; }
    QSplitter* splitView() const { return SPLTV_window; }
    QPushButton* button(const QString& name) const;
    FilterDocumentHost* editingDocument() const;
    void setPasteboard(Pasteboard* pasteboard) { _pasteboard = pasteboard; }
    // The split position as stored in "global.filterPaletteAspectRatio".
    double aspectRatio() const;
    void setAspectRatio(double ratio);

protected:
    void closeEvent(class QCloseEvent* event) override;
    // However it is shown (the application's palette commands show it as a plain window), the
    // panel fills itself from the front document: hidden, it let every change go by.
    void showEvent(class QShowEvent* event) override;

private:
    FilterPalette();
    void doInitialization();
    void registerActions();
    void reloadList();
    void selectionDidChange();
    void setButtons(bool add, bool remove, bool duplicate, bool up, bool down, bool import, bool exportFilter);
    bool isLocked() const;
    UndoManager* currentUndoManager() const;
    Pasteboard* pasteboard() const;
    void writeBack(bool isGlobal);
    void writeFilterList(const Ref<Array>& list, bool isGlobal, const WeakResponder& document, FilterDocumentHost* host,
        const std::vector<int>& rows);

    QSplitter* SPLTV_window = nullptr;
    QWidget* BOX_filter_editor = nullptr;
    QWidget* BOX_filter_rule_editor = nullptr;
    QButtonGroup* SGMNTC_set = nullptr;
    QWidget* BOX_editorBase = nullptr;
    QTableWidget* TBLV_list = nullptr;
    QPushButton* BTN_add = nullptr;
    QPushButton* BTN_remove = nullptr;
    QPushButton* BTN_duplicate = nullptr;
    QPushButton* BTN_move_item_up = nullptr;
    QPushButton* BTN_move_item_down = nullptr;
    QPushButton* BTN_import = nullptr;
    QPushButton* BTN_export = nullptr;
    std::unique_ptr<FilterEditor> _filterEditor;
    Ref<Array> _filters;
    WeakResponder _editingDocument;
    FilterDocumentHost* _editingHost = nullptr;
    Pasteboard* _pasteboard = nullptr;
    bool _reloading = false;
};

} // namespace ziv
