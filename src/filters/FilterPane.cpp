/*
 * Runs a document's filter pane: it turns the chosen kind of condition and its controls into
 * rules, tests the outline's items against them and lists the hits. The chosen kind and its values
 * are kept in the document's attributes. A choice passes from changeConditionType to
 * changeCondition, which fills _currentCconditions and calls startFindWithCondition; finishFind
 * then resolves the hits into _foundItems and reloads the table. Later edits to the outline patch
 * _foundItems, while a column change repeats the search. _settingControls marks control changes
 * made by code, so that their signals start no search.
 */
#include "filters/FilterPane.h"
#include "filters/MultiFileSearch.h"
#include "filters/FiltersShared.h"

#include "controller/ControllerDocument.h"
#include "filters/FilterDocumentHost.h"
#include "filters/FilterEditor.h"
#include "filters/FindPanel.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "model/Outline.h"
#include "platform/formats/Format.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "stylesheet/FilterEvaluation.h"
#include "stylesheet/FilterKeys.h"
#include "toolbox/NotificationBus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace ziv {

namespace {

// One dictionary of excluded fields per kind, with %1 replaced by the kind's tag. It names the
// fields to leave out, not those to search, so a column added later is searched without any change
// to the stored data.
const QString kUnfilteredFields = QStringLiteral("window.link_sidebar_filter_unfiltered_fields.%1");
const QString kCheckboxType = QStringLiteral("sidebar.filter.checkbox.type");
const QString kColorLabelMask = QStringLiteral("sidebar.filter.color_label.mask");
// KindBetween shares these two keys with KindFrom and KindTo, so a day chosen for one of them is
// the starting value when the user switches to another. KindThisDay keeps its day apart under its
// own key.
const QString kDateFrom = QStringLiteral("sidebar.filter.date.from");
const QString kDateTo = QStringLiteral("sidebar.filter.date.to");
const QString kDateThisDay = QStringLiteral("sidebar.filter.date.this_day");

// A nil value leaves FilterRuleValue out altogether: a check state rule carries a type and a
// condition, while a date rule has its day as a third entry.
Ref<Dictionary> rule(const QString& type, const QString& condition, const Value& value = Value())
{
    Ref<Dictionary> made = Dictionary::create({{FilterRuleType, type}, {FilterRuleCondition, condition}});
    if (!value.isNil())
        made->setObject(value, FilterRuleValue);
    return made;
}

// A day is stored as the moment it begins in local time, so the hour at which the user chose it
// makes no difference. startOfDay also copes with a zone where a clock change skips midnight, and
// gives the first moment that exists.
Value dayValue(const QDate& day)
{
    return Value::date(day.startOfDay());
}

// The way back from dayValue. A missing or unreadable value gives an invalid QDate, which the
// callers test with isValid before they use today in its place.
QDate dayOf(const Value& value)
{
    return value.toDateTime().isValid() ? value.toDateTime().date() : QDate();
}

// The hits, made into rows only as the table shows them: a search with thousands of hits draws
// the few rows on screen, not an image and a title per hit.
class ResultModel : public QAbstractTableModel {
public:
    // Keeps a reference to the pane's hit list, not a copy, so the list must outlive the model.
    // The pane changes that list directly, and the view learns of it through reload.
    ResultModel(const std::vector<Ref<OutlineItem>>& items, QObject* parent)
        : QAbstractTableModel(parent)
        , _items(items)
    {
    }
    // Answers with the count taken at the last reload, not the live size. Qt expects a row count
    // to change only along with the model's change signals, and the list may already have grown or
    // shrunk before reload runs. A valid parent gives 0 because rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : _rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The list can be shorter than _rows for a while, as when hits are dropped and the refresh
        // waits for its timer. With _rows at 10 and 8 hits left, rows 8 and 9 return an empty
        // value instead of reading past the end.
        if (!index.isValid() || index.row() >= int(_items.size()))
            return {};
        auto* item = static_cast<ControllerItem*>(_items[size_t(index.row())].get());
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            const Ref<AttributedString> title = item->listTitleOfSize(_size, nullptr);
            return title ? title->string() : QString();
        }
        if (role == Qt::DecorationRole) {
            const QImage image = item->listImageOfSize(_size, true, nullptr);
            return image.isNull() ? QVariant() : QVariant(QPixmap::fromImage(image));
        }
        return {};
    }
    // Taking the new size and count between beginResetModel and endResetModel makes the view
    // forget its old rows and ask again. A reset also clears the view's selection, so callers
    // avoid it when nothing has changed.
    void reload(float size)
    {
        beginResetModel();
        _size = size;
        _rows = int(_items.size());
        endResetModel();
    }

private:
    const std::vector<Ref<OutlineItem>>& _items;
    float _size = 12;
    int _rows = 0;
};

} // namespace

FilterPane::FilterPane(FilterDocumentHost* document)
    : _theDocument(document)
    , _controller(&document->filterController())
{
    // The arrays and the notification object must exist before doInitialization: the field menu
    // fills _serializedFields, a first search writes to the other two, and the observers are
    // registered with _documentObject. Without an outliner document the controller's address
    // serves as that object.
    _serializedFields = Array::create();
    _currentCconditions = Array::create();
    _foundItemDictArray = Array::create();
    _documentObject = _controller->outlinerDocument() ? _controller->outlinerDocument()->notificationObject()
                                                      : Value::pointer(_controller);
    doInitialization();
}

FilterPane::~FilterPane()
{
    // The observers go first, before the parts their handlers use. If the window close
    // notification has already run doTermination, this call does nothing.
    doTermination();
    // The sheet's steps name the editor; they go before it does.
    if (_undoManager)
        _undoManager->removeAllActions();
    _filterEditor.reset();
    // A panel placed in a window has a parent that owns and deletes it; one without a parent is
    // deleted here. The destructor's body runs before the members are destroyed, so _foundItems
    // still exists while the result model that refers to it goes.
    if (VIEW_panel && !VIEW_panel->parent())
        delete VIEW_panel;
    delete PNL_filterEditor.data();
}

const Ref<Dictionary>& FilterPane::attributes() const
{
    return _controller->documentAttributes();
}

