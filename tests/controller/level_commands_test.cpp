// Promote, demote, indent, outdent and the four moves, as a table of outlines before and after
// (first child, last child, runs, multi-level selections, hoisting), with undo of each; and
// expansion down to a level.
#include "structure_support.h"
#include "controller/CloneGuards.h"
#include "undo_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace ziv::test {

namespace {

// Builds an outline from text in the form outlineText writes ("A[B C] D"); every item expanded,
// except those written with a trailing '-' (collapsed).
void build(ControllerFixture& f, const std::string& text)
{
    // The innermost open parent is at the back. "root" stays at the bottom, so names outside any
    // bracket land at the top level; brackets have to balance, or a pop would take root away.
    std::vector<std::string> parents {"root"};
    std::string name;
    std::string last;
    // Turns the gathered letters into an item under the current parent. An empty name does
    // nothing, which is what lets "]]", "] " and "A- [B" pass through: in the last, the space has
    // already made A and the bracket finds no letters left.
    auto flush = [&] {
        if (name.empty())
            return;
        const bool collapsed = name.back() == '-';
        if (collapsed)
            name.pop_back();
        f.child(parents.back(), name);
        // The item has to exist before its expansion can be set, so the marker is stripped first
        // and acted on after the child is made.
        if (collapsed)
            f[name]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
        // Remembered because a '[' that follows opens the children of this item.
        last = name;
        name.clear();
    };
    for (char c : text) {
        if (c == '[') {
            // The name before the bracket becomes an item first, so last names the new parent. In
            // "P[A B]", P is created under root and then pushed, and A and B go under P.
            flush();
            parents.push_back(last);
        } else if (c == ']') {
            // The last child of the bracket has no space after it, so it is made here, while its
            // parent is still on the stack.
            flush();
            parents.pop_back();
        } else if (c == ' ') {
            flush();
        } else {
            name += c;
        }
    }
    // A name that ends the text meets no delimiter, such as D in "P[A] D".
    flush();
    followLayout(f);
}

// One row of the tables: an outline, what is chosen and hoisted in it, a command, and the outline
// it must give.
struct LevelCase {
    const char* name;
    const char* outline;
    std::vector<std::string> selected; // the first is the cursor when only one is given
    const char* hoisted; // the hoisted item, or null
    std::function<void(ControllerDocument&)> command;
    const char* expected; // "" when nothing may change (no undo step either)
};

// Plays one case through command, undo and redo on a fixture of its own. The outline text shows
// the structure, and the snapshot also catches differences that the text does not write.
void run(const LevelCase& c)
{
    SCOPED_TRACE(c.name);
    ControllerFixture f;
    build(f, c.outline);
    // One name sets only the cursor and several make a selection, so the tables reach both ways a
    // command can find its items.
    if (c.selected.size() == 1) {
        f.controller->setCursoredItemPointer(f.pointer(c.selected.front()), false);
    } else {
        Ref<Array> pointers = Array::create();
        for (const std::string& name : c.selected)
            pointers->addObject(f.pointer(name));
        f.controller->selectObjectsWithPointers(pointers);
    }
    if (c.hoisted) {
        // Hoisting is set up by hand here, through the history and the indent level, instead of by
        // the hoist command. It comes before the undo stack is cleared, so it belongs to the
        // starting state.
        f.controller->hoistHistoryArray()->addObject(f.pointer(c.hoisted));
        f.controller->setHoistItemIndentLevel(f[c.hoisted]->indentLevel());
    }
    // Building and selecting may have left steps behind. With the stack empty, whatever can be
    // undone later comes from the command.
    f.owner.undo.removeAllActions();
    const std::string before = outlineText(f);
    const DocumentSnapshot start = DocumentSnapshot::of(f);
    f.userEvent([&] { c.command(*f.controller); });
    // An empty expectation means the outline as it was, so the same comparison serves the rows
    // where nothing may change.
    const std::string expected = *c.expected ? c.expected : before;
    EXPECT_EQ(outlineText(f), expected);
    // No item may stay registered with the document after it has lost its place in the tree. This
    // is asked of refused commands too.
    EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
    if (!*c.expected) {
        EXPECT_FALSE(f.owner.undo.canUndo()) << "nothing to do registers nothing";
        // Without a step to undo, the undo and redo checks below would have nothing to work on.
        return;
    }
    // A single undo must bring everything back, so a command that moves several items has to
    // register them as one step.
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(outlineText(f), before);
    EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(start), "");
    // Redo must arrive at the same outline as the first run, which shows that undo left enough
    // behind to repeat the move.
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_EQ(outlineText(f), expected);
}

