// The Preferences window: reached from the Edit menu, the pane list and the panes, OK, Cancel and
// Revert to default.
#include "preferences_support.h"

#include "Plugins_non_bundled/PreferencePanes/PreferenceControls.h"
#include "app/MenuKeyEquivalents.h"
#include "platform/services/UndoManager.h"
#include "toolbox/Colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace ziv::test {
namespace {

using PreferencesWindowTest = PreferencesFixture;

// The document window is opened first because openPreferencesThroughMenu takes the front document
// when there is one, so the item checked here and the item triggered belong to the same window.
TEST_F(PreferencesWindowTest, TheEditMenuOpensTheListTitledPreferencesWithOKOffAndListsEveryPane)
{
    DocumentWindow* window = openWindow();
    QAction* item = window->menuItemWithAction(QStringLiteral("showPreferences:"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(menuItemKeyEquivalent(item).key, QStringLiteral(","));
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));

    openPreferencesThroughMenu();
    EXPECT_EQ(panel->window()->windowTitle(), QStringLiteral("Preferences"));
    // No control has been touched yet, so OK is off. A null selectedPane means that the list of
    // panes is showing rather than a pane.
    EXPECT_FALSE(panel->okButton()->isEnabled());
    EXPECT_EQ(panel->selectedPane(), nullptr);
    // The order matters as well as the names: a pane's position here is the tag that selectPane
    // takes and the pane number in the tables below, so 2 is Editor and 7 is Date & Time.
    EXPECT_EQ(panel->paneNames(),
        (QStringList {QStringLiteral("General"), QStringLiteral("Document"), QStringLiteral("Editor"),
            QStringLiteral("Drag & Drop"), QStringLiteral("Color Label"), QStringLiteral("Favorite Fonts"),
            QStringLiteral("Favorite Colors"), QStringLiteral("Date & Time"),
            QStringLiteral("Key Bindings")}));

    // The panes' menu: one item per pane, its index as tag.
    QMenu* panes = window->findChild<QMenu*>(QStringLiteral("MENU_preference_panes"));
    ASSERT_NE(panes, nullptr);
    // The loop indexes both lists with the same i, so unequal sizes have to end the test here.
    ASSERT_EQ(panes->actions().size(), panel->paneNames().size());
    for (int i = 0; i < panes->actions().size(); ++i) {
        // Unless set separately, iconText() is the action's text with mnemonic ampersands
        // stripped, so a name such as "Drag & Drop" can be compared as it is displayed.
        EXPECT_EQ(panes->actions()[i]->iconText(), panel->paneNames()[i]);
        EXPECT_EQ(menuItemTag(panes->actions()[i]), i);
    }
}

// The pane menu alone has to show the window here, so openPreferencesThroughMenu is not used and
// the window is asserted hidden before the item is triggered.
TEST_F(PreferencesWindowTest, APaneChosenFromTheMenuWhileClosedOpensTheWindowOnItWithItsButtonOn)
{
    DocumentWindow* window = openWindow();
    QMenu* panes = window->findChild<QMenu*>(QStringLiteral("MENU_preference_panes"));
    ASSERT_NE(panes, nullptr);
    ASSERT_FALSE(panel->window()->isVisible());
    // Index 2 is Editor in the pane list, which gives both the title and the checked button
    // expected below.
    panes->actions()[2]->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(panel->window()->isVisible());
    EXPECT_EQ(panel->window()->windowTitle(), QStringLiteral("Editor"));
    EXPECT_TRUE(panel->paneToolbarButtons()->button(2)->isChecked());

    // The window is the view's height plus its two button rows; the top edge does not move.
    const QRect before = panel->window()->geometry();
    // The geometry is saved before the switch and the view fetched after it, since the height
    // expected is that of the new pane. With a view 400 high, the window and its minimum height
    // would both be 520.
    selectPane(0);
    QWidget* view = panel->selectedPanel();
    EXPECT_EQ(panel->window()->height(), view->height() + 120);
    EXPECT_EQ(panel->window()->geometry().top(), before.top());
    EXPECT_EQ(panel->window()->minimumWidth(), 640);
    EXPECT_EQ(panel->window()->minimumHeight(), view->height() + 120);

    // Selecting the shown pane again keeps its values: they are loaded once.
    QCheckBox* openSaved = control<QCheckBox>("SWT_openSavedDoc");
    // One click leaves the switch off, so it was on when loaded. No OK follows, so if selecting
    // the pane again reloaded it, the switch would be back on.
    clickSwitch(openSaved);
    selectPane(0);
    EXPECT_EQ(openSaved->isChecked(), false);
}

// One change per pane, made with the mouse and keyboard, reaches the user defaults on OK.
TEST_F(PreferencesWindowTest, AChangeInEachPaneReachesTheDefaultsOnOKAndIsAnnouncedWithItsGroup)
{
    // One row of the table: the pane's tag, the group its change is filed under, the action that
    // makes the change, and the defaults key with a test for its new value. The change receives
    // the fixture as an argument because the lambdas capture nothing.
    struct Case {
        int pane;
        const char* group;
        std::function<void(PreferencesWindowTest&)> change;
        const char* key;
        // Run twice per case, once on the user defaults and once on the application's copied
        // defaults, so it must depend on nothing but the value passed in.
        std::function<bool(const Value&)> stored;
    };
    const std::vector<Case> cases = {
        {0, "general",
            [](PreferencesWindowTest& t) { clickSwitch(t.control<QCheckBox>("SWT_openSavedDoc")); },
            "global.openSavedDoc", [](const Value& v) { return v.toBool() == false; }},
        {1, "document",
            [](PreferencesWindowTest& t) { clickSwitch(t.control<QCheckBox>("SWT_showStatusbar")); },
            "global.isStatusbarShown", [](const Value& v) { return v.toBool(); }},
        {2, "editor",
            [](PreferencesWindowTest& t) {
                QComboBox* popUp = t.control<QComboBox>("PUB_line_breaking_mode");
                popUp->setFocus();
                // The choice is stepped from the keyboard, which needs the focus set first. One
                // step down is expected to store 1.
                QTest::keyClick(popUp, Qt::Key_Down);
            },
            "global.lineBreakingMode", [](const Value& v) { return v.toInt() == 1; }},
        {3, "drag & drop",
            [](PreferencesWindowTest& t) {
                QComboBox* popUp = t.control<QComboBox>("PUB_fileLinkOpenMode");
                popUp->setFocus();
                QTest::keyClick(popUp, Qt::Key_Down);
            },
            "global.fileLinkHandling", [](const Value& v) { return v.toInt() == 1; }},
        {4, "color labels",
            [](PreferencesWindowTest& t) {
                QLineEdit* name = t.control<QLineEdit>("TEXT_label");
                // Selecting the old name first makes the typing replace it; otherwise "Urgent"
                // would be added to the existing text. Return then ends the edit.
                name->selectAll();
                QTest::keyClicks(name, QStringLiteral("Urgent"));
                QTest::keyClick(name, Qt::Key_Return);
            },
            "global.label",
            [](const Value& v) {
                const Ref<Array> labels = v.toArray();
                // A change to one label stores the complete array of 32, so the count is checked
                // along with the entry. Index 0 is expected because no other label was chosen in
                // the pane.
                return labels && labels->count() == 32
                    && labels->objectAtIndex(0).toDictionary()->stringForKey(QStringLiteral("label"))
                    == QLatin1String("Urgent");
            }},
        {6, "background colors",
            [](PreferencesWindowTest& t) {
                auto* list = t.control<QListWidget>("BRWS_label");
                // Choosing row 2 decides which entry the colour goes to. The click is sent to the
                // viewport because visualItemRect gives viewport coordinates.
                QTest::mouseClick(
                    list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
                // The colour is handed straight to the well, so no colour dialog has to be driven.
                t.control<ColorWell>("CW_label")
                    ->takeColor(Color::colorWithCalibratedRed(0.25, 0.5, 0.75, 1));
            },
            "global.background_colors",
            [](const Value& v) {
                const Ref<Array> colors = v.toArray();
                // A colour is stored as text, four bracketed components with six decimals: 0.25
                // becomes "[0.250000]" and the final 1 becomes "[1.000000]".
                return colors && colors->count() == 32
                    && colors->objectAtIndex(2).toString()
                    == QLatin1String("[0.250000] [0.500000] [0.750000] [1.000000]");
            }},
        {7, "date & time",
            [](PreferencesWindowTest& t) {
                // The field is looked up inside its composer because the time composer has a
                // TEXT_format too; the name alone would not tell them apart.
                QWidget* composer = t.control<QWidget>("VIEW_date_formatter");
                auto* field = composer->findChild<QLineEdit*>(QStringLiteral("TEXT_format"));
                field->selectAll();
                // No Return follows, so typing by itself must be enough to enable OK and mark the
                // group.
                QTest::keyClicks(field, QStringLiteral("%Y-%m-%d"));
            },
            "global.date_stamp_format",
            [](const Value& v) { return v.toString() == QLatin1String("%Y-%m-%d"); }},
    };
    // The cases share one panel and one set of defaults. A case starts and ends with the window
    // closed, and clearing the announcements lets the count of one below refer to the current case
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        announced.clear();
        openPreferencesThroughMenu();
        selectPane(c.pane);
        c.change(*this);
        // Checked before the click, because a disabled button ignores the mouse and the later
        // failures would then hide the cause.
        EXPECT_TRUE(panel->okButton()->isEnabled());
        EXPECT_TRUE(panel->changedAttributesDictionary()->containsKey(QString::fromLatin1(c.group)));
        clickOK();
        EXPECT_FALSE(panel->window()->isVisible());
        EXPECT_FALSE(panel->okButton()->isEnabled());
        EXPECT_TRUE(c.stored(defaults->objectForKey(QString::fromLatin1(c.key))));
        EXPECT_TRUE(
            c.stored(applicationDefaults->copiedDefaults()->objectForKey(QString::fromLatin1(c.key))));
        ASSERT_EQ(announced.size(), 1u);
        // The fixture records null when a notification carries no dictionary, so this has to hold
        // before the keys are read.
        ASSERT_NE(announced[0], nullptr);
        // Exactly one group is expected, which also shows that the groups of earlier cases are not
        // announced again.
        EXPECT_EQ(announced[0]->allKeys(), QStringList {QString::fromLatin1(c.group)});
        EXPECT_TRUE(panel->changedAttributesDictionary()->isEmpty());
    }
    // The caches follow: the colour label and the favourite colour as changed.
    EXPECT_EQ(applicationDefaults->labelArray()->objectAtIndex(0).toDictionary()->stringForKey(
                  QStringLiteral("label")),
        QStringLiteral("Urgent"));
    // The cached array holds Color objects where the defaults hold text, so the comparison is by
    // colour and not by string.
    EXPECT_TRUE(isSameColor(applicationDefaults->backgroundColorsArray()->objectAtIndex(2).as<Color>(),
        Color::colorWithCalibratedRed(0.25, 0.5, 0.75, 1)));
}

// Opening the preferences creates the first document, and openWindow later adds a second. That
// gives one window older than the change and one newer.
TEST_F(PreferencesWindowTest, ANewDocumentTakesTheConfirmedDocumentAndEditorPreferences)
{
    openPreferencesThroughMenu();
    selectPane(1);
    clickSwitch(control<QCheckBox>("SWT_showStatusbar"));
    clickSwitch(control<QCheckBox>("SWT_compressedFile"));
    // The document pane is left before OK, so its two changes must survive being hidden and be
    // written together with those of the editor pane.
    selectPane(2);
    clickSwitch(control<QCheckBox>("SWT_showRuler"));
    QComboBox* undo = control<QComboBox>("PUB_undoLevel");
    undo->setFocus();
    // Home moves to the first entry of the pop-up, which is expected to store 10 undo levels.
    QTest::keyClick(undo, Qt::Key_Home);
    clickOK();
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("global.maxUndoLevels")), 10);

    DocumentWindow* window = openWindow();
    // The new document carries the settings under its own attribute names: the status bar stored
    // as global.isStatusbarShown, for example, appears as window.show_statusbar.
    const Ref<Dictionary> attributes = window->outlinerDocument().document().attributes();
    EXPECT_TRUE(attributes->boolForKey(QStringLiteral("window.show_statusbar")));
    EXPECT_TRUE(attributes->boolForKey(QStringLiteral("document.use_compression")));
    EXPECT_TRUE(attributes->boolForKey(QStringLiteral("editor.show_ruler")));
    // The window open before the change takes the new undo depth too.
    ASSERT_EQ(controller->documents().size(), 2u);
    for (DocumentWindow* open : controller->documents())
        EXPECT_EQ(open->outlinerDocument().undoManager().levelsOfUndo(), 10);
}

