#include "model/StyledItem.h"

#include "model/AlikeCompiles.h"
#include "model/ControllerItem.h"
#include "model/Document.h"

#include "model/Columns.h"
#include "model/ModelDefaults.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/RowDecisionChanges.h"
#include "model/StylesheetService.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Archiver.h"
#include "platform/values/KeyText.h"
#include "toolbox/AdvancedLog.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace ziv {

namespace {

StylesheetService* g_service = nullptr;

const QString KeyCheckbox = QStringLiteral("checkbox");
const QString KeyFont = QStringLiteral("font");
const QString KeyBias = QStringLiteral("bias");
const QString KeySerialNumber = QStringLiteral("serial number");
// Every compile of an item with rules of its own makes a cascade entry keyed by these: as keys of
// the program's vocabulary they are held as they are, where each entry made a copy of its own of
// the two texts that were not, and freed them again when compiled anew.
const bool cascadeKeysRegistered = [] {
    registerDictionaryKeys({KeyBias, KeySerialNumber});
    return true;
}();
const QString KeyLevelFrom = QStringLiteral("level from");
const QString KeyLevelTo = QStringLiteral("level to");
const QString DocumentTags = QStringLiteral("document.tags");

StyledItem* styled(OutlineItem* item)
{
    return item ? item->asStyledItem() : nullptr;
}

OutlineItem* storedParentOrParent(const OutlineItem* item)
{
    return item->parentStored() ? item->parentStored() : item->parent();
}

OutlineItem* ownerOf(const OutlineItem* item)
{
    return item->attributeParentStored() ? item->attributeParentStored() : item->attributeParent();
}

// The tag set a TagSetHeld keeps for its outline.
struct HeldTagSet {
    const Outline* outline = nullptr;
    Ref<Array> tags;
};
thread_local HeldTagSet heldTagSet;

Ref<Array> documentTagSet(Outline* outline)
{
    if (outline && heldTagSet.outline == outline)
        return heldTagSet.tags;
    Document* document = outline ? outline->document() : nullptr;
    return document ? document->attributeForKey(DocumentTags).toArray() : Ref<Array>();
}

// Whether the document has tags, answered from a held set without taking a hold on it.
bool documentHasTags(Outline* outline)
{
    if (outline && heldTagSet.outline == outline)
        return heldTagSet.tags && !heldTagSet.tags->isEmpty();
    const Ref<Array> tags = documentTagSet(outline);
    return tags && !tags->isEmpty();
}

// The "_column_tag" value when it is a mutable attributed string with text.
const AttributedString* tagText(const Item* item)
{
    const Value value = item->objectForKeyDirectly(KeyValue, ColumnTag);
    auto* text = dynamic_cast<const AttributedString*>(value.toObjectPointer());
    return text && text->isMutable() && text->length() > 0 ? text : nullptr;
}

Ref<Dictionary> deepCopyByArchiving(const Ref<Dictionary>& dictionary)
{
    if (!dictionary)
        return {};
    return unarchiveObjectWithData(archivedDataWithRootObject(dictionary)).toDictionary();
}

// The lowest "level from" and highest "level to" of the rules of a stylesheet set.
struct SetLevels {
    int from = 10000000, to = -10000000;
    bool seen = false; // no rule: from and to say nothing
    bool any() const { return seen; }
};

SetLevels scanLevelsOfSet(const Dictionary& set)
{
    SetLevels levels;
    set.forEach([&](const QString&, const Value& fieldValue) {
        Ref<Dictionary> fieldSet = fieldValue.toDictionary();
        Ref<Array> rules = fieldSet ? fieldSet->arrayForKey(KeyStylesheet) : nullptr;
        if (!rules)
            return;
        for (const Value& ruleValue : *rules) {
            Ref<Dictionary> rule = ruleValue.toDictionary();
            if (!rule)
                continue;
            levels.from = std::min(levels.from, rule->integerForKey(KeyLevelFrom));
            levels.to = std::max(levels.to, rule->integerForKey(KeyLevelTo));
            levels.seen = true;
        }
    });
    return levels;
}

// Items given the same rules by one command share their stylesheet set (sets are never changed
// in place once compiled from), and a walk of its rules for each of them cost a part of the
// compile: the last set's levels are kept.
SetLevels levelsOfSet(const Ref<Dictionary>& set)
{
    thread_local Ref<Dictionary> lastSet;
    thread_local SetLevels lastLevels;
    if (set != lastSet) {
        lastLevels = scanLevelsOfSet(*set);
        lastSet = set;
    }
    return lastLevels;
}

// Whether a compiled stylesheet has rules that draw over the item's family. Compiled stylesheets
// are shared and never changed in place, and items compiled one after another mostly share one:
// looking its formats up again for each of them cost a good part of their compile.
bool hasFamilyRulesIn(const Ref<Dictionary>& compiled)
{
    thread_local Ref<Dictionary> last;
    thread_local bool lastAnswer = false;
    if (compiled == last)
        return lastAnswer;
    static const QString familyFormats[]
        = {QStringLiteral("border-descendants"), QStringLiteral("border-family"),
            QStringLiteral("background-color-descendants"), QStringLiteral("background-color-family")};
    bool answer = false;
    for (const QString& field : {FieldItem, ColumnOutline}) {
        Ref<Dictionary> formats = compiled->dictionaryForKey(field);
        for (const QString& format : familyFormats)
            answer = answer || (formats && formats->containsKey(format));
    }
    last = compiled;
    lastAnswer = answer;
    return answer;
}

const QString KeyFormat = QStringLiteral("format");
const QString FormatListStyle = QStringLiteral("list-style-type");

// Whether a rule of the set is a list style, whose compiled rule names the holder of its cascade
// entry. Sets are never changed in place once compiled from: the last set's answer is kept.
bool setHasListStyle(const Ref<Dictionary>& set)
{
    thread_local Ref<Dictionary> last;
    thread_local bool lastAnswer = false;
    if (set == last)
        return lastAnswer;
    bool answer = false;
    set->forEach([&answer](const QString&, const Value& fieldValue) {
        const Ref<Dictionary> fieldSet = fieldValue.toDictionary();
        const Ref<Array> rules = fieldSet ? fieldSet->arrayForKey(KeyStylesheet) : nullptr;
        if (!rules || answer)
            return;
        for (const Value& ruleValue : *rules)
            if (const Ref<Dictionary> rule = ruleValue.toDictionary();
                rule && rule->objectForKey(KeyFormat) == Value(FormatListStyle))
                answer = true;
    });
    last = set;
    lastAnswer = answer;
    return answer;
}

// The cascade list made last for an item whose one entry of its own was its own set: items given
// one rule by a command on many, compiled one after another, hold one set at one level under one
// parent, and a list of their own for each, its entry a dictionary of four keys made key by key,
// made and freed a good part of their compile. The holder's id and serial number in the entry are
// read only for a list style, whose sets are left out. The handles keep the objects compared by
// identity alive, so that no other takes their address.
struct LastFamilyList {
    Ref<Dictionary> ownSet;
    Ref<Array> inherited;
    int level = 0;
    Ref<Array> family;
};

// What hasNamedStylesForMe answered for the item being compiled, which the compile asks again
// before anything can change its tag: looking the tag up twice cost a part of every compile.
struct NamedStylesAnswer {
    const StyledItem* item = nullptr;
    bool answer = false;
};
thread_local NamedStylesAnswer namedStylesAnswer;

// Keeps the answer for the item while it compiles.
class NamedStylesAnswerScope {
public:
    NamedStylesAnswerScope(const StyledItem* item, bool answer)
        : _saved(namedStylesAnswer)
    {
        namedStylesAnswer = {item, answer};
    }
    ~NamedStylesAnswerScope() { namedStylesAnswer = _saved; }
    NamedStylesAnswerScope(const NamedStylesAnswerScope&) = delete;
    NamedStylesAnswerScope& operator=(const NamedStylesAnswerScope&) = delete;

private:
    NamedStylesAnswer _saved;
};

// The fields holding rules of an item's own, each with its list.
using OwnRules = QVarLengthArray<std::pair<QString, Ref<Array>>, 4>;

// Reads them in one walk of the item's entries; false, as the engine's walk, when a field is not
// a dictionary.
bool readOwnRules(const Item& item, OwnRules& rules)
{
    rules.clear();
    return item.forEachFieldEntry([&rules](const QString& field, const QString& key, const Value& value) {
        if (sameKeyText(key, KeyStylesheet) && value.isArray()
            && !static_cast<const Array*>(value.toObjectPointer())->isEmpty())
            rules.append({field, value.toArray()});
        return true;
    });
}

// The compiled stylesheet an ancestor's family cache holds for a level, as
// family.dictionaryForKey(key) answers. Opening asks the top item's cache once for each of a
// million items, and the text lookup took a tenth of compiling them: the answers found in one
// cache are kept by the thread until the cache changes. The cache is held, so that its address
// is not reused; the answers are compiled stylesheets, never changed in place once made.
template<class KeyOf>
Ref<Dictionary> compiledInFamilyCache(const Ref<Dictionary>& family, int level, bool attribute, const KeyOf& key)
{
    constexpr int kKeptLevels = 64;
    struct Kept {
        Ref<Dictionary> family;
        std::uint64_t changeCount = 0;
        qsizetype count = 0;
        std::array<Ref<Dictionary>, 2 * kKeptLevels> found;
    };
    thread_local Kept kept;
    if (level < 0 || level >= kKeptLevels)
        return family->dictionaryForKey(key());
    if (kept.family.get() != family.get() || kept.changeCount != family->changeCount() || kept.count != family->count()) {
        kept.family = family;
        kept.changeCount = family->changeCount();
        kept.count = family->count();
        kept.found.fill(nullptr);
    }
    Ref<Dictionary>& answer = kept.found[size_t(2 * level + (attribute ? 1 : 0))];
    if (!answer)
        answer = family->dictionaryForKey(key());
    return answer;
}

// Whether two items hold their own rules in the same fields, as the same rule objects in order.
bool sameOwnRules(const OwnRules& a, const OwnRules& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Array& x = *a[i].second;
        const Array& y = *b[i].second;
        if (a[i].first != b[i].first || x.count() != y.count())
            return false;
        for (qsizetype r = 0; r < x.count(); ++r)
            if (!x.objectAtIndex(r).isIdenticalTo(y.objectAtIndex(r)))
                return false;
    }
    return true;
}

