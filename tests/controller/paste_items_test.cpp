// Paste: copied items come back equal (checks, comments, clones among themselves) with new ids,
// at the destination the selection gives; text goes into selected fields; damaged item data is
// refused with nothing changed; outline snippets go to the library and come back.
#include "pasteboard_support.h"

#include "controller/CloneReferenceScan.h"
#include "controller/StructureSupport.h"
#include "model/CloneItem.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/services/UserEvent.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/values/Archiver.h"
#include "toolbox/Colors.h"

#include <QFile>

#include <functional>
#include <set>
#include <unordered_map>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// An item's dictionary as a copy compares it: without id, place, clone marks and dates.
Ref<Dictionary> comparable(OutlineItem* item)
{
    // The copy must be deep: the item field is a nested dictionary, and with a shallow copy the
    // removals below would strip the id and clone marks from the live item.
    Ref<Dictionary> copy = Value(item->itemRawDictionary()).deepCopy().toDictionary();
    for (const QString& key : {ColumnModificationDate, ColumnCreationDate})
        copy->removeObjectForKey(key);
    if (Ref<Dictionary> itemField = copy->dictionaryForKey(FieldItem)) {
        itemField->removeObjectForKey(KeyUniqueId);
        itemField->removeObjectForKey(KeyClones);
        itemField->removeObjectForKey(KeyClone);
        itemField->removeObjectForKey(KeyParentID);
        itemField->removeObjectForKey(KeyUpperID);
    }
    return copy;
}

// Copies the named fields and pastes with the destination item selected. The relayout at the end
// lets callers read the tree and the neighbours of the destination straight away.
void copyAndPasteAfter(PasteboardFixture& f, std::initializer_list<std::pair<const char*, QString>> copied,
    const char* destination)
{
    selectFields(f, copied);
    f.controller->doCopy();
    selectAt(f, destination);
    f.controller->paste();
    f.relayout();
}

TEST(PasteItems, CopiedItemsComeBackEqualWithChecksCommentsAndNewIds)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    // A check, a comment and a second column are filled in before the copy, so that the comparison
    // below covers more than the item texts.
    f["a"]->setObjectDirectly(true, KeyCheck, FieldItem);
    setText(f["a1"], FieldComment, QStringLiteral("note"));
    setText(f["a2"], QStringLiteral("_column_note"), QStringLiteral("n2"));
    copyAndPasteAfter(f, {{"a", FieldItem}}, "c");

    EXPECT_EQ(treeOf(f.root),
        (QStringList {QStringLiteral("a"), QStringLiteral("  a1"), QStringLiteral("  a2"),
            QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("  a1"),
            QStringLiteral("  a2")}));
    // The paste puts the copy directly after the selected item, so the lower neighbour of c is the
    // new a, and its children are reached from there.
    auto* copy = static_cast<ControllerItem*>(f["c"]->lower());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->uniqueIdValue(), f["a"]->uniqueIdValue());
    EXPECT_TRUE(comparable(copy)->isEqual(*comparable(f["a"])));
    EXPECT_TRUE(comparable(copy->child())->isEqual(*comparable(f["a1"])));
    EXPECT_TRUE(comparable(copy->child()->lower())->isEqual(*comparable(f["a2"])));
    // The new id must also lead back to the copy through the outline's lookup, not just differ
    // from the old one.
    EXPECT_TRUE(f.document->outline().itemWithUniqueID(copy->uniqueId()) == copy);

    // A second paste gives ids of its own again.
    f.controller->paste();
    f.relayout();
    // insert() reports false for an id already in the set, so one duplicate anywhere in the
    // outline, between the two pastes or with the sources, fails the test.
    std::set<std::uint64_t> ids;
    for (OutlineItem* item : f.document->outline().items())
        EXPECT_TRUE(ids.insert(item->uniqueIdValue()).second);
}

// Pastes at the named item in one user event: the Paste command (asChildren < 0), or Paste As
// Children (1) or As Siblings (0).
void pasteAt(PasteboardFixture& f, const char* destination, int asChildren)
{
    selectAt(f, destination);
    // The whole command runs inside one user event, as a menu command would, so a test can take it
    // back with a single undo.
    f.userEvent([&] {
        if (asChildren < 0)
            f.controller->paste();
        else
            f.controller->pasteAsChildren(asChildren);
    });
}

// The items under `parent` with the items they are under, in the outline's order.
void treeItems(OutlineItem* parent, std::vector<std::pair<OutlineItem*, OutlineItem*>>& items)
{
    // An item is added before its children are visited, which gives the order in which the outline
    // shows them. The parent itself is not listed, so the root never appears in the result.
    for (OutlineItem* child = parent->child(); child; child = child->lower()) {
        items.emplace_back(child, parent);
        treeItems(child, items);
    }
}

// Takes a snapshot by pointer, not by text or id. Tests call it before a paste and later treat
// every item missing from the set as pasted.
std::set<OutlineItem*> itemsNow(ControllerFixture& f)
{
    std::vector<std::pair<OutlineItem*, OutlineItem*>> items;
    treeItems(f.root, items);
    std::set<OutlineItem*> all;
    for (const auto& [item, parent] : items)
        all.insert(item);
    return all;
}

// The top items of the outline that are not in `before`: those of each paste, in order.
std::vector<OutlineItem*> newTops(ControllerFixture& f, const std::set<OutlineItem*>& before)
{
    std::vector<std::pair<OutlineItem*, OutlineItem*>> items;
    treeItems(f.root, items);
    std::vector<OutlineItem*> tops;
    // A new item is a top item when its parent is old. The root needs its own test because
    // treeItems never lists it, so it is not in `before`. Children of pasted items have a new
    // parent and are left out.
    for (const auto& [item, parent] : items)
        if (!before.count(item) && (parent == f.root || before.count(parent)))
            tops.push_back(item);
    return tops;
}

