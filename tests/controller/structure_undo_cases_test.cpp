// The structure commands in the undo round trip: adding, deleting, pasting and moving items (in
// and out of cloned places), promote, demote, indent, outdent, the four moves and expansion.
#include "structure_support.h"
#include "undo_harness.h"

namespace ziv::test {

namespace {

// Builds the table of undo cases for the structure commands, each entry pairing a setup with the
// one action under test. Most setups start from basicOutline or clonedParents, which install a
// callback that lays the rows out again when the controller asks for it, and then place the cursor
// or selection. A setup that changes items directly after that calls relayoutAfresh itself, so the
// rows are right before the cursor is set. Actions look items up by name when they run, and
// low-level delete, paste and move calls are wrapped in inBracket.
void cursorOn(ControllerFixture& f, const std::string& name)
{
    f.controller->setCursoredItemPointer(f.pointer(name), false);
}

// Hands over all pointers in one call, in the order of the names, so that commands such as demote
// or moveItemToBelow act on one selection of several items.
void select(ControllerFixture& f, const std::vector<std::string>& names)
{
    Ref<Array> pointers = Array::create();
    for (const std::string& name : names)
        pointers->addObject(f.pointer(name));
    f.controller->selectObjectsWithPointers(pointers);
}

// Gathers the nodes of all names in one array, in the order given. The paste cases call it before
// inBracket, so the copying stays outside the bracketed change.
Ref<Array> copyWithoutIdsOf(ControllerFixture& f, const std::vector<std::string>& names)
{
    Ref<Array> nodes = Array::create();
    for (const std::string& name : names)
        f[name]->recursiveItemArrayForCopy(*nodes, f[name], false, false, false);
    return nodes;
}

// Cases that call deleteMultipleItems, pasteItemsFromArray or moveMultipleItems directly need this
// pair around the call. Commands such as promote, addChild or indentItems are called without it.
// The work runs at once, between the two calls, so capturing locals by reference in it is fine.
template<class F> void inBracket(ControllerFixture& f, F&& work)
{
    f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(false, true);
    work();
    f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
}

// Makes a case that adds one item in the given mode while A is collapsed. The name and mode are
// captured by value because the lambdas run after this function has returned. The cases below show
// the modes: 1 lower sibling, 2 child, 3 upper sibling, 4 sibling of the parent, 5 attribute.
UndoCase addCase(const std::string& name, const std::string& at, int mode)
{
    return {name, [at](ControllerFixture& f) {
                basicOutline(f);
                // Writes the flag on the item itself and not through an expansion command, so the
                // collapse belongs to the starting state. The relayout must come after it, and the
                // cursor after the relayout.
                f["A"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
                relayoutAfresh(f);
                cursorOn(f, at);
            },
        [mode](ControllerFixture& f) { f.controller->addItemInMode(mode, QStringLiteral("Add")); }};
}

} // namespace

// An entry is a name, a setup and an action. Where a shared outline is all the setup needed, its
// function is passed by name in place of a lambda.
ZIV_UNDO_CASES(structure)
{
    return {
        addCase("AddChildToCollapsedItem", "A", 2),
        addCase("AddLowerSibling", "A2", 1),
        addCase("AddUpperSiblingOfFirstChild", "B1", 3),
        addCase("AddParentsSibling", "B2", 4),
        addCase("AddAttribute", "C", 5),
        {"AddAttributeCommand",
            [](ControllerFixture& f) {
                // Unlike the AddAttribute case above, A stays expanded here and the command is
                // addAttribute itself, not mode 5 of addItemInMode.
                basicOutline(f);
                relayoutAfresh(f);
                cursorOn(f, "C");
            },
            [](ControllerFixture& f) { f.controller->addAttribute(); }},
        {"AddFirstItemToEmptyDocument", [](ControllerFixture& f) { followLayout(f); },
            [](ControllerFixture& f) { f.controller->addNewItem(); }},
        {"AddChildToItemWithClones",
            [](ControllerFixture& f) {
                // P has the clone Q, and their children x and y are clones too, so the new child
                // of P is added where a second copy of the parent exists.
                clonedParents(f);
                cursorOn(f, "P");
            },
            [](ControllerFixture& f) { f.controller->addChild(); }},
        {"DeleteRunWithBookmarkAndClone",
            [](ControllerFixture& f) {
                clonedParents(f);
                // The flag on the item and the entry in the bookmarks list are set separately, so
                // the setup makes both before R is deleted.
                f["R"]->setObjectDirectly(true, KeyBookmark, FieldItem);
                f.controller->addToBookmarksListWith(f["R"]);
            },
            [](ControllerFixture& f) {
                // Q and R are neighbours at the top level, so one call removes a clone and a
                // bookmarked item as a single run.
                inBracket(f, [&] { f.controller->deleteMultipleItems(Array::create({f.pointer("Q"), f.pointer("R")})); });
            }},
        // Runs of siblings are restored in one pass; a gap or a new parent starts another.
        {"DeleteAllChildrenOfOneParent", basicOutline,
            [](ControllerFixture& f) {
                inBracket(f, [&] {
                    f.controller->deleteMultipleItems(Array::create({f.pointer("A1"), f.pointer("A2"), f.pointer("A3")}));
                });
            }},
        {"DeleteSiblingsWithGapsUnderTwoParents", basicOutline,
            [](ControllerFixture& f) {
                // By the rule above this makes four runs: A1, then A3 because A2 stays between
                // them, then B1 with B2, then C under another parent.
                inBracket(f, [&] {
                    f.controller->deleteMultipleItems(
                        Array::create({f.pointer("A1"), f.pointer("A3"), f.pointer("B1"), f.pointer("B2"), f.pointer("C")}));
                });
            }},
        {"DeleteOneMemberOfAGroup", clonedParents,
            [](ControllerFixture& f) {
                // Only x goes; its clone y stays under Q, so the undo has to bring back the
                // membership as well as the item.
                inBracket(f, [&] { f.controller->deleteMultipleItems(Array::create({f.pointer("x")})); });
            }},
        {"PasteIntoClonedParent", clonedParents,
            [](ControllerFixture& f) {
                Ref<Array> nodes = copyWithoutIdsOf(f, {"r1"});
                // Mode 2 puts the copy under P as a child, and P is a member of a clone group.
                inBracket(f, [&] { f.controller->pasteItemsFromArray(nodes, f["P"], 2); });
            }},
        {"PasteAsAttributeOfCloneMember", clonedParents,
            [](ControllerFixture& f) {
                Ref<Array> nodes = copyWithoutIdsOf(f, {"r1"});
                // Mode 5 makes the copy an attribute of x, whose clone y sits under the other
                // parent.
                inBracket(f, [&] { f.controller->pasteItemsFromArray(nodes, f["x"], 5); });
            }},
        {"PasteWithoutDestination", basicOutline,
            [](ControllerFixture& f) {
                Ref<Array> nodes = copyWithoutIdsOf(f, {"B"});
                // A null destination stands for no target item, though a mode is still passed.
                inBracket(f, [&] { f.controller->pasteItemsFromArray(nodes, nullptr, 1); });
            }},
        {"MoveOutOfClonedParent", clonedParents,
            [](ControllerFixture& f) {
                // Takes x from the cloned parent P to the place below r1, under R, which has no
                // clones. The next case goes the other way.
                inBracket(f, [&] { f.controller->moveMultipleItems({f["x"]}, f["r1"], 1); });
            }},
        {"MoveIntoClonedParent", clonedParents,
            [](ControllerFixture& f) {
                inBracket(f, [&] { f.controller->moveMultipleItems({f["r1"]}, f["x"], 1); });
            }},
        {"MoveTwoNonAdjacentSiblings", basicOutline,
            [](ControllerFixture& f) {
                // The items are listed against their outline order, A3 before A1, and A2 stays
                // behind between them.
                inBracket(f, [&] { f.controller->moveMultipleItems({f["A3"], f["A1"]}, f["C"], 2); });
            }},
        {"PromoteCollapsedItem",
            [](ControllerFixture& f) {
                basicOutline(f);
                f["A"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
                relayoutAfresh(f);
                cursorOn(f, "A");
            },
            [](ControllerFixture& f) { f.controller->promote(); }},
        {"DemoteTwoItems",
            [](ControllerFixture& f) {
                basicOutline(f);
                select(f, {"A1", "A2"});
            },
            [](ControllerFixture& f) { f.controller->demote(); }},
        {"IndentRun",
            [](ControllerFixture& f) {
                basicOutline(f);
                // A1 is left out of the selection, so the run still has a sibling above it to go
                // under.
                select(f, {"A2", "A3"});
            },
            [](ControllerFixture& f) { f.controller->indentItems(); }},
        {"OutdentMiddleChild",
            [](ControllerFixture& f) {
                basicOutline(f);
                // A2 has a sibling on both sides, so the case covers what happens to A1 above and
                // A3 below.
                cursorOn(f, "A2");
            },
            [](ControllerFixture& f) { f.controller->outdentItems(); }},
        {"MoveLeft",
            [](ControllerFixture& f) {
                basicOutline(f);
                cursorOn(f, "A2");
            },
            [](ControllerFixture& f) { f.controller->moveItemToLeft(); }},
        {"MoveRightIntoCollapsed",
            [](ControllerFixture& f) {
                basicOutline(f);
                // A is the sibling just above B, so collapsing it makes the target of the move to
                // the right a closed item.
                f["A"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
                relayoutAfresh(f);
                cursorOn(f, "B");
            },
            [](ControllerFixture& f) { f.controller->moveItemToRight(); }},
        {"MoveUpOutOfParent",
            [](ControllerFixture& f) {
                basicOutline(f);
                // B1 is the first child of B, so there is no sibling above it to change places
                // with.
                cursorOn(f, "B1");
            },
            [](ControllerFixture& f) { f.controller->moveItemToAbove(); }},
        {"MoveDownThreeSiblings",
            [](ControllerFixture& f) {
                basicOutline(f);
                // Without A4 the three selected items would be the last children of A. It is added
                // after basicOutline has laid out the rows, hence the second relayout.
                f.child("A", "A4");
                relayoutAfresh(f);
                select(f, {"A1", "A2", "A3"});
            },
            [](ControllerFixture& f) { f.controller->moveItemToBelow(); }},
        {"CollapseAll", basicOutline, [](ControllerFixture& f) { f.controller->collapseAllItems(); }},
        {"ExpandAll",
            [](ControllerFixture& f) {
                basicOutline(f);
                // Starts with A collapsed and B expanded, so undo has to return to a mixed state
                // and not to one where all are open.
                f["A"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
                relayoutAfresh(f);
            },
            [](ControllerFixture& f) { f.controller->expandAllItems(); }},
        {"CollapseSelectedWithCursorInside",
            [](ControllerFixture& f) {
                basicOutline(f);
                cursorOn(f, "B");
                select(f, {"B"});
            },
            [](ControllerFixture& f) { f.controller->collapseSelectedItemsAndFamily(); }},
        {"ShowFirstLevel", basicOutline, [](ControllerFixture& f) { f.controller->showNthLevel(1, false); }},
        {"ServiceTextInNewItem", basicOutline,
            [](ControllerFixture& f) { f.controller->insertObjectToTextInNewItem(QStringLiteral("clip")); }},
        {"ToggleMixedSelection",
            [](ControllerFixture& f) {
                basicOutline(f);
                // A stays expanded and B is collapsed, so the two selected items start in opposite
                // states.
                f["B"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
                relayoutAfresh(f);
                select(f, {"A", "B"});
            },
            [](ControllerFixture& f) { f.controller->toggleExpansionStateOfSelectedItems(1); }},
        {"CollapseToParent",
            [](ControllerFixture& f) {
                basicOutline(f);
                cursorOn(f, "B2");
            },
            [](ControllerFixture& f) { f.controller->collapseToParent(); }},
    };
}

} // namespace ziv::test