// What the runs of alike compiles open on this thread know of the items compiled last. The
// handles keep the sets and lists compared by identity alive, so that no other takes their
// address.
struct AlikeCompileState {
    int runs = 0;
    // The item compiled last that asked the engine for its set, with its own rules, its answers
    // and the columns it was compiled with.
    OwnRules rules;
    bool hadItemStylesheets = false;
    Ref<Dictionary> ownSet;
    const Dictionary* columnsDictionary = nullptr;
    // Whether the engine answered that item and the one before it with the one set.
    bool confirmed = false;
    // The item being compiled, as read before its set is made.
    const StyledItem* readItem = nullptr;
    OwnRules read;
    bool readHadItemStylesheets = false;
    // The item whose set is the confirmed one, taken without asking the engine.
    const StyledItem* answeredItem = nullptr;

    void forget()
    {
        rules.clear();
        read.clear();
        ownSet = nullptr;
        confirmed = false;
        readItem = answeredItem = nullptr;
    }
};
thread_local AlikeCompileState alikeCompiles;

// Keeps the set the engine made for an item compiled inside a run. It is taken for the next items
// once two items in a row with the same own rules got this one set; any other set the engine
// makes meanwhile may have taken the place of the one it would answer, and starts again.
void noteOwnSetMade(AlikeCompileState& run, const StyledItem* item, const Ref<Dictionary>& set,
    const Dictionary* columnsDictionary)
{
    const bool readHere = run.readItem == item && set;
    run.readItem = nullptr;
    run.confirmed = readHere && set == run.ownSet && run.columnsDictionary == columnsDictionary
        && run.hadItemStylesheets && run.readHadItemStylesheets && sameOwnRules(run.read, run.rules);
    if (!readHere) {
        run.rules.clear();
        run.ownSet = nullptr;
        return;
    }
    std::swap(run.rules, run.read);
    run.hadItemStylesheets = run.readHadItemStylesheets;
    run.ownSet = set;
    run.columnsDictionary = columnsDictionary;
}

} // namespace

