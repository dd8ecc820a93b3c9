// The filter vocabulary, the library folder of filters, the global filters in the defaults and
// the display texts of rule values.
#include "StylesheetTestSupport.h"

#include "../toolbox/LogCapture.h"
#include "model/ModelDefaults.h"
#include "platform/values/Archiver.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/UserDefaults.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/FilterManager.h"
#include "support/scoped_environment.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Numbers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace ziv;
using ziv::test::writeFile;
using ziv::test::ScopedEnvironment;

namespace {

// A small valid record with no rules. The tests tell such records apart by title.
Ref<Dictionary> record(const QString& title)
{
    return Dictionary::create({{FilterTitle, title}, {FilterVersion, 2.0}, {FilterRules, Array::create()}});
}

// A manager over a temporary data folder and defaults file, released after each test.
class FilterManagerTest : public ::testing::Test {
protected:
    // Drops a manager left over from elsewhere before installing the new defaults. Tests call
    // sharedInstance themselves, after preparing the folder and defaults, because the manager
    // loads both when it is created.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        FilterManager::releaseSharedInstance();
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("test.defaults")));
        model_defaults::setUserDefaults(defaults.get());
    }
    // The manager goes first, while the defaults are still installed. The pointer in
    // model_defaults is then cleared before the fixture destroys the object it refers to.
    void TearDown() override
    {
        FilterManager::releaseSharedInstance();
        model_defaults::setUserDefaults(nullptr);
    }
    // Gives the path without creating the folder. Tests that put files there call mkpath first,
    // and the others run with the folder absent.
    QString filtersFolder() const { return dir.filePath(QStringLiteral("data/ZiV/Filters")); }

    // Must be declared before dataHome and defaults: dataHome's initialiser uses the folder's
    // path, and members are destroyed in reverse order, so the folder is deleted last.
    QTemporaryDir dir;
    // Set while the fixture is constructed, thus before SetUp and before a test can create a
    // manager that looks up its data folder.
    ScopedEnvironment dataHome {"XDG_DATA_HOME", dir.filePath(QStringLiteral("data"))};
    std::unique_ptr<UserDefaults> defaults;
};

