// The filter tab of a document window's top pane: finds every item of its document that meets one
// condition (a string, the check state, a day, days around a day, colour labels, a rule set edited
// in a sheet, or a saved filter) and lists the hits; clicking a hit makes it the current item.
// The search runs once over the outline and then follows added, deleted and edited items without
// a new search. Every setting is kept in the document's attributes, so it is saved with it.
//
// Groups of methods: FilterPane.cpp (kinds, fields, search, results), FilterPane+RuleSets.cpp (the
// rule-set sheet with its filter editor, and the saved filters).
#pragma once

#include "platform/actions/Responder.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "model/OutlineItem.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QComboBox;
class QDateEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace ziv {

class ControllerDocument;
class FilterDocumentHost;
class FilterEditor;
class OutlineItem;
class UndoManager;
struct Notification;

class FilterPane : public QObject, public Responder {
public:
    // The condition kinds: the tags of the fixed entries of the kind pop-up.
    enum Kind { KindString = -1, KindCheckbox = -2, KindRuleSet = -3, KindThisDay = -4, KindFrom = -5,
        KindTo = -6, KindBetween = -7, KindColorLabel = -8 };

    explicit FilterPane(FilterDocumentHost* document);
    ~FilterPane() override;
    QString responderClassName() const override { return QStringLiteral("FilterPane"); }

    // --- Called by the window ---
    QWidget* panelView() const { return VIEW_panel; }
    const std::vector<Ref<OutlineItem>>& filteredItems() const { return _foundItems; }
    void setFindString(const QString& string);
    void findWithCurrentCondition();
    bool isStringFindActive() const;
    void doTermination();
    bool isPaneShown() const;

    // --- Actions ---
    // Chooses the entry of the kind pop-up at `index` (fixed kinds and saved filters alike).
    void changeConditionType(bool fromUser = true);
    void changeCondition();
    void selectFieldToFilter(int tag);
    void clickTable(int row);
    void setDate(const QDate& date);
    void setDateFrom(const QDate& date);
    void setDateTo(const QDate& date);
    void setDateBetweenFrom(const QDate& date);
    void setDateBetweenTo(const QDate& date);
    void setColorLabelChecked(int label, bool checked);
    // Selects the kind pop-up's entry with that tag among the fixed kinds, and runs it.
    void chooseKind(int tag);
    int chosenTag() const;

    // --- Rule sets and saved filters (FilterPane+RuleSets.cpp) ---
    void updateFilterList();
    void selectDocumentFilter(int index);
    void selectGlobalFilter(int index);
    void selectFilterInCollection(int index);
    void configureFilter();
    // 1 OK, 2 Save, anything else Cancel.
    void closeFilterConfigurationSheet(int code);
    void importFromDocumentFilter(int index);
    void importFromGlobalFilter(int index);
    void importFromFilterInLibrary(int index);
    void changeRule(const Ref<Array>& rules);
    void updateFilterPopupButton();
    // The row texts of the read-only rule outline, depth first with two blanks per level.
    QStringList ruleOutlineTexts() const;

    // --- Search ---
    void startFindWithCondition(const Ref<Array>& rules);
    const Ref<Array>& currentConditions() const { return _currentCconditions; }
    // The fields handed to the engine; null means all.
    Ref<Array> fieldsToFilter() const;
    const Ref<Array>& serializedFields() const { return _serializedFields; }

