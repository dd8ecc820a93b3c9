// The item register: registration, change records, moves, the level table, pointer resolution,
// and the tree staying sound under random edits.
#include "model_test_support.h"
#include "model/OutlineLifetime.h"

#include "toolbox/Files.h"

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <unordered_map>

using namespace ziv;
using namespace ziv::test;

namespace {

// A register with a top item and the given number of children under it.
struct Fixture {
    explicit Fixture(int children)
    {
        top = newItem();
        outline.addItem(top.get(), false, true);
        outline.setTopItem(top.get());
        for (int i = 0; i < children; ++i) {
            Ref<OutlineItem> child = newItem();
            if (kids.empty())
                top->insertChildItem(child.get());
            else
                kids.back()->insertLowerItem(child.get());
            outline.addItem(child.get(), false, true);
            kids.push_back(child);
        }
        outline.reconstructSerializedItemsIDs();
        outline.clearChangedItemsList();
        outline.clearModifiedItemsList();
        outline.clearValueChangedItemsList();
    }
    Outline outline;
    Ref<OutlineItem> top;
    std::vector<Ref<OutlineItem>> kids;
};

std::vector<OutlineItem*> raw(std::initializer_list<Ref<OutlineItem>> items)
{
    std::vector<OutlineItem*> result;
    for (const auto& item : items)
        result.push_back(item.get());
    return result;
}

} // namespace

TEST(OutlineRegister, AddRemoveAndTheirRecords)
{
    Fixture f(1);
    Ref<OutlineItem> item = newItem();
    f.kids[0]->insertChildItem(item.get());
    f.outline.addItem(item.get(), true, true);
    f.outline.addItem(item.get(), true, true); // twice: as once
    EXPECT_EQ(f.outline.addedItems().size(), 1u);
    EXPECT_EQ(f.outline.changedItems(), raw({item}));
    EXPECT_TRUE(f.outline.modifiedItems()->containsKey(QString::number(item->uniqueIdValue())));
    EXPECT_EQ(f.outline.itemWithUniqueID(item->uniqueId()), item.get());
    EXPECT_EQ(f.outline.count(), 3);
    EXPECT_EQ(validateTree(f.outline), "");

    item->unlinkItem();
    f.outline.removeItem(item.get(), true, true);
    EXPECT_EQ(f.outline.itemWithUniqueID(item->uniqueId()), nullptr);
    EXPECT_TRUE(f.outline.removedItemsIDs()->containsKey(QString::number(item->uniqueIdValue())));
    EXPECT_EQ(f.outline.removedItemsParents(), raw({f.kids[0]}));
    EXPECT_EQ(validateTree(f.outline), "");

    // Added again after removal: still listed once; the removed pointer stays until cleared.
    f.kids[0]->insertChildItem(item.get());
    f.outline.addItem(item.get(), true, true);
    EXPECT_EQ(f.outline.addedItems().size(), 1u);
    EXPECT_EQ(f.outline.removedItemsIDs()->count(), 1);
    f.outline.clearChangedItemsList();
    EXPECT_TRUE(f.outline.addedItems().empty());
    EXPECT_TRUE(f.outline.changedItems().empty());
    EXPECT_EQ(f.outline.removedItemsIDs()->count(), 0);
    EXPECT_TRUE(f.outline.removedItemsParents().empty());
}

// A family reported in one large batch (tables sized and loaded ahead) records what reporting its
// items one at a time records: each once, in first-reported order, holes and repeats skipped, on
// top of what was there.
TEST(OutlineRegister, AddedItemsInOneBatchAsOneByOne)
{
    Fixture batched(300);
    Fixture single(300);
    auto reported = [](Fixture& f) {
        std::vector<OutlineItem*> list;
        std::mt19937 random(7);
        for (int i = 0; i < 500; ++i) {
            const int pick = int(random() % 310);
            list.push_back(pick < 300 ? f.kids[size_t(pick)].get() : nullptr);
        }
        return list;
    };
    for (Fixture* f : {&batched, &single}) {
        f->outline.addChangedItems({f->kids[5].get(), f->kids[9].get()});
        f->outline.addAddedItems({f->kids[9].get()});
    }
    batched.outline.addAddedItems(reported(batched));
    for (OutlineItem* item : reported(single))
        single.outline.addAddedItems({item});
    auto positions = [](Fixture& f, const std::vector<OutlineItem*>& items) {
        std::vector<std::ptrdiff_t> at;
        for (OutlineItem* item : items) {
            auto found = std::find_if(f.kids.begin(), f.kids.end(), [&](const auto& kid) { return kid.get() == item; });
            at.push_back(found - f.kids.begin());
        }
        return at;
    };
    std::vector<OutlineItem*> batchedAdded, singleAdded;
    for (const auto& item : batched.outline.addedItems())
        batchedAdded.push_back(item.get());
    for (const auto& item : single.outline.addedItems())
        singleAdded.push_back(item.get());
    EXPECT_GT(batchedAdded.size(), 200u);
    EXPECT_EQ(positions(batched, batchedAdded), positions(single, singleAdded));
    EXPECT_EQ(positions(batched, batched.outline.changedItems()), positions(single, single.outline.changedItems()));
}

