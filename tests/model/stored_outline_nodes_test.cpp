// Outline nodes kept compact while a package opens: walked, they give the same nodes in the same
// order as the dictionaries they were made of, and anything not in the written form is left alone.
#include "model/StoredOutlineNodes.h"

#include "platform/values/Dictionary.h"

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
    const Case cases[] = {
        {"text id", Array::create({node(id(1)), node(Value(QStringLiteral("2")))})},
        {"no id (the end of a chain)", Array::create({node(id(1)), Dictionary::create()})},
        {"an element that is no node", Array::create({node(id(1)), Value(QStringLiteral("x"))})},
        {"descendants that are no list", Array::create({node(id(1), {}, {})})},
        {"deeper down", Array::create({node(id(1), {}, Array::create({node(Value(1.5))}))})},
    };
    cases[3].siblings->objectAtIndex(0).toDictionary()->setObject(Value(QStringLiteral("x")), "descendants");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(StoredOutlineNodes::fromNodeDictionaries(*c.siblings));
    }
    // A chain that ends where a node has no id ends the walk there too.
    EXPECT_EQ(walk(OutlineNodeList::of(cases[1].siblings)), QStringLiteral("1"));
}
