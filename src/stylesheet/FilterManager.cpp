/*
 * Builds the vocabulary of filter rules, loads the stored global filters and the library filters,
 * and serves them through one shared instance. Initialization fills the rule, condition and value
 * tables first, because the combination keys are generated from them; the defaults, the library
 * folder and the observer follow. Library files pass through
 * collectFiltersInDirectoryWithExtension and filterRecordFromData into _filtersInCollections,
 * which is refilled when the polled folder calls back. Global filters are changed in memory, and
 * doTermination writes them to the defaults. The free functions at the end use no manager state.
 */
#include "stylesheet/FilterManager.h"

#include "model/ModelDefaults.h"
#include "platform/values/Archiver.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/UserDefaults.h"
#include "stylesheet/FilterKeys.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Numbers.h"
#include "toolbox/Utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace ziv {

namespace {

// Owned here: createSharedInstance sets it and releaseSharedInstance deletes it. The polling
// callback tests it for null, so it must be reset whenever the object goes away.
FilterManager* g_sharedInstance = nullptr;

const QString GlobalFiltersKey = QStringLiteral("global.globalFilters");

Ref<Array> strings(std::initializer_list<QString> values)
{
    Ref<Array> array = Array::create();
    for (const QString& value : values)
        array->addObject(value);
    return array;
}

// Reads the whole file; a file that cannot be opened or read gives false.
bool readFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    // readAll has no failure result of its own, so a read error shows only in the file's error
    // state. On false, the bytes may hold a partial read and must not be used.
    return file.error() == QFileDevice::NoError;
}

} // namespace

// Returns a reference to the stored function, so the application installs its own by assignment.
// That has to happen before the manager is created, because doInitialization calls the hook once
// per instance.
std::function<void(const QString&, std::function<void()>)>& FilterHooks::setPolledPath()
{
    static std::function<void(const QString&, std::function<void()>)> hook
        = [](const QString&, std::function<void()>) {};
    return hook;
}

FilterManager* FilterManager::sharedInstance()
{
    if (!g_sharedInstance)
        createSharedInstance();
    return g_sharedInstance;
}

FilterManager* FilterManager::createSharedInstance()
{
    if (g_sharedInstance) {
        ADVANCED_LOG("Attempt to allocate more than one FilterManager object!");
        return nullptr;
    }
    g_sharedInstance = new FilterManager();
    // Runs after the global pointer is set. Initialization posts a notification, and code that
    // calls sharedInstance() in the meantime gets this object instead of starting a second
    // creation.
    g_sharedInstance->doInitialization();
    return g_sharedInstance;
}

void FilterManager::releaseSharedInstance()
{
    delete g_sharedInstance;
    g_sharedInstance = nullptr;
}

FilterManager::FilterManager()
    : _globalFilters(Array::create())
    , _filtersInCollections(Array::create())
    , _availableRules(Array::create())
    , _availableConditionsForRules(Dictionary::create())
    , _availableValuesForRules(Dictionary::create())
    , _availableConditions(Array::create())
    , _undoManager(std::make_unique<UndoManager>())
{
}

