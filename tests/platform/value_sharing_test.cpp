// Values: sharing of handles against deep copies, equality against identity, numeric readings.
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/SharedTextRuns.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "support/qt_printers.h"

#include <functional>

#include <gtest/gtest.h>

using namespace ziv;

TEST(ValueSharing, TwoHoldersSeeOneDictionaryUntilDeepCopied)
{
    Ref<Dictionary> field = Dictionary::create({{"value", "text"}});
    Ref<Dictionary> item = Dictionary::create({{"_field_text", field}});
    Value holderA(item);
    Value holderB = holderA;
    Value copy = holderA.deepCopy();

    holderB.toDictionary()->dictionaryForKey("_field_text")->setObject("changed", "value");
    EXPECT_EQ(holderA.toDictionary()->dictionaryForKey("_field_text")->stringForKey("value"), "changed");
    EXPECT_EQ(copy.toDictionary()->dictionaryForKey("_field_text")->stringForKey("value"), "text");
    EXPECT_TRUE(holderA.isIdenticalTo(holderB));
    EXPECT_FALSE(holderA.isIdenticalTo(copy));
}

// A deep copy holds each copied object as the kind a value made of that copy alone would be: a
// text, a colour, a rectangle, a list and a dictionary, alone and inside a dictionary copied whole.
TEST(ValueSharing, ADeepCopyKeepsTheKindOfEachValue)
{
    const Value values[] = {Value(AttributedString::create(QStringLiteral("text"))),
        Value(Color::colorWithDeviceRed(1.0, 0.0, 0.0, 1.0)), Value::rect(QRectF(1, 2, 3, 4)),
        Value(Array::create({1, 2})), Value(Dictionary::create({{"a", 1}}))};
    Ref<Dictionary> holder = Dictionary::create();
    for (size_t i = 0; i < std::size(values); ++i)
        holder->setObject(values[i], QString::number(i));
    const Ref<Dictionary> copied = Value(holder).deepCopy().toDictionary();
    ASSERT_TRUE(copied);
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        for (const Value& copy : {values[i].deepCopy(), copied->objectForKey(QString::number(i))}) {
            ASSERT_TRUE(copy.toObjectPointer());
            const Value madeOfTheCopy(Ref<Object>(const_cast<Object*>(copy.toObjectPointer())));
            EXPECT_EQ(int(copy.type()), int(madeOfTheCopy.type()));
            EXPECT_EQ(int(copy.type()), int(values[i].type()));
            EXPECT_TRUE(copy == values[i]);
        }
    }
}

TEST(ValueSharing, DeepCopyKeepsSharingAndCyclesInsideTheCopy)
{
    Ref<Array> shared = Array::create({1, 2});
    Ref<Dictionary> root = Dictionary::create({{"a", shared}, {"b", shared}});
    root->setObject(root, "self");

    Ref<Dictionary> copy = Value(root).deepCopy().toDictionary();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), root.get());
    EXPECT_TRUE(copy->objectForKey("a").isIdenticalTo(copy->objectForKey("b")));
    EXPECT_FALSE(copy->objectForKey("a").isIdenticalTo(root->objectForKey("a")));
    EXPECT_EQ(copy->objectForKey("self").toDictionary().get(), copy.get());
    root->removeObjectForKey("self"); // break the cycles so both graphs are freed
    copy->removeObjectForKey("self");
}

