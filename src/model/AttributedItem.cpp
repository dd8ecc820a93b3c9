#include "model/AttributedItem.h"
#include "model/HeadSums.h"

#include "model/Document.h"

#include "model/Columns.h"
#include "model/ModelDefaults.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StylesheetService.h"
#include "platform/formats/CalendarFormat.h"
#include "platform/services/ParallelWork.h"
#include "platform/text/AttributedString.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Strings.h"
#include "toolbox/Utilities.h"

#include <QMutex>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace ziv {

namespace {

Columns* documentColumnsOf(Outline* outline)
{
    Document* document = outline ? outline->document() : nullptr;
    return document ? &document->columns() : nullptr;
}

AttributedItem* asAttributed(OutlineItem* item)
{
    return item ? item->asAttributedItem() : nullptr;
}

} // namespace

AttributedItem::AttributedItem() = default;

std::vector<AttributedItem*> AttributedItem::members() const
{
    std::vector<AttributedItem*> result;
    for (CloneItem* member : cloneItems())
        if (AttributedItem* item = asAttributed(member))
            result.push_back(item);
    return result;
}

const CloneItem* AttributedItem::cloneRoot() const
{
    if (isCloned())
        return this;
    for (OutlineItem* it = parentStored(); it; it = it->parentStored())
        if (auto* clone = dynamic_cast<CloneItem*>(it); clone && clone->isCloned())
            return clone;
    return nullptr;
}

bool AttributedItem::sharesSetting(const QString& key) const
{
    if (!isClone())
        return false;
    const CloneItem* root = cloneRoot();
    if (!root)
        return true;
    const Value setting = root->objectForKeyDirectly(key, FieldItem);
    return setting.isNil() || setting.toBool();
}

void AttributedItem::setInvisible(bool value)
{
    if (boolForKey(KeyInvisible, FieldItem) != value)
        setBool(value, KeyInvisible, FieldItem);
}

void AttributedItem::setChecked(bool value)
{
    if (boolForKey(KeyCheck, FieldItem) == value)
        return;
    setBool(value, KeyCheck, FieldItem);
    if (!cloneCheckedState())
        return;
    for (AttributedItem* member : members())
        if (member != this && member->cloneCheckedState() && member->boolForKey(KeyCheck, FieldItem) != value)
            member->setBool(value, KeyCheck, FieldItem);
}

bool AttributedItem::cloneCheckedState() const
{
    return sharesSetting(KeyCloneCheck);
}

void AttributedItem::setCloneCheckedState(bool value)
{
    if (value == cloneCheckedState())
        return;
    setBool(value, KeyCloneCheck, FieldItem);
    if (!value)
        return;
    for (AttributedItem* member : members())
        if (member != this && member->cloneCheckedState()) {
            setBool(member->boolForKey(KeyCheck, FieldItem), KeyCheck, FieldItem);
            break;
        }
}

void AttributedItem::setLock(bool value)
{
    if (boolForKey(KeyLock, FieldItem) == value)
        return;
    if (!isClone()) {
        setBool(value, KeyLock, FieldItem);
        return;
    }
    std::vector<AttributedItem*> group = members();
    if (std::find(group.begin(), group.end(), this) == group.end())
        group.push_back(this);
    for (AttributedItem* member : group)
        member->setBool(value, KeyLock, FieldItem);
}

int AttributedItem::labelNumber()
{
    const Value old = objectForKeyDirectly(KeyOldLabel, FieldItem);
    if (!old.isNil()) {
        setObject(old, KeyColorLabel, FieldItem);
        setObject(Value(), KeyOldLabel, FieldItem);
    }
    return objectForKeyDirectly(KeyColorLabel, FieldItem).toInt();
}

void AttributedItem::setLabelNumber(int number)
{
    if (number < 0 || number > 7 || number == labelNumber())
        return;
    setObject(Value(number), KeyColorLabel, FieldItem);
}

void AttributedItem::setModifiedDate(const QDateTime& date)
{
    const Value value = Value::date(date);
    setObject(value, KeyValue, ColumnModificationDate);
    for (AttributedItem* member : members())
        if (member != this)
            member->setObject(value, KeyValue, ColumnModificationDate);
}

void AttributedItem::setCreatedDate(const QDateTime& date)
{
    const Value value = Value::date(date);
    setObject(value, KeyValue, ColumnCreationDate);
    setObject(value, KeyValue, ColumnModificationDate);
    setObject(Value::unsignedInteger(randomIdWithObject(this, std::rand())), KeyUniqueId, FieldItem);
}

bool AttributedItem::cloneStylesheets() const
{
    return sharesSetting(KeyCloneStylesheets);
}

void AttributedItem::setCloneStylesheet(bool value)
{
    if (value == cloneStylesheets())
        return;
    setBool(value, KeyCloneStylesheets, FieldItem);
    if (!value)
        return;
    StylesheetService* service = StylesheetService::installed();
    if (!service)
        return;
    Columns* columns = documentColumnsOf(outline());
    for (AttributedItem* member : members())
        if (member != this && member->cloneStylesheets()) {
            service->setStylesheets(
                service->stylesheetsForItem(member, columns ? columns->columnsDictionary() : nullptr, false),
                this);
            break;
        }
}

void AttributedItem::setFieldStylesheet(const Ref<Array>& rules, const QString& field)
{
    if (field.isNull())
        return;
    setObjectDirectly(rules, KeyStylesheet, field);
    if (!cloneStylesheets())
        return;
    for (AttributedItem* member : members())
        if (member != this && member->cloneStylesheets())
            member->setObjectDirectly(rules, KeyStylesheet, field);
}

void AttributedItem::setSelectedRanges(const Ref<Array>& ranges, const QString& field)
{
    if (field.isNull())
        return;
    setObject(
        ranges && !ranges->isEmpty() ? Value(ranges->mutableCopy()) : Value(), KeySelectedRanges, field);
}

Ref<Array> AttributedItem::selectedRangesForIdentifier(const QString& field) const
{
    Ref<Array> ranges = field.isNull() ? nullptr : objectForKeyDirectly(KeySelectedRanges, field).toArray();
    return ranges ? ranges : Array::create();
}

bool AttributedItem::boolForKey(const QString& key, const QString& field) const
{
    const Value stored = objectForKey(key, field);
    if (!stored.isNil())
        return stored.toBool();
    if (key == KeyHyphenation && !field.isNull())
        return model_defaults::copiedDefaults()->boolForKey(QStringLiteral("global.allowHyphenation"));
    return false;
}

// Statistics.

