// The key-binding sets pane: the built-in set stays as it is, user sets are duplicated, deleted,
// exported and imported, and shortcuts are recorded keystroke by keystroke with their conflicts.
#include "preferences_support.h"

#include "Plugins_non_bundled/PreferencePanes/KeyBindings/KeyBindingSetFile.h"
#include "Plugins_non_bundled/PreferencePanes/KeyBindings/PreferencePaneKeyBindings.h"
#include "Plugins_non_bundled/PreferencePanes/KeyBindingsList/KeyBindingsListPanel.h"
#include "app/Application.h"
#include "app/MenuKeyEquivalents.h"
#include "app/ShortcutManager.h"
#include "model/Outline.h"
#include "model/OutlineItem.h"
#include "platform/actions/KeyCodes.h"
#include "toolbox/KeyEquivalents.h"
#include "toolbox/Utilities.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace ziv::test {
namespace {

constexpr std::uint32_t Cmd = CommandKeyMask;
constexpr std::uint32_t Opt = AlternateKeyMask;
constexpr int kKeyBindingsPane = 8;

// Gives each test a small main menu, a shortcut manager built on that menu and a panel that knows
// both. The helpers then drive the pane through its own controls, and keystrokes are passed to it
// directly.
class KeyBindingsPaneTest : public PreferencesFixture {
public:
    // The order matters: the base class sets up the defaults and the delegate used here, and the
    // menu is complete before the manager derives its default set from it.
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        // A main menu of our own: File > New (Ctrl+N), a separator, Bring to Front.
        file = new QMenu(QStringLiteral("File"), &mainMenu);
        mainMenu.addMenu(file);
        QAction* newItem = file->addAction(QStringLiteral("New"));
        // The action string becomes the first bracket of the identifier under which a set files
        // the item, here "[newDocument:] [] [0]". The tests look entries up by that identifier, so
        // changing the string breaks them.
        setMenuItemAction(newItem, QStringLiteral("newDocument:"));
        setMenuItemKeyEquivalent(newItem, QStringLiteral("n"), Cmd);
        file->addSeparator();
        QAction* front = file->addAction(QStringLiteral("Bring ZiV to Front"));
        setMenuItemAction(front, kBringToFrontAction);
        shortcuts = std::make_unique<ShortcutManager>(defaults.get());
        shortcuts->setMainMenu(&mainMenu);
        shortcuts->createDefaultMenuDictionary();
        // The delegate lets go of the base fixture's panel before that panel is destroyed, so it
        // does not keep a dangling pointer while the new one is built.
        delegate->setPreferencesWindow(nullptr);
        // Reset on its own line, because a plain assignment would construct the new panel while
        // the old one still existed.
        panel.reset();
        panel = std::make_unique<PreferencesPanel>(*applicationDefaults, shortcuts.get());
        delegate->setPreferencesWindow(panel.get());
        // The handler just notes who asked for the keystrokes. No key event is routed from here,
        // so the tests feed the pane through keyEventWithType themselves.
        panel->setSnooperHandler([this](KeySnooper* snooper) { snooped = snooper; });
    }
    void TearDown() override
    {
        // Alerts are found by object name among the top-level windows and closed here, so one left
        // open by a test does not reach the next.
        for (QWidget* box : QApplication::topLevelWidgets())
            if (box->objectName() == QLatin1String("keyBindingsAlert"))
                box->close();
        // The panel was given a raw pointer to the shortcut manager, so the manager is released
        // after the base class has torn down, not before.
        PreferencesFixture::TearDown();
        shortcuts.reset();
    }

