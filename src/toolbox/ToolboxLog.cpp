/*
 * Hands each line to the installed sink, or writes it to standard error while no sink is set.
 */
#include "toolbox/ToolboxLog.h"

#include <QMutex>
#include <cstdio>

namespace ziv {

namespace {
QMutex gSinkLock;
ToolboxLogSink& sink()
{
    static ToolboxLogSink s;
    return s;
}
} // namespace

void toolboxLog(const QString& line)
{
    // Held while the sink runs, and not recursive: a sink must not log through here or replace
    // itself.
    QMutexLocker locker(&gSinkLock);
    if (sink()) {
        sink()(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

void setToolboxLogSink(ToolboxLogSink s)
{
    QMutexLocker locker(&gSinkLock);
    sink() = std::move(s);
}

} // namespace ziv
