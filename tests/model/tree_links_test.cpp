// Link primitives, guarded setters, walks with a stop item, serial and child numbers, outline
// nodes and pointer dictionaries.
#include "model_test_support.h"

#include "model/OutlineViewItem.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// top
//   a
//     a1 (attribute of a)
//     a2 (attribute of a)
//     c1
//       d1
//     c2
//   b
class SmallTree : public ::testing::Test {
protected:
    // The register gets all the items first and the links are made afterwards, from the top down.
    // Each insert call is made on an item that already has its own place in the tree, so the new
    // item can take its position from that neighbour.
    void SetUp() override
    {
        // The loop runs over pointers to the Ref members, because it has to assign a new item to
        // each of them and not to a copy.
        for (auto* slot : {&top, &a, &a1, &a2, &c1, &d1, &c2, &b}) {
            *slot = newItem();
            outline.addItem(slot->get(), false, false);
        }
        outline.setTopItem(top.get());
        top->insertChildItem(a.get());
        // Inserting b as the lower item of a makes it the next sibling, so it becomes the second
        // child of top without top being named.
        a->insertLowerItem(b.get());
        a->insertChildItem(c1.get());
        c1->insertLowerItem(c2.get());
        c1->insertChildItem(d1.get());
        a->insertAttributeItem(a1.get());
        // Because a1 is an attribute item, its new lower sibling joins the attribute chain of a
        // and not the child chain that starts with c1.
        a1->insertLowerItem(a2.get());
        // The item list and the level table are rebuilt after the last link, so that both cover
        // the finished tree of eight items.
        outline.reconstructSerializedItemsIDs();
        outline.updateLevelTable();
    }
    // The stop item sets how far the walk goes along the sibling chain. Passing from itself limits
    // the result to its own family, a later sibling extends it through that sibling, and nullptr
    // runs to the end of the chain.
    std::vector<OutlineItem*> collect(OutlineItem* from, OutlineItem* stop, bool attributes = true)
    {
        std::vector<OutlineItem*> result;
        if (attributes)
            from->recursiveCollectFamilyIDsInArray(result, stop);
        else
            from->recursiveCollectFamilyIDsInArrayWithoutAttributes(result, stop);
        return result;
    }
    // Declared before the items, so it is destroyed after them: members go in reverse order, and
    // the references held here are released while the outline still exists.
    Outline outline;
    Ref<OutlineItem> top, a, a1, a2, c1, d1, c2, b;
};

} // namespace

TEST_F(SmallTree, IsValidAndOrderedItemThenAttributesThenChildren)
{
    EXPECT_EQ(validateTree(outline), "");
    // Depth first, with the attributes of an item ahead of its children: a is followed by a1 and
    // a2, then by c1 with its child d1, then by c2, and b comes last at index 7.
    const std::vector<OutlineItem*> expected {
        top.get(), a.get(), a1.get(), a2.get(), c1.get(), d1.get(), c2.get(), b.get()};
    EXPECT_EQ(outline.items(), expected);
    // Attribute items do not go one level deeper. Here a and a1 share level 1, while the child c1
    // is at 2 and d1 at 3.
    EXPECT_EQ(a1->indentLevel(), a->indentLevel());
    EXPECT_EQ(d1->indentLevel(), 3);
    // The outline counts levels, so the levels 0 to 3 give 4. The walk by recursiveGetMaxLevel()
    // in the next test reports the deepest level itself, which is 3.
    EXPECT_EQ(outline.maxLevel(), 4u);
}

