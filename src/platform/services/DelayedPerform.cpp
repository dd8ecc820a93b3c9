/*
 * Keeps delayed work in a list of pending requests, each with its own single-shot timer.
 * performAfterDelay files a request and starts its timer; the timeout reaches fire, which finds
 * the request by serial, takes it out of the list and runs its work. Cancelling takes matching
 * requests out and stops their timers, so their work does not run. The list has no lock, so all of
 * this belongs on the main thread.
 */
#include "platform/services/DelayedPerform.h"

#include "platform/services/PlatformLog.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace ziv {

namespace {

struct Request {
    std::uint64_t serial;
    const void* target;
    QString selector;
    Value argument;
    std::function<void()> work;
    QTimer* timer; // owned through the registry; deleted when it fires or is cancelled
};

// Main thread only, like the event loop that runs the requests.
std::vector<std::shared_ptr<Request>>& pending()
{
    static std::vector<std::shared_ptr<Request>> requests;
    return requests;
}

void discard(const std::shared_ptr<Request>& request)
{
    if (request->timer) {
        request->timer->stop();
        // Deletion is deferred because fire arrives here from inside this timer's own timeout
        // signal, where the sender must not be destroyed.
        request->timer->deleteLater();
        request->timer = nullptr;
    }
}

void fire(std::uint64_t serial)
{
    auto& requests = pending();
    auto found = std::find_if(requests.begin(), requests.end(),
        [serial](const std::shared_ptr<Request>& request) { return request->serial == serial; });
    // A serial that is no longer listed belongs to a cancelled request, so nothing runs.
    if (found == requests.end())
        return;
    // This copy keeps the request and its work alive once the list entry is erased.
    std::shared_ptr<Request> request = *found;
    requests.erase(found);
    discard(request);
    // The work may cancel or add requests: it runs after the registry is consistent.
    if (request->work)
        request->work();
}

template<class Match> void cancelMatching(Match&& match)
{
    auto& requests = pending();
    std::vector<std::shared_ptr<Request>> cancelled;
    for (auto it = requests.begin(); it != requests.end();) {
        if (match(**it)) {
            cancelled.push_back(*it);
            it = requests.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& request : cancelled)
        discard(request);
}

} // namespace

void performAfterDelay(const void* target, const QString& selector, const Value& argument,
    std::function<void()> work, double seconds)
{
    if (!work)
        return;
    if (!QCoreApplication::instance()) {
        platformLog(QStringLiteral("*** performAfterDelay: no event loop to run %1").arg(selector));
        return;
    }
    static std::uint64_t serials = 0;
    auto request = std::make_shared<Request>(Request {++serials, target, selector, argument, std::move(work), nullptr});
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const std::uint64_t serial = request->serial;
    // The timer captures the serial and not the request, so it does not keep a cancelled request
    // alive while it waits for its own deletion.
    QObject::connect(timer, &QTimer::timeout, [serial] { fire(serial); });
    request->timer = timer;
    pending().push_back(request);
    // Rounds to the nearest millisecond: 0.0126 s gives 12.6 + 0.5 = 13.1, hence 13. A negative
    // delay becomes 0.
    timer->start(std::max(0, int(seconds * 1000.0 + 0.5)));
}

void cancelPreviousPerformRequestsWithTarget(const void* target)
{
    cancelMatching([target](const Request& request) { return request.target == target; });
}

void cancelPreviousPerformRequests(const void* target, const QString& selector, const Value& argument)
{
    cancelMatching([&](const Request& request) {
        return request.target == target && request.selector == selector && request.argument == argument;
    });
}

int pendingPerformRequestCount(const void* target)
{
    const auto& requests = pending();
    return int(std::count_if(requests.begin(), requests.end(),
        [target](const std::shared_ptr<Request>& request) { return request->target == target; }));
}

} // namespace ziv