// Each item is recorded once however often it is reported, and again after anything else changed
// the list (a clear, an entry taken out): the list the incremental save writes loses no item.
TEST(OutlineRegister, ModifiedItemsAreRecordedOnceAndAgainAfterTheListChanged)
{
    Fixture f(3000);
    auto recorded = [&f](size_t i) {
        return f.outline.modifiedItems()->containsKey(QString::number(f.kids[i]->uniqueIdValue()));
    };
    for (int round = 0; round < 2; ++round)
        for (const Ref<OutlineItem>& kid : f.kids)
            f.outline.addModifiedItem(kid.get());
    EXPECT_EQ(f.outline.modifiedItems()->count(), 3000);

    f.outline.clearModifiedItemsList();
    for (size_t i = 0; i < f.kids.size(); i += 2)
        f.outline.addModifiedItem(f.kids[i].get());
    EXPECT_EQ(f.outline.modifiedItems()->count(), 1500);
    EXPECT_TRUE(recorded(0));
    EXPECT_FALSE(recorded(1));

    f.outline.modifiedItems()->removeObjectForKey(QString::number(f.kids[0]->uniqueIdValue()));
    f.outline.addModifiedItem(f.kids[0].get());
    f.outline.addModifiedItem(f.kids[2].get());
    EXPECT_TRUE(recorded(0));
    EXPECT_EQ(f.outline.modifiedItems()->count(), 1500);
}

// Items registered with notice are noted as listed, so that their first change looks nothing up:
// whatever else changes the list in between (a clear, an entry taken out, other items added or
// changed), the list holds exactly the items added or changed since it was last cleared, in the
// order the program listed them without the note.
TEST(OutlineRegister, ItemsAddedWithNoticeStayListedAsTheirChangesListThem)
{
    struct Restored {
        ~Restored() { setModifiedIdsNotedOnAdding(true); }
    } restored;
    std::vector<std::vector<int>> orders;
    for (const bool noted : {true, false}) {
        SCOPED_TRACE(noted ? "noted on adding" : "noted on the first change");
        setModifiedIdsNotedOnAdding(noted);
        Fixture f(40);
        std::vector<Ref<OutlineItem>> items = f.kids;
        std::set<std::uint64_t> expected;
        auto key = [](const OutlineItem* item) { return QString::number(item->uniqueIdValue()); };
        auto listed = [&] {
            std::set<std::uint64_t> ids;
            for (const QString& text : f.outline.modifiedItems()->allKeys())
                ids.insert(text.toULongLong());
            return ids;
        };
        std::mt19937 random(7);
        for (int step = 0; step < 600; ++step) {
            const int what = int(random() % 10);
            OutlineItem* some = items[random() % items.size()].get();
            if (what < 3) {
                Ref<OutlineItem> added = newItem();
                items.back()->insertLowerItem(added.get());
                f.outline.addItem(added.get(), true, true);
                expected.insert(added->uniqueIdValue());
                items.push_back(added);
            } else if (what < 7) {
                f.outline.addModifiedItem(some);
                expected.insert(some->uniqueIdValue());
            } else if (what < 8) {
                some->setObject(Value(QStringLiteral("x%1").arg(step)), KeyValue, FieldText);
                expected.insert(some->uniqueIdValue());
            } else if (what < 9) {
                f.outline.modifiedItems()->removeObjectForKey(key(some));
                expected.erase(some->uniqueIdValue());
            } else if (random() % 4 == 0) {
                f.outline.clearModifiedItemsList();
                expected.clear();
            }
            ASSERT_EQ(listed(), expected) << "step " << step;
        }
        // The order of the list, by the places of the items in the order they were made.
        std::vector<int> order;
        for (const QString& text : f.outline.modifiedItems()->allKeys())
            for (size_t i = 0; i < items.size(); ++i)
                if (key(items[i].get()) == text)
                    order.push_back(int(i));
        orders.push_back(order);
    }
    EXPECT_EQ(orders[0], orders[1]);
}

TEST(OutlineRegister, ItemReportsReachOnlyItsOwnRegister)
{
    Fixture f(2);
    f.kids[0]->setObject(Value("t"), KeyValue, FieldText);
    f.kids[1]->setBool(true, QStringLiteral("expand"), FieldItem);
    EXPECT_EQ(f.outline.valueChangedItems(), raw({f.kids[0]}));
    EXPECT_EQ(f.outline.modifiedItems()->count(), 2);

    Ref<OutlineItem> stranger = newItem();
    f.outline.addValueChangedItem(stranger.get());
    f.outline.addModifiedItem(stranger.get());
    EXPECT_EQ(f.outline.valueChangedItems().size(), 1u);
    EXPECT_EQ(f.outline.modifiedItems()->count(), 2);

    // A removed item still reports, and is ignored.
    f.kids[1]->unlinkItem();
    f.outline.removeItem(f.kids[1].get(), true, true);
    f.outline.clearModifiedItemsList();
    f.kids[1]->setObject(Value("x"), KeyValue, FieldText);
    EXPECT_EQ(f.outline.modifiedItems()->count(), 0);

    f.outline.addValueChangedItem(f.kids[0].get());
    f.kids[0]->unlinkItem();
    f.outline.removeItem(f.kids[0].get(), false, true);
    f.outline.validateValueChangedItems();
    EXPECT_TRUE(f.outline.valueChangedItems().empty());

    f.outline.clearModifiedItemsList();
    f.outline.markAllItemsAsModified();
    EXPECT_EQ(f.outline.modifiedItems()->count(), 1); // the top item alone is left
}

TEST(OutlineRegister, ItemsDictionaryHoldsEveryItemsFields)
{
    Fixture f(2);
    Ref<Dictionary> items = f.outline.itemsDictionary();
    EXPECT_EQ(items->count(), 3);
    EXPECT_EQ(items->objectForKey(QString::number(f.kids[1]->uniqueIdValue())),
        Value(f.kids[1]->itemRawDictionary()));
}

