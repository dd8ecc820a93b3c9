// Key-binding sets: the built-in set captured from the main menu, sets applied to the menu (native
// key equivalents, lookup entries, titles), the editor table of a set, pruning, switching sets and
// the global hot key that goes with them.
#include "app/GlobalHotKey.h"
#include "app/MenuKeyEquivalents.h"
#include "app/ShortcutManager.h"
#include "app_test_support.h"
#include "platform/actions/KeyCodes.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/UserDefaults.h"
#include "support/qt_printers.h"

#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ziv;
using ziv::test::Cmd;
using ziv::test::Ctl;
using ziv::test::RecordingResponder;

namespace {

// Builds the stroke for a modifier key going down by itself. It has no "unichar" entry, and
// codesForSequence turns it into the flags themselves, so modifiers(Cmd) becomes the code Cmd.
Ref<Dictionary> modifiers(std::uint32_t flags)
{
    return Dictionary::create({{QStringLiteral("modifiers"), Value(flags)}});
}

// Builds the stroke for a typed key. Its code is the character shifted left by 16 bits, so 's'
// (0x73) becomes 0x730000. The flags stored here do not show up in the codes, which is why a chord
// such as Control-X is written as modifiers(Ctl) followed by key(u'x', Ctl).
Ref<Dictionary> key(char16_t unit, std::uint32_t flags, int code = -1)
{
    Ref<Dictionary> stroke = Dictionary::create({{QStringLiteral("key"), QString(QChar(unit))},
        {QStringLiteral("unichar"), Value(unsigned(unit))}, {QStringLiteral("modifiers"), Value(flags)}});
    // Zero counts as a real key code, so a negative number stands for "none recorded" and leaves
    // the entry out altogether.
    if (code >= 0)
        stroke->setObject(Value(code), QStringLiteral("code"));
    return stroke;
}

// Wraps the sequences one level deeper than it may seem: an entry holds an array of alternative
// sequences, and each sequence is itself an array of strokes.
Ref<Dictionary> menuEntry(std::initializer_list<Ref<Array>> sequences)
{
    Ref<Array> all = Array::create();
    for (const Ref<Array>& sequence : sequences)
        all->addObject(sequence);
    return Dictionary::create({{QStringLiteral("key sequences"), all}});
}

// Stands in for the system side of hot keys and keeps what is registered at the moment, so a test
// can compare it with what HotKeyCenter believes is registered.
class FakeHotKeyService : public GlobalHotKeyService {
public:
    bool registerHotKey(std::uint32_t id, std::uint16_t keyCode, std::uint32_t modifierFlags) override
    {
        // A refusal comes before the map is touched, so a failed registration leaves no trace
        // here.
        if (refuse)
            return false;
        registered[id] = {keyCode, modifierFlags};
        return true;
    }
    void unregisterHotKey(std::uint32_t id) override { registered.erase(id); }

    bool refuse = false;
    std::map<std::uint32_t, std::pair<std::uint16_t, std::uint32_t>> registered;
};

// Wires a manager to a small menu with three actions and to a hot key center that talks to the
// fake service. The settings live in a temporary folder, so each test begins with no stored sets.
class KeyBindingSetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("test.defaults")));
        manager = std::make_unique<ShortcutManager>(defaults.get());
        delegate.implement(QStringLiteral("bringQURtoFront:"));
        document.implement(QStringLiteral("saveDocument:"));

        QMenu* file = mainMenu.addMenu(QStringLiteral("File"));
        save = file->addAction(QStringLiteral("Save"));
        setMenuItemAction(save, QStringLiteral("saveDocument:"));
        setMenuItemKeyEquivalent(save, QStringLiteral("s"), Cmd);
        remove = file->addAction(QStringLiteral("Remove"));
        setMenuItemAction(remove, QStringLiteral("removeItem:"));
        // Stored as the Delete character on purpose: a later test applies the captured set again
        // and expects Backspace in its place.
        setMenuItemKeyEquivalent(remove, QString(QChar(DeleteCharacter)), Cmd);
        file->addSeparator();
        QMenu* app = mainMenu.addMenu(QStringLiteral("ZiV"));
        front = app->addAction(QStringLiteral("Bring To Front"));
        setMenuItemAction(front, QStringLiteral("bringQURtoFront:"));
        // The one item with an explicit target. Looking it up therefore needs the same target
        // pointer, while Save and Remove have none set.
        setMenuItemTarget(front, &delegate);

        manager->setMainMenu(&mainMenu);
        manager->setHotKeyCenter(&hotKeys);
        manager->setHotKeyTarget(&delegate);
        hotKeys.setService(&service);
        // Has to follow the menu setup and setMainMenu, because it captures the items and key
        // equivalents present at this moment as the built-in set.
        manager->createDefaultMenuDictionary();
    }

    // Adds a set to those already stored, or starts the collection when there is none. Sets are
    // filed under their number as decimal text, so set 1 has the key "1", and the whole collection
    // is written back each time.
    void storeSet(int number, const Ref<Dictionary>& menu, const Ref<Dictionary>& editor = nullptr)
    {
        Ref<Dictionary> sets = defaults->dictionaryForKey(kKeyBindingsSetsKey);
        if (!sets)
            sets = Dictionary::create();
        Ref<Dictionary> set = Dictionary::create(
            {{QStringLiteral("name"), QStringLiteral("mine")}, {QStringLiteral("menu"), menu}});
        // A set without editor bindings lacks the "editor" key instead of holding an empty
        // dictionary.
        if (editor)
            set->setObject(editor, QStringLiteral("editor"));
        sets->setObject(set, QString::number(number));
        defaults->setObject(sets, kKeyBindingsSetsKey);
    }

    QString saveIdentifier() const { return QStringLiteral("[saveDocument:] [] [0]"); }

    QTemporaryDir dir;
    // Declared before the manager, which receives a raw pointer to it, so that it is destroyed
    // after the manager.
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ShortcutManager> manager;
    RecordingResponder delegate {QStringLiteral("ApplicationDelegate")};
    RecordingResponder document {QStringLiteral("OutlinerDocument")};
    QMenu mainMenu;
    QAction* save = nullptr;
    QAction* remove = nullptr;
    QAction* front = nullptr;
    HotKeyCenter hotKeys;
    FakeHotKeyService service;
};