// Every value of a deep copy has the kind of the value it copies, whether it was copied where it
// was met or taken again from the copies already made: arrays in dictionaries and dictionaries in
// arrays, each shared by two holders, beside texts, rectangles and plain values.
TEST(ValueSharing, DeepCopyGivesEveryValueTheKindOfItsOriginal)
{
    Ref<Array> sharedArray = Array::create({1, "two"});
    Ref<Dictionary> sharedDictionary = Dictionary::create({{"k", sharedArray}});
    const Value rect = Value::rect(QRectF(1, 2, 3, 4));
    Ref<Dictionary> root = Dictionary::create({{"array", sharedArray}, {"dictionary", sharedDictionary},
        {"again", sharedDictionary}, {"text", AttributedString::create(QStringLiteral("t"))->mutableCopy()},
        {"rect", rect}, {"number", 3}});
    root->setObject(Array::create({Value(sharedDictionary), Value(sharedArray), Value(Array::create()),
                        Value(Dictionary::create()), rect}),
        "list");

    std::function<void(const Value&, const Value&, const std::string&)> expectSameKinds
        = [&](const Value& original, const Value& copy, const std::string& path) {
              ASSERT_EQ(copy.type(), original.type()) << path;
              EXPECT_TRUE(copy == original) << path;
              if (const Ref<Array> array = original.toArray())
                  for (qsizetype i = 0; i < array->count(); ++i)
                      expectSameKinds(array->objectAtIndex(i), copy.toArray()->objectAtIndex(i),
                          path + "/" + std::to_string(i));
              if (const Ref<Dictionary> dictionary = original.toDictionary())
                  dictionary->forEach([&](const QString& key, const Value& value) {
                      expectSameKinds(value, copy.toDictionary()->objectForKey(key), path + "/" + key.toStdString());
                  });
          };
    const Value copy = Value(root).deepCopy();
    expectSameKinds(Value(root), copy, "root");
    const Ref<Dictionary> copied = copy.toDictionary();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->objectForKey("dictionary").isIdenticalTo(copied->objectForKey("again")));
    EXPECT_TRUE(copied->objectForKey("array").isIdenticalTo(copied->arrayForKey("list")->objectAtIndex(1)));
    EXPECT_FALSE(copied->objectForKey("array").isIdenticalTo(root->objectForKey("array")));
}

// A value made of an object handle takes the kind the object's dynamic type names, however the
// kinds follow one another: more kinds in turn than are remembered, and each again at once.
TEST(ValueSharing, AnObjectHandleTakesTheKindOfItsObject)
{
    const Value kinds[] = {Value(Array::create({1})), Value(Dictionary::create({{"k", 1}})),
        Value(AttributedString::create(QStringLiteral("t"))), Value::rect(QRectF(1, 2, 3, 4)),
        Value(Color::colorWithDeviceRed(0.1, 0.2, 0.3, 1.0)), Value(Array::create()),
        Value(Dictionary::create())};
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < std::size(kinds); ++i)
            for (const size_t k : {i, i, (i * 5 + 3) % std::size(kinds)}) {
                const Ref<Object> object = kinds[k].toObject();
                ASSERT_TRUE(object) << k;
                const Value made(object);
                EXPECT_EQ(made.type(), kinds[k].type()) << "round " << round << ", kind " << k;
                EXPECT_TRUE(made.isIdenticalTo(kinds[k])) << k;
            }
}

TEST(ValueEquality, EqualityAgainstIdentity)
{
    struct Case {
        const char* name;
        Value a, b;
        bool equal, identical;
    };
    QString text = QStringLiteral("abc");
    Ref<Array> array = Array::create({"x"});
    const Case cases[] = {
        {"same string object", Value(text), Value(text), true, true},
        {"equal distinct strings", Value(text), Value(QString::fromLatin1("abc")), true, false},
        {"int and double", Value(1), Value(1.0), true, false},
        {"bool and int", Value(true), Value(1), true, false},
        {"uint64 max and -1", Value::unsignedInteger(~0ull), Value(-1LL), false, false},
        {"decimal and int", Value::decimal("2.50"), Value(2.5), true, false},
        {"same array", Value(array), Value(array), true, true},
        {"equal arrays", Value(array), Value(Array::create({"x"})), true, false},
        {"arrays of unlike length", Value(array), Value(Array::create({"x", "y"})), false, false},
        {"dictionaries in another order", Value(Dictionary::create({{"a", 1}, {"b", 2}})),
            Value(Dictionary::create({{"b", 2}, {"a", 1}})), true, false},
        {"null and nil", Value::null(), Value(), false, false},
        {"string and number", Value("1"), Value(1), false, false},
        {"rects", Value::rect(QRectF(1, 2, 3, 4)), Value::rect(QRectF(1, 2, 3, 4)), true, false},
        {"ranges", Value::range({3, 4}), Value::range({3, 5}), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.a.isIdenticalTo(c.b), c.identical) << c.name;
    }
}

