// Every command of the table, run as one user event: undo gives back the document as it was,
// redo as the command left it, and the register never holds an item the tree does not reach.
#include "undo_harness.h"

#include "platform/values/Array.h"

#include <unordered_set>

namespace ziv::test {

namespace {

// Selection marks get fresh ids each time a run is selected again; they are compared by the
// order in which they first occur.
void numberSelectionMarks(const Ref<Dictionary>& itemDictionary, QHash<std::uint64_t, int>& numbers)
{
    // Each value of an item dictionary that is itself a dictionary is treated as a field, and its
    // styled text is looked up under KeyValue. Returning early ends only the visit of that one
    // field. The text is edited in place, so the caller must pass a deep copy and not the
    // dictionary of a live item.
    itemDictionary->forEach([&numbers](const QString&, const Value& fieldValue) {
        Ref<Dictionary> field = fieldValue.toDictionary();
        if (!field)
            return;
        Ref<AttributedString> text = field->objectForKey(KeyValue).as<AttributedString>();
        if (!text || text->length() == 0)
            return;
        // Runs are gathered first and rewritten after the enumeration, so that the text is not
        // changed while its attribute runs are being walked.
        std::vector<std::pair<Range, int>> runs;
        text->enumerateAttribute(
            TextSelectionIdAttributeName, {0, text->length()}, [&](const Value& value, Range range, bool*) {
                if (value.isNil())
                    return;
                const std::uint64_t id = value.toUInt64();
                // The first id met gets 1, the next new one 2: ids 907, 912, 907 become 1, 2, 1.
                // The map comes from the caller and is shared by the items of a snapshot, so a
                // mark that spans several items keeps one number in all of them.
                if (!numbers.contains(id))
                    numbers.insert(id, int(numbers.size()) + 1);
                runs.emplace_back(range, numbers.value(id));
            });
        for (const auto& [range, number] : runs)
            text->addAttribute(TextSelectionIdAttributeName, number, range);
    });
}

// Kept out of the comparison: the editor state an item stores (where its text was selected when
// an edit ended) and the modification date, which undo stamps anew as any change does.
void dropEditorState(const Ref<Dictionary>& itemDictionary)
{
    itemDictionary->removeObjectForKey(ColumnModificationDate);
    // Names are noted here and removed after the loop, because forEach is still walking this same
    // dictionary.
    QStringList emptied;
    itemDictionary->forEach([&emptied](const QString& name, const Value& fieldValue) {
        Ref<Dictionary> field = fieldValue.toDictionary();
        if (!field || !field->containsKey(KeySelectedRanges))
            return;
        field->removeObjectForKey(KeySelectedRanges);
        // A field that held nothing but selected ranges is now empty. It has to go as well, or an
        // item that gained such a field would differ from one that lacks it.
        if (field->isEmpty())
            emptied.append(name);
    });
    for (const QString& name : emptied)
        itemDictionary->removeObjectForKey(name);
}

// Appends one entry for each member in walk order: an attribute item with id 7 at indent level 2
// adds "@7:2 ". Order and level together fix the nesting, so equal strings mean equal trees. The
// item must not be null, since it is dereferenced at once.
void describe(OutlineItem* item, std::string& out)
{
    item->walkFamilies(item, true, [&out](OutlineItem* member, bool) {
        out += member->isAttributeItem() ? "@" : "";
        out += std::to_string(member->uniqueIdValue());
        out += ":" + std::to_string(member->indentLevel()) + " ";
        return OutlineItem::WalkStep::Continue;
    });
}

} // namespace

std::vector<UndoCase>& undoCaseRegistry()
{
    // A local static is built at the first call. Registrations in other test files run during
    // static initialization, whose order across files is not defined, so a namespace-level vector
    // might not exist yet when they append to it.
    static std::vector<UndoCase> registry;
    return registry;
}

DocumentSnapshot DocumentSnapshot::of(ControllerFixture& fixture)
{
    DocumentSnapshot snapshot;
    Outline& outline = fixture.document->outline();
    describe(outline.topItem(), snapshot.shape);
    snapshot.items = Dictionary::create();
    // One map serves the whole snapshot, so the numbers depend on the order in which
    // outline.items() yields the items as well as on the text inside them.
    QHash<std::uint64_t, int> markNumbers;
    for (OutlineItem* item : outline.items()) {
        // Both helpers below change what they are given. Without the deep copy they would strip
        // dates and selection marks from the document under test.
        Ref<Dictionary> copy = Value(item->itemRawDictionary()).deepCopy().toDictionary();
        dropEditorState(copy);
        numberSelectionMarks(copy, markNumbers);
        snapshot.items->setObject(copy, QString::number(item->uniqueIdValue()));
    }
    // Deep copies again, so that a command run later cannot alter a snapshot already taken.
    snapshot.attributes = Value(fixture.document->attributes()).deepCopy().toDictionary();
    snapshot.columns = Value(fixture.document->columns().columnsDictionary()).deepCopy().toDictionary();
    snapshot.visibleColumns = Array::create();
    for (const QString& identifier : fixture.document->columns().visibleColumnsIdentifiers())
        snapshot.visibleColumns->addObject(identifier);
    return snapshot;
}

std::string DocumentSnapshot::differenceFrom(const DocumentSnapshot& other) const
{
    std::string difference;
    if (shape != other.shape)
        difference += "tree shape: " + shape + " vs " + other.shape + "\n";
    if (!items->isEqual(*other.items)) {
        // The union of both key sets is walked, so an item present on only one side is reported
        // too.
        QStringList keys = items->allKeys();
        for (const QString& key : other.items->allKeys())
            if (!keys.contains(key))
                keys.append(key);
        for (const QString& key : keys)
            if (items->objectForKey(key) != other.items->objectForKey(key))
                difference += "item " + key.toStdString() + ": " + items->objectForKey(key).description().toStdString()
                    + " vs " + other.items->objectForKey(key).description().toStdString() + "\n";
    }
    if (!attributes->isEqual(*other.attributes))
        difference += "attributes: " + attributes->description().toStdString() + " vs "
            + other.attributes->description().toStdString() + "\n";
    if (!columns->isEqual(*other.columns) || !visibleColumns->isEqual(*other.visibleColumns))
        difference += "columns differ\n";
    return difference;
}

std::vector<std::uint64_t> registeredItemsOutsideTree(Outline& outline)
{
    std::unordered_set<const OutlineItem*> inTree;
    // Without a top item nothing is reached, and every registered item is returned as outside the
    // tree.
    if (OutlineItem* top = outline.topItem())
        top->walkFamilies(top, true, [&inTree](OutlineItem* item, bool) {
            inTree.insert(item);
            return OutlineItem::WalkStep::Continue;
        });
    std::vector<std::uint64_t> outside;
    for (OutlineItem* item : outline.registeredItems())
        if (!inTree.count(item))
            outside.push_back(item->uniqueIdValue());
    return outside;
}

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const UndoCase& undoCase, std::ostream* out)
{
    *out << undoCase.name;
}

