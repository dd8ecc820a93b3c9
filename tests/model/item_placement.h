// Placing an item in a test outline the way the fixtures build their trees: last among its owner's
// children (or attributes), then registered with the outline.
#pragma once

#include "model/Outline.h"
#include "model/OutlineItem.h"

namespace ziv::test {

inline void placeLast(Outline& outline, OutlineItem* owner, OutlineItem* item, bool asAttribute)
{
    if (OutlineItem* last = asAttribute ? owner->bottomAttribute() : owner->bottomChild())
        last->insertLowerItem(item);
    else if (asAttribute)
        owner->insertAttributeItem(item);
    else
        owner->insertChildItem(item);
    outline.addItem(item, false, true);
}

} // namespace ziv::test