// These wrappers give the member functions the one signature that the command column of the tables
// takes.
auto promote = [](ControllerDocument& c) { c.promote(); };
auto demote = [](ControllerDocument& c) { c.demote(); };
auto indent = [](ControllerDocument& c) { c.indentItems(); };
auto outdent = [](ControllerDocument& c) { c.outdentItems(); };
auto left = [](ControllerDocument& c) { c.moveItemToLeft(); };
auto right = [](ControllerDocument& c) { c.moveItemToRight(); };
auto up = [](ControllerDocument& c) { c.moveItemToAbove(); };
auto down = [](ControllerDocument& c) { c.moveItemToBelow(); };

} // namespace

// The rows with an empty result are the refusals: promoting a leaf, demoting a last child,
// indenting a first child, outdenting at level one, and taking the hoisted item or its direct
// children out of their place.
TEST(LevelCommands, PromoteDemoteIndentOutdent)
{
    // Promote turns children into following siblings, and demote takes the following siblings in,
    // up to the next chosen one: with A and G chosen in "A B G H", A gets B and G gets H. Indent
    // leaves the children of the last item at their level, so C[c1 c2] under A becomes C c1 c2.
    // Outdent hands the later siblings to the last item of a run: A, B and C leave P in order, and
    // D ends up under C.
    const LevelCase cases[] = {
        {"promote a collapsed parent", "P[A- [B C]] D", {"A"}, nullptr, promote, "P[A B C] D"},
        {"promote a leaf", "P[A B]", {"A"}, nullptr, promote, ""},
        {"promote refuses a multi-level selection", "P[A[x] B] Q[y]", {"A", "y"}, nullptr, promote, ""},
        {"demote A and G of A B G H", "P[A B G H]", {"A", "G"}, nullptr, demote, "P[A[B] G[H]]"},
        {"demote after existing children", "P[A[a1] B C]", {"A"}, nullptr, demote, "P[A[a1 B C]]"},
        {"demote the last child", "P[A B]", {"B"}, nullptr, demote, ""},
        {"indent a first child", "P[A B]", {"A"}, nullptr, indent, ""},
        {"indent a last child", "P[A B]", {"B"}, nullptr, indent, "P[A[B]]"},
        {"indent a run, the last keeps its children's level", "A B C[c1 c2] D", {"B", "C"}, nullptr, indent,
            "A[B C c1 c2] D"},
        {"indent the hoisted item", "A H[x y]", {"H"}, "H", indent, ""},
        {"indent inside the hoisted item", "A H[x y]", {"y"}, "H", indent, "A H[x[y]]"},
        {"outdent the last child", "P[A B] Q", {"B"}, nullptr, outdent, "P[A] B Q"},
        {"outdent a middle child takes the followers", "P[A B C] Q", {"B"}, nullptr, outdent, "P[A] B[C] Q"},
        {"outdent the first child", "P[A B] Q", {"A"}, nullptr, outdent, "P A[B] Q"},
        {"outdent three siblings keeps their order", "P[A B C D]", {"A", "B", "C"}, nullptr, outdent,
            "P A B C[D]"},
        {"outdent at level one", "P[A] Q", {"P"}, nullptr, outdent, ""},
        {"outdent a child of the hoisted item", "H[x[y]]", {"x"}, "H", outdent, ""},
        {"outdent a grandchild while hoisted", "H[x[y z]]", {"y"}, "H", outdent, "H[x y[z]]"},
        {"outdent a multi-level selection", "P[A[a1 a2] B]", {"a1", "B"}, nullptr, outdent, "P[A a1[a2]] B"},
    };
    for (const LevelCase& c : cases)
        run(c);
}

