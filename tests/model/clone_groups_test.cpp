// Clone groups: registration, correspondence between cloned subtrees, the checks before moves,
// and the rebuilding of groups among pasted copies.
#include "item_chain_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ziv;
using namespace ziv::test;

namespace {

bool lists(CloneItem* item, CloneItem* member)
{
    return item->isCloneOf(member);
}

// root > (x > x1, y > y1, z); x and y are cloned subtrees of each other.
ItemTree clonedTree()
{
    ItemTree tree;
    for (auto [parent, name] : std::vector<std::pair<std::string, std::string>> {
             {"root", "x"}, {"x", "x1"}, {"root", "y"}, {"y", "y1"}, {"root", "z"}})
        tree.child(parent, name);
    tree["x"]->registerNewCloneToClones(tree["y"]);
    tree["x1"]->registerNewCloneToClones(tree["y1"]);
    tree["x"]->setClonedState(true);
    tree["y"]->setClonedState(true);
    return tree;
}

TEST(CloneGroups, Registration)
{
    ItemTree tree;
    AttributedItem* a = tree.child("root", "a");
    AttributedItem* b = tree.child("root", "b");
    AttributedItem* c = tree.child("root", "c");

    EXPECT_TRUE(a->registerClone(b));
    EXPECT_FALSE(a->registerClone(b)); // a duplicate is refused
    EXPECT_EQ(a->cloneItemPointers()->count(), 1);
    EXPECT_TRUE(a->isClone());

    // A new member joins the whole group: every list names every member.
    a->registerNewCloneToClones(b);
    a->registerNewCloneToClones(c);
    for (CloneItem* holder : {a, b, c}) {
        EXPECT_EQ(holder->cloneItemPointers()->count(), 3);
        for (CloneItem* member : {a, b, c})
            EXPECT_TRUE(lists(holder, member));
        EXPECT_EQ(holder->cloneItems().size(), 3u);
    }

    // Leaving: the last other member dissolves the group.
    for (CloneItem* member : {a, b, c})
        if (member != c)
            member->unregisterClone(c);
    c->setObject(Value(), KeyClones, FieldItem);
    a->setClonedState(true);
    EXPECT_TRUE(a->unregisterClone(b));
    EXPECT_FALSE(a->unregisterClone(b));
    EXPECT_FALSE(a->isClone());
    EXPECT_FALSE(a->isCloned());
    EXPECT_FALSE(a->cloneItemPointers());
    EXPECT_FALSE(a->objectForKeyDirectly(KeyClone, FieldItem).toBool());
}

TEST(CloneGroups, Correspondence)
{
    ItemTree tree = clonedTree();
    struct Case {
        const char* receiver;
        const char* groupOf;
        const char* expected; // null: none
    } cases[] = {
        {"x1", "y1", "x1"}, // the receiver itself is a member
        {"x1", "y", "x"}, // the member above it within its cloned subtree
        {"y", "x1", "y1"}, // the member below it
        {"z", "x", nullptr}, // outside every cloned subtree
        {"root", "x1", nullptr}, // the climb stops at the clone roots
    };
    for (const Case& c : cases) {
        CloneItem* answer = tree[c.receiver]->correspondingCloneOf(tree[c.groupOf]);
        EXPECT_EQ(answer, c.expected ? tree[c.expected] : nullptr) << c.receiver << " in " << c.groupOf;
    }
    EXPECT_EQ(tree["y1"]->siblingInClonesOf(tree["x1"]), tree["y1"]);
}

TEST(CloneGroups, ChecksBeforeMovesAndUncloning)
{
    ItemTree tree = clonedTree();
    // Moving x into y's subtree would put a clone inside its own clone.
    EXPECT_EQ(tree["x"]->recursiveCheckConflictClonedMoveTo(tree["y1"], tree["x"]), 1);
    EXPECT_EQ(tree["x"]->recursiveCheckConflictClonedMoveTo(tree["z"], tree["x"]), 0);
    EXPECT_EQ(tree.root->recursiveNumberOfClonedItemsWithItem(tree.root), 2);
    EXPECT_EQ(tree.root->recursiveCheckCloneDescendantOf(tree["x1"], tree.root), 2); // x1 and y1

    Ref<Array> records = Array::create();
    tree["y"]->recursiveCollectCloneInfoTo(*records, tree["y"]);
    EXPECT_EQ(records->count(), 2);

    tree["y"]->recursiveUnlinkAndFlushClonesWithItem(tree["y"]);
    // y leaves x's group, and then y1, whose parent is no longer a member: both groups dissolve.
    for (const char* name : {"x", "y", "x1", "y1"}) {
        EXPECT_FALSE(tree[name]->isClone()) << name;
        Ref<Array> clones = tree[name]->cloneItemPointers();
        EXPECT_TRUE(!clones || clones->isEmpty()) << name;
    }
    EXPECT_FALSE(tree["y"]->isCloned());
    EXPECT_FALSE(tree["x"]->isCloned()); // its group is reduced to itself

    // Uncloning below a clone root whose parent stays a member only clears the stop item's root flag.
    ItemTree nested = clonedTree();
    nested["y1"]->setClonedState(true);
    nested["y1"]->recursiveUnlinkAndFlushClonesWithItem(nested["y1"]);
    EXPECT_FALSE(nested["y1"]->isCloned());
    EXPECT_TRUE(lists(nested["x1"], nested["y1"]));
}

// Copies as the pasteboard makes them: each with its old id, group and root flag.
Ref<Dictionary> pastedDictionary(CloneItem* copied, const Ref<Dictionary>& originalPointer)
{
    Ref<Dictionary> info = Dictionary::create({{PointerID, copied->pointerDictionary()}});
    if (Ref<Array> clones = copied->cloneItemPointers()) {
        info->setObject(clones->mutableCopy(), KeyClones);
        info->setObject(Value(copied->isCloned()), KeyClone);
    }
    Ref<Dictionary> dictionary = Dictionary::create({{KeyCloneDescendantInfo, info}});
    if (originalPointer)
        dictionary->setObject(originalPointer, KeyCloneOriginalItem);
    return dictionary;
}

TEST(CloneGroups, PasteReconstruction)
{
    struct Case {
        const char* name;
        std::vector<std::string> copied; // pasted together, as siblings under z
        std::vector<std::pair<int, int>> joined; // pairs of pasted copies that end in one group
        std::vector<int> loners; // pasted copies without a group
    } cases[] = {
        {"both members copied", {"x1", "y1"}, {{0, 1}}, {}},
        {"one member copied", {"x1"}, {}, {0}},
        {"unrelated items copied", {"z"}, {}, {0}},
    };
    for (const Case& c : cases) {
        ItemTree tree = clonedTree();
        std::vector<AttributedItem*> pasted;
        for (size_t i = 0; i < c.copied.size(); ++i) {
            pasted.push_back(
                tree.child("z", "p" + std::to_string(i), pastedDictionary(tree[c.copied[i]], nullptr)));
        }
        Ref<Dictionary> previousIds = Dictionary::create();
        tree["z"]->recursiveCollectCloneOriginalId(*previousIds, tree["z"]);
        if (!previousIds->isEmpty())
            tree["z"]->reconstructClonesWithPreviousIds(*previousIds, tree["z"]);
        tree["z"]->recursiveMakeCloneWithLevelFromItem(tree["z"]);
        tree["z"]->reconstructCloneDatabeseWithLinks(true, tree["z"]);
        for (auto [i, j] : c.joined) {
            EXPECT_TRUE(lists(pasted[i], pasted[j])) << c.name;
            EXPECT_TRUE(pasted[i]->isClone()) << c.name;
            // The new group is among the copies only.
            EXPECT_FALSE(lists(pasted[i], tree["x1"])) << c.name;
        }
        for (int i : c.loners) {
            EXPECT_FALSE(pasted[i]->isClone()) << c.name;
            Ref<Array> clones = pasted[i]->cloneItemPointers();
            EXPECT_TRUE(!clones || clones->isEmpty()) << c.name;
        }
        EXPECT_FALSE(pasted[0]->itemRawDictionary()->containsKey(KeyCloneDescendantInfo));
    }
}

TEST(CloneGroups, PasteAsCloneJoinsTheOriginalsGroup)
{
    ItemTree tree = clonedTree();
    AttributedItem* copy
        = tree.child("z", "p", Dictionary::create({{KeyCloneOriginalItem, tree["x1"]->pointerDictionary()}}));
    EXPECT_TRUE(copy->cloneOriginalItemDict());
    tree["z"]->recursiveMakeCloneWithLevelFromItem(tree["z"]);
    tree["z"]->reconstructCloneDatabeseWithLinks(true, tree["z"]);
    EXPECT_EQ(copy->cloneOriginalItem(), tree["x1"]);
    EXPECT_FALSE(copy->cloneOriginalItemDict());
    for (CloneItem* holder : std::initializer_list<CloneItem*> {tree["x1"], tree["y1"], copy})
        for (CloneItem* member : std::initializer_list<CloneItem*> {tree["x1"], tree["y1"], copy})
            EXPECT_TRUE(lists(holder, member));
}

} // namespace