TEST_F(SmallTree, WalksStopAtTheStopItem)
{
    using V = std::vector<OutlineItem*>;
    // With a as its own stop item the walk takes the whole family below a but does not go on to
    // its lower sibling b.
    EXPECT_EQ(collect(a.get(), a.get()), (V {a.get(), a1.get(), a2.get(), c1.get(), d1.get(), c2.get()}));
    EXPECT_EQ(collect(c1.get(), c1.get()), (V {c1.get(), d1.get()}));
    // A stop item further along the chain takes in the siblings up to it.
    EXPECT_EQ(collect(c1.get(), c2.get()), (V {c1.get(), d1.get(), c2.get()}));
    // Seven are the six items in the family of a, plus b, the stop item itself, which is included.
    EXPECT_EQ(collect(a.get(), b.get()).size(), 7u);
    // No stop item: to the end of the chain.
    EXPECT_EQ(collect(a.get(), nullptr).size(), 7u);
    EXPECT_EQ(collect(a.get(), a.get(), false), (V {a.get(), c1.get(), d1.get(), c2.get()}));

    std::vector<OutlineItem*> ranged;
    // The range selects levels and its end is inclusive: location 1 with length 1 takes levels 1
    // and 2. That leaves out top at level 0 and d1 at level 3, and with false the attribute items
    // a1 and a2 are passed over.
    top->recursiveCollectFamilyIDsInArray(ranged, MakeRange(1, 1), false, top.get());
    EXPECT_EQ(ranged, (V {a.get(), c1.get(), c2.get(), b.get()}));
    ranged.clear();
    // With true the walk collects attribute items instead of ordinary ones. Length 0 still covers
    // level 1, so a1 and a2 are found while a and b on the same level are not.
    top->recursiveCollectFamilyIDsInArray(ranged, MakeRange(1, 0), true, top.get());
    EXPECT_EQ(ranged, (V {a1.get(), a2.get()}));

    int maxLevel = 0;
    a->recursiveGetMaxLevel(maxLevel, a.get());
    EXPECT_EQ(maxLevel, 3);
}

TEST_F(SmallTree, SerialAndChildNumbersFollowChanges)
{
    // Serial numbers are zero-based positions in the serialized order, attributes included: top is
    // 0 and b, the eighth item, is 7.
    EXPECT_EQ(b->serialNumber(), 7);
    // Child numbers count siblings from 0 and ignore attribute items, so c2 is 1 after c1 although
    // a also owns a1 and a2.
    EXPECT_EQ(c2->childNo(), 1);
    EXPECT_EQ(b->childNo(), 1);
    // The move puts b in front of a, and the new order starts top, b, a. The numbers below are
    // read without a rebuild call in the test, so the move itself has to leave them current.
    ASSERT_TRUE(outline.moveItemAsUpperOf(b.get(), a.get(), true));
    EXPECT_EQ(b->serialNumber(), 1);
    EXPECT_EQ(a->serialNumber(), 2);
    EXPECT_EQ(b->childNo(), 0);
    EXPECT_EQ(a->childNo(), 1);
    EXPECT_EQ(b->compareSerialNumber(a.get()), -1);
    // The comparison gives the sign of receiver against argument: c1 at level 2 against b at level
    // 1 is 1, just as serial number 1 against 2 gave -1 above.
    EXPECT_EQ(c1->compareIndentLevel(b.get()), 1);
    EXPECT_EQ(validateTree(outline), "");

    // This item knows the outline but was not added to it. Its serial number 0 is the same as that
    // of top, so a 0 alone does not prove that an item is the first one.
    Ref<OutlineItem> loose = newItem();
    loose->setOutline(&outline);
    EXPECT_EQ(loose->serialNumber(), 0);
}

TEST_F(SmallTree, FamilyTests)
{
    EXPECT_TRUE(d1->isDescendantOf(a.get()));
    EXPECT_FALSE(a->isDescendantOf(d1.get()));
    // The roles are swapped compared with isDescendantOf(): here the receiver is the ancestor and
    // the argument the item below it.
    EXPECT_TRUE(a->isFamilyOf(d1.get()));
    EXPECT_FALSE(c1->isFamilyOf(b.get()));
    EXPECT_FALSE(a1->isFamilyOf(a.get())); // an attribute item has its owner's level
    EXPECT_TRUE(c1->isInSameFamilyOf(c1.get()));
    EXPECT_TRUE(c1->isUnderSameRootOf(c2.get()));
    EXPECT_TRUE(a1->isUnderSameRootOf(a2.get()));
    // Having the same root means having the same direct parent. Both c1 and b are below top, but
    // c1 hangs from a, so the answer is false, whereas rootItem() climbs all the way up.
    EXPECT_FALSE(c1->isUnderSameRootOf(b.get()));
    EXPECT_EQ(d1->rootItem(), top.get());
}

