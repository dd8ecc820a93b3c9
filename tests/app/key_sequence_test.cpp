// Key sequences: keystrokes logged and matched prefix by prefix against the editor and menu
// tables, context entries first, failed sequences cleared, bindings of several keys pending.
#include "app_test_support.h"

#include "app/KeySequenceMachine.h"
#include "app/ShortcutManager.h"
#include "platform/actions/KeyCodes.h"
#include "platform/services/UserDefaults.h"
#include "support/qt_printers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ziv;
using ziv::test::Cmd;
using ziv::test::Ctl;

namespace {

constexpr std::uint32_t Opt = AlternateKeyMask;

// Plays the application around the machine. The three flags set the conditions a test needs, and
// the two lists record what the machine asked for.
class FakeHost : public KeySequenceHost {
public:
    bool hasDocumentKeyWindow() const override { return documentWindow; }
    bool isItemLevelResponder() const override { return itemLevel; }
    bool sendEditorActions(const QStringList& actions) override
    {
        // Reports that no responder took the actions and records nothing, so an empty list means
        // that nothing was carried out.
        if (!acceptsActions)
            return false;
        sent.append(actions);
        return true;
    }
    void performMenuItem(QAction* item) override { menuItems.push_back(item); }

    bool documentWindow = true;
    bool itemLevel = true;
    bool acceptsActions = true;
    QStringList sent;
    std::vector<QAction*> menuItems;
};

// A stroke typed with its modifiers pressed just before it, as a user chords a key.
KeyDecision chord(KeySequenceMachine& machine, FakeHost& host, std::uint32_t modifiers, char16_t key)
{
    // The modifiers reach the log as a code of their own ahead of the key. With no modifiers
    // nothing is logged, so a plain 'b' leaves just 0x620000.
    machine.flagsChanged(modifiers);
    const KeyDecision decision = machine.keyDown(modifiers, key, host);
    // Letting go of the modifiers neither adds a code nor clears the log, so a pending first chord
    // survives until the next one.
    machine.flagsChanged(0);
    return decision;
}

class KeySequenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("test.defaults")));
        shortcuts = std::make_unique<ShortcutManager>(defaults.get());
        // Supplies the built-in editor bindings. No main menu was set, so these tests have no menu
        // items to match.
        shortcuts->createDefaultMenuDictionary();
        // The machine is given the addresses of the manager's tables, so the manager has to stay
        // alive while keys are handled; it is declared before the machine and destroyed after it.
        machine.setTables(&shortcuts->customizedEditorLookupArray(), &shortcuts->customizedMenuLookupArray());
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ShortcutManager> shortcuts;
    KeySequenceMachine machine;
    FakeHost host;
};

TEST_F(KeySequenceTest, CommandOptionLeftMovesToParentWhereverTheFocusIs)
{
    for (bool itemLevel : {true, false}) {
        host.itemLevel = itemLevel;
        host.sent.clear();
        // The modifiers are not released between the two rounds. The second still matches because
        // a completed binding empties the log.
        machine.flagsChanged(Cmd | Opt);
        const KeyDecision decision = machine.keyDown(Cmd | Opt, LeftArrowFunctionKey, host);
        EXPECT_EQ(decision, KeyDecision::Consumed) << itemLevel;
        EXPECT_EQ(host.sent, QStringList {QStringLiteral("moveToParent:")}) << itemLevel;
        EXPECT_TRUE(machine.keyLog().empty());
    }
    // The log the entry matched.
    const auto& table = shortcuts->customizedEditorLookupArray();
    const auto entry = std::find_if(table.begin(), table.end(), [](const EditorLookupEntry& e) {
        return e.actions == QStringList {QStringLiteral("moveToParent:")};
    });
    ASSERT_NE(entry, table.end());
    // Modifiers held together form one code, 0x100000 | 0x80000 = 0x180000. The arrow's character
    // 0xF702 shifted by 16 bits fills the upper half of the 32-bit code.
    EXPECT_EQ(entry->codes, (KeyCodes {0x180000, 0xF7020000}));
}

TEST_F(KeySequenceTest, ContextEntriesApplyOnlyToItemLevelResponders)
{
    struct Case {
        std::uint32_t modifiers;
        char16_t key;
        bool itemLevel;
        const char* expected; // null: the key goes to normal dispatch
    };
    // Control-Space appears twice because two bindings share the keys: the contextual one wins at
    // item level and the general one applies elsewhere. Plain Space and Delete have no general
    // binding, so outside item level they go on to normal dispatch.
    const Case cases[] = {
        {0, SpaceCharacter, true, "doSingleClickActionViaShortcut:"},
        {0, SpaceCharacter, false, nullptr},
        {Ctl, SpaceCharacter, true, "doRightClickActionViaShortcut:"},
        {Ctl, SpaceCharacter, false, "doOptionClickActionViaShortcut:"},
        {0, DeleteCharacter, true, "deleteItem:"},
        {0, BackspaceCharacter, true, "deleteItem:"},
        {0, DeleteCharacter, false, nullptr},
        {0, EnterCharacter, false, "addNewItem:"},
    };
    for (const Case& c : cases) {
        host.itemLevel = c.itemLevel;
        host.sent.clear();
        const KeyDecision decision = chord(machine, host, c.modifiers, c.key);
        if (c.expected) {
            EXPECT_EQ(decision, KeyDecision::Consumed) << int(c.key) << " " << c.itemLevel;
            EXPECT_EQ(host.sent, QStringList {QString::fromLatin1(c.expected)}) << int(c.key);
        } else {
            EXPECT_EQ(decision, KeyDecision::Dispatch) << int(c.key) << " " << c.itemLevel;
            EXPECT_TRUE(host.sent.isEmpty());
        }
        // Checked for both outcomes, since codes left over from one case would become a prefix of
        // the next and spoil its match.
        EXPECT_TRUE(machine.keyLog().empty());
    }
}

