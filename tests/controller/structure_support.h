// Helpers of the structure tests: the outline written as text, a fixture whose rows follow
// structure changes, and building clone groups by hand.
#pragma once

#include "controller_fakes.h"

#include <string>

namespace ziv::test {

// Rows follow every structure change, as the outline view's layout would make them.
// The displayed links are built afresh each time, as the view's layout does: links left from an
// earlier layout would chain moved items into loops.
inline void relayoutAfresh(ControllerFixture& f)
{
    for (OutlineItem* item : f.document->outline().registeredItems()) {
        item->setChildDisplayed(nullptr);
        item->setUpperDisplayed(nullptr);
        item->setLowerDisplayed(nullptr);
        item->setParentStoredDisplayed(nullptr);
        item->setBottomChildDisplayed(nullptr);
        item->setAttributeDisplayed(nullptr);
        item->setAttributeParentStoredDisplayed(nullptr);
        item->setBottomAttributeDisplayed(nullptr);
        static_cast<ControllerItem*>(item)->setShow(false);
    }
    f.relayout();
}

// Rows follow every structure change, as the outline view's layout would make them.
inline void followLayout(ControllerFixture& f)
{
    f.owner.onReconstructDisplayedItems = [&f] { relayoutAfresh(f); };
    relayoutAfresh(f);
}

// A[A1 A2 A3] B[B1 B2] C, all expanded and laid out.
inline void basicOutline(ControllerFixture& f)
{
    f.child("root", "A");
    f.children("A", "A", 3);
    f.child("root", "B");
    f.children("B", "B", 2);
    f.child("root", "C");
    followLayout(f);
}

inline std::string nameOf(const OutlineItem* item)
{
    const Value text = item->objectForKeyDirectly(KeyValue, FieldText);
    if (Ref<AttributedString> string = text.as<AttributedString>(); string && string->length() > 0)
        return string->string().toStdString();
    return "_";
}

// "A[B C] D": children in brackets, attribute items marked with @.
inline std::string outlineText(const OutlineItem* owner)
{
    std::string out;
    auto chain = [&](const OutlineItem* first, bool attributes) {
        for (const OutlineItem* item = first; item; item = item->lower()) {
            if (!out.empty() && out.back() != '[')
                out += " ";
            out += (attributes ? "@" : "") + nameOf(item);
            if (item->attribute() || item->child())
                out += "[" + outlineText(item) + "]";
        }
    };
    chain(owner->attribute(), true);
    chain(owner->child(), false);
    return out;
}

inline std::string outlineText(ControllerFixture& f)
{
    return outlineText(f.root);
}

// Makes the named items one clone group, each the root of a cloned subtree.
inline void makeCloneGroup(ControllerFixture& f, const std::vector<std::string>& names)
{
    CloneItem* first = f[names.front()];
    for (size_t i = 1; i < names.size(); ++i)
        first->registerNewCloneToClones(f[names[i]]);
    for (const std::string& name : names)
        f[name]->setClonedState(true);
}

inline bool sameGroup(ControllerItem* a, ControllerItem* b)
{
    return a->isCloneOf(b) && b->isCloneOf(a);
}

// P and Q are clones of each other, each with the child x (x under P and y under Q are clones),
// beside R (r1).
inline void clonedParents(ControllerFixture& f)
{
    f.child("root", "P");
    f.child("P", "x");
    f.child("root", "Q");
    f.child("Q", "y");
    f.child("root", "R");
    f.child("R", "r1");
    makeCloneGroup(f, {"P", "Q"});
    f["x"]->registerNewCloneToClones(f["y"]);
    followLayout(f);
}

} // namespace ziv::test