TEST_F(SmallTree, UnlinkKeepsChainsAndBottomLinks)
{
    // Removing the last child has to move the bottom link back to the sibling before it and end
    // the chain there.
    c2->unlinkItem();
    EXPECT_EQ(a->bottomChild(), c1.get());
    EXPECT_EQ(c1->lower(), nullptr);
    a2->unlinkItem();
    EXPECT_EQ(a->bottomAttribute(), a1.get());
    // With a2 already gone this is the only attribute item left, so the first and the last link of
    // the owner must both become null.
    a1->unlinkItem();
    EXPECT_EQ(a->attribute(), nullptr);
    EXPECT_EQ(a->bottomAttribute(), nullptr);
    d1->unlinkItem();
    EXPECT_EQ(c1->child(), nullptr);
    EXPECT_EQ(c1->bottomChild(), nullptr);
    // The parent is also stored as an ID value on the item, and unlinking has to clear that copy
    // along with the pointer.
    EXPECT_TRUE(d1->objectForKeyDirectly(KeyParentID, FieldItem).isNil());
}

// Attribute chains are edited at every place (before the first, after the last, in the middle,
// the only one) on an owner that also holds displayed links, and after each edit the owner's
// first, last and owner links must match a plain list kept beside them. Freeing an attribute
// item or the owner must leave no link to the freed item.
TEST(TreeLinks, AttributeChainsFollowEveryEditAndFreeing)
{
    // Held by pointer so that the test can destroy the outline at a chosen moment, while attribute
    // items in kept are still alive and can be inspected.
    auto outline = std::make_unique<Outline>();
    Ref<OutlineItem> top = newItem(), owner = newItem(), plain = newItem();
    outline->addItem(top.get(), false, false);
    outline->setTopItem(top.get());
    for (OutlineItem* item : {owner.get(), plain.get()}) {
        outline->addItem(item, false, false);
        // The first pass finds no bottom child and makes owner the first child of top; the second
        // puts plain below it.
        if (OutlineItem* last = top->bottomChild())
            last->insertLowerItem(item);
        else
            top->insertChildItem(item);
    }
    owner->setChildDisplayed(plain.get()); // rare members made before any attribute link
    // Attribute items are left out of the register, so that those unlinked stay outside the tree.
    std::vector<Ref<OutlineItem>> kept;
    std::vector<OutlineItem*> chain; // the independent model of the owner's attribute chain
    // The chain stores plain pointers, so the reference in kept is what keeps an item alive, even
    // after it is unlinked. Growing the vector moves the references and not the items, so pointers
    // returned earlier stay valid.
    auto fresh = [&] {
        kept.push_back(newItem());
        return kept.back().get();
    };
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(owner->attribute(), chain.empty() ? nullptr : chain.front());
        EXPECT_EQ(owner->bottomAttribute(), chain.empty() ? nullptr : chain.back());
        for (size_t i = 0; i < chain.size(); ++i) {
            // The owner link is seen in two ways: attributeParent() names the owner for the first
            // item of the chain and gives null for the rest, while attributeParentStored() names
            // it for every item.
            EXPECT_EQ(chain[i]->attributeParent(), i == 0 ? owner.get() : nullptr) << i;
            EXPECT_EQ(chain[i]->attributeParentStored(), owner.get()) << i;
            EXPECT_EQ(chain[i]->upper(), i == 0 ? nullptr : chain[i - 1]) << i;
            EXPECT_EQ(chain[i]->lower(), i + 1 == chain.size() ? nullptr : chain[i + 1]) << i;
        }
        // The item plain takes part in no edit. It must stay free of attribute links, and the
        // displayed link from owner to it must survive all the changes.
        EXPECT_EQ(plain->attribute(), nullptr);
        EXPECT_EQ(plain->bottomAttribute(), nullptr);
        EXPECT_EQ(plain->attributeParent(), nullptr);
        EXPECT_EQ(owner->childDisplayed(), plain.get());
        // Unlinked, they belong to no outline that would clear their links: naming the owner,
        // they would read it when freed after it.
        for (const Ref<OutlineItem>& item : kept)
            if (std::find(chain.begin(), chain.end(), item.get()) == chain.end()) {
                EXPECT_EQ(item->attributeParentStored(), nullptr);
                EXPECT_EQ(item->upperDisplayed(), nullptr);
                EXPECT_EQ(item->lowerDisplayed(), nullptr);
            }
        // The edits work on the links, so the item list and the levels are rebuilt before the tree
        // is validated.
        outline->reconstructSerializedItemsIDs();
        outline->updateLevelTable();
        EXPECT_EQ(validateTree(*outline), "");
    };
    check("no attribute items");
    struct Edit {
        const char* name;
        std::function<void()> apply;
    };
    // The edits build on each other and must run in this order. The chain length goes 1, 2, 3, 4,
    // 5 with the insertions, then 4, 3, 2, 1, 0 with the unlinking, then 1 and 2. Entries that use
    // chain[1] rely on the length reached before them.
    const Edit edits[] = {
        {"the first by the owner", [&] { chain.insert(chain.begin(), fresh()); owner->insertAttributeItem(chain.front()); }},
        {"before the first by the owner", [&] { chain.insert(chain.begin(), fresh()); owner->insertAttributeItem(chain.front()); }},
        {"before the first by the first", [&] { OutlineItem* a = fresh(); chain.front()->insertUpperItem(a); chain.insert(chain.begin(), a); }},
        {"after the last", [&] { OutlineItem* a = fresh(); chain.back()->insertLowerItem(a); chain.push_back(a); }},
        {"in the middle", [&] { OutlineItem* a = fresh(); chain[1]->insertLowerItem(a); chain.insert(chain.begin() + 2, a); }},
        {"unlinking the first", [&] { chain.front()->unlinkItem(); chain.erase(chain.begin()); }},
        {"unlinking the last", [&] { chain.back()->unlinkItem(); chain.pop_back(); }},
        {"unlinking a middle one", [&] { chain[1]->unlinkItem(); chain.erase(chain.begin() + 1); }},
        {"unlinking the first of two", [&] { chain.front()->unlinkItem(); chain.erase(chain.begin()); }},
        {"unlinking the only one", [&] { chain.front()->unlinkItem(); chain.clear(); }},
        {"a new first after emptying", [&] { chain.push_back(fresh()); owner->insertAttributeItem(chain.front()); }},
        {"a second before it", [&] { OutlineItem* a = fresh(); chain.front()->insertUpperItem(a); chain.insert(chain.begin(), a); }},
    };
    for (const Edit& edit : edits) {
        edit.apply();
        check(edit.name);
    }
    // The last attribute item freed while linked: nothing points at it any more.
    ASSERT_EQ(chain.size(), 2u);
    // Fetched before the last item is freed. After that the chain still holds the address of the
    // freed item at its back, so nothing may be read through chain.back().
    OutlineItem* first = chain.front();
    std::erase_if(kept, [&](const Ref<OutlineItem>& item) { return item.get() == chain.back(); });
    EXPECT_EQ(first->lower(), nullptr);
    // Freeing a linked item clears the bottom link instead of moving it to the item before, as
    // unlinkItem() would. The first link still leads to the remaining attribute item.
    EXPECT_EQ(owner->bottomAttribute(), nullptr);
    EXPECT_EQ(owner->attribute(), first);
    // The owner freed: its remaining attribute item keeps no link to it.
    outline->removeItem(owner.get(), false, false);
    owner = nullptr;
    outline.reset(); // the register's hold on the removed owner goes with it
    // The remaining item is still held by kept, so it can be read here after both its owner and
    // the outline are gone.
    EXPECT_EQ(first->attributeParent(), nullptr);
    EXPECT_EQ(first->attributeParentStored(), nullptr);
}

