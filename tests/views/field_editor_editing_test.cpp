// Typing into an item field with the field editor: what is stored when the field is left, with
// how many undo steps, with which attributes, in typed date fields, in clones and after switching
// fields; and the editor parked where there is nothing to edit.
#include "field_editor_test_support.h"

#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/RowDecisionChanges.h"
#include "platform/formats/CalendarFormat.h"
#include "toolbox/TextAttributes.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// Follows one edit from typing to undo. The typed text stays in the editor until the field is
// left; then it goes to the item as one registered change. Leaving also parks the editor: no item,
// hidden, and its storage emptied.
TEST(FieldEditorEditing, TypingAndLeavingStoresTheTextAsOneUndoStep)
{
    EditorFixture f;
    f.edit("a", FieldText, {1, 0});
    ASSERT_EQ(f.editor->editingItem(), f["a"]);
    EXPECT_EQ(f.editor->parentWidget(), f.paneWidget);
    EXPECT_TRUE(f.editor->isVisible());
    // Whatever beginning the edit may have registered is dropped here, so that the checks below
    // speak of the typing alone.
    f.owner.undo.removeAllActions();
    f.type("xy");
    // Typing registers nothing of its own with the document: the field's text is one change.
    EXPECT_FALSE(f.owner.undo.canUndo());
    // The edited mark can't wait for the undo step, which does not exist until the field is left.
    EXPECT_TRUE(f.owner.edited) << "the first typing marks the document changed";
    f.leave();
    EXPECT_EQ(f.textOf("a"), QStringLiteral("axy"));
    EXPECT_EQ(f.editor->editingItem(), nullptr);
    EXPECT_FALSE(f.editor->isVisible()) << "parked once the field is left";
    EXPECT_EQ(f.editor->textStorage()->length(), 0);

    f.owner.undo.undo();
    EXPECT_EQ(f.textOf("a"), QStringLiteral("a"));
    EXPECT_FALSE(f.owner.undo.canUndo()) << "one step";
    f.owner.undo.redo();
    EXPECT_EQ(f.textOf("a"), QStringLiteral("axy"));
}

// Starting to edit a field with text takes out typing attributes it still holds; a field holding
// none is edited with its item left as it was, not counted as a change of what decides its row
// (which made a window walk the rows of a family collapsed over it again when it was expanded).
TEST(FieldEditorEditing, EditingAFieldWithTextTakesOutOnlyTypingAttributesItHolds)
{
    EditorFixture f;
    const QString typing = QStringLiteral("typing attributes");
    // Plants leftover typing attributes in a field that has text, a state in which they should not
    // outlive the start of an edit.
    f["b"]->setObjectDirectly(EditorFixture::font(20), typing, FieldText);
    f.edit("b", FieldText);
    EXPECT_TRUE(f["b"]->objectForKeyDirectly(typing, FieldText).isNil());
    f.leave();

    // Edited once first, so that what a first edit compiles is not counted below.
    f.edit("c", FieldText);
    f.leave();
    // The mark is read on both sides of beginning the edit and before leaving, so only changes
    // made by the start of editing can move the count.
    const row_decisions::Mark before = row_decisions::mark();
    f.edit("c", FieldText);
    EXPECT_EQ(row_decisions::mark().count, before.count);
    EXPECT_EQ(f.editor->editingItem(), f["c"]);
    f.leave();
}

