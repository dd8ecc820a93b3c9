// Connections: the change engine with its undo, the comparison and validity of ends, text
// anchors, lanes, pruning after structure changes, the queries, swapping fields, relinking
// copied anchors, and the connection commands with their undo.
#include "controller/ConnectionSupport.h"
#include "controller/CopyRecords.h"
#include "controller/PasteboardDecoders.h"
#include "controller_fakes.h"
#include "platform/services/Pasteboard.h"
#include "platform/values/Archiver.h"
#include "toolbox/Files.h"
#include "toolbox/Utilities.h"

#include <gtest/gtest.h>

namespace ziv::test {

using namespace connection_keys;

namespace {

// root: a (a1, a2), b, c, d.
struct ConnectionFixture : ControllerFixture {
    // The order matters to the tests below: outlineOrder numbers the finished tree, giving a, a1,
    // a2, b, c, d, and both the lanes and the comparison of ends go by these serial numbers.
    ConnectionFixture()
    {
        child("root", "a");
        children("a", "a", 2);
        child("root", "b");
        child("root", "c");
        child("root", "d");
        relayout();
        outlineOrder();
    }
    void outlineOrder() { document->outline().reconstructSerializedItemsIDs(); }
    const Ref<Array>& connections() const { return controller->connectionDescriptionArray(); }
    // The index follows the order in which connections were added. A test that wants to turn the
    // result into a new request takes a mutable copy first, so that the stored connection stays as
    // it is.
    Ref<Dictionary> connection(qsizetype i) const { return connections()->objectAtIndex(i).toDictionary(); }
    // A request with a direction between two ends.
    static Ref<Dictionary> request(
        const Ref<Dictionary>& source, const Ref<Dictionary>& destination, int direction = 0)
    {
        // The ends are copied, so what is written into the request later does not reach the
        // caller's pointers. Direction is put in even when it is 0, because a request that lacks
        // the key asks for a removal.
        return Dictionary::create({{Source, Value(source->mutableCopy())},
            {Destination, Value(destination->mutableCopy())}, {Direction, direction}});
    }
    void add(const Ref<Dictionary>& source, const Ref<Dictionary>& destination, int direction = 0)
    {
        // One user event for each call makes each added connection an undo step of its own, which
        // the tests count on when they undo one at a time.
        userEvent([&] {
            controller->changeConnectionDescriptionWithObjects(
                Array::create({Value(request(source, destination, direction))}));
        });
    }
    // The end carries the range but no text id; the id appears in the stored connection once the
    // range has been anchored. A length of 0 makes the end a caret.
    Ref<Dictionary> textEnd(const std::string& name, Range range) const
    {
        Ref<Dictionary> end = pointer(name, FieldText);
        end->setObject(Value::range(range), SelectedRange);
        return end;
    }
    void setText(const std::string& name, const QString& text)
    {
        // Stored as a mutable copy because tests add attributes to this text and delete characters
        // from it in place.
        byName.at(name)->setObjectDirectly(
            AttributedString::create(text)->mutableCopy(), KeyValue, FieldText);
    }
    Ref<AttributedString> text(const std::string& name) const
    {
        // This is the text the item holds, not a copy: an edit through the result changes the item
        // at once, without undo.
        return byName.at(name)->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    }
    // Counts stretches of text with an anchor, not connections. In "hello world" an anchor on {6,
    // 5} gives 1, and a second id on {0, 5} makes it 2, since the space between them has none.
    int anchorRuns(const std::string& name) const
    {
        int runs = 0;
        Ref<AttributedString> string = text(name);
        string->enumerateAttribute(
            TextConnectionAttributeName, {0, string->length()}, [&](const Value& value, Range, bool*) {
                // The enumeration also reports the stretches without the attribute, with a nil
                // value, and these must not count.
                if (!value.isNil())
                    ++runs;
            });
        return runs;
    }
    // Cursor and selection are steps of their own, apart from the commands that follow.
    void cursorAt(const std::string& name, const QString& field = QString())
    {
        userEvent([&] {
            controller->setCursoredItemPointer(pointer(name), false);
            controller->setCursoredField(field);
        });
    }
    void select(std::initializer_list<const char*> names)
    {
        Ref<Array> selection = Array::create();
        for (const char* name : names)
            selection->addObject(pointer(name, ColumnSerialNumber));
        userEvent([&] { controller->setSelectedObjectsWithUndo(selection); });
    }
    // The connections without their ids, in a stable order, as text.
    QStringList summary() const
    {
        QStringList lines;
        for (const Value& each : *connections()) {
            // The id is taken out of a copy; removing it from the stored dictionary would cut the
            // connection off from its undo steps.
            Ref<Dictionary> copy = each.toDictionary()->mutableCopy();
            copy->removeObjectForKey(UniqueId);
            lines.append(Value(copy).description());
        }
        lines.sort();
        return lines;
    }
    // One number for each connection, in the order of the connections array, so position i here
    // belongs to connection(i).
    QList<int> lanes() const
    {
        QList<int> numbers;
        for (const Value& lane : *controller->connectionSerialArray())
            numbers.append(int(lane.toInt64()));
        return numbers;
    }
};

} // namespace

// --- The change engine ---

TEST(ConnectionEngine, UndoingARemovalDoesNotOrphanEarlierSteps)
{
    // Three steps are built up, an addition with direction 1, a replacement with direction 3 and a
    // removal, then unwound and replayed. The id taken after the first step must hold through all
    // of them, as it is how a step finds its connection.
    ConnectionFixture f;
    f.add(f.pointer("a"), f.pointer("b"), 1);
    ASSERT_EQ(f.connections()->count(), 1);
    const Value id = f.connection(0)->objectForKey(UniqueId);
    EXPECT_FALSE(id.isNil());
    EXPECT_EQ(f.lanes(), QList<int>({0}));

    // A request with the stored ends and id replaces; a request without direction removes.
    Ref<Dictionary> replacement = f.connection(0)->mutableCopy();
    replacement->setObject(3, Direction);
    replacement->setObject(AttributedString::create(QStringLiteral("why")), Description);
    f.userEvent(
        [&] { f.controller->changeConnectionDescriptionWithObjects(Array::create({Value(replacement)})); });
    ASSERT_EQ(f.connections()->count(), 1);
    EXPECT_EQ(f.connection(0)->integerForKey(Direction), 3);
    EXPECT_EQ(f.connection(0)->objectForKey(UniqueId), id);

    Ref<Dictionary> removal = f.connection(0)->mutableCopy();
    // It is the missing key that asks for removal, not a value of 0. The ends and the id stay in
    // the request, since they pick out the connection to remove.
    removal->removeObjectForKey(Direction);
    removal->removeObjectForKey(Description);
    f.userEvent(
        [&] { f.controller->changeConnectionDescriptionWithObjects(Array::create({Value(removal)})); });
    EXPECT_EQ(f.connections()->count(), 0);
    // The lanes array must shrink and grow with the connections, as the two are read by the same
    // index.
    EXPECT_TRUE(f.controller->connectionSerialArray()->isEmpty());

    f.owner.undo.undo(); // the removal
    ASSERT_EQ(f.connections()->count(), 1);
    EXPECT_EQ(f.connection(0)->integerForKey(Direction), 3);
    f.owner.undo.undo(); // the replacement
    ASSERT_EQ(f.connections()->count(), 1);
    EXPECT_EQ(f.connection(0)->integerForKey(Direction), 1);
    // The replacement brought the description, so going back to the first state must take the key
    // away again and not just restore the direction.
    EXPECT_FALSE(f.connection(0)->containsKey(Description));
    f.owner.undo.undo(); // the addition
    EXPECT_EQ(f.connections()->count(), 0);
    f.owner.undo.redo();
    ASSERT_EQ(f.connections()->count(), 1);
    // Undoing the removal, the replacement and the addition leaves nothing behind: a connection
    // put back keeps its id, so that the older steps still find it.
    EXPECT_EQ(f.connection(0)->objectForKey(UniqueId), id);
    // The redo before this brought back the addition, so these replay the replacement and the
    // removal; the third finds nothing left to redo and must change nothing.
    f.owner.undo.redo();
    f.owner.undo.redo();
    f.owner.undo.redo();
    EXPECT_EQ(f.connections()->count(), 0);
    f.owner.undo.undo();
    ASSERT_EQ(f.connections()->count(), 1);
    EXPECT_EQ(f.controller->connectionSerialArray()->count(), 1);
}

// A stored connection is matched by its id together with its ends. That is what lets several
// connections run between the same two items, and it means a request built from the ends alone
// adds or does nothing but cannot replace or remove.
TEST(ConnectionEngine, RequestsWithoutIdOrEndsNeverMatch)
{
    ConnectionFixture f;
    f.add(f.pointer("a"), f.pointer("b"));
    // Identical ends, no id: a second connection.
    f.add(f.pointer("a"), f.pointer("b"));
    EXPECT_EQ(f.connections()->count(), 2);
    // A removal without id removes nothing; a request without destination is skipped.
    Ref<Dictionary> removal
        = Dictionary::create({{Source, Value(f.pointer("a"))}, {Destination, Value(f.pointer("b"))}});
    Ref<Dictionary> noEnd = Dictionary::create({{Source, Value(f.pointer("a"))}, {Direction, 1}});
    // Both requests go in one array, so passing over one must not disturb the handling of the
    // other.
    f.userEvent([&] {
        f.controller->changeConnectionDescriptionWithObjects(Array::create({Value(removal), Value(noEnd)}));
    });
    EXPECT_EQ(f.connections()->count(), 2);
}

TEST(ConnectionEngine, TextAnchorsGoWithRemovalButStayThroughUndo)
{
    // The range {6, 5} covers "world". Two ways of losing the connection are set against each
    // other: undoing its addition, which leaves the anchor in the text, and a removal by command,
    // which takes it out.
    ConnectionFixture f;
    f.setText("a1", QStringLiteral("hello world"));
    f.add(f.textEnd("a1", {6, 5}), f.pointer("b"), 1);
    ASSERT_EQ(f.connections()->count(), 1);
    const Ref<Dictionary> source = f.connection(0)->dictionaryForKey(Source);
    ASSERT_TRUE(source->containsKey(PointerTextID));
    // The id in the stored end is looked up in the text itself and must mark exactly the range
    // asked for; the end and the text's attribute are two halves of one anchor.
    EXPECT_EQ(maxRangeForTextIdOfAttribute(
                  f["a1"], FieldText, source->objectForKey(PointerTextID), TextConnectionAttributeName),
        (Range {6, 5}));
    EXPECT_TRUE(f.controller->isConnectionValid(source));

    // Undoing the addition leaves the anchor; redo connects it again.
    f.owner.undo.undo();
    EXPECT_EQ(f.connections()->count(), 0);
    // The leftover run is needed: redo puts back a connection whose end names this id, and without
    // the run that end would not be valid.
    EXPECT_EQ(f.anchorRuns("a1"), 1);
    f.owner.undo.redo();
    ASSERT_EQ(f.connections()->count(), 1);
    EXPECT_TRUE(f.controller->isConnectionValid(f.connection(0)->dictionaryForKey(Source)));

    // A removal outside undo takes the anchor away.
    f.userEvent([&] { f.controller->disconnectAllToSelectedObjects(); }); // nothing at the cursor: nothing
    EXPECT_EQ(f.connections()->count(), 1);
    // The command works from the cursor and the selection, and the cursor is put on the
    // destination here. The anchor sits in the source's text, so the removal has to clean up at
    // the far end as well.
    f.cursorAt("b");
    f.userEvent([&] { f.controller->disconnectAllToSelectedObjects(); });
    EXPECT_EQ(f.connections()->count(), 0);
    EXPECT_EQ(f.anchorRuns("a1"), 0);
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Disconnect All"));
}

// Removing a text-anchored connection took its anchor runs without undo: undo brought back a
// connection with no anchor, judged invalid, hidden and pruned.
TEST(ConnectionAnchors, UndoingDisconnectAllOrADeletionPutsTheAnchorsBack)
{
    // Both routes remove the connection while a1, which holds the anchor, stays in the outline, so
    // its text has to be repaired by the undo and cannot come back along with a restored item.
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "deleting the other end" : "Disconnect All");
        ConnectionFixture f;
        f.setText("a1", QStringLiteral("hello world"));
        f.add(f.textEnd("a1", {6, 5}), f.pointer("b"), 1);
        ASSERT_EQ(f.connections()->count(), 1);
        const Value textId = f.connection(0)->dictionaryForKey(Source)->objectForKey(PointerTextID);
        ASSERT_EQ(f.anchorRuns("a1"), 1);
        // With the addition off the stack, the anchor can return only through the undo of the
        // removal itself.
        f.owner.undo.removeAllActions();
        if (deleting) {
            f.select({"b"});
            f.userEvent([&] { f.controller->deleteItem(); });
        } else {
            f.cursorAt("b");
            f.userEvent([&] { f.controller->disconnectAllToSelectedObjects(); });
        }
        ASSERT_EQ(f.connections()->count(), 0);
        EXPECT_EQ(f.anchorRuns("a1"), 0);
        // The second round undoes a removal made by redo. It fails if the runs were recorded just
        // the first time, so redo has to register them again.
        for (int round = 0; round < 2; ++round) {
            f.owner.undo.undo();
            ASSERT_EQ(f.connections()->count(), 1) << round;
            const Ref<Dictionary> source = f.connection(0)->dictionaryForKey(Source);
            EXPECT_EQ(source->objectForKey(PointerTextID), textId);
            EXPECT_FALSE(source->containsKey(QStringLiteral("anchor runs"))) << "the record's runs are not stored";
            EXPECT_EQ(maxRangeForTextIdOfAttribute(f["a1"], FieldText, textId, TextConnectionAttributeName), (Range {6, 5}));
            EXPECT_TRUE(f.controller->isConnectionValid(source));
            EXPECT_TRUE(f.controller->isConnectionValid(f.connection(0)->dictionaryForKey(Destination)));
            // A pass of pruning keeps it.
            f.userEvent([&] { f.controller->removeInvalidConnections(); });
            EXPECT_EQ(f.connections()->count(), 1);
            // This works because the pruning pass above registered nothing: a new undo step would
            // have emptied the redo stack.
            f.owner.undo.redo();
            EXPECT_EQ(f.connections()->count(), 0);
        }
    }
}

