// The application's one multi-file find panel: a list of document files, a condition (a find
// string, a rule set or a saved filter) and the matching items of each file, found by a worker
// thread that reads the files without opening them in windows.
#pragma once

#include "filters/MultiFileSearch.h"
#include "platform/actions/Responder.h"
#include "platform/values/Array.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;

namespace ziv {

class FilterEditor;
class UndoManager;
class UserDefaults;

class MultiFileFindPanel : public QWidget, public Responder {
public:
    // The find kinds of the pop-up that are no saved filter.
    enum Kind { KindString = -1, KindRules = -2 };

    static MultiFileFindPanel* sharedInstance();
    static bool exists();
    // Takes the panel down (tests, the end of the program); a running search is stopped first.
    static void destroySharedInstance();
    ~MultiFileFindPanel() override;

    QString responderClassName() const override { return QStringLiteral("MultiFileFindPanel"); }

    // What the application gives: the data of a document open in a window (deep-copied, on the
    // main thread; null when not open), opening a file (and selecting the item of the unique id
    // when not nil), and the files chosen in an open panel (tests answer it).
    struct Hooks {
        std::function<Ref<Dictionary>(const QString& path)> openDocumentData;
        std::function<bool(const QString& path, const Value& uniqueId)> openDocument;
        std::function<QStringList(QWidget* parent)> chooseFiles;
    };
    static Hooks& hooks();

    void respawn() { }
    void openPanel();

    // Actions.
    void startFind(int senderTag = 0, bool fromFindButton = true);
    void changeFindType(int index);
    void multiFindPanelLoadFile();
    void addPaths(const QStringList& paths);
    void multiFindPanelRemoveFile();
    void multiFindPanelClearFileList();
    void doubleClickMultiFileFindTable(QTreeWidgetItem* row);
    void changeRules(const Ref<Array>& rules);
    void updateFilterList();
    void validateFindButton();

    // What the panel holds: the file entries {"filename", "items", "password", "problem"}.
    const Ref<Array>& fileList() const { return _multiFindFileList; }
    int findType() const;
    bool isSearching() const { return _worker != nullptr; }
    QString infoLine() const;

    // Quitting: the state kept for the next launch, written to the defaults given.
    void doTermination(UserDefaults& defaults);

    // The parts, by their outlet names, for tests and the menus.
    QLineEdit* TEXT_multi_find = nullptr;
    QComboBox* PUB_filters = nullptr;
    QPushButton* BTN_find = nullptr;
    QPushButton* BTN_add = nullptr;
    QPushButton* BTN_remove = nullptr;
    QPushButton* BTN_clear = nullptr;
    QTreeWidget* OTLV_multi_find_results = nullptr;
    QProgressBar* PI_multi_find = nullptr;
    QLabel* TEXT_multi_find_info = nullptr;
    QSplitter* SPLTV_window = nullptr;
    QWidget* BOX_conditions_pane = nullptr;
    QWidget* BOX_conditions = nullptr;
    QWidget* BOX_results_pane = nullptr;
    FilterEditor* filterEditor() const { return _filterEditor.get(); }

private:
    MultiFileFindPanel();
    void doInitialization();
    void buildPanel();
    void layOutPanesForKind();
    void setSearching(bool searching);
    void showFilename(int position, int count, const QString& path);
    void finishFindWithHits(int total, const std::vector<MultiFileSearchResult>& results);
    void reloadResults();
    void selectFilter(const Ref<Array>& filters, int index);
    QTreeWidgetItem* fileRowFor(QTreeWidgetItem* row) const;

    Ref<Array> _multiFindFileList;
    std::unique_ptr<FilterEditor> _filterEditor;
    std::unique_ptr<UndoManager> _undoManager;
    std::atomic<bool> _needToStop {true};
    std::atomic<bool> _needToExit {false};
    QThread* _worker = nullptr;
};

} // namespace ziv