// An item and its children as a copy compares them (whole), or by what the test edits (the
// text, the comment and the check) where a paste makes them clones of one another.
std::vector<Ref<Dictionary>> familyOf(OutlineItem* top, bool whole)
{
    // The whole form compares the item's dictionary without ids and dates. The short form is for
    // pastes into clones, where the items carry clone data that the copied ones lack.
    auto compared = [whole](OutlineItem* item) {
        if (whole)
            return comparable(item);
        return Dictionary::create({{FieldText, textOf(item)}, {FieldComment, textOf(item, FieldComment)},
            {KeyCheck, item->boolForKey(KeyCheck, FieldItem)}});
    };
    // The top item comes first, then its direct children in order. Grandchildren are not visited,
    // which is enough for a with a1 and a2; a deeper test outline would need recursion here.
    std::vector<Ref<Dictionary>> family {compared(top)};
    for (OutlineItem* child = top->child(); child; child = child->lower())
        family.push_back(compared(child));
    return family;
}

bool sameFamily(const std::vector<Ref<Dictionary>>& a, const std::vector<Ref<Dictionary>>& b)
{
    // The form of std::equal with both end iterators also fails on different lengths, so a missing
    // or surplus child counts as a difference. The order of the children matters too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const Ref<Dictionary>& x, const Ref<Dictionary>& y) { return x->isEqual(*y); });
}

// A paste in the program that copied takes the records the copy kept: it gives what was copied
// however the copied items changed since, and however the items of an earlier paste of the
// same copy were changed, beside an item and into a cloned one (whose items take their data as
// their own).
TEST(PasteItems, EveryPasteGivesWhatWasCopiedWhateverChangedSince)
{
    const struct {
        const char* name;
        const char* destination;
        int asChildren; // -1: paste
    } cases[] = {{"beside an item", "c", -1}, {"into a cloned item", "b", 1}};
    for (const auto& [name, destination, asChildren] : cases) {
        SCOPED_TRACE(name);
        const bool whole = asChildren < 0;
        PasteboardFixture f;
        f.buildSmallOutline();
        // b is cloned in both cases, though just the second one pastes into it. There every child
        // pasted into b must also appear in its clone.
        f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false);
        f.controller->cloneSelectedItems();
        f.relayout();
        f["a"]->setObjectDirectly(true, KeyCheck, FieldItem);
        setText(f["a1"], FieldComment, QStringLiteral("note"));
        selectAt(f, "a");
        f.controller->doCopy();
        // Checks that the copy left live records beside the archived bytes. Without them the test
        // would still run, but it would exercise the route through the archive instead.
        ASSERT_TRUE(f.board().keptValueForType(DocumentFormatPboardType).has_value());
        // The expected state is taken after the copy and before the edits below. It holds copies
        // of the values, so those edits cannot reach it.
        const std::vector<Ref<Dictionary>> copied = familyOf(f["a"], whole);

        // The sources change in all three values that the short comparison looks at: text, comment
        // and check. A paste that read the live items again would show these values.
        setText(f["a"], FieldText, QStringLiteral("changed"));
        setText(f["a1"], FieldComment, QStringLiteral("another note"));
        f["a"]->setObjectDirectly(false, KeyCheck, FieldItem);
        // The first round shows that edits to the sources do not reach the paste. The second shows
        // the same for edits to items pasted in the first, which would leak if a paste handed out
        // the kept records themselves.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first paste" : "second paste");
            // The snapshot is renewed in each round, so the items of the first paste count as old
            // in the second and are not taken for its result.
            const std::set<OutlineItem*> before = itemsNow(f);
            pasteAt(f, destination, asChildren);
            f.relayout();
            const std::vector<OutlineItem*> pasted = newTops(f, before);
            // Beside c the paste makes one top item. As children of b it makes two, one under b
            // and one under its clone.
            ASSERT_EQ(pasted.size(), whole ? 1u : 2u);
            for (OutlineItem* top : pasted)
                EXPECT_TRUE(sameFamily(familyOf(top, whole), copied));
            // The pasted items change in fields and entries the copy holds.
            for (OutlineItem* item : itemsNow(f)) {
                if (before.count(item))
                    continue;
                setText(item, FieldText, QStringLiteral("edited"));
                setText(item, FieldComment, QStringLiteral("edited"));
                item->setObjectDirectly(false, KeyCheck, FieldItem);
            }
        }
    }
}

// After our copy, data of our type from elsewhere (another program, or this one started again)
// is what a paste gives: the kept records go with the data they were kept beside.
TEST(PasteItems, DataFromElsewhereAfterOurCopyIsWhatIsPasted)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    Ref<Array> other = Array::create();
    // The smallest useful record: node data with one text field that holds an attributed string.
    // It has no item field and no id, so the paste has to supply the rest.
    other->addObject(Dictionary::create({{CopyNodeData,
        Dictionary::create({{FieldText,
            Dictionary::create({{KeyValue, AttributedString::create(QStringLiteral("from elsewhere"))}})}})}}));
    const QByteArray theirs = archivedDataWithRootObject(other);
    // Two ways in which the data can be replaced. The first declares the types anew before the
    // data is written; the second leaves our declared types in place and overwrites the data of
    // the one type.
    const struct {
        const char* name;
        std::function<void()> write;
    } writers[] = {
        {"contents replaced", [&] { f.board().declareTypes({DocumentFormatPboardType}); }},
        {"the type written again", [] {}},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        selectAt(f, "a");
        f.controller->doCopy();
        ASSERT_TRUE(f.board().keptValueForType(DocumentFormatPboardType).has_value());
        write();
        f.board().setData(theirs, DocumentFormatPboardType);
        // Both ways must drop the kept records as soon as the data is written. Left in place, they
        // would win over the new bytes and the paste would give item a.
        EXPECT_FALSE(f.board().keptValueForType(DocumentFormatPboardType).has_value());
        // The fixture is shared by both writers, so the second one starts with the item the first
        // pasted. Counting from a fresh snapshot keeps the expected growth at one item.
        const std::set<OutlineItem*> before = itemsNow(f);
        selectAt(f, "c");
        f.userEvent([&] { f.controller->paste(); });
        f.relayout();
        EXPECT_EQ(textOf(f["c"]->lower()), QStringLiteral("from elsewhere"));
        EXPECT_EQ(itemsNow(f).size(), before.size() + 1);
    }
}

