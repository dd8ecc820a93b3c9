// What the register records of the setters, moves and clone operations: the differential save
// writes only the items in the modified list and redrawing looks only at the value-changed list,
// so every item whose stored data changes must be in the first, and every item whose visible value
// changes in the second.
#include "item_chain_support.h"
#include "model/OutlineLifetime.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>
#include <set>

using namespace ziv;
using namespace ziv::test;

namespace {

// The entries that the register counts as visible values.
Ref<Dictionary> visibleValues(const Item& item)
{
    // A value counts as visible in two ways: the five marks listed below, stored under the item's
    // own field, and the KeyValue entry of the other fields. Anything else, such as a stylesheet
    // or a date, is stored data only.
    auto visible = Dictionary::create();
    for (const auto& field : *item.itemRawDictionary()) {
        Ref<Dictionary> entries = field.value.toDictionary();
        if (!entries)
            continue;
        if (field.key == FieldItem) {
            // A missing mark stays missing here and is not read as false, so adding an entry
            // counts as a change even when its value is false. The key joins field and mark, which
            // keeps the marks apart from the field values below.
            for (const QString& key : {KeyBookmark, KeyCheck, KeyInvisible, KeyLock, KeyPageBreak})
                if (entries->containsKey(key))
                    visible->setObject(entries->objectForKey(key), field.key + u'/' + key);
        } else if (field.key != FieldLabel && entries->containsKey(KeyValue)) {
            // The label field does not get here, so a new label is a stored change but not a shown
            // one.
            visible->setObject(entries->objectForKey(KeyValue), field.key);
        }
    }
    return visible;
}

// The state of all items at one moment, keyed by their addresses. An item created later has no
// entry, and the comparison uses that to recognize new items.
struct Snapshot {
    explicit Snapshot(Outline& outline)
    {
        for (OutlineItem* item : outline.items()) {
            // Copied deeply, since the setters may change the item's dictionaries in place and the
            // old state would then change along with them.
            stored[item] = Value(item->itemRawDictionary()).deepCopy();
            visible[item] = Value(visibleValues(*item));
        }
    }
    std::map<OutlineItem*, Value> stored;
    std::map<OutlineItem*, Value> visible;
};

// root > (a, b > b1, c, d); a and c form a clone group, d stands alone.
ItemTree groupTree()
{
    ItemTree tree;
    // A parent has to be listed before its children: "b1" can only be placed once "b" exists.
    for (auto [parent, name] : std::vector<std::pair<std::string, std::string>> {
             {"root", "a"}, {"root", "b"}, {"b", "b1"}, {"root", "c"}, {"root", "d"}})
        tree.child(parent, name);
    tree["a"]->registerNewCloneToClones(tree["c"]);
    tree.outline->reconstructSerializedItemsIDs();
    return tree;
}

// Turns a set into text so that a failure shows which items are concerned. Only items listed in
// byName can be named, and an empty set gives an empty string.
std::string namesOf(const ItemTree& tree, const std::set<OutlineItem*>& items)
{
    std::string names;
    for (const auto& [name, item] : tree.byName)
        if (items.count(item))
            names += (names.empty() ? "" : " ") + name;
    return names;
}

} // namespace