    // --- Parts, for the window and the tests ---
    QComboBox* conditionTypePopUp() const { return PUB_condition_type; }
    QToolButton* fieldPopUp() const { return PUB_field; }
    QMenu* fieldMenu() const { return _fieldMenu; }
    QLineEdit* findField() const { return TEXT_find; }
    QComboBox* checkboxPopUp() const { return PUB_checkbox_conditions; }
    QTableView* resultTable() const { return TBLV_result; }
    QTableWidget* colorLabelTable() const { return TBLV_color_label_conditions; }
    QLabel* infoText() const { return TEXT_info; }
    QProgressBar* progress() const { return PRGB_progress; }
    QDateEdit* dateEdit() const { return CLNDR_date; }
    QDateEdit* dateFromEdit() const { return CLNDR_date_from; }
    QDateEdit* dateToEdit() const { return CLNDR_date_to; }
    QTreeWidget* ruleOutline() const { return OTLV_rules; }
    QDialog* filterEditorSheet() const { return PNL_filterEditor; }
    QPushButton* sheetOkButton() const { return BTN_filterEditor_ok; }
    QPushButton* sheetSaveButton() const { return BTN_filterEditor_save; }
    QComboBox* sheetFilterList() const { return PUB_filterEditor_list; }
    FilterEditor* filterEditor() const { return _filterEditor.get(); }
    // The search progress values set by the last full search (for its callers' checks).
    const std::vector<double>& progressSteps() const { return _progressSteps; }

private:
    void doInitialization();
    void buildPanel();
    void buildSheet();
    void registerNotifications();
    void tilePanel();
    void constructMenuForFields();
    void refreshFieldStates();
    void removeUnexistingUnfilteredFields();
    void finishFind();
    void updatePanel();
    void reloadResults();
    void updateResultForOutlineChange();
    void updateResultForFieldChange();
    void updateResultForColumnChange();
    void updateCalendarViews();
    void reloadColorLabelTable();
    void findDateBetween();
    void selectFilter(const Ref<Array>& list, int index);
    void importSelectedFilter(const Ref<Array>& list, int index);
    void ruleConfigurationSheetDidEnd(int code);
    void reloadRuleOutline();
    void sortFoundItems();
    Ref<Dictionary> fieldExclusions(bool create);
    const Ref<Dictionary>& attributes() const;
    Ref<Array> documentFilters() const;
    QWidget* conditionViewForTag(int tag) const;
    bool evaluate(OutlineItem* item, const Ref<Array>& fields) const;

    FilterDocumentHost* _theDocument; // not owned
    ControllerDocument* _controller;
    Value _documentObject;

    QWidget* VIEW_panel = nullptr;
    QToolButton* PUB_field = nullptr;
    QMenu* _fieldMenu = nullptr;
    QComboBox* PUB_condition_type = nullptr;
    QTableView* TBLV_result = nullptr;
    QProgressBar* PRGB_progress = nullptr;
    QLabel* TEXT_info = nullptr;
    QWidget* _conditionArea = nullptr;
    QWidget* VIEW_string_conditions = nullptr;
    QLineEdit* TEXT_find = nullptr;
    QWidget* VIEW_checkbox_conditions = nullptr;
    QComboBox* PUB_checkbox_conditions = nullptr;
    QWidget* VIEW_color_label_conditions = nullptr;
    QTableWidget* TBLV_color_label_conditions = nullptr;
    unsigned _color_labels_mask = 0;
    QWidget* VIEW_date_conditions = nullptr;
    QDateEdit* CLNDR_date = nullptr;
    QWidget* VIEW_dates_conditions = nullptr;
    QDateEdit* CLNDR_date_from = nullptr;
    QDateEdit* CLNDR_date_to = nullptr;
    QWidget* VIEW_rule_conditions = nullptr;
    QTreeWidget* OTLV_rules = nullptr;
    QPointer<QDialog> PNL_filterEditor;
    QWidget* BOX_filterEditor = nullptr;
    QPushButton* BTN_filterEditor_save = nullptr;
    QPushButton* BTN_filterEditor_ok = nullptr;
    QComboBox* PUB_filterEditor_list = nullptr;
    std::unique_ptr<FilterEditor> _filterEditor;
    std::unique_ptr<UndoManager> _undoManager;

    bool _initializationDone = false;
    bool _filterListInitDone = true;
    bool _terminated = false;
    bool _settingControls = false;
    // The date kinds' pickers call back as they are set: which kind the shared picker serves now.
    int _dateAction = KindThisDay;
    Ref<Array> _serializedFields;
    Ref<Array> _currentCconditions;
    Ref<Array> _foundItemDictArray;
    std::vector<Ref<OutlineItem>> _foundItems;
    std::vector<double> _progressSteps;
};

} // namespace ziv
