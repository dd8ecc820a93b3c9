// The routes of an opening that ask the items of a tree on the cores after a walk instead of in
// it: the copies of links and levels checked after linking give the items the same fields, in
// the same order, and the register the same reports as checking each item as it is linked; the
// page breaks asked after the walk of the caches give the same answer as asking each item in it.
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

Ref<Dictionary> routeNode(std::uint64_t id)
{
    return Dictionary::create({{"ID", Value::unsignedInteger(id)}});
}

Ref<Array> routeListOf(const Ref<Dictionary>& owner, const QString& key)
{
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
        std::vector<Ref<Dictionary>> path;
        auto add = [&](std::uint64_t id) {
            ids.push_back(id);
            items->setObject(
                Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})},
                    {"_field_text", Dictionary::create({{"value", QString::number(id)}})}}),
                QString::number(id));
            return routeNode(id);
        };
        for (std::uint64_t i = 1; i <= 400; ++i) {
            const Ref<Dictionary> read = add(i);
            if (path.empty()) {
                outline->addObject(read);
            } else if (path.size() > 1 && random() % 8 == 0) {
                routeListOf(path.back(), "attributes")->addObject(read);
                continue;
            } else if (i > 300) {
                routeListOf(path.back(), "descendants")->addObject(read); // down to level 99
            } else {
                path.resize(std::uniform_int_distribution<size_t>(1, std::min<size_t>(path.size(), 6))(random));
                routeListOf(path.back(), "descendants")->addObject(read);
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
    link_copies::quickRoute.set(quick, 0);
    Document document;
    document.itemsFromItemsDictionary(Value(items).deepCopy().toDictionary());
    if (beforeLinking)
        beforeLinking(document);
    document.outlinesFromOutlineArray(Value(outline).deepCopy().toArray());
    link_copies::quickRoute.set(true);
    document.outline().updateLevelTable();
    EXPECT_EQ(validateTree(document.outline(), false), "");
    ReadOutcome outcome;
    outcome.items = archivedDataWithRootObject(Value(document.outline().itemsDictionary()));
    document.outline().modifiedItems()->forEach(
        [&](const QString& key, const Value&) { outcome.modified.append(key); });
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
    ASSERT_GT(written.outline().modifiedItems()->count(), 300);

    auto fieldOf = [&](std::uint64_t id, const QString& field) {
        return saved->dictionaryForKey(QString::number(id))->dictionaryForKey(field);
    };
    // Copies gone wrong in every way the check reads them.
    const Ref<Dictionary> damaged = Value(saved).deepCopy().toDictionary();
    auto damagedField = [&](std::uint64_t id, const QString& field) {
        return damaged->dictionaryForKey(QString::number(id))->dictionaryForKey(field);
    };
    for (std::uint64_t id = 2; id <= 400; id += 5)
        damagedField(id, ColumnLevel)->setObject(Value::decimal(QStringLiteral("77")), KeyValue);
    for (std::uint64_t id = 3; id <= 400; id += 7)
        damagedField(id, ColumnLevel)->setObject(QStringLiteral("1"), KeyValue); // a text, not a number
    for (std::uint64_t id = 4; id <= 400; id += 6) {
        const Ref<Dictionary> item = damagedField(id, FieldItem);
        if (item->containsKey(KeyParentID))
            item->setObject(Value::unsignedInteger(999999), KeyParentID);
        else if (item->containsKey(KeyUpperID))
            item->setObject(Value::integer(-5, NumberKind::Int32), KeyUpperID);
    }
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
    const Ref<Dictionary> topNode = knotted->objectAtIndex(0).toDictionary();
    const Ref<Dictionary> again = routeNode(7);
    routeListOf(again, "descendants")->addObject(routeNode(401));
    routeListOf(topNode, "descendants")->addObject(again);
    routeListOf(topNode, "descendants")->addObject(routeNode(1));
    knotted->addObject(routeNode(402));

    // Some items in their dictionary form, as a command that asked for it leaves them.
    const auto someNotFlat = [](Document& document) {
        for (std::uint64_t id = 6; id <= 400; id += 11)
            document.outline().itemWithUniqueID(id)->itemRawDictionary();
    };
    struct Case {
        const char* name;
        Ref<Dictionary> items;
        Ref<Array> outline;
        std::function<void(Document&)> beforeLinking;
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
        EXPECT_EQ(!quick.modified.isEmpty(), c.anyModified);
    }
}

TEST(PageBreaksLeftRoutes, BothRoutesFindThePageBreaksOfTheTopItemsFamilyOnly)
{
    // A long chain of siblings under the top item, a family of three levels at its end, an
    // attribute item, and an item no node names.
    constexpr std::uint64_t siblings = 17000; // more than one piece of the quick route
    Ref<Dictionary> items = Dictionary::create();
    auto addItem = [&](std::uint64_t id) {
        items->setObject(
            Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})}}),
            QString::number(id));
    };
    Ref<Array> topChildren = Array::create();
    for (std::uint64_t id = 2; id < 2 + siblings; ++id) {
        addItem(id);
        topChildren->addObject(routeNode(id));
    }
    for (const std::uint64_t id : {1, 100001, 100002, 100003, 100004}) // top, family, attribute, loose
        addItem(id);
    const Ref<Dictionary> last = topChildren->objectAtIndex(topChildren->count() - 1).toDictionary();
    const Ref<Dictionary> middle = routeNode(100001);
    routeListOf(middle, "descendants")->addObject(routeNode(100002));
    routeListOf(last, "descendants")->addObject(middle);
    routeListOf(last, "attributes")->addObject(routeNode(100003));
    const Ref<Dictionary> top = routeNode(1);
    top->setObject(topChildren, "descendants");
    const Ref<Array> outline = Array::create({top});

    struct Case {
        const char* name;
        std::uint64_t broken; // the item given a page break, 0 for none
        Value value;
        bool expected;
    };
    const Case cases[] = {
        {"none", 0, Value(true), false},
        {"the top item", 1, Value(true), true},
        {"the first row", 2, Value(true), true},
        {"the last row of the long chain", 1 + siblings, Value(true), true},
        {"a grandchild of the last row", 100002, Value(true), true},
        {"a page break turned off", 100002, Value(false), false},
        {"an attribute item", 100003, Value(true), false},
        {"an item outside the tree", 100004, Value(true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool quick : {false, true}) {
            SCOPED_TRACE(quick);
            const Ref<Dictionary> stored = Value(items).deepCopy().toDictionary();
            if (c.broken)
                stored->dictionaryForKey(QString::number(c.broken))
                    ->dictionaryForKey(FieldItem)
                    ->setObject(c.value, KeyPageBreak);
            LogCatcher quiet;
            Document document;
            document.itemsFromItemsDictionary(stored);
            document.outlinesFromOutlineArray(Value(outline).deepCopy().toArray());
            page_breaks_left::quickRoute.set(quick);
            document.rebuildStyleSheetCacheFromItem(
                document.outline().topItem(), nullptr, Document::Statistics::LeaveForLater);
            page_breaks_left::quickRoute.set(true);
            EXPECT_EQ(document.outline().hadPageBreaksWhenLeft(), c.expected);
        }
    }
}