TEST(PasteItems, ItemsGoFromOneDocumentToAnother)
{
    PasteboardFixture source;
    source.buildSmallOutline();
    setText(source["a2"], FieldComment, QStringLiteral("note"));
    selectAt(source, "a");
    source.controller->doCopy();

    PasteboardFixture target;
    target.child("root", "x");
    target.relayout();
    // The target reads the source's clipboard through a pointer. The source fixture is declared
    // first and so destroyed last, which keeps the pointer valid for the target's whole life.
    target.owner.clipboard = &source.clipboard;
    selectAt(target, "x");
    target.userEvent([&] { target.controller->paste(); });
    EXPECT_EQ(treeOf(target.root), (QStringList {"x", "a", "  a1", "  a2"}));
    ControllerItem* pasted = itemWithText(target, QStringLiteral("a2"));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(textOf(pasted, FieldComment), QStringLiteral("note"));
    // The id of the copied item must not turn up in the second document: the pasted item is
    // registered there under another one.
    EXPECT_EQ(target.document->outline().itemWithUniqueID(source["a"]->uniqueId()), nullptr);
    // One undo takes the item and both its children away again, which leaves x alone.
    target.userEvent([&] { target.owner.undo.undo(); });
    EXPECT_EQ(treeOf(target.root), (QStringList {"x"}));
}

TEST(PasteItems, ClonesCopiedTogetherAreClonesOfEachOtherNotOfTheirSources)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false);
    f.controller->cloneSelectedItems();
    f.relayout();
    auto* clone = static_cast<ControllerItem*>(f["b"]->lower());
    // Cloning marks the source as well as the new item, so b itself is a clone from here on.
    ASSERT_TRUE(clone && f["b"]->isClone());
    f.controller->hideObjectCursor();
    // The selection is built by hand because the new clone has no name in the fixture, and
    // selectFields works with names.
    Ref<Array> both = Array::create();
    both->addObject(f.pointer("b", FieldItem));
    both->addObject(clone->pointerDictionaryWithField(FieldItem));
    f.controller->setSelectedObjectsWithUndo(both);
    f.controller->doCopy();
    selectFields(f, {{"c", FieldItem}});
    f.controller->paste();
    f.relayout();

    auto* first = static_cast<ControllerItem*>(f["c"]->lower());
    ASSERT_TRUE(first && first->lower());
    auto* second = static_cast<ControllerItem*>(first->lower());
    EXPECT_TRUE(first->isClone());
    // The group is read from the first pasted item. It has to hold the second one and not b, so
    // the pasted pair forms a group of its own.
    const std::vector<CloneItem*> group = first->cloneItems();
    EXPECT_NE(std::find(group.begin(), group.end(), second), group.end());
    EXPECT_EQ(std::find(group.begin(), group.end(), f["b"]), group.end());
    // The source group still has two members, so the paste did not add the new items to it either.
    EXPECT_EQ(f["b"]->cloneItems().size(), 2u);
}

struct CloneReferenceScanRoute {
    // The route is a switch shared by the whole program. A destructor resets it even when a failed
    // ASSERT returns early, so later tests do not inherit the plain route.
    ~CloneReferenceScanRoute() { clone_reference_scan::quickRoute.set(true); }
};

