// Rules into items' own stylesheets: merging single rules, replacing whole sets, re-applying the
// formats the rules reach, and the undo steps that put the field dictionaries back.
#include "controller/ControllerDocument.h"
#include "controller/ControllerInternal.h"
#include "controller/FilterRefresh.h"
#include "controller/PointerSet.h"
#include "controller/ProgressSteps.h"
#include "controller/RecordRestoring.h"
#include "controller/RestoredItemFlags.h"
#include "controller/StyleRecords.h"
#include "controller/StructureSupport.h"

#include "model/AlikeCompiles.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/FieldRuns.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/ModelServices.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserEvent.h"
#include "platform/text/AttributedString.h"
#include "platform/values/KeyText.h"
#include "stylesheet/ApplyStylesheet.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/ItemStylesheetsSharingRules.h"
#include "stylesheet/SharedCompiledStylesheets.h"
#include "stylesheet/StyleSheetManager.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/Utilities.h"


#include <QTimeZone>
#include <QVarLengthArray>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ziv {

namespace {

const QString kFields = QStringLiteral("fields");
const QString kRuleForAttribute = QStringLiteral("rule for attribute");
const QString kStylesheetKey = QStringLiteral("stylesheet");
const QString kItemValue = QStringLiteral("value");
// A record's fields of an item that were changed, each field's dictionary whole.
const QString kChangedFields = QStringLiteral("changed fields");
const QString kListStyleType = QStringLiteral("list-style-type");
// field -> entry name -> the value before (null: the entry was not there).
const QString kChangedEntries = QStringLiteral("changed entries");
// The ids of the items a record entry stands for beside its own item's: items whose changes
// were alike (the same values replaced, their rule lists holding the same rules) share one.
const QString kAlikeItems = QStringLiteral("alike items");
// Each item of a record of many keeps its entries under these: as keys of the program's vocabulary
// they are held as they are, where each record entry made and freed copies of its own.
const bool recordKeysRegistered = [] {
    registerDictionaryKeys({kFields, kChangedEntries, kChangedFields, kAlikeItems});
    return true;
}();

int filterRefreshNarrowedCount = 0;

// The rules of a field but its filter rules, as they decide everything else an item shows.
std::vector<Value> rulesBesideFilters(const Value& rules)
{
    std::vector<Value> kept;
    if (const Ref<Array> array = rules.toArray())
        for (const Value& rule : *array) {
            const Ref<Dictionary> dictionary = rule.toDictionary();
            if (!dictionary || dictionary->objectForKey(RuleFormat) != Value(FormatFilter))
                kept.push_back(rule);
        }
    return kept;
}

// Whether putting the stylesheet set on the item adds filter rules where it had none and changes
// no other rule: a field the set leaves out keeps its rules, and one it names gets the set's. A
// filter taken off or replaced is left to the refresh of every item: the labels of the families
// it leaves are laid out anew.
bool setChangesFilterRulesAlone(const Dictionary& set, const OutlineItem& item)
{
    if (set.isEmpty())
        return false;
    bool alone = true;
    set.forEach([&](const QString&, const Value& entryValue) {
        const Ref<Dictionary> entry = entryValue.toDictionary();
        if (!alone || !entry || !entry->objectForKey(EntryField).isString())
            return;
        const QString field = entry->stringForKey(EntryField);
        const Value stored = item.objectForKeyDirectly(KeyStylesheet, field);
        const std::vector<Value> kept = rulesBesideFilters(stored);
        const Ref<Array> storedRules = stored.toArray();
        alone = qsizetype(kept.size()) == (storedRules ? storedRules->count() : 0)
            && rulesBesideFilters(entry->objectForKey(EntryStylesheet)) == kept;
    });
    return alone;
}

// Whether a field dictionary a record restores differs from the item's field in nothing but the
// filtered flag. No filter, sort or other reader of changed values reads that flag: a filter put
// on or taken off changes it alone in most items, and marking them as changed values made the
// queued jobs test every one of them again after each undo and redo, though the record holds the
// flags they would set.
bool restoresFilteredFlagAlone(const Item& item, const QString& field, const Dictionary& restored)
{
    qsizetype compared = 0;
    bool same = true;
    restored.forEach([&](const QString& key, const Value& value) {
        if (!same || key == KeyFiltered)
            return;
        ++compared;
        same = item.objectForKeyDirectly(key, field) == value;
    });
    if (!same)
        return false;
    qsizetype present = 0;
    const bool read = item.forEachFieldEntry([&](const QString& at, const QString& key, const Value&) {
        if (at == field && key != KeyFiltered)
            ++present;
        return true;
    });
    return read && present == compared;
}

// Whether a filter's conditions ask, at any depth, of colour labels. A nested list shared by
// several rules is walked once.
bool conditionsAskOfColorLabels(const Ref<Array>& conditions, int depth, std::set<const Array*>& walked)
{
    if (!conditions || depth > 64 || !walked.insert(conditions.get()).second)
        return false;
    for (const Value& entry : *conditions) {
        const Ref<Dictionary> condition = entry.toDictionary();
        if (!condition)
            continue;
        const QString type = condition->stringForKey(FilterRuleType);
        if (type == TypeColorLabel)
            return true;
        if (type == TypeCondition
            && conditionsAskOfColorLabels(condition->objectForKey(FilterRuleValue).toArray(), depth + 1, walked))
            return true;
    }
    return false;
}

// Whether the item's filter or no-children rule asks of colour labels; the answers by condition
// list, which the items changed mostly share.
bool asksOfColorLabels(const ControllerItem& item, std::map<const Array*, bool>& answers)
{
    const Ref<Dictionary>& compiled = item.stylesheetArrayCache();
    const Ref<Dictionary> formats = compiled ? compiled->dictionaryForKey(FieldItem) : nullptr;
    for (const QString& format : {FormatFilter, FormatNoChildren}) {
        const Ref<Dictionary> rule = formats ? formats->dictionaryForKey(format) : nullptr;
        const Ref<Dictionary> value = rule ? rule->dictionaryForKey(RuleValue) : nullptr;
        const Ref<Array> conditions = value ? value->arrayForKey(QStringLiteral("rules")) : nullptr;
        if (!conditions)
            continue;
        auto [found, added] = answers.try_emplace(conditions.get(), false);
        if (added) {
            std::set<const Array*> walked;
            found->second = conditionsAskOfColorLabels(conditions, 0, walked);
        }
        if (found->second)
            return true;
    }
    return false;
}

// Which of the fields hold rules of the item's own, in the order given: a filter asking whether
// an item has a stylesheet answers otherwise where one of them changes.
using OwnRulesHeld = QVarLengthArray<bool, 8>;
OwnRulesHeld ownRulesHeld(const OutlineItem& item, const QStringList& fields)
{
    OwnRulesHeld held;
    for (const QString& field : fields) {
        const Ref<Array> rules = item.objectForKeyDirectly(KeyStylesheet, field).toArray();
        held.push_back(rules && !rules->isEmpty());
    }
    return held;
}

// Whether two records of the same fields of one item (field -> field dictionary) differ in more
// than the filtered flag: what restoring one over the other lists as a changed value.
bool fieldsDifferBeyondFilteredFlag(const Dictionary& was, const Dictionary& now)
{
    if (!record_restoring::filteredFlagAloneRoute())
        return true;
    auto sameBesideFlag = [](const Value& a, const Value& b) {
        const Ref<Dictionary> x = a.toDictionary();
        const Ref<Dictionary> y = b.toDictionary();
        if (!x || !y)
            return false;
        qsizetype compared = 0;
        bool same = true;
        x->forEach([&](const QString& key, const Value& value) {
            if (!same || key == KeyFiltered)
                return;
            ++compared;
            same = y->objectForKey(key) == value;
        });
        qsizetype present = 0;
        y->forEach([&](const QString& key, const Value&) { present += key == KeyFiltered ? 0 : 1; });
        return same && compared == present;
    };
    bool differ = false;
    was.forEach([&](const QString& field, const Value& value) {
        differ = differ || !sameBesideFlag(value, now.objectForKey(field));
    });
    now.forEach([&](const QString& field, const Value&) { differ = differ || !was.containsKey(field); });
    return differ;
}

QString keyOf(const OutlineItem* item)
{
    return QString::number(item->uniqueIdValue());
}

// The members of the item's clone group other than the item that share its stylesheets.
std::vector<ControllerItem*> stylesheetSharingClones(ControllerItem* item)
{
    std::vector<ControllerItem*> members;
    if (!item->isClone() || !item->cloneStylesheets())
        return members;
    for (CloneItem* clone : item->cloneItems()) {
        auto* member = static_cast<ControllerItem*>(clone);
        if (member != item && member->cloneStylesheets())
            members.push_back(member);
    }
    return members;
}

// The text a field's entry holds, if it is one. Only an object of another kind may be a text:
// asking the lists and dictionaries of every field of many items cost a good part of the record
// of a style change.
Ref<AttributedString> textIn(const Value& value)
{
    return value.type() == Value::Type::Object ? value.as<AttributedString>() : Ref<AttributedString>();
}

// A copy of a field dictionary's entries as they are now. Entries are replaced when they change,
// never changed in place, but for texts, which reading them marks (the restored fonts): each
// text is copied too, sharing its characters and runs. A deep copy of every field cost most of a
// style change or filter on many items.
Ref<Dictionary> copyOfFieldEntries(const Dictionary& field)
{
    Ref<Dictionary> copy = field.mutableCopy();
    std::vector<std::pair<QString, Ref<AttributedString>>> texts;
    copy->forEach([&texts](const QString& name, const Value& value) {
        if (Ref<AttributedString> text = textIn(value))
            texts.emplace_back(name, text->isMutable() ? text->mutableCopy() : text->copy());
    });
    for (const auto& [name, text] : texts)
        copy->setObject(Value(text), name);
    return copy;
}

// The same for a whole item dictionary, field by field.
Ref<Dictionary> copyOfItemEntries(const Dictionary& item)
{
    Ref<Dictionary> copy = item.mutableCopy();
    std::vector<std::pair<QString, Ref<Dictionary>>> fields;
    copy->forEach([&fields](const QString& name, const Value& value) {
        if (Ref<Dictionary> field = value.toDictionary())
            fields.emplace_back(name, copyOfFieldEntries(*field));
    });
    for (const auto& [name, field] : fields)
        copy->setObject(Value(field), name);
    return copy;
}

qsizetype placeOfName(const QStringList& names, const QString& name)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].constData() == name.constData() && names[i].size() == name.size())
            return i;
    return names.indexOf(name);
}

// An item's entries as its item dictionary lists them, read without turning an item kept in its
// flat form into dictionaries: field by field in the dictionary's order, each field's entries in
// theirs. Comparing two of them entry by entry answers as equalAsStored on the two dictionaries,
// and the dictionary made of one is the item dictionary's copy. An item whose dictionary holds an
// empty field or a field that is no dictionary is not "plain": it is taken whole instead.
struct ItemEntries {
    struct Entry {
        qsizetype place; // of the field in fields
        QString key;
        Value value;
    };
    QStringList fields; // in the item dictionary's order
    std::vector<Entry> entries;
    bool plain = true;
    bool textsCopied = false;
    Value whole; // the copy of the item dictionary, when not plain

    // With copyTexts, the texts are copied as copyOfFieldEntries copies them: reading a text
    // may mark it in place.
    static ItemEntries of(OutlineItem& item, bool copyTexts)
    {
        return read(
            item.namesOfAllFields(), [&item](auto&& visit) { return item.forEachFieldEntry(visit); },
            [&item] { return copyOfItemEntries(*item.itemRawDictionary()); }, copyTexts);
    }

    // As `of` read the item when it kept this run of entries flat; `names`, when given, are
    // those of its fields.
    static ItemEntries ofRun(std::span<const Item::FieldEntry> run, bool copyTexts)
    {
        return ofRun(run, namesOfFieldsIn(run), copyTexts);
    }
    static ItemEntries ofRun(std::span<const Item::FieldEntry> run, QStringList names, bool copyTexts)
    {
        return read(
            std::move(names),
            [run](auto&& visit) {
                for (const Item::FieldEntry& entry : run)
                    if (!visit(Dictionary::keyTextOfCode(entry.field), Dictionary::keyTextOfCode(entry.key), entry.value))
                        break;
                return true;
            },
            [run] { return copyOfItemEntries(*dictionaryOfEntries(run)); }, copyTexts);
    }

    // The entries `forEachEntry` visits as forEachFieldEntry does, of the fields named in their
    // dictionary's order; `whole` makes the copy of the item dictionary they stand for.
    template<class ForEach, class Whole>
    static ItemEntries read(QStringList names, ForEach&& forEachEntry, Whole&& whole, bool copyTexts)
    {
        ItemEntries result;
        result.fields = std::move(names);
        const QStringList& fields = result.fields;
        // Items are alike: room for as many entries as the last one had spares most growth.
        thread_local size_t lastCount = 0;
        result.entries.reserve(lastCount);
        qsizetype distinct = 0;
        bool unnamed = false;
        bool grouped = true;
        const bool dictionaries
            = forEachEntry([&](const QString& field, const QString& key, const Value& value) {
                  const qsizetype place = placeOfName(fields, field);
                  if (place < 0) {
                      unnamed = true;
                      return false;
                  }
                  const qsizetype last = result.entries.empty() ? -1 : result.entries.back().place;
                  if (place != last) {
                      bool seen = false;
                      for (const Entry& entry : result.entries)
                          if (entry.place == place) {
                              seen = true;
                              break;
                          }
                      distinct += seen ? 0 : 1;
                      grouped = grouped && place > last;
                  }
                  result.entries.push_back({place, key, value});
                  return true;
              });
        if (!dictionaries || unnamed || distinct != fields.size()) {
            result.entries.clear();
            result.plain = false;
            result.whole = Value(whole());
            return result;
        }
        // A flat item's new entries come last in its run: moved back among their field's, in
        // order. A handful of entries, mostly one out of place: sorted by insertion, which keeps
        // the order of a field's entries and needs no buffer.
        if (!grouped)
            for (size_t i = 1; i < result.entries.size(); ++i)
                for (size_t j = i; j > 0 && result.entries[j - 1].place > result.entries[j].place; --j)
                    std::swap(result.entries[j - 1], result.entries[j]);
        if (copyTexts)
            result.copyTexts(0, result.entries.size());
        result.textsCopied = copyTexts;
        lastCount = result.entries.size();
        return result;
    }