namespace {

// The keys kept in the table, by their place in it.
enum StatisticPlace {
    CharacterCountAt,
    WordCountAt,
    FamilyCharacterCountAt,
    FamilyWordCountAt,
    FamilyItemCountAt,
    InvisibleItemCountAt,
    PageBreakCountAt,
    CheckboxCountAt,
    CheckCountAt
};

int statisticIndex(const QString& key)
{
    static const QString* const keys[] = {&StatCharacterCount, &StatWordCount, &StatFamilyCharacterCount,
        &StatFamilyWordCount, &StatFamilyItemCount, &StatInvisibleItemCount, &StatPageBreakCount,
        &StatCheckboxCount, &StatCheckCount};
    for (int i = 0; i < int(std::size(keys)); ++i)
        if (key.constData() == keys[i]->constData() && key.size() == keys[i]->size())
            return i;
    for (int i = 0; i < int(std::size(keys)); ++i)
        if (key == *keys[i])
            return i;
    return -1;
}

bool isTableNumber(const Value& value)
{
    return value.type() == Value::Type::Integer && value.numberKind() == NumberKind::Int32;
}

// The fields that have statistics, numbered for the packed tables of every item. Names are only
// added (under the lock) and never move, so readers need no lock below the published count.
struct StatisticsFields {
    static constexpr int Capacity = 1024;
    QMutex lock;
    std::atomic<int> count {0};
    QString names[Capacity];
};

StatisticsFields& statisticsFields()
{
    static StatisticsFields* fields = new StatisticsFields; // lives for the whole run
    return *fields;
}

// The field's number, -1 when it has none (and `add` is false, or the table is full).
int statisticsFieldNumber(const QString& field, bool add)
{
    StatisticsFields& fields = statisticsFields();
    int count = fields.count.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (fields.names[i].constData() == field.constData() && fields.names[i].size() == field.size())
            return i;
    for (int i = 0; i < count; ++i)
        if (fields.names[i] == field)
            return i;
    if (!add)
        return -1;
    QMutexLocker locker(&fields.lock);
    count = fields.count.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        if (fields.names[i] == field)
            return i;
    if (count >= StatisticsFields::Capacity)
        return -1;
    fields.names[count] = field;
    fields.count.store(count + 1, std::memory_order_release);
    return count;
}

constexpr int StatisticsPresentBits = 16;
// Room for what a plain item stores: its own five non-zero counts and the text's four, each run
// behind its header.
constexpr size_t FirstTableCells = 11;

int presentMask(std::int32_t header)
{
    return header & ((1 << StatisticsPresentBits) - 1);
}

// The number of keys present below a bit. std::popcount becomes a library call where the target
// has no population-count instruction, and the table is read a dozen times per item and pass.
int keysBefore(int present, int index)
{
    unsigned v = unsigned(present & ((1 << index) - 1));
    v = v - ((v >> 1) & 0x5555u);
    v = (v & 0x3333u) + ((v >> 2) & 0x3333u);
    v = (v + (v >> 4)) & 0x0f0fu;
    return int((v + (v >> 8)) & 0x1fu);
}

// Writes one count into its field's record of the packed table, making the record when it has
// none (an absent count reads as 0, so a 0 makes nothing: most counts of most items are 0).
// Leaves the record found, so that further counts of the field go into it.
template <class Table, class Record>
void writeStatisticsCell(Table& table, Record& record, int fieldNumber, int index, int value)
{
    if (!record.found) {
        if (value == 0)
            return;
        if (table.empty())
            table.reserve(FirstTableCells);
        record.header = table.size();
        table.insert(record.header, std::int32_t(std::uint32_t(fieldNumber) << StatisticsPresentBits));
        record.found = true;
    }
    const int present = presentMask(table[record.header]);
    if (!(present & (1 << index)) && value == 0)
        return;
    const size_t at = record.header + 1 + size_t(keysBefore(present, index));
    if (present & (1 << index)) {
        // A count recounted alike leaves a shared table shared.
        if (table[at] != value)
            table.cell(at) = value;
    } else {
        table.insert(at, value);
        table.cell(record.header) |= std::int32_t(1 << index);
    }
}

int keysIn(int present)
{
    return keysBefore(present, StatisticsPresentBits);
}

int fieldNumberOf(std::int32_t header)
{
    return int(std::uint32_t(header) >> StatisticsPresentBits);
}

} // namespace

void AttributedItem::StatisticsCells::makeOwn(size_t n)
{
    const size_t used = size();
    n = std::max(n, used);
    auto* block = new std::int32_t[1 + n];
    block[0] = header(used, n);
    if (_block)
        std::copy(_block + 1, _block + 1 + used, block + 1);
    if (!isShared())
        delete[] _block;
    _block = block;
}

void AttributedItem::StatisticsCells::reserve(size_t n)
{
    n = std::min<size_t>(n, 0xffff);
    if (n <= capacity())
        return;
    makeOwn(n);
}

void AttributedItem::StatisticsCells::shrinkToFit()
{
    const size_t used = size();
    if (!_block || isShared() || capacity() == used)
        return;
    if (used == 0) {
        delete[] _block;
        _block = nullptr;
        return;
    }
    makeOwn(used);
}

namespace {

// The tables that alike items share, for the life of the process: only small ones, and at most a
// bounded number of them, so that what is never given back stays a few megabytes however many
// outlines are opened. Kept in shards by hash, as many workers share tables at once.
class SharedStatisticsTables {
public:
    static SharedStatisticsTables& instance()
    {
        static SharedStatisticsTables* const tables = new SharedStatisticsTables; // never freed
        return *tables;
    }

    // The shared table of the given cells, or nullptr when it is not kept. A table not yet kept is
    // kept only when `mayKeep`.
    const std::int32_t* find(const std::int32_t* cells, size_t count, bool mayKeep = true)
    {
        if (count == 0 || count > MostCells)
            return nullptr;
        const size_t hash = hashOf(cells, count);
        // A million items mostly hold a few tables: each worker remembers the tables it met last,
        // which are never freed, and spares the lock and the set for them.
        thread_local const std::int32_t* met[MetPerThread] = {};
        const std::int32_t*& last = met[(hash >> 7) % MetPerThread];
        if (last && size_t(last[0]) == count && std::equal(cells, cells + count, last + 1))
            return last;
        Shard& shard = _shards[hash % ShardCount];
        std::lock_guard<std::mutex> hold(shard.lock);
        const Key wanted {cells, count, hash};
        if (auto found = shard.tables.find(wanted); found != shard.tables.end())
            return last = found->cells - 1;
        if (!mayKeep || shard.tables.size() >= MostTablesPerShard)
            return nullptr;
        // Its header has no room: the mark of a shared table.
        auto* kept = new std::int32_t[1 + count];
        kept[0] = std::int32_t(count);
        std::copy(cells, cells + count, kept + 1);
        shard.tables.insert(Key {kept + 1, count, hash});
        return last = kept;
    }

private:
    static constexpr size_t MostCells = 32;
    static constexpr size_t MetPerThread = 64;
    static constexpr size_t ShardCount = 64;
    static constexpr size_t MostTablesPerShard = 1024;
    struct Key {
        const std::int32_t* cells;
        size_t count;
        size_t hash;
        bool operator==(const Key& other) const
        {
            return count == other.count && std::equal(cells, cells + count, other.cells);
        }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return key.hash; }
    };
    struct alignas(64) Shard {
        std::mutex lock;
        std::unordered_set<Key, KeyHash> tables;
    };
public:
    static size_t hashOf(const std::int32_t* cells, size_t count)
    {
        std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ count;
        for (size_t i = 0; i < count; ++i)
            hash = (hash ^ std::uint32_t(cells[i])) * 0x100000001B3ull;
        return size_t(hash ^ (hash >> 29));
    }

private:
    Shard _shards[ShardCount];
};

} // namespace

void AttributedItem::StatisticsCells::shrinkToFitSharingAlike()
{
    if (!_block || isShared())
        return;
    // Looked up before shrinking: a table shared is never copied to its own size first.
    if (const std::int32_t* shared = SharedStatisticsTables::instance().find(_block + 1, size())) {
        delete[] _block;
        _block = const_cast<std::int32_t*>(shared); // written only after makeOwn copies it
        return;
    }
    shrinkToFit();
}