// The existing clones a paste of copied nodes names are found alike whether the top-level nodes
// are read on several cores or one after another: the same items in the same order, those named
// only by nodes nested in others among them. A paste records their clone lists by this list.
TEST(PasteItems, TheClonesCopiedNodesNameAreFoundAlikeOnBothRoutes)
{
    const CloneReferenceScanRoute restore;
    PasteboardFixture f;
    f.buildSmallOutline();
    f.child("b", "b1");
    f.relayout();
    // b cloned twice; a's family cloned, then a1 cloned inside the clone's family.
    for (const char* name : {"b", "b", "a"}) {
        f.controller->setCursoredItemPointer(f[name]->pointerDictionary(), false);
        f.controller->cloneSelectedItems();
        f.relayout();
    }
    // The original a1 is cloned on its own after its parent was, so its group is reached through
    // nodes below the top level. That is what the nestedOnly case relies on.
    f.controller->setCursoredItemPointer(f["a1"]->pointerDictionary(), false);
    f.controller->cloneSelectedItems();
    f.relayout();
    ASSERT_TRUE(f["a1"]->isClone());
    // Appends the copy records of each named item to one array, in the order given. The cases can
    // thus pick families whatever their places in the outline.
    const auto copyOf = [&f](std::initializer_list<const char*> names) {
        Ref<Array> nodes = Array::create();
        for (const char* name : names)
            f[name]->recursiveItemArrayForCopy(*nodes, f[name], true, true, true);
        return nodes;
    };
    // Takes a window of the top-level items: `from` counts from 0 and `count` may exceed what is
    // left. With 2 and 4 the items at places 2 to 5 are copied; with 0 and 100, all of them.
    const auto topLevel = [&f](int from, int count) {
        Ref<Array> nodes = Array::create();
        int at = 0;
        for (OutlineItem* item = f.root->child(); item; item = item->lower(), ++at)
            if (at >= from && at < from + count)
                static_cast<ControllerItem*>(item)->recursiveItemArrayForCopy(*nodes, item, true, true, true);
        return nodes;
    };
    const struct {
        const char* name;
        Ref<Array> nodes;
        bool nestedOnly; // a1's group is named only by a node nested in another
    } cases[] = {
        {"every top-level family, clones among them", topLevel(0, 100), false},
        {"families whose clones are named only by their children", copyOf({"a", "c"}), true},
        {"one clone alone", copyOf({"b"}), false},
        {"three rows and a family", topLevel(2, 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CloneItem*> quick, plain;
        clone_reference_scan::quickRoute.set(true, 1);
        structure_support::collectCloneReferences(c.nodes, f.document->outline(), quick);
        clone_reference_scan::quickRoute.set(false);
        structure_support::collectCloneReferences(c.nodes, f.document->outline(), plain);
        clone_reference_scan::quickRoute.set(true);
        // Two empty lists would compare equal, so the plain route must first have found something.
        EXPECT_FALSE(plain.empty());
        // Vectors compare element by element, so the same clones found in another order fail as
        // well.
        EXPECT_EQ(quick, plain);
        if (c.nestedOnly)
            EXPECT_NE(std::find(plain.begin(), plain.end(), f["a1"]), plain.end());
    }
}

TEST(PasteItems, TheDestinationFollowsTheSelectionCursorAndHoist)
{
    struct Case {
        const char* name;
        std::function<void(PasteboardFixture&)> place;
        QStringList expected;
    };
    // The copied item is b each time, so the place of the extra "b" in the expected tree shows the
    // destination. After a1 it is indented, being a sibling of a1 inside a; without selection and
    // cursor it becomes the first top-level item.
    const Case cases[] = {
        {"after the selected item",
            [](PasteboardFixture& f) {
                selectFields(f, {{"a1", FieldItem}});
            },
            {"a", "  a1", "  b", "  a2", "b", "c"}},
        {"nothing selected: first children of the top item",
            [](PasteboardFixture& f) {
                f.controller->deselectAllObjects();
                f.controller->hideObjectCursor();
            },
            {"b", "a", "  a1", "  a2", "b", "c"}},
        {"hoisted item at the cursor: its first children",
            [](PasteboardFixture& f) {
                f.controller->deselectAllObjects();
                putCursor(f, "a");
                f.controller->hoist();
                f.relayout();
                // The selection is cleared again after the hoist and the cursor put back on a, so
                // that the hoisted item and the cursor alone decide the destination.
                f.controller->deselectAllObjects();
                putCursor(f, "a");
            },
            {"a", "  b", "  a1", "  a2", "b", "c"}},
    };
    for (const Case& c : cases) {
        PasteboardFixture f;
        f.buildSmallOutline();
        // The copy is made before the case places its selection, since copying needs b selected
        // and the paste needs the selection the case leaves behind.
        selectFields(f, {{"b", FieldItem}});
        f.controller->doCopy();
        c.place(f);
        f.controller->paste();
        EXPECT_EQ(treeOf(f.root), c.expected) << c.name;
    }
}

TEST(PasteItems, TwoPastedItemsAreSelectedAndOneOnlyGetsTheTextCursor)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    selectFields(f, {{"b", FieldItem}, {"c", FieldItem}});
    f.controller->doCopy();
    selectFields(f, {{"a2", FieldItem}});
    f.controller->paste();
    f.relayout();
    auto* pastedB = static_cast<ControllerItem*>(f["a2"]->lower());
    auto* pastedC = static_cast<ControllerItem*>(pastedB->lower());
    // Two pasted items replace the selection of a2, in document order, and the text cursor goes to
    // the last of them.
    EXPECT_EQ(f.controller->selectedItems(), (std::vector<ControllerItem*> {pastedB, pastedC}));
    EXPECT_EQ(f.controller->itemAtCursor(), pastedC);

    selectAt(f, "b"); // the cursor item is copied too: it must be one of them
    f.controller->doCopy();
    selectAt(f, "c");
    f.controller->paste();
    f.relayout();
    // After a single pasted item nothing is selected; the cursor alone marks it.
    EXPECT_TRUE(f.controller->selectedItems().empty());
    EXPECT_EQ(f.controller->itemAtCursor(), f["c"]->lower());
}

// The selection and text cursor by places in document order (attribute items included), each
// entry with its keys and field: two fixtures built alike compare equal whatever ids they drew.
QStringList selectionByPlaces(PasteboardFixture& f)
{
    std::unordered_map<const OutlineItem*, int> places;
    // Numbers the items in the order of the walk. The size is read before the entry goes in, so
    // the first item gets 0, the next 1, and so on.
    f.root->walkFamilies(f.root, true, [&](OutlineItem* item, bool) {
        places.emplace(item, int(places.size()));
        return OutlineItem::WalkStep::Continue;
    });
    auto placeOf = [&](OutlineItem* item) {
        // A null item, or one that the walk did not reach, gives -1. A pointer to an item that is
        // gone thus shows up as a difference between the routes instead of stopping the test.
        const auto found = item ? places.find(item) : places.end();
        return found == places.end() ? -1 : found->second;
    };
    QStringList lines;
    for (const Value& value : *f.controller->selectedObjects()) {
        const Ref<Dictionary> entry = value.toDictionary();
        // An entry of the wrong kind is written down rather than skipped, so a route that leaves
        // one in the selection differs from a route that does not.
        if (!entry) {
            lines.append(QStringLiteral("not an entry"));
            continue;
        }
        // The keys are sorted because their order in a dictionary says nothing about the selection
        // and may differ between two equal entries.
        QStringList keys = entry->allKeys();
        keys.sort();
        // The two strings go in with one arg() call, which fills %2 and %3 in a single pass, so a
        // percent sign inside the keys could not be taken for a place marker.
        lines.append(QStringLiteral("entry %1 %2 field=%3")
                         .arg(placeOf(f.controller->itemWithPointer(entry)))
                         .arg(keys.join(QLatin1Char(',')), entry->stringForKey(PointerField)));
    }
    // The selected items are listed beside the raw entries, because the controller derives them
    // separately and both views have to agree between the routes.
    for (ControllerItem* item : f.controller->selectedItems())
        lines.append(QStringLiteral("item %1").arg(placeOf(item)));
    lines.append(QStringLiteral("cursor %1").arg(placeOf(f.controller->itemAtCursor())));
    return lines;
}

// The items a paste makes become the selection as listed when nothing else is selected: the
// selection, the text cursor and what undo and redo give back are what the merge with the
// current selection gives, for one or many pasted items, families, clones and every member of
// a cloned destination.
TEST(PasteItems, PastedItemsSelectedAsListedAreWhatTheMergeSelects)
{
    struct Case {
        const char* name;
        std::function<void(PasteboardFixture&)> paste;
        int selected; // entries the paste selects, so that no case compares two empty selections
    };
    auto copyThenPaste = [](std::vector<const char*> copied, const char* destination, int asChildren) {
        // The parameters are captured by value: the returned function runs later, when those of
        // copyThenPaste no longer exist.
        return [copied, destination, asChildren](PasteboardFixture& f) {
            Ref<Array> selection = Array::create();
            for (const char* name : copied)
                selection->addObject(f.pointer(name, FieldItem));
            f.controller->setSelectedObjectsWithUndo(selection);
            f.controller->doCopy();
            pasteAt(f, destination, asChildren);
        };
    };
    // The last number in a case counts entries, not copied items. In the fourth, a1 and a2 are
    // pasted after b1, whose parent b has a clone, so two items in each of two families give four.
    const Case cases[] = {
        {"two items after an item", copyThenPaste({"b", "c"}, "a2", -1), 2},
        {"a family, an item and its clone", copyThenPaste({"a", "b", "bclone"}, "c", -1), 3},
        {"one item as children, selected alone", copyThenPaste({"c"}, "a", 1), 1},
        {"into every member of a cloned parent", copyThenPaste({"a1", "a2"}, "b1", -1), 4},
        {"a child and its parent's sibling as siblings", copyThenPaste({"a1", "c"}, "b", 0), 2},
    };
    const RouteSwitchRestored restore(structure_support::setPasteSelectsDirectly);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QStringList> routes;
        // Each case runs twice on outlines built by the same steps, first with the direct
        // selection and then with the merge. The states are compared at the end.
        for (const bool directly : {true, false}) {
            structure_support::setPasteSelectsDirectly(directly);
            PasteboardFixture f;
            f.buildSmallOutline();
            f.child("b", "b1");
            f.relayout();
            f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false);
            f.controller->cloneSelectedItems();
            f.relayout();
            f.controller->hideObjectCursor();
            // The clone gets a name of its own before the case runs, since one case copies it by
            // the name "bclone".
            f.byName["bclone"] = static_cast<ControllerItem*>(f["b"]->lower());
            c.paste(f);
            f.relayout();
            // The states are collected in three stages: after the paste, after undo and after
            // redo. Each stage holds the selection and the tree, so a route that goes wrong just
            // in what undo restores is found too.
            QStringList states = selectionByPlaces(f);
            EXPECT_EQ(f.controller->selectedObjects()->count(), c.selected);
            states.append(treeOf(f.root));
            f.userEvent([&] { f.owner.undo.undo(); });
            states.append(selectionByPlaces(f));
            states.append(treeOf(f.root));
            f.userEvent([&] { f.owner.undo.redo(); });
            states.append(selectionByPlaces(f));
            states.append(treeOf(f.root));
            routes.push_back(states);
        }
        EXPECT_EQ(routes[0], routes[1]);
    }
}

