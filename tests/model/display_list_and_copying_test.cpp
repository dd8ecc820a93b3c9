// The displayed list and its links, pointer arrays, marked runs of text, deleting, and the copy
// array with its round trip through another document.
#include "controller_item_support.h"

#include "model/GoneRowsKept.h"
#include "model/ModelHooks.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstring>
#include <random>

using namespace ziv;
using namespace ziv::test;

namespace {

const QString KeyExpand = QStringLiteral("expand");
const QString KeyShowAttributes = QStringLiteral("show attributes");

std::string names(const std::vector<ControllerItem*>& items)
{
    std::string joined;
    for (ControllerItem* item : items)
        joined += (joined.empty() ? "" : " ")
            + item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>()->string().toStdString();
    return joined;
}

// root > a (attribute aa) > a1, a2; b > b1; c
ControllerTree displayTree()
{
    ControllerTree tree;
    tree.child("root", "a");
    tree.attribute("a", "aa");
    tree.child("a", "a1");
    tree.child("a", "a2");
    tree.child("root", "b");
    tree.child("b", "b1");
    tree.child("root", "c");
    for (const char* name : {"root", "a", "b"})
        tree[name]->setBool(true, KeyExpand, FieldItem);
    tree["a"]->setBool(true, KeyShowAttributes, FieldItem);
    return tree;
}

// Marks an item as failing a "filter" style.
void filterOut(ControllerItem* item)
{
    CompiledEngine engine;
    item->setFiltered(true);
    engine.give(item,
        Dictionary::create({{FieldItem,
            Dictionary::create(
                {{QStringLiteral("filter"), Dictionary::create({{KeyValue, Value(true)}})}})}}));
    item->updateStylesheetArrayCacheWithColumns(nullptr);
}

TEST(DisplayList, CollectAndConstructAgree)
{
    struct Case {
        const char* name;
        std::function<void(ControllerTree&)> change;
        bool showInvisible;
        std::string listed;
    } cases[] = {
        {"everything open", [](ControllerTree&) {}, false, "root a aa a1 a2 b b1 c"},
        {"hidden item leaves with its family", [](ControllerTree& t) { t["a"]->setInvisible(true); }, false,
            "root b b1 c"},
        {"hidden shown with the flag", [](ControllerTree& t) { t["a"]->setInvisible(true); }, true,
            "root a aa a1 a2 b b1 c"},
        {"filtered item passes its children", [](ControllerTree& t) { filterOut(t["a"]); }, false,
            "root aa a1 a2 b b1 c"},
        {"collapsed item keeps its row",
            [](ControllerTree& t) { t["b"]->setBool(false, KeyExpand, FieldItem); }, false,
            "root a aa a1 a2 b c"},
        {"attributes off", [](ControllerTree& t) { t["a"]->setBool(false, KeyShowAttributes, FieldItem); },
            false, "root a a1 a2 b b1 c"},
    };
    for (const Case& c : cases) {
        ControllerTree tree = displayTree();
        c.change(tree);
        std::vector<ControllerItem*> collected, constructed;
        tree.root->recursiveCollectDisplayedItemsArray(collected, tree.root, c.showInvisible);
        tree.root->recursiveConstructDisplayedItemsArray(
            constructed, nullptr, nullptr, nullptr, tree.root, c.showInvisible);
        EXPECT_EQ(names(collected), c.listed) << c.name;
        EXPECT_EQ(names(constructed), c.listed) << c.name;
        for (size_t i = 0; i < constructed.size(); ++i) {
            EXPECT_TRUE(constructed[i]->isShown()) << c.name;
            EXPECT_EQ(constructed[i]->visibleSerialNumber(), int(i)) << c.name;
        }
    }
}

TEST(DisplayList, DisplayedLinks)
{
    ControllerTree tree = displayTree();
    tree["a1"]->setInvisible(true);
    std::vector<ControllerItem*> rows;
    tree.root->recursiveConstructDisplayedItemsArray(rows, nullptr, nullptr, nullptr, tree.root, false);
    // The first shown child stands first although the first child is hidden.
    EXPECT_EQ(tree["a"]->childDisplayed(), tree["a2"]);
    EXPECT_EQ(tree["a"]->bottomChildDisplayed(), tree["a2"]);
    EXPECT_EQ(tree["a2"]->upperDisplayed(), nullptr);
    EXPECT_EQ(tree["a2"]->parentStoredDisplayed(), tree["a"]);
    EXPECT_EQ(tree["a"]->attributeDisplayed(), tree["aa"]);
    EXPECT_EQ(tree["a"]->bottomAttributeDisplayed(), tree["aa"]);
    EXPECT_EQ(tree["aa"]->attributeParentStoredDisplayed(), tree["a"]);
    EXPECT_EQ(tree["a"]->lowerDisplayed(), tree["b"]);
    EXPECT_EQ(tree["c"]->upperDisplayed(), tree["b"]);
    EXPECT_EQ(tree.root->bottomChildDisplayed(), tree["c"]);
    EXPECT_FALSE(tree["a1"]->isShown());
    EXPECT_EQ(tree["a1"]->visibleSerialNumber(), -1);
    EXPECT_EQ(tree["a2"]->compareVisibleSerialNumber(tree["b"]), -1);

    // Collapsing: the children are no longer shown but keep their rows.
    const int row = tree["b1"]->visibleSerialNumber();
    tree["b"]->setBool(false, KeyExpand, FieldItem);
    rows.clear();
    tree.root->recursiveConstructDisplayedItemsArray(rows, nullptr, nullptr, nullptr, tree.root, false);
    EXPECT_FALSE(tree["b1"]->isShown());
    EXPECT_EQ(tree["b1"]->visibleSerialNumber(), row);
}

// What a displayed list leaves on its items: rows, numbers, shown flags and displayed links.
std::vector<std::vector<const void*>> displayStateOf(ControllerTree& tree, const std::vector<ControllerItem*>& rows)
{
    std::vector<std::vector<const void*>> state;
    for (ControllerItem* row : rows)
        state.push_back({row, reinterpret_cast<const void*>(std::intptr_t(row->visibleSerialNumber()))});
    for (const char* name : {"root", "a", "aa", "a1", "a2", "b", "b1", "b1x", "c"}) {
        ControllerItem* item = tree[name];
        state.push_back({reinterpret_cast<const void*>(std::intptr_t(item->isShown())), item->childDisplayed(),
            item->bottomChildDisplayed(), item->upperDisplayed(), item->lowerDisplayed(),
            item->parentStoredDisplayed(), item->attributeDisplayed(), item->bottomAttributeDisplayed(),
            item->attributeParentStoredDisplayed()});
    }
    return state;
}

TEST(DisplayList, SplicingTheChildrenOfOneItemLeavesWhatARebuildLeaves)
{
    struct Case {
        const char* name;
        std::function<void(ControllerTree&)> before; // then the list is built
        const char* item;
        bool expand;
        size_t removed, inserted;
    } cases[] = {
        {"collapse below its attribute rows", [](ControllerTree&) {}, "a", false, 2, 0},
        {"expand below its attribute rows", [](ControllerTree& t) { t["a"]->setBool(false, KeyExpand, FieldItem); },
            "a", true, 0, 2},
        {"collapse a family of two levels", [](ControllerTree& t) { t["b1"]->setBool(true, KeyExpand, FieldItem); },
            "b", false, 2, 0},
        {"expand onto an expanded child", [](ControllerTree& t) {
             t["b1"]->setBool(true, KeyExpand, FieldItem);
             t["b"]->setBool(false, KeyExpand, FieldItem);
         },
            "b", true, 0, 2},
        {"expand past a hidden first child", [](ControllerTree& t) {
             t["a1"]->setInvisible(true);
             t["a"]->setBool(false, KeyExpand, FieldItem);
         },
            "a", true, 0, 1},
        {"collapse through a child the filter hides", [](ControllerTree& t) {
             filterOut(t["b1"]);
             t["b1"]->setBool(true, KeyExpand, FieldItem);
         },
            "b", false, 1, 0},
        {"collapse a nested family", [](ControllerTree& t) { t["b1"]->setBool(true, KeyExpand, FieldItem); },
            "b1", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerTree tree = displayTree();
        tree.child("b1", "b1x");
        c.before(tree);
        std::vector<ControllerItem*> rows;
        tree.root->recursiveConstructDisplayedItemsArray(rows, nullptr, nullptr, nullptr, tree.root, false);
        tree[c.item]->setBool(c.expand, KeyExpand, FieldItem);
        std::vector<ControllerItem*> removed;
        const ControllerItem::DisplayedSplice splice = tree[c.item]->spliceDisplayedChildren(rows, false, &removed);
        EXPECT_EQ(splice.removed, c.removed);
        EXPECT_EQ(splice.inserted, c.inserted);
        EXPECT_EQ(removed.size(), c.removed);
        for (size_t i = splice.start + splice.inserted; i < rows.size(); ++i)
            rows[i]->setVisibleSerialNumber(int(i));
        const auto spliced = displayStateOf(tree, rows);
        std::vector<ControllerItem*> rebuilt;
        tree.root->recursiveConstructDisplayedItemsArray(rebuilt, nullptr, nullptr, nullptr, tree.root, false);
        EXPECT_EQ(names(rows), names(rebuilt));
        EXPECT_EQ(spliced, displayStateOf(tree, rebuilt));
    }
    // An item that is not at its row in the list splices nothing.
    ControllerTree tree = displayTree();
    std::vector<ControllerItem*> rows;
    tree.root->recursiveConstructDisplayedItemsArray(rows, nullptr, nullptr, nullptr, tree.root, false);
    std::vector<ControllerItem*> shorter(rows.begin(), rows.begin() + 2);
    const ControllerItem::DisplayedSplice none = tree["b"]->spliceDisplayedChildren(shorter, false);
    EXPECT_EQ(none.removed + none.inserted, 0u);
    EXPECT_EQ(shorter.size(), 2u);
}

// The rows a large collapse kept go only when their own list goes; another list's leaving keeps
// them, and the family expands again to the rows a rebuild lists.
TEST(DisplayList, RowsKeptFromALargeCollapseGoOnlyWithTheirList)
{
    ControllerTree tree;
    tree.child("root", "large");
    for (int i = 0; i < 5000; ++i)
        tree.child("large", "m" + std::to_string(i));
    tree.child("root", "after");
    for (const char* name : {"root", "large"})
        tree[name]->setBool(true, KeyExpand, FieldItem);
    std::vector<ControllerItem*> rows;
    tree.root->recursiveConstructDisplayedItemsArray(rows, nullptr, nullptr, nullptr, tree.root, false);
    ASSERT_EQ(rows.size(), 5003u);
    forgetGoneRowsOf(&rows);
    tree["large"]->setBool(false, KeyExpand, FieldItem);
    tree["large"]->spliceDisplayedChildren(rows, false);
    ASSERT_EQ(rows.size(), 3u);
    const std::size_t kept = goneRowsBytesHeld();
    EXPECT_GE(kept, 5000 * sizeof(ControllerItem*));
    const std::vector<ControllerItem*> another;
    forgetGoneRowsOf(&another);
    forgetGoneRowsOf(nullptr);
    EXPECT_EQ(goneRowsBytesHeld(), kept);
    tree["large"]->setBool(true, KeyExpand, FieldItem);
    tree["large"]->spliceDisplayedChildren(rows, false);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setVisibleSerialNumber(int(i));
    std::vector<ControllerItem*> rebuilt;
    tree.root->recursiveConstructDisplayedItemsArray(rebuilt, nullptr, nullptr, nullptr, tree.root, false);
    EXPECT_EQ(rows, rebuilt);
    forgetGoneRowsOf(&rows);
    EXPECT_EQ(goneRowsBytesHeld(), 0u);
}

// A random outline of expanded, collapsed, hidden and filtered families, attribute chains shown
// and not, and items whose fields are kept as a dictionary (one with a field that is not one).
ControllerTree randomDisplayTree(unsigned seed, int count)
{
    std::mt19937 random(seed);
    auto chance = [&](int percent) { return int(random() % 100) < percent; };
    ControllerTree tree;
    // Attribute items hold no children or attributes of their own.
    std::vector<std::string> placed {"root"}, owners {"root"};
    for (int i = 0; i < count; ++i) {
        const std::string name = "n" + std::to_string(i);
        const std::string owner = owners[random() % owners.size()];
        if (chance(15)) {
            tree.attribute(owner, name);
        } else {
            tree.child(owner, name);
            owners.push_back(name);
        }
        placed.push_back(name);
    }
    for (const std::string& name : placed) {
        ControllerItem* item = tree[name];
        if (name == "root" || chance(75))
            item->setBool(true, KeyExpand, FieldItem);
        else if (chance(30))
            item->setBool(false, KeyExpand, FieldItem);
        if (chance(50))
            item->setBool(true, KeyShowAttributes, FieldItem);
        if (name != "root" && chance(8))
            item->setInvisible(true);
        if (name != "root" && chance(8))
            filterOut(item);
        else if (chance(5))
            item->setFiltered(true); // no "filter" entry: still shown
        if (chance(10))
            item->itemRawDictionary(); // the dictionary form from here on
        if (chance(3)) {
            // A field that is not a dictionary, ahead of the item field.
            Ref<Dictionary> raw = item->itemRawDictionary();
            const Value itemField = raw->objectForKey(FieldItem);
            raw->removeObjectForKey(FieldItem);
            raw->setObject(Value(QStringLiteral("not a field")), QStringLiteral("_field_odd"));
            raw->setObject(itemField, FieldItem);
        }
    }
    return tree;
}

// What a displayed list leaves on every item: shown flags, displayed links, and the rows' numbers.
std::vector<std::vector<const void*>> wholeDisplayStateOf(
    ControllerTree& tree, const std::vector<ControllerItem*>& rows)
{
    std::vector<std::vector<const void*>> state;
    for (ControllerItem* row : rows)
        state.push_back({row, reinterpret_cast<const void*>(std::intptr_t(row->visibleSerialNumber()))});
    for (const Ref<ControllerItem>& held : tree.held) {
        ControllerItem* item = held.get();
        state.push_back({reinterpret_cast<const void*>(std::intptr_t(item->isShown())), item->childDisplayed(),
            item->bottomChildDisplayed(), item->upperDisplayed(), item->lowerDisplayed(),
            item->parentStoredDisplayed(), item->attributeDisplayed(), item->bottomAttributeDisplayed(),
            item->attributeParentStoredDisplayed()});
    }
    return state;
}

// A family expanded in pieces cut at its children joins into what one walk lists when the
// children named follow their chain, wherever the pieces were expected to start; when they do
// not (a child moved among them, one taken out of the chain, one named twice), it answers
// nothing and leaves the rows as they were, for the usual walk.
TEST(DisplayList, FamilyListedInPiecesJoinsOnlyWhereItsCutsFollowTheChain)
{
    struct Case {
        const char* name;
        std::vector<int> cuts; // children numbers, the first child first
        std::vector<size_t> expected; // where each piece's rows were expected
        std::function<void(ControllerTree&)> change; // made to the outline after the rows went
        bool joins;
    } cases[] = {
        {"in order, where expected", {0, 50, 100, 150}, {0, 60, 120, 180}, {}, true},
        {"in order, expected elsewhere", {0, 50, 100, 150}, {0, 0, 7, 500}, {}, true},
        {"a child moved between two cuts", {0, 50, 100, 150}, {0, 60, 120, 180},
            [](ControllerTree& t) {
                ControllerItem* moved = t["m120"];
                moved->unlinkItem();
                t["m30"]->insertLowerItem(moved);
            },
            true},
        {"a cut moved before the one above it", {0, 50, 100, 150}, {0, 60, 120, 180},
            [](ControllerTree& t) {
                ControllerItem* moved = t["m150"];
                moved->unlinkItem();
                t["m20"]->insertLowerItem(moved);
            },
            false},
        {"cuts named out of order", {0, 100, 50, 150}, {0, 120, 60, 180}, {}, false},
        {"a cut taken out of the chain", {0, 50, 100, 150}, {0, 60, 120, 180},
            [](ControllerTree& t) { t["m100"]->unlinkItem(); }, false},
        {"a cut named twice", {0, 50, 50, 150}, {0, 60, 60, 180}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // root > large (collapsed) > m0..m199, every tenth with two children of its own; after.
        ControllerTree tree;
        tree.child("root", "large");
        for (int i = 0; i < 200; ++i) {
            const std::string name = "m" + std::to_string(i);
            tree.child("large", name);
            if (i % 10 == 5) {
                tree.child(name, name + "x");
                tree.child(name, name + "y");
                tree[name]->setBool(true, KeyExpand, FieldItem);
            }
        }
        tree.child("root", "after");
        tree["root"]->setBool(true, KeyExpand, FieldItem);
        std::vector<ControllerItem*> rows;
        tree.root->recursiveConstructDisplayedItemsArray(rows, nullptr, nullptr, nullptr, tree.root, false);
        ASSERT_EQ(rows.size(), 3u);
        if (c.change)
            c.change(tree);
        tree["large"]->setBool(true, KeyExpand, FieldItem);
        ControllerItem::ListedPieces pieces;
        for (int cut : c.cuts)
            pieces.starts.push_back(tree["m" + std::to_string(cut)]);
        pieces.starts.front() = tree["large"]->child();
        pieces.expectedPlaces = c.expected;
        const std::vector<ControllerItem*> before = rows;
        const std::optional<ControllerItem::DisplayedSplice> spliced
            = tree["large"]->spliceDisplayedChildrenInPieces(rows, false, pieces);
        std::vector<ControllerItem*> rebuilt;
        if (!c.joins) {
            EXPECT_FALSE(spliced);
            EXPECT_EQ(rows, before);
            for (const Ref<ControllerItem>& item : tree.held)
                if (item.get() != tree.root && item.get() != tree["large"] && item.get() != tree["after"])
                    EXPECT_FALSE(item->isShown()) << names({item.get()});
            // The usual walk lists the family then.
            tree["large"]->spliceDisplayedChildren(rows, false);
        } else {
            ASSERT_TRUE(spliced);
            EXPECT_EQ(spliced->inserted, rows.size() - 3);
        }
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == tree["after"])
                rows[i]->setVisibleSerialNumber(int(i));
        const auto state = wholeDisplayStateOf(tree, rows);
        tree.root->recursiveConstructDisplayedItemsArray(rebuilt, nullptr, nullptr, nullptr, tree.root, false);
        EXPECT_EQ(names(rows), names(rebuilt));
        EXPECT_EQ(state, wholeDisplayStateOf(tree, rebuilt));
        EXPECT_GT(rows.size(), 200u);
    }
}

// The walk that builds the rows reads each item's flags in one pass over its entries; the list
// must be the one the per-flag accessors give (the collecting walk asks them one by one), and a
// splice must leave what a rebuild leaves, its rows numbered where they stand.
TEST(DisplayList, RandomOutlinesListAndSpliceAsTheAccessorsDecide)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        ControllerTree tree = randomDisplayTree(seed, 400);
        for (bool showInvisible : {false, true}) {
            std::vector<ControllerItem*> collected, constructed;
            tree.root->recursiveCollectDisplayedItemsArray(collected, tree.root, showInvisible);
            tree.root->recursiveConstructDisplayedItemsArray(
                constructed, nullptr, nullptr, nullptr, tree.root, showInvisible);
            ASSERT_EQ(names(constructed), names(collected)) << showInvisible;
            ASSERT_GT(constructed.size(), 20u);
        }
        std::vector<ControllerItem*> rows;
        tree.root->recursiveConstructDisplayedItemsArray(rows, nullptr, nullptr, nullptr, tree.root, false);
        std::mt19937 random(seed * 7919u);
        int spliced = 0;
        for (int step = 0; step < 200 && spliced < 40; ++step) {
            ControllerItem* item = rows[random() % rows.size()];
            if (!item->child())
                continue;
            ++spliced;
            item->setBool(!item->boolForKey(KeyExpand, FieldItem), KeyExpand, FieldItem);
            // The list of rows that went is added to, after what it held: the rows in their order.
            ControllerItem* const heldBefore = rows.front();
            std::vector<ControllerItem*> removed {heldBefore};
            const std::vector<ControllerItem*> listedBefore = rows;
            const ControllerItem::DisplayedSplice splice = item->spliceDisplayedChildren(rows, false, &removed);
            ASSERT_FALSE(removed.empty());
            EXPECT_EQ(removed.front(), heldBefore);
            removed.erase(removed.begin());
            EXPECT_EQ(removed.size(), splice.removed);
            EXPECT_EQ(names(removed), names(std::vector<ControllerItem*>(listedBefore.begin() + std::ptrdiff_t(splice.start),
                                          listedBefore.begin() + std::ptrdiff_t(splice.start + splice.removed))))
                << "step " << step;
            for (size_t i = splice.start + splice.inserted; i < rows.size(); ++i)
                rows[i]->setVisibleSerialNumber(int(i));
            const auto afterSplice = wholeDisplayStateOf(tree, rows);
            std::vector<ControllerItem*> rebuilt;
            tree.root->recursiveConstructDisplayedItemsArray(rebuilt, nullptr, nullptr, nullptr, tree.root, false);
            ASSERT_EQ(names(rows), names(rebuilt)) << "step " << step;
            ASSERT_EQ(afterSplice, wholeDisplayStateOf(tree, rebuilt)) << "step " << step;
            rows = rebuilt;
        }
        EXPECT_GE(spliced, 20);
    }
}