void AttributedItem::StatisticsCells::adopt(const std::int32_t* cells, size_t count, const std::int32_t* shared)
{
    if (shared) {
        if (!isShared())
            delete[] _block;
        _block = const_cast<std::int32_t*>(shared); // written only after makeOwn copies it
        return;
    }
    if (count == 0) {
        if (!isShared())
            delete[] _block;
        _block = nullptr;
        return;
    }
    if (!_block || isShared() || capacity() != count) {
        auto* block = new std::int32_t[1 + count];
        if (!isShared())
            delete[] _block;
        _block = block;
    }
    std::copy(cells, cells + count, _block + 1);
    _block[0] = header(count, count);
}

void AttributedItem::StatisticsCells::insert(size_t at, std::int32_t value)
{
    const size_t used = size();
    // Room for the usual counts of a text field and the item at once (the block is then as large
    // as after growing from four cells), so that a table is not copied cell by cell as it fills.
    if (used == capacity() || isShared())
        reserve(std::max<size_t>(11, used + used / 2 + 1));
    std::copy_backward(_block + 1 + at, _block + 1 + used, _block + 2 + used);
    _block[1 + at] = value;
    _block[0] = header(used + 1, capacity());
}

void AttributedItem::StatisticsCells::erase(size_t at)
{
    const size_t used = size();
    if (isShared())
        makeOwn(used);
    std::copy(_block + 2 + at, _block + 1 + used, _block + 1 + at);
    _block[0] = header(used - 1, capacity());
}

AttributedItem::StatisticsRecord AttributedItem::findStatisticsRecord(int fieldNumber) const
{
    size_t at = 0;
    while (at < _statistics.size()) {
        const std::int32_t header = _statistics[at];
        if (fieldNumberOf(header) == fieldNumber)
            return {at, true};
        at += 1 + size_t(keysIn(presentMask(header)));
    }
    return {at, false};
}

Ref<Dictionary> AttributedItem::statisticsForReading(const QString& key, const QString& field) const
{
    if (key.isNull() || field.isNull() || !statisticsDictionary())
        return {};
    const Value entry = statisticsDictionary()->objectForKey(field);
    if (entry.isNil())
        return {};
    if (!entry.isDictionary()) {
        ADVANCED_LOG("*** get: field dictionary is %@.\t[%@ : %@]", entry.description(), key, field);
        return {};
    }
    return entry.toDictionary();
}

void AttributedItem::countStatisticsLeftForLater() const
{
    if (Outline* owner = outline())
        owner->countStatisticsLeftForLater();
}

Value AttributedItem::statisticsObjectForKey(const QString& key, const QString& field) const
{
    // Drawing a collapsed row asks whether its family holds a page break: with none in the tree
    // the count would keep no such number, so the answer needs no count.
    if (key == StatPageBreakCount)
        if (const Outline* owner = outline();
            owner && owner->hasStatisticsLeftForLater() && !owner->hadPageBreaksWhenLeft())
            return {};
    countStatisticsLeftForLater();
    if (key.isNull() || field.isNull())
        return {};
    return statisticAt(statisticIndex(key), key, field);
}

Value AttributedItem::statisticAt(int index, const QString& key, const QString& field) const
{
    if (index >= 0 && !_statistics.empty()) {
        const int number = statisticsFieldNumber(field, false);
        const StatisticsRecord record = number >= 0 ? findStatisticsRecord(number) : StatisticsRecord();
        if (record.found) {
            const int present = presentMask(_statistics[record.header]);
            if (present & (1 << index))
                return Value(_statistics[record.header + 1 + size_t(keysBefore(present, index))]);
        }
    }
    Ref<Dictionary> statistics = statisticsForReading(key, field);
    return statistics ? statistics->objectForKey(key) : Value();
}

void AttributedItem::setStatisticsObject(const Value& number, const QString& key, const QString& field)
{
    countStatisticsLeftForLater();
    if (key.isNull() || field.isNull())
        return;
    setStatisticAt(statisticIndex(key), number, key, field);
}

void AttributedItem::setStatisticAt(int index, const Value& number, const QString& key, const QString& field)
{
    const int fieldNumber = index >= 0 ? statisticsFieldNumber(field, isTableNumber(number)) : -1;
    if (fieldNumber < 0 && isTableNumber(number))
        index = -1; // no room for the field in the table: kept in the dictionary
    if (index >= 0) {
        StatisticsRecord record = fieldNumber >= 0 && !_statistics.empty() ? findStatisticsRecord(fieldNumber)
                                                                           : StatisticsRecord();
        if (isTableNumber(number)) {
            const int value = std::int32_t(number.toInt64());
            const int present = record.found ? presentMask(_statistics[record.header]) : 0;
            const size_t at = record.header + 1 + size_t(keysBefore(present, index));
            if (present & (1 << index)) {
                if (_statistics[at] != value)
                    _statistics.cell(at) = value;
            } else if (value != 0) { // an absent count reads as 0 (see setTableValue)
                if (!record.found) {
                    if (_statistics.empty())
                        _statistics.reserve(FirstTableCells);
                    record.header = _statistics.size();
                    _statistics.insert(
                        record.header, std::int32_t(std::uint32_t(fieldNumber) << StatisticsPresentBits));
                }
                _statistics.insert(record.header + 1 + size_t(keysBefore(present, index)), value);
                _statistics.cell(record.header) |= std::int32_t(1 << index);
            }
            if (!statisticsDictionary())
                return;
        } else if (record.found) {
            const int present = presentMask(_statistics[record.header]);
            if (present & (1 << index)) {
                const size_t at = record.header + 1 + size_t(keysBefore(present, index));
                _statistics.erase(at);
                _statistics.cell(record.header) &= ~std::int32_t(1 << index);
                if (!presentMask(_statistics[record.header]))
                    _statistics.erase(record.header);
            }
        }
        if (!statisticsDictionary() && number.isNil())
            return; // nothing else is kept for the key
    }

    const Value entry = statisticsDictionary() ? statisticsDictionary()->objectForKey(field) : Value();
    Ref<Dictionary> statistics;
    if (entry.isNil()) {
        if (number.isNil() || (index >= 0 && isTableNumber(number)))
            return;
    } else if (!entry.isDictionary()) {
        ADVANCED_LOG("*** set: field dictionary is %@.\t[%@ : %@]", entry.description(), key, field);
    } else {
        statistics = entry.toDictionary();
    }
    if (!statistics) {
        statistics = Dictionary::create();
        Ref<Dictionary>& all = rareMembers().statisticsDictionary;
        if (!all)
            all = Dictionary::create();
        all->setObject(statistics, field);
    }
    // A key kept in the table has no entry here; other values are stored as given.
    if (number.isNil() || (index >= 0 && isTableNumber(number))) {
        statistics->removeObjectForKey(key);
        if (statistics->isEmpty())
            statisticsDictionary()->removeObjectForKey(field);
    } else {
        statistics->setObject(number, key);
    }
}

void AttributedItem::setNumber(int number, const QString& key, const QString& field)
{
    countStatisticsLeftForLater();
    setStatisticsObject(Value(number), key, field);
    for (AttributedItem* member : members())
        if (member != this)
            member->setStatisticsObject(Value(number), key, field);
}