// An item of the richest class fits the allocator's 256-byte class: a million of them are most
// of an opened outline's memory, and one more word moves them to the 288-byte class.
static_assert(sizeof(OutlineViewItem) <= 256);

TEST(TreeLinks, InsertingChildrenMovesTheParentMirror)
{
    Outline outline;
    Ref<OutlineItem> top = newItem(), first = newItem(), second = newItem();
    outline.setTopItem(top.get());
    top->insertChildItem(first.get());
    EXPECT_EQ(top->child(), first.get());
    EXPECT_EQ(top->bottomChild(), first.get());
    EXPECT_EQ(first->objectForKeyDirectly(KeyParentID, FieldItem), top->uniqueId());
    // Each new child goes in front of the existing ones, and only the first child stores the
    // parent ID. So first gives up its parent ID and gets second as its upper ID, while it stays
    // the bottom child.
    top->insertChildItem(second.get());
    EXPECT_TRUE(first->objectForKeyDirectly(KeyParentID, FieldItem).isNil());
    EXPECT_EQ(first->objectForKeyDirectly(KeyUpperID, FieldItem), second->uniqueId());
    EXPECT_EQ(second->objectForKeyDirectly(KeyParentID, FieldItem), top->uniqueId());
    EXPECT_EQ(top->bottomChild(), first.get());
    // No level table update has run in this test, so the stored level comes from the insertion
    // itself.
    EXPECT_EQ(first->objectForKeyDirectly(KeyValue, ColumnLevel), Value::decimal(QStringLiteral("1")));
}