alike_compiles::Run::Run(Outline* outline)
    : _tags(outline)
{
    if (alikeCompiles.runs++ == 0)
        alikeCompiles.forget();
}

alike_compiles::Run::~Run()
{
    if (--alikeCompiles.runs == 0)
        alikeCompiles.forget();
}

StylesheetService* StylesheetService::installed()
{
    return g_service;
}

void StylesheetService::install(StylesheetService* service)
{
    g_service = service;
}

StyledItem::TagSetHeld::TagSetHeld(Outline* outline)
    : _outerOutline(heldTagSet.outline)
    , _outerTags(heldTagSet.tags)
{
    Document* document = outline ? outline->document() : nullptr;
    heldTagSet = {outline, document ? document->attributeForKey(DocumentTags).toArray() : Ref<Array>()};
}

StyledItem::TagSetHeld::~TagSetHeld()
{
    heldTagSet = {_outerOutline, std::move(_outerTags)};
}

StyledItem::StyledItem() = default;

StyledItem::~StyledItem()
{
    if (_stylesheetArrayCacheForFamily)
        _stylesheetArrayCacheForFamily->removeAllObjects();
}

QString StyledItem::familyKey() const
{
    // Asked of every item when caches are rebuilt: the keys of the usual levels are made once.
    constexpr int kMadeLevels = 64;
    static const std::array<QString, 2 * kMadeLevels> made = [] {
        std::array<QString, 2 * kMadeLevels> keys;
        for (int level = 0; level < kMadeLevels; ++level)
            for (int attribute = 0; attribute < 2; ++attribute)
                keys[size_t(2 * level + attribute)] = QStringLiteral("%1 %2").arg(level).arg(attribute);
        return keys;
    }();
    const int level = indentLevel();
    const int attribute = isAttributeItem() ? 1 : 0;
    if (level >= 0 && level < kMadeLevels)
        return made[size_t(2 * level + attribute)];
    return QStringLiteral("%1 %2").arg(level).arg(attribute);
}