// The order matters. The panel and the sheet supply the widgets, the field menu fills
// _serializedFields, and exclusions are then checked against that list. The stored kind is chosen
// near the end, because doing so can start a search that uses all of these.
void FilterPane::doInitialization()
{
    buildPanel();
    buildSheet();
    constructMenuForFields();
    removeUnexistingUnfilteredFields();
    _filterEditor = std::make_unique<FilterEditor>();
    _filterEditor->panelView()->setParent(BOX_filterEditor);
    BOX_filterEditor->layout()->addWidget(_filterEditor->panelView());
    _filterEditor->setAutosaveName(QStringLiteral("ZiV 2 Filter Editor in Filter Pane"));
    _undoManager = std::make_unique<UndoManager>();
    _undoManager->setLevelsOfUndo(model_defaults::copiedDefaults()->integerForKey(QStringLiteral("global.maxUndoLevels")));
    registerNotifications();

    _settingControls = true;
    const int checkboxTag = attributes()->integerForKey(kCheckboxType);
    int checkboxIndex = PUB_checkbox_conditions->findData(checkboxTag);
    // findData gives -1 for a value without an entry, and max turns that into row 0, Checked.
    PUB_checkbox_conditions->setCurrentIndex(std::max(0, checkboxIndex));
    _settingControls = false;

    updateFilterList();
    const Value stored = attributes()->objectForKey(kFilterType);
    const int tag = stored.isNil() ? KindString : stored.toInt();
    int index = -1;
    // Both tests are needed. Separators have no TagRole data, and an invalid QVariant converts to
    // 0, so without isValid a separator would pass for an entry with tag 0.
    for (int i = 0; i < PUB_condition_type->count(); ++i)
        if (PUB_condition_type->itemData(i, TagRole).isValid() && PUB_condition_type->itemData(i, TagRole).toInt() == tag) {
            index = i;
            break;
        }
    _settingControls = true;
    // A tag without an entry selects the first one. In the branch that calls changeConditionType,
    // the first entry's tag is then stored in place of the unknown one.
    PUB_condition_type->setCurrentIndex(index >= 0 ? index : 0);
    _settingControls = false;
    PUB_field->setEnabled(tag != KindRuleSet);
    // A stored rule set or saved filter waits for the user to choose again.
    if (tag >= 0 || tag == KindRuleSet) {
        attributes()->setObject(tag, kFilterType);
        tilePanel();
        reloadRuleOutline();
    } else {
        changeConditionType(false);
    }
    _initializationDone = true;
    _filterListInitDone = true;
}