TEST_F(KeyBindingSetsTest, TheBuiltInSetHoldsTheMenuAndSeventyThreeEditorBindings)
{
    const Ref<Dictionary> builtIn = manager->defaultMenuDictionary();
    EXPECT_EQ(builtIn->dictionaryForKey(QStringLiteral("editor"))->count(), 73);
    const Ref<Dictionary> menu = builtIn->dictionaryForKey(QStringLiteral("menu"));
    // Save, Remove and Bring To Front. The separator and the two submenus themselves yield no
    // entries.
    EXPECT_EQ(menu->count(), 3);
    const Ref<Dictionary> saveEntry = menu->dictionaryForKey(saveIdentifier());
    ASSERT_TRUE(saveEntry);
    EXPECT_EQ(saveEntry->stringForKey(QStringLiteral("title")), QStringLiteral("Save"));
    // The captured Command-S is stored as two strokes, the modifier and then the key, which gives
    // Cmd and 0x73 << 16.
    EXPECT_EQ(ShortcutManager::codesForSequence(
                  saveEntry->arrayForKey(QStringLiteral("key sequences"))->objectAtIndex(0).toArray(), true),
        (KeyCodes {Cmd, 0x730000}));
    EXPECT_TRUE(menu->dictionaryForKey(kBringToFrontIdentifier));
    EXPECT_EQ(manager->getIDofMenuItem(&delegate, QStringLiteral("bringQURtoFront:"), 0), front);
    // The action name alone is not enough: the item's target is the delegate, so asking with a
    // null target finds nothing.
    EXPECT_EQ(manager->getIDofMenuItem(nullptr, QStringLiteral("bringQURtoFront:"), 0), nullptr);
}

TEST_F(KeyBindingSetsTest, ANativeCommandChordBecomesTheKeyEquivalentAndOthersGoToTheLookupTable)
{
    Ref<Dictionary> menu = Dictionary::create();
    // Save gets two alternatives. Command-S is one chord that a menu item can carry itself;
    // Control-X Control-S takes two chords and can be matched only through the lookup table.
    menu->setObject(menuEntry({Array::create({modifiers(Cmd), key(u's', Cmd)}),
                        Array::create({modifiers(Ctl), key(u'x', Ctl), modifiers(Ctl), key(u's', Ctl)})}),
        saveIdentifier());
    manager->applyMenuDictionary(menu);

    EXPECT_EQ(menuItemKeyEquivalent(save).key, QStringLiteral("s"));
    EXPECT_EQ(menuItemKeyEquivalent(save).modifierMask, Cmd);
    ASSERT_EQ(manager->customizedMenuLookupArray().size(), 1u);
    // Each chord gives two codes, modifier then key: Control, 'x' (0x78), Control, 's' (0x73).
    EXPECT_EQ(
        manager->customizedMenuLookupArray()[0].codes, (KeyCodes {0x40000, 0x780000, 0x40000, 0x730000}));
    EXPECT_EQ(manager->customizedMenuLookupArray()[0].sender, save);
    EXPECT_TRUE(menuItemTitle(save).startsWith(QStringLiteral("Save") + QString(15, QLatin1Char(' '))));
    // "Save" and the padding make 4 + 15 = 19 characters, so a longer title proves that some text
    // follows the spaces.
    EXPECT_GT(menuItemTitle(save).size(), 19);

    // Only the native chord: no lookup entry, the built-in title.
    menu->setObject(menuEntry({Array::create({modifiers(Cmd), key(u's', Cmd)})}), saveIdentifier());
    // Applying a menu dictionary replaces the earlier result: the old lookup entry goes and the
    // padded title is undone.
    manager->applyMenuDictionary(menu);
    EXPECT_TRUE(manager->customizedMenuLookupArray().empty());
    EXPECT_EQ(menuItemTitle(save), QStringLiteral("Save"));
}