TEST(PasteItems, AsChildrenExpandsACollapsedItemAndAsSiblingsOfTheTopGoesInside)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    // a is collapsed first, so that the check after the paste shows the command expanding it and
    // not a state it already had.
    f["a"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f.relayout();
    selectFields(f, {{"c", FieldItem}});
    f.controller->doCopy();
    selectFields(f, {{"a", FieldItem}});
    f.userEvent([&] { f.controller->pasteAsChildren(1); });
    // Pasted children go before the existing ones: c stands ahead of a1.
    EXPECT_EQ(treeOf(f["a"]), (QStringList {"c", "a1", "a2"}));
    EXPECT_TRUE(f["a"]->boolForKey(QStringLiteral("expand"), FieldItem));
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Paste As Children"));
    // All new top items are selected; the text cursor stays.
    EXPECT_EQ(f.controller->selectedItems().size(), 1u);

    // With no selection and no cursor the destination is the top item, which has no siblings. The
    // paste then goes inside it, as its first child.
    f.controller->deselectAllObjects();
    f.controller->hideObjectCursor();
    f.userEvent([&] { f.controller->pasteAsChildren(0); });
    EXPECT_EQ(textOf(f.root->child()), QStringLiteral("c"));
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Paste As Siblings"));
}

TEST(PasteText, CopiedItemsPastedIntoASelectedTextFieldGiveTheirText)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    selectFields(f, {{"b", FieldItem}});
    f.controller->doCopy();
    selectFields(f, {{"c", QStringLiteral("_column_note")}});
    f.userEvent([&] { f.controller->paste(); });
    // The field receives the text of the copied item with a line break after it, "b\n". The tree
    // keeps its five rows, so no item was made.
    EXPECT_EQ(textOf(f["c"], QStringLiteral("_column_note")), QStringLiteral("b\n"));
    EXPECT_EQ(treeOf(f.root).size(), 5);
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Paste"));
}

TEST(PasteText, AsPlainTextTakesTheFieldsOwnAttributes)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    Ref<AttributedString> styled = AttributedString::create(QStringLiteral("red"));
    // The range {0, 3} covers the whole word, so a look at the first character is enough to tell
    // whether the colour survived.
    styled->addAttribute(
        ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(1, 0, 0, 1)), {0, 3});
    writeTextsToPasteboard(f.board(), styled->string(), *styled);
    selectFields(f, {{"b", FieldText}});
    ASSERT_TRUE(f.controller->canPasteAsPlainText());
    f.controller->pasteAsPlainText();
    const Ref<AttributedString> stored
        = f["b"]->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->string(), QStringLiteral("red"));
    // The field's own attributes may include a colour, so the check accepts either no colour or
    // one that differs from the pasted red.
    EXPECT_TRUE(stored->attributeAtIndex(ForegroundColorAttributeName, 0).isNil()
        || !isSameColor(stored->attributeAtIndex(ForegroundColorAttributeName, 0).as<Color>(),
            Color::colorWithCalibratedRed(1, 0, 0, 1)));

    // Plain Paste keeps the colour.
    selectFields(f, {{"c", FieldText}});
    // The pasteboard still holds the same styled text, so the two fields differ just by the
    // command used.
    f.controller->paste();
    const Ref<AttributedString> kept
        = f["c"]->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    EXPECT_TRUE(isSameColor(kept->attributeAtIndex(ForegroundColorAttributeName, 0).as<Color>(),
        Color::colorWithCalibratedRed(1, 0, 0, 1)));
}

