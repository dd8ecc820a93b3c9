/*
 * Delivers notifications to registered handlers, at once through the center or later through the
 * queue. Posting collects the matching registrations under the lock and runs them after releasing
 * it; the removed flag lets a removal reach a registration already collected. The queue gathers
 * notifications, schedules one flush for the whole batch and hands them to its center in the order
 * they were queued. Each class guards its own list with its own mutex.
 */
#include "platform/services/NotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace ziv {

namespace {
bool sameSender(const Value& a, const Value& b)
{
    return a.isIdenticalTo(b);
}
} // namespace

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: observers may still unregister from static destructors at exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(
    const void* observer, Handler handler, const QString& name, const Value& object)
{
    if (!observer || !handler)
        return;
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->handler = std::move(handler);
    registration->name = name;
    registration->object = object;
    std::lock_guard guard(_lock);
    _registrations.push_back(std::move(registration));
}

void NotificationCenter::removeObserver(const void* observer)
{
    removeObserver(observer, QString(), Value());
}

void NotificationCenter::removeObserver(const void* observer, const QString& name, const Value& object)
{
    if (!observer)
        return;
    std::lock_guard guard(_lock);
    std::erase_if(_registrations, [&](const std::shared_ptr<Registration>& r) {
        // Name and sender narrow the removal independently: a name with a nil object removes the
        // observer's registrations for that name, whatever sender they were made for.
        const bool hit = r->observer == observer && (name.isEmpty() || r->name == name)
            && (object.isNil() || sameSender(r->object, object));
        // A post in progress may already hold this registration in its own list; there the flag,
        // not the erasure, keeps the handler from being started.
        if (hit)
            r->removed = true;
        return hit;
    });
}

void NotificationCenter::postNotification(const Notification& notification)
{
    // Shared pointers keep a registration and its handler alive even when the handler removes
    // itself while it runs.
    std::vector<std::shared_ptr<Registration>> targets;
    {
        std::lock_guard guard(_lock);
        for (const auto& r : _registrations) {
            if (!r->name.isEmpty() && r->name != notification.name)
                continue;
            if (!r->object.isNil() && !sameSender(r->object, notification.object))
                continue;
            targets.push_back(r);
        }
    }
    // Handlers run outside the lock, so they may post, subscribe and unsubscribe.
    for (const auto& r : targets) {
        if (!r->removed)
            r->handler(notification);
    }
}

void NotificationCenter::postNotificationName(
    const QString& name, const Value& object, const Ref<Dictionary>& userInfo)
{
    postNotification(Notification {name, object, userInfo});
}

int NotificationCenter::observationCount(const void* observer) const
{
    std::lock_guard guard(_lock);
    return int(std::count_if(_registrations.begin(), _registrations.end(),
        [&](const std::shared_ptr<Registration>& r) { return r->observer == observer; }));
}

NotificationQueue& NotificationQueue::defaultQueue()
{
    // Left undestroyed like the default center, so it stays usable during static destruction.
    static NotificationQueue* queue = new NotificationQueue;
    return *queue;
}

NotificationQueue::NotificationQueue(NotificationCenter& center)
    : _center(center)
    , _self(std::make_shared<NotificationQueue*>(this))
{
}

NotificationQueue::~NotificationQueue() = default;

bool NotificationQueue::matches(const Notification& queued, const Notification& probe, unsigned mask)
{
    // A criterion absent from the mask is not compared: mask 3 needs both name and sender to
    // agree, while mask 0 matches anything.
    if ((mask & NotificationCoalescingOnName) && queued.name != probe.name)
        return false;
    if ((mask & NotificationCoalescingOnSender) && !sameSender(queued.object, probe.object))
        return false;
    return true;
}

void NotificationQueue::enqueueNotification(const Notification& notification, unsigned coalesceMask)
{
    bool schedule = false;
    {
        std::lock_guard guard(_lock);
        // Mask 0 has to skip the search: matches would accept any queued entry, and nothing could
        // join a queue that is not empty.
        if (coalesceMask != NotificationNoCoalescing) {
            // On a match the queued entry keeps its place and its userInfo; the newer userInfo is
            // dropped with its notification.
            for (const Notification& queued : _queue)
                if (matches(queued, notification, coalesceMask))
                    return;
        }
        _queue.push_back(notification);
        // Only the call that finds no flush pending schedules one, so three notifications in a row
        // cost a single flush.
        schedule = !_scheduled;
        _scheduled = true;
    }
    if (!schedule)
        return;
    std::weak_ptr<NotificationQueue*> self = _self;
    auto flush = [self] {
        if (auto alive = self.lock())
            (*alive)->postQueuedNotifications();
    };
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, flush, Qt::QueuedConnection);
    else
        flush(); // no event loop will ever come: post now
}

void NotificationQueue::dequeueNotificationsMatching(const Notification& notification, unsigned coalesceMask)
{
    std::lock_guard guard(_lock);
    std::erase_if(
        _queue, [&](const Notification& queued) { return matches(queued, notification, coalesceMask); });
}

void NotificationQueue::postQueuedNotifications()
{
    std::vector<Notification> pending;
    {
        std::lock_guard guard(_lock);
        // Taking the batch out under the lock lets handlers enqueue while it is being posted. With
        // _scheduled cleared in the same step, the first one they add schedules a new flush.
        pending.swap(_queue);
        _scheduled = false;
    }
    for (const Notification& notification : pending)
        _center.postNotification(notification);
}

qsizetype NotificationQueue::count() const
{
    std::lock_guard guard(_lock);
    return qsizetype(_queue.size());
}

} // namespace ziv