// The walk that builds the rows tells the flag keys apart by their text, also where an item's key
// does not share its characters with the program's constant (a key made at run time) and beside
// keys of the same length and first letter: each must decide as the accessors do, in the flat
// and in the dictionary form of an item's fields.
TEST(DisplayList, FlagKeysOfOwnCharactersAndLookalikesDecideAsTheAccessors)
{
    struct Case {
        const char* key;
        const char* rows; // of root's family, its attribute row before its children's
    };
    const Case cases[] = {
        {"expand", "p pa p1 q"},
        {"invisible", "q"},
        {"filtered", "q"},
        {"show attributes", "p pa q"},
        {"expanD", "p q"},
        {"Expand", "p q"},
        {"ending", "p q"},
        {"invisiblY", "p q"},
        {"inVisible", "p q"},
        {"finished", "p q"},
        {"filterer", "p q"},
        {"show attributeZ", "p q"},
        {"unique idz", "p q"},
    };
    for (const Case& c : cases) {
        for (bool asDictionary : {false, true}) {
            SCOPED_TRACE(std::string(c.key) + (asDictionary ? " (dictionary)" : " (flat)"));
            ControllerTree tree;
            ControllerItem* p = tree.child("root", "p");
            tree.child("p", "p1");
            tree.attribute("p", "pa");
            tree.child("root", "q");
            tree.root->setBool(true, KeyExpand, FieldItem);
            // "show attributes" alone shows the attribute rows; "expand" shows them too here.
            if (std::string(c.key) == "expand")
                p->setBool(true, KeyShowAttributes, FieldItem);
            // Items made here keep their fields in dictionaries; an item read from a file keeps
            // them flat.
            if (!asDictionary) {
                p->configureWithOwnDictionary(p->copyOfItemDictionary());
                ASSERT_TRUE(p->keepsFieldsFlat());
            }
            // Characters of its own, never those of a constant.
            const QString key = QString::fromUtf8(c.key, qsizetype(std::strlen(c.key)));
            ASSERT_NE(key.constData(), KeyExpand.constData());
            if (std::string(c.key) == "filtered") {
                CompiledEngine engine;
                engine.give(p,
                    Dictionary::create({{FieldItem,
                        Dictionary::create(
                            {{QStringLiteral("filter"), Dictionary::create({{KeyValue, Value(true)}})}})}}));
                p->updateStylesheetArrayCacheWithColumns(nullptr);
            }
            if (asDictionary)
                p->itemRawDictionary();
            p->setObject(Value(true), key, FieldItem);
            for (bool showInvisible : {false, true}) {
                std::vector<ControllerItem*> collected, constructed;
                tree.root->recursiveCollectDisplayedItemsArray(collected, tree.root, showInvisible);
                tree.root->recursiveConstructDisplayedItemsArray(
                    constructed, nullptr, nullptr, nullptr, tree.root, showInvisible);
                EXPECT_EQ(names(constructed), names(collected)) << showInvisible;
            }
            std::vector<ControllerItem*> rows;
            tree.root->recursiveConstructDisplayedItemsArray(rows, nullptr, nullptr, nullptr, tree.root, false);
            EXPECT_EQ(names(rows), std::string("root ") + c.rows);
        }
    }
}

