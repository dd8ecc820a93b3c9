// Clones: Clone of families (also inside cloned families), Unclone and Unclone All, the cloned
// attributes, the validators, and the undo primitive of field values.
#include "undo_harness.h"

#include "platform/services/StringTables.h"
#include "platform/services/UserEvent.h"

namespace ziv::test {

namespace {

// Reads only the value stored on the item itself, and gives a null QString when the item has no
// text, so a cleared field does not crash the comparison.
QString plainTextOf(OutlineItem* item)
{
    Ref<AttributedString> text = item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    return text ? text->string() : QString();
}

// Selects the items first and then puts the cursor on the first name. The list must hold at least
// one name, since names.begin() is dereferenced.
void selectNamed(ControllerFixture& f, std::initializer_list<const char*> names)
{
    selectWithUndo(f, names);
    f.controller->setCursoredItemPointer(f[*names.begin()]->pointerDictionary(), false);
}

// b cloned twice: b, b', b'' in one group, all cloned roots.
void threeClonesOfB(ControllerFixture& f)
{
    f.buildSmallOutline();
    // Nothing is selected here: placing the cursor is enough for the clone command to take b.
    f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false);
    f.controller->cloneSelectedItems();
    f.controller->cloneSelectedItems();
    // Empties the undo stack so that building and cloning cannot be undone; what a test undoes
    // afterwards is its own command.
    f.owner.undo.removeAllActions();
}

} // namespace

// Each entry is a name, a function that prepares the outline and a function that runs the command.
// Keeping the two functions apart keeps the preparation out of the step under test.
ZIV_UNDO_CASES(clones)
{
    // The lambdas capture nothing and get the fixture as an argument, so each case builds its own
    // outline and depends on no other case.
    return {
        {"MakeCloneTogglesToUnclone", [](ControllerFixture& f) { threeClonesOfB(f); },
            [](ControllerFixture& f) { f.controller->makeCloneSelectedItems(); }},
        {"SetClonedAttributeStylesheets",
            [](ControllerFixture& f) {
                threeClonesOfB(f);
                // An absent mark counts as sharing, so false has to be written on every member for
                // the group to start with nobody sharing; the command then has something to turn
                // on.
                for (CloneItem* member : f["b"]->cloneItems())
                    member->setObjectDirectly(false, KeyCloneStylesheets, FieldItem);
            },
            [](ControllerFixture& f) { f.controller->setClonedAttribute(0); }},
        {"CloneAFamily",
            [](ControllerFixture& f) {
                f.buildSmallOutline();
                selectNamed(f, {"a"});
            },
            [](ControllerFixture& f) { f.controller->cloneSelectedItems(); }},
        {"CloneInsideAClonedFamily",
            [](ControllerFixture& f) {
                f.buildSmallOutline();
                selectNamed(f, {"a"});
                f.controller->cloneSelectedItems();
                // Drops whatever the first clone left selected, so that the second command goes by
                // the cursor on a1.
                f.controller->deselectAllObjects();
                f.controller->setCursoredItemPointer(f["a1"]->pointerDictionary(), false);
            },
            [](ControllerFixture& f) { f.controller->cloneSelectedItems(); }},
        {"CloneInAHoistedOutline",
            [](ControllerFixture& f) {
                f.buildSmallOutline();
                // The active text must be a before hoist() runs, because hoisting takes its item
                // from there. The two children selected next then lie inside the hoisted part.
                f.controller->changeActiveTextTo(f["a"]);
                f.controller->hoist();
                selectNamed(f, {"a1", "a2"});
            },
            [](ControllerFixture& f) { f.controller->cloneSelectedItems(); }},
        {"UncloneOneOfThree", [](ControllerFixture& f) { threeClonesOfB(f); },
            [](ControllerFixture& f) { f.controller->uncloneSelectedItems(); }},
        {"UncloneAllOfThree", [](ControllerFixture& f) { threeClonesOfB(f); },
            [](ControllerFixture& f) {
                // uncloneSelectedItems has no parameter for one or all; it reads the Option key
                // from the current event, so the event has to be set before the call.
                EventState option;
                option.modifierFlags = ModifierFlag::Option;
                CurrentEvent::set(option);
                f.controller->uncloneSelectedItems();
                // The current event outlives this lambda. Without clearing it, later commands
                // would still see Option held.
                CurrentEvent::clear();
            }},
        {"SetClonedAttributeCheckInALockedDocument",
            [](ControllerFixture& f) {
                threeClonesOfB(f);
                // b stops sharing and gets a check of its own, so turning sharing on has both a
                // mark and a check value to change.
                f["b"]->setObjectDirectly(false, KeyCloneCheck, FieldItem);
                f["b"]->setObjectDirectly(true, KeyCheck, FieldItem);
                // The lock is set last, after the cloning, because canClone() is false as soon as
                // the document is locked.
                f.owner.locked = true;
            },
            [](ControllerFixture& f) { f.controller->setClonedAttribute(102); }},
        {"SetFieldValueWithPointers", [](ControllerFixture& f) { f.buildSmallOutline(); },
            [](ControllerFixture& f) {
                // A pointer with a field and KeyValue sets that field; one without KeyValue clears
                // it. Both go into one call, so a single command covers setting a and clearing b.
                Ref<Dictionary> set = f.pointer("a");
                set->setObject(FieldText, PointerField);
                set->setObject(AttributedString::create(QStringLiteral("new"))->mutableCopy(), KeyValue);
                Ref<Dictionary> clear = f.pointer("b");
                clear->setObject(FieldText, PointerField);
                f.controller->setFieldValueWithPointers(Array::create({Value(set), Value(clear)}));
            }},
    };
}