// Typing attributes live with a field only while it is empty. They are set and kept on leaving,
// used by the next text typed there, and taken out once that text is stored. The last part turns
// to text that exists already, where the run before the caret decides the attributes instead.
TEST(FieldEditorEditing, TypingAttributesOfTheFieldAreKept)
{
    EditorFixture f;
    const QString note = QStringLiteral("_column_note");
    // An empty field takes the typing attributes it kept when it was last left empty.
    f["b"]->setObjectDirectly(Value(), KeyValue, note);
    // Nothing is typed in this edit; choosing a size of 20 and leaving must be enough to have the
    // attributes kept.
    f.edit("b", note);
    f.editor->setTypingAttributes(EditorFixture::font(20));
    f.leave();
    const Value kept = f["b"]->objectForKeyDirectly(QStringLiteral("typing attributes"), note);
    ASSERT_TRUE(kept.isDictionary()) << "leaving an empty field keeps its typing attributes";

    f.edit("b", note);
    f.type("hi");
    f.leave();
    const Ref<AttributedString> stored = f["b"]->attributedStringForIdentifier(note);
    ASSERT_TRUE(stored);
    const Ref<Font> typed = stored->attributeAtIndex(FontAttributeName, 0).as<Font>();
    ASSERT_TRUE(typed);
    EXPECT_DOUBLE_EQ(typed->pointSize(), 20.0);
    EXPECT_TRUE(f["b"]->objectForKeyDirectly(QStringLiteral("typing attributes"), note).isNil())
        << "a field with text keeps no typing attributes";

    // Text typed at the end of a run takes that run's own attributes, marks of the system included.
    Ref<AttributedString> marked = AttributedString::create(QStringLiteral("ab"), EditorFixture::font(16));
    // An attribute the editor has no meaning for stands for those it must carry through unharmed.
    // It covers both characters, so "z" typed at offset 2 has to take the value 7 from the run it
    // extends.
    marked->addAttribute(QStringLiteral("ziv custom mark"), 7, {0, 2});
    f["c"]->setObjectDirectly(marked, KeyValue, FieldText);
    f.edit("c", FieldText, {2, 0});
    f.type("z");
    f.leave();
    const Ref<AttributedString> extended = f["c"]->attributedStringForIdentifier(FieldText);
    EXPECT_EQ(extended->string(), QStringLiteral("abz"));
    EXPECT_EQ(extended->attributeAtIndex(QStringLiteral("ziv custom mark"), 2).toInt(), 7);
}

TEST(FieldEditorEditing, TextTypedAfterALinkIsPlain)
{
    EditorFixture f;
    Ref<AttributedString> linked = AttributedString::create(QStringLiteral("see"), EditorFixture::font());
    linked->addAttribute(LinkAttributeName, QStringLiteral("https://example.org"), {0, 3});
    f["a"]->setObjectDirectly(linked, KeyValue, FieldText);
    f.edit("a", FieldText, {3, 0});
    // The caret stands at 3, behind the link's last character. The text becomes "seex", with the
    // link ending before the "x".
    f.type("x");
    // Between two linked characters the link goes on.
    f.editor->setSelectedRangeWithoutScroll({1, 0});
    f.type("y");
    f.leave();
    const Ref<AttributedString> stored = f["a"]->attributedStringForIdentifier(FieldText);
    ASSERT_EQ(stored->string(), QStringLiteral("syeex"));
    // In "syeex" the "x" is at index 4 and must have no link; the "y" at index 1 was typed between
    // two linked characters and must have one.
    EXPECT_TRUE(stored->attributeAtIndex(LinkAttributeName, 4).isNil());
    EXPECT_FALSE(stored->attributeAtIndex(LinkAttributeName, 1).isNil());
}

