// Comments as commands: inline comments shown and hidden with undo, the display mode and the
// pane, moving the caret between an item's text and its comment, the comment the pane shows,
// focusing and clicking comments, and the speaker's note that follows the cursor.
#include "comment_fakes.h"
#include "undo_harness.h"

#include "model/ModelDefaults.h"
#include "platform/services/StringTables.h"
#include "platform/text/Color.h"

#include <gtest/gtest.h>

namespace ziv::test {

namespace {

const QString kShow = QStringLiteral("show");
const QString kMode = QStringLiteral("comment.display_mode");

QString commentOf(ControllerItem* item)
{
    const Ref<AttributedString> value
        = item->objectForKeyDirectly(KeyValue, FieldComment).as<AttributedString>();
    return value ? value->string() : QString();
}

QString named(const char* key)
{
    return localizedString(QStringLiteral("UndoStrings"), QString::fromLatin1(key));
}

class Comments : public ::testing::Test {
protected:
    // root: a (a1, a2), b, c; a and a1 have comments, the others none.
    void SetUp() override
    {
        f.owner.comments = &pane;
        f.buildSmallOutline();
        f["a"]->setObjectDirectly(text("alpha beta gamma"), KeyValue, FieldText);
        f["a"]->setObjectDirectly(text("a comment of a"), KeyValue, FieldComment);
        f["a1"]->setObjectDirectly(text("the comment of a1"), KeyValue, FieldComment);
        f.controller->setCursoredField(FieldText);
    }
    void setMode(int mode) { f.document->attributes()->setObject(Value(mode), kMode); }
    bool shown(const char* name) { return f[name]->boolForKey(kShow, FieldComment); }
    void cursorOn(const char* name) { f.controller->setCursoredItemPointer(f.pointer(name), false); }
    QString undoName() { return f.owner.undo.undoActionName(); }
    void undo()
    {
        f.userEvent([&] { f.owner.undo.undo(); });
    }

