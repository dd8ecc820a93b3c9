// Reading a tree with the copies of links and levels checked after linking, on the cores, gives
// the items the same fields, in the same order, and the register the same reports as checking
// each item as it is linked.
#include "model/Document.h"
#include "model/OutlineItem.h"
#include "model/StoredOutlineNodes.h"
#include "model_test_support.h"
#include "platform/values/Archiver.h"
#include "platform/values/Array.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace ziv;
using namespace ziv::test;

namespace {

// An outline node holds just the id of its item; the lists of descendants and attributes are added
// by copiesListOf when first needed.
Ref<Dictionary> copiesNode(std::uint64_t id)
{
    return Dictionary::create({{"ID", Value::unsignedInteger(id)}});
}

Ref<Array> copiesListOf(const Ref<Dictionary>& owner, const QString& key)
{
    // The new list is stored while still empty and callers add to the returned one, which relies
    // on the owner holding this very object.
    Ref<Array> list = owner->arrayForKey(key);
    if (!list) {
        list = Array::create();
        owner->setObject(list, key);
    }
    return list;
}

// A tree of families, attribute items and a chain deeper than the levels kept as shared texts,
// its items stored without copies.
struct CopiesFixture {
    Ref<Dictionary> items = Dictionary::create();
    Ref<Array> outline = Array::create();
    std::vector<std::uint64_t> ids;

    CopiesFixture()
    {
        std::mt19937_64 random(7);
        // The nodes from the outermost down to the last one that may take children; the back is
        // the parent of the next item.
        std::vector<Ref<Dictionary>> path;
        auto add = [&](std::uint64_t id) {
            ids.push_back(id);
            items->setObject(
                Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})},
                    {"_field_text", Dictionary::create({{"value", QString::number(id)}})}}),
                QString::number(id));
            return copiesNode(id);
        };
        for (std::uint64_t i = 1; i <= 400; ++i) {
            const Ref<Dictionary> read = add(i);
            if (path.empty()) {
                outline->addObject(read);
            } else if (path.size() > 1 && random() % 8 == 0) {
                // An attribute item is not pushed onto the path, so it never gets children and the
                // next item still hangs on the same owner.
                copiesListOf(path.back(), "attributes")->addObject(read);
                continue;
            } else if (i > 300) {
                copiesListOf(path.back(), "descendants")->addObject(read); // down to level 99
            } else {
                // Cuts the path to between one and six nodes, and the last one left becomes the
                // parent. With four nodes and a draw of 2, the item goes under the second and the
                // path is three long again. At least one node stays, so only item 1 is outermost.
                path.resize(std::uniform_int_distribution<size_t>(1, std::min<size_t>(path.size(), 6))(random));
                copiesListOf(path.back(), "descendants")->addObject(read);
            }
            path.push_back(read);
        }
    }
};

struct ReadOutcome {
    QByteArray items; // the archived item dictionaries: fields, entries and their order
    QStringList modified;
    std::vector<std::uint64_t> valueChanged;
    std::vector<std::uint64_t> order;
    std::vector<int> levels;
};

ReadOutcome readWithCopiesRoute(bool quick, const Ref<Dictionary>& items, const Ref<Array>& outline,
    const std::function<void(Document&)>& beforeLinking)
{
    // The route is a setting outside the document, so it must be chosen before the outline is
    // linked and is put back right after, for whatever reads next.
    link_copies::setQuickRoute(quick, 0);
    Document document;
    // Both routes read the same case, and linking writes copies into the items; without deep
    // copies the second run could start from what the first one had already put right.
    document.itemsFromItemsDictionary(Value(items).deepCopy().toDictionary());
    if (beforeLinking)
        beforeLinking(document);
    document.outlinesFromOutlineArray(Value(outline).deepCopy().toArray());
    link_copies::setQuickRoute(true);
    document.outline().updateLevelTable();
    EXPECT_EQ(validateTree(document.outline(), false), "");
    ReadOutcome outcome;
    outcome.items = archivedDataWithRootObject(Value(document.outline().itemsDictionary()));
    // The keys stay in the order the register gives them, so the same items reported in another
    // order count as a difference.
    document.outline().modifiedItems()->forEach(
        [&](const QString& key, const Value&) { outcome.modified.append(key); });
    // Ids rather than pointers, since each run has a document and items of its own.
    for (OutlineItem* item : document.outline().valueChangedItems())
        outcome.valueChanged.push_back(item->uniqueIdValue());
    for (OutlineItem* item : document.outline().items()) {
        outcome.order.push_back(item->uniqueIdValue());
        outcome.levels.push_back(item->indentLevel());
    }
    return outcome;
}

} // namespace

