// Selection gestures: shift-click ranges and their direction, the dragged rectangle, Select All
// step by step, clearing step by step, and the field at the cursor.
#include "undo_harness.h"

namespace ziv::test {

namespace {

// The rows, counted from 0, whose given field is selected. They are sorted, so a comparison
// doesn't depend on the order in which the fields were selected.
std::vector<int> positionsSelected(ControllerFixture& f, const QString& field)
{
    std::vector<int> positions;
    for (ControllerItem* item : f.controller->selectedItemsForField(field))
        positions.push_back(item->visibleSerialNumber());
    std::sort(positions.begin(), positions.end());
    return positions;
}

// Both ends are included: span(3, 5) is {3, 4, 5}. With from above to the result is empty.
std::vector<int> span(int from, int to)
{
    std::vector<int> positions;
    for (int i = from; i <= to; ++i)
        positions.push_back(i);
    return positions;
}

// The position is the same number that positionsSelected reports. It must be from 0 to one below
// the count of displayed items, since the subscript isn't checked.
ControllerItem* at(ControllerFixture& f, int position)
{
    return f.controller->displayedItemsArray()[size_t(position)];
}

} // namespace

// The gestures whose results the tests below check are listed here for the undo round trip, each
// with a preparation and then the command itself.
ZIV_UNDO_CASES(rangeSelection)
{
    return {
        {"ShiftClickRange",
            [](ControllerFixture& f) {
                f.children("root", "a", 6);
                f.relayout();
                f.controller->selectFieldOneByOne(FieldText, f["a2"]);
            },
            [](ControllerFixture& f) { f.controller->rangeSelectTo(f["a5"], FieldText); }},
        {"RubberBandAppending",
            [](ControllerFixture& f) {
                f.children("root", "a", 4);
                f.relayout();
                // a4 lies outside the rectangle, which meets the first two rows, so appending has
                // an earlier selection to keep.
                f.controller->setSelectedObjectsWithUndo(Array::create({f.pointer("a4", FieldText)}));
            },
            [](ControllerFixture& f) { f.controller->selectFieldsInRect(QRectF(60.0, 5.0, 500.0, 20.0), true); }},
        {"UnselectAllTwice",
            [](ControllerFixture& f) {
                f.children("root", "a", 2);
                f.relayout();
                // An edit in a1 and a selection on a2 give the two calls different things to
                // clear: first the selection, then the edit.
                f.controller->changeActiveTextTo(f["a1"], FieldText);
                f.controller->setSelectedObjectsWithUndo(Array::create({f.pointer("a2", FieldText)}));
            },
            [](ControllerFixture& f) {
                f.controller->unselectAll();
                f.controller->unselectAll();
            }},
        {"OneItemAsTheSelection",
            [](ControllerFixture& f) {
                f.children("root", "a", 3);
                f.relayout();
                f.controller->setSelectedObjectsWithUndo(Array::create({f.pointer("a1"), f.pointer("a2")}));
            },
            [](ControllerFixture& f) { f.controller->setSelectedItem(f["a3"]); }},
        {"SelectAllStep",
            [](ControllerFixture& f) {
                f.children("root", "a", 3);
                f.relayout();
                f.controller->setCursoredItemPointer(f.pointer("a1"));
            },
            [](ControllerFixture& f) {
                // Two widening steps run inside one command, so they are undone from the state
                // after the second one.
                f.controller->selectAll();
                f.controller->selectAll();
            }},
    };
}

// The direction table: the anchor stays where the range started, and turning round at it
// shrinks the range back over the anchor.
TEST(RangeSelection, DirectionTable)
{
    // One click and what must hold after it. Direction is 1 for a range running down from its
    // anchor, -1 for one running up and 0 for none.
    struct Step {
        int click;
        std::vector<int> selected;
        int direction;
    };
    struct Case {
        const char* what;
        std::vector<int> start;
        int direction;
        std::vector<Step> steps;
    };
    // In the first case the range 3-5 runs down, so its anchor is 3. A click at 1 turns it round
    // to 1-3, and a click at 6 turns it back to 3-6, with 3 selected throughout. For an upward
    // range the anchor is the bottom row: 1-4 clicked at 4 shrinks to row 4 alone and has no
    // direction left.
    const std::vector<Case> cases {
        {"downward from 3-5, then up past the anchor, then down again", span(3, 5), 1,
            {{1, span(1, 3), -1}, {6, span(3, 6), 1}}},
        {"no direction yet, downward", {2}, 0, {{4, span(2, 4), 1}}},
        {"no direction yet, upward keeps the bottom", span(2, 3), 0, {{0, span(0, 3), -1}}},
        {"the anchor itself", span(2, 4), 1, {{2, {2}, 0}}},
        {"upward, then the anchor", span(1, 4), -1, {{4, {4}, 0}}},
        {"upward, further up", span(3, 5), -1, {{1, span(1, 5), -1}}},
        {"nothing selected: the item alone", {}, 0, {{3, {3}, 0}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new fixture for each case keeps the direction left by one case out of the next.
        ControllerFixture f;
        f.children("root", "a", 8);
        f.relayout();
        auto& c = *f.controller;
        Ref<Array> start = Array::create();
        for (int position : test.start)
            start->addObject(at(f, position)->pointerDictionaryWithField(FieldText));
        c.setSelectedObjectsWithUndo(start);
        // The direction is reached by the gesture that made the start selection.
        if (test.direction == 1 && !test.start.empty())
            c.rangeSelectTo(at(f, test.start.back()), FieldText);
        // An upward range needs its bottom row as anchor, so that row is selected alone before the
        // range is drawn to the top one. For 1-4 this selects 4 and then clicks 1.
        if (test.direction == -1 && !test.start.empty()) {
            c.setSelectedObjectsWithUndo(Array::create({at(f, test.start.back())->pointerDictionaryWithField(FieldText)}));
            c.rangeSelectTo(at(f, test.start.front()), FieldText);
        }
        // The start state is asserted before any step, so a set-up that went astray isn't reported
        // as a wrong click.
        ASSERT_EQ(positionsSelected(f, FieldText), test.start);
        ASSERT_EQ(c.rangeSelectionDirection(), test.direction);
        // The steps share one controller, and each click starts from the range and direction that
        // the one before it left.
        for (const Step& step : test.steps) {
            c.rangeSelectTo(at(f, step.click), FieldText);
            EXPECT_EQ(positionsSelected(f, FieldText), step.selected) << "click at " << step.click;
            EXPECT_EQ(c.rangeSelectionDirection(), step.direction) << "click at " << step.click;
        }
    }
}

// A range keeps the selections of other columns and drops text runs; with Option it takes only
// the items on the anchor's level.
TEST(RangeSelection, OtherColumnsStayAndOptionKeepsTheLevel)
{
    ControllerFixture f;
    f.child("root", "a");
    f.children("a", "c", 2);
    f.child("root", "b");
    f.child("root", "d");
    f.relayout(); // a, c1, c2, b, d
    auto& c = *f.controller;
    const QString note = QStringLiteral("_column_note");
    // The extra key makes this pointer name a run of the text in d rather than the whole field.
    Ref<Dictionary> run = f.pointer("d", FieldText);
    run->setObject(Value::range({0, 1}), QStringLiteral("text range"));
    c.setSelectedObjectsWithUndo(Array::create({f.pointer("a", FieldText), f.pointer("c1", note), run}));
    // The range runs from a in row 0 to b in row 3. The run in d, row 4, neither stretches the
    // range nor survives it, while the note selected on c1 stays.
    c.rangeSelectTo(f["b"], FieldText);
    EXPECT_EQ(positionsSelected(f, FieldText), span(0, 3));
    EXPECT_EQ(c.isFieldSelected(note, f["c1"]), 1);
    EXPECT_EQ(c.selectedTexts()->count(), 0);

    // Starting again from a alone makes row 0 the anchor once more.
    c.setSelectedObjectsWithUndo(Array::create({f.pointer("a", FieldText)}));
    EventState option;
    option.type = EventType::LeftMouseDown;
    option.modifierFlags = ModifierFlag::Option | ModifierFlag::Shift;
    // The modifiers reach the controller through the current event, not through an argument, so
    // the call has to run inside userEvent. Rows 1 and 2 are c1 and c2, one level deeper than a,
    // and are left out: 0, 3 and 4 remain.
    f.userEvent([&] { c.rangeSelectTo(f["d"], FieldText); }, option);
    EXPECT_EQ(positionsSelected(f, FieldText), (std::vector<int> {0, 3, 4}));
}

// One fixture serves all the rectangles, so each call meets the selection left by the one before.
// The last argument tells whether to append to it or replace it.
TEST(RangeSelection, RectangleSelectsTheCellsItTouches)
{
    ControllerFixture f;
    f.children("root", "a", 4);
    f.relayout();
    auto& c = *f.controller;
    // Columns: front 0-40, outline 40-440 (drag handle at 42-54, text from 56), note 440-560.
    c.setCursoredItemPointer(f.pointer("a1"));

    // The left edge at 60 is past the start of the text at 56, so the text field is selected and
    // not the outline cell. The right edge at 560 reaches to the end of the note column.
    c.selectFieldsInRect(QRectF(60.0, 5.0, 500.0, 20.0), false); // text and note of rows 0 and 1
    EXPECT_EQ(c.itemAtCursor(), nullptr) << "the rubber band takes the cursor away";
    EXPECT_EQ(positionsSelected(f, FieldText), span(0, 1));
    EXPECT_EQ(positionsSelected(f, QStringLiteral("_column_note")), span(0, 1));

    // Starting left of the drag handle takes the whole outline cell, even when selected.
    c.selectFieldsInRect(QRectF(41.0, 45.0, 2.0, 2.0), false);
    EXPECT_EQ(positionsSelected(f, ColumnOutline), (std::vector<int> {2}));
    // The same rectangle again, now appending: the cell of row 2 is already selected, so the count
    // stays at one.
    c.selectFieldsInRect(QRectF(41.0, 45.0, 2.0, 2.0), true);
    EXPECT_EQ(c.selectedFields()->count(), 1) << "appending what is selected adds nothing new";

    // Touching the serial-number column selects whole rows only.
    f.document->columns().addColumnWithIdentifier(ColumnSerialNumber, 30.0f, QStringLiteral("line number"), false,
        true, QString(), QString(), Value());
    // The added column needs its place in the layout before a rectangle can touch it.
    f.placeColumns();
    c.selectFieldsInRect(QRectF(5.0, 5.0, 300.0, 30.0), false);
    // The rectangle is 300 wide and reaches well past the narrow new column, yet no fields are
    // selected beside the two rows.
    EXPECT_EQ(c.selectedRows().size(), 2u);
    EXPECT_EQ(c.selectedFields()->count(), 0);

    // A rectangle that meets nothing clears the selection.
    c.selectFieldsInRect(QRectF(5.0, 500.0, 5.0, 5.0), false);
    EXPECT_TRUE(c.selectedObjects()->isEmpty());
}

// Select All widens one step per call: the field at the cursor, its siblings, its level, the
// whole outline, then a beep.
TEST(RangeSelection, SelectAllWidensStepByStep)
{
    // With q1 the level below the top holds five items, s1 to s4 and q1. Without it that level is
    // just the four siblings, so the step would add nothing and the call goes straight on to the
    // whole outline.
    for (bool otherParentHasChildren : {true, false}) {
        SCOPED_TRACE(otherParentHasChildren);
        ControllerFixture f;
        f.child("root", "P");
        f.children("P", "s", 4);
        f.child("root", "Q");
        if (otherParentHasChildren)
            f.child("Q", "q1");
        f.relayout();
        auto& c = *f.controller;
        // The first step selects the field at the cursor, so both the item and the field have to
        // be set.
        c.setCursoredItemPointer(f.pointer("s2"));
        c.setCursoredField(FieldText);
        auto selectedCount = [&] { return c.selectedItemsForField(FieldText).size(); };

        f.userEvent([&] { c.selectAll(); });
        EXPECT_EQ(selectedCount(), 1u);
        EXPECT_EQ(f.owner.undo.undoActionName(), "Select All");
        c.selectAll();
        EXPECT_EQ(selectedCount(), 4u);
        c.selectAll();
        const size_t all = size_t(f.document->outline().count());
        // The third call: the level of five when Q has a child, otherwise everything. Only the
        // first shape needs a fourth call to reach the whole outline.
        EXPECT_EQ(selectedCount(), otherParentHasChildren ? 5u : all);
        if (otherParentHasChildren) {
            c.selectAll();
            EXPECT_EQ(selectedCount(), all);
        }
        // No step that widened the selection has beeped. The next call finds everything selected
        // and has nothing left to add.
        EXPECT_EQ(f.owner.beeps, 0);
        c.selectAll();
        EXPECT_EQ(f.owner.beeps, 1);
    }
}

// Three presses: the selection, then the edit, then the cursor, each its own undo step.
TEST(RangeSelection, UnselectAllClearsOneStepPerCall)
{
    ControllerFixture f;
    f.children("root", "a", 2);
    f.relayout();
    auto& c = *f.controller;
    c.changeActiveTextTo(f["a1"], FieldText, true);
    c.setSelectedObjectsWithUndo(Array::create({f.pointer("a2", FieldText)}));
    // The set-up's own undo actions are dropped, so the undo stack holds just the three presses
    // that follow.
    f.owner.undo.removeAllActions();
    // Each press runs in a userEvent of its own and so becomes an undo step of its own, which the
    // loop at the end relies on.
    f.userEvent([&] { c.unselectAll(); });
    EXPECT_TRUE(c.selectedObjects()->isEmpty());
    EXPECT_EQ(f.owner.editor.editing, f["a1"]);
    f.userEvent([&] { c.unselectAll(); });
    EXPECT_EQ(f.owner.editor.editing, nullptr);
    // Ending the edit leaves the cursor on a1, and that is what the third press takes away.
    EXPECT_EQ(c.itemAtCursor(), f["a1"]);
    f.userEvent([&] { c.unselectAll(); });
    EXPECT_EQ(c.itemAtCursor(), nullptr);
    // Undo goes backwards through cursor, edit and selection, so after three steps the field of a2
    // is selected again.
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(f.owner.undo.undoActionName(), "Deselect All");
        f.owner.undo.undo();
    }
    EXPECT_EQ(c.selectedObjects()->count(), 1);
}

// With part of the edited text selected, its runs are selected and editing goes on; with a
// caret, the edit ends and the whole field is selected; toggling takes the runs out again.
TEST(RangeSelection, FieldAtCursorWhileEditing)
{
    ControllerFixture f;
    f.child("root", "abcdef");
    f.relayout();
    auto& c = *f.controller;
    c.changeActiveTextTo(f["abcdef"], FieldText);
    // Ranges are a start and a length: {1, 2} covers "bc" and {4, 1} covers "e", which makes two
    // runs.
    f.owner.editor.ranges = {{1, 2}, {4, 1}};
    c.selectFieldAtCursor();
    EXPECT_EQ(c.selectedTexts()->count(), 2);
    EXPECT_EQ(f.owner.editor.editing, f["abcdef"]);
    EXPECT_EQ(c.selectedFieldsState(), 1);

    // Toggling works on the ranges selected in the editor now, so only the run "bc" is taken out
    // and "e" stays.
    f.owner.editor.ranges = {{1, 2}};
    c.toggleSelectedFieldAtCursor();
    EXPECT_EQ(c.selectedTexts()->count(), 1);

    // A length of zero is a caret after the third character, so there is no run to select and the
    // field is taken whole.
    f.owner.editor.ranges = {{3, 0}};
    c.selectFieldAtCursor();
    EXPECT_EQ(f.owner.editor.editing, nullptr);
    EXPECT_EQ(c.isFieldSelected(FieldText, f["abcdef"]), 1);
    EXPECT_EQ(c.selectedFieldsState(), 1);
    c.toggleSelectedFieldAtCursor();
    EXPECT_EQ(c.isFieldSelected(FieldText, f["abcdef"]), 0);
    EXPECT_EQ(f.owner.editor.editing, f["abcdef"]) << "the field deselected is edited again";
}

// addSelectedItem returns true only if the item wasn't selected yet. The second a3 is refused and
// the count stays at two, with the cursor on the last item added. setSelectedItem then replaces
// both items and takes the cursor with it.
TEST(RangeSelection, OneItemAsTheSelection)
{
    ControllerFixture f;
    f.children("root", "a", 3);
    f.relayout();
    auto& c = *f.controller;
    EXPECT_TRUE(c.addSelectedItem(f["a1"]));
    EXPECT_TRUE(c.addSelectedItem(f["a3"]));
    EXPECT_FALSE(c.addSelectedItem(f["a3"]));
    EXPECT_EQ(c.selectedItems().size(), 2u);
    EXPECT_EQ(c.itemAtCursor(), f["a3"]);
    c.setSelectedItem(f["a2"]);
    EXPECT_EQ(c.selectedItems(), (std::vector<ControllerItem*> {f["a2"]}));
    EXPECT_EQ(c.itemAtCursor(), f["a2"]);
}

} // namespace ziv::test