TEST(ChangeRecords, EveryChangedItemIsReportedModifiedAndEveryShownChangeValueChanged)
{
    struct Case {
        const char* name;
        std::function<void(ItemTree&)> change;
    };
    // Some cases first build a special state and then clear both lists again. The snapshot is
    // older than that preparation, so whatever the preparation changed and the last step did not
    // undo must be recorded by the last step itself.
    const Case cases[] = {
        {"check shared by the group", [](ItemTree& t) { t["a"]->setChecked(true); }},
        {"lock of a member", [](ItemTree& t) { t["c"]->setLock(true); }},
        {"modification date of a member",
            [](ItemTree& t) { t["a"]->setModifiedDate(QDateTime::fromSecsSinceEpoch(1700000000)); }},
        {"field stylesheet shared by the group",
            [](ItemTree& t) {
                t["a"]->setFieldStylesheet(
                    Array::create({Dictionary::create({{QStringLiteral("format"), "font-size"}})}),
                    FieldText);
            }},
        {"checkbox", [](ItemTree& t) { t["b"]->setHasCheckbox(true); }},
        {"new member joins a group", [](ItemTree& t) { t["a"]->registerNewCloneToClones(t["d"]); }},
        {"member registered with an existing list", [](ItemTree& t) { t["a"]->registerClone(t["d"]); }},
        {"member leaves a group of three",
            [](ItemTree& t) {
                t["a"]->registerNewCloneToClones(t["d"]);
                t.outline->clearModifiedItemsList();
                t.outline->clearValueChangedItemsList();
                // Each member that d lists removes d from its own list. With a and c this starts
                // from a group of three, so a pair remains afterwards.
                for (CloneItem* member : t["d"]->cloneItems())
                    member->unregisterClone(t["d"]);
            }},
        {"unclone a member", [](ItemTree& t) { t["c"]->recursiveUnlinkAndFlushClonesWithItem(t["c"]); }},
        {"unlink a member", [](ItemTree& t) { t["c"]->recursiveUnlinkClonesWithItem(t["c"]); }},
        {"reconcile a group whose list names only itself",
            [](ItemTree& t) {
                // Leaves d with a clone list that contains nobody but d, a group without partners
                // that the reconciliation has to deal with.
                t["d"]->registerClone(t["d"]);
                t.outline->clearModifiedItemsList();
                t.outline->clearValueChangedItemsList();
                t["d"]->reconstructCloneDatabeseWithLinks();
            }},
        {"reconcile a member whose partner lost it",
            [](ItemTree& t) {
                // Makes the link one-sided: c no longer lists a, while a still lists c. The
                // reconciliation then starts from a, the side that still knows the other.
                t["c"]->removeCloneWithPointer(t["a"]->pointerDictionary());
                t.outline->clearModifiedItemsList();
                t.outline->clearValueChangedItemsList();
                t["a"]->reconstructCloneDatabeseWithLinks(true, t["a"]);
            }},
        {"paste as a clone",
            [](ItemTree& t) {
                // The pasted item points to a as its original, and the next calls turn it into a
                // clone. It is missing from the snapshot, so this case judges what happens to the
                // older items, such as the members of the group it joins.
                AttributedItem* copy = t.child(
                    "d", "p", Dictionary::create({{KeyCloneOriginalItem, t["a"]->pointerDictionary()}}));
                t.outline->addModifiedItem(copy); // the paste registers it with notify
                t["d"]->recursiveMakeCloneWithLevelFromItem(t["d"]);
                t["d"]->reconstructCloneDatabeseWithLinks(true, t["d"]);
            }},
        {"move under another item", [](ItemTree& t) { t.outline->moveItemAsChildOf(t["d"], t["b1"], true); }},
        {"move before the first child",
            [](ItemTree& t) { t.outline->moveItemAsUpperOf(t["d"], t["a"], true); }},
        {"move out of a family", [](ItemTree& t) { t.outline->moveItemAsLowerOf(t["b1"], t["c"], true); }},
        {"move as attribute", [](ItemTree& t) { t.outline->moveItemAsAttributeOf(t["d"], t["a"], true); }},
        {"swap siblings", [](ItemTree& t) { t.outline->swapSibling(t["a"], t["c"], true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemTree tree = groupTree();
        Outline& outline = *tree.outline;
        // Building the tree and its group may itself leave entries. They must be gone before the
        // change, or they would hide a change that is not recorded.
        outline.clearModifiedItemsList();
        outline.clearValueChangedItemsList();
        const Snapshot before(outline);
        c.change(tree);

        std::set<OutlineItem*> stored, shown, modified, valueChanged;
        for (OutlineItem* item : outline.items()) {
            if (!before.stored.count(item))
                continue; // new items are recorded by their registration
            if (!(Value(item->itemRawDictionary()) == before.stored.at(item)))
                stored.insert(item);
            if (!(Value(visibleValues(*item)) == before.visible.at(item)))
                shown.insert(item);
            // The modified list is a dictionary keyed by the id in decimal, while the
            // value-changed list further down contains the items themselves.
            if (outline.modifiedItems()->containsKey(QString::number(item->uniqueIdValue())))
                modified.insert(item);
        }
        for (OutlineItem* item : outline.valueChangedItems())
            valueChanged.insert(item);
        // Without this a case whose change has no effect would pass, as there would be nothing to
        // report.
        EXPECT_FALSE(stored.empty()) << "the case changes nothing";
        std::set<OutlineItem*> unreported, unshown;
        // Only one direction is checked: if a and c changed and just a is listed, c remains and
        // the test fails, but a listed item that did not change is accepted. The algorithm needs
        // sorted input, which the two sets give in the same order.
        std::set_difference(stored.begin(), stored.end(), modified.begin(), modified.end(),
            std::inserter(unreported, unreported.end()));
        std::set_difference(shown.begin(), shown.end(), valueChanged.begin(), valueChanged.end(),
            std::inserter(unshown, unshown.end()));
        EXPECT_EQ(namesOf(tree, unreported), "") << "changed but not in the modified list";
        EXPECT_EQ(namesOf(tree, unshown), "") << "shown value changed but not in the value-changed list";
    }
}

// The window measures every item's label at opening with recording paused: those stores are no
// edit, and recording resumes for the edits after.
TEST(ChangeRecords, StoresWhileRecordingIsPausedAreNotModifications)
{
    ItemTree tree = groupTree();
    Outline& outline = *tree.outline;
    outline.clearModifiedItemsList();
    {
        // Recording is paused for as long as this object lives, so the braces around it set the
        // extent of the pause.
        const ModificationRecordingPause measuringOnly;
        tree["b"]->setLock(true);
        tree["c"]->updateLabelingWithNumber(0, QString());
        EXPECT_FALSE(isRecordingModifiedItems());
    }
    // Checked after the pause has ended: the stores made during it are not kept back and entered
    // later.
    EXPECT_EQ(outline.modifiedItems()->count(), 0);
    tree["d"]->setLock(true);
    EXPECT_TRUE(outline.modifiedItems()->containsKey(QString::number(tree["d"]->uniqueIdValue())));
}

// The register notes each item once however many values a command stores into it, and notes it
// again after its entry went by any other route: a clear, a removal, or the list put back whole
// as saving and exporting do.
TEST(ChangeRecords, AnItemIsNotedModifiedAgainAfterItsEntryWentByAnyRoute)
{
    struct Case {
        const char* name;
        // Whether d, changed by the same commands, is still listed after the drop. Only the full
        // clear takes it out too.
        bool othersKept;
        std::function<void(Outline&, const QString&)> drop;
    };
    const Case cases[] = {
        {"cleared", false, [](Outline& o, const QString&) { o.clearModifiedItemsList(); }},
        {"its entry removed", true,
            [](Outline& o, const QString& key) { o.modifiedItems()->removeObjectForKey(key); }},
        {"the list put back without it", true,
            [](Outline& o, const QString& key) {
                // The copy has to be made before the list is emptied, or there would be nothing
                // left to put back.
                const Ref<Dictionary> kept = o.modifiedItems()->mutableCopy();
                kept->removeObjectForKey(key);
                o.modifiedItems()->removeAllObjects();
                o.modifiedItems()->addEntriesFromDictionary(*kept);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemTree tree = groupTree();
        Outline& outline = *tree.outline;
        outline.clearModifiedItemsList();
        AttributedItem* b = tree["b"];
        const QString key = QString::number(b->uniqueIdValue());
        // Two stores into the same item before the drop, so it has already been noted when its
        // entry goes. A register that merely remembered "already noted" would miss the store after
        // the drop.
        b->setLock(true);
        b->setHasCheckbox(true);
        tree["d"]->setLock(true);
        EXPECT_TRUE(outline.modifiedItems()->containsKey(key));
        c.drop(outline, key);
        EXPECT_FALSE(outline.modifiedItems()->containsKey(key));
        // The lock was set to true above, so this store really changes the value.
        b->setLock(false);
        EXPECT_TRUE(outline.modifiedItems()->containsKey(key));
        EXPECT_EQ(outline.modifiedItems()->containsKey(QString::number(tree["d"]->uniqueIdValue())), c.othersKept);
    }
}

// An item registered with notice is listed as modified under its id written out in decimal,
// whatever the id's length: one digit, a power of ten, past 32 bits, the largest there is.
TEST(ChangeRecords, ItemsRegisteredWithNoticeAreListedUnderTheirIdsInDecimal)
{
    ItemTree tree;
    Outline& outline = *tree.outline;
    outline.clearModifiedItemsList();
    // 9223372036854775808 is the first id that no longer fits a signed 64-bit number and would
    // come out negative there. 10000000000000000000 is a power of ten with twenty digits, the
    // greatest length an id can have.
    const std::uint64_t ids[] = {1, 7, 10, 99, 100, 4096, 123456789, 4294967296ULL, 9223372036854775808ULL,
        18446744073709551615ULL, 10000000000000000000ULL};
    for (const std::uint64_t id : ids) {
        AttributedItem* item = tree.make("listed " + std::to_string(id),
            Dictionary::create({{FieldItem, Value(Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}}))}}));
        // The id is handed in with the stored fields; this makes sure the item took it over and
        // did not get another.
        ASSERT_EQ(item->uniqueIdValue(), id);
        // The first item becomes the root's child and each later one follows the last, so every
        // item has its place in the tree before it is registered.
        if (OutlineItem* last = tree.root->bottomChild())
            last->insertLowerItem(item);
        else
            tree.root->insertChildItem(item);
        outline.addItem(item, true, true);
        EXPECT_TRUE(outline.modifiedItems()->containsKey(QString::number(id))) << id;
    }
    // Eleven ids must give eleven entries: no two share a key, and nothing else was listed, such
    // as the root or the neighbour an item was placed behind.
    EXPECT_EQ(outline.modifiedItems()->count(), qsizetype(std::size(ids)));
}