TEST(FieldEditorEditing, DateFieldsReadWhatIsTyped)
{
    struct Case {
        const char* name;
        Value format;
        QString typed;
        QString expected; // empty: the value is removed
    };
    const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
    // The expected text shows three outcomes. A date that is understood is written in the rule's
    // format, or without one in a form with the time, so that a bare day gets 00:00:00. Words that
    // are no date stay as typed, and an emptied field has its value removed.
    const Case cases[] = {
        {"tomorrow in the rule's format", QStringLiteral("%Y-%m-%d"), QStringLiteral("tomorrow"),
            stringWithCalendarFormat(tomorrow, QStringLiteral("%Y-%m-%d"), QLocale())},
        {"without a format", Value(), QStringLiteral("2024/03/05"), QStringLiteral("2024/03/05 00:00:00")},
        {"no date is stored as typed", QStringLiteral("%Y-%m-%d"), QStringLiteral("someday"),
            QStringLiteral("someday")},
        {"clearing removes the value", QStringLiteral("%Y-%m-%d"), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        const QString field = QStringLiteral("_column_note");
        f.setFieldType("b", field, QStringLiteral("date"), c.format);
        f.edit("b", field);
        // The note column already holds text, which would otherwise be mixed with what is typed.
        // For the row that types nothing, this deletion is the edit itself.
        f.editor->selectAll();
        f.key(Qt::Key_Delete);
        f.type(c.typed);
        f.leave();
        EXPECT_EQ(f.textOf("b", field), c.expected);
        EXPECT_FALSE(f.owner.relayouts.empty()) << "leaving a date field lays its row out again";
    }
}

// Two items are made clones by hand: each registers the other and both are flagged. From then on
// typing in one is stored with each input instead of on leaving, since the twin's row draws from
// its stored value.
TEST(FieldEditorEditing, AnEditInOneCloneShowsInEveryClone)
{
    EditorFixture f;
    ControllerItem* twin = f.child("twin");
    twin->setObjectDirectly(AttributedString::create(QStringLiteral("a"), EditorFixture::font()), KeyValue, FieldText);
    f["a"]->registerClone(twin);
    twin->registerClone(f["a"]);
    f["a"]->setCloneState(true);
    twin->setCloneState(true);
    f.relayout();

    f.edit("a", FieldText, {1, 0});
    f.type("b");
    // Stored at once, before the field is left, so the other row shows it.
    EXPECT_EQ(f.textOf("twin"), QStringLiteral("ab"));
    f.type("c");
    f.leave();
    EXPECT_EQ(f.textOf("a"), QStringLiteral("abc"));
    EXPECT_EQ(f.textOf("twin"), QStringLiteral("abc"));

    // Storing while typing may leave more than one undo step, so this goes back until the twin has
    // its first text again; canUndo() ends the loop if that never happens, and the checks below
    // then fail.
    while (f.owner.undo.canUndo() && f.textOf("twin") != QStringLiteral("a"))
        f.owner.undo.undo();
    EXPECT_EQ(f.textOf("a"), QStringLiteral("a"));
    EXPECT_EQ(f.textOf("twin"), QStringLiteral("a"));
}

// Each field's change is its own step, and a step knows its field. Undoing runs from b back to a,
// reopening the editor on the field concerned with the restored text; redoing runs from a to b.
TEST(FieldEditorEditing, UndoAfterSwitchingFieldsRestoresTheRightField)
{
    EditorFixture f;
    f.edit("a", FieldText, {1, 0});
    f.type("1");
    f.key(Qt::Key_Down); // on to b's text, storing a's
    ASSERT_EQ(f.editor->editingItem(), f["b"]);
    // The caret is set behind "b" explicitly, so the result "b2" does not depend on where the Down
    // key left it.
    f.editor->setSelectedRangeWithoutScroll({1, 0});
    f.type("2");
    f.leave();
    ASSERT_EQ(f.textOf("a"), QStringLiteral("a1"));
    ASSERT_EQ(f.textOf("b"), QStringLiteral("b2"));

    f.owner.undo.undo();
    EXPECT_EQ(f.textOf("b"), QStringLiteral("b"));
    EXPECT_EQ(f.textOf("a"), QStringLiteral("a1"));
    EXPECT_EQ(f.editor->editingItem(), f["b"]) << "undo takes the user back into the field it changed";
    EXPECT_EQ(f.editor->textStorage()->string(), QStringLiteral("b"));

    f.owner.undo.undo();
    EXPECT_EQ(f.textOf("a"), QStringLiteral("a"));
    EXPECT_EQ(f.textOf("b"), QStringLiteral("b"));
    EXPECT_EQ(f.editor->editingItem(), f["a"]);

    f.owner.undo.redo();
    f.owner.undo.redo();
    EXPECT_EQ(f.textOf("a"), QStringLiteral("a1"));
    EXPECT_EQ(f.textOf("b"), QStringLiteral("b2"));
}

// A field that cannot be edited as text must not leave the editor showing, and taking typing for,
// the field edited before.
TEST(FieldEditorEditing, NothingToEditParksTheEditor)
{
    struct Case {
        const char* name;
        bool boolField;
    };
    // Both rows leave an unstored "q" in a's editor and then point the editor at b, once with no
    // field at the cursor and once with a field of type bool. Either way the pending text must
    // reach a before the editor is parked.
    for (const Case& c : {Case {"no field at the cursor", false}, Case {"a bool field", true}}) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        QStringList log;
        setPlatformLogSink([&](const QString& line) { log.append(line); });
        f.edit("a", FieldText, {1, 0});
        f.type("q");
        if (c.boolField) {
            f.setFieldType("b", QStringLiteral("_column_note"), QStringLiteral("bool"));
            f.event([&] { f.controller->setCursoredField(QStringLiteral("_column_note")); });
        } else {
            f.event([&] { f.controller->setCursoredField(QString()); });
        }
        f.event([&] { f.editor->setEditingItem(f["b"]); });
        setPlatformLogSink(nullptr);

        EXPECT_EQ(f.textOf("a"), QStringLiteral("aq")) << "the pending edit is stored first";
        EXPECT_EQ(f.editor->editingItem(), nullptr);
        EXPECT_FALSE(f.editor->isVisible());
        EXPECT_EQ(f.editor->parentWidget(), nullptr);
        EXPECT_EQ(f.editor->textStorage()->length(), 0);
        // The message and the beep are expected when there is no field at the cursor; for the bool
        // field the test makes no demand about them.
        if (!c.boolField) {
            EXPECT_TRUE(log.contains(QStringLiteral("Empty identifier for editing column.\t")));
            EXPECT_EQ(f.owner.beeps, 1);
        }
        // Typing into the parked editor and then forcing a store must reach neither the item
        // edited before nor the one just refused.
        f.type("zz");
        f.event([&] { f.editor->forceStoreCurrentEditingTextToItem(); });
        EXPECT_EQ(f.textOf("a"), QStringLiteral("aq"));
        EXPECT_EQ(f.textOf("b", QStringLiteral("_column_note")), QStringLiteral("n-b"));
    }
}