void FilterPane::buildPanel()
{
    VIEW_panel = new QWidget;
    VIEW_panel->setObjectName(QStringLiteral("VIEW_filter_pane"));
    auto* row = new QHBoxLayout(VIEW_panel);
    row->setContentsMargins(4, 4, 4, 4);
    auto* left = new QVBoxLayout;
    row->addLayout(left, 0);

    auto* kinds = new QHBoxLayout;
    PUB_condition_type = new QComboBox;
    PUB_condition_type->setObjectName(QStringLiteral("PUB_condition_type"));
    // A null title marks a separator. With the two separators the list has ten entries, indexes 0
    // to 9, and chooseKind relies on that count: adding a kind here means raising its limit too.
    const std::pair<const char*, int> entries[] = {{"String", KindString}, {"Check State", KindCheckbox},
        {nullptr, 0}, {"This Day", KindThisDay}, {"On or After", KindFrom}, {"On or Before", KindTo},
        {"Between", KindBetween}, {nullptr, 0}, {"Colour Label", KindColorLabel}, {"Rule Set", KindRuleSet}};
    for (const auto& [title, tag] : entries) {
        if (!title) {
            PUB_condition_type->insertSeparator(PUB_condition_type->count());
            continue;
        }
        PUB_condition_type->addItem(gui(QString::fromLatin1(title)));
        PUB_condition_type->setItemData(PUB_condition_type->count() - 1, tag, TagRole);
    }
    // activated comes from the user's choice and not from setCurrentIndex, and it comes even when
    // the same entry is chosen again. So choosing Rule Set a second time opens the sheet again,
    // and code that selects an entry must call changeConditionType itself.
    connect(PUB_condition_type, &QComboBox::activated, this, [this] { changeConditionType(true); });
    kinds->addWidget(PUB_condition_type, 1);
    PUB_field = new QToolButton;
    PUB_field->setObjectName(QStringLiteral("PUB_field"));
    PUB_field->setText(gui(QStringLiteral("Fields")));
    PUB_field->setPopupMode(QToolButton::InstantPopup);
    _fieldMenu = new QMenu(PUB_field);
    PUB_field->setMenu(_fieldMenu);
    kinds->addWidget(PUB_field);
    left->addLayout(kinds);

    _conditionArea = new QWidget;
    auto* area = new QVBoxLayout(_conditionArea);
    area->setContentsMargins(0, 0, 0, 0);
    left->addWidget(_conditionArea, 1);
    _conditionArea->setFixedWidth(260);

    // String.
    VIEW_string_conditions = new QWidget;
    TEXT_find = new QLineEdit;
    TEXT_find->setObjectName(QStringLiteral("TEXT_find"));
    TEXT_find->setPlaceholderText(gui(QStringLiteral("Find")));
    TEXT_find->setClearButtonEnabled(true);
    (new QVBoxLayout(VIEW_string_conditions))->addWidget(TEXT_find);
    VIEW_string_conditions->layout()->setContentsMargins(0, 0, 0, 0);
    static_cast<QVBoxLayout*>(VIEW_string_conditions->layout())->addStretch();
    // textEdited is emitted for typing but not for setText, so setFindString can fill the field
    // without the text being sent back out. Typing just passes the text on; the search waits for
    // Return.
    connect(TEXT_find, &QLineEdit::textEdited, this, [this](const QString& text) {
        _theDocument->setFindStringToToolbar(text);
        if (FindPanel::exists())
            FindPanel::sharedInstance()->setFindStringToPanel(text);
    });
    connect(TEXT_find, &QLineEdit::returnPressed, this, [this] { changeCondition(); });

    // Check state.
    VIEW_checkbox_conditions = new QWidget;
    PUB_checkbox_conditions = new QComboBox;
    // Row 0 holds 1 and row 1 holds 0, so the row number is not the stored value. The code goes
    // through findData and currentData to convert between them.
    PUB_checkbox_conditions->addItem(gui(QStringLiteral("Checked")), 1);
    PUB_checkbox_conditions->addItem(gui(QStringLiteral("Unchecked")), 0);
    (new QVBoxLayout(VIEW_checkbox_conditions))->addWidget(PUB_checkbox_conditions);
    VIEW_checkbox_conditions->layout()->setContentsMargins(0, 0, 0, 0);
    static_cast<QVBoxLayout*>(VIEW_checkbox_conditions->layout())->addStretch();
    connect(PUB_checkbox_conditions, &QComboBox::activated, this, [this] { changeCondition(); });

    // Colour labels.
    VIEW_color_label_conditions = new QWidget;
    TBLV_color_label_conditions = new QTableWidget(0, 3);
    TBLV_color_label_conditions->horizontalHeader()->hide();
    TBLV_color_label_conditions->verticalHeader()->hide();
    TBLV_color_label_conditions->setColumnWidth(0, 24);
    TBLV_color_label_conditions->setColumnWidth(1, 20);
    TBLV_color_label_conditions->horizontalHeader()->setStretchLastSection(true);
    TBLV_color_label_conditions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(VIEW_color_label_conditions))->addWidget(TBLV_color_label_conditions);
    VIEW_color_label_conditions->layout()->setContentsMargins(0, 0, 0, 0);
    connect(TBLV_color_label_conditions, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Column 0 holds the check boxes. The flag is set while reloadColorLabelTable fills the
        // table, so that cells changed there do not count as clicks and lead to another reload.
        if (_settingControls || item->column() != 0)
            return;
        setColorLabelChecked(item->row(), item->checkState() == Qt::Checked);
    });

    // One day, and a range of days.
    auto makeDateEdit = [](const QString& name) {
        auto* edit = new QDateEdit;
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return edit;
    };
    VIEW_date_conditions = new QWidget;
    CLNDR_date = makeDateEdit(QStringLiteral("CLNDR_date"));
    auto* today = new QPushButton(gui(QStringLiteral("Today")));
    auto* dateRow = new QHBoxLayout(VIEW_date_conditions);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(CLNDR_date, 1);
    dateRow->addWidget(today);
    connect(CLNDR_date, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (_settingControls)
            return;
        // One calendar serves three kinds. _dateAction, set by changeConditionType, tells which
        // stored date a change belongs to; a value other than KindFrom and KindTo counts as the
        // single day.
        if (_dateAction == KindFrom)
            setDateFrom(date);
        else if (_dateAction == KindTo)
            setDateTo(date);
        else
            setDate(date);
    });
    // Goes through dateChanged as if the user had picked the day, so the search starts by the same
    // path. The signal comes only when the date changes, so nothing happens if today is already
    // shown.
    connect(today, &QPushButton::clicked, this, [this] { CLNDR_date->setDate(QDate::currentDate()); });
    VIEW_dates_conditions = new QWidget;
    CLNDR_date_from = makeDateEdit(QStringLiteral("CLNDR_date_from"));
    CLNDR_date_to = makeDateEdit(QStringLiteral("CLNDR_date_to"));
    auto* dates = new QVBoxLayout(VIEW_dates_conditions);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->addWidget(CLNDR_date_from);
    dates->addWidget(CLNDR_date_to);
    dates->addStretch();
    connect(CLNDR_date_from, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (!_settingControls)
            setDateBetweenFrom(date);
    });
    connect(CLNDR_date_to, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (!_settingControls)
            setDateBetweenTo(date);
    });

    // Rule set: shown read-only; a double click or the button opens the sheet.
    VIEW_rule_conditions = new QWidget;
    OTLV_rules = new QTreeWidget;
    OTLV_rules->setObjectName(QStringLiteral("OTLV_rules"));
    OTLV_rules->setHeaderHidden(true);
    OTLV_rules->setColumnCount(1);
    auto* edit = new QPushButton(gui(QStringLiteral("Edit Rules\u2026")));
    edit->setObjectName(QStringLiteral("BTN_configure"));
    auto* rules = new QVBoxLayout(VIEW_rule_conditions);
    rules->setContentsMargins(0, 0, 0, 0);
    rules->addWidget(OTLV_rules, 1);
    rules->addWidget(edit);
    connect(OTLV_rules, &QTreeWidget::itemDoubleClicked, this, [this] { configureFilter(); });
    connect(edit, &QPushButton::clicked, this, [this] { configureFilter(); });
    connect(OTLV_rules, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) {
        // The tree item holds the rule's address as a number, without a reference, so the rule
        // must live as long as its row. An item without this data gives 0, a null pointer, and is
        // passed over. The open state is written into the rule itself.
        if (auto* rule = reinterpret_cast<Dictionary*>(item->data(0, Qt::UserRole).value<quintptr>()))
            rule->setObject(true, QStringLiteral("expand"));
    });
    connect(OTLV_rules, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) {
        if (auto* rule = reinterpret_cast<Dictionary*>(item->data(0, Qt::UserRole).value<quintptr>()))
            rule->setObject(false, QStringLiteral("expand"));
    });

    // The six views share one place in the layout. They all start hidden, and tilePanel later
    // shows the one that fits the stored kind.
    for (QWidget* view : {VIEW_string_conditions, VIEW_checkbox_conditions, VIEW_color_label_conditions,
             VIEW_date_conditions, VIEW_dates_conditions, VIEW_rule_conditions}) {
        area->addWidget(view);
        view->hide();
    }

    // Results.
    auto* right = new QVBoxLayout;
    row->addLayout(right, 1);
    TBLV_result = new QTableView;
    TBLV_result->setObjectName(QStringLiteral("TBLV_result"));
    // The table is the model's parent, so the two are destroyed together. reloadResults casts the
    // table's model back to ResultModel, so a proxy or another model set here would break that
    // cast.
    TBLV_result->setModel(new ResultModel(_foundItems, TBLV_result));
    TBLV_result->horizontalHeader()->hide();
    TBLV_result->horizontalHeader()->setStretchLastSection(true);
    TBLV_result->verticalHeader()->hide();
    TBLV_result->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TBLV_result->setSelectionBehavior(QAbstractItemView::SelectRows);
    TBLV_result->setSelectionMode(QAbstractItemView::SingleSelection);
    TBLV_result->setTextElideMode(Qt::ElideRight);
    TBLV_result->setWordWrap(false);
    // reloadResults derives the size of titles and images from this height. Fixed rows also spare
    // the table from measuring their contents.
    TBLV_result->verticalHeader()->setDefaultSectionSize(20);
    TBLV_result->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(TBLV_result, &QTableView::clicked, this, [this](const QModelIndex& clicked) { clickTable(clicked.row()); });
    right->addWidget(TBLV_result, 1);
    PRGB_progress = new QProgressBar;
    PRGB_progress->setRange(0, 1000);
    PRGB_progress->setTextVisible(false);
    PRGB_progress->setMaximumHeight(10);
    PRGB_progress->hide();
    right->addWidget(PRGB_progress);
    TEXT_info = new QLabel;
    TEXT_info->setObjectName(QStringLiteral("TEXT_info"));
    right->addWidget(TEXT_info);
}