TEST_F(FilterManagerTest, Vocabulary)
{
    FilterManager* manager = FilterManager::sharedInstance();
    const Ref<Array>& keys = manager->allAvailableConditions();
    ASSERT_EQ(keys->count(), 182);
    // Keys have the form type|condition|value. The last part is empty where the user enters a free
    // value, leaving a trailing bar, and is Yes or No for the item conditions below.
    EXPECT_EQ(keys->firstObject().toString(), QStringLiteral("type.text|condition.contains|"));
    EXPECT_EQ(keys->lastObject().toString(), QStringLiteral("type.condition|condition.not_any|"));
    EXPECT_TRUE(keys->containsObject(QStringLiteral("type.item|condition.bookmark|No")));
    EXPECT_TRUE(keys->containsObject(QStringLiteral("type.item|condition.named_styles|Yes")));

    const Ref<Array>& types = manager->availableFilterRules();
    EXPECT_EQ(types->count(), 32 + 5);
    // The list of types contains blank entries such as this one just before TypeItem, so code
    // walking it must not assume that every entry names a type.
    EXPECT_EQ(types->objectAtIndex(20).toString(), QString());
    EXPECT_EQ(types->objectAtIndex(21).toString(), TypeItem);
    EXPECT_EQ(types->lastObject().toString(), TypeCondition);

    // Full keys and bare conditions are counted separately: TypeItem has 9 conditions with a Yes
    // and a No key each, hence 18 keys. An unknown or empty type has no keys but still offers two
    // conditions, the first being ConditionEqual.
    struct Case {
        QString type;
        qsizetype keys;
        qsizetype conditions;
    } cases[] = {{TypeItem, 18, 9}, {TypeCondition, 4, 4}, {TypeText, 8, 8}, {TypeConnection, 2, 2},
        {QStringLiteral("type.unknown"), 0, 2}, {QString(), 0, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(manager->allAvailableConditionsForRule(c.type)->count(), c.keys) << c.type.toStdString();
        EXPECT_EQ(manager->availableConditionsForFilterRule(c.type)->count(), c.conditions)
            << c.type.toStdString();
    }
    EXPECT_EQ(manager->availableConditionsForFilterRule(QStringLiteral("type.unknown"))
                  ->objectAtIndex(0)
                  .toString(),
        ConditionEqual);
    EXPECT_EQ(manager->availableValuesForFilterRule(TypeItem)->count(), 2);
    // Null and not an empty array for types without a fixed set of values, so the result has to be
    // tested before its count is read.
    EXPECT_FALSE(manager->availableValuesForFilterRule(TypeText));
    EXPECT_FALSE(manager->availableValuesForFilterRule(QString()));

    auto rule = [](const QString& type, const QString& condition, const Value& value) {
        return Dictionary::create(
            {{FilterRuleType, type}, {FilterRuleCondition, condition}, {FilterRuleValue, value}});
    };
    // The rule's value becomes part of the key for item rules: the number 1 turns into Yes, and
    // the text "No" in the next check is kept.
    EXPECT_EQ(manager->conditionStringWithRule(rule(TypeItem, ConditionLock, 1)),
        QStringLiteral("type.item|condition.lock|Yes"));
    EXPECT_EQ(manager->conditionStringWithRule(rule(TypeItem, ConditionLock, "No")),
        QStringLiteral("type.item|condition.lock|No"));
    // For a level rule the value 3 is left out. The key identifies the kind of rule, so it is the
    // same whichever level is entered.
    EXPECT_EQ(manager->conditionStringWithRule(rule(TypeLevel, ConditionLess, 3)),
        QStringLiteral("type.level|condition.less|"));

    test::LogCapture log;
    // Relies on the shared instance obtained at the start of the test: with one alive, creating
    // another returns null and logs the attempt.
    EXPECT_EQ(FilterManager::createSharedInstance(), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Attempt to allocate more than one FilterManager object!")));
}

TEST_F(FilterManagerTest, LibraryFolder)
{
    // The folder is filled before the first sharedInstance call, so the manager's initial load
    // sees every file.
    ASSERT_TRUE(QDir().mkpath(filtersFolder()));
    writeFile(filtersFolder() + QStringLiteral("/b.ziv2_filter"), archivedDataWithRootObject(record("two")));
    writeFile(filtersFolder() + QStringLiteral("/a.qur1_filter"), archivedDataWithRootObject(record("one")));
    // Holds a valid record, yet is missing from the expected list: the extension match is
    // case-sensitive.
    writeFile(filtersFolder() + QStringLiteral("/C.ZIV2_FILTER"), archivedDataWithRootObject(record("caps")));
    writeFile(filtersFolder() + QStringLiteral("/d.ziv2_filter"), QByteArray("not an archive"));
    // An intact archive whose root is an array. It is rejected with the same message as the file
    // that is no archive at all.
    writeFile(
        filtersFolder() + QStringLiteral("/e.ziv2_filter"), archivedDataWithRootObject(Array::create()));
    // A folder with a matching extension passes the name test and fails when its data is loaded,
    // which gives a different log message from unreadable content.
    ASSERT_TRUE(QDir().mkpath(filtersFolder() + QStringLiteral("/f.ziv2_filter")));

    int posted = 0;
    // Registered before the manager exists, because the notification being counted is posted by
    // its first load.
    NotificationCenter::defaultCenter().addObserver(
        &posted, [&](const Notification&) { ++posted; }, ZiVFilterListChangeNotification, Value());
    test::LogCapture log;
    FilterManager* manager = FilterManager::sharedInstance();
    NotificationCenter::defaultCenter().removeObserver(&posted);

    const Ref<Array>& filters = manager->filtersInCollections();
    // Of the six entries just a and b are usable, so both extensions feed one list and a bad file
    // doesn't stop the others from loading.
    ASSERT_EQ(filters->count(), 2);
    EXPECT_EQ(filters->objectAtIndex(0).toDictionary()->stringForKey(FilterTitle), QStringLiteral("one"));
    EXPECT_EQ(filters->objectAtIndex(1).toDictionary()->stringForKey(FilterTitle), QStringLiteral("two"));
    EXPECT_EQ(filters->objectAtIndex(1).toDictionary()->stringForKey(FilterFilename),
        filtersFolder() + QStringLiteral("/b.ziv2_filter"));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Can't restore filter: ") + filtersFolder() + QStringLiteral("/d.ziv2_filter")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Can't restore filter: ") + filtersFolder() + QStringLiteral("/e.ziv2_filter")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Can't load data: ") + filtersFolder() + QStringLiteral("/f.ziv2_filter")));
    EXPECT_EQ(posted, 1);

    // Without the flag no path is recorded; a plain file in place of the folder is logged.
    const Ref<Array> bare = collectFiltersInDirectoryWithExtension(filtersFolder(), FilterExtension, false);
    ASSERT_EQ(bare->count(), 1);
    EXPECT_FALSE(bare->objectAtIndex(0).toDictionary()->containsKey(FilterFilename));
    writeFile(dir.filePath(QStringLiteral("plain")), "x");
    EXPECT_EQ(
        collectFiltersInDirectoryWithExtension(dir.filePath(QStringLiteral("plain")), FilterExtension, true)
            ->count(),
        0);
    EXPECT_TRUE(log.contains(QStringLiteral("Not a directory: ") + dir.filePath(QStringLiteral("plain"))));
    // Cleared so that the next check sees nothing but what a missing folder logs. A missing folder
    // is normal and silent, unlike a plain file in its place.
    log.lines.clear();
    EXPECT_EQ(
        collectFiltersInDirectoryWithExtension(dir.filePath(QStringLiteral("none")), FilterExtension, true)
            ->count(),
        0);
    EXPECT_TRUE(log.lines.isEmpty());

    // A reload reads the folder again; records taken earlier stay valid.
    const Value earlier = filters->objectAtIndex(0);
    QFile::remove(filtersFolder() + QStringLiteral("/a.qur1_filter"));
    manager->reloadFiltersInCollections();
    EXPECT_EQ(manager->filtersInCollections()->count(), 1);
    EXPECT_EQ(earlier.toDictionary()->stringForKey(FilterTitle), QStringLiteral("one"));
}