    void copyTexts(size_t begin, size_t end)
    {
        for (size_t i = begin; i < end; ++i)
            if (Ref<AttributedString> text = textIn(entries[i].value))
                entries[i].value = Value(text->isMutable() ? text->mutableCopy() : text->copy());
    }

    // The end of the field's entries that start at `begin`.
    size_t fieldEnd(size_t begin) const
    {
        size_t end = begin;
        while (end < entries.size() && entries[end].place == entries[begin].place)
            ++end;
        return end;
    }

    static bool sameEntries(
        const ItemEntries& a, size_t aBegin, size_t aEnd, const ItemEntries& b, size_t bBegin, size_t bEnd)
    {
        if (aEnd - aBegin != bEnd - bBegin)
            return false;
        for (size_t i = aBegin, j = bBegin; i < aEnd; ++i, ++j) {
            const Entry& x = a.entries[i];
            const Entry& y = b.entries[j];
            if (!sameKeyText(a.fields[x.place], b.fields[y.place]) || !sameKeyText(x.key, y.key)
                || !equalAsStored(x.value, y.value))
                return false;
        }
        return true;
    }

    bool sameAs(const ItemEntries& other) const
    {
        return sameEntries(*this, 0, entries.size(), other, 0, other.entries.size());
    }

    Ref<Dictionary> fieldDictionary(size_t begin, size_t end) const
    {
        std::vector<Dictionary::Entry> fieldEntries;
        fieldEntries.reserve(end - begin);
        for (size_t k = begin; k < end; ++k)
            fieldEntries.push_back({entries[k].key, entries[k].value});
        Ref<Dictionary> field = Dictionary::create();
        field->adoptEntries(std::move(fieldEntries));
        return field;
    }

    // A new item dictionary of new field dictionaries holding the entries.
    Ref<Dictionary> dictionary() const
    {
        if (!plain)
            return whole.toDictionary();
        Ref<Dictionary> item = Dictionary::create();
        item->reserve(entries.empty() ? 0 : entries.back().place + 1);
        for (size_t i = 0; i < entries.size();) {
            const size_t end = fieldEnd(i);
            item->setObject(Value(fieldDictionary(i, end)), fields[entries[i].place]);
            i = end;
        }
        return item;
    }

    // The item dictionary of these entries (texts not yet copied) beside `before`'s, made of it:
    // a field with the same entries there takes its field dictionary, never changed after, so
    // that a record of a change made in one field copies only that field.
    Ref<Dictionary> dictionaryBeside(const ItemEntries& before, const Dictionary& beforeDictionary)
    {
        Ref<Dictionary> item = Dictionary::create();
        item->reserve(entries.empty() ? 0 : entries.back().place + 1);
        for (size_t i = 0; i < entries.size();) {
            const size_t end = fieldEnd(i);
            Ref<Dictionary> field;
            for (size_t j = 0; j < before.entries.size() && !field;) {
                const size_t beforeEnd = before.fieldEnd(j);
                if (before.fields[before.entries[j].place] == fields[entries[i].place]) {
                    if (sameEntries(before, j, beforeEnd, *this, i, end))
                        field = beforeDictionary.dictionaryForKey(fields[entries[i].place]);
                    break;
                }
                j = beforeEnd;
            }
            if (!field) {
                copyTexts(i, end);
                field = fieldDictionary(i, end);
            }
            item->setObject(Value(field), fields[entries[i].place]);
            i = end;
        }
        return item;
    }

    // For entries of the same fields in the same order as `before`'s: the fields whose entries
    // differ, as they were in `before` and as they are in these, each a new field dictionary
    // (texts copied). Null when the fields are not the same.
    std::pair<Ref<Dictionary>, Ref<Dictionary>> changedFieldsSince(ItemEntries& before)
    {
        if (!plain || !before.plain || fields != before.fields)
            return {};
        Ref<Dictionary> was = Dictionary::create();
        Ref<Dictionary> now = Dictionary::create();
        // Every field holds entries and each one's run comes in the order of the list, in both.
        for (size_t i = 0, j = 0; i < entries.size() && j < before.entries.size();) {
            const size_t end = fieldEnd(i);
            const size_t beforeEnd = before.fieldEnd(j);
            if (!sameEntries(before, j, beforeEnd, *this, i, end)) {
                if (!before.textsCopied)
                    before.copyTexts(j, beforeEnd);
                copyTexts(i, end);
                const QString& field = fields[entries[i].place];
                was->setObject(Value(before.fieldDictionary(j, beforeEnd)), field);
                now->setObject(Value(fieldDictionary(i, end)), field);
            }
            i = end;
            j = beforeEnd;
        }
        return {was, now};
    }
};

// The entries of the items a change may reach, each read just before the change first reaches
// it, and kept only when the change altered it: a set on the top item reaches every item, and
// entries read up front for all of them made most of the memory the change took. An item whose
// fields stay the same keeps only its changed fields, as they were and as they became. An item
// reached again later (by another root's family) is read again if it had come out unchanged: its
// entries are still those it had before the change.
class BeforeEntries {
public:
    // The fields of an item that the change altered, each as it was and as it became.
    struct ChangedFields {
        Ref<Dictionary> was;
        Ref<Dictionary> now;
    };

    explicit BeforeEntries(const std::vector<ControllerItem*>& affected)
        : _slots(affected.size(), Untouched)
    {
        _placeOf.reserve(affected.size());
        for (size_t i = 0; i < affected.size(); ++i)
            if (auto [place, added] = _placeOf.tryEmplace(affected[i]); added)
                *place = i;
    }

    // Reads the item now and keeps its entries whatever happens to it.
    void keep(ControllerItem* item)
    {
        std::int64_t* slot = slotOf(item);
        if (slot && *slot < 0 && *slot > FirstChanged)
            *slot = keepEntries(ItemEntries::of(*item, true));
    }

    // Runs `change` on the item, read before and after when it was not kept whole.
    template<class F> void around(ControllerItem* item, F&& change)
    {
        std::int64_t* slot = slotOf(item);
        if (!slot || *slot >= 0) {
            change(item);
            return;
        }
        // The texts are copied only for the record of a change, as the change leaves them: nothing
        // here shows a text, which is what marks one in place.
        ItemEntries entries;
        ItemEntries now;
        if (style_records::unchangedItemsToldByRun() && copyRun(*item, _run)) {
            // Most items of a set on the top item come out as they were: their run, copied before
            // and compared after, tells them for a fraction of reading their entries twice.
            const RunReleased released {_run};
            change(item);
            if (sameRun(*item))
                return;
            if (*slot > FirstChanged && style_records::changedFieldsToldByRun()) {
                const RunReleased releasedAfter {_after};
                if (copyRun(*item, _after) && sameFieldOrder(_run, _after))
                    if (const auto changed = changedFieldsOfRuns(_run, _after)) {
                        if (changed->was) {
                            _changed.push_back(*changed);
                            *slot = FirstChanged - std::int64_t(_changed.size() - 1);
                        }
                        return;
                    }
            }
            entries = ItemEntries::ofRun(_run, false);
            // Mostly the change gave a field the item had an entry more or another value: its
            // fields come in the same order, named as before.
            const RunReleased releasedAfter {_after};
            now = copyRun(*item, _after) && sameFieldOrder(_run, _after)
                ? ItemEntries::ofRun(_after, entries.fields, false)
                : ItemEntries::of(*item, false);
        } else {
            entries = ItemEntries::of(*item, false);
            change(item);
            now = ItemEntries::of(*item, false);
        }
        if (entries.plain && now.plain && now.sameAs(entries))
            return;
        if (*slot <= FirstChanged) {
            // Changed again: the whole item as it was before the first change is kept instead, its
            // other fields being as they are in `entries`.
            const ChangedFields& first = _changed[size_t(FirstChanged - *slot)];
            Ref<Dictionary> original;
            if (entries.plain) {
                entries.copyTexts(0, entries.entries.size());
                original = entries.dictionary();
            } else {
                original = entries.whole.toDictionary();
            }
            first.was->forEach([&original](const QString& field, const Value& value) {
                original->setObject(value, field);
            });
            ItemEntries whole;
            whole.plain = false;
            whole.whole = Value(original);
            *slot = keepEntries(std::move(whole));
            return;
        }
        if (entries.plain && now.plain) {
            if (auto [was, became] = now.changedFieldsSince(entries); was) {
                _changed.push_back({was, became});
                *slot = FirstChanged - std::int64_t(_changed.size() - 1);
                return;
            }
        }
        // Entries not plain or with other fields are kept and compared whole at the end, as every
        // item's once were.
        if (entries.plain) {
            entries.copyTexts(0, entries.entries.size());
            entries.textsCopied = true;
        }
        *slot = keepEntries(std::move(entries));
    }

    // The entries the item at this place of `affected` had before the change, when kept whole.
    ItemEntries* keptAt(size_t place)
    {
        return _slots[place] >= 0 ? &_kept[size_t(_slots[place])] : nullptr;
    }
    // The fields the change altered in the item at this place, when only they were kept.
    const ChangedFields* changedAt(size_t place) const
    {
        return _slots[place] <= FirstChanged ? &_changed[size_t(FirstChanged - _slots[place])] : nullptr;
    }

private:
    static constexpr std::int64_t Untouched = -1;
    static constexpr std::int64_t FirstChanged = -2;

    // The copied run holds its values only while its item is changed, as entries read would.
    struct RunReleased {
        std::vector<Item::FieldEntry>& run;
        ~RunReleased() { run.clear(); }
    };

    // Copies the item's run into `run`; false, nothing copied, for an item not keeping it flat.
    static bool copyRun(const Item& item, std::vector<Item::FieldEntry>& run)
    {
        run.clear();
        return item.forEachFlatFieldEntry([&run](std::uint32_t field, std::uint32_t key, const Value& value) {
            run.push_back({field, key, value});
            return true;
        });
    }

    // Whether the two runs meet the same field numbers in the same order: their fields are then
    // named alike (a text numbered twice is merged alike in both).
    static bool sameFieldOrder(std::span<const Item::FieldEntry> a, std::span<const Item::FieldEntry> b)
    {
        const auto order = [](std::span<const Item::FieldEntry> run) {
            QVarLengthArray<std::uint32_t, 16> codes;
            for (const Item::FieldEntry& entry : run)
                if (std::find(codes.begin(), codes.end(), entry.field) == codes.end())
                    codes.append(entry.field);
            return codes;
        };
        return order(a) == order(b);
    }

    // The place of each entry's field among the run's fields, named as namesOfFieldsIn names them:
    // by their numbers in the order first met, numbers of one text standing for one field.
    static QVarLengthArray<std::uint8_t, 32> fieldPlaces(
        std::span<const Item::FieldEntry> run, QVarLengthArray<std::uint32_t, 16>& fields)
    {
        QVarLengthArray<std::uint8_t, 32> places;
        for (const Item::FieldEntry& entry : run) {
            qsizetype place = 0;
            while (place < fields.size() && fields[place] != entry.field)
                ++place;
            if (place == fields.size()) {
                const QString& name = Dictionary::keyTextOfCode(entry.field);
                place = 0;
                while (place < fields.size() && !sameKeyText(Dictionary::keyTextOfCode(fields[place]), name))
                    ++place;
                if (place == fields.size())
                    fields.append(entry.field);
            }
            places.append(std::uint8_t(place));
        }
        return places;
    }

    // For two runs of one item meeting the same field numbers in the same order, before and after
    // a change: the fields whose entries differ, as ItemEntries::changedFieldsSince answers for
    // the entries read of them, without naming every entry of both (a filter flags most items of
    // an outline, each in one entry). Null fields where none differs; nothing where the runs are
    // not told apart so (more fields than the places count).
    static std::optional<ChangedFields> changedFieldsOfRuns(
        std::span<const Item::FieldEntry> before, std::span<const Item::FieldEntry> after)
    {
        QVarLengthArray<std::uint32_t, 16> fields;
        const QVarLengthArray<std::uint8_t, 32> beforePlaces = fieldPlaces(before, fields);
        const qsizetype fieldCount = fields.size();
        const QVarLengthArray<std::uint8_t, 32> afterPlaces = fieldPlaces(after, fields);
        if (fields.size() != fieldCount || fieldCount > 255)
            return std::nullopt;
        // A field's entries in their order, as a dictionary of their own (texts copied).
        const auto fieldDictionary = [](std::span<const Item::FieldEntry> run,
                                         const QVarLengthArray<std::uint8_t, 32>& places, qsizetype place) {
            std::vector<Dictionary::Entry> entries;
            for (size_t i = 0; i < run.size(); ++i)
                if (places[qsizetype(i)] == place) {
                    Value value = run[i].value;
                    if (Ref<AttributedString> text = textIn(value))
                        value = Value(text->isMutable() ? text->mutableCopy() : text->copy());
                    entries.push_back({Dictionary::keyTextOfCode(run[i].key), std::move(value)});
                }
            Ref<Dictionary> field = Dictionary::create();
            field->adoptEntries(std::move(entries));
            return field;
        };
        Ref<Dictionary> was;
        Ref<Dictionary> now;
        for (qsizetype place = 0; place < fieldCount; ++place) {
            bool same = true;
            size_t i = 0;
            size_t j = 0;
            while (same) {
                while (i < before.size() && beforePlaces[qsizetype(i)] != place)
                    ++i;
                while (j < after.size() && afterPlaces[qsizetype(j)] != place)
                    ++j;
                if (i == before.size() || j == after.size()) {
                    same = i == before.size() && j == after.size();
                    break;
                }
                same = (before[i].key == after[j].key
                           || sameKeyText(Dictionary::keyTextOfCode(before[i].key),
                               Dictionary::keyTextOfCode(after[j].key)))
                    && equalAsStored(before[i].value, after[j].value);
                ++i;
                ++j;
            }
            if (same)
                continue;
            if (!was) {
                was = Dictionary::create();
                now = Dictionary::create();
            }
            const QString& name = Dictionary::keyTextOfCode(fields[place]);
            was->setObject(Value(fieldDictionary(before, beforePlaces, place)), name);
            now->setObject(Value(fieldDictionary(after, afterPlaces, place)), name);
        }
        return ChangedFields {was, now};
    }

