// Ids, deep mutable copies, identity searches, string membership, rectangle overlap and the
// fresh filter record.
#include "platform/text/AttributedString.h"
#include "support/qt_printers.h"
#include "toolbox/Utilities.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <unordered_set>

using namespace ziv;

// Ids came from the time of day, an address and rand(): two ids made in the same second could
// collide, and a collision merged two items. Ids must now never repeat and never be 0.
TEST(Identifiers, IdsNeverRepeatNorAreZeroAcrossThreads)
{
    constexpr int Threads = 4, PerThread = 50000;
    std::unordered_set<std::uint64_t> ids;
    std::mutex lock;
    std::vector<std::thread> threads;
    const int object = 0;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&] {
            // Each thread collects its ids in a vector of its own and takes the lock just once to
            // merge them, so the threads really do make ids at the same time instead of waiting
            // for each other.
            std::vector<std::uint64_t> mine;
            for (int i = 0; i < PerThread; ++i)
                mine.push_back(randomIdWithObject(&object, 12345)); // same arguments every time
            std::lock_guard guard(lock);
            ids.insert(mine.begin(), mine.end());
        });
    for (std::thread& t : threads)
        t.join();
    // The set drops duplicates, so it reaches 4 * 50000 = 200000 entries only if no id came twice,
    // within a thread or between threads.
    EXPECT_EQ(ids.size(), size_t(Threads * PerThread));
    EXPECT_EQ(ids.count(0), 0u);
    // The ids spread over all 64 bits.
    std::uint64_t orBits = 0;
    for (std::uint64_t id : ids)
        orBits |= id;
    // A bit that was 0 in every id would stay 0 in orBits, so this fails if even one of the 64
    // positions is never used.
    EXPECT_EQ(orBits, ~std::uint64_t(0));
}

TEST(Identifiers, UuidTimeAndSystemVersion)
{
    const QString uuid = uuidString();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(uuid)
                    .hasMatch());
    EXPECT_NE(uuid, uuidString());
    // The value is in seconds, whatever the name says: the clock's milliseconds are divided by
    // 1000 before comparing, with one second of tolerance.
    EXPECT_NEAR(microsecond(), QDateTime::currentMSecsSinceEpoch() / 1000.0, 1.0);
    EXPECT_GT(getOSVersion(), 0x106f); // "10.7 or later" for every caller
}

// Builds a dictionary holding an array holding a dictionary, so that a copy which stops at the
// first or second level is noticed.
TEST(PlistCopies, EveryLevelIsNewAndChangingItLeavesTheSourceAlone)
{
    Ref<Dictionary> inner = Dictionary::create({{"value", "text"}});
    Ref<Array> list = Array::create({inner, "leaf"});
    Ref<Dictionary> source = Dictionary::create({{"list", list}, {"number", 3}});

    Value copy = MakePlistMutable(source);
    ASSERT_TRUE(copy.isDictionary());
    Ref<Array> copiedList = copy.toDictionary()->arrayForKey("list");
    ASSERT_TRUE(copiedList);
    Ref<Dictionary> copiedInner = copiedList->objectAtIndex(0).toDictionary();
    ASSERT_TRUE(copiedInner);
    EXPECT_NE(copiedList.get(), list.get());
    EXPECT_NE(copiedInner.get(), inner.get());
    EXPECT_TRUE(copy.toDictionary()->isMutable() && copiedList->isMutable() && copiedInner->isMutable());

    // Each level of the copy is changed once, and the matching level of the source must keep its
    // old content: the number 3, two list entries and the string "text".
    copy.toDictionary()->setObject(4, "number");
    copiedList->addObject("added");
    copiedInner->setObject("changed", "value");
    EXPECT_EQ(source->integerForKey("number"), 3);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(inner->stringForKey("value"), "text");

    // Nil stays nil and a plain string comes back with the same text, while the typed copy
    // functions answer a null container with a null reference.
    EXPECT_TRUE(MakePlistMutable(Value()).isNil());
    EXPECT_EQ(MakePlistMutable(Value("plain")).toString(), "plain");
    EXPECT_FALSE(MakeMutableDictionaryCopy(nullptr));
    EXPECT_FALSE(MakeMutableArrayCopy(nullptr));
}

// Unlike the containers, a leaf is not duplicated: the string in the copy is the same object as in
// the source. The dictionary is a new object that still compares equal.
TEST(PlistCopies, MutableArrayCopySharesLeavesAndCopiesContainers)
{
    const Value text(QStringLiteral("shared"));
    Ref<Dictionary> dictionary = Dictionary::create({{"k", 1}});
    Ref<Array> source = Array::create({text, dictionary});
    Ref<Array> copy = MakeMutableArrayCopy(source);
    ASSERT_EQ(copy->count(), 2);
    EXPECT_TRUE(copy->objectAtIndex(0).isIdenticalTo(text));
    EXPECT_FALSE(copy->objectAtIndex(1).isIdenticalTo(dictionary));
    EXPECT_EQ(copy->objectAtIndex(1), Value(dictionary));
}

