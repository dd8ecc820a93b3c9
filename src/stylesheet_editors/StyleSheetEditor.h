// The reusable editor of one stylesheet set: for every field of an item an ordered list of rules,
// shown as a rule list (fields, then their rules) or as a chart of the rules' level ranges. It
// changes the set its owner handed in, in place, and reports every change to the owner, which
// turns it into a document change and owns undo.
//
// Groups of methods: StyleSheetEditor.cpp (set-up, field order, view switch, reports),
// StyleSheetEditor+RuleList.cpp (the rule list's texts, buttons, heights and selection),
// StyleSheetEditor+Menus.cpp (add and value menus, value setters), StyleSheetEditor+Commands.cpp
// (add, duplicate, edit, replace, delete, validation), StyleSheetEditor+Chart.cpp (the chart),
// StyleSheetEditor+Pasteboard.cpp (copy, paste, dragging rules, the style-sheet library).
#pragma once

#include "platform/actions/Responder.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QMenu;
class QMouseEvent;
class QPainter;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace ziv {

class Pasteboard;
class StyleExtrasServices;
class StyleSheetChartView;
class StyleSheetRuleList;

inline const QString StyleSheetRulePBoardType = QStringLiteral("ZiV Style Sheet Rule PBoard Data");
inline const QString StyleSheetRuleIndexesPBoardType = QStringLiteral("ZiV Style Sheet Rule Indexes PBoard Data");

// What the editor asks of its owner beyond the two reports: undo and redo are the owner's.
class StyleSheetEditorTarget {
public:
    virtual ~StyleSheetEditorTarget() = default;
    virtual bool canUndo() const { return false; }
    virtual bool canRedo() const { return false; }
    virtual void undo() { }
    virtual void redo() { }
};

class StyleSheetEditor : public QWidget, public Responder {
public:
    // A report: the change request {"rules": [{"rule", "field"}], "style sheets"} or the whole set.
    using Report = std::function<void(const Ref<Dictionary>&)>;

    explicit StyleSheetEditor(QWidget* parent = nullptr);
    ~StyleSheetEditor() override;
    QString responderClassName() const override { return QStringLiteral("StyleSheetEditor"); }
    std::optional<bool> validateMenuItem(QAction* item) override;

    // --- Set-up and access ---
    QWidget* panelView() { return this; }
    // Installs a set (field entries are used, not copied); the invisible columns' entries are
    // removed from the caller's dictionary and kept only for saving to the library.
    void initPanelWithStylesheets(const Ref<Dictionary>& stylesheets, const QStringList& invisibleColumns = {});
    const Ref<Dictionary>& styleSheets() const { return _styleSheetsForFields; }
    const Ref<Dictionary>& styleSheetsForAllFields() const { return _styleSheetsForAllFields; }
    // Not owned. With no target nothing is reported.
    void setTarget(StyleSheetEditorTarget* target) { _target = target; }
    StyleSheetEditorTarget* target() const { return _target; }
    void setAction(Report action) { _action = std::move(action); }
    void setActionForPartialChange(Report action) { _actionForPartialChange = std::move(action); }
    bool hasAction() const { return bool(_action); }
    bool hasActionForPartialChange() const { return bool(_actionForPartialChange); }
    // The general pasteboard unless a test gives its own; the library and file dialogs likewise.
    void setPasteboard(Pasteboard* pasteboard) { _pasteboard = pasteboard; }
    void setLibraryServices(StyleExtrasServices* services) { _libraryServices = services; }

    // The field entries in field order: item, text, comment, label, then the rest by id.
    int numberOfFields() const { return int(_styleSheetsForFields->count()); }
    Ref<Dictionary> stylesheetAtIndex(int index) const;
    QStringList fieldOrder() const;
    Ref<Dictionary> fieldDictionaryForRuleAtRow(int row) const;
    void selectField(const QString& field);
    void selectFieldFromMenu(QObject* sender);
    void updatePanel();
    Ref<Dictionary> panelState() const;
    void setPanelState(const Ref<Dictionary>& state);
    // The list (true) or the chart.
    void changeView(bool ruleList);
    bool isRuleListShown() const;
    void endEditing() { }

    // --- Rows of the rule list ---
    int numberOfRows() const { return int(_rows.size()); }
    // The field entry or rule shown at the row; null outside.
    Ref<Dictionary> itemAtRow(int row) const;
    int rowForItem(const Ref<Dictionary>& item) const;
    int selectedRow() const;
    std::vector<int> selectedRows() const;
    void selectRows(const std::vector<int>& rows);
    static bool isRuleRow(const Ref<Dictionary>& item) { return item && item->containsKey(QStringLiteral("level from")); }

    // The texts of a row as the list shows them.
    QString ruleColumnText(int row) const;
    QString levelColumnText(int row) const;
    QString valueColumnText(int row) const;
    QString toolTip(int row, const QString& column) const;
    double heightOfRow(int row) const;
    // The Shift-click rule: may the row join the selection?
    bool shouldSelectRow(int row, bool extending) const;
    // The cached value pop-up menu of a format; null for formats without one.
    QMenu* dataCellForType(const QString& format);
    void handleDoubleAction();