StyledItem* StyledItem::parentForCascade() const
{
    if (OutlineItem* parent = storedParentOrParent(this))
        return styled(parent);
    if (OutlineItem* owner = attributeParentStored())
        return styled(owner->parentStored());
    return nullptr;
}

void StyledItem::updateStylesheetArrayCacheWithColumns(Columns* columns)
{
    // A compiled filter hides a filtered row.
    row_decisions::noteChangeOf(this);
    StylesheetService* service = StylesheetService::installed();
    _prevStylesheetArrayCache
        = _stylesheetArrayCache && !_stylesheetArrayCache->isEmpty() ? _stylesheetArrayCache : nullptr;
    _stylesheetArrayCache = nullptr;
    // The family cache emptied, kept aside for the item's new one: an item compiled again mostly
    // makes one again, and a new dictionary for each of many items, with the old one's release,
    // cost a part of every style change on them.
    Ref<Dictionary> emptiedFamilyCache;
    if (_stylesheetArrayCacheForFamily) {
        _stylesheetArrayCacheForFamily->removeAllObjects();
        emptiedFamilyCache = std::move(_stylesheetArrayCacheForFamily);
        _stylesheetArrayCacheForFamily = nullptr;
    }

    AlikeCompileState& run = alikeCompiles;
    OwnRules own;
    const bool read = run.runs > 0 && alike_compiles::quickRoute() && readOwnRules(*this, own);
    const Dictionary* columnsDictionary = columns ? columns->columnsDictionary().get() : nullptr;
    if (read && run.confirmed && !own.isEmpty() && run.columnsDictionary == columnsDictionary
        && sameOwnRules(own, run.rules)) {
        // The same fields hold the same rules as the item before: the engine's answers are its.
        _hasItemStyleSheets = run.hadItemStylesheets;
        run.answeredItem = this;
    } else {
        _hasItemStyleSheets = service
            && service->doesItemHaveStylesheets(this, columns ? columns->columnsDictionary() : nullptr);
        run.answeredItem = nullptr;
        if (read) {
            run.readItem = this;
            // Swapped, not move-assigned: Qt 6.4's move assignment drops the buffer the list
            // it overwrites had grown into, a leak at every compile of an item of many rules.
            std::swap(run.read, own);
            run.readHadItemStylesheets = _hasItemStyleSheets;
        }
    }
    const bool namedStylesForMe = hasNamedStylesForMe();
    if (!namedStylesForMe)
        _hasNamedStyles = false;
    const NamedStylesAnswerScope answered(this, namedStylesForMe);

    if (!_hasItemStyleSheets && !namedStylesForMe) {
        OutlineItem* start = storedParentOrParent(this);
        if (!start)
            if (OutlineItem* owner = ownerOf(this))
                start = owner->parentStored();
        StyledItem* ancestor = nullptr;
        if (!start) {
            ADVANCED_LOG("*** updateStylesheetArrayCacheWithColumns: parent is nil");
        } else {
            const int level = indentLevel();
            for (OutlineItem* it = start; it; it = storedParentOrParent(it)) {
                StyledItem* candidate = styled(it);
                if (candidate && candidate->_stylesheetArrayCacheForFamily
                    && candidate->doesItemHaveStyleSheetAtLevel(level)) {
                    ancestor = candidate;
                    break;
                }
            }
        }
        if (ancestor) {
            Ref<Dictionary> shared = compiledInFamilyCache(ancestor->_stylesheetArrayCacheForFamily,
                indentLevel(), isAttributeItem(), [this] { return familyKey(); });
            if (shared && !shared->isEmpty()) {
                _stylesheetArrayCache = shared;
                // The parent's list is never changed in place once made, so it is shared.
                StyledItem* parent = parentForCascade();
                _familyStyleSheets = parent ? parent->_familyStyleSheets : nullptr;
            } else {
                Ref<Dictionary> compiled = reproduceCompiledStylesheetsWithColumns(columns);
                if (compiled && !compiled->isEmpty()) {
                    _stylesheetArrayCache = compiled;
                    ancestor->_stylesheetArrayCacheForFamily->setObject(compiled, familyKey());
                }
            }
            if (!_stylesheetArrayCache)
                ADVANCED_LOG("*** updateStylesheetArrayCacheWithColumns: _stylesheetArrayCache is nil");
            return;
        }
    }

    Ref<Dictionary> compiled = reproduceCompiledStylesheetsWithColumns(columns);
    if (compiled && !compiled->isEmpty()) {
        _stylesheetArrayCache = compiled;
        _stylesheetArrayCacheForFamily = emptiedFamilyCache ? std::move(emptiedFamilyCache) : Dictionary::create();
    }
    if (!_stylesheetArrayCache)
        ADVANCED_LOG("*** updateStylesheetArrayCacheWithColumns: _stylesheetArrayCache is nil");
}