// Everything a displayed list leaves on the items of one tree, each item told by its place among
// the tree's items, so that the lists of two trees built alike compare.
std::vector<long> displayStateByPlace(ControllerTree& tree, const std::vector<ControllerItem*>& rows)
{
    std::map<const void*, long> place {{nullptr, -1}};
    for (size_t i = 0; i < tree.held.size(); ++i)
        place[tree.held[i].get()] = long(i);
    std::vector<long> state;
    for (ControllerItem* row : rows)
        state.insert(state.end(), {place.at(row), long(row->visibleSerialNumber())});
    for (const Ref<ControllerItem>& held : tree.held) {
        ControllerItem* item = held.get();
        state.push_back(item->isShown());
        for (const void* link : {static_cast<const void*>(item->childDisplayed()),
                 static_cast<const void*>(item->bottomChildDisplayed()),
                 static_cast<const void*>(item->upperDisplayed()), static_cast<const void*>(item->lowerDisplayed()),
                 static_cast<const void*>(item->parentStoredDisplayed()),
                 static_cast<const void*>(item->attributeDisplayed()),
                 static_cast<const void*>(item->bottomAttributeDisplayed()),
                 static_cast<const void*>(item->attributeParentStoredDisplayed())})
            state.push_back(place.at(link));
    }
    return state;
}