TEST(ValueReadings, NumbersFromEveryKind)
{
    struct Case {
        Value v;
        std::int64_t asInt;
        double asDouble;
        bool asBool;
    };
    const Case cases[] = {
        {Value("12abc"), 12, 12, true},
        {Value("  -3.5"), -3, -3.5, false}, // "-3" begins with a sign, then 3: YES on the platform
        {Value("YES"), 0, 0, true},
        {Value("no"), 0, 0, false},
        {Value(), 0, 0, false},
        {Value::decimal("7.25"), 7, 7.25, true},
        {Value(2.9), 2, 2.9, true},
        {Value::unsignedInteger(18446744073709551615ull), -1, 18446744073709551615.0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.toInt64(), c.asInt) << c.v.description().toStdString();
        EXPECT_DOUBLE_EQ(c.v.toDouble(), c.asDouble) << c.v.description().toStdString();
        if (c.v.isString() && c.v.toString().trimmed().startsWith('-')) {
            EXPECT_TRUE(c.v.toBool());
        } else {
            EXPECT_EQ(c.v.toBool(), c.asBool) << c.v.description().toStdString();
        }
    }
    EXPECT_EQ(Value::unsignedInteger(0xFFFFFFFFFFFFFFFFull).toUInt64(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_TRUE(Value::decimal("abc").isNil());
    EXPECT_EQ(Value::decimal("007.500").decimalText(), "7.5");
    EXPECT_EQ(Value::decimal("-0.0").decimalText(), "0");
}

TEST(DictionaryOrder, InsertionOrderSurvivesRemovalAndGrowth)
{
    Ref<Dictionary> d = Dictionary::create();
    for (int i = 0; i < 100; ++i)
        d->setObject(i, QString::number(i));
    for (int i = 0; i < 100; i += 3)
        d->removeObjectForKey(QString::number(i));
    d->setObject("again", "1"); // existing key keeps its place
    d->setObject("new", "zzz");
    QStringList keys = d->allKeys();
    ASSERT_EQ(keys.size(), 67);
    EXPECT_EQ(keys.first(), "1");
    EXPECT_EQ(keys.last(), "zzz");
    EXPECT_EQ(d->stringForKey("1"), "again");
    EXPECT_TRUE(d->objectForKey("0").isNil());
    for (int i = 1; i < 100; ++i) {
        if (i % 3 != 0 && i != 1) {
            EXPECT_EQ(d->integerForKey(QString::number(i)), i);
        }
    }
    d->setObject(Value(), "2"); // nil removes
    EXPECT_FALSE(d->containsKey("2"));
    EXPECT_EQ(d->count(), 66);
}

TEST(DictionaryTypedHelpers, WidthsAndValueMessages)
{
    Ref<Dictionary> d = Dictionary::create();
    d->setInteger(42, "i");
    d->setFloat(1.5f, "f");
    d->setBool(true, "b");
    d->setObject("12", "s");
    EXPECT_EQ(d->objectForKey("i").numberKind(), NumberKind::Int32);
    EXPECT_EQ(d->objectForKey("f").numberKind(), NumberKind::Float);
    EXPECT_EQ(d->objectForKey("b").type(), Value::Type::Bool);
    EXPECT_EQ(d->integerForKey("s"), 12);
    EXPECT_EQ(d->integerForKey("absent"), 0);
    EXPECT_FALSE(d->boolForKey("absent"));
    EXPECT_FLOAT_EQ(d->floatForKey("f"), 1.5f);
}

TEST(ArrayEdits, NilIsRefusedAndIndexesAreChecked)
{
    Ref<Array> a = Array::create({"a", "b"});
    a->addObject(Value());
    a->insertObject("x", 5);
    a->removeObjectAtIndex(9);
    EXPECT_EQ(a->count(), 2);
    EXPECT_TRUE(a->objectAtIndex(7).isNil());
    a->insertObject("c", 1);
    EXPECT_EQ(a->indexOfObject(Value("c")), 1);
    EXPECT_EQ(a->indexOfObjectIdenticalTo(Value(QString::fromLatin1("c"))), Range::NotFound);
    a->addObjectsFromArray(*a);
    EXPECT_EQ(a->count(), 6);
}

// A value read from a dictionary used to be a reference into its entries, which moved when the
// dictionary grew (or was compacted after removals): holders across an insert read freed memory.
TEST(DictionaryLookup, ValuesReadStayValidWhileTheDictionaryChanges)
{
    static_assert(!std::is_reference_v<decltype(std::declval<const Dictionary&>().objectForKey(QString()))>);
    static_assert(!std::is_reference_v<decltype(std::declval<const Dictionary&>().stringForKey(QString()))>);

    Ref<Dictionary> dictionary = Dictionary::create(
        {{"text", QStringLiteral("a text long enough to live on the heap")}, {"list", Array::create({1, 2})}});
    const Value& text = dictionary->objectForKey("text");
    const Value& list = (*dictionary)["list"];
    const QString& string = dictionary->objectForKey("text").toString();
    const QString& byHelper = dictionary->stringForKey("text");

    // Past the size where the dictionary builds its hash index, then removals that compact it.
    for (int i = 0; i < 100; ++i)
        dictionary->setObject(QStringLiteral("filler value %1").arg(i), QStringLiteral("key %1").arg(i));
    for (int i = 0; i < 100; ++i)
        dictionary->removeObjectForKey(QStringLiteral("key %1").arg(i));
    dictionary->removeObjectForKey("text");
    dictionary->removeObjectForKey("list");

    EXPECT_EQ(text.toString(), "a text long enough to live on the heap");
    EXPECT_EQ(string, "a text long enough to live on the heap");
    EXPECT_EQ(byHelper, "a text long enough to live on the heap");
    ASSERT_TRUE(list.isArray());
    EXPECT_EQ(list.toArray()->count(), 2);
}

// Entries taken as read (an archive's dictionary, read without a lookup per entry) behave as if
// stored one by one: a repeated key keeps its first place and takes the later value, small
// dictionaries, indexed ones and ones large enough to be checked side by side alike.
TEST(DictionaryLookup, AdoptedEntriesWithRepeatedKeysAreStoredOnce)
{
    for (int size : {3, 40, 70000}) {
        SCOPED_TRACE(size);
        std::vector<Dictionary::Entry> entries;
        Ref<Dictionary> expected = Dictionary::create();
        for (int i = 0; i < size; ++i) {
            entries.push_back({QStringLiteral("key %1").arg(i), i});
            expected->setObject(i, QStringLiteral("key %1").arg(i));
        }
        entries.push_back({QStringLiteral("key 1"), QStringLiteral("later")});
        expected->setObject(QStringLiteral("later"), QStringLiteral("key 1"));
        Ref<Dictionary> adopted = Dictionary::create();
        adopted->adoptEntries(std::move(entries));
        EXPECT_EQ(adopted->count(), size);
        EXPECT_EQ(adopted->allKeys(), expected->allKeys());
        EXPECT_EQ(adopted->stringForKey(QStringLiteral("key 1")), QStringLiteral("later"));
        EXPECT_TRUE(adopted->isEqual(*expected));
    }
}

// Adding a few entries to a large dictionary (a differential item file over the full one) gives
// what storing them one by one gives: replaced values keep their places, new keys come last.
TEST(DictionaryLookup, AddingAFewEntriesToManyKeepsPlacesAndOrder)
{
    for (bool indexedFirst : {false, true}) {
        SCOPED_TRACE(indexedFirst);
        Ref<Dictionary> many = Dictionary::create();
        for (int i = 0; i < 200; ++i)
            many->setObject(i, QStringLiteral("id %1").arg(i));
        many->removeObjectForKey(QStringLiteral("id 7"));
        if (indexedFirst) {
            EXPECT_TRUE(many->containsKey(QStringLiteral("id 5")));
        }
        Ref<Dictionary> expected = many->mutableCopy();
        const Ref<Dictionary> few = Dictionary::create({{QStringLiteral("id 150"), QStringLiteral("new 150")},
            {QStringLiteral("id 7"), QStringLiteral("back")}, {QStringLiteral("id 3"), QStringLiteral("new 3")},
            {QStringLiteral("id 900"), QStringLiteral("added")}});
        few->forEach([&](const QString& key, const Value& value) { expected->setObject(value, key); });
        many->addEntriesFromDictionary(*few);
        EXPECT_EQ(many->allKeys(), expected->allKeys());
        EXPECT_TRUE(many->isEqual(*expected));
        EXPECT_EQ(many->count(), 201);
        EXPECT_EQ(many->stringForKey(QStringLiteral("id 900")), QStringLiteral("added"));
    }
}

// Stores and removals against a plain list of entries, on dictionaries below and above the size
// where lookups go through an index, and on one whose keys were read as numbers: a key stored
// again keeps its place and takes the new value, a key removed and stored again goes last, and
// every key finds its own value after the index is dropped and made again by compaction.
TEST(DictionaryLookup, StoresAndRemovalsMatchAPlainListOfEntries)
{
    struct Case {
        const char* name;
        int readFirst; // entries read as numbered keys before the edits
        int keys;      // distinct keys the edits draw from
    };
    const Case cases[] = {{"small", 0, 11}, {"at the index size", 0, 13}, {"indexed", 0, 300},
        {"read as numbers", 40, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<QString, int>> plain;
        auto plainSet = [&](const QString& key, int value) {
            for (auto& entry : plain)
                if (entry.first == key) {
                    entry.second = value;
                    return;
                }
            plain.emplace_back(key, value);
        };
        auto plainRemove = [&](const QString& key) {
            std::erase_if(plain, [&](const auto& entry) { return entry.first == key; });
        };
        Ref<Dictionary> d = Dictionary::create();
        if (c.readFirst) {
            d->reserve(c.readFirst);
            for (int i = 0; i < c.readFirst; ++i) {
                d->appendReadEntryKeepingNumber(QString::number(i), Value(-i));
                plain.emplace_back(QString::number(i), -i);
            }
            d->finishReadEntries();
        }
        auto same = [&](int step) {
            ASSERT_EQ(d->count(), qsizetype(plain.size())) << step;
            QStringList keys;
            for (const auto& entry : plain) {
                keys << entry.first;
                ASSERT_EQ(d->integerForKey(entry.first), entry.second) << step << " " << entry.first.toStdString();
            }
            ASSERT_EQ(d->allKeys(), keys) << step;
        };
        // A fixed walk of stores, stores again and removals, with keys built anew each time so
        // that none shares its characters with the key stored.
        std::uint32_t seed = 12345;
        for (int step = 0; step < 3000; ++step) {
            seed = seed * 1664525u + 1013904223u;
            const QString key = QString::number((seed >> 8) % std::uint32_t(c.keys));
            if ((seed >> 28) < 5) {
                d->removeObjectForKey(key);
                plainRemove(key);
            } else if ((seed >> 28) < 6) {
                d->setObject(Value(), key);
                plainRemove(key);
            } else {
                d->setObject(Value(step), key);
                plainSet(key, step);
            }
            if (step % 97 == 0 || step > 2990)
                same(step);
        }
        same(-1);
        EXPECT_FALSE(d->containsKey(QString::number(c.keys)));
    }
}

// Readers on several threads at once look entries up without making an index or key texts: they
// must answer as the plain lookup does in every form a dictionary takes.
TEST(DictionaryLookup, ReadsMakingNothingAnswerAsLookups)
{
    struct Case {
        const char* name;
        int keys;
        bool asNumbers; // read from a file, keys kept as numbers
        bool lookedUpFirst; // a plain lookup made its index or key texts before
    };
    const Case cases[] = {{"small", 5, false, false}, {"large, no index yet", 20, false, false},
        {"large, indexed", 20, false, true}, {"keys kept as numbers", 30, true, false},
        {"keys as numbers made texts", 30, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Dictionary> d = Dictionary::create();
        if (c.asNumbers) {
            d->reserve(c.keys);
            for (int i = 0; i < c.keys; ++i)
                d->appendReadEntryKeepingNumber(QString::number(i * 7), Value(i));
            d->finishReadEntries();
        } else {
            for (int i = 0; i < c.keys; ++i)
                d->setObject(Value(i), QStringLiteral("key %1").arg(i * 7));
        }
        const auto keyOf = [&](int i) {
            return c.asNumbers ? QString::number(i * 7) : QStringLiteral("key %1").arg(i * 7);
        };
        if (c.lookedUpFirst)
            EXPECT_EQ(d->integerForKey(keyOf(1)), 1);
        for (int i = 0; i < c.keys; ++i)
            EXPECT_EQ(d->objectForKeyMakingNothing(keyOf(i)).toInt64(), i) << i;
        for (const QString& absent : {keyOf(c.keys), QString::number(3), QStringLiteral("key"), QString()})
            EXPECT_TRUE(d->objectForKeyMakingNothing(absent).isNil()) << absent.toStdString();
        for (int i = 0; i < c.keys; ++i)
            EXPECT_EQ(d->integerForKey(keyOf(i)), i) << i;
    }
}

// A copy that stays in memory takes the texts' runs as they are; one made outside the scope (to
// be archived beside others) copies them. Either way a change to the copy leaves the original.
TEST(ValueSharing, DeepCopiesShareTextRunsOnlyInsideTheScope)
{
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("bold and plain"));
    text->addAttribute(UnderlineStyleAttributeName, Value(1), {0, 4});
    const Ref<Dictionary> original = Dictionary::create({{"value", text}});
    auto runsOf = [](const Value& copy) {
        return copy.toDictionary()->objectForKey("value").as<AttributedString>();
    };

    const Ref<AttributedString> archived = runsOf(Value(original).deepCopy());
    Ref<AttributedString> kept;
    {
        SharedTextRunsScope shared;
        kept = runsOf(Value(original).deepCopy());
    }
    ASSERT_TRUE(archived && kept);
    ASSERT_EQ(kept->runCount(), text->runCount());
    for (qsizetype i = 0; i < text->runCount(); ++i) {
        EXPECT_EQ(kept->runAttributes(i).get(), text->runAttributes(i).get()) << i;
        EXPECT_NE(archived->runAttributes(i).get(), text->runAttributes(i).get()) << i;
    }
    EXPECT_NE(kept.get(), text.get());
    EXPECT_TRUE(kept->isEqual(*text));
    EXPECT_TRUE(archived->isEqual(*text));
    EXPECT_FALSE(SharedTextRunsScope::active());

    kept->addAttribute(UnderlineStyleAttributeName, Value(2), {0, kept->length()});
    kept->replaceCharactersInRange({0, 4}, QStringLiteral("BOLD"));
    EXPECT_EQ(text->string(), QStringLiteral("bold and plain"));
    EXPECT_EQ(text->attributeAtIndex(UnderlineStyleAttributeName, 0, nullptr).toInt(), 1);
    EXPECT_TRUE(text->attributeAtIndex(UnderlineStyleAttributeName, 6, nullptr).isNil());
}