TEST_F(PreferencesWindowTest, OKWithNothingChangedAnnouncesAnEmptySetAndOnlyMarkedGroupsAreWritten)
{
    openPreferencesThroughMenu();
    selectPane(1);
    // Called directly because OK is disabled while nothing has changed, and a click on it would do
    // nothing.
    panel->writeToPrefs();
    ASSERT_EQ(announced.size(), 1u);
    // An empty dictionary is still announced, which is different from the null recorded for a
    // notification without one.
    EXPECT_TRUE(announced[0]->isEmpty());

    // A change in the general pane alone writes nothing of the document pane, shown or not.
    openPreferencesThroughMenu();
    selectPane(1);
    clickSwitch(control<QCheckBox>("SWT_showMapSidebar"));
    QCheckBox* map = control<QCheckBox>("SWT_showMapSidebar");
    EXPECT_TRUE(map->isChecked());
    // Undone by hand: the field is back, but the group stays marked.
    clickSwitch(map);
    // Emptying the record drops the document pane's mark, so the next OK should write the general
    // group alone although the document pane was loaded and touched.
    panel->changedAttributesDictionary()->removeAllObjects();
    selectPane(0);
    clickSwitch(control<QCheckBox>("SWT_createUntitledDoc"));
    clickOK();
    // The last announcement is the one to read, since the earlier writeToPrefs left its own in the
    // list.
    EXPECT_EQ(announced.back()->allKeys(), QStringList {QStringLiteral("general")});
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("global.createNewDoc")));
}