TEST(OutlineRegister, DuplicateIdGetsAFreshIdInsteadOfReplacingAnItem)
{
    LogCatcher log;
    Outline outline;
    Ref<OutlineItem> first = newItemWithId(100), second = newItemWithId(100);
    outline.addItem(first.get(), false, false);
    outline.addItem(second.get(), false, false);
    EXPECT_TRUE(log.contains(QStringLiteral("is already registered")));
    EXPECT_NE(second->uniqueIdValue(), 100u);
    EXPECT_EQ(outline.itemWithUniqueID(std::uint64_t(100)), first.get());
    EXPECT_EQ(outline.itemWithUniqueID(second->uniqueId()), second.get());
    EXPECT_EQ(outline.itemsDictionary()->count(), 2);
}

TEST(OutlineRegister, ReconstructRenumbersAndLeavesUnlinkedItemsOut)
{
    Fixture f(3);
    Ref<OutlineItem> unlinked = newItem();
    f.outline.addItem(unlinked.get(), false, false);
    const int before = f.outline.lastChangedTime();
    f.outline.reconstructSerializedItemsIDs();
    EXPECT_GT(f.outline.lastChangedTime(), before);
    EXPECT_EQ(f.outline.count(), 4);
    EXPECT_EQ(unlinked->serialNumber(), 0);
    EXPECT_EQ(f.kids[2]->serialNumber(), 3);
    EXPECT_EQ(f.outline.itemWithUniqueID(unlinked->uniqueId()), unlinked.get());
}

TEST(OutlineRegister, RefusedMovesChangeNothing)
{
    LogCatcher log;
    Fixture f(2);
    Ref<OutlineItem> child = newItem(), grandchild = newItem();
    f.kids[0]->insertChildItem(child.get());
    child->insertChildItem(grandchild.get());
    f.outline.addItem(child.get(), false, true);
    f.outline.addItem(grandchild.get(), false, true);
    f.outline.clearChangedItemsList();
    OutlineItem* a = f.kids[0].get();
    struct Case {
        const char* name;
        std::function<bool()> move;
    };
    const Case cases[] = {
        {"as child of itself", [&] { return f.outline.moveItemAsChildOf(a, a, true); }},
        {"as child of its grandchild",
            [&] { return f.outline.moveItemAsChildOf(a, grandchild.get(), true); }},
        {"as upper of itself", [&] { return f.outline.moveItemAsUpperOf(a, a, true); }},
        {"as lower of its child", [&] { return f.outline.moveItemAsLowerOf(a, child.get(), true); }},
        {"as upper of the top item", [&] { return f.outline.moveItemAsUpperOf(a, f.top.get(), true); }},
        {"the top item beside another", [&] { return f.outline.moveItemAsLowerOf(f.top.get(), a, true); }},
        {"with children as attribute",
            [&] { return f.outline.moveItemAsAttributeOf(a, f.kids[1].get(), true); }},
        {"swap with itself", [&] { return f.outline.swapSibling(a, a, true); }},
        {"swap across parents", [&] { return f.outline.swapSibling(a, child.get(), true); }},
        {"swap the top item with a detached item",
            [&] { return f.outline.swapSibling(f.top.get(), newItem().get(), true); }},
    };
    const Ref<Array> shape = f.outline.outlineArray();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.move());
        EXPECT_TRUE(f.outline.outlineArray()->isEqual(*shape));
        EXPECT_EQ(validateTree(f.outline), "");
    }
    EXPECT_TRUE(f.outline.changedItems().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("*** moveItem:asChildOf: the target lies below the moved item")));
}

TEST(OutlineRegister, MovesRecordNeighboursAndOldParent)
{
    Fixture f(3);
    OutlineItem *a = f.kids[0].get(), *b = f.kids[1].get(), *c = f.kids[2].get();
    ASSERT_TRUE(f.outline.moveItemAsChildOf(b, c, true));
    EXPECT_EQ(f.outline.changedItems(), (std::vector<OutlineItem*> {a, b, c}));
    EXPECT_EQ(f.outline.removedItemsParents(), raw({f.top}));
    EXPECT_EQ(b->indentLevel(), 2);
    EXPECT_EQ(f.outline.countForLevel(2), 1u);
    EXPECT_EQ(validateTree(f.outline), "");

    f.outline.clearChangedItemsList();
    ASSERT_TRUE(f.outline.moveItemAsAttributeOf(b, a, true));
    EXPECT_TRUE(b->isAttributeItem());
    EXPECT_EQ(b->indentLevel(), 1);
    EXPECT_EQ(f.outline.countForLevel(2), 0u);
    EXPECT_EQ(f.outline.removedItemsParents(), (std::vector<OutlineItem*> {c}));
    EXPECT_EQ(validateTree(f.outline), "");

    // Back among the children: an attribute item stops being one.
    ASSERT_TRUE(f.outline.moveItemAsChildOf(b, c, true));
    EXPECT_FALSE(b->isAttributeItem());
    EXPECT_EQ(validateTree(f.outline), "");
}

