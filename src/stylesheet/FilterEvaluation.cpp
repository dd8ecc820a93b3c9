#include "stylesheet/FilterEvaluation.h"

#include "model/AttributedItem.h"
#include "model/Columns.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/formats/NaturalLanguageDate.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/FilterConditions.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/ItemStylesheets.h"
#include "toolbox/Numbers.h"

#include <QTimeZone>
#include <QVarLengthArray>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace ziv {

// One value-testing rule as read from its dictionary. A rule of a program also holds what its
// tests would otherwise work out again for each item: the text search of its condition and the
// program of its nested list.
struct FilterRuleSpec {
    QString type;
    QString condition;
    Value value;
    const FilterRuleProgram::List* nested = nullptr;
    bool searchRead = false;
    int wordMode = 0;
    Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
};

namespace {

const QString KeyCheckboxFlag = QStringLiteral("checkbox");
const QString AttributeDocumentColumns = QStringLiteral("document.columns");
const QString AttributeConnections = QStringLiteral("document.connection_description");

// TZ as it reads now, a zero byte standing for none: local time follows it at once when it
// changes, and so must whatever keeps a local time.
QByteArrayView zoneVariable()
{
    const char* zone = std::getenv("TZ");
    return zone ? QByteArrayView(zone) : QByteArrayView("\0", 1);
}

// The local clock reading and a rule's date operand in local time, kept for the millisecond
// they were read in and the time zone they were read in: each conversion to local time looks at
// the time zone (a system call), and a filter applied to every item asks both for each of them
// within a few milliseconds. A local time keeps its wall clock reading, so one kept across a
// change of the zone would name another instant (and day) than the same date converted anew.
struct LocalTimes {
    qint64 clockMSecs = std::numeric_limits<qint64>::min();
    QByteArray zone;
    QDateTime now;
    qint64 operandMSecs = std::numeric_limits<qint64>::min();
    QDateTime operand;
};

LocalTimes& localTimes()
{
    thread_local LocalTimes times;
    return times;
}

QDateTime currentLocalDateTime()
{
    LocalTimes& times = localTimes();
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    const QByteArrayView zone = zoneVariable();
    if (msecs != times.clockMSecs || times.zone != zone) {
        times.clockMSecs = msecs;
        times.zone = zone.toByteArray();
        times.now = QDateTime::fromMSecsSinceEpoch(msecs);
        times.operandMSecs = std::numeric_limits<qint64>::min();
    }
    return times.now;
}

// A date in local time, through the kept operand while the clock reads the same millisecond.
QDateTime operandInLocalTime(const QDateTime& date)
{
    LocalTimes& times = localTimes();
    currentLocalDateTime();
    const qint64 msecs = date.toMSecsSinceEpoch();
    if (msecs != times.operandMSecs || !times.operand.isValid()) {
        times.operand = date.toLocalTime();
        times.operandMSecs = msecs;
    }
    return times.operand;
}

// The instant a date value holds, in milliseconds, as Value::toDateTime reads it.
qint64 dateValueMSecs(const Value& value)
{
    return qint64(std::llround(value.toDouble() * 1000.0));
}

struct Evaluation {
    OutlineItem* item;
    const Ref<Dictionary>& documentAttributes;
    // Read from the clock the first time a date condition asks: reading the local time costs a
    // system call, and a filter applied to every item of an outline rarely compares dates.
    mutable std::optional<QDateTime> givenNow;
    mutable int depth = 0;
    // Whether the answer depended on the time: asked again later, it may be another.
    mutable bool timeRead = false;
    const QDateTime& now() const
    {
        timeRead = true;
        if (!givenNow)
            givenNow = currentLocalDateTime();
        return *givenNow;
    }
};

// Rule lists read from files can nest arbitrarily deep; deeper lists than this do not hold,
// so that a hostile file cannot exhaust the stack of a worker thread.
constexpr int MaxNesting = 256;

bool evaluate(const Ref<Array>& rules, const Evaluation& context, bool anyMode, const QStringList* fields);

bool evaluateList(
    const FilterRuleProgram::List& list, const Evaluation& context, bool anyMode, const QStringList* fields);

// Whether the list's value-testing rules hold over the fields chosen.
bool testsHold(
    const FilterRuleProgram::List& list, const Evaluation& context, bool anyMode, const QStringList& tested);

// The fields that are never tested: they hold no value of their own.
bool isExcludedField(const QString& field)
{
    // Compared as equal texts, each first by its length: a filter asks this of every field of
    // every item it is put on.
    static const QString excluded[] = {FieldLabel, ColumnLineNumber, ColumnCharacterCount, ColumnWordCount,
        ColumnSerialNumber, ColumnLevel, ColumnCheckbox};
    for (const QString& name : excluded)
        if (field.size() == name.size() && field == name)
            return true;
    return false;
}

QStringList fieldsOfColumn(const QString& column)
{
    if (column == ColumnOutline)
        return {FieldItem, FieldText, FieldComment};
    return {column};
}

Ref<AttributedString> attributedValue(OutlineItem* item, const QString& field)
{
    const Value value = item->objectForKey(KeyValue, field);
    if (Ref<AttributedString> text = value.as<AttributedString>())
        return text;
    // A text kept as a plain string is shown as text, so it is found as text.
    if (value.isString())
        return AttributedString::create(value.toString());
    return {};
}

// The word-match mode and case rule of a text condition.
std::pair<int, Qt::CaseSensitivity> textSearchOf(const QString& condition)
{
    if (condition == ConditionBeginsWith)
        return {WordMatchBegin, Qt::CaseSensitive};
    if (condition == ConditionEndsWith)
        return {WordMatchEnd, Qt::CaseSensitive};
    if (condition == ConditionIs)
        return {WordMatchWhole, Qt::CaseSensitive};
    if (condition == ConditionCaseInsensitiveContains)
        return {WordMatchAnywhere, Qt::CaseInsensitive};
    if (condition == ConditionCaseInsensitiveBeginsWith)
        return {WordMatchBegin, Qt::CaseInsensitive};
    if (condition == ConditionCaseInsensitiveEndsWith)
        return {WordMatchEnd, Qt::CaseInsensitive};
    if (condition == ConditionCaseInsensitiveIs)
        return {WordMatchWhole, Qt::CaseInsensitive};
    return {WordMatchAnywhere, Qt::CaseSensitive};
}

// Every occurrence is tried in turn, each search starting one character after the previous find,
// so a word match later in the text is not hidden by an earlier occurrence inside a word.
bool textMatchesIn(const QString& text, const QString& find, int mode, Qt::CaseSensitivity sensitivity)
{
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype found = text.indexOf(find, from, sensitivity);
        if (found < 0)
            return false;
        if (isWordMatchInCondition(text, found, find.size(), mode))
            return true;
        from = found + 1;
    }
    return false;
}

