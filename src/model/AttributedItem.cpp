#include "model/AttributedItem.h"

#include "model/Document.h"

#include "model/Columns.h"
#include "model/ModelDefaults.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StylesheetService.h"
#include "platform/text/AttributedString.h"
#include "platform/formats/CalendarFormat.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Strings.h"
#include "toolbox/Utilities.h"

#include <algorithm>
#include <cstdlib>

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

} // namespace

Ref<Dictionary> AttributedItem::statisticsForReading(const QString& key, const QString& field) const
{
    if (key.isNull() || field.isNull() || !_statisticsDictionary)
        return {};
    const Value entry = _statisticsDictionary->objectForKey(field);
    if (entry.isNil())
        return {};
    if (!entry.isDictionary()) {
        ADVANCED_LOG("*** get: field dictionary is %@.\t[%@ : %@]", entry.description(), key, field);
        return {};
    }
    return entry.toDictionary();
}

Value AttributedItem::statisticsObjectForKey(const QString& key, const QString& field) const
{
    if (key.isNull() || field.isNull())
        return {};
    return statisticAt(statisticIndex(key), key, field);
}

Value AttributedItem::statisticAt(int index, const QString& key, const QString& field) const
{
    if (index >= 0)
        for (const FieldStatistics& statistics : _statistics)
            if (statistics.field == field) {
                if (statistics.present & (1u << index))
                    return Value(statistics.values[index]);
                break;
            }
    Ref<Dictionary> statistics = statisticsForReading(key, field);
    return statistics ? statistics->objectForKey(key) : Value();
}

void AttributedItem::setStatisticsObject(const Value& number, const QString& key, const QString& field)
{
    if (key.isNull() || field.isNull())
        return;
    setStatisticAt(statisticIndex(key), number, key, field);
}

void AttributedItem::setStatisticAt(int index, const Value& number, const QString& key, const QString& field)
{
    if (index >= 0) {
        auto it = std::find_if(_statistics.begin(), _statistics.end(),
            [&](const FieldStatistics& statistics) { return statistics.field == field; });
        if (isTableNumber(number)) {
            if (it == _statistics.end()) {
                if (_statistics.empty())
                    _statistics.reserve(4); // the item field and the three text fields
                _statistics.push_back({field});
                it = _statistics.end() - 1;
            }
            it->present |= std::uint16_t(1u << index);
            it->values[index] = std::int32_t(number.toInt64());
            if (!_statisticsDictionary)
                return;
        } else if (it != _statistics.end()) {
            it->present &= std::uint16_t(~(1u << index));
            if (!it->present)
                _statistics.erase(it);
        }
        if (!_statisticsDictionary && number.isNil())
            return; // nothing else is kept for the key
    }

    const Value entry = _statisticsDictionary ? _statisticsDictionary->objectForKey(field) : Value();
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
        if (!_statisticsDictionary)
            _statisticsDictionary = Dictionary::create();
        _statisticsDictionary->setObject(statistics, field);
    }
    // A key kept in the table has no entry here; other values are stored as given.
    if (number.isNil() || (index >= 0 && isTableNumber(number))) {
        statistics->removeObjectForKey(key);
        if (statistics->isEmpty())
            _statisticsDictionary->removeObjectForKey(field);
    } else {
        statistics->setObject(number, key);
    }
}

void AttributedItem::setNumber(int number, const QString& key, const QString& field)
{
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
    updateStatisticsOfFields(editableTextualFieldNames(), countsCharactersIgnoringSpaces());
}

const AttributedItem::FieldStatistics* AttributedItem::findTable(const QString& field) const
{
    for (const FieldStatistics& statistics : _statistics)
        if (statistics.field.constData() == field.constData() && statistics.field.size() == field.size())
            return &statistics;
    for (const FieldStatistics& statistics : _statistics)
        if (statistics.field == field)
            return &statistics;
    return nullptr;
}

AttributedItem::FieldStatistics& AttributedItem::tableOf(const QString& field)
{
    if (const FieldStatistics* found = findTable(field))
        return const_cast<FieldStatistics&>(*found);
    if (_statistics.empty())
        _statistics.reserve(4); // the item field and the three text fields
    _statistics.push_back({field});
    return _statistics.back();
}