// --- Ends ---

TEST(ConnectionEnds, SameEndAndValidity)
{
    ConnectionFixture f;
    f.setText("a1", QStringLiteral("0123456789"));
    f.add(f.textEnd("a1", {2, 3}), f.pointer("b"));
    // The stored end has both the range and the text id, unlike those textEnd makes, so the table
    // can set a real anchor against plain ranges.
    const Ref<Dictionary> anchored = f.connection(0)->dictionaryForKey(Source);
    const Ref<Dictionary> field = f.pointer("a1", FieldText);
    // Two ranges of one field are the same end when they share a character. {0, 3} covers 0 to 2
    // and {2, 4} covers 2 to 5, so they meet at 2; {0, 2} stops before 2, where {2, 2} starts. Two
    // carets cover no character and so differ even at one position.
    struct Case {
        const char* name;
        Ref<Dictionary> a, b;
        bool same;
    } cases[] = {
        {"whole field and a run of it", field, anchored, true},
        {"overlapping ranges", f.textEnd("a1", {0, 3}), f.textEnd("a1", {2, 4}), true},
        {"touching ranges", f.textEnd("a1", {0, 2}), f.textEnd("a1", {2, 2}), false},
        {"two carets at one place", f.textEnd("a1", {4, 0}), f.textEnd("a1", {4, 0}), false},
        {"another field", f.pointer("a1", FieldComment), field, false},
        {"missing field is the item", f.pointer("a1"), f.pointer("a1", FieldItem), true},
        {"another item", f.pointer("a1"), f.pointer("a2"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.controller->isSameItemPointer(c.a, c.b), c.same) << c.name;

    EXPECT_TRUE(f.controller->isConnectionValid(f.pointer("a1")));
    // A field the item never stored is valid while a column shows it.
    EXPECT_TRUE(f.controller->isConnectionValid(f.pointer("a1", QStringLiteral("_column_note"))));
    // Neither stored by the item nor shown by a column, so nothing vouches for the field.
    EXPECT_FALSE(f.controller->isConnectionValid(f.pointer("a1", QStringLiteral("no such column"))));
    // A caret anchors nothing and stands for its field.
    EXPECT_TRUE(f.controller->isConnectionValid(f.textEnd("a1", {4, 0})));
    // A selected range on unanchored text, or past the text, is not valid.
    EXPECT_FALSE(f.controller->isConnectionValid(f.textEnd("a1", {7, 2})));
    // The text has ten characters, so a range starting at 40 must be turned down without reading
    // beyond the end.
    EXPECT_FALSE(f.controller->isConnectionValid(f.textEnd("a1", {40, 2})));
    // The anchor's run gone: the end is gone.
    removeTextIdForAttribute(
        f["a1"], FieldText, anchored->objectForKey(PointerTextID), TextConnectionAttributeName);
    // The pointer is unchanged and still holds its id. Validity is judged by the text as it is
    // now, not by what the end says.
    EXPECT_FALSE(f.controller->isConnectionValid(anchored));
}

TEST(ConnectionEnds, CompareOrdersUnresolvedFirstThenBySerialNumber)
{
    ConnectionFixture f;
    Outline& outline = f.document->outline();
    // No item has this id, so the pointer cannot be resolved to a serial number.
    const Ref<Dictionary> gone = Dictionary::create({{PointerID, Value::unsignedInteger(12345)}});
    // Two unresolved ends compare equal, and one against a resolved end gives -1. An ordering used
    // for sorting needs such fixed answers even where there is no item to ask.
    EXPECT_EQ(compareSerialNumberWithLinkPointer(gone, gone->mutableCopy(), outline, QString()), 0);
    EXPECT_EQ(compareSerialNumberWithLinkPointer(gone, f.pointer("a"), outline, QString()), -1);
    EXPECT_EQ(compareSerialNumberWithLinkPointer(f.pointer("a"), f.pointer("b"), outline, QString()), -1);
    EXPECT_EQ(compareSerialNumberWithLinkPointer(f.pointer("b"), f.pointer("a"), outline, QString()), 1);
    EXPECT_EQ(
        compareSerialNumberWithLinkPointer(f.pointer("a"), f.pointer("a", FieldItem), outline, QString()), 0);
    Ref<Dictionary> withText = f.pointer("a", FieldText);
    // With item and field the same, the text id decides, and an end without one comes first. The
    // id 7 marks nothing in the text of a; the comparison does not need it to.
    withText->setObject(7, PointerTextID);
    EXPECT_EQ(
        compareSerialNumberWithLinkPointer(f.pointer("a", FieldText), withText, outline, QString()), -1);
}

// --- Lanes ---

TEST(ConnectionLanes, NestedSpansCountersAndSingleItems)
{
    // A lane depends on the connections added later. In the nested case the first two spans each
    // meet a later one and draw 1 and 2 from a counter; the last has nothing after it and gets 0.
    // Spans need not overlap to meet, as the second case shows. In the last case the later span
    // ends at the single item, so no number is drawn and both stay at 0.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> spans;
        QList<int> lanes;
    } cases[] = {
        {"nested", {{"a", "d"}, {"a1", "c"}, {"a2", "b"}}, {1, 2, 0}},
        {"wholly before a later one", {{"a", "a1"}, {"b", "c"}}, {1, 0}},
        {"one item, strictly inside a later span", {{"b", "b"}, {"a", "c"}}, {1, 0}},
        {"one item, later span starts after it", {{"a", "a"}, {"b", "c"}}, {1, 0}},
        {"one item twice", {{"b", "b"}, {"b", "b"}}, {1, 0}},
        {"one item, later span ends at it", {{"b", "b"}, {"a", "b"}}, {0, 0}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, because connections left over from the case before would
        // count in the lanes.
        ConnectionFixture f;
        for (const auto& [from, to] : c.spans)
            f.add(f.pointer(from), f.pointer(to));
        EXPECT_EQ(f.lanes(), c.lanes) << c.name;
    }
}

TEST(ConnectionLanes, CounterWrapsAfterTen)
{
    ConnectionFixture f;
    // The counter runs to 10 and then goes on with 0, giving eleven different lanes. The eleventh
    // connection therefore gets 0 although it does conflict, the twelfth gets 1 again, and the 0
    // of the thirteenth means no conflict.
    for (int i = 0; i < 13; ++i)
        f.add(f.pointer("a"), f.pointer("d"));
    // Each conflicts with the next identical span; the last has none after it.
    EXPECT_EQ(f.lanes(), QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1, 0}));
}

