// Filters put on items and on the document as stylesheet rules, their cancellation, and the
// queued jobs that keep the "filtered" flags and the no-children state following the values.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "controller/PointerSet.h"
#include "controller/QueuedJobRules.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/FilterEvaluation.h"
#include "stylesheet/FilterManager.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StyleSheetManager.h"

#include <map>
#include <memory>
#include <unordered_set>

namespace ziv {

namespace {

// Builds filter rules as dictionaries, applies them as stylesheet rules to items or to the
// document, and later turns the compiled rules into state stored on the items. A command starts
// from an empty rule, puts a filter in it and applies it in an array of one; cancelling goes the
// other way and looks for the ancestor whose rule covers an item. doProcessQueuedJobs drives the
// second half: it runs the filter, sort and no-children jobs for the outline's changed items and
// clears the list of them last, because the jobs gather their items from it.
const QString kFilter = QStringLiteral("filter");
const QString kNoChildren = QStringLiteral("no-children");
const QString kMode = QStringLiteral("mode");
const QString kRules = QStringLiteral("rules");

// Reads the rule in two steps, the field section and then the format, from the compiled stylesheet
// cached on the item. A null item, an item without a cache and a missing section all give null, so
// callers need only test the result.
Ref<Dictionary> compiledRule(ControllerItem* item, const QString& format)
{
    Ref<Dictionary> compiled = item ? item->stylesheetArrayCache() : nullptr;
    Ref<Dictionary> entry = compiled ? compiled->dictionaryForKey(FieldItem) : nullptr;
    return entry ? entry->dictionaryForKey(format) : nullptr;
}

// The rule of one format for each item a queued job rechecks. The items mostly share one compiled
// stylesheet, never changed in place once made: its rule is read once for each run of items that
// share it, where reading it again for each of 100,000 changed items was a good part of the jobs
// that follow every change of their values (in the change, its undo and its redo). The stylesheet
// is held, so that another made at its address cannot pass for it.
class CompiledRules {
public:
    explicit CompiledRules(const QString& format)
        : _format(format)
    {
    }