    // Whether the item keeps the run copied, entry by entry: then its entries read now are those
    // read before. Another run (a text numbered apart, entries moved) is read and compared whole.
    bool sameRun(const Item& item) const
    {
        size_t at = 0;
        bool same = true;
        const bool flat
            = item.forEachFlatFieldEntry([&](std::uint32_t field, std::uint32_t key, const Value& value) {
                  same = at < _run.size() && _run[at].field == field && _run[at].key == key
                      && equalAsStored(_run[at].value, value);
                  ++at;
                  return same;
              });
        return flat && same && at == _run.size();
    }

    std::int64_t* slotOf(ControllerItem* item)
    {
        const size_t* place = _placeOf.find(item);
        return place ? &_slots[*place] : nullptr;
    }
    std::int64_t keepEntries(ItemEntries&& entries)
    {
        _kept.push_back(std::move(entries));
        return std::int64_t(_kept.size() - 1);
    }

    PointerMap<size_t> _placeOf;
    // Per place: Untouched (read again when reached), an index into _kept, or FirstChanged less
    // an index into _changed.
    std::vector<std::int64_t> _slots;
    std::deque<ItemEntries> _kept;
    std::vector<ChangedFields> _changed;
    std::vector<Item::FieldEntry> _run;
    std::vector<Item::FieldEntry> _after;
};

// The item's new entry of a record, empty, which the record did not hold: the caller keeps the
// record's entries by item. (Looking the id text up first in a record of every selected item
// cost a good part of an undo.)
Ref<Dictionary> newRecordEntry(OutlineItem* item)
{
    Ref<Dictionary> entry = Dictionary::create();
    // Room for the changed entries the record adds when the operation ends.
    entry->reserve(3);
    entry->setObject(item->uniqueId(), PointerID);
    entry->setObject(Dictionary::create(), kFields);
    return entry;
}

// Records one field of one item as it is now, once per operation: the state before. A snapshot
// of the field's entries (keepOnlyChangedEntries later keeps only those the operation replaced)
// unless the caller replaces the item's field dictionary before anything changes it in place,
// when the record can keep the dictionary itself.
void storeFieldValueToEntry(
    OutlineItem* item, const Ref<Dictionary>& entry, const QString& field, bool snapshot = true)
{
    Ref<Dictionary> fields = entry->dictionaryForKey(kFields);
    if (fields->containsKey(field))
        return;
    if (Ref<Dictionary> changed = entry->dictionaryForKey(kChangedEntries); changed && changed->containsKey(field))
        return;
    Ref<Dictionary> current = item->itemRawDictionary()->dictionaryForKey(field);
    if (!current || current->isEmpty()) {
        fields->setObject(Value::null(), field);
        return;
    }
    if (!snapshot) {
        fields->setObject(current, field);
        return;
    }
    fields->setObject(copyOfFieldEntries(*current), field);
}

// A record of one operation, whose entries are found through their items: looking each item's id
// text up in a record of every selected item cost a good part of a style change on many items.
class FieldRecord {
public:
    const Ref<Dictionary> record = Dictionary::create();

    // One field of an item as it was before the operation, its entries in order (texts copied, as
    // copyOfFieldEntries copies them), kept aside until keepOnlyChangedEntries turns it into the
    // entries replaced: a dictionary of its own for each, its keys copied, made and freed again,
    // cost a good part of the record of a style change on many items.
    struct Snapshot {
        QString field;
        bool absent = false; // no field, or an empty one: recorded whole as null
        std::vector<Dictionary::Entry> entries;
        // The texts the field held, by their places among the entries (which hold their copies).
        std::vector<std::pair<size_t, Ref<AttributedString>>> texts;
    };

    void store(OutlineItem* item, const QString& field)
    {
        if (!style_records::quickRoute()) {
            storeFieldValueToEntry(item, entryOf(item), field);
            return;
        }
        // The entry is made when the operation ends, if the item's changes are not alike to
        // those of the item recorded before it (keepOnlyChangedEntries).
        ItemRecord& held = style_records::alikeItemsShareEntries() ? *_entries.tryEmplace(item).first
                                                                   : heldFor(item, QString());
        for (const Snapshot& snapshot : held.snapshots)
            if (sameKeyText(snapshot.field, field))
                return;
        Snapshot& snapshot = held.snapshots.emplace_back();
        snapshot.field = field;
        const Ref<Dictionary> current = item->itemRawDictionary()->dictionaryForKey(field);
        if (!current || current->isEmpty()) {
            snapshot.absent = true;
            return;
        }
        snapshot.entries.reserve(size_t(current->count()));
        for (const auto& each : *current) {
            Value value = each.value;
            if (Ref<AttributedString> text = textIn(value)) {
                value = Value(text->isMutable() ? text->mutableCopy() : text->copy());
                snapshot.texts.emplace_back(snapshot.entries.size(), std::move(text));
            }
            snapshot.entries.push_back({each.key, std::move(value)});
        }
    }
    // The item's entry, made empty the first time.
    Ref<Dictionary> entryOf(OutlineItem* item) { return entryOf(item, QString()); }
    // The same under a key of the caller's (keyOf(item) when null).
    Ref<Dictionary> entryOf(OutlineItem* item, const QString& key) { return heldFor(item, key).entry; }
    // Writes the entries made since into the record, in the order they were made, all at once:
    // written one by one, a record of every selected item cost a lookup and an insertion per
    // item. The record is read only after this.
    void finish()
    {
        if (_unwritten.empty())
            return;
        record->adoptEntries(std::move(_unwritten));
        _unwritten.clear();
    }
    // Room for this many items: a record of every selected item grew and rehashed many times.
    void reserve(size_t count)
    {
        _entries.reserve(count);
        record->reserve(qsizetype(count));
    }
    // The items in the order they were first recorded, with their entries (null where not yet
    // made) and the snapshots of their fields.
    template<class F> void forEachEntry(F&& f) const
    {
        const std::vector<const void*>& items = _entries.keys();
        const std::vector<ItemRecord>& held = _entries.values();
        for (size_t i = 0; i < items.size(); ++i)
            f(static_cast<OutlineItem*>(const_cast<void*>(items[i])), held[i].entry, held[i].snapshots);
    }
    // The entry of an item whose snapshots alone were kept, made now and written at the end.
    Ref<Dictionary> madeEntryOf(OutlineItem* item)
    {
        ItemRecord* held = _entries.find(item);
        if (!held->entry) {
            held->entry = newRecordEntry(item);
            _unwritten.push_back({keyOf(item), Value(held->entry)});
        }
        return held->entry;
    }

private:
    struct ItemRecord {
        Ref<Dictionary> entry;
        std::vector<Snapshot> snapshots;
    };

    ItemRecord& heldFor(OutlineItem* item, const QString& key)
    {
        auto [found, added] = _entries.tryEmplace(item);
        if (added || !found->entry) {
            found->entry = newRecordEntry(item);
            _unwritten.push_back({key.isNull() ? keyOf(item) : key, Value(found->entry)});
        }
        return *found;
    }

    PointerMap<ItemRecord> _entries;
    std::vector<Dictionary::Entry> _unwritten;
};

// The entries of `old` that `now` does not hold by identity, with their values, then the names
// `now` holds and `old` does not, with null: what restoring them puts back.
// The two mostly list the same names in the same order (a snapshot and what the change left of
// it), so they are compared place by place until the names part; the rest is looked up by name.
// Looking each name up in the other, its characters compared with every name before it, cost a
// good part of this record of a style change.
Ref<Dictionary> replacedEntries(const Dictionary& old, const Dictionary& now)
{
    Ref<Dictionary> replaced = Dictionary::create();
    auto o = old.begin();
    auto n = now.begin();
    if (style_records::quickRoute())
        for (; o != old.end() && n != now.end() && sameKeyText(o->key, n->key); ++o, ++n)
            if (!o->value.isIdenticalTo(n->value))
                replaced->setObject(o->value, o->key);
    const bool parted = o != old.end() || n != now.end();
    for (; o != old.end(); ++o)
        if (!now.readObjectForKey(o->key, [&o](const Value& current) { return o->value.isIdenticalTo(current); }))
            replaced->setObject(o->value, o->key);
    // A name of the prefix cannot come again later in `now`: names in a dictionary are distinct.
    if (parted)
        for (; n != now.end(); ++n)
            if (!old.containsKey(n->key))
                replaced->setObject(Value::null(), n->key);
    return replaced;
}

// The same for a field's entries as they were, in their order, with the texts the field held
// beside their copies there: a text still in its place and equal to its copy was not changed, and
// recording its copy for every item made the undo put a new text into each, whose layout was then
// made again.
std::vector<Dictionary::Entry> replacedEntries(const std::vector<Dictionary::Entry>& old, const Dictionary& now,
    const std::vector<std::pair<size_t, Ref<AttributedString>>>& texts)
{
    auto same = [&old, &texts](size_t o, const Value& current) {
        if (old[o].value.isIdenticalTo(current))
            return true;
        if (!style_records::unchangedTextsLeftOut())
            return false;
        for (const auto& [place, text] : texts)
            if (place == o)
                return current.isIdenticalTo(Value(text)) && text->isEqual(*old[o].value.toObjectPointer());
        return false;
    };
    // Room for every old entry at once: grown entry by entry, it cost a part of the record.
    std::vector<Dictionary::Entry> replaced;
    replaced.reserve(old.size());
    size_t o = 0;
    auto n = now.begin();
    for (; o < old.size() && n != now.end() && sameKeyText(old[o].key, n->key); ++o, ++n)
        if (!same(o, n->value))
            replaced.push_back({old[o].key, old[o].value});
    const bool parted = o < old.size() || n != now.end();
    for (; o < old.size(); ++o)
        if (!now.readObjectForKey(old[o].key, [&](const Value& current) { return same(o, current); }))
            replaced.push_back({old[o].key, old[o].value});
    if (parted)
        for (; n != now.end(); ++n)
            if (std::none_of(old.begin(), old.end(),
                    [&n](const Dictionary::Entry& each) { return sameKeyText(each.key, n->key); }))
                replaced.push_back({n->key, Value::null()});
    return replaced;
}

// Turns the snapshots of a finished operation into the entries it replaced, field by field, each
// with the value it had before (null where the entry was added). An operation on a field's looks
// replaces entries and changes no value in place but the texts the snapshot copied, so the
// replaced values are no longer the item's and the record keeps them as they are: a copy of every
// field dictionary cost most of a style change on many items. A field added or removed whole
// stays recorded whole.
// Whether two values records put back into two items are alike: the same value, or rule lists
// of their own (each item holds a list of its own) holding the same rules.
bool alikeRecorded(const Value& a, const Value& b)
{
    if (a.isIdenticalTo(b))
        return true;
    if (!a.isArray() || !b.isArray())
        return false;
    const auto* x = static_cast<const Array*>(a.toObjectPointer());
    const auto* y = static_cast<const Array*>(b.toObjectPointer());
    if (x->count() != y->count())
        return false;
    for (qsizetype i = 0; i < x->count(); ++i)
        if (!x->objectAtIndex(i).isIdenticalTo(y->objectAtIndex(i)))
            return false;
    return true;
}

// The entries a change replaced in each of an item's fields, in the order of its snapshots.
using ReplacedFields = std::vector<std::pair<QString, std::vector<Dictionary::Entry>>>;

bool alikeReplaced(const ReplacedFields& a, const ReplacedFields& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t f = 0; f < a.size(); ++f) {
        const auto& x = a[f].second;
        const auto& y = b[f].second;
        if (!sameKeyText(a[f].first, b[f].first) || x.size() != y.size())
            return false;
        for (size_t e = 0; e < x.size(); ++e)
            if (!sameKeyText(x[e].key, y[e].key) || !alikeRecorded(x[e].value, y[e].value))
                return false;
    }
    return true;
}