TEST_F(FilterManagerTest, APolledFolderChangeReloadsTheLibrary)
{
    QString polled;
    std::function<void()> poll;
    // A copy of the hook, not a reference to it, since the next statement assigns over the
    // original.
    const auto previous = FilterHooks::setPolledPath();
    // Replaces the polling service with a recorder, which lets the test trigger a folder change by
    // hand. It has to be in place before the manager is created, as that is when the manager
    // registers its path.
    FilterHooks::setPolledPath() = [&](const QString& path, std::function<void()> callback) {
        polled = path;
        poll = std::move(callback);
    };
    FilterManager* manager = FilterManager::sharedInstance();
    // Restored at once: the recorder refers to local variables, and leaving it installed would let
    // a later manager write to them after this test has ended.
    FilterHooks::setPolledPath() = previous;
    // The path is registered although the folder doesn't exist yet, so a folder created later is
    // still noticed.
    EXPECT_EQ(polled, filtersFolder());
    ASSERT_TRUE(poll);
    EXPECT_EQ(manager->filtersInCollections()->count(), 0);

    ASSERT_TRUE(QDir().mkpath(filtersFolder()));
    writeFile(
        filtersFolder() + QStringLiteral("/new.ziv2_filter"), archivedDataWithRootObject(record("new")));
    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(
        &posted, [&](const Notification& n) { posted += n.object.isNil() ? 1 : 100; },
        ZiVFilterListChangeNotification, Value());
    // Calls the manager's callback directly, so the reload has finished by the time the counts are
    // checked.
    poll();
    NotificationCenter::defaultCenter().removeObserver(&posted);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(manager->filtersInCollections()->count(), 1);
    // A callback that outlives its manager does nothing.
    FilterManager::releaseSharedInstance();
    poll();
}

