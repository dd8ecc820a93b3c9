/*
 * Writes log lines that carry the processor share and the time since the line before. The first
 * use of the shared log takes the starting clock readings, writes a block about the process and
 * machine, and then connects the platform layer's reports. Later lines go through logWithString,
 * which measures and formats under one lock, and then write, which picks the installed sink or
 * standard error. The sink has a lock of its own, separate from the one over the clocks.
 */
#include "toolbox/AdvancedLog.h"

#include "platform/services/PlatformLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace ziv {

namespace {

std::mutex gSinkLock;
AdvancedLog::Sink& sinkStorage()
{
    // Never deleted, so the sink can still be used while other static objects are being destroyed.
    static AdvancedLog::Sink* sink = new AdvancedLog::Sink;
    return *sink;
}

AdvancedLog::Sink currentSink()
{
    // Returns a copy, so the sink runs after this lock is released and may itself call setSink.
    std::lock_guard guard(gSinkLock);
    return sinkStorage();
}

double realWallClock()
{
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) * 0.000001;
}

// The processor clock counts microseconds (CLOCKS_PER_SEC is 1,000,000 here); only its low 32
// bits are kept, and differences are taken in 32 bits, so a wrap still gives the right interval.
std::uint32_t realProcessorClock()
{
    return std::uint32_t(std::clock());
}

QString processName()
{
    // Before the application object exists, the name comes from the C library instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationName();
    return QString::fromLocal8Bit(program_invocation_short_name);
}

} // namespace

AdvancedLog* AdvancedLog::sharedAdvancedLog()
{
    // A function-local static: made once even when several threads log first at the same time.
    static AdvancedLog* log = [] {
        auto* created = new AdvancedLog;
        created->doInitialization();
        return created;
    }();
    return log;
}

AdvancedLog::AdvancedLog()
    : _wallClock(realWallClock)
    , _processorClock(realProcessorClock)
{
}

void AdvancedLog::doInitialization()
{
    _previous_system_up_time = _wallClock();
    _previous_cpu_time = _processorClock();
    // Written directly, without the timing prefix. The shared log is still being made here, so a
    // sink that receives these lines must not call sharedAdvancedLog.
    for (const QString& line : startupBlock())
        write(line);
    // From now on the platform layer's own reports come through here too.
    setPlatformLogSink([this](const QString& line) { logWithString(line); });
}

QStringList AdvancedLog::startupBlock()
{
    const QString system
        = QStringLiteral("%1 (%2 %3)")
              .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion());
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 on failure, which is reported as 0 bytes. Widening before multiplying
    // avoids overflow: 4194304 pages of 4096 bytes are 17179869184.
    const std::uint64_t memory
        = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
    return {
        stringWithFormat("processName: %@", processName()),
        stringWithFormat("processIdentifier: %d", int(getpid())),
        stringWithFormat("operatingSystemVersionString: %@", system),
        stringWithFormat("processorCount: %d", int(std::max(1L, configured))),
        stringWithFormat("activeProcessorCount: %d", int(std::max(1L, online))),
        stringWithFormat("physicalMemory: %qu", memory),
    };
}

void AdvancedLog::logWithString(const QString& string)
{
    // An empty string leaves the previous readings alone, so the next line still measures from the
    // last one written.
    if (string.isEmpty())
        return;
    // Held from the clock readings through the write, so that intervals join up and lines come out
    // in the order they were measured.
    std::lock_guard guard(_lock);
    const double now = _wallClock();
    const std::uint32_t cpu = _processorClock();
    const double elapsed = now - _previous_system_up_time;
    double share = 0;
    // 250000 microseconds of processor time in 0.5 seconds give 50.0. The clock covers all
    // threads, so the share can exceed 100. Across a wrap, 704 minus 4294967000 gives 1000 in 32
    // bits. If the wall clock has not advanced, the share stays 0.
    if (elapsed > 0)
        share = double(std::uint32_t(cpu - _previous_cpu_time)) / 1000000.0 * 100.0 / elapsed;
    _previous_system_up_time = now;
    _previous_cpu_time = cpu;
    write(stringWithFormat("[%5.1f : %7.3f] %@", share, elapsed, string));
}

void AdvancedLog::write(const QString& line)
{
    // A sink replaces standard error and gets the line without prefix or newline.
    if (Sink sink = currentSink()) {
        sink(line);
        return;
    }
    const QByteArray bytes = (platformPrefix() + line + QLatin1Char('\n')).toUtf8();
    // The whole line goes out in one call, so other threads writing to the stream cannot split it.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void AdvancedLog::setSink(Sink sink)
{
    std::lock_guard guard(gSinkLock);
    // An empty sink brings back standard error.
    sinkStorage() = std::move(sink);
}

QString AdvancedLog::platformPrefix()
{
    return stringWithFormat("%@ ZiV[%d:%d] ",
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), int(getpid()),
        int(gettid()));
}

void AdvancedLog::setClocks(WallClock wallClock, ProcessorClock processorClock)
{
    std::lock_guard guard(_lock);
    _wallClock = wallClock ? std::move(wallClock) : WallClock(realWallClock);
    _processorClock = processorClock ? std::move(processorClock) : ProcessorClock(realProcessorClock);
    // The starting readings must come from the new clocks, or the next interval would mix two time
    // bases.
    _previous_system_up_time = _wallClock();
    _previous_cpu_time = _processorClock();
}

QString sourceFileName(const char* sourcePath)
{
    QString path = QString::fromUtf8(sourcePath ? sourcePath : "");
    // Trailing slashes go first, so "src/dir/" gives "dir", while a lone "/" stays as it is. Null
    // gives an empty name.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || path.size() == 1 ? path : path.mid(slash + 1);
}

void AdvancedLogForDebugMessage(const char* sourcePath, int line, const QString& message)
{
    // Fetching the log comes before the check, so the first call writes the startup block even
    // when logging is disabled.
    AdvancedLog* log = AdvancedLog::sharedAdvancedLog();
    if (!log->isLoggingEnabled())
        return;
    // Written by the calling thread itself: a worker never waits for the main thread to log, so
    // a main thread that waits for a worker cannot deadlock against it.
    log->logWithString(stringWithFormat("%s: [%d] %@", sourceFileName(sourcePath), line, message));
}

} // namespace ziv