TEST(FieldEditorEditing, SwitchingWithAPendingChangeStoresItAndLogs)
{
    EditorFixture f;
    QStringList log;
    setPlatformLogSink([&](const QString& line) { log.append(line); });
    f.edit("a", FieldText, {1, 0});
    f.type("!");
    // Put straight on another item, without ending the first edit.
    f.event([&] {
        // Cursor and editor move to b within a single event, and nothing ends the edit of a first.
        // The editor has to notice the pending "!" itself, store it in a, and only then load b's
        // text.
        f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false);
        f.editor->setEditingItem(f["b"]);
    });
    setPlatformLogSink(nullptr);
    EXPECT_EQ(f.textOf("a"), QStringLiteral("a!"));
    EXPECT_TRUE(log.contains(QStringLiteral("*** setEditingItem: try to activate text editor while editing another text.")));
    EXPECT_EQ(f.editor->textStorage()->string(), QStringLiteral("b"));
}

TEST(FieldEditorEditing, MarkedTextIsShownAsAPropertyUntilCommitted)
{
    EditorFixture f;
    f.edit("a", FieldText, {1, 0});
    EXPECT_FALSE(f.editor->property("hasMarkedText").toBool());
    // An input method event with preedit text and no commit string: the text is being composed and
    // is not yet part of the field.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QApplication::sendEvent(f.editor.get(), &composing);
    EXPECT_TRUE(f.editor->hasMarkedText());
    EXPECT_TRUE(f.editor->property("hasMarkedText").toBool()) << "auto-save reads it to wait";
    // A default event has an empty preedit text, so with a commit string it ends the composition.
    // What is stored at the end is "a" and the committed text, without the "ka".
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xe3\x81\x8b"));
    QApplication::sendEvent(f.editor.get(), &commit);
    EXPECT_FALSE(f.editor->property("hasMarkedText").toBool());
    f.leave();
    EXPECT_EQ(f.textOf("a"), QString::fromUtf8("a\xe3\x81\x8b"));
}

TEST(FieldEditorEditing, ALockedDocumentRefusesToBeginEditing)
{
    EditorFixture f;
    EXPECT_TRUE(f.controller->textShouldBeginEditing());
    f.edit("a", FieldText, {1, 0});
    // Locked only after the edit has begun, so the refusals below come from an editor that is
    // already open, not from one that could not be opened.
    f.owner.locked = true;
    EXPECT_FALSE(f.controller->textShouldBeginEditing());
    f.type("x");
    f.key(Qt::Key_Backspace);
    EXPECT_EQ(f.editor->textStorage()->string(), QStringLiteral("a"));
    // One beep for the refused letter and one for the refused Backspace.
    EXPECT_EQ(f.owner.beeps, 2);
    f.key(Qt::Key_Left); // moving the caret is still allowed
    EXPECT_EQ(f.editor->selectedRange(), (Range {0, 0}));
}


