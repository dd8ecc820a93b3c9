// Swapping fields: the fields and titles the sheet offers, the actions over many items (with the
// "leave empty values alone" box), two selected fields in every clone, the validator, and undo
// that also takes away a field the change created.
#include "undo_harness.h"

#include "platform/services/StringTables.h"

namespace ziv::test {

namespace {

QString valueOf(ControllerItem* item, const QString& field)
{
    Ref<AttributedString> value = item->objectForKeyDirectly(KeyValue, field).as<AttributedString>();
    return value ? value->string() : QStringLiteral("<none>");
}

// A null title is passed on as a nil value, which leaves the column untitled; an empty but
// non-null string would still count as a title. The columns are placed again afterwards so that
// the fixture knows the new one.
void addUserColumn(ControllerFixture& f, const QString& identifier, const QString& title)
{
    f.document->columns().addColumnWithIdentifier(identifier, 60.0f, QStringLiteral("text"), true, true,
        QString(), QString(), title.isNull() ? Value() : Value(title));
    f.placeColumns();
}

// root: a, b, c; a and c clones of each other; comments on a and b.
void buildSwapFieldsOutline(ControllerFixture& f)
{
    // The fixture gives a new child its name as its text, so a starts with the text "a". The
    // expected values in the tests below rely on that.
    for (const char* name : {"a", "b", "c"})
        f.child("root", name);
    f["a"]->setObjectDirectly(text("note a"), KeyValue, FieldComment);
    // b pairs an empty text with a filled comment. This is the pair on which leaving empty values
    // alone makes a difference.
    f["b"]->setObjectDirectly(text(""), KeyValue, FieldText);
    f["b"]->setObjectDirectly(text("note b"), KeyValue, FieldComment);
    f["a"]->registerNewCloneToClones(f["c"]);
    f.relayout();
}

} // namespace

ZIV_UNDO_CASES(swap)
{
    // An entry is a name, a set-up and the command. Selection, lock and the sheet's answer belong
    // in the set-up, so that the last function holds nothing but the change to be undone.
    return {
        {"SwapSelectedFieldsOfAClone",
            [](ControllerFixture& f) {
                buildSwapFieldsOutline(f);
                // One end is a field of a clone and the other a field of an item outside the
                // group, so the change reaches three items: a, b and, through a, c.
                f.controller->setSelectedObjectsWithUndo(
                    Array::create({Value(f.pointer("a", FieldText)), Value(f.pointer("b", FieldComment))}));
            },
            [](ControllerFixture& f) { f.controller->swapSelectedFields(); }},
        {"SwapSheetCopiesIntoAColumnNoItemHad",
            [](ControllerFixture& f) {
                buildSwapFieldsOutline(f);
                addUserColumn(f, QStringLiteral("column_x"), QStringLiteral("X"));
                // The two numbers after the flag are positions in swapFieldIdentifiers, and the
                // one after them is the action. Here 1 is the comment, 2 the first added column (0
                // being the text), and action 1 copies.
                f.owner.swapChoice = {true, 1, 2, 1, false, false};
            },
            [](ControllerFixture& f) { f.controller->swapTwoFields(0); }},
        {"SwapSheetMovesInTheSelectionOfALockedDocument",
            [](ControllerFixture& f) {
                buildSwapFieldsOutline(f);
                f.owner.locked = true;
                f.controller->setCursoredItemPointer(f["a"]->pointerDictionary(), false);
                // Text (0) into comment (1) with action 2, a move, which takes the text field away
                // from the items it acts on.
                f.owner.swapChoice = {true, 0, 1, 2, false, false};
            },
            [](ControllerFixture& f) { f.controller->swapTwoFields(1); }},
    };
}

TEST(SwapFields, TheSheetOffersTextCommentAndAddedColumnsWithDistinctTitles)
{
    ControllerFixture f;
    buildSwapFieldsOutline(f);
    // The columns are added in the order b, A, c, while A, b, c is expected below. The list is
    // therefore ordered by identifier and not by when a column was added.
    addUserColumn(f, QStringLiteral("column_b"), QStringLiteral("Due"));
    addUserColumn(f, QStringLiteral("column_A"), QStringLiteral("Due"));
    addUserColumn(f, QStringLiteral("column_c"), QString());
    const QStringList identifiers = f.controller->swapFieldIdentifiers();
    EXPECT_EQ(identifiers,
        (QStringList {FieldText, FieldComment, QStringLiteral("column_A"), QStringLiteral("column_b"),
            QStringLiteral("column_c")}))
        << "the built-in columns are not offered";
    const QStringList titles = f.controller->swapFieldTitles();
    ASSERT_EQ(titles.size(), 5);
    EXPECT_EQ(titles[2], QStringLiteral("Due"));
    // Both columns are titled "Due". The one listed first keeps the plain title, and the next gets
    // ideographic spaces (U+3000) at its end, so the two strings differ although they look alike.
    EXPECT_EQ(titles[3], QStringLiteral("Due") + QString(4, QChar(0x3000)));
    // A column without a title shows its identifier in parentheses.
    EXPECT_EQ(titles[4], QStringLiteral("(column_c)"));
    EXPECT_EQ(titles[0], localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("text")));

