// An item's entries copied deep in one copy: the same as a mutable copy of its dictionary copied
// deep (the same archive bytes: entries, order, mutability, values shared between entries),
// sharing nothing mutable with the item, and leaving the item as it was; for items kept flat and
// items that keep a dictionary.
#include "model_test_support.h"

#include "model/CopyRecordData.h"
#include "model/Item.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Archiver.h"
#include "toolbox/Utilities.h"

#include <functional>
#include <unordered_set>

using namespace ziv;
using namespace ziv::test;

namespace {

// Compares the one-step deep copy of an item's entries with a copy made in two steps, for several
// shapes of data. Each case is built anew for an item with flat fields and for one with a
// dictionary. The item's archive is taken first, then the two copies are compared, then the
// mutable objects reachable from copy and item are gathered by address and must not overlap. Last,
// the copy is changed and the item archived again to show that it did not follow.
QByteArray archivedEntriesOf(const Item& item)
{
    ArchiveWriter writer;
    item.encodeItemDictionary(writer);
    return writer.takeData();
}

// Every array, dictionary and mutable text reachable from the value.
void collectMutable(const Value& value, std::unordered_set<const Object*>& found)
{
    // Nothing stops the walk at an object already found. Shared values are just visited again, but
    // a value that contained itself would never end.
    if (value.isArray()) {
        found.insert(value.toObjectPointer());
        for (const Value& element : *value.toArray())
            collectMutable(element, found);
    } else if (value.isDictionary()) {
        found.insert(value.toObjectPointer());
        value.toDictionary()->forEach(
            [&](const QString&, const Value& element) { collectMutable(element, found); });
    } else if (const Ref<AttributedString> text = value.as<AttributedString>(); text && text->isMutable()) {
        // Texts that cannot change are left out, so copy and item may share them.
        found.insert(text.get());
    }
}

// A function and not a finished dictionary, because the flat and the dictionary item each need
// entries of their own that no earlier run has touched.
struct EntriesCase {
    const char* name;
    std::function<Ref<Dictionary>()> make;
};

} // namespace

TEST(CopyRecordData, ItemEntriesCopiedOnceAreThoseOfTheDoubleCopy)
{
    auto text = [](const char* s) { return Value(AttributedString::create(QString::fromLatin1(s))); };
    const EntriesCase cases[] = {
        {"plain values",
            [] {
                return Dictionary::create(
                    {{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(7)}})},
                        {ColumnLevel, Dictionary::create({{KeyValue, 2}})}});
            }},
        {"texts, an array and a dictionary",
            [&] {
                return Dictionary::create({{FieldText, Dictionary::create({{KeyValue, text("one")}})},
                    {FieldComment,
                        Dictionary::create(
                            {{KeyValue, text("two")}, {KeyStylesheet, Array::create({1, 2})}})},
                    {QStringLiteral("column_x"),
                        Dictionary::create({{KeyValue, Dictionary::create({{"k", 1}})}})}});
            }},
        {"one text and one dictionary in two fields each",
            [&] {
                // Both fields hold the same text object and the same dictionary. The copy must
                // likewise hold one text and one dictionary, each used twice, and not two equal
                // ones.
                const Value shared = text("both");
                const Ref<Dictionary> rules = Dictionary::create({{"k", Array::create({3})}});
                return Dictionary::create(
                    {{FieldText, Dictionary::create({{KeyValue, shared}, {KeyStylesheet, rules}})},
                        {FieldComment, Dictionary::create({{KeyValue, shared}, {KeyStylesheet, rules}})}});
            }},
        {"an array holding a dictionary held beside it",
            [] {
                // The same dictionary is reached once inside an array and once directly, so the
                // sharing has to survive across different depths.
                const Ref<Dictionary> inner = Dictionary::create({{"k", 1}});
                return Dictionary::create({{FieldText,
                    Dictionary::create(
                        {{KeyValue, Array::create({Value(inner)})}, {KeyStylesheet, inner}})}});
            }},
    };
    for (const EntriesCase& c : cases)
        for (const bool flat : {true, false}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(flat ? "flat fields" : "item dictionary");
            Ref<OutlineItem> item = makeRef<OutlineItem>();
            if (flat)
                item->configureWithOwnDictionary(c.make());
            else
                item->configureWithDictionary(c.make());
            // Taken before any copying, so the last check also catches a change made by the
            // copying itself.
            const QByteArray before = archivedEntriesOf(*item);

            const Ref<Dictionary> once = deepCopyOfItemEntries(*item);
            // The reference result: first a copy of the item's dictionary, then a deep mutable
            // copy of that.
            const Value twice = MakePlistMutableByCopying(item->copyOfItemDictionary());
            // The byte comparison is the strict one, since it also covers entry order, mutability
            // and which values are shared.
            EXPECT_EQ(archivedDataWithRootObject(once), archivedDataWithRootObject(twice));
            EXPECT_TRUE(once->isEqual(*twice.toDictionary()));

            std::unordered_set<const Object*> mine;
            // Comparing addresses is valid because the copy and the item both stay alive until the
            // end of the pass.
            collectMutable(once, mine);
            std::unordered_set<const Object*> items;
            // This visits the values inside the fields, not the dictionaries that hold them.
            item->forEachFieldEntry([&](const QString&, const QString&, const Value& value) {
                collectMutable(value, items);
                return true;
            });
            // In this form the item's own dictionary and its field dictionaries are mutable
            // objects too, so they join the set. A flat item is not asked, because the call would
            // turn it to the dictionary form.
            if (!flat)
                collectMutable(item->itemRawDictionary(), items);
            for (const Object* object : mine)
                EXPECT_FALSE(items.count(object)) << "the copy shares a mutable value with the item";

            // Changing the copy leaves the item alone.
            once->forEach([](const QString&, const Value& field) {
                // This replaces one entry in each field's dictionary, so a field dictionary shared
                // with the item would show in the bytes. Sharing deeper down is found by the
                // address check above.
                if (const Ref<Dictionary> entries = field.toDictionary())
                    entries->setObject(QStringLiteral("changed"), KeyValue);
            });
            EXPECT_EQ(archivedEntriesOf(*item), before);
        }
}