    ControllerFixture f;
    FakeCommentServices pane;
};

} // namespace

// The inline commands of one table: which items end shown, and the step's name.
TEST_F(Comments, InlineCommentsShowAndHideWithOneUndoStepEach)
{
    setMode(1);
    struct Step {
        const char* what;
        std::function<void()> command;
        std::vector<const char*> shownAfter;
        const char* undoKey;
    };
    const std::vector<Step> steps = {
        // Show All passes over the items whose comment is empty.
        {"show all", [&] { f.controller->showAllComments(); }, {"a", "a1"}, "Show All Comments"},
        {"hide all", [&] { f.controller->hideAllComments(); }, {}, "Hide All Comments"},
        // A selection shows even empty comments.
        {"selection",
            [&] {
                selectWithUndo(f, {"a", "b"});
                f.controller->showNoteSelectedItems();
            },
            {"a", "b"}, "Show Comment"},
        // Some shown, some not: the toggle shows them all.
        {"mixed",
            [&] {
                f.controller->setShowNote(false, Array::create({Value(f.pointer("b"))}));
                selectWithUndo(f, {"a", "b"});
                EXPECT_EQ(f.controller->noteShownState(), -1);
                f.controller->toggleNoteStatus();
            },
            {"a", "b"}, "Show Comment"},
        // All shown: the toggle hides them.
        {"all shown",
            [&] {
                selectWithUndo(f, {"a", "b"});
                EXPECT_EQ(f.controller->noteShownState(), 1);
                f.controller->toggleNoteStatus();
            },
            {}, "Hide Comment"},
    };
    for (const Step& step : steps) {
        std::vector<bool> before;
        for (const char* name : {"a", "a1", "a2", "b", "c"})
            before.push_back(shown(name));
        f.userEvent(step.command);
        for (const char* name : {"a", "a1", "a2", "b", "c"}) {
            const bool expected
                = std::find_if(step.shownAfter.begin(), step.shownAfter.end(),
                      [&](const char* n) { return QString::fromLatin1(n) == QString::fromLatin1(name); })
                != step.shownAfter.end();
            EXPECT_EQ(shown(name), expected) << step.what << ": " << name;
        }
        EXPECT_EQ(undoName(), named(step.undoKey)) << step.what;
        // One undo gives back the state before the step, redo the state after it.
        undo();
        int i = 0;
        for (const char* name : {"a", "a1", "a2", "b", "c"})
            EXPECT_EQ(shown(name), before[i++]) << step.what << " undone: " << name;
        f.userEvent([&] { f.owner.undo.redo(); });
    }

    // Hiding comments that are all hidden changes nothing, registers nothing and names nothing.
    f.userEvent([&] { f.controller->hideAllComments(); });
    const QString last = undoName();
    f.userEvent([&] {
        f.controller->setNoteShow(false, {f["a"], f["b"]}, false, QStringLiteral("Hide Comment"));
    });
    EXPECT_EQ(undoName(), last);
    EXPECT_EQ(f.controller->noteShownState(), 0);
}

TEST_F(Comments, OpenAndCloseDependOnTheDisplayMode)
{
    cursorOn("a");
    setMode(0);
    f.userEvent([&] { f.controller->openNoteEditor(); });
    EXPECT_TRUE(pane.paneOpen);
    f.userEvent([&] { f.controller->toggleNoteStatus(); });
    EXPECT_FALSE(pane.paneOpen);
    EXPECT_FALSE(shown("a")); // the pane mode never touches the inline flag

    setMode(1);
    f.userEvent([&] { f.controller->openNoteEditor(); });
    EXPECT_TRUE(shown("a"));
    EXPECT_FALSE(pane.paneOpen);
    f.userEvent([&] { f.controller->closeNoteEditor(); });
    EXPECT_FALSE(shown("a"));

    // Another mode leaves every command doing nothing.
    setMode(7);
    const size_t openings = pane.openings.size();
    f.userEvent([&] {
        f.controller->openNoteEditor();
        f.controller->toggleNoteStatus();
        f.controller->focusNoteOfItem(f["a"], {0, 1});
    });
    EXPECT_EQ(pane.openings.size(), openings);
    EXPECT_FALSE(shown("a"));
}

TEST_F(Comments, TheCaretMovesIntoTheCommentAndBackRestoringBothSelections)
{
    setMode(0);
    f.controller->changeActiveTextTo(f["a"], FieldText, true);
    FakeFieldEditor& editor = f.owner.editor;
    ASSERT_EQ(editor.editing, f["a"]);
    editor.ranges = {{2, 3}};

    // Into the comment: the closed pane opens.
    f.userEvent([&] { f.controller->toggleEditTextOrNote(); });
    EXPECT_EQ(f.controller->cursoredField(), FieldComment);
    EXPECT_EQ(editor.editing, f["a"]);
    EXPECT_TRUE(pane.paneOpen);
    EXPECT_EQ(undoName(), named("Edit Comment"));
    EXPECT_EQ(editor.ranges, (std::vector<Range> {{0, 0}}));
    EXPECT_EQ(f.controller->editTextOrNoteMenuState(), std::make_pair(true, QStringLiteral("Edit Text")));
    editor.ranges = {{4, 5}};

    // Back to the text: the pane closes again and the text selection is what it was.
    f.userEvent([&] { f.controller->toggleEditTextOrNote(); });
    EXPECT_EQ(f.controller->cursoredField(), FieldText);
    EXPECT_FALSE(pane.paneOpen);
    EXPECT_EQ(editor.ranges, (std::vector<Range> {{2, 3}}));
    EXPECT_EQ(undoName(), named("End Editing Comment"));

    // Into the comment again: its last selection comes back.
    f.userEvent([&] { f.controller->toggleEditTextOrNote(); });
    EXPECT_EQ(editor.ranges, (std::vector<Range> {{4, 5}}));
    f.userEvent([&] { f.controller->toggleEditTextOrNote(); });

    // With the pane already open it stays open both ways.
    pane.paneOpen = true;
    const size_t openings = pane.openings.size();
    f.userEvent([&] { f.controller->toggleEditTextOrNote(); });
    f.userEvent([&] { f.controller->toggleEditTextOrNote(); });
    EXPECT_TRUE(pane.paneOpen);
    EXPECT_EQ(pane.openings.size(), openings);

    // A locked item keeps the caret out of its comment.
    f["a"]->setObjectDirectly(true, KeyLock, FieldItem);
    EXPECT_FALSE(f.controller->editTextOrNoteMenuState().first);
    f.userEvent([&] { f.controller->toggleEditTextOrNote(); });
    EXPECT_NE(f.controller->cursoredField(), FieldComment);
}

TEST_F(Comments, InlineTheToggleShowsAHiddenCommentAndHidesItAgainOnTheWayBack)
{
    setMode(1);
    f.controller->changeActiveTextTo(f["a"], FieldText, true);
    f.userEvent([&] { f.controller->toggleEditTextOrNote(); });
    EXPECT_TRUE(shown("a"));
    EXPECT_EQ(f.controller->cursoredField(), FieldComment);
    f.userEvent([&] { f.controller->toggleEditTextOrNote(); });
    EXPECT_FALSE(shown("a"));
    EXPECT_EQ(f.controller->cursoredField(), FieldText);
    EXPECT_FALSE(pane.paneOpen); // the pane is no part of it

    // A comment shown before stays shown.
    f.controller->setShowNote(true, Array::create({Value(f.pointer("a"))}));
    f.userEvent([&] { f.controller->toggleEditTextOrNote(); });
    f.userEvent([&] { f.controller->toggleEditTextOrNote(); });
    EXPECT_TRUE(shown("a"));

    // Without a cursor item the toggle takes the first item on screen in the focused pane.
    f.controller->changeActiveTextTo(nullptr);
    f.controller->setCursoredItemPointer(nullptr, false);
    f.controller->setCursoredField(QString());
    f.owner.pane.onScreen = {f["b"]};
    EXPECT_TRUE(f.controller->editTextOrNoteMenuState().first);
    f.userEvent([&] { f.controller->toggleEditTextOrNote(); });
    EXPECT_EQ(f.owner.editor.editing, f["b"]);
}

TEST_F(Comments, SwitchingToInlineShowsTheEditedCommentAndUndoReturnsToThePane)
{
    setMode(0);
    f.controller->changeActiveTextTo(f["a"], FieldComment, true);
    ASSERT_EQ(f.owner.editor.editing, f["a"]);
    ASSERT_FALSE(shown("a"));
    f.owner.layoutPasses.clear();

    f.userEvent([&] { f.controller->toggleNoteDisplayMode(); });
    EXPECT_EQ(f.document->attributes()->integerForKey(kMode), 1);
    EXPECT_TRUE(shown("a"));
    EXPECT_FALSE(pane.paneInWindow);
    EXPECT_EQ(f.owner.editor.editing, f["a"]); // editing goes on where it was
    EXPECT_FALSE(f.owner.layoutPasses.empty());

    undo();
    EXPECT_EQ(f.document->attributes()->integerForKey(kMode), 0);
    EXPECT_FALSE(shown("a"));
    EXPECT_TRUE(pane.paneInWindow);

    // The orientation is the window's own switch: no undo step.
    const bool undoable = f.owner.undo.canUndo();
    f.userEvent([&] { f.controller->toggleNoteEditorOrientation(); });
    EXPECT_TRUE(f.document->attributes()->boolForKey(QStringLiteral("comment.vertical_pane")));
    EXPECT_EQ(pane.orientationLayouts, 1);
    EXPECT_EQ(f.owner.undo.canUndo(), undoable);
}

TEST_F(Comments, ThePaneShowsTheCommentOnItsLabelOrBackgroundColour)
{
    const Ref<Array> labels = model_defaults::labelArray();
    ASSERT_TRUE(labels && labels->count() > 2);
    const Ref<Color> labelColor
        = labels->objectAtIndex(2).toDictionary()->objectForKey(QStringLiteral("color")).as<Color>();
    ASSERT_TRUE(labelColor);
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    f["a1"]->setObjectDirectly(red, QStringLiteral("background-color"), FieldComment);

    f.controller->setNoteEditorTextWithItem(f["a"]);
    EXPECT_EQ(pane.client, f["a"]);
    EXPECT_EQ(pane.noteText->string(), QStringLiteral("a comment of a"));
    EXPECT_EQ(pane.background, QColor(Qt::white));
    f.controller->setNoteEditorTextWithItem(f["a1"]);
    EXPECT_EQ(pane.background, red->toQColor());
    // A colour label wins over the background colour.
    f["a1"]->setObjectDirectly(2, QStringLiteral("color-label"), FieldComment);
    f.controller->setNoteEditorTextWithItem(f["a1"]);
    EXPECT_EQ(pane.background, labelColor->toQColor());
    // A remembered place of the same width gives the view its height.
    Ref<Dictionary> rects = Dictionary::create();
    rects->setObject(Value::rect(QRectF(0, 40, 300, 500)), QStringLiteral("0"));
    f["a1"]->setObjectDirectly(rects, QStringLiteral("visible rects"), FieldComment);
    f.controller->setNoteEditorTextWithItem(f["a1"]);
    ASSERT_FALSE(pane.framesSet.empty());
    EXPECT_EQ(pane.framesSet.back(), QRectF(0, 0, 300, 500));

    f.controller->resetNoteEditorText();
    EXPECT_EQ(pane.client, nullptr);
    EXPECT_TRUE(pane.isNoteViewTextEmpty());
    EXPECT_EQ(pane.background, QColor(Qt::white));

    // A deleted item's comment does not stay in the pane.
    f.controller->setNoteEditorTextWithItem(f["c"]);
    f.userEvent([&] { f.controller->deleteMultipleItems(Array::create({Value(f.pointer("c"))})); });
    EXPECT_EQ(pane.client, nullptr);
}

TEST_F(Comments, AClickInThePaneEditsTheCommentOrFollowsALinkOfALockedOne)
{
    setMode(0);
    cursorOn("a");
    pane.visible = QRectF(0, 30, 300, 80);
    selectWithUndo(f, {"b"});
    f.userEvent([&] { f.controller->activateNotePaneForItem(f["a"], 3, QPointF(20, 10)); });
    EXPECT_EQ(f.owner.editor.editing, f["a"]);
    EXPECT_EQ(f.controller->cursoredField(), FieldComment);
    EXPECT_EQ(f.owner.editor.ranges, (std::vector<Range> {{3, 0}}));
    EXPECT_EQ(f.controller->selectedObjects()->count(), 0);
    EXPECT_EQ(pane.rulerDetachments, 1);
    const Ref<Dictionary> rects
        = f["a"]->objectForKeyDirectly(QStringLiteral("visible rects"), FieldComment).toDictionary();
    ASSERT_TRUE(rects);
    EXPECT_EQ(rects->objectForKey(QStringLiteral("0")).toRect(), QRectF(0, 30, 300, 120));
    EXPECT_TRUE(f.controller->shouldDrawIndicatorForCommentForItem(f["a"]));
    EXPECT_FALSE(f.controller->shouldDrawIndicatorForCommentForItem(f["b"]));

    // A locked comment: no edit, but the link under the click is followed.
    Ref<AttributedString> linked = text("see the site");
    linked->addAttribute(LinkAttributeName, QStringLiteral("https://example.org"), {4, 3});
    f["a1"]->setObjectDirectly(linked, KeyValue, FieldComment);
    f["a1"]->setObjectDirectly(true, KeyLock, FieldItem);
    cursorOn("a1");
    f.userEvent([&] { f.controller->activateNotePaneForItem(f["a1"], 5, QPointF(30, 4)); });
    EXPECT_NE(f.owner.editor.editing, f["a1"]);
    ASSERT_EQ(pane.followedLinks.size(), 1u);
    EXPECT_EQ(pane.followedLinks.front().first.toString(), QStringLiteral("https://example.org"));
    f.userEvent([&] { f.controller->activateNotePaneForItem(f["a1"], 1, QPointF(2, 4)); });
    EXPECT_EQ(pane.followedLinks.size(), 1u); // no link there
}

TEST_F(Comments, FocusingACommentSelectsTheRangeWhereTheCommentShows)
{
    setMode(0);
    f.userEvent([&] { f.controller->focusNoteOfItem(f["a1"], {4, 7}); });
    EXPECT_TRUE(pane.paneOpen);
    EXPECT_EQ(f.owner.editor.editing, f["a1"]);
    EXPECT_EQ(f.controller->cursoredField(), FieldComment);
    EXPECT_EQ(f.owner.editor.ranges, (std::vector<Range> {{4, 7}}));

    // Locked: the pane shows the comment and the range is selected there, not edited.
    pane.paneOpen = false;
    f["a"]->setObjectDirectly(true, KeyLock, FieldItem);
    f.userEvent([&] { f.controller->focusNoteOfItem(f["a"], {2, 7}); });
    EXPECT_EQ(pane.client, f["a"]);
    EXPECT_TRUE(pane.paneOpen);
    ASSERT_FALSE(pane.noteSelections.empty());
    EXPECT_EQ(pane.noteSelections.back(), (Range {2, 7}));
    EXPECT_NE(f.owner.editor.editing, f["a"]);

    // Inline: a hidden comment is shown, and focusing a field that is the comment hands over here.
    setMode(1);
    f.userEvent([&] { f.controller->focusItemFieldHilightRange(f["a1"], FieldComment, {0, 3}); });
    EXPECT_TRUE(shown("a1"));
    EXPECT_EQ(f.owner.editor.editing, f["a1"]);
    EXPECT_EQ(f.owner.editor.ranges, (std::vector<Range> {{0, 3}}));
}

TEST_F(Comments, SelectingACommentByIdFocusesItsRangeAndAnUnknownIdDoesNothing)
{
    setMode(0);
    f.userEvent([&] { f.controller->selectItemNoteWithID(f.pointer("a1"), {2, 5}); });
    EXPECT_EQ(f.owner.editor.editing, f["a1"]);
    EXPECT_EQ(f.controller->cursoredField(), FieldComment);
    EXPECT_EQ(f.owner.editor.ranges, (std::vector<Range> {{2, 5}}));

    f.owner.editor.ranges.clear();
    Ref<Dictionary> unknown = f.pointer("a1")->mutableCopy();
    unknown->setObject(Value(987654321), QStringLiteral("ID"));
    f.userEvent([&] {
        f.controller->selectItemNoteWithID(unknown, {0, 1});
        f.controller->selectItemNoteWithID(nullptr, {0, 1});
    });
    EXPECT_TRUE(f.owner.editor.ranges.empty());
    EXPECT_EQ(f.owner.editor.editing, f["a1"]);
}

TEST_F(Comments, TheSpeakersNoteFollowsTheCursorAndIsStoredWithUndo)
{
    cursorOn("a");
    f.userEvent([&] { f.controller->toggleShowSpeakersNote(); });
    EXPECT_TRUE(pane.notesVisible);
    EXPECT_EQ(pane.title,
        QStringLiteral("%1 (Plans)")
            .arg(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Speaker's Note"))));
    EXPECT_TRUE(pane.editable);
    EXPECT_FALSE(pane.notes);
    ASSERT_TRUE(pane.typing); // an empty note types in the default font
    EXPECT_TRUE(pane.typing->containsKey(FontAttributeName));
    EXPECT_EQ(pane.notesSize, QSizeF(480, 360)); // a window of 40 points or less opens larger
    EXPECT_FALSE(f.controller->shouldDrawIndicatorForSpeakersNoteForItem(f["a"]));

    pane.notes = text("say hello first");
    EXPECT_TRUE(f.controller->shouldDrawIndicatorForSpeakersNoteForItem(f["a"]));
    EXPECT_FALSE(f.controller->shouldDrawIndicatorForSpeakersNoteForItem(f["b"]));
    cursorOn("b");
    f.userEvent([&] { f.controller->updateSpeakersNote(); });
    EXPECT_EQ(f["a"]->objectForKeyDirectly(KeyValue, FieldSpeakersNote).as<AttributedString>()->string(),
        QStringLiteral("say hello first"));
    EXPECT_EQ(undoName(), named("Edit Speaker's Note"));
    EXPECT_EQ(f.controller->itemWithPointer(f.controller->speakersNoteClientDict()), f["b"]);
    EXPECT_FALSE(pane.notes); // b has none

    // Moving on from an unchanged note stores nothing.
    f.owner.undo.removeAllActions();
    f.userEvent([&] {
        cursorOn("a");
        f.controller->updateSpeakersNote();
    });
    EXPECT_NE(undoName(), named("Edit Speaker's Note"));
    EXPECT_EQ(pane.notes->string(), QStringLiteral("say hello first"));

    // Emptying the note and moving on removes it; undo brings it back.
    pane.notes = nullptr;
    cursorOn("c");
    f.userEvent([&] { f.controller->updateSpeakersNote(); });
    EXPECT_TRUE(f["a"]->objectForKeyDirectly(KeyValue, FieldSpeakersNote).isNil());
    undo();
    EXPECT_EQ(f["a"]->objectForKeyDirectly(KeyValue, FieldSpeakersNote).as<AttributedString>()->string(),
        QStringLiteral("say hello first"));

    // A client deleted meanwhile is not written; hiding stores and clears the client.
    pane.notes = text("for c");
    f.userEvent([&] { f.controller->deleteMultipleItems(Array::create({Value(f.pointer("c"))})); });
    f.controller->saveSpeakersNote();
    EXPECT_TRUE(f["c"]->objectForKeyDirectly(KeyValue, FieldSpeakersNote).isNil());
    f.userEvent([&] { f.controller->toggleShowSpeakersNote(); });
    EXPECT_FALSE(pane.notesVisible);
    EXPECT_FALSE(f.controller->speakersNoteClientDict());

    // A larger window keeps its size; without an item at the cursor the note is read-only.
    pane.notesSize = QSizeF(600, 500);
    f.controller->setCursoredItemPointer(nullptr, false);
    f.userEvent([&] { f.controller->toggleShowSpeakersNote(); });
    EXPECT_EQ(pane.notesSize, QSizeF(600, 500));
    EXPECT_FALSE(pane.editable);
    EXPECT_FALSE(f.controller->speakersNoteClientDict());
}

ZIV_UNDO_CASES(comments)
{
    auto withComments = [](ControllerFixture& f) {
        f.buildSmallOutline();
        f["a"]->setObjectDirectly(text("first"), KeyValue, FieldComment);
        f["b"]->setObjectDirectly(text("second"), KeyValue, FieldComment);
        f.document->attributes()->setObject(Value(1), kMode);
    };
    return {
        {"ShowAllComments", withComments, [](ControllerFixture& f) { f.controller->showAllComments(); }},
        {"ShowCommentOfTheCursorItem",
            [=](ControllerFixture& f) {
                withComments(f);
                f.controller->setCursoredItemPointer(f.pointer("c"), false);
            },
            [](ControllerFixture& f) { f.controller->toggleNoteStatus(); }},
        {"DisplayCommentsInThePane", withComments,
            [](ControllerFixture& f) { f.controller->toggleNoteDisplayMode(); }},
        {"DeleteComment",
            [=](ControllerFixture& f) {
                withComments(f);
                f.controller->setCursoredItemPointer(f.pointer("b"), false);
            },
            [](ControllerFixture& f) { f.controller->deleteComment(); }},
    };
}

} // namespace ziv::test