    // Choosing the same entry twice changes nothing.
    f.owner.swapChoice = {true, 2, 2, 0, false, false};
    f.controller->swapTwoFields(0);
    // The set-up may have left steps of its own, so an undoable step is accepted here as long as
    // it does not carry the name of a field move.
    EXPECT_FALSE(f.owner.undo.canUndo()
        && f.owner.undo.undoActionName()
            == localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Move Fields")));
}

TEST(SwapFields, ActionsOverManyItems)
{
    struct Case {
        const char* name;
        // 0 exchanges the two fields, 1 copies the first into the second, and 2 moves the first
        // into the second and removes the first.
        int action;
        bool dontSwapEmpty;
        // Text and comment of a and b afterwards.
        const char* aText;
        const char* aComment;
        const char* bText;
        const char* bComment;
    };
    const Case cases[] = {
        {"exchange", 0, false, "note a", "a", "note b", ""},
        {"exchange, leaving empty values alone", 0, true, "note a", "a", "", "note b"},
        {"copy", 1, false, "a", "a", "", ""},
        {"move", 2, false, "<none>", "a", "<none>", ""},
        {"move, leaving empty values alone", 2, true, "<none>", "a", "", "note b"},
    };
    for (const Case& c : cases) {
        ControllerFixture f;
        buildSwapFieldsOutline(f);
        // The command runs as one user event, so that its undo step is closed before undo is asked
        // for.
        f.userEvent([&] {
            f.controller->swapFieldForField(
                FieldText, FieldComment, c.action, {f["a"], f["b"]}, c.dontSwapEmpty);
        });
        EXPECT_EQ(valueOf(f["a"], FieldText), c.aText) << c.name;
        EXPECT_EQ(valueOf(f["a"], FieldComment), c.aComment) << c.name;
        EXPECT_EQ(valueOf(f["b"], FieldText), c.bText) << c.name;
        EXPECT_EQ(valueOf(f["b"], FieldComment), c.bComment) << c.name;
        f.userEvent([&] { f.owner.undo.undo(); });
        // After a move the text field is gone, so this also checks that undo creates a removed
        // field again.
        EXPECT_EQ(valueOf(f["a"], FieldText), "a") << c.name;
        EXPECT_EQ(valueOf(f["b"], FieldComment), "note b") << c.name;
    }
}

// The undo entries cover fields the items did not have: undo removes what the copy created.
TEST(SwapFields, UndoOfACopyIntoAMissingFieldRemovesTheField)
{
    ControllerFixture f;
    buildSwapFieldsOutline(f);
    addUserColumn(f, QStringLiteral("column_x"), QStringLiteral("X"));
    f.userEvent([&] {
        f.controller->swapFieldForField(FieldComment, QStringLiteral("column_x"), 1, {f["a"]}, false);
    });
    EXPECT_EQ(valueOf(f["a"], QStringLiteral("column_x")), "note a");
    // A copy leaves its source as it was.
    EXPECT_EQ(valueOf(f["a"], FieldComment), "note a");
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(f["a"]->itemRawDictionary()->containsKey(QStringLiteral("column_x")));
}

TEST(SwapFields, TwoFieldsOfOneItemAndOfAClone)
{
    ControllerFixture f;
    buildSwapFieldsOutline(f);
    ControllerDocument& c = *f.controller;
    c.setSelectedObjectsWithUndo(
        Array::create({Value(f.pointer("b", FieldText)), Value(f.pointer("b", FieldComment))}));
    f.userEvent([&] { c.swapSelectedFields(); });
    EXPECT_EQ(valueOf(f["b"], FieldText), "note b");
    EXPECT_EQ(valueOf(f["b"], FieldComment), "");
    f.userEvent([&] { f.owner.undo.undo(); });
    // The empty text comes back as a text, not as a missing field.
    EXPECT_EQ(valueOf(f["b"], FieldText), "");
    EXPECT_EQ(valueOf(f["b"], FieldComment), "note b");

    // A field of a clone changes in every member of its group.
    c.setSelectedObjectsWithUndo(
        Array::create({Value(f.pointer("a", FieldText)), Value(f.pointer("b", FieldComment))}));
    // The undo above restored b, so this swap starts from the set-up values: "a" in a and its
    // clone c, "note b" in b's comment.
    f.userEvent([&] { c.swapSelectedFields(); });
    EXPECT_EQ(valueOf(f["a"], FieldText), "note b");
    EXPECT_EQ(valueOf(f["c"], FieldText), "note b");
    EXPECT_EQ(valueOf(f["b"], FieldComment), "a");
}

TEST(SwapFields, CanSwapSelectedFields)
{
    struct Case {
        const char* name;
        // Item name and field of each selected pointer. FieldItem stands for the whole row, which
        // has no single field to exchange.
        std::vector<std::pair<const char*, QString>> selection;
        bool locked;
        bool expected;
    };
    const Case cases[] = {
        {"two items", {{"a", FieldText}, {"b", FieldText}}, false, true},
        {"two fields of one item", {{"a", FieldText}, {"a", FieldComment}}, false, true},
        {"locked document", {{"a", FieldText}, {"b", FieldText}}, true, false},
        {"one field", {{"a", FieldText}}, false, false},
        {"a whole row", {{"a", FieldItem}, {"b", FieldText}}, false, false},
    };
    for (const Case& c : cases) {
        ControllerFixture f;
        buildSwapFieldsOutline(f);
        // The locked case selects the same two fields as the first case, so the lock alone
        // accounts for the different answer.
        f.owner.locked = c.locked;
        Ref<Array> selection = Array::create();
        for (const auto& [name, field] : c.selection)
            selection->addObject(f.pointer(name, field));
        f.controller->setSelectedObjectsWithUndo(selection);
        EXPECT_EQ(f.controller->canSwapSelectedFields(), c.expected) << c.name;
    }
}

} // namespace ziv::test