    // The cast is unchecked and relies on index 8 being the key bindings pane. Tests keep the
    // returned pointer while they confirm, cancel and reopen the panel, so the pane has to outlive
    // those steps.
    PreferencePaneKeyBindings* openPane()
    {
        openPreferencesThroughMenu();
        selectPane(kKeyBindingsPane);
        return static_cast<PreferencePaneKeyBindings*>(panel->selectedPane());
    }
    // Duplicates the shown set under the name, through the name sheet.
    void duplicate(PreferencePaneKeyBindings* pane, const QString& name)
    {
        QTest::mouseClick(control<QPushButton>("BTN_kb_duplicate_set"), Qt::LeftButton);
        // A failed ASSERT in a helper returns from the helper alone; the test that called it
        // carries on.
        ASSERT_TRUE(pane->setNameSheet()->isVisible());
        auto* field = pane->setNameSheet()->findChild<QLineEdit*>(QStringLiteral("TEXT_set_name"));
        auto* ok = pane->setNameSheet()->findChild<QPushButton*>(QStringLiteral("BTN_set_name_OK"));
        // An empty name cannot be confirmed: the button is off until something has been typed.
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClicks(field, name);
        EXPECT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    }
    QTreeWidgetItem* row(QTreeWidget* outline, const QString& title)
    {
        // The search is recursive because menu items sit below their menu's row. With equal titles
        // the first match wins, and no match gives null, which callers check where a missing row
        // would matter.
        const QList<QTreeWidgetItem*> found
            = outline->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Makes the editor tab current first and then the row, since it is the change of current row
    // that prepares the pane's edit menu used right after this call.
    void selectEditorRow(PreferencePaneKeyBindings* pane, const QString& action)
    {
        pane->tabs()->setCurrentWidget(pane->editorOutline());
        QTreeWidgetItem* item = row(pane->editorOutline(), action);
        ASSERT_NE(item, nullptr) << action.toStdString();
        pane->editorOutline()->setCurrentItem(item);
    }
    // Plays one chord as the keyboard would send it: a change of modifiers, if there are any, then
    // key down and key up. Cmd with N is thus recorded as two strokes, a plain Escape as one. The
    // modifiers are not released afterwards.
    void type(
        PreferencePaneKeyBindings* pane, std::uint32_t modifiers, const QString& key, std::uint16_t code = 0)
    {
        if (modifiers)
            pane->keyEventWithType(FlagsChangedEventType, QString(), 0, modifiers);
        pane->keyEventWithType(KeyDownEventType, key, code, modifiers);
        pane->keyEventWithType(KeyUpEventType, key, code, modifiers);
    }
    // Digs the list of sequences out of the shown set, where part is "menu" or "editor" and key
    // names the entry. The result is null when the part, the entry or its list is absent, so
    // callers must tell null from an empty list.
    Ref<Array> sequencesOf(PreferencePaneKeyBindings* pane, const char* part, const QString& key)
    {
        const Ref<Dictionary> entries
            = pane->currentKeyBindingsSet()->dictionaryForKey(QString::fromLatin1(part));
        const Ref<Dictionary> entry = entries ? entries->dictionaryForKey(key) : nullptr;
        return entry ? entry->arrayForKey(QStringLiteral("key sequences")) : nullptr;
    }

    QMenu mainMenu;
    // Owned by mainMenu through its Qt parent, so it is not deleted here.
    QMenu* file = nullptr;
    std::unique_ptr<ShortcutManager> shortcuts;
    // The pane while its recording sheet is open, null once the sheet has ended. Stays null in a
    // test that installs its own handler.
    KeySnooper* snooped = nullptr;
};

TEST_F(KeyBindingsPaneTest, TheBuiltInSetCannotBeChangedAndListsTheMenusAndTheEditorActions)
{
    PreferencePaneKeyBindings* pane = openPane();
    EXPECT_EQ(panel->window()->windowTitle(), QStringLiteral("Key Bindings"));
    // Number 0 stands for the built-in set; user sets have other numbers.
    EXPECT_EQ(pane->keyBindingsNumber(), 0);
    EXPECT_FALSE(control<QPushButton>("BTN_kb_del_set")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("BTN_kb_export_set")->isEnabled());
    QTreeWidgetItem* newRow = row(pane->menuOutline(), QStringLiteral("New"));
    ASSERT_NE(newRow, nullptr);
    // The expected text is built from the two strokes that make up Cmd+N: first the modifier
    // alone, then the key together with the modifier.
    EXPECT_EQ(newRow->text(1),
        stringFromKeySequence(Array::create({Dictionary::create({{QStringLiteral("modifiers"), Value(Cmd)}}),
            Dictionary::create({{QStringLiteral("key"), QStringLiteral("n")},
                {QStringLiteral("modifiers"), Value(Cmd)}})})));
    // A separator has a row too, titled with nine horizontal line characters (U+2500).
    EXPECT_NE(row(pane->menuOutline(), QString(9, QChar(0x2500))), nullptr);
    QTreeWidgetItem* parentRow = row(pane->editorOutline(), QStringLiteral("Move To Parent"));
    ASSERT_NE(parentRow, nullptr);
    EXPECT_NE(parentRow->text(1).trimmed(), QString());

    // Choosing a row is enough to be refused in the built-in set: the alert comes at once and no
    // edit menu is made.
    pane->menuOutline()->setCurrentItem(newRow);
    EXPECT_TRUE(pane->lastAlert().startsWith(QStringLiteral("Can't change default key bindings set")));
    EXPECT_EQ(pane->editMenu(), nullptr);
}

TEST_F(KeyBindingsPaneTest, ADuplicatedSetIsShownEditedAndStoredOnOKAndAppliedToTheMenus)
{
    PreferencePaneKeyBindings* pane = openPane();
    duplicate(pane, QStringLiteral("Mine"));
    // The number is not fixed by the test, just required to differ from 0. It is kept to find the
    // stored set further down.
    const int number = pane->keyBindingsNumber();
    EXPECT_NE(number, 0);
    EXPECT_EQ(pane->setsPopUp()->currentText(), QStringLiteral("Mine"));
    EXPECT_TRUE(control<QPushButton>("BTN_kb_del_set")->isEnabled());

    // New gets a second shortcut: Cmd+Opt+N, recorded from the keys.
    pane->tabs()->setCurrentWidget(pane->menuOutline());
    pane->menuOutline()->setCurrentItem(row(pane->menuOutline(), QStringLiteral("New")));
    ASSERT_NE(pane->editMenu(), nullptr);
    ASSERT_EQ(pane->editMenu()->actions().size(), 2); // Add, Remove '⌘N'
    // Entry 0 of the edit menu adds a shortcut; the entries after it each remove one existing
    // sequence.
    pane->editMenu()->actions()[0]->trigger();
    EXPECT_TRUE(pane->keyConfigurator()->isVisible());
    EXPECT_EQ(snooped, pane);
    // Caps Lock is held as well, to show that it is dropped: the recorded modifiers below are Cmd
    // and Opt alone.
    type(pane, Cmd | Opt | AlphaShiftKeyMask, QStringLiteral("n"), 45);
    // One stroke for the modifiers and one for the key. The key up event adds nothing.
    EXPECT_EQ(pane->recordedStrokes()->count(), 2);
    EXPECT_EQ(
        pane->recordedStrokes()->objectAtIndex(0).toDictionary()->integerForKey(QStringLiteral("modifiers")),
        int(Cmd | Opt));
    EXPECT_TRUE(pane->shortcutOKButton()->isEnabled());
    QTest::mouseClick(pane->shortcutOKButton(), Qt::LeftButton);
    EXPECT_FALSE(pane->keyConfigurator()->isVisible());
    // Confirming must give the keyboard back, otherwise later keystrokes would still go to the
    // pane.
    EXPECT_EQ(snooped, nullptr);
    const QString identifier = QStringLiteral("[newDocument:] [] [0]");
    ASSERT_NE(sequencesOf(pane, "menu", identifier), nullptr);
    // The new sequence is added beside Cmd+N and does not replace it, so the list goes from one to
    // two.
    EXPECT_EQ(sequencesOf(pane, "menu", identifier)->count(), 2);
    // Several sequences of one row are joined by " , " in the shortcut column, so the separator
    // shows that both are displayed.
    EXPECT_TRUE(row(pane->menuOutline(), QStringLiteral("New"))->text(1).contains(QStringLiteral(" , ")));

    clickOK();
    EXPECT_EQ(defaults->integerForKey(kKeyBindingsSetNumberKey), number);
    const Ref<Dictionary> stored = defaults->dictionaryForKey(kKeyBindingsSetsKey);
    ASSERT_NE(stored, nullptr);
    // Sets are stored in a dictionary keyed by their number written as a string, while the active
    // number is stored apart as an integer.
    const Ref<Dictionary> set = stored->dictionaryForKey(QString::number(number));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->stringForKey(QStringLiteral("name")), QStringLiteral("Mine"));
    // The shortcut manager applied the set: the menu item answers to its first sequence still.
    EXPECT_EQ(menuItemKeyEquivalent(file->actions()[0]).key, QStringLiteral("n"));

