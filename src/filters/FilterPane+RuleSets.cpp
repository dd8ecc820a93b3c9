// The filter pane's two kinds that search with whole rule lists: the rule set edited in a sheet
// that hosts the filter editor (and may be saved as a filter of the document), and the saved
// filters of the document, of the application and of the library.
#include "filters/FilterPane.h"

#include "controller/ControllerDocument.h"
#include "filters/FilterDocumentHost.h"
#include "filters/FilterEditor.h"
#include "model/Columns.h"
#include "platform/formats/Format.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/FilterManager.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"
#include "filters/FiltersShared.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ziv {

namespace {

// Entries of PUB_condition_type at indexes 0 to 9 survive updateFilterList; everything from index
// 10 on is thrown away and rebuilt. The number must match the count of fixed entries in that
// pop-up: too low and a built-in kind is deleted, too high and stale saved filters stay behind.
constexpr int kFixedKinds = 10;

} // namespace

// Looked up afresh at each call, so an index stored in one of the pop-ups is only good until the
// list next changes.
Ref<Array> FilterPane::documentFilters() const
{
    return attributes()->arrayForKey(QStringLiteral("document.filters"));
}

void FilterPane::buildSheet()
{
    // Made without a parent; configureFilter attaches it to the document's filter window each time
    // it opens.
    PNL_filterEditor = new QDialog;
    PNL_filterEditor->setObjectName(QStringLiteral("PNL_filterEditor"));
    PNL_filterEditor->setWindowTitle(gui(QStringLiteral("Rule Set")));
    PNL_filterEditor->resize(720, 380);
    auto* column = new QVBoxLayout(PNL_filterEditor);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(gui(QStringLiteral("Rules that items must meet:"))), 1);
    PUB_filterEditor_list = new QComboBox;
    PUB_filterEditor_list->setObjectName(QStringLiteral("PUB_filterEditor_list"));
    PUB_filterEditor_list->addItem(gui(QStringLiteral("Load From\u2026")));
    // The activated signal comes only from a choice by the user, so the setCurrentIndex(0) below
    // does not call this handler again. Returning to index 0 makes the pop-up work as a menu that
    // keeps showing its prompt.
    connect(PUB_filterEditor_list, &QComboBox::activated, this, [this](int index) {
        const QVariant tag = PUB_filterEditor_list->itemData(index, TagRole);
        const QString list = PUB_filterEditor_list->itemData(index, ListRole).toString();
        PUB_filterEditor_list->setCurrentIndex(0);
        // The prompt carries no tag. Without this test its empty list name would fall through to
        // the last branch, and toInt() would give 0, loading the first library filter.
        if (!tag.isValid())
            return;
        if (list == QLatin1String("document"))
            importFromDocumentFilter(tag.toInt());
        else if (list == QLatin1String("global"))
            importFromGlobalFilter(tag.toInt());
        else
            importFromFilterInLibrary(tag.toInt());
    });
    top->addWidget(PUB_filterEditor_list);
    column->addLayout(top);
    BOX_filterEditor = new QWidget;
    BOX_filterEditor->setObjectName(QStringLiteral("BOX_filterEditor"));
    auto* box = new QVBoxLayout(BOX_filterEditor);
    box->setContentsMargins(0, 0, 0, 0);
    column->addWidget(BOX_filterEditor, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(gui(QStringLiteral("Cancel")));
    BTN_filterEditor_save = new QPushButton(gui(QStringLiteral("Save")));
    BTN_filterEditor_save->setObjectName(QStringLiteral("BTN_filterEditor_save"));
    BTN_filterEditor_ok = new QPushButton(gui(QStringLiteral("OK")));
    BTN_filterEditor_ok->setObjectName(QStringLiteral("BTN_filterEditor_ok"));
    BTN_filterEditor_ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(BTN_filterEditor_save);
    buttons->addWidget(BTN_filterEditor_ok);
    column->addLayout(buttons);
    // The codes used by all ways of closing: 0 drops the edit, 1 uses the rules for the search, 2
    // uses them and also saves them as a document filter.
    connect(cancel, &QPushButton::clicked, this, [this] { closeFilterConfigurationSheet(0); });
    connect(BTN_filterEditor_save, &QPushButton::clicked, this, [this] { closeFilterConfigurationSheet(2); });
    connect(BTN_filterEditor_ok, &QPushButton::clicked, this, [this] { closeFilterConfigurationSheet(1); });
    // Escape or the window's close button ends the sheet without passing through one of the
    // buttons, and counts as a cancel. When "ending" is set, closeFilterConfigurationSheet is
    // already at work and the end step must not run twice.
    connect(PNL_filterEditor, &QDialog::rejected, this, [this] {
        if (PNL_filterEditor->property("ending").toBool())
            return;
        ruleConfigurationSheetDidEnd(0);
    });
}

