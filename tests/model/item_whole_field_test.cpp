// One whole field read and replaced: a flat item answers and archives as an item whose dictionary
// took the same changes through itemRawDictionary().
#include "model_test_support.h"

#include "model/Item.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Archiver.h"

#include <random>

using namespace ziv;
using namespace ziv::test;

namespace {

QByteArray archivedWholeFieldsOf(const Item& item)
{
    ArchiveWriter writer;
    item.encodeItemDictionary(writer);
    return writer.takeData();
}

const QString kUserColumn = QStringLiteral("column_") + QString::number(424242);
const QString kOwnKey = QStringLiteral("own ") + QStringLiteral("key");

struct FieldDraw {
    std::mt19937 random;

    int below(int n) { return int(random() % unsigned(n)); }

    QString field()
    {
        static const QString fields[]
            = {FieldItem, FieldText, FieldComment, ColumnLevel, kUserColumn, QStringLiteral("")};
        return fields[below(6)];
    }
    QString key()
    {
        static const QString keys[] = {KeyValue, KeyStylesheet, KeyCheck, kOwnKey, QStringLiteral("")};
        return keys[below(5)];
    }
    Value value()
    {
        switch (below(4)) {
        case 0:
            return Value(below(100));
        case 1:
            return Value(QStringLiteral("text %1").arg(below(100)));
        case 2:
            return Value(
                AttributedString::create(QStringLiteral("styled %1").arg(below(100)))->mutableCopy());
        default:
            return Value(Dictionary::create({{QStringLiteral("inner"), below(100)}}));
        }
    }
    // Entries in an order of their own, so that where a replaced field stands can show.
    Ref<Dictionary> fieldDictionary()
    {
        Ref<Dictionary> entries = Dictionary::create();
        for (int n = 1 + below(3); n > 0; --n)
            entries->setObject(value(), key());
        return entries;
    }
};

// The two items hold equal fields: every reader answers alike and the archives are the same bytes.
void expectSameFields(const Item& flat, const Item& kept)
{
    EXPECT_EQ(archivedWholeFieldsOf(flat), archivedWholeFieldsOf(kept));
    EXPECT_EQ(flat.namesOfAllFields(), kept.namesOfAllFields());
    EXPECT_EQ(Value(flat.copyOfItemDictionary()), Value(kept.copyOfItemDictionary()));
    EXPECT_EQ(flat.uniqueIdValue(), kept.uniqueIdValue());
}

} // namespace

// Random fields replaced, removed, added and edited key by key, in both forms of an item: the
// replacement keeps the dictionary's order (a replaced field stays where it stood, a new one comes
// last) and the reads give what the dictionary holds, as new objects.
TEST(ItemWholeField, ReplacingAndReadingAFieldMatchesTheItemDictionary)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        // Drawn twice alike rather than copied: the archive writes an object the values share once,
        // and a deep copy would share less than the original.
        auto stored = [seed] {
            FieldDraw draw {std::mt19937(seed)};
            Ref<Dictionary> fields = Dictionary::create(
                {{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(seed)}})}});
            // Not the item field: its id would go, and each item would be stamped one of its own.
            for (int n = 1 + draw.below(4); n > 0; --n)
                if (const QString field = draw.field(); field != FieldItem)
                    fields->setObject(draw.fieldDictionary(), field);
            return fields;
        };
        Ref<OutlineItem> kept = makeRef<OutlineItem>();
        kept->configureWithDictionary(stored());
        Ref<OutlineItem> flat = makeRef<OutlineItem>();
        flat->configureWithOwnDictionary(stored());
        expectSameFields(*flat, *kept);
        FieldDraw draw {std::mt19937(seed + 1000)};

        for (int step = 0; step < 14; ++step) {
            const QString field = draw.field();
            const int kind = draw.below(5);
            if (kind == 0) {
                // An entry stored by key, which may stand apart from its field's others.
                const QString key = draw.key();
                const Value value = draw.below(4) ? draw.value() : Value();
                flat->setObject(value, key, field);
                kept->setObject(value, key, field);
            } else if (kind == 1) {
                flat->replaceField(field, Value());
                kept->itemRawDictionary()->removeObjectForKey(field);
            } else {
                // The same dictionary: the flat item takes its entries, the other holds it.
                const Ref<Dictionary> given = draw.fieldDictionary();
                flat->replaceField(field, given);
                kept->itemRawDictionary()->setObject(given, field);
            }
            SCOPED_TRACE(step);
            expectSameFields(*flat, *kept);
            for (const Item* item :
                {static_cast<const Item*>(flat.get()), static_cast<const Item*>(kept.get())}) {
                const Value held = kept->itemRawDictionary()->objectForKey(field);
                const Value shallow = item->copyOfField(field);
                CopyMemo memo;
                const Value deep = item->copyOfField(field, &memo);
                EXPECT_EQ(shallow, held);
                EXPECT_EQ(deep, held);
                if (held.isNil())
                    continue;
                EXPECT_NE(shallow.toObjectPointer(), held.toObjectPointer());
                // The shallow copy shares the values, the deep one copies what can change.
                held.toDictionary()->forEach([&](const QString& key, const Value& value) {
                    EXPECT_EQ(shallow.toDictionary()->objectForKey(key).toObjectPointer(),
                        item->objectForKeyDirectly(key, field).toObjectPointer());
                    if (value.isObject() && value.toObjectPointer()->isMutable())
                        EXPECT_NE(deep.toDictionary()->objectForKey(key).toObjectPointer(),
                            item->objectForKeyDirectly(key, field).toObjectPointer());
                });
            }
        }
    }
}

// What the flat form cannot hold (an empty field, one not open to change, a value that is not a
// dictionary) is stored as the dictionary stores it, and the item keeps working in that form.
TEST(ItemWholeField, FieldsTheFlatFormCannotHoldGoIntoTheDictionary)
{
    const Ref<Dictionary> frozenField = Dictionary::create({{KeyValue, 3}});
    frozenField->setMutable(false);
    struct Case {
        const char* name;
        Value object;
        bool keepsTheObject; // the item holds the very object given, as the dictionary does
    };
    const Case cases[] = {
        {"an empty field", Value(Dictionary::create()), true},
        {"a field not open to change", Value(frozenField), true},
        {"a value that is no dictionary", Value(QStringLiteral("corrupt")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stored = [] {
            return Dictionary::create(
                {{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(5)}})},
                    {FieldText, Dictionary::create({{KeyValue, Value("text")}})},
                    {kUserColumn, Dictionary::create({{KeyValue, 1}})}});
        };
        Ref<OutlineItem> flat = makeRef<OutlineItem>();
        flat->configureWithOwnDictionary(stored());
        Ref<OutlineItem> kept = makeRef<OutlineItem>();
        kept->configureWithDictionary(stored());
        flat->replaceField(FieldText, c.object);
        kept->itemRawDictionary()->setObject(c.object, FieldText);
        expectSameFields(*flat, *kept);
        if (c.keepsTheObject)
            EXPECT_EQ(flat->itemRawDictionary()->objectForKey(FieldText).toObjectPointer(),
                c.object.toObjectPointer());
        flat->replaceField(kUserColumn, Value());
        kept->itemRawDictionary()->removeObjectForKey(kUserColumn);
        flat->setObject(Value("later"), KeyValue, FieldComment);
        kept->setObject(Value("later"), KeyValue, FieldComment);
        expectSameFields(*flat, *kept);
    }
}