TEST(TreeLinks, GuardedSettersRefuseAndLog)
{
    LogCatcher log;
    Outline outline;
    Ref<OutlineItem> top = newItem(), other = newItem(), owner = newItem(), attribute = newItem();
    outline.addItem(top.get(), false, false);
    outline.setTopItem(top.get());
    // The link to an owner is what makes this an attribute item, which the two attribute guards
    // below depend on.
    owner->insertAttributeItem(attribute.get());
    struct Case {
        const char* message;
        std::function<void()> call;
        std::function<bool()> unchanged;
    };
    const Case cases[] = {
        {"*** Tried setting parent to the root item!", [&] { top->setParent(other.get()); },
            [&] { return !top->parent(); }},
        {"*** Tried setting self as parent", [&] { other->setParent(other.get()); },
            [&] { return !other->parent(); }},
        {"*** Tried setting parent to attribute!", [&] { attribute->setParent(other.get()); },
            [&] { return !attribute->parent(); }},
        {"*** Tried setting child to attribute!", [&] { attribute->setChild(other.get()); },
            [&] { return !attribute->child(); }},
        {"*** Tried setting self as child", [&] { other->setChild(other.get()); },
            [&] { return !other->child(); }},
        {"*** Tried setting upper item to the root item!", [&] { top->setUpper(other.get()); },
            [&] { return !top->upper(); }},
        {"*** Tried setting self as upper", [&] { other->setUpper(other.get()); },
            [&] { return !other->upper(); }},
        {"*** Tried setting self as lower", [&] { other->setLower(other.get()); },
            [&] { return !other->lower(); }},
    };
    int beeps = 0;
    // The hook is shared by the whole program and captures a local counter by reference, so it has
    // to be reset before this test returns.
    ModelHooks::beep() = [&beeps] { ++beeps; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared for each case, so that a message logged by an earlier one cannot satisfy the
        // check.
        log.clear();
        c.call();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.message)));
        EXPECT_TRUE(c.unchanged());
    }
    log.clear();
    // Kept out of the table because its message ends with the ID of the item, which is not known
    // until run time.
    top->setLower(other.get());
    EXPECT_TRUE(log.contains(QStringLiteral("*** Tried setting lower item to the root item!\t")
        + QString::number(top->uniqueIdValue())));
    EXPECT_EQ(top->lower(), nullptr);
    // One beep per refusal: the eight cases of the table and the setLower() call make nine.
    EXPECT_EQ(beeps, int(std::size(cases)) + 1);
    ModelHooks::beep() = nullptr;
}