bool textMatches(const QString& text, const QString& find, const QString& condition)
{
    const auto [mode, sensitivity] = textSearchOf(condition);
    return textMatchesIn(text, find, mode, sensitivity);
}

// A rule's date operand: a date, or a text read in plain words (against the time: "today").
std::optional<QDateTime> ruleDate(const Value& value, const Evaluation& context)
{
    if (value.type() == Value::Type::Date)
        return operandInLocalTime(value.toDateTime());
    if (value.isString())
        return dateWithNaturalLanguageString(value.toString(), context.now());
    if (Ref<AttributedString> text = value.as<AttributedString>())
        return dateWithNaturalLanguageString(text->string(), context.now());
    return std::nullopt;
}

// A date field's date, or nothing when the field holds none.
std::optional<QDateTime> fieldDate(OutlineItem* item, const QString& field, const Evaluation& context)
{
    const Value value = item->objectForKey(KeyValue, field);
    if (Ref<AttributedString> text = value.as<AttributedString>())
        return dateWithNaturalLanguageString(text->string(), context.now());
    if (value.type() == Value::Type::Date)
        return value.toDateTime().toLocalTime();
    return std::nullopt;
}

// The local day of a date, as a number that orders and matches days as their midnights do. One
// conversion to local time: each looks at the time zone, and a filter by date asks this twice for
// every item.
double localDayNumber(const QDateTime& date)
{
    return double(date.toLocalTime().date().toJulianDay());
}