Ref<Dictionary> StyledItem::reproduceCompiledStylesheetsWithColumns(Columns* columns)
{
    StylesheetService* service = StylesheetService::installed();
    _hasItemStyleSheets = _hasNamedStyles = _hasStyleSheets = false;
    const int level = indentLevel();
    const Ref<Dictionary> columnsDictionary = columns ? columns->columnsDictionary() : nullptr;
    StyledItem* parent = parentForCascade();
    const Ref<Array> inheritedList = parent ? parent->_familyStyleSheets : nullptr;
    const bool namedStylesForMe
        = namedStylesAnswer.item == this ? namedStylesAnswer.answer : hasNamedStylesForMe();
    // A new list each time, unless it is the one made last for the same cascade: the old one may
    // be shared with the items below.
    Ref<Array> family;
    // Whether the list is the last one made, own entry and ancestors' entries already in it.
    bool familyTaken = false;
    // Whether the list may be taken by the next item compiled with the same cascade.
    bool familyShareable = false;
    thread_local LastFamilyList lastFamily;

    // Own entry. Its set is made by stylesheetsForItem and only read, so its levels may be the
    // ones kept for it.
    const Dictionary* ownSet = nullptr;
    // The item's own set when its entry is the item's own (not a root's taken by its attribute).
    Ref<Dictionary> ownSetHeld;
    if (service) {
        Ref<Dictionary> own;
        AlikeCompileState& run = alikeCompiles;
        if (run.answeredItem == this) {
            own = run.ownSet;
            run.answeredItem = nullptr;
        } else {
            own = service->stylesheetsForItem(this, columnsDictionary, false);
            if (run.runs > 0)
                noteOwnSetMade(run, this, own, columnsDictionary.get());
        }
        if (own && !own->isEmpty()) {
            ownSet = own.get();
            ownSetHeld = own;
            _hasItemStyleSheets = true;
            familyShareable = family_lists::quickRoute() && !namedStylesForMe && !setHasListStyle(own);
            if (familyShareable && lastFamily.family && lastFamily.ownSet == own
                && lastFamily.inherited == inheritedList && lastFamily.level == level) {
                family = lastFamily.family;
                familyTaken = true;
            } else {
                family = Array::create();
                family->addObject(Dictionary::create({{KeyStylesheet, own}, {KeyBias, level},
                    {PointerID, uniqueId()}, {KeySerialNumber, serialNumber()}}));
            }
        } else if (OutlineItem* owner = isAttributeItem() ? ownerOf(this) : nullptr;
                   owner && !owner->parentStored()) {
            // An attribute item of the root takes the root's own rules as its own.
            Ref<Dictionary> ownerSet = service->stylesheetsForItem(owner, columnsDictionary, false);
            if (run.runs > 0)
                noteOwnSetMade(run, nullptr, nullptr, nullptr);
            if (ownerSet && !ownerSet->isEmpty()) {
                ownSet = ownerSet.get();
                family = Array::create();
                family->addObject(Dictionary::create({{KeyStylesheet, ownerSet}, {KeyBias, level},
                    {PointerID, owner->uniqueId()}, {KeySerialNumber, owner->serialNumber()}}));
            }
        }
    }
    if (!family)
        family = Array::create();

    // Named styles.
    if (service && namedStylesForMe) {
        const qsizetype before = family->count();
        const Ref<Array> tagSet = documentTagSet(outline());
        for (const QString& name : namedStyles())
            service->stylesheetsForTag(
                name, tagSet, *family, nullptr, level, uniqueIdValue(), serialNumber());
        _hasNamedStyles = family->count() > before;
    }
    // The item's own entry alone (before its ancestors' entries).
    const bool ownSetEntryAlone = ownSetHeld && (familyTaken || family->count() == 1);

    // Effective levels of the item's own entries.
    _effectiveBeginingLevelOfStyleSheet = _effectiveEndLevelOfStyleSheet = 0;
    if (ownSetEntryAlone) {
        // The item's own entry alone, its bias the item's level: its set's levels are the kept ones.
        _hasStyleSheets = true;
        if (const SetLevels levels = levelsOfSet(ownSetHeld); levels.any() && levels.from <= levels.to) {
            _effectiveBeginingLevelOfStyleSheet = levels.from + level;
            _effectiveEndLevelOfStyleSheet = levels.to + level;
        }
    } else if (!family->isEmpty()) {
        _hasStyleSheets = true;
        int begin = 10000000, end = -10000000;
        for (const Value& entryValue : *family) {
            Ref<Dictionary> entry = entryValue.toDictionary();
            if (!entry)
                continue;
            const int bias = entry->integerForKey(KeyBias);
            Ref<Dictionary> set = entry->dictionaryForKey(KeyStylesheet);
            if (!set)
                continue;
            if (const SetLevels levels = set.get() == ownSet ? levelsOfSet(set) : scanLevelsOfSet(*set);
                levels.any()) {
                begin = std::min(begin, levels.from + bias);
                end = std::max(end, levels.to + bias);
            }
        }
        if (begin <= end) {
            _effectiveBeginingLevelOfStyleSheet = begin;
            _effectiveEndLevelOfStyleSheet = end;
        }
    }

    // Ancestors' entries, nearest first.
    if (!familyTaken && inheritedList) {
        if (family->isEmpty())
            family = inheritedList; // nothing of its own: the parent's list as it is
        else
            family->addObjectsFromArray(*inheritedList);
    }
    if (familyShareable && !familyTaken) {
        if (ownSetEntryAlone)
            lastFamily = {ownSetHeld, inheritedList, level, family};
        else
            lastFamily = {};
    }
    _familyStyleSheets = family;

    // An item whose cascade is its own set and its parent's list: items given one rule by a
    // command on many share both, and the engine answers them from one compile.
    Ref<Dictionary> compiled;
    if (service && ownSetEntryAlone)
        compiled = service->compiledStylesheetForOwnSet(_familyStyleSheets, ownSetHeld, inheritedList,
            level, isAttributeItem(), columns);
    else if (service)
        compiled = service->compiledStylesheetForItem(_familyStyleSheets, level, isAttributeItem(), columns);
    if (!compiled)
        compiled = Dictionary::create();
    if (!compiled->isEmpty() && outline())
        outline()->noteFamilyStylesheetRules(this, hasFamilyRulesIn(compiled));
    return compiled;
}