TEST(OutlineRegister, SwapExchangesSiblingsInEitherOrder)
{
    Fixture f(4);
    OutlineItem *a = f.kids[0].get(), *b = f.kids[1].get(), *c = f.kids[2].get(), *d = f.kids[3].get();
    auto order = [&] {
        std::vector<OutlineItem*> result;
        for (OutlineItem* it = f.top->child(); it; it = it->lower())
            result.push_back(it);
        return result;
    };
    ASSERT_TRUE(f.outline.swapSibling(a, b, true));
    EXPECT_EQ(order(), (std::vector<OutlineItem*> {b, a, c, d}));
    ASSERT_TRUE(f.outline.swapSibling(a, b, true));
    EXPECT_EQ(order(), (std::vector<OutlineItem*> {a, b, c, d}));
    ASSERT_TRUE(f.outline.swapSibling(d, a, true));
    EXPECT_EQ(order(), (std::vector<OutlineItem*> {d, b, c, a}));
    EXPECT_EQ(f.top->bottomChild(), a);
    EXPECT_EQ(validateTree(f.outline), "");
}

TEST(OutlineRegister, LevelTable)
{
    Outline empty;
    EXPECT_EQ(empty.maxLevel(), 0u);
    Fixture f(2);
    Ref<OutlineItem> deep = newItem();
    f.kids[0]->insertChildItem(deep.get());
    f.outline.addItem(deep.get(), false, true);
    EXPECT_EQ(f.outline.maxLevel(), 3u);
    EXPECT_EQ(f.outline.countForLevel(1), 2u);
    EXPECT_EQ(f.outline.itemsForLevel(2), raw({deep}));
    EXPECT_TRUE(f.outline.itemsForLevel(7).empty());
}