    // Removing the new shortcut through the edit pop-up.
    openPreferencesThroughMenu();
    // The row may still be selected from before. Clearing the selection first makes choosing it
    // again a real change that the pane can react to.
    pane->menuOutline()->clearSelection();
    pane->menuOutline()->setCurrentItem(row(pane->menuOutline(), QStringLiteral("New")));
    // Add, then one Remove for each of the two sequences; index 2 below therefore removes the
    // second one, Cmd+Opt+N.
    ASSERT_EQ(pane->editMenu()->actions().size(), 3);
    pane->editMenu()->actions()[2]->trigger();
    EXPECT_EQ(sequencesOf(pane, "menu", identifier)->count(), 1);
    // Removing a shortcut counts as an unconfirmed change, so OK becomes available without any
    // further edit.
    EXPECT_TRUE(panel->okButton()->isEnabled());
}

TEST_F(KeyBindingsPaneTest, ASequenceAlreadyBoundIsAConflictAndEveryKeyIsRecorded)
{
    PreferencePaneKeyBindings* pane = openPane();
    duplicate(pane, QStringLiteral("Mine"));
    selectEditorRow(pane, QStringLiteral("Move To Parent"));
    ASSERT_NE(pane->editMenu(), nullptr);
    pane->editMenu()->actions()[0]->trigger();
    // The row's own chord: a conflict with itself.
    type(pane, Cmd | Opt, QString(QChar(LeftArrowFunctionKey)), 123);
    // A conflict blocks confirmation, and the message names the row that already owns the
    // sequence.
    EXPECT_FALSE(pane->shortcutOKButton()->isEnabled());
    EXPECT_TRUE(pane->conflictField()->text().contains(QStringLiteral("'Move To Parent'")));
    EXPECT_TRUE(pane->conflictField()->styleSheet().contains(QStringLiteral("c00000")));

    // Cleared, then Escape and Return are keys like any other; only the buttons end the sheet.
    QTest::mouseClick(
        pane->keyConfigurator()->findChild<QPushButton*>(QStringLiteral("BTN_key_configurator_clear")),
        Qt::LeftButton);
    EXPECT_EQ(pane->recordedStrokes()->count(), 0);
    // Without modifiers each call records a single stroke, so Escape and Return make two, shown as
    // their symbols with nothing between them.
    type(pane, 0, QString(QChar(0x1B)), 53);
    type(pane, 0, QStringLiteral("\r"), 36);
    EXPECT_TRUE(pane->keyConfigurator()->isVisible());
    EXPECT_EQ(pane->recordedStrokes()->count(), 2);
    EXPECT_EQ(pane->shortcutField()->text(), QStringLiteral("\u238B\u21A9"));
    // Holding Command over two keys gives one modifier stroke and two key strokes.
    QTest::mouseClick(
        pane->keyConfigurator()->findChild<QPushButton*>(QStringLiteral("BTN_key_configurator_clear")),
        Qt::LeftButton);
    // Sent event by event rather than through type, which would announce the modifier again before
    // the second key and so would not show one held modifier.
    pane->keyEventWithType(FlagsChangedEventType, QString(), 0, Cmd);
    pane->keyEventWithType(KeyDownEventType, QStringLiteral("k"), 40, Cmd);
    pane->keyEventWithType(KeyDownEventType, QStringLiteral("c"), 8, Cmd);
    // Cmd, K and C: the modifier is recorded when it goes down and not repeated for the second
    // key.
    EXPECT_EQ(pane->recordedStrokes()->count(), 3);
    // This longer sequence is bound nowhere, so it may be confirmed. That makes the cancel below
    // meaningful: a valid sequence is thrown away and the row keeps its single original one.
    EXPECT_TRUE(pane->shortcutOKButton()->isEnabled());
    QTest::mouseClick(
        pane->keyConfigurator()->findChild<QPushButton*>(QStringLiteral("BTN_key_configurator_cancel")),
        Qt::LeftButton);
    EXPECT_EQ(snooped, nullptr);
    EXPECT_EQ(sequencesOf(pane, "editor", QStringLiteral("Move To Parent"))->count(), 1);
}