// Turns the snapshots of a finished operation into the entries it replaced, field by field, each
// with the value it had before (null where the entry was added). An operation on a field's looks
// replaces entries and changes no value in place but the texts the snapshot copied, so the
// replaced values are no longer the item's and the record keeps them as they are: a copy of every
// field dictionary cost most of a style change on many items. A field added or removed whole
// stays recorded whole. An item whose fields the change replaced alike to those of the item
// recorded before it (a border given to many) is listed in that item's entry instead of an entry
// of its own: the entries, dictionaries and id texts made for each item cost a good part of the
// change, and their restoring a good part of its undo.
void keepOnlyChangedEntries(FieldRecord& record)
{
    // The entry the next items may share, with what it replaced.
    Ref<Dictionary> leader;
    Ref<Array> alike;
    ReplacedFields leaderReplaced;
    ReplacedFields replacedFields;
    auto changedOf = [](ReplacedFields& fields, bool keep) {
        Ref<Dictionary> changed = Dictionary::create();
        changed->reserve(qsizetype(fields.size()));
        for (auto& [field, replaced] : fields) {
            Ref<Dictionary> entries = Dictionary::create();
            entries->adoptEntries(keep ? std::vector<Dictionary::Entry>(replaced) : std::move(replaced));
            changed->setObject(entries, field);
        }
        return changed;
    };
    record.forEachEntry([&](OutlineItem* item, const Ref<Dictionary>& held,
                            const std::vector<FieldRecord::Snapshot>& snapshots) {
        const Ref<Dictionary> itemDictionary = item->itemRawDictionary();
        auto fieldNow = [&itemDictionary](const QString& field) {
            return itemDictionary->readObjectForKey(field, [](const Value& value) {
                return value.isDictionary() ? static_cast<const Dictionary*>(value.toObjectPointer()) : nullptr;
            });
        };
        if (!held) {
            // Snapshots alone: alike to the leader's, or the new leader, unless a field is recorded
            // whole.
            replacedFields.clear();
            bool wholeField = false;
            for (const FieldRecord::Snapshot& snapshot : snapshots) {
                const Dictionary* now = snapshot.absent ? nullptr : fieldNow(snapshot.field);
                if (!now || now->isEmpty()) {
                    wholeField = true;
                    break;
                }
                replacedFields.emplace_back(snapshot.field, replacedEntries(snapshot.entries, *now, snapshot.texts));
            }
            if (!wholeField) {
                if (leader && alikeReplaced(replacedFields, leaderReplaced)) {
                    if (!alike) {
                        alike = Array::create();
                        leader->setObject(alike, kAlikeItems);
                    }
                    alike->addObject(item->uniqueId());
                    return;
                }
                leader = record.madeEntryOf(item);
                alike = nullptr;
                leader->setObject(changedOf(replacedFields, true), kChangedEntries);
                std::swap(leaderReplaced, replacedFields);
                return;
            }
        }
        leader = nullptr;
        alike = nullptr;
        const Ref<Dictionary> entry = held ? held : record.madeEntryOf(item);
        Ref<Dictionary> fields = entry->dictionaryForKey(kFields);
        // Made when a field is recorded whole: most items of a style change have none, and the
        // empty dictionary the entry holds already says so.
        Ref<Dictionary> whole;
        auto wholeFields = [&whole]() -> Dictionary& {
            if (!whole)
                whole = Dictionary::create();
            return *whole;
        };
        Ref<Dictionary> changed = Dictionary::create();
        fields->forEach([&](const QString& field, const Value& before) {
            const Dictionary* now = fieldNow(field);
            const Dictionary* old
                = before.isDictionary() ? static_cast<const Dictionary*>(before.toObjectPointer()) : nullptr;
            if (!old || !now || now->isEmpty()) {
                wholeFields().setObject(before, field);
                return;
            }
            changed->setObject(replacedEntries(*old, *now), field);
        });
        for (const FieldRecord::Snapshot& snapshot : snapshots) {
            const Dictionary* now = snapshot.absent ? nullptr : fieldNow(snapshot.field);
            if (snapshot.absent) {
                wholeFields().setObject(Value::null(), snapshot.field);
            } else if (!now || now->isEmpty()) {
                Ref<Dictionary> before = Dictionary::create();
                before->reserve(qsizetype(snapshot.entries.size()));
                for (const Dictionary::Entry& each : snapshot.entries)
                    before->setObject(each.value, each.key);
                wholeFields().setObject(before, snapshot.field);
            } else {
                Ref<Dictionary> replaced = Dictionary::create();
                replaced->adoptEntries(replacedEntries(snapshot.entries, *now, snapshot.texts));
                changed->setObject(replaced, snapshot.field);
            }
        }
        if (whole)
            entry->setObject(whole, kFields);
        else if (!fields->isEmpty())
            entry->setObject(Dictionary::create(), kFields);
        entry->setObject(changed, kChangedEntries);
    });
}

// Records the entries of one field that a restore is about to replace, as they are now.
void storeChangedEntries(OutlineItem* item, const Ref<Dictionary>& entry, const QString& field,
    const Ref<Dictionary>& replacing)
{
    Ref<Dictionary> changed = entry->dictionaryForKey(kChangedEntries);
    if (!changed) {
        changed = Dictionary::create();
        entry->setObject(changed, kChangedEntries);
    }
    Ref<Dictionary> current = item->itemRawDictionary()->dictionaryForKey(field);
    Ref<Dictionary> now = Dictionary::create();
    now->reserve(replacing->count());
    replacing->forEach([&](const QString& name, const Value&) {
        const Value value = current ? current->objectForKey(name) : Value();
        now->setObject(value.isNil() ? Value::null() : value, name);
    });
    changed->setObject(now, field);
}

// The entry of a stylesheet set for one field of the item: the item's list of its own rules,
// which the merge replaces with a copy before it changes one (RuleMerges::merge). The rules
// themselves are shared: merging replaces a rule in the list, never changes one in place, and
// copying every rule of every item cost a large part of a style change; a copy of each item's
// list, mostly replaced at once by the merged list of an item before, cost a part too.
Ref<Dictionary> ownStylesheetEntry(OutlineItem* item, const QString& field)
{
    Ref<Dictionary> entry = Dictionary::create();
    entry->reserve(2);
    entry->setObject(field, PointerField);
    Ref<Dictionary> fieldDictionary = item->itemRawDictionary()->dictionaryForKey(field);
    const Ref<Array> rules = fieldDictionary ? fieldDictionary->arrayForKey(kStylesheetKey) : Ref<Array>();
    if (rules && !rules->isEmpty())
        entry->setObject(rules, kStylesheetKey);
    return entry;
}

// Rule lists with one rule merged in, each distinct list merged once: the items a rule is given
// to mostly hold equal lists, and a merge of its own for each of them made new rules for every
// item, which its compiled stylesheet then compared in full. Items with equal lists take the same
// new rules (rules are replaced, never changed in place), each in a list of its own.
class RuleMerges {
public:
    // Merges `adjusted`, the item's copy of `rule` (modifyRuleForItemItself may have taken its
    // value off), into the set's entry for the field, as addRuleForIdentifierToStylesheet does.
    // A null `adjusted` stands for a copy of the rule as it is, made only if the rule is added.
    void merge(const Ref<Dictionary>& rule, Ref<Dictionary> adjusted, const QString& field,
        const Ref<Dictionary>& set)
    {
        // A copy of its own: adding a rule may change it (a border keeps only its drawn sides).
        auto added = [&]() -> const Ref<Dictionary>& {
            if (!adjusted)
                adjusted = rule->mutableCopy();
            return adjusted;
        };
        const Ref<Dictionary> entry = set->dictionaryForKey(field);
        if (!entry) {
            addRuleForIdentifierToStylesheet(added(), field, set);
            return;
        }
        const Ref<Array> before = entry->arrayForKey(kStylesheetKey);
        // The adjusted copy is the rule itself or the rule without its value.
        const bool keptValue = (adjusted ? adjusted : rule)->containsKey(kValue);
        std::vector<Merged>& found = _merged[{rule.get(), keptValue ? 1 : 0}];
        for (size_t n = 0; n < found.size(); ++n) {
            Merged& candidate = found[(_lastHit + n) % found.size()];
            if (candidate.field != field || !sameRules(candidate.before, before))
                continue;
            _lastHit = (_lastHit + n) % found.size();
            if (candidate.after)
                entry->setObject(Value(candidate.after->mutableCopy()), kStylesheetKey);
            else
                entry->removeObjectForKey(kStylesheetKey);
            return;
        }
        // The entry's list, the item's own, is changed in place once copied: the one it had is
        // kept as it is.
        const Ref<Array> kept = before;
        if (before)
            entry->setObject(Value(before->mutableCopy()), kStylesheetKey);
        addRuleForIdentifierToStylesheet(added(), field, set);
        if (found.size() >= MaximumKept)
            return;
        const Ref<Array> after = entry->arrayForKey(kStylesheetKey);
        found.push_back({field, kept, after ? after->mutableCopy() : Ref<Array>()});
    }

private:
    // Past this many lists for one rule, the others are merged on their own: lists all different
    // would otherwise each be compared with every one kept.
    static constexpr size_t MaximumKept = 8;

    struct Merged {
        QString field;
        Ref<Array> before; // null: no list
        Ref<Array> after; // null: the merge left none
    };

    static bool sameRules(const Ref<Array>& a, const Ref<Array>& b)
    {
        if (!a || !b)
            return !a && !b;
        if (a->count() != b->count())
            return false;
        for (qsizetype i = 0; i < a->count(); ++i)
            if (!equalAsStored(a->objectAtIndex(i), b->objectAtIndex(i)))
                return false;
        return true;
    }

    std::map<std::pair<const Dictionary*, int>, std::vector<Merged>> _merged;
    size_t _lastHit = 0;
};

// Whether a rule that is in one of two rule lists of a field of an item and not in the other
// reaches a level below the item's own (rule levels count from the item). Attribute items take
// their rules from the owner's parent, and other items' cascades hold the sets as they were when
// compiled, so a change of rules for the item's own level alone leaves every other compiled
// stylesheet as it is.
bool rulesDifferBelowOwnLevel(const Ref<Array>& before, const Ref<Array>& after)
{
    auto reachesBelow = [](const Ref<Array>& rules, const Ref<Array>& others) {
        if (!rules)
            return false;
        for (const Value& value : *rules) {
            Ref<Dictionary> rule = value.toDictionary();
            if (!rule || rule->objectForKey(kLevelTo).toInt64() <= 0)
                continue;
            bool kept = false;
            if (others)
                for (const Value& other : *others)
                    kept = kept || other == value;
            if (!kept)
                return true;
        }
        return false;
    };
    return reachesBelow(before, after) || reachesBelow(after, before);
}


// A mark of a rules record whose command changed only looks that need no new layout, no new
// statistics and no new displayed rows: undoing and redoing it need none either. (The record's
// other entries are its items', each a dictionary under its id text.)
const QString kLooksOnly = QStringLiteral("looks only");

// An entry of a whole-stylesheet record without a dictionary: the item's family is compiled and
// applied again on undo and redo, though no dictionary in it is put back.
const QString kReapplyFamily = QStringLiteral("reapply family");
// A record's mark that the change's filters set every flag it holds without reading the time,
// with the time zone they were set in.
const QString kAnsweredWithoutTime = QStringLiteral("filters answered without the time");

// A whole-stylesheet redo record's mark that its change put filter rules alone and changed no
// item beyond its filtered flag: redoing it shows and hides rows alone, as the change did.
const QString kRowsAlone = QStringLiteral("rows shown or hidden alone");

QString timeZoneOfAnswers()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

// Whether each item is hidden by a filter now, to be told apart from after a change.
std::vector<char> hiddenByFilter(const std::vector<ControllerItem*>& items)
{
    std::vector<char> hidden;
    hidden.reserve(items.size());
    for (const ControllerItem* item : items)
        hidden.push_back(item->shouldBeHiddenByFilter() ? 1 : 0);
    return hidden;
}

// After a change of filter rules alone: no label, size or count reads the filtered flag, so the
// rows of the items whose hidden state differs from `hiddenBefore` are laid out and the displayed
// rows rebuilt, as the refresh of every item would end (`notify` posts the outline's change);
// then the change lists are cleared.
void refreshRowsShownOrHidden(const ControllerDocument& controller, const std::vector<ControllerItem*>& items,
    const std::vector<char>& hiddenBefore, const std::function<void()>& notify)
{
    std::vector<OutlineItem*> rowsChanged;
    for (size_t i = 0; i < items.size(); ++i)
        if ((items[i]->shouldBeHiddenByFilter() ? 1 : 0) != hiddenBefore[i])
            rowsChanged.push_back(items[i]);
    Outline& register_ = controller.outline();
    register_.addChangedItems(rowsChanged);
    if (ControllerOwner* owner = controller.outlinerDocument())
        owner->recalculateOutlineLayoutOnlyForChangedItems(true, true);
    notify();
    register_.clearChangedItemsList();
}

} // namespace

// --- Helpers of the style groups ---

ControllerItem* ControllerDocument::ownItemWithPointer(const Ref<Dictionary>& pointer) const
{
    if (!pointer)
        return nullptr;
    const Value id = pointer->objectForKey(PointerID);
    if (id.isNil())
        return nullptr;
    // A pointer that names the file of another open document belongs to it, even when an item
    // here has the same id (a copy of that document).
    if (Ref<Dictionary> fileInfo = pointer->dictionaryForKey(PointerFileInfo))
        if (const QString path = model_services::pathFromResourceLocation(fileInfo); !path.isEmpty())
            if (auto lookup = ModelHooks::openDocumentOutline())
                if (Outline* other = lookup(path); other && other != &outline())
                    return nullptr;
    OutlineItem* item = outline().itemWithUniqueID(id.toUInt64());
    return item ? static_cast<ControllerItem*>(item) : nullptr;
}

void ControllerDocument::refreshChangedItems(const std::vector<ControllerItem*>& items, bool reconstructDisplayedItems)
{
    Outline& register_ = outline();
    std::vector<OutlineItem*> changed(items.begin(), items.end());
    register_.addChangedItems(changed);
    updateStatisticsForChangedItems(items);
    updateLayoutForChangedItems(items);
    if (_outliner_document)
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(true, reconstructDisplayedItems);
    postNotification(QStringLiteral("ZiV outline change"));
    register_.clearChangedItemsList();
}

void ControllerDocument::refreshPanels() const
{
    StylingServices* services = stylingServices();
    if (services && (services->isStyleSheetPanelVisible() || services->isInformationPaletteVisible()))
        postNotification(QStringLiteral("ZiV validate panel update"));
}

ControllerDocument::EditingPause ControllerDocument::pauseFieldEditing()
{
    EditingPause pause;
    pause.flushDisabledHere = disableFlushWindowIfNeeded();
    if (ControllerItem* item = editingItem()) {
        pause.pointer = item->pointerDictionary();
        pause.ranges = textview()->selectedRanges();
        setEditing(false, pause.pointer);
    }
    return pause;
}

void ControllerDocument::resumeFieldEditing(const EditingPause& pause)
{
    ControllerItem* item = pause.pointer ? ownItemWithPointer(pause.pointer) : nullptr;
    const bool displayed = item
        && std::find(_displayedItemsArray.begin(), _displayedItemsArray.end(), item) != _displayedItemsArray.end();
    const QString type = item ? fieldTypeForItem(item, _cursoredField.isNull() ? FieldText : _cursoredField) : QString();
    if (displayed && type != QStringLiteral("bool") && type != QStringLiteral("button")) {
        setEditing(true, pause.pointer);
        if (FieldEditor* editor = textview(); editor && editor->editingItem() == item) {
            editor->setSelectedRangesWithoutScroll(pause.ranges);
            Ref<Dictionary> typing = item->textAttributesForField(_cursoredField);
            typing = typing ? typing->mutableCopy() : Dictionary::create();
            setLineBreakingModeToTextAttributes(typing);
            editor->setTypingAttributes(typing);
        }
    } else if (_outliner_document) {
        _outliner_document->enableKeyboardNavigationIfNeeded();
    }
    enableFlushWindowIf(pause.flushDisabledHere);
}