    // Gives back the remembered rule while items keep the same compiled stylesheet, compared by
    // address. Only the last stylesheet is remembered: for items with sheets A, A, B, A the rule
    // is read three times.
    Ref<Dictionary> ruleOf(ControllerItem* item)
    {
        // With the quick route off, or for a null item, the rule is read directly and the
        // remembered run stays as it was.
        if (!queued_job_rules::quickRoute() || !item)
            return compiledRule(item, _format);
        const Ref<Dictionary>& compiled = item->stylesheetArrayCache();
        // _known tells "nothing read yet" from "a null stylesheet was read", since _compiled is
        // null in both cases.
        if (!_known || compiled.get() != _compiled.get()) {
            _compiled = compiled;
            _rule = compiledRule(item, _format);
            _known = true;
        }
        return _rule;
    }

private:
    // Held by reference, so the format must outlive this object. The constants passed by the jobs
    // below do.
    const QString& _format;
    bool _known = false;
    Ref<Dictionary> _compiled;
    Ref<Dictionary> _rule;
};

// Null stands for every way of having no conditions: no rule, no value, no list or an empty list.
// The jobs therefore treat a filter with an empty list as no filter.
Ref<Array> conditionsOf(const Ref<Dictionary>& rule)
{
    Ref<Dictionary> value = rule ? rule->dictionaryForKey(kValue) : nullptr;
    Ref<Array> conditions = value ? value->arrayForKey(kRules) : nullptr;
    return conditions && !conditions->isEmpty() ? conditions : nullptr;
}

// Wraps one condition in the shape conditionsOf reads back, a dictionary whose "rules" array holds
// the conditions. The title is localized when the rule is made and is stored in it as plain text.
Ref<Dictionary> filterWithCondition(const QString& condition, const QString& titleKey)
{
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(QStringLiteral("type.bool"), QStringLiteral("type"));
    rule->setObject(condition, QStringLiteral("condition"));
    Ref<Array> rules = Array::create();
    rules->addObject(rule);
    Ref<Dictionary> filter = Dictionary::create();
    filter->setObject(2.0, QStringLiteral("version"));
    filter->setObject(localizedString(QStringLiteral("FilterStrings"), titleKey), QStringLiteral("title"));
    filter->setObject(rules, kRules);
    return filter;
}

// The programs of the condition lists a queued job meets: the items it goes through mostly share
// their compiled stylesheets, and so one list. Each list is held while its program lives.
class FilterPrograms {
public:
    // Finds the program by the address of the list and builds it on first use. Holding the list
    // keeps that address from being reused by another one; equal lists at different addresses get
    // a program each. Both jobs skip items without conditions before calling this.
    bool isSatisfied(const Ref<Array>& conditions, ControllerItem* item)
    {
        auto found = _programs.find(conditions.get());
        if (found == _programs.end())
            found = _programs
                        .try_emplace(conditions.get(), conditions,
                            std::make_unique<FilterRuleProgram>(conditions, false))
                        .first;
        return found->second.second->isSatisfiedBy(item);
    }

private:
    std::map<const Array*, std::pair<Ref<Array>, std::unique_ptr<FilterRuleProgram>>> _programs;
};

// Added and value-changed items, each once, then the parents of removed items.
std::vector<ControllerItem*> itemsToRecheck(Outline& outline)
{
    std::vector<ControllerItem*> items;
    // Only tells repeats apart; the order of the result comes from the outline's lists.
    PointerSet seen;
    for (const Ref<OutlineItem>& item : outline.addedItems())
        if (seen.insert(item.get()))
            items.push_back(static_cast<ControllerItem*>(item.get()));
    for (OutlineItem* item : outline.valueChangedItems())
        if (seen.insert(item))
            items.push_back(static_cast<ControllerItem*>(item));
    // Parents are not checked against the set, so one that was also added or changed can appear
    // again. Both visits then reach the same answer in the filter job, as it writes nothing until
    // its loop has ended.
    for (OutlineItem* item : outline.removedItemsParents())
        items.push_back(static_cast<ControllerItem*>(item));
    return items;
}

} // namespace

// --- Rules ---

Ref<Dictionary> ControllerDocument::emptyFilterRuleForModifierFLag(unsigned modifierFlags)
{
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(kFilter, kFormat);
    // Mode 1 makes the filter job flag the items that fail the conditions. The value is left out
    // here, and the rule has no conditions until a caller sets it.
    rule->setObject(1, kMode);
    // The modifier keys decide how deep the rule reaches. Levels count down from the item that
    // holds the rule, which is itself level 0.
    const auto [from, to] = levelRangeForModifierFlags(modifierFlags);
    rule->setObject(from, kLevelFrom);
    rule->setObject(to, kLevelTo);
    return rule;
}

// Modes -1, -2 and -3 are the built-in choices; another number gives the empty rule without a
// value. Null can come back, for one when mode -1 finds no styling services, so callers must test
// the result.
Ref<Dictionary> ControllerDocument::defaultFilterRuleForMode(int mode) const
{
    Ref<Dictionary> rule = emptyFilterRuleForModifierFLag(modifierFlagsWhileSelectingMenuItem());
    switch (mode) {
    // Under mode 1 the items that fail the condition are flagged, so the condition "unchecked"
    // flags the checked items, which are the ones the title names. Case -3 is the mirror image.
    case -2:
        rule->setObject(
            filterWithCondition(QStringLiteral("condition.unchecked"), QStringLiteral("Checked Items")),
            kValue);
        return rule;
    case -3:
        rule->setObject(
            filterWithCondition(QStringLiteral("condition.checked"), QStringLiteral("Unchecked Items")),
            kValue);
        return rule;
    case -1: {
        // The empty rule serves here only for its level range; the rule returned is a new default
        // one passed through configureRule.
        StylingServices* services = stylingServices();
        if (!services)
            return nullptr;
        return services->configureRule(defaultRuleWithTypeAndLevels(
            kFilter, int(rule->integerForKey(kLevelFrom)), int(rule->integerForKey(kLevelTo))));
    }
    default:
        return rule;
    }
}

// --- Commands on the selection ---

void ControllerDocument::selectFilterForItem(const Ref<Array>& filters, unsigned index)
{
    // The callers turn an int index into unsigned, so this one test also refuses negative indexes:
    // -1 becomes 4294967295, past the end of the list.
    if (!filters || index >= unsigned(filters->count()))
        return;
    // Read once and used both for the rule's levels and for applying it, so that the two agree
    // even if a key is released in between.
    const unsigned flags = modifierFlagsWhileSelectingMenuItem();
    Ref<Dictionary> rule = emptyFilterRuleForModifierFLag(flags);
    rule->setObject(filters->objectAtIndex(index), kValue);
    Ref<Array> rules = Array::create();
    rules->addObject(rule);
    if (applyRulesToChildrenItems(rules, FieldItem, flags))
        setUndoActionName(QStringLiteral("Set Filter"));
}

void ControllerDocument::selectFilterInCollectionForItem(int index)
{
    selectFilterForItem(FilterManager::sharedInstance()->filtersInCollections(), unsigned(index));
}

void ControllerDocument::selectGlobalFilterForItem(int index)
{
    selectFilterForItem(FilterManager::sharedInstance()->globalFilters(), unsigned(index));
}

// Takes its list from an attribute of the document. If that yields no array, selectFilterForItem
// returns without a change.
void ControllerDocument::selectDocumentFilterForItem(int index)
{
    selectFilterForItem(
        _document->attributeForKey(QStringLiteral("document.filters")).toArray(), unsigned(index));
}

void ControllerDocument::selectDefaultFilterForItem(int mode)
{
    Ref<Dictionary> rule = defaultFilterRuleForMode(mode);
    if (!rule)
        return;
    Ref<Array> rules = Array::create();
    rules->addObject(rule);
    if (applyRulesToChildrenItems(rules, FieldItem, modifierFlagsWhileSelectingMenuItem()))
        setUndoActionName(QStringLiteral("Set Filter"));
}

// --- Commands on the document ---

void ControllerDocument::selectFilterForDocument(const Ref<Array>& filters, unsigned index)
{
    if (!filters || index >= unsigned(filters->count()))
        return;
    // The Option flag is fixed, so unlike the command on items this one does not depend on the
    // keys held down.
    Ref<Dictionary> rule = emptyFilterRuleForModifierFLag(ModifierFlag::Option);
    rule->setObject(filters->objectAtIndex(index), kValue);
    Ref<Array> rules = Array::create();
    rules->addObject(rule);
    setStyleSheetForItemToRootItem(rules);
    setUndoActionName(QStringLiteral("Set Filter"));
}

void ControllerDocument::selectFilterInCollectionForDocument(int index)
{
    selectFilterForDocument(FilterManager::sharedInstance()->filtersInCollections(), unsigned(index));
}

void ControllerDocument::selectGlobalFilterForDocument(int index)
{
    selectFilterForDocument(FilterManager::sharedInstance()->globalFilters(), unsigned(index));
}

void ControllerDocument::selectDocumentFilterForDocument(int index)
{
    selectFilterForDocument(
        _document->attributeForKey(QStringLiteral("document.filters")).toArray(), unsigned(index));
}

void ControllerDocument::selectDefaultFilterForDocument(int mode)
{
    Ref<Dictionary> rule = defaultFilterRuleForMode(mode);
    if (!rule)
        return;
    // Overwrites the range taken from the modifier keys. Levels 0 to 999 are also the range
    // canCancelFilterDocument looks in.
    rule->setObject(0, kLevelFrom);
    rule->setObject(999, kLevelTo);
    Ref<Array> rules = Array::create();
    rules->addObject(rule);
    setStyleSheetForItemToRootItem(rules);
    setUndoActionName(QStringLiteral("Set Filter"));
}

// --- Cancelling ---

bool ControllerDocument::canCancelFilterItems() const
{
    // Uses the compiled rule, so a filter that reaches the item from an ancestor counts as well as
    // one of its own. cancelFilterItems skips items by the same test.
    for (ControllerItem* item : selectedItemsIncludingItemAtCursor())
        if (compiledRule(item, kFilter))
            return true;
    return false;
}

bool ControllerDocument::canCancelFilterDocument() const
{
    // Looks at the stylesheets set on the top item and not at compiled rules, so a filter set on
    // an item further down does not count.
    ControllerItem* top = rootItem();
    Ref<Dictionary> set = top ? stylesheetsForItem(top, columnManager().columnsDictionary(), false) : nullptr;
    return ruleForFormatInLevel(kFilter, 0, 999, FieldItem, set, true, true) != nullptr;
}

void ControllerDocument::cancelFilterItems()
{
    const Ref<Dictionary>& columns = columnManager().columnsDictionary();
    // The owners of the covering filters and the relative levels to clear in each, gathered
    // before anything changes: an owner met by several items (the top item) is recorded once,
    // and the result does not depend on the order of the selection.
    std::vector<ControllerItem*> owners;
    // Ordered by address, so it serves for lookup only; the owners vector gives the records their
    // order.
    std::map<ControllerItem*, std::vector<int>> levels;
    for (ControllerItem* item : selectedItemsIncludingItemAtCursor()) {
        if (!compiledRule(item, kFilter))
            continue;
        int level = 0;
        // Climbs towards the top, level counting the steps, and asks each ancestor for a filter
        // covering exactly that level. If only the grandparent has one, for level 2, levels 0 and
        // 1 find nothing, level 2 matches and the walk stops. The nearest owner is the one
        // recorded.
        for (OutlineItem* walked = item; walked; walked = walked->parentStored(), ++level) {
            auto* owner = static_cast<ControllerItem*>(walked);
            Ref<Dictionary> set = stylesheetsForItem(owner, columns, false);
            if (!ruleForFormatInLevel(kFilter, level, level, FieldItem, set, false, true))
                continue;
            // The owner is listed the first time it is met, while a level is added for each item:
            // two siblings under one filtered parent both add level 1.
            auto [found, added] = levels.try_emplace(owner);
            if (added)
                owners.push_back(owner);
            found->second.push_back(level);
            break;
        }
    }
    Ref<Array> records = Array::create();
    for (ControllerItem* owner : owners) {
        Ref<Dictionary> set = stylesheetsForItem(owner, columns, true);
        for (int level : levels[owner])
            removeRuleForFormatInLevel(kFilter, level, level, FieldItem, set, false, true);
        // One record for each owner: its pointer with the reduced stylesheets added. All records
        // go out in a single call, so the cancellation is one change.
        Ref<Dictionary> pointer = owner->pointerDictionary();
        pointer->setObject(set, QStringLiteral("stylesheet"));
        records->addObject(pointer);
    }
    if (records->isEmpty())
        return;
    setStylesheetsWithPointers(records);
    setUndoActionName(QStringLiteral("Set Filter"));
}

// --- Queued jobs ---

void ControllerDocument::listItemsAskedAboutOwnRules(const std::vector<ControllerItem*>& items)
{
    // Queues the items whose filter or no-children conditions read rules, so that
    // doProcessQueuedJobs rechecks them although no value of theirs may have changed.
    if (items.empty())
        return;
    // The items changed mostly share their compiled stylesheets, and so their condition lists.
    std::map<const Array*, bool> readsOwnRules;
    // The answer depends on the condition list and not on the item, so it is worked out once for
    // each list and looked up for the other items that share it.
    auto asked = [&readsOwnRules](ControllerItem* item, const QString& format) {
        const Ref<Array> conditions = conditionsOf(compiledRule(item, format));
        if (!conditions)
            return false;
        auto [found, added] = readsOwnRules.try_emplace(conditions.get(), false);
        if (added)
            found->second = filterRulesReadOwnRules(conditions);
        return found->second;
    };
    Outline& register_ = outline();
    for (ControllerItem* item : items)
        if (asked(item, kFilter) || asked(item, kNoChildren))
            register_.addValueChangedItem(item);
}

// Works in two halves. The loop only collects a change record for each item whose flag is out of
// step; the rest applies the records together, with editing suspended. When no flag differs it
// returns before touching undo, editing or the selection.
void ControllerDocument::persistentFilterItems()
{
    const std::vector<ControllerItem*> items = itemsToRecheck(outline());
    if (items.empty())
        return;
    ControllerItem* edited = editingItem();
    // Text still being typed in one of these items is stored first, so that the conditions are
    // tested on what is on screen.
    if (edited && std::find(items.begin(), items.end(), edited) != items.end())
        textview()->storeKeepingTypingUndo();
    Ref<Array> changes = Array::create();
    FilterPrograms programs;
    CompiledRules rules(kFilter);
    for (ControllerItem* item : items) {
        Ref<Dictionary> rule = rules.ruleOf(item);
        Ref<Array> conditions = conditionsOf(rule);
        // No rule, mode -1 and no conditions all leave the flag as it stands; this job does not
        // clear it.
        if (!rule || rule->integerForKey(kMode) == -1 || !conditions)
            continue;
        const bool satisfied = programs.isSatisfied(conditions, item);
        // An item that meets its conditions gets false under mode 1 and true under mode 0, say;
        // one that fails them gets the opposite.
        const bool wanted = rule->integerForKey(kMode) == 1 ? !satisfied : satisfied;
        if (item->isFiltered() == wanted)
            continue;
        Ref<Dictionary> fields = item->itemRawDictionary()->dictionaryForKey(FieldItem);
        // The record carries the whole field dictionary, so the other fields are copied along with
        // the flag. Working on a copy leaves the item unchanged until the records are applied.
        Ref<Dictionary> object = fields ? fields->mutableCopy() : Dictionary::create();
        object->setObject(wanted, KeyFiltered);
        Ref<Dictionary> change = item->pointerDictionaryWithField(FieldItem);
        change->setObject(object, kObject);
        changes->addObject(change);
    }
    if (changes->isEmpty())
        return;
    // Tells whether this call did the disabling. It is handed to enableFlushWindowIf near the end,
    // so a return added in between would have to do the same.
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    Outline* register_ = &outline();
    // Undoing the step must not leave the restored items queued, or the job would mark them again.
    registerUndo([register_] { register_->clearValueChangedItemsList(); });
    const Ref<Dictionary> editedPointer = edited ? edited->pointerDictionary() : nullptr;
    if (edited)
        setEditing(false, editedPointer);
    setCellObjectWithPointersAndObjects(changes);
    std::vector<ControllerItem*> changed;
    // The items are found again through the pointers in the records, and a pointer that leads to
    // no item is left out.
    for (const Value& change : *changes)
        if (ControllerItem* item = itemWithPointer(change.toDictionary()))
            changed.push_back(item);
    refreshChangedItems(changed, true);
    // If fewer objects are displayed than are selected, the filter has hidden some of them, and
    // the selection is cut down to those still displayed.
    if (_selectedFields && !_selectedFields->isEmpty()) {
        Ref<Array> displayed = displayedSelectedObjects();
        if (displayed && displayed->count() != _selectedObjects->count())
            setSelectedObjectsWithUndo(displayed);
    }
    // Editing resumes only if the item is still displayed; otherwise the editor would be put on a
    // row that the filter has taken away.
    if (edited
        && std::find(_displayedItemsArray.begin(), _displayedItemsArray.end(), edited)
            != _displayedItemsArray.end())
        setEditing(true, editedPointer);
    else if (_outliner_document)
        _outliner_document->enableKeyboardNavigationIfNeeded();
    setUndoActionName(QStringLiteral("Filter"));
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
    enableFlushWindowIf(flushDisabledHere);
    if (_outliner_document)
        _outliner_document->validatePanelButtons();
}

// Looks rules up as the filter job does, but sets the result directly on the item, without change
// records or an undo step of its own.
void ControllerDocument::persistentForbidCreatingChildren()
{
    const std::vector<ControllerItem*> items = itemsToRecheck(outline());
    if (items.empty())
        return;
    if (ControllerItem* edited = editingItem();
        edited && std::find(items.begin(), items.end(), edited) != items.end())
        textview()->storeKeepingTypingUndo();
    FilterPrograms programs;
    CompiledRules rules(kNoChildren);
    for (ControllerItem* item : items) {
        Ref<Dictionary> rule = rules.ruleOf(item);
        Ref<Array> conditions = conditionsOf(rule);
        if (!rule || rule->integerForKey(kMode) == -1 || !conditions)
            continue;
        const bool satisfied = programs.isSatisfied(conditions, item);
        // The sense is opposite to the filter job: under mode 1 an item that meets its conditions
        // gets true here, where the filter job gives false.
        item->setNoChildren(rule->integerForKey(kMode) == 1 ? satisfied : !satisfied);
    }
}

void ControllerDocument::doProcessQueuedJobs()
{
    // Done before the early return below, so that bookmarks are brought up to date even when no
    // value has changed.
    if (_needsReconstructBookmarkGUI) {
        updateBookmarksList();
        postNotification(QStringLiteral("ZiV bookmark list change"));
    }
    Outline& register_ = outline();
    register_.validateValueChangedItems();
    // The whole pass hangs on this list: while it is empty, added items and parents of removed
    // items do not start the jobs by themselves.
    if (register_.valueChangedItems().empty())
        return;
    persistentFilterItems();
    persistentSortItems();
    persistentForbidCreatingChildren();
    postNotification(QStringLiteral("ZiV field change"));
    register_.clearValueChangedItemsList();
}

} // namespace ziv