// Notices about the outline, its fields and its columns are registered with _documentObject, the
// same object under which finishFind posts its result. The change of day and of the filter lists
// is registered with a nil object instead.
void FilterPane::registerNotifications()
{
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateResultForFieldChange(); }, QStringLiteral("ZiV field change"), _documentObject);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateResultForOutlineChange(); }, QStringLiteral("ZiV outline change"), _documentObject);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateResultForOutlineChange(); }, QStringLiteral("ZiV window open"), _documentObject);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateResultForColumnChange(); }, QStringLiteral("ZiV column change"), _documentObject);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { doTermination(); }, QStringLiteral("ZiV window close"), _documentObject);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateCalendarViews(); }, ZiVDayChangeNotification, Value());
    // Registered twice, as the filter menus are: a document's own list and every other one.
    addObserverOnMainThread(
        this, [this](const Notification&) { updateFilterList(); }, QStringLiteral("ZiV filter list change"), Value());
}

// The window close notification and the destructor both come here, and the flag makes the second
// call do nothing. The flag also makes isPaneShown false and stops a refresh that is still waiting
// for its timer.
void FilterPane::doTermination()
{
    if (_terminated)
        return;
    _terminated = true;
    removeObserverOnMainThread(this, QString(), Value());
}

// The tests run from left to right: a terminated pane answers before the document is asked, and
// the attributes are read only once the document is known to be alive.
bool FilterPane::isPaneShown() const
{
    return !_terminated && _theDocument->isDocumentAlive() && attributes()->boolForKey(QStringLiteral("window.show_top_pane"))
        && _theDocument->isFilterPaneShown();
}

// Reads the stored kind, not the popup, so code that switches kinds must store the new tag before
// it calls anything that depends on this. A missing value counts as KindString, the same default
// as in doInitialization.
int FilterPane::chosenTag() const
{
    const Value stored = attributes()->objectForKey(kFilterType);
    return stored.isNil() ? KindString : stored.toInt();
}

bool FilterPane::isStringFindActive() const
{
    return chosenTag() == KindString;
}

// Starts no search by itself: findWithCurrentCondition or the Return key does that.
void FilterPane::setFindString(const QString& string)
{
    TEXT_find->setText(string);
}

// A rule set is left alone, since changeCondition builds rules from the pane's own controls and
// has none for it. The hits already listed stay.
void FilterPane::findWithCurrentCondition()
{
    const int tag = chosenTag();
    if (tag == KindRuleSet)
        return;
    changeCondition();
}