// The lists a run of expanding, collapsing and rebuilding leaves on a random outline whose flags
// are also kept under field and key texts of their own characters (numbered apart from the
// constants), in the flat and the dictionary form.
std::vector<std::vector<long>> displayStatesOfARun(unsigned seed, bool quickRoute)
{
    display_rows::quickRoute.set(quickRoute);
    ControllerTree tree = randomDisplayTree(seed, 400);
    std::mt19937 random(seed * 104729u);
    const QString ownField = QString::fromUtf8("_field_item");
    const QString ownKeys[] = {QString::fromUtf8("expand"), QString::fromUtf8("invisible"),
        QString::fromUtf8("filtered"), QString::fromUtf8("show attributes")};
    // Most items kept flat, as items read from a file are; those whose fields cannot be stay in
    // dictionaries.
    size_t flat = 0;
    for (const Ref<ControllerItem>& item : tree.held) {
        if (random() % 100 < 80)
            item->configureWithOwnDictionary(item->copyOfItemDictionary());
        flat += item->keepsFieldsFlat();
    }
    EXPECT_GT(flat, tree.held.size() / 2);
    EXPECT_LT(flat, tree.held.size());
    for (const Ref<ControllerItem>& item : tree.held)
        if (item.get() != tree.root && random() % 100 < 15)
            item->setObject(Value(random() % 2 == 0), ownKeys[random() % 4], ownField);
    std::vector<std::vector<long>> states;
    std::vector<ControllerItem*> rows;
    tree.root->recursiveConstructDisplayedItemsArray(rows, nullptr, nullptr, nullptr, tree.root, false);
    states.push_back(displayStateByPlace(tree, rows));
    for (int attempt = 0; attempt < 2000 && states.size() < 100; ++attempt) {
        const unsigned move = random() % 10;
        if (move < 7) {
            // Expanding or collapsing a shown family in place, as a view does.
            ControllerItem* item = rows[random() % rows.size()];
            if (!item->child())
                continue;
            item->setBool(!item->boolForKey(KeyExpand, FieldItem), KeyExpand, FieldItem);
            const ControllerItem::DisplayedSplice splice = item->spliceDisplayedChildren(rows, false);
            for (size_t i = splice.start + splice.inserted; i < rows.size(); ++i)
                rows[i]->setVisibleSerialNumber(int(i));
        } else {
            // Hiding, showing or showing the attributes of any item, then the whole list again.
            ControllerItem* item = tree.held[random() % tree.held.size()].get();
            if (item == tree.root)
                continue;
            if (move == 7)
                item->setInvisible(!item->boolForKey(KeyInvisible, FieldItem));
            else
                item->setBool(!item->boolForKey(KeyShowAttributes, FieldItem), KeyShowAttributes, FieldItem);
            rows.clear();
            tree.root->recursiveConstructDisplayedItemsArray(rows, nullptr, nullptr, nullptr, tree.root, move == 9);
        }
        states.push_back(displayStateByPlace(tree, rows));
    }
    display_rows::quickRoute.set(true);
    return states;
}