// A date value's local day, or nothing where its local time is not valid: as fieldDate and
// localDayNumber answer, remembered by the instant for a second of the clock. A filter by date over
// many items converts each of their dates to local time, and each conversion looks at the time
// zone; dates repeat across items (days, meetings), and a second is short enough for a change of
// the time zone to be seen by the next command.
template<class MakeDate> std::optional<double> rememberedLocalDay(qint64 msecs, MakeDate&& makeDate)
{
    struct Remembered {
        qint64 clockMSecs = std::numeric_limits<qint64>::min();
        QByteArray zone; // as zoneVariable reads it
        std::unordered_map<qint64, std::optional<double>> days;
        // By day of UTC: the offset of local time from UTC, in milliseconds, where it is the same
        // at the day's first and last millisecond (no change of summer time within it).
        std::unordered_map<qint64, std::optional<qint64>> dayOffsets;
    };
    thread_local Remembered remembered;
    const qint64 clock = QDateTime::currentMSecsSinceEpoch();
    constexpr qint64 MemoryMSecs = 1000;
    constexpr size_t MaxRemembered = 1 << 20;
    const QByteArrayView zoneNow = zoneVariable();
    // Compared so that nothing overflows: the first reading stands at the lowest instant.
    const bool sameSecond = remembered.clockMSecs <= clock && remembered.clockMSecs > clock - MemoryMSecs;
    if (!sameSecond || remembered.days.size() >= MaxRemembered || remembered.dayOffsets.size() >= MaxRemembered
        || remembered.zone != zoneNow) {
        remembered.days.clear();
        remembered.dayOffsets.clear();
        remembered.clockMSecs = clock;
        remembered.zone = zoneNow.toByteArray();
    }
    if (const auto found = remembered.days.find(msecs); found != remembered.days.end())
        return found->second;
    // Far enough from the ends of the milliseconds' range for a day's bounds and offset to fit.
    constexpr qint64 DayRouteBound = qint64(1) << 60;
    if (filter_dates::quickRoute() && msecs > -DayRouteBound && msecs < DayRouteBound) {
        // Dates seldom repeat to the millisecond, but many fall on the same days: within a day of
        // one offset the local day follows from the instant alone.
        constexpr qint64 DayMSecs = 86400000;
        const auto floorDiv
            = [](qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
        const qint64 utcDay = floorDiv(msecs, DayMSecs);
        const auto [offset, added] = remembered.dayOffsets.try_emplace(utcDay);
        if (added) {
            const QDateTime first
                = QDateTime::fromMSecsSinceEpoch(utcDay * DayMSecs, QTimeZone::utc()).toLocalTime();
            const QDateTime last
                = QDateTime::fromMSecsSinceEpoch(utcDay * DayMSecs + DayMSecs - 1, QTimeZone::utc())
                      .toLocalTime();
            if (first.isValid() && last.isValid() && first.offsetFromUtc() == last.offsetFromUtc())
                offset->second = qint64(first.offsetFromUtc()) * 1000;
        }
        if (offset->second) {
            static const qint64 epochDay = QDate(1970, 1, 1).toJulianDay();
            return double(epochDay + floorDiv(msecs + *offset->second, DayMSecs));
        }
    }
    const QDateTime date = makeDate();
    const QDateTime local = date.toLocalTime();
    const std::optional<double> day
        = local.isValid() ? std::optional<double>(localDayNumber(local)) : std::nullopt;
    // An invalid date is converted again each time, as it names no instant to remember it by.
    if (date.isValid())
        remembered.days.emplace(msecs, day);
    return day;
}

std::optional<double> localDayOfDate(const QDateTime& date)
{
    if (!date.isValid()) {
        const QDateTime local = date.toLocalTime();
        return local.isValid() ? std::optional<double>(localDayNumber(local)) : std::nullopt;
    }
    return rememberedLocalDay(date.toMSecsSinceEpoch(), [&date] { return date; });
}

// The local day of a value stored as a date, as localDayOfDate answers for value.toDateTime(): a
// date stored is one valid instant of its milliseconds, so the kept answer is found by them alone.
std::optional<double> localDayOfDateValue(const Value& value)
{
    return rememberedLocalDay(dateValueMSecs(value), [&value] { return value.toDateTime(); });
}

// The local day of a rule's date operand stored as a date, as localDayNumber(*ruleDate(value))
// answers, or nothing where ruleDate answers no valid date: kept for the operand and the time zone
// for a second of the clock, as localDayOfDate keeps the days of the values it is compared with.
std::optional<double> operandLocalDay(const Value& value)
{
    struct Kept {
        qint64 clockMSecs = std::numeric_limits<qint64>::min();
        QByteArray zone; // as zoneVariable reads it
        qint64 msecs = std::numeric_limits<qint64>::min();
        std::optional<double> day;
    };
    thread_local Kept kept;
    const qint64 clock = QDateTime::currentMSecsSinceEpoch();
    const QByteArrayView zone = zoneVariable();
    const qint64 msecs = dateValueMSecs(value);
    if (msecs != kept.msecs || kept.zone != zone || clock < kept.clockMSecs
        || clock - kept.clockMSecs >= 1000) {
        const QDateTime operand = value.toDateTime().toLocalTime();
        kept.day = operand.isValid() ? std::optional<double>(localDayNumber(operand)) : std::nullopt;
        kept.clockMSecs = clock;
        kept.zone = zone.toByteArray();
        kept.msecs = msecs;
    }
    return kept.day;
}

double timeOfDayTodaySeconds(const QDateTime& date, const QDateTime& now)
{
    return double(dateWithYearMonthDayHourMinuteSecond(dateToYearOfCommonEra(now), dateToMonth(now),
               dateToDay(now), dateToHour(date), dateToMinute(date), dateToSecond(date))
                      .toMSecsSinceEpoch())
        / 1000.0;
}

QString durationText(const Value& value)
{
    if (value.isString())
        return value.toString();
    if (Ref<AttributedString> text = value.as<AttributedString>())
        return text->string();
    return value.isNil() ? QString() : value.description();
}

int dateComponent(const QString& type, const QDateTime& date)
{
    if (type == TypeYear)
        return dateToYearOfCommonEra(date);
    if (type == TypeMonth)
        return dateToMonth(date);
    if (type == TypeDay)
        return dateToDay(date);
    if (type == TypeDayOfWeek)
        return dateToDayOfWeek(date);
    if (type == TypeHour)
        return dateToHour(date);
    if (type == TypeMinute)
        return dateToMinute(date);
    return dateToSecond(date);
}

bool isDateComponentType(const QString& type)
{
    return type == TypeYear || type == TypeMonth || type == TypeDay || type == TypeDayOfWeek
        || type == TypeHour || type == TypeMinute || type == TypeSecond;
}

bool isFromNowType(const QString& type)
{
    return type == TypeTimeFromNow || type == TypeYearFromNow || type == TypeMonthFromNow
        || type == TypeWeekFromNow || type == TypeDayFromNow || type == TypeHourFromNow;
}

Ref<Array> connectionsFor(const Evaluation& context)
{
    Outline* outline = context.item->outline();
    if (Document* document = outline ? outline->document() : nullptr)
        return FilterEvaluationHooks::connectionDescriptionArray()(document);
    return context.documentAttributes ? context.documentAttributes->arrayForKey(AttributeConnections)
                                      : nullptr;
}

bool sameId(const Value& a, const Value& b)
{
    if (a.isNil() || b.isNil())
        return false;
    return a == b || a.description() == b.description();
}

bool fieldHasConnection(const Ref<Array>& connections, OutlineItem* item, const QString& field)
{
    if (!connections)
        return false;
    const Value id = item->uniqueId();
    for (const Value& entry : *connections) {
        const Ref<Dictionary> connection = entry.toDictionary();
        if (!connection)
            continue;
        for (const QString& end : {QStringLiteral("source"), QStringLiteral("destination")}) {
            const Ref<Dictionary> pointer = connection->dictionaryForKey(end);
            if (!pointer || !sameId(pointer->objectForKey(PointerID), id))
                continue;
            const Value stored = pointer->objectForKey(PointerField);
            const QString pointerField = stored.isString() ? stored.toString() : FieldItem;
            if (QString::localeAwareCompare(pointerField, field) == 0)
                return true;
        }
    }
    return false;
}

bool colorLabelMatches(OutlineItem* item, const QString& field, std::uint32_t mask)
{
    const auto bitSet = [mask](const Value& number) {
        const std::int64_t n = number.isNil() ? 0 : number.toInt64();
        return n >= 0 && n < 32 && (mask & (std::uint32_t(1) << n));
    };
    if (bitSet(item->objectForKey(KeyColorLabel, field)))
        return true;
    if (fieldTypeForItem(item, field) != QLatin1String("text"))
        return false;
    const Ref<AttributedString> text = attributedValue(item, field);
    if (!text || text->length() == 0)
        return false;
    bool found = false;
    text->enumerateAttribute(
        KeyColorLabel, Range {0, text->length()}, [&](const Value& value, Range, bool* stop) {
            if (bitSet(value)) {
                found = true;
                *stop = true;
            }
        });
    return found;
}

// Whether a value-testing rule holds for the item over the tested fields.
bool ruleHolds(const FilterRuleSpec& spec, const Evaluation& context, const QStringList& tested)
{
    OutlineItem* item = context.item;
    const QString& type = spec.type;
    const QString& condition = spec.condition;
    const Value& value = spec.value;
    const auto anyField = [&](auto&& passes) {
        for (const QString& field : tested)
            if (passes(field))
                return true;
        return false;
    };

    if (type == TypeCondition) {
        if (context.depth >= MaxNesting)
            return false;
        const auto nestedHolds = [&](bool anyMode) {
            return spec.nested ? evaluateList(*spec.nested, context, anyMode, &tested)
                               : evaluate(value.toArray(), context, anyMode, &tested);
        };
        ++context.depth;
        const bool result = [&] {
            if (condition == ConditionAny)
                return nestedHolds(true);
            if (condition == ConditionNotAll)
                return !nestedHolds(true);
            if (condition == ConditionNotAny)
                return !nestedHolds(false);
            return nestedHolds(false);
        }();
        --context.depth;
        return result;
    }
    if (type == TypeItem) {
        const bool b = value.toBool();
        auto flag = [&](const QString& key) { return item->boolForKey(key, FieldItem); };
        if (condition == ConditionBookmark)
            return flag(KeyBookmark) == b;
        if (condition == ConditionLock)
            return flag(KeyLock) == b;
        if (condition == ConditionVisible)
            return flag(KeyInvisible) != b;
        if (condition == ConditionClone) {
            const auto* clone = dynamic_cast<CloneItem*>(item);
            return (clone && clone->isClone()) == b;
        }
        if (condition == ConditionPageBreak)
            return flag(KeyPageBreak) == b;
        if (condition == ConditionCheckbox)
            return flag(KeyCheckboxFlag) == b;
        if (condition == ConditionChildren)
            return (item->child() != nullptr) == b;
        if (condition == ConditionAttributes)
            return (item->attribute() != nullptr) == b;
        if (condition == ConditionNamedStyles) {
            const auto* styled = dynamic_cast<StyledItem*>(item);
            return (styled && styled->hasNamedStyles()) == b;
        }
        return false;
    }
    if (type == TypeLevel)
        return isNumericalValuesSatisfiedCondition(double(item->indentLevel()), value.toDouble(), condition);
    if (type == TypeIndex) {
        if (item->isTopItem())
            return false;
        return isNumericalValuesSatisfiedCondition(double(item->childNo() + 1), value.toDouble(), condition);
    }
    if (type == TypeConnection) {
        const Ref<Array> connections = connectionsFor(context);
        const bool wanted = condition == ConditionYes;
        return anyField([&](const QString& f) { return fieldHasConnection(connections, item, f) == wanted; });
    }
    if (type == TypeStyleSheet) {
        const bool wanted = condition == ConditionYes;
        return anyField([&](const QString& f) {
            const Ref<Array> rules = item->objectForKey(KeyStylesheet, f).toArray();
            return (rules && !rules->isEmpty()) == wanted;
        });
    }
    if (type == TypeText) {
        if (!value.isString() || value.toString().isEmpty())
            return false;
        const QString find = value.toString();
        // Plain names, not a structured binding: clang before 16, which builds the fuzzers, cannot
        // capture a binding in a lambda.
        const auto search = spec.searchRead ? std::pair {spec.wordMode, spec.sensitivity} : textSearchOf(condition);
        const auto mode = search.first;
        const auto sensitivity = search.second;
        return anyField([&](const QString& f) {
            const QString fieldType = fieldTypeForItem(item, f);
            if (fieldType != QLatin1String("text") && fieldType != QLatin1String("button"))
                return false;
            const Ref<AttributedString> text = attributedValue(item, f);
            return text && text->length() > 0 && textMatchesIn(text->string(), find, mode, sensitivity);
        });
    }
    if (type == TypeBool) {
        const bool k = condition == ConditionChecked;
        return anyField([&](const QString& f) {
            if (f == FieldItem)
                return item->boolForKey(KeyCheckboxFlag, FieldItem)
                    && item->boolForKey(KeyCheck, FieldItem) == k;
            if (fieldTypeForItem(item, f) != QLatin1String("bool"))
                return false;
            if (const Ref<AttributedString> text = attributedValue(item, f))
                return (text->string() == QLatin1String("true")) == k;
            return !k;
        });
    }
    if (type == TypeNumerical) {
        return anyField([&](const QString& f) {
            if (fieldTypeForItem(item, f) != QLatin1String("number"))
                return false;
            const Ref<AttributedString> text = attributedValue(item, f);
            const double number = text ? Value(text->string()).toDouble() : 0.0;
            return isNumericalValuesSatisfiedCondition(number, value.toDouble(), condition);
        });
    }
    if (type == TypeDuration) {
        const double wanted = durationFromString(durationText(value));
        return anyField([&](const QString& f) {
            if (fieldTypeForItem(item, f) != QLatin1String("duration"))
                return false;
            const Ref<AttributedString> text = attributedValue(item, f);
            const double seconds = text ? durationFromString(text->string()) : 0.0;
            return isNumericalValuesSatisfiedCondition(seconds, wanted, condition);
        });
    }
    if (type == TypeDate && value.type() == Value::Type::Date
        && filter_dates::quickRoute()) {
        // As below, with the local days of the operand and of dates stored as dates kept.
        const std::optional<double> operandDay = operandLocalDay(value);
        if (!operandDay)
            return false;
        return anyField([&](const QString& f) {
            if (fieldTypeForItem(item, f) != QLatin1String("date"))
                return false;
            const Value stored = item->objectForKey(KeyValue, f);
            if (stored.type() == Value::Type::Date) {
                const std::optional<double> day = localDayOfDateValue(stored);
                return day && isNumericalValuesSatisfiedCondition(*day, *operandDay, condition);
            }
            const std::optional<QDateTime> date = fieldDate(item, f, context);
            return date && date->isValid()
                && isNumericalValuesSatisfiedCondition(localDayNumber(*date), *operandDay, condition);
        });
    }
    if (type == TypeDateTime || type == TypeDate || type == TypeTime || isFromNowType(type)
        || isDateComponentType(type)) {
        std::optional<QDateTime> operand;
        if (type == TypeDateTime || type == TypeDate || type == TypeTime) {
            operand = ruleDate(value, context);
            if (!operand || !operand->isValid())
                return false;
        }
        const double durationSeconds
            = type == TypeTimeFromNow ? durationFromString(durationText(value)) : 0.0;
        return anyField([&](const QString& f) {
            if (fieldTypeForItem(item, f) != QLatin1String("date"))
                return false;
            if (type == TypeDate) {
                const Value stored = item->objectForKey(KeyValue, f);
                if (stored.type() == Value::Type::Date) {
                    const std::optional<double> day = localDayOfDate(stored.toDateTime());
                    return day
                        && isNumericalValuesSatisfiedCondition(*day, localDayNumber(*operand), condition);
                }
            }
            const std::optional<QDateTime> date = fieldDate(item, f, context);
            if (!date || !date->isValid())
                return false;
            if (type == TypeDateTime)
                return isNumericalValuesSatisfiedCondition(double(date->toMSecsSinceEpoch()) / 1000.0,
                    double(operand->toMSecsSinceEpoch()) / 1000.0, condition);
            if (type == TypeDate)
                return isNumericalValuesSatisfiedCondition(
                    localDayNumber(*date), localDayNumber(*operand), condition);
            if (type == TypeTime)
                return isNumericalValuesSatisfiedCondition(timeOfDayTodaySeconds(*date, context.now()),
                    timeOfDayTodaySeconds(*operand, context.now()), condition);
            if (type == TypeTimeFromNow)
                return isDateFromNowValuesSatisfiedCondition(
                    *date, durationSeconds, condition, context.now());
            if (type == TypeYearFromNow)
                return isYearFromNowValuesSatisfiedCondition(*date, value, condition, context.now());
            if (type == TypeMonthFromNow)
                return isMonthFromNowValuesSatisfiedCondition(*date, value, condition, context.now());
            if (type == TypeWeekFromNow)
                return isWeekFromNowValuesSatisfiedCondition(*date, value, condition, context.now());
            if (type == TypeDayFromNow)
                return isDayFromNowValuesSatisfiedCondition(*date, value, condition, context.now());
            if (type == TypeHourFromNow)
                return isHourFromNowValuesSatisfiedCondition(*date, value, condition, context.now());
            return isNumericalValuesSatisfiedCondition(
                double(dateComponent(type, *date)), value.toDouble(), condition);
        });
    }
    if (type == TypeColorLabel) {
        const std::uint32_t mask = std::uint32_t(value.toUInt64());
        bool matches;
        if (mask == 0)
            matches = false;
        else if (mask == 0xFFFFFFFFu)
            matches = true;
        else
            matches = anyField([&](const QString& f) { return colorLabelMatches(item, f, mask); });
        // "not equal" is the opposite of "equal", as the condition's name says.
        return condition == ConditionNotEqual ? !matches : matches;
    }
    if (type == TypeCharacterCount || type == TypeWordCount) {
        const auto* attributed = dynamic_cast<AttributedItem*>(item);
        const QString& statistic = type == TypeCharacterCount ? StatCharacterCount : StatWordCount;
        return anyField([&](const QString& f) {
            if (f == FieldItem || fieldTypeForItem(item, f) != QLatin1String("text"))
                return false;
            double count = 0;
            if (attributed && attributedValue(item, f))
                count = attributed->statisticsObjectForKey(statistic, f).toDouble();
            return isNumericalValuesSatisfiedCondition(count, value.toDouble(), condition);
        });
    }
    return false;
}

// The titles of the document's columns: from the attributes when given, else from the item's
// document. Column identifier -> title; empty titles left out.
QList<std::pair<QString, QString>> columnTitles(const Evaluation& context)
{
    Ref<Dictionary> columns;
    if (context.documentAttributes) {
        columns = context.documentAttributes->dictionaryForKey(AttributeDocumentColumns);
    } else if (Outline* outline = context.item->outline()) {
        if (Document* document = outline->document())
            columns = document->columns().columnsDictionary();
    }
    QList<std::pair<QString, QString>> titles;
    if (!columns)
        return titles;
    columns->forEach([&](const QString& identifier, const Value&) {
        const QString title = Columns::titleForField(identifier, columns);
        if (!title.isEmpty())
            titles.append({identifier, title});
    });
    return titles;
}

// The fields a rule list tests: the item's (or those given) but the ones never tested, narrowed to
// those its field and column rules choose when they choose any.
class TestedFields {
public:
    TestedFields(const Evaluation& context, const QStringList* fields)
    {
        const QStringList names = fields ? *fields : context.item->namesOfAllFields();
        _candidates.reserve(names.size());
        for (const QString& field : names)
            if (!isExcludedField(field))
                _candidates.append(field);
    }
    void choose(const QStringList& named, bool remove)
    {
        for (const QString& field : named) {
            if (remove)
                _candidates.removeAll(field);
            else if (!_chosen.contains(field))
                _chosen.append(field);
        }
    }
    // The columns whose title matches are chosen, the others removed.
    void chooseByTitle(const Evaluation& context, const QString& find, const QString& condition)
    {
        for (const auto& [identifier, title] : columnTitles(context)) {
            const bool matches = !find.isEmpty() && textMatches(title, find, condition);
            choose(fieldsOfColumn(identifier), !matches);
        }
    }
    QStringList take()
    {
        QStringList tested;
        for (const QString& field : _chosen)
            if (_candidates.contains(field))
                tested.append(field);
        return tested.isEmpty() ? std::move(_candidates) : tested;
    }

private:
    QStringList _candidates;
    QStringList _chosen;
};

bool evaluate(const Ref<Array>& rules, const Evaluation& context, bool anyMode, const QStringList* fields)
{
    if (!rules || rules->isEmpty() || !context.item)
        return true;
    TestedFields fieldsTested(context, fields);
    for (const Value& entry : *rules) {
        const Ref<Dictionary> rule = entry.toDictionary();
        if (!rule)
            continue;
        const QString type = rule->stringForKey(FilterRuleType);
        const QString condition = rule->stringForKey(FilterRuleCondition);
        const Value value = rule->objectForKey(FilterRuleValue);
        if (type == TypeField)
            fieldsTested.choose({value.toString()}, condition == ConditionNotEqual);
        else if (type == TypeColumn)
            fieldsTested.choose(fieldsOfColumn(value.toString()), condition == ConditionNotEqual);
        else if (type == TypeColumnTitle)
            fieldsTested.chooseByTitle(context, value.isString() ? value.toString() : QString(), condition);
    }
    const QStringList tested = fieldsTested.take();

    bool testedAny = false;
    for (const Value& entry : *rules) {
        const Ref<Dictionary> rule = entry.toDictionary();
        if (!rule || rule->isEmpty())
            continue;
        const QString type = rule->stringForKey(FilterRuleType);
        if (type.isEmpty() || type == TypeField || type == TypeColumn || type == TypeColumnTitle)
            continue;
        testedAny = true;
        const bool holds = ruleHolds(
            FilterRuleSpec {type, rule->stringForKey(FilterRuleCondition), rule->objectForKey(FilterRuleValue)}, context,
            tested);
        if (!anyMode && !holds)
            return false;
        if (anyMode && holds)
            return true;
    }
    return anyMode ? false : testedAny;
}

} // namespace

