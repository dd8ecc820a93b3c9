// The notification bus: subscribing once, filtering by document, posts from workers that return
// only when the main thread's handlers have run, and the queue purge by sender.
#include "platform/values/Array.h"
#include "platform/services/MainThread.h"
#include "support/qt_printers.h"
#include "toolbox/NotificationBus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ziv;

namespace {

// Runs `work` on a worker while the main thread keeps its event loop turning, as the
// application's main thread does; answers false when the worker did not finish in time.
bool runOnWorkerSpinning(std::function<void()> work)
{
    // Written by the worker and polled by the main thread. It is set after `work` has returned, so
    // once it reads true, what `work` wrote can be read here too.
    std::atomic<bool> done {false};
    std::thread worker([&] {
        work();
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    // A plain join here would hang: the worker's post waits for handlers that need this thread's
    // event loop. The loop turns in slices of up to 5 ms, for about 10 seconds at the longest.
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Taken before the second wait, so a worker that finishes late is still reported as a failure.
    const bool finished = done;
    if (!finished) // the worker hangs on the main thread; let it finish before joining
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Joined before returning because the worker's lambda holds `work` and `done` by reference,
    // and a std::thread destroyed while joinable ends the program.
    worker.join();
    return finished;
}

// A sender known by its address alone: two Documents are two senders, and a copy would be another
// one.
struct Document {
    int unused = 0;
    Value object() const { return Value::pointer(this); }
};

} // namespace

TEST(NotificationBus, SubscribingTwiceRunsTheHandlerOnce)
{
    Document doc;
    int runs = 0;
    const int observer = 0;
    safelyAddObserverToNotificationCenter(
        &observer, [&](const Notification&) { ++runs; }, ZiVOutlineChangeNotification, doc.object());
    // The second lambda is a new function object, so the repeat can only be recognised by
    // observer, name and sender. Were both kept, one post would bring `runs` to 2.
    safelyAddObserverToNotificationCenter(
        &observer, [&](const Notification&) { ++runs; }, ZiVOutlineChangeNotification, doc.object());
    postNotificationNameOnMainThread(ZiVOutlineChangeNotification, doc.object());
    EXPECT_EQ(runs, 1);
    // The handler holds `runs` by reference and the default center outlives this test, so the
    // observer must go before the scope ends.
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST(NotificationBus, ObserversHearTheirDocumentOrEverySender)
{
    Document docA, docB;
    QStringList heard;
    const int pane = 0, palette = 0;
    safelyAddObserverToNotificationCenter(
        &pane, [&](const Notification&) { heard << "pane"; }, ZiVFieldChangeNotification, docA.object());
    // An empty Value as the sender means no filter: this handler hears the name from whichever
    // object posts it.
    safelyAddObserverToNotificationCenter(
        &palette, [&](const Notification&) { heard << "palette"; }, ZiVFieldChangeNotification, Value());

    struct Case {
        Value object;
        QStringList expected;
    };
    // The pane asked for docA, so it misses docB and also the post that names no sender, while the
    // palette hears all three.
    const Case cases[] = {
        {docA.object(), {"pane", "palette"}},
        {docB.object(), {"palette"}},
        {Value(), {"palette"}},
    };
    for (const Case& c : cases) {
        heard.clear();
        postNotificationNameOnMainThread(ZiVFieldChangeNotification, c.object);
        EXPECT_EQ(heard, c.expected);
    }
    heard.clear();
    postNotificationNameOnMainThread(ZiVVisibleItemsChangeNotification, docA.object()); // nobody listens
    EXPECT_TRUE(heard.isEmpty());
    NotificationCenter::defaultCenter().removeObserver(&pane);
    NotificationCenter::defaultCenter().removeObserver(&palette);
}

TEST(NotificationBus, AWorkersPostReturnsAfterTheMainThreadHandlersRan)
{
    std::atomic<bool> handlerDone {false};
    std::atomic<bool> ranOnMainThread {false};
    // Holds what `handlerDone` was when the post returned. Checking `handlerDone` itself at the
    // end would prove less, as a late handler could have set it by then.
    std::atomic<bool> doneWhenPostReturned {false};
    Ref<Array> files = Array::create({"a.ziv2"});
    const int panel = 0;

    ASSERT_TRUE(runOnWorkerSpinning([&] {
        // Subscribing from the worker is carried out on the main thread too.
        safelyAddObserverToNotificationCenter(
            &panel,
            [&](const Notification& n) {
                ranOnMainThread = isMainThread() && n.object.isIdenticalTo(files);
                QThread::msleep(50); // a slow handler: the worker must still wait for it
                handlerDone = true;
            },
            QURMultiFilesFindDoneNotification, Value());
        postNotificationNameOnMainThread(QURMultiFilesFindDoneNotification, files);
        doneWhenPostReturned = handlerDone.load();
    }));
    EXPECT_TRUE(doneWhenPostReturned);
    EXPECT_TRUE(ranOnMainThread);

    // The empty name and sender act as wildcards, so one call drops whatever `panel` subscribed
    // to. The count must be 0 once the worker is done.
    ASSERT_TRUE(runOnWorkerSpinning([&] { removeObserverOnMainThread(&panel, QString(), Value()); }));
    EXPECT_EQ(NotificationCenter::defaultCenter().observationCount(&panel), 0);
}

TEST(NotificationBus, DequeueAllNotificationsFromPurgesOneSenderAndIgnoresNil)
{
    Document doc, other;
    QStringList posted;
    const int observer = 0;
    // With an empty name and a nil sender this observer hears every notification, so `posted`
    // records what the queue lets through.
    NotificationCenter::defaultCenter().addObserver(
        &observer,
        [&](const Notification& n) {
            posted << n.name + (n.object.isIdenticalTo(doc.object()) ? " doc" : "");
        },
        QString(), Value());
    NotificationQueue& queue = NotificationQueue::defaultQueue();
    queue.enqueueNotification(Notification::notificationWithName(ZiVFieldChangeNotification, doc.object()));
    queue.enqueueNotification(
        Notification::notificationWithName(ZiVBookmarkListChangeNotification, doc.object()));
    queue.enqueueNotification(Notification::notificationWithName(ZiVFieldChangeNotification, other.object()));
    queue.enqueueNotification(Notification::notificationWithName(ZiVDayChangeNotification, Value()));

    // A nil sender purges nothing, not even the last entry, whose own object is nil.
    dequeueAllNotificationsFrom(Value());
    EXPECT_EQ(queue.count(), 4);
    // Both entries from `doc` go, whatever their name; the entry from `other` shares a name with
    // one of them and stays.
    dequeueAllNotificationsFrom(doc.object());
    EXPECT_EQ(queue.count(), 2);
    QCoreApplication::processEvents(); // the queue posts what is left
    EXPECT_EQ(posted, QStringList({ZiVFieldChangeNotification, ZiVDayChangeNotification}));
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST(NotificationBus, MainThreadHelpersRunAtOnceOnTheMainThread)
{
    bool ran = false;
    // The false asks not to wait, yet on the main thread the block has run before the call
    // returns; no event loop turns in between.
    invokeOnMainThreadWaitUntilDone([&] { ran = true; }, false);
    EXPECT_TRUE(ran);
    std::atomic<int> order {0};
    std::atomic<int> seen {-1};
    ASSERT_TRUE(runOnWorkerSpinning([&] {
        // fetch_add returns the value before adding: 0 if this block ran ahead of the worker's own
        // increment, 1 if after it. `seen` stays -1 if the block never ran.
        invokeOnMainThreadWaitUntilDone([&] { seen = order.fetch_add(1); }, true);
        order.fetch_add(1);
    }));
    EXPECT_EQ(seen, 0); // ran before the worker went on
}

TEST(NotificationBus, TheSystemsOwnNames)
{
    const QString names[] = {
        ZiVOutlineChangeNotification,
        ZiVItemAtCursorChangeNotification,
        ZiVFieldAtCursorChangeNotification,
        ZiVObjectAtCursorChangeNotification,
        ZiVTextAtCursorChangeNotification,
        ZiVObjectSelectionChangeNotification,
        ZiVFieldChangeNotification,
        ZiVBookmarkListChangeNotification,
        ZiVHiddenItemsChangeNotification,
        ZiVVisibleItemsChangeNotification,
        ZiVFilterResultChangeNotification,
        ZiVFilterListChangeNotification,
        ZiVColumnChangeNotification,
        ZiVColumnSelectionChangeNotification,
        ZiVDescriptionListChangeNotification,
        ZiVDidSaveNotification,
        ZiVWindowOpenNotification,
        ZiVWindowChangeNotification,
        ZiVWindowCloseNotification,
        ZiVValidatePanelUpdateNotification,
        ZiVValidatePanelButtonsForSelectedItemsNotification,
        ZiVValidatePanelButtonsForEditingItemsNotification,
        ZiVValidatePanelButtonsForBeginEditingNotification,
        ZiVValidatePanelResetNotification,
        ZiVHideMenuPanelNotification,
        ZiVMouseDownToMenuPanelNotification,
        ZiVMouseDownNotification,
        ZiVMouseMovedNotification,
        ZiVFlagsChangedNotification,
        ZiVWillImageResizeChangeNotification,
        ZiVImageResizingChangeNotification,
        ZiVDidImageResizeChangeNotification,
        ZiVDocumentRedrawNotification,
        ZiVPreferenceChangedNotification,
        ZiVDocumentLibraryListChangeNotification,
        ZiVOutlineLibraryListChangeNotification,
        ZiVStyleSheetListChangeNotification,
        ZiVNamedStylesListChangeNotification,
        ZiVCustomBorderListChangeNotification,
        ZiVCustomLineStyleListChangeNotification,
        ZiVDayChangeNotification,
        ZiVObjectTerminationNotification,
        QURMultiFilesFindDoneNotification,
    };
    // Observers subscribe by the text of a name, so two constants with equal text would reach each
    // other's handlers. The set would then hold fewer than 43.
    QSet<QString> distinct;
    int productWord = 0;
    for (const QString& name : names) {
        distinct.insert(name);
        productWord += name.startsWith("ZiV ");
    }
    EXPECT_EQ(distinct.size(), 43);
    EXPECT_EQ(productWord, 42);
    EXPECT_EQ(ZiVOutlineChangeNotification, "ZiV outline change");
    EXPECT_EQ(QURMultiFilesFindDoneNotification, "QUR multi files find done");
}
