// Item flags as commands: check marks spread to families and are recomputed up the ancestors,
// the states of mixed selections, invisibility against the cursor and the edit, and the names
// of the undo steps.
#include "styling_fixture.h"

#include "platform/services/StringTables.h"
#include "platform/values/Archiver.h"

#include <algorithm>

namespace ziv::test {

namespace {

class ItemFlags : public ::testing::Test {
protected:
    // root: p (c1 (g), c2), q; every item has a checkbox.
    void SetUp() override
    {
        f.buildFamily();
        f.userEvent([&] { f.controller->applyStyleSheetToShowCheckbox(); });
        f.settle();
    }
    bool checked(const std::string& name) { return f[name]->boolForKey(KeyCheck, FieldItem); }
    QString undoName() { return f.owner.undo.undoActionName(); }
    static QString named(const char* key) { return localizedString(QStringLiteral("UndoStrings"), QString::fromLatin1(key)); }

    StylingFixture f;
};

} // namespace

TEST_F(ItemFlags, CheckingSpreadsDownAndRecomputesTheAncestors)
{
    ASSERT_TRUE(f["p"]->hasCheckbox());
    f.select({"c1"});
    f.userEvent([&] { f.controller->checkSelectedItems(); });
    EXPECT_TRUE(checked("c1"));
    EXPECT_TRUE(checked("g"));
    EXPECT_FALSE(checked("p")); // c2 still unchecked
    EXPECT_EQ(undoName(), named("Check"));
    f.select({"c2"});
    f.userEvent([&] { f.controller->checkSelectedItems(); });
    EXPECT_TRUE(checked("p")); // its last unchecked child
    EXPECT_FALSE(checked("root"));
    f.select({"g"});
    f.userEvent([&] { f.controller->checkSelectedItems(); });
    EXPECT_FALSE(checked("g"));
    EXPECT_FALSE(checked("c1"));
    EXPECT_FALSE(checked("p"));
    EXPECT_EQ(undoName(), named("Uncheck"));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(checked("g"));
    EXPECT_TRUE(checked("c1"));
    EXPECT_TRUE(checked("p"));
}

// Several families checked in one step are recounted in one pass: each check is counted once in
// every family it belongs to, for siblings, cousins and a family with its own children.
TEST_F(ItemFlags, CheckingSeveralFamiliesCountsEachCheckOnceUpTheTree)
{
    const auto familyChecks = [&](const std::string& name) {
        std::vector<OutlineItem*> family;
        f[name]->recursiveCollectFamilyIDsInArrayWithoutAttributes(family, f[name]);
        return int(std::count_if(family.begin(), family.end(), [](OutlineItem* item) {
            return static_cast<ControllerItem*>(item)->hasCheckbox() && item->boolForKey(KeyCheck, FieldItem);
        }));
    };
    const std::vector<std::string> all {"root", "p", "c1", "c2", "g", "q"};
    for (const std::vector<std::string>& selection :
        std::vector<std::vector<std::string>> {{"c1", "q"}, {"c1", "c2"}, {"g", "q"}, {"p", "q"}}) {
        f.select(selection);
        f.userEvent([&] { f.controller->checkSelectedItems(); });
        for (const std::string& name : all)
            EXPECT_EQ(f[name]->statistic(StatCheckCount, FieldItem), familyChecks(name))
                << name << " after checking " << selection.front() << " and " << selection.back();
        f.userEvent([&] { f.owner.undo.undo(); });
        for (const std::string& name : all) {
            EXPECT_FALSE(checked(name)) << name;
            EXPECT_EQ(f[name]->statistic(StatCheckCount, FieldItem), 0) << name << " after undo";
        }
    }
}

// Undo and redo recount only the changed families and their ancestors, as the command does: the
// counts they leave are those a recount of the whole outline gives, for single items, families
// inside families, the parent rule's own changes and the top item.
TEST_F(ItemFlags, UndoingAndRedoingChecksCountAsAWholeRecount)
{
    const std::vector<std::string> all {"root", "p", "c1", "c2", "g", "q"};
    const auto counts = [&] {
        std::vector<int> read;
        for (const std::string& name : all)
            for (const QString& key : {StatCheckCount, StatCheckboxCount, StatFamilyItemCount, StatFamilyCharacterCount})
                read.push_back(f[name]->statistic(key, FieldItem));
        return read;
    };
    const auto expectWholeRecount = [&](const char* when) {
        const std::vector<int> kept = counts();
        f.root->recursiveUpdateStatisticsFromItem(f.root);
        EXPECT_EQ(kept, counts()) << when;
    };
    for (const std::vector<std::string>& selection : std::vector<std::vector<std::string>> {
             {"g"}, {"c1", "c2"}, {"p", "g", "q"}, {"c2"}, {"root"}}) {
        SCOPED_TRACE(selection.front() + " and " + std::to_string(selection.size() - 1) + " more");
        f.select(selection);
        f.userEvent([&] { f.controller->checkSelectedItems(); });
        expectWholeRecount("after the command");
        f.userEvent([&] { f.owner.undo.undo(); });
        expectWholeRecount("after undo");
        f.userEvent([&] { f.owner.undo.redo(); });
        expectWholeRecount("after redo");
    }
    // The checks stay as the last redo left them: every step above built on the one before.
    EXPECT_TRUE(checked("root"));
}

TEST_F(ItemFlags, CheckingTheTopItemMarksEveryChangedItemForSaving)
{
    f.document->outline().clearModifiedItemsList();
    f.controller->setCursoredItemPointer(f.root->pointerDictionary(), false);
    f.userEvent([&] { f.controller->setChecked(); });
    for (const char* name : {"p", "c1", "c2", "g", "q"}) {
        EXPECT_TRUE(checked(name)) << name;
        EXPECT_TRUE(f.document->outline().modifiedItems()->containsKey(QString::number(f[name]->uniqueIdValue()))) << name;
    }
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(checked("g"));
}

TEST_F(ItemFlags, StatesOfMixedSelections)
{
    ControllerItem* attribute = f.make("p@");
    f["p"]->insertAttributeItem(attribute);
    f.document->outline().addItem(attribute, false, true);
    f.settle();
    f.select({"p"});
    f.userEvent([&] { f.controller->setShowAttributesToSelectedItems(); });
    EXPECT_EQ(f.controller->showAttributesState(), 1);
    f.select({"p", "q"}); // q has no attribute items: never 1
    EXPECT_EQ(f.controller->showAttributesState(), -1);
    f.select({"c1", "c2"});
    f.userEvent([&] { f.controller->lockSelectedItems(); });
    EXPECT_EQ(f.controller->lockState(), 1);
    f.select({"c1", "q"});
    EXPECT_EQ(f.controller->lockState(), -1);
    f.userEvent([&] { f.controller->lockSelectedItems(); });
    EXPECT_EQ(f.controller->lockState(), 1);
    EXPECT_EQ(undoName(), named("Lock"));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(f["q"]->boolForKey(KeyLock, FieldItem));
    EXPECT_TRUE(f["c1"]->boolForKey(KeyLock, FieldItem));
}

TEST_F(ItemFlags, HidingNeverTakesTheTopItemAndClearsACursorThatIsNoLongerShown)
{
    f.select({"q"});
    f.userEvent([&] { f.controller->hideSelectedItems(); });
    EXPECT_TRUE(f["q"]->boolForKey(KeyInvisible, FieldItem));
    EXPECT_EQ(undoName(), named("Make Invisible"));
    // The top item among the selection leaves nothing to hide.
    f.select({});
    f.controller->setCursoredItemPointer(f.root->pointerDictionary(), false);
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->hideSelectedItems(); });
    EXPECT_FALSE(f.owner.undo.canUndo());
    EXPECT_FALSE(f.root->boolForKey(KeyInvisible, FieldItem));

    f.userEvent([&] { f.controller->toggleHiddenItemsAppearance(); });
    EXPECT_EQ(undoName(), named("Show Invisible Items"));
    f.relayout(); // the fake lays out without invisible items: q is not shown
    f.controller->setCursoredItemPointer(f.pointer("q"), false);
    f.userEvent([&] { f.controller->toggleHiddenItemsAppearance(); });
    EXPECT_EQ(undoName(), named("Hide Invisible Items"));
    EXPECT_EQ(f.controller->itemAtCursor(), nullptr);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(f.document->attributeForKey(QStringLiteral("document.show_invisible_items")).toBool());
}

