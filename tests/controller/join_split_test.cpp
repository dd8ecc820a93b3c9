// Joining and splitting items: the joined texts and pads, children, ids, clone groups and
// connections kept across a join, the caret of a join by the Delete key, the split texts and
// places, and the validators.
#include "undo_harness.h"

namespace ziv::test {

namespace {

QString fieldTextOrNoneOf(OutlineItem* item, const QString& field = FieldText)
{
    Ref<AttributedString> text = item->objectForKeyDirectly(KeyValue, field).as<AttributedString>();
    return text ? text->string() : QStringLiteral("<none>");
}

// Writes straight into this one item. Tests that need the same text throughout a clone group
// therefore set each member separately.
void setItemText(ControllerItem* item, const QString& text)
{
    item->setObjectDirectly(AttributedString::create(text)->mutableCopy(), KeyValue, FieldText);
}

// root: p (p1, p2), q (q1), r, s; p1 and s are clones; connections r -> q1 and r -> q.
void buildJoinSplitOutline(ControllerFixture& f)
{
    // Each item starts with its own name as its text, which is why joining p and q with a space
    // later gives "p q".
    f.child("root", "p");
    f.children("p", "p", 2);
    f.child("root", "q");
    f.child("q", "q1");
    f.child("root", "r");
    f.child("root", "s");
    // One registration ties the two items together, while the cloned state is set on each of them.
    f["p1"]->registerNewCloneToClones(f["s"]);
    f["p1"]->setClonedState(true);
    f["s"]->setClonedState(true);
    // The order of the two connections matters: the join test reads them by index, 0 for the one
    // into a child (q1) and 1 for the one into an item that gets joined (q).
    f.controller->connectionDescriptionArray()->addObject(
        Dictionary::create({{QStringLiteral("source"), Value(f.pointer("r"))},
            {QStringLiteral("destination"), Value(f.pointer("q1"))}}));
    f.controller->connectionDescriptionArray()->addObject(
        Dictionary::create({{QStringLiteral("source"), Value(f.pointer("r"))},
            {QStringLiteral("destination"), Value(f.pointer("q"))}}));
    f.relayout();
}

// The range is a location and a length: {3, 0} is a caret after the third character, {4, 1}
// selects the fifth. It is set after the edit has started, so that it applies to the text of the
// named item.
void editAt(ControllerFixture& f, const char* name, Range range)
{
    f.controller->changeActiveTextTo(f[name], FieldText);
    f.owner.editor.ranges = {range};
}

} // namespace

ZIV_UNDO_CASES(joinSplit)
{
    return {
        {"SplitToUpperSiblingOfAClone",
            [](ControllerFixture& f) {
                buildJoinSplitOutline(f);
                // Both clones get the same ten characters, so the caret at 3 parts "top" from "
                // bottom" in either of them.
                setItemText(f["p1"], QStringLiteral("top bottom"));
                setItemText(f["s"], QStringLiteral("top bottom"));
                editAt(f, "p1", {3, 0});
            },
            [](ControllerFixture& f) { f.controller->divideIntoUpper(); }},
        {"JoinInALockedDocumentByTheDeleteKey",
            [](ControllerFixture& f) {
                buildJoinSplitOutline(f);
                editAt(f, "s", {0, 0});
                // Locked last, so that the outline and the caret are set up while the document
                // still accepts changes.
                f.owner.locked = true;
            },
            [](ControllerFixture& f) { f.controller->combine(1); }},
        {"JoinItemsWithChildrenAndClones",
            [](ControllerFixture& f) {
                buildJoinSplitOutline(f);
                // Both items have children, and p1 among them is a clone of s, so the undo has to
                // restore two families and a clone group.
                selectWithUndo(f, {"p", "q"});
            },
            [](ControllerFixture& f) { f.controller->combine(3); }},
        {"JoinByTheDeleteKey",
            [](ControllerFixture& f) {
                buildJoinSplitOutline(f);
                // A caret at the very start of q, with nothing selected, is the position from
                // which the Delete key joins an item to the one before it.
                editAt(f, "q", {0, 0});
            },
            [](ControllerFixture& f) { f.controller->combine(2); }},
        {"SplitToLowerSibling",
            [](ControllerFixture& f) {
                buildJoinSplitOutline(f);
                setItemText(f["r"], QStringLiteral("hello world"));
                // r is the source of both connections, so this splits an item that others are
                // connected from.
                editAt(f, "r", {6, 0});
            },
            [](ControllerFixture& f) { f.controller->divideIntoLower(); }},
        {"SplitACloneToItsChildInAHoistedOutline",
            [](ControllerFixture& f) {
                buildJoinSplitOutline(f);
                // hoist() takes the item at the cursor, so p is made active first. The edit then
                // starts in p1, inside the hoisted branch.
                f.controller->changeActiveTextTo(f["p"]);
                f.controller->hoist();
                setItemText(f["p1"], QStringLiteral("left|right"));
                // The selection covers just the "|", which a split drops: "left" stays and "right"
                // moves.
                editAt(f, "p1", {4, 1});
            },
            [](ControllerFixture& f) { f.controller->divideIntoChild(); }},
        {"SplitToParentsSibling",
            [](ControllerFixture& f) {
                buildJoinSplitOutline(f);
                // The caret at 3 leaves "one" in q1 and sends " two" with its trailing line feed
                // to the new item beside q.
                setItemText(f["q1"], QStringLiteral("one two\n"));
                editAt(f, "q1", {3, 0});
            },
            [](ControllerFixture& f) { f.controller->divideIntoParent(); }},
    };
}

TEST(Join, TextsArePaddedAndEmptyTextsAddNothing)
{
    struct Case {
        std::vector<const char*> texts;
        int pad;
        const char* expected;
    };
    // The pad number picks what goes between the texts: 1 a line feed, 2 nothing, 3 and 7 a space.
    // In the first case the empty middle text adds neither itself nor a pad, so "x" and "y" are
    // parted by one line feed and not two.
    const Case cases[] = {
        {{"x", "", "y"}, 1, "x\ny"},
        {{"x", ""}, 3, "x "}, // the last text empty: the pad stays
        {{"x", "y"}, 2, "xy"},
        {{"x", "y", "z"}, 7, "x y z"},
    };
    for (const Case& c : cases) {
        ControllerFixture f;
        Ref<Array> selection = Array::create();
        for (size_t i = 0; i < c.texts.size(); ++i) {
            const std::string name = "i" + std::to_string(i);
            setItemText(f.child("root", name), QString::fromUtf8(c.texts[i]));
            selection->addObject(f.pointer(name, ColumnSerialNumber));
        }
        // The items are laid out before they are selected, since the join works on the selection.
        f.relayout();
        f.controller->setSelectedObjectsWithUndo(selection);
        f.userEvent([&] { f.controller->combine(c.pad); });
        // Two items are left, the top item and the joined one. The test stops here otherwise,
        // because the checks below read the first child of the root.
        ASSERT_EQ(f.document->outline().items().size(), 2u) << c.expected;
        EXPECT_EQ(fieldTextOrNoneOf(f.root->child()), c.expected);
        // The join leaves the cursor on the joined item and nothing selected, so no pointer to an
        // item that was joined away stays in the selection.
        EXPECT_EQ(f.controller->itemAtCursor(), f.root->child());
        EXPECT_TRUE(f.controller->selectedObjects()->isEmpty());
    }
}

// The children move under the joined item as they are: same ids, same clone groups, and the
// connections into them still hold; a connection to a joined item ends at the joined item.
TEST(Join, ChildrenKeepTheirIdsCloneGroupsAndConnections)
{
    ControllerFixture f;
    buildJoinSplitOutline(f);
    // Read before the join, in the order the children must have afterwards: those of p first, then
    // that of q.
    const std::uint64_t ids[]
        = {f["p1"]->uniqueIdValue(), f["p2"]->uniqueIdValue(), f["q1"]->uniqueIdValue()};
    selectWithUndo(f, {"p", "q"});
    f.userEvent([&] { f.controller->combine(3); });
    OutlineItem* joined = f.root->child();
    EXPECT_EQ(fieldTextOrNoneOf(joined), "p q");
    std::vector<std::uint64_t> childIds;
    for (OutlineItem* child = joined->child(); child; child = child->lower())
        childIds.push_back(child->uniqueIdValue());
    EXPECT_EQ(childIds, (std::vector<std::uint64_t>(std::begin(ids), std::end(ids))));
    EXPECT_EQ(joined->child(), f["p1"]) << "the same item, not a copy";
    EXPECT_TRUE(f["p1"]->isCloneOf(f["s"]));
    EXPECT_TRUE(f["s"]->isCloneOf(f["p1"]));
    const Ref<Array>& connections = f.controller->connectionDescriptionArray();
    ASSERT_EQ(connections->count(), 2);
    // q1 moved along with its id, so the connection into it needs no change.
    EXPECT_EQ(connections->objectAtIndex(0)
                  .toDictionary()
                  ->dictionaryForKey(QStringLiteral("destination"))
                  ->objectForKey(PointerID)
                  .toUInt64(),
        ids[2]);
    // q no longer exists as an item of its own, so its connection has to be redirected to the
    // joined item.
    EXPECT_EQ(connections->objectAtIndex(1)
                  .toDictionary()
                  ->dictionaryForKey(QStringLiteral("destination"))
                  ->objectForKey(PointerID)
                  .toUInt64(),
        joined->uniqueIdValue());

    // The joined items come back with their ids (as new objects), their children under them.
    const std::uint64_t pId = f["p"]->uniqueIdValue();
    const std::uint64_t qId = f["q"]->uniqueIdValue();
    f.userEvent([&] { f.owner.undo.undo(); });
    // The undo makes new objects for p and q, so they are looked up by the ids read before it and
    // not through the fixture's names.
    Outline& outline = f.document->outline();
    EXPECT_EQ(f["p1"]->parentStored(), outline.itemWithUniqueID(pId));
    EXPECT_EQ(f["q1"]->parentStored(), outline.itemWithUniqueID(qId));
    // The undo also has to turn the redirected connection back to q.
    EXPECT_EQ(connections->objectAtIndex(1)
                  .toDictionary()
                  ->dictionaryForKey(QStringLiteral("destination"))
                  ->objectForKey(PointerID)
                  .toUInt64(),
        qId);
}

TEST(Join, TheDeleteKeyJoinLeavesTheCaretBetweenTheTexts)
{
    ControllerFixture f;
    buildJoinSplitOutline(f);
    // Texts of three characters each, so the seam of "abcdef" is at 3, where the caret is
    // expected.
    setItemText(f["q"], QStringLiteral("abc"));
    setItemText(f["r"], QStringLiteral("def"));
    // r joins its upper sibling q, although the row directly above it is q1, the child of q.
    editAt(f, "r", {0, 0});
    f.userEvent([&] { f.controller->combine(2); });
    ControllerItem* joined = f.owner.editor.editingItem();
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(fieldTextOrNoneOf(joined), "abcdef");
    EXPECT_EQ(f.owner.editor.selectedRange(), (Range {3, 0}));
    // q1 is still the first child, now of the joined item.
    EXPECT_EQ(joined->child(), f["q1"]);
}

TEST(Join, AParentWithItsOwnChildJoinsNothing)
{
    ControllerFixture f;
    buildJoinSplitOutline(f);
    selectWithUndo(f, {"p", "p1"});
    EXPECT_FALSE(f.controller->canCombine());
    // Selecting left undo steps behind; they are cleared so that canUndo() speaks for the join
    // alone.
    f.owner.undo.removeAllActions();
    // Called although the validator said no: the command itself must refuse, leaving no undo step
    // and p1 where it was.
    f.userEvent([&] { f.controller->combine(1); });
    EXPECT_FALSE(f.owner.undo.canUndo());
    EXPECT_EQ(f["p1"]->parentStored(), f["p"]);
}

TEST(Split, TextsAndPlaces)
{
    struct Case {
        const char* name;
        // A pointer to the command, so that one loop can run all four ways of splitting.
        void (ControllerDocument::*command)();
        const char* text;
        Range selection;
        const char* kept;
        const char* moved;
        int where; // 1 lower sibling, 2 first child, 3 upper sibling, 4 after the parent
    };
    using C = ControllerDocument;
    // The original item keeps the text before the selection and the new item gets the text after
    // it, even when the new one goes above. Selected text is dropped: {3, 4} covers "lo w",
    // leaving "hel" and "orld". In the last case the caret stands behind the line feed, which is
    // dropped from the kept text, and the new item gets no text object.
    const Case cases[] = {
        {"caret after the sixth", &C::divideIntoLower, "hello world", {6, 0}, "hello ", "world", 1},
        {"fourth to seventh selected", &C::divideIntoLower, "hello world", {3, 4}, "hel", "orld", 1},
        {"to the upper sibling", &C::divideIntoUpper, "hello world", {6, 0}, "hello ", "world", 3},
        {"to a child", &C::divideIntoChild, "hello world", {5, 1}, "hello", "world", 2},
        {"to the parent's sibling", &C::divideIntoParent, "hello world", {6, 0}, "hello ", "world", 4},
        {"caret at the end, trailing line feed", &C::divideIntoLower, "line\n", {5, 0}, "line", "<none>", 1},
    };
    for (const Case& c : cases) {
        ControllerFixture f;
        buildJoinSplitOutline(f);
        setItemText(f["q1"], QString::fromUtf8(c.text));
        // The original item must keep its id, so that it is the new item that counts as added.
        const std::uint64_t id = f["q1"]->uniqueIdValue();
        editAt(f, "q1", c.selection);
        f.userEvent([&] { (f.controller.get()->*c.command)(); });
        ControllerItem* made = f.owner.editor.editingItem();
        // The edit has to move to a new item. Stopping here keeps a null pointer or the old item
        // out of the checks below.
        ASSERT_TRUE(made && made != f["q1"]) << c.name;
        EXPECT_EQ(fieldTextOrNoneOf(f["q1"]), c.kept) << c.name;
        EXPECT_EQ(fieldTextOrNoneOf(made), c.moved) << c.name;
        EXPECT_EQ(f["q1"]->uniqueIdValue(), id) << c.name;
        // The caret waits at the start of the moved text, wherever the new item was placed.
        EXPECT_EQ(f.owner.editor.selectedRange(), (Range {0, 0})) << c.name;
        // Case 4 looks below q, the parent, because the new item becomes the parent's sibling and
        // not that of q1.
        OutlineItem* expectedPlace = c.where == 1 ? f["q1"]->lower()
            : c.where == 2                        ? f["q1"]->child()
            : c.where == 3                        ? f["q1"]->upper()
                                                  : f["q"]->lower();
        EXPECT_EQ(expectedPlace, made) << c.name;
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_EQ(fieldTextOrNoneOf(f["q1"]), c.text) << c.name;
        // r follows q directly again, which shows in the parent case that the new item is gone.
        EXPECT_EQ(f["q"]->lower(), f["r"]) << c.name;
    }
}

TEST(Split, TheTextOfAClonePartsInEveryMember)
{
    ControllerFixture f;
    buildJoinSplitOutline(f);
    setItemText(f["p1"], QStringLiteral("left right"));
    setItemText(f["s"], QStringLiteral("left right"));
    // The space between the words is selected, so it ends up in neither part.
    editAt(f, "p1", {4, 1});
    f.userEvent([&] { f.controller->divideIntoLower(); });
    EXPECT_EQ(fieldTextOrNoneOf(f["p1"]), "left");
    // The edit was in p1 alone, yet s must lose its second half too, or the clones would no longer
    // have the same text.
    EXPECT_EQ(fieldTextOrNoneOf(f["s"]), "left");
    EXPECT_TRUE(f["p1"]->isCloneOf(f["s"]));
}

TEST(Split, Validators)
{
    ControllerFixture f;
    buildJoinSplitOutline(f);
    // q1 is at level 2, so there is room for a new item beside its parent q.
    editAt(f, "q1", {0, 0});
    EXPECT_TRUE(f.controller->canDivideIntoItem());
    EXPECT_TRUE(f.controller->canDivideIntoParent());
    // The parent of q is the top item, which can have no sibling.
    editAt(f, "q", {0, 0});
    EXPECT_FALSE(f.controller->canDivideIntoParent()) << "level 1";
    f.controller->changeActiveTextTo(f["q"], FieldComment);
    EXPECT_FALSE(f.controller->canDivideIntoChild()) << "the note";
    f.owner.undo.removeAllActions();
    // Run against the validator: with the comment field active the split must add nothing, so r
    // still follows q.
    f.controller->divideIntoLower();
    EXPECT_EQ(f["q"]->lower(), f["r"]);
    // Back in the text field before locking, so that the refusal to split comes from the lock and
    // not from the field.
    editAt(f, "q", {0, 0});
    f.owner.locked = true;
    EXPECT_FALSE(f.controller->canDivideIntoChild());
    EXPECT_FALSE(f.controller->canCombine());
}

} // namespace ziv::test