TEST_F(KeyBindingsPaneTest, TheHotKeyTakesOneShortcutOfOneModifierAndOneKey)
{
    PreferencePaneKeyBindings* pane = openPane();
    duplicate(pane, QStringLiteral("Mine"));
    pane->tabs()->setCurrentWidget(pane->menuOutline());
    pane->menuOutline()->setCurrentItem(row(pane->menuOutline(), QStringLiteral("Bring ZiV to Front")));
    pane->editMenu()->actions()[0]->trigger();
    // Cmd, K and J make three strokes, one more than the hot key accepts.
    pane->keyEventWithType(FlagsChangedEventType, QString(), 0, Cmd);
    pane->keyEventWithType(KeyDownEventType, QStringLiteral("k"), 40, Cmd);
    pane->keyEventWithType(KeyDownEventType, QStringLiteral("j"), 38, Cmd);
    // The argument 1 ends the sheet as confirmed, 0 as cancelled. Calling this directly goes past
    // the OK button, so the refusal is seen in the stored set itself.
    pane->closeKeyConfigurationSheet(1);
    // Built from the action string that kBringToFrontAction holds, not from the title of the item.
    const QString identifier = QStringLiteral("[bringQURtoFront:] [] [0]");
    const Ref<Array> none = sequencesOf(pane, "menu", identifier);
    // Either form counts as unbound: no list at all, or a list with nothing in it.
    EXPECT_TRUE(!none || none->count() == 0);

    // The row is still the current one, so the sheet can be opened for it again without going
    // through the edit menu.
    pane->showKeyConfigurationSheet();
    type(pane, Cmd, QStringLiteral("j"), 38);
    pane->closeKeyConfigurationSheet(1);
    ASSERT_NE(sequencesOf(pane, "menu", identifier), nullptr);
    // One sequence of two strokes, Cmd and then J. The count is of sequences, not of strokes.
    EXPECT_EQ(sequencesOf(pane, "menu", identifier)->count(), 1);
    // A second one is refused before the sheet opens.
    pane->showKeyConfigurationSheet();
    EXPECT_FALSE(pane->keyConfigurator()->isVisible());
    EXPECT_TRUE(
        pane->lastAlert().startsWith(QStringLiteral("Can't bind more than one shortcut to the hot key")));
}