// Attribute items share their owner's level but are not counted in it: selecting "the whole
// level" compares the selected items with the level's count, and attribute items are never among
// them. Registering, moving and rebuilding the table all leave them out, so counts do not depend on
// which of these ran last.
TEST(OutlineRegister, LevelTableLeavesAttributeItemsOut)
{
    Fixture f(3);
    Ref<OutlineItem> attribute = newItem();
    f.kids[0]->insertAttributeItem(attribute.get());
    f.outline.addItem(attribute.get(), true, true);
    struct Step {
        const char* name;
        std::function<void()> run;
        unsigned levelOne;
    };
    const Step steps[] = {
        {"registered", [] {}, 3},
        {"moved as attribute",
            [&] { f.outline.moveItemAsAttributeOf(f.kids[2].get(), f.kids[1].get(), true); }, 2},
        {"table rebuilt", [&] { f.outline.updateLevelTable(); }, 2},
        {"moved back as child", [&] { f.outline.moveItemAsChildOf(f.kids[2].get(), f.top.get(), true); }, 3},
        {"rebuilt again", [&] { f.outline.updateLevelTable(); }, 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_EQ(f.outline.countForLevel(1), step.levelOne);
        const auto items = f.outline.itemsForLevel(1);
        EXPECT_EQ(std::count(items.begin(), items.end(), attribute.get()), 0);
        EXPECT_EQ(f.outline.maxLevel(), 2u);
    }
}

// A large register's level table rebuilt in pieces files every level's items in the order one
// pass files them, and leaves each item knowing its place: moves after it take each moved item
// out of its old level.
TEST(OutlineRegister, LevelTableRebuiltInPiecesAsInOnePass)
{
    struct LevelRouteRestorer {
        ~LevelRouteRestorer() { level_table::quickRoute.set(true); }
    } restorer;
    std::mt19937 random(41);
    Fixture f(0);
    std::vector<Ref<OutlineItem>> made;
    std::vector<OutlineItem*> open {f.top.get()};
    std::unordered_map<OutlineItem*, OutlineItem*> lastChildOf;
    for (int i = 0; i < 70000; ++i) {
        Ref<OutlineItem> item = newItem();
        if (i % 9 == 4) {
            made.back()->insertAttributeItem(item.get());
        } else {
            const std::size_t depth
                = std::uniform_int_distribution<std::size_t>(1, std::min<std::size_t>(open.size(), 7))(random);
            OutlineItem* parent = open[depth - 1];
            if (OutlineItem* last = lastChildOf[parent])
                last->insertLowerItem(item.get());
            else
                parent->insertChildItem(item.get());
            lastChildOf[parent] = item.get();
            open.resize(depth);
            open.push_back(item.get());
        }
        f.outline.addItem(item.get(), false, true);
        made.push_back(item);
    }
    auto levels = [&f](bool sorted) {
        std::vector<std::vector<OutlineItem*>> table;
        for (int level = 0; level < 10; ++level) {
            table.push_back(f.outline.itemsForLevel(level));
            if (sorted)
                std::sort(table.back().begin(), table.back().end());
        }
        return table;
    };
    level_table::quickRoute.set(false);
    f.outline.updateLevelTable();
    const auto plain = levels(false);
    ASSERT_GE(plain[6].size(), 100u);
    level_table::quickRoute.set(true);
    f.outline.updateLevelTable();
    EXPECT_EQ(levels(false), plain);

    // Deep leaves moved under the top item: each is taken out of its level by its place.
    int moved = 0;
    for (const Ref<OutlineItem>& item : made)
        if (item->indentLevel() >= 3 && !item->child() && !item->isAttributeItem() && moved < 300) {
            ASSERT_TRUE(f.outline.moveItemAsChildOf(item.get(), f.top.get(), true));
            ++moved;
        }
    const auto afterMoves = levels(true);
    level_table::quickRoute.set(false);
    f.outline.updateLevelTable();
    EXPECT_EQ(afterMoves, levels(true));
    EXPECT_EQ(validateTree(f.outline), "");
}

TEST(OutlineRegister, PointerResolution)
{
    Fixture f(1);
    Fixture other(1);
    const QString otherPath = QStringLiteral("/documents/other.ziv");
    EXPECT_EQ(f.outline.itemWithPointer(f.kids[0]->pointerDictionary()), f.kids[0].get());
    EXPECT_EQ(f.outline.itemWithPointer(nullptr), nullptr);
    EXPECT_EQ(f.outline.itemWithPointer(Dictionary::create()), nullptr);
    // Unknown id and no file info; file info naming no open document.
    EXPECT_EQ(f.outline.itemWithPointer(other.kids[0]->pointerDictionary()), nullptr);
    Ref<Dictionary> foreign = other.kids[0]->pointerDictionary();
    foreign->setObject(Dictionary::create({{QStringLiteral("filename"), otherPath}}), PointerFileInfo);
    EXPECT_EQ(f.outline.itemWithPointer(foreign), nullptr);

    // A file of an open document resolves in that document's register, never in this one.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("other.ziv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    foreign->setObject(resourceLocationDictionaryWithPathAndBasePath(path, QString()), PointerFileInfo);
    Outline* open = &other.outline;
    ModelHooks::openDocumentOutline() = [&open](const QString&) { return open; };
    EXPECT_EQ(f.outline.itemWithPointer(foreign), other.kids[0].get());
    open = &f.outline;
    EXPECT_EQ(f.outline.itemWithPointer(foreign), nullptr);
    ModelHooks::openDocumentOutline() = nullptr;
}

TEST(OutlineRegister, RemovedItemsStaySafeAfterTheRegisterIsGone)
{
    Ref<OutlineItem> removed, kept;
    {
        Fixture f(3);
        removed = f.kids[1];
        kept = f.kids[0];
        Ref<OutlineItem> child = newItem();
        removed->insertChildItem(child.get());
        f.outline.addItem(child.get(), false, true);
        removed->unlinkItem();
        f.outline.removeItem(removed.get(), true, true);
        f.kids.clear();
    }
    // The register is gone: links, register and observer are cleared, not dangling.
    EXPECT_EQ(removed->outline(), nullptr);
    EXPECT_EQ(removed->observer(), nullptr);
    EXPECT_EQ(removed->child(), nullptr);
    EXPECT_EQ(removed->parentStored(), nullptr);
    EXPECT_EQ(kept->lower(), nullptr);
    EXPECT_EQ(removed->serialNumber(), 0);
    removed->setObject(Value("still works"), KeyValue, FieldText);
    EXPECT_EQ(removed->objectForKey(KeyValue, FieldText), Value("still works"));
}

TEST(OutlineRegister, RandomEditsKeepEveryLinkInvariant)
{
    std::mt19937 random(20240607);
    Fixture f(0);
    std::vector<Ref<OutlineItem>> live {f.top};
    auto pick
        = [&]() { return live[std::uniform_int_distribution<size_t>(0, live.size() - 1)(random)].get(); };
    int moved = 0, refused = 0;
    for (int step = 0; step < 4000; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 9)(random);
        OutlineItem* x = pick();
        OutlineItem* t = pick();
        const bool update = op != 9;
        bool done = false;
        switch (op) {
        case 0:
        case 1: { // add a new item as first child or next sibling
            Ref<OutlineItem> item = newItem();
            if (op == 0 && !t->isAttributeItem()) {
                t->insertChildItem(item.get());
            } else if (t != f.top.get()) {
                t->insertLowerItem(item.get());
            } else {
                break;
            }
            f.outline.addItem(item.get(), true, true);
            live.push_back(item);
            done = true;
            break;
        }
        case 2:
            done = f.outline.moveItemAsChildOf(x, t, update);
            break;
        case 3:
            done = f.outline.moveItemAsUpperOf(x, t, update);
            break;
        case 4:
            done = f.outline.moveItemAsLowerOf(x, t, update);
            break;
        case 5:
            done = f.outline.moveItemAsAttributeOf(x, t, update);
            break;
        case 6:
            done = f.outline.swapSibling(x, x->lower() ? x->lower() : t, update);
            break;
        case 7: // remove a leaf
            if (x != f.top.get() && !x->child() && !x->attribute()) {
                x->unlinkItem();
                f.outline.removeItem(x, true, true);
                std::erase_if(live, [x](const Ref<OutlineItem>& r) { return r.get() == x; });
                done = true;
            }
            break;
        default:
            done = f.outline.moveItemAsChildOf(x, t, update);
            f.outline.reconstructSerializedItemsIDs();
            break;
        }
        (done ? moved : refused)++;
        // Every step: the lists are spliced as items come and go, not rebuilt.
        const std::string error = validateTree(f.outline);
        ASSERT_EQ(error, "") << "after step " << step << " (operation " << op << ")";
    }
    EXPECT_GT(moved, 1000);
    EXPECT_GT(live.size(), 100u);
    f.outline.updateLevelTable();
    EXPECT_EQ(validateTree(f.outline), "");
}