TEST(LinkCopiesRoutes, BothRoutesStoreTheSameCopiesAndReportTheSameItems)
{
    const CopiesFixture fixture;
    // The items as a first reading left them: every copy in place.
    Document written;
    written.itemsFromItemsDictionary(Value(fixture.items).deepCopy().toDictionary());
    written.outlinesFromOutlineArray(Value(fixture.outline).deepCopy().toArray());
    const Ref<Dictionary> saved = Value(written.outline().itemsDictionary()).deepCopy().toDictionary();
    // Makes sure the first reading really had copies to write; otherwise the saved items would be
    // as bare as the fixture's and the later cases would test little.
    ASSERT_GT(written.outline().modifiedItems()->count(), 300);

    auto fieldOf = [&](std::uint64_t id, const QString& field) {
        return saved->dictionaryForKey(QString::number(id))->dictionaryForKey(field);
    };
    // Copies gone wrong in every way the check reads them.
    const Ref<Dictionary> damaged = Value(saved).deepCopy().toDictionary();
    // Returns the dictionary held in the damaged items, not a copy, so the changes made through it
    // below land there.
    auto damagedField = [&](std::uint64_t id, const QString& field) {
        return damaged->dictionaryForKey(QString::number(id))->dictionaryForKey(field);
    };
    for (std::uint64_t id = 2; id <= 400; id += 5)
        damagedField(id, ColumnLevel)->setObject(Value::decimal(QStringLiteral("77")), KeyValue);
    // Some items are hit twice and the later change stands: item 17 first gets the number 77, then
    // the text.
    for (std::uint64_t id = 3; id <= 400; id += 7)
        damagedField(id, ColumnLevel)->setObject(QStringLiteral("1"), KeyValue); // a text, not a number
    // No item has the id 999999 or a negative one. An item with a parent id has that one spoiled,
    // and the upper id is touched only where there is no parent id.
    for (std::uint64_t id = 4; id <= 400; id += 6) {
        const Ref<Dictionary> item = damagedField(id, FieldItem);
        if (item->containsKey(KeyParentID))
            item->setObject(Value::unsignedInteger(999999), KeyParentID);
        else if (item->containsKey(KeyUpperID))
            item->setObject(Value::integer(-5, NumberKind::Int32), KeyUpperID);
    }
    // This loop has to come after the two that write levels: item 32 is among those given 77 and
    // loses its level field here, so in the other order there would be no field to write into.
    for (std::uint64_t id = 5; id <= 400; id += 9) {
        damagedField(id, FieldItem)->removeObjectForKey(KeyParentID);
        damagedField(id, FieldItem)->removeObjectForKey(KeyUpperID);
        damaged->dictionaryForKey(QString::number(id))->removeObjectForKey(ColumnLevel);
    }
    ASSERT_TRUE(fieldOf(350, ColumnLevel)); // the deep chain's levels were stored

    // Nodes that name items already linked, one with a descendant that joins the item's first
    // place, and a second outermost node.
    const Ref<Dictionary> knottedItems = Value(saved).deepCopy().toDictionary();
    for (const std::uint64_t id : {401, 402})
        knottedItems->setObject(
            Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})}}),
            QString::number(id));
    const Ref<Array> knotted = Value(fixture.outline).deepCopy().toArray();
    // The node belongs to the copied outline, so the additions below change knotted and leave the
    // fixture's outline as the other cases need it.
    const Ref<Dictionary> topNode = knotted->objectAtIndex(0).toDictionary();
    const Ref<Dictionary> again = copiesNode(7);
    copiesListOf(again, "descendants")->addObject(copiesNode(401));
    copiesListOf(topNode, "descendants")->addObject(again);
    // The top node itself names item 1, so this node asks for the item to stand beneath itself.
    copiesListOf(topNode, "descendants")->addObject(copiesNode(1));
    knotted->addObject(copiesNode(402));

    // Some items in their dictionary form, as a command that asked for it leaves them.
    const auto someNotFlat = [](Document& document) {
        // Called for its effect alone: the items leave the flat form before linking, so the copies
        // are checked on both forms in one tree.
        for (std::uint64_t id = 6; id <= 400; id += 11)
            document.outline().itemWithUniqueID(id)->itemRawDictionary();
    };
    struct Case {
        const char* name;
        Ref<Dictionary> items;
        Ref<Array> outline;
        std::function<void(Document&)> beforeLinking;
        // Whether reading has to report changes; with every copy already right, nothing may be
        // reported.
        bool anyModified;
    };
    const Case cases[] = {
        {"stored without copies", fixture.items, fixture.outline, {}, true},
        {"stored with every copy", saved, fixture.outline, {}, false},
        {"copies wrong, of the wrong kind or missing", damaged, fixture.outline, {}, true},
        {"some items in their dictionary form", damaged, fixture.outline, someNotFlat, true},
        {"nodes that name linked items", knottedItems, knotted, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCatcher quiet;
        const ReadOutcome plain = readWithCopiesRoute(false, c.items, c.outline, c.beforeLinking);
        const ReadOutcome quick = readWithCopiesRoute(true, c.items, c.outline, c.beforeLinking);
        EXPECT_EQ(plain.order, quick.order);
        EXPECT_EQ(plain.levels, quick.levels);
        EXPECT_EQ(plain.items, quick.items);
        EXPECT_EQ(plain.modified, quick.modified);
        EXPECT_EQ(plain.valueChanged, quick.valueChanged);
        // Equal outcomes could also mean that both routes did nothing, or reported items without
        // need; this holds them to what the case calls for. Checking one route is enough, as the
        // lists were compared above.
        EXPECT_EQ(!quick.modified.isEmpty(), c.anyModified);
    }
}