// --- Pruning and queries ---

TEST(ConnectionPruning, DeletingAnEndRemovesItsConnectionsUndoably)
{
    // The two connections share no item and differ in direction, so the direction of the survivor
    // tells which one was pruned.
    ConnectionFixture f;
    f.add(f.pointer("b"), f.pointer("c"), 1);
    f.add(f.pointer("a"), f.pointer("d"), 2);
    f.select({"c"});
    f.userEvent([&] { f.controller->deleteItem(); });
    ASSERT_EQ(f.connections()->count(), 1);
    EXPECT_EQ(f.connection(0)->integerForKey(Direction), 2);
    // A single undo brings back the item and its connection together: the pruning belongs to the
    // step of the deletion.
    f.owner.undo.undo();
    EXPECT_EQ(f.connections()->count(), 2);
    EXPECT_EQ(f.controller->connectionSerialArray()->count(), 2);
    f.owner.undo.redo();
    EXPECT_EQ(f.connections()->count(), 1);
}

TEST(ConnectionPruning, AnEndInAClosedDocumentIsKept)
{
    ConnectionFixture f;
    // Both foreign ends have ids no item here has. This one also names a file, so it points into
    // another document and cannot be judged from this one; the other has no file and must be an
    // item here.
    Ref<Dictionary> elsewhere = Dictionary::create({{PointerID, Value::unsignedInteger(999)}});
    elsewhere->setObject(
        resourceLocationDictionaryWithPathAndBasePath(QStringLiteral("/nowhere/other.ziv2"), QString()),
        PointerFileInfo);
    f.add(f.pointer("a"), elsewhere);
    f.add(f.pointer("a"), Dictionary::create({{PointerID, Value::unsignedInteger(998)}}));
    // The engine stores ends it cannot resolve. Checking them is left to the pruning pass below.
    ASSERT_EQ(f.connections()->count(), 2);
    f.controller->removeInvalidConnections();
    ASSERT_EQ(f.connections()->count(), 1);
    EXPECT_TRUE(f.connection(0)->dictionaryForKey(Destination)->containsKey(PointerFileInfo));
    EXPECT_EQ(f.controller->validConnectionDescriptionArray()->count(), 1);
}