// Ranges are a start and a length, so {1, 1} selects the "b" of "abc". Backspace with the caret at
// 2 deletes that character and the selection must go with it; with the caret at 3 it deletes the
// "c" and the selection stays.
TEST(FieldEditorEditing, DeletingASelectedRunDropsItFromTheSelection)
{
    struct Case {
        const char* name;
        qsizetype caret; // Backspace from here
        bool kept;
    };
    for (const Case& c : {Case {"the marked character", 2, false}, Case {"another character", 3, true}}) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        f["a"]->setObjectDirectly(AttributedString::create(QStringLiteral("abc"), EditorFixture::font()), KeyValue, FieldText);
        Ref<Dictionary> pointer = f["a"]->pointerDictionary()->mutableCopy();
        // The item's pointer is copied and given a field and a range, which turns it from a
        // pointer to the item into one to a piece of its text.
        pointer->setObject(FieldText, PointerField);
        pointer->setObject(Value::range({1, 1}), QStringLiteral("text range"));
        f.event([&] { f.controller->selectObjectsWithPointers(Array::create({Value(pointer)})); });
        ASSERT_EQ(f.controller->selectedTexts()->count(), 1);
        f.edit("a", FieldText, {c.caret, 0});
        f.key(Qt::Key_Backspace);
        EXPECT_EQ(f.controller->selectedTexts()->count(), c.kept ? 1 : 0);
        EXPECT_EQ(f.controller->selectedObjects()->count(), c.kept ? 1 : 0);
    }
}

TEST(FieldEditorEditing, AChangeMadeByUndoDoesNotMarkTheDocumentEdited)
{
    EditorFixture f;
    f.edit("a", FieldText, {1, 0});
    f.type("x");
    f.leave();
    ASSERT_TRUE(f.owner.edited);
    // Reset by hand, so that a mark found later can only come from the undo or from the typing
    // after it.
    f.owner.edited = false;
    f.owner.undo.undo(); // puts the editor back on the field, with the earlier text
    EXPECT_EQ(f.editor->editingItem(), f["a"]);
    EXPECT_FALSE(f.owner.edited);
    f.type("y");
    EXPECT_TRUE(f.owner.edited);
}


// Another pane draws the item's stored value and knows nothing of the editor's text. With a second
// pane, therefore, each input is stored at once, and the area under the editor is marked for
// redrawing there.
TEST(FieldEditorEditing, WithTwoPanesTypingStoresAtOnceAndRedrawsTheOtherPane)
{
    EditorFixture f;
    FakeDrawingView other;
    f.owner.panes.push_back(&other);
    f.edit("b", FieldText, {1, 0});
    f.type("q");
    EXPECT_EQ(f.textOf("b"), QStringLiteral("bq")) << "the other pane draws the stored text";
    ASSERT_FALSE(other.marked.empty());
    EXPECT_EQ(other.marked.back(), f.editor->frame());
    // The fixture outlives the local pane, so the pointer to it has to be taken out of the list
    // first.
    f.owner.panes.pop_back();
}

TEST(FieldEditorLinks, APlainClickOnALinkFollowsIt)
{
    EditorFixture f;
    Ref<AttributedString> linked = AttributedString::create(QStringLiteral("web"), EditorFixture::font());
    linked->addAttribute(LinkAttributeName, QStringLiteral("https://example.org"), {0, 3});
    f["a"]->setObjectDirectly(linked, KeyValue, FieldText);
    f.edit("a", FieldText);
    QStringList opened;
    auto saved = YX_textView::desktopOpener();
    // The opener is reached by reference through the class, so replacing it affects whoever uses
    // it later; it is saved before and put back right after the click. The replacement notes the
    // address and opens nothing.
    YX_textView::desktopOpener() = [&](const QUrl& url) {
        opened.append(url.toString());
        return true;
    };
    QTextCursor at(f.editor->document());
    // Position 1 is between the "w" and the "e" of "web", so the click lands inside the link and
    // not at its edge.
    at.setPosition(1);
    const QPoint point = f.editor->cursorRect(at).center();
    f.event([&] { QTest::mouseClick(f.editor->viewport(), Qt::LeftButton, {}, point); }, EventType::LeftMouseDown);
    YX_textView::desktopOpener() = saved;
    EXPECT_EQ(opened, QStringList {QStringLiteral("https://example.org")});
}


TEST(FieldEditorEditing, CountsFollowTheTypingAndTheLiveTextIsShared)
{
    EditorFixture f;
    f.edit("a", FieldText, {1, 0});
    f.type(" two");
    // Read while the field is still being edited: "a" and " two" make "a two", 5 characters and 2
    // words.
    EXPECT_EQ(f["a"]->statistic(StatCharacterCount, FieldText), 5);
    EXPECT_EQ(f["a"]->statistic(StatWordCount, FieldText), 2);
    // The hook gives the text as it stands in the editor for the item and field being edited, and
    // null for another item, which the last check relies on.
    const Ref<AttributedString> live = ModelHooks::fieldEditorText()(f["a"], FieldText);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->string(), QStringLiteral("a two"));
    EXPECT_FALSE(ModelHooks::fieldEditorText()(f["b"], FieldText));
}