// Selects a together with its child a1 and expects one copied family, with a1 inside it and not
// copied a second time beside it.
TEST(Clones, CloneMakesOneCopyOfTheFamilyBelowTheSourceAndUndoClearsTheMarks)
{
    ControllerFixture f;
    f.buildSmallOutline();
    selectNamed(f, {"a", "a1"}); // a parent with one of its children: the parent's family once
    f.userEvent([&] { f.controller->cloneSelectedItems(); });
    auto* copy = static_cast<ControllerItem*>(f["a"]->lower());
    // Had nothing been inserted, a->lower() would still be b, and the checks on the children below
    // would look at the wrong item.
    ASSERT_NE(copy, f["b"]);
    EXPECT_EQ(copy->lower(), f["b"]);
    EXPECT_EQ(plainTextOf(copy), "a");
    EXPECT_TRUE(copy->isCloneOf(f["a"]));
    // The clone relation is kept item by item: each child of the copy belongs to the group of its
    // own source, not just to the family as a whole.
    EXPECT_TRUE(static_cast<CloneItem*>(copy->child())->isCloneOf(f["a1"]));
    EXPECT_TRUE(static_cast<CloneItem*>(copy->child()->lower())->isCloneOf(f["a2"]));
    EXPECT_TRUE(f["a"]->isCloned());
    EXPECT_TRUE(copy->isCloned());
    // The expected name comes from the same string table, so the check does not depend on the
    // wording.
    EXPECT_EQ(f.owner.undo.undoActionName(),
        localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Clone")));

    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(f["a"]->lower(), f["b"]);
    EXPECT_FALSE(f["a"]->isCloned()) << "the cloned mark of the source is taken back";
    EXPECT_FALSE(f["a"]->isClone());
    // The key itself must be gone. A leftover entry could still read as "not a clone" through
    // isClone() while leaving the item different from before.
    EXPECT_TRUE(f["a"]->objectForKeyDirectly(KeyClone, FieldItem).isNil());
}

// The cursor is on a1 in the original family only, yet the new copy has to appear in both
// families, since they are clones of each other.
TEST(Clones, CloneInsideAClonedFamilyAddsACopyInEveryCopyOfTheFamily)
{
    ControllerFixture f;
    f.buildSmallOutline();
    selectNamed(f, {"a"});
    f.controller->cloneSelectedItems();
    auto* copyOfA = static_cast<ControllerItem*>(f["a"]->lower());
    f.controller->deselectAllObjects();
    f.controller->setCursoredItemPointer(f["a1"]->pointerDictionary(), false);
    f.controller->cloneSelectedItems();
    // a: a1, a1', a2 — and the copy of a alike, the four a1 in one group.
    EXPECT_EQ(plainTextOf(f["a1"]->lower()), "a1");
    EXPECT_EQ(plainTextOf(copyOfA->child()->lower()), "a1");
    // a2 now comes third, so the new item went in directly below a1 in the copied family too, not
    // at its end.
    EXPECT_EQ(plainTextOf(copyOfA->child()->lower()->lower()), "a2");
    // Cloning a makes two items of a1, one per family; cloning a1 then adds one in each family,
    // which gives 2 + 2 = 4.
    EXPECT_EQ(f["a1"]->cloneItems().size(), 4u);
}

// Runs both forms of the command on one group of three, with an undo in between that restores the
// group for the second form.
TEST(Clones, UncloneOneLeavesTheOthersAndUncloneAllDetachesAllWithUndo)
{
    ControllerFixture f;
    threeClonesOfB(f);
    ASSERT_EQ(f["b"]->cloneItems().size(), 3u);
    // The clones have no names in the fixture, so they are found by position below b. The pointers
    // are taken now because an uncloned b no longer leads to them through its group.
    auto* second = static_cast<ControllerItem*>(f["b"]->lower());
    auto* third = static_cast<ControllerItem*>(second->lower());
    f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false);
    f.userEvent([&] { f.controller->uncloneSelectedItems(); });
    EXPECT_FALSE(f["b"]->isClone());
    EXPECT_TRUE(second->isCloneOf(third));
    // The group shrinks from three to two, and the two that remain are still clones of each other.
    EXPECT_EQ(second->cloneItems().size(), 2u);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(f["b"]->cloneItems().size(), 3u);

    EventState option;
    option.modifierFlags = ModifierFlag::Option;
    // Here the Option key is passed along with userEvent instead of being set on CurrentEvent by
    // hand.
    f.userEvent([&] { f.controller->uncloneSelectedItems(); }, option);
    for (ControllerItem* item : {f["b"], second, third})
        EXPECT_FALSE(item->isClone());
    f.userEvent([&] { f.owner.undo.undo(); });
    // One undo must rejoin all three, so every member is asked and has to report the full group.
    for (ControllerItem* item : {f["b"], second, third})
        EXPECT_EQ(item->cloneItems().size(), 3u);
}