TEST(ConnectionQueries, TypesDestinationsAndConnectionsOfAnEnd)
{
    ConnectionFixture f;
    f.setText("a1", QStringLiteral("0123456789"));
    f.add(f.textEnd("a1", {0, 4}), f.pointer("b"));
    // The connection starts from a run of the text, and that does not count for the field as a
    // whole, so the answer is 0 despite the connection.
    EXPECT_EQ(f.controller->connectionTypeForItem(f["a1"], FieldText), 0);
    f.add(f.pointer("c", FieldText), f.pointer("b"));
    f.add(f.pointer("a2"), f.pointer("c", FieldText));
    // The type adds up the roles of an end: 1 as a source, 2 as a destination. The text of c leads
    // to b and is reached from a2, which makes 3; b is reached twice and still gives 2.
    EXPECT_EQ(f.controller->connectionTypeForItem(f["c"], FieldText), 3);
    EXPECT_EQ(f.controller->connectionTypeForItem(f["b"], QString()), 2);
    EXPECT_EQ(f.controller->connectionTypeForItem(f["a2"], QString()), 1);

    const Ref<Array> others = f.controller->destinationsToConnectionForObject(f.pointer("b"));
    // The result holds the opposite ends in the order of the connections: b is the destination of
    // the first two, so their sources come back.
    ASSERT_EQ(others->count(), 2);
    EXPECT_EQ(f.controller->itemWithPointer(others->objectAtIndex(0).toDictionary()), f["a1"]);
    EXPECT_EQ(f.controller->itemWithPointer(others->objectAtIndex(1).toDictionary()), f["c"]);
    // Copies: changing them changes nothing stored.
    Ref<Array> ofC = f.controller->connectionsForObject(f.pointer("c", FieldText));
    ASSERT_EQ(ofC->count(), 2);
    ofC->objectAtIndex(0).toDictionary()->setObject(3, Direction);
    // The first of c's connections is number 1 in the stored array, where the direction must still
    // be 0 after the copy was set to 3.
    EXPECT_EQ(f.connection(1)->integerForKey(Direction), 0);
    f.cursorAt("b");
    // The cursor item is the destination of both connections; being at either end is enough.
    EXPECT_EQ(f.controller->connectionsForObjectAtCursorForLinks()->count(), 2);
}