TEST_F(KeyBindingSetsTest, BackTabIsNeverNativeDeleteBecomesBackspaceAndBogusModifiersAreDropped)
{
    Ref<Dictionary> menu = Dictionary::create();
    menu->setObject(
        menuEntry({Array::create({modifiers(Cmd), key(BackTabCharacter, Cmd)})}), saveIdentifier());
    manager->applyMenuDictionary(menu);
    // Save had "s" from the setup, so an empty key also shows that the former equivalent is
    // cleared when the new chord cannot be native.
    EXPECT_TRUE(menuItemKeyEquivalent(save).key.isEmpty());
    ASSERT_EQ(manager->customizedMenuLookupArray().size(), 1u);
    EXPECT_EQ(manager->customizedMenuLookupArray()[0].codes,
        (KeyCodes {Cmd, std::uint32_t(BackTabCharacter) << 16}));

    // The built-in set re-applied: the captured Command-Delete comes back as Command-Backspace.
    manager->applyMenuDictionary(manager->defaultMenuDictionary()->dictionaryForKey(QStringLiteral("menu")));
    EXPECT_EQ(menuItemKeyEquivalent(remove).key, QString(QChar(BackspaceCharacter)));
    // Qt::CTRL is the Qt modifier that the Command flag turns into on the action's shortcut.
    EXPECT_EQ(remove->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Backspace));

    // A recorded modifier stroke with none of the four modifiers is dropped from the codes.
    EXPECT_EQ(ShortcutManager::codesForSequence(
                  Array::create({modifiers(AlphaShiftKeyMask), key(u'q', 0), modifiers(Ctl), key(u'w', Ctl)}),
                  true),
        (KeyCodes {0x710000, Ctl, 0x770000}));
}

TEST_F(KeyBindingSetsTest, ASetChangesOnlyTheKeysOfEditorBindingsAndContextEntriesComeFirst)
{
    Ref<Dictionary> editor = Dictionary::create();
    // The entry also names a different action. The table must still show moveToParent:, since the
    // action comes from the built-in binding and just the keys come from the set.
    editor->setObject(
        Dictionary::create({{QStringLiteral("key sequences"),
                                Array::create({Array::create({modifiers(Ctl), key(u'p', Ctl)})})},
            {QStringLiteral("action"), Array::create({QStringLiteral("somethingElse:")})}}),
        QStringLiteral("Move To Parent"));
    editor->setObject(Dictionary::create({{QStringLiteral("key sequences"),
                          Array::create({Array::create({key(u'd', 0)})})}}),
        QStringLiteral("Delete Item"));
    // A name the built-in set does not have. It must yield no table entry and is later removed by
    // pruning.
    editor->setObject(Dictionary::create(), QStringLiteral("Not A Binding"));
    storeSet(1, Dictionary::create(), editor);
    defaults->setInteger(1, kKeyBindingsSetNumberKey);
    manager->setCustomizedMenuWithNumber(1);

    const auto& table = manager->customizedEditorLookupArray();
    // The two bindings named in the set are the whole table; the other built-in editor bindings
    // are not filled in.
    ASSERT_EQ(table.size(), 2u);
    // Delete Item comes first although it was added second, because its entry has the context
    // "item". Otherwise a general binding with the same keys could win over the contextual one.
    EXPECT_EQ(table[0].context, QStringLiteral("item"));
    EXPECT_EQ(table[0].codes, (KeyCodes {0x640000}));
    EXPECT_EQ(table[1].actions, QStringList {QStringLiteral("moveToParent:")});
    EXPECT_EQ(table[1].codes, (KeyCodes {Ctl, 0x700000}));

    // Pruning removes what the built-in set lacks.
    Ref<Dictionary> set
        = Dictionary::create({{QStringLiteral("menu"),
                                  Dictionary::create({{saveIdentifier(), Dictionary::create()},
                                      {QStringLiteral("[gone:] [] [0]"), Dictionary::create()}})},
            {QStringLiteral("editor"), editor->mutableCopy()}});
    // Works on the dictionary in place, which is why the editor part goes in as a mutable copy.
    // The menu shrinks from two entries to one and the editor from three to two.
    manager->removeBogusEntriesFromDict(set);
    EXPECT_EQ(set->dictionaryForKey(QStringLiteral("menu"))->count(), 1);
    EXPECT_EQ(set->dictionaryForKey(QStringLiteral("editor"))->count(), 2);
}