// Item data another program (or a damaged copy) put there: refused whole, nothing changed.
TEST(PasteItems, DamagedItemDataIsRefusedAndChangesNothing)
{
    // A well-formed record set with one item. Two of the damaged cases are made from its bytes,
    // and it is pasted unchanged at the end of the test.
    Ref<Array> good = Array::create();
    good->addObject(Dictionary::create({{CopyNodeData,
        Dictionary::create({{FieldText,
            Dictionary::create({{KeyValue, AttributedString::create(QStringLiteral("x"))}})}})}}));
    const QByteArray valid = archivedDataWithRootObject(good);
    // Wraps a value as the children of an otherwise plain record, so that the child entry is the
    // one thing wrong with the data.
    auto withChild = [](const Value& child) {
        Ref<Array> records = Array::create();
        records->addObject(
            Dictionary::create({{CopyNodeData, Dictionary::create()}, {CopyNodeChild, child}}));
        return archivedDataWithRootObject(records);
    };
    // The first three cases break the archive itself. The later ones are proper archives whose
    // contents do not fit: a wrong kind of value, an unknown key, or sharing that would grow
    // without measure once the records are copied out.
    const std::pair<const char*, QByteArray> cases[] = {
        {"not an archive", QByteArray("garbage of some other program")},
        {"truncated", valid.left(valid.size() / 2)},
        {"one byte changed",
            [&] {
                // The byte array is copied and then written to, which detaches it from `valid`;
                // the good bytes stay as they are for the end of the test.
                QByteArray bytes = valid;
                bytes[bytes.size() - 3] = char(0xff);
                return bytes;
            }()},
        {"a dictionary, not records", archivedDataWithRootObject(Dictionary::create())},
        {"children that are a string", withChild(QStringLiteral("no"))},
        {"a field that is a string",
            [] {
                Ref<Array> records = Array::create();
                records->addObject(Dictionary::create(
                    {{CopyNodeData, Dictionary::create({{FieldText, QStringLiteral("x")}})}}));
                return archivedDataWithRootObject(records);
            }()},
        {"a unique id that is a string",
            [] {
                // Elsewhere in this test file ids are unsigned integers. Here the id is the text
                // "1", which must be refused and not converted.
                Ref<Array> records = Array::create();
                records->addObject(Dictionary::create({{CopyNodeData,
                    Dictionary::create(
                        {{FieldItem, Dictionary::create({{KeyUniqueId, QStringLiteral("1")}})}})}}));
                return archivedDataWithRootObject(records);
            }()},
        {"a chain of records shared at every level",
            [] {
                // Each level's two children are the same chain: pasted, 2^40 items.
                Ref<Array> chain = Array::create();
                chain->addObject(Dictionary::create({{CopyNodeData, Dictionary::create()}}));
                // Each turn puts the previous chain under a node and lists that node twice. After
                // one turn there are two branches, after two turns four, after forty about a
                // million million, while the archive grows by one small step per level.
                for (int level = 0; level < 40; ++level) {
                    Ref<Dictionary> node
                        = Dictionary::create({{CopyNodeData, Dictionary::create()}, {CopyNodeChild, chain}});
                    chain = Array::create();
                    chain->addObject(node);
                    chain->addObject(node);
                }
                return archivedDataWithRootObject(chain);
            }()},
        {"field values shared ever deeper",
            [] {
                // Each level holds the one below twice: a few hundred bytes, copied per record
                // into 2^40 values.
                Ref<Dictionary> value = Dictionary::create({{KeyValue, QString(1000, u'x')}});
                // The right side is built from the old value before the assignment, so each level
                // refers to the one below under two keys. Followed key by key, the 1000-character
                // string would be copied once per path.
                for (int level = 0; level < 40; ++level)
                    value = Dictionary::create({{QStringLiteral("l"), value}, {QStringLiteral("r"), value}});
                Ref<Array> records = Array::create();
                records->addObject(Dictionary::create({{CopyNodeData, Dictionary::create({{FieldText, value}})}}));
                return archivedDataWithRootObject(records);
            }()},
        {"an unknown key",
            [] {
                Ref<Array> records = Array::create();
                records->addObject(
                    Dictionary::create({{CopyNodeData, Dictionary::create()}, {QStringLiteral("evil"), 1}}));
                return archivedDataWithRootObject(records);
            }()},
    };
    for (const auto& [name, bytes] : cases) {
        PasteboardFixture f;
        f.buildSmallOutline();
        selectFields(f, {{"b", FieldItem}});
        // Emptied so that canUndo() below can be true just because of an action that a refused
        // paste left behind.
        f.owner.undo.removeAllActions();
        const QStringList before = treeOf(f.root);
        // The register is counted as well as the tree, since an item created and then not inserted
        // would show up here alone.
        const int registered = f.document->outline().count();
        f.board().declareTypes({DocumentFormatPboardType});
        f.board().setData(bytes, DocumentFormatPboardType);
        f.userEvent([&] { f.controller->paste(); });
        // The same data goes through both commands. Each must refuse it with one beep, which makes
        // the two expected below.
        f.userEvent([&] { f.controller->pasteAsChildren(1); });
        EXPECT_EQ(treeOf(f.root), before) << name;
        EXPECT_EQ(f.document->outline().count(), registered) << name;
        EXPECT_FALSE(f.owner.undo.canUndo()) << name;
        EXPECT_EQ(f.owner.beeps, 2) << name;
    }
    // Values shared between records (one compiled stylesheet for many items) are fine.
    {
        // Both records refer to the same dictionary. Sharing as such must be accepted; the refused
        // cases above differ in that their sharing multiplies from level to level.
        Ref<Dictionary> cache = Dictionary::create({{FieldText, Dictionary::create()}});
        Ref<Array> records = Array::create();
        for (int i = 0; i < 2; ++i)
            records->addObject(
                Dictionary::create({{CopyNodeData, Dictionary::create({{KeyStyleSheetArrayCache, cache}})}}));
        EXPECT_TRUE(decodeDocumentFormatPasteboardData(archivedDataWithRootObject(records)));
    }
    // The paste takes the compiled stylesheet by identity: a large one shared by the records of a
    // large copy counts once (it was counted per record, and such a copy was refused as too large).
    {
        Ref<Dictionary> formats = Dictionary::create();
        // The formats number 5000 and the records 20000. Counted per record that would be 100
        // million entries; counted once it is 5000 beside the records themselves.
        for (int i = 0; i < 5000; ++i)
            formats->setObject(Dictionary::create({{KeyValue, i}}), QString::number(i));
        Ref<Dictionary> cache = Dictionary::create({{FieldText, formats}});
        Ref<Array> records = Array::create();
        for (int i = 0; i < 20000; ++i)
            records->addObject(
                Dictionary::create({{CopyNodeData, Dictionary::create({{KeyStyleSheetArrayCache, cache}})}}));
        // The decoder writes its reason for a refusal here, and the message is printed if the
        // expectation fails.
        QString why;
        EXPECT_TRUE(decodeDocumentFormatPasteboardData(archivedDataWithRootObject(records), &why))
            << qPrintable(why);
    }
    // One string shared by many records: each pasted copy counts.
    {
        // The archive needs the string just once, but a paste gives every item its own copy: 150
        // records with 1,000,000 characters each make 150 million. The size limit has to go by
        // that sum and not by the length of the data.
        Ref<Dictionary> big = Dictionary::create({{KeyValue, QString(1'000'000, u'x')}});
        Ref<Array> records = Array::create();
        for (int i = 0; i < 150; ++i)
            records->addObject(Dictionary::create({{CopyNodeData, Dictionary::create({{FieldComment, big}})}}));
        QString why;
        EXPECT_FALSE(decodeDocumentFormatPasteboardData(archivedDataWithRootObject(records), &why));
        // The reason is compared too, so that a refusal on other grounds, such as a wrong kind of
        // value, does not pass for the size check.
        EXPECT_EQ(why, QStringLiteral("the copied items are too large"));
    }
    // The valid form of the same data pastes.
    PasteboardFixture f;
    // This is the counterpart to the refused cases: the same steps with undamaged bytes do paste,
    // so the refusals come from the damage and not from the way the data was put on the
    // pasteboard.
    f.buildSmallOutline();
    selectFields(f, {{"b", FieldItem}});
    f.board().declareTypes({DocumentFormatPboardType});
    f.board().setData(valid, DocumentFormatPboardType);
    f.controller->paste();
    EXPECT_EQ(textOf(f["b"]->lower()), QStringLiteral("x"));
}