TEST(FieldEditorEditing, LosingFocusRemembersTheSelectionInTheField)
{
    EditorFixture f;
    f["a"]->setObjectDirectly(AttributedString::create(QStringLiteral("abcd"), EditorFixture::font()), KeyValue, FieldText);
    f.edit("a", FieldText, {1, 2});
    // The event is sent straight to the editor, so the test needs no other widget to take the
    // focus and the edit itself is not ended by a move of the cursor.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(f.editor.get(), &out);
    const Ref<Array> ranges = f["a"]->selectedRangesForIdentifier(FieldText);
    ASSERT_EQ(ranges->count(), 1);
    EXPECT_EQ(ranges->objectAtIndex(0).toRange(), (Range {1, 2}));
}

// Text typed in the tag column is handed to the host together with its item when the field is
// left. That is an effect of the user's edit and not of the stored value, so replaying the value
// must not trigger it.
TEST(FieldEditorEditing, ALeftTagFieldHandsItsTextOverAsNamedStyles)
{
    EditorFixture f;
    f.document->columns().addColumnWithIdentifier(ColumnTag, 80.0f, QStringLiteral("text"), true, true, QString(),
        QStringLiteral("_column_note"), Value());
    f.placeColumns();
    f.event([&] { f.controller->changeActiveTextTo(f["a"], ColumnTag, true); });
    ASSERT_EQ(f.editor->editingItem(), f["a"]);
    f.type("red");
    f.leave();
    ASSERT_EQ(f.host.tagStrings.size(), 1u);
    EXPECT_EQ(f.host.tagStrings[0].first, QStringLiteral("red"));
    EXPECT_EQ(f.host.tagStrings[0].second, f["a"]);
    // Undo and redo replay stored values; they never hand the text over again.
    f.owner.undo.undo();
    f.owner.undo.redo();
    EXPECT_EQ(f.host.tagStrings.size(), 1u);
}


TEST(FieldEditorEditing, TextCheckingSettingsTravelWithTheDocument)
{
    EditorFixture f;
    const Ref<Dictionary>& attributes = f.document->attributes();
    attributes->setObject(true, QStringLiteral("editor.smart_quotes"));
    // Leaving with no item being edited must not write the settings, or the defaults would get
    // into a document nobody has typed in.
    f.event([&] { f.editor->setEditingItem(nullptr); }); // nothing edited yet: nothing written
    EXPECT_FALSE(attributes->containsKey(QStringLiteral("editor.spell_checking")));
    f.edit("a", FieldText);
    // Leaving a real edit writes the settings back: the one already on stays on, and the one that
    // was missing appears as off.
    f.leave();
    EXPECT_TRUE(attributes->boolForKey(QStringLiteral("editor.smart_quotes")));
    ASSERT_TRUE(attributes->containsKey(QStringLiteral("editor.spell_checking")));
    EXPECT_FALSE(attributes->boolForKey(QStringLiteral("editor.spell_checking"))) << "a missing setting is off";
}


// A pane as the outline view has them: the viewport of a scroll area, painting its visible
// rectangle (scrolled, zoomed) over the whole widget.
class ScrolledPane : public QWidget, public DrawingView {
public:
    QAbstractScrollArea* area = nullptr;
    double zoom = 1.0;
    std::vector<ControllerItem*> onScreen;
    // In the coordinates of the cells: scroll bar values and widget sizes are in pixels and are
    // divided by the zoom. A scroll of 30 at zoom 2 starts the rectangle at 15, and
    // directScrollPoint multiplies to get back. The area must be set before either is called.
    QRectF visibleRect() const override
    {
        return QRectF(area->horizontalScrollBar()->value() / zoom, area->verticalScrollBar()->value() / zoom,
            width() / zoom, height() / zoom);
    }
    void setNeedsDisplayInRect(const QRectF&) override { }
    void directScrollPoint(const QPointF& point) override { area->verticalScrollBar()->setValue(int(point.y() * zoom)); }
    std::vector<ControllerItem*>& onScreenItems() override { return onScreen; }
};