void FilterPane::chooseKind(int tag)
{
    // Looks at the first ten entries alone, the kinds and separators added by buildPanel. A saved
    // filter's tag counts within the list it belongs to and must not be taken for a kind. A tag
    // that is not found changes nothing.
    for (int i = 0; i < 10 && i < PUB_condition_type->count(); ++i)
        if (PUB_condition_type->itemData(i, TagRole).isValid() && PUB_condition_type->itemData(i, TagRole).toInt() == tag) {
            PUB_condition_type->setCurrentIndex(i);
            changeConditionType(true);
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// Kinds

QWidget* FilterPane::conditionViewForTag(int tag) const
{
    switch (tag) {
    case KindString:
        return VIEW_string_conditions;
    case KindCheckbox:
        return VIEW_checkbox_conditions;
    case KindRuleSet:
        return VIEW_rule_conditions;
    case KindThisDay:
    case KindFrom:
    case KindTo:
        return VIEW_date_conditions;
    case KindBetween:
        return VIEW_dates_conditions;
    case KindColorLabel:
        return VIEW_color_label_conditions;
    // A tag that is none of the kinds, such as a saved filter's, gives null. No view equals null,
    // so tilePanel then hides all six.
    default:
        return nullptr;
    }
}

void FilterPane::tilePanel()
{
    QWidget* chosen = conditionViewForTag(chosenTag());
    for (QWidget* view : {VIEW_string_conditions, VIEW_checkbox_conditions, VIEW_color_label_conditions,
             VIEW_date_conditions, VIEW_dates_conditions, VIEW_rule_conditions})
        view->setVisible(view == chosen);
    VIEW_panel->update();
}

// Moves the pane to the entry now selected in the popup: stores its tag, loads its controls from
// the attributes and searches once at the end. Two cases leave early: a saved filter goes to the
// method for its list, and a rule set shows its outline without searching here. fromUser matters
// just for the rule set, where it opens the sheet.
void FilterPane::changeConditionType(bool fromUser)
{
    const int index = PUB_condition_type->currentIndex();
    const QVariant tagData = PUB_condition_type->itemData(index, TagRole);
    // Separators carry no tag, so landing on one leaves the kind as it was.
    if (!tagData.isValid())
        return;
    const int tag = tagData.toInt();
    // A saved filter's entry carries the list it belongs to.
    const QString list = PUB_condition_type->itemData(index, ListRole).toString();
    if (!list.isEmpty()) {
        if (list == QLatin1String("document"))
            selectDocumentFilter(tag);
        else if (list == QLatin1String("global"))
            selectGlobalFilter(tag);
        else
            selectFilterInCollection(tag);
        return;
    }
    // Stored before the next two calls because both read the kind back through chosenTag:
    // tilePanel to pick a view, constructMenuForFields to load that kind's own exclusions.
    attributes()->setObject(tag, kFilterType);
    tilePanel();
    constructMenuForFields();
    PUB_field->setEnabled(tag != KindRuleSet);
    const QDate today = QDate::currentDate();
    // Setting a calendar emits dateChanged. Without the flag, loading the stored days would write
    // them back and start a search for each calendar that changed, on top of the one at the end.
    _settingControls = true;
    switch (tag) {
    case KindCheckbox:
        PUB_checkbox_conditions->setCurrentIndex(std::max(0, PUB_checkbox_conditions->findData(attributes()->integerForKey(kCheckboxType))));
        break;
    case KindColorLabel:
        _color_labels_mask = unsigned(attributes()->objectForKey(kColorLabelMask).toUInt64());
        reloadColorLabelTable();
        break;
    case KindFrom:
    case KindTo:
    case KindThisDay: {
        _dateAction = tag;
        const QString key = tag == KindFrom ? kDateFrom : tag == KindTo ? kDateTo : kDateThisDay;
        QDate day = dayOf(attributes()->objectForKey(key));
        // A kind used for the first time gets today, stored at once. changeCondition reads the
        // days of KindFrom and KindTo from the attributes, and without a stored one it would have
        // no rule to search with.
        if (!day.isValid()) {
            day = today;
            attributes()->setObject(dayValue(day), key);
        }
        CLNDR_date->setDate(day);
        break;
    }
    case KindBetween: {
        QDate from = dayOf(attributes()->objectForKey(kDateFrom));
        QDate to = dayOf(attributes()->objectForKey(kDateTo));
        if (!from.isValid()) {
            from = today;
            attributes()->setObject(dayValue(from), kDateFrom);
        }
        if (!to.isValid()) {
            to = today;
            attributes()->setObject(dayValue(to), kDateTo);
        }
        // A stored range can be reversed, because KindFrom and KindTo each write one of its ends
        // without looking at the other. From the 20th to the 5th becomes the 20th to the 20th: the
        // start is kept and the end moves.
        if (from > to) {
            to = from;
            attributes()->setObject(dayValue(to), kDateTo);
        }
        CLNDR_date_from->setDate(from);
        CLNDR_date_to->setDate(to);
        break;
    }
    case KindRuleSet:
        // This case returns before the shared reset below, so it clears the flag itself. Left set,
        // the flag would make the calendars and the colour labels ignore the user.
        _settingControls = false;
        reloadRuleOutline();
        if (fromUser)
            configureFilter();
        return;
    default:
        break;
    }
    _settingControls = false;
    changeCondition();
}

// Builds the rules for the stored kind. The text and the check state come from their controls, the
// colour labels from _color_labels_mask, the open and closed ranges from the attributes. When no
// rule results, as with a saved filter's tag or a missing date, the current rules and hits stay as
// they are.
void FilterPane::changeCondition()
{
    const int tag = chosenTag();
    Ref<Array> rules = Array::create();
    switch (tag) {
    case KindString: {
        const QString text = TEXT_find->text();
        // Empty text means no filter. finishFind still runs, so the table, the count and the
        // listeners take in the empty result. With the rules gone, the methods that follow
        // outline, field and column changes have nothing to search for.
        if (text.isEmpty()) {
            _currentCconditions->removeAllObjects();
            _foundItemDictArray->removeAllObjects();
            _foundItems.clear();
            finishFind();
            return;
        }
        // These values hold while no find panel exists: case matters, and the word option is 0.
        bool caseInsensitive = false;
        int word = 0;
        if (FindPanel::exists()) {
            const Ref<Dictionary> options = FindPanel::sharedInstance()->getFindOptions();
            caseInsensitive = options->boolForKey(QStringLiteral("case insensitive"));
            word = options->integerForKey(QStringLiteral("word"));
        }
        rules->addObject(findStringRule(text, caseInsensitive, word));
        break;
    }
    case KindCheckbox: {
        const int entry = PUB_checkbox_conditions->currentData().toInt();
        attributes()->setObject(entry, kCheckboxType);
        rules->addObject(rule(TypeBool, entry == 1 ? ConditionChecked : ConditionUnchecked));
        break;
    }
    case KindColorLabel:
        rules->addObject(rule(TypeColorLabel, ConditionEqual, Value(_color_labels_mask)));
        break;
    case KindThisDay:
        // setDate builds its own rules and starts the search, so the common end below is not
        // needed.
        setDate(CLNDR_date->date());
        return;
    case KindFrom:
        if (const Value from = attributes()->objectForKey(kDateFrom); !from.isNil())
            rules->addObject(rule(TypeDate, ConditionGreaterEqual, from));
        break;
    case KindTo:
        if (const Value to = attributes()->objectForKey(kDateTo); !to.isNil())
            rules->addObject(rule(TypeDate, ConditionLessEqual, to));
        break;
    case KindBetween: {
        const Value from = attributes()->objectForKey(kDateFrom);
        const Value to = attributes()->objectForKey(kDateTo);
        if (!from.isNil() && !to.isNil()) {
            rules->addObject(rule(TypeDate, ConditionGreaterEqual, from));
            rules->addObject(rule(TypeDate, ConditionLessEqual, to));
        }
        break;
    }
    default:
        break;
    }
    if (rules->isEmpty())
        return;
    _currentCconditions->removeAllObjects();
    _currentCconditions->addObjectsFromArray(*rules);
    startFindWithCondition(_currentCconditions);
}

// ---------------------------------------------------------------------------------------------
// Dates and colour labels

void FilterPane::setDate(const QDate& date)
{
    attributes()->setObject(dayValue(date), kDateThisDay);
    // The day's rule is wrapped in a group: for the 10th, the list holds one TypeCondition rule
    // with ConditionAny, whose value is an array with the single rule for the 10th. The other date
    // kinds put their rules straight into the list.
    Ref<Array> group = Array::create({Value(rule(TypeDate, ConditionEqual, dayValue(date)))});
    _currentCconditions->removeAllObjects();
    _currentCconditions->addObject(rule(TypeCondition, ConditionAny, Value(group)));
    startFindWithCondition(_currentCconditions);
}

void FilterPane::setDateFrom(const QDate& date)
{
    attributes()->setObject(dayValue(date), kDateFrom);
    _currentCconditions->removeAllObjects();
    _currentCconditions->addObject(rule(TypeDate, ConditionGreaterEqual, dayValue(date)));
    startFindWithCondition(_currentCconditions);
}

void FilterPane::setDateTo(const QDate& date)
{
    attributes()->setObject(dayValue(date), kDateTo);
    _currentCconditions->removeAllObjects();
    _currentCconditions->addObject(rule(TypeDate, ConditionLessEqual, dayValue(date)));
    startFindWithCondition(_currentCconditions);
}

// Keeps the range in order by moving the other end. With the 5th to the 12th stored, a new start
// on the 9th leaves the end alone, while a start on the 15th moves the end to the 15th, a range of
// one day. A missing end is compared as if it were today.
void FilterPane::setDateBetweenFrom(const QDate& date)
{
    attributes()->setObject(dayValue(date), kDateFrom);
    QDate to = dayOf(attributes()->objectForKey(kDateTo));
    if (!to.isValid())
        to = QDate::currentDate();
    if (date > to) {
        attributes()->setObject(dayValue(date), kDateTo);
        // Without the flag, the end calendar's dateChanged would call setDateBetweenTo and run a
        // search of its own before the one below.
        _settingControls = true;
        CLNDR_date_to->setDate(date);
        _settingControls = false;
    }
    findDateBetween();
}

// The mirror of setDateBetweenFrom: an end before the start pulls the start back. With the 5th to
// the 12th stored, a new end on the 3rd gives the 3rd to the 3rd.
void FilterPane::setDateBetweenTo(const QDate& date)
{
    attributes()->setObject(dayValue(date), kDateTo);
    QDate from = dayOf(attributes()->objectForKey(kDateFrom));
    if (!from.isValid())
        from = QDate::currentDate();
    if (date < from) {
        attributes()->setObject(dayValue(date), kDateFrom);
        _settingControls = true;
        CLNDR_date_from->setDate(date);
        _settingControls = false;
    }
    findDateBetween();
}

// Takes both ends from the attributes, so the callers store theirs first. If either is missing, no
// search starts and the earlier hits stay.
void FilterPane::findDateBetween()
{
    const Value from = attributes()->objectForKey(kDateFrom);
    const Value to = attributes()->objectForKey(kDateTo);
    if (from.isNil() || to.isNil())
        return;
    _currentCconditions->removeAllObjects();
    _currentCconditions->addObject(rule(TypeDate, ConditionGreaterEqual, from));
    _currentCconditions->addObject(rule(TypeDate, ConditionLessEqual, to));
    startFindWithCondition(_currentCconditions);
}

void FilterPane::updateCalendarViews()
{
    if (!isPaneShown())
        return;
    CLNDR_date->update();
    CLNDR_date_from->update();
    CLNDR_date_to->update();
}

void FilterPane::reloadColorLabelTable()
{
    const Ref<Array> labels = model_defaults::labelArray();
    _settingControls = true;
    // Each row stands for one bit of a 32-bit mask, so a label past the 32nd has no bit to be
    // stored in and gets no row.
    TBLV_color_label_conditions->setRowCount(int(std::min<qsizetype>(labels->count(), 32)));
    for (int row = 0; row < TBLV_color_label_conditions->rowCount(); ++row) {
        const Ref<Dictionary> label = labels->objectAtIndex(row).toDictionary();
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Bit n belongs to row n: a mask of 5, binary 101, checks rows 0 and 2.
        check->setCheckState(_color_labels_mask & (1u << row) ? Qt::Checked : Qt::Unchecked);
        TBLV_color_label_conditions->setItem(row, 0, check);
        QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The enclosing braces destroy the painter, and so end the painting, before the image
            // is turned into a pixmap below.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const Ref<Color> color = label ? label->objectForKey(QStringLiteral("color")).as<Color>() : nullptr;
            // A label that is missing or has no colour gets a gray dot.
            painter.setBrush(color ? color->toQColor() : QColor(Qt::gray));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(2, 2, 8, 8));
        }
        auto* swatch = new QTableWidgetItem;
        swatch->setData(Qt::DecorationRole, QPixmap::fromImage(image));
        swatch->setFlags(Qt::ItemIsEnabled);
        TBLV_color_label_conditions->setItem(row, 1, swatch);
        auto* title = new QTableWidgetItem(label ? label->stringForKey(QStringLiteral("label")) : QString());
        title->setFlags(Qt::ItemIsEnabled);
        TBLV_color_label_conditions->setItem(row, 2, title);
    }
    _settingControls = false;
}

