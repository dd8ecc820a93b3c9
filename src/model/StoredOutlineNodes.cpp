#include "model/StoredOutlineNodes.h"

#include "platform/values/Archiver.h"

#include <atomic>
#include <limits>

namespace ziv {

Ref<StoredOutlineNodes> StoredOutlineNodes::fromNodeDictionaries(const Array& siblings)
{
    static const QString idKey = QStringLiteral("ID"), attributesKey = QStringLiteral("attributes"),
                         descendantsKey = QStringLiteral("descendants");
    Ref<StoredOutlineNodes> result = makeRef<StoredOutlineNodes>();
    std::vector<Node>& nodes = result->_nodes;
    // Walked with a stack of its own: nodes nest as deep as the file does. Each open list keeps
    // where it stands; each open node keeps its place, to write its spans when they are done.
    struct Open {
        const Array* list;
        qsizetype next;
        size_t owner; // the node whose span this list is, or SIZE_MAX for the siblings
        bool attributes; // the owner's attribute span, else its descendant span
    };
    std::vector<Open> stack {{&siblings, 0, SIZE_MAX, false}};
    // A list or node met twice in the walk is a value the archive shared: compacted, it would be
    // copied once per holder, twice more per level (the dictionaries show it as it is).
    SharedObjectsMet shared;
    while (!stack.empty()) {
        Open& top = stack.back();
        if (top.next == 0 && top.owner != SIZE_MAX && top.list && shared.metAgain(top.list))
            return nullptr;
        if (top.next == (top.list ? top.list->count() : 0)) {
            const Open done = top;
            stack.pop_back();
            if (done.owner != SIZE_MAX) {
                const size_t span = nodes.size() - done.owner - 1;
                Node& owner = nodes[done.owner];
                if (done.attributes)
                    owner.attributes = std::uint32_t(span);
                else
                    owner.descendants = std::uint32_t(span - owner.attributes);
            }
            continue;
        }
        const Value& value = top.list->objectAtIndex(top.next++);
        const Dictionary* node = value.isDictionary() ? static_cast<const Dictionary*>(value.toObjectPointer()) : nullptr;
        if (node && shared.metAgain(node))
            return nullptr;
        const Value& id = node ? node->objectForKey(idKey) : Value();
        // Only what a package holds is taken; anything else (an id of another kind, an end of the
        // chain, a list that is no array) is read from the dictionaries as before.
        if (id.type() != Value::Type::Integer || nodes.size() >= std::numeric_limits<std::uint32_t>::max())
            return nullptr;
        const Value& attributes = node->objectForKey(attributesKey);
        const Value& descendants = node->objectForKey(descendantsKey);
        if ((!attributes.isNil() && !attributes.isArray()) || (!descendants.isNil() && !descendants.isArray()))
            return nullptr;
        const size_t at = nodes.size();
        nodes.push_back({id.toUInt64(), 0, 0});
        // Descendants are pushed first so that attributes are walked first, as they are stored.
        if (descendants.isArray())
            stack.push_back({static_cast<const Array*>(descendants.toObjectPointer()), 0, at, false});
        else
            stack.push_back({nullptr, 0, at, false});
        if (attributes.isArray())
            stack.push_back({static_cast<const Array*>(attributes.toObjectPointer()), 0, at, true});
    }
    nodes.shrink_to_fit();
    return result;
}

Ref<StoredOutlineNodes> StoredOutlineNodes::decode(ArchiveReader& reader)
{
    static const QString idKey = QStringLiteral("ID"), attributesKey = QStringLiteral("attributes"),
                         descendantsKey = QStringLiteral("descendants");
    Ref<StoredOutlineNodes> result = makeRef<StoredOutlineNodes>();
    std::vector<Node>& nodes = result->_nodes;
    // The containers open at the reader's place, innermost last: a list of sibling nodes with the
    // elements it has left, or a node with the entries it has left and the last list it opened.
    enum class Stage { Id, Attributes, Descendants };
    struct Open {
        bool list;
        qsizetype left;
        size_t node; // the node whose span this list is (SIZE_MAX for the siblings), or the node
        Stage stage; // of a list: whose span it is; of a node: the last entry read
    };
    const qsizetype count = reader.decodeArrayHeader(0);
    if (count < 0)
        return nullptr;
    std::vector<Open> stack {{true, count, SIZE_MAX, Stage::Id}};
    while (!stack.empty()) {
        const int nesting = int(stack.size());
        Open& top = stack.back();
        if (top.left == 0) {
            const Open done = top;
            stack.pop_back();
            if (done.list && done.node != SIZE_MAX) {
                const size_t span = nodes.size() - done.node - 1;
                Node& owner = nodes[done.node];
                if (done.stage == Stage::Attributes)
                    owner.attributes = std::uint32_t(span);
                else
                    owner.descendants = std::uint32_t(span - owner.attributes);
            }
            continue;
        }
        --top.left;
        if (top.list) {
            const qsizetype entries = reader.decodeDictionaryHeader(nesting);
            if (entries < 1 || entries > 3 || reader.decodeString() != idKey || !reader.ok())
                return nullptr;
            Value id;
            if (!reader.decodeInteger(id) || nodes.size() >= std::numeric_limits<std::uint32_t>::max())
                return nullptr;
            nodes.push_back({id.toUInt64(), 0, 0});
            stack.push_back({false, entries - 1, nodes.size() - 1, Stage::Id});
            continue;
        }
        // A node's further entries, each a list of nodes, in the order they are written.
        const QString key = reader.decodeString();
        Stage stage;
        if (key == attributesKey && top.stage == Stage::Id)
            stage = Stage::Attributes;
        else if (key == descendantsKey && top.stage != Stage::Descendants)
            stage = Stage::Descendants;
        else
            return nullptr;
        top.stage = stage;
        const size_t node = top.node;
        const qsizetype elements = reader.decodeArrayHeader(nesting);
        if (elements < 0 || !reader.ok())
            return nullptr;
        stack.push_back({true, elements, node, stage});
    }
    if (!reader.ok())
        return nullptr;
    nodes.shrink_to_fit();
    return result;
}

Ref<Object> StoredOutlineNodes::deepCopy(CopyMemo&) const
{
    Ref<StoredOutlineNodes> copy = makeRef<StoredOutlineNodes>();
    copy->_nodes = _nodes;
    return copy;
}

bool StoredOutlineNodes::isEqual(const Object& other) const
{
    const auto* nodes = dynamic_cast<const StoredOutlineNodes*>(&other);
    if (!nodes || nodes->_nodes.size() != _nodes.size())
        return false;
    for (size_t i = 0; i < _nodes.size(); ++i)
        if (_nodes[i].id != nodes->_nodes[i].id || _nodes[i].attributes != nodes->_nodes[i].attributes
            || _nodes[i].descendants != nodes->_nodes[i].descendants)
            return false;
    return true;
}

void StoredOutlineNodes::encode(ArchiveWriter& writer) const
{
    writer.fail(QStringLiteral("the outline nodes of an opening are not written"));
}

} // namespace ziv
