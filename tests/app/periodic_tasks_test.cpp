// The heartbeat with a clock of the test's own: what runs at which tick multiple, the day change,
// the update check when due, path polling and a failing task.
#include "app/ApplicationDefaults.h"
#include "app/PeriodicTaskManager.h"
#include "platform/services/UserDefaults.h"
#include "support/qt_printers.h"
#include "support/scoped_environment.h"
#include "document/PackageFormat.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"

#include <QDir>
#include <QTemporaryDir>

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace ziv;

namespace {

// These tests drive PeriodicTaskManager beat by beat, with no real time passing. The manager
// reaches the outside through hooks, which here read the fixture's clock and active flag and count
// their calls. Options go into the defaults before a manager is made, and beat() then moves the
// clock and the heart together. A new manager starts again at tick 0 while the clock runs on, so
// the tick multiples and the dates have to be reckoned separately.
class PeriodicTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("test.defaults")));
        registry = std::make_unique<ApplicationDefaults>(*defaults);
        // Registered under this, the key that TearDown uses to remove it.
        NotificationCenter::defaultCenter().addObserver(
            this, [this](const Notification&) { ++dayChanges; }, ZiVDayChangeNotification, Value());
    }
    // The notification center outlives the fixture, and the observer would go on counting into a
    // destroyed object.
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(this); }

    // The hooks hold this and read the members at each call, so a change to clock or active counts
    // from the next beat. The manager must not outlive the fixture.
    std::unique_ptr<PeriodicTaskManager> makeManager()
    {
        PeriodicTaskManager::Hooks hooks;
        hooks.now = [this] { return clock; };
        hooks.isApplicationActive = [this] { return active; };
        hooks.processQueuedJobs = [this] { ++queuedJobRuns; };
        hooks.doAutoSave = [this] { ++autoSaves; };
        hooks.checkForUpdate = [this] { ++updateChecks; };
        return std::make_unique<PeriodicTaskManager>(*registry, hooks, false);
    }
    // The clock moves before the beat, so beat n sees the start time plus n seconds: the 60th beat
    // after 10:00:00 runs at 10:01:00.
    void beat(PeriodicTaskManager& manager, int count)
    {
        for (int i = 0; i < count; ++i) {
            clock = clock.addSecs(1);
            manager.beatHeart();
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ApplicationDefaults> registry;
    // Ten in the morning leaves room before midnight. The longest run, 32400 beats in the update
    // test, ends at 19:00 on the same day.
    QDateTime clock {QDate(2026, 5, 1), QTime(10, 0)};
    bool active = true;
    int queuedJobRuns = 0;
    int autoSaves = 0;
    int updateChecks = 0;
    int dayChanges = 0;
};

TEST_F(PeriodicTasksTest, TasksRunAtTheirTickMultiples)
{
    struct Case {
        bool autoSave;
        int beats;
        int expectedAutoSaves;
    };
    // Auto save runs at multiples of 60: not yet at 59, once at 60 and 3600 / 60 = 60 times in an
    // hour. Queued jobs run at every beat, whatever the option says.
    for (const Case& c :
        {Case {true, 59, 0}, Case {true, 60, 1}, Case {true, 3600, 60}, Case {false, 3600, 0}}) {
        defaults->setBool(c.autoSave, QStringLiteral("global.isAutoSave"));
        autoSaves = queuedJobRuns = 0;
        auto manager = makeManager();
        beat(*manager, c.beats);
        EXPECT_EQ(manager->ticks(), std::uint32_t(c.beats));
        EXPECT_EQ(queuedJobRuns, c.beats);
        EXPECT_EQ(autoSaves, c.expectedAutoSaves) << c.autoSave << " " << c.beats;
    }
}

TEST_F(PeriodicTasksTest, TheDayChangeIsAnnouncedAtTheFirstMultipleOfSixtyWhileActive)
{
    // After 59 beats the clock shows 00:00:29 of the next day, and the announcement waits for tick
    // 60 at 00:00:30.
    clock = QDateTime(QDate(2026, 5, 1), QTime(23, 59, 30));
    auto manager = makeManager();
    beat(*manager, 59); // past midnight, but not yet a multiple of 60
    EXPECT_EQ(dayChanges, 0);
    beat(*manager, 1);
    EXPECT_EQ(dayChanges, 1);
    // Ticks 120 and 180 fall on a day already announced.
    beat(*manager, 120);
    EXPECT_EQ(dayChanges, 1);

    // Inactive: nothing runs, but the ticks go on; the day is announced once active again.
    active = false;
    clock = clock.addDays(1);
    const int runs = queuedJobRuns;
    // These beats end at tick 240, a multiple of 60 on a new day, which would have announced it
    // had the application been active.
    beat(*manager, 60);
    EXPECT_EQ(queuedJobRuns, runs);
    EXPECT_EQ(dayChanges, 1);
    active = true;
    // Runs up to tick 299; the next beat is tick 300.
    beat(*manager, 59);
    EXPECT_EQ(dayChanges, 1);
    beat(*manager, 1);
    EXPECT_EQ(dayChanges, 2);
}

TEST_F(PeriodicTasksTest, TheUpdateCheckStartsWhenDueAndStoresTheNextDateInTheDefaults)
{
    defaults->setBool(true, QStringLiteral("global.checkUpdate"));
    {
        auto manager = makeManager();
        beat(*manager, 3600); // no next date: nothing, and no date is set
        EXPECT_EQ(updateChecks, 0);
        EXPECT_TRUE(defaults->objectForKey(kNextDateToCheckForUpdateKey).isNil());
    }
    struct Case {
        int frequency;
        qint64 seconds;
    };
    // The frequencies stand for 1 day, 7 days and 31 days. The 3 lies outside these choices and
    // gives a week, like 1.
    for (const Case& c : {Case {0, 86400}, Case {1, 604800}, Case {2, 2678400}, Case {3, 604800}}) {
        defaults->setInteger(c.frequency, QStringLiteral("global.updateCheckingFrequency"));
        // Becomes due at beat 60, long before the tick at which the check is made.
        defaults->setObject(Value::date(clock.addSecs(60)), kNextDateToCheckForUpdateKey);
        updateChecks = 0;
        auto manager = makeManager();
        beat(*manager, 3600);
        EXPECT_EQ(updateChecks, 1) << c.frequency;
        const QDateTime next = defaults->objectForKey(kNextDateToCheckForUpdateKey).toDateTime();
        // The clock now stands at beat 3600, so the check ran at that beat and counted the next
        // date from then. Run at beat 60, it would have stored a date 3540 seconds earlier.
        EXPECT_EQ(next, clock.addSecs(c.seconds)) << c.frequency;
        // Not due yet: no check, and the date stays where it is.
        beat(*manager, 3600);
        EXPECT_EQ(updateChecks, 1) << c.frequency;
        EXPECT_EQ(defaults->objectForKey(kNextDateToCheckForUpdateKey).toDateTime(), next);
    }
}

TEST_F(PeriodicTasksTest, AFailingTaskIsLoggedAndTheHeartGoesOn)
{
    PeriodicTaskManager::Hooks hooks;
    int calls = 0;
    hooks.isApplicationActive = [] { return true; };
    // Throws at the first call only. The second beat counts only if beatHeart has caught the
    // exception and left the manager able to beat again.
    hooks.processQueuedJobs = [&calls] {
        if (++calls == 1)
            throw std::runtime_error("queued job failed");
    };
    PeriodicTaskManager manager(*registry, hooks, false);
    manager.beatHeart();
    manager.beatHeart();
    EXPECT_EQ(calls, 2);

    // A beat never starts inside another.
    PeriodicTaskManager* inner = nullptr;
    // Captures the pointer by reference, because the manager it points to is built from these
    // hooks. It must be set before the first beat, which dereferences it.
    hooks.processQueuedJobs = [&inner] { inner->beatHeart(); };
    PeriodicTaskManager reentrant(*registry, hooks, false);
    inner = &reentrant;
    reentrant.beatHeart();
    // The inner call returned without counting; a nested beat would have made this 2.
    EXPECT_EQ(reentrant.ticks(), 1u);
}

TEST_F(PeriodicTasksTest, AWatchedFolderCallsBackWhenItChangesAndWaitsWhileItIsGone)
{
    const QString folder = dir.filePath(QStringLiteral("watched"));
    QDir().mkpath(folder);
    auto manager = makeManager();
    int callbacks = 0;
    // Both paths share one counter, so a callback for the missing folder would spoil the counts
    // below as well.
    manager->setPolledPath(dir.filePath(QStringLiteral("missing")), this, [&] { ++callbacks; });
    manager->setPolledPath(folder, this, [&] { ++callbacks; });
    const auto native = std::filesystem::path(folder.toStdString());
    // Sets the time outright, so the change does not depend on how finely the file system keeps
    // time.
    auto touch = [&](int secondsAgo) {
        std::filesystem::last_write_time(
            native, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    };

    // Nothing has changed since the path was set, so the first poll stays silent. A direct poll
    // adds no tick, which is why the beats below still reach 30.
    manager->pollPaths();
    EXPECT_EQ(callbacks, 0);
    // A time 100 seconds back is older than the folder's own, so a different time counts as a
    // change, not just a newer one.
    touch(100);
    beat(*manager, 29);
    EXPECT_EQ(callbacks, 0);
    beat(*manager, 1); // tick 30
    EXPECT_EQ(callbacks, 1);

    QDir(folder).removeRecursively();
    // A folder that has vanished is not a change, but the watch stays and calls back once the
    // folder is there again.
    manager->pollPaths();
    EXPECT_EQ(callbacks, 1);
    QDir().mkpath(folder);
    touch(50);
    manager->pollPaths();
    EXPECT_EQ(callbacks, 2);

    // Drops all paths set for this owner at once.
    manager->removePolledPaths(this);
    touch(10);
    manager->pollPaths();
    EXPECT_EQ(callbacks, 2);
}

TEST_F(PeriodicTasksTest, InTheBackgroundCachedFullPreviewsMoveIntoTheirClosedPackagesEvery30Beats)
{
    // Must come before the cache directory is asked for, or the previews would go to the user's
    // own cache.
    ziv::test::ScopedEnvironment cacheHome("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")));
    const QString cache = directoryForQuickLookFullPreviewCache();
    ASSERT_FALSE(cache.isEmpty());
    QDir(dir.path()).mkpath(QStringLiteral("closed.ziv2"));
    QDir(dir.path()).mkpath(QStringLiteral("open.ziv2"));
    const QString closed = dir.filePath(QStringLiteral("closed.ziv2"));
    const QString open = dir.filePath(QStringLiteral("open.ziv2"));
    const QString gone = dir.filePath(QStringLiteral("gone.ziv2"));
    // Puts a preview into the cache and records the path of its document in an extra attribute of
    // the file. A nil owner leaves the attribute out.
    auto cachePreview = [&](const QString& name, const QByteArray& bytes, const Value& owner) {
        const QString path = cache + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        if (!owner.isNil())
            EXPECT_TRUE(setPropertyListInExtraAttributeWithPath(path, kFinderCommentAttributeName, owner));
        return path;
    };
    {
        // An older preview already in the package, so that the move has something to replace.
        QFile previous(closed + QStringLiteral("/.FullPreview.pdf"));
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("old");
    }
    const QString forClosed = cachePreview(QStringLiteral("a.pdf"), "%PDF closed", Value(closed));
    const QString forOpen = cachePreview(QStringLiteral("b.pdf"), "%PDF open", Value(open));
    const QString forGone = cachePreview(QStringLiteral("c.pdf"), "%PDF gone", Value(gone));
    const QString ownerless = cachePreview(QStringLiteral("d.pdf"), "%PDF", Value());

    PeriodicTaskManager::Hooks hooks;
    hooks.isApplicationActive = [this] { return active; };
    hooks.openDocumentPaths = [&open] { return QStringList {open}; };
    PeriodicTaskManager manager(*registry, hooks, false);
    // In the foreground nothing moves.
    for (int i = 0; i < 30; ++i)
        manager.beatHeart();
    EXPECT_TRUE(QFileInfo::exists(forClosed));
    active = false;
    // The foreground beats have used ticks 1 to 30. These are 31 to 59, and the beat after them is
    // 60, the next multiple of 30.
    for (int i = 0; i < 29; ++i)
        manager.beatHeart();
    EXPECT_TRUE(QFileInfo::exists(forClosed));
    manager.beatHeart();

    // The closed package's preview replaced the previous one; the open one waits for its close.
    EXPECT_FALSE(QFileInfo::exists(forClosed));
    QFile moved(closed + QStringLiteral("/.FullPreview.pdf"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("%PDF closed"));
    // An open document keeps its preview in the cache, and its package is left untouched.
    EXPECT_TRUE(QFileInfo::exists(forOpen));
    EXPECT_FALSE(QFileInfo::exists(open + QStringLiteral("/.FullPreview.pdf")));
    // A preview whose document is gone is deleted; one that names no document is left alone.
    EXPECT_FALSE(QFileInfo::exists(forGone));
    EXPECT_TRUE(QFileInfo::exists(ownerless));
}

} // namespace