// ---------------------------------------------------------------------------------------------
// Saved filters in the kind pop-up

void FilterPane::updateFilterList()
{
    // The flag does two jobs: until it is first set nothing is rebuilt, and while it is cleared
    // below, a nested call caused by the changing pop-up returns at once.
    if (!_filterListInitDone)
        return;
    _filterListInitDone = false;
    // Kept before the removal, because the pop-up moves its own current index when the chosen
    // entry goes away.
    const int chosen = PUB_condition_type->currentIndex();
    while (PUB_condition_type->count() > kFixedKinds)
        PUB_condition_type->removeItem(kFixedKinds);
    const std::pair<Ref<Array>, QString> groups[] = {{documentFilters(), QStringLiteral("document")},
        {FilterManager::sharedInstance()->globalFilters(), QStringLiteral("global")},
        {FilterManager::sharedInstance()->filtersInCollections(), QStringLiteral("library")}};
    for (const auto& [list, name] : groups) {
        if (!list || list->isEmpty())
            continue;
        // Each non-empty group brings its own separator, which counts as an entry. With two
        // document filters and one global filter, the separators are at 10 and 13, the document
        // filters at 11 and 12, and the global one at 14.
        PUB_condition_type->insertSeparator(PUB_condition_type->count());
        for (qsizetype i = 0; i < list->count(); ++i) {
            // An entry that is not a dictionary still gets a row, with an empty title, so that the
            // pop-up shows one row per list entry.
            const Ref<Dictionary> filter = list->objectAtIndex(i).toDictionary();
            PUB_condition_type->addItem(filter ? filter->stringForKey(FilterTitle) : QString());
            // The tag is the position within the filter's own list, not in the pop-up: the first
            // global filter has tag 0 wherever it stands, and ListRole tells which list the tag
            // belongs to.
            PUB_condition_type->setItemData(PUB_condition_type->count() - 1, int(i), TagRole);
            PUB_condition_type->setItemData(PUB_condition_type->count() - 1, name, ListRole);
        }
    }
    if (chosen >= 0 && chosen < PUB_condition_type->count())
        PUB_condition_type->setCurrentIndex(chosen);
    _filterListInitDone = true;
}

void FilterPane::selectDocumentFilter(int index)
{
    selectFilter(documentFilters(), index);
}

void FilterPane::selectGlobalFilter(int index)
{
    selectFilter(FilterManager::sharedInstance()->globalFilters(), index);
}

void FilterPane::selectFilterInCollection(int index)
{
    selectFilter(FilterManager::sharedInstance()->filtersInCollections(), index);
}

// Shared by the three selectors above: loads the saved filter's rules as the current ones and
// starts the search at once. The type is stored and the panel laid out even when the index matches
// no filter; only the rules and the search are then left alone.
void FilterPane::selectFilter(const Ref<Array>& list, int index)
{
    attributes()->setObject(index, kFilterType);
    tilePanel();
    if (!list || index < 0 || index >= list->count())
        return;
    PUB_field->setEnabled(false);
    const Ref<Dictionary> filter = list->objectAtIndex(index).toDictionary();
    // A deep copy, so that later changes to the current rules do not reach into the saved filter.
    const Ref<Array> rules = deepCopyOf(filter ? filter->arrayForKey(FilterRules) : nullptr);
    // Must come before reloadRuleOutline, which reads the rules from this attribute and not from
    // _currentCconditions.
    attributes()->setObject(rules, kCurrentFilter);
    _currentCconditions->removeAllObjects();
    _currentCconditions->addObjectsFromArray(*rules);
    reloadRuleOutline();
    startFindWithCondition(_currentCconditions);
}

// ---------------------------------------------------------------------------------------------
// The rule sheet