bool StyledItem::applyStylesheetArrayWithColumns(Columns* columns)
{
    updateStylesheetArrayCacheWithColumns(columns);
    StylesheetService* service = StylesheetService::installed();
    return service && service->applyCompiledStylesheet(this);
}

void StyledItem::recursiveUpdateStylesheetArrayCacheWithColumns(Columns* columns, OutlineItem* stopItem)
{
    // Pre-order (item, attribute items, children): ancestors are always rebuilt before the
    // items that copy their cascade and look into their family caches.
    const TagSetHeld tags(outline());
    walkFamilies(stopItem, true, [&](OutlineItem* item, bool) {
        if (StyledItem* it = styled(item))
            it->updateStylesheetArrayCacheWithColumns(columns);
        return WalkStep::Continue;
    });
}

void StyledItem::recursiveFlushStylesheetArrayCacheWithItem(OutlineItem* stopItem)
{
    walkFamilies(stopItem, true, [&](OutlineItem* item, bool) {
        if (StyledItem* it = styled(item))
            it->flushStylesheetArrayCache();
        return WalkStep::Continue;
    });
}

void StyledItem::setPrevStylesheetArrayCache(const Ref<Dictionary>& cache)
{
    _prevStylesheetArrayCache = cache ? deepCopyByArchiving(cache) : nullptr;
}

