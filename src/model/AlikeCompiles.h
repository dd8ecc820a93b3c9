// Compiling many items in a row whose own rules are the same rule objects.
#pragma once

#include "model/StyledItem.h"
#include "toolbox/RouteSwitch.h"

namespace ziv::alike_compiles {

// Whether an item compiled inside a run, holding its own rules in the same fields as the same
// rule objects as the item compiled just before it, takes that item's set of own rules without
// asking the stylesheet engine again (the program's route), or asks it for each item (the plain
// one the tests compare it with). Taken only once the engine answered two items in a row with
// one set: its answer is then the same for every such item.
inline RouteSwitch quickRoute;

// Open around a loop that compiles many items of one outline and changes no rules, tags or
// columns meanwhile: a command on many fields gives most of them the same rules, and reading each
// item's rules twice and building its set cost most of each compile.
class Run {
public:
    explicit Run(Outline* outline);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

private:
    StyledItem::TagSetHeld _tags;
};

} // namespace ziv::alike_compiles