FilterManager::~FilterManager()
{
    // The observer registered in doInitialization captures this, so it has to go before the object
    // does.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void FilterManager::doInitialization()
{
    const Ref<Array> comparison = strings({ConditionEqual, ConditionNotEqual, ConditionGreater,
        ConditionGreaterEqual, ConditionLess, ConditionLessEqual});
    const Ref<Array> text = strings({ConditionContains, ConditionIs, ConditionBeginsWith, ConditionEndsWith,
        ConditionCaseInsensitiveContains, ConditionCaseInsensitiveBeginsWith,
        ConditionCaseInsensitiveEndsWith, ConditionCaseInsensitiveIs});
    const Ref<Array> fromNow
        = strings({ConditionPastDateAgo, ConditionPastDateWithin, ConditionPastDateBefore,
            ConditionFutureDateLater, ConditionFutureDateWithin, ConditionFutureDateAfter});
    const Ref<Array> itemProperty
        = strings({ConditionBookmark, ConditionLock, ConditionVisible, ConditionClone, ConditionPageBreak,
            ConditionCheckbox, ConditionChildren, ConditionAttributes, ConditionNamedStyles});
    const Ref<Array> nesting = strings({ConditionAll, ConditionAny, ConditionNotAll, ConditionNotAny});
    const Ref<Array> check = strings({ConditionChecked, ConditionUnchecked});
    const Ref<Array> presence = strings({ConditionNo, ConditionYes});
    const Ref<Array> identity = strings({ConditionEqual, ConditionNotEqual});

    // The order of this table is the order of availableFilterRules. Entries with a null type put
    // an empty string into that list and have neither conditions nor combination keys.
    const std::pair<QString, Ref<Array>> types[]
        = {{TypeText, text}, {TypeBool, check}, {TypeNumerical, comparison}, {TypeDateTime, comparison},
            {TypeDate, comparison}, {TypeTime, comparison}, {TypeTimeFromNow, fromNow},
            {TypeYearFromNow, fromNow}, {TypeMonthFromNow, fromNow}, {TypeWeekFromNow, fromNow},
            {TypeDayFromNow, fromNow}, {TypeHourFromNow, fromNow}, {TypeYear, comparison},
            {TypeMonth, comparison}, {TypeDay, comparison}, {TypeDayOfWeek, comparison},
            {TypeHour, comparison}, {TypeMinute, comparison}, {TypeSecond, comparison},
            {TypeDuration, comparison}, {QString(), {}}, {TypeItem, itemProperty}, {QString(), {}},
            {TypeField, identity}, {TypeColumn, identity}, {TypeColumnTitle, text}, {TypeLevel, comparison},
            {TypeIndex, comparison}, {TypeConnection, presence}, {TypeStyleSheet, presence}, {QString(), {}},
            {TypeColorLabel, identity}, {QString(), {}}, {TypeCharacterCount, comparison},
            {TypeWordCount, comparison}, {QString(), {}}, {TypeCondition, nesting}};
    for (const auto& [type, conditions] : types) {
        _availableRules->addObject(type.isNull() ? QStringLiteral("") : type);
        if (!type.isEmpty())
            _availableConditionsForRules->setObject(conditions, type);
    }
    // TypeItem is the one type with fixed values, which gives its combination keys a third part.
    _availableValuesForRules->setObject(strings({ConditionNo, ConditionYes}), TypeItem);

    for (const Value& typeValue : *_availableRules) {
        const QString& type = typeValue.toString();
        // The empty entries have no condition list, and the loop below dereferences the list
        // without a test.
        if (type.isEmpty())
            continue;
        const Ref<Array> conditions = _availableConditionsForRules->arrayForKey(type);
        const Ref<Array> values = _availableValuesForRules->arrayForKey(type);
        // Makes one key per allowed combination. TypeText has 8 conditions and no fixed values, so
        // it gives 8 keys ending in a bar; TypeItem has 9 conditions and 2 values, so it gives 18
        // keys with the value after the second bar. conditionStringWithRule has to produce the
        // same format.
        for (const Value& condition : *conditions) {
            if (values) {
                for (const Value& value : *values)
                    _availableConditions->addObject(
                        QStringLiteral("%1|%2|%3").arg(type, condition.toString(), value.toString()));
            } else {
                _availableConditions->addObject(QStringLiteral("%1|%2|").arg(type, condition.toString()));
            }
        }
    }

    const Ref<Dictionary> defaults = model_defaults::copiedDefaults();
    // The elements are added to the existing array, so the one handed out by globalFilters() stays
    // the same object. Without a stored array the list stays empty.
    if (const Ref<Array> stored = defaults->arrayForKey(GlobalFiltersKey))
        if (const Ref<Array> copy = MakePlistMutable(stored).toArray())
            _globalFilters->addObjectsFromArray(*copy);

    reloadFiltersInCollections();
    // The callback captures nothing and looks up the shared instance when it runs. After
    // releaseSharedInstance it does nothing, and after a new creation it refreshes the new
    // manager.
    FilterHooks::setPolledPath()(filtersLibraryDirectory(), [] {
        if (g_sharedInstance)
            g_sharedInstance->reloadFiltersInCollections();
    });
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification& notification) { doTermination(notification); },
        ZiVObjectTerminationNotification, Value());
    // Read once per instance; a later change of this default does not reach the undo manager from
    // here.
    _undoManager->setLevelsOfUndo(int(defaults->integerForKey(QStringLiteral("global.maxUndoLevels"))));
}

Ref<Array> FilterManager::allAvailableConditionsForRule(const QString& ruleType) const
{
    Ref<Array> result = Array::create();
    // Compares the whole text before the first bar, so a type whose name merely begins like
    // another does not match. An unknown type gives an empty array, not null.
    for (const Value& key : *_availableConditions)
        if (key.toString().section(u'|', 0, 0) == ruleType)
            result->addObject(key);
    return result;
}

Ref<Array> FilterManager::availableConditionsForFilterRule(const QString& ruleType) const
{
    const Ref<Array> conditions
        = ruleType.isNull() ? Ref<Array>() : _availableConditionsForRules->arrayForKey(ruleType);
    // A null, empty or unknown type still gets two conditions, so the caller can count on a list
    // that is not empty.
    if (!conditions || conditions->isEmpty())
        return strings({ConditionEqual, ConditionNotEqual});
    return conditions;
}

