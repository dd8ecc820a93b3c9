/*
 * Shares one pipe and one saved signal action across the process, so the instances differ only in
 * their handler and notifier. The constructor makes the pipe, watches its read end and only then
 * installs the signal handler, so a signal already finds somewhere to write. The destructor puts
 * back the action that was in force before.
 */
#include "app/TerminationSignal.h"

#include "platform/services/PlatformLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ziv {

namespace {

int gPipe[2] = {-1, -1};
struct sigaction gPrevious { };

// Async-signal-safe: one write, errno kept.
void onTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignal::TerminationSignal(std::function<void()> handler, QObject* parent)
    : QObject(parent)
    , _handler(std::move(handler))
{
    // Made once and kept for later instances. Non-blocking mode lets the read loop below end when
    // the pipe is empty, and keeps a full pipe from blocking the signal handler.
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        platformLog(QStringLiteral("*** cannot watch for SIGTERM: no pipe"));
        return;
    }
    _notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Emptying the pipe first merges signals that came close together into one call.
        while (::read(gPipe[0], bytes, sizeof bytes) > 0) { }
        if (_handler)
            _handler();
    });
    struct sigaction action { };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &gPrevious) != 0)
        platformLog(QStringLiteral("*** cannot watch for SIGTERM"));
}

TerminationSignal::~TerminationSignal()
{
    if (_notifier)
        ::sigaction(SIGTERM, &gPrevious, nullptr);
}

} // namespace ziv