Ref<Dictionary> StyledItem::stylesheetArrayCacheInAncestor() const
{
    OutlineItem* start = storedParentOrParent(this);
    if (!start)
        start = ownerOf(this);
    const int level = indentLevel();
    for (OutlineItem* it = start; it; it = storedParentOrParent(it)) {
        StyledItem* candidate = styled(it);
        if (candidate && candidate->_stylesheetArrayCacheForFamily
            && candidate->doesItemHaveStyleSheetAtLevel(level))
            return candidate->_stylesheetArrayCacheForFamily->dictionaryForKey(familyKey());
    }
    return {};
}

void StyledItem::configureWithDictionary(const Ref<Dictionary>& dictionary)
{
    OutlineItem::configureWithDictionary(dictionary);
    if (!dictionary)
        return;
    const Value cache = dictionary->objectForKey(KeyStyleSheetArrayCache);
    if (cache.isDictionary()) {
        // Taken as it is: a compiled stylesheet is never changed in place, and one shared by the
        // items made from a copy keeps its lookups made once instead of once per item.
        _stylesheetArrayCache = cache.toDictionary();
        itemRawDictionary()->removeObjectForKey(KeyStyleSheetArrayCache);
    }
}

Ref<Dictionary> StyledItem::textAttributesForField(const QString& field) const
{
    if (_stylesheetArrayCache && !field.isNull())
        if (Ref<Dictionary> formats = _stylesheetArrayCache->dictionaryForKey(field))
            if (Ref<Dictionary> font = formats->dictionaryForKey(KeyFont))
                if (Ref<Dictionary> attributes = font->dictionaryForKey(KeyValue))
                    return attributes;
    return model_defaults::defaultFontDict();
}