TEST(ArraySearches, IdentityNotEquality)
{
    const Value a(QStringLiteral("A")), b(Dictionary::create()), c(QStringLiteral("C"));
    const Value equalToA(QString::fromLatin1("A")); // equal, another object
    // The positions are a 0, b 1, a 2, c 3, b 4 and equalToA 5, which the expected indexes below
    // rely on.
    Ref<Array> array = Array::create({a, b, a, c, b, equalToA});

    EXPECT_EQ(indexOfObjectInArray(a, array), 0);
    EXPECT_EQ(indexOfObjectInArray(c, array), 3);
    // A newly made "C" equals the entry at 3 but is another object, so it is not found. A null
    // array gives the same -1.
    EXPECT_EQ(indexOfObjectInArray(Value(QString::fromLatin1("C")), array), -1);
    EXPECT_EQ(indexOfObjectInArray(a, nullptr), -1);

    // Works in place: the a at 0 and the b at 1 go because the same objects come again at 2 and 4.
    // The equal string at 5 is an object of its own and stays, which leaves four.
    arrayRemovingRedundantObjects(array);
    ASSERT_EQ(array->count(), 4);
    const Value expected[] = {a, c, b, equalToA}; // last occurrences kept, in order
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(array->objectAtIndex(i).isIdenticalTo(expected[i])) << i;

    Ref<Array> empty = Array::create();
    arrayRemovingRedundantObjects(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(ArraySearches, ContainsStringWithAndWithoutCase)
{
    // The array mixes an attributed string, a number, a dictionary and a plain string, since the
    // search must match the text of both string kinds and pass over the rest.
    Ref<Array> mixed = Array::create({AttributedString::create("ABC"), 12, Dictionary::create(), "x"});
    struct Case {
        QString string;
        Ref<Array> array;
        bool caseSensitive;
        bool expected;
    };
    // An empty string is not found even in an array that holds one. "Straße" in lower case keeps
    // its ß and so differs from "strasse", whereas case folding would turn it into ss and match.
    const Case cases[] = {
        {"abc", mixed, false, true}, {"abc", mixed, true, false}, {"ABC", mixed, true, true},
        {"12", mixed, true, false}, // numbers are not strings
        {"", Array::create({""}), true, false}, {"x", Array::create(), true, false},
        {"x", nullptr, false, false},
        {"Straße", Array::create({"STRASSE"}), false, false}, // lower case, not case folding
    };
    for (const Case& c : cases)
        EXPECT_EQ(containsStringInArrayWithCase(c.string, c.array, c.caseSensitive), c.expected)
            << c.string.toStdString() << " " << c.caseSensitive;
    // The short form is case-sensitive: the array has "x", and "X" is not found.
    EXPECT_TRUE(containsStringInArray("x", mixed));
    EXPECT_FALSE(containsStringInArray("X", mixed));
}

TEST(Rectangles, OverlapContainmentAndEquality)
{
    struct Case {
        QRectF a, b;
        bool expected;
    };
    // Overlap needs a shared area, so touching edges do not count and neither does an empty
    // rectangle inside a larger one. Equal rectangles count even when empty, a case that an
    // intersection test alone would miss.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true}, // intersect
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true}, // contains
        {{2, 2, 3, 3}, {0, 0, 10, 10}, true}, // contained
        {{0, 0, 10, 10}, {10, 0, 5, 5}, false}, // touch along an edge
        {{0, 0, 10, 10}, {0, 10, 10, 5}, false}, {{0, 0, 10, 10}, {20, 20, 1, 1}, false},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true}, {{3, 3, 0, 0}, {3, 3, 0, 0}, true}, // equal empty rectangles
        {{3, 3, 0, 0}, {0, 0, 10, 10}, false}, // an empty one inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(rectOverlapRect(c.a, c.b), c.expected);
}

TEST(Filters, DefaultFilterRecord)
{
    Ref<Dictionary> filter = defaultFilter();
    EXPECT_DOUBLE_EQ(filter->doubleForKey("version"), 2.0);
    EXPECT_EQ(filter->stringForKey("title"), "Untitled");
    Ref<Array> rules = filter->arrayForKey("rules");
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->count(), 1);
    Ref<Dictionary> rule = rules->objectAtIndex(0).toDictionary();
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->stringForKey("type"), "type.condition");
    EXPECT_EQ(rule->stringForKey("condition"), "condition.all");
    ASSERT_TRUE(rule->arrayForKey("value"));
    EXPECT_TRUE(rule->arrayForKey("value")->isEmpty());
    // Each call must build a new record, so that a caller can edit its filter without changing
    // another's. The first one is still held here, so the second cannot merely reuse its address.
    EXPECT_NE(defaultFilter().get(), filter.get());
}

// A dictionary holding itself cannot be archived, and copying it level by level never ended.
TEST(PlistCopies, AContainerHoldingItselfIsCopiedWithoutEndlessRecursion)
{
    // The loop runs from root to list and back to root, so a copy that followed each reference
    // without keeping track would go down forever.
    Ref<Dictionary> root = Dictionary::create({{"k", 1}});
    Ref<Array> list = Array::create({root});
    root->setObject(list, "list");

    Value copy = MakePlistMutable(root);
    ASSERT_TRUE(copy.isDictionary());
    EXPECT_NE(copy.toDictionary().get(), root.get());
    EXPECT_EQ(copy.toDictionary()->integerForKey("k"), 1);
    Ref<Array> copiedList = copy.toDictionary()->arrayForKey("list");
    ASSERT_TRUE(copiedList);
    // The copied list must still have its one entry. What that entry is, a further copy or a
    // reference back, is left open here.
    ASSERT_EQ(copiedList->count(), 1);
    // Break the cycles so that every graph is freed.
    if (Ref<Dictionary> inner = copiedList->objectAtIndex(0).toDictionary())
        inner->removeObjectForKey("list");
    // Removing one link is enough to open the source's loop, since list then holds root but root
    // no longer holds list.
    root->removeObjectForKey("list");
}