TEST_F(PreferencesWindowTest, CancelReloadsThePanesAndLeavesNothingToWrite)
{
    openPreferencesThroughMenu();
    selectPane(1);
    // The pointer is kept and read again after Cancel, so the pane's widget must outlive the
    // closing of the window and be reloaded in place.
    QCheckBox* statusbar = control<QCheckBox>("SWT_showStatusbar");
    clickSwitch(statusbar);
    EXPECT_TRUE(statusbar->isChecked());
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->window()->isVisible());
    EXPECT_FALSE(statusbar->isChecked());
    // OK keeps its state, but has nothing left to write.
    EXPECT_TRUE(panel->okButton()->isEnabled());
    // Writing directly shows that Cancel emptied the record of changes: the status bar stays off
    // in the defaults and the set announced is empty.
    panel->writeToPrefs();
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("global.isStatusbarShown")));
    ASSERT_FALSE(announced.empty());
    EXPECT_TRUE(announced.back()->isEmpty());

    // Reopened, the window shows the pane it showed last.
    openPreferencesThroughMenu();
    EXPECT_EQ(panel->window()->windowTitle(), QStringLiteral("Document"));
}

TEST_F(PreferencesWindowTest, RevertPutsTheFactoryHandleCharactersInAtOnceAndCancelKeepsThem)
{
    // Both values go in before the pane is shown, because a pane loads its values once. They
    // differ from the factory ones, so that Revert has something visible to change.
    defaults->setObject(QStringLiteral("*"), QStringLiteral("global.paste.handle_char.sibling"));
    defaults->setBool(true, QStringLiteral("global.showControlCharacters"));
    openPreferencesThroughMenu();
    selectPane(2);
    EXPECT_EQ(control<QLineEdit>("TEXT_handle_sibling")->text(), QStringLiteral("*"));
    QTest::mouseClick(panel->revertButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->okButton()->isEnabled());
    // The handle character is already replaced in the defaults at this point, before any OK.
    EXPECT_EQ(
        defaults->stringForKey(QStringLiteral("global.paste.handle_char.sibling")), QString(QChar(0x2022)));
    // The switch goes to its factory state in the pane, while its stored value is still true. That
    // is why Cancel can bring it back below, but not the "*".
    EXPECT_FALSE(control<QCheckBox>("SWT_show_control_characters")->isChecked());
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(
        defaults->stringForKey(QStringLiteral("global.paste.handle_char.sibling")), QString(QChar(0x2022)));
    EXPECT_TRUE(control<QCheckBox>("SWT_show_control_characters")->isChecked());

    // Revert while the list is shown changes nothing but enables OK.
    openPreferencesThroughMenu();
    // The window reopens on the pane shown last, so the list has to be brought back explicitly.
    panel->showPaneListButtons();
    // OK may still be enabled from the earlier Revert. Turning it off first makes the check below
    // prove that this click enables it.
    panel->okButton()->setEnabled(false);
    QTest::mouseClick(panel->revertButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->okButton()->isEnabled());
    EXPECT_TRUE(panel->changedAttributesDictionary()->isEmpty());
}

