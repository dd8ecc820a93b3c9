// The insertion modes, deleting and restoring items by their position records, pasting (places,
// modes, clones, skipped nodes) and moving, and the Services that insert outside text.
#include "structure_support.h"
#include "undo_harness.h"

#include "controller/StructureSupport.h"
#include "model/ModelDefaults.h"
#include "platform/text/Color.h"
#include "platform/services/UserDefaults.h"

#include <QTemporaryDir>

#include <random>

#include <gtest/gtest.h>

namespace ziv::test {

namespace {

Ref<Array> copyOf(ControllerFixture& f, const std::vector<std::string>& names, bool withIds = false)
{
    Ref<Array> nodes = Array::create();
    for (const std::string& name : names)
        f[name]->recursiveItemArrayForCopy(*nodes, f[name], withIds, false, false);
    return nodes;
}

void setName(ControllerItem* item, const char* name)
{
    item->setObjectDirectly(AttributedString::create(QString::fromLatin1(name)), KeyValue, FieldText);
}

} // namespace

// The remembered sibling indexes answer as counting along the links does, whatever the order of
// the questions: one after another down a chain, back up it, again, across chains, and at random.
TEST(StructureChange, SiblingIndexesCountAsTheLinksDo)
{
    ControllerFixture f;
    f.children("root", "t", 3);
    f.children("t1", "x", 40);
    f.children("t2", "y", 7);
    std::vector<ControllerItem*> all;
    for (const char* prefix : {"x", "y"})
        for (int i = 1; i <= (prefix[0] == 'x' ? 40 : 7); ++i)
            all.push_back(f[prefix + std::to_string(i)]);
    all.push_back(f["t1"]);
    all.push_back(f["t3"]);
    std::vector<ControllerItem*> backwards(all.rbegin(), all.rend());
    std::vector<ControllerItem*> shuffled = all;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    // Down a chain from its middle, then its start, then past the middle again.
    std::vector<ControllerItem*> resumed;
    for (int i : {20, 21, 22, 5, 6, 23, 24, 1, 40, 39, 2})
        resumed.push_back(f["x" + std::to_string(i)]);
    std::vector<ControllerItem*> twice;
    for (ControllerItem* item : {f["x3"], f["x3"], f["y2"], f["x4"], f["y3"], f["x4"]})
        twice.push_back(item);
    const std::pair<const char*, std::vector<ControllerItem*>> orders[] = {
        {"in order", all}, {"backwards", backwards}, {"shuffled", shuffled}, {"resumed", resumed}, {"twice", twice}};
    for (const auto& [name, order] : orders) {
        SCOPED_TRACE(name);
        structure_support::SiblingIndexes indexes;
        for (ControllerItem* item : order)
            EXPECT_EQ(indexes.indexOf(item), structure_support::indexAmongSiblings(item))
                << item->attributedStringForIdentifier(FieldText)->string().toStdString();
    }
}

// Sorting by serial number with each number read once gives the order the plain sort gives (the
// same items in the same order, ties kept as they came), from any order: a run already sorted,
// one reversed, shuffled, with the same item twice, and across levels and families.
TEST(StructureChange, SortingBySerialReadsEachNumberOnceAndSortsAsThePlainSort)
{
    struct SerialsRouteRestored {
        ~SerialsRouteRestored() { structure_support::setSerialsReadOnce(true); }
    } restored;
    ControllerFixture f;
    f.children("root", "t", 4);
    f.children("t2", "x", 30);
    f.children("x7", "z", 5);
    std::vector<ControllerItem*> all;
    for (int i = 1; i <= 4; ++i)
        all.push_back(f["t" + std::to_string(i)]);
    for (int i = 1; i <= 30; ++i)
        all.push_back(f["x" + std::to_string(i)]);
    for (int i = 1; i <= 5; ++i)
        all.push_back(f["z" + std::to_string(i)]);
    structure_support::sortBySerial(all);
    std::vector<ControllerItem*> backwards(all.rbegin(), all.rend());
    std::vector<ControllerItem*> shuffled = all;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    std::vector<ControllerItem*> repeated = shuffled;
    repeated.insert(repeated.begin() + 3, shuffled[20]);
    repeated.push_back(shuffled.front());
    std::vector<ControllerItem*> nearlySorted = all;
    std::swap(nearlySorted[nearlySorted.size() - 1], nearlySorted[nearlySorted.size() - 2]);
    std::vector<ControllerItem*> firstSwapped = all;
    std::swap(firstSwapped[0], firstSwapped[1]);
    const std::pair<const char*, std::vector<ControllerItem*>> orders[] = {{"sorted", all},
        {"backwards", backwards}, {"shuffled", shuffled}, {"repeated", repeated}, {"last two swapped", nearlySorted},
        {"first two swapped", firstSwapped}, {"empty", {}}};
    for (const auto& [name, order] : orders) {
        SCOPED_TRACE(name);
        std::vector<ControllerItem*> plain = order;
        structure_support::setSerialsReadOnce(false);
        structure_support::sortBySerial(plain);
        std::vector<ControllerItem*> quick = order;
        structure_support::setSerialsReadOnce(true);
        structure_support::sortBySerial(quick);
        EXPECT_EQ(quick, plain);
        EXPECT_TRUE(std::is_sorted(quick.begin(), quick.end(),
            [](ControllerItem* a, ControllerItem* b) { return a->serialNumber() < b->serialNumber(); }));
        EXPECT_EQ(quick.size(), order.size());
    }
}

// One table for the three ways items reach a place: a new item, a pasted copy of C and C moved,
// each relative to A2 in every insertion mode.
TEST(InsertionModes, NewPastedAndMovedItemsGoToThePlaceOfTheMode)
{
    struct Case {
        int mode;
        const char* expected; // "N" stands for the item that arrives
    };
    const Case cases[] = {
        {1, "A[A1 A2 N A3] B[B1 B2]"},
        {2, "A[A1 A2[N] A3] B[B1 B2]"},
        {3, "A[A1 N A2 A3] B[B1 B2]"},
        {4, "A[A1 A2 A3] N B[B1 B2]"},
        {5, "A[A1 A2[@N] A3] B[B1 B2]"},
    };
    for (const Case& c : cases)
        for (const char* how : {"add", "paste", "move"}) {
            SCOPED_TRACE(std::string(how) + " in mode " + std::to_string(c.mode));
            ControllerFixture f;
            basicOutline(f);
            f["A2"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
            f.userEvent([&] {
                f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(false, true);
                if (std::string(how) == "add") {
                    setName(f.controller->addItemTo(f["A2"], Array::create(), c.mode), "N");
                } else if (std::string(how) == "paste") {
                    setName(f["C"], "N");
                    f.controller->pasteItemsFromArray(copyOf(f, {"C"}), f["A2"], c.mode);
                    f.controller->deleteMultipleItems(Array::create({f.pointer("C")}));
                } else {
                    setName(f["C"], "N");
                    f.controller->moveMultipleItems({f["C"]}, f["A2"], c.mode);
                }
                f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
            });
            EXPECT_EQ(outlineText(f), std::string(c.expected) + (std::string(how) == "add" ? " C" : ""));
            EXPECT_EQ(f["A2"]->boolForKey(QStringLiteral("expand"), FieldItem), c.mode == 2);
            EXPECT_EQ(f["A2"]->boolForKey(QStringLiteral("show attributes"), FieldItem), c.mode == 5 && std::string(how) == "add");
            EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
        }
}

TEST(StructureChange, UndoingADeletionFromTheFirstChildOfTheTopRestoresOrderAndIds)
{
    ControllerFixture f;
    basicOutline(f);
    const std::uint64_t idA = f["A"]->uniqueIdValue();
    const std::uint64_t idB = f["B"]->uniqueIdValue();
    f.userEvent([&] {
        f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(false, true);
        f.controller->deleteMultipleItems(Array::create({f.pointer("A"), f.pointer("B")}));
        f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    });
    EXPECT_EQ(outlineText(f), "C");
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(outlineText(f), "A[A1 A2 A3] B[B1 B2] C");
    EXPECT_EQ(f.root->child()->uniqueIdValue(), idA);
    EXPECT_EQ(f.root->child()->lower()->uniqueIdValue(), idB);
}

// A record without a neighbour to go by ("top") is placed by its owner and index; a record with
// no place at all fails instead of creating items linked to nothing.
TEST(StructureChange, RecordsArePlacedByTheirPositionAndNeverLeftUnlinked)
{
    ControllerFixture f;
    basicOutline(f);
    Ref<Array> nodes = copyOf(f, {"C"});
    Ref<Dictionary> top = Dictionary::create({{QStringLiteral("item"), nodes}, {QStringLiteral("top"), QStringLiteral("top")},
        {QStringLiteral("position parent"), f.pointer("B")}, {QStringLiteral("position index"), 1}});
    EXPECT_TRUE(f.controller->insertMultipleItems(Array::create({top})));
    EXPECT_EQ(outlineText(f), "A[A1 A2 A3] B[B1 C B2] C");

    Ref<Dictionary> nowhere
        = Dictionary::create({{QStringLiteral("item"), copyOf(f, {"A1"})}, {QStringLiteral("top"), QStringLiteral("top")}});
    const auto countBefore = f.document->outline().registeredItems().size();
    EXPECT_FALSE(f.controller->insertMultipleItems(Array::create({nowhere})));
    EXPECT_EQ(f.document->outline().registeredItems().size(), countBefore);
    EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
}

// Undo of a deletion whose place is gone (its parent deleted without a record) is taken back as
// a whole: nothing half restored, nothing registered outside the tree, and the step remains.
TEST(StructureChange, AnUnplaceableUndoRollsItsStepBack)
{
    ControllerFixture f;
    basicOutline(f);
    f.userEvent([&] {
        f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(false, true);
        f.controller->deleteMultipleItems(Array::create({f.pointer("C"), }));
        f.controller->deleteMultipleItems(Array::create({f.pointer("B1")}));
        f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    });
    f.owner.undo.disableUndoRegistration();
    f.controller->deleteMultipleItems(Array::create({f.pointer("B")}));
    f.owner.undo.enableUndoRegistration();
    const std::string before = outlineText(f);
    EXPECT_EQ(before, "A[A1 A2 A3]");

    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(outlineText(f), before);
    EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
    EXPECT_TRUE(f.owner.undo.canUndo());
    EXPECT_FALSE(f.owner.undo.canRedo());
}

// After a node is skipped (its id is taken), the nodes after it still get the place the first
// was to have, and the rest of the paste goes on.
TEST(StructureChange, NodesAfterASkippedNodeKeepTheirPlace)
{
    struct Case {
        int mode;
        const char* expected;
    };
    const Case cases[] = {
        {2, "A[A1 A2 A3] B[B1 B2] C[A2 A3]"},
        {3, "A[A1 A2 A3] B[B1 B2] A2 A3 C"},
        {5, "A[A1 A2 A3] B[B1 B2] C[@A2 @A3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ControllerFixture f;
        basicOutline(f);
        Ref<Array> nodes = copyOf(f, {"A1"}, true); // its id is in use: skipped
        Ref<Array> rest = copyOf(f, {"A2", "A3"});
        nodes->addObjectsFromArray(*rest);
        std::vector<ControllerItem*> created;
        f.userEvent([&] { created = f.controller->pasteItemsFromArray(nodes, f["C"], c.mode); });
        EXPECT_EQ(created.size(), 2u);
        EXPECT_EQ(outlineText(f), c.expected);
        EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
    }
}

// Three copied items pasted as children of an item with one clone: six items, the three under
// the destination with the copied ids, each pair one clone group; undo removes all six.
TEST(StructureChange, PastingIntoAClonedParentPairsTheNewChildren)
{
    ControllerFixture f;
    f.child("root", "P");
    f.child("root", "Q");
    f.child("root", "S");
    f.children("S", "s", 3);
    makeCloneGroup(f, {"P", "Q"});
    followLayout(f);
    Ref<Array> nodes = copyOf(f, {"s1", "s2", "s3"}, true);
    f.userEvent([&] {
        f.controller->deleteMultipleItems(Array::create({f.pointer("s1"), f.pointer("s2"), f.pointer("s3")}));
    });
    const auto registered = f.document->outline().registeredItems().size();
    f.userEvent([&] { f.controller->pasteItemsFromArray(nodes, f["P"], 2); });
    EXPECT_EQ(outlineText(f), "P[s1 s2 s3] Q[s1 s2 s3] S");
    EXPECT_EQ(f.document->outline().registeredItems().size(), registered + 6);
    OutlineItem* underP = f["P"]->child();
    OutlineItem* underQ = f["Q"]->child();
    const Ref<Dictionary> firstCopy = nodes->objectAtIndex(0).toDictionary()->dictionaryForKey(CopyNodeData);
    EXPECT_EQ(underP->uniqueIdValue(), firstCopy->dictionaryForKey(FieldItem)->objectForKey(KeyUniqueId).toUInt64());
    for (; underP && underQ; underP = underP->lower(), underQ = underQ->lower()) {
        EXPECT_NE(underP->uniqueIdValue(), underQ->uniqueIdValue());
        EXPECT_TRUE(sameGroup(static_cast<ControllerItem*>(underP), static_cast<ControllerItem*>(underQ)));
        EXPECT_EQ(static_cast<ControllerItem*>(underP)->cloneItems().size(), 2u);
    }
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(outlineText(f), "P Q S");
    EXPECT_EQ(f.document->outline().registeredItems().size(), registered);
}

TEST(StructureChange, AddingAChildToAnItemWithTwoClonesMakesOneNewGroupOfThree)
{
    ControllerFixture f;
    f.child("root", "P");
    f.child("root", "Q");
    f.child("root", "R");
    makeCloneGroup(f, {"P", "Q", "R"});
    followLayout(f);
    f.controller->setCursoredItemPointer(f.pointer("Q"), false);
    f.userEvent([&] { f.controller->addChild(); });
    auto* p = static_cast<ControllerItem*>(f["P"]->child());
    auto* q = static_cast<ControllerItem*>(f["Q"]->child());
    auto* r = static_cast<ControllerItem*>(f["R"]->child());
    ASSERT_TRUE(p && q && r);
    EXPECT_TRUE(sameGroup(p, q) && sameGroup(q, r) && sameGroup(p, r));
    EXPECT_EQ(f.controller->itemAtCursor(), q) << "the cursor goes to the item made at the destination";
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(f["P"]->child() || f["Q"]->child() || f["R"]->child());
}

TEST(StructureChange, DeletingWithClonesTakesTheCounterparts)
{
    ControllerFixture f;
    f.child("root", "P");
    f.child("P", "x");
    f.child("root", "Q");
    f.child("Q", "y");
    makeCloneGroup(f, {"P", "Q"});
    f["x"]->registerNewCloneToClones(f["y"]);
    followLayout(f);
    EXPECT_EQ(f.controller->deleteItems({f["x"]}), (std::vector<ControllerItem*> {f["x"], f["y"]}));
    EXPECT_EQ(f.controller->deleteItems({f["Q"]}), (std::vector<ControllerItem*> {f["Q"]}))
        << "a cloned root under a plain parent goes alone";
}

// The undo of a deletion makes the items again from records that share the texts' runs with the
// deleted items: the texts come back equal, attributes and all, and the clone groups whole, each
// time the deletion is redone and undone.
TEST(StructureChange, UndoingADeletionRestoresStyledTextsAndCloneGroupsEveryTime)
{
    ControllerFixture f;
    clonedParents(f);
    Ref<AttributedString> styled = AttributedString::create(QStringLiteral("r1 styled"));
    styled->addAttribute(UnderlineStyleAttributeName, Value(1), {0, 2});
    styled->addAttribute(ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(1.0, 0.0, 0.0, 1.0)), {3, 6});
    f["r1"]->setObjectDirectly(styled->mutableCopy(), KeyValue, FieldText);
    const std::string before = "P[x] Q[y] R[r1 styled]";
    ASSERT_EQ(outlineText(f), before);
    f.userEvent([&] {
        f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(false, true);
        f.controller->deleteMultipleItems(Array::create({f.pointer("P"), f.pointer("R")}));
        f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(outlineText(f), "Q[y]");
        f.userEvent([&] { f.owner.undo.undo(); });
        ASSERT_EQ(outlineText(f), before);
        auto* p = static_cast<ControllerItem*>(f.root->child());
        auto* q = static_cast<ControllerItem*>(p->lower());
        auto* r1 = p->lower()->lower()->child();
        EXPECT_TRUE(sameGroup(p, q));
        EXPECT_TRUE(sameGroup(static_cast<ControllerItem*>(p->child()), static_cast<ControllerItem*>(q->child())));
        const Ref<AttributedString> restored = r1->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
        ASSERT_TRUE(restored);
        EXPECT_TRUE(restored->isEqual(*styled)) << restored->description().toStdString();
        f.userEvent([&] { f.owner.undo.redo(); });
    }
}

// A reordering among siblings drops only what the move itself put on the value-changed list:
// earlier changes of the batch still wait for the queued filter, sort and no-children jobs.
TEST(StructureChange, AMoveAmongSiblingsKeepsEarlierValueChanges)
{
    ControllerFixture f;
    basicOutline(f);
    f.document->outline().clearValueChangedItemsList();
    f["C"]->setObject(AttributedString::create(QStringLiteral("typed")), KeyValue, FieldText);
    ASSERT_EQ(f.document->outline().valueChangedItems().size(), 1u);
    f.userEvent([&] { f.controller->moveMultipleItems({f["A1"]}, f["A3"], 1); });
    EXPECT_EQ(outlineText(f), "A[A2 A3 A1] B[B1 B2] typed");
    EXPECT_EQ(f.document->outline().valueChangedItems(), std::vector<OutlineItem*> {f["C"]});
}

TEST(StructureChange, MovingIntoTheItemsOwnFamilyIsRefused)
{
    ControllerFixture f;
    basicOutline(f);
    EXPECT_TRUE(cantMoveItemTo(f["A"], f["A2"], 2));
    EXPECT_TRUE(cantMoveItemTo(f["A"], f["A"], 1));
    EXPECT_FALSE(cantMoveItemTo(f["A2"], f["A"], 1));
    EXPECT_FALSE(cantMoveItemTo(f["A2"], f["B"], 2));
    EXPECT_EQ(f.controller->removeInvalidEntriesToMoveItems({f["A"], f["A2"], f["B1"], f["C"]}, f["A2"], 1),
        (std::vector<ControllerItem*> {f["B1"], f["C"]}));
}

// The Services put outside text into the document; a locked document takes none of it.
TEST(AddingItems, ServicesRefuseALockedDocument)
{
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        ControllerFixture f;
        basicOutline(f);
        f.owner.locked = locked;
        f.userEvent([&] { f.controller->insertObjectToTextInNewItem(QStringLiteral("clip")); });
        EXPECT_EQ(outlineText(f), locked ? "A[A1 A2 A3] B[B1 B2] C" : "A[A1 A2 A3] B[B1 B2] C _");
        EXPECT_EQ(f.owner.editor.inserted.size(), locked ? 0u : 1u);
        EXPECT_EQ(f.owner.undo.canUndo(), !locked);
    }
}

TEST(AddingItems, AddNewItemChoosesChildSiblingOrLineBreak)
{
    struct Case {
        const char* name;
        bool contextDependent;
        bool expanded;
        bool inNote;
        const char* expected;
    };
    const Case cases[] = {
        {"sibling by default", false, true, false, "A[A1 A2 A3] _ B[B1 B2] C"},
        {"child of an expanded parent", true, true, false, "A[_ A1 A2 A3] B[B1 B2] C"},
        {"sibling of a collapsed parent", true, false, false, "A[A1 A2 A3] _ B[B1 B2] C"},
        {"line break in the note", false, true, true, "A[A1 A2 A3] B[B1 B2] C"},
    };
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("test.defaults")));
    model_defaults::setUserDefaults(&defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture f;
        basicOutline(f);
        defaults.setBool(c.contextDependent, QStringLiteral("global.contextDependentAddNewItem"));
        f["A"]->setObjectDirectly(c.expanded, QStringLiteral("expand"), FieldItem);
        relayoutAfresh(f);
        f.controller->changeActiveTextTo(f["A"], c.inNote ? FieldComment : FieldText);
        f.userEvent([&] { f.controller->addNewItem(); });
        EXPECT_EQ(outlineText(f), c.expected);
        EXPECT_EQ(f.owner.editor.newlines, c.inNote ? 1 : 0);
    }
    model_defaults::setUserDefaults(nullptr);
}