TEST_F(KeyBindingsPaneTest, StoredSetsLoseUnknownEntriesShowSameNamesTwiceAndFallBackWhenMissing)
{
    const Ref<Dictionary> builtIn = shortcuts->defaultMenuDictionary();
    // Builds a user set as a mutable copy of the built-in one, so that renaming it and adding to
    // it leave the manager's own dictionary alone. The extra entry belongs to an action that is in
    // no menu.
    auto userSet = [&builtIn](const QString& name) {
        Ref<Dictionary> set = MakePlistMutable(Value(builtIn)).toDictionary();
        set->setObject(name, QStringLiteral("name"));
        set->dictionaryForKey(QStringLiteral("menu"))
            ->setObject(Dictionary::create({{QStringLiteral("title"), QStringLiteral("Gone")}}),
                QStringLiteral("[gone:] [] [0]"));
        return set;
    };
    // Set 200 is given before set 100 on purpose: the pop-up below must list equal names by
    // number, whatever order they were stored in.
    defaults->setObject(Value(Dictionary::create({{QStringLiteral("200"), userSet(QStringLiteral("Twin"))},
                            {QStringLiteral("100"), userSet(QStringLiteral("Twin"))}})),
        kKeyBindingsSetsKey);
    defaults->setInteger(100, kKeyBindingsSetNumberKey);
    PreferencePaneKeyBindings* pane = openPane();
    EXPECT_EQ(pane->keyBindingsNumber(), 100);
    // The entry is dropped when the set is loaded, before anything has been confirmed.
    EXPECT_FALSE(pane->currentKeyBindingsSet()
                     ->dictionaryForKey(QStringLiteral("menu"))
                     ->containsKey(QStringLiteral("[gone:] [] [0]")));
    QComboBox* sets = pane->setsPopUp();
    // The built-in set and the two user sets. Equal names do not merge, and the item data carries
    // the number that tells them apart.
    ASSERT_EQ(sets->count(), 3);
    EXPECT_EQ(sets->itemText(1), QStringLiteral("Twin"));
    EXPECT_EQ(sets->itemData(1).toInt(), 100);
    EXPECT_EQ(sets->itemText(2), QStringLiteral("Twin"));
    EXPECT_EQ(sets->itemData(2).toInt(), 200);
    // Nothing was edited, so OK has to be switched on by hand to have the cleaned sets written
    // back.
    panel->selectedPane()->enableOkButton();
    clickOK();
    EXPECT_FALSE(defaults->dictionaryForKey(kKeyBindingsSetsKey)
                     ->dictionaryForKey(QStringLiteral("100"))
                     ->dictionaryForKey(QStringLiteral("menu"))
                     ->containsKey(QStringLiteral("[gone:] [] [0]")));

    // A number without a set shows the built-in one and is corrected at once.
    defaults->setInteger(300, kKeyBindingsSetNumberKey);
    // Cancelling and reopening makes the pane read the defaults again, where the number 300 now
    // points at no set.
    panel->cancel();
    openPreferencesThroughMenu();
    EXPECT_EQ(pane->keyBindingsNumber(), 0);
    // The corrected number is in the defaults although OK was not pressed.
    EXPECT_EQ(defaults->integerForKey(kKeyBindingsSetNumberKey), 0);
}

TEST_F(KeyBindingsPaneTest, DeleteRevertAndCancelWriteTheNumberAtOnceButDropUnconfirmedSets)
{
    PreferencePaneKeyBindings* pane = openPane();
    duplicate(pane, QStringLiteral("Kept"));
    clickOK();
    // Number of the confirmed set, which the pane must return to when a later, unconfirmed set is
    // dropped.
    const int kept = pane->keyBindingsNumber();
    openPreferencesThroughMenu();
    duplicate(pane, QStringLiteral("Dropped"));
    // The built-in set, Kept and Dropped. Cancelling takes away the last one, as it was never
    // confirmed.
    EXPECT_EQ(pane->setsPopUp()->count(), 3);
    panel->cancel();
    EXPECT_EQ(pane->setsPopUp()->count(), 2);
    EXPECT_EQ(pane->keyBindingsNumber(), kept);

    openPreferencesThroughMenu();
    panel->revertToDefault();
    EXPECT_EQ(pane->keyBindingsNumber(), 0);
    // Revert changes which set is active and writes that without waiting for OK, but it deletes no
    // set: both entries are still in the pop-up.
    EXPECT_EQ(defaults->integerForKey(kKeyBindingsSetNumberKey), 0);
    EXPECT_EQ(pane->setsPopUp()->count(), 2);
    panel->cancel();

    openPreferencesThroughMenu();
    // Revert left the built-in set active, and that one cannot be deleted, so the user set is
    // shown again first.
    pane->loadKeyBindingsSet(kept);
    QTest::mouseClick(control<QPushButton>("BTN_kb_del_set"), Qt::LeftButton);
    EXPECT_EQ(pane->keyBindingsNumber(), 0);
    EXPECT_EQ(pane->setsPopUp()->count(), 1);
    clickOK();
    // The dictionary of sets stays in the defaults and is empty; the key itself is not removed.
    EXPECT_TRUE(defaults->dictionaryForKey(kKeyBindingsSetsKey)->isEmpty());
}

