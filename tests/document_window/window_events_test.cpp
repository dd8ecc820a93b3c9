// The window's announcements and small services: "ZiV window open" at make-up, the controller's
// progress on the shared panel, the Backspace join, the menu keys.
#include "window_test_support.h"

#include "document_window/SharedProgressPanel.h"
#include "model/ModelDefaults.h"
#include "model/Outline.h"
#include "platform/text/Font.h"
#include "views/editor/YX_textView.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/NotificationBus.h"
#include "views/outlineview/ControllerOutlinerView.h"

#include <QMenu>

namespace ziv::test {
namespace {

TEST(WindowEvents, MakingTheWindowUpAnnouncesItOpenAndChangedWithTheDocument)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3));
    QStringList heard;
    int token = 0;
    const Value document = open.window->notificationObject();
    for (const QString& name : {ZiVWindowOpenNotification, ZiVWindowChangeNotification})
        NotificationCenter::defaultCenter().addObserver(
            &token, [&heard](const Notification& n) { heard.append(n.name); }, name, document);
    open.show();
    NotificationCenter::defaultCenter().removeObserver(&token);
    ASSERT_GE(heard.size(), 2);
    EXPECT_EQ(heard.count(ZiVWindowOpenNotification), 1);
    // Open comes before change.
    EXPECT_LT(heard.indexOf(ZiVWindowOpenNotification), heard.indexOf(ZiVWindowChangeNotification));
}

struct RecordingPanel : SharedProgressPanel {
    QStringList messages;
    int hidden = 0;
    void setMessage(const QString& message) override { messages.append(message); }
    void setRate(double) override { }
    void hidePanel() override { ++hidden; }
};

TEST(WindowEvents, TheControllersProgressReachesTheSharedPanel)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3));
    DocumentWindow& window = showActive(open);
    RecordingPanel panel;
    SharedProgressPanel::install(&panel);
    window.applyEditorScalingFactor(2.0);
    SharedProgressPanel::install(nullptr);
    EXPECT_TRUE(panel.messages.contains(QStringLiteral("Updating Layout")));
}

// A window over three items, with user defaults of its own that join items on a Backspace at
// the start of a field or not; the defaults are let go however the test ends.
struct JoinWindow {
    explicit JoinWindow(bool joinsItems)
        : defaults(folder.filePath(QStringLiteral("test.defaults")))
    {
        defaults.setBool(joinsItems, QStringLiteral("global.isItemsCombinedByDeleteKey"));
        model_defaults::setUserDefaults(&defaults);
        open = std::make_unique<OpenWindow>(writePackage(dir.path(), 3));
        window = &showActive(*open);
    }
    ~JoinWindow()
    {
        open.reset();
        model_defaults::setUserDefaults(nullptr);
    }
    // Backspace with the insertion point at the start of the field being edited.
    static void backspaceAtStart(YX_textView* editor)
    {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(0);
        editor->setTextCursor(cursor);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QApplication::processEvents();
    }

    QTemporaryDir folder;
    UserDefaults defaults;
    QTemporaryDir dir;
    std::unique_ptr<OpenWindow> open;
    DocumentWindow* window = nullptr;
};

// Backspace at the start of an item's text: joins only with the preference set.
TEST(WindowEvents, BackspaceJoinsItemsOnlyWhenThePreferenceAsks)
{
    for (const bool preference : {false, true}) {
        SCOPED_TRACE(preference ? "joining" : "not joining");
        JoinWindow join(preference);
        DocumentWindow& window = *join.window;
        Outline& outline = window.outlinerDocument().document().outline();
        const int before = outline.count();
        ControllerItem* second = itemNamed(window, QStringLiteral("item 2"));
        ASSERT_NE(second, nullptr);
        ControllerDocument& controller = window.documentController();
        controller.setCursoredItemPointer(controller.pointerDictionaryWithItem(second), false);
        controller.setCursoredField(FieldText);
        controller.setEditingWoUndo(true, second, true);
        YX_textView* editor = window.fieldEditor();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        JoinWindow::backspaceAtStart(editor);
        if (preference) {
            EXPECT_EQ(outline.count(), before - 1);
            ASSERT_TRUE(window.undoManager()->canUndo());
            window.undoManager()->undo();
            EXPECT_EQ(outline.count(), before);
        } else {
            EXPECT_EQ(outline.count(), before);
            EXPECT_NE(itemNamed(window, QStringLiteral("item 1")), nullptr);
        }
    }
}