namespace ziv::test {

// A connection anchored in one of the exchanged fields follows its text into the other field.
TEST(SwapFields, ConnectionEndsFollowTheirText)
{
    ControllerFixture f;
    buildSwapFieldsOutline(f);
    const Ref<Array>& connections = f.controller->connectionDescriptionArray();
    // A text end: ends on the whole field stay where they are.
    Ref<Dictionary> anchored = f.pointer("b", FieldComment);
    // The range covers the "n" of "note b". It is what makes this a text end.
    anchored->setObject(Value::range({0, 1}), QStringLiteral("selected range"));
    connections->addObject(
        Dictionary::create({{QStringLiteral("source"), Value(anchored)},
            {QStringLiteral("destination"), Value(f.pointer("a"))}}));
    // Looks the source up from the array at each call, so that it is also right when a swap or an
    // undo puts another dictionary in its place.
    const auto sourceField = [&] {
        return connections->objectAtIndex(0)
            .toDictionary()
            ->dictionaryForKey(QStringLiteral("source"))
            ->stringForKey(PointerField);
    };
    f.userEvent([&] { f.controller->swapFieldForField(FieldText, FieldComment, 0, {f["b"]}, false); });
    EXPECT_EQ(sourceField(), FieldText);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(sourceField(), FieldComment);
}

} // namespace ziv::test