// Ids supplied by outside data were kept when no item had them: the data chose its items' ids.
TEST(PasteItems, ItemsFromOutsideDataGetFreshIds)
{
    // The parent asks for this id and the child for the next one. Being constexpr, it can be read
    // in the lambda below without a capture.
    constexpr std::uint64_t chosen = 0x1234567890ull;
    // Builds a new set of records on each call, so the pasteboard data and the snippet share no
    // dictionaries.
    auto records = [] {
        Ref<Array> child = Array::create();
        child->addObject(Dictionary::create({{CopyNodeData,
            Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(chosen + 1)}})}})}}));
        Ref<Array> records = Array::create();
        records->addObject(Dictionary::create({{CopyNodeData,
                                                   Dictionary::create({{FieldItem,
                                                       Dictionary::create({{KeyUniqueId, Value::unsignedInteger(chosen)}})}})},
            {CopyNodeChild, child}}));
        return records;
    };
    const QByteArray items = archivedDataWithRootObject(records());
    // A snippet holds the same records one step deeper, as an array under a key of a dictionary,
    // and has a decoder of its own.
    const QByteArray snippet = archivedDataWithRootObject(Dictionary::create({{SnippetOutlinesKey, records()}}));
    EXPECT_TRUE(decodeOutlineSnippetData(snippet));
    const Ref<Array> outlines = decodeOutlineSnippetData(snippet)->arrayForKey(SnippetOutlinesKey);
    // For a snippet the id is already gone after decoding, before any paste. Other code that takes
    // the decoded records, such as the library, does not see it either.
    EXPECT_FALSE(outlines->objectAtIndex(0).toDictionary()->dictionaryForKey(CopyNodeData)->dictionaryForKey(FieldItem)->containsKey(KeyUniqueId));

    PasteboardFixture f;
    f.buildSmallOutline();
    selectFields(f, {{"b", FieldItem}});
    f.board().declareTypes({DocumentFormatPboardType});
    f.board().setData(items, DocumentFormatPboardType);
    f.userEvent([&] { f.controller->paste(); });
    OutlineItem* pasted = f["b"]->lower();
    ASSERT_TRUE(pasted && pasted->child());
    // Both levels are checked, since a replacement of the top record's id alone would let the
    // child keep the one it asked for.
    EXPECT_NE(pasted->uniqueId().toUInt64(), chosen);
    EXPECT_NE(pasted->child()->uniqueId().toUInt64(), chosen + 1);
}