TEST(LevelCommands, MovesLeftRightUpDown)
{
    // Unlike indent and outdent, these moves carry an item's own children along and leave its
    // siblings alone. Moving B left in "P[A B[b] C]" gives "P[A C] B[b]", where outdent would put
    // C under B. Up and down cross parents at the edge: the first child of Q becomes the last
    // child of P above it, and the last child of P becomes the first child of Q below it. Several
    // siblings travel as a block, so D passes A, B and C at once.
    const LevelCase cases[] = {
        {"left at level one", "A B", {"A"}, nullptr, left, ""},
        {"left of a middle child", "P[A B[b] C]", {"B"}, nullptr, left, "P[A C] B[b]"},
        {"left of two children keeps their order", "P[A B C]", {"A", "C"}, nullptr, left, "P[B] A C"},
        {"left of a child of the hoisted item", "H[x y]", {"y"}, "H", left, ""},
        {"right of a first child", "P[A B]", {"A"}, nullptr, right, ""},
        {"right of two into a collapsed sibling", "A-[a] B[b] E", {"B", "E"}, nullptr, right, "A[a B[b] E]"},
        {"up of a first child into the item above its parent", "P[p] Q[A B]", {"A"}, nullptr, up, "P[p A] Q[B]"},
        {"up of a middle child", "P[A B C]", {"C"}, nullptr, up, "P[A C B]"},
        {"up of the first item", "A B", {"A"}, nullptr, up, ""},
        {"down of the last row", "A B", {"B"}, nullptr, down, ""},
        {"down of a last child into the parent's lower sibling", "P[A B] Q[q]", {"B"}, nullptr, down,
            "P[A] Q[B q]"},
        {"down of three siblings", "P[A B C D]", {"A", "B", "C"}, nullptr, down, "P[D A B C]"},
    };
    for (const LevelCase& c : cases)
        run(c);
}

