// The text view that holds the texts of selected fields: refilled only when stale, its edit
// commands sent to the document, its keys passed on to the event-path view; and the sample text
// view that ignores input and takes its background from a colour well.
#include "controller/TextResponder.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/text/TextDocumentBridge.h"
#include "views/editor/YX_fontAttrConfTextView.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// Stands at the other end of the view's refill: the view asks for its texts, and the document
// answers by calling setAttributedText on it. `view` must therefore be set before setDocument or
// the first read, as every test here does.
class ConfigurerDocument : public FontConfigurerDocument {
public:
    YX_fontAttrConfTextView* view = nullptr;
    int refills = 0;
    int reactivations = 0;
    bool locked = false;
    bool fieldEditorFocused = false;
    QStringList performed;

    void updateFontConfiguraterTextView() override
    {
        ++refills;
        view->setAttributedText(AttributedString::create(QStringLiteral("selected fields")));
    }
    void performEditAction(const QString& action, QObject*) override { performed.append(action); }
    bool isDocumentLocked() const override { return locked; }
    void reactivateTextView() override { ++reactivations; }
    bool isFieldEditorFocused() const override { return fieldEditorFocused; }
};

// Notes the key codes in order. The base handler is not called, so a key press ends here and does
// not travel on to the parent widget.
class KeyRecorder : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

TEST(FontConfigurer, RefillsFromTheSelectionOnlyWhenStale)
{
    YX_fontAttrConfTextView view;
    ConfigurerDocument document;
    document.view = &view;
    view.setDocument(&document);
    // This read triggers the first refill; the next one must find the text current and leave the
    // count at 1.
    EXPECT_EQ(view.textStorage()->string(), QStringLiteral("selected fields"));
    view.textStorage();
    EXPECT_EQ(document.refills, 1) << "stale once, after it was made";
    view.setNeedsReloadText(true);
    view.textStorage();
    EXPECT_EQ(document.refills, 2);

    // The range covers the first eight characters, "selected". The empty list that follows must
    // leave this selection standing.
    view.setSelectedRanges({{0, 8}});
    view.setSelectedRanges({});
    EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("selected")) << "an empty list is ignored";
}

// The text read back is kept between changes, so every change of the document must show in it:
// a refill, attributes replaced through the text commands' responder, and an edit of the view.
TEST(FontConfigurer, TextReadBackFollowsEveryChange)
{
    YX_fontAttrConfTextView view;
    ConfigurerDocument document;
    document.view = &view;
    view.setDocument(&document);
    // Keeping this reference serves two checks: the same pointer on the next read shows that
    // nothing was rebuilt, and later its attributes show that a change does not reach into a text
    // already handed out.
    const Ref<AttributedString> first = view.textStorage();
    EXPECT_EQ(view.textStorage().get(), first.get()) << "unchanged, read once";

    Ref<AttributedString> underlined = AttributedString::create(QStringLiteral("selected"));
    underlined->addAttribute(UnderlineStyleAttributeName, Value(1), {0, 8});
    // The characters stay the same and just the underline is new, so a check that compared strings
    // alone would miss a stale copy.
    view.textResponder()->replaceAttributedStrings({{{0, 8}, underlined}});
    EXPECT_FALSE(view.textStorage()->attributeAtIndex(UnderlineStyleAttributeName, 0).isNil());
    EXPECT_TRUE(first->attributeAtIndex(UnderlineStyleAttributeName, 0).isNil()) << "an earlier read stays";

    view.setAttributedText(AttributedString::create(QStringLiteral("other fields")));
    EXPECT_EQ(view.textStorage()->string(), QStringLiteral("other fields"));
    // A new cursor stands at position 0, and it edits the QTextDocument directly, past the view's
    // own methods. The text read back must still change, to "the " followed by "other fields".
    QTextCursor cursor(view.document());
    cursor.insertText(QStringLiteral("the "));
    EXPECT_EQ(view.textStorage()->string(), QStringLiteral("the other fields"));
}

