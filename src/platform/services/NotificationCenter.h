// Named notifications: observers register for a name and a sender (or any), posters reach them
// all. A queue holds notifications to be posted soon on the main thread.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ziv {

// The sender (`object`) is a Value: a document travels as Value::pointer(document), arrays and
// dictionaries as themselves. Senders are matched by identity, never by equality.
struct Notification {
    QString name;
    Value object;
    Ref<Dictionary> userInfo;

    static Notification notificationWithName(
        const QString& name, const Value& object = Value(), const Ref<Dictionary>& userInfo = nullptr)
    {
        return Notification {name, object, userInfo};
    }
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // An empty name hears every name; a nil object hears every sender. The same observer may be
    // registered several times; each registration runs once per matching post.
    void addObserver(const void* observer, Handler handler, const QString& name, const Value& object);
    // Removes every registration of the observer.
    void removeObserver(const void* observer);
    // Removes the observer's registrations for that name (any name when empty) and that sender
    // (any sender when nil).
    void removeObserver(const void* observer, const QString& name, const Value& object);

    // Runs the matching handlers on the calling thread, in the order they were added. Handlers
    // added during a post are not run by it; handlers removed during a post are not run after.
    void postNotification(const Notification& notification);
    void postNotificationName(
        const QString& name, const Value& object = Value(), const Ref<Dictionary>& userInfo = nullptr);

    // How many registrations the observer has (for checks and tests).
    int observationCount(const void* observer) const;

private:
    struct Registration {
        const void* observer;
        Handler handler;
        QString name;
        Value object;
        std::atomic<bool> removed {false};
    };
    mutable std::mutex _lock;
    std::vector<std::shared_ptr<Registration>> _registrations;
};

// The platform's coalescing masks.
enum NotificationCoalescing : unsigned {
    NotificationNoCoalescing = 0,
    NotificationCoalescingOnName = 1,
    NotificationCoalescingOnSender = 2,
};

class NotificationQueue {
public:
    static NotificationQueue& defaultQueue();

    explicit NotificationQueue(NotificationCenter& center = NotificationCenter::defaultCenter());
    ~NotificationQueue();
    NotificationQueue(const NotificationQueue&) = delete;
    NotificationQueue& operator=(const NotificationQueue&) = delete;

    // Queues the notification, to be posted on the main thread once control returns to its event
    // loop. With a coalescing mask, a notification matching one already queued is dropped.
    void enqueueNotification(
        const Notification& notification, unsigned coalesceMask = NotificationNoCoalescing);
    // Removes the queued notifications that match the probe by name (mask 1) and/or by sender
    // identity (mask 2); with mask 0 every queued notification matches.
    void dequeueNotificationsMatching(const Notification& notification, unsigned coalesceMask);
    // Posts what is queued now (what the event loop would do).
    void postQueuedNotifications();

    qsizetype count() const;

private:
    static bool matches(const Notification& queued, const Notification& probe, unsigned mask);

    NotificationCenter& _center;
    mutable std::mutex _lock;
    std::vector<Notification> _queue;
    bool _scheduled = false;
    // Lets a scheduled flush find out that the queue is gone.
    std::shared_ptr<NotificationQueue*> _self;
};

} // namespace ziv