// The walk reads an item's display flags by the numbers of its keys; every list and link it
// leaves through a run of changes must be the one the plain route, asking the item for each
// decision, leaves.
TEST(DisplayList, QuickAndPlainFlagReadingLeaveTheSameLists)
{
    for (unsigned seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE(seed);
        const auto quick = displayStatesOfARun(seed, true);
        const auto plain = displayStatesOfARun(seed, false);
        ASSERT_EQ(quick.size(), plain.size());
        ASSERT_EQ(quick.size(), 100u);
        for (size_t step = 0; step < quick.size(); ++step)
            ASSERT_EQ(quick[step], plain[step]) << "step " << step;
    }
}

TEST(DisplayList, FilterAndNoChildrenNeedTheirCompiledEntries)
{
    ControllerTree tree = displayTree();
    tree["a"]->setFiltered(true);
    EXPECT_TRUE(tree["a"]->isFiltered());
    EXPECT_FALSE(tree["a"]->shouldBeHiddenByFilter()); // no "filter" entry
    filterOut(tree["a"]);
    EXPECT_TRUE(tree["a"]->shouldBeHiddenByFilter());
    tree["a"]->setNoChildren(true);
    EXPECT_FALSE(tree["a"]->noChildren()); // cleared: no "no-children" entry
}