Ref<Array> FilterManager::availableValuesForFilterRule(const QString& ruleType) const
{
    return ruleType.isNull() ? Ref<Array>() : _availableValuesForRules->arrayForKey(ruleType);
}

// Names the combination a rule uses, in the key format of allAvailableConditions, so the result
// can be compared with those keys. A TypeItem rule with ConditionLock and a false value gives the
// type, ConditionLock and ConditionNo joined by bars. For types without fixed values the rule's
// value is left out and the key ends in a bar. A null rule gives a null string.
QString FilterManager::conditionStringWithRule(const Ref<Dictionary>& rule) const
{
    if (!rule)
        return QString();
    const QString type = rule->stringForKey(FilterRuleType);
    const QString condition = rule->stringForKey(FilterRuleCondition);
    if (availableValuesForFilterRule(type))
        return QStringLiteral("%1|%2|%3")
            .arg(type, condition, rule->boolForKey(FilterRuleValue) ? ConditionYes : ConditionNo);
    return QStringLiteral("%1|%2|").arg(type, condition);
}

// Replaces the contents and keeps the array object, so holders of globalFilters() see the new
// filters. Null empties the list.
void FilterManager::setGlobalFilters(const Ref<Array>& filters)
{
    // The argument may be the live array itself: copy before emptying.
    const std::vector<Value> elements = filters ? filters->items() : std::vector<Value>();
    _globalFilters->removeAllObjects();
    for (const Value& element : elements)
        _globalFilters->addObject(element);
}

void FilterManager::reloadFiltersInCollections()
{
    // The array is refilled in place, but its records are read anew: a record kept from before the
    // reload is no longer the one in the list. The notification comes last so that its receivers
    // find the new contents.
    _filtersInCollections->removeAllObjects();
    _filtersInCollections->addObjectsFromArray(*getFiltersInLibrary());
    postNotificationNameOnMainThread(ZiVFilterListChangeNotification, Value());
}

void FilterManager::doTermination(const Notification& notification)
{
    dequeueAllNotificationsFrom(Value::pointer(this));
    // The defaults object travels as a pointer; without one the model's defaults are meant.
    const Value given
        = notification.userInfo ? notification.userInfo->objectForKey(QStringLiteral("defaults")) : Value();
    // The type test only shows that some pointer was given. The cast relies on the sender having
    // stored a UserDefaults pointer under "defaults".
    UserDefaults* defaults = given.type() == Value::Type::Pointer
        ? static_cast<UserDefaults*>(const_cast<void*>(given.toPointer()))
        : &model_defaults::userDefaults();
    // An empty list removes the key instead of storing an empty array; the next initialization
    // then finds nothing stored and starts empty.
    if (_globalFilters->isEmpty()) {
        defaults->removeObjectForKey(GlobalFiltersKey);
        return;
    }
    QString error;
    // The trip through the archiver makes a copy that shares no objects with the live filters. If
    // either step ends in nil, the function returns before the defaults are touched and the
    // earlier stored filters remain.
    const Value copy = unarchiveObjectWithData(archivedDataWithRootObject(_globalFilters, &error), &error);
    if (copy.isNil()) {
        ADVANCED_LOG("*** FM: global filters not stored: %@", error);
        return;
    }
    defaults->setObject(copy, GlobalFiltersKey);
}

QString filtersLibraryDirectory()
{
    // QDir::filePath puts the home directory before a relative path and returns an absolute one
    // unchanged.
    return QDir::home().filePath(libraryDir() + QStringLiteral("/Filters"));
}

Ref<Array> getFiltersInLibrary()
{
    const QString folder = filtersLibraryDirectory();
    Ref<Array> filters = collectFiltersInDirectoryWithExtension(folder, FilterExtensionVersion1, true);
    // The second list is simply appended, so a filter saved under both extensions appears twice.
    filters->addObjectsFromArray(*collectFiltersInDirectoryWithExtension(folder, FilterExtension, true));
    return filters;
}

Ref<Dictionary> filterRecordFromData(const QByteArray& data, QString* error)
{
    QString reason;
    const Value root = unarchiveObjectWithData(data, &reason);
    Ref<Dictionary> record = root.toDictionary();
    // Only a dictionary is a filter record: any other archived value would be misread later.
    if (!record && reason.isEmpty())
        reason = QStringLiteral("not a filter record");
    // Also cleared on success, so a string reused by the caller does not keep an old message.
    if (error)
        *error = record ? QString() : reason;
    return record;
}