TEST(FieldEditorEditing, TheEditorScrollsAndZoomsWithItsCell)
{
    EditorFixture f;
    QAbstractScrollArea area(&f.window);
    area.setGeometry(0, 0, 600, 100);
    auto* pane = new ScrolledPane;
    pane->area = &area;
    // The scroll area takes the pane over as its viewport and deletes it with itself, before the
    // fixture is gone; hence the fixture's own pane is put back at the end.
    area.setViewport(pane);
    area.verticalScrollBar()->setRange(0, 1000);
    area.show();
    f.host.paneWidget = pane;

    f.edit("c", FieldText); // the third row: y 40
    ASSERT_EQ(f.editor->parentWidget(), pane);
    const QRect atStart = f.editor->geometry();
    EXPECT_EQ(atStart.top(), 41);
    area.verticalScrollBar()->setValue(30);
    // The row starts at 40 and the editor one point lower, at 41; scrolled by 30 it must stand at
    // 11.
    EXPECT_EQ(f.editor->geometry().top(), atStart.top() - 30);
    EXPECT_EQ(f.editor->geometry().height(), atStart.height());

    pane->zoom = 2.0;
    // The zoom is a plain field and tells nobody of its change; the scroll from 30 back to 0 gives
    // the editor the occasion to be placed again, now at 2 * 41 = 82.
    area.verticalScrollBar()->setValue(0);
    EXPECT_EQ(f.editor->geometry().top(), 2 * atStart.top());
    // Must come before the area is destroyed: leaving takes the editor out of the pane, which
    // would otherwise delete it as one of its children.
    f.leave();
    area.verticalScrollBar()->setValue(10); // a parked editor follows nothing
    EXPECT_EQ(f.editor->parentWidget(), nullptr);
    f.host.paneWidget = f.paneWidget;
}


TEST(FieldEditorEditing, ACloneIsLaidOutAgainOnlyWhenItsFieldHeightReallyChanged)
{
    // Reports a needed height chosen by the test, so that the decision to lay out again can be
    // checked without measuring text.
    struct HeightLayout : FakeLayout {
        double needed = 0;
        double neededFieldHeight(ControllerItem*, const QString&) const override { return needed; }
    };
    // The fake rows give every field 18 points.
    for (const auto& [needed, relaid] : {std::pair {20.0, true}, std::pair {18.5, false}}) {
        SCOPED_TRACE(needed);
        EditorFixture f;
        HeightLayout layout;
        layout.columns = &f.document->columns();
        layout.needed = needed;
        f.owner.layoutInUse = &layout;
        ControllerItem* twin = f.child("twin");
        f["a"]->registerClone(twin);
        twin->registerClone(f["a"]);
        f["a"]->setCloneState(true);
        twin->setCloneState(true);
        f.relayout();
        f.edit("a", FieldText, {1, 0});
        // Beginning the edit may ask for a layout of its own; clearing here leaves the ones caused
        // by the typed letter.
        f.owner.relayouts.clear();
        f.type("z");
        EXPECT_EQ(!f.owner.relayouts.empty(), relaid);
        // The layout is a local made after the fixture and is destroyed before it, so the fixture
        // must let go of the pointer first.
        f.owner.layoutInUse = nullptr;
    }
}

// Both ends of editing store the text; they differ in what becomes of the editor. With true it
// lets go of its item but stays a child of the pane, with false it is taken out of the pane as
// well.
TEST(FieldEditorEditing, EndOfEditingByAMovieClickStoresWithoutMovingTheEditor)
{
    EditorFixture f;
    f.edit("a", FieldText, {1, 0});
    f.type("m");
    f.event([&] { f.controller->textDidEndEditing(true); }, EventType::LeftMouseDown);
    EXPECT_EQ(f.textOf("a"), QStringLiteral("am"));
    EXPECT_EQ(f.editor->editingItem(), nullptr);
    EXPECT_EQ(f.editor->parentWidget(), f.paneWidget) << "taken off the item, not moved";

    f.edit("b", FieldText, {1, 0});
    f.type("n");
    f.event([&] { f.controller->textDidEndEditing(false); });
    EXPECT_EQ(f.textOf("b"), QStringLiteral("bn"));
    EXPECT_EQ(f.editor->parentWidget(), nullptr) << "any other end of editing parks it";
}

} // namespace
} // namespace ziv::test
