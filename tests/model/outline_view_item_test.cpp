// The item class documents make: its cells, bookmarks, the link refresh before measuring and
// drawing, and the walks bounded by a stop item.
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/OutlineViewItem.h"

#include <gtest/gtest.h>

#include <set>

using namespace ziv;

namespace {

struct Owner : OutlineViewItemOwner {
    Document document;
    int mode = 0;
    int bookmarksAdded = 0;
    int bookmarksRemoved = 0;
    int connectionChecks = 0;
    std::vector<double> rates;
    int viewMode() override { return mode; }
    Outline* outline() override { return &document.outline(); }
    void addToBookmarksListWith(OutlineItem*) override { ++bookmarksAdded; }
    void removeFromBookmarksListWith(OutlineItem*) override { ++bookmarksRemoved; }
    // Called when an item refreshes its links, so the count tells how many refreshes ran.
    // Returning false reports that nothing was removed.
    bool removeInvalidConnectionsFromTextsOfItem(OutlineItem*) override
    {
        ++connectionChecks;
        return false;
    }
    void setProgressionRate(double rate) override { rates.push_back(rate); }
};

// The mode, labelled and item fields have no initial value, so a factory must set all three before
// the cell is used. The labelled list belongs to the test and is shared by its cells.
struct CountingCell : ItemCell {
    int mode;
    std::vector<int>* labelled;
    OutlineViewItem* item;
    int draws = 0;
    int prepared = 0;
    void prepareMadeOnDemand() override { ++prepared; }
    // Noting the serial number before passing the call on leaves the visited items in visiting
    // order.
    void updateLabelSizeWithNumber(int number, const QString& prefix) override
    {
        labelled->push_back(item->serialNumber());
        item->updateLabelingWithNumber(number, prefix);
    }
    void drawField(const QString&, const QRectF&, bool) override { ++draws; }
};

// A top item with `count` children, each registered.
std::vector<OutlineViewItem*> tree(Owner& owner, int count)
{
    Outline& outline = owner.document.outline();
    Ref<OutlineViewItem> top = OutlineViewItem::initWithDocument(&owner);
    outline.addItem(top.get(), false, true);
    outline.setTopItem(top.get());
    std::vector<OutlineViewItem*> items {top.get()};
    // The first child goes under the top item and each later one below its predecessor, so the
    // children are siblings in creation order: items[1] is the first and items[count] the last.
    OutlineItem* last = nullptr;
    for (int i = 0; i < count; ++i) {
        Ref<OutlineViewItem> item = OutlineViewItem::initWithDocument(&owner);
        if (last)
            last->insertLowerItem(item.get());
        else
            top->insertChildItem(item.get());
        outline.addItem(item.get(), false, true);
        last = item.get();
        items.push_back(item.get());
    }
    // Run once all items are linked, since the tests identify items by serial number.
    outline.reconstructSerializedItemsIDs();
    return items;
}

// The factory is shared by all items, and a test's lambda captures its locals by reference.
// Clearing it on leaving the scope keeps later tests from calling into dead variables. It resets
// to null rather than to an earlier factory, so scopes must not be nested.
struct FactoryScope {
    explicit FactoryScope(OutlineViewItem::CellFactory factory)
    {
        OutlineViewItem::cellFactory() = std::move(factory);
    }
    ~FactoryScope() { OutlineViewItem::cellFactory() = nullptr; }
};

} // namespace