namespace {

const QStringList& fixedTextualFieldNames()
{
    static const QStringList names {FieldText, FieldComment, FieldSpeakersNote};
    return names;
}

QStringList userColumnIdentifiers(Columns* columns)
{
    QStringList identifiers;
    if (columns)
        for (const QString& identifier : columns->identifiers())
            if (identifier.size() > 7 && identifier.startsWith(QLatin1String("column_")))
                identifiers.append(identifier);
    return identifiers;
}

bool countsCharactersIgnoringSpaces()
{
    return model_defaults::copiedDefaults()->boolForKey(
        QStringLiteral("global.countCharactersInStringIgnoringSpaces"));
}

// The characters and words of a field's value: a text kept as a plain string is shown as text,
// so it is counted as the same text formatted would be.
struct TextCounts {
    int characters = 0;
    int words = 0;
};

TextCounts countsOfText(const Value& value, bool ignoringSpaces)
{
    const QString* string = nullptr;
    QString plain;
    if (const auto* text = dynamic_cast<const AttributedString*>(value.toObjectPointer()))
        string = &text->string();
    else if (value.isString()) {
        plain = value.toString();
        string = &plain;
    }
    if (!string)
        return {};
    return {ignoringSpaces ? int(countCharactersInStringIgnoringSpaces(*string)) : int(string->length()),
        int(countWordsInString(*string))};
}

} // namespace

QStringList AttributedItem::editableTextualFieldNames()
{
    return textualFieldNamesAmong(userColumnIdentifiers(documentColumnsOf(outline())));
}

QStringList AttributedItem::textualFieldNamesAmong(const QStringList& userColumns)
{
    if (userColumns.isEmpty())
        return fixedTextualFieldNames();
    QStringList names = fixedTextualFieldNames();
    auto& fieldType = ModelHooks::fieldTypeForItem();
    for (const QString& identifier : userColumns)
        if ((fieldType ? fieldType(this, identifier) : QStringLiteral("text")) == QLatin1String("text"))
            names.append(identifier);
    return names;
}

void AttributedItem::updateStatistics()
{
    countStatisticsLeftForLater();
    updateStatisticsOfFields(editableTextualFieldNames(), countsCharactersIgnoringSpaces());
}

bool AttributedItem::tableValue(int fieldNumber, int index, int& value) const
{
    if (_statistics.empty() || fieldNumber < 0)
        return false;
    const StatisticsRecord record = findStatisticsRecord(fieldNumber);
    if (!record.found)
        return false;
    const int present = presentMask(_statistics[record.header]);
    if (!(present & (1 << index)))
        return false;
    value = _statistics[record.header + 1 + size_t(keysBefore(present, index))];
    return true;
}

void AttributedItem::setTableValue(int fieldNumber, int index, int value)
{
    StatisticsRecord record = !_statistics.empty() ? findStatisticsRecord(fieldNumber) : StatisticsRecord();
    writeStatisticsCell(_statistics, record, fieldNumber, index, value);
}

void AttributedItem::updateStatisticsOfFields(const QStringList& fields, bool ignoringSpaces)
{
    const int itemNumber = statisticsFieldNumber(FieldItem, true);
    if (!statisticsDictionary() && itemNumber >= 0) {
        // Every count is a whole number kept in the table: read and written there directly,
        // with the same outcome as the general path below (which a field without room for its
        // number in the table takes).
        // Each field's record is found once for all its counts (a search of the table per count
        // cost most of a recount): a count written inside a record moves only the records after
        // it, and a record made for a field comes last.
        struct Place {
            int number;
            StatisticsRecord record;
        };
        auto placeOf = [this](int number) {
            return Place {number, _statistics.empty() ? StatisticsRecord() : findStatisticsRecord(number)};
        };
        auto read = [this](const Place& place, int index, int& value) {
            if (!place.record.found)
                return false;
            const int present = presentMask(_statistics[place.record.header]);
            if (!(present & (1 << index)))
                return false;
            value = _statistics[place.record.header + 1 + size_t(keysBefore(present, index))];
            return true;
        };
        auto write = [this](Place& place, int index, int value) {
            writeStatisticsCell(_statistics, place.record, place.number, index, value);
        };
        int characters = 0, words = 0;
        bool direct = true;
        for (const QString& field : fields) {
            const int number = statisticsFieldNumber(field, true);
            if (number < 0) {
                direct = false;
                break;
            }
            Place place = placeOf(number);
            int count = 0, wordCount = 0;
            const bool hasCount = read(place, CharacterCountAt, count);
            const bool hasWords = read(place, WordCountAt, wordCount);
            // Only read when a count is still to be made.
            const TextCounts counts = hasCount && hasWords
                ? TextCounts()
                : countsOfText(objectForKeyDirectly(KeyValue, field), ignoringSpaces);
            if (!hasCount) {
                count = counts.characters;
                write(place, CharacterCountAt, count);
            }
            write(place, FamilyCharacterCountAt, count);
            if (!hasWords) {
                wordCount = counts.words;
                write(place, WordCountAt, wordCount);
            }
            write(place, FamilyWordCountAt, wordCount);
            characters += count;
            words += wordCount;
        }
        if (direct) {
            const bool checkbox = hasCheckbox();
            const bool invisible = boolForKey(KeyInvisible, FieldItem);
            const bool pageBreak = boolForKey(KeyPageBreak, FieldItem);
            const bool checked = checkbox && boolForKey(KeyCheck, FieldItem);
            Place item = placeOf(itemNumber);
            write(item, CharacterCountAt, characters);
            write(item, FamilyCharacterCountAt, characters);
            write(item, WordCountAt, words);
            write(item, FamilyWordCountAt, words);
            write(item, FamilyItemCountAt, 1);
            write(item, InvisibleItemCountAt, invisible ? 1 : 0);
            write(item, PageBreakCountAt, pageBreak ? 1 : 0);
            write(item, CheckboxCountAt, checkbox ? 1 : 0);
            write(item, CheckCountAt, checked ? 1 : 0);
            return;
        }
    }
    int characters = 0, words = 0;
    for (const QString& field : fields) {
        Value count = statisticAt(CharacterCountAt, StatCharacterCount, field);
        Value wordCount = statisticAt(WordCountAt, StatWordCount, field);
        const TextCounts counts = count.isNil() || wordCount.isNil()
            ? countsOfText(objectForKeyDirectly(KeyValue, field), ignoringSpaces)
            : TextCounts();
        if (count.isNil()) {
            count = Value(counts.characters);
            setStatisticAt(CharacterCountAt, count, StatCharacterCount, field);
        }
        setStatisticAt(FamilyCharacterCountAt, count, StatFamilyCharacterCount, field);
        if (wordCount.isNil()) {
            wordCount = Value(counts.words);
            setStatisticAt(WordCountAt, wordCount, StatWordCount, field);
        }
        setStatisticAt(FamilyWordCountAt, wordCount, StatFamilyWordCount, field);
        characters += count.toInt();
        words += wordCount.toInt();
    }
    const bool checkbox = hasCheckbox();
    setStatisticAt(CharacterCountAt, Value(characters), StatCharacterCount, FieldItem);
    setStatisticAt(FamilyCharacterCountAt, Value(characters), StatFamilyCharacterCount, FieldItem);
    setStatisticAt(WordCountAt, Value(words), StatWordCount, FieldItem);
    setStatisticAt(FamilyWordCountAt, Value(words), StatFamilyWordCount, FieldItem);
    setStatisticAt(FamilyItemCountAt, Value(1), StatFamilyItemCount, FieldItem);
    setStatisticAt(InvisibleItemCountAt, Value(boolForKey(KeyInvisible, FieldItem) ? 1 : 0),
        StatInvisibleItemCount, FieldItem);
    setStatisticAt(
        PageBreakCountAt, Value(boolForKey(KeyPageBreak, FieldItem) ? 1 : 0), StatPageBreakCount, FieldItem);
    setStatisticAt(CheckboxCountAt, Value(checkbox ? 1 : 0), StatCheckboxCount, FieldItem);
    setStatisticAt(
        CheckCountAt, Value(checkbox && boolForKey(KeyCheck, FieldItem) ? 1 : 0), StatCheckCount, FieldItem);
}

