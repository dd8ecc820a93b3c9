// The nodes of an outline file as opening reads them: a node dictionary per item cost more than
// a tenth of the item itself, so the workers that decode the file turn each run of sibling nodes
// into one block of numbers. The tree reader takes either form.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Object.h"
#include "platform/values/Value.h"
#include "toolbox/RouteSwitch.h"

#include <QSet>

#include <cstdint>
#include <vector>

namespace ziv {

class ArchiveReader;

namespace stored_outline_decoding {
// Whether opening reads the parts of an outline file straight into blocks of nodes (the
// program's route), or as node dictionaries turned into blocks afterwards (the plain one the
// tests compare it with).
inline RouteSwitch quickRoute;
} // namespace stored_outline_decoding

// For a walk of an outline read from a file, whose archive may store a value held twice once and
// refer to it again: tells a node or list met a second time. What is held once cannot be met
// again, so only what is held more than once is remembered (in the files the program writes,
// nothing).
class SharedObjectsMet {
public:
    bool metAgain(const Object* object)
    {
        if (object->referenceCount() < 2)
            return false;
        if (_met.contains(object))
            return true;
        _met.insert(object);
        return false;
    }

private:
    QSet<const Object*> _met;
};

// Sibling subtrees in preorder: each node, then the nodes of its attribute items' subtrees, then
// those of its descendants' subtrees; a node records how many nodes each of the two spans holds.
class StoredOutlineNodes final : public Object {
public:
    struct Node {
        std::uint64_t id;
        std::uint32_t attributes;
        std::uint32_t descendants;
    };

    // The nodes of the sibling node dictionaries, or null when any node is not in the form a
    // package is written in (a dictionary with an integer "ID" and arrays of nodes under
    // "attributes" and "descendants"), which the caller then keeps as it is.
    static Ref<StoredOutlineNodes> fromNodeDictionaries(const Array& siblings);
    // The nodes of the archived array of node dictionaries the reader is at, read straight from
    // the archive as fromNodeDictionaries would make them of the dictionaries: a million node
    // dictionaries are never made. Null for anything beyond the form a package writes (each node
    // its integer "ID" first, then its "attributes", then its "descendants", each an array of
    // such nodes, nothing else and nothing shared), the reader then at no particular place.
    static Ref<StoredOutlineNodes> decode(ArchiveReader& reader);

    const std::vector<Node>& nodes() const { return _nodes; }

    QString className() const override { return QStringLiteral("StoredOutlineNodes"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    // Lives only while a package is opened: never written.
    void encode(ArchiveWriter& writer) const override;

private:
    std::vector<Node> _nodes;
};

// A list of sibling nodes as the tree reader walks it: an array of node dictionaries (whose
// elements may also be blocks of stored nodes, each standing for the siblings it holds), or a
// span of a block.
struct OutlineNodeList {
    const Array* array = nullptr;
    const StoredOutlineNodes* stored = nullptr;
    std::uint32_t begin = 0, end = 0;

    static OutlineNodeList of(const Ref<Array>& array) { return {array.get(), nullptr, 0, 0}; }
    static OutlineNodeList all(const StoredOutlineNodes& stored)
    {
        return {nullptr, &stored, 0, std::uint32_t(stored.nodes().size())};
    }
};

// Calls f(id, attributes, descendants) for each node of the list in order while f answers true.
// A node without an id (or an element that is no node) ends the list, as it ends a chain in a
// package.
template<class F> void forEachOutlineNode(const OutlineNodeList& list, F&& f);

} // namespace ziv

#include "platform/values/Dictionary.h"

namespace ziv {

namespace stored_outline_detail {
template<class F> bool forEachStored(const StoredOutlineNodes& stored, std::uint32_t begin, std::uint32_t end, F& f)
{
    const std::vector<StoredOutlineNodes::Node>& nodes = stored.nodes();
    for (std::uint32_t at = begin; at < end;) {
        const StoredOutlineNodes::Node& node = nodes[at];
        const std::uint32_t attributes = at + 1, descendants = attributes + node.attributes;
        const std::uint32_t next = descendants + node.descendants;
        if (!f(Value::unsignedInteger(node.id), OutlineNodeList {nullptr, &stored, attributes, descendants},
                OutlineNodeList {nullptr, &stored, descendants, next}))
            return false;
        at = next;
    }
    return true;
}
} // namespace stored_outline_detail

template<class F> void forEachOutlineNode(const OutlineNodeList& list, F&& f)
{
    if (list.stored) {
        stored_outline_detail::forEachStored(*list.stored, list.begin, list.end, f);
        return;
    }
    if (!list.array)
        return;
    static const QString idKey = QStringLiteral("ID"), attributesKey = QStringLiteral("attributes"),
                         descendantsKey = QStringLiteral("descendants");
    for (const Value& value : *list.array) {
        if (value.type() == Value::Type::Object)
            if (const auto* stored = dynamic_cast<const StoredOutlineNodes*>(value.toObjectPointer())) {
                if (!stored_outline_detail::forEachStored(*stored, 0, std::uint32_t(stored->nodes().size()), f))
                    return;
                continue;
            }
        const Ref<Dictionary> node = value.toDictionary();
        const Value& id = node ? node->objectForKey(idKey) : Value();
        // A damaged entry places no item, but the sound siblings after it still do (the reader
        // reports the damage).
        if (id.isNil())
            continue;
        if (!f(id, OutlineNodeList::of(node->arrayForKey(attributesKey)),
                OutlineNodeList::of(node->arrayForKey(descendantsKey))))
            return;
    }
}

} // namespace ziv