Ref<Array> collectFiltersInDirectoryWithExtension(
    const QString& folder, const QString& extension, bool recordPath)
{
    Ref<Array> filters = Array::create();
    const QFileInfo info(folder);
    // A missing folder is an ordinary case and gives an empty list without a log line, unlike a
    // path that exists but is no directory.
    if (!info.exists())
        return filters;
    if (!info.isDir()) {
        ADVANCED_LOG("Not a directory: %@", folder);
        return filters;
    }
    const QDir dir(folder);
    if (!dir.isReadable())
        ADVANCED_LOG("*** FM: cfidwe: contentsOfDirectoryAtPath: %@",
            QStringLiteral("The folder \"%1\" could not be read.").arg(folder));
    // Sorting by name keeps the order of the filters the same between reloads. Directories and
    // hidden files are listed too; a directory with a matching suffix fails in readFile and is
    // skipped there.
    const QStringList entries
        = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        // The suffix is the part after the last dot, so "Tasks.old.ziv2_filter" matches
        // "ziv2_filter". The extension is passed without a dot.
        if (QFileInfo(entry).suffix() != extension)
            continue;
        const QString path = dir.filePath(entry);
        QByteArray bytes;
        if (!readFile(path, bytes)) {
            ADVANCED_LOG("Can't load data: %@", path);
            continue;
        }
        Ref<Dictionary> record = filterRecordFromData(bytes);
        if (!record) {
            ADVANCED_LOG("Can't restore filter: %@", path);
            continue;
        }
        // Only the record in memory gets the path. It replaces a path that was archived in the
        // file, so a moved or copied file reports where it is now.
        if (recordPath)
            record->setObject(path, FilterFilename);
        filters->addObject(record);
    }
    return filters;
}

QString descriptionForValueOfRuleForType(const Ref<Dictionary>& rule, const QString& ruleType,
    const Ref<Dictionary>& fieldTitles, const Ref<Dictionary>& columnTitles)
{
    static const QStringList ownDescription = {TypeLevel, TypeIndex, TypeText, TypeNumerical, TypeYearFromNow,
        TypeMonthFromNow, TypeWeekFromNow, TypeDayFromNow, TypeHourFromNow, TypeCharacterCount, TypeWordCount,
        TypeColumnTitle, TypeYear, TypeMonth, TypeDay, TypeDayOfWeek, TypeHour, TypeMinute, TypeSecond};
    const Value value = rule ? rule->objectForKey(FilterRuleValue) : Value();
    if (ownDescription.contains(ruleType))
        return value.description();
    const QLocale locale;
    if (ruleType == TypeDateTime || ruleType == TypeDate || ruleType == TypeTime) {
        // A value that is not a date is shown as it is instead of being formatted as an invalid
        // date.
        if (value.type() != Value::Type::Date)
            return value.description();
        // The locale formats the fields as they stand, so the conversion must come first. An
        // instant of 23:30 UTC in a zone two hours ahead is 01:30 and belongs to the next day,
        // even when only the date is shown.
        const QDateTime date = value.toDateTime().toLocalTime();
        if (ruleType == TypeDateTime)
            return locale.toString(date, QLocale::ShortFormat);
        if (ruleType == TypeDate)
            return locale.toString(date.date(), QLocale::ShortFormat);
        return locale.toString(date.time(), QLocale::LongFormat);
    }
    if (ruleType == TypeDuration || ruleType == TypeTimeFromNow)
        return durationStringFromString(
            value.isString() ? value.toString() : value.description(), Dictionary::create());
    if (ruleType == TypeColorLabel) {
        // Bit n stands for the label at index n. A mask of 5, binary 101, selects labels 0 and 2
        // and shows their names separated by a comma.
        const std::uint64_t mask = value.toUInt64();
        QStringList names;
        const Ref<Array> labels = model_defaults::labelArray();
        // The limit of 64 keeps the shift within the width of the mask. Bits beyond the last label
        // are ignored.
        for (qsizetype n = 0; n < labels->count() && n < 64; ++n)
            if (mask & (std::uint64_t(1) << n))
                if (const Ref<Dictionary> label = labels->objectAtIndex(n).toDictionary())
                    names.append(label->objectForKey(QStringLiteral("label")).description());
        // An empty string that is not null, because a null string means that the type's value is
        // not shown.
        return names.isEmpty() ? QStringLiteral("") : names.join(QStringLiteral(", "));
    }
    if (ruleType == TypeField || ruleType == TypeColumn) {
        const Ref<Dictionary>& titles = ruleType == TypeField ? fieldTitles : columnTitles;
        const QString identifier = value.isString() ? value.toString() : QString();
        const QString title = identifier.isEmpty() || !titles ? QString() : titles->stringForKey(identifier);
        // The placeholder covers a value that is no string, an absent title table, and an
        // identifier with no title or an empty one.
        return title.isEmpty() ? QStringLiteral("(?)") : title;
    }
    // Reached by types such as TypeBool, TypeItem and TypeCondition.
    return QString();
}

} // namespace ziv
