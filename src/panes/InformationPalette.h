// The floating "Info" palette of the front document: one pane at a time of the document's
// properties and file options, its column grids and headers, facts about the item at the cursor,
// that item's per-field statistics and compiled stylesheets, and the column tables of the text and
// RTF column exports. It follows the front document by itself: every document notification
// schedules a refresh of the showing pane a moment after the last one of a burst, and it empties
// itself while no document window is visible.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace ziv {

class ColorWell;
class DocumentWindow;
class QUR_stylesheetBrowser;
class UserDefaults;
struct Notification;

class InformationPalette : public QWidget {
public:
    enum Pane { Properties, Column, ItemInfo, FieldsStatistics, ItemStyleSheet, TextExport, RtfExport, PaneCount };

    static InformationPalette* sharedInstance();
    // Whether the palette has been made (without making it).
    static bool exists();

    // The shared instance is the first one made; tests make their own with their own defaults.
    explicit InformationPalette(UserDefaults* defaults = nullptr, QWidget* parent = nullptr);
    ~InformationPalette() override;

    // The front-most open outline document; null when none.
    static DocumentWindow* currentDocument();
    // The application's two alternating row colours (shown while no document sets its own);
    // the application fills this in.
    static std::function<Ref<Array>()>& applicationAlternatingRowColors();

    // ---- Notifications: each cancels its pending refresh and, while the palette shows,
    // schedules a new one ----
    void updateEditor(const Notification& notification);
    void updateEditorForEditor(const Notification& notification);
    void updateEditorForSelectedItem(const Notification& notification);
    void resetPanel();
    void doTermination();

    // ---- The three refresh levels ----
    void doUpdateEditor(DocumentWindow* document);
    void doUpdateEditorForEditor(DocumentWindow* document);
    void doUpdateEditorForSelectedItem(DocumentWindow* document);

    // Shows the pane of the selector's checked button and refreshes it.
    void tileWindowContents();
    int selectedPane() const;
    bool isPaneShowing(int pane) const;
    QWidget* paneView(int pane) const { return _panes[size_t(pane)]; }
    QButtonGroup* selector() const { return MTRX_selector; }

    // Commits a width being typed into an export table.
    void endEditingFor(QTableWidget* table);

    // ---- Actions of the controls ----
    void changeProperty();
    void changeFileFormat(QObject* sender);
    void changeBackgroundColor(QObject* sender);
    void changeColumnState(QObject* sender);
    void changeColumnHeaderState(QObject* sender);
    void changeFieldsStatisticsState(QObject* sender);
    void changeItemStyleSheetState(QObject* sender);
    void changeTextExportWidthState(QObject* sender);
    void changeRtfExportWidthState(QObject* sender);

    // ---- The three tables' data ----
    int numberOfRowsInTableView(QTableWidget* table) const;
    Value tableViewObjectValue(QTableWidget* table, const QString& column, int row) const;
    void tableViewSetObjectValue(QTableWidget* table, const Value& value, const QString& column, int row);
    bool tableViewShouldSelectRow(QTableWidget* table, int row) const;
    QStringList serializedFieldNamesForDocument(DocumentWindow* document, bool all) const;
    QStringList serializedColumnNamesForDocument(DocumentWindow* document, bool all) const;
    const QStringList& serializedFieldNames() const { return _serializedFieldNames; }

    QUR_stylesheetBrowser* stylesheetBrowser() const { return _stylesheetBrowser.get(); }
    // A control by its name (`TEXT_author`, `SWTCH_lock`, `CW_background_color`, ...), in
    // whichever pane it lies, showing or not.
    template<class T> T* control(const QString& name) const
    {
        for (QWidget* pane : _panes)
            if (T* found = pane ? pane->findChild<T*>(name) : nullptr)
                return found;
        return findChild<T*>(name);
    }