void AttributedItem::addStatisticsToItem(AttributedItem* item)
{
    countStatisticsLeftForLater();
    if (item)
        item->countStatisticsLeftForLater();
    addStatisticsOfFieldsToItem(item, editableTextualFieldNames());
}

void AttributedItem::addStatisticsOfFieldsToItem(AttributedItem* item, const QStringList& fields)
{
    if (!item)
        return;
    if (!statisticsDictionary() && !item->statisticsDictionary() && item != this) {
        // Both keep only table numbers: the sums are made in the tables directly.
        // Only when every field has its number in the table, so that nothing is added twice.
        const int itemNumber = statisticsFieldNumber(FieldItem, true);
        bool direct = itemNumber >= 0;
        QVarLengthArray<int, 8> fieldNumbers;
        for (const QString& field : fields) {
            fieldNumbers.push_back(statisticsFieldNumber(field, true));
            direct = direct && fieldNumbers.back() >= 0;
        }
        if (direct) {
            // One walk over this item's records: each family count it holds is added where the
            // parent keeps it; a count it lacks is 0 and changes nothing.
            constexpr int fieldPlaces = (1 << FamilyCharacterCountAt) | (1 << FamilyWordCountAt);
            constexpr int itemPlaces = fieldPlaces | (1 << FamilyItemCountAt) | (1 << InvisibleItemCountAt)
                | (1 << PageBreakCountAt) | (1 << CheckCountAt) | (1 << CheckboxCountAt);
            for (size_t at = 0; at < _statistics.size();) {
                const std::int32_t header = _statistics[at];
                const int present = presentMask(header);
                const int number = fieldNumberOf(header);
                int wanted = 0;
                if (number == itemNumber)
                    wanted = itemPlaces;
                else if (std::find(fieldNumbers.begin(), fieldNumbers.end(), number) != fieldNumbers.end())
                    wanted = fieldPlaces;
                for (int bits = present & wanted; bits; bits &= bits - 1) {
                    const int index = std::countr_zero(unsigned(bits));
                    int theirs = 0;
                    item->tableValue(number, index, theirs);
                    item->setTableValue(number, index, theirs + _statistics[at + 1 + size_t(keysBefore(present, index))]);
                }
                at += 1 + size_t(keysIn(present));
            }
            return;
        }
    }
    auto add = [&](int index, const QString& key, const QString& field) {
        const int sum = item->statisticAt(index, key, field).toInt() + statisticAt(index, key, field).toInt();
        item->setStatisticAt(index, Value(sum), key, field);
    };
    for (const QString& field : fields) {
        add(FamilyCharacterCountAt, StatFamilyCharacterCount, field);
        add(FamilyWordCountAt, StatFamilyWordCount, field);
    }
    add(FamilyCharacterCountAt, StatFamilyCharacterCount, FieldItem);
    add(FamilyWordCountAt, StatFamilyWordCount, FieldItem);
    add(FamilyItemCountAt, StatFamilyItemCount, FieldItem);
    add(InvisibleItemCountAt, StatInvisibleItemCount, FieldItem);
    add(PageBreakCountAt, StatPageBreakCount, FieldItem);
    add(CheckCountAt, StatCheckCount, FieldItem);
    add(CheckboxCountAt, StatCheckboxCount, FieldItem);
}

void AttributedItem::updateStatisticsForFamily()
{
    countStatisticsLeftForLater();
    // The document's columns are read once for the family, not once per child: a parent of tens
    // of thousands of children is recounted whenever one of them changes.
    const QStringList userColumns = userColumnIdentifiers(documentColumnsOf(outline()));
    const QStringList fields = textualFieldNamesAmong(userColumns);
    updateStatisticsOfFields(fields, countsCharactersIgnoringSpaces());
    for (OutlineItem* it = child(); it; it = it->lower())
        if (AttributedItem* childItem = asAttributed(it))
            childItem->addStatisticsOfFieldsToItem(
                this, userColumns.isEmpty() ? fixedTextualFieldNames() : childItem->textualFieldNamesAmong(userColumns));
}

namespace {

// Where each number of FamilyCounts is kept: the item's family counts, then two per fixed field.
constexpr StatisticPlace ItemFamilyPlaces[] = {FamilyCharacterCountAt, FamilyWordCountAt, FamilyItemCountAt,
    InvisibleItemCountAt, PageBreakCountAt, CheckCountAt, CheckboxCountAt};
constexpr size_t ItemFamilyCount = std::size(ItemFamilyPlaces);
constexpr size_t FlagPlacesFrom = 3; // invisible, page break, check, checkbox

} // namespace

std::optional<AttributedItem::FamilyCounts> AttributedItem::tableFamilyCounts()
{
    countStatisticsLeftForLater();
    if (statisticsDictionary() || !userColumnIdentifiers(documentColumnsOf(outline())).isEmpty())
        return std::nullopt;
    FamilyCounts counts {};
    const int itemNumber = statisticsFieldNumber(FieldItem, true);
    if (itemNumber < 0)
        return std::nullopt;
    for (size_t i = 0; i < ItemFamilyCount; ++i)
        tableValue(itemNumber, ItemFamilyPlaces[i], counts[i]);
    const QStringList& fields = fixedTextualFieldNames();
    for (qsizetype f = 0; f < fields.size(); ++f) {
        const int number = statisticsFieldNumber(fields[f], true);
        if (number < 0)
            return std::nullopt;
        tableValue(number, FamilyCharacterCountAt, counts[ItemFamilyCount + 2 * size_t(f)]);
        tableValue(number, FamilyWordCountAt, counts[ItemFamilyCount + 2 * size_t(f) + 1]);
    }
    return counts;
}

AttributedItem::FamilyCounts AttributedItem::ownFlagCounts() const
{
    FamilyCounts counts {};
    const bool checkbox = hasCheckbox();
    counts[FlagPlacesFrom] = boolForKey(KeyInvisible, FieldItem) ? 1 : 0;
    counts[FlagPlacesFrom + 1] = boolForKey(KeyPageBreak, FieldItem) ? 1 : 0;
    counts[FlagPlacesFrom + 2] = checkbox && boolForKey(KeyCheck, FieldItem) ? 1 : 0;
    counts[FlagPlacesFrom + 3] = checkbox ? 1 : 0;
    return counts;
}

std::optional<AttributedItem::FamilyCounts> AttributedItem::updateStatisticsForFamilyWithChange(
    const FamilyCounts& familyBefore, const FamilyCounts& ownFlagsBefore, const FamilyCounts& childChange)
{
    countStatisticsLeftForLater();
    if (!tableFamilyCounts())
        return std::nullopt;
    // The own counts are taken again; they leave the family places holding the own part alone.
    // The texts' counts are the same before and after (only a child changed); the flags may have
    // followed the children (the parent check rule).
    updateStatisticsOfFields(fixedTextualFieldNames(), countsCharactersIgnoringSpaces());
    const std::optional<FamilyCounts> own = tableFamilyCounts();
    if (!own)
        return std::nullopt;
    FamilyCounts family {};
    FamilyCounts change {};
    for (size_t i = 0; i < family.size(); ++i) {
        const bool flag = i >= FlagPlacesFrom && i < ItemFamilyCount;
        const int ownBefore = flag ? ownFlagsBefore[i] : (*own)[i];
        family[i] = (*own)[i] + (familyBefore[i] - ownBefore) + childChange[i];
        change[i] = family[i] - familyBefore[i];
    }
    const int itemNumber = statisticsFieldNumber(FieldItem, false);
    for (size_t i = 0; i < ItemFamilyCount; ++i)
        setTableValue(itemNumber, ItemFamilyPlaces[i], family[i]);
    const QStringList& fields = fixedTextualFieldNames();
    for (qsizetype f = 0; f < fields.size(); ++f) {
        const int number = statisticsFieldNumber(fields[f], false);
        setTableValue(number, FamilyCharacterCountAt, family[ItemFamilyCount + 2 * size_t(f)]);
        setTableValue(number, FamilyWordCountAt, family[ItemFamilyCount + 2 * size_t(f) + 1]);
    }
    return change;
}