TEST(Clones, SetClonedAttributeForTheCheckState)
{
    ControllerFixture f;
    threeClonesOfB(f);
    auto* second = static_cast<ControllerItem*>(f["b"]->lower());
    // Some share (absent means sharing), one does not and has its own check.
    f["b"]->setObjectDirectly(false, KeyCloneCheck, FieldItem);
    f["b"]->setObjectDirectly(true, KeyCheck, FieldItem);
    // second has no KeyCloneCheck mark and therefore shares. Its check is false while b's is true,
    // so the value b ends up with shows where it came from.
    second->setObjectDirectly(false, KeyCheck, FieldItem);
    selectNamed(f, {"b"});
    f.controller->selectObjectsWithPointers(
        Array::create({Value(second->pointerDictionaryWithField(ColumnSerialNumber))}));
    // One member that does not share is enough to make allShare false, and in that state the
    // command turns sharing on instead of off.
    EXPECT_FALSE(f.controller->getValidateConditionForClonedAttribute(102, nullptr).allShare);
    f.userEvent([&] { f.controller->setClonedAttribute(102); }); // on for all
    EXPECT_TRUE(f["b"]->cloneCheckedState());
    EXPECT_FALSE(f["b"]->boolForKey(KeyCheck, FieldItem)) << "takes the check of a sharing member";
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(f["b"]->cloneCheckedState());
    EXPECT_TRUE(f["b"]->boolForKey(KeyCheck, FieldItem)) << "its own earlier check state back";
    // Redo brings back the state in which all share, so the same command with the same tag now
    // turns sharing off.
    f.userEvent([&] { f.owner.undo.redo(); });
    f.userEvent([&] { f.controller->setClonedAttribute(102); }); // all share: off
    EXPECT_FALSE(f["b"]->cloneCheckedState());
}

