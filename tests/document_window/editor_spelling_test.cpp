// Spelling in the field editor, through the window: misspelled words underlined while typing,
// the guesses, Ignore and Learn of the context menu, and Check Spelling moving on to the next
// field with an error.
#include "editor_media_support.h"

#include "platform/services/SpellChecker.h"

#include <QTemporaryDir>

namespace ziv::test {
namespace {

struct SpellingFixture {
    SpellingFixture()
    {
        checker.setUserDictionaryPath(dir.filePath(QStringLiteral("Spelling/en_US.dic")));
    }
    ~SpellingFixture() { checker.setUserDictionaryPath(QString()); }
    SpellChecker& checker = SpellChecker::shared();
    QTemporaryDir dir;
};

QStringList wordsOf(YX_textView* editor, const std::vector<Range>& ranges)
{
    QStringList words;
    const QString text = editor->toPlainText();
    for (const Range& range : ranges)
        words.append(text.mid(range.location, range.length));
    return words;
}

int reddishPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > c.green() + 60 && c.red() > c.blue() + 60 ? 1 : 0;
        }
    return count;
}

void setText(ControllerItem* item, const QString& text)
{
    item->setString(AttributedString::create(text), FieldText);
}

TEST(EditorSpelling, TypedMisspellingsAreUnderlinedAndTheMenuOffersGuessesIgnoreAndLearn)
{
    SpellingFixture f;
    if (!f.checker.isAvailable())
        GTEST_SKIP() << "no Hunspell dictionary is installed (hunspell-en-us)";
    f.checker.loadLanguage(QStringLiteral("en_US"));
    f.checker.setUserDictionaryPath(f.dir.filePath(QStringLiteral("Spelling/en_US.dic")));
    OpenWindow open(writePackage(f.dir.path(), 3));
    DocumentWindow& window = showActive(open);
    YX_textView* editor = editItem(window, itemNamed(window, QStringLiteral("item 2")));
    ASSERT_TRUE(editor->editingItem());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("The quikc brown fox jumpd over Zorblat "));

    // Off by default: nothing is marked and the menu item is unchecked.
    QAction* toggle = window.menuItemWithAction(QStringLiteral("toggleContinuousSpellChecking:"));
    ASSERT_NE(toggle, nullptr);
    ActionDispatcher::sharedDispatcher().validateItem(toggle);
    ASSERT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(editor->misspelledRangesToMark().empty());
    const int redBefore = reddishPixels(editor->viewport()->grab().toImage());

    toggle->trigger();
    ActionDispatcher::sharedDispatcher().validateItem(toggle);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(window.documentController().documentAttributes()->boolForKey(QStringLiteral("editor.spell_checking")));
    EXPECT_EQ(wordsOf(editor, editor->misspelledRangesToMark()),
        (QStringList {QStringLiteral("quikc"), QStringLiteral("jumpd"), QStringLiteral("Zorblat")}));
    // The underlines are drawn.
    const QImage marked = editor->viewport()->grab().toImage();
    if (const QByteArray shots = qgetenv("ZIV_SCREENSHOTS"); !shots.isEmpty())
        marked.save(QString::fromLocal8Bit(shots) + QStringLiteral("/misspelled_words.png"));
    EXPECT_GT(reddishPixels(marked), redBefore + 5);

    // The word being typed at the caret is left alone until it is finished.
    QTest::keyClicks(editor, QStringLiteral("wrnog"));
    EXPECT_FALSE(wordsOf(editor, editor->misspelledRangesToMark()).contains(QStringLiteral("wrnog")));
    QTest::keyClick(editor, Qt::Key_Space);
    EXPECT_TRUE(wordsOf(editor, editor->misspelledRangesToMark()).contains(QStringLiteral("wrnog")));

    const auto pointInWord = [editor](const QString& word) {
        QTextCursor cursor(editor->document());
        cursor.setPosition(int(editor->toPlainText().indexOf(word)) + 2);
        return editor->cursorRect(cursor).center();
    };
    // A guess replaces the word.
    withContextMenu(editor, pointInWord(QStringLiteral("quikc")), [](QMenu* menu) {
        const QStringList titles = menuTitles(menu);
        EXPECT_TRUE(titles.contains(QStringLiteral("quick"))) << titles.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(titles.contains(QStringLiteral("Ignore Spelling")));
        EXPECT_TRUE(titles.contains(QStringLiteral("Learn Spelling")));
        menuEntryTitled(menu, QStringLiteral("quick"))->trigger();
    });
    EXPECT_TRUE(editor->toPlainText().startsWith(QStringLiteral("The quick brown fox")));

    // Learnt words go into the user's dictionary; ignored ones are only forgotten for now.
    withContextMenu(editor, pointInWord(QStringLiteral("Zorblat")),
        [](QMenu* menu) { menuEntryTitled(menu, QStringLiteral("Learn Spelling"))->trigger(); });
    withContextMenu(editor, pointInWord(QStringLiteral("jumpd")),
        [](QMenu* menu) { menuEntryTitled(menu, QStringLiteral("Ignore Spelling"))->trigger(); });
    EXPECT_EQ(wordsOf(editor, editor->misspelledRangesToMark()), QStringList {QStringLiteral("wrnog")});
    QFile dictionary(f.dir.filePath(QStringLiteral("Spelling/en_US.dic")));
    ASSERT_TRUE(dictionary.open(QIODevice::ReadOnly));
    EXPECT_EQ(dictionary.readAll(), QByteArray("Zorblat\n"));

    // A correctly spelt word under the pointer adds nothing to the platform's menu.
    withContextMenu(editor, pointInWord(QStringLiteral("brown")), [](QMenu* menu) {
        EXPECT_FALSE(menuTitles(menu).contains(QStringLiteral("Learn Spelling")));
    });
    // The learnt word is known again after a restart.
    SpellChecker fresh;
    fresh.setUserDictionaryPath(f.dir.filePath(QStringLiteral("Spelling/en_US.dic")));
    EXPECT_TRUE(fresh.isWordCorrect(QStringLiteral("Zorblat")));
    EXPECT_FALSE(fresh.isWordCorrect(QStringLiteral("jumpd")));
    toggle->trigger();
    EXPECT_TRUE(editor->misspelledRangesToMark().empty());
}