void FilterPane::configureFilter()
{
    // A sheet needs a visible window to hang on, and a second call while it is open would reset
    // the edit in progress.
    QWidget* window = _theDocument->filterWindow();
    if (!window || !window->isVisible() || PNL_filterEditor->isVisible())
        return;
    // Both stay off until changeRule hears of at least one rule. The action is therefore installed
    // before initPanelWithRules, so that a report made while the editor fills is not lost.
    BTN_filterEditor_ok->setEnabled(false);
    BTN_filterEditor_save->setEnabled(false);
    _filterEditor->setTarget(this);
    _filterEditor->setAction([this](const Ref<Array>& rules) { changeRule(rules); });

    _filterEditor->setFieldsFromColumns(_controller->columnManager().columnsDictionary());

    Ref<Array> rules = attributes()->arrayForKey(kCurrentFilter);
    if (!rules || rules->isEmpty())
        rules = defaultFilter()->arrayForKey(FilterRules);
    // Empties the undo steps of the previous sheet before the editor is filled; otherwise undo
    // could step back into rules from an earlier edit.
    _undoManager->removeAllActions();
    updateFilterPopupButton();
    _filterEditor->initPanelWithRules(rules, _undoManager.get());
    // setParent hides a widget and replaces its window flags, so the flags are given again here
    // and the call has to come before open().
    PNL_filterEditor->setParent(window, Qt::Sheet | Qt::Dialog);
    PNL_filterEditor->setWindowModality(Qt::WindowModal);
    // A close by button leaves this true. If it stayed so, a later Escape would be ignored and the
    // end step would not run.
    PNL_filterEditor->setProperty("ending", false);
    // open() returns at once; the outcome arrives later in ruleConfigurationSheetDidEnd.
    PNL_filterEditor->open();
}

// Only switches the buttons, so that an empty rule list cannot be accepted. The rules are not kept
// here; they are fetched from the editor when the sheet ends.
void FilterPane::changeRule(const Ref<Array>& rules)
{
    const bool any = rules && !rules->isEmpty();
    BTN_filterEditor_ok->setEnabled(any);
    BTN_filterEditor_save->setEnabled(any);
}

void FilterPane::closeFilterConfigurationSheet(int code)
{
    // Comes first, so that an edit still under way is ended before ruleConfigurationSheetDidEnd
    // asks the editor for its rules.
    _filterEditor->finishEditingFilter();
    PNL_filterEditor->setProperty("ending", true);
    PNL_filterEditor->hide();
    ruleConfigurationSheetDidEnd(code);
}

// The common end of all closings. A cancel skips the whole block, so the current rules stay as
// they were before the sheet opened.
void FilterPane::ruleConfigurationSheetDidEnd(int code)
{
    PNL_filterEditor->hide();
    if (code == 1 || code == 2) {
        const Ref<Array> rules = _filterEditor->rules();
        // Save with an empty list adds no filter, but still goes on to the search like OK.
        if (code == 2 && !rules->isEmpty()) {
            // The new filter is added to a copy, and the document gets the finished list in one
            // write instead of having its own list altered in place.
            Ref<Array> filters = deepCopyOf(documentFilters());
            Ref<Dictionary> filter = Dictionary::create();
            // The number is the count before adding plus one: with three saved filters the new
            // title ends in 4.
            filter->setObject(stringWithFormat(QStringLiteral("%@ %d"), gui(QStringLiteral("Untitled")), int(filters->count()) + 1), FilterTitle);
            filter->setObject(rules, FilterRules);
            filters->addObject(filter);
            _controller->setDocumentAttribute(Value(filters), QStringLiteral("document.filters"), QStringLiteral("Change Filter"));
            // Sent after the write, so that an observer that reads the document's filters again
            // finds the new one.
            postNotificationNameOnMainThread(QStringLiteral("ZiV filter list change"), _documentObject);
        }
        attributes()->setObject(rules, kCurrentFilter);
        _currentCconditions->removeAllObjects();
        _currentCconditions->addObjectsFromArray(*rules);
        startFindWithCondition(_currentCconditions);
    }
    // Cuts the editor's way back to the pane while the sheet is closed; configureFilter connects
    // it again.
    _filterEditor->setTarget(nullptr);
    _filterEditor->setAction(nullptr);
    reloadRuleOutline();
}

// Runs at each opening of the sheet. Index 0, the prompt, is kept, and the rest is rebuilt with
// the same two roles as in updateFilterList: the position in the filter's own list and the name of
// that list.
void FilterPane::updateFilterPopupButton()
{
    while (PUB_filterEditor_list->count() > 1)
        PUB_filterEditor_list->removeItem(1);
    const Ref<Array> document = documentFilters();
    const Ref<Array> global = FilterManager::sharedInstance()->globalFilters();
    const Ref<Array> library = FilterManager::sharedInstance()->filtersInCollections();
    auto add = [this](const Ref<Array>& list, const QString& name) {
        if (!list)
            return;
        for (qsizetype i = 0; i < list->count(); ++i) {
            const Ref<Dictionary> filter = list->objectAtIndex(i).toDictionary();
            PUB_filterEditor_list->addItem(filter ? filter->stringForKey(FilterTitle) : QString());
            PUB_filterEditor_list->setItemData(PUB_filterEditor_list->count() - 1, int(i), TagRole);
            PUB_filterEditor_list->setItemData(PUB_filterEditor_list->count() - 1, name, ListRole);
        }
    };
    const bool hasDocument = document && !document->isEmpty();
    const bool hasGlobal = global && !global->isEmpty();
    const bool hasLibrary = library && !library->isEmpty();
    add(document, QStringLiteral("document"));
    if (hasGlobal && hasDocument)
        PUB_filterEditor_list->insertSeparator(PUB_filterEditor_list->count());
    add(global, QStringLiteral("global"));
    if (hasLibrary && hasGlobal)
        PUB_filterEditor_list->insertSeparator(PUB_filterEditor_list->count());
    add(library, QStringLiteral("library"));
}

