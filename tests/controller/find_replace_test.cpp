// Find Next and Find Previous walking fields and items, wrapping and reporting; the word and case
// options; collapsed and hoisted items; Replace through the field editor; Replace All as one undo
// step; runs that outlive edits and deleted items.
#include "controller_fakes.h"
#include "find_support.h"
#include "undo_harness.h"

#include "model/ModelHooks.h"
#include "model/ModelKeys.h"

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// Drives the controller's Find, Replace and Replace All against fakes for the owner, the field
// editor and the find services. A test builds a fresh fixture, usually puts the caret somewhere
// with editAt, sends commands inside userEvent, then compares the edited item, cursored field and
// range with hand-counted positions. A run of searches keeps its direction, starting field and
// last match in the controller, while beeps and messages pile up in the fakes, so the order of
// calls within a test matters. Replace works through the field editor, whereas Replace All changes
// the model, which is why its results are read back from the items. The undo cases at the end hand
// a setup and an action to a shared harness.
const QString FieldFront = QStringLiteral("_column_front");
const QString FieldNote = QStringLiteral("_column_note");

void setFieldText(ControllerItem* item, const QString& field, const QString& text)
{
    // Writes to the model without going through the field editor or a controller command, so a
    // test can change text without ending a run of searches.
    item->setObjectDirectly(AttributedString::create(text), KeyValue, field);
}

QString editedTextOf(ControllerItem* item, const QString& field = FieldText)
{
    // A field without a value yields a null QString, which Qt compares equal to an empty one, so
    // comparing with an empty string cannot tell a missing field from a blank one.
    Ref<AttributedString> text = item->attributedStringForIdentifier(field);
    return text ? text->string() : QString();
}

// root, then a "apple pie", b "banana" with the comment "apple tart", c "crab apple"; the top item
// holds every field so Replace All walks them all.
struct FindFixture : ControllerFixture {
    FakeFindServices services;
    FindFixture()
    {
        // Must be set before the first search, since the tests read messages and redisplays from
        // this object.
        owner.find = &services;
        setFieldText(root, FieldComment, QString());
        setFieldText(root, FieldFront, QString());
        setFieldText(root, FieldNote, QString());
        setFieldText(child("root", "a"), FieldText, QStringLiteral("apple pie"));
        setFieldText(child("root", "b"), FieldText, QStringLiteral("banana"));
        setFieldText((*this)["b"], FieldComment, QStringLiteral("apple tart"));
        setFieldText(child("root", "c"), FieldText, QStringLiteral("crab apple"));
        // Tests that add, clone or collapse items later call this again before they search; tests
        // that only change text do not.
        relayout();
    }
    // Selects in the fake editor directly, then drops the find target so that the next search
    // starts from this selection and not from the previous match. That lets a test call it again
    // midway to start over.
    void editAt(const std::string& name, const QString& field, Range selection)
    {
        userEvent([&] { controller->focusItemFieldHilightRange((*this)[name], field, selection); });
        // A fatal assertion returns from this helper only; the calling test carries on after a
        // failure here.
        ASSERT_EQ(owner.editor.editing, (*this)[name]);
        owner.editor.ranges = {selection};
        // As a click into the field does.
        controller->resetCurrentFindTarget();
    }
    struct Place {
        ControllerItem* item;
        QString field;
        Range range;
    };
    // Where the field editor shows the last match.
    Place shown() const
    {
        return {owner.editor.editing, controller->cursoredField(), owner.editor.selectedRange()};
    }
    void next(const FindOptionValues& values)
    {
        userEvent([&] { controller->findStringForward(findOptions(values)); });
    }
    void previous(const FindOptionValues& values)
    {
        userEvent([&] { controller->findStringBackward(findOptions(values)); });
    }
};

// Checks two separate records of a match: what the field editor shows and the result range the
// controller keeps for the item. They have to agree, or the highlight and the selection would
// drift apart.
void expectShown(const FindFixture& f, ControllerItem* item, const QString& field, Range range)
{
    const FindFixture::Place place = f.shown();
    EXPECT_EQ(place.item, item);
    EXPECT_EQ(place.field, field);
    EXPECT_EQ(place.range, range);
    EXPECT_EQ(f.controller->findResultRangeForItem(item, field), range);
}