void FilterPane::setColorLabelChecked(int label, bool checked)
{
    // Shifting a 32-bit value by 32 or more, or by a negative number, is undefined, so labels
    // outside 0 to 31 are turned away before the shifts.
    if (label < 0 || label >= 32)
        return;
    // With a mask of 5, checking label 1 gives 7, and unchecking label 0 after that gives 6. The
    // other bits keep their state.
    if (checked)
        _color_labels_mask |= 1u << label;
    else
        _color_labels_mask &= ~(1u << label);
    // The mask is kept in two places: changeCondition searches with the member, and
    // changeConditionType loads the member from the attributes when the kind is chosen again. They
    // must change together.
    attributes()->setObject(Value(_color_labels_mask), kColorLabelMask);
    reloadColorLabelTable();
    changeCondition();
}

// ---------------------------------------------------------------------------------------------
// Fields

Ref<Dictionary> FilterPane::fieldExclusions(bool create)
{
    const QString key = kUnfilteredFields.arg(chosenTag());
    Ref<Dictionary> exclusions = attributes()->dictionaryForKey(key);
    // With create false a missing dictionary comes back as null, which the callers take as no
    // exclusions. Showing the menu therefore adds nothing to the document's attributes.
    if (!exclusions && create) {
        exclusions = Dictionary::create();
        attributes()->setObject(exclusions, key);
    }
    return exclusions;
}

// Rebuilds the menu and _serializedFields together, because an entry's tag is the index of its
// field in that list. If the outline column comes first, its three fields get tags 0, 1 and 2, and
// the next column listed gets 3. If the two fell out of step, an entry would switch the wrong
// field.
void FilterPane::constructMenuForFields()
{
    _serializedFields->removeAllObjects();
    _fieldMenu->clear();
    QAction* title = _fieldMenu->addAction(gui(QStringLiteral("Fields to Search")));
    title->setEnabled(false);
    // The two commands for the whole list use negative tags, which cannot be mistaken for an index
    // into _serializedFields.
    connect(_fieldMenu->addAction(gui(QStringLiteral("All Fields"))), &QAction::triggered, this, [this] { selectFieldToFilter(-1); });
    connect(_fieldMenu->addAction(gui(QStringLiteral("No Field"))), &QAction::triggered, this, [this] { selectFieldToFilter(-2); });
    _fieldMenu->addSeparator();
    const QString editor = QStringLiteral("StylesheetEditorStrings");
    const Ref<Array> columns = _controller->columnManager().serializedDictionariesOfAllColumns();
    // These columns get no entry and so do not enter _serializedFields, which also keeps them out
    // of the list that fieldsToFilter returns.
    static const QStringList skipped = {QStringLiteral("_field_label"), QStringLiteral("_column_line_number"),
        QStringLiteral("_column_serial_number"), QStringLiteral("_column_level"), QStringLiteral("_column_checkbox"),
        QStringLiteral("_column_character_count"), QStringLiteral("_column_word_count")};
    auto addEntry = [this](const QString& entryTitle, const QString& field) {
        const int tag = int(_serializedFields->count());
        _serializedFields->addObject(field);
        QAction* item = _fieldMenu->addAction(entryTitle);
        item->setCheckable(true);
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { selectFieldToFilter(tag); });
    };
    for (const Value& value : *columns) {
        const Ref<Dictionary> column = value.toDictionary();
        if (!column)
            continue;
        const QString identifier = column->stringForKey(QStringLiteral("identifier"));
        if (skipped.contains(identifier))
            continue;
        // The outline is one column but three fields to the search, so the user can exclude
        // comments, for example, and still search the item and its text.
        if (identifier == QLatin1String("_column_outline")) {
            addEntry(localizedString(editor, QStringLiteral("item")), QStringLiteral("_field_item"));
            addEntry(localizedString(editor, QStringLiteral("text")), QStringLiteral("_field_text"));
            addEntry(localizedString(editor, QStringLiteral("comment")), QStringLiteral("_field_comment"));
            continue;
        }
        const Value titleValue = column->objectForKey(QStringLiteral("title"));
        // A title may be an attributed string or a plain value. If its text is empty, the
        // identifier is shown instead, so that the entry can still be recognised.
        QString text = titleValue.as<AttributedString>() ? titleValue.as<AttributedString>()->string() : titleValue.toString();
        addEntry(text.isEmpty() ? identifier : text, identifier);
    }
    refreshFieldStates();
}