TEST(DisplayList, DeleteMarksTheSubtreeAndLeavesCloneGroups)
{
    ControllerTree tree = displayTree();
    tree["c"]->registerNewCloneToClones(tree["a1"]);
    std::vector<ControllerItem*> deleted;
    tree["a"]->deleteItem(deleted);
    EXPECT_EQ(names(deleted), "a aa a1 a2");
    for (ControllerItem* item : deleted)
        EXPECT_TRUE(item->isDeleted());
    EXPECT_FALSE(tree["c"]->isClone());
    EXPECT_EQ(tree.root->child(), tree["b"]);
    EXPECT_FALSE(tree["b"]->isDeleted());
}

TEST(PointerArrays, PositionsInAField)
{
    ControllerTree tree = displayTree();
    ControllerItem* item = tree["b1"];
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("0123456789"));
    text->addAttribute(TextSelectionIdAttributeName, Value::unsignedInteger(77), {4, 2});
    item->setObject(text, KeyValue, FieldText);
    Ref<Array> ranges = Array::create({Value::range({0, 2}), Value::range({2, 2}), Value::range({7, 3})});
    item->setSelectedRanges(ranges, FieldText);

    struct Case {
        const char* name;
        QString field;
        qsizetype location;
        bool withSelection;
        qsizetype count;
        bool hasField, hasTextId, hasRange;
    } cases[] = {
        {"no field", QString(), 3, true, 1, false, false, false},
        {"negative location", FieldText, -1, true, 1, true, false, false},
        {"marked character", FieldText, 5, true, 1, true, true, false},
        {"inside a selection", FieldText, 8, true, 3, true, false, true},
        {"selection not asked for", FieldText, 8, false, 1, true, false, false},
        {"outside every selection", FieldText, 6, true, 1, true, false, false},
        {"past the text", FieldText, 10, true, 1, true, false, false},
    };
    for (const Case& c : cases) {
        Ref<Array> pointers = item->pointerArrayWithField(c.field, c.location, c.withSelection);
        ASSERT_EQ(pointers->count(), c.count) << c.name;
        Ref<Dictionary> first = pointers->firstObject().toDictionary();
        EXPECT_EQ(first->objectForKey(PointerID).toUInt64(), item->uniqueIdValue()) << c.name;
        EXPECT_EQ(first->containsKey(PointerField), c.hasField) << c.name;
        EXPECT_EQ(first->containsKey(PointerTextID), c.hasTextId) << c.name;
        EXPECT_EQ(first->containsKey(QStringLiteral("selected range")), c.hasRange) << c.name;
    }
}