#include "styling_fixture.h"

namespace ziv::test {

// Items without rules of their own share one compiled stylesheet. Swapping two fields of one of
// them restyles it from a previous stylesheet with the two fields' entries exchanged: the others
// keep theirs as it was, whether the swapped item holds the shared one as its current stylesheet
// (just compiled) or as its previous one (compiled again since).
TEST(SwapFields, AnItemsSwapLeavesTheCompiledStylesheetItSharesAlone)
{
    struct Case {
        const char* name;
        // Compiles p once more before the swap, which moves the shared stylesheet from its current
        // place to its previous one.
        bool compiledAgain;
        // Chooses between the command over a list of items and the one for two given fields.
        bool overManyItems;
    };
    const Case cases[] = {
        {"two selected fields", false, false},
        {"two selected fields, compiled again", true, false},
        {"the sheet over the items", false, true},
        {"the sheet over the items, compiled again", true, true},
    };
    for (const Case& c : cases) {
        StylingFixture f;
        f.child("root", "p");
        f.child("root", "q");
        f["p"]->setObjectDirectly(text("note p"), KeyValue, FieldComment);
        f.settle();
        ControllerItem* p = f["p"];
        ControllerItem* q = f["q"];
        // The case means something only while p and q hold the very same object, so pointers are
        // compared and not contents.
        ASSERT_EQ(p->stylesheetArrayCache().get(), q->stylesheetArrayCache().get()) << c.name;
        // A deep copy, since a reference to the shared stylesheet would change along with it and
        // the comparison at the end could not fail.
        const Value shared = Value(q->stylesheetArrayCache()).deepCopy();
        const Value textEntry = shared.toDictionary()->objectForKey(FieldText);
        const Value commentEntry = shared.toDictionary()->objectForKey(FieldComment);
        ASSERT_FALSE(textEntry.isNil() || commentEntry.isNil()) << c.name;
        // With equal entries an exchange would leave no trace to check.
        ASSERT_NE(textEntry, commentEntry) << c.name << ": the two fields must look different";
        if (c.compiledAgain) {
            p->updateStylesheetArrayCacheWithColumns(&f.document->columns());
            ASSERT_EQ(p->prevStylesheetArrayCache().get(), q->stylesheetArrayCache().get()) << c.name;
        }

        f.userEvent([&] {
            if (c.overManyItems)
                f.controller->swapFieldForField(FieldText, FieldComment, 0, {p}, false);
            else
                f.controller->swapFieldOfItemForFieldOfItem(FieldText, p, FieldComment, p);
        });
        EXPECT_EQ(valueOf(p, FieldText), "note p") << c.name;
        // Compared by value with the copy taken before the swap: q must not see p's exchanged
        // entries.
        EXPECT_EQ(Value(q->stylesheetArrayCache()), shared) << c.name;
        ASSERT_TRUE(p->prevStylesheetArrayCache()) << c.name;
        // The entries are crossed: the text field now has the comment's former entry, and the
        // comment has the text's.
        EXPECT_EQ(p->prevStylesheetArrayCache()->objectForKey(FieldText), commentEntry) << c.name;
        EXPECT_EQ(p->prevStylesheetArrayCache()->objectForKey(FieldComment), textEntry) << c.name;
    }
}

} // namespace ziv::test