// A check mark means searched, the reverse of what is stored. All the marks are set again because
// All Fields and No Field change many at once. setChecked does not emit triggered, so this does
// not lead back into selectFieldToFilter.
void FilterPane::refreshFieldStates()
{
    const Ref<Dictionary> exclusions = fieldExclusions(false);
    for (QAction* item : _fieldMenu->actions()) {
        // The heading, the two commands and the separator carry no index. Their empty data would
        // convert to 0 and be taken for the first field.
        if (!item->isCheckable())
            continue;
        const QString field = _serializedFields->objectAtIndex(item->data().toInt()).toString();
        item->setChecked(!(exclusions && exclusions->boolForKey(field)));
    }
}

// A tag of -1 clears the exclusions, -2 excludes each field in the menu, and an index switches
// that one field. The change applies to the stored kind alone, and its search then runs again.
void FilterPane::selectFieldToFilter(int tag)
{
    if (tag == -1) {
        if (const Ref<Dictionary> exclusions = fieldExclusions(false))
            exclusions->removeAllObjects();
    } else {
        const Ref<Dictionary> exclusions = fieldExclusions(true);
        if (tag == -2) {
            for (const Value& field : *_serializedFields)
                exclusions->setObject(true, field.toString());
        } else if (tag >= 0 && tag < _serializedFields->count()) {
            const QString field = _serializedFields->objectAtIndex(tag).toString();
            if (exclusions->boolForKey(field))
                exclusions->removeObjectForKey(field);
            else
                exclusions->setObject(true, field);
        }
    }
    refreshFieldStates();
    findWithCurrentCondition();
}

// Null means no restriction. With the fields item, text and comment, and comment excluded, the
// result is item and text, in menu order. A rule set and tags from 0 up get null, so the menu's
// choice does not apply to them.
Ref<Array> FilterPane::fieldsToFilter() const
{
    const int tag = chosenTag();
    if (tag == KindRuleSet || tag >= 0)
        return nullptr;
    const Ref<Dictionary> exclusions = attributes()->dictionaryForKey(kUnfilteredFields.arg(tag));
    if (!exclusions || exclusions->isEmpty())
        return nullptr;
    Ref<Array> fields = Array::create();
    int excluded = 0;
    for (const Value& field : *_serializedFields) {
        if (exclusions->boolForKey(field.toString()))
            ++excluded;
        else
            fields->addObject(field);
    }
    // No field excluded, or every one: the search covers them all.
    if (excluded == 0 || excluded == _serializedFields->count() || fields->isEmpty())
        return nullptr;
    return fields;
}

// Needs the list that constructMenuForFields fills: run before it, this would remove every
// exclusion it finds. It drops names with no entry in the menu, such as a deleted column's. The
// loop tries tags from -10 to 199 because each has a dictionary under its own key.
void FilterPane::removeUnexistingUnfilteredFields()
{
    for (int tag = -10; tag < 200; ++tag) {
        const Ref<Dictionary> exclusions = attributes()->dictionaryForKey(kUnfilteredFields.arg(tag));
        if (!exclusions)
            continue;
        for (const QString& field : exclusions->allKeys())
            if (!_serializedFields->containsObject(Value(field)))
                exclusions->removeObjectForKey(field);
    }
}

// ---------------------------------------------------------------------------------------------
// Search

bool FilterPane::evaluate(OutlineItem* item, const Ref<Array>& fields) const
{
    // The full search and the later updates share this test, so an item added or edited afterwards
    // is judged by the same rules as the rest.
    return isItemSatisfiedFilterRule(_currentCconditions, item, false, fields);
}

void FilterPane::startFindWithCondition(const Ref<Array>& rules)
{
    // Callers in this class pass _currentCconditions itself. Emptying it and then copying from
    // rules would lose those rules, so the two are first compared by address.
    if (rules.get() != _currentCconditions.get()) {
        _currentCconditions->removeAllObjects();
        if (rules)
            _currentCconditions->addObjectsFromArray(*rules);
    }
    const std::vector<OutlineItem*>& items = _controller->outline().items();
    const Ref<Array> fields = fieldsToFilter();
    _progressSteps.clear();
    // No rules means no hits, not every item.
    if (_currentCconditions->isEmpty()) {
        _foundItemDictArray->removeAllObjects();
        _foundItems.clear();
        finishFind();
        return;
    }
    PRGB_progress->show();
    TEXT_info->hide();
    _foundItemDictArray->removeAllObjects();
    _foundItems.clear();
    const qsizetype count = qsizetype(items.size());
    // Spaces out the progress updates. For 5000 items the step is 100, so index 100 gives a rate
    // of 0.02 and a bar value of 20 out of 1000. max keeps the step above 0 for short outlines. Up
    // to 2500 items the bar is not moved at all.
    const qsizetype step = std::max<qsizetype>(1, count / 50);
    for (qsizetype index = 0; index < count; ++index) {
        OutlineItem* item = items[size_t(index)];
        if (evaluate(item, fields))
            _foundItemDictArray->addObject(item->pointerDictionary());
        if (count > 2500 && index % step == 0) {
            const double rate = double(index) / double(count);
            _progressSteps.push_back(rate);
            PRGB_progress->setValue(int(rate * 1000));
            // repaint draws at once. update would wait for the event loop, which does not run
            // while this loop does.
            PRGB_progress->repaint();
        }
    }
    finishFind();
    PRGB_progress->hide();
    TEXT_info->show();
}