TEST(ConnectionPruning, RemovingABrokenLinkKeepsTheLanesInStep)
{
    ConnectionFixture f;
    f.add(f.pointer("a"), f.pointer("d"));
    f.add(f.pointer("b"), f.pointer("c"));
    // The end is taken from the second connection, so the array loses its last entry and the lanes
    // must lose the matching one.
    const Ref<Dictionary> end = f.connection(1)->dictionaryForKey(Destination);
    f.userEvent([&] { f.controller->removeLinkWithPointer(end); });
    ASSERT_EQ(f.connections()->count(), 1);
    EXPECT_EQ(f.controller->connectionSerialArray()->count(), 1);
    f.owner.undo.undo();
    EXPECT_EQ(f.connections()->count(), 2);
    // The lanes are worked out again after the undo: the span from a to d meets the later one from
    // b to c and gets 1, and the last gets 0.
    EXPECT_EQ(f.lanes(), QList<int>({1, 0}));
}

TEST(ConnectionQueries, PopupWithOneEndGoesThereWithoutAMenu)
{
    ConnectionFixture f;
    f.add(f.pointer("a"), f.pointer("c"));
    f.controller->popupMenuForConnections(
        f.controller->destinationsToConnectionForObject(f.pointer("a")), {});
    // With one end to choose from, the call itself moves the cursor, so the test needs no answer
    // from a menu.
    EXPECT_EQ(f.controller->itemAtCursor(), f["c"]);
    const Ref<Array> history = f.controller->objectAccessHistory();
    ASSERT_TRUE(history);
    // The jump is recorded as the newest entry of the access history.
    EXPECT_EQ(f.controller->itemWithPointer(history->lastObject().toDictionary()), f["c"]);
}

// --- Upkeep ---

TEST(ConnectionUpkeep, SwappingFieldsMovesTextEndsOnly)
{
    // Three kinds of end on one item: a run of its text, the whole text field, and the item
    // itself. An anchored run moves with the characters it marks, while the other two name a place
    // and stay with it.
    ConnectionFixture f;
    f.setText("b", QStringLiteral("some text"));
    f.add(f.textEnd("b", {0, 4}), f.pointer("a"));
    f.add(f.pointer("b", FieldText), f.pointer("c"));
    f.add(f.pointer("b"), f.pointer("d"));
    f.userEvent([&] { f.controller->swapFieldForField(FieldText, FieldComment, 0, {f["b"]}, false); });
    auto sourceField
        = [&](qsizetype i) { return f.connection(i)->dictionaryForKey(Source)->stringForKey(PointerField); };
    EXPECT_EQ(sourceField(0), FieldComment);
    EXPECT_EQ(sourceField(1), FieldText);
    // The item's own end has no field, and reading the missing key gives an empty string.
    EXPECT_EQ(sourceField(2), QString());
    // Valid under the new field name, which shows that the anchor's run really went into the
    // comment along with the text.
    EXPECT_TRUE(f.controller->isConnectionValid(f.connection(0)->dictionaryForKey(Source)));
    f.owner.undo.undo();
    EXPECT_EQ(sourceField(0), FieldText);
    f.owner.undo.redo();
    EXPECT_EQ(sourceField(0), FieldComment);
}