// Values that cannot be stored keep the window open on their pane with the reason, and store
// nothing until they are mended.
TEST_F(PreferencesWindowTest, OutOfRangeNumbersAndBrokenFormatsAreRefusedWithAMessage)
{
    struct Case {
        int pane;
        const char* switchOn; // a switch that makes the field count, or null
        const char* parent; // the composer holding the field, or null
        const char* field;
        const char* typed;
        const char* message; // a part of the message
        const char* key;
    };
    // The rows cover numbers outside their range (0, 25, 80, 7), text that is not a number, handle
    // texts that are not one character long, and two malformed formats: "%Y-%Q" has an unknown
    // code and "%H:%M%" ends in a lone percent sign.
    const Case cases[] = {
        {1, "SWT_autoSave", nullptr, "TEXT_autoSaveInterval", "0", "auto-save interval",
            "global.autoSaveInterval"},
        {1, "SWT_autoSave", nullptr, "TEXT_autoSaveInterval", "ten", "auto-save interval",
            "global.autoSaveInterval"},
        {1, "SWT_backup", nullptr, "TEXT_autoSaveLevel", "25", "number of backups", "global.autoSaveLevel"},
        {1, "SWT_autoCompact", nullptr, "TEXT_autoCompactInterval", "80", "Compaction",
            "global.autoCompactInterval"},
        {2, nullptr, nullptr, "TEXT_GuiDelayTime", "7", "update delay", "global.GuiDelayTime"},
        {2, nullptr, nullptr, "TEXT_GuiDelayTime", "soon", "update delay", "global.GuiDelayTime"},
        {2, nullptr, nullptr, "TEXT_handle_sibling", "", "handle character",
            "global.paste.handle_char.sibling"},
        {2, nullptr, nullptr, "TEXT_handle_expand", "ab", "handle character",
            "global.paste.handle_char.expand"},
        {7, nullptr, "VIEW_date_formatter", "TEXT_format", "%Y-%Q", "names no part of a date",
            "global.date_stamp_format"},
        {7, nullptr, "VIEW_time_formatter", "TEXT_format", "%H:%M%", "lone", "global.time_stamp_format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.typed);
        // Taken before anything is typed, so that the comparison after OK shows whether the
        // refused value reached the defaults.
        const Value before = defaults->objectForKey(QString::fromLatin1(c.key));
        openPreferencesThroughMenu();
        selectPane(c.pane);
        if (c.switchOn) {
            QCheckBox* box = control<QCheckBox>(c.switchOn);
            // A click toggles, so clicking a switch that is already on would turn it off and the
            // field would no longer count.
            if (!box->isChecked())
                clickSwitch(box);
        }
        // Fetching the composer through control also brings its tab to the front, after which the
        // field is searched for within that composer.
        QLineEdit* field = c.parent
            ? control<QWidget>(c.parent)->findChild<QLineEdit*>(QString::fromLatin1(c.field))
            : control<QLineEdit>(c.field);
        ASSERT_NE(field, nullptr);
        field->selectAll();
        // The explicit Delete is needed for the row whose typed text is empty: keyClicks then
        // sends nothing, and the old character would stay in the field.
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        // Marking the group by hand makes sure that OK considers this pane. It has to come before
        // selectPane(0), while selectedPane is still the one under test.
        panel->markChanged(panel->selectedPane()->groupName());
        // Moving to General first means that finding the faulty pane selected afterwards proves
        // that the refusal switched back to it.
        selectPane(0);
        clickOK();
        EXPECT_TRUE(panel->window()->isVisible());
        EXPECT_TRUE(panel->problemMessage().contains(QString::fromLatin1(c.message)))
            << panel->problemMessage().toStdString();
        EXPECT_EQ(panel->selectedPane(), panel->panes()[size_t(c.pane)].object.get());
        EXPECT_EQ(defaults->objectForKey(QString::fromLatin1(c.key)), before);
        // Cancel drops the refused text, so the next row starts from the stored values, and it
        // must also clear the message.
        QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(panel->problemMessage().isEmpty());
    }

    // Mended, the same value goes through.
    openPreferencesThroughMenu();
    // The compaction interval refused above with 80 is entered again as 12, through the same
    // switch and field, and must now close the window and be stored.
    selectPane(1);
    QCheckBox* compact = control<QCheckBox>("SWT_autoCompact");
    if (!compact->isChecked())
        clickSwitch(compact);
    QLineEdit* interval = control<QLineEdit>("TEXT_autoCompactInterval");
    interval->selectAll();
    QTest::keyClicks(interval, QStringLiteral("12"));
    clickOK();
    EXPECT_FALSE(panel->window()->isVisible());
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("global.autoCompactInterval")), 12);
}

} // namespace
} // namespace ziv::test