TEST(FontConfigurer, EditCommandsGoToTheDocumentAndValidateThere)
{
    YX_fontAttrConfTextView view;
    ConfigurerDocument document;
    document.view = &view;
    view.setDocument(&document);
    // The view reports each command as handled and passes it on, so six commands leave six entries
    // in the document.
    for (const char* action : {"copy:", "cut:", "paste:", "pasteAsPlainText:", "delete:", "selectAll:"})
        EXPECT_TRUE(view.performAction(QString::fromLatin1(action)));
    EXPECT_EQ(document.performed.size(), 6);
    QAction complete;
    setMenuItemAction(&complete, QStringLiteral("complete:"));
    // The result has three states: false disables the item, true enables it, and nullopt leaves
    // the decision to others. "complete:" is refused even while the document is unlocked.
    EXPECT_EQ(view.validateMenuItem(&complete), std::optional<bool>(false));
    QAction bold;
    setMenuItemAction(&bold, QStringLiteral("addFontTrait:"));
    EXPECT_EQ(view.validateMenuItem(&bold), std::nullopt);
    // With the lock on, the same item goes from undecided to refused.
    document.locked = true;
    EXPECT_EQ(view.validateMenuItem(&bold), std::optional<bool>(false));
}

TEST(FontConfigurer, KeysGoToTheEventPathViewAndReleaseReactivatesTheEditor)
{
    QWidget window;
    auto* view = new YX_fontAttrConfTextView(&window);
    auto* path = new KeyRecorder;
    path->setParent(&window);
    path->setFocusPolicy(Qt::StrongFocus);
    ConfigurerDocument document;
    document.view = view;
    view->setDocument(&document);
    view->setEventPathTextView(path);
    window.show();
    // The presses are sent to the configurer's view, yet they must appear in `path`. QTest turns
    // the character 'a' into Key_A, hence the code expected below.
    QTest::keyPress(view, Qt::Key_Down);
    QTest::keyPress(view, 'a');
    EXPECT_EQ(path->keys, (QList<int> {Qt::Key_Down, Qt::Key_A}));
    // toPlainText() reads the widget's document without going through textStorage(), so no refill
    // puts text there first.
    EXPECT_EQ(view->toPlainText(), QString()) << "the configurer itself takes no typing";
    // A request that waits for the next key release: the first release calls the document once and
    // clears the flag, and the second finds nothing to do.
    view->setNeedsReactivateTextView();
    QTest::keyRelease(view, Qt::Key_Down);
    EXPECT_EQ(document.reactivations, 1);
    EXPECT_FALSE(view->needsReactivateTextView());
    QTest::keyRelease(view, Qt::Key_Down);
    EXPECT_EQ(document.reactivations, 1) << "the flag is consumed";
}

TEST(KeyIgnoreTextView, IgnoresInputAndTakesItsBackgroundFromTheWell)
{
    YX_keyIgnoreTextView view;
    // Fills the document directly, since the view takes no typing; the keys sent next must leave
    // these six characters as they are.
    setTextDocumentFromAttributedString(*view.document(), *AttributedString::create(QStringLiteral("Sample")));
    QTest::keyClicks(&view, QStringLiteral("xyz"));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Sample"));

    view.setTextBackgroundColor(QColor(255, 0, 0));
    Ref<AttributedString> text = attributedStringFromTextDocument(*view.document());
    // Receives the stretch around index 0 that shares the background. {0, 6} is all of "Sample",
    // so the colour was applied without any selection being made.
    Range run;
    EXPECT_FALSE(text->attributeAtIndex(BackgroundColorAttributeName, 0, &run).isNil());
    EXPECT_EQ(run, (Range {0, 6})) << "the whole text";
    // A fully transparent colour takes the attribute away instead of storing it, which the read at
    // index 3, inside the word, confirms.
    view.setTextBackgroundColor(QColor(0, 0, 0, 0));
    text = attributedStringFromTextDocument(*view.document());
    EXPECT_TRUE(text->attributeAtIndex(BackgroundColorAttributeName, 3).isNil());
}

} // namespace
} // namespace ziv::test