TEST(FindNext, WalksFieldsAndItemsFromTheCaretStopsAtTheStartThenReportsTheWrap)
{
    FindFixture f;
    // Caret 3 is inside "apple", whose match begins at 0. Searching forward from 3 sees only "le
    // pie", so the match in a is left for after the wrap.
    f.editAt("a", FieldText, {3, 0});
    const FindOptionValues apple {.find = QStringLiteral("apple")};

    f.next(apple); // nothing after the caret in a: b's comment
    expectShown(f, f["b"], FieldComment, {0, 5});
    f.next(apple);
    // "crab " takes five characters, so the match is at 5 with length 5.
    expectShown(f, f["c"], FieldText, {5, 5});
    // Back at the starting field, which holds the string: a stop without a message.
    const int beeps = f.owner.beeps;
    f.next(apple);
    EXPECT_EQ(f.owner.beeps, beeps);
    EXPECT_TRUE(f.services.flashed.isEmpty());
    expectShown(f, f["c"], FieldText, {5, 5});
    // The next search takes the starting field from its start.
    f.next(apple);
    expectShown(f, f["a"], FieldText, {0, 5});
    // The wrap is reported here, with the first match beyond the starting field, and not with the
    // match inside it one call earlier.
    f.next(apple);
    expectShown(f, f["b"], FieldComment, {0, 5});
    EXPECT_EQ(f.services.flashed, QStringList {QStringLiteral("Search wrapped.")});
    EXPECT_EQ(f.owner.beeps, beeps + 1);
    // Every Find clears the panel's message line first.
    EXPECT_EQ(f.services.panelMessages.count(QString()), 5);
}

TEST(FindPrevious, MirrorsFindNextFromTheCaretBackwards)
{
    FindFixture f;
    // Caret 10 is the end of "crab apple", so the match covering 5 to 10 lies wholly before it.
    f.editAt("c", FieldText, {10, 0});
    const FindOptionValues apple {.find = QStringLiteral("apple")};
    f.previous(apple);
    expectShown(f, f["c"], FieldText, {5, 5});
    f.previous(apple);
    expectShown(f, f["b"], FieldComment, {0, 5});
    f.previous(apple);
    expectShown(f, f["a"], FieldText, {0, 5});
    // The mode is 1 during a forward run, -1 during a backward one and 0 when no run is active.
    EXPECT_EQ(f.controller->searchForwardMode(), -1);
    // Find Next after Find Previous starts a new run from the start of the editor's selection.
    f.next(apple);
    EXPECT_EQ(f.controller->searchForwardMode(), 1);
    // The selection left by Find Previous starts at 0, so the new forward run finds the same match
    // once more before moving on to b.
    expectShown(f, f["a"], FieldText, {0, 5});
    f.next(apple);
    expectShown(f, f["b"], FieldComment, {0, 5});
}

TEST(FindNext, WithoutEditingOrSelectionStartsAtTheLastItemAndWraps)
{
    FindFixture f;
    f.next({.find = QStringLiteral("apple")});
    // The starting item is searched from its beginning, so c's own match at 5 comes first and a's
    // follows after the wrap.
    expectShown(f, f["c"], FieldText, {5, 5});
    f.next({.find = QStringLiteral("apple")});
    expectShown(f, f["a"], FieldText, {0, 5});
}

TEST(FindNext, TheTopItemIsSearchedOnlyWhileItIsShown)
{
    FindFixture f;
    f.editAt("a", FieldText, {0, 0});
    f.next({.find = QStringLiteral("root")});
    EXPECT_EQ(f.services.flashed, QStringList {QStringLiteral("Not found.")});
    // A failed search leaves the editor on the item it was in.
    EXPECT_EQ(f.owner.editor.editing, f["a"]);
}

