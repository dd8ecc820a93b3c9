// Find and replace from a window: the find panel opened by the menu command, a string typed into
// it, Return finding the next match, its buttons replacing one match and all of them (each one
// undo step), the menu's validation, and the marks drawn over every match.
#include "window_test_support.h"

#include "filters/FindPanel.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "toolbox_widgets/WindowHelpers.h"
#include "views/editor/YX_noteView.h"
#include "views/editor/YX_textView.h"
#include "views/text/TextDrawingManager.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace ziv::test {
namespace {

void activate(QWidget& window)
{
    static WidgetFocusChain chain;
    chain.install();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

QString textOf(OutlineItem* item)
{
    const Value value = item->objectForKeyDirectly(KeyValue, FieldText);
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->string();
    return value.toString();
}

QStringList textsOf(Outline& outline)
{
    QStringList texts;
    for (OutlineItem* child = outline.topItem()->child(); child; child = child->lower())
        texts.append(textOf(child));
    return texts;
}

// A new window holding three items typed into it, the panel cleared.
struct FindWindow {
    OpenWindow open {QString {}};
    DocumentWindow& window;
    FindPanel& panel;
    FindWindow()
        : window(*open.window)
        , panel(*FindPanel::sharedInstance())
    {
        open.show();
        activate(window);
        resetFindPanel(panel);
        auto* first = firstItem(window);
        window.documentController().changeActiveTextTo(first, FieldText, true);
        QApplication::processEvents();
        type(QStringLiteral("red apple"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        type(QStringLiteral("green pear"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        type(QStringLiteral("apple pie"));
        window.documentController().setEditingWoUndo(false, window.fieldEditor()->editingItem(), true);
        QApplication::processEvents();
    }
    ~FindWindow() { panel.hide(); }
    static void type(const QString& text)
    {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QApplication::processEvents();
    }
    bool isEnabled(const QString& action)
    {
        QAction* item = window.menuItemWithAction(action);
        window.validateMenu(window.menuNamed(QStringLiteral("Edit")));
        return item && item->isEnabled();
    }
    Outline& outline() { return window.outlinerDocument().document().outline(); }
};

TEST(DocumentWindowFind, ThePanelFindsTheTypedStringAndReplacesOneAndAll)
{
    FindWindow f;
    EXPECT_TRUE(f.isEnabled(QStringLiteral("openFindPanel:")));
    EXPECT_FALSE(f.isEnabled(QStringLiteral("findNextFromPanel:")));
    EXPECT_FALSE(f.isEnabled(QStringLiteral("replaceAllFromPanel:")));

    ASSERT_TRUE(f.window.performAction(QStringLiteral("openFindPanel:")));
    QApplication::processEvents();
    ASSERT_TRUE(f.panel.isFindPanelShown());
    QTest::keyClicks(f.panel.findField(), QStringLiteral("apple"));
    EXPECT_TRUE(f.panel.button(QStringLiteral("findNextFromPanel:"))->isEnabled());
    EXPECT_TRUE(f.isEnabled(QStringLiteral("findNextFromPanel:")));
    EXPECT_TRUE(f.isEnabled(QStringLiteral("replaceAllFromPanel:")));

    // Return in the find field finds the next match in the front window: nothing is edited or
    // selected, so the run starts at the last item.
    QTest::keyClick(f.panel.findField(), Qt::Key_Return);
    QApplication::processEvents();
    YX_textView* editor = f.window.fieldEditor();
    ControllerItem* third = editor->editingItem();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(textOf(third), QStringLiteral("apple pie"));
    EXPECT_EQ(editor->selectedRange(), (Range {0, 5}));
    QTest::mouseClick(f.panel.button(QStringLiteral("findNextFromPanel:")), Qt::LeftButton);
    QApplication::processEvents();
    ControllerItem* first = editor->editingItem();
    EXPECT_EQ(textOf(first), QStringLiteral("red apple"));
    EXPECT_EQ(editor->selectedRange(), (Range {4, 5}));

    // Replace: the selected match, through the field editor.
    QTest::keyClicks(f.panel.replaceField(), QStringLiteral("plum"));
    QTest::mouseClick(f.panel.button(QStringLiteral("replaceFromPanel:")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(editor->textStorage()->string(), QStringLiteral("red plum"));
    f.window.documentController().setEditingWoUndo(false, first, true);
    QApplication::processEvents();
    EXPECT_EQ(textOf(first), QStringLiteral("red plum"));
    ASSERT_TRUE(f.window.performAction(QStringLiteral("undo:")));
    EXPECT_EQ(textOf(first), QStringLiteral("red apple"));

    // Replace All: every field at once, one undo step.
    QTest::mouseClick(f.panel.button(QStringLiteral("replaceAllFromPanel:")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(textsOf(f.outline()),
        (QStringList {QStringLiteral("red plum"), QStringLiteral("green pear"), QStringLiteral("plum pie")}));
    EXPECT_EQ(f.panel.message(), QStringLiteral("2 items replaced."));
    ASSERT_TRUE(f.window.performAction(QStringLiteral("undo:")));
    EXPECT_EQ(textsOf(f.outline()),
        (QStringList {
            QStringLiteral("red apple"), QStringLiteral("green pear"), QStringLiteral("apple pie")}));
    ASSERT_TRUE(f.window.performAction(QStringLiteral("redo:")));
    EXPECT_EQ(textsOf(f.outline()),
        (QStringList {QStringLiteral("red plum"), QStringLiteral("green pear"), QStringLiteral("plum pie")}));
}

TEST(DocumentWindowFind, EveryMatchIsMarkedWhenTheRowsAreDrawn)
{
    FindWindow f;
    f.panel.setFindStringToPanel(QStringLiteral("apple"));
    f.window.performAction(QStringLiteral("openFindPanel:"));
    activate(f.window);
    TextDrawingManager& drawer = TextDrawingManager::sharedInstance();
    auto marksByText = [&] {
        drawer.setRecordingHighlights(true);
        f.open.grab();
        std::map<QString, QList<Range>> marks;
        for (const auto& drawn : drawer.recordedHighlights()) {
            QList<Range>& ranges = marks[textOf(drawn.item)];
            for (const TextHighlight& highlight : drawn.highlights)
                if (highlight.format.hasProperty(QTextFormat::BackgroundBrush))
                    ranges.append(highlight.range);
        }
        drawer.setRecordingHighlights(false);
        return marks;
    };
    std::map<QString, QList<Range>> marks = marksByText();
    EXPECT_EQ(marks[QStringLiteral("red apple")], (QList<Range> {{4, 5}}));
    EXPECT_TRUE(marks[QStringLiteral("green pear")].isEmpty());
    EXPECT_EQ(marks[QStringLiteral("apple pie")], (QList<Range> {{0, 5}}));

    // The field editor draws the same marks over the text it edits.
    auto* first = static_cast<ControllerItem*>(f.outline().topItem()->child());
    f.window.documentController().changeActiveTextTo(first, FieldText, true);
    QApplication::processEvents();
    QList<Range> edited;
    const auto editorMarks = f.window.fieldEditor()->currentTextMarks();
    for (const TemporaryTextMark& mark : editorMarks.marks())
        edited.append(mark.range);
    EXPECT_EQ(edited, (QList<Range> {{4, 5}}));
    f.window.fieldEditor()->grab();
    f.window.documentController().setEditingWoUndo(false, first, true);

    // Without "highlight all results" nothing is marked.
    f.panel.toggleShowAllResults();
    marks = marksByText();
    EXPECT_TRUE(marks[QStringLiteral("red apple")].isEmpty());
    f.panel.toggleShowAllResults();
    // Nor with the panel hidden (the window has no find field of its own).
    f.panel.hide();
    marks = marksByText();
    EXPECT_TRUE(marks[QStringLiteral("apple pie")].isEmpty());
}

// Find Next and Find Previous move the current result (drawn in the selection colour) on: the
// row of the one found before is drawn again with the plain match colour, not left marked as
// current (it was drawn while the new match was shown, before the result moved).
TEST(DocumentWindowFind, FindNextAndPreviousLeaveThePreviousResultMarkedAsAPlainMatch)
{
    FindWindow f;
    ASSERT_TRUE(f.window.performAction(QStringLiteral("openFindPanel:")));
    QApplication::processEvents();
    QTest::keyClicks(f.panel.findField(), QStringLiteral("apple"));
    ASSERT_TRUE(f.panel.areAllResultsShown());
    QTest::keyClick(f.panel.findField(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(textOf(f.window.fieldEditor()->editingItem()), QStringLiteral("apple pie"));

    TextDrawingManager& drawer = TextDrawingManager::sharedInstance();
    const QColor current = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // The marks of the last drawing of each row, as the steps since the last look drew them.
    const auto lastDrawn = [&] {
        QTest::qWait(50);
        std::map<QString, std::vector<QColor>> marks;
        for (const auto& drawn : drawer.recordedHighlights()) {
            std::vector<QColor>& colours = marks[textOf(drawn.item)];
            colours.clear();
            for (const TextHighlight& highlight : drawn.highlights)
                if (highlight.format.hasProperty(QTextFormat::BackgroundBrush))
                    colours.push_back(highlight.format.background().color());
        }
        drawer.setRecordingHighlights(true);
        return marks;
    };
    drawer.setRecordingHighlights(true);
    struct Step {
        const char* button;
        const char* found;
        const char* before;
    };
    for (const Step step : {Step {"findNextFromPanel:", "red apple", "apple pie"},
             Step {"findPreviousFromPanel:", "apple pie", "red apple"}}) {
        SCOPED_TRACE(step.button);
        QTest::mouseClick(f.panel.button(QString::fromLatin1(step.button)), Qt::LeftButton);
        std::map<QString, std::vector<QColor>> marks = lastDrawn();
        ASSERT_EQ(textOf(f.window.fieldEditor()->editingItem()), QString::fromLatin1(step.found));
        const std::vector<QColor>& before = marks[QString::fromLatin1(step.before)];
        ASSERT_EQ(before.size(), 1u) << "the row found before is drawn again, its match marked once";
        EXPECT_NE(before.front(), current);
    }
    drawer.setRecordingHighlights(false);
}

TEST(DocumentWindowFind, TheCommentPaneMarksMatchesInTheShownComment)
{
    FindWindow f;
    auto* first = static_cast<ControllerItem*>(f.outline().topItem()->child());
    YX_noteView* note = f.window.commentView();
    ASSERT_NE(note, nullptr);
    note->setClient(first);
    note->setAttributedText(AttributedString::create(QStringLiteral("an apple a day, apples")));
    EXPECT_TRUE(note->extraSelections().isEmpty());
    f.panel.setFindStringToPanel(QStringLiteral("apple"));
    f.window.performAction(QStringLiteral("openFindPanel:"));
    // The panel's string reaches the windows as it is typed; here it was set from outside.
    f.window.documentController().refreshDrawing();
    QList<Range> marked;
    for (const QTextEdit::ExtraSelection& selection : note->extraSelections())
        marked.append({selection.cursor.selectionStart(),
            selection.cursor.selectionEnd() - selection.cursor.selectionStart()});
    EXPECT_EQ(marked, (QList<Range> {{3, 5}, {16, 5}}));
    note->setClient(nullptr);
    EXPECT_TRUE(note->extraSelections().isEmpty());
}

TEST(DocumentWindowFind, UseSelectionForFindTakesTheEditorsSelection)
{
    FindWindow f;
    auto* second = static_cast<ControllerItem*>(f.outline().topItem()->child()->lower());
    f.window.documentController().changeActiveTextTo(second, FieldText, true);
    QApplication::processEvents();
    YX_textView* editor = f.window.fieldEditor();
    editor->setFocus();
    EXPECT_FALSE(f.isEnabled(QStringLiteral("useSelectionToFind:")));
    editor->setSelectedRange({6, 4}); // "pear"
    EXPECT_TRUE(f.isEnabled(QStringLiteral("useSelectionToFind:")));
    ASSERT_TRUE(f.window.performAction(QStringLiteral("useSelectionToFind:")));
    EXPECT_EQ(f.panel.findString(), QStringLiteral("pear"));
    // The only match is where the run started: it is found again from the selection's start.
    EXPECT_EQ(editor->editingItem(), second);
    EXPECT_EQ(editor->selectedRange(), (Range {6, 4}));
}

} // namespace
} // namespace ziv::test