TEST(EditorSpelling, CheckSpellingSelectsTheNextErrorAndMovesOnToTheNextFieldWithOne)
{
    SpellingFixture f;
    if (!f.checker.isAvailable())
        GTEST_SKIP() << "no Hunspell dictionary is installed (hunspell-en-us)";
    OpenWindow open(writePackage(f.dir.path(), 4));
    DocumentWindow& window = showActive(open);
    ControllerItem* first = itemNamed(window, QStringLiteral("item 0"));
    ControllerItem* second = itemNamed(window, QStringLiteral("item 1"));
    ControllerItem* third = itemNamed(window, QStringLiteral("item 2"));
    ControllerItem* fourth = itemNamed(window, QStringLiteral("item 3"));
    ASSERT_TRUE(first && third);
    setText(first, QStringLiteral("one wrod here"));
    setText(second, QStringLiteral("all is good"));
    setText(third, QStringLiteral("fine text"));
    setText(fourth, QStringLiteral("a wrnog and a misteak"));
    ASSERT_TRUE(second && fourth);
    YX_textView* editor = editItem(window, second);
    QAction* check = window.menuItemWithAction(QStringLiteral("checkSpelling:"));
    ASSERT_NE(check, nullptr);
    const auto selected = [editor] { return editor->textCursor().selectedText(); };

    ActionDispatcher::sharedDispatcher().validateItem(check);
    ASSERT_TRUE(check->isEnabled());
    check->trigger();
    QApplication::processEvents();
    // Nothing in this field: the check moved on past the correct item to the next error.
    EXPECT_EQ(editor->editingItem(), fourth);
    EXPECT_EQ(selected(), QStringLiteral("wrnog"));
    check->trigger();
    EXPECT_EQ(editor->editingItem(), fourth);
    EXPECT_EQ(selected(), QStringLiteral("misteak"));
    // The last error of the field: on to the next field with one, round to the first item.
    check->trigger();
    QApplication::processEvents();
    EXPECT_EQ(editor->editingItem(), first);
    EXPECT_EQ(selected(), QStringLiteral("wrod"));
}

} // namespace
} // namespace ziv::test
