/*
 * Carries calls to the default notification centre and queue over to the main thread. The other
 * functions all go through invokeOnMainThreadWaitUntilDone, and its wait flag decides how the work
 * may capture: calls that wait borrow their arguments by reference, while the one that does not
 * wait copies its notification.
 */
#include "toolbox/NotificationBus.h"

#include "platform/services/MainThread.h"

namespace ziv {

namespace {
// The probe that matches queued notifications by sender only; never posted.
const QString DummyNotificationName = QStringLiteral("dummy");
} // namespace

void invokeOnMainThreadWaitUntilDone(std::function<void()> work, bool wait)
{
    runOnMainThread(std::move(work), wait);
}

void postNotificationNameOnMainThread(
    const QString& name, const Value& object, const Ref<Dictionary>& userInfo)
{
    // The caller waits, so the references captured here stay valid until the observers are done.
    invokeOnMainThreadWaitUntilDone(
        [&] { NotificationCenter::defaultCenter().postNotificationName(name, object, userInfo); }, true);
}

void postNotificationOnMainThread(const Notification& notification)
{
    // Not waiting: the notification travels by value.
    invokeOnMainThreadWaitUntilDone(
        [notification] { NotificationCenter::defaultCenter().postNotification(notification); }, false);
}

void addObserverOnMainThread(
    const void* observer, NotificationCenter::Handler handler, const QString& name, const Value& object)
{
    // Waiting also keeps the handler parameter alive until the work has moved it out.
    invokeOnMainThreadWaitUntilDone(
        [&] { NotificationCenter::defaultCenter().addObserver(observer, std::move(handler), name, object); },
        true);
}

void removeObserverOnMainThread(const void* observer, const QString& name, const Value& object)
{
    invokeOnMainThreadWaitUntilDone(
        [&] { NotificationCenter::defaultCenter().removeObserver(observer, name, object); }, true);
}

void dequeueNotificationsMatchingOnMainThread(const Notification& notification, unsigned coalesceMask)
{
    // The notification is borrowed too, so a temporary passed by the caller lives until the work
    // is done.
    invokeOnMainThreadWaitUntilDone(
        [&] { NotificationQueue::defaultQueue().dequeueNotificationsMatching(notification, coalesceMask); },
        true);
}

void safelyAddObserverToNotificationCenter(
    const void* observer, NotificationCenter::Handler handler, const QString& name, const Value& object)
{
    // Removal must come first, or it would take away the registration just added. Both calls need
    // the same observer, name and object to replace the earlier registration.
    removeObserverOnMainThread(observer, name, object);
    addObserverOnMainThread(observer, std::move(handler), name, object);
}

void dequeueAllNotificationsFrom(const Value& object)
{
    if (object.isNil())
        return;
    dequeueNotificationsMatchingOnMainThread(
        Notification::notificationWithName(DummyNotificationName, object), NotificationCoalescingOnSender);
}

} // namespace ziv
