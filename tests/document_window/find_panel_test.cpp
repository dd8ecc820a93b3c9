// The find panel on its own: its options dictionary, its buttons following the find field, the
// windows following what is typed into it, its strings and options kept in the user defaults, and
// its single instance.
#include "window_test_support.h"

#include "filters/FindPanel.h"
#include "platform/services/UserDefaults.h"
#include "support/qt_printers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// Stands in for a document window: it appends what the panel sends to lists in the order of
// arrival. The tests drive the one shared panel through its setters, toggles and simulated keys,
// then compare these lists whole, so a missing, repeated or misordered message fails as surely as
// a wrong one.
class RecordingClient : public FindPanelClient {
public:
    QStringList findStrings, replaceStrings, actions;
    int redraws = 0;
    void setFindStringToToolbar(const QString& string) override { findStrings.append(string); }
    void setReplaceStringToToolbar(const QString& string) override { replaceStrings.append(string); }
    void performFindPanelAction(const QString& action) override { actions.append(action); }
    void findHighlightOptionsChanged() override { ++redraws; }
};

// The panel as a fresh launch with no saved defaults has it.
struct FindPanelFixture {
    // The same panel serves each test in the program, so whatever one test leaves in it would be
    // the next one's starting state.
    FindPanel& panel = *FindPanel::sharedInstance();
    RecordingClient client;
    FindPanelFixture()
    {
        // Reset before the client is added, so nothing the reset sends is recorded and the redraw
        // count starts at 0.
        resetFindPanel(panel);
        panel.addClient(&client);
    }
    // Left as a fresh launch has it: the panel is shared, and the window tests that follow in the
    // same program search with its options.
    ~FindPanelFixture()
    {
        // The client is a member of this fixture and dies with it, while the panel lives on: it
        // must be taken off the panel first.
        panel.removeClient(&client);
        resetFindPanel(panel);
    }
    bool enabled(const char* action) { return panel.button(QString::fromLatin1(action))->isEnabled(); }
};

TEST(FindPanel, OptionsCarryTheStringsOnlyWhenNotEmpty)
{
    FindPanelFixture f;
    Ref<Dictionary> options = f.panel.getFindOptions();
    EXPECT_TRUE(options->boolForKey(QStringLiteral("case insensitive")));
    EXPECT_EQ(options->objectForKey(QStringLiteral("word")).toInt64(), 0);
    EXPECT_FALSE(options->boolForKey(QStringLiteral("only displayed item")));
    EXPECT_FALSE(options->boolForKey(QStringLiteral("only hoisted family")));
    // Asks for the key itself, since an empty string read back would not tell a missing entry from
    // an empty one.
    EXPECT_FALSE(options->containsKey(QStringLiteral("find string")));
    EXPECT_FALSE(options->containsKey(QStringLiteral("replace string")));

    f.panel.setFindStringToPanel(QStringLiteral("fig"));
    f.panel.setReplaceStringToPanel(QStringLiteral("plum"));
    // The mode goes from 0 to 3 and comes back under "word". This is one of four changes made
    // here, of which a single one may cause a redraw.
    f.panel.toggleLiteralSearch(3);
    f.panel.toggleFindForHoistedFamily();
    // Fetched again, so the checks do not depend on whether the first dictionary follows the
    // panel.
    options = f.panel.getFindOptions();
    EXPECT_EQ(options->stringForKey(QStringLiteral("find string")), QStringLiteral("fig"));
    EXPECT_EQ(options->stringForKey(QStringLiteral("replace string")), QStringLiteral("plum"));
    EXPECT_EQ(options->objectForKey(QStringLiteral("word")).toInt64(), 3);
    EXPECT_TRUE(options->boolForKey(QStringLiteral("only hoisted family")));
    // The options that decide the highlighting make the windows draw again; the others do not.
    EXPECT_EQ(f.client.redraws, 1);
}