// Bursts of additions (registered with or without placing, as pasting does) and removals between
// two reads: the spliced lists and serial numbers equal those of a walk of the tree.
TEST(OutlineRegister, SplicedListsFollowBurstsOfAdditionsAndRemovals)
{
    std::mt19937 random(77);
    Fixture f(40);
    std::vector<Ref<OutlineItem>> live(f.kids.begin(), f.kids.end());
    auto pick = [&](const std::vector<Ref<OutlineItem>>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)].get();
    };
    for (int round = 0; round < 600; ++round) {
        const int burst = std::uniform_int_distribution<int>(1, round % 50 == 0 ? 300 : 12)(random);
        std::vector<Ref<OutlineItem>> added;
        for (int i = 0; i < burst; ++i) {
            const int op = std::uniform_int_distribution<int>(0, 5)(random);
            if (op == 5 && live.size() > 10) {
                OutlineItem* x = pick(live);
                if (x->child() || x->attribute())
                    continue;
                x->unlinkItem();
                f.outline.removeItem(x, true, true);
                std::erase_if(live, [x](const Ref<OutlineItem>& r) { return r.get() == x; });
                std::erase_if(added, [x](const Ref<OutlineItem>& r) { return r.get() == x; });
                continue;
            }
            // Often under or beside an item of the same burst, as a pasted family is.
            OutlineItem* place = !added.empty() && op % 2 ? pick(added) : pick(live);
            Ref<OutlineItem> item = newItem();
            if (op == 0 && !place->isAttributeItem())
                place->insertChildItem(item.get());
            else if (op == 1)
                place->insertAttributeItem(item.get());
            else if (op == 2)
                place->insertUpperItem(item.get());
            else
                place->insertLowerItem(item.get());
            f.outline.addItem(item.get(), true, op != 3);
            live.push_back(item);
            added.push_back(item);
        }
        switch (round % 3) {
        case 0:
            f.outline.updateOrderedLists();
            break;
        case 1:
            pick(live)->serialNumber();
            break;
        default:
            break;
        }
        ASSERT_EQ(validateTree(f.outline), "") << "after round " << round;
    }
    EXPECT_GT(live.size(), 1000u);
}

// At the program's end an outline leaves its items to the system: an item held elsewhere keeps
// the register's reference too, so nothing frees the tree one item at a time.
TEST(OutlineRegister, AnEndingProcessLeavesTheItemsUnfreed)
{
    for (const bool ending : {false, true}) {
        SCOPED_TRACE(ending);
        Ref<OutlineItem> kept;
        {
            auto f = std::make_unique<Fixture>(2);
            kept = f->kids[1];
            f->kids.clear();
            setProcessIsEnding(ending);
            f.reset();
            setProcessIsEnding(false);
        }
        EXPECT_EQ(kept->referenceCount(), ending ? 2 : 1);
        EXPECT_EQ(kept->outline() == nullptr, !ending);
    }
}

// The ordered list made anew: items added loose at the top level first (the latest first), then
// the tree in walking order, each numbered by its place; without loose items the walk fills the
// list itself, with them it is gathered first, and both give that order.
TEST(OutlineRegister, RebuiltListPutsLooseTopItemsBeforeTheTree)
{
    for (const int loose : {0, 1, 3}) {
        SCOPED_TRACE(loose);
        Fixture f(5);
        Ref<OutlineItem> grandchild = newItem();
        f.kids[1]->insertChildItem(grandchild.get());
        f.outline.addItem(grandchild.get(), false, true);
        std::vector<Ref<OutlineItem>> added;
        for (int i = 0; i < loose; ++i) {
            added.push_back(newItem());
            f.outline.addItem(added.back().get(), false, true);
        }
        std::vector<OutlineItem*> expected;
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            expected.push_back(it->get());
        for (OutlineItem* item : raw({f.top, f.kids[0], f.kids[1], grandchild, f.kids[2], f.kids[3], f.kids[4]}))
            expected.push_back(item);
        f.outline.updateOrderedLists();
        const std::vector<OutlineItem*> listed = f.outline.items();
        ASSERT_EQ(listed, expected);
        for (size_t i = 0; i < listed.size(); ++i)
            EXPECT_EQ(listed[i]->serialNumber(), int(i));
        // Made again from the tree alone, the loose items are left out.
        f.outline.reconstructSerializedItemsIDs();
        EXPECT_EQ(f.outline.items(), std::vector<OutlineItem*>(expected.begin() + loose, expected.end()));
    }
}

// Items registered while the ordered lists wait for the tree (as an opening registers its items
// before linking them) are not noted to be spliced in; the rebuild lists them. Either way the
// list is the tree in walking order without the items taken out or never linked, and items added
// once the lists are fresh are spliced in as before.
TEST(OutlineRegister, ItemsRegisteredWhileListsAreStaleAreListedByTheRebuild)
{
    struct Restored {
        ~Restored() { setPendingNotedWhileListsAreStale(false); }
    } restored;
    std::vector<std::vector<int>> orders;
    for (const bool noted : {true, false}) {
        SCOPED_TRACE(noted ? "noted while stale" : "left to the rebuild");
        setPendingNotedWhileListsAreStale(noted);
        Outline outline;
        std::vector<Ref<OutlineItem>> items;
        for (int i = 0; i < 12; ++i) {
            items.push_back(newItem());
            outline.addItem(items.back().get(), false, false);
        }
        // Linked after registering: 0 on top, 1..4 its children, 5 and 6 under 2, 7 an
        // attribute item of 3; 8 is taken out again, 9 is never linked, 10 is linked then taken
        // out, 11 comes loose on the top level.
        outline.setTopItem(items[0].get());
        items[0]->insertChildItem(items[1].get());
        for (int i = 2; i <= 4; ++i)
            items[size_t(i) - 1]->insertLowerItem(items[size_t(i)].get());
        items[2]->insertChildItem(items[5].get());
        items[5]->insertLowerItem(items[6].get());
        items[3]->insertAttributeItem(items[7].get());
        items[4]->insertLowerItem(items[10].get());
        outline.removeItem(items[8].get(), false, false);
        items[10]->unlinkItem();
        outline.removeItem(items[10].get(), false, false);
        outline.addItem(items[11].get(), false, true);
        outline.removeItem(items[11].get(), false, true);
        outline.addItem(items[11].get(), false, true);

        auto order = [&] {
            std::vector<int> places;
            for (OutlineItem* item : outline.items())
                for (size_t i = 0; i < items.size(); ++i)
                    if (items[i].get() == item)
                        places.push_back(int(i));
            return places;
        };
        std::vector<int> listed = order();
        EXPECT_EQ(listed, (std::vector<int> {11, 0, 1, 2, 5, 6, 3, 7, 4}));
        // Added one by one into fresh lists: spliced in behind the item before it.
        Ref<OutlineItem> late = newItem();
        items.push_back(late);
        items[5]->insertChildItem(late.get());
        outline.addItem(late.get(), true, true);
        const std::vector<int> after = order();
        EXPECT_EQ(after, (std::vector<int> {11, 0, 1, 2, 5, 12, 6, 3, 7, 4}));
        EXPECT_EQ(late->serialNumber(), 5);
        listed.insert(listed.end(), after.begin(), after.end());
        orders.push_back(listed);
    }
    EXPECT_EQ(orders[0], orders[1]);
}

