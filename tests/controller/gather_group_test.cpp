// Gathering and grouping: the destinations and modes of Gather over items under different
// parents, the new-item destination, the refusals, cloning and copying, and Group.
#include "undo_harness.h"

namespace ziv::test {

namespace {

// root: a (a1, a2), b (b1, b2), c collapsed (c1), d.
void buildGatherGroupOutline(ControllerFixture& f)
{
    f.child("root", "a");
    f.children("a", "a", 2);
    f.child("root", "b");
    f.children("b", "b", 2);
    f.child("root", "c");
    f.child("c", "c1");
    // c is collapsed and already has a child, so gathering into it can show both that it expands
    // and that its old child keeps its place.
    f["c"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f.child("root", "d");
    f.relayout();
}

// Call this after selecting, as the tests here do. The name is looked up among the fixture's
// items; the root is reached through f.root instead.
void cursorAt(ControllerFixture& f, const char* name)
{
    f.controller->setCursoredItemPointer(f[name]->pointerDictionary(), false);
}

QString textOrNoneOf(OutlineItem* item)
{
    Ref<AttributedString> text
        = item ? item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>() : nullptr;
    return text ? text->string() : QStringLiteral("<none>");
}

// Lists the direct children from top to bottom and does not descend, so one comparison checks both
// membership and order.
QStringList childTexts(OutlineItem* parent)
{
    QStringList texts;
    for (OutlineItem* child = parent->child(); child; child = child->lower())
        texts.append(textOrNoneOf(child));
    return texts;
}

// Modes: 0 copies, 1 moves, 2 clones. Destinations: 0 places after the cursor item, 1 inside it, 2
// in a new item, 3 before it. The choice has to be stored first, because gatherSelectedItems takes
// its answer from the owner.
void gather(ControllerFixture& f, int mode, int destination)
{
    f.owner.gatherChoice = {1, mode, destination};
    f.controller->gatherSelectedItems();
}

} // namespace

// The setups leave selection and cursor ready, and the actions make just the one gather or group
// call, so selecting is not part of the step being tried.
ZIV_UNDO_CASES(gather)
{
    return {
        {"DropGatherCloneIntoAClonedFamily",
            [](ControllerFixture& f) {
                buildGatherGroupOutline(f);
                selectWithUndo(f, {"b"});
                cursorAt(f, "b");
                // Cloning b first makes its children part of a cloned family, so the clone of d
                // dropped after b1 lands inside one.
                f.controller->cloneSelectedItems();
                // The drop names its items itself and needs no selection.
                f.controller->deselectAllObjects();
            },
            [](ControllerFixture& f) { f.controller->gatherItemsToModeDest({f["d"]}, f["b1"], 2, 0); }},
        {"CopyItemsFromAnotherDocument", [](ControllerFixture& f) { buildGatherGroupOutline(f); },
            [](ControllerFixture& f) {
                f.controller->copyItemsTo({f["a1"], f["b"]}, f["c"], 3);
            }},
        {"GatherMoveIntoACollapsedItemFromDifferentParents",
            [](ControllerFixture& f) {
                buildGatherGroupOutline(f);
                selectWithUndo(f, {"a1", "b2"});
                cursorAt(f, "c");
            },
            [](ControllerFixture& f) { gather(f, 1, 1); }},
        {"GatherCopyIntoANewItem",
            [](ControllerFixture& f) {
                buildGatherGroupOutline(f);
                selectWithUndo(f, {"a1", "b"});
                cursorAt(f, "d");
            },
            [](ControllerFixture& f) { gather(f, 0, 2); }},
        {"GatherCloneBeforeAnItem",
            [](ControllerFixture& f) {
                buildGatherGroupOutline(f);
                selectWithUndo(f, {"a2", "b1"});
                cursorAt(f, "d");
            },
            [](ControllerFixture& f) { gather(f, 2, 3); }},
        {"GatherInAHoistedOutline",
            [](ControllerFixture& f) {
                buildGatherGroupOutline(f);
                // The hoist comes before selecting, and both a2 and the cursor item a1 lie inside
                // the hoisted branch.
                f.controller->changeActiveTextTo(f["a"]);
                f.controller->hoist();
                selectWithUndo(f, {"a2"});
                cursorAt(f, "a1");
            },
            [](ControllerFixture& f) { gather(f, 1, 1); }},
        {"GroupItemsUnderDifferentParents",
            [](ControllerFixture& f) {
                buildGatherGroupOutline(f);
                selectWithUndo(f, {"a2", "b1"});
            },
            [](ControllerFixture& f) { f.controller->groupSelectedItems(); }},
    };
}

TEST(Gather, IntoTheCursorItemSkipsItsChildrenAppendsTheOthersAndExpandsIt)
{
    ControllerFixture f;
    buildGatherGroupOutline(f);
    selectWithUndo(f, {"c1", "a1", "b2"}); // c1 already is a child of c
    cursorAt(f, "c");
    f.userEvent([&] { gather(f, 1, 1); });
    // c1 was selected too but is already a child of c, so it keeps its place at the front while a1
    // and b2 are appended after it.
    EXPECT_EQ(childTexts(f["c"]), (QStringList {"c1", "a1", "b2"}));
    EXPECT_TRUE(f["c"]->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_EQ(childTexts(f["a"]), QStringList {"a2"});
    EXPECT_TRUE(f.controller->selectedObjects()->isEmpty());
    // One undo has to return the moved items to their old parents and also collapse c again.
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(childTexts(f["c"]), QStringList {"c1"});
    EXPECT_EQ(childTexts(f["b"]), (QStringList {"b1", "b2"}));
    EXPECT_FALSE(f["c"]->boolForKey(QStringLiteral("expand"), FieldItem));
}

TEST(Gather, IntoANewItemMakesAnExpandedEmptyItemAndEditsIt)
{
    ControllerFixture f;
    buildGatherGroupOutline(f);
    selectWithUndo(f, {"a1", "b2"});
    cursorAt(f, "d");
    f.controller->changeActiveTextTo(f["d"], FieldText);
    // Selection and cursor are set a second time so that the gather starts from a known state,
    // whatever starting to edit d did to them.
    selectWithUndo(f, {"a1", "b2"});
    cursorAt(f, "d");
    gather(f, 1, 2);
    // Destination 2 puts the new item directly below the cursor item, so it is found as the lower
    // neighbour of d.
    OutlineItem* made = f["d"]->lower();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(textOrNoneOf(made), "<none>");
    EXPECT_EQ(childTexts(made), (QStringList {"a1", "b2"}));
    EXPECT_TRUE(made->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_EQ(f.controller->itemAtCursor(), made);
}

TEST(Gather, ModesAndPlaces)
{
    struct Case {
        const char* name;
        int mode;
        int destination;
        QStringList rootChildren; // texts under the root afterwards
        QStringList aChildren;
    };
    // The selection is a2 and b1 with the cursor on d. Moving before d gives a, b, c, a2, b1, d
    // and leaves only a1 under a; copying and cloning give the same root list but keep a2 under a.
    // Code 9 is no known destination and behaves like 0.
    const Case cases[] = {
        {"move after", 1, 0, {"a", "b", "c", "d", "a2", "b1"}, {"a1"}},
        {"move before", 1, 3, {"a", "b", "c", "a2", "b1", "d"}, {"a1"}},
        {"copy before", 0, 3, {"a", "b", "c", "a2", "b1", "d"}, {"a1", "a2"}},
        {"clone before", 2, 3, {"a", "b", "c", "a2", "b1", "d"}, {"a1", "a2"}},
        {"other codes place after", 1, 9, {"a", "b", "c", "d", "a2", "b1"}, {"a1"}},
    };
    for (const Case& c : cases) {
        ControllerFixture f;
        buildGatherGroupOutline(f);
        // Taken before the gather, to be compared with the id of the copy afterwards.
        const std::uint64_t a2 = f["a2"]->uniqueIdValue();
        selectWithUndo(f, {"a2", "b1"});
        cursorAt(f, "d");
        gather(f, c.mode, c.destination);
        EXPECT_EQ(childTexts(f.root), c.rootChildren) << c.name;
        EXPECT_EQ(childTexts(f["a"]), c.aChildren) << c.name;
        if (c.mode == 0) {
            // The copies stand directly above d in the order a2, b1, so the copy of a2 is two
            // steps up.
            EXPECT_NE(f["d"]->upper()->upper()->uniqueIdValue(), a2) << "copies have new ids";
            EXPECT_FALSE(f["a2"]->isClone());
        }
        if (c.mode == 2) {
            // The cast relies on the neighbour above d being a clone, which holds because clones
            // were placed before d with b1's clone last.
            EXPECT_TRUE(static_cast<CloneItem*>(f["d"]->upper())->isCloneOf(f["b1"])) << c.name;
            // A source is marked as cloned, which is a different state from being a clone itself.
            EXPECT_TRUE(f["a2"]->isCloned());
        }
    }
}

TEST(Gather, Refusals)
{
    ControllerFixture f;
    buildGatherGroupOutline(f);
    selectWithUndo(f, {"a"});
    cursorAt(f, "a1"); // its own ancestor would become its descendant
    // Selecting may leave an undo step of its own. Clearing the stack makes canUndo below speak
    // for the gather alone.
    f.owner.undo.removeAllActions();
    f.userEvent([&] { gather(f, 1, 1); });
    EXPECT_FALSE(f.owner.undo.canUndo());
    EXPECT_EQ(childTexts(f["a"]), (QStringList {"a1", "a2"}));

    struct Case {
        const char* name;
        std::vector<const char*> selection;
        const char* cursor;
        bool locked;
        bool expected;
    };
    const Case cases[] = {
        {"ordinary", {"a1"}, "d", false, true},
        {"cursor item selected", {"a1", "d"}, "d", false, false},
        {"top item", {"a1"}, "root", false, false},
        {"locked", {"a1"}, "d", true, false},
        {"nothing selected", {}, "d", false, false},
    };
    // A new fixture for each case keeps selection, cursor and lock from leaking into the next one.
    for (const Case& c : cases) {
        ControllerFixture g;
        buildGatherGroupOutline(g);
        g.owner.locked = c.locked;
        Ref<Array> selection = Array::create();
        for (const char* name : c.selection)
            selection->addObject(g.pointer(name, ColumnSerialNumber));
        g.controller->setSelectedObjectsWithUndo(selection);
        // The root is not addressed by name like the other items, so it gets its own branch.
        g.controller->setCursoredItemPointer(
            std::string(c.cursor) == "root" ? g.root->pointerDictionary() : g[c.cursor]->pointerDictionary(),
            false);
        EXPECT_EQ(g.controller->canGather(), c.expected) << c.name;
    }
}

TEST(Group, ItemsOfOneLevelUnderDifferentParentsGoUnderANewParent)
{
    ControllerFixture f;
    buildGatherGroupOutline(f);
    // Selected in reverse on purpose: the group below holds a2 before b1, so outline order counts
    // and not selection order.
    selectWithUndo(f, {"b1", "a2"});
    f.controller->setCursoredField(FieldText);
    EXPECT_TRUE(f.controller->canGroupSelectedItems());
    f.userEvent([&] { f.controller->groupSelectedItems(); });
    // The group takes the place of the first gathered item: a2 stood below a1, and now the group
    // does.
    OutlineItem* group = f["a1"]->lower();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(childTexts(group), (QStringList {"a2", "b1"}));
    EXPECT_EQ(childTexts(f["b"]), QStringList {"b2"});
    EXPECT_EQ(f.controller->itemAtCursor(), group);
    EXPECT_EQ(f.owner.editor.editingItem(), group);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(childTexts(f["a"]), (QStringList {"a1", "a2"}));
    EXPECT_EQ(childTexts(f["b"]), (QStringList {"b1", "b2"}));
}

TEST(Group, TwoLevelsOrALockedDocumentDoNothing)
{
    struct Case {
        const char* name;
        std::vector<const char*> selection;
        bool locked;
    };
    const Case cases[] = {
        {"two levels", {"a", "b1"}, false},
        {"one item", {"a"}, false},
        {"locked document", {"a", "b"}, true},
    };
    for (const Case& c : cases) {
        ControllerFixture f;
        buildGatherGroupOutline(f);
        f.owner.locked = c.locked;
        Ref<Array> selection = Array::create();
        for (const char* name : c.selection)
            selection->addObject(f.pointer(name, ColumnSerialNumber));
        f.controller->setSelectedObjectsWithUndo(selection);
        EXPECT_FALSE(f.controller->canGroupSelectedItems()) << c.name;
        f.owner.undo.removeAllActions();
        // The command is called although canGroupSelectedItems said no, so the command itself has
        // to refuse and record nothing to undo.
        f.userEvent([&] { f.controller->groupSelectedItems(); });
        EXPECT_FALSE(f.owner.undo.canUndo()) << c.name;
        EXPECT_EQ(childTexts(f.root), (QStringList {"a", "b", "c", "d"})) << c.name;
    }
}

} // namespace ziv::test

namespace ziv::test {

// A drop that copies or clones unselects the dragged items; a move leaves them selected.
TEST(Gather, DropsUnselectCopiedItemsAndKeepMovedOnesSelected)
{
    for (int mode : {0, 1, 2}) {
        ControllerFixture f;
        buildGatherGroupOutline(f);
        // Whole items (the fixture shows no serial-number column, whose row entries a
        // structure change would drop as not displayed).
        f.controller->setSelectedObjectsWithUndo(
            Array::create({Value(f.pointer("a1")), Value(f.pointer("b1"))}));
        // The target, mode and destination are passed directly, so no stored choice is involved.
        // Destination 0 is after d.
        f.controller->gatherSelectedItemsTo(f["d"], mode, 0);
        EXPECT_EQ(f.controller->selectedItems().size(), mode == 1 ? 2u : 0u) << "mode " << mode;
        // The root has 4 children and gains 2 in each mode, because a1 and b1 come from under a
        // and b and a move takes nothing away from the root.
        EXPECT_EQ(childTexts(f.root).size(), 6) << "mode " << mode;
    }
}

} // namespace ziv::test

namespace ziv::test {

// Gathering as clones marks the sources as cloned roots; undo takes the mark away again.
TEST(Gather, UndoOfACloneGatherTakesTheClonedMarkOffTheSources)
{
    ControllerFixture f;
    buildGatherGroupOutline(f);
    selectWithUndo(f, {"a2", "b1"});
    cursorAt(f, "d");
    f.userEvent([&] { gather(f, 2, 0); });
    // Has to hold before the undo, otherwise the checks below would pass without any mark ever
    // having been set.
    ASSERT_TRUE(f["a2"]->isCloned());
    f.userEvent([&] { f.owner.undo.undo(); });
    for (const char* name : {"a2", "b1"}) {
        EXPECT_FALSE(f[name]->isCloned()) << name;
        EXPECT_FALSE(f[name]->isClone()) << name;
        // The stored value is gone altogether, not merely set to false, so the sources match items
        // that were never cloned.
        EXPECT_TRUE(f[name]->objectForKeyDirectly(KeyClone, FieldItem).isNil()) << name;
    }
}

} // namespace ziv::test
