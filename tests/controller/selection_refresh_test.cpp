// The selection a command leaves: after the command, its undo and its redo, every list derived
// from the selection is the same whether the end of the change kept the lists it found unchanged
// or set the shown selection again (entries hidden or reordered, the cursor moved, a column
// hidden, rows, text runs, a field being edited).
#include "undo_harness.h"

#include "controller/SelectionEntries.h"
#include "controller/StructureSupport.h"

#include <array>

namespace ziv::test {

namespace {

// Items are found by their pointer, not their id, in a pass over the whole of `f.byName`; where
// two names hold the same item, the last one met wins. An item with no name gives "?" instead of
// being dropped, so the answer is as long as `items` and a stray item still shows in a comparison.
std::vector<std::string> refreshedNamesOf(ControllerFixture& f, const std::vector<ControllerItem*>& items)
{
    std::vector<std::string> names;
    for (ControllerItem* item : items) {
        std::string name = "?";
        for (const auto& [held, known] : f.byName)
            if (known == item)
                name = held;
        names.push_back(name);
    }
    return names;
}

// An entry as its item's name, its field and whether it names a run of text: the same in two
// outlines built alike, whose ids differ.
std::string describedEntry(ControllerFixture& f, const Value& value)
{
    // A value that is no dictionary gets a text of its own, so it keeps its position in the
    // described list and counts in the comparison.
    const Ref<Dictionary> entry = value.toDictionary();
    if (!entry)
        return "<not an entry>";
    // The item is looked up at the time of the call, so an entry that outlived its item reads
    // "<gone>", while an item the controller finds but the fixture has no name for reads "?".
    ControllerItem* item = f.controller->itemWithPointer(entry);
    std::string text = item ? refreshedNamesOf(f, {item}).front() : std::string("<gone>");
    if (const QString field = selection_entries::fieldOf(*entry); !field.isNull())
        text += "/" + field.toStdString();
    // Either mark makes the entry a run. Where the run begins and how long it is are left out, so
    // two runs of the same field read alike.
    if (selection_entries::hasTextId(*entry) || entry->containsKey(selection_entries::TextRange))
        text += "/run";
    return text;
}

std::vector<std::string> describedEntries(ControllerFixture& f, const Array& list)
{
    std::vector<std::string> described;
    for (const Value& value : list)
        described.push_back(describedEntry(f, value));
    return described;
}

// A snapshot in plain strings and numbers, with no pointer into the fixture: `run` returns these
// after its fixture is destroyed.
struct RefreshedSelection {
    std::vector<std::string> objects, fields, texts, items, itemFields, rows;
    bool multiFields = false, multiLevel = false;
    int kind = 0;