void AttributedItem::updateStatisticsOfFields(const QStringList& fields, bool ignoringSpaces)
{
    if (!_statisticsDictionary) {
        auto tableHas = [](const FieldStatistics* table, int index) {
            return table && (table->present & (1u << index));
        };
        // Every count is a whole number kept in the table: read and written there directly,
        // with the same outcome as the general path below.
        auto set = [](FieldStatistics& table, int index, int value) {
            table.present |= std::uint16_t(1u << index);
            table.values[index] = value;
        };
        int characters = 0, words = 0;
        for (const QString& field : fields) {
            FieldStatistics& table = tableOf(field);
            // Held while the counts are taken, so that the text stays alive; only read when a
            // count is still to be made.
            const Value value = tableHas(&table, CharacterCountAt) && tableHas(&table, WordCountAt)
                ? Value()
                : objectForKeyDirectly(KeyValue, field);
            auto* text = dynamic_cast<const AttributedString*>(value.toObjectPointer());
            if (!tableHas(&table, CharacterCountAt))
                set(table, CharacterCountAt,
                    text ? (ignoringSpaces ? int(countCharactersInStringIgnoringSpaces(text->string()))
                                           : int(text->length()))
                         : 0);
            set(table, FamilyCharacterCountAt, table.values[CharacterCountAt]);
            if (!tableHas(&table, WordCountAt))
                set(table, WordCountAt, text ? int(countWordsInString(text->string())) : 0);
            set(table, FamilyWordCountAt, table.values[WordCountAt]);
            characters += table.values[CharacterCountAt];
            words += table.values[WordCountAt];
        }
        const bool checkbox = hasCheckbox();
        const bool invisible = boolForKey(KeyInvisible, FieldItem);
        const bool pageBreak = boolForKey(KeyPageBreak, FieldItem);
        const bool checked = checkbox && boolForKey(KeyCheck, FieldItem);
        FieldStatistics& item = tableOf(FieldItem);
        set(item, CharacterCountAt, characters);
        set(item, FamilyCharacterCountAt, characters);
        set(item, WordCountAt, words);
        set(item, FamilyWordCountAt, words);
        set(item, FamilyItemCountAt, 1);
        set(item, InvisibleItemCountAt, invisible ? 1 : 0);
        set(item, PageBreakCountAt, pageBreak ? 1 : 0);
        set(item, CheckboxCountAt, checkbox ? 1 : 0);
        set(item, CheckCountAt, checked ? 1 : 0);
        return;
    }
    int characters = 0, words = 0;
    for (const QString& field : fields) {
        Value count = statisticAt(CharacterCountAt, StatCharacterCount, field);
        const Value value = objectForKeyDirectly(KeyValue, field);
        auto* text = dynamic_cast<const AttributedString*>(value.toObjectPointer());
        if (count.isNil()) {
            int computed = 0;
            if (text)
                computed = ignoringSpaces ? int(countCharactersInStringIgnoringSpaces(text->string()))
                                          : int(text->length());
            count = Value(computed);
            setStatisticAt(CharacterCountAt, count, StatCharacterCount, field);
        }
        setStatisticAt(FamilyCharacterCountAt, count, StatFamilyCharacterCount, field);
        Value wordCount = statisticAt(WordCountAt, StatWordCount, field);
        if (wordCount.isNil()) {
            wordCount = Value(text ? int(countWordsInString(text->string())) : 0);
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
    addStatisticsOfFieldsToItem(item, editableTextualFieldNames());
}

void AttributedItem::addStatisticsOfFieldsToItem(AttributedItem* item, const QStringList& fields)
{
    if (!item)
        return;
    if (!_statisticsDictionary && !item->_statisticsDictionary && item != this) {
        // Both keep only table numbers: the sums are made in the tables directly.
        auto tableHas = [](const FieldStatistics* table, int index) {
            return table && (table->present & (1u << index));
        };
        auto addAt = [&](const QString& field, std::initializer_list<int> places) {
            const FieldStatistics* mine = findTable(field);
            FieldStatistics& theirs = item->tableOf(field);
            for (int index : places) {
                const int sum = (tableHas(&theirs, index) ? theirs.values[index] : 0)
                    + (tableHas(mine, index) ? mine->values[index] : 0);
                theirs.present |= std::uint16_t(1u << index);
                theirs.values[index] = sum;
            }
        };
        for (const QString& field : fields)
            addAt(field, {FamilyCharacterCountAt, FamilyWordCountAt});
        addAt(FieldItem,
            {FamilyCharacterCountAt, FamilyWordCountAt, FamilyItemCountAt, InvisibleItemCountAt,
                PageBreakCountAt, CheckCountAt, CheckboxCountAt});
        return;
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
    updateStatistics();
    for (OutlineItem* it = child(); it; it = it->lower())
        if (AttributedItem* childItem = asAttributed(it))
            childItem->addStatisticsToItem(this);
}

AttributedItem::StatisticsPass::StatisticsPass(Outline* outline)
    : _userColumns(userColumnIdentifiers(documentColumnsOf(outline)))
    , _ignoringSpaces(countsCharactersIgnoringSpaces())
{
}

QStringList AttributedItem::StatisticsPass::fieldsOf(AttributedItem* item) const
{
    return _userColumns.isEmpty() ? fixedTextualFieldNames() : item->textualFieldNamesAmong(_userColumns);
}

void AttributedItem::StatisticsPass::update(AttributedItem* item)
{
    item->updateStatisticsOfFields(fieldsOf(item), _ignoringSpaces);
    _met.push_back(item);
}

void AttributedItem::StatisticsPass::finish()
{
    for (auto it = _met.rbegin(); it != _met.rend(); ++it)
        if (AttributedItem* parent = asAttributed((*it)->parentStored()))
            (*it)->addStatisticsOfFieldsToItem(parent, fieldsOf(*it));
    _met.clear();
}

void AttributedItem::recursiveUpdateStatisticsFromItem(OutlineItem* stopItem)
{
    // Without recursion: each item resets its counts on the way down and adds its finished
    // family sums to its stored parent on the way up, after all its children have added theirs.
    StatisticsPass pass(outline());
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
