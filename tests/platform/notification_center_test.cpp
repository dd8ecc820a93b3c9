// The notification centre and queue: matching by name and sender identity, changes of the
// registrations while a post runs, and the queue's purge by sender.
#include "platform/services/NotificationCenter.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

using namespace ziv;

// Four observers differ in the name and sender they ask for, and each posted case lists who must
// hear it. A registration without a name or a sender accepts whichever is posted.
TEST(NotificationCenter, MatchesByNameAndBySenderIdentity)
{
    NotificationCenter center;
    // Both are 0, so only their addresses tell the two senders apart. The observers below are
    // likewise told apart by address.
    int documentA = 0, documentB = 0;
    Ref<Dictionary> dictionary = Dictionary::create({{"k", 1}});
    QStringList heard;
    const int own = 0, any = 0, anyName = 0, dict = 0;
    center.addObserver(
        &own, [&](const Notification& n) { heard << "own:" + n.name; }, "change", Value::pointer(&documentA));
    center.addObserver(
        &any, [&](const Notification& n) { heard << "any:" + n.name; }, "change", Value());
    center.addObserver(
        &anyName, [&](const Notification& n) { heard << "all:" + n.name; }, QString(),
        Value::pointer(&documentB));
    center.addObserver(
        &dict, [&](const Notification&) { heard << "dict"; }, "change", dictionary);

    // The expected lists follow the order of registration. A post of "change" from documentB
    // passes over "own", which wants documentA, and reaches "any" and then "all". A post without a
    // sender reaches only the observer that asked for none.
    struct Case {
        QString name;
        Value object;
        QStringList expected;
    };
    const Case cases[] = {
        {"change", Value::pointer(&documentA), {"own:change", "any:change"}},
        {"change", Value::pointer(&documentB), {"any:change", "all:change"}},
        {"change", Value(), {"any:change"}},
        {"other", Value::pointer(&documentB), {"all:other"}},
        {"change", dictionary, {"any:change", "dict"}},
        // An equal but distinct dictionary is another sender.
        {"change", Dictionary::create({{"k", 1}}), {"any:change"}},
    };
    for (const Case& c : cases) {
        heard.clear();
        center.postNotificationName(c.name, c.object);
        EXPECT_EQ(heard, c.expected) << c.name.toStdString();
    }
}

TEST(NotificationCenter, RemovalByNameAndSenderAndFromAllNames)
{
    NotificationCenter center;
    int doc = 0;
    const int observer = 0;
    // Two names, each with and without a sender, make four registrations for one observer.
    for (const char* name : {"a", "b"}) {
        center.addObserver(
            &observer, [](const Notification&) {}, name, Value::pointer(&doc));
        center.addObserver(
            &observer, [](const Notification&) {}, name, Value());
    }
    center.removeObserver(&observer, "a", Value::pointer(&doc));
    EXPECT_EQ(center.observationCount(&observer), 3);
    // Takes both "b" registrations, the one bound to doc and the one without a sender, so 3 falls
    // to 1: "a" without a sender.
    center.removeObserver(&observer, "b", Value()); // nil sender: any sender
    EXPECT_EQ(center.observationCount(&observer), 1);
    center.removeObserver(&observer);
    EXPECT_EQ(center.observationCount(&observer), 0);
}

TEST(NotificationCenter, HandlersMayChangeRegistrationsWhilePosting)
{
    NotificationCenter center;
    QStringList heard;
    const int first = 0, second = 0, late = 0;
    center.addObserver(
        &first,
        [&](const Notification&) {
            heard << "first";
            center.removeObserver(&second);
            center.addObserver(
                &late, [&](const Notification&) { heard << "late"; }, "n", Value());
            // The handler removes its own registration while it is still running, and does so
            // last, after its other work is done.
            center.removeObserver(&first);
        },
        "n", Value());
    center.addObserver(
        &second, [&](const Notification&) { heard << "second"; }, "n", Value());

    center.postNotificationName("n");
    EXPECT_EQ(heard, QStringList({"first"})); // removed: not run; added: not run by this post
    heard.clear();
    // Only "late" is still registered. It is there once, because "first" removed itself and cannot
    // add it again.
    center.postNotificationName("n");
    EXPECT_EQ(heard, QStringList({"late"}));
}

TEST(NotificationQueue, PostsSoonAndPurgesBySenderOrName)
{
    NotificationCenter center;
    // Declared after the centre it posts to, so it is destroyed before it.
    NotificationQueue queue(center);
    int docA = 0, docB = 0;
    QStringList heard;
    const int observer = 0;
    center.addObserver(
        &observer, [&](const Notification& n) { heard << n.name; }, QString(), Value());

    queue.enqueueNotification(Notification::notificationWithName("a1", Value::pointer(&docA)));
    queue.enqueueNotification(Notification::notificationWithName("b1", Value::pointer(&docB)));
    queue.enqueueNotification(Notification::notificationWithName("a2", Value::pointer(&docA)));
    // Only the name is compared, so the missing sender does not keep this one apart from the "b1"
    // of docB.
    queue.enqueueNotification(
        Notification::notificationWithName("b1", Value()), NotificationCoalescingOnName);
    EXPECT_EQ(queue.count(), 3); // coalesced with the queued "b1"
    EXPECT_TRUE(heard.isEmpty());

    // Only the sender counts here and the name "dummy" is ignored: a1 and a2 go, b1 stays.
    queue.dequeueNotificationsMatching(
        Notification::notificationWithName("dummy", Value::pointer(&docA)), NotificationCoalescingOnSender);
    EXPECT_EQ(queue.count(), 1);
    // Queued notifications are delivered when the event loop runs, which the test has to do by
    // hand.
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, QStringList({"b1"}));
    EXPECT_EQ(queue.count(), 0);

    queue.enqueueNotification(Notification::notificationWithName("x", Value::pointer(&docA)));
    queue.enqueueNotification(Notification::notificationWithName("y", Value::pointer(&docA)));
    // Matching by name leaves "y" queued, although it has the same sender as "x".
    queue.dequeueNotificationsMatching(Notification::notificationWithName("x"), NotificationCoalescingOnName);
    // Delivers at once, without a turn of the event loop. The list was not cleared, so "b1" still
    // stands before "y".
    queue.postQueuedNotifications();
    EXPECT_EQ(heard, QStringList({"b1", "y"}));
}
