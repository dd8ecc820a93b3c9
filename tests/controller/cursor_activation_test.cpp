// The object cursor and the start and end of text editing: undo of cursor moves, which fields
// start an edit, key repeats, and the memory of the field edited last.
#include "undo_harness.h"

#include "model/ModelHooks.h"

namespace ziv::test {

namespace {

// Field types by field identifier while a test runs.
class FieldTypes {
public:
    explicit FieldTypes(std::map<QString, QString> types)
        : _saved(ModelHooks::fieldTypeForItem())
    {
        ModelHooks::fieldTypeForItem() = [types](OutlineItem*, const QString& field) {
            auto found = types.find(field);
            return found == types.end() ? QStringLiteral("text") : found->second;
        };
    }
    ~FieldTypes() { ModelHooks::fieldTypeForItem() = _saved; }

private:
    std::function<QString(OutlineItem*, const QString&)> _saved;
};

void addColumn(ControllerFixture& f, const QString& identifier, bool editable = true)
{
    f.document->columns().addColumnWithIdentifier(identifier, 50.0f, QStringLiteral("text"), editable, true, QString(),
        QString(), Value());
    f.placeColumns();
}

} // namespace

ZIV_UNDO_CASES(cursor)
{
    return {
        {"ActivateAnotherItem",
            [](ControllerFixture& f) {
                f.children("root", "a", 2);
                f.relayout();
                f.controller->changeActiveTextTo(f["a1"], FieldText);
            },
            [](ControllerFixture& f) {
                f.owner.editor.ranges = {{1, 2}};
                f.controller->changeActiveTextTo(f["a2"], QStringLiteral("_column_note"));
            }},
    };
}

// Undoing the first placement hides the cursor again, and redo puts it back: the inverse of "no
// cursor" is itself undoable.
TEST(Cursor, UndoingTheFirstPlacementHidesTheCursorAndRedoRestoresIt)
{
    ControllerFixture f;
    f.children("root", "a", 2);
    f.relayout();
    auto& c = *f.controller;
    f.userEvent([&] { c.setCursoredItemPointer(f.pointer("a1")); });
    f.userEvent([&] { c.setCursoredItemPointer(f.pointer("a2")); });
    f.owner.undo.undo();
    EXPECT_EQ(c.itemAtCursor(), f["a1"]);
    f.owner.undo.undo();
    EXPECT_EQ(c.itemAtCursor(), nullptr);
    EXPECT_FALSE(c.cursoredItemPointer());
    f.owner.undo.redo();
    EXPECT_EQ(c.itemAtCursor(), f["a1"]);
    f.owner.undo.redo();
    EXPECT_EQ(c.itemAtCursor(), f["a2"]);

    // A pointer that names no item moves nothing and registers nothing.
    f.owner.undo.removeAllActions();
    c.setCursoredItemPointer(Dictionary::create({{PointerID, Value::unsignedInteger(99)}}));
    EXPECT_EQ(c.itemAtCursor(), f["a2"]);
    EXPECT_FALSE(f.owner.undo.canUndo());
}

TEST(Cursor, OnlyFieldsOfTheColumnsAreStored)
{
    ControllerFixture f;
    f.child("root", "a");
    f.relayout();
    auto& c = *f.controller;
    c.setCursoredItemPointer(f.pointer("a"));
    for (const auto& [field, stored] : std::vector<std::pair<QString, QString>> {{FieldText, FieldText},
             {FieldItem, QString()}, {QStringLiteral("_column_unknown"), QString()}, {FieldComment, FieldComment},
             {QStringLiteral("_column_note"), QStringLiteral("_column_note")}}) {
        c.setCursoredField(field);
        EXPECT_EQ(c.cursoredField(), stored) << field.toStdString();
        EXPECT_EQ(c.cursoredField().isNull(), stored.isNull());
    }
}

// Which fields start an edit when activated, and which only move the cursor.
TEST(Cursor, ActivationStartsAnEditOnlyInEditableTextFields)
{
    FieldTypes types({{QStringLiteral("_column_flag"), QStringLiteral("bool")},
        {QStringLiteral("_column_action"), QStringLiteral("button")}});
    struct Case {
        const char* what;
        QString field;
        bool force;
        std::function<void(ControllerFixture&)> arrange;
        bool edits;
    };
    const auto none = [](ControllerFixture&) {};
    const std::vector<Case> cases {
        {"a text field", FieldText, false, none, true},
        {"a text column", QStringLiteral("_column_note"), false, none, true},
        {"a locked item", FieldText, true, [](ControllerFixture& f) { f["a"]->setLock(true); }, false},
        {"a locked document", FieldText, true, [](ControllerFixture& f) { f.owner.locked = true; }, false},
        {"the checkbox column", ColumnCheckbox, true, none, false},
        {"a boolean field", QStringLiteral("_column_flag"), true, none, false},
        {"a column that is not editable", QStringLiteral("_column_fixed"), true, none, false},
        {"the outline column", ColumnOutline, true, none, false},
        {"a button field", QStringLiteral("_column_action"), false, none, false},
        {"a button field, forced", QStringLiteral("_column_action"), true, none, true},
        {"the named styles", ColumnTag, false, none, false},
        {"the named styles, forced", ColumnTag, true, none, true},
        {"while fields are selected", FieldText, false,
            [](ControllerFixture& f) { f.controller->setSelectedObjectsWithUndo(Array::create({f.pointer("b")})); },
            false},
        {"while fields are selected, forced", FieldText, true,
            [](ControllerFixture& f) { f.controller->setSelectedObjectsWithUndo(Array::create({f.pointer("b")})); },
            true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ControllerFixture f;
        f.child("root", "a");
        f.child("root", "b");
        for (const QString& column : {QStringLiteral("_column_flag"), QStringLiteral("_column_action"), ColumnTag,
                 ColumnCheckbox})
            addColumn(f, column);
        addColumn(f, QStringLiteral("_column_fixed"), false);
        f.relayout();
        test.arrange(f);
        f.controller->changeActiveTextTo(f["a"], test.field, test.force);
        EXPECT_EQ(f.controller->itemAtCursor(), f["a"]) << "the cursor moves in every case";
        EXPECT_EQ(f.owner.editor.editing == f["a"], test.edits);
        EXPECT_FALSE(f.owner.flushDisabled) << "flushing resumed";
    }
}

// Activating the field being edited changes nothing and registers nothing; an item not shown is
// not activated at all.
TEST(Cursor, ActivatingTheEditedFieldOrAHiddenItemDoesNothing)
{
    ControllerFixture f;
    f.child("root", "a");
    f.child("a", "hidden");
    f["a"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f.relayout();
    auto& c = *f.controller;
    c.changeActiveTextTo(f["a"], FieldText);
    f.owner.undo.removeAllActions();
    const int starts = f.owner.editor.starts;
    c.changeActiveTextTo(f["a"], FieldText);
    EXPECT_FALSE(f.owner.undo.canUndo());
    EXPECT_EQ(f.owner.editor.starts, starts);
    c.changeActiveTextTo(f["hidden"], FieldText);
    EXPECT_EQ(c.itemAtCursor(), f["a"]);
}

// While a key repeats the cursor moves without editing; the configurer reactivates later.
TEST(Cursor, KeyRepeatsMoveTheCursorWithoutEditing)
{
    ControllerFixture f;
    f.children("root", "a", 3);
    f.relayout();
    auto& c = *f.controller;
    EventState repeat;
    repeat.type = EventType::KeyDown;
    repeat.isARepeat = true;
    f.userEvent([&] { c.changeActiveTextTo(f["a1"], FieldText); }, repeat);
    f.userEvent([&] { c.changeActiveTextTo(f["a2"], FieldText); }, repeat);
    EXPECT_EQ(c.itemAtCursor(), f["a2"]);
    EXPECT_EQ(f.owner.editor.editing, nullptr);
    EXPECT_EQ(c.numberOfKeyRepeats(), 2);
    EXPECT_EQ(f.owner.configurer.reactivations, 2);
    f.userEvent([&] { c.changeActiveTextTo(f["a3"], FieldText); });
    EXPECT_EQ(f.owner.editor.editing, f["a3"]);
    EXPECT_EQ(c.numberOfKeyRepeats(), 0);
}

// Ending and restarting an edit round trip: the selected ranges are saved into the item and
// come back with undo, the typing attributes come back with theirs, and the previous-editing
// memory follows the edits.
TEST(Cursor, ActivationRoundTripsKeepRangesTypingAttributesAndMemory)
{
    ControllerFixture f;
    f.children("root", "a", 2);
    f.relayout();
    auto& c = *f.controller;
    f.userEvent([&] { c.changeActiveTextTo(f["a1"], FieldText); });
    f.owner.editor.ranges = {{0, 2}};
    Ref<Dictionary> bold = Dictionary::create({{QStringLiteral("bold"), true}});
    f.userEvent([&] { c.setTypingAttributeWithUndo(bold); });
    f.userEvent([&] { c.changeActiveTextTo(f["a2"], FieldText); });
    EXPECT_EQ(f.owner.editor.editing, f["a2"]);
    EXPECT_EQ(f["a1"]->selectedRangesForIdentifier(FieldText)->count(), 1);
    EXPECT_FALSE(c.previousEditingItemPointer()) << "the new edit clears the memory";

    f.userEvent([&] { c.setEditing(false, f.pointer("a2")); });
    EXPECT_EQ(c.itemWithPointer(c.previousEditingItemPointer()), f["a2"]);
    EXPECT_EQ(c.previousEditingField(), FieldText);

    f.owner.undo.undo(); // the end of the edit
    EXPECT_EQ(f.owner.editor.editing, f["a2"]);
    f.owner.undo.undo(); // the move to a2: back in a1 with its ranges
    EXPECT_EQ(f.owner.editor.editing, f["a1"]);
    EXPECT_EQ(f.owner.editor.ranges, (std::vector<Range> {{0, 2}}));
    f.owner.undo.undo(); // the typing attributes
    EXPECT_TRUE(f.owner.editor.typing->isEmpty());
    f.owner.undo.redo();
    EXPECT_TRUE(f.owner.editor.typing->isEqual(*bold));
}

// A field folded to its first line does not restore a selection beyond that line.
TEST(Cursor, AFoldedItemPutsTheCaretAtTheStart)
{
    ControllerFixture f;
    f.child("root", "a long text");
    f.relayout();
    auto& c = *f.controller;
    c.setCursoredItemPointer(f.pointer("a long text"));
    c.setCursoredField(FieldText);
    f["a long text"]->setSelectedRanges(Array::create({Value::range({7, 2})}), FieldText);
    f.owner.editor.firstLineGlyphs = 5;
    f["a long text"]->setObjectDirectly(true, QStringLiteral("fold"), FieldItem);
    c.setEditingWoUndo(true, f["a long text"], true);
    EXPECT_EQ(f.owner.editor.ranges, (std::vector<Range> {{0, 0}}));
    c.setEditingWoUndo(false, f["a long text"], true);
    f["a long text"]->setSelectedRanges(Array::create({Value::range({7, 2})}), FieldText);
    f["a long text"]->setObjectDirectly(false, QStringLiteral("fold"), FieldItem);
    c.setEditingWoUndo(true, f["a long text"], true);
    EXPECT_EQ(f.owner.editor.ranges, (std::vector<Range> {{7, 2}}));
}

// The edit interrupted by a collapse comes back on the nearest shown ancestor, with the ranges
// saved there; a selection makes the memory go.
TEST(Cursor, ReactivationFallsBackToTheShownAncestor)
{
    ControllerFixture f;
    f.child("root", "parent");
    f.child("parent", "child");
    f.relayout();
    auto& c = *f.controller;
    c.changeActiveTextTo(f["child"], FieldText);
    c.setEditing(false, f.pointer("child"));
    ASSERT_EQ(c.itemWithPointer(c.previousEditingItemPointer()), f["child"]);
    f["parent"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f.relayout();
    f["parent"]->setSelectedRanges(Array::create({Value::range({1, 3})}), FieldText);
    c.reactivatePreviousEditingText();
    EXPECT_EQ(f.owner.editor.editing, f["parent"]);
    EXPECT_EQ(f.owner.editor.ranges, (std::vector<Range> {{1, 3}}));
    EXPECT_FALSE(c.inhibitScrolling());

    c.setEditing(false, f.pointer("parent"));
    c.setSelectedObjectsWithUndo(Array::create({f.pointer("parent")}));
    c.reactivatePreviousEditingText();
    EXPECT_EQ(f.owner.editor.editing, nullptr);
    EXPECT_FALSE(c.previousEditingItemPointer());
}

// An edit ended by a press in the comment pane hands the press to the pane for the same item.
TEST(Cursor, EndingAnEditWithAPressInTheCommentPane)
{
    ControllerFixture f;
    f.children("root", "a", 2);
    f.relayout();
    auto& c = *f.controller;
    c.changeActiveTextTo(f["a2"], FieldText);
    c.setCursoredItemPointer(f.pointer("a1"), false);
    f.owner.eventInNoteView = true;
    c.setEditingWoUndo(false, f["a2"], false);
    EXPECT_EQ(c.itemAtCursor(), f["a2"]);
}

TEST(Cursor, InsertingAStringGoesToTheEditorAsTyping)
{
    ControllerFixture f;
    f.child("root", "a");
    f.relayout();
    auto& c = *f.controller;
    c.insertStringToTextViewAndDeactivate(QStringLiteral("ignored"));
    EXPECT_TRUE(f.owner.editor.inserted.empty());
    c.changeActiveTextTo(f["a"], FieldText);
    c.insertStringToTextViewAndDeactivate(QStringLiteral("choice"));
    ASSERT_EQ(f.owner.editor.inserted.size(), 1u);
    EXPECT_EQ(f.owner.editor.inserted.front()->string(), "choice");
    EXPECT_EQ(f.owner.fontConfigurerFocus, 1);
}

} // namespace ziv::test