    // --- Menus ---
    QMenu* buildAddRuleMenu(const QString& fieldKind, bool withDuplicate);
    void appendMenuForAddingRuleForFieldType(const QString& fieldKind, QMenu* menu);
    void appendMenuForAddingRuleForFormat(const QString& fieldKind, QMenu* menu);
    void appendMenuForEditingRuleForFormat(const QString& format, QMenu* menu);
    void appendMenuForEditingRuleChartForFormat(const QString& format, QMenu* menu);
    void appendMenuRuleForFormat(const QString& format, QMenu* menu);
    // The menus of the add buttons: for the selected row's field.
    QMenu* popupMenuForAddingRule();
    QMenu* popupMenuForEditingRule();
    // The value setters: the sender's tag selects the value.
    void applyValueSetter(const QString& action, int tag);

    // --- Commands ---
    void addNewRule(int tag);
    void duplicateRule();
    void editRule();
    void replaceSelectedRuleWithRule(const Ref<Dictionary>& rule);
    void deleteRule();
    void selectAll();
    void cut();
    void undo();
    void redo();
    // "level to" of a new rule of the format.
    static int defaultLevelToForFormat(const QString& format);

    // --- Pasteboard, dragging, library ---
    void copy();
    void paste();
    bool writeRowsToPasteboard(const std::vector<int>& rows, Pasteboard& pasteboard);
    bool validateDrop(Pasteboard& pasteboard, const Ref<Dictionary>& proposedItem, int childIndex) const;
    bool acceptDrop(Pasteboard& pasteboard, const Ref<Dictionary>& item, int childIndex);
    void saveStyleSheetsToLibrary(int tag);
    void pasteStyleSheetsFromLibrary(int index);
    void pasteStyleSheetsFromFile();
    // Takes the "stylesheet" of an archived dictionary file; false when it cannot be read.
    bool pasteStyleSheetsFromFileAtPath(const QString& path);
    void constructMenuForStyleSheetLibrary();
    QMenu* importMenu() const { return MENU_import; }
    QMenu* exportMenu() const { return MENU_export; }

    // --- Chart ---
    void drawRuleChart(QPainter& painter, const QRectF& visible);
    int clickedRowOnChartView(QPointF point) const;
    void clickOnChartView(QPointF point, int clickCount);
    QMenu* menuForChartView(QPointF point);
    void updateRuleBrowserViewSize();
    // The rules of the selected row's field in chart order (a sorted copy).
    std::vector<Ref<Dictionary>> chartRules() const;

    // --- Parts, for the owners and the tests ---
    QTreeWidget* ruleList() const;
    StyleSheetChartView* chartView() const { return VIEW_browser; }
    QScrollArea* chartScrollView() const { return SCRLV_browser; }
    QComboBox* fieldPopUp() const { return PUB_field; }
    QPushButton* importButton() const { return BTN_import; }
    QPushButton* exportButton() const { return BTN_export; }
    QButtonGroup* viewMatrix() const { return MTRX_view; }
    // The last menu popped up by an add button or the chart (kept until the next one).
    QMenu* lastPopUpMenu() const { return _lastPopUp; }
    // Tests answer pop-up menus themselves: while set, a pop-up is handed here and not shown.
    static std::function<void(QMenu*)>& popUpHandlerForTesting();

private:
    friend class StyleSheetRuleList;
    friend class StyleSheetChartView;
    void doInitialization();
    void registerActions();
    void reloadRuleList();
    void fillRow(QTreeWidgetItem* item, int row);
    // Every row, then the value column as wide as its widest value.
    void fillRows();
    void rebuildRows();
    QTreeWidgetItem* treeItemForRow(int row) const;
    void expandField(const Ref<Dictionary>& entry);
    void redrawChart();
    void popUp(QMenu* menu, QWidget* at);
    // Reports after a change: the request lists {"rule", "field"} records.
    void reportChange(const Ref<Array>& rules);
    void reportDelete(const Ref<Array>& removed);
    void reportWholeSet();
    Ref<Dictionary> changeRequest(const Ref<Array>& rules) const;
    QStringList formatsForKind(const QString& kind) const;
    Pasteboard* pasteboard() const;
    void selectRowOfRule(const Ref<Dictionary>& rule);
    void takeStylesheetSet(const Ref<Dictionary>& source);
    Ref<Array> styleSheetLibraryList() const;

    // Parts.
    QButtonGroup* MTRX_view = nullptr;
    QStackedWidget* TABV_editor = nullptr;
    QComboBox* PUB_field = nullptr;
    QPushButton* BTN_import = nullptr;
    QMenu* MENU_import = nullptr;
    QPushButton* BTN_export = nullptr;
    QMenu* MENU_export = nullptr;
    StyleSheetRuleList* OLV_rules = nullptr;
    QHash<QString, QMenu*> _dataCellDict;
    StyleSheetChartView* VIEW_browser = nullptr;
    QScrollArea* SCRLV_browser = nullptr;
    QMenu* _lastPopUp = nullptr;

    // Model.
    Ref<Dictionary> _availableFormatsForField;
    Ref<Dictionary> _styleSheetsForFields;
    Ref<Dictionary> _styleSheetsForAllFields;
    StyleSheetEditorTarget* _target = nullptr;
    Report _action;
    Report _actionForPartialChange;
    double _outlineTextSize = 11.0;
    Ref<Dictionary> _fieldForDraggedRules;
    // The dictionaries shown by the rows, in row order.
    std::vector<Ref<Dictionary>> _rows;
    bool _reloading = false;
    Pasteboard* _pasteboard = nullptr;
    StyleExtrasServices* _libraryServices = nullptr;
    Ref<Array> _libraryList;
};

} // namespace ziv