// A Backspace join keeps every character and run of both items, the one being typed in
// included, and one undo brings both items back as they were.
TEST(WindowEvents, ABackspaceJoinLosesNoTextAndUndoesInOneStep)
{
    JoinWindow join(true);
    DocumentWindow& window = *join.window;
    Outline& outline = window.outlinerDocument().document().outline();
    const int before = outline.count();
    ControllerItem* upper = itemNamed(window, QStringLiteral("item 1"));
    ControllerItem* lower = itemNamed(window, QStringLiteral("item 2"));
    ASSERT_TRUE(upper && lower);
    const auto styled = [](const QString& text, Range underlined) {
        Ref<AttributedString> string = AttributedString::create(text)->mutableCopy();
        string->addAttribute(UnderlineStyleAttributeName, Value(1), underlined);
        return string;
    };
    upper->setObject(Value(styled(QStringLiteral("upper"), {0, 2})), KeyValue, FieldText);
    lower->setObject(Value(styled(QStringLiteral("lower"), {3, 2})), KeyValue, FieldText);
    const auto underlinedRangesOf = [](const Ref<AttributedString>& text) {
        QList<Range> ranges;
        if (text)
            text->enumerateAttribute(UnderlineStyleAttributeName, {0, text->length()},
                [&ranges](const Value& value, Range range, bool*) {
                    if (!value.isNull() && value.toInt() != 0)
                        ranges.append(range);
                });
        return ranges;
    };
    const auto underlinedRanges = [&underlinedRangesOf](OutlineItem* item) {
        return underlinedRangesOf(item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>());
    };

    ControllerDocument& controller = window.documentController();
    controller.changeActiveTextTo(lower, FieldText, false);
    YX_textView* editor = window.fieldEditor();
    ASSERT_EQ(editor->editingItem(), lower);
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    QTest::keyClicks(editor, QStringLiteral("!")); // typed, not yet stored in the item
    JoinWindow::backspaceAtStart(editor);

    ASSERT_EQ(outline.count(), before - 1);
    ControllerItem* joined = editor->editingItem();
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(editor->selectedRange().location, 5);
    // The "!" typed after the underlined "er" took its underline, as typing does.
    const QList<Range> joinedRuns {{0, 2}, {8, 3}};
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("upperlower!"));
    EXPECT_EQ(underlinedRangesOf(editor->textStorage()), joinedRuns);

    // Undo, as the user does it from the field: one step brings both items back.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(outline.count(), before);
    ControllerItem* upperAgain = itemNamed(window, QStringLiteral("upper"));
    ControllerItem* lowerAgain = itemNamed(window, QStringLiteral("lower!"));
    QStringList texts;
    for (OutlineItem* item : outline.items())
        texts.append(textOf(item));
    ASSERT_TRUE(upperAgain && lowerAgain) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(upperAgain->lower(), lowerAgain);
    EXPECT_EQ(underlinedRanges(upperAgain), (QList<Range> {{0, 2}}));
    EXPECT_EQ(underlinedRanges(lowerAgain), (QList<Range> {{3, 3}}));
}

// Ctrl+B, Ctrl+I and Ctrl+U reach the text commands in a field, even when the Format menu was
// last validated with nothing to change.
TEST(WindowEvents, TheStandardTextKeysWorkInAField)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3));
    DocumentWindow& window = showActive(open);
    QAction* bold = window.menuItemWithAction(QStringLiteral("addFontTrait:"), 2);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->shortcut(), QKeySequence(QKeySequence::Bold));
    window.validateMenu(window.menuNamed(QStringLiteral("Format")));
    EXPECT_FALSE(bold->isEnabled()); // nothing to change yet

    ControllerDocument& controller = window.documentController();
    YX_textView* editor = window.fieldEditor();
    const auto editAll = [&](ControllerItem* item) {
        controller.setCursoredItemPointer(controller.pointerDictionaryWithItem(item), false);
        controller.setCursoredField(FieldText);
        controller.setEditingWoUndo(true, item, true);
        editor->setFocus();
        editor->selectAll();
    };
    editAll(itemNamed(window, QStringLiteral("item 2")));
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(editor->textCursor().charFormat().font().bold() || editor->currentCharFormat().fontWeight() > QFont::Normal);

    // A text whose runs carry no font (as other programs and the library write it) is drawn in
    // the field's font: the keys make that bold and plain again, and the menu shows it.
    controller.setEditingWoUndo(false, nullptr, true);
    ControllerItem* plain = itemNamed(window, QStringLiteral("item 1"));
    plain->setString(AttributedString::create(QStringLiteral("item 1")), FieldText);
    editAll(plain);
    const auto fontAtStart = [&] { return editor->textStorage()->attributeAtIndex(FontAttributeName, 0).as<Font>(); };
    ASSERT_FALSE(fontAtStart());
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(fontAtStart());
    EXPECT_TRUE(fontAtStart()->isBold());
    window.validateMenu(window.menuNamed(QStringLiteral("Format")));
    EXPECT_TRUE(bold->isChecked());
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(fontAtStart()->isBold());
    controller.setEditingWoUndo(false, nullptr, true);
    const Ref<AttributedString> stored = plain->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->string(), QStringLiteral("item 1"));
}

} // namespace
} // namespace ziv::test