TEST_F(ItemFlags, FoldingTheEditedItemMovesACaretBeyondTheFirstLineToTheStart)
{
    f.controller->setCursoredItemPointer(f.pointer("c1", FieldText), false);
    f.controller->setCursoredField(FieldText);
    f.owner.editor.editing = f["c1"];
    f.owner.editor.firstLineGlyphs = 1;
    f.owner.editor.ranges = {{2, 0}};
    f.select({"c1"});
    f.owner.editor.editing = f["c1"];
    f.userEvent([&] { f.controller->inlineSelectedItems(); });
    EXPECT_TRUE(f["c1"]->boolForKey(QStringLiteral("fold"), FieldItem));
    EXPECT_EQ(f.owner.editor.selectedRange().location, 0);
    EXPECT_EQ(undoName(), named("Fold"));
}

TEST_F(ItemFlags, DroppedItemsAreBookmarkedOnceAndPointersOfOtherDocumentsIgnored)
{
    Ref<Array> pointers = Array::create();
    pointers->addObject(f["c2"]->pointerDictionary());
    Ref<Dictionary> stranger = Dictionary::create();
    stranger->setObject(Value::unsignedInteger(12345), PointerID);
    pointers->addObject(stranger);
    MemoryPasteboard drop;
    drop.setData(archivedDataWithRootObject(pointers), ItemIdentifierPasteboardType);
    f.userEvent([&] { f.controller->bookmarkDroppedItems(drop); });
    EXPECT_TRUE(f["c2"]->boolForKey(KeyBookmark, FieldItem));
    EXPECT_EQ(f.controller->bookmarkedItems(), std::vector<ControllerItem*> {f["c2"]});
    EXPECT_EQ(undoName(), named("Bookmark"));
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->bookmarkDroppedItems(drop); });
    EXPECT_FALSE(f.owner.undo.canUndo());
}

} // namespace ziv::test