    // Seconds from the last notification of a burst to the refresh; tests shorten it.
    void setRefreshDelay(double seconds) { _refreshDelay = seconds; }
    bool isRefreshPending() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Hidden, the palette lets every change go by: shown again (Show Palettes shows it as a plain
    // window) it fills itself from the front document.
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Refresh;

    UserDefaults& defaults() const;
    void buildWindow();
    QWidget* buildPropertiesPane();
    QWidget* buildColumnPane();
    QWidget* buildItemInfoPane();
    QWidget* buildTablePane(Pane pane, QTableWidget*& table, QCheckBox*& showAll, const QString& showAllName,
        const QStringList& columns, const QStringList& titles);
    QWidget* buildItemStyleSheetPane();
    ColorWell* addColorWell(QWidget* parent, const QString& wellName, const QString& buttonName, QToolButton*& button,
        std::function<void(QObject*)> action);
    void schedule(Refresh& refresh, const Notification& notification, bool requireAlive);
    void startRefresh(Refresh& refresh, DocumentWindow* document);
    bool isDocumentShown(DocumentWindow* document) const;
    void reloadTable(QTableWidget* table);
    void tableItemChanged(QTableWidget* table, QTableWidgetItem* item);
    void endEditsInExportTables();
    void markChanged(DocumentWindow* document);
    void postDocumentRedraw();

    // Pane refreshes (one source file per pane).
    void updatePropertiesPane(DocumentWindow* document);
    void updateTotals(DocumentWindow* document);
    void resetPropertiesPane();
    void setPropertiesEditable(bool editable, bool alternating);
    void updateColumnPane(DocumentWindow* document);
    void resetColumnPane();
    void setColumnControlsEnabled(bool editable);
    void updateItemInfo(DocumentWindow* document, bool countsOnly);
    void updateItemStyleSheet(DocumentWindow* document);
    void resetItemPanes();
    void updateExportPane(DocumentWindow* document, bool rebuild);
    void resetExportPanes();
    bool applyGridSender(QObject* sender, bool header, QString* key, Value* value, DocumentWindow* document);

    UserDefaults* _defaults;
    double _refreshDelay = 0.3;
    std::unique_ptr<Refresh> _editorRefresh;
    std::unique_ptr<Refresh> _editorForEditorRefresh;
    std::unique_ptr<Refresh> _selectedItemRefresh;
    bool _resetting = false;

    QVBoxLayout* _contentLayout = nullptr;
    QButtonGroup* MTRX_selector = nullptr;
    std::array<QWidget*, PaneCount> _panes {};

    // Pane 0: document properties.
    QLineEdit* TEXT_author = nullptr;
    QLineEdit* TEXT_company = nullptr;
    QLineEdit* TEXT_copyright = nullptr;
    QLineEdit* TEXT_title = nullptr;
    QLineEdit* TEXT_subject = nullptr;
    QLineEdit* TEXT_keywords = nullptr;
    QTextEdit* TEXT_comment = nullptr;
    QLabel* TEXT_total_items = nullptr;
    QLabel* TEXT_total_chars = nullptr;
    QLabel* TEXT_total_words = nullptr;
    QCheckBox* SWTCH_lock = nullptr;
    QCheckBox* SWTCH_dont_autosave = nullptr;
    QCheckBox* SWTCH_open_by_default = nullptr;
    QCheckBox* SWTCH_file_format_compressed = nullptr;
    QCheckBox* SWTCH_file_format_encrypted = nullptr;
    ColorWell* CW_background_color = nullptr;
    QToolButton* BTN_background_color = nullptr;
    QCheckBox* SWTCH_background_color_alternating_row = nullptr;
    ColorWell* CW_background_color_alternating_row_1 = nullptr;
    ColorWell* CW_background_color_alternating_row_2 = nullptr;
    QToolButton* BTN_background_color_alternating_row_1 = nullptr;
    QToolButton* BTN_background_color_alternating_row_2 = nullptr;

    // Pane 1: column grids and headers.
    QCheckBox* SWTCH_column_grid_horizontal = nullptr;
    QCheckBox* SWTCH_column_grid_vertical = nullptr;
    ColorWell* CW_column_grid_horizontal_color = nullptr;
    ColorWell* CW_column_grid_vertical_color = nullptr;
    QToolButton* BTN_column_grid_horizontal_color = nullptr;
    QToolButton* BTN_column_grid_vertical_color = nullptr;
    QComboBox* PUB_column_grid_horizontal_style = nullptr;
    QComboBox* PUB_column_grid_vertical_style = nullptr;
    QComboBox* PUB_column_header_display_mode = nullptr;
    QCheckBox* SWTCH_column_header_grid_horizontal = nullptr;
    QCheckBox* SWTCH_column_header_grid_vertical = nullptr;
    ColorWell* CW_column_header_grid_horizontal_color = nullptr;
    ColorWell* CW_column_header_grid_vertical_color = nullptr;
    QToolButton* BTN_column_header_grid_horizontal_color = nullptr;
    QToolButton* BTN_column_header_grid_vertical_color = nullptr;
    QComboBox* PUB_column_header_grid_horizontal_style = nullptr;
    QComboBox* PUB_column_header_grid_vertical_style = nullptr;
    ColorWell* CW_column_header_background_color = nullptr;
    QToolButton* BTN_column_header_background_color = nullptr;

    // Pane 2: item information.
    QLabel* TEXT_item_info_char = nullptr;
    QLabel* TEXT_item_info_word = nullptr;
    QLabel* TEXT_item_info_created = nullptr;
    QLabel* TEXT_item_info_modified = nullptr;
    QLabel* TEXT_item_info_family = nullptr;
    QLabel* TEXT_item_info_clones = nullptr;
    QLabel* TEXT_item_info_connection = nullptr;
    QLabel* TEXT_item_info_style = nullptr;
    QLabel* TEXT_item_info_serial = nullptr;
    QLabel* TEXT_item_info_level = nullptr;
    QLabel* TEXT_item_info_id = nullptr;

    // Panes 3 to 6.
    QTableWidget* TBLV_item_fields_statistics = nullptr;
    QCheckBox* SWTCH_item_fields_statistics_show_all = nullptr;
    QStringList _serializedFieldNames;
    QCheckBox* SWTCH_item_style_sheet_show_all = nullptr;
    QTableWidget* TBLV_text_export = nullptr;
    QCheckBox* SWTCH_text_export_show_all = nullptr;
    QTableWidget* TBLV_rtf_export = nullptr;
    QCheckBox* SWTCH_rtf_export_show_all = nullptr;
    std::unique_ptr<QUR_stylesheetBrowser> _stylesheetBrowser;
    bool _reloadingTable = false;
};

} // namespace ziv