TEST_F(KeyBindingsPaneTest, ExportedSetsImportAsNewSetsAndDamagedFilesAreSkipped)
{
    PreferencePaneKeyBindings* pane = openPane();
    duplicate(pane, QStringLiteral("Travel"));
    // Given without a suffix, which the export adds: "travel" becomes "travel.ZiV_shortcuts".
    const QString path = home.filePath(QStringLiteral("travel"));
    ASSERT_TRUE(pane->exportSetToFile(path));
    const QString written = path + QStringLiteral(".ZiV_shortcuts");
    ASSERT_TRUE(QFile::exists(written));
    QString error;
    const Ref<Dictionary> back = readKeyBindingSetFile(written, &error);
    ASSERT_NE(back, nullptr) << error.toStdString();
    // Both sets are compared as XML text, so a difference at any depth is caught and a failure
    // prints something readable.
    EXPECT_EQ(QString::fromUtf8(xmlPropertyListFromValue(Value(back))).toStdString(),
        QString::fromUtf8(xmlPropertyListFromValue(Value(pane->currentKeyBindingsSet()))).toStdString());

    QFile damaged(home.filePath(QStringLiteral("damaged.ZiV_shortcuts")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Breaks off after a key, with no value and no closing tags.
    damaged.write("<plist><dict><key>name</key>");
    damaged.close();
    const int shown = pane->keyBindingsNumber();
    // Three files of which one is damaged give 2. The bad file does not stop the one after it, and
    // the same file read twice makes two sets.
    EXPECT_EQ(pane->importSetsFromFiles({written, damaged.fileName(), written}), 2);
    EXPECT_EQ(pane->keyBindingsNumber(), shown);
    // Travel and its two imports. The built-in set is not part of this collection but has a line
    // in the pop-up, hence four there.
    EXPECT_EQ(pane->keyBindingsSets()->count(), 3);
    EXPECT_EQ(pane->setsPopUp()->count(), 4);
}

TEST(KeyBindingSetFileTest, OnlyWellFormedPropertyListsAreRead)
{
    // The name holds characters that XML must escape, and the array mixes an integer, a real and a
    // boolean, whose types have to come back unchanged for the values to compare equal.
    const Ref<Dictionary> set = Dictionary::create({{QStringLiteral("name"), QStringLiteral("A & <B>")},
        {QStringLiteral("menu"),
            Dictionary::create(
                {{QStringLiteral("x"), Array::create({Value(1), Value(2.5), Value(true)})}})}});
    QString error;
    EXPECT_TRUE(valueFromXmlPropertyList(xmlPropertyListFromValue(Value(set)), &error) == Value(set))
        << error.toStdString();

    // Each entry breaks a different rule: nothing or no XML at all, an unclosed root, a key
    // without a value, a value without a key, text that does not parse as its type, an unknown
    // element, content in a boolean, two values under one root, and a wrong root.
    const char* const damaged[] = {
        "",
        "not xml at all",
        "<plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>a</string></dict></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><real>abc</real></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><blob/></plist>",
        "<plist><true>yes</true></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<notplist><string>a</string></notplist>",
    };
    for (const char* bytes : damaged) {
        SCOPED_TRACE(bytes);
        QString reason;
        // A failure has two signs, a nil value and a reason. Both are checked, since a caller may
        // rely on either.
        EXPECT_TRUE(valueFromXmlPropertyList(QByteArray(bytes), &reason).isNil());
        EXPECT_FALSE(reason.isEmpty());
    }
    // Return and Escape strokes survive a file, though XML cannot carry an escape character.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("keys.ZiV_shortcuts"));
    // Each stroke carries its key as a character and as a number. XML forbids U+001B and a parser
    // turns a bare carriage return into a line feed, so the number is the form that survives the
    // trip.
    auto stroke = [](char16_t key) {
        return Dictionary::create(
            {{QStringLiteral("key"), QString(QChar(key))}, {QStringLiteral("unichar"), Value(qint64(key))}});
    };
    // The nesting is editor, action, list of sequences, and then one sequence made of two strokes.
    const Ref<Dictionary> keys = Dictionary::create({{QStringLiteral("name"), QStringLiteral("Keys")},
        {QStringLiteral("editor"),
            Dictionary::create({{QStringLiteral("Yank"),
                Dictionary::create({{QStringLiteral("key sequences"),
                    Array::create({Array::create({stroke(u'\r'), stroke(0x1B)})})}})}})}});
    ASSERT_TRUE(writeKeyBindingSetFile(path, keys));
    const Ref<Dictionary> read = readKeyBindingSetFile(path, &error);
    ASSERT_NE(read, nullptr) << error.toStdString();
    const Ref<Array> strokes = read->dictionaryForKey(QStringLiteral("editor"))
                                   ->dictionaryForKey(QStringLiteral("Yank"))
                                   ->arrayForKey(QStringLiteral("key sequences"))
                                   ->objectAtIndex(0)
                                   .toArray();
    EXPECT_EQ(
        strokes->objectAtIndex(0).toDictionary()->stringForKey(QStringLiteral("key")), QStringLiteral("\r"));
    EXPECT_EQ(
        strokes->objectAtIndex(1).toDictionary()->stringForKey(QStringLiteral("key")), QString(QChar(0x1B)));

    // The fuzzer's seed reads as the set it is.
    const Ref<Dictionary> seed = readKeyBindingSetFile(
        QStringLiteral(ZIV_SOURCE_DIR "/fuzz/corpus/key_binding_set/seed1.ZiV_shortcuts"), &error);
    ASSERT_NE(seed, nullptr) << error.toStdString();
    EXPECT_EQ(seed->stringForKey(QStringLiteral("name")), QStringLiteral("A"));

    // Nesting deeper than any set is refused, not followed.
    QByteArray deep = "<plist>";
    // All 200 arrays are closed again, so the text is well formed and depth is the one thing left
    // to refuse it for.
    for (int i = 0; i < 200; ++i)
        deep += "<array>";
    for (int i = 0; i < 200; ++i)
        deep += "</array>";
    deep += "</plist>";
    EXPECT_TRUE(valueFromXmlPropertyList(deep).isNil());
}

// The application object hands real keystrokes to the open sheet instead of dispatching them.
TEST_F(KeyBindingsPaneTest, TheApplicationSendsTypedKeysToTheOpenSheet)
{
    Application application(shortcuts.get());
    // Replaces the fixture's recorder, so the keystrokes now take the real route through the
    // application and the member snooped is not updated here.
    panel->setSnooperHandler([&application](KeySnooper* snooper) { application.setSnooper(snooper); });
    PreferencePaneKeyBindings* pane = openPane();
    duplicate(pane, QStringLiteral("Mine"));
    selectEditorRow(pane, QStringLiteral("Select Word"));
    pane->editMenu()->actions()[0]->trigger();
    // Key events go to the focused widget, so the sheet is activated and pending events are run
    // before the focus is set. The assertion after it keeps a focus problem from looking like a
    // recording problem.
    pane->keyConfigurator()->activateWindow();
    QApplication::processEvents();
    pane->shortcutField()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), pane->shortcutField());
    QTest::keyClick(pane->shortcutField(), Qt::Key_W, Qt::ControlModifier);
    // At least one stroke, because the exact number depends on how the synthetic click reports its
    // modifier.
    EXPECT_GE(pane->recordedStrokes()->count(), 1);
    EXPECT_FALSE(pane->shortcutField()->text().isEmpty());
    // Escape closes a Qt dialog by default. The sheet staying open shows that the key was kept
    // from that handling.
    QTest::keyClick(pane->shortcutField(), Qt::Key_Escape);
    EXPECT_TRUE(pane->keyConfigurator()->isVisible());
    // Ends the sheet while the local application object still exists, because the snooper handler
    // refers to it.
    pane->closeKeyConfigurationSheet(0);
}

