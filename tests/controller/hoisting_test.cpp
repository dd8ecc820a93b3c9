// Hoisting: nested hoists, unhoist and unhoist all with undo and redo, the validator, expansion
// of a collapsed hoisted item, editing kept across a hoist, and the selection cut to what shows.
#include "undo_harness.h"

namespace ziv::test {

namespace {

// root: a (a1, a2 (a2x, a2y), a3), b (b1).
void buildHoistingOutline(ControllerFixture& f)
{
    f.child("root", "a");
    f.children("a", "a", 3);
    f.child("a2", "a2x");
    f.child("a2", "a2y");
    f.child("root", "b");
    f.child("b", "b1");
    // The layout comes last so that it covers the whole tree: eight items below the top item,
    // which is the count the tests expect once no hoist is left.
    f.relayout();
}

std::vector<ControllerItem*> displayed(ControllerFixture& f)
{
    return f.controller->displayedItemsArray();
}

void hoistAt(ControllerFixture& f, const std::string& name)
{
    // hoist() works on the item at the cursor, so the cursor has to be there first. The two calls
    // are separate user events, so one undo afterwards takes back the hoist and leaves the cursor
    // move as a step of its own.
    f.userEvent([&] { f.controller->changeActiveTextTo(f[name]); });
    f.userEvent([&] { f.controller->hoist(); });
}

} // namespace

ZIV_UNDO_CASES(hoist)
{
    // Each case is a name, a setup that brings the outline to its starting state, and the single
    // command under test.
    return {
        {"HoistCollapsedItem",
            [](ControllerFixture& f) {
                buildHoistingOutline(f);
                f["b"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
                // The flag was written straight into the item after the first layout, so a second
                // one is needed for b1 to drop out before the hoist expands b again.
                f.relayout();
                f.controller->changeActiveTextTo(f["b"]);
            },
            [](ControllerFixture& f) { f.controller->hoist(); }},
        {"UnhoistAllOfANestedHoist",
            [](ControllerFixture& f) {
                buildHoistingOutline(f);
                hoistAt(f, "a");
                hoistAt(f, "a2");
                // a2x has no children, so the flag hides no row here. It is set inside the
                // innermost hoist, after both hoists are in place.
                f["a2x"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
            },
            [](ControllerFixture& f) { f.controller->unhoistAll(); }},
        {"UnhoistTheInnermost",
            [](ControllerFixture& f) {
                buildHoistingOutline(f);
                hoistAt(f, "a");
                hoistAt(f, "a2");
            },
            [](ControllerFixture& f) { f.controller->unhoist(); }},
    };
}

TEST(Hoisting, HoistAndUnhoistWithUndoAndRedo)
{
    ControllerFixture f;
    buildHoistingOutline(f);
    ControllerDocument& c = *f.controller;
    hoistAt(f, "a");
    ASSERT_EQ(c.hoistHistoryArray()->count(), 1);
    EXPECT_TRUE(c.isItemHoisted(f["a"]));
    // The hoisted item is itself the first row, followed by its whole branch in outline order; b
    // and b1 are gone.
    EXPECT_EQ(
        displayed(f), (std::vector<ControllerItem*> {f["a"], f["a1"], f["a2"], f["a2x"], f["a2y"], f["a3"]}));
    EXPECT_EQ(f.owner.pane.onScreen, std::vector<ControllerItem*> {f["a"]});

    hoistAt(f, "a2");
    EXPECT_TRUE(c.isItemHoisted(f["a2"]));
    f.userEvent([&] { c.unhoist(); }); // back to the next outer hoist, not the whole outline
    EXPECT_TRUE(c.isItemHoisted(f["a"]));
    EXPECT_TRUE(f.owner.pane.onScreen.empty());
    // This takes back the unhoist, not the hoist before it, so the history again holds a and then
    // a2.
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(c.isItemHoisted(f["a2"]));

    f.userEvent([&] { c.unhoistAll(); });
    EXPECT_EQ(c.hoistHistoryArray()->count(), 0);
    // All of a, a1, a2, a2x, a2y, a3, b and b1 are back; the top item is not counted as a row.
    EXPECT_EQ(displayed(f).size(), 8u);
    f.userEvent([&] { f.owner.undo.undo(); }); // one step back to both hoists
    EXPECT_EQ(c.hoistHistoryArray()->count(), 2);
    EXPECT_TRUE(c.isItemHoisted(f["a2"]));
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_EQ(c.hoistHistoryArray()->count(), 0);
}

// Redo of an undone hoist hoists the item hoisted before, not whatever is at the cursor then.
TEST(Hoisting, RedoHoistsTheSameItemWhereverTheCursorIs)
{
    ControllerFixture f;
    buildHoistingOutline(f);
    ControllerDocument& c = *f.controller;
    hoistAt(f, "a2");
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(c.hoistHistoryArray()->isEmpty());
    // Moved without an undo step of its own, which would drop the redo.
    f.owner.undo.disableUndoRegistration();
    c.changeActiveTextTo(f["b"]);
    f.owner.undo.enableUndoRegistration();
    // Without a redo left to run, the checks below would say nothing about which item it picks.
    ASSERT_TRUE(f.owner.undo.canRedo());
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_TRUE(c.isItemHoisted(f["a2"]));
    // b has a child and could be hoisted itself, so a redo that read the cursor would show up
    // here.
    EXPECT_FALSE(c.isItemHoisted(f["b"]));
}

TEST(Hoisting, CanHoist)
{
    struct Case {
        const char* cursor; // "root" puts the cursor on the top item
        const char* hoisted;
        bool expected;
    };
    // The cursor must be on an item that has children and is neither the top item nor the
    // innermost hoisted one. Being inside another hoist is no obstacle, as a2 under a shows.
    const Case cases[] = {
        {"a", "", true}, {"a1", "", false}, // no children
        {"root", "", false}, // the top item
        {"a2", "a", true}, // nested
        {"a", "a", false}, // the innermost hoisted item again
        {"", "", false}, // no cursor
    };
    for (const Case& each : cases) {
        ControllerFixture f;
        buildHoistingOutline(f);
        // The hoist comes before the cursor is placed because hoistAt moves the cursor itself; in
        // the other order every nested case would test the hoisted item.
        if (*each.hoisted)
            hoistAt(f, each.hoisted);
        if (std::string(each.cursor) == "root")
            f.controller->setCursoredItemPointer(f.root->pointerDictionary(), false);
        else if (*each.cursor)
            f.controller->changeActiveTextTo(f[each.cursor]);
        else
            f.controller->setCursoredItemPointer(nullptr, false);
        EXPECT_EQ(f.controller->canHoist(), each.expected) << each.cursor << " under " << each.hoisted;
    }
}

TEST(Hoisting, HoistingACollapsedItemExpandsItAndUndoCollapsesItAfterUnhoisting)
{
    ControllerFixture f;
    buildHoistingOutline(f);
    f["a2"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f.relayout();
    hoistAt(f, "a2");
    // The stored flag changes, not just what is displayed, which is why the undo has to put it
    // back.
    EXPECT_TRUE(f["a2"]->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_EQ(displayed(f), (std::vector<ControllerItem*> {f["a2"], f["a2x"], f["a2y"]}));
    // One undo must revert both the hoist and the expansion that came with it.
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(f.controller->hoistHistoryArray()->isEmpty());
    EXPECT_FALSE(f["a2"]->boolForKey(QStringLiteral("expand"), FieldItem));
}

TEST(Hoisting, EditingContinuesOnTheSameItemWithoutAnUndoStepForIt)
{
    ControllerFixture f;
    buildHoistingOutline(f);
    // Naming the text field starts an edit in a, which the next check makes sure of before the
    // hoist.
    f.controller->changeActiveTextTo(f["a"], FieldText);
    ASSERT_EQ(f.owner.editor.editingItem(), f["a"]);
    // Emptied so that the last check counts just the steps the hoist made.
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->hoist(); });
    EXPECT_EQ(f.owner.editor.editingItem(), f["a"]);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(f.controller->hoistHistoryArray()->isEmpty());
    EXPECT_FALSE(f.owner.undo.canUndo()) << "the hoist was one step, editing made none";
}

TEST(Hoisting, SelectedFieldsOutsideTheHoistedBranchLeaveTheSelectionUndoably)
{
    ControllerFixture f;
    buildHoistingOutline(f);
    ControllerDocument& c = *f.controller;
    // One selected field lies inside the branch about to be hoisted (a1) and one outside it (b1),
    // so the hoist has to drop exactly one of the two.
    c.setSelectedObjectsWithUndo(
        Array::create({Value(f.pointer("a1", FieldText)), Value(f.pointer("b1", FieldText))}));
    // The cursor goes to a by the pointer alone, and the check below confirms that both fields are
    // still selected.
    c.setCursoredItemPointer(f["a"]->pointerDictionary(), false);
    ASSERT_EQ(c.selectedFields()->count(), 2);
    f.owner.undo.removeAllActions();
    f.userEvent([&] { c.hoist(); });
    EXPECT_EQ(c.selectedFields()->count(), 1);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(c.selectedFields()->count(), 2);
}

TEST(Hoisting, ADocumentSavedWhileHoistedOpensHoisted)
{
    // Declared outside the block so that the history and the id outlive the first document.
    Ref<Array> saved;
    std::uint64_t id = 0;
    {
        ControllerFixture f;
        buildHoistingOutline(f);
        hoistAt(f, "a2");
        // A deep copy, so the saved history shares nothing with the document that is about to be
        // destroyed.
        saved = Value(f.controller->hoistHistoryArray()).deepCopy().toArray();
        id = f["a2"]->uniqueIdValue();
    }
    ControllerFixture g;
    buildHoistingOutline(g);
    // The history comes from another document, so a2 here must carry the id that a2 had there for
    // the saved entry to find it.
    g["a2"]->setObjectDirectly(Value::unsignedInteger(id), KeyUniqueId, FieldItem);
    // The item is taken out and added again after its id changed, so that the outline knows it by
    // the new id.
    g.document->outline().removeItem(g["a2"], false, true);
    g.document->outline().addItem(g["a2"], false, true);
    // The attribute has to be in place before setDocumentAttributes(), which restores the hoist
    // from it.
    g.document->attributes()->setObject(saved, QStringLiteral("document.hoisting_items"));
    g.controller->setDocumentAttributes();
    EXPECT_TRUE(g.controller->isItemHoisted(g["a2"]));
}

} // namespace ziv::test
