// The outline the controller benchmarks work on, built over the fakes of the controller's tests.
#pragma once

#include "bench_support.h"

#include "../tests/controller/controller_fakes.h"

#include <string>

namespace ziv::bench {

// `parents` items under the root, each with `children` children, named "p<i>" and "p<i>c<j>",
// all expanded. The caller lays them out the way its fixture does.
template <class Fixture> void addNamedParentsWithChildren(Fixture& f, int parents, int children)
{
    Outline& outline = f.document->outline();
    for (int p = 0; p < parents; ++p) {
        ControllerItem* parent = f.make("p" + std::to_string(p));
        if (OutlineItem* last = f.root->bottomChild())
            last->insertLowerItem(parent);
        else
            f.root->insertChildItem(parent);
        outline.addItem(parent, false, true);
        for (int c = 0; c < children; ++c) {
            ControllerItem* child = f.make("p" + std::to_string(p) + "c" + std::to_string(c));
            if (OutlineItem* last = parent->bottomChild())
                last->insertLowerItem(child);
            else
                parent->insertChildItem(child);
            outline.addItem(child, false, true);
        }
    }
}

// `parents` items under the root, each with `children` children, all expanded and laid out.
inline void buildLaidOutOutline(test::ControllerFixture& f, int parents, int children)
{
    addNamedParentsWithChildren(f, parents, children);
    f.relayout();
}

} // namespace ziv::bench