TEST(TreeLinks, OutlineArrayNodes)
{
    Outline outline;
    Ref<OutlineItem> top = newItem();
    outline.setTopItem(top.get());
    Ref<Array> lone = outline.outlineArray();
    ASSERT_EQ(lone->count(), 1);
    // A node without children or attributes carries its pointer ID alone; the other keys are left
    // out and not stored as empty arrays.
    EXPECT_EQ(lone->objectAtIndex(0).toDictionary()->allKeys(), QStringList {PointerID});

    Ref<OutlineItem> child = newItem(), attribute = newItem();
    top->insertChildItem(child.get());
    child->insertAttributeItem(attribute.get());
    Ref<Dictionary> node = outline.outlineArray()->objectAtIndex(0).toDictionary();
    Ref<Dictionary> childNode = node->arrayForKey(NodeDescendants)->objectAtIndex(0).toDictionary();
    EXPECT_EQ(childNode->objectForKey(PointerID), child->uniqueId());
    EXPECT_EQ(
        childNode->arrayForKey(NodeAttributes)->objectAtIndex(0).toDictionary()->objectForKey(PointerID),
        attribute->uniqueId());
    EXPECT_FALSE(childNode->containsKey(NodeDescendants));
}

TEST(TreeLinks, PointerDictionaries)
{
    Ref<OutlineItem> item = newItemWithId(7);
    Ref<Dictionary> plain = item->pointerDictionary();
    // A null field name stands for the item field, which is then written out explicitly.
    Ref<Dictionary> withItemField = item->pointerDictionaryWithField(QString());
    EXPECT_EQ(withItemField->stringForKey(PointerField), FieldItem);
    struct Case {
        const char* name;
        Ref<Dictionary> pointer;
        Ref<Array> array;
        bool contained;
        qsizetype index;
    };
    // This writes into the dictionary it is given and returns the same one, so it must not be
    // handed plain, which several cases share.
    auto withTextId = [](Ref<Dictionary> pointer, std::uint64_t id) {
        pointer->setObject(Value::unsignedInteger(id), PointerTextID);
        return pointer;
    };
    // The two functions use different rules. Containment needs the ID, field and text ID to agree,
    // while the index search goes by the ID alone. That is why a pointer with another field or an
    // unmatched text ID is not contained and is still found at index 0.
    const Case cases[] = {
        {"no field equals _field_item", plain, Array::create({withItemField}), true, 0},
        {"other field", item->pointerDictionaryWithField(FieldText), Array::create({plain}), false, 0},
        {"text id against none", withTextId(item->pointerDictionary(), 5), Array::create({plain}), false, 0},
        {"equal text ids", withTextId(item->pointerDictionary(), 5),
            Array::create({newItemWithId(8)->pointerDictionary(), withTextId(item->pointerDictionary(), 5)}),
            true, 1},
        {"id compared as number", Dictionary::create({{PointerID, Value(7)}}), Array::create({plain}), true,
            0},
        {"unknown id", newItemWithId(9)->pointerDictionary(), Array::create({plain}), false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(containsObjectInArray(c.pointer, c.array), c.contained);
        EXPECT_EQ(indexOfPointerInPointers(c.pointer, c.array), c.index);
    }
}