TEST(ConnectionUpkeep, PastingAnchoredTextAddsAConnectionFromTheCopy)
{
    ConnectionFixture f;
    f.setText("a1", QStringLiteral("hello world"));
    f.add(f.textEnd("a1", {0, 5}), f.pointer("d"), 1);
    ASSERT_EQ(f.connections()->count(), 1);
    // Through the pasteboard's bytes and its strict reader, as a copy and paste goes.
    const Ref<Array> records = decodeDocumentFormatPasteboardData(
        archivedDataWithRootObject(ControllerDocument::copyRecordsForItems({f["a1"]})));
    // Stops here if the reader turned the data down; pasting needs the decoded records.
    ASSERT_TRUE(records);
    std::vector<ControllerItem*> pasted;
    f.userEvent([&] { pasted = f.controller->pasteItemsFromArray(records, f["c"], 1); });
    ASSERT_EQ(pasted.size(), 1u);
    ASSERT_EQ(f.connections()->count(), 2);
    // The connection added by the paste comes after the original one. Its source is the pasted
    // copy, while its destination is the same d, which was not copied.
    EXPECT_EQ(f.controller->itemWithPointer(f.connection(1)->dictionaryForKey(Source)), pasted.front());
    EXPECT_EQ(f.controller->itemWithPointer(f.connection(1)->dictionaryForKey(Destination)), f["d"]);
    EXPECT_TRUE(f.controller->isConnectionValid(f.connection(1)->dictionaryForKey(Source)));
    f.owner.undo.undo();
    // The new connection is part of the paste's own undo step, so it goes together with the pasted
    // item.
    EXPECT_EQ(f.connections()->count(), 1);
}

TEST(ConnectionUpkeep, PastedAnchorsOfNoConnectionAreDropped)
{
    ConnectionFixture f;
    f.setText("a1", QStringLiteral("hello world"));
    // The id is written straight into the text, going around the change engine, so no connection
    // knows it.
    f.text("a1")->addAttribute(TextConnectionAttributeName, Value::unsignedInteger(77), {0, 5});
    const Ref<Array> records = ControllerDocument::copyRecordsForItems({f["a1"]});
    std::vector<ControllerItem*> pasted;
    f.userEvent([&] { pasted = f.controller->pasteItemsFromArray(records, f["c"], 1); });
    ASSERT_EQ(pasted.size(), 1u);
    Ref<AttributedString> copy
        = pasted.front()->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    EXPECT_TRUE(copy->attributeAtIndex(TextConnectionAttributeName, 0).isNil());
    // The stray id must not be taken for a copied connection either: the paste drops the mark and
    // adds nothing.
    EXPECT_TRUE(f.connections()->isEmpty());
}

// Opening a document drops the anchors of no connection from every text field of each item and
// keeps the connected ones, whether the item holds its fields as read from a package or as
// dictionaries.
TEST(ConnectionUpkeep, AnchorsOfNoConnectionAreDroppedFromEveryField)
{
    for (const bool asDictionaries : {false, true}) {
        SCOPED_TRACE(asDictionaries ? "item dictionaries" : "flat fields");
        ConnectionFixture f;
        f.setText("a1", QStringLiteral("hello world"));
        f.add(f.textEnd("a1", {6, 5}), f.pointer("b"), 1);
        ASSERT_EQ(f.connections()->count(), 1);
        // The text now holds a connected run on "world" and a stray one on "hello", and the
        // comment below gets a stray one of its own. The clearing has to go by id, field by field,
        // and cannot just strip the attribute.
        f.text("a1")->addAttribute(TextConnectionAttributeName, Value::unsignedInteger(77), {0, 5});
        Ref<AttributedString> note = AttributedString::create(QStringLiteral("a note"))->mutableCopy();
        note->addAttribute(TextConnectionAttributeName, Value::unsignedInteger(78), {0, 1});
        f["a1"]->setObjectDirectly(note, KeyValue, FieldComment);
        // The call is made for its effect on how the item holds its fields; the result is not
        // needed.
        if (asDictionaries)
            (void)f["a1"]->itemRawDictionary();
        ASSERT_EQ(f.anchorRuns("a1"), 2);

        // The return value says whether the item was changed.
        EXPECT_TRUE(f.controller->removeInvalidConnectionsFromTextsOfItem(f["a1"]));
        EXPECT_EQ(f.anchorRuns("a1"), 1);
        // Position 6 is the "w" of "world", inside the run that belongs to the connection.
        EXPECT_FALSE(f.text("a1")->attributeAtIndex(TextConnectionAttributeName, 6).isNil());
        const Ref<AttributedString> cleared
            = f["a1"]->objectForKeyDirectly(KeyValue, FieldComment).as<AttributedString>();
        EXPECT_TRUE(cleared->attributeAtIndex(TextConnectionAttributeName, 0).isNil());
        EXPECT_EQ(f.connections()->count(), 1);
        // Nothing left to drop: the item is not changed again.
        EXPECT_FALSE(f.controller->removeInvalidConnectionsFromTextsOfItem(f["a1"]));
        EXPECT_FALSE(f.controller->removeInvalidConnectionsFromTextsOfItem(f["c"]));
    }
}