TEST(FindNext, NothingToFindReportsNotFoundAndBeeps)
{
    FindFixture f;
    f.editAt("a", FieldText, {0, 0});
    f.next({.find = QStringLiteral("zebra")});
    EXPECT_EQ(f.services.flashed, QStringList {QStringLiteral("Not found.")});
    EXPECT_EQ(f.owner.beeps, 1);
    // The panel, when shown, gets the message on its line instead.
    f.services.panelShown = true;
    f.next({.find = QStringLiteral("zebra")});
    // Clearing the line posts an empty string before the search, so the report is the last entry.
    EXPECT_EQ(f.services.panelMessages.last(), QStringLiteral("Not found."));
}

TEST(FindNext, AnEmptyFindStringOnlyRedraws)
{
    FindFixture f;
    f.editAt("a", FieldText, {2, 0});
    // Building the fixture and focusing a field may already have marked areas of the pane, so only
    // growth beyond this count says anything about the searches.
    const int marked = int(f.owner.pane.marked.size());
    f.next({});
    f.previous({});
    EXPECT_EQ(f.services.redisplays, 2);
    EXPECT_GT(int(f.owner.pane.marked.size()), marked);
    // Neither call starts a run, and the caret stays at 2, so a later search with a real string
    // begins from where the user is.
    EXPECT_EQ(f.controller->searchForwardMode(), 0);
    EXPECT_EQ(f.owner.editor.selectedRange(), (Range {2, 0}));
    EXPECT_EQ(f.owner.beeps, 0);
}

TEST(FindNext, CaseOptionDecides)
{
    FindFixture f;
    setFieldText(f["b"], FieldText, QStringLiteral("Crab APPLE"));
    f.editAt("a", FieldText, {1, 0});
    f.next({.find = QStringLiteral("APPLE"), .caseInsensitive = false});
    expectShown(f, f["b"], FieldText, {5, 5});
    // Placing the caret again discards the first run. Caret 1 is past the start of "apple" in a,
    // so both runs reach b's text first.
    f.editAt("a", FieldText, {1, 0});
    f.next({.find = QStringLiteral("APPLE"), .caseInsensitive = true});
    expectShown(f, f["b"], FieldText, {5, 5});
    f.next({.find = QStringLiteral("APPLE"), .caseInsensitive = true});
    // This step separates the two settings: the comment holds "apple" in lower case, which "APPLE"
    // matches only when case is ignored.
    expectShown(f, f["b"], FieldComment, {0, 5});
}