// The read-only list: any set without changing the active one, and a document made of it.
TEST_F(KeyBindingsPaneTest, TheListShowsAnySetReadOnlyAndFollowsConfirmedBindings)
{
    // Created before any user set exists, so the list has to pick up the two sets that are
    // confirmed afterwards.
    KeyBindingsListPanel list(*applicationDefaults, shortcuts.get(), controller);
    PreferencePaneKeyBindings* pane = openPane();
    duplicate(pane, QStringLiteral("Twin"));
    duplicate(pane, QStringLiteral("Twin"));
    clickOK();
    const int active = defaults->integerForKey(kKeyBindingsSetNumberKey);

    // The Edit menu's command opens it on the active set; the same command closes it.
    DocumentWindow* window = controller->documents().front();
    QAction* item = window->menuItemWithAction(QStringLiteral("openKeyboardShortcutsList:"));
    ASSERT_NE(item, nullptr);
    // The menu is never opened on screen, so its items are validated by hand before the enabled
    // state is read.
    window->validateMenu(window->menuNamed(QStringLiteral("Edit")));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_TRUE(list.window()->isVisible());
    EXPECT_EQ(list.keyBindingsNumber(), active);
    QComboBox* sets = list.setsPopUp();
    ASSERT_EQ(sets->count(), 3);
    EXPECT_EQ(sets->itemText(1), QStringLiteral("Twin"));
    // The second of two equal names gets an ideographic space (U+3000) appended, which keeps the
    // texts distinct though they look alike.
    EXPECT_EQ(sets->itemText(2), QStringLiteral("Twin") + QChar(0x3000));

    // Rows: the menus, expanded, nothing selectable.
    QTreeWidget* outline = list.outline();
    // The test's main menu contains one menu, File, hence one row at the top.
    ASSERT_EQ(outline->topLevelItemCount(), 1);
    EXPECT_TRUE(outline->topLevelItem(0)->isExpanded());
    EXPECT_EQ(outline->selectionMode(), QAbstractItemView::NoSelection);
    list.selector()->button(1)->click();
    EXPECT_GT(outline->topLevelItemCount(), 3);

    // Another set in the list leaves the active one alone.
    emit sets->activated(0);
    EXPECT_EQ(list.keyBindingsNumber(), 0);
    EXPECT_EQ(defaults->integerForKey(kKeyBindingsSetNumberKey), active);
    EXPECT_EQ(pane->keyBindingsNumber(), active);

    // Confirmed key bindings reach the open list.
    openPreferencesThroughMenu();
    pane->loadKeyBindingsSet(0);
    clickOK();
    EXPECT_EQ(list.keyBindingsNumber(), 0);
    item->trigger();
    EXPECT_FALSE(list.window()->isVisible());
}

