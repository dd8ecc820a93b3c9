// Outline nodes kept compact while a package opens: walked, they give the same nodes in the same
// order as the dictionaries they were made of, and anything not in the written form is left alone.
#include "model/StoredOutlineNodes.h"

#include "platform/values/Archiver.h"
#include "platform/values/Dictionary.h"

#include <limits>

#include <gtest/gtest.h>

using namespace ziv;

namespace {

Ref<Dictionary> node(Value id, Ref<Array> attributes = {}, Ref<Array> descendants = {})
{
    Ref<Dictionary> n = Dictionary::create({{"ID", id}});
    if (attributes)
        n->setObject(attributes, "attributes");
    if (descendants)
        n->setObject(descendants, "descendants");
    return n;
}

Value id(std::uint64_t number)
{
    return Value::unsignedInteger(number);
}

// "id(attributes)[descendants]" for each node in order.
QString walk(const OutlineNodeList& list)
{
    QString out;
    forEachOutlineNode(list, [&](const Value& id, const OutlineNodeList& attributes, const OutlineNodeList& descendants) {
        out += QString::number(id.toUInt64());
        const QString a = walk(attributes), d = walk(descendants);
        if (!a.isEmpty())
            out += u'(' + a + u')';
        if (!d.isEmpty())
            out += u'[' + d + u']';
        out += u' ';
        return true;
    });
    return out.trimmed();
}

} // namespace

TEST(StoredOutlineNodes, WalkAsTheDictionariesTheyWereMadeOf)
{
    // Attributes with their own descendants and attributes, deep descendants, empty lists and
    // siblings after a deep subtree.
    const Ref<Array> siblings = Array::create({
        node(id(1), Array::create({node(id(2), Array::create({node(id(3))}), Array::create({node(id(4))}))}),
            Array::create({node(id(5), {}, Array::create({node(id(6), {}, Array::create({node(id(7))}))})),
                node(id(8), Array::create(), Array::create())})),
        node(id(9)),
        node(Value(qint64(10)), {}, Array::create({node(Value(std::int32_t(11)))})),
    });
    const QString expected = QStringLiteral("1(2(3)[4])[5[6[7]] 8] 9 10[11]");
    ASSERT_EQ(walk(OutlineNodeList::of(siblings)), expected);
    const Ref<StoredOutlineNodes> stored = StoredOutlineNodes::fromNodeDictionaries(*siblings);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->nodes().size(), 11u);
    EXPECT_EQ(walk(OutlineNodeList::all(*stored)), expected);
    // As an element of an array, among node dictionaries, it stands for its siblings.
    const Ref<Array> mixed = Array::create({node(id(20)), Value(Ref<Object>(stored)), node(id(21))});
    EXPECT_EQ(walk(OutlineNodeList::of(mixed)), QStringLiteral("20 ") + expected + QStringLiteral(" 21"));
    // A walk can stop early.
    int seen = 0;
    forEachOutlineNode(OutlineNodeList::all(*stored), [&](const Value&, const OutlineNodeList&, const OutlineNodeList&) {
        return ++seen < 2;
    });
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(StoredOutlineNodes::fromNodeDictionaries(*Array::create())->nodes().empty());
}

TEST(StoredOutlineNodes, WhatIsNotInTheWrittenFormStaysAsItIs)
{
    struct Case {
        const char* name;
        Ref<Array> siblings;
    };
    // Held twice, as an archive's shared value is: compacted, each would be copied per holder.
    const Ref<Dictionary> sharedNode = node(id(2));
    const Ref<Array> sharedList = Array::create({node(id(3))});
    const Case cases[] = {
        {"a node held twice", Array::create({node(id(1)), sharedNode, sharedNode})},
        {"a list held twice", Array::create({node(id(1), {}, sharedList), node(id(2), {}, sharedList)})},
        {"text id", Array::create({node(id(1)), node(Value(QStringLiteral("2")))})},
        {"no id", Array::create({node(id(1)), Dictionary::create()})},
        {"an element that is no node", Array::create({node(id(1)), Value(QStringLiteral("x"))})},
        {"descendants that are no list", Array::create({node(id(1), {}, {})})},
        {"deeper down", Array::create({node(id(1), {}, Array::create({node(Value(1.5))}))})},
    };
    cases[5].siblings->objectAtIndex(0).toDictionary()->setObject(Value(QStringLiteral("x")), "descendants");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(StoredOutlineNodes::fromNodeDictionaries(*c.siblings));
    }
    // A node without an id places nothing in the walk either.
    EXPECT_EQ(walk(OutlineNodeList::of(cases[3].siblings)), QStringLiteral("1"));
}