unsigned ControllerDocument::modifierFlagsWhileSelectingMenuItem()
{
    const EventState& event = CurrentEvent::state();
    return event.type == EventType::KeyDown ? 0u : event.commandKeys();
}

std::pair<int, int> ControllerDocument::levelRangeForModifierFlags(unsigned modifierFlags)
{
    switch (modifierFlags) {
    case ModifierFlag::Shift:
        return {1, 999};
    case ModifierFlag::Command:
        return {0, 0};
    case ModifierFlag::Option:
        return {0, 999};
    default:
        return {1, 1};
    }
}

// --- Merging rules ---

bool ControllerDocument::changeStyleSheetRules(
    const Ref<Array>& requests, const Ref<Array>& pointers, const Ref<Dictionary>& stylesheets)
{
    if (!pointers || pointers->isEmpty())
        return false;
    std::vector<StyleRuleTarget> targets;
    // Pointers of this document's items name them by id: those are looked up all together, as
    // one by one each lookup waited for its own cache misses. A pointer that names a file is
    // asked about on its own (it may name another open document).
    std::vector<ItemRecord::IdOrItem> byId;
    byId.reserve(size_t(pointers->count()));
    targets.reserve(size_t(pointers->count()));
    for (const Value& value : *pointers) {
        Ref<Dictionary> pointer = value.toDictionary();
        const Value id = pointer ? pointer->objectForKey(PointerID) : Value();
        if (id.isNil())
            continue;
        ControllerItem* item = nullptr;
        if (pointer->containsKey(PointerFileInfo)) {
            item = ownItemWithPointer(pointer);
            if (!item)
                continue;
        }
        targets.push_back({item, pointer->stringForKey(PointerField), pointer->dictionaryForKey(kRule)});
        byId.push_back({item ? 0 : id.toUInt64()});
    }
    outline().itemsWithUniqueIDs(byId);
    for (size_t i = 0; i < targets.size(); ++i)
        if (!targets[i].item)
            targets[i].item = static_cast<ControllerItem*>(byId[i].item);
    return changeStyleSheetRulesOfTargets(requests, std::move(targets), stylesheets);
}

bool ControllerDocument::changeStyleSheetRulesOfTargets(
    const Ref<Array>& requests, std::vector<StyleRuleTarget> targets, const Ref<Dictionary>& stylesheets)
{
    Columns* columns = &columnManager();
    const Ref<Dictionary>& columnsDictionary = columns->columnsDictionary();
    std::vector<Ref<Dictionary>> requestList;
    if (requests)
        for (const Value& request : *requests)
            if (Ref<Dictionary> dictionary = request.toDictionary())
                requestList.push_back(dictionary);
    if (requestList.empty())
        requestList.push_back(Dictionary::create());

    using Target = StyleRuleTarget;
    std::erase_if(targets, [](const Target& target) { return !target.item; });
    for (Target& target : targets) {
        if (target.rule && target.rule->isEmpty())
            target.rule = nullptr;
        if (target.field.isEmpty())
            target.field = FieldItem;
    }
    if (targets.empty())
        return false;
    {
        // In document order, each serial number asked once: a comparison asking both cost a good
        // part of a change of 100,000 fields. Equal numbers keep the targets' order.
        std::vector<std::pair<int, size_t>> order;
        order.reserve(targets.size());
        for (size_t i = 0; i < targets.size(); ++i)
            order.emplace_back(targets[i].item->serialNumber(), i);
        if (!std::is_sorted(order.begin(), order.end())) {
            std::sort(order.begin(), order.end());
            std::vector<Target> sorted;
            sorted.reserve(targets.size());
            for (const auto& [serial, place] : order)
                sorted.push_back(std::move(targets[place]));
            targets = std::move(sorted);
        }
    }

    // Each request's rule and field, read once: read again for every target, they cost a part of
    // a change of many fields.
    struct Request {
        Ref<Dictionary> rule;
        QString field; // null: each target's own
    };
    std::vector<Request> requestsRead;
    requestsRead.reserve(requestList.size());
    for (const Ref<Dictionary>& request : requestList) {
        Ref<Dictionary> rule = request->dictionaryForKey(kRule);
        const QString field = request->stringForKey(PointerField);
        requestsRead.push_back({rule, rule && !rule->isEmpty() && !field.isEmpty() ? field : QString()});
    }
    auto ruleFor = [](const Target& target, const Request& request) {
        return target.rule ? target.rule : request.rule;
    };
    auto fieldFor = [](const Target& target, const Request& request) -> const QString& {
        return request.field.isNull() ? target.field : request.field;
    };

    // Building the new sets, each item's once however many requests reach it.
    const bool wholeSet = stylesheets && !stylesheets->isEmpty();
    // Keyed by item: an item stands for its id text, which keys the record.
    PointerMap<Ref<Dictionary>> newSets;
    // Tables of every selected item are made with room for them all: growing them cost much.
    newSets.reserve(targets.size());
    FieldRecord fieldRecord;
    fieldRecord.reserve(targets.size());
    const Ref<Dictionary>& record = fieldRecord.record;
    RuleMerges merges;
    // Whether the items take copies of a rule of their own, asked once for each rule met in turn
    // (the rules are not changed while the sets are built).
    const Dictionary* lastAsked = nullptr;
    bool lastAnswer = true;
    auto copiedForEachItem = [&lastAsked, &lastAnswer](const Ref<Dictionary>& rule) {
        if (rule.get() != lastAsked) {
            lastAsked = rule.get();
            lastAnswer = mayModifyRuleForItemItself(*rule);
        }
        return lastAnswer;
    };
    ControllerItem* const top = rootItem();
    // Whether a field's own rules, as read from its item, hold any.
    auto holdsRules = [](const Value& rules) {
        const auto* list = rules.isArray() ? static_cast<const Array*>(rules.toObjectPointer()) : nullptr;
        return list && !list->isEmpty();
    };
    // What writing `now` in place of the field's own rules `was` changes: whether the item comes
    // to hold rules there or ceases to, and whether the rules that came or went reach below the
    // item's own level (its family is compiled again), asked only when `askFamily`.
    struct OwnRulesChange {
        bool held = false;
        bool family = false;
    };
    auto ownRulesChange = [&holdsRules, &columnsDictionary](
                              const Value& was, const Value& now, const QString& field, bool askFamily) {
        OwnRulesChange change {holdsRules(was) != holdsRules(now), false};
        if (askFamily && isRuleField(field, columnsDictionary))
            change.family = rulesDifferBelowOwnLevel(
                holdsRules(was) ? was.toArray() : Ref<Array>(), holdsRules(now) ? now.toArray() : Ref<Array>());
        return change;
    };
    // Runs of fields in a row given one rule, each holding the same rule objects before: the first
    // of a run is merged, and the others take a copy of its list and its answers. Merged, written
    // and asked about one by one, they cost a good part of a border changed on many fields.
    struct AlikeRun {
        const Dictionary* rule = nullptr;
        QString field;
        Value was; // the field's own rules before
        Ref<Array> now; // the list each field of the run is given, null for none
        OwnRulesChange change;
    };
    std::vector<AlikeRun> runs;
    // The run each target takes its list from, -1 for a target merged on its own.
    std::vector<int> runOf(targets.size(), -1);
    const bool runsMerged = style_records::alikeRunsMergedOnce() && style_records::ownRulesReadOnce()
        && !wholeSet && requestsRead.size() == 1;
    // A target in a run is its item's only one (an item's targets come together), not the top item
    // (whose family is always compiled again) and no clone that shares its stylesheets.
    auto mayJoinRun = [&targets, top](size_t i) {
        ControllerItem* item = targets[i].item;
        return item != top && (i == 0 || targets[i - 1].item != item)
            && (i + 1 == targets.size() || targets[i + 1].item != item) && stylesheetSharingClones(item).empty();
    };
    auto sameOwnRules = [&holdsRules](const Value& a, const Value& b) {
        const bool heldA = holdsRules(a);
        if (heldA != holdsRules(b))
            return false;
        return !heldA || sameRuleObjects(*a.toArray(), *b.toArray());
    };
    for (const Request& request : requestsRead)
        for (size_t i = 0; i < targets.size(); ++i) {
            const Target& target = targets[i];
            const Ref<Dictionary> rule = ruleFor(target, request);
            const QString field = fieldFor(target, request);
            bool runnable = runsMerged && rule && !rule->isEmpty() && !copiedForEachItem(rule) && mayJoinRun(i);
            Value was;
            if (runnable) {
                was = target.item->objectForKeyDirectly(KeyStylesheet, field);
                runnable = was.isNil() || was.isArray();
            }
            if (runnable && !runs.empty() && runs.back().rule == rule.get()
                && sameKeyText(runs.back().field, field) && sameOwnRules(runs.back().was, was)) {
                // Listed without a set of its own: it is written from its run.
                newSets.tryEmplace(target.item);
                runOf[i] = int(runs.size()) - 1;
            } else if (wholeSet) {
                if (auto [set, added] = newSets.tryEmplace(target.item); added)
                    *set = Value(stylesheets).deepCopy().toDictionary();
            } else {
                Ref<Dictionary>& set = newSets[target.item];
                if (!set)
                    set = Dictionary::create();
                // Only the fields the requests name: the others keep their rules untouched.
                if (!set->containsKey(field))
                    set->setObject(ownStylesheetEntry(target.item, field), field);
                if (rule && !rule->isEmpty()) {
                    // The item's own copy, only where the item may change it: the merge copies an
                    // unchanged rule only when it adds it, once per distinct list.
                    Ref<Dictionary> adjusted;
                    if (copiedForEachItem(rule)) {
                        adjusted = rule->mutableCopy();
                        modifyRuleForItemItself(adjusted, target.item, field);
                    }
                    merges.merge(rule, adjusted, field, set);
                }
                if (runnable) {
                    const Ref<Dictionary> entry = set->dictionaryForKey(field);
                    const Value now = entry ? entry->objectForKey(EntryStylesheet) : Value();
                    runs.push_back({rule.get(), field, was, now.isArray() ? now.toArray()->mutableCopy() : Ref<Array>(),
                        ownRulesChange(was, now, field, true)});
                }
            }
            fieldRecord.store(target.item, field);
            for (ControllerItem* member : stylesheetSharingClones(target.item))
                fieldRecord.store(member, field);
        }
    if (newSets.empty())
        return false;

    // Writing the sets and recompiling every item below them once.
    const EditingPause pause = pauseFieldEditing();
    if (_outliner_document)
        _outliner_document->setProgressMessage(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Applying Stylesheet")));
    Outline& register_ = outline();
    std::vector<OutlineItem*> changed;
    // Targets come in document order: one inside a subtree already collected adds nothing.
    PointerSet inChanged(targets.size());
    // Items entered without their families: a later request for the family still collects it.
    PointerSet withoutFamily;
    auto collectFamily = [&changed, &inChanged, &withoutFamily](OutlineItem* item) {
        if (inChanged.contains(item) && !withoutFamily.erase(item))
            return;
        const size_t from = changed.size();
        item->recursiveCollectFamilyIDsInArray(changed, item);
        for (size_t i = from; i < changed.size(); ++i)
            inChanged.insert(changed[i]);
    };
    // The item and its attribute items, which the format application below reaches at its level.
    auto collectItem = [&changed, &inChanged, &withoutFamily](OutlineItem* item) {
        if (!inChanged.insert(item))
            return;
        changed.push_back(item);
        withoutFamily.insert(item);
        std::vector<OutlineItem*> pending;
        for (OutlineItem* attribute = item->attribute(); attribute; attribute = attribute->lower())
            pending.push_back(attribute);
        while (!pending.empty()) {
            OutlineItem* attribute = pending.back();
            pending.pop_back();
            if (inChanged.insert(attribute))
                changed.push_back(attribute);
            for (OutlineItem* nested = attribute->attribute(); nested; nested = nested->lower())
                pending.push_back(nested);
        }
    };
    PointerSet written(targets.size());
    std::vector<std::pair<QString, Ref<Array>>> before;
    // The items that came to hold rules of their own in a field, or ceased to.
    std::vector<ControllerItem*> ownRulesChanged;
    auto writeClones = [&](const Target& target, const Ref<Dictionary>& set, const QStringList& setFields) {
        for (ControllerItem* member : stylesheetSharingClones(target.item)) {
            if (!written.insert(member))
                continue;
            for (const QString& field : setFields)
                fieldRecord.store(member, field);
            const OwnRulesHeld memberHeldBefore = ownRulesHeld(*member, setFields);
            setStylesheetsIgnoringClones(Value(set).deepCopy().toDictionary(), member);
            register_.addModifiedItem(member);
            if (ownRulesHeld(*member, setFields) != memberHeldBefore)
                ownRulesChanged.push_back(member);
            collectFamily(member);
        }
    };
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& target = targets[i];
        if (!written.insert(target.item))
            continue;
        if (runOf[i] >= 0) {
            const AlikeRun& run = runs[size_t(runOf[i])];
            target.item->setObjectDirectly(run.now ? Value(run.now->mutableCopy()) : Value(), KeyStylesheet, run.field);
            register_.addModifiedItem(target.item);
            if (run.change.held)
                ownRulesChanged.push_back(target.item);
            if (run.change.family)
                collectFamily(target.item);
            else
                collectItem(target.item);
            continue;
        }
        const Ref<Dictionary> set = *newSets.find(target.item);
        const QStringList setFields = set->allKeys();
        if (style_records::ownRulesReadOnce() && !wholeSet) {
            // Each field's own rules read once before they are written, and taken after from the
            // set that writes them: read four times for each item, they cost a part of a border
            // given to many.
            bool heldChanged = false;
            bool reachesFamily = target.item == top;
            for (const QString& field : setFields) {
                const Ref<Dictionary> entry = set->dictionaryForKey(field);
                const Value was = target.item->objectForKeyDirectly(KeyStylesheet, field);
                const Value now = entry && entry->objectForKey(EntryField).isString()
                        && sameKeyText(entry->stringForKey(EntryField), field)
                    ? entry->objectForKey(EntryStylesheet)
                    : was;
                // Comparing the rules is left out once the family is compiled again anyway.
                const OwnRulesChange change = ownRulesChange(was, now, field, !reachesFamily);
                heldChanged |= change.held;
                reachesFamily |= change.family;
            }
            setStylesheetsIgnoringClones(set, target.item);
            register_.addModifiedItem(target.item);
            if (heldChanged)
                ownRulesChanged.push_back(target.item);
            if (reachesFamily)
                collectFamily(target.item);
            else
                collectItem(target.item);
            writeClones(target, set, setFields);
            continue;
        }
        const OwnRulesHeld heldBefore = ownRulesHeld(*target.item, setFields);
        // Only the set's fields change: the rules of the others are the same before and after.
        before.clear();
        if (!wholeSet)
            for (const QString& field : setFields)
                before.emplace_back(field, ownRulesSharingRules(target.item, field, columnsDictionary));
        if (wholeSet) {
            for (const QString& field : setFields)
                fieldRecord.store(target.item, field);
        }
        // Only the fields in the set are written: the panel leaves out hidden columns, whose rules
        // would otherwise be lost on any edit.
        setStylesheetsIgnoringClones(set, target.item);
        register_.addModifiedItem(target.item);
        if (ownRulesHeld(*target.item, setFields) != heldBefore)
            ownRulesChanged.push_back(target.item);
        // The family below is compiled from these rules too, unless every rule that came or went
        // is one for the item's own level.
        bool reachesFamily = wholeSet || target.item == top;
        for (size_t i = 0; !reachesFamily && i < before.size(); ++i)
            reachesFamily = rulesDifferBelowOwnLevel(
                before[i].second, ownRulesSharingRules(target.item, before[i].first, columnsDictionary));
        if (reachesFamily)
            collectFamily(target.item);
        else
            collectItem(target.item);
        writeClones(target, set, setFields);
    }
    std::vector<ControllerItem*> recompiled;
    recompiled.reserve(changed.size());
    {
        PointerSet seen(changed.size());
        for (OutlineItem* item : changed)
            if (seen.insert(item))
                recompiled.push_back(static_cast<ControllerItem*>(item));
    }
    stableSortBySerialNumber(recompiled);
    const ProgressSteps recompiling(_outliner_document, recompiled.size());
    {
        const alike_compiles::Run alike(&register_);
        for (size_t i = 0; i < recompiled.size(); ++i) {
            recompiled[i]->updateStylesheetArrayCacheWithColumns(columns);
            recompiling.at(i);
        }
    }
    listItemsAskedAboutOwnRules(ownRulesChanged);

    // Re-applying the formats the rules reach.
    bool displayedChanged = false;
    bool layoutChanged = false;
    std::vector<ControllerItem*> applied;
    // The items each format of each field was applied to: an item that several targets reach
    // (a target in another's family, a clone) gets it once.
    std::map<std::pair<QString, QString>, PointerSet> handled;
    std::map<const Array*, bool> labelAnswers;
    FormatRuleLookups lookups;
    auto apply = [&](ControllerItem* member, const QString& field, const QString& format, PointerSet& done) {
        if (!done.insert(member))
            return;
        fieldRecord.store(member, field);
        applied.push_back(member);
        const bool checkbox = format == FormatCheckbox;
        const bool hadCheckbox = checkbox && member->hasCheckbox();
        const bool colorLabel = format == FormatColorLabel;
        const Value labelBefore = colorLabel ? member->objectForKeyDirectly(FormatColorLabel, field) : Value();
        const FormatApplication result = applyStylesheetForFormat(member, field, format, &lookups);
        // Filters and sorts read the checkbox flag and the colour labels, whose stores list no
        // changed value: without this an automatic filter on either kept its old answer after
        // the command.
        if ((checkbox && member->hasCheckbox() != hadCheckbox)
            || (colorLabel && !(member->objectForKeyDirectly(FormatColorLabel, field) == labelBefore)
                && asksOfColorLabels(*member, labelAnswers)))
            register_.addValueChangedItem(member);
        displayedChanged |= result.filteredChanged;
        layoutChanged |= result.filteredChanged || result.needsLayout;
        register_.addModifiedItem(member);
        if (format == KeyBookmark) {
            if (member->boolForKey(KeyBookmark, FieldItem))
                addToBookmarksListWith(member);
            else
                removeFromBookmarksListWith(member);
        }
    };
    // What the rule met last reaches, read once for the many targets that share it (rules are
    // not changed while they are applied), and the set of items of the field and format met last.
    struct RuleReach {
        const Dictionary* rule = nullptr;
        QString format;
        int from = 0;
        int to = 0;
        bool forAttribute = false;
    } reach;
    const QString* lastField = nullptr;
    QString lastFormat;
    PointerSet* lastDone = nullptr;
    std::vector<OutlineItem*> reached;
    std::vector<ControllerItem*> holders;
    for (const Target& target : targets) {
        // A target already reached from another is gone through all the same: its clones' families
        // may lie outside the other's.
        if (!newSets.contains(target.item))
            continue;
        for (const Request& request : requestsRead) {
            const Ref<Dictionary> rule = ruleFor(target, request);
            if (rule.get() != reach.rule) {
                reach.rule = rule.get();
                reach.format = rule ? rule->stringForKey(kFormat) : QString();
                if (!reach.format.isEmpty()) {
                    reach.from = int(rule->objectForKey(kLevelFrom).toInt64());
                    reach.to = int(rule->objectForKey(kLevelTo).toInt64());
                    reach.forAttribute = rule->objectForKey(kRuleForAttribute).toBool();
                }
            }
            const QString& format = reach.format;
            if (format.isEmpty())
                continue;
            const QString& field = fieldFor(target, request);
            const int from = reach.from;
            const int to = reach.to;
            const bool forAttribute = reach.forAttribute;
            if (!lastDone || !lastField || !sameKeyText(*lastField, field)
                || !sameKeyText(lastFormat, format)) {
                lastDone = &handled[{field, format}];
                lastDone->reserve(targets.size());
                lastField = &field;
                lastFormat = format;
            }
            PointerSet& done = *lastDone;
            // Attribute items are compiled from the ordinary rules too: both kinds in the range
            // get the format applied again, or they would keep the look of the old rules. The
            // clones that share the item's stylesheets hold the rule too, and it reaches their
            // families as far as the item's.
            reached.clear();
            holders.assign(1, target.item);
            for (ControllerItem* clone : stylesheetSharingClones(target.item))
                holders.push_back(clone);
            const Range levels {from, to - from};
            for (ControllerItem* holder : holders) {
                holder->recursiveCollectFamilyIDsInArray(reached, levels, forAttribute, holder);
                if (!forAttribute)
                    holder->recursiveCollectFamilyIDsInArray(reached, levels, true, holder);
            }
            const ProgressSteps applying(_outliner_document, reached.size());
            for (size_t i = 0; i < reached.size(); ++i) {
                auto* member = static_cast<ControllerItem*>(reached[i]);
                apply(member, field, format, done);
                for (ControllerItem* clone : stylesheetSharingClones(member))
                    apply(clone, field, format, done);
                applying.at(i);
            }
        }
    }
    if (wholeSet) {
        // A whole set changes any format: the items below get their whole compiled stylesheet.
        for (ControllerItem* item : recompiled) {
            const bool hadCheckbox = item->hasCheckbox();
            displayedChanged |= applyCompiledStylesheet(item);
            register_.addModifiedItem(item);
            if (item->hasCheckbox() != hadCheckbox)
                register_.addValueChangedItem(item);
        }
        applied.insert(applied.end(), recompiled.begin(), recompiled.end());
        layoutChanged = true;
    }

    // The entries of items whose snapshots alone were kept are made here: written after.
    keepOnlyChangedEntries(fieldRecord);
    fieldRecord.finish();
    if (!record->isEmpty()) {
        if (!layoutChanged && !displayedChanged)
            record->setObject(true, kLooksOnly);
        registerUndo([this, record] { restorePreviousFieldValues(record); });
    }
    if (layoutChanged || displayedChanged) {
        refreshChangedItems(applied, displayedChanged);
    } else if (!applied.empty()) {
        register_.addChangedItems(std::vector<OutlineItem*>(applied.begin(), applied.end()));
        register_.clearChangedItemsList();
    }
    resumeFieldEditing(pause);
    if (_outliner_document) {
        _outliner_document->hideProgress();
        _outliner_document->validatePanelButtons();
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
    return !record->isEmpty();
}

void ControllerDocument::applyStyleSheetRules(
    const Ref<Array>& requests, const Ref<Array>& pointers, const Ref<Dictionary>& stylesheets)
{
    if (!changeStyleSheetRules(requests, pointers, stylesheets))
        return;
    if (pointers && !pointers->isEmpty())
        if (ControllerItem* first = ownItemWithPointer(pointers->objectAtIndex(0).toDictionary()))
            if (OutlineItem* child = first->child())
                outline().addValueChangedItem(child);
    setUndoActionName(QStringLiteral("Change Style Sheet"));
}

bool ControllerDocument::applyRulesToChildrenItems(const Ref<Array>& rules, const QString& field, unsigned modifierFlags)
{
    const std::vector<ControllerItem*> items = removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor());
    if (items.empty())
        return false;
    ControllerItem* top = rootItem();
    int topCount = 0;
    int otherCount = 0;
    Ref<Array> pointers = Array::create();
    for (ControllerItem* item : items) {
        pointers->addObject(item->pointerDictionaryWithField(FieldItem));
        (item == top ? topCount : otherCount)++;
    }
    const auto [from, to] = levelRangeForModifierFlags(modifierFlags);
    Ref<Array> requests = Array::create();
    if (rules)
        for (const Value& value : *rules) {
            Ref<Dictionary> rule = value.toDictionary();
            if (!rule)
                continue;
            Ref<Dictionary> copy = rule->mutableCopy();
            copy->setObject(from, kLevelFrom);
            copy->setObject(to, kLevelTo);
            Ref<Dictionary> request = Dictionary::create();
            request->setObject(copy, kRule);
            request->setObject(field.isEmpty() ? FieldItem : field, PointerField);
            requests->addObject(request);
        }
    if (StylingServices* services = stylingServices(); services && services->isStyleSheetPanelVisible()) {
        if (otherCount > 0)
            services->showItemStylesheet();
        if (topCount > 0)
            services->showDocumentStylesheet();
    }
    return changeStyleSheetRules(requests, pointers, nullptr);
}

