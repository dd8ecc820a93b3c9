// The log facility: the measured line format, the source prefix, the start-up block, the edge
// cases of the interval, and logging from workers while the main thread waits for them.
#include "support/qt_printers.h"
#include "toolbox/AdvancedLog.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

using namespace ziv;

namespace {

// The sink and both clocks capture the fixture, while the log they are set on is shared between
// tests. TearDown therefore has to replace them before the fixture's members are destroyed, and it
// also switches logging back on for the next test.
class AdvancedLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AdvancedLog::setSink([this](const QString& line) {
            // Worker threads call the sink too, and QStringList can't take appends from several
            // threads at once.
            std::lock_guard guard(linesLock);
            lines << line;
        });
        log = AdvancedLog::sharedAdvancedLog();
        log->setClocks([this] { return wall; }, [this] { return cpu; });
        lines.clear();
    }
    void TearDown() override
    {
        log->setLoggingEnabled(true);
        log->setClocks({}, {});
        AdvancedLog::setSink({});
    }

    AdvancedLog* log = nullptr;
    // The wall clock counts seconds and the processor clock microseconds. Neither moves unless a
    // test changes it, so every interval in the expected texts is exact.
    double wall = 1000000.0;
    std::uint32_t cpu = 0;
    std::mutex linesLock;
    QStringList lines;
};

} // namespace

TEST_F(AdvancedLogTest, MeasuredLineFormat)
{
    cpu = 0xFFFFFF00u; // the processor clock wraps during the cases
    // Setting the clocks again makes the measurement start from the new counter value.
    log->setClocks([this] { return wall; }, [this] { return cpu; });
    struct Case {
        double seconds;
        std::uint32_t cpuMicroseconds;
        const char* text;
        const char* expected;
    };
    // The cases build on each other, as each one advances the clocks from where the last left
    // them. The first figure is processor time as a percentage of elapsed time: 1000000
    // microseconds in 2.0 seconds gives 50.0. In that case the counter passes its 32-bit limit,
    // and only an unsigned difference still yields 1000000. With no time elapsed the figure is 0.0
    // whatever the processor used, and 1234.5678 seconds are rounded to 1234.568.
    const Case cases[] = {
        {0, 0, "same tick", "[  0.0 :   0.000] same tick"},
        {2.0, 1000000, "half busy across the wrap", "[ 50.0 :   2.000] half busy across the wrap"},
        {0.5, 500000, "busy", "[100.0 :   0.500] busy"},
        {0, 1000, "busy but no time", "[  0.0 :   0.000] busy but no time"},
        {1234.5678, 0, "long pause", "[  0.0 : 1234.568] long pause"},
        {0.001, 0, "ümlaut and 100%", "[  0.0 :   0.001] ümlaut and 100%"},
    };
    for (const Case& c : cases) {
        wall += c.seconds;
        cpu += c.cpuMicroseconds;
        lines.clear();
        log->logWithString(QString::fromUtf8(c.text));
        EXPECT_EQ(lines, QStringList({QString::fromUtf8(c.expected)}));
    }
}