class UndoRoundTrip : public ::testing::TestWithParam<UndoCase> { };

TEST_P(UndoRoundTrip, UndoGivesBackTheStartAndRedoTheEnd)
{
    const UndoCase& undoCase = GetParam();
    ControllerFixture fixture;
    undoCase.setup(fixture);
    // Drops whatever setup registered, so that one undo reverts the command alone and canUndo()
    // below proves that the command itself registered something.
    fixture.owner.undo.removeAllActions();
    const DocumentSnapshot before = DocumentSnapshot::of(fixture);

    fixture.userEvent([&] { undoCase.command(fixture); });
    // Taken before the undo, as the state that redo has to reach again.
    const DocumentSnapshot after = DocumentSnapshot::of(fixture);
    ASSERT_TRUE(registeredItemsOutsideTree(fixture.document->outline()).empty());
    ASSERT_TRUE(fixture.owner.undo.canUndo()) << "the command registered nothing";

    fixture.userEvent([&] { fixture.owner.undo.undo(); });
    EXPECT_EQ(DocumentSnapshot::of(fixture).differenceFrom(before), "") << "after undo";
    EXPECT_TRUE(registeredItemsOutsideTree(fixture.document->outline()).empty());

    fixture.userEvent([&] { fixture.owner.undo.redo(); });
    EXPECT_EQ(DocumentSnapshot::of(fixture).differenceFrom(after), "") << "after redo";
    EXPECT_TRUE(registeredItemsOutsideTree(fixture.document->outline()).empty());
}

// GoogleTest evaluates the parameters when it is initialized in main, after the static
// registrations have filled the table. Each case name becomes part of a test name, so it must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, UndoRoundTrip, ::testing::ValuesIn(undoCaseRegistry()),
    [](const ::testing::TestParamInfo<UndoCase>& info) { return info.param.name; });

} // namespace ziv::test