TEST(TextIds, RangeAndRemoval)
{
    ControllerTree tree = displayTree();
    ControllerItem* item = tree["c"];
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("0123456789AB"));
    text->addAttribute(TextConnectionAttributeName, Value::unsignedInteger(5), {2, 3});
    text->addAttribute(TextConnectionAttributeName, Value::unsignedInteger(9), {6, 1});
    text->addAttribute(TextConnectionAttributeName, Value::integer(5, NumberKind::Int32), {8, 2});
    item->setObject(text, KeyValue, FieldText);

    const Range found = maxRangeForTextIdOfAttribute(
        item, FieldText, Value::unsignedInteger(5), TextConnectionAttributeName);
    EXPECT_EQ(found, (Range {2, 8}));
    EXPECT_EQ(maxRangeForTextIdOfAttribute(item, FieldText, Value(), TextConnectionAttributeName).location,
        Range::NotFound);
    EXPECT_EQ(
        maxRangeForTextIdOfAttribute(item, FieldText, Value::unsignedInteger(4), TextConnectionAttributeName)
            .location,
        Range::NotFound);
    item->setObject(text->copy(), KeyValue, FieldComment); // immutable: not searched
    EXPECT_EQ(maxRangeForTextIdOfAttribute(
                  item, FieldComment, Value::unsignedInteger(5), TextConnectionAttributeName)
                  .location,
        Range::NotFound);

    removeTextIdForAttribute(item, FieldText, Value::unsignedInteger(5), TextConnectionAttributeName);
    EXPECT_EQ(
        maxRangeForTextIdOfAttribute(item, FieldText, Value::unsignedInteger(5), TextConnectionAttributeName)
            .location,
        Range::NotFound);
    EXPECT_EQ(
        maxRangeForTextIdOfAttribute(item, FieldText, Value::unsignedInteger(9), TextConnectionAttributeName),
        (Range {6, 1}));
}

TEST(CopyArray, NodesAndFlags)
{
    ControllerTree tree = displayTree();
    tree["a"]->setObject(Value::date(QDateTime::fromSecsSinceEpoch(1000)), KeyValue, ColumnModificationDate);
    tree["a"]->registerNewCloneToClones(tree["c"]);
    tree["a"]->setClonedState(true);

    struct Case {
        const char* name;
        bool withUniqueID, makeClone, withClones;
    } cases[] = {
        {"new ids, plain", false, false, false},
        {"kept ids, as clone", true, true, false},
        {"kept ids, with clones", true, false, true},
    };
    for (const Case& c : cases) {
        Ref<Array> nodes = Array::create();
        tree["a"]->recursiveItemArrayForCopy(*nodes, tree["a"], c.withUniqueID, c.makeClone, c.withClones);
        ASSERT_EQ(nodes->count(), 1) << c.name; // the stop item bounds the walk
        Ref<Dictionary> node = nodes->firstObject().toDictionary();
        EXPECT_EQ(node->arrayForKey(CopyNodeAttributes)->count(), 1) << c.name;
        EXPECT_EQ(node->arrayForKey(CopyNodeChild)->count(), 2) << c.name;
        Ref<Dictionary> data = node->dictionaryForKey(CopyNodeData);
        Ref<Dictionary> itemField = data->dictionaryForKey(FieldItem);
        EXPECT_EQ(itemField->containsKey(KeyUniqueId), c.withUniqueID) << c.name;
        const double stamped
            = data->dictionaryForKey(ColumnModificationDate)->objectForKey(KeyValue).toDateSeconds();
        EXPECT_EQ(stamped > 1000, !c.withUniqueID) << c.name;
        EXPECT_EQ(data->containsKey(KeyCloneOriginalItem), c.makeClone) << c.name;
        EXPECT_EQ(itemField->containsKey(KeyClone), c.makeClone) << c.name;
        EXPECT_EQ(itemField->containsKey(KeyClones), c.withClones) << c.name;
        Ref<Dictionary> info = data->dictionaryForKey(KeyCloneDescendantInfo);
        EXPECT_EQ(bool(info), !c.withClones) << c.name;
        if (info) {
            EXPECT_EQ(info->dictionaryForKey(PointerID)->objectForKey(PointerID).toUInt64(),
                tree["a"]->uniqueIdValue());
            EXPECT_EQ(info->arrayForKey(KeyClones)->count(), 2) << c.name;
            EXPECT_TRUE(info->boolForKey(KeyClone)) << c.name;
        }
        // A deep copy: changing the original afterwards leaves the copy alone.
        tree["a"]
            ->objectForKeyDirectly(KeyValue, FieldText)
            .as<AttributedString>()
            ->replaceCharactersInRange({0, 1}, QStringLiteral("z"));
        EXPECT_EQ(data->dictionaryForKey(FieldText)->objectForKey(KeyValue).as<AttributedString>()->string(),
            QStringLiteral("a"))
            << c.name;
        tree["a"]
            ->objectForKeyDirectly(KeyValue, FieldText)
            .as<AttributedString>()
            ->replaceCharactersInRange({0, 1}, QStringLiteral("a"));
    }
}

TEST(CopyArray, RoundTripIntoAnotherDocument)
{
    ControllerTree source = displayTree();
    Ref<AttributedString> styled = AttributedString::create(QStringLiteral("bold text"));
    styled->addAttribute(QStringLiteral("ziv test mark"), Value(3), {0, 4});
    source["a2"]->setObject(styled, KeyValue, FieldText);
    source["a2"]->setObject(AttributedString::create(QStringLiteral("a note")), KeyValue, FieldComment);
    source["a1"]->setChecked(true);

    Ref<Array> nodes = Array::create();
    source["a"]->recursiveItemArrayForCopy(*nodes, source["b"], false, false, false); // a and b with families
    ASSERT_EQ(nodes->count(), 2);

    ControllerTree target;
    target.child("root", "x");
    pasteCopyNodes(target, nodes, target["x"]);

    EXPECT_EQ(shapeOf(target["x"]), "x[a(aa)[a1,bold text],b[b1]]");
    ControllerItem* pastedA = dynamic_cast<ControllerItem*>(target["x"]->child());
    ControllerItem* pastedA2 = dynamic_cast<ControllerItem*>(pastedA->child()->lower());
    EXPECT_TRUE(pastedA2->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>()->isEqual(*styled));
    EXPECT_EQ(pastedA2->objectForKeyDirectly(KeyValue, FieldComment).as<AttributedString>()->string(),
        QStringLiteral("a note"));
    EXPECT_TRUE(pastedA->child()->boolForKey(KeyCheck, FieldItem));
    // Every pasted item has a new id of its own and is registered in the target.
    for (OutlineItem* item : target.outline().items()) {
        EXPECT_NE(item->uniqueIdValue(), 0u);
        EXPECT_EQ(source.outline().itemWithUniqueID(item->uniqueIdValue()), nullptr);
    }
    EXPECT_EQ(target.outline().count(), 2 + 6);
}