struct FilterRuleProgram::List {
    // A null or empty list holds for every item.
    bool always = false;
    // The field-selecting rules in their order: names chosen or removed, or (column titles) the
    // text the document's column titles are matched with.
    struct Selection {
        bool byTitle = false;
        QStringList names;
        bool remove = false;
        QString find;
        QString condition;
    };
    std::vector<Selection> selections;
    std::vector<FilterRuleSpec> tests;
    std::vector<std::unique_ptr<List>> nested;
};

namespace {

// The lists already read, by list and depth: a list met again (a file's archive may share one
// between several rules) is read once, or lists sharing theirs level after level would take
// exponential time to read, even where an evaluation would stop at the first rule.
using CompiledFilterLists = std::map<std::pair<const Array*, int>, const FilterRuleProgram::List*>;

std::unique_ptr<FilterRuleProgram::List> compileFilterList(
    const Ref<Array>& rules, int depth, CompiledFilterLists& compiled)
{
    auto list = std::make_unique<FilterRuleProgram::List>();
    if (!rules || rules->isEmpty()) {
        list->always = true;
        return list;
    }
    for (const Value& entry : *rules) {
        const Ref<Dictionary> rule = entry.toDictionary();
        if (!rule)
            continue;
        const QString type = rule->stringForKey(FilterRuleType);
        const QString condition = rule->stringForKey(FilterRuleCondition);
        const Value value = rule->objectForKey(FilterRuleValue);
        if (type == TypeField)
            list->selections.push_back({false, {value.toString()}, condition == ConditionNotEqual, {}, {}});
        else if (type == TypeColumn)
            list->selections.push_back(
                {false, fieldsOfColumn(value.toString()), condition == ConditionNotEqual, {}, {}});
        else if (type == TypeColumnTitle)
            list->selections.push_back(
                {true, {}, false, value.isString() ? value.toString() : QString(), condition});
    }
    for (const Value& entry : *rules) {
        const Ref<Dictionary> rule = entry.toDictionary();
        if (!rule || rule->isEmpty())
            continue;
        const QString type = rule->stringForKey(FilterRuleType);
        if (type.isEmpty() || type == TypeField || type == TypeColumn || type == TypeColumnTitle)
            continue;
        FilterRuleSpec spec {type, rule->stringForKey(FilterRuleCondition), rule->objectForKey(FilterRuleValue)};
        if (type == TypeText) {
            std::tie(spec.wordMode, spec.sensitivity) = textSearchOf(spec.condition);
            spec.searchRead = true;
        } else if (type == TypeCondition && depth < MaxNesting) {
            // Deeper lists never hold (see ruleHolds): they are not read at all.
            const Ref<Array> nested = spec.value.toArray();
            const auto key = std::make_pair(nested.get(), depth + 1);
            if (auto found = compiled.find(key); nested && found != compiled.end()) {
                spec.nested = found->second;
            } else {
                list->nested.push_back(compileFilterList(nested, depth + 1, compiled));
                spec.nested = list->nested.back().get();
                if (nested)
                    compiled.emplace(key, spec.nested);
            }
        }
        list->tests.push_back(std::move(spec));
    }
    return list;
}

// The fields a list choosing none tests of an item kept flat, as TestedFields takes them, or null
// for an item that is not. A filter on a whole outline asks this of every item, and naming each
// one's fields (a list of texts made and freed) cost a third of its tests; the items mostly hold
// the same fields in the same order, numbered alike, and so share one list. The names follow from
// the numbers of the fields in the order they are first met, as the item names them.
const QStringList* keptTestedFields(const OutlineItem& item)
{
    using Codes = QVarLengthArray<std::uint32_t, 16>;
    struct Kept {
        Codes codes;
        QStringList tested;
    };
    constexpr size_t Slots = 4;
    thread_local Kept kept[Slots];
    thread_local size_t next = 0;
    Codes codes;
    const bool flat = item.forEachFlatFieldEntry([&codes](std::uint32_t field, std::uint32_t, const Value&) {
        if (codes.isEmpty() || codes.back() != field)
            if (std::find(codes.begin(), codes.end(), field) == codes.end())
                codes.append(field);
        return true;
    });
    if (!flat)
        return nullptr;
    for (Kept& slot : kept)
        if (slot.codes == codes)
            return &slot.tested;
    Kept& slot = kept[next];
    next = (next + 1) % Slots;
    slot.codes = codes;
    slot.tested.clear();
    for (const QString& field : item.namesOfAllFields())
        if (!isExcludedField(field))
            slot.tested.append(field);
    return &slot.tested;
}

// As evaluate answers for the list the program was made of.
bool evaluateList(
    const FilterRuleProgram::List& list, const Evaluation& context, bool anyMode, const QStringList* fields)
{
    if (list.always || !context.item)
        return true;
    if (!fields && list.selections.empty() && filter_fields::quickRoute())
        if (const QStringList* tested = keptTestedFields(*context.item))
            return testsHold(list, context, anyMode, *tested);
    TestedFields fieldsTested(context, fields);
    for (const FilterRuleProgram::List::Selection& selection : list.selections) {
        if (selection.byTitle)
            fieldsTested.chooseByTitle(context, selection.find, selection.condition);
        else
            fieldsTested.choose(selection.names, selection.remove);
    }
    return testsHold(list, context, anyMode, fieldsTested.take());
}

bool testsHold(
    const FilterRuleProgram::List& list, const Evaluation& context, bool anyMode, const QStringList& tested)
{
    for (const FilterRuleSpec& spec : list.tests) {
        const bool holds = ruleHolds(spec, context, tested);
        if (!anyMode && !holds)
            return false;
        if (anyMode && holds)
            return true;
    }
    return anyMode ? false : !list.tests.empty();
}

// Every date test counts, whatever its operand: the field's own date may be words read against
// the clock. A nested list shared by several rules is walked once, or lists sharing theirs level
// after level would take exponential time.
bool listMayReadClock(const FilterRuleProgram::List& list, std::set<const FilterRuleProgram::List*>& walked)
{
    if (!walked.insert(&list).second)
        return false;
    for (const FilterRuleSpec& spec : list.tests) {
        const QString& type = spec.type;
        if (type == TypeDateTime || type == TypeDate || type == TypeTime || isFromNowType(type)
            || isDateComponentType(type))
            return true;
        if (spec.nested && listMayReadClock(*spec.nested, walked))
            return true;
    }
    return false;
}

} // namespace