TEST_F(FilterManagerTest, GlobalFiltersLiveInTheDefaults)
{
    // Both values are stored before the manager is created, which reads the global filters and the
    // undo limit from the defaults.
    defaults->setObject(Array::create({record("kept")}), QStringLiteral("global.globalFilters"));
    defaults->setObject(7, QStringLiteral("global.maxUndoLevels"));
    FilterManager* manager = FilterManager::sharedInstance();
    ASSERT_EQ(manager->globalFilters()->count(), 1);
    EXPECT_EQ(manager->undoManager().levelsOfUndo(), 7);

    manager->setGlobalFilters(Array::create({record("x"), record("y")}));
    // Hands the manager its own list. A setter that emptied the old list before taking over the
    // new one would leave 0 filters here, not 2.
    manager->setGlobalFilters(manager->globalFilters());
    EXPECT_EQ(manager->globalFilters()->count(), 2);

    // Simulates the end of the program. The defaults travel in the notification as a raw pointer,
    // so the object must stay alive while observers handle it.
    const auto terminate = [&] {
        postNotificationNameOnMainThread(ZiVObjectTerminationNotification, Value(),
            Dictionary::create({{QStringLiteral("defaults"), Value::pointer(defaults.get())}}));
    };
    // Setting the filters changes the manager; the defaults are examined after this notification
    // has asked for them to be written.
    terminate();
    const Ref<Array> stored = defaults->arrayForKey(QStringLiteral("global.globalFilters"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->count(), 2);
    // The stored array must be equal in content but a different object, otherwise later changes to
    // the live list would reach the defaults unasked.
    EXPECT_NE(stored.get(), manager->globalFilters().get());
    EXPECT_TRUE(Value(stored) == Value(manager->globalFilters()));

    // Null clears the filters, and the next termination removes the key altogether instead of
    // storing an empty array.
    manager->setGlobalFilters(nullptr);
    terminate();
    EXPECT_TRUE(defaults->objectForKey(QStringLiteral("global.globalFilters")).isNil());
}

TEST_F(FilterManagerTest, DescriptionsOfRuleValues)
{
    // The rule holds nothing but a value, because the type is passed to the description function
    // as a separate argument.
    auto rule = [](const Value& value) { return Dictionary::create({{FilterRuleValue, value}}); };
    // Deliberately incomplete: "_field_comment" isn't listed, so its description falls back to
    // "(?)".
    const Ref<Dictionary> fields
        = Dictionary::create({{QStringLiteral("_field_text"), QStringLiteral("Text")}});
    const Ref<Dictionary> columns
        = Dictionary::create({{QStringLiteral("_column_outline"), QStringLiteral("Topic")}});
    // Label names are taken from the model at run time, so the expected texts follow whatever
    // labels are defined there.
    const Ref<Array> labels = model_defaults::labelArray();
    const QString label0 = labels->objectAtIndex(0).toDictionary()->stringForKey(QStringLiteral("label"));
    const QString label2 = labels->objectAtIndex(2).toDictionary()->stringForKey(QStringLiteral("label"));
    // A colour label value is a set of bits: 5 is binary 101, so the labels at index 0 and 2 are
    // joined with a comma, and 0 selects none. Types without a value text, such as TypeItem,
    // expect a null string.
    struct Case {
        QString type;
        Value value;
        QString text;
    } cases[] = {
        {TypeLevel, 3, QStringLiteral("3")},
        {TypeText, QStringLiteral("apple"), QStringLiteral("apple")},
        {TypeDuration, QStringLiteral("1d2h"),
            durationStringFromString(QStringLiteral("1d2h"), Dictionary::create())},
        {TypeColorLabel, 5, label0 + QStringLiteral(", ") + label2},
        {TypeColorLabel, 0, QStringLiteral("")},
        {TypeField, QStringLiteral("_field_text"), QStringLiteral("Text")},
        {TypeField, QStringLiteral("_field_comment"), QStringLiteral("(?)")},
        {TypeField, QString(), QStringLiteral("(?)")},
        {TypeColumn, QStringLiteral("_column_outline"), QStringLiteral("Topic")},
        {TypeItem, 1, QString()},
        {TypeCondition, Array::create(), QString()},
    };
    for (const Case& c : cases) {
        const QString text = descriptionForValueOfRuleForType(rule(c.value), c.type, fields, columns);
        EXPECT_EQ(text, c.text) << c.type.toStdString();
        // Qt treats null and empty strings as equal, so the comparison above can't tell "no label
        // chosen" from "this type has no description". This check separates them.
        EXPECT_EQ(text.isNull(), c.text.isNull()) << c.type.toStdString();
    }
    const QDateTime date(QDate(2024, 3, 13), QTime(14, 30));
    // The wording depends on the locale, so the test asks just for some text. The date case
    // compares with QLocale's short format, computed at run time for the same reason.
    EXPECT_FALSE(
        descriptionForValueOfRuleForType(rule(Value::date(date)), TypeDateTime, fields, columns).isEmpty());
    EXPECT_EQ(descriptionForValueOfRuleForType(rule(Value::date(date)), TypeDate, fields, columns),
        QLocale().toString(date.date(), QLocale::ShortFormat));
}

} // namespace