TEST(CopyArray, ClonesThroughCopying)
{
    ControllerTree tree = displayTree();
    tree["a1"]->registerNewCloneToClones(tree["b1"]);

    // Both members copied together: the copies form a group of their own.
    {
        Ref<Array> nodes = Array::create();
        tree["a"]->recursiveItemArrayForCopy(*nodes, tree["b"], false, false, false);
        ControllerTree target;
        target.child("root", "x");
        pasteCopyNodes(target, nodes, target["x"]);
        auto* copyA1 = dynamic_cast<ControllerItem*>(target["x"]->child()->child());
        auto* copyB1 = dynamic_cast<ControllerItem*>(target["x"]->child()->lower()->child());
        EXPECT_TRUE(copyA1->isCloneOf(copyB1));
        EXPECT_TRUE(copyB1->isCloneOf(copyA1));
        EXPECT_FALSE(copyA1->isCloneOf(tree["a1"]));
    }
    // Pasted as a clone in the same document: the copy joins the original's group.
    {
        Ref<Array> nodes = Array::create();
        tree["a1"]->recursiveItemArrayForCopy(*nodes, tree["a1"], false, true, true);
        pasteCopyNodes(tree, nodes, tree["c"]);
        auto* copy = dynamic_cast<ControllerItem*>(tree["c"]->child());
        for (CloneItem* member : std::initializer_list<CloneItem*> {tree["a1"], tree["b1"]}) {
            EXPECT_TRUE(copy->isCloneOf(member));
            EXPECT_TRUE(member->isCloneOf(copy));
        }
    }
}

TEST(CopyArray, LinkedAttachmentsBecomeContentsThroughTheHook)
{
    ControllerTree tree = displayTree();
    Ref<AttributedString> text = AttributedString::attributedStringWithAttachment(TextAttachment::create(
        FileWrapper::symbolicLinkWithDestination(QStringLiteral("/nowhere/file.txt"))));
    tree["c"]->setObject(text, KeyValue, FieldText);
    int converted = 0;
    ModelHooks::convertSymbolicLinkFileWrapperToRegularOnes() = [&](AttributedString& copy, const QString&) {
        EXPECT_NE(&copy, text.get()); // the copy, never the item's own text
        ++converted;
    };
    Ref<Array> nodes = Array::create();
    tree["c"]->recursiveItemArrayForCopy(*nodes, tree["c"], false, false, false);
    ModelHooks::convertSymbolicLinkFileWrapperToRegularOnes() = nullptr;
    EXPECT_EQ(converted, 1);
}

// The hook is given exactly the copies of the item's non-empty changeable texts in fields of
// the text type, in the item's order of fields: what asking each field of the item gave.
TEST(CopyArray, TheHookSeesEveryCopiedTextFieldInTheItemsOrder)
{
    ControllerTree tree = displayTree();
    ControllerItem* item = tree["c"];
    auto text = [](const char* s, bool changeable = true) {
        Ref<AttributedString> t = AttributedString::create(QString::fromLatin1(s));
        t->setMutable(changeable);
        return t;
    };
    item->setObject(text("a note"), KeyValue, FieldComment);
    item->setObject(text("a number"), KeyValue, QStringLiteral("_column_number"));
    item->setObject(text("in a column"), KeyValue, QStringLiteral("_column_note"));
    item->setObject(text(""), KeyValue, QStringLiteral("_column_empty"));
    item->setObject(text("frozen", false), KeyValue, QStringLiteral("_column_frozen"));
    item->setObject(text("not the value"), QStringLiteral("other"), QStringLiteral("_column_other"));
    ModelHooks::fieldTypeForItem() = [](OutlineItem*, const QString& field) {
        return field == QStringLiteral("_column_number") ? QStringLiteral("number") : QStringLiteral("text");
    };
    // Asking each of the item's fields, as copying did.
    QStringList expected;
    for (const QString& field : item->namesOfAllFields()) {
        if (ModelHooks::fieldType(item, field) != QStringLiteral("text"))
            continue;
        const Ref<AttributedString> own = item->objectForKeyDirectly(KeyValue, field).as<AttributedString>();
        if (own && own->isMutable() && own->length() > 0)
            expected.append(own->string());
    }
    ASSERT_GE(expected.size(), 3);
    for (const bool withIds : {false, true}) {
        QStringList seen;
        ModelHooks::convertSymbolicLinkFileWrapperToRegularOnes()
            = [&](AttributedString& copy, const QString&) { seen.append(copy.string()); };
        Ref<Array> nodes = Array::create();
        item->recursiveItemArrayForCopy(*nodes, item, withIds, withIds, withIds);
        ModelHooks::convertSymbolicLinkFileWrapperToRegularOnes() = nullptr;
        EXPECT_EQ(seen.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString()) << withIds;
    }
    ModelHooks::fieldTypeForItem() = nullptr;
}

} // namespace