void ControllerDocument::restorePreviousFieldValues(const Ref<Dictionary>& record)
{
    if (!record || record->isEmpty())
        return;
    if (_outliner_document)
        _outliner_document->setProgressMessage(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Undoing")));
    // The record's entries with their items, in the record's order; an item deleted since is
    // left out.
    struct Resolved {
        QString key; // null for an item listed in another's entry
        Ref<Dictionary> entry;
        ControllerItem* item;
    };
    std::vector<Resolved> entries;
    entries.reserve(size_t(record->count()));
    {
        // The entries name their items by id alone, looked up all together: one by one, each
        // lookup waited for its own cache misses, a good part of an undo of many.
        std::vector<ItemRecord::IdOrItem> byId;
        byId.reserve(size_t(record->count()));
        record->forEach([&](const QString& key, const Value& value) {
            Ref<Dictionary> entry = value.toDictionary();
            const Value id = entry ? entry->objectForKey(PointerID) : Value();
            if (id.isNil())
                return;
            entries.push_back({key, entry, nullptr});
            byId.push_back({id.toUInt64()});
            if (const Ref<Array> alike = entry->arrayForKey(kAlikeItems))
                for (const Value& other : *alike) {
                    entries.push_back({QString(), entry, nullptr});
                    byId.push_back({other.toUInt64()});
                }
        });
        outline().itemsWithUniqueIDs(byId);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].item = static_cast<ControllerItem*>(byId[i].item);
        std::erase_if(entries, [](const Resolved& each) { return !each.item; });
    }
    FieldRecord redoRecord;
    redoRecord.reserve(entries.size());
    // The redo's entry that the next items of one entry here may share (their values now alike
    // to its item's, as keepOnlyChangedEntries shares them), with those values.
    Ref<Dictionary> redoLeader;
    Ref<Dictionary> redoLeaderFrom;
    Ref<Array> redoAlike;
    std::vector<Value> leaderValues;
    std::vector<Value> values;
    auto valuesNow = [&values](ControllerItem* item, const Dictionary& changed) {
        values.clear();
        const Ref<Dictionary> itemDictionary = item->itemRawDictionary();
        changed.forEach([&](const QString& field, const Value& entries) {
            const Ref<Dictionary> replacing = entries.toDictionary();
            const Ref<Dictionary> current = itemDictionary->dictionaryForKey(field);
            if (replacing)
                replacing->forEach([&](const QString& name, const Value&) {
                    const Value value = current ? current->objectForKey(name) : Value();
                    values.push_back(value.isNil() ? Value::null() : value);
                });
        });
    };
    for (const Resolved& resolved : entries) {
        ControllerItem* item = resolved.item;
        const Ref<Dictionary> changedHere = resolved.entry->dictionaryForKey(kChangedEntries);
        const bool sharable = style_records::alikeItemsShareEntries() && changedHere
            && resolved.entry->dictionaryForKey(kFields)->isEmpty();
        if (sharable && redoLeader && redoLeaderFrom == resolved.entry) {
            valuesNow(item, *changedHere);
            bool same = values.size() == leaderValues.size();
            for (size_t i = 0; same && i < values.size(); ++i)
                same = alikeRecorded(values[i], leaderValues[i]);
            if (same) {
                if (!redoAlike) {
                    redoAlike = Array::create();
                    redoLeader->setObject(redoAlike, kAlikeItems);
                }
                redoAlike->addObject(item->uniqueId());
                continue;
            }
        }
        const Ref<Dictionary> redoEntry = redoRecord.entryOf(item, resolved.key);
        redoLeader = nullptr;
        redoAlike = nullptr;
        if (sharable) {
            redoLeader = redoEntry;
            redoLeaderFrom = resolved.entry;
            valuesNow(item, *changedHere);
            std::swap(leaderValues, values);
        }
        // Each of these fields is replaced below, not changed in place: the redo keeps the
        // dictionaries the item has now.
        resolved.entry->dictionaryForKey(kFields)->forEach([&](const QString& field, const Value&) {
            storeFieldValueToEntry(item, redoEntry, field, false);
        });
        // Likewise the entries replaced one by one.
        if (Ref<Dictionary> changed = resolved.entry->dictionaryForKey(kChangedEntries))
            changed->forEach([&](const QString& field, const Value& entries) {
                if (Ref<Dictionary> replacing = entries.toDictionary())
                    storeChangedEntries(item, redoEntry, field, replacing);
            });
    }
    redoRecord.finish();
    const bool looksOnly = record->objectForKey(kLooksOnly).toBool();
    const Ref<Dictionary> redo = redoRecord.record;
    if (looksOnly)
        redo->setObject(true, kLooksOnly);
    registerUndo([this, redo] { restorePreviousFieldValues(redo); });

    // The restored rules reach below the restored items: their subtrees are compiled and applied
    // again, so the looks and the filtered flags follow. The displayed rows are rebuilt only when
    // what decides them changed in those subtrees.
    std::vector<ControllerItem*> reapplied;
    {
        std::vector<ControllerItem*> resolved;
        for (const Resolved& each : entries)
            resolved.push_back(each.item);
        std::vector<OutlineItem*> family;
        for (ControllerItem* item : removeRedundantEntriesFrom(resolved))
            item->recursiveCollectFamilyIDsInArray(family, item);
        for (OutlineItem* member : family)
            reapplied.push_back(static_cast<ControllerItem*>(member));
    }
    // Read from the item's entries as they are, in one walk: these flags have no default and no
    // archived form, and the reads one key at a time, twice per item, cost a tenth of an undo of
    // many.
    auto rowState = [](const ControllerItem* item, const RestoredItemFlags& flags) {
        return (flags.filtered && item->shouldBeHiddenByFilter() ? 1 : 0) | (flags.invisible ? 2 : 0)
            | (flags.expand ? 4 : 0) | (flags.showAttributes ? 8 : 0);
    };
    std::vector<int> rowsBefore;
    rowsBefore.reserve(reapplied.size());
    // The flags a style sets that filters and sorts read (checkbox, bookmark, page break): the
    // items whose flags the restore changes are listed for the queued jobs, as the command
    // listed them.
    auto listedFlags = [](const RestoredItemFlags& flags) {
        return (flags.checkbox ? 1 : 0) | (flags.bookmark ? 2 : 0) | (flags.pageBreak ? 4 : 0);
    };
    std::vector<char> flagsBefore;
    flagsBefore.reserve(reapplied.size());
    for (const ControllerItem* item : reapplied) {
        const RestoredItemFlags flags = readRestoredItemFlags(*item);
        rowsBefore.push_back(rowState(item, flags));
        flagsBefore.push_back(char(listedFlags(flags)));
    }

    Outline& register_ = outline();
    std::vector<ControllerItem*> restored;
    std::vector<ControllerItem*> bookmarked;
    std::vector<ControllerItem*> ownRulesChanged;
    bool labelsChanged = false;
    QStringList restoredFields;
    for (const Resolved& resolved : entries) {
        const Ref<Dictionary>& entry = resolved.entry;
        ControllerItem* item = resolved.item;
        // The fields whose own rules the entry may put back: whole fields, and fields whose rules
        // are among the entries replaced.
        restoredFields.clear();
        entry->dictionaryForKey(kFields)->forEach(
            [&](const QString& field, const Value&) { restoredFields.append(field); });
        const Ref<Dictionary> changedEntries = entry->dictionaryForKey(kChangedEntries);
        if (changedEntries)
            changedEntries->forEach([&](const QString& field, const Value& replaced) {
                if (const Ref<Dictionary> replacing = replaced.toDictionary(); replacing && replacing->containsKey(KeyStylesheet))
                    restoredFields.append(field);
            });
        const OwnRulesHeld heldBefore = ownRulesHeld(*item, restoredFields);
        entry->dictionaryForKey(kFields)->forEach([&](const QString& field, const Value& value) {
            // A dictionary of its own, so that a step rolled back, which puts this record back on
            // its stack, finds the record as it was. The values inside are shared: the field's
            // rules and looks are replaced when they change, never changed in place, and a deep
            // copy of every item's rules cost most of an undo.
            if (value.isDictionary())
                item->itemRawDictionary()->setObject(value.toDictionary()->mutableCopy(), field);
            else
                item->itemRawDictionary()->removeObjectForKey(field);
            labelsChanged |= field == FieldLabel;
        });
        if (changedEntries)
            changedEntries->forEach([&](const QString& field, const Value& entries) {
                Ref<Dictionary> replacing = entries.toDictionary();
                if (!replacing || replacing->isEmpty())
                    return;
                Ref<Dictionary> fieldDictionary = item->itemRawDictionary()->dictionaryForKey(field);
                if (!fieldDictionary) {
                    fieldDictionary = Dictionary::create();
                    item->itemRawDictionary()->setObject(fieldDictionary, field);
                }
                // An item listed in another's entry takes rule lists of its own, as every item
                // holds its own.
                const bool listed = resolved.key.isNull();
                replacing->forEach([&](const QString& name, const Value& value) {
                    if (value.isNull())
                        fieldDictionary->removeObjectForKey(name);
                    else if (listed && value.isArray())
                        fieldDictionary->setObject(Value(value.toArray()->mutableCopy()), name);
                    else
                        fieldDictionary->setObject(value, name);
                });
                labelsChanged |= field == FieldLabel;
            });
        if (ownRulesHeld(*item, restoredFields) != heldBefore)
            ownRulesChanged.push_back(item);
        if (item->boolForKey(KeyBookmark, FieldItem))
            bookmarked.push_back(item);
        else
            removeFromBookmarksListWith(item);
        register_.addModifiedItem(item);
        restored.push_back(item);
    }
    stableSortBySerialNumber(restored);

    // Only what the restored rules change is applied again: the rest of each item's looks
    // already follow its compiled stylesheet.
    Columns* columns = &columnManager();
    bool rowsChanged = false;
    ChangedFormatsCache changes;
    {
        const alike_compiles::Run alike(&register_);
        for (size_t i = 0; i < reapplied.size(); ++i) {
            ControllerItem* styled = reapplied[i];
            styled->updateStylesheetArrayCacheWithColumns(columns);
            applyChangedFormats(styled, &changes);
            const RestoredItemFlags flags = readRestoredItemFlags(*styled);
            rowsChanged = rowsChanged || rowState(styled, flags) != rowsBefore[i];
            if (listedFlags(flags) != flagsBefore[i])
                register_.addValueChangedItem(styled);
        }
    }
    listItemsAskedAboutOwnRules(ownRulesChanged);
    if (labelsChanged)
        for (ControllerItem* item : restored) {
            Ref<Dictionary> cache = item->stylesheetArrayCache();
            Ref<Dictionary> label = cache ? cache->dictionaryForKey(FieldLabel) : nullptr;
            Ref<Dictionary> rule = label ? label->dictionaryForKey(kListStyleType) : nullptr;
            if (rule)
                item->setNumberingSystem(int(rule->objectForKey(kItemValue).toInt64()));
        }
    for (ControllerItem* item : bookmarked)
        addToBookmarksListWith(item);
    updateBookmarksList();
    postNotification(QStringLiteral("ZiV bookmark list change"));
    // As the command did: looks alone change no row's size, statistics or place.
    if (looksOnly && !rowsChanged && !labelsChanged) {
        register_.addChangedItems(std::vector<OutlineItem*>(reapplied.begin(), reapplied.end()));
        register_.clearChangedItemsList();
    } else {
        refreshChangedItems(reapplied, rowsChanged);
    }
    if (_outliner_document) {
        _outliner_document->hideProgress();
        _outliner_document->setBaseSplitViewNeedsDisplay();
    }
}