FilterRuleProgram::FilterRuleProgram(const Ref<Array>& rules, bool anyMode)
    : _anyMode(anyMode)
{
    CompiledFilterLists compiled;
    _list = compileFilterList(rules, 0, compiled);
    std::set<const List*> walked;
    _readsClock = listMayReadClock(*_list, walked);
}

FilterRuleProgram::~FilterRuleProgram() = default;

bool FilterRuleProgram::isSatisfiedBy(OutlineItem* item) const
{
    if (_list->always || !item)
        return true;
    const Ref<Dictionary> noAttributes;
    const Evaluation context {item, noAttributes, std::nullopt, 0};
    const bool holds = evaluateList(*_list, context, _anyMode, nullptr);
    if (context.timeRead)
        _answeredByTime.store(true, std::memory_order_relaxed);
    return holds;
}

bool FilterRuleProgram::isSatisfiedBy(OutlineItem* item, const QDateTime& now) const
{
    if (_list->always || !item)
        return true;
    const Ref<Dictionary> noAttributes;
    const Evaluation context {item, noAttributes, now, 0};
    const bool holds = evaluateList(*_list, context, _anyMode, nullptr);
    if (context.timeRead)
        _answeredByTime.store(true, std::memory_order_relaxed);
    return holds;
}

std::function<Ref<Array>(Document*)>& FilterEvaluationHooks::connectionDescriptionArray()
{
    static std::function<Ref<Array>(Document*)> hook = [](Document* document) {
        return document ? document->attributeForKey(AttributeConnections).toArray() : Ref<Array>();
    };
    return hook;
}