void FilterPane::finishFind()
{
    // Comes before the count, because it fills _foundItems from the hits just gathered.
    updatePanel();
    const int count = int(_foundItems.size());
    // 0 and 1 take the singular form, so an empty result reads "0 item" before translation.
    TEXT_info->setText(stringWithFormat(gui(count < 2 ? QStringLiteral("%d item") : QStringLiteral("%d items")), count));
    postNotificationNameOnMainThread(QStringLiteral("ZiV filter result change"), _documentObject);
}

void FilterPane::updatePanel()
{
    updateFilterPopupButton();
    _foundItems.clear();
    // The search notes its hits as pointer dictionaries, and here they become items. One that no
    // longer leads to an item gives null and is left out of the table and the count.
    for (const Value& pointer : *_foundItemDictArray)
        if (ControllerItem* item = _controller->itemWithPointer(pointer))
            _foundItems.emplace_back(item);
    reloadResults();
    if (attributes()->boolForKey(QStringLiteral("window.show_map")))
        postNotificationNameOnMainThread(QStringLiteral("ZiV visible items change"), _documentObject);
}

void FilterPane::reloadResults()
{
    // Text and image size follow the row height: 20 less 3 gives 17. The lower limit of 8 holds if
    // the rows are made very low.
    const float size = float(std::max(8, TBLV_result->verticalHeader()->defaultSectionSize() - 3));
    static_cast<ResultModel*>(TBLV_result->model())->reload(size);
    TBLV_result->viewport()->update();
}

// The update methods append new hits at the end of the list, and this puts them back in the order
// of their serial numbers.
void FilterPane::sortFoundItems()
{
    std::stable_sort(_foundItems.begin(), _foundItems.end(),
        [](const Ref<OutlineItem>& a, const Ref<OutlineItem>& b) { return a->compareSerialNumber(b.get()) < 0; });
}

// Patches the hit list instead of searching the whole outline again: added items are tested, and
// deleted ones are taken out.
void FilterPane::updateResultForOutlineChange()
{
    if (!isPaneShown() || _currentCconditions->isEmpty())
        return;
    Outline& outline = _controller->outline();
    const Ref<Array> fields = fieldsToFilter();
    bool changed = false;
    // Looked up by address: a paste of many items must not walk the hit list once per item.
    std::unordered_set<const OutlineItem*> known;
    for (const Ref<OutlineItem>& found : _foundItems)
        known.insert(found.get());
    for (const Ref<OutlineItem>& added : outline.addedItems()) {
        if (!known.count(added.get()) && !static_cast<ControllerItem*>(added.get())->isDeleted()
            && evaluate(added.get(), fields)) {
            _foundItems.push_back(added);
            known.insert(added.get());
            changed = true;
        }
    }
    if (outline.hasRemovedItems()) {
        // remove_if moves the hits to keep to the front in their old order and returns the new
        // end. If nothing was deleted, kept equals end and changed stays as it was.
        const auto kept = std::remove_if(_foundItems.begin(), _foundItems.end(),
            [](const Ref<OutlineItem>& hit) { return static_cast<ControllerItem*>(hit.get())->isDeleted(); });
        changed = changed || kept != _foundItems.end();
        _foundItems.erase(kept, _foundItems.end());
    }
    // Leaving here spares the table a reset, so its selection survives edits that do not touch the
    // hits.
    if (!changed)
        return;
    sortFoundItems();
    reloadResults();
}

// A changed item that is a hit and still meets the rules stays, but its title may differ, so the
// table must refresh all the same. A hit that fails is dropped, an item that now meets the rules
// is added, and one that was no hit and still fails needs nothing.
void FilterPane::updateResultForFieldChange()
{
    if (!isPaneShown() || _currentCconditions->isEmpty())
        return;
    const Ref<Array> fields = fieldsToFilter();
    bool changed = false;
    std::unordered_set<const OutlineItem*> hits;
    for (const Ref<OutlineItem>& found : _foundItems)
        hits.insert(found.get());
    std::unordered_set<const OutlineItem*> dropped;
    for (OutlineItem* item : _controller->outline().valueChangedItems()) {
        const bool meets = !static_cast<ControllerItem*>(item)->isDeleted() && evaluate(item, fields);
        if (hits.count(item)) {
            changed = true;
            if (!meets) {
                // Dropped hits are gathered here and erased in one pass after the loop, since
                // erasing them one at a time would walk the list for each.
                dropped.insert(item);
                hits.erase(item);
            }
        } else if (meets) {
            _foundItems.emplace_back(item);
            // Noted at once, so an item that appears twice among the changed ones is not added
            // twice.
            hits.insert(item);
            changed = true;
        }
    }
    if (!dropped.empty())
        _foundItems.erase(std::remove_if(_foundItems.begin(), _foundItems.end(),
                              [&dropped](const Ref<OutlineItem>& hit) { return dropped.count(hit.get()) != 0; }),
            _foundItems.end());
    if (!changed)
        return;
    sortFoundItems();
    // Typing edits many fields in a row: one refresh after the preference's delay.
    const double delay = model_defaults::copiedDefaults()->doubleForKey(QStringLiteral("global.GuiDelayTime"));
    // The table may be deleted with the window that holds it before the timer fires, so it is
    // watched apart from the pane. Passing this as the timer's context covers the other case: the
    // call is dropped if the pane is destroyed first.
    QPointer<QTableView> table(TBLV_result);
    // The delay is in seconds and the timer takes milliseconds, so 0.25 becomes 250. Until it
    // fires, _foundItems is newer than the rows on screen.
    QTimer::singleShot(int(delay * 1000), this, [this, table] {
        if (table && !_terminated)
            reloadResults();
    });
}

// The menu comes first, because the search reads _serializedFields through fieldsToFilter and must
// see the new columns. The whole search then runs again with the same rules.
void FilterPane::updateResultForColumnChange()
{
    constructMenuForFields();
    if (!_currentCconditions->isEmpty())
        startFindWithCondition(_currentCconditions);
}

void FilterPane::clickTable(int row)
{
    // The row comes from the table, which may show an older state than _foundItems, so it is
    // checked against the list as it is now.
    if (row < 0 || row >= int(_foundItems.size()))
        return;
    auto* item = static_cast<ControllerItem*>(_foundItems[size_t(row)].get());
    // A hit can be deleted from the outline while its row is still listed, and such an item is not
    // given the focus.
    if (!item->isDeleted())
        _controller->focusItem(item);
}

} // namespace ziv