TEST_F(AdvancedLogTest, SourcePrefixFromTheFileNameAndLine)
{
    struct Case {
        const char* path;
        int line;
        QString message;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/dev/ziv/src/toolbox/Gzip.cpp", 123, "*** bad Gzip format",
            "Gzip.cpp: [123] *** bad Gzip format"},
        {"NoSlash.cpp", 7, "plain", "NoSlash.cpp: [7] plain"},
        {"relative/dir/File.cpp", -1, "negative line", "File.cpp: [-1] negative line"},
        {"/döc/Ümlaut.cpp", 1, "utf-8 path", "Ümlaut.cpp: [1] utf-8 path"},
    };
    for (const Case& c : cases) {
        lines.clear();
        AdvancedLogForDebug(c.path, c.line, "%@", c.message);
        // The clocks stand still in this test, so the measured part is all zeros and only the
        // source prefix and message vary.
        EXPECT_EQ(lines, QStringList({"[  0.0 :   0.000] " + QString::fromUtf8(c.expected)}));
    }

    lines.clear();
    // The macro supplies this file's name and line by itself. The pattern accepts any line number,
    // so edits above don't break the test.
    ADVANCED_LOG(
        "*** can't create directory at %@ [%d] [%@]", QStringLiteral("/x"), 13, QStringLiteral("denied"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(QRegularExpression(R"(^\[  0\.0 :   0\.000\] advanced_log_test\.cpp: \[\d+\] )"
                                   R"(\*\*\* can't create directory at /x \[13\] \[denied\]$)")
                    .match(lines.first())
                    .hasMatch())
        << lines.first().toStdString();
}

TEST_F(AdvancedLogTest, EmptyLinesAndDisabledLoggingKeepTheIntervalRunning)
{
    wall += 1;
    log->logWithString("start");
    wall += 2;
    log->logWithString(QString());
    wall += 3;
    log->logWithString("after an empty line");

    log->setLoggingEnabled(false);
    wall += 4;
    ADVANCED_LOG("dropped %d", 1);
    log->setLoggingEnabled(true);
    wall += 5;
    AdvancedLogForDebug("a.cpp", 1, "after the pause");

    // The empty line writes nothing and doesn't restart the interval, so the next line shows 2 + 3
    // = 5 seconds. The dropped message behaves the same way: 4 + 5 = 9.
    EXPECT_EQ(lines,
        QStringList({
            "[  0.0 :   1.000] start",
            "[  0.0 :   5.000] after an empty line",
            "[  0.0 :   9.000] a.cpp: [1] after the pause",
        }));
}

TEST(AdvancedLog, StartupBlockAndPlatformPrefix)
{
    const QStringList block = AdvancedLog::startupBlock();
    const char* patterns[] = {
        R"(^processName: \S+$)",
        R"(^processIdentifier: \d+$)",
        R"(^operatingSystemVersionString: .+$)",
        R"(^processorCount: [1-9]\d*$)",
        R"(^activeProcessorCount: [1-9]\d*$)",
        R"(^physicalMemory: [1-9]\d*$)",
    };
    // The size must be asserted first, because the loop indexes both the block and the six
    // patterns.
    ASSERT_EQ(block.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(QRegularExpression(patterns[i]).match(block[i]).hasMatch()) << block[i].toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ZiV\[\d+:\d+\] $)")
                    .match(AdvancedLog::platformPrefix())
                    .hasMatch());
}

// A worker used to wait for the main thread to write its line; a main thread that waited for the
// worker (join, a blocking hand-off) then deadlocked. Workers now write themselves.
TEST_F(AdvancedLogTest, WorkersLogWhileTheMainThreadWaitsForThem)
{
    // Without the fixture's clocks the figures differ from run to run, so the pattern below
    // accepts any values, including a negative interval.
    log->setClocks({}, {});
    constexpr int Workers = 4, Lines = 200;
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w)
        threads.emplace_back([w] {
            for (int i = 0; i < Lines; ++i)
                ADVANCED_LOG("worker %d line %d", w, i);
        });
    for (std::thread& t : threads)
        t.join(); // no event loop runs here

    // The workers are joined by now, so the lines can be read without the lock. All 4 * 200 = 800
    // must be there.
    ASSERT_EQ(lines.size(), Workers * Lines);
    const QRegularExpression pattern(
        R"(^\[ *\d+\.\d : +-?\d+\.\d{3}\] advanced_log_test\.cpp: \[\d+\] worker (\d) line (\d+)$)");
    // Holds the line number expected next from each worker, starting at 0 when a worker is first
    // seen. Lines of different workers may interleave freely; a lost, repeated or swapped line
    // within one worker breaks its count.
    std::map<int, int> next;
    for (const QString& line : lines) {
        const auto match = pattern.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const int worker = match.captured(1).toInt();
        EXPECT_EQ(match.captured(2).toInt(), next[worker]++); // each thread's lines in order
    }
}