namespace {

bool satisfied(const Ref<Array>& rules, OutlineItem* item, bool anyMode, const Ref<Array>& fields,
    const Ref<Dictionary>& documentAttributes, std::optional<QDateTime> now)
{
    if (!rules || rules->isEmpty() || !item)
        return true;
    const Evaluation context {item, documentAttributes, std::move(now), 0};
    if (!fields)
        return evaluate(rules, context, anyMode, nullptr);
    QStringList list;
    for (const Value& field : *fields)
        if (field.isString())
            list.append(field.toString());
    return evaluate(rules, context, anyMode, &list);
}

} // namespace

bool isItemSatisfiedFilterRuleWithDocumentAttributes(const Ref<Array>& rules, OutlineItem* item, bool anyMode,
    const Ref<Array>& fields, const Ref<Dictionary>& documentAttributes, const QDateTime& now)
{
    return satisfied(rules, item, anyMode, fields, documentAttributes, now);
}

bool isItemSatisfiedFilterRuleWithDocumentAttributes(const Ref<Array>& rules, OutlineItem* item, bool anyMode,
    const Ref<Array>& fields, const Ref<Dictionary>& documentAttributes)
{
    return satisfied(rules, item, anyMode, fields, documentAttributes, std::nullopt);
}

namespace {

// A nested list shared by several rules is walked once, or lists sharing theirs level after
// level would take exponential time.
bool rulesReadOwnRules(const Ref<Array>& rules, int depth, std::set<const Array*>& walked)
{
    if (!rules || depth > MaxNesting || !walked.insert(rules.get()).second)
        return false;
    for (const Value& entry : *rules) {
        const Ref<Dictionary> rule = entry.toDictionary();
        if (!rule)
            continue;
        const QString type = rule->stringForKey(FilterRuleType);
        if (type == TypeStyleSheet)
            return true;
        if (type == TypeCondition && rulesReadOwnRules(rule->objectForKey(FilterRuleValue).toArray(), depth + 1, walked))
            return true;
    }
    return false;
}

} // namespace

bool filterRulesReadOwnRules(const Ref<Array>& rules)
{
    std::set<const Array*> walked;
    return rulesReadOwnRules(rules, 0, walked);
}

bool isItemSatisfiedFilterRule(
    const Ref<Array>& rules, OutlineItem* item, bool anyMode, const Ref<Array>& fields)
{
    return isItemSatisfiedFilterRuleWithDocumentAttributes(rules, item, anyMode, fields, nullptr);
}

} // namespace ziv
