// The progress panel, headless, with a wall clock of the test's own: when a burst shows it, when
// it hides by itself, flash messages fading it, and updates from a worker thread.
#include "app/ProgressionPanel.h"
#include "toolbox/AdvancedLog.h"
#include "support/qt_printers.h"

#include <QTest>

#include <thread>

#include <gtest/gtest.h>

using namespace ziv;

namespace {

class ProgressPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel.setWallClock([this] { return now; });
    }

    ProgressionPanel panel;
    std::int64_t now = 1000;
};

TEST_F(ProgressPanelTest, ABurstShowsThePanelOnlyAfterThreeWholeSeconds)
{
    struct Step {
        std::int64_t at;
        double rate;
        bool visible;
        double barShows;
    };
    const Step burst[] = {
        {1000, 0.1, false, 0.0}, // only starts the clock
        {1002, 0.5, false, 0.5}, // hidden, but the bar is set
        {1003, 0.6, false, 0.6}, {1004, 0.7, true, 0.7}, // 4 s after the first
    };
    for (const Step& step : burst) {
        now = step.at;
        panel.setRate(step.rate);
        EXPECT_EQ(panel.isPanelVisible(), step.visible) << step.at;
        EXPECT_DOUBLE_EQ(panel.rate(), step.barShows) << step.at;
    }
    // After hiding, the next burst needs its own 3 seconds.
    panel.hidePanel();
    EXPECT_FALSE(panel.isPanelVisible());
    EXPECT_EQ(panel.startTime(), 0);
    for (const std::int64_t at : {2000, 2003}) {
        now = at;
        panel.setRate(0.3);
        EXPECT_FALSE(panel.isPanelVisible()) << at;
    }
    now = 2004;
    panel.setRate(0.4);
    EXPECT_TRUE(panel.isPanelVisible());
}

TEST_F(ProgressPanelTest, AVisiblePanelHidesItselfOnlyWithoutMessageAndUnlocked)
{
    struct Case {
        const char* message;
        bool locked;
        bool hides;
    };
    for (const Case& c : {Case {"", false, true}, Case {"Opening", false, false}, Case {"", true, false}}) {
        panel.setMessage(QString::fromUtf8(c.message));
        panel.setIsLocked(c.locked);
        panel.showPanel();
        panel.setRate(0.5);
        EXPECT_EQ(panel.isHidePending(), c.hides);
        if (c.hides)
            EXPECT_TRUE(QTest::qWaitFor([this] { return !panel.isPanelVisible(); }, 3000));
        else
            QTest::qWait(1200);
        EXPECT_EQ(panel.isPanelVisible(), !c.hides) << c.message << " " << c.locked;
        panel.setIsLocked(false);
        panel.hidePanel();
    }
}

TEST_F(ProgressPanelTest, FlashMessagesFadeThePanelOutWithoutRestartingTheFade)
{
    panel.setMessage(QString());
    EXPECT_EQ(panel.message(), QString());
    now = 1000;
    panel.setRate(0.2); // starts the clock
    panel.showPanel();
    panel.flashMessage(QStringLiteral("Not found."));
    EXPECT_TRUE(panel.isFading());
    EXPECT_FALSE(panel.isBarVisible());
    QTest::qWait(300);
    const double opacity = panel.windowOpacity();
    panel.flashMessage(QStringLiteral("Found 3."));
    EXPECT_EQ(panel.message(), QStringLiteral("Found 3."));
    EXPECT_LE(panel.windowOpacity(), opacity); // the same fade goes on
    EXPECT_TRUE(QTest::qWaitFor([this] { return !panel.isPanelVisible(); }, 3000));
    EXPECT_FALSE(panel.isFading());

    // The flash kept the clock: an update more than 3 s after it shows the panel at once.
    EXPECT_EQ(panel.startTime(), 1000);
    now = 1010;
    panel.setRate(0.9);
    EXPECT_TRUE(panel.isPanelVisible());
    EXPECT_DOUBLE_EQ(panel.windowOpacity(), 1.0);
    panel.flashMessage(QString());
    EXPECT_EQ(panel.message(), QString());
    panel.showPanel(); // a visible panel only stops its fade
    EXPECT_FALSE(panel.isFading());
    EXPECT_TRUE(panel.isPanelVisible());
}

TEST_F(ProgressPanelTest, AWorkerThreadReportsThroughTheMainThread)
{
    std::atomic<bool> done {false};
    std::thread worker([&] {
        panel.setMessage(QStringLiteral("Importing"));
        panel.setRate(0.25);
        panel.setRate(0.75);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(panel.message(), QStringLiteral("Importing"));
    EXPECT_DOUBLE_EQ(panel.rate(), 0.75);
}

TEST_F(ProgressPanelTest, ASecondPanelIsLoggedAndTheSharedOneStays)
{
    ProgressionPanel* shared = ProgressionPanel::sharedInstance();
    QStringList lines;
    AdvancedLog::setSink([&lines](const QString& line) { lines.append(line); });
    {
        ProgressionPanel second;
        EXPECT_EQ(ProgressionPanel::sharedInstance(), shared);
    }
    AdvancedLog::setSink({});
    EXPECT_EQ(lines.filter(QStringLiteral("Attempt to allocate more than one ProgressionPanel object!")).size(), 1);
    EXPECT_EQ(ProgressionPanel::sharedInstance(), shared);
}

} // namespace