// Checks the two validators apart from the commands: canClone() depends on the selection and the
// lock, while clonedEnableState() gives 1 in all three table rows.
TEST(Clones, Validators)
{
    struct Case {
        const char* name;
        std::vector<const char*> selection;
        bool locked;
        bool canClone;
        int enableState;
    };
    // Siblings can be cloned; a1 and b stand on different levels and cannot; the siblings are
    // refused again once the document is locked.
    const Case cases[] = {
        {"siblings", {"a", "b"}, false, true, 1},
        {"multi-level", {"a1", "b"}, false, false, 1},
        {"locked", {"a", "b"}, true, false, 1},
    };
    for (const Case& c : cases) {
        // A new fixture per row keeps the lock and the selection of one row out of the next.
        ControllerFixture f;
        f.buildSmallOutline();
        f.owner.locked = c.locked;
        Ref<Array> selection = Array::create();
        for (const char* name : c.selection)
            selection->addObject(f.pointer(name, ColumnSerialNumber));
        f.controller->setSelectedObjectsWithUndo(selection);
        EXPECT_EQ(f.controller->canClone(), c.canClone) << c.name;
        EXPECT_EQ(f.controller->clonedEnableState(), c.enableState) << c.name;
    }
    ControllerFixture f;
    f.buildSmallOutline();
    f.controller->changeActiveTextTo(f["a"]);
    f.controller->hoist();
    // With the selection gone, the hoisted item is all that is left for the command, and it does
    // not count.
    f.controller->deselectAllObjects();
    EXPECT_EQ(f.controller->clonedEnableState(), 0) << "only the hoisted item";
    f.controller->setCursoredItemPointer(f.root->pointerDictionary(), false);
    EXPECT_EQ(f.controller->clonedEnableState(), 0) << "only the top item";
}

// Undo records are copies: a text changed in place after the command must not travel into
// them, and a text put back and then changed in place must not change what redo puts back.
TEST(Clones, FieldValueRecordsAreCopiesBothWays)
{
    ControllerFixture f;
    f.buildSmallOutline();
    // The test keeps its own reference to this mutable text so that it can change it after the
    // command has run.
    Ref<AttributedString> fresh = AttributedString::create(QStringLiteral("new"))->mutableCopy();
    Ref<Dictionary> entry = f.pointer("a");
    entry->setObject(FieldText, PointerField);
    entry->setObject(fresh, KeyValue);
    f.userEvent([&] { f.controller->setFieldValueWithPointers(Array::create({Value(entry)})); });
    // The range is a start and a length: {0, 3} covers all of "new". The later ranges likewise
    // cover "a" with 1 and "typed" with 5.
    fresh->replaceCharactersInRange({0, 3}, QStringLiteral("changed in the entry"));
    EXPECT_EQ(plainTextOf(f["a"]), "new");
    f["a"]
        ->objectForKeyDirectly(KeyValue, FieldText)
        .as<AttributedString>()
        ->replaceCharactersInRange({0, 3}, QStringLiteral("typed"));
    // Undo puts "a" back and at the same moment records the current text, "typed", for redo.
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(plainTextOf(f["a"]), "a");
    f["a"]
        ->objectForKeyDirectly(KeyValue, FieldText)
        .as<AttributedString>()
        ->replaceCharactersInRange({0, 1}, QStringLiteral("edited"));
    f.userEvent([&] { f.owner.undo.redo(); });
    // Redo gives "typed" and not "new": it restores the text as undo found it, untouched by the
    // change to "edited" made after the undo.
    EXPECT_EQ(plainTextOf(f["a"]), "typed");
    f["a"]
        ->objectForKeyDirectly(KeyValue, FieldText)
        .as<AttributedString>()
        ->replaceCharactersInRange({0, 5}, QStringLiteral("later"));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(plainTextOf(f["a"]), "edited")
        << "the text as it was when redo recorded it, not as it was changed since";

    // Without a value: the field's value goes and its counts are zero.
    Ref<Dictionary> clear = f.pointer("b");
    // No KeyValue is put into this entry, and that is what asks for the value to be cleared.
    clear->setObject(FieldText, PointerField);
    f.userEvent([&] { f.controller->setFieldValueWithPointers(Array::create({Value(clear)})); });
    EXPECT_TRUE(f["b"]->objectForKeyDirectly(KeyValue, FieldText).isNil());
    EXPECT_EQ(f["b"]->statistic(StatCharacterCount, FieldText), 0);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(plainTextOf(f["b"]), "b");
}

} // namespace ziv::test