// Outside data whose items' own fields list clones that their clone information does not name
// (with the id of an item they were copied from): the lists are dropped as the items are made,
// and no pasted item joins the group of an item the lists name, alone or among plain items.
TEST(PasteItems, CloneListsTheCloneInformationDoesNotNameAreDropped)
{
    // Each flag stands for one pasted record and tells whether it carries a clone list. In the
    // second case a listed record sits between two plain ones, so the list must be dropped even if
    // its neighbours have none.
    const struct {
        const char* name;
        std::vector<bool> listed;
    } cases[] = {{"alone", {true}}, {"among plain items", {false, true, false}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PasteboardFixture g;
        g.buildSmallOutline();
        // Each with the id of the item it was copied from, none naming a clone.
        Ref<Array> records = Array::create();
        for (size_t i = 0; i < c.listed.size(); ++i) {
            const QByteArray text = QByteArray("pasted ") + QByteArray::number(qulonglong(i));
            Ref<Dictionary> itemField = Dictionary::create();
            // The list points to a, a real item of this outline that is no clone. A paste that
            // trusted it would have somebody to join.
            if (c.listed[i])
                itemField->setObject(Array::create({Value(g["a"]->pointerDictionary())}), KeyClones);
            records->addObject(Dictionary::create({{CopyNodeData,
                Dictionary::create({{FieldItem, itemField},
                    {FieldText, Dictionary::create({{KeyValue, AttributedString::create(QString::fromLatin1(text))}})},
                    {KeyCloneDescendantInfo,
                        Dictionary::create({{PointerID,
                            Dictionary::create({{PointerID, Value::unsignedInteger(0x4242ull + i)}})}})}})}}));
        }
        g.board().declareTypes({DocumentFormatPboardType});
        g.board().setData(archivedDataWithRootObject(records), DocumentFormatPboardType);
        selectFields(g, {{"c", FieldItem}});
        g.userEvent([&] { g.controller->paste(); });
        g.relayout();
        OutlineItem* pasted = g["c"]->lower();
        // Follows the pasted items down from c in step with the flags. If there are too few,
        // `pasted` becomes null and the ASSERT stops the test before it is used.
        for (size_t i = 0; i < c.listed.size(); ++i, pasted = pasted ? pasted->lower() : nullptr) {
            ASSERT_TRUE(pasted);
            EXPECT_EQ(textOf(pasted), QStringLiteral("pasted %1").arg(i));
            EXPECT_FALSE(static_cast<ControllerItem*>(pasted)->isClone()) << i;
            // It is not enough that the item does not count as a clone: the stored list itself has
            // to be gone, so nothing can pick it up later.
            EXPECT_TRUE(pasted->objectForKeyDirectly(KeyClones, FieldItem).isNil()) << i;
        }
        // The other side is checked as well, because a group could also form by an entry made at
        // a.
        EXPECT_FALSE(g["a"]->isClone());
        EXPECT_TRUE(g["a"]->cloneItems().empty());
    }
}

TEST(PasteValidation, ItemDataWaitsForTheEditAndTextNeedsAField)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    // Nothing has been copied yet, so there is nothing a paste could use.
    EXPECT_FALSE(f.controller->canPaste());
    selectFields(f, {{"b", FieldItem}});
    f.controller->doCopy();
    EXPECT_TRUE(f.controller->canPaste());
    EXPECT_TRUE(f.controller->canPasteAsChildren());
    // The text types are there, but a whole item is no text field.
    EXPECT_FALSE(f.controller->canPasteAsPlainText());
    // While the owner is locked, items cannot be pasted although the data is still there; both
    // commands go by this.
    f.owner.locked = true;
    EXPECT_FALSE(f.controller->canPaste());
    EXPECT_FALSE(f.controller->canPasteAsChildren());
    f.owner.locked = false;
    f.controller->deselectAllObjects();
    putCursor(f, "c", FieldText);
    // With an edit open in the text field of c, the same pasteboard is accepted again, this time
    // for its text types.
    f.owner.editor.editing = f["c"];
    EXPECT_TRUE(f.controller->canPaste()); // text into the edited field
    // Now the pasteboard offers item data and no text. The open edit can take no items, so the
    // command is off whatever the bytes contain.
    f.board().declareTypes({DocumentFormatPboardType});
    f.board().setData(QByteArray("x"), DocumentFormatPboardType);
    EXPECT_FALSE(f.controller->canPaste());
    f.owner.editor.editing = nullptr;
}

TEST(OutlineSnippets, ThreeItemsSavedToTheLibraryComeBackInOrder)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    selectFields(f, {{"a", FieldItem}, {"b", FieldItem}, {"c", FieldItem}});
    f.controller->saveSelectedItemsToLibrary(0);
    ASSERT_EQ(f.clipboard.saved.size(), 1u);
    EXPECT_FALSE(f.clipboard.saved.front().second);
    EXPECT_EQ(f.clipboard.listUpdates, 1);
    const Ref<Dictionary> snippet = f.clipboard.saved.front().first;
    // Three records stand for five items: a1 and a2 travel inside the record of a, so they do not
    // count at this level.
    ASSERT_EQ(snippet->arrayForKey(SnippetOutlinesKey)->count(), 3);

    // Stored and read back as the library does.
    const Ref<Dictionary> stored = decodeOutlineSnippetData(archivedDataWithRootObject(snippet));
    ASSERT_TRUE(stored);
    f.clipboard.library->addObject(Dictionary::create({{QStringLiteral("object"), stored},
        {QStringLiteral("title"), QStringLiteral("t")}, {QStringLiteral("path"), QStringLiteral("/x")}}));
    selectFields(f, {{"c", FieldItem}});
    // The library has one entry, at index 0, so index 5 is out of range and has to leave the
    // outline alone.
    f.controller->pasteItemsFromLibrary(5); // no such entry
    EXPECT_EQ(treeOf(f.root).size(), 5);
    f.userEvent([&] { f.controller->pasteItemsFromLibrary(0); });
    // The three families come back after the selected c in their old order, which doubles the five
    // rows to ten.
    EXPECT_EQ(treeOf(f.root), (QStringList {"a", "  a1", "  a2", "b", "c", "a", "  a1", "  a2", "b", "c"}));
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Paste"));
}

TEST(OutlineSnippets, AFileThatIsNoSnippetPastesNothing)
{
    QTemporaryDir folder;
    PasteboardFixture f;
    f.buildSmallOutline();
    selectFields(f, {{"c", FieldItem}});
    const QString bad = folder.filePath(QStringLiteral("bad.ziv2_outlines"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is a readable archive and has the right ending, but its dictionary lacks the
    // outlines. The refusal has to come from the contents.
    file.write(
        archivedDataWithRootObject(Dictionary::create({{QStringLiteral("title"), QStringLiteral("x")}})));
    // Closing writes out what is still buffered, so the paste reads the complete file.
    file.close();
    f.clipboard.chosenFile = bad;
    f.controller->pasteItemsFromFile();
    // A path with no file behind it goes through the same command and must end the same way, with
    // the five rows unchanged.
    f.controller->pasteItemsFromFileAtPath(folder.filePath(QStringLiteral("missing.ziv2_outlines")));
    EXPECT_EQ(treeOf(f.root).size(), 5);

    Ref<Array> records = ControllerDocument::copyRecordsForItems({f["b"]});
    // This ending differs from the one above and is accepted as well; the records inside decide
    // what is pasted.
    const QString good = folder.filePath(QStringLiteral("good.qur_outlines"));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::WriteOnly));
    goodFile.write(archivedDataWithRootObject(Dictionary::create({{SnippetOutlinesKey, records}})));
    goodFile.close();
    f.clipboard.chosenFile = good;
    f.controller->pasteItemsFromFile();
    EXPECT_EQ(textOf(f["c"]->lower()), QStringLiteral("b"));
}

} // namespace
} // namespace ziv::test
