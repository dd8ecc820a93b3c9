// The log facility: every diagnostic line of the system, prefixed with the source file and line
// it comes from and measured against the previous line (the process's processor share and the
// wall-clock seconds in between), so that the log doubles as a coarse profile.
//
//     ADVANCED_LOG("*** bad Gzip format");
//     ADVANCED_LOG("Saving %d%% files of %@", percent, path);
#pragma once

#include "platform/formats/Format.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace ziv {

class AdvancedLog {
public:
    // The single instance, created (and its start-up block written) on first use; never destroyed.
    static AdvancedLog* sharedAdvancedLog();

    // Writes one measured line, "[%5.1f : %7.3f] %@". An empty string writes nothing and leaves
    // the interval running. Any thread may call it: lines are measured and written one at a time
    // under a lock, in the order the calls take it, and no caller ever waits for the main thread.
    void logWithString(const QString& string);

    bool isLoggingEnabled() const { return _isLoggingEnabled.load(std::memory_order_relaxed); }
    void setLoggingEnabled(bool enabled) { _isLoggingEnabled.store(enabled, std::memory_order_relaxed); }
    bool isDebuggingEnabled() const { return _isDebuggingEnabled.load(std::memory_order_relaxed); }
    void setDebuggingEnabled(bool enabled) { _isDebuggingEnabled.store(enabled, std::memory_order_relaxed); }
    std::uint64_t debuggingMask() const { return _maskForDebugging.load(std::memory_order_relaxed); }
    void setDebuggingMask(std::uint64_t mask) { _maskForDebugging.store(mask, std::memory_order_relaxed); }

    // Where finished lines go, one call per line. The default writes them to standard error behind
    // platformPrefix(); an empty sink restores it. May be set before the log exists.
    using Sink = std::function<void(const QString& line)>;
    static void setSink(Sink sink);
    // "yyyy-MM-dd HH:mm:ss.zzz ZiV[pid:tid] " for the current moment and thread.
    static QString platformPrefix();

    // The start-up block: process name, identifier, system version, processor counts, memory.
    static QStringList startupBlock();

    // The clocks behind the measurements: wall-clock seconds since 1970 and the processor clock
    // in microseconds. Empty functions restore the real clocks. The interval restarts from the
    // new clocks' readings.
    using WallClock = std::function<double()>;
    using ProcessorClock = std::function<std::uint32_t()>;
    void setClocks(WallClock wallClock, ProcessorClock processorClock);

private:
    AdvancedLog();
    void doInitialization();
    void write(const QString& line);

    std::atomic<bool> _isLoggingEnabled {true};
    std::atomic<bool> _isDebuggingEnabled {false};
    std::atomic<std::uint64_t> _maskForDebugging {8};
    // Guarded by _lock, which also keeps the lines in order. Recursive, so that a sink that logs
    // cannot lock itself out.
    std::recursive_mutex _lock;
    double _previous_system_up_time = 0;
    std::uint32_t _previous_cpu_time = 0;
    WallClock _wallClock;
    ProcessorClock _processorClock;
};

// The last path component of a source path ("a/b/c.cpp" gives "c.cpp", "c.cpp" itself).
QString sourceFileName(const char* sourcePath);

// Writes "%s: [%d] %@": the source file's name, the line and the message.
void AdvancedLogForDebugMessage(const char* sourcePath, int line, const QString& message);

// Formats on the calling thread, only when logging is enabled.
template<class Format, class... Args>
void AdvancedLogForDebug(const char* sourcePath, int line, const Format& format, const Args&... args)
{
    if (!AdvancedLog::sharedAdvancedLog()->isLoggingEnabled())
        return;
    AdvancedLogForDebugMessage(sourcePath, line, stringWithFormat(format, args...));
}

} // namespace ziv

#define ADVANCED_LOG(...) ::ziv::AdvancedLogForDebug(__FILE__, __LINE__, __VA_ARGS__)