// --- Replacing whole stylesheets ---

void ControllerDocument::setStylesheetsWithPointers(const Ref<Array>& pointers)
{
    if (!pointers || pointers->isEmpty())
        return;
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    if (FieldEditor* editor = textview(); editor && editor->editingItem())
        editor->forceStoreCurrentEditingTextToItem();
    Columns* columns = &columnManager();
    const Ref<Dictionary>& columnsDictionary = columns->columnsDictionary();
    ControllerItem* top = rootItem();

    std::vector<ControllerItem*> affected;
    {
        std::vector<OutlineItem*> collected;
        bool whole = false;
        for (const Value& value : *pointers) {
            ControllerItem* item = ownItemWithPointer(value.toDictionary());
            if (!item)
                continue;
            if (item == top) {
                whole = true;
                break;
            }
            item->recursiveCollectFamilyIDsInArray(collected, item);
            for (ControllerItem* member : stylesheetSharingClones(item))
                member->recursiveCollectFamilyIDsInArray(collected, member);
        }
        if (whole)
            collected = items();
        PointerSet seen(collected.size());
        for (OutlineItem* item : collected)
            if (seen.insert(item))
                affected.push_back(static_cast<ControllerItem*>(item));
    }
    if (_outliner_document)
        _outliner_document->setProgressMessage(
            localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Preparing for Undo")));
    // Read as entries, not as dictionaries: most items of a set on the top item come out as they
    // were, and the copies of their dictionaries cost most of the change.
    BeforeEntries before(affected);
    // The items the change writes itself are read before anything changes; the others only as
    // their looks are applied again.
    // The items whose rules the sets replace: their own fields change beyond any filtered flag.
    PointerSet written(2 * size_t(pointers->count()) + 2);
    {
        std::vector<ControllerItem*> kept;
        if (ControllerItem* item = editingItem())
            kept.push_back(item);
        for (const Value& value : *pointers)
            if (ControllerItem* item = ownItemWithPointer(value.toDictionary())) {
                kept.push_back(item);
                written.insert(item);
                for (ControllerItem* member : stylesheetSharingClones(item)) {
                    kept.push_back(member);
                    written.insert(member);
                }
            }
        for (ControllerItem* item : kept)
            before.keep(item);
    }

    // Sets that add filter rules alone change which rows are shown and nothing else of any item:
    // not its labels, sizes or counts. Only the items whose rows come or go are refreshed then;
    // refreshing every item of the families was a third of putting a filter on a large outline.
    bool filtersOnly = filter_refresh::quickRoute();
    for (const Value& value : *pointers) {
        const Ref<Dictionary> pointer = value.toDictionary();
        ControllerItem* item = filtersOnly ? ownItemWithPointer(pointer) : nullptr;
        if (!item)
            continue;
        const Ref<Dictionary> set = pointer->dictionaryForKey(kStylesheetKey);
        filtersOnly = set && setChangesFilterRulesAlone(*set, *item);
        for (ControllerItem* member : stylesheetSharingClones(item))
            filtersOnly = filtersOnly && setChangesFilterRulesAlone(*set, *member);
    }
    const std::vector<char> hiddenBefore = filtersOnly ? hiddenByFilter(affected) : std::vector<char> {};

    EditingPause pause;
    pause.flushDisabledHere = flushDisabledHere;
    if (ControllerItem* item = editingItem()) {
        pause.pointer = item->pointerDictionary();
        pause.ranges = textview()->selectedRanges();
        setEditing(false, pause.pointer);
    }

    if (_outliner_document)
        _outliner_document->setProgressMessage(
            localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Applying Stylesheet")));
    bool answeredWithoutTime = true;
    for (const Value& value : *pointers) {
        Ref<Dictionary> pointer = value.toDictionary();
        ControllerItem* item = ownItemWithPointer(pointer);
        if (!item)
            continue;
        Ref<Dictionary> set = pointer->dictionaryForKey(kStylesheetKey);
        if (set && !set->isEmpty()) {
            // Fields the set leaves out (the panel's hidden columns) keep their rules.
            setStylesheets(set, item);
        } else {
            removeAllStylesheetsFromItem(item, columnsDictionary);
        }
        std::vector<ControllerItem*> roots {item};
        for (ControllerItem* member : stylesheetSharingClones(item))
            roots.push_back(member);
        for (ControllerItem* root : roots) {
            root->recursiveUpdateStylesheetArrayCacheWithColumns(columns, root);
            std::vector<OutlineItem*> family;
            root->recursiveCollectFamilyIDsInArray(family, root);
            // A new set for the item reaches its family only where it changes a rule.
            ChangedFormatsCache changes;
            std::vector<ControllerItem*> retagged;
            for (OutlineItem* member : family)
                before.around(static_cast<ControllerItem*>(member), [&](ControllerItem* styled) {
                    const Value tag = styled->objectForKeyDirectly(KeyValue, ColumnTag);
                    applyChangedFormats(styled, &changes);
                    if (!(styled->objectForKeyDirectly(KeyValue, ColumnTag) == tag))
                        retagged.push_back(styled);
                });
            answeredWithoutTime = answeredWithoutTime && changes.filtersAnsweredWithoutTime();
            // A rule naming the item's named styles writes them as it is applied, after the item
            // was compiled: its family is compiled again with them, as undo and redo compile it,
            // or it showed none of their looks (and a filter on named styles kept its answer)
            // until some rule changed again.
            for (ControllerItem* tagged : retagged) {
                tagged->recursiveUpdateStylesheetArrayCacheWithColumns(columns, tagged);
                std::vector<OutlineItem*> below;
                tagged->recursiveCollectFamilyIDsInArray(below, tagged);
                ChangedFormatsCache named;
                for (OutlineItem* member : below)
                    before.around(static_cast<ControllerItem*>(member),
                        [&](ControllerItem* styled) { applyChangedFormats(styled, &named); });
                answeredWithoutTime = answeredWithoutTime && named.filtersAnsweredWithoutTime();
            }
        }
    }
    for (ControllerItem* item : affected)
        outline().addModifiedItem(item);
    // The record keeps the dictionaries the change rewrote, and the roots whose families undo and
    // redo compile again: a set on the top item leaves most items' dictionaries as they were.
    // The after-record shares no dictionary or text with the items: a later edit in place must not
    // reach it.
    Ref<Array> undoRecord = Array::create();
    Ref<Array> redoRecord = Array::create();
    for (const Value& value : *pointers)
        if (ControllerItem* item = ownItemWithPointer(value.toDictionary())) {
            Ref<Dictionary> root = item->pointerDictionary();
            root->setObject(true, kReapplyFamily);
            undoRecord->addObject(root);
            redoRecord->addObject(root);
            for (ControllerItem* member : stylesheetSharingClones(item)) {
                Ref<Dictionary> clone = member->pointerDictionary();
                clone->setObject(true, kReapplyFamily);
                undoRecord->addObject(clone);
                redoRecord->addObject(clone);
            }
        }
    for (size_t i = 0; i < affected.size(); ++i) {
        if (const BeforeEntries::ChangedFields* changed = before.changedAt(i)) {
            // Listed for the queued jobs as undo and redo list it: a rule that shows checkboxes
            // changes a flag a filter reads, which was tested again only after an undo or redo.
            if (fieldsDifferBeyondFilteredFlag(*changed->was, *changed->now)) {
                outline().addValueChangedItem(affected[i]);
                filtersOnly = filtersOnly && written.contains(affected[i]);
            }
            Ref<Dictionary> undoEntry = affected[i]->pointerDictionary();
            undoEntry->setObject(changed->was, kChangedFields);
            undoRecord->addObject(undoEntry);
            Ref<Dictionary> redoEntry = affected[i]->pointerDictionary();
            redoEntry->setObject(changed->now, kChangedFields);
            redoRecord->addObject(redoEntry);
            continue;
        }
        ItemEntries* kept = before.keptAt(i);
        if (!kept)
            continue;
        Value was;
        Value after;
        QString recordKey = kItemValue;
        if (ItemEntries now = ItemEntries::of(*affected[i], false); kept->plain && now.plain) {
            if (kept->sameAs(now))
                continue;
            // Mostly one field changed (the filtered flag): the record keeps that field alone.
            if (auto [wasFields, nowFields] = now.changedFieldsSince(*kept); wasFields) {
                was = Value(wasFields);
                after = Value(nowFields);
                recordKey = kChangedFields;
            } else {
                if (!kept->textsCopied)
                    kept->copyTexts(0, kept->entries.size());
                const Ref<Dictionary> wasDictionary = kept->dictionary();
                was = Value(wasDictionary);
                after = Value(now.dictionaryBeside(*kept, *wasDictionary));
            }
        } else {
            if (kept->plain && !kept->textsCopied)
                kept->copyTexts(0, kept->entries.size());
            was = Value(kept->dictionary());
            const Value current(affected[i]->itemRawDictionary());
            if (equalAsStored(was, current))
                continue;
            after = Value(copyOfItemEntries(*current.toDictionary()));
        }
        if (recordKey == kItemValue || fieldsDifferBeyondFilteredFlag(*was.toDictionary(), *after.toDictionary())) {
            outline().addValueChangedItem(affected[i]);
            filtersOnly = filtersOnly && written.contains(affected[i]);
        }
        Ref<Dictionary> undoEntry = affected[i]->pointerDictionary();
        undoEntry->setObject(was, recordKey);
        undoRecord->addObject(undoEntry);
        Ref<Dictionary> redoEntry = affected[i]->pointerDictionary();
        redoEntry->setObject(after, recordKey);
        redoRecord->addObject(redoEntry);
    }
    // The redo gives the filtered flags back as recorded where no filter read the time to set
    // them: asking a filter by date of every item again was most of redoing it.
    // Dates are compared as local days: the flags hold in the time zone they were set in.
    if (answeredWithoutTime)
        redoRecord->addObject(Dictionary::create({{kAnsweredWithoutTime, timeZoneOfAnswers()}}));
    // Redone, the change puts the same rules on and gives the same flags back. (Its undo lays out
    // every item again: rows coming back keep the labels and frames they had before the change.)
    if (filtersOnly)
        redoRecord->addObject(Dictionary::create({{kRowsAlone, true}}));
    registerUndo([this, undoRecord, redoRecord] { setItemValues(undoRecord, redoRecord); });
    if (filtersOnly) {
        ++filterRefreshNarrowedCount;
        refreshRowsShownOrHidden(*this, affected, hiddenBefore,
            [this] { postNotification(QStringLiteral("ZiV outline change")); });
    } else {
        // Every affected item was rewritten: lay them out and rebuild the displayed rows.
        refreshChangedItems(affected, true);
    }
    resumeFieldEditing(pause);
    if (_outliner_document) {
        _outliner_document->hideProgress();
        _outliner_document->validatePanelButtons();
    }
}

int filter_refresh::narrowedCount()
{
    return filterRefreshNarrowedCount;
}

void ControllerDocument::setItemValues(const Ref<Array>& values, const Ref<Array>& oldValues)
{
    if (!values || values->isEmpty())
        return;
    // The records are written into the items as copies and never changed: the same ones serve
    // every later undo and redo.
    registerUndo([this, oldValues, values] { setItemValues(oldValues, values); });
    Columns* columns = &columnManager();
    Outline& register_ = outline();
    std::vector<ControllerItem*> restored;
    std::vector<OutlineItem*> family;
    bool answeredWithoutTime = false;
    // A redo of filter rules alone shows and hides rows alone, as its change did: the items it
    // reaches are read before anything is restored, to tell the rows that come or go. Refreshing
    // every item was half of redoing a filter on a large outline.
    std::vector<ControllerItem*> reached;
    std::vector<char> hiddenBefore;
    const bool rowsAlone
        = filter_refresh::quickRoute() && std::any_of(values->begin(), values->end(), [](const Value& value) {
              const Ref<Dictionary> entry = value.toDictionary();
              return entry && entry->containsKey(kRowsAlone);
          });
    if (rowsAlone) {
        PointerSet seen;
        std::vector<OutlineItem*> members;
        for (const Value& value : *values) {
            const Ref<Dictionary> entry = value.toDictionary();
            ControllerItem* item = entry ? ownItemWithPointer(entry) : nullptr;
            if (!item)
                continue;
            members.clear();
            if (entry->boolForKey(kReapplyFamily))
                item->recursiveCollectFamilyIDsInArray(members, item);
            else
                members.push_back(item);
            for (OutlineItem* member : members)
                if (seen.insert(member))
                    reached.push_back(static_cast<ControllerItem*>(member));
        }
        hiddenBefore = hiddenByFilter(reached);
    }
    for (const Value& value : *values) {
        Ref<Dictionary> entry = value.toDictionary();
        if (entry && entry->containsKey(kAnsweredWithoutTime)) {
            answeredWithoutTime = entry->objectForKey(kAnsweredWithoutTime) == Value(timeZoneOfAnswers());
            continue;
        }
        if (entry && entry->containsKey(kRowsAlone))
            continue;
        ControllerItem* item = entry ? ownItemWithPointer(entry) : nullptr;
        if (item && entry->boolForKey(kReapplyFamily)) {
            item->recursiveCollectFamilyIDsInArray(family, item);
            continue;
        }
        // Some fields alone: the item's other fields are as the record found them.
        // Field by field, so that an item kept in its flat form stays in it: turning every item
        // of a filtered outline back into dictionaries cost much of the first undo.
        if (Ref<Dictionary> fields = item ? entry->dictionaryForKey(kChangedFields) : nullptr) {
            bool valueChanged = false;
            fields->forEach([&](const QString& field, const Value& value) {
                Ref<Dictionary> fieldDictionary = value.toDictionary();
                valueChanged = valueChanged || !fieldDictionary || !record_restoring::filteredFlagAloneRoute()
                    || !restoresFilteredFlagAlone(*item, field, *fieldDictionary);
                if (fieldDictionary)
                    item->replaceField(field, Value(copyOfFieldEntries(*fieldDictionary)));
            });
            register_.addModifiedItem(item);
            if (valueChanged)
                register_.addValueChangedItem(item);
            restored.push_back(item);
            continue;
        }
        Ref<Dictionary> dictionary = item ? entry->dictionaryForKey(kItemValue) : nullptr;
        if (!dictionary)
            continue;
        Ref<Dictionary> raw = item->itemRawDictionary();
        raw->removeAllObjects();
        copyOfItemEntries(*dictionary)->forEach(
            [&raw](const QString& key, const Value& field) { raw->setObject(field, key); });
        register_.addModifiedItem(item);
        register_.addValueChangedItem(item);
        restored.push_back(item);
    }
    // The families of the roots compile again with the restored rules, parents before children.
    {
        // Room for the larger list alone: the restored items are mostly in the families, and
        // a table sized for both cost its clearing (megabytes) at every undo and redo.
        PointerSet seen(std::max(restored.size(), family.size()));
        for (ControllerItem* item : restored)
            seen.insert(item);
        for (OutlineItem* member : family)
            if (seen.insert(static_cast<ControllerItem*>(member))) {
                restored.push_back(static_cast<ControllerItem*>(member));
                register_.addModifiedItem(member);
            }
    }
    stableSortBySerialNumber(restored);
    for (ControllerItem* item : restored)
        item->updateStylesheetArrayCacheWithColumns(columns);
    // The compiled caches and the applied looks must agree with the restored dictionaries; the
    // looks were restored with them, so only the formats whose rules changed are applied again.
    // The record holds every filtered flag the change of rules changed, taken with the items as
    // the undo history has them again now: a filter that does not read the clock would set the
    // same flags, and asking it of every item was a fifth of the redo of a filter.
    ChangedFormatsCache changes;
    if (record_restoring::recordedFilteredFlagsRoute())
        changes.keepRecordedFilteredFlags(answeredWithoutTime && record_restoring::timeFreeAnswersRoute());
    for (ControllerItem* item : restored)
        applyChangedFormats(item, &changes);
    if (rowsAlone)
        refreshRowsShownOrHidden(
            *this, reached, hiddenBefore, [this] { postNotification(QStringLiteral("ZiV outline change")); });
    else
        refreshChangedItems(restored, true);
    if (StylingServices* services = stylingServices(); services && services->isStyleSheetPanelVisible())
        services->updateStyleSheetPanelEditor();
}

void ControllerDocument::applyItemStylesheetsWithPointers(const Ref<Array>& pointers)
{
    setStylesheetsWithPointers(pointers);
    if (pointers && !pointers->isEmpty())
        if (ControllerItem* first = ownItemWithPointer(pointers->objectAtIndex(0).toDictionary()))
            if (OutlineItem* child = first->child())
                outline().addValueChangedItem(child);
    setUndoActionName(QStringLiteral("Change Style Sheet"));
}

void ControllerDocument::updateAndApplyStylesheetCache()
{
    if (_outliner_document)
        _outliner_document->setProgressMessage(
            localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Applying Stylesheet")));
    Columns* columns = &columnManager();
    const std::vector<OutlineItem*> all = items();
    const ProgressSteps progress(_outliner_document, all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        static_cast<ControllerItem*>(all[i])->applyStylesheetArrayWithColumns(columns);
        progress.at(i);
    }
    if (ControllerItem* top = rootItem()) {
        top->recursiveUpdateStatisticsFromItem(top);
        if (OutlineLayout* layout = outlineLayout()) {
            std::vector<OutlineItem*> family;
            top->recursiveCollectFamilyIDsInArray(family, top);
            for (OutlineItem* item : family)
                layout->updateCheckboxSize(static_cast<ControllerItem*>(item));
            layout->recursiveUpdateLabelSizeWithNumber(top, 0, QString(), true);
        }
    }
    if (_outliner_document) {
        _outliner_document->hideProgress();
        _outliner_document->recalculateOutlineLayoutOnlyForChangedItems(false, false);
    }
}

void ControllerDocument::forceApplyStylesheetToAllItems()
{
    const bool flushDisabledHere = disableFlushWindowIfNeeded();
    FieldEditor* editor = textview();
    ControllerItem* edited = editor ? editor->editingItem() : nullptr;
    Ref<Dictionary> pointer = edited ? edited->pointerDictionary() : nullptr;
    std::vector<Range> ranges = edited ? editor->selectedRanges() : std::vector<Range> {};
    if (edited)
        editor->setEditingItem(nullptr);
    updateAndApplyStylesheetCache();
    if (ControllerItem* item = pointer ? ownItemWithPointer(pointer) : nullptr) {
        const QString type = fieldTypeForItem(item, _cursoredField.isNull() ? FieldText : _cursoredField);
        if (type != QStringLiteral("bool") && type != QStringLiteral("button")) {
            editor->setEditingItem(item);
            editor->setSelectedRangesWithoutScroll(ranges);
            Ref<Dictionary> typing = item->textAttributesForField(_cursoredField);
            typing = typing ? typing->mutableCopy() : Dictionary::create();
            setLineBreakingModeToTextAttributes(typing);
            editor->setTypingAttributes(typing);
        }
    }
    enableFlushWindowIf(flushDisabledHere);
}

void stableSortBySerialNumber(std::vector<ControllerItem*>& items)
{
    // Each number read once: reading one is a lookup in the register, and a sort of many items
    // compares each of them many times.
    std::vector<std::pair<int, ControllerItem*>> numbered;
    numbered.reserve(items.size());
    for (ControllerItem* item : items)
        numbered.emplace_back(item->serialNumber(), item);
    const auto bySerial = [](const std::pair<int, ControllerItem*>& a, const std::pair<int, ControllerItem*>& b) {
        return a.first < b.first;
    };
    // The items of a whole outline or family mostly come in outline order already.
    if (std::is_sorted(numbered.begin(), numbered.end(), bySerial))
        return;
    std::stable_sort(numbered.begin(), numbered.end(), bySerial);
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = numbered[i].second;
}

} // namespace ziv