TEST(ConnectionUpkeep, EditingAwayAnAnchorDisconnects)
{
    ConnectionFixture f;
    f.setText("a1", QStringLiteral("hello world"));
    f.add(f.textEnd("a1", {6, 5}), f.pointer("b"));
    f.controller->changeActiveTextTo(f["a1"], FieldText, true);
    ASSERT_EQ(f.owner.editor.editingItem(), f["a1"]);
    f.userEvent([&] {
        // The three calls follow an editor's order. The controller hears of the range while the
        // characters and their anchor are still there, then the text changes, and the last call
        // lets it act on what has gone.
        f.controller->textShouldChangeInRange({6, 5});
        f.text("a1")->deleteCharactersInRange({6, 5});
        f.controller->textDidChange();
    });
    EXPECT_TRUE(f.connections()->isEmpty());
    // An edit elsewhere keeps a connection.
    f.add(f.textEnd("a1", {0, 5}), f.pointer("b"));
    f.controller->changeActiveTextTo(f["a1"], FieldText, true);
    f.userEvent([&] {
        // Position 5 is the space directly after the anchor on 0 to 4, the closest edit that
        // touches none of its characters.
        f.controller->textShouldChangeInRange({5, 1});
        f.text("a1")->deleteCharactersInRange({5, 1});
        f.controller->textDidChange();
    });
    EXPECT_EQ(f.connections()->count(), 1);
}

// --- Commands ---

TEST(ConnectionCommands, DirectionIsClampedAndSelfConnectionAllowed)
{
    // Directions are held to 0 to 3: 7 is stored as 3, -2 as 0, and 2 stays.
    for (const auto& [given, stored] : std::vector<std::pair<int, int>> {{7, 3}, {-2, 0}, {2, 2}}) {
        ConnectionFixture f;
        f.cursorAt("a");
        // The cursor item is part of the selection, so the first of the two connections runs from
        // a to itself.
        f.select({"a", "b"});
        f.userEvent([&] { f.controller->connectSelectedObjects(given); });
        ASSERT_EQ(f.connections()->count(), 2);
        EXPECT_EQ(f.connection(0)->integerForKey(Direction), stored);
        EXPECT_EQ(f.controller->itemWithPointer(f.connection(0)->dictionaryForKey(Destination)), f["a"]);
        EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Connect"));
        f.owner.undo.undo();
        EXPECT_TRUE(f.connections()->isEmpty());
    }
}

// Every edited range is paired with every selected item: two ranges and two items give four
// connections.
TEST(ConnectionCommands, EditedRangesGiveOneSourceEach)
{
    ConnectionFixture f;
    f.setText("a1", QStringLiteral("one two three"));
    f.cursorAt("a1", FieldText);
    f.select({"b", "c"});
    f.controller->changeActiveTextTo(f["a1"], FieldText, true);
    // The first range covers "one", and the second is a caret before "three".
    f.owner.editor.ranges = {{0, 3}, {8, 0}};
    f.userEvent([&] { f.controller->connectSelectedObjects(1); });
    ASSERT_EQ(f.connections()->count(), 4);
    int anchored = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        const Ref<Dictionary> source = f.connection(i)->dictionaryForKey(Source);
        EXPECT_TRUE(source->containsKey(SelectedRange));
        anchored += source->containsKey(PointerTextID) ? 1 : 0;
    }
    // The caret anchors nothing; the run anchors once per connection.
    EXPECT_EQ(anchored, 2);
    // Both anchored connections mark the same three characters, so the text shows a single run
    // although two sources hold a text id.
    EXPECT_EQ(f.anchorRuns("a1"), 1);
    // Connecting must not end the edit it started from.
    EXPECT_EQ(f.owner.editor.editingItem(), f["a1"]);
}

TEST(ConnectionCommands, UnresolvedSelectionIsSkippedAndNothingMeansNoStep)
{
    ConnectionFixture f;
    f.cursorAt("a");
    Ref<Array> selection = Array::create({Value(f.pointer("b", ColumnSerialNumber))});
    f.controller->setSelectedObjectsWithUndo(selection);
    // The pointer is added to the selection array directly and names an item that does not exist,
    // as a stale selection would.
    f.controller->selectedObjects()->addObject(
        Dictionary::create({{PointerID, Value::unsignedInteger(4242)}}));
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->connectSelectedObjects(0); });
    EXPECT_EQ(f.connections()->count(), 1);
    f.owner.undo.removeAllActions();
    f.controller->setCursoredItemPointer(nullptr, false);
    // Clears whatever moving the cursor may have registered, so that canUndo below speaks for the
    // connect command alone.
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->connectSelectedObjects(0); });
    EXPECT_FALSE(f.owner.undo.canUndo());
    EXPECT_FALSE(f.controller->canWriteLinkDescriptionAtCursorToSelectedObjects());
}

TEST(ConnectionCommands, DroppedItemsConnectInOneStep)
{
    ConnectionFixture f;
    f.cursorAt("a");
    MemoryPasteboard drop;
    Ref<Array> pointers
        = Array::create({Value(f.pointer("b")), Value(f.pointer("c")), Value(f.pointer("d"))});
    // The drop carries an archived array of item pointers under the item identifier type.
    drop.setData(archivedDataWithRootObject(pointers), ItemIdentifierPasteboardType);
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->connectToDroppedItems(drop, 0); });
    ASSERT_EQ(f.connections()->count(), 3);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(f.connection(i)->integerForKey(Direction), 0);
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Connect"));
    f.owner.undo.undo();
    EXPECT_TRUE(f.connections()->isEmpty());
    // After one undo nothing is left, which proves the three connections were registered as one
    // step.
    EXPECT_FALSE(f.owner.undo.canUndo());
}