TEST(FindNext, CollapsedChildrenAreFoundAndRevealedUnlessOnlyDisplayedItemsAreSearched)
{
    FindFixture f;
    setFieldText(f.child("a", "hidden"), FieldText, QStringLiteral("kiwi"));
    // Collapses a, so its child exists in the model but is not displayed after the layout below.
    f["a"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f.relayout();
    f.editAt("c", FieldText, {0, 0});

    f.next({.find = QStringLiteral("kiwi"), .displayedOnly = true});
    // value(0) gives an empty string when nothing was flashed, so a missing message fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(f.services.flashed.value(0), QStringLiteral("Not found."));
    EXPECT_EQ(f.owner.editor.editing, f["c"]);

    f.next({.find = QStringLiteral("kiwi")});
    expectShown(f, f["hidden"], FieldText, {0, 4});
    // Revealing the match changes the stored expand state of the parent, not just the view.
    EXPECT_TRUE(f["a"]->boolForKey(QStringLiteral("expand"), FieldItem));
}

TEST(FindNext, OnlyTheHoistedFamilyWhenAsked)
{
    FindFixture f;
    setFieldText(f.child("b", "b1"), FieldText, QStringLiteral("apple core"));
    f.relayout();
    // The hoist is applied to the active item, so b is made active first; the assertion below
    // confirms it took effect.
    f.userEvent([&] { f.controller->changeActiveTextTo(f["b"]); });
    f.userEvent([&] { f.controller->hoist(); });
    ASSERT_EQ(f.controller->hoistedItem(), f["b"]);
    // "banana" does not contain the string, so coming back round to this field gives the not-found
    // report instead of the silent stop seen when the starting field holds a match.
    f.editAt("b", FieldText, {0, 0});
    const FindOptionValues options {.find = QStringLiteral("apple"), .hoistedOnly = true};
    f.next(options);
    expectShown(f, f["b"], FieldComment, {0, 5});
    f.next(options);
    expectShown(f, f["b1"], FieldText, {0, 5});
    // a and c lie outside the family; the starting field does not hold the string.
    f.next(options);
    EXPECT_EQ(f.services.flashed, QStringList {QStringLiteral("Not found.")});
    // The report did not end the run: the next search goes round the family again and announces
    // the wrap with its first match.
    f.next(options);
    expectShown(f, f["b"], FieldComment, {0, 5});
    EXPECT_EQ(f.services.flashed.last(), QStringLiteral("Search wrapped."));
}

TEST(FindNext, LockedItemsAreSearched)
{
    FindFixture f;
    // A lock keeps Replace All away from an item but must not hide it from Find.
    f["c"]->setObjectDirectly(true, KeyLock, FieldItem);
    f.editAt("a", FieldText, {1, 0});
    f.next({.find = QStringLiteral("crab")});
    EXPECT_EQ(f.controller->findResultRangeForItem(f["c"], FieldText), (Range {0, 4}));
}

TEST(FindNext, ARunSurvivesItsFieldShrinkingAndItsItemBeingDeleted)
{
    FindFixture f;
    // The matches are at 0, 5, 10 and 15, so two searches from caret 0 leave the current range at
    // 5 with length 4.
    setFieldText(f["a"], FieldText, QStringLiteral("pear pear pear pear"));
    f.editAt("a", FieldText, {0, 0});
    f.next({.find = QStringLiteral("pear")});
    f.next({.find = QStringLiteral("pear")});
    expectShown(f, f["a"], FieldText, {5, 4});
    // Replace All changes the text outside the field editor: the kept range now reaches past it.
    f.userEvent([&] { f.controller->replaceAll(findOptions({.find = QStringLiteral("pear ")})); });
    // "pear " is deleted three times and the last word, with no space after it, stays. The text
    // shrinks from 19 characters to 4 while the remembered range still covers 5 to 9, so the next
    // search has to cope with a start beyond the end.
    ASSERT_EQ(editedTextOf(f["a"]), QStringLiteral("pear"));
    f.next({.find = QStringLiteral("apple")});
    expectShown(f, f["b"], FieldComment, {0, 5});

    // The current item goes away (editing ends first, as the delete commands do): the next Find
    // starts a new run, from the last item as nothing is edited or selected.
    f.userEvent([&] {
        f.owner.editor.setEditingItem(nullptr);
        f.controller->deleteMultipleItems(Array::create({Value(f.pointer("b"))}));
    });
    f.next({.find = QStringLiteral("apple")});
    // With b deleted, c is the last remaining item and is searched from its start.
    expectShown(f, f["c"], FieldText, {5, 5});
}

// Word match modes over "cat. cat concat cats" (matches at 0, 5, 12 and 16): only NUL, space,
// ideographic space, tab and line feed separate words.
TEST(ReplaceAll, WordModesAndCase)
{
    struct Case {
        // Bit 1 asks that a match begin a word and bit 2 that it end one, so 3 asks for both. Mode
        // 1 rejects the match at 12, which follows "n". Mode 2 rejects 0, followed by a full stop,
        // and 16, followed by "s". Mode 3 is left with 5. Mode 7 gives the same result as 0.
        int word;
        bool caseInsensitive;
        QString find;
        QString expected;
    };
    const Case cases[] = {
        {0, true, QStringLiteral("cat"), QStringLiteral("X. X conX Xs")},
        {1, true, QStringLiteral("cat"), QStringLiteral("X. X concat Xs")},
        {2, true, QStringLiteral("cat"), QStringLiteral("cat. X conX cats")},
        {3, true, QStringLiteral("cat"), QStringLiteral("cat. X concat cats")},
        {3, true, QStringLiteral("CAT"), QStringLiteral("cat. X concat cats")},
        {0, false, QStringLiteral("CAT"), QStringLiteral("cat. cat concat cats")},
        {7, true, QStringLiteral("cat"), QStringLiteral("X. X conX Xs")},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each row keeps one replacement from feeding the next.
        FindFixture f;
        setFieldText(f["a"], FieldText, QStringLiteral("cat. cat concat cats"));
        f.userEvent([&] {
            f.controller->replaceAll(findOptions({.find = c.find,
                .replace = QStringLiteral("X"),
                .caseInsensitive = c.caseInsensitive,
                .word = c.word}));
        });
        // The mode and search string are added to the failure message, because the rows share this
        // one assertion.
        EXPECT_EQ(editedTextOf(f["a"]), c.expected) << c.word << " " << c.find.toStdString();
    }
}

TEST(ReplaceAll, CountsChangedFieldsAndGrowsWithoutRescanningTheInsertedText)
{
    FindFixture f;
    setFieldText(f["a"], FieldText, QStringLiteral("aaa"));
    // Replaces "banana", whose own letters would match and raise the count checked below.
    setFieldText(f["b"], FieldText, QStringLiteral("b"));
    setFieldText(f["b"], FieldComment, QStringLiteral("a"));
    setFieldText(f["c"], FieldText, QStringLiteral("c"));
    setFieldText(f["c"], FieldNote, QStringLiteral("xa"));
    f.userEvent([&] {
        f.controller->replaceAll(findOptions({.find = QStringLiteral("a"), .replace = QStringLiteral("aa")}));
    });
    // Each of the three letters becomes two. The scan has to resume after the inserted text, since
    // that text contains the search string and would otherwise match forever.
    EXPECT_EQ(editedTextOf(f["a"]), QStringLiteral("aaaaaa"));
    EXPECT_EQ(editedTextOf(f["b"], FieldComment), QStringLiteral("aa"));
    EXPECT_EQ(editedTextOf(f["c"], FieldNote), QStringLiteral("xaa"));
    // The number counts changed fields, not matches: five letters are replaced, three in a and one
    // each in two other fields, yet the message says 3.
    EXPECT_EQ(f.services.flashed, QStringList {QStringLiteral("3 items replaced.")});
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Replace All"));
}

TEST(ReplaceAll, WithoutAReplaceStringDeletesAndRescansAtTheMatch)
{
    FindFixture f;
    setFieldText(f["a"], FieldText, QStringLiteral("aaab"));
    f.userEvent([&] { f.controller->replaceAll(findOptions({.find = QStringLiteral("aa")})); });
    // Deleting the match at 0 leaves "ab", and scanning goes on from 0, where no "aa" remains.
    EXPECT_EQ(editedTextOf(f["a"]), QStringLiteral("ab"));
}

TEST(ReplaceAll, SkipsLockedItemsAndFieldsThatAreNotText)
{
    FindFixture f;
    // Value types come from the stylesheet rules; here one column holds numbers.
    auto& fieldType = ModelHooks::fieldTypeForItem();
    // The hook is reached by reference and outlives this fixture, so the old one is put back on
    // the last line. The checks in between must stay non-fatal, because an ASSERT would return
    // before the restore and leave the replacement in place for later tests.
    const auto previous = fieldType;
    fieldType = [](OutlineItem*, const QString& field) {
        return field == QLatin1String("_column_number") ? QStringLiteral("number") : QStringLiteral("text");
    };
    f.document->columns().addColumnWithIdentifier(QStringLiteral("_column_number"), 60.0f,
        QStringLiteral("number"), true, true, QString(), FieldNote, Value());
    // The top item has to hold the new column too; otherwise Replace All would not walk it, and
    // the column would be left alone for the wrong reason.
    setFieldText(f.root, QStringLiteral("_column_number"), QString());
    // The content would match as text, so it survives only because the column's type is not text.
    setFieldText(f["b"], QStringLiteral("_column_number"), QStringLiteral("apple"));
    f["c"]->setObjectDirectly(true, KeyLock, FieldItem);
    f.userEvent([&] {
        f.controller->replaceAll(
            findOptions({.find = QStringLiteral("apple"), .replace = QStringLiteral("plum")}));
    });
    EXPECT_EQ(editedTextOf(f["a"]), QStringLiteral("plum pie"));
    EXPECT_EQ(editedTextOf(f["b"], FieldComment), QStringLiteral("plum tart"));
    EXPECT_EQ(editedTextOf(f["b"], QStringLiteral("_column_number")), QStringLiteral("apple"));
    EXPECT_EQ(editedTextOf(f["c"]), QStringLiteral("crab apple"));
    fieldType = previous;
}

TEST(ReplaceAll, NothingToReplaceBeepsReportsZeroAndRegistersNothing)
{
    FindFixture f;
    f.userEvent([&] {
        f.controller->replaceAll(
            findOptions({.find = QStringLiteral("zebra"), .replace = QStringLiteral("x")}));
    });
    EXPECT_EQ(f.owner.beeps, 1);
    EXPECT_EQ(f.services.flashed, QStringList {QStringLiteral("0 items replaced.")});
    // An undo step that changes nothing would give the user an Undo with no effect. This also
    // relies on the fixture's setup registering no undo of its own.
    EXPECT_FALSE(f.owner.undo.canUndo());
    // No find string: nothing at all.
    f.userEvent([&] { f.controller->replaceAll(findOptions({.replace = QStringLiteral("x")})); });
    EXPECT_EQ(f.owner.beeps, 1);
    EXPECT_EQ(f.services.flashed.size(), 1);
}

TEST(ReplaceAll, ResumesEditingWithTheSelectionClampedToTheNewText)
{
    FindFixture f;
    setFieldText(f["a"], FieldText, QStringLiteral("apple apple apple"));
    // Selects the third "apple", which covers 12 to 17, the end of the text.
    f.editAt("a", FieldText, {12, 5});
    f.userEvent([&] {
        f.controller->replaceAll(
            findOptions({.find = QStringLiteral("apple"), .replace = QStringLiteral("fig")}));
    });
    EXPECT_EQ(editedTextOf(f["a"]), QStringLiteral("fig fig fig"));
    EXPECT_EQ(f.owner.editor.editing, f["a"]);
    // The new text is 11 characters long, so the old start of 12 is pulled back to 11 and no
    // length remains.
    EXPECT_EQ(f.owner.editor.selectedRange(), (Range {11, 0}));
    // The flag must be clear again by the time the command returns.
    EXPECT_FALSE(f.owner.flushDisabled);
}

TEST(Replace, GoesThroughTheFieldEditorAndEndsTheRun)
{
    FindFixture f;
    f.editAt("a", FieldText, {0, 0});
    const FindOptionValues plum {.find = QStringLiteral("apple"), .replace = QStringLiteral("plum")};
    f.next(plum);
    ASSERT_EQ(f.owner.editor.selectedRange(), (Range {0, 5}));
    f.userEvent([&] { f.controller->replaceString(findOptions(plum)); });
    // The replacement reaches the fake editor, which records it and leaves the item's text as it
    // was. That is why the later search can still find "apple".
    ASSERT_EQ(f.owner.editor.inserted.size(), 1u);
    EXPECT_EQ(f.owner.editor.inserted[0]->string(), QStringLiteral("plum"));
    EXPECT_EQ(f.controller->searchForwardMode(), 0);
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Replace"));

    // An empty replace string deletes the selection.
    f.next({.find = QStringLiteral("apple")});
    // The replace string is left unset here, and the editor is asked to delete instead of
    // inserting empty text.
    f.userEvent([&] { f.controller->replaceString(findOptions({.find = QStringLiteral("apple")})); });
    EXPECT_EQ(f.owner.editor.deletions, 1);

    // Nothing selected: a beep.
    const int beeps = f.owner.beeps;
    // A caret of length 0 gives Replace nothing to work on, so the count of insertions below must
    // stay at 1.
    f.owner.editor.ranges = {{2, 0}};
    f.userEvent([&] { f.controller->replaceString(findOptions(plum)); });
    EXPECT_EQ(f.owner.beeps, beeps + 1);
    EXPECT_EQ(f.owner.editor.inserted.size(), 1u);
}

TEST(Replace, ReplaceAndFindReplacesThenFindsTheNextMatch)
{
    FindFixture f;
    f.editAt("a", FieldText, {0, 0});
    const FindOptionValues plum {.find = QStringLiteral("apple"), .replace = QStringLiteral("plum")};
    f.next(plum);
    f.userEvent([&] { f.controller->replaceStringAndFind(findOptions(plum)); });
    EXPECT_EQ(f.owner.editor.inserted.size(), 1u);
    // The fake editor does not change the text, so the next match is found again from the caret.
    EXPECT_EQ(f.controller->findResultRangeForItem(f.shown().item, f.shown().field), f.shown().range);
    // Without an edited field: only a beep.
    f.userEvent([&] { f.owner.editor.setEditingItem(nullptr); });
    const int beeps = f.owner.beeps;
    f.userEvent([&] { f.controller->replaceStringAndFind(findOptions(plum)); });
    EXPECT_EQ(f.owner.beeps, beeps + 1);
}

TEST(ReplaceAll, ClonesAllShowTheReplacedText)
{
    FindFixture f;
    f.controller->setCursoredItemPointer(f["c"]->pointerDictionary(), false);
    f.userEvent([&] { f.controller->cloneSelectedItems(); });
    f.relayout();
    // These pointers are collected once and used again after both the replacement and the undo, so
    // neither may swap the items for new objects.
    std::vector<ControllerItem*> clones;
    for (CloneItem* member : f["c"]->cloneItems())
        clones.push_back(static_cast<ControllerItem*>(member));
    ASSERT_EQ(clones.size(), 2u);
    f.userEvent([&] {
        f.controller->replaceAll(
            findOptions({.find = QStringLiteral("crab"), .replace = QStringLiteral("fig")}));
    });
    for (ControllerItem* clone : clones)
        EXPECT_EQ(editedTextOf(clone), QStringLiteral("fig apple"));
    // A single undo has to restore the text in both clones.
    f.userEvent([&] { f.owner.undo.undo(); });
    for (ControllerItem* clone : clones)
        EXPECT_EQ(editedTextOf(clone), QStringLiteral("crab apple"));
}

// Each case pairs a setup with one action, and the harness runs them. The setup takes a plain
// ControllerFixture, so it builds its own small tree instead of using the one above.
ZIV_UNDO_CASES(findReplace)
{
    auto build = [](ControllerFixture& f) {
        f.make("unused");
        setFieldText(f.root, FieldComment, QString());
        setFieldText(f.child("root", "x"), FieldText, QStringLiteral("one two one"));
        setFieldText(f["x"], FieldComment, QStringLiteral("one"));
        // "none" contains "one" from position 1. With the default word option this counts as a
        // match, so the child changes along with its parent.
        setFieldText(f.child("x", "y"), FieldText, QStringLiteral("none"));
        f.relayout();
    };
    return {
        {"ReplaceAllAcrossFieldsAndItems", build,
            [](ControllerFixture& f) {
                // Expected changes are "1 two 1" and "1" in x and "n1" in y, which puts two fields
                // of one item and a nested item into the same undo step.
                f.controller->replaceAll(
                    findOptions({.find = QStringLiteral("one"), .replace = QStringLiteral("1")}));
            }},
        {"ReplaceAllDeleting", build,
            [](ControllerFixture& f) {
                // Without a replace string each "o" is removed: x becomes "ne tw ne" with the
                // comment "ne", and y becomes "nne". Undo has to put back characters that left no
                // trace in the text.
                f.controller->replaceAll(findOptions({.find = QStringLiteral("o")}));
            }},
    };
}

} // namespace
} // namespace ziv::test