void FilterPane::importFromDocumentFilter(int index)
{
    importSelectedFilter(documentFilters(), index);
}

void FilterPane::importFromGlobalFilter(int index)
{
    importSelectedFilter(FilterManager::sharedInstance()->globalFilters(), index);
}

void FilterPane::importFromFilterInLibrary(int index)
{
    importSelectedFilter(FilterManager::sharedInstance()->filtersInCollections(), index);
}

// Replaces the rules in the editor only. The pane's current rules change when the sheet ends with
// OK or Save, so a cancel also drops what was loaded here.
void FilterPane::importSelectedFilter(const Ref<Array>& list, int index)
{
    if (!list || index < 0 || index >= list->count())
        return;
    const Ref<Dictionary> filter = list->objectAtIndex(index).toDictionary();
    _filterEditor->initPanelWithRules(filter ? filter->arrayForKey(FilterRules) : nullptr, _undoManager.get());
    // Called directly, so that OK and Save match the loaded rules whether or not the editor
    // reports them through its action.
    changeRule(_filterEditor->rules());
}

// ---------------------------------------------------------------------------------------------
// The read-only rule outline

void FilterPane::reloadRuleOutline()
{
    OTLV_rules->clear();
    const Ref<Array> rules = attributes()->arrayForKey(kCurrentFilter);
    if (!rules)
        return;
    FilterManager* manager = FilterManager::sharedInstance();
    const Columns& columns = _controller->columnManager();
    const Ref<Dictionary> fieldTitles = columns.titlesForIdentifiers();
    const Ref<Dictionary> columnTitles = columns.titlesForColumns();
    // A std::function, because the lambda calls itself by name for nested groups. A null parent
    // means the top level of the outline.
    std::function<void(const Ref<Array>&, QTreeWidgetItem*)> fill = [&](const Ref<Array>& list, QTreeWidgetItem* parent) {
        for (const Value& value : *list) {
            const Ref<Dictionary> rule = value.toDictionary();
            if (!rule)
                continue;
            // An array as value marks a group. Its text gives only the number of direct children,
            // such as "(3 rules)", and the children follow as items below it.
            const Ref<Array> children = rule->objectForKey(FilterRuleValue).toArray();
            QString argument;
            if (children)
                argument = stringWithFormat(QStringLiteral("(%d %@)"), int(children->count()),
                    localizedString(QStringLiteral("FilterStrings"),
                        children->count() > 1 ? QStringLiteral("rules") : QStringLiteral("rule")));
            else
                argument = descriptionForValueOfRuleForType(rule, rule->stringForKey(FilterRuleType), fieldTitles, columnTitles);
            // The localized condition is itself the format into which the argument goes, so a
            // translation that loses its placeholder would lose the value too.
            const QString text = stringWithFormat(
                localizedString(QStringLiteral("FilterStrings"), manager->conditionStringWithRule(rule)), argument);
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(OTLV_rules);
            item->setText(0, text);
            // The bare address serves as an identity and does not keep the rule alive; it holds
            // only as long as the current rules own that object.
            item->setData(0, Qt::UserRole, quintptr(rule.get()));
            if (children) {
                fill(children, item);
                // Groups are open unless "expand" is stored as false. The item already belongs to
                // the tree at this point, which setExpanded needs to have an effect.
                item->setExpanded(rule->objectForKey(QStringLiteral("expand")).isNil() || rule->boolForKey(QStringLiteral("expand")));
            }
        }
    };
    fill(rules, nullptr);
}

// Reads the outline as last filled, not the rules: each parent comes before its children, indented
// by two spaces per level, so a rule inside a group within a group starts after four.
QStringList FilterPane::ruleOutlineTexts() const
{
    QStringList lines;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        lines.append(QString(depth * 2, QLatin1Char(' ')) + item->text(0));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < OTLV_rules->topLevelItemCount(); ++i)
        walk(OTLV_rules->topLevelItem(i), 0);
    return lines;
}

} // namespace ziv