TEST_F(KeyBindingsPaneTest, TheListMakesADocumentOfTheSetWithShortcutsInTheValueColumn)
{
    KeyBindingsListPanel list(*applicationDefaults, shortcuts.get(), controller);
    list.show();
    // The dump has two parts: "outline" is a tree of nodes with an ID and descendants, and "items"
    // maps each ID, as a string, to the fields of that row.
    const Ref<Dictionary> dump = list.dumpDictionary();
    const Ref<Dictionary> items = dump->dictionaryForKey(QStringLiteral("items"));
    const Ref<Array> outline = dump->arrayForKey(QStringLiteral("outline"));
    ASSERT_EQ(outline->count(), 1);
    // Reads the plain text of one field of one item. A missing item, field or attributed string
    // gives an empty string, so a lookup never dereferences null.
    auto text = [&items](qint64 id, const char* field) {
        const Ref<Dictionary> fields = items->dictionaryForKey(QString::number(id));
        const Ref<Dictionary> value = fields ? fields->dictionaryForKey(QString::fromLatin1(field)) : nullptr;
        const auto string
            = value ? value->objectForKey(QStringLiteral("value")).as<AttributedString>() : nullptr;
        return string ? string->string() : QString();
    };
    EXPECT_EQ(
        text(1, "_field_text"), shortcuts->defaultMenuDictionary()->stringForKey(QStringLiteral("name")));
    // Root > Menu > File > New, with New's shortcut as value, and the separator left out.
    const Ref<Array> top
        = outline->objectAtIndex(0).toDictionary()->arrayForKey(QStringLiteral("descendants"));
    ASSERT_EQ(top->count(), 2);
    const Ref<Dictionary> menuNode = top->objectAtIndex(0).toDictionary();
    const Ref<Dictionary> fileNode
        = menuNode->arrayForKey(QStringLiteral("descendants"))->objectAtIndex(0).toDictionary();
    const Ref<Array> fileItems = fileNode->arrayForKey(QStringLiteral("descendants"));
    // File has three entries, but the separator makes no row, which leaves New and Bring ZiV to
    // Front.
    ASSERT_EQ(fileItems->count(), 2);
    const qint64 newId
        = fileItems->objectAtIndex(0).toDictionary()->objectForKey(QStringLiteral("ID")).toInt64();
    EXPECT_EQ(text(newId, "_field_text"), QStringLiteral("New"));
    EXPECT_FALSE(text(newId, "_column_value").isEmpty());
    const qint64 frontId
        = fileItems->objectAtIndex(1).toDictionary()->objectForKey(QStringLiteral("ID")).toInt64();
    // A command without a shortcut has no value field at all, rather than one with empty text.
    EXPECT_TRUE(items->dictionaryForKey(QString::number(frontId))
                    ->objectForKey(QStringLiteral("_column_value"))
                    .isNil());

    const size_t before = controller->documents().size();
    DocumentWindow* window = list.dumpCurrentKeyBindings();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(controller->documents().size(), before + 1);
    // The document is new and unsaved: it has a title with the suffix but no file behind it.
    EXPECT_TRUE(window->outlinerDocument().fileName().isEmpty());
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(".ziv2")));
    Outline& made = window->outlinerDocument().document().outline();
    // Every dumped item becomes one outline item, the root included.
    EXPECT_EQ(made.count(), qsizetype(items->count()));
    ASSERT_NE(made.topItem(), nullptr);
    const auto rootText = made.topItem()
                              ->objectForKeyDirectly(QStringLiteral("value"), QStringLiteral("_field_text"))
                              .as<AttributedString>();
    ASSERT_NE(rootText, nullptr);
    EXPECT_EQ(rootText->string(), shortcuts->defaultMenuDictionary()->stringForKey(QStringLiteral("name")));
}

} // namespace
} // namespace ziv::test
