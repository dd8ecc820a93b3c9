#include "model/StoredOutlineNodes.h"

#include "platform/values/Archiver.h"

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
    while (!stack.empty()) {
        Open& top = stack.back();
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
