/*
 * Passes each log line to the installed sink, or to standard error when there is none.
 */
#include "platform/services/PlatformLog.h"

#include <cstdio>
#include <mutex>

namespace ziv {

namespace {
std::mutex gSinkLock;
PlatformLogSink& sink()
{
    static PlatformLogSink* s = new PlatformLogSink;
    return *s;
}
} // namespace

void platformLog(const QString& line)
{
    PlatformLogSink current;
    {
        // The sink is copied here and called after unlocking, so it may itself log without
        // deadlock.
        std::lock_guard guard(gSinkLock);
        current = sink();
    }
    if (current) {
        current(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

void setPlatformLogSink(PlatformLogSink s)
{
    std::lock_guard guard(gSinkLock);
    sink() = std::move(s);
}

} // namespace ziv
