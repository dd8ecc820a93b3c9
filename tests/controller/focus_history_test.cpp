// Focus and the object-access history: what focusing undoes to bring an item before the user,
// following links into this and other documents of ours (and nothing else), the broken-link
// alert and its "Remove link", and the history's limit and steps back and forward.
#include "undo_harness.h"

#include "model/ModelDefaults.h"
#include "platform/services/UserDefaults.h"
#include "platform/services/UserEvent.h"
#include "toolbox/Files.h"

#include <QFile>
#include <QTemporaryDir>

namespace ziv::test {

namespace {

// Outlines are built in a ControllerFixture, the controller is driven through its focus, link and
// history calls, and the outcome is read back from the item tree and from the fixture's owner,
// which records beeps, alerts, open requests and the editor's selection. The owner also supplies
// the answers an alert would get, so a test sets them before the call that raises it. Steps
// wrapped in userEvent are undone by one undo call. Tests that depend on a preference create
// HistoryDefaults before the fixture.
const QString kLimit = QStringLiteral("global.number_of_object_access_history");

// A private defaults object with the history limit registered as the application does.
class HistoryDefaults {
public:
    HistoryDefaults()
        : defaults(folder.filePath(QStringLiteral("history.defaults")))
    {
        // Registered values are only a fallback: a later setInteger on the same key wins, as the
        // limit test shows with 3 and with 0.
        defaults.registerDefaults(*Dictionary::create({{kLimit, Value(50)}}));
        model_defaults::setUserDefaults(&defaults);
    }
    // The destructor body runs before the members are destroyed, so the shared pointer is cleared
    // while the defaults object still exists.
    ~HistoryDefaults() { model_defaults::setUserDefaults(nullptr); }
    // Must stay declared before defaults: members are initialised in this order, and the
    // constructor takes the path of the defaults file from this folder. Destruction runs the other
    // way, so the folder goes last.
    QTemporaryDir folder;
    UserDefaults defaults;
};

// root: a (a1 (a1x)), b collapsed (b1 (b1x collapsed (b1y))), c.
void buildFocusHistoryOutline(ControllerFixture& f)
{
    f.child("root", "a");
    f.child("a", "a1");
    f.child("a1", "a1x");
    f.child("root", "b");
    f.child("b", "b1");
    f.child("b1", "b1x");
    f.child("b1x", "b1y");
    // Two collapsed levels with an expanded one (b1) between them: a test can then tell restoring
    // the old flags from folding the whole path.
    f["b"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f["b1x"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f.child("root", "c");
    // Comes after the last child and both collapse flags, so the layout is made from the finished
    // outline.
    f.relayout();
}

} // namespace

// Each entry holds a name, a setup that prepares the outline and the action under test. Keep state
// that belongs to the starting point in the setup, not in the action.
ZIV_UNDO_CASES(focus)
{
    return {
        {"FocusALinkTargetWithHoistingInALockedDocument",
            [](ControllerFixture& f) {
                buildFocusHistoryOutline(f);
                f.owner.locked = true;
                f["b1"]->setObjectDirectly(true, QStringLiteral("fold"), FieldItem);
            },
            [](ControllerFixture& f) {
                EventState option;
                option.modifierFlags = ModifierFlag::Option;
                // The action does not use userEvent with an event here, so Option is put into the
                // shared current event by hand. It has to be cleared after the call, or the next
                // case would run as if Option were still held.
                CurrentEvent::set(option);
                f.controller->focusItemFieldRange(f["b1"], FieldText, {0, 1});
                CurrentEvent::clear();
            }},
        {"FocusIntoCollapsedBranches", [](ControllerFixture& f) { buildFocusHistoryOutline(f); },
            [](ControllerFixture& f) { f.controller->focusItem(f["b1y"]); }},
        {"FocusOutsideTheHoistOfAnInvisibleItem",
            [](ControllerFixture& f) {
                buildFocusHistoryOutline(f);
                // The target is out of reach in two ways: it is invisible, and it lies outside the
                // branch of a that is hoisted next.
                f["c"]->setObjectDirectly(true, KeyInvisible, FieldItem);
                // hoist() takes no argument and works on the active item, so a has to be made
                // active first.
                f.controller->changeActiveTextTo(f["a"]);
                f.controller->hoist();
            },
            [](ControllerFixture& f) { f.controller->focusItem(f["c"]); }},
        {"RemoveLinkFromTheBrokenLinkAlert",
            [](ControllerFixture& f) {
                buildFocusHistoryOutline(f);
                Ref<Dictionary> link = f.pointer("c");
                // The file entry turns an ordinary pointer to c into a link to another file, at a
                // path that does not exist.
                link->setObject(
                    Dictionary::create({{QStringLiteral("path"), QStringLiteral("/nowhere/x.ziv2")}}),
                    PointerFileInfo);
                Ref<AttributedString> text
                    = AttributedString::create(QStringLiteral("see there"))->mutableCopy();
                // Range {4, 5} is location 4, length 5: the word "there" in "see there". The mark
                // holds a deep copy, so finding it again depends on equal content, not on the same
                // object.
                text->addAttribute(QStringLiteral("ziv text link"), Value(link).deepCopy(), {4, 5});
                f["a"]->setObjectDirectly(text, KeyValue, FieldText);
                // One entry is unrelated to the broken link and one equals it, so the removal has
                // something to keep and something to drop.
                f.document->attributes()->setObject(
                    Array::create({Value(f.pointer("a")), Value(link).deepCopy()}),
                    QStringLiteral("document.object_access_history"));
                f.owner.linkChoice = BrokenLinkChoice::RemoveLink;
            },
            [](ControllerFixture& f) {
                // The link is built anew with the same content because setup and action are
                // separate lambdas that share only the fixture.
                Ref<Dictionary> link = f.pointer("c");
                link->setObject(
                    Dictionary::create({{QStringLiteral("path"), QStringLiteral("/nowhere/x.ziv2")}}),
                    PointerFileInfo);
                // The result is false even though the alert was answered: removing a link is not
                // following it.
                EXPECT_FALSE(f.controller->focusSelectedConnection(link));
            }},
    };
}

TEST(Focus, FocusingExpandsEachCollapsedAncestorAndUndoFoldsThemBack)
{
    ControllerFixture f;
    buildFocusHistoryOutline(f);
    // One user event covers the whole focus, so the single undo below has to fold both b and b1x
    // again.
    f.userEvent([&] { f.controller->focusItem(f["b1y"]); });
    EXPECT_EQ(f.controller->itemAtCursor(), f["b1y"]);
    EXPECT_TRUE(f["b1y"]->isShown());
    EXPECT_TRUE(f["b"]->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_TRUE(f["b1x"]->boolForKey(QStringLiteral("expand"), FieldItem));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(f["b"]->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_FALSE(f["b1x"]->boolForKey(QStringLiteral("expand"), FieldItem));
    // b1 was expanded from the start, so undo leaves it alone: it restores earlier flags and does
    // not simply fold every ancestor.
    EXPECT_TRUE(f["b1"]->boolForKey(QStringLiteral("expand"), FieldItem));
}

TEST(Focus, FocusingOutsideTheHoistedBranchUnhoistsFirst)
{
    ControllerFixture f;
    buildFocusHistoryOutline(f);
    f.controller->changeActiveTextTo(f["a"]);
    f.controller->hoist();
    // a1x is a grandchild of a, so depth does not matter, only being inside the hoisted branch.
    f.controller->focusItem(f["a1x"]); // inside: stays hoisted
    EXPECT_TRUE(f.controller->isItemHoisted(f["a"]));
    f.controller->focusItem(f["c"]);
    EXPECT_TRUE(f.controller->hoistHistoryArray()->isEmpty());
    EXPECT_EQ(f.controller->itemAtCursor(), f["c"]);
}

// A location of NotFound becomes {0, 0} in the editor, while a real range such as {1, 2} arrives
// unchanged.
TEST(Focus, ALinkTargetRangeWithoutLocationPutsTheCaretAtTheStart)
{
    ControllerFixture f;
    buildFocusHistoryOutline(f);
    f.controller->focusItemFieldRange(f["c"], FieldText, {Range::NotFound, 0});
    EXPECT_EQ(f.owner.editor.editingItem(), f["c"]);
    EXPECT_EQ(f.owner.editor.selectedRange(), (Range {0, 0}));
    f.controller->focusItemFieldRange(f["a1x"], FieldText, {1, 2});
    EXPECT_EQ(f.owner.editor.selectedRange(), (Range {1, 2}));
}

// The default "hoist after a jump" is off: Option held hoists a target with children.
TEST(Focus, OptionTogglesHoistingAfterAJumpForTargetsWithChildren)
{
    // Declared before the fixture, so it is destroyed after it and the defaults outlive the
    // controller that reads them.
    HistoryDefaults defaults;
    ControllerFixture f;
    buildFocusHistoryOutline(f);
    EventState option;
    option.modifierFlags = ModifierFlag::Option;
    // a1 has the child a1x and so can be hoisted. The event is passed to userEvent, which spares
    // the test from setting and clearing it.
    f.userEvent([&] { f.controller->focusItemFieldRange(f["a1"], FieldText, {0, 0}); }, option);
    EXPECT_TRUE(f.controller->isItemHoisted(f["a1"]));
    f.userEvent([&] { f.controller->focusItemFieldRange(f["c"], FieldText, {0, 0}); }, option);
    EXPECT_TRUE(f.controller->hoistHistoryArray()->isEmpty()) << "no children: no hoist, and unhoisted first";
    // With the preference on, the next jump hoists without Option. Option therefore reverses the
    // preference instead of simply meaning "hoist".
    defaults.defaults.setBool(true, QStringLiteral("global.hoistAfterJumpWhenClickingLinkToolbar"));
    f.userEvent([&] { f.controller->focusItemFieldRange(f["a1"], FieldText, {0, 0}); });
    EXPECT_TRUE(f.controller->isItemHoisted(f["a1"]));
}

TEST(Focus, FollowingALinkInThisDocument)
{
    ControllerFixture f;
    buildFocusHistoryOutline(f);
    Ref<Dictionary> pointer = f.pointer("b1x", FieldText);
    // This entry travels inside the pointer and becomes the editor's selection once the target has
    // been focused.
    pointer->setObject(Value::range({0, 2}), QStringLiteral("selected range"));
    EXPECT_TRUE(f.controller->focusSelectedConnection(pointer));
    EXPECT_EQ(f.controller->itemAtCursor(), f["b1x"]);
    EXPECT_EQ(f.owner.editor.selectedRange(), (Range {0, 2}));
    // A pointer naming nothing: a beep and NO.
    Ref<Dictionary> gone = Dictionary::create({{PointerID, Value::unsignedInteger(424242)}});
    EXPECT_FALSE(f.controller->focusSelectedConnection(gone));
    // The count covers the whole test, so it also shows that the successful link above did not
    // beep.
    EXPECT_EQ(f.owner.beeps, 1);
}

// Only an existing document of ours is opened, by our document controller, and the target is
// resolved in it once it has opened; any other file gets the broken-link alert, never a launch.
TEST(Focus, LinksIntoOtherFilesOpenOnlyOurOwnDocuments)
{
    QTemporaryDir folder;
    const QString ours = folder.filePath(QStringLiteral("other.ziv2"));
    const QString script = folder.filePath(QStringLiteral("run.sh"));
    // Both files really exist on disk, so the refusal of the script below cannot be put down to a
    // missing file. Each QFile closes when its loop pass ends.
    for (const QString& path : {ours, script}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    ControllerFixture f;
    buildFocusHistoryOutline(f);
    // The document needs a file name because the link dictionaries below are built with it as
    // their base path.
    f.owner.fileName = folder.filePath(QStringLiteral("this.ziv2"));
    ControllerFixture other;
    other.child("root", "t");
    other.relayout();
    // Lets the owner answer a request for this path with the second fixture's controller, so the
    // jump can continue there.
    f.owner.openable[ours] = other.controller.get();

    // The pointer is made by the other fixture, so its id names an item of that outline and has to
    // be resolved there, not in f.
    Ref<Dictionary> toOther = other.pointer("t", FieldText);
    toOther->setObject(
        resourceLocationDictionaryWithPathAndBasePath(ours, f.owner.fileName), PointerFileInfo);
    EXPECT_TRUE(f.controller->focusSelectedConnection(toOther));
    EXPECT_EQ(other.controller->itemAtCursor(), other["t"]) << "focused by the other document's controller";
    EXPECT_EQ(f.controller->itemAtCursor(), nullptr);

    // Same target item as before; only the path differs, so the path alone decides the refusal.
    Ref<Dictionary> toScript = other.pointer("t");
    toScript->setObject(
        resourceLocationDictionaryWithPathAndBasePath(script, f.owner.fileName), PointerFileInfo);
    EXPECT_FALSE(f.controller->focusSelectedConnection(toScript));
    EXPECT_EQ(f.owner.openRequests, QStringList {ours}) << "the script was never handed to anyone to open";
    // An assertion that stops the test, because the next line reads the first alert.
    ASSERT_EQ(f.owner.alerts.size(), 1u);
    EXPECT_EQ(f.owner.alerts[0].second, script);

    Ref<Dictionary> missing = other.pointer("t");
    // The name ends like one of our documents but no such file exists: the extension alone is not
    // enough, and a second alert follows.
    missing->setObject(resourceLocationDictionaryWithPathAndBasePath(
                           folder.filePath(QStringLiteral("gone.ziv2")), f.owner.fileName),
        PointerFileInfo);
    EXPECT_FALSE(f.controller->focusSelectedConnection(missing));
    EXPECT_EQ(f.owner.alerts.size(), 2u);
}

TEST(Focus, LocateFileRewritesTheLinkAndMarksTheDocumentChanged)
{
    ControllerFixture f;
    buildFocusHistoryOutline(f);
    f.owner.fileName = QStringLiteral("/tmp/this.ziv2");
    f.owner.linkChoice = BrokenLinkChoice::LocateFile;
    f.owner.chosenFile = QStringLiteral("/tmp/found.ziv2");
    Ref<Dictionary> link = f.pointer("c");
    link->setObject(
        Dictionary::create({{QStringLiteral("path"), QStringLiteral("/nowhere/x.ziv2")}}), PointerFileInfo);
    // Calls the repair step directly, with the path and message given by hand, so nothing has to
    // be followed first.
    f.controller->fixLinkedFileWithDict(
        link, QStringLiteral("/nowhere/x.ziv2"), QStringLiteral("File not found:"));
    EXPECT_EQ(f.owner.changesMarked, 1);
    // The dictionary passed in is itself changed: its file entry now equals one built from the
    // chosen file relative to this document. Descriptions are compared, so the check is on
    // content.
    EXPECT_EQ(link->dictionaryForKey(PointerFileInfo)->description(),
        resourceLocationDictionaryWithURLAndBasePath(
            QUrl::fromLocalFile(f.owner.chosenFile), f.owner.fileName)
            ->description());
}

// The same link is planted in three places: a connection, a text mark and the history. All three
// have to go in one user event and come back with one undo.
TEST(Focus, RemoveLinkDropsTheConnectionsWithThatEndAndUndoPutsThemBack)
{
    ControllerFixture f;
    buildFocusHistoryOutline(f);
    Ref<Dictionary> link = f.pointer("c");
    link->setObject(
        Dictionary::create({{QStringLiteral("path"), QStringLiteral("/nowhere/x.ziv2")}}), PointerFileInfo);
    const Ref<Array>& connections = f.controller->connectionDescriptionArray();
    connections->addObject(Dictionary::create({{QStringLiteral("source"), Value(f.pointer("a"))},
        {QStringLiteral("destination"), Value(link).deepCopy()}}));
    // The second connection shares its source with the first but ends at b. It must survive, which
    // shows that one matching end, and not the whole array, decides what is dropped.
    connections->addObject(Dictionary::create({{QStringLiteral("source"), Value(f.pointer("a"))},
        {QStringLiteral("destination"), Value(f.pointer("b"))}}));
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("see there"))->mutableCopy();
    text->addAttribute(QStringLiteral("ziv text link"), Value(link).deepCopy(), {4, 5});
    f["a"]->setObjectDirectly(text, KeyValue, FieldText);
    f.document->attributes()->setObject(Array::create({Value(f.pointer("a")), Value(link).deepCopy()}),
        QStringLiteral("document.object_access_history"));
    // Reads the text from the item on each call, so it also sees a text object that was put in
    // place of the old one. Index 5 lies inside the marked range 4 to 8.
    const auto linkMarkAt = [&](qsizetype index) {
        return f["a"]
            ->objectForKeyDirectly(KeyValue, FieldText)
            .as<AttributedString>()
            ->attributeAtIndex(QStringLiteral("ziv text link"), index);
    };
    f.owner.linkChoice = BrokenLinkChoice::RemoveLink;
    f.userEvent([&] { EXPECT_FALSE(f.controller->focusSelectedConnection(link)); });
    EXPECT_EQ(connections->count(), 1);
    EXPECT_TRUE(linkMarkAt(5).isNil());
    EXPECT_EQ(f.controller->objectAccessHistory()->count(), 1);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(connections->count(), 2);
    EXPECT_FALSE(linkMarkAt(5).isNil());
    EXPECT_EQ(f.controller->objectAccessHistory()->count(), 2);
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_EQ(connections->count(), 1);
}

TEST(AccessHistory, TheLimitKeepsTheLatestEntries)
{
    HistoryDefaults defaults;
    ControllerFixture f;
    buildFocusHistoryOutline(f);
    ControllerDocument& c = *f.controller;
    // 55 saves against a limit of 50 drop the five oldest, and the index stays on the newest
    // entry, 50 - 1 = 49.
    for (int i = 0; i < 55; ++i)
        c.saveObjectAccessToHistory(f.pointer(i % 2 ? "a" : "c"));
    EXPECT_EQ(c.objectAccessHistory()->count(), 50) << "the registered default";
    EXPECT_EQ(c.objectAccessIndex(), 49);

    // Changed while the controller already exists, so the limit has to be looked up when entries
    // are saved, not once at the start.
    defaults.defaults.setInteger(3, kLimit);
    c.clearObjectAccessHistory();
    EXPECT_FALSE(c.canClearObjectAccessHistory());
    const char* names[] = {"a", "a1", "b", "c"};
    for (const char* name : names)
        c.saveObjectAccessToHistory(f.pointer(name));
    ASSERT_EQ(c.objectAccessHistory()->count(), 3);
    // Four saves with a limit of 3 drop "a", the oldest, which leaves a1, b, c with the index at
    // 2.
    EXPECT_EQ(c.objectAccessHistory()->objectAtIndex(0), Value(f.pointer("a1")));
    EXPECT_EQ(c.objectAccessIndex(), 2);

    defaults.defaults.setInteger(0, kLimit); // below 1: no limit
    for (int i = 0; i < 60; ++i)
        c.saveObjectAccessToHistory(f.pointer("a"));
    // The 3 entries already there plus 60 new ones. Repeated pointers to the same item are each
    // kept, not merged.
    EXPECT_EQ(c.objectAccessHistory()->count(), 63);
}

TEST(AccessHistory, StepsBackAndForwardToEntriesThatCanBeFollowed)
{
    HistoryDefaults defaults;
    ControllerFixture f;
    buildFocusHistoryOutline(f);
    ControllerDocument& c = *f.controller;
    // An id that no item has stands for a deleted target. Saved first, it becomes entry 0,
    // followed by a1 at 1, b1 at 2 and c at 3.
    Ref<Dictionary> deleted = Dictionary::create({{PointerID, Value::unsignedInteger(777777)}});
    c.saveObjectAccessToHistory(deleted);
    c.saveObjectAccessToHistory(f.pointer("a1"));
    c.saveObjectAccessToHistory(f.pointer("b1"));
    c.saveObjectAccessToHistory(f.pointer("c"));
    EXPECT_TRUE(c.canGoPreviousObjectAccessHistory());
    EXPECT_FALSE(c.canGoNextObjectAccessHistory());

    c.goNextObjectAccessHistory(); // from the last entry: tries nothing
    EXPECT_EQ(c.objectAccessIndex(), 3);
    // Saving entries records them without moving the cursor, so it is still empty here.
    EXPECT_EQ(c.itemAtCursor(), nullptr);

    c.goPreviousObjectAccessHistory();
    EXPECT_EQ(c.objectAccessIndex(), 2);
    EXPECT_EQ(c.itemAtCursor(), f["b1"]);
    c.goPreviousObjectAccessHistory();
    EXPECT_EQ(c.objectAccessIndex(), 1);
    EXPECT_EQ(c.itemAtCursor(), f["a1"]);
    // The index moves even when the entry cannot be followed, and the cursor stays on a1. Without
    // that move, the next step forward would start from 1 and skip to b1.
    c.goPreviousObjectAccessHistory(); // entry 0 names a deleted item: tried, fails, index 0
    EXPECT_EQ(c.objectAccessIndex(), 0);
    EXPECT_EQ(c.itemAtCursor(), f["a1"]);
    EXPECT_FALSE(c.canGoPreviousObjectAccessHistory());

    c.goNextObjectAccessHistory();
    EXPECT_EQ(c.objectAccessIndex(), 1);
    EXPECT_EQ(c.itemAtCursor(), f["a1"]);
    c.goNextObjectAccessHistory();
    EXPECT_EQ(c.itemAtCursor(), f["b1"]);
    EXPECT_TRUE(c.canGoNextObjectAccessHistory());

    // Following a link after going back appends at the end.
    c.saveObjectAccessToHistory(f.pointer("a"));
    // The index stood at 2, yet c at 3 is kept: 4 + 1 = 5 entries, and the index jumps to the new
    // last one, 4.
    EXPECT_EQ(c.objectAccessHistory()->count(), 5);
    EXPECT_EQ(c.objectAccessIndex(), 4);
}

TEST(SpellCheck, MovesToTheNextFieldWithAMisspelledWordOrBeeps)
{
    ControllerFixture f;
    buildFocusHistoryOutline(f);
    f["c"]->setObjectDirectly(AttributedString::create(QStringLiteral("a wrnog word")), KeyValue, FieldText);
    // Stands in for the spelling checker by returning where the first misspelled word starts: 2 in
    // "a wrnog word", and NotFound for other texts.
    f.owner.spelling
        = [](const QString& text) { return text.contains("wrnog") ? qsizetype(2) : Range::NotFound; };
    f.controller->changeActiveTextTo(f["a"], FieldText);
    f.controller->activateNextTargetForSpellCheckWithItem(f["a"], FieldText);
    EXPECT_EQ(f.controller->itemAtCursor(), f["c"]);
    // An empty selection one character before the word: 2 - 1 = 1.
    EXPECT_EQ(f.owner.editor.selectedRange(), (Range {1, 0}));
    // With no checker set, the search finds nothing and ends in a beep. As the count is 1, the
    // first search did not beep.
    f.owner.spelling = nullptr;
    f.controller->activateNextTargetForSpellCheckWithItem(f["c"], FieldText);
    EXPECT_EQ(f.owner.beeps, 1);
}

} // namespace ziv::test

namespace ziv::test {

// A locked item is not edited: the view scrolls so that the range stands half a page down.
TEST(Focus, ALockedTargetOutOfSightIsScrolledTo)
{
    ControllerFixture f;
    f.children("root", "r", 30);
    f.relayout();
    // Only this item is locked, not the document, so the refusal to edit comes from the item's own
    // flag.
    f["r25"]->setObjectDirectly(true, KeyLock, FieldItem);
    // The page is 200 high and starts at the top, which leaves r25 below it.
    f.owner.pane.visible = QRectF(0.0, 0.0, RowWidth, 200.0);
    f.controller->focusItemFieldHilightRange(f["r25"], FieldText, {0, 2});
    EXPECT_EQ(f.controller->itemAtCursor(), f["r25"]);
    EXPECT_EQ(f.owner.editor.editingItem(), nullptr);
    const QRectF field = f.controller->rectForField(FieldText, f["r25"]);
    EXPECT_TRUE(f.owner.pane.visible.contains(field.topLeft())) << "scrolled to " << f.owner.pane.visible.y();
    // Half of the page height of 200 is 100, so a field at y 600 would give a page starting at
    // 500. The tolerance allows for rounding.
    EXPECT_NEAR(f.owner.pane.visible.y(), field.y() - 100.0, 0.5);
}

TEST(Focus, ALinkToThisDocumentsOwnFileOpensNothing)
{
    QTemporaryDir folder;
    ControllerFixture f;
    buildFocusHistoryOutline(f);
    f.owner.fileName = folder.filePath(QStringLiteral("this.ziv2"));
    // The file has to exist, otherwise an empty list of open requests could merely mean that it
    // was not found.
    QFile file(f.owner.fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    Ref<Dictionary> pointer = f.pointer("c", FieldText);
    pointer->setObject(
        resourceLocationDictionaryWithPathAndBasePath(f.owner.fileName, f.owner.fileName), PointerFileInfo);
    EXPECT_TRUE(f.controller->focusSelectedConnection(pointer));
    EXPECT_EQ(f.controller->itemAtCursor(), f["c"]);
    EXPECT_TRUE(f.owner.openRequests.isEmpty());
}

} // namespace ziv::test