    static RefreshedSelection of(ControllerFixture& f)
    {
        const ControllerDocument& c = *f.controller;
        // The values fill the members in the order they are declared. The first six are all lists
        // of strings, so two of them swapped would still compile and be compared under the wrong
        // name.
        return {describedEntries(f, *c.selectedObjects()), describedEntries(f, *c.selectedFields()),
            describedEntries(f, *c.selectedTexts()), refreshedNamesOf(f, c.selectedItems()),
            refreshedNamesOf(f, c.selectedItemFields()), refreshedNamesOf(f, c.selectedRows()),
            c.isMultiFieldsSelected(), c.isMultiLevelItemsSelected(), c.kindOfSelectionCached()};
    }
};

// Every member is checked even after one differs, so a failure shows all the lists that went
// apart. The order within a list counts as well as its contents.
void expectSameSelection(const RefreshedSelection& kept, const RefreshedSelection& set)
{
    EXPECT_EQ(kept.objects, set.objects);
    EXPECT_EQ(kept.fields, set.fields);
    EXPECT_EQ(kept.texts, set.texts);
    EXPECT_EQ(kept.items, set.items);
    EXPECT_EQ(kept.itemFields, set.itemFields);
    EXPECT_EQ(kept.rows, set.rows);
    EXPECT_EQ(kept.multiFields, set.multiFields);
    EXPECT_EQ(kept.multiLevel, set.multiLevel);
    EXPECT_EQ(kept.kind, set.kind);
}

// Names the column both in the entries that select a note and in the case that hides the column;
// the two must agree for that case to touch a selected entry.
const QString RefreshNoteColumn = QStringLiteral("_column_note");

// The entry is a field's pointer with a range added to it, and that range is what makes
// `describedEntry` end it with "/run".
Ref<Dictionary> refreshTextRun(ControllerFixture& f, const std::string& name, qsizetype location, qsizetype length)
{
    Ref<Dictionary> entry = f.pointer(name, FieldText);
    entry->setObject(Value::range({location, length}), selection_entries::TextRange);
    return entry;
}

// The entries go in as they are given, unsorted, which the case listed backwards relies on.
void selectForRefresh(ControllerFixture& f, std::initializer_list<Ref<Dictionary>> entries)
{
    Ref<Array> list = Array::create();
    for (const Ref<Dictionary>& entry : entries)
        list->addObject(entry);
    f.controller->setSelectedObjectsWithUndo(list);
}

void selectTextsOfAForRefresh(ControllerFixture& f)
{
    selectForRefresh(f, {f.pointer("a1", FieldText), f.pointer("a2", FieldText), f.pointer("a3", FieldText),
                         f.pointer("a4", FieldText)});
}

// A change of a1's text inside the bracket, as the text commands make it.
void changeValueForRefresh(ControllerFixture& f)
{
    // The begin and the end take the same pair of flags. The change is to a1 whether or not a1 is
    // selected: the collapsed parent and text run cases leave it out.
    ControllerDocument& c = *f.controller;
    c.beginChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    c.setCellObjectWithPointersAndObjects(
        Array::create({Value(ControllerDocument::fieldChangeRecord(f["a1"], FieldText, KeyValue, text("changed")))}));
    c.endChangeOutlineStructureOnlyLayoutChangedItems(true, false);
}

void demoteForRefresh(ControllerFixture& f) { f.controller->demote(); }

// Both cases that use this have a2 selected, so the command takes away an item that the selection
// names and the undo has to bring it back.
void deleteA2ForRefresh(ControllerFixture& f) { f.controller->deleteMultipleItems(Array::create({Value(f.pointer("a2"))})); }

// Stands in where nothing happens, since `run` calls `meanwhile` unasked and calling an empty
// std::function throws.
void nothingMeanwhile(ControllerFixture&) { }

// Each function gets the fixture as its argument and keeps nothing between calls, because a case
// is run twice, on two separate fixtures.
struct RefreshCase {
    const char* name;
    std::function<void(ControllerFixture&)> select;
    // What happens between the selection and the command, outside any undo step.
    std::function<void(ControllerFixture&)> meanwhile;
    std::function<void(ControllerFixture&)> command;
};

} // namespace

// root: a (a1..a4), b. Each case selects, changes something the selection's lists read, then
// runs a command, once with the lists kept where they can be and once always set again.
TEST(SelectionRefresh, KeptListsAreTheListsASetAgainGives)
{
    const std::vector<RefreshCase> cases = {
        {"texts in outline order, a value changed", selectTextsOfAForRefresh, nothingMeanwhile, changeValueForRefresh},
        {"texts in outline order, demoted", selectTextsOfAForRefresh, nothingMeanwhile, demoteForRefresh},
        {"texts in outline order, one deleted", selectTextsOfAForRefresh, nothingMeanwhile, deleteA2ForRefresh},
        {"texts listed backwards",
            [](ControllerFixture& f) {
                selectForRefresh(f, {f.pointer("a4", FieldText), f.pointer("a3", FieldText), f.pointer("a1", FieldText)});
            },
            nothingMeanwhile, changeValueForRefresh},
        {"items moved after the selection", selectTextsOfAForRefresh,
            [](ControllerFixture& f) {
                // The outline now runs a3 a1 a2 a4, while the selection was made as a1 a2 a3 a4.
                f.document->outline().moveItemAsUpperOf(f["a3"], f["a1"], true);
                f.relayout();
            },
            changeValueForRefresh},
        {"a parent collapsed after the selection",
            [](ControllerFixture& f) {
                // Two entries lie under a and one outside it, so collapsing a hides a part of the
                // selection and leaves b shown.
                selectForRefresh(f, {f.pointer("a2", FieldText), f.pointer("a3", FieldText), f.pointer("b", FieldText)});
            },
            [](ControllerFixture& f) {
                f["a"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
                f.relayout();
            },
            changeValueForRefresh},
        {"the cursor moved after the selection", selectTextsOfAForRefresh,
            [](ControllerFixture& f) { f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false); },
            changeValueForRefresh},
        {"a column hidden after the selection",
            [](ControllerFixture& f) {
                // Only the middle entry is in the column hidden afterwards; the texts on either
                // side of it stay in a shown one.
                selectForRefresh(f, {f.pointer("a1", FieldText), f.pointer("a2", RefreshNoteColumn), f.pointer("a3", FieldText)});
            },
            [](ControllerFixture& f) {
                f.document->columns().columnsDictionaryForField(RefreshNoteColumn)->setObject(false, QStringLiteral("visible"));
            },
            changeValueForRefresh},
        {"whole items, texts and notes mixed",
            [](ControllerFixture& f) {
                selectForRefresh(f, {f.pointer("a1"), f.pointer("a2", FieldText), f.pointer("a3", RefreshNoteColumn),
                                     f.pointer("a4"), f.pointer("b", FieldText)});
            },
            nothingMeanwhile, changeValueForRefresh},
        {"whole items by their item field, a value changed",
            [](ControllerFixture& f) {
                selectForRefresh(
                    f, {f.pointer("a1", FieldItem), f.pointer("a3", FieldItem), f.pointer("b", FieldItem)});
            },
            nothingMeanwhile, changeValueForRefresh},
        {"whole items by their item field, one deleted",
            [](ControllerFixture& f) {
                selectForRefresh(
                    f, {f.pointer("a1", FieldItem), f.pointer("a2", FieldItem), f.pointer("a4", FieldItem)});
            },
            nothingMeanwhile, deleteA2ForRefresh},
        {"two fields of one item",
            [](ControllerFixture& f) {
                // Three entries name two items, so a list of items made from them meets a1 twice.
                selectForRefresh(f, {f.pointer("a1", FieldText), f.pointer("a1", RefreshNoteColumn), f.pointer("a2", FieldText)});
            },
            nothingMeanwhile, changeValueForRefresh},
        {"rows",
            [](ControllerFixture& f) {
                // The column must be there and placed before the selection can name its field.
                f.document->columns().addColumnWithIdentifier(ColumnSerialNumber, 30.0f,
                    QStringLiteral("line number"), true, true, QString(), QString(), Value());
                f.placeColumns();
                selectForRefresh(f, {f.pointer("a1", ColumnSerialNumber), f.pointer("a3", ColumnSerialNumber)});
            },
            nothingMeanwhile, changeValueForRefresh},
        {"a text run among fields",
            [](ControllerFixture& f) {
                selectForRefresh(f, {f.pointer("a2", FieldText), refreshTextRun(f, "a3", 0, 1), f.pointer("a4", FieldText)});
            },
            nothingMeanwhile, changeValueForRefresh},
        {"a field being edited", selectTextsOfAForRefresh,
            [](ControllerFixture& f) {
                // The cursor, its field and the edited item all agree on a2's text, which is one
                // of the selected entries.
                f.controller->setCursoredItemPointer(f["a2"]->pointerDictionary(), false);
                f.controller->setCursoredField(FieldText);
                f.controller->setEditing(true, f["a2"]->pointerDictionary());
            },
            changeValueForRefresh},
    };
    // The selection after the command, its undo, its redo and a second undo.
    const auto run = [](const RefreshCase& refresh, bool kept) {
        // The switch is global, not the fixture's, so it is set before the fixture is built and
        // put back to true at the end for the tests that follow.
        structure_support::setUnchangedSelectionKept(kept);
        ControllerFixture f;
        f.child("root", "a");
        f.children("a", "a", 4);
        f.child("root", "b");
        f.relayout();
        // The selection and the command are separate user events, with `meanwhile` between them
        // and in neither.
        f.userEvent([&] { refresh.select(f); });
        refresh.meanwhile(f);
        std::vector<RefreshedSelection> steps;
        f.userEvent([&] { refresh.command(f); });
        // The undo and redo below need a step to work on.
        EXPECT_TRUE(f.owner.undo.canUndo());
        steps.push_back(RefreshedSelection::of(f));
        f.owner.undo.undo();
        steps.push_back(RefreshedSelection::of(f));
        f.owner.undo.redo();
        steps.push_back(RefreshedSelection::of(f));
        // Undoing once more starts from what the redo left, not from what the command left. It is
        // compared with the same step of the other route, not with the first undo.
        f.owner.undo.undo();
        steps.push_back(RefreshedSelection::of(f));
        structure_support::setUnchangedSelectionKept(true);
        return steps;
    };
    for (const RefreshCase& refresh : cases) {
        SCOPED_TRACE(refresh.name);
        const std::vector<RefreshedSelection> kept = run(refresh, true);
        const std::vector<RefreshedSelection> set = run(refresh, false);
        // Stops here on a mismatch, since the loop indexes both lists by the size of `kept`.
        ASSERT_EQ(kept.size(), set.size());
        for (size_t step = 0; step < kept.size(); ++step) {
            // In the order in which `run` takes its four snapshots: step 2, for one, is the redo.
            static constexpr std::array<const char*, 4> StepNames {"command", "undo", "redo", "second undo"};
            SCOPED_TRACE(StepNames[step]);
            expectSameSelection(kept[step], set[step]);
        }
        // Two empty selections would compare equal and prove nothing. Looking at the kept route
        // after the command is enough to catch that, as `set` has just been compared with it.
        EXPECT_FALSE(kept.front().objects.empty()) << "nothing left selected to compare";
    }
}

} // namespace ziv::test