Ref<Dictionary> StyledItem::textAttributesForLabeling() const
{
    if (_stylesheetArrayCache)
        if (Ref<Dictionary> formats = _stylesheetArrayCache->dictionaryForKey(FieldLabel))
            if (Ref<Dictionary> font = formats->dictionaryForKey(KeyFont))
                if (Ref<Dictionary> attributes = font->dictionaryForKey(KeyValue))
                    return attributes;
    return textAttributesForField(FieldText);
}

QStringList StyledItem::namedStyles() const
{
    const AttributedString* text = tagText(this);
    return text ? text->string().split(QLatin1Char('\n')) : QStringList();
}

bool StyledItem::hasNamedStylesForMe() const
{
    // The document's tag set first: most documents have none, and each item's tag lies in its
    // block of entries, which a compile of every item of a large outline waited for.
    StylesheetService* service = StylesheetService::installed();
    if (!service || !documentHasTags(outline()))
        return false;
    const AttributedString* text = tagText(this);
    if (!text)
        return false;
    const Ref<Array> tagSet = documentTagSet(outline());
    for (const QString& name : text->string().split(QLatin1Char('\n'))) {
        Ref<Array> documents = service->stylesheetDocumentsForNameInTagSet(name, tagSet);
        if (documents && !documents->isEmpty())
            return true;
    }
    return false;
}

bool StyledItem::hasCheckbox() const
{
    if (isAttributeItem())
        return false;
    // Asked of every row laid out and of every child of a parent whose cell is made.
    RowFlags kept;
    if (keptRowFlags(kept))
        return kept.checkbox;
    return objectForKeyDirectly(KeyCheckbox, FieldItem).toBool();
}

void StyledItem::setHasCheckbox(bool value)
{
    if (isAttributeItem() || hasCheckbox() == value)
        return;
    setObject(Value(value), KeyCheckbox, FieldItem);
}

bool StyledItem::isFiltered() const
{
    // Asked of every item a filter reaches, before and after its rule is applied, and of every
    // row the refresh after it walks: the kept flag answers without scanning the entries.
    if (RowFlags kept; keptRowFlags(kept))
        return kept.filtered;
    return boolForKey(KeyFiltered, FieldItem);
}

void StyledItem::setFiltered(bool value)
{
    setBool(value, KeyFiltered, FieldItem);
}

void StyledItem::setBookmark(bool value)
{
    if (boolForKey(KeyBookmark, FieldItem) == value)
        return;
    setBool(value, KeyBookmark, FieldItem);
}

bool StyledItem::noChildren()
{
    Ref<Dictionary> formats
        = _stylesheetArrayCache ? _stylesheetArrayCache->dictionaryForKey(FieldItem) : nullptr;
    if (!formats || !formats->containsKey(QStringLiteral("no-children")))
        _noChildren = false;
    return _noChildren;
}

void StyledItem::setChild(OutlineItem* item)
{
    const bool hadChild = child() != nullptr;
    OutlineItem::setChild(item);
    // A "+"/"-" label shows whether there are children: redraw it when that changes.
    if (_labelType == 7 && hadChild != (child() != nullptr) && outline())
        outline()->addChangedItems({this});
}

} // namespace ziv