TEST(ConnectionCommands, DisconnectAllRemovesASharedConnectionOnce)
{
    ConnectionFixture f;
    f.add(f.pointer("a"), f.pointer("b"), 1);
    f.add(f.pointer("c"), f.pointer("d"), 1);
    f.cursorAt("a");
    // The cursor is on one end of the first connection and the selection on the other, so the
    // command comes upon that connection twice. If it were recorded twice, undo would put back
    // two.
    f.select({"b"});
    EXPECT_TRUE(f.controller->canDisconnectAllToSelectedObjects());
    const QStringList before = f.summary();
    f.userEvent([&] { f.controller->disconnectAllToSelectedObjects(); });
    ASSERT_EQ(f.connections()->count(), 1);
    EXPECT_FALSE(f.controller->canDisconnectAllToSelectedObjects());
    f.owner.undo.undo();
    // The comparison leaves out ids and order and asks that the same connections are there, each
    // as often as before.
    EXPECT_EQ(f.summary(), before);
}

TEST(ConnectionCommands, SheetConnectsAndEditsKeepingTheId)
{
    ConnectionFixture f;
    f.cursorAt("a");
    f.select({"b"});
    // The sheet edits the dictionary it is given (a new one for a new connection) and ends with
    // the code.
    int code = 0;
    // Held in a variable that the sheet captures by reference, so the test can change what the
    // sheet does without installing a new one.
    std::function<void(const Ref<Dictionary>&)> edit = [](const Ref<Dictionary>& d) {
        d->setObject(2, Direction);
        d->setObject(AttributedString::create(QStringLiteral("because")), Description);
    };
    f.owner.connectionSheet = [&](const Ref<Dictionary>& given) {
        // A null dictionary stands for a new connection, which starts with direction 0.
        Ref<Dictionary> edited = given ? given : Dictionary::create({{Direction, 0}});
        edit(edited);
        return ControllerOwner::ConnectionSheetResult {code, edited};
    };
    f.userEvent([&] { f.controller->enterConnectionDescription(); });
    // The code was 0, a cancelled sheet. The edits were made all the same, so the controller must
    // go by the code and not by the dictionary that comes back.
    EXPECT_TRUE(f.connections()->isEmpty());
    code = 1;
    f.userEvent([&] { f.controller->enterConnectionDescription(); });
    ASSERT_EQ(f.connections()->count(), 1);
    EXPECT_EQ(f.connection(0)->integerForKey(Direction), 2);
    const Value id = f.connection(0)->objectForKey(UniqueId);

    edit = [](const Ref<Dictionary>& d) {
        d->setObject(0, Direction);
        d->removeObjectForKey(Description);
    };
    // The sheet writes into the dictionary it is given, so it gets a mutable version. The stored
    // connection must keep direction 2 and its description until the engine replaces it, or the
    // undo below would have nothing to return to.
    f.userEvent(
        [&] { f.controller->editConnectionState(MakePlistMutable(Value(f.connection(0))).toDictionary()); });
    ASSERT_EQ(f.connections()->count(), 1);
    // Direction 0 without a description still replaces: the connection stays.
    EXPECT_EQ(f.connection(0)->integerForKey(Direction), 0);
    EXPECT_EQ(f.connection(0)->objectForKey(UniqueId), id);
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Change Connection State"));
    f.owner.undo.undo();
    ASSERT_EQ(f.connections()->count(), 1);
    EXPECT_EQ(f.connection(0)->integerForKey(Direction), 2);
    EXPECT_TRUE(f.connection(0)->containsKey(Description));
}

TEST(ConnectionCommands, ADragsListsThroughTheSheet)
{
    ConnectionFixture f;
    f.owner.connectionSheet = [](const Ref<Dictionary>& given) {
        // A drag makes new connections, so the sheet must open without an existing one to edit.
        EXPECT_FALSE(given);
        return ControllerOwner::ConnectionSheetResult {1, Dictionary::create({{Direction, 2}})};
    };
    Ref<Dictionary> lists = Dictionary::create({{Source, Value(Array::create({Value(f.pointer("b"))}))},
        {Destination, Value(Array::create({Value(f.pointer("c")), Value(f.pointer("d"))}))}});
    f.userEvent([&] { f.controller->connectionWithGui(lists); });
    // The sheet is answered once, and its direction goes to the connections to both c and d.
    ASSERT_EQ(f.connections()->count(), 2);
    EXPECT_EQ(f.connection(1)->integerForKey(Direction), 2);
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Connect"));
    f.owner.undo.undo();
    EXPECT_TRUE(f.connections()->isEmpty());
}

TEST(ConnectionCommands, ConnectingTwoListsUsesTheFirstSource)
{
    ConnectionFixture f;
    // Two sources and two destinations would give four connections if every pair counted. Two are
    // expected, both from a, and b is left out.
    Ref<Dictionary> lists
        = Dictionary::create({{Source, Value(Array::create({Value(f.pointer("a")), Value(f.pointer("b"))}))},
            {Destination, Value(Array::create({Value(f.pointer("c")), Value(f.pointer("d"))}))}});
    // The direction comes from the dictionary passed along, so no sheet is needed here.
    f.userEvent([&] { f.controller->connectObjects(lists, Dictionary::create({{Direction, 3}})); });
    ASSERT_EQ(f.connections()->count(), 2);
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_EQ(f.controller->itemWithPointer(f.connection(i)->dictionaryForKey(Source)), f["a"]);
        EXPECT_EQ(f.connection(i)->integerForKey(Direction), 3);
    }
    // Both connections go with one undo.
    f.owner.undo.undo();
    EXPECT_TRUE(f.connections()->isEmpty());
}

} // namespace ziv::test