TEST(FindPanel, TypingEnablesEveryButtonAndReachesTheWindowsSettingFromOutsideOnlyTheReplaceButtons)
{
    FindPanelFixture f;
    f.panel.setFindStringToPanel(QStringLiteral(""));
    for (const char* action : {"replaceFromPanel:", "replaceAllFromPanel:", "replaceAndFindFromPanel:"})
        EXPECT_FALSE(f.enabled(action)) << action;

    // Keys arrive one at a time, hence "a" and then "ab". The exact list also shows that the empty
    // string set above was not sent to the windows.
    QTest::keyClicks(f.panel.findField(), QStringLiteral("ab"));
    EXPECT_EQ(f.client.findStrings, (QStringList {QStringLiteral("a"), QStringLiteral("ab")}));
    for (const char* action : {"findNextFromPanel:", "findPreviousFromPanel:", "replaceFromPanel:",
             "replaceAllFromPanel:", "replaceAndFindFromPanel:"})
        EXPECT_TRUE(f.enabled(action)) << action;
    // One Backspace for each of the two letters typed, which leaves the field empty.
    QTest::keyClick(f.panel.findField(), Qt::Key_Backspace);
    QTest::keyClick(f.panel.findField(), Qt::Key_Backspace);
    for (const char* action : {"findNextFromPanel:", "findPreviousFromPanel:", "replaceFromPanel:"})
        EXPECT_FALSE(f.enabled(action)) << action;

    f.panel.setFindStringToPanel(QStringLiteral("from outside"));
    EXPECT_TRUE(f.enabled("replaceFromPanel:"));
    EXPECT_TRUE(f.enabled("replaceAllFromPanel:"));
    // Still disabled from the emptied field above, although the field now holds text: this check
    // depends on the two Backspaces.
    EXPECT_FALSE(f.enabled("findNextFromPanel:"));

    // The buttons and Return send their commands to the front window.
    QTest::mouseClick(f.panel.button(QStringLiteral("replaceAllFromPanel:")), Qt::LeftButton);
    // Return sends the find command even though the find next button is disabled at this point.
    QTest::keyClick(f.panel.findField(), Qt::Key_Return);
    EXPECT_EQ(f.client.actions,
        (QStringList {QStringLiteral("replaceAllFromPanel:"), QStringLiteral("findNextFromPanel:")}));
}

TEST(FindPanel, StringsAndOptionsAreKeptInTheDefaultsAtQuit)
{
    FindPanelFixture f;
    QTemporaryDir home;
    // The defaults live in a temporary folder, away from the user's own. The folder is declared
    // first, so it outlives them.
    UserDefaults defaults(home.filePath(QStringLiteral("test.defaults")));
    f.panel.setFindStringToPanel(QStringLiteral("kept"));
    f.panel.setReplaceStringToPanel(QStringLiteral("other"));
    // A reset panel ignores case, so one toggle gives the false expected below.
    f.panel.toggleCaseSensitive();
    f.panel.toggleLiteralSearch(2);
    f.panel.toggleFindForDisplayedItems();
    f.panel.doTermination(&defaults);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("findPanel.findString")), QStringLiteral("kept"));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("findPanel.replaceString")), QStringLiteral("other"));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("findPanel.caseInsensitive")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("findPanel.wordMatchMode")), 2);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("findPanel.findDisplayedItems")));
    // This option and the next were not touched, so their reset values are what gets written.
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("findPanel.showAllResults")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("findPanel.find_hoisted_family")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("global.isFindPanelShown")));
}

TEST(FindPanel, EscapeClosesItFromEitherFieldAndTheWindowsTakeItsStrings)
{
    FindPanelFixture f;
    for (QLineEdit* field : {f.panel.findField(), f.panel.replaceField()}) {
        f.panel.show();
        // Without this, a panel that failed to open would pass the check that Escape closed it.
        ASSERT_TRUE(f.panel.isVisible());
        f.panel.setFindStringToPanel(QStringLiteral("fig"));
        field->setFocus();
        // Drops whatever was sent while the panel was shown and filled, so the list below holds
        // only what Escape sends.
        f.client.findStrings.clear();
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(f.panel.isVisible()) << field->objectName().toStdString();
        EXPECT_EQ(f.client.findStrings, QStringList {QStringLiteral("fig")});
    }
}

TEST(FindPanel, ThereIsOnlyOne)
{
    FindPanel* first = FindPanel::sharedInstance();
    // The instance exists by now, so a second one is refused with null, and the shared pointer
    // must stay the same afterwards.
    EXPECT_EQ(FindPanel::allocInit(), nullptr);
    EXPECT_EQ(FindPanel::sharedInstance(), first);
}

} // namespace
} // namespace ziv::test