// Chains noted as reordered keeping their layout hold only while nothing else is recorded for the
// layout: every way of recording a change (and a change recorded again for an item already on
// the list) forgets them, and changes await the layout until it notes having read them.
TEST(OutlineRegister, ReorderedChainsAreForgottenByAnyChangeRecordedAfterThem)
{
    const struct {
        const char* name;
        std::function<void(Fixture&)> record;
    } cases[] = {
        {"an item already listed, again", [](Fixture& f) { f.outline.addChangedItems({f.kids[1].get()}); }},
        {"a new item listed", [](Fixture& f) { f.outline.addChangedItems({f.kids[2].get()}); }},
        {"a swap", [](Fixture& f) { f.outline.swapSibling(f.kids[0].get(), f.kids[2].get(), true); }},
        {"an item added", [](Fixture& f) {
             Ref<OutlineItem> item = newItem();
             f.kids[2]->insertLowerItem(item.get());
             f.outline.addItem(item.get(), true, true);
             f.outline.addAddedItems({item.get()});
         }},
        {"an item removed", [](Fixture& f) { f.outline.removeItem(f.kids[2].get(), true, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(3);
        // The fixture's records were cleared: nothing awaits the layout.
        EXPECT_FALSE(f.outline.changesAwaitLayout());
        // The reordering's own records, then the chain noted.
        ASSERT_TRUE(f.outline.swapSibling(f.kids[0].get(), f.kids[1].get(), true));
        EXPECT_TRUE(f.outline.changesAwaitLayout());
        f.outline.noteChainsReorderedKeepingLayout({{f.top.get(), false}});
        ASSERT_TRUE(f.outline.hasChainsReorderedKeepingLayout());
        EXPECT_TRUE(f.outline.keepsLayoutAfterReordering(f.kids[0].get()));
        c.record(f);
        EXPECT_FALSE(f.outline.hasChainsReorderedKeepingLayout());
        EXPECT_FALSE(f.outline.keepsLayoutAfterReordering(f.kids[0].get()));
        EXPECT_TRUE(f.outline.changesAwaitLayout());
        f.outline.noteChangedItemsLaidOut();
        EXPECT_FALSE(f.outline.changesAwaitLayout());
    }
    // Until the layout first reads them, the records of a new register await it.
    Outline fresh;
    EXPECT_TRUE(fresh.changesAwaitLayout());
    fresh.clearChangedItemsList();
    EXPECT_FALSE(fresh.changesAwaitLayout());
}

// The list of items that draw over their families keeps the order a plain list would: an item
// listed again keeps its place, one unlisted and listed again goes last, a removed item leaves;
// random listings and unlistings, read now and then, against a plain list.
TEST(OutlineRegister, FamilyRuleItemsKeepTheOrderOfAPlainList)
{
    Fixture f(8);
    std::vector<OutlineItem*> plain;
    auto note = [&](OutlineItem* item, bool has) {
        f.outline.noteFamilyStylesheetRules(item, has);
        auto found = std::find(plain.begin(), plain.end(), item);
        if (has && found == plain.end())
            plain.push_back(item);
        else if (!has && found != plain.end())
            plain.erase(found);
    };
    OutlineItem* a = f.kids[0].get();
    OutlineItem* b = f.kids[1].get();
    OutlineItem* c = f.kids[2].get();
    note(a, true);
    note(b, true);
    note(c, true);
    note(a, true);
    EXPECT_EQ(f.outline.itemsHaveFamilyStylesheetRules(), (std::vector<OutlineItem*> {a, b, c}));
    // Unlisted and listed again before the list is read: last, and once.
    note(a, false);
    note(a, true);
    note(b, false);
    EXPECT_EQ(f.outline.itemsHaveFamilyStylesheetRules(), (std::vector<OutlineItem*> {c, a}));
    EXPECT_FALSE(f.outline.hasFamilyStylesheetRules(b));
    f.outline.removeItem(c, false, true);
    std::erase(plain, c);
    EXPECT_EQ(f.outline.itemsHaveFamilyStylesheetRules(), (std::vector<OutlineItem*> {a}));

    std::mt19937 random(13);
    for (int step = 0; step < 2000; ++step) {
        OutlineItem* item = f.kids[size_t(3 + random() % 5)].get();
        note(item, random() % 3 != 0);
        if (random() % 7 == 0) {
            ASSERT_EQ(f.outline.itemsHaveFamilyStylesheetRules(), plain) << "at step " << step;
        }
    }
    EXPECT_EQ(f.outline.itemsHaveFamilyStylesheetRules(), plain);
}

// The removed items' pointers, listed when first read after removals, are those listed as each
// item is removed: in order of removal, an item removed again keeping its first place, items
// removed without notice left out, a clear forgetting them, for reads between removals and not.
TEST(OutlineRegister, RemovedIdsListedWhenReadAsWhenRemoved)
{
    struct Restore {
        ~Restore() { Outline::setRemovedIdsListedWhenRead(true); }
    } restore;
    // Each listing as the kids' places and whether each entry is the kid's pointer dictionary.
    auto run = [](bool whenRead) {
        Outline::setRemovedIdsListedWhenRead(whenRead);
        Fixture f(6);
        std::vector<std::string> listings;
        auto note = [&] {
            // Asked before the read, which may be the one that lists them.
            const bool has = f.outline.hasRemovedItems();
            std::string listing;
            f.outline.removedItemsIDs()->forEach([&](const QString& key, const Value& pointer) {
                for (size_t i = 0; i < f.kids.size(); ++i)
                    if (key == QString::number(f.kids[i]->uniqueIdValue())) {
                        const bool same = pointer == Value(f.kids[i]->pointerDictionary());
                        listing += std::to_string(i) + (same ? " " : "? ");
                    }
            });
            listings.push_back(listing + (has ? "listed" : "none"));
        };
        auto remove = [&](size_t i, bool notify = true) {
            f.kids[i]->unlinkItem();
            f.outline.removeItem(f.kids[i].get(), notify, true);
        };
        note();
        remove(3);
        remove(1);
        remove(4);
        note();
        f.top->insertChildItem(f.kids[1].get());
        f.outline.addItem(f.kids[1].get(), true, true);
        remove(1);
        remove(0, false);
        remove(5);
        EXPECT_TRUE(f.outline.hasRemovedItems());
        note();
        note();
        // Removed again and not read before the clear: the clear must forget it too.
        f.top->insertChildItem(f.kids[4].get());
        f.outline.addItem(f.kids[4].get(), true, true);
        remove(4);
        f.outline.clearChangedItemsList();
        EXPECT_FALSE(f.outline.hasRemovedItems());
        remove(2);
        note();
        return listings;
    };
    const std::vector<std::string> expected {"none", "3 1 4 listed", "3 1 4 5 listed", "3 1 4 5 listed", "2 listed"};
    EXPECT_EQ(run(false), expected);
    EXPECT_EQ(run(true), expected);
}

// The ids of items registered with notice enter the modified list when it is next read or
// written, not as each item comes: the list must read the same entries, values and order as
// when each was listed at once, whatever came between (changes of other items, a clear, every
// item marked, entries taken out), read seldom so that many wait together.
TEST(OutlineRegister, IdsListedWhenReadGiveTheListAsListedOnRegistering)
{
    struct Restored {
        ~Restored() { Outline::setAddedIdsListedWhenRead(true); }
    } restored;
    std::vector<QStringList> seenOnRoutes;
    for (const bool whenRead : {true, false}) {
        SCOPED_TRACE(whenRead ? "listed when read" : "listed on registering");
        Outline::setAddedIdsListedWhenRead(whenRead);
        Fixture f(30);
        std::vector<Ref<OutlineItem>> items = f.kids;
        QStringList seen;
        // Ids are drawn at random: each entry is named by its item's place in the making order,
        // and checked to list the item under its own id.
        auto read = [&](int step) {
            std::unordered_map<std::uint64_t, qsizetype> places;
            for (size_t i = 0; i < items.size(); ++i)
                places.emplace(items[i]->uniqueIdValue(), qsizetype(i));
            QStringList entries;
            f.outline.modifiedItems()->forEach([&](const QString& text, const Value& id) {
                const auto place = places.find(id.toUInt64());
                EXPECT_EQ(text, QString::number(id.toUInt64()));
                entries << (place == places.end() ? QStringLiteral("?") : QString::number(place->second));
            });
            seen << QString::number(step) + u':' + entries.join(u',');
        };
        std::mt19937 random(11);
        for (int step = 0; step < 800; ++step) {
            const int what = int(random() % 20);
            OutlineItem* some = items[random() % items.size()].get();
            if (what < 8) {
                // Several at once, as an undo restores a family.
                const int many = what < 2 ? 40 : 1;
                if (what == 0)
                    f.outline.reserveForAddedItems(std::size_t(many));
                for (int i = 0; i < many; ++i) {
                    Ref<OutlineItem> added = newItem();
                    items.back()->insertLowerItem(added.get());
                    f.outline.addItem(added.get(), true, true);
                    items.push_back(added);
                }
            } else if (what < 12) {
                f.outline.addModifiedItem(some);
            } else if (what < 14) {
                some->setObject(Value(QStringLiteral("y%1").arg(step)), KeyValue, FieldText);
            } else if (what < 15) {
                f.outline.modifiedItems()->removeObjectForKey(QString::number(some->uniqueIdValue()));
            } else if (what < 16) {
                f.outline.clearModifiedItemsList();
            } else if (what < 17) {
                f.outline.markAllItemsAsModified();
            } else if (what < 18) {
                read(step);
            }
        }
        read(-1);
        seenOnRoutes.push_back(seen);
    }
    ASSERT_EQ(seenOnRoutes[0].size(), seenOnRoutes[1].size());
    for (qsizetype i = 0; i < seenOnRoutes[0].size(); ++i)
        ASSERT_EQ(seenOnRoutes[0][i].toStdString(), seenOnRoutes[1][i].toStdString()) << "read " << i;
}