TEST_F(KeyBindingSetsTest, SwitchingSetsRegistersAndRemovesTheHotKey)
{
    Ref<Dictionary> menu = Dictionary::create();
    // The stroke carries key code 52 as well as the character, since a hot key is registered by
    // code and not by character.
    menu->setObject(menuEntry({Array::create({modifiers(Cmd | Ctl), key(u'z', Cmd | Ctl, 52)})}),
        kBringToFrontIdentifier);
    storeSet(1, menu);

    manager->setCustomizedMenuWithNumber(1);
    ASSERT_TRUE(hotKeys.registeredHotKey());
    ASSERT_EQ(service.registered.size(), 1u);
    EXPECT_EQ(service.registered.begin()->second, std::make_pair(std::uint16_t(52), Cmd | Ctl));
    // Simulates the system reporting the press; the center finds the entry by id and sends the
    // action to the target given in the setup.
    hotKeys.hotKeyPressed(*hotKeys.registeredHotKey());
    EXPECT_EQ(delegate.performed, QStringList {QStringLiteral("bringQURtoFront:")});

    // The built-in set names no hot key: choosing it removes the previous set's.
    manager->setCustomizedMenuWithNumber(0);
    EXPECT_FALSE(hotKeys.registeredHotKey());
    EXPECT_TRUE(service.registered.empty());
    EXPECT_EQ(hotKeys.entryCount(), 0u);

    // Registers the hot key again so that the switch to the missing set 7 has something to remove.
    manager->setCustomizedMenuWithNumber(1);
    EXPECT_TRUE(hotKeys.registeredHotKey());
    manager->setCustomizedMenuWithNumber(7); // no such set: built-in bindings, no hot key
    EXPECT_FALSE(hotKeys.registeredHotKey());
    EXPECT_TRUE(service.registered.empty());
}

TEST_F(KeyBindingSetsTest, HotKeyTableIsKeyedByOurOwnIdAndFailuresLeaveNothing)
{
    hotKeys.setHotKeyWithCode(10, Cmd, &delegate, QStringLiteral("bringQURtoFront:"));
    const std::uint32_t first = *hotKeys.registeredHotKey();
    // Setting a hot key replaces the former one, under a fresh id. The entry count stays at one.
    hotKeys.setHotKeyWithCode(11, Cmd, &delegate, QStringLiteral("bringQURtoFront:"));
    const std::uint32_t second = *hotKeys.registeredHotKey();
    EXPECT_NE(first, second);
    EXPECT_EQ(hotKeys.entryCount(), 1u);
    // A press that was already on its way when the hot key changed would arrive with the old id,
    // and it must not trigger the new binding.
    hotKeys.hotKeyPressed(first); // gone with its registration
    EXPECT_TRUE(delegate.performed.isEmpty());

    service.refuse = true;
    hotKeys.setHotKeyWithCode(12, Cmd, &delegate, QStringLiteral("bringQURtoFront:"));
    // The refused attempt with code 12 does not fall back to code 11: the earlier registration is
    // gone too.
    EXPECT_FALSE(hotKeys.registeredHotKey());
    EXPECT_EQ(hotKeys.entryCount(), 0u);
    EXPECT_TRUE(service.registered.empty());

    // A target that is gone is never called.
    service.refuse = false;
    {
        RecordingResponder shortLived;
        shortLived.implement(QStringLiteral("bringQURtoFront:"));
        hotKeys.setHotKeyWithCode(13, 0, &shortLived, QStringLiteral("bringQURtoFront:"));
    }
    // The registration outlives its target, so the id can still be read here. The press must find
    // that the responder no longer exists and do nothing.
    hotKeys.hotKeyPressed(*hotKeys.registeredHotKey());
    // A null target with code 0 leaves no hot key registered.
    hotKeys.setHotKeyWithCode(0, 0, nullptr, QString());
    EXPECT_FALSE(hotKeys.registeredHotKey());
}

} // namespace