TEST(AddingItems, ValidatorsRefuseTopHoistedAttributeAndLockedItems)
{
    ControllerFixture f;
    basicOutline(f);
    auto at = [&](const std::string& name) { f.controller->setCursoredItemPointer(f.pointer(name), false); };
    at("A");
    EXPECT_TRUE(f.controller->canAddItem());
    EXPECT_TRUE(f.controller->canAddChild());
    EXPECT_FALSE(f.controller->canAddParent()) << "level 1 has no parent's sibling";
    at("A1");
    EXPECT_TRUE(f.controller->canAddParent());
    f.owner.locked = true;
    EXPECT_FALSE(f.controller->canAddItem() || f.controller->canAddChild() || f.controller->canAddParent());
    f.owner.locked = false;
    f.controller->setCursoredItemPointer(f.root->pointerDictionary(), false);
    EXPECT_FALSE(f.controller->canAddItem());
}

} // namespace ziv::test

namespace ziv::test {

TEST(StructureChange, DeletingABookmarkedItemLeavesTheListAndUndoBringsItBack)
{
    ControllerFixture f;
    basicOutline(f);
    f["B1"]->setObjectDirectly(true, KeyBookmark, FieldItem);
    f.controller->addToBookmarksListWith(f["B1"]);
    f.userEvent([&] {
        f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(false, true);
        f.controller->deleteMultipleItems(Array::create({f.pointer("B")}));
        f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    });
    EXPECT_TRUE(f.controller->bookmarkedItems().empty());
    f.userEvent([&] { f.owner.undo.undo(); });
    ASSERT_EQ(f.controller->bookmarkedItems().size(), 1u);
    EXPECT_EQ(f.controller->bookmarkedItems().front()->uniqueIdValue(), f["B1"]->uniqueIdValue());
}

// Undo and redo run the bracket's halves again: the layout is rebuilt and the change announced.
TEST(StructureChange, UndoAndRedoLayOutAgain)
{
    ControllerFixture f;
    basicOutline(f);
    f.controller->setCursoredItemPointer(f.pointer("A2"), false);
    f.userEvent([&] { f.controller->addLower(); });
    const size_t passes = f.owner.layoutPasses.size();
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_GT(f.owner.layoutPasses.size(), passes);
    EXPECT_TRUE(f.owner.layoutPasses.back().second) << "the displayed items are rebuilt";
    const size_t afterUndo = f.owner.layoutPasses.size();
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_GT(f.owner.layoutPasses.size(), afterUndo);
    EXPECT_EQ(outlineText(f), "A[A1 A2 _ A3] B[B1 B2] C");
}

TEST(LevelCommandsWithClonesAndRules, DemoteLeavesAnItemBeforeItsOwnCloneAndRespectsNoChildren)
{
    {
        ControllerFixture f;
        f.child("root", "P");
        f.child("P", "A");
        f.child("P", "B");
        f.child("P", "C");
        f["A"]->registerNewCloneToClones(f["B"]);
        followLayout(f);
        f.controller->setCursoredItemPointer(f.pointer("A"), false);
        f.userEvent([&] { f.controller->demote(); });
        EXPECT_EQ(outlineText(f), "P[A B C]");
    }
    {
        ControllerFixture f;
        f.child("root", "P");
        f.child("P", "A");
        f.child("P", "B");
        // A compiled "no-children" style, as the rule leaves it.
        Ref<Dictionary> data = f["A"]->itemRawDictionary()->mutableCopy();
        data->setObject(Dictionary::create({{FieldItem, Dictionary::create({{QStringLiteral("no-children"),
                            Dictionary::create()}})}}),
            KeyStyleSheetArrayCache);
        f["A"]->configureWithDictionary(data);
        f["A"]->setNoChildren(true);
        followLayout(f);
        f.controller->setCursoredItemPointer(f.pointer("A"), false);
        EXPECT_FALSE(f.controller->canDemote());
        f.owner.undo.removeAllActions();
        f.userEvent([&] { f.controller->demote(); });
        EXPECT_EQ(outlineText(f), "P[A B]");
        EXPECT_FALSE(f.owner.undo.canUndo());
    }
}

// Only leaves become attribute items; the others stay where they are.
TEST(StructureChange, OnlyLeavesMoveInAttributeMode)
{
    ControllerFixture f;
    basicOutline(f);
    f.userEvent([&] { f.controller->moveMultipleItems({f["A"], f["C"]}, f["B1"], 5); });
    EXPECT_EQ(outlineText(f), "A[A1 A2 A3] B[B1[@C] B2]");
}

} // namespace ziv::test

namespace ziv::test {

// Into a cloned parent an item is copied into every clone of it, the copies one group; out of a
// cloned parent it leaves every clone.
TEST(StructureChange, MovesIntoAndOutOfClonedParents)
{
    auto build = clonedParents;
    {
        ControllerFixture f;
        build(f);
        const std::uint64_t id = f["r1"]->uniqueIdValue();
        f.userEvent([&] { f.controller->moveMultipleItems({f["r1"]}, f["x"], 1); });
        EXPECT_EQ(outlineText(f), "P[x r1] Q[y r1] R");
        auto* underP = static_cast<ControllerItem*>(f["x"]->lower());
        auto* underQ = static_cast<ControllerItem*>(f["y"]->lower());
        EXPECT_EQ(underP->uniqueIdValue(), id) << "the copy at the destination keeps the id";
        EXPECT_TRUE(sameGroup(underP, underQ));
    }
    {
        ControllerFixture f;
        build(f);
        f.userEvent([&] { f.controller->moveMultipleItems({f["x"]}, f["r1"], 1); });
        EXPECT_EQ(outlineText(f), "P Q R[r1 x]");
        EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
    }
}

} // namespace ziv::test