AttributedItem::StatisticsPass::StatisticsPass(Outline* outline)
    : _userColumns(userColumnIdentifiers(documentColumnsOf(outline)))
    , _ignoringSpaces(countsCharactersIgnoringSpaces())
{
    // A pass over part of an outline adds its sums to counts the rest of the outline holds.
    if (outline)
        outline->countStatisticsLeftForLater();
}

QStringList AttributedItem::StatisticsPass::fieldsOf(AttributedItem* item) const
{
    return _userColumns.isEmpty() ? fixedTextualFieldNames() : item->textualFieldNamesAmong(_userColumns);
}

void AttributedItem::StatisticsPass::update(AttributedItem* item)
{
    // An item's own counts read and write only that item: they are taken side by side when the
    // pass finishes. The types of user columns are asked here, one item at a time (the answer
    // comes from the stylesheets); most items share one list of fields.
    if (!_userColumns.isEmpty()) {
        QStringList fields = fieldsOf(item);
        constexpr size_t recentLists = 8;
        size_t place = _fieldLists.size();
        for (size_t i = _fieldLists.size(); i > 0 && _fieldLists.size() - i < recentLists; --i)
            if (_fieldLists[i - 1] == fields) {
                place = i - 1;
                break;
            }
        if (place == _fieldLists.size())
            _fieldLists.push_back(std::move(fields));
        // As much room as the met items have: a pass reserved for 100,000 of them would
        // otherwise grow this list from empty.
        if (_fieldListOfMet.capacity() < _met.capacity())
            _fieldListOfMet.reserve(_met.capacity());
        _fieldListOfMet.push_back(std::uint32_t(place));
    }
    _met.push_back(item);
}

void AttributedItem::StatisticsPass::finish()
{
    // The fields counted for the met item at a place: the fixed ones, or those asked when it was met.
    const QStringList& fixedFields = fixedTextualFieldNames();
    auto fieldsAt = [&](size_t i) -> const QStringList& {
        return _userColumns.isEmpty() ? fixedFields : _fieldLists[_fieldListOfMet[i]];
    };
    // What addStatisticsOfFieldsToItem adds to a first item on its direct route, in the order it
    // adds it, added into a table of sums of the same form: a record is made where a sum first
    // becomes other than 0, as it is where the first item's count does. A count below 0 could
    // bring a sum back to 0, and a child that keeps a dictionary is added another way: either
    // answers false.
    using SumCells = std::vector<std::int32_t>;
    auto addToSums = [](SumCells& cells, const AttributedItem& child, const QStringList& fields) {
        if (child.statisticsDictionary())
            return false;
        const int itemNumber = statisticsFieldNumber(FieldItem, true);
        if (itemNumber < 0)
            return false;
        QVarLengthArray<int, 8> fieldNumbers;
        for (const QString& field : fields) {
            fieldNumbers.push_back(statisticsFieldNumber(field, true));
            if (fieldNumbers.back() < 0)
                return false;
        }
        constexpr int fieldPlaces = (1 << FamilyCharacterCountAt) | (1 << FamilyWordCountAt);
        constexpr int itemPlaces = fieldPlaces | (1 << FamilyItemCountAt) | (1 << InvisibleItemCountAt)
            | (1 << PageBreakCountAt) | (1 << CheckCountAt) | (1 << CheckboxCountAt);
        struct SumsTable {
            SumCells& cells;
            bool empty() const { return cells.empty(); }
            size_t size() const { return cells.size(); }
            void reserve(size_t n) { cells.reserve(n); }
            void insert(size_t at, std::int32_t value) { cells.insert(cells.begin() + std::ptrdiff_t(at), value); }
            std::int32_t& cell(size_t i) { return cells[i]; }
            std::int32_t operator[](size_t i) const { return cells[i]; }
        } table {cells};
        const StatisticsCells& own = child._statistics;
        for (size_t at = 0; at < own.size();) {
            const int present = presentMask(own[at]);
            const int number = fieldNumberOf(own[at]);
            int wanted = 0;
            if (number == itemNumber)
                wanted = itemPlaces;
            else if (std::find(fieldNumbers.begin(), fieldNumbers.end(), number) != fieldNumbers.end())
                wanted = fieldPlaces;
            if (present & wanted) {
                StatisticsRecord record;
                for (size_t r = 0; r < cells.size(); r += 1 + size_t(keysIn(presentMask(cells[r]))))
                    if (fieldNumberOf(cells[r]) == number) {
                        record = StatisticsRecord {r, true};
                        break;
                    }
                for (int bits = present & wanted; bits; bits &= bits - 1) {
                    const int index = std::countr_zero(unsigned(bits));
                    const std::int32_t value = own[at + 1 + size_t(keysBefore(present, index))];
                    if (value < 0)
                        return false;
                    std::int32_t sum = 0;
                    if (record.found) {
                        const int has = presentMask(cells[record.header]);
                        if (has & (1 << index))
                            sum = cells[record.header + 1 + size_t(keysBefore(has, index))];
                    }
                    writeStatisticsCell(table, record, number, index, int(sum + value));
                }
            }
            at += 1 + size_t(keysIn(present));
        }
        return true;
    };
    // The sums added to the first item as each count would have been, record by record.
    auto addSumsTo = [](const SumCells& cells, AttributedItem& head) {
        for (size_t at = 0; at < cells.size();) {
            const int present = presentMask(cells[at]);
            const int number = fieldNumberOf(cells[at]);
            for (int bits = present; bits; bits &= bits - 1) {
                const int index = std::countr_zero(unsigned(bits));
                int theirs = 0;
                head.tableValue(number, index, theirs);
                head.setTableValue(number, index, theirs + cells[at + 1 + size_t(keysBefore(present, index))]);
            }
            at += 1 + size_t(keysIn(present));
        }
    };
    // The family sums of a large pass that met one family: the first item met, then each item
    // after its parent, its parent's earlier children and their families (as a walk of the first
    // item's family meets them; checked below along the path down from the first item). Each
    // child of the first item then heads a run of the met items that no other run adds to: runs
    // of whole families are summed side by side, each from its end as one by one; what the
    // children add to the first item, and it to its parent, is added last, in the order one by
    // one adds it. Every field is already numbered. A pass that met whole families under one
    // parent it did not meet (the families a paste puts in one place) is summed alike, into that
    // parent, which adds nothing further up. Answers false, having added nothing, for any other
    // pass.
    auto addFamilySumsSideBySide = [&]() -> bool {
        constexpr size_t piece = 4096;
        if (_met.size() < 4 * piece)
            return false;
        // The met items below `head` from `from` on, checked along the path down from it; the
        // places of its children go to `children`.
        std::vector<size_t> children;
        auto familiesBelow = [&](const OutlineItem* head, size_t from) {
            children.clear();
            std::vector<const OutlineItem*> path {head};
            for (size_t i = from; i < _met.size(); ++i) {
                const OutlineItem* parent = _met[i]->parentStored();
                while (path.back() != parent) {
                    path.pop_back();
                    if (path.empty())
                        return false;
                }
                if (parent == head)
                    children.push_back(i);
                path.push_back(_met[i]);
            }
            return true;
        };
        AttributedItem* first = _met.front();
        size_t from = 1;
        if (!familiesBelow(first, from)) {
            first = head_sums::siblingFamiliesRoute() ? asAttributed(_met.front()->parentStored()) : nullptr;
            from = 0;
            if (!first || !familiesBelow(first, from))
                return false;
        }
        const bool firstMet = from == 1;
        // Runs of at least a piece each, cut where a child of the first item starts.
        std::vector<size_t> runStarts {from};
        for (size_t i : children)
            if (i - runStarts.back() >= piece)
                runStarts.push_back(i);
        runStarts.push_back(_met.size());
        // A flat family (every item of a flat outline a child of the first) is summed into the
        // first item alone, which one by one took a tenth of an undone deletion of 100,000 items:
        // each run adds up what its children add, as their sums are final once the run is done.
        std::vector<SumCells> runSums(runStarts.size() - 1);
        std::atomic<bool> summable {head_sums::quickRoute() && !first->statisticsDictionary()};
        runPiecesInParallel(runStarts.size() - 1, [&](size_t run) {
            for (size_t i = runStarts[run + 1]; i-- > runStarts[run];) {
                OutlineItem* parent = _met[i]->parentStored();
                if (parent == first)
                    continue;
                if (AttributedItem* attributed = asAttributed(parent))
                    _met[i]->addStatisticsOfFieldsToItem(attributed, fieldsAt(i));
            }
            for (size_t i = runStarts[run + 1]; i-- > runStarts[run] && summable.load(std::memory_order_relaxed);)
                if (_met[i]->parentStored() == first && !addToSums(runSums[run], *_met[i], fieldsAt(i)))
                    summable.store(false, std::memory_order_relaxed);
        });
        if (summable.load()) {
            for (auto run = runSums.rbegin(); run != runSums.rend(); ++run)
                addSumsTo(*run, *first);
        } else {
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                _met[*it]->addStatisticsOfFieldsToItem(first, fieldsAt(*it));
        }
        if (AttributedItem* parent = firstMet ? asAttributed(first->parentStored()) : nullptr)
            first->addStatisticsOfFieldsToItem(parent, fieldsAt(0));
        return true;
    };
    std::vector<size_t> runStarts;
    const bool writingOnce = planFamilies(runStarts);
    if (!_met.empty()) {
        // Every field numbered before the counts side by side, which then only read the shared
        // table of numbers.
        if (_userColumns.isEmpty()) {
            for (const QString& field : fixedFields)
                statisticsFieldNumber(field, true);
            statisticsFieldNumber(FieldItem, true);
        } else {
            // In the order counting one item after another would number them.
            statisticsFieldNumber(FieldItem, true);
            for (const QStringList& fields : _fieldLists)
                for (const QString& field : fields)
                    statisticsFieldNumber(field, true);
        }
        constexpr size_t piece = 4096;
        const bool ignoringSpaces = _ignoringSpaces;
        // A childless item's counts are final once its own are made (family sums are added to
        // parents): a large pass shares its table at once, so that the tables of all the leaves
        // of an outline are never held at the same time (they raised the opening's peak).
        const bool sharing = _met.size() > piece;
        runPiecesInParallel((_met.size() + piece - 1) / piece, [&](size_t at) {
            const size_t end = std::min(_met.size(), (at + 1) * piece);
            for (size_t i = at * piece; i < end; ++i) {
                _met[i]->updateStatisticsOfFields(fieldsAt(i), ignoringSpaces);
                // On the route that writes each parent's table once, a parent's own counts are
                // shared too: its table is made when its family sums are known.
                if (sharing && (writingOnce || !_met[i]->child()))
                    _met[i]->_statistics.shrinkToFitSharingAlike();
            }
        });
    }
    if (writingOnce)
        finishFamilies(runStarts);
    else if (!addFamilySumsSideBySide())
        for (size_t i = _met.size(); i-- > 0;)
            if (AttributedItem* parent = asAttributed(_met[i]->parentStored()))
                _met[i]->addStatisticsOfFieldsToItem(parent, fieldsAt(i));
    // The tables grew a cell at a time; a whole outline's pass leaves each at its final size, and
    // alike items share one.
    if (!writingOnce && _met.size() > 4096) {
        constexpr size_t piece = 4096;
        runPiecesInParallel((_met.size() + piece - 1) / piece, [&](size_t at) {
            const size_t end = std::min(_met.size(), (at + 1) * piece);
            for (size_t i = at * piece; i < end; ++i)
                _met[i]->_statistics.shrinkToFitSharingAlike();
        });
    }
    // Their room goes too: a whole outline's pass is followed by the level table, which takes it.
    std::vector<AttributedItem*>().swap(_met);
    std::vector<std::uint32_t>().swap(_fieldListOfMet);
    _fieldLists.clear();
}