TEST(OutlineViewItem, IsMadeWithDatesItsLinksToCheckAndACellPerViewModeOnDemand)
{
    Owner owner;
    std::vector<int> labelled;
    FactoryScope cells([&](OutlineViewItemOwner*, OutlineViewItem* item, int mode) {
        auto cell = std::make_unique<CountingCell>();
        cell->mode = mode;
        cell->labelled = &labelled;
        cell->item = item;
        return cell;
    });
    Ref<OutlineViewItem> item = OutlineViewItem::initWithDocument(&owner);
    EXPECT_EQ(item->className(), QStringLiteral("OutlineViewItem"));
    EXPECT_EQ(item->document(), &owner);
    EXPECT_EQ(item->outline(), &owner.document.outline());
    EXPECT_FALSE(item->objectForKeyDirectly(KeyValue, ColumnCreationDate).isNil());
    EXPECT_FALSE(item->objectForKeyDirectly(KeyValue, ColumnModificationDate).isNil());
    EXPECT_TRUE(item->needUpdatingLinks());
    EXPECT_FALSE(item->viewCell(0) || item->viewCell(1)) << "no cell before one is needed";
    item->setHasCheckbox(true);
    item->updateStylesheetArrayCacheWithColumns(&owner.document.columns());
    EXPECT_FALSE(item->viewCell(0)) << "what a cell reads from its item makes none";
    ASSERT_TRUE(item->ensureViewCell(0) && item->ensureViewCell(1));
    EXPECT_EQ(item->ensureViewCell(1), item->viewCell(1)) << "made once";
    EXPECT_EQ(static_cast<CountingCell*>(item->viewCell(1))->mode, 1);
    // Still 1 after two ensureViewCell(1) calls: preparation belongs to making the cell.
    EXPECT_EQ(static_cast<CountingCell*>(item->viewCell(1))->prepared, 1);

    owner.mode = 1;
    item->drawField(FieldText, {}, false);
    EXPECT_EQ(static_cast<CountingCell*>(item->viewCell(1))->draws, 1)
        << "forwarded to the current mode's cell";
    EXPECT_EQ(owner.connectionChecks, 1) << "the first drawing refreshes the links";
    item->drawField(FieldText, {}, false);
    // Measuring would refresh the links too, but the drawing before it has already cleared the
    // flag.
    item->sizeOfField(FieldText, 100, Value());
    EXPECT_EQ(owner.connectionChecks, 1) << "only once";
    item->setNeedUpdatingLinks(true);
    item->setIsUpdatingLinks(true); // a refresh in progress: the drawing does not wait for it
    item->drawField(FieldText, {}, false);
    EXPECT_EQ(owner.connectionChecks, 1);
    // The skipped refresh stays pending for a later drawing.
    EXPECT_TRUE(item->needUpdatingLinks());
}

TEST(OutlineViewItem, SettingTheBookmarkItAlreadyHasTouchesNothing)
{
    Owner owner;
    auto items = tree(owner, 1);
    OutlineViewItem* item = items[1];
    // Building the tree marks items as modified, so the list is emptied to show only what
    // setBookmark adds.
    owner.document.outline().clearModifiedItemsList();
    item->setBookmark(false);
    EXPECT_EQ(owner.bookmarksAdded + owner.bookmarksRemoved, 0);
    EXPECT_TRUE(owner.document.outline().modifiedItems()->isEmpty());
    item->setBookmark(true);
    item->setBookmark(true);
    EXPECT_EQ(owner.bookmarksAdded, 1);
    EXPECT_TRUE(item->boolForKey(KeyBookmark, FieldItem));
    item->setBookmark(false);
    EXPECT_EQ(owner.bookmarksRemoved, 1);
}

TEST(OutlineViewItem, StylesheetApplicationReportsProgressOnlyForLargeOutlines)
{
    for (const int count : {98, 249}) { // plus the top item: 99 and 250
        Owner owner;
        auto items = tree(owner, count);
        items[0]->recursiveApplyStylesheetArrayWitItem(items[0], &owner.document.columns());
        // With 99 items the integer step below would be 99 / 100 = 0 and the loop would never end,
        // so the small case leaves here.
        if (count + 1 < 100) {
            EXPECT_TRUE(owner.rates.empty());
            continue;
        }
        std::set<int> expected;
        // For 250 items the step is 250 / 100 = 2, giving serials 0, 2, 4 up to 248.
        for (int serial = 0; serial < count + 1; serial += (count + 1) / 100)
            expected.insert(serial);
        std::set<int> seen;
        for (double rate : owner.rates)
            seen.insert(int(std::lround(rate * (count + 1))));
        EXPECT_EQ(seen, expected);
    }
}

TEST(OutlineViewItem, AStopItemBoundsTheLabelWalk)
{
    Owner owner;
    std::vector<int> labelled;
    FactoryScope cells([&](OutlineViewItemOwner*, OutlineViewItem* item, int mode) {
        auto cell = std::make_unique<CountingCell>();
        cell->mode = mode;
        cell->labelled = &labelled;
        cell->item = item;
        return cell;
    });
    auto items = tree(owner, 4);
    // Visits are recorded by the cells, so each item needs one before the walk.
    for (OutlineViewItem* item : items)
        item->ensureViewCell(0);
    // Start and stop are the same item, the second of four children, so items[3] and items[4]
    // would show up if the walk ran on.
    items[2]->recursiveUpdateLabelSizeWithNumber(0, QString(), items[2], true);
    EXPECT_EQ(labelled, (std::vector<int> {items[2]->serialNumber()}))
        << "its lower siblings are not visited";
    labelled.clear();
    items[0]->recursiveUpdateLabelSizeWithNumber(0, QString(), items[0], true);
    EXPECT_EQ(labelled.size(), 5u) << "from the root: the whole outline";
}
