// Shared fixtures of the model tests: a log catcher, item factories and a validator that checks
// every link invariant of a register's tree.
#pragma once

#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/OutlineItem.h"
#include "toolbox/AdvancedLog.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace ziv::test {

// Collects the log lines written while it lives.
class LogCatcher {
public:
    LogCatcher()
    {
        // The sink holds this object's address, so a catcher must stay where it was built until
        // its destructor has run.
        AdvancedLog::setSink([this](const QString& line) { _lines.append(line); });
    }
    // The sink goes before _lines is destroyed, so no later log line is appended to a dead list.
    // An empty function is installed, not the sink that was set earlier, so catchers are not meant
    // to be nested.
    ~LogCatcher() { AdvancedLog::setSink({}); }
    bool contains(const QString& text) const
    {
        for (const QString& line : _lines)
            if (line.contains(text))
                return true;
        return false;
    }
    const QStringList& lines() const { return _lines; }
    void clear() { _lines.clear(); }

private:
    QStringList _lines;
};

// A new detached item with a unique id.
inline Ref<OutlineItem> newItem()
{
    Ref<OutlineItem> item = makeRef<OutlineItem>();
    item->configureWithDictionary(nullptr);
    return item;
}

inline Ref<OutlineItem> newItemWithId(std::uint64_t id)
{
    // The id sits under FieldItem as in a stored item. Nothing here checks that it is free: two
    // calls with 100 give two items that both ask for id 100.
    Ref<OutlineItem> item = makeRef<OutlineItem>();
    Ref<Dictionary> dictionary
        = Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})}});
    item->configureWithDictionary(dictionary);
    return item;
}

// Checks every link invariant of the tree under the register's top item; answers the first
// broken one, or an empty string.
inline std::string validateTree(Outline& outline, bool requireAllRegisteredLinked = true)
{
    OutlineItem* top = outline.topItem();
    if (!top)
        return "no top item";
    // Both forms of the parent link are tested, because parent() and parentStored() answer
    // differently for later siblings.
    if (top->parent() || top->parentStored() || top->upper() || top->lower() || top->attributeParentStored())
        return "top item has links above or beside it";
    if (top->indentLevel() != 0)
        return "top item level";
    std::set<OutlineItem*> seen;
    std::vector<OutlineItem*> preorder;
    std::string error;
    auto idOf = [](OutlineItem* item) { return item->uniqueIdValue(); };
    // An item's links are also kept as values in its fields. An absent link must have no value at
    // all, so a stored 0 fails too. With a and b under p, a stores p as its parent id, while b
    // stores only a as its upper id.
    auto mirrorOk = [&](OutlineItem* item) {
        const Value parentId = item->objectForKeyDirectly(KeyParentID, FieldItem);
        if (item->parent() ? parentId.toUInt64() != idOf(item->parent()) : !parentId.isNil())
            return false;
        const Value upperId = item->objectForKeyDirectly(KeyUpperID, FieldItem);
        if (item->upper() ? upperId.toUInt64() != idOf(item->upper()) : !upperId.isNil())
            return false;
        return item->objectForKeyDirectly(KeyValue, ColumnLevel).toInt() == item->indentLevel();
    };
    // Iterative pre-order: item, attribute chain, children.
    std::function<void(OutlineItem*)> visit = [&](OutlineItem* item) {
        if (!error.empty())
            return;
        // Stopping at the second arrival keeps a cycle from recursing forever, and also catches an
        // item that hangs in two places.
        if (!seen.insert(item).second) {
            error = "item reached twice (cycle)";
            return;
        }
        preorder.push_back(item);
        if (!mirrorOk(item)) {
            error = "mirror keys differ from links";
            return;
        }
        // Walks one sibling chain from its first item, checking each item before descending into
        // it. Attribute items share the owner's level and children lie one deeper.
        auto checkChain = [&](OutlineItem* first, OutlineItem* bottom, bool attributes) {
            OutlineItem* previous = nullptr;
            for (OutlineItem* it = first; it; it = it->lower()) {
                if (it->upper() != previous) {
                    error = "upper link broken";
                    return;
                }
                // The comparisons with previous fail when exactly one side holds: the first item
                // of a chain must answer its owner through the direct link, and later ones must
                // not, though all of them store it.
                if (attributes) {
                    if (it->attributeParentStored() != item || it->parentStored())
                        error = "attribute owner broken";
                    else if ((it->attributeParent() == item) != (previous == nullptr))
                        error = "first-attribute link broken";
                    else if (it->indentLevel() != item->indentLevel())
                        error = "attribute level";
                    else if (it->child())
                        error = "attribute item has children";
                } else {
                    if (it->parentStored() != item || it->attributeParentStored())
                        error = "stored parent broken";
                    else if ((it->parent() == item) != (previous == nullptr))
                        error = "first-child link broken";
                    else if (it->indentLevel() != item->indentLevel() + 1)
                        error = "child level";
                }
                // Leaving here keeps the first error from being overwritten by one found deeper.
                if (!error.empty())
                    return;
                visit(it);
                if (!error.empty())
                    return;
                previous = it;
            }
            // For an empty chain previous is still null, so the bottom link must be null as well.
            if (bottom != previous)
                error = attributes ? "bottom attribute broken" : "bottom child broken";
        };
        // Attributes go before children because preorder is later compared with the register's
        // list, which uses that order.
        checkChain(item->attribute(), item->bottomAttribute(), true);
        if (error.empty())
            checkChain(item->child(), item->bottomChild(), false);
    };
    visit(top);
    if (!error.empty())
        return error;
    // The ordered list is the pre-order of the registered items, numbered by position.
    std::vector<OutlineItem*> registered;
    // Linked items that are not registered are passed over, but registered items below them still
    // count.
    for (OutlineItem* item : preorder)
        if (outline.isRegistered(item))
            registered.push_back(item);
    const auto& items = outline.items();
    if (items != registered)
        return "ordered list differs from the tree";
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->serialNumber() != int(i))
            return "serial number " + std::to_string(i);
    size_t withoutAttributes = 0;
    for (OutlineItem* item : registered)
        withoutAttributes += item->isAttributeItem() ? 0 : 1;
    if (outline.itemsWithoutAttributes().size() != withoutAttributes)
        return "list without attributes";
    // Level table: every non-attribute registered item under its level.
    std::map<int, unsigned> levels;
    // A top item with two children, one owning an attribute item, gives one item at level 0 and
    // two at level 1.
    for (OutlineItem* item : registered)
        if (!item->isAttributeItem())
            ++levels[item->indentLevel()];
    for (auto [level, count] : levels)
        if (outline.countForLevel(level) != count)
            return "level table at level " + std::to_string(level);
    // The dictionary also counts registered items that hang nowhere: five registered with four
    // linked fails here. Tests that leave items unlinked on purpose pass false.
    if (requireAllRegisteredLinked && outline.itemsDictionary()->count() != qsizetype(registered.size()))
        return "registered items outside the tree";
    // Sibling numbers.
    for (OutlineItem* item : registered) {
        // Numbers start at 0 and count the items above in the same chain, so attribute items are
        // numbered among themselves.
        int expected = 0;
        for (OutlineItem* it = item->upper(); it; it = it->upper())
            ++expected;
        if (item->childNo() != expected)
            return "child number";
    }
    return {};
}

} // namespace ziv::test