bool AttributedItem::StatisticsPass::planFamilies(std::vector<std::size_t>& runStarts) const
{
    // Only a large pass over one family, every item counting the fixed fields in its table alone:
    // the own counts then hold every place of FamilyCounts, and the sums are the same numbers.
    constexpr size_t piece = 4096;
    if (!quickRoute() || !_userColumns.isEmpty() || _met.size() < 4 * piece
        || size_t(fixedTextualFieldNames().size()) * 2 + ItemFamilyCount != FamilyCounts().size()
        || _met.front()->statisticsDictionary())
        return false;
    const OutlineItem* const first = _met.front();
    std::vector<const OutlineItem*> path {first};
    std::vector<size_t> starts {1};
    for (size_t i = 1; i < _met.size(); ++i) {
        if (_met[i]->statisticsDictionary())
            return false;
        const OutlineItem* parent = _met[i]->parentStored();
        while (path.back() != parent) {
            path.pop_back();
            if (path.empty())
                return false;
        }
        // Runs of at least a piece each, cut where a child of the first item starts.
        if (parent == first && i - starts.back() >= piece)
            starts.push_back(i);
        path.push_back(_met[i]);
    }
    starts.push_back(_met.size());
    runStarts = std::move(starts);
    return true;
}

void AttributedItem::StatisticsPass::finishFamilies(const std::vector<std::size_t>& runStarts)
{
    // Summing into the tables made each parent's table as its own counts were, grew it as the sums
    // came and swapped it for a shared one at the end: at a million items a third of a million
    // blocks freed at once and held by the allocator. Here the sums are carried along a walk of
    // each run of families, and each parent's table is written once, when its family is done, from
    // its own counts and its sums: a shared one where alike parents share it, else one block of
    // its size. A first walk only tells which final tables the pass meets more than once: one met
    // once is not kept among the shared tables, which live as long as the process.
    const QStringList& fields = fixedTextualFieldNames();
    const int itemNumber = statisticsFieldNumber(FieldItem, true);
    std::array<int, 3> fieldNumbers {};
    for (qsizetype f = 0; f < fields.size(); ++f)
        fieldNumbers[size_t(f)] = statisticsFieldNumber(fields[f], true);
    using Cells = QVarLengthArray<std::int32_t, 32>;
    // Bits by hash of the final tables met: once, and more than once (a hash met twice by
    // different tables only keeps a table that may be met once).
    constexpr size_t HashBits = size_t(1) << 24;
    std::vector<std::atomic<std::uint64_t>> metOnce(HashBits / 64), metTwice(HashBits / 64);
    auto bitOf = [](size_t hash) { return (hash ^ (hash >> 24) ^ (hash >> 48)) & (HashBits - 1); };
    // Where each number of FamilyCounts is kept: field number and key.
    std::array<std::pair<int, int>, 13> places {};
    for (size_t k = 0; k < ItemFamilyCount; ++k)
        places[k] = {itemNumber, ItemFamilyPlaces[k]};
    for (size_t f = 0; f < fieldNumbers.size(); ++f) {
        places[ItemFamilyCount + 2 * f] = {fieldNumbers[f], FamilyCharacterCountAt};
        places[ItemFamilyCount + 2 * f + 1] = {fieldNumbers[f], FamilyWordCountAt};
    }
    // The final cells written as writing the sums one by one writes them (a count of 0 not
    // present stays away; a record missing is added at the end).
    struct CellsTable {
        Cells& cells;
        bool empty() const { return cells.isEmpty(); }
        size_t size() const { return size_t(cells.size()); }
        void reserve(size_t) { }
        void insert(size_t at, std::int32_t value) { cells.insert(qsizetype(at), value); }
        std::int32_t& cell(size_t i) { return cells[qsizetype(i)]; }
        std::int32_t operator[](size_t i) const { return cells[qsizetype(i)]; }
    };
    auto recordIn = [](const Cells& cells, int number) {
        StatisticsRecord record;
        for (size_t at = 0; at < size_t(cells.size());) {
            const std::int32_t header = cells[qsizetype(at)];
            if (fieldNumberOf(header) == number)
                return StatisticsRecord {at, true};
            at += 1 + size_t(keysIn(presentMask(header)));
        }
        return record;
    };
    // The own counts of a met item with its sums and, for a parent, its table written with them.
    auto familyCounts = [&](size_t i, const FamilyCounts& sums, bool parent, bool writing) {
        AttributedItem* item = _met[i];
        // One walk over the item's records (a search of the table per count cost most of the walk).
        FamilyCounts counts = sums;
        const StatisticsCells& own = item->_statistics;
        for (size_t at = 0; at < own.size();) {
            const int present = presentMask(own[at]);
            const int number = fieldNumberOf(own[at]);
            for (size_t k = 0; k < counts.size(); ++k)
                if (places[k].first == number && (present & (1 << places[k].second)))
                    counts[k] += own[at + 1 + size_t(keysBefore(present, places[k].second))];
            at += 1 + size_t(keysIn(present));
        }
        if (!parent)
            return counts;
        Cells cells;
        cells.resize(qsizetype(item->_statistics.size()));
        std::copy(item->_statistics.cells(), item->_statistics.cells() + item->_statistics.size(), cells.begin());
        CellsTable table {cells};
        for (size_t k = counts.size(); k-- > 0;) {
            StatisticsRecord record = recordIn(cells, places[k].first);
            writeStatisticsCell(table, record, places[k].first, places[k].second, counts[k]);
        }
        const size_t bit = bitOf(SharedStatisticsTables::hashOf(cells.data(), size_t(cells.size())));
        const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
        if (!writing) {
            if (metOnce[bit / 64].fetch_or(mask, std::memory_order_relaxed) & mask)
                metTwice[bit / 64].fetch_or(mask, std::memory_order_relaxed);
            return counts;
        }
        const bool alike = metTwice[bit / 64].load(std::memory_order_relaxed) & mask;
        const std::int32_t* shared
            = SharedStatisticsTables::instance().find(cells.data(), size_t(cells.size()), alike);
        item->_statistics.adopt(cells.data(), size_t(cells.size()), shared);
        return counts;
    };
    // One run of whole families, in the order met: an item's family is done when an item not of it
    // comes. Answers what the run adds to the first item.
    auto walkRun = [&](size_t run, bool writing) {
        struct Open {
            size_t index;
            FamilyCounts sums;
            bool parent;
        };
        std::vector<Open> open;
        FamilyCounts toFirst {};
        auto close = [&]() {
            const Open done = open.back();
            open.pop_back();
            const FamilyCounts counts = familyCounts(done.index, done.sums, done.parent, writing);
            FamilyCounts& into = open.empty() ? toFirst : open.back().sums;
            if (!open.empty())
                open.back().parent = true;
            for (size_t k = 0; k < counts.size(); ++k)
                into[k] += counts[k];
        };
        for (size_t i = runStarts[run]; i < runStarts[run + 1]; ++i) {
            const OutlineItem* parent = _met[i]->parentStored();
            while (!open.empty() && static_cast<const OutlineItem*>(_met[open.back().index]) != parent)
                close();
            open.push_back(Open {i, FamilyCounts {}, false});
        }
        while (!open.empty())
            close();
        return toFirst;
    };
    std::vector<FamilyCounts> toFirst(runStarts.size() - 1);
    for (const bool writing : {false, true}) {
        runPiecesInParallel(runStarts.size() - 1, [&](size_t run) { toFirst[run] = walkRun(run, writing); });
        FamilyCounts sums {};
        for (const FamilyCounts& run : toFirst)
            for (size_t k = 0; k < sums.size(); ++k)
                sums[k] += run[k];
        familyCounts(0, sums, true, writing);
    }
    if (AttributedItem* parent = asAttributed(_met.front()->parentStored()))
        _met.front()->addStatisticsOfFieldsToItem(parent, fields);
}

