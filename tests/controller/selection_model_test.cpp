// The selection model: derived lists, text-run marks inside item texts, rows against fields, the
// kind of a selection, and the queries commands build on.
#include "undo_harness.h"

#include "controller/ItemLookup.h"
#include "controller/SelectedFieldsItems.h"
#include "controller/SelectionEntries.h"
#include "controller/SiblingRuns.h"
#include "toolbox/NotificationBus.h"

namespace ziv::test {

namespace {

using selection_entries::TextRange;

Ref<Dictionary> textRun(ControllerFixture& f, const std::string& name, qsizetype location, qsizetype length)
{
    Ref<Dictionary> entry = f.pointer(name, FieldText);
    entry->setObject(Value::range({location, length}), TextRange);
    return entry;
}

Ref<AttributedString> attributedTextOf(ControllerFixture& f, const std::string& name)
{
    return f[name]->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
}

// Counts the notifications of one name sent with the fixture's owner.
struct NotificationCount {
    NotificationCount(ControllerFixture& f, const QString& name)
    {
        NotificationCenter::defaultCenter().addObserver(this, [this](const Notification&) { ++count; }, name,
            f.owner.notificationObject());
    }
    ~NotificationCount() { NotificationCenter::defaultCenter().removeObserver(this); }
    int count = 0;
};

std::vector<std::string> namesOf(ControllerFixture& f, const std::vector<ControllerItem*>& items)
{
    std::vector<std::string> names;
    for (ControllerItem* item : items)
        for (const auto& [name, held] : f.byName)
            if (held == item)
                names.push_back(name);
    return names;
}

} // namespace

ZIV_UNDO_CASES(selection)
{
    return {
        {"SelectTextRunsAndFields",
            [](ControllerFixture& f) {
                f.child("root", "alpha");
                f.child("root", "beta");
                f.relayout();
            },
            [](ControllerFixture& f) {
                f.controller->setSelectedObjectsWithUndo(
                    Array::create({textRun(f, "alpha", 1, 2), f.pointer("beta", FieldText)}));
            }},
        {"ReplaceTextRunSelection",
            [](ControllerFixture& f) {
                f.child("root", "alpha");
                f.relayout();
                f.controller->setSelectedObjectsWithUndo(Array::create({textRun(f, "alpha", 0, 2)}));
            },
            [](ControllerFixture& f) { f.controller->setSelectedObjectsWithUndo(Array::create({textRun(f, "alpha", 3, 2)})); }},
    };
}

// Items are listed once, in outline order; only the first entry of an item decides whether
// several fields are selected; text runs and rows have lists of their own.
TEST(SelectionModel, DerivedListsFollowTheEntries)
{
    ControllerFixture f;
    f.children("root", "a", 4);
    f.relayout();
    auto& c = *f.controller;

    c.setSelectedObjectsWithUndo(Array::create({f.pointer("a3", FieldText), f.pointer("a1", FieldText),
        f.pointer("a1", QStringLiteral("_column_note")), f.pointer("a2"), textRun(f, "a4", 0, 1)}));
    EXPECT_EQ(namesOf(f, c.selectedItems()), (std::vector<std::string> {"a1", "a2", "a3"}));
    EXPECT_EQ(c.selectedFields()->count(), 4);
    EXPECT_EQ(c.selectedTexts()->count(), 1);
    EXPECT_EQ(namesOf(f, c.selectedItemFields()), (std::vector<std::string> {"a2"}));
    EXPECT_TRUE(c.isMultiFieldsSelected()); // a2's row field differs from a3's text

    c.setSelectedObjectsWithUndo(Array::create({f.pointer("a1", FieldText), f.pointer("a1", QStringLiteral("_column_note"))}));
    EXPECT_FALSE(c.isMultiFieldsSelected()) << "only the first entry per item is compared";
    EXPECT_EQ(c.isFieldSelected(QStringLiteral("_column_note"), f["a1"]), 1);
    EXPECT_EQ(c.isFieldSelected(QString(), f["a1"]), 0);
    EXPECT_EQ(c.selectedItemsForField(FieldText).size(), 1u);

    // Rows and fields never mix: each replaces the other.
    EXPECT_TRUE(c.selectObjectsWithPointers(Array::create({f.pointer("a2", ColumnSerialNumber)})));
    EXPECT_EQ(namesOf(f, c.selectedRows()), (std::vector<std::string> {"a2"}));
    EXPECT_EQ(c.selectedObjects()->count(), 1);
    EXPECT_TRUE(c.selectObjectsWithPointers(Array::create({f.pointer("a3", FieldText)})));
    EXPECT_TRUE(c.selectedRows().empty());
    EXPECT_EQ(c.selectedObjects()->count(), 1);

    // Adding what is there already still sets; removing what is not there refuses.
    EXPECT_TRUE(c.selectObjectsWithPointers(Array::create({f.pointer("a3", FieldText)})));
    EXPECT_EQ(c.selectedObjects()->count(), 1);
    EXPECT_FALSE(c.unselectObjectsWithPointers(Array::create({f.pointer("a1", FieldText)})));
    EXPECT_TRUE(c.unselectObjectsWithPointers(Array::create({f.pointer("a3", FieldText)})));
    EXPECT_TRUE(c.selectedItems().empty());
}

// The items selected by their item field are listed in outline order, whatever order the
// entries came in, and only those: items selected by another field or by their rows, repeats,
// and entries without a field (which stand for the item field) among them.
TEST(SelectionModel, ItemFieldListIsInOutlineOrder)
{
    ControllerFixture f;
    f.children("root", "a", 4);
    f.relayout();
    auto& c = *f.controller;

    struct Case {
        const char* what;
        std::vector<std::pair<std::string, QString>> entries;
        std::vector<std::string> items, itemFields;
    };
    const QString none;
    const std::vector<Case> cases {
        {"every entry an item field, backwards",
            {{"a4", FieldItem}, {"a3", FieldItem}, {"a1", FieldItem}, {"a2", none}},
            {"a1", "a2", "a3", "a4"}, {"a1", "a2", "a3", "a4"}},
        {"item fields and another field",
            {{"a4", FieldItem}, {"a3", FieldText}, {"a1", FieldItem}},
            {"a1", "a3", "a4"}, {"a1", "a4"}},
        {"an item field after the item's text",
            {{"a3", FieldText}, {"a3", FieldItem}, {"a2", FieldItem}},
            {"a2", "a3"}, {"a2"}},
        {"repeated item fields", {{"a2", FieldItem}, {"a1", FieldItem}, {"a2", FieldItem}},
            {"a1", "a2"}, {"a1", "a2"}},
        {"a row and item fields",
            {{"a3", ColumnSerialNumber}, {"a4", FieldItem}, {"a1", FieldItem}},
            {"a1", "a3", "a4"}, {"a1", "a4"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Ref<Array> entries = Array::create();
        for (const auto& [name, field] : test.entries)
            entries->addObject(f.pointer(name, field));
        c.setSelectedObjectsWithUndo(entries);
        EXPECT_EQ(namesOf(f, c.selectedItems()), test.items);
        EXPECT_EQ(namesOf(f, c.selectedItemFields()), test.itemFields);
    }
}

// Marks laid into a text by a selection and taken out again leave the text as it was; a run
// named again by its id keeps its mark; one given again by range gets a new mark.
TEST(SelectionModel, TextMarksLeaveTheTextsAsTheyWere)
{
    ControllerFixture f;
    f.child("root", "abcdefghij");
    f.relayout();
    auto& c = *f.controller;
    const Ref<AttributedString> original = attributedTextOf(f, "abcdefghij")->mutableCopy();

    struct Case {
        qsizetype location, length;
        bool accepted;
    };
    for (const Case& run : {Case {7, 3, true}, Case {8, 3, false}, Case {0, 10, true}, Case {10, 0, true}}) {
        SCOPED_TRACE(run.location);
        Ref<Dictionary> entry = textRun(f, "abcdefghij", run.location, run.length);
        c.setSelectedObjectsWithUndo(Array::create({entry}));
        EXPECT_EQ(c.selectedTexts()->count(), run.accepted ? 1 : 0);
        EXPECT_FALSE(entry->containsKey(TextRange));
        EXPECT_EQ(entry->containsKey(PointerTextID), run.accepted);
        c.deselectAllObjects();
        EXPECT_TRUE(attributedTextOf(f, "abcdefghij")->isEqual(*original));
    }

    Ref<Dictionary> first = textRun(f, "abcdefghij", 2, 3);
    c.setSelectedObjectsWithUndo(Array::create({first}));
    const Value id = first->objectForKey(PointerTextID);
    Ref<Dictionary> sameById = first->mutableCopy();
    c.setSelectedObjectsWithUndo(Array::create({sameById, f.pointer("abcdefghij")}));
    EXPECT_EQ(maxRangeForTextIdOfAttribute(f["abcdefghij"], FieldText, id, TextSelectionIdAttributeName), (Range {2, 3}));
    c.setSelectedObjectsWithUndo(Array::create({textRun(f, "abcdefghij", 2, 3)}));
    EXPECT_EQ(maxRangeForTextIdOfAttribute(f["abcdefghij"], FieldText, id, TextSelectionIdAttributeName).location,
        Range::NotFound)
        << "the old mark stayed beside the new one";

    // Undo puts the earlier runs back by range, and clearing leaves the text untouched.
    f.owner.undo.removeAllActions();
    f.userEvent([&] { c.deselectAllObjects(); });
    EXPECT_TRUE(attributedTextOf(f, "abcdefghij")->isEqual(*original));
    f.owner.undo.undo();
    ASSERT_EQ(c.selectedTexts()->count(), 1);
    const Value restored = c.selectedTexts()->firstObject().toDictionary()->objectForKey(PointerTextID);
    EXPECT_EQ(maxRangeForTextIdOfAttribute(f["abcdefghij"], FieldText, restored, TextSelectionIdAttributeName),
        (Range {2, 3}));
    f.owner.undo.redo();
    EXPECT_TRUE(attributedTextOf(f, "abcdefghij")->isEqual(*original));
}

// The kinds by the table: three items of level 2, two under P and one under Q, where level 2
// holds exactly these three, are "other" (4), not "a whole level" (2).
TEST(SelectionModel, KindOfSelectionForItems)
{
    ControllerFixture f;
    f.child("root", "P");
    f.children("P", "p", 2);
    f.child("root", "Q");
    f.child("Q", "q1");
    f.child("root", "R");
    f.children("R", "r", 3);
    f.child("r1", "deep");
    auto items = [&](std::initializer_list<const char*> names) {
        std::vector<ControllerItem*> list;
        for (const char* name : names)
            list.push_back(f[name]);
        return list;
    };
    struct Case {
        const char* what;
        std::vector<ControllerItem*> items;
        int kind;
    };
    std::vector<ControllerItem*> everything;
    for (OutlineItem* item : f.controller->items())
        everything.push_back(static_cast<ControllerItem*>(item));
    const std::vector<Case> cases {
        {"nothing", {}, 0},
        {"every item of the outline", everything, 3},
        {"all children of one parent", items({"p1", "p2"}), 1},
        {"all of three children", items({"r1", "r2", "r3"}), 1},
        {"some children of one parent", items({"r1", "r2"}), 4},
        {"a single child of its parent", items({"q1"}), 4},
        {"two of three level-2 items under P and one under Q", items({"p1", "p2", "q1"}), 4},
        {"a whole level under several parents", items({"p1", "p2", "q1", "r1", "r2", "r3"}), 2},
        {"levels mixed", items({"P", "p1"}), 4},
        {"the top item alone", items({"root"}), 4},
        {"all top-level items, the children of the top item", items({"P", "Q", "R"}), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.controller->kindOfSelectionForItems(c.items), c.kind) << c.what;
}

// An emptied selection recomputes the multi-level flag and the kind, so commands validated from
// them do not act on the selection that is gone.
TEST(SelectionModel, AnEmptiedSelectionDoesNotKeepItsKind)
{
    ControllerFixture f;
    f.child("root", "P");
    f.children("P", "p", 2);
    f.child("root", "Q");
    f.relayout();
    auto& c = *f.controller;
    c.setSelectedObjectsWithUndo(Array::create({f.pointer("p1"), f.pointer("Q")}));
    EXPECT_TRUE(c.isMultiLevelItemsSelected());
    EXPECT_EQ(c.kindOfSelectionCached(), 4);

    c.setSelectedObjectsWithUndo(Array::create({f.pointer("p1"), f.pointer("p2")}));
    EXPECT_EQ(c.kindOfSelectionCached(), 1);
    EXPECT_FALSE(c.isMultiLevelItemsSelected());
    c.setSelectedObjectsWithUndo(Array::create({f.pointer("p1"), f.pointer("Q")}));

    // The only entry names an item that is gone: every list empties and so do the flags.
    Ref<Dictionary> gone = Dictionary::create({{PointerID, Value::unsignedInteger(424242)}});
    c.setSelectedObjectsWithUndo(Array::create({gone}));
    EXPECT_TRUE(c.selectedItems().empty());
    EXPECT_FALSE(c.isMultiLevelItemsSelected());
    EXPECT_EQ(c.kindOfSelectionCached(), 0);
}

// The notification goes out when one of the five lists changes in size only.
TEST(SelectionModel, SelectionChangeIsAnnouncedWhenTheCountsChange)
{
    ControllerFixture f;
    f.children("root", "a", 2);
    f.relayout();
    NotificationCount changes(f, ZiVObjectSelectionChangeNotification);
    f.controller->setSelectedObjectsWithUndo(Array::create({f.pointer("a1", FieldText)}));
    EXPECT_EQ(changes.count, 1);
    f.controller->setSelectedObjectsWithUndo(Array::create({f.pointer("a2", FieldText)}));
    EXPECT_EQ(changes.count, 1) << "a swap of one field for another keeps every count";
    f.controller->deselectAllObjects();
    EXPECT_EQ(changes.count, 2);
}

// Changing the selection while a field is edited stores the edit, and puts the editor back on
// the same item with the same selected ranges.
TEST(SelectionModel, AnEditSurvivesASelectionChange)
{
    ControllerFixture f;
    f.children("root", "a", 2);
    f.relayout();
    auto& c = *f.controller;
    c.changeActiveTextTo(f["a1"], FieldText);
    ASSERT_EQ(f.owner.editor.editing, f["a1"]);
    f.owner.editor.ranges = {{1, 1}};
    c.setSelectedObjectsWithUndo(Array::create({f.pointer("a2", FieldText)}));
    EXPECT_EQ(f.owner.editor.editing, f["a1"]);
    EXPECT_EQ(f.owner.editor.ranges, (std::vector<Range> {{1, 1}}));
    EXPECT_GE(f.owner.editor.ends, 1);
}

TEST(SelectionModel, RedundantEntriesGiveTheTopmostInOutlineOrder)
{
    ControllerFixture f;
    f.child("root", "P");
    f.child("P", "c");
    f.child("c", "g");
    f.child("root", "U");
    auto& c = *f.controller;
    EXPECT_EQ(namesOf(f, c.removeRedundantEntriesFrom({f["U"], f["g"], f["P"], f["U"]})),
        (std::vector<std::string> {"P", "U"}));
    EXPECT_EQ(namesOf(f, c.removeRedundantEntriesFrom({f["g"], f["root"], f["U"]})), (std::vector<std::string> {"root"}));
    EXPECT_EQ(namesOf(f, c.removeRedundantEntriesFrom({f["g"], f["c"]})), (std::vector<std::string> {"c"}));
}

// Lists that are runs of siblings, each below the one before, are their own topmost entries;
// lists that only look like one (a gap, a turn, a repeat, a child, the top item) are sorted and
// pruned, on both routes alike.
TEST(SelectionModel, RunsOfSiblingsAreTheirOwnTopmostEntriesOnBothRoutes)
{
    struct RouteRestored {
        ~RouteRestored() { sibling_runs::quickRoute.set(true); }
    } restore;
    ControllerFixture f;
    f.children("root", "a", 4);
    f.child("a2", "g");
    f.child("root", "U");
    f.child("root", "V");
    auto& c = *f.controller;
    using Names = std::vector<std::string>;
    const struct {
        const char* name;
        Names given, topmost;
    } cases[] = {
        {"a run of children", {"a1", "a2", "a3", "a4"}, {"a1", "a2", "a3", "a4"}},
        {"a run of top rows", {"U", "V"}, {"U", "V"}},
        {"a gap in the run", {"a1", "a3", "a4"}, {"a1", "a3", "a4"}},
        {"a run given bottom up", {"a3", "a2", "a1"}, {"a1", "a2", "a3"}},
        {"a repeated sibling", {"a1", "a2", "a2"}, {"a1", "a2"}},
        {"a run with a child of one of it", {"a1", "a2", "g"}, {"a1", "a2"}},
        {"a child before its family's run", {"g", "a3", "a4"}, {"g", "a3", "a4"}},
        {"the last child and the next top row", {"a4", "U"}, {"a4", "U"}},
        {"a run with the top item", {"U", "V", "root"}, {"root"}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        std::vector<ControllerItem*> given;
        for (const std::string& name : one.given)
            given.push_back(f[name]);
        for (const bool quick : {true, false}) {
            sibling_runs::quickRoute.set(quick);
            EXPECT_EQ(namesOf(f, c.removeRedundantEntriesFrom(given)), one.topmost) << (quick ? "quick" : "plain");
        }
    }
}

// The cursor joins the lists of the commands: once, after the selection, with its family when
// asked (or when a menu choice is made with Option alone).
TEST(SelectionModel, SelectionWithTheCursorAndFamilies)
{
    ControllerFixture f;
    f.child("root", "P");
    f.children("P", "p", 2);
    f.child("root", "Q");
    f.child("Q", "q1");
    f.relayout();
    auto& c = *f.controller;
    c.setCursoredItemPointer(f.pointer("Q"), false);
    c.setSelectedObjectsWithUndo(Array::create({f.pointer("P")}));
    EXPECT_EQ(namesOf(f, c.selectedItemsIncludingItemAtCursor()), (std::vector<std::string> {"P", "Q"}));
    EXPECT_EQ(namesOf(f, c.selectedItemsFamilyIncludingItemAtCursor()), (std::vector<std::string> {"P", "Q"}));
    EXPECT_EQ(namesOf(f, c.selectedItemsFamilyIncludingItemAtCursor(true)),
        (std::vector<std::string> {"P", "p1", "p2", "Q", "q1"}));
    EventState menuWithOption;
    menuWithOption.type = EventType::SystemDefined;
    menuWithOption.modifierFlags = ModifierFlag::Option;
    f.userEvent([&] { EXPECT_EQ(c.selectedItemsAndDescendants().size(), 3u); }, menuWithOption);
    menuWithOption.modifierFlags |= ModifierFlag::Shift;
    f.userEvent([&] { EXPECT_EQ(c.selectedItemsAndDescendants().size(), 1u); }, menuWithOption);

    // The cursored field joins the selected fields unless an entry names it already.
    c.setCursoredField(FieldText);
    EXPECT_EQ(c.selectedFieldsIncludingCursor()->count(), 2);
    c.setSelectedObjectsWithUndo(Array::create({f.pointer("Q", FieldText)}));
    EXPECT_EQ(c.selectedFieldsIncludingCursor()->count(), 1);

    std::vector<ControllerItem*> list {f["root"], f["P"], f["Q"]};
    c.hoistHistoryArray()->addObject(f.pointer("Q"));
    EXPECT_EQ(namesOf(f, c.excludeTopAndHoist(list)), (std::vector<std::string> {"P"}));
}

struct SelectedFieldsItemsRoute {
    ~SelectedFieldsItemsRoute() { selected_fields_items::quickRoute.set(true); }
};

// The items of the selected fields, kept from the set that made the selection, are those a lookup
// of every entry finds now, whatever the register went through since without a new set: an item
// kept past its removal would be painted (and read) after it left the outline.
TEST(SelectionModel, SelectedFieldsItemsAreThoseTheEntriesNameNow)
{
    const SelectedFieldsItemsRoute restore;
    const struct {
        const char* name;
        std::function<void(ControllerFixture&)> change;
    } cases[] = {
        {"nothing changed", [](ControllerFixture&) {}},
        {"a selected item removed from the register",
            [](ControllerFixture& f) { f.document->outline().removeItem(f["a2"], false, false); }},
        {"another item registered under a selected item's id",
            [](ControllerFixture& f) {
                ControllerItem* other = f.make("other a3");
                other->setObjectDirectly(f["a3"]->uniqueId(), KeyUniqueId, FieldItem);
                f.document->outline().addItem(other, false, false);
            }},
        {"a selected item removed, then another registered under its id",
            [](ControllerFixture& f) {
                f.document->outline().removeItem(f["a1"], false, false);
                ControllerItem* other = f.make("other a1");
                other->setObjectDirectly(f["a1"]->uniqueId(), KeyUniqueId, FieldItem);
                f.document->outline().addItem(other, false, false);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture f;
        f.children("root", "a", 4);
        f.relayout();
        ControllerDocument& controller = *f.controller;
        controller.setSelectedObjectsWithUndo(Array::create({f.pointer("a1", FieldText),
            f.pointer("a2", FieldText), f.pointer("a3"), f.pointer("a4", FieldText)}));
        // Read once before the change, as a paint would.
        ASSERT_EQ(controller.selectedFieldsItems().size(), 4u);
        c.change(f);
        const std::vector<ControllerItem*> kept = controller.selectedFieldsItems();
        selected_fields_items::quickRoute.set(false);
        const std::vector<ControllerItem*> lookedUp = controller.selectedFieldsItems();
        selected_fields_items::quickRoute.set(true);
        EXPECT_EQ(kept, lookedUp);
        EXPECT_EQ(lookedUp, itemsWithPointers(controller, *controller.selectedFields()));
    }
}

// Selected cells group into clusters of neighbours above, below, left and right; the outline
// column's text and comment count as the item's whole cell.
TEST(SelectionModel, FieldClustersJoinAdjacentCells)
{
    ControllerFixture f;
    f.children("root", "a", 4);
    f.relayout();
    const QString note = QStringLiteral("_column_note");
    Ref<Array> selection = Array::create({f.pointer("a1", FieldText), f.pointer("a2"), f.pointer("a2", note),
        f.pointer("a4", note), f.pointer("a1", FieldComment)});
    const std::vector<Ref<Array>> clusters = f.controller->fieldsClustersFor(selection);
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_EQ(clusters[0]->count(), 3); // a1, a2 below it, a2's note to its right
    EXPECT_EQ(clusters[0]->objectAtIndex(1).toDictionary()->stringForKey(PointerField), FieldItem);
    EXPECT_EQ(clusters[1]->count(), 1);
}

} // namespace ziv::test