// The right move's validator on many chosen items answers whether the move moves anything:
// items whose item above moves too, chosen in either order, first children, and top-level rows.
TEST(LevelCommands, RightMoveValidatorAnswersWhatTheMoveDoes)
{
    // There is no expected answer in the row, because the move itself supplies it.
    struct Case {
        const char* outline;
        std::vector<std::string> selected;
    };
    const Case cases[] = {
        {"P[A B]", {"A"}},
        {"P[A B]", {"B"}},
        {"P[A B C]", {"A", "B", "C"}},
        {"P[A B C]", {"C", "B", "A"}},
        {"P[A B C]", {"B", "C"}},
        {"P[A] Q[B]", {"A", "B"}},
        {"P Q R", {"R", "Q", "P"}},
        {"A-[a] B[b] E", {"B", "E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outline);
        ControllerFixture f;
        build(f, c.outline);
        // The pointers go in as the row writes them, so {"C", "B", "A"} really is a selection made
        // from the bottom up.
        Ref<Array> pointers = Array::create();
        for (const std::string& name : c.selected)
            pointers->addObject(f.pointer(name));
        f.controller->selectObjectsWithPointers(pointers);
        // Asked before the move, since the move changes the outline that the answer is about.
        const bool answered = f.controller->canMoveItemToRight();
        const std::string before = outlineText(f);
        f.userEvent([&] { f.controller->moveItemToRight(); });
        // Both directions count: a yes for a move that does nothing fails just as a no for one
        // that would change the outline.
        EXPECT_EQ(answered, outlineText(f) != before) << c.selected.front();
    }
}

TEST(LevelCommands, ValidatorsFollowTheCommands)
{
    ControllerFixture f;
    build(f, "P[A[a] B] Q");
    // Only the cursor moves between the questions. No command runs, so each answer is about the
    // same outline.
    auto at = [&](const char* name) { f.controller->setCursoredItemPointer(f.pointer(name), false); };
    // A has a child to release and a sibling B below to take in, so both promote and demote have
    // work. It lies under P, which leaves a level to rise to.
    at("A");
    EXPECT_TRUE(f.controller->canPromote());
    EXPECT_TRUE(f.controller->canDemote());
    EXPECT_FALSE(f.controller->canMoveItemToRight()) << "a first child has no sibling above";
    EXPECT_TRUE(f.controller->canOutdentItems());
    EXPECT_TRUE(f.controller->canMoveItemToLeft());
    // B is a leaf and the last child, the opposite of A: there is nothing to promote or demote,
    // but A stands above it to move into.
    at("B");
    EXPECT_FALSE(f.controller->canPromote());
    EXPECT_FALSE(f.controller->canDemote());
    EXPECT_TRUE(f.controller->canMoveItemToRight());
    EXPECT_TRUE(f.controller->canMoveItemToAbove());
    EXPECT_TRUE(f.controller->canMoveItemToBelow());
    at("P");
    EXPECT_FALSE(f.controller->canOutdentItems());
    EXPECT_FALSE(f.controller->canMoveItemToLeft());
    // B could move right, up and down a moment ago, so the lock is what turns those answers to no.
    // The four are joined, and one yes among them is enough to fail.
    f.owner.locked = true;
    at("B");
    EXPECT_FALSE(f.controller->canMoveItemToRight() || f.controller->canMoveItemToAbove()
        || f.controller->canMoveItemToBelow() || f.controller->canOutdentItems());
}

// Promote and demote refuse some selections holding clones of one another. Looked up in the
// clones' family lists, the guards answer what asking every pair of selected items answers.
TEST(LevelCommands, CloneGuardsOfPromoteAndDemoteAnswerAsAskingEveryPair)
{
    // The route switch is shared beyond this test's fixtures. The destructor puts the quick route
    // back however the test is left, so later tests don't run on the slow one.
    struct RouteRestored {
        ~RouteRestored() { clone_guards::quickRoute.set(true); }
    } restore;
    struct Case {
        const char* name;
        const char* outline;
        // Each inner list is one family of items that are clones of one another.
        std::vector<std::vector<std::string>> groups;
        std::vector<std::string> selected;
        bool promote;
        bool demote;
    };
    // What counts is which clones are chosen together: A and C of one family refuse promote, yet A
    // beside an unrelated B does not. Three chosen clones refuse demote as well. In the last row
    // only P and R are chosen, but demoting P would take in Q, which is P's own clone, so demote
    // is refused while promote is allowed.
    const Case cases[] = {
        {"no clones", "A[a] B C[c] D", {}, {"A", "C"}, true, true},
        {"two clones apart", "A[a] B C[c] D", {{"A", "C"}}, {"A", "C"}, false, true},
        {"a clone beside one not selected", "A[a] B C[c] D", {{"A", "C"}}, {"A", "B"}, true, true},
        {"three clones apart", "A B C D E F", {{"A", "C", "E"}}, {"A", "C", "E"}, false, false},
        {"three clones, the last one last", "A B C D E", {{"A", "C", "E"}}, {"A", "C", "E"}, false, false},
        {"three clones, one last of its siblings", "P[A B C] Q[D E]", {{"A", "C", "E"}}, {"A", "C", "D"}, false, false},
        {"three clones, two beside each other", "A C X E Y", {{"A", "C", "E"}}, {"A", "C", "E"}, false, false},
        {"two families", "A[a] B C[c] D E F", {{"A", "E"}, {"B", "D"}}, {"A", "B", "C"}, true, true},
        {"two families, both pairs selected", "A[a] B C D[d] E F", {{"A", "D"}, {"B", "E"}},
            {"A", "B", "D", "E"}, false, true},
        {"a clone and its clone's child", "P[p] Q[q] R", {{"P", "Q"}, {"p", "q"}}, {"P", "R"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture f;
        build(f, c.outline);
        // The families are made from items that already exist, and before anything is selected, so
        // the guards see them complete.
        for (const std::vector<std::string>& group : c.groups)
            makeCloneGroup(f, group);
        followLayout(f);
        Ref<Array> pointers = Array::create();
        for (const std::string& name : c.selected)
            pointers->addObject(f.pointer(name));
        f.controller->selectObjectsWithPointers(pointers);
        // The first index is the route, 0 for asking every pair and 1 for the lookup; the second
        // is 0 for promote and 1 for demote.
        bool answers[2][2];
        // Both routes get the same fixture and the same selection, so a difference can only come
        // from the route.
        for (bool quick : {false, true}) {
            clone_guards::quickRoute.set(quick);
            answers[quick][0] = f.controller->canPromote();
            answers[quick][1] = f.controller->canDemote();
        }
        EXPECT_EQ(answers[1][0], answers[0][0]) << "promote";
        EXPECT_EQ(answers[1][1], answers[0][1]) << "demote";
        // Agreement alone would let both routes be wrong together, so the quick answer is also
        // held against the table.
        EXPECT_EQ(answers[1][0], c.promote) << "promote";
        EXPECT_EQ(answers[1][1], c.demote) << "demote";
    }
}

// Expansion to a level, absolute and relative, and where the cursor goes when its row hides.
TEST(Expansion, ShowNthLevelOpensAndClosesByLevel)
{
    struct Case {
        const char* name;
        int level;
        bool relative;
        const char* cursor;
        std::vector<std::string> expanded; // items with children left expanded
        const char* cursorAfter;
    };
    // A is at level one, a at two and x at three. Level two opens A and B but leaves a closed, so
    // x is hidden and the cursor rises to a; level one closes A too, and it rises to A. Level nine
    // opens everything and the cursor stays on x. One level relative to A opens A alone and leaves
    // B closed.
    const Case cases[] = {
        {"level one", 1, false, "x", {}, "A"},
        {"level two", 2, false, "x", {"A", "B"}, "a"},
        {"beyond the deepest", 9, false, "x", {"A", "a", "B"}, "x"},
        {"one below the cursor", 1, true, "A", {"A"}, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture f;
        build(f, "A[a-[x]] B-[b]");
        f.controller->setCursoredItemPointer(f.pointer(c.cursor), false);
        f.userEvent([&] { f.controller->showNthLevel(c.level, c.relative); });
        // Only these three have children; the expansion of x and b would show nothing.
        for (const char* name : {"A", "a", "B"}) {
            const bool wanted = std::find(c.expanded.begin(), c.expanded.end(), name) != c.expanded.end();
            EXPECT_EQ(f[name]->boolForKey(QStringLiteral("expand"), FieldItem), wanted) << name;
        }
        EXPECT_EQ(f.controller->itemAtCursor(), f[c.cursorAfter]);
    }
}

TEST(Expansion, CollapseAllWhileHoistedKeepsTheHoistedItemOpen)
{
    ControllerFixture f;
    build(f, "H[x[y]] Z[z]");
    // H is the hoisted branch, so collapsing reaches x inside it but not Z outside. H itself must
    // stay open, or the hoisted view would have no rows below its top one.
    f.controller->hoistHistoryArray()->addObject(f.pointer("H"));
    f.userEvent([&] { f.controller->collapseAllItems(); });
    EXPECT_TRUE(f["H"]->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_FALSE(f["x"]->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_TRUE(f["Z"]->boolForKey(QStringLiteral("expand"), FieldItem));
    // The first collapse left a step of its own. Clearing it makes the second, idle collapse
    // answerable for anything found on the stack.
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->collapseAllItems(); });
    EXPECT_FALSE(f.owner.undo.canUndo()) << "everything collapsed already";
}

TEST(Expansion, StateOfTheSelectionAndToggle)
{
    ControllerFixture f;
    build(f, "A[a] B-[b] C");
    // A is open and B is closed, which is the mixed state reported as -1. The childless C is left
    // out of the selection.
    Ref<Array> both = Array::create({f.pointer("A"), f.pointer("B")});
    f.controller->selectObjectsWithPointers(both);
    EXPECT_EQ(f.controller->expansionStateWithFamily(false), -1);
    f.userEvent([&] { f.controller->toggleExpansionStateOfSelectedItems(0); });
    EXPECT_EQ(f.controller->expansionStateWithFamily(false), 1) << "mixed expands";
    // With both items open there is nothing left to expand, so the two validators must now give
    // opposite answers.
    EXPECT_FALSE(f.controller->canExpandSelectedItems());
    EXPECT_TRUE(f.controller->canCollapseSelectedItems());
}

} // namespace ziv::test