namespace {

// The nodes read straight from the archive of the siblings, or null when that route declines.
Ref<StoredOutlineNodes> decodedStraight(const QByteArray& archive)
{
    constexpr qsizetype header = 10; // the magic and the format version
    ArchiveReader reader(archive, header);
    return StoredOutlineNodes::decode(reader);
}

bool sameNodes(const StoredOutlineNodes& a, const StoredOutlineNodes& b)
{
    return a.isEqual(b);
}

} // namespace

// Read straight from an archive, the nodes are those made of the dictionaries the archive holds;
// whatever is not in the form a package writes is declined, and then read as dictionaries.
TEST(StoredOutlineNodes, ReadStraightFromTheArchiveAsFromItsDictionaries)
{
    auto withKeys = [](std::initializer_list<std::pair<const char*, Value>> entries) {
        Ref<Dictionary> n = Dictionary::create();
        for (const auto& [key, value] : entries)
            n->setObject(value, QString::fromLatin1(key));
        return Value(n);
    };
    const Ref<Dictionary> shared = node(id(7));
    struct Case {
        const char* name;
        Ref<Array> siblings;
        bool taken;
    };
    const Case cases[] = {
        {"attributes, descendants, depth, empty lists and integers of every kind",
            Array::create({node(id(1), Array::create({node(id(2), Array::create({node(id(3))}), Array::create({node(id(4))}))}),
                               Array::create({node(id(5), {}, Array::create({node(id(6), {}, Array::create({node(id(7))}))})),
                                   node(id(8), Array::create(), Array::create())})),
                node(id(9)), node(Value(qint64(-10)), {}, Array::create({node(Value(std::int32_t(11)))})),
                node(Value::unsignedInteger(std::numeric_limits<std::uint64_t>::max()))}),
            true},
        {"no siblings", Array::create(), true},
        {"text id", Array::create({node(id(1)), node(Value(QStringLiteral("2")))}), false},
        {"no id", Array::create({node(id(1)), Dictionary::create()}), false},
        {"an element that is no node", Array::create({node(id(1)), Value(QStringLiteral("x"))}), false},
        {"descendants that are no list", Array::create({withKeys({{"ID", id(1)}, {"descendants", Value(2)}})}), false},
        {"a real id deeper down", Array::create({node(id(1), {}, Array::create({node(Value(1.5))}))}), false},
        {"a key of another kind", Array::create({withKeys({{"ID", id(1)}, {"x", id(2)}})}), false},
        {"descendants before attributes",
            Array::create({withKeys({{"ID", id(1)}, {"descendants", Array::create({node(id(2))})},
                {"attributes", Array::create({node(id(3))})}})}),
            false},
        {"the id after the attributes",
            Array::create({withKeys({{"attributes", Array::create({node(id(3))})}, {"ID", id(1)}})}), false},
        {"a node written once and referred to again", Array::create({shared, node(id(8), {}, Array::create({shared}))}),
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray archive = archivedDataWithRootObject(c.siblings);
        ASSERT_FALSE(archive.isEmpty());
        const Ref<StoredOutlineNodes> straight = decodedStraight(archive);
        EXPECT_EQ(bool(straight), c.taken);
        const Ref<Array> read = unarchiveObjectWithData(archive).toArray();
        ASSERT_TRUE(read);
        if (straight) {
            const Ref<StoredOutlineNodes> made = StoredOutlineNodes::fromNodeDictionaries(*read);
            ASSERT_TRUE(made);
            EXPECT_TRUE(sameNodes(*straight, *made));
            EXPECT_EQ(walk(OutlineNodeList::all(*straight)), walk(OutlineNodeList::of(c.siblings)));
        }
        // Cut short anywhere, the archive is declined without harm.
        for (qsizetype cut : {archive.size() - 1, archive.size() / 2, qsizetype(11)})
            EXPECT_FALSE(decodedStraight(archive.left(cut)));
    }
}