void AttributedItem::recursiveUpdateStatisticsFromItem(OutlineItem* stopItem)
{
    // Without recursion: each item resets its counts on the way down and adds its finished
    // family sums to its stored parent on the way up, after all its children have added theirs.
    StatisticsPass pass(outline());
    // A whole outline's pass knows how many it meets (see StatisticsPass::reserve).
    if (outline() && this == outline()->topItem() && stopItem == this)
        pass.reserve(std::size_t(outline()->registeredCount()));
    walkFamilies(stopItem, false, [&](OutlineItem* visited, bool) {
        if (AttributedItem* item = asAttributed(visited))
            pass.update(item);
        return WalkStep::Continue;
    });
    pass.finish();
}

Ref<AttributedString> AttributedItem::attributedStringForIdentifier(const QString& field)
{
    if (field.isNull())
        return {};
    if (field == ColumnSerialNumber) {
        const int number = serialNumber();
        if (objectForKeyDirectly(KeyValue, field).isNil() || number != _prevSerialNumber) {
            _prevSerialNumber = number;
            setObject(AttributedString::create(QString::number(number + 1), textAttributesForField(field)),
                KeyValue, field);
        }
    } else if (field == ColumnCharacterCount || field == ColumnWordCount) {
        const bool characters = field == ColumnCharacterCount;
        const int count = statistic(characters ? StatCharacterCount : StatWordCount, FieldText);
        int& previous = characters ? _prevCharCount : _prevWordCount;
        if (count != previous) {
            previous = count;
            setObject(count > 0
                    ? Value(AttributedString::create(QString::number(count), textAttributesForField(field)))
                    : Value(),
                KeyValue, field);
        }
    }
    const Value value = objectForKey(KeyValue, field);
    if (value.isNil())
        return {};
    if (Ref<AttributedString> text = value.as<AttributedString>())
        return text->isMutable() ? text : text->mutableCopy();
    switch (value.type()) {
    case Value::Type::Date:
        return AttributedString::create(
            stringWithCalendarFormat(value.toDateTime(), QStringLiteral("%Y-%m-%d %H:%M:%S %z")),
            textAttributesForField(field));
    case Value::Type::Decimal:
        return AttributedString::create(value.description(), textAttributesForField(field));
    case Value::Type::String:
        return AttributedString::create(value.toString(), textAttributesForField(field));
    default:
        return {};
    }
}

} // namespace ziv