TEST_F(KeySequenceTest, WithoutADocumentWindowOnlyMenuBindingsApply)
{
    // The same chord sends moveToParent: when a document window is key; without one the editor
    // table is passed over.
    host.documentWindow = false;
    EXPECT_EQ(chord(machine, host, Cmd | Opt, LeftArrowFunctionKey), KeyDecision::Dispatch);
    EXPECT_TRUE(host.sent.isEmpty());
}

TEST_F(KeySequenceTest, ABindingWhoseActionNobodyTakesGoesToNormalDispatch)
{
    host.acceptsActions = false;
    EXPECT_EQ(chord(machine, host, Cmd | Opt, LeftArrowFunctionKey), KeyDecision::Dispatch);
    // The keys did match, but the refusal must still empty the log, or the next key would be
    // compared as a continuation of this chord.
    EXPECT_TRUE(machine.keyLog().empty());
}

TEST(KeySequenceMachineTest, TwoKeyMenuBindingCompletesFailsOrWaits)
{
    QAction save;
    const std::vector<EditorLookupEntry> editor;
    // Control-X Control-S as four codes. The second Control is part of the binding, so it has to
    // be pressed anew.
    const std::vector<MenuLookupEntry> menu {{{Ctl, 0x780000, Ctl, 0x730000}, &save}};
    KeySequenceMachine machine;
    machine.setTables(&editor, &menu);
    FakeHost host;

    // Control pressed again before S: the binding completes.
    EXPECT_EQ(chord(machine, host, Ctl, u'x'), KeyDecision::Pending);
    // Two of the four codes match so far. The Control release at the end of the chord has left
    // them in place.
    EXPECT_EQ(machine.keyLog(), (KeyCodes {Ctl, 0x780000}));
    EXPECT_EQ(chord(machine, host, Ctl, u's'), KeyDecision::Consumed);
    ASSERT_EQ(host.menuItems.size(), 1u);
    EXPECT_EQ(host.menuItems[0], &save);
    EXPECT_TRUE(machine.keyLog().empty());

    // A wrong second key clears the log and goes through alone; the X stays lost.
    EXPECT_EQ(chord(machine, host, Ctl, u'x'), KeyDecision::Pending);
    // The log reaches Control, x, Control, a, which no entry begins with. The key is handed on
    // instead of being swallowed like the X before it.
    EXPECT_EQ(chord(machine, host, Ctl, u'a'), KeyDecision::Dispatch);
    EXPECT_TRUE(machine.keyLog().empty());
    EXPECT_EQ(host.menuItems.size(), 1u);

    // Control held through X and S logs [Control, x, s]: no binding.
    machine.flagsChanged(Ctl);
    EXPECT_EQ(machine.keyDown(Ctl, u'x', host), KeyDecision::Pending);
    // The third code is 's' (0x730000) where the entry expects Control, so the match ends there.
    EXPECT_EQ(machine.keyDown(Ctl, u's', host), KeyDecision::Dispatch);
    EXPECT_EQ(host.menuItems.size(), 1u);
}

TEST(KeySequenceMachineTest, APendingEditorPrefixHidesMenuBindingsAndAMenuEntryWithoutItemOnlySwallows)
{
    // Shares its first two codes with the menu binding below and needs an 'a' after them, so after
    // Control-X it is a prefix and not yet a match.
    const std::vector<EditorLookupEntry> editor {{{Ctl, 0x780000, 0x610000}, {QStringLiteral("a:")}, {}}};
    QAction item;
    const std::vector<MenuLookupEntry> menu {{{Ctl, 0x780000}, &item}, {{0x620000}, nullptr}};
    KeySequenceMachine machine;
    machine.setTables(&editor, &menu);
    FakeHost host;
    // The menu entry already matches in full, yet its item is not performed: the editor table is
    // consulted first and its pending prefix ends the search.
    EXPECT_EQ(chord(machine, host, Ctl, u'x'), KeyDecision::Pending);
    EXPECT_TRUE(host.menuItems.empty());
    // Drops the pending Control-X. Without this the next chord would be appended to it, giving
    // four codes that match no entry.
    machine.clear();
    host.documentWindow = false; // the editor table is skipped: the menu binding completes
    EXPECT_EQ(chord(machine, host, Ctl, u'x'), KeyDecision::Consumed);
    EXPECT_EQ(host.menuItems.size(), 1u);
    // The entry for 'b' matches in full but has no item to perform. The key is held back as
    // pending and its code stays in the log.
    EXPECT_EQ(chord(machine, host, 0, u'b'), KeyDecision::Pending);
    EXPECT_EQ(machine.keyLog(), (KeyCodes {0x620000}));
}

} // namespace
