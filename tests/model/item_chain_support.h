// Fixtures of the item-chain tests: a small outline of AttributedItems built from a shape, and
// helpers for the clone and labelling cases.
#pragma once

#include "model/AttributedItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/text/AttributedString.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ziv::test {

// An outline whose items are named; the root is "root" (level 0).
class ItemTree {
public:
    ItemTree()
        : outline(std::make_unique<Outline>())
    {
        root = make("root");
        outline->setTopItem(root);
        outline->addItem(root, false, false);
    }
    AttributedItem* make(const std::string& name, const Ref<Dictionary>& dictionary = nullptr)
    {
        Ref<AttributedItem> item = makeRef<AttributedItem>();
        item->configureWithDictionary(dictionary);
        _held.push_back(item);
        byName[name] = item.get();
        return item.get();
    }
    // Appends a new item as the last child of the parent and registers it.
    AttributedItem* child(
        const std::string& parentName, const std::string& name, const Ref<Dictionary>& dictionary = nullptr)
    {
        AttributedItem* parent = byName.at(parentName);
        AttributedItem* item = make(name, dictionary);
        if (OutlineItem* last = parent->bottomChild())
            last->insertLowerItem(item);
        else
            parent->insertChildItem(item);
        outline->addItem(item, false, true);
        return item;
    }
    AttributedItem* attribute(const std::string& ownerName, const std::string& name)
    {
        AttributedItem* owner = byName.at(ownerName);
        AttributedItem* item = make(name);
        if (OutlineItem* last = owner->bottomAttribute())
            last->insertLowerItem(item);
        else
            owner->insertAttributeItem(item);
        outline->addItem(item, false, true);
        return item;
    }
    AttributedItem* operator[](const std::string& name) const { return byName.at(name); }

    std::unique_ptr<Outline> outline;
    AttributedItem* root = nullptr;
    std::map<std::string, AttributedItem*> byName;

private:
    std::vector<Ref<AttributedItem>> _held;
};

inline Ref<AttributedString> text(const QString& string)
{
    return AttributedString::create(string);
}

} // namespace ziv::test
