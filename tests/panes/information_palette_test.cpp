// The information palette over a real document window, driven through its selector, switches,
// fields, colour wells, pop-ups and tables.
#include "document_window/bars_test_support.h"

#include "model/AttributedItem.h"
#include "model/Columns.h"
#include "model/ModelKeys.h"
#include "panes/InformationPalette.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/OpenDocuments.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserDefaults.h"
#include "platform/values/Archiver.h"
#include "stylesheet_editors/QUR_stylesheetBrowser.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"
#include "toolbox_widgets/ColorWell.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include "palettes/ColorMenuPalette.h"
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace ziv::test {
namespace {

// Holds a document window, user defaults in a temporary directory and a palette that reads both. A
// test shows the palette, posts a notification through fill() or post(), and waits in settle() for
// the delayed refresh before it reads the controls. Edits go the other way, from a control into
// the document's attributes or the defaults, and can often be checked without waiting.
class PaletteFixture {
public:
    explicit PaletteFixture(const Ref<Dictionary>& attributes = nullptr, int items = 3)
        : defaults(home.filePath(QStringLiteral("test.defaults")))
        , w(items, attributes)
        , palette(&defaults)
    {
        // The palette refreshes only for a window in this list; without the entry, the
        // notifications posted by the tests would be ignored.
        OpenDocuments::sharedDocuments().addDocument(&w.window());
        // A short delay keeps the tests quick while the refresh stays deferred, so that a pending
        // refresh can still be observed and cancelled.
        palette.setRefreshDelay(0.01);
    }
    ~PaletteFixture()
    {
        // The list is shared and outlives the fixture, so the window is taken out before it is
        // destroyed. Otherwise the next test would find a dangling entry there.
        OpenDocuments::sharedDocuments().removeDocument(&w.window());
        palette.close();
    }
    DocumentWindow& window() { return w.window(); }
    ControllerDocument& controller() { return w.controller(); }
    Ref<Dictionary> attributes() { return controller().documentAttributes(); }

    void show()
    {
        palette.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    }
    void post(const QString& name, const Value& object)
    {
        // The notification has been handled by the time this returns, so a test can ask
        // isRefreshPending() on the next line.
        NotificationCenter::defaultCenter().postNotificationName(name, object);
    }
    // The window's own "ZiV window change", and the refresh it brings.
    void fill()
    {
        post(ZiVWindowChangeNotification, window().notificationObject());
        settle();
    }
    // Until no refresh is pending, also after the events that showing and activating still queue.
    void settle()
    {
        // One idle moment is not enough, because events still in the queue may schedule another
        // refresh. Each round waits up to 2000 ms for the pending one to end, lets 20 ms of events
        // pass and looks again. It returns when the palette is still idle then, and after 20
        // rounds it records a failure instead of hanging.
        for (int round = 0; round < 20; ++round) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !palette.isRefreshPending(); }, 2000));
            QTest::qWait(20);
            if (!palette.isRefreshPending())
                return;
        }
        ADD_FAILURE() << "the palette keeps scheduling refreshes";
    }
    void selectPane(int tag)
    {
        // The pane constants serve as the button ids in the selector's group, so a tag picks its
        // button directly. An unknown tag would give a null button.
        palette.selector()->button(tag)->click();
        settle();
    }
    template<class T> T* control(const char* name)
    {
        T* found = palette.control<T>(QString::fromLatin1(name));
        // A function that returns a value cannot use ASSERT, so a missing control is reported by
        // name and null is still returned. A caller that uses the result unchecked would crash
        // right after that message.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    bool edited() { return window().outlinerDocument().isDocumentEdited(); }
    void moveCursorTo(ControllerItem* item)
    {
        // Sets the cursor and then has the palette updated by a direct call, so no notification or
        // delay lies between the move and the checks that follow.
        controller().setCursoredItemPointer(item->pointerDictionary(), false);
        palette.doUpdateEditorForSelectedItem(&window());
    }
    // Picks "No Color" in the colour menu beside a well.
    void chooseNoColor(const char* button)
    {
        QToolButton* menuButton = control<QToolButton>(button);
        ASSERT_NE(menuButton, nullptr);
        menuButton->click();
        ColorMenuPalette* menu = ColorMenuPalette::sharedInstance();
        ASSERT_TRUE(menu->isVisible());
        // The colour menu is one shared panel. It is hidden afterwards if the choice has left it
        // open, because it would otherwise stay up into the next use.
        menu->setNoColor();
        if (menu->isVisible())
            menu->hidePanel();
    }

    // The order of these members matters. The defaults need the directory, and the palette keeps
    // using the defaults and the window, so it is built last and destroyed first.
    QTemporaryDir home;
    UserDefaults defaults;
    BarsWindow w;
    InformationPalette palette;
};

Ref<Dictionary> attributesWith(std::initializer_list<std::pair<const char*, Value>> entries)
{
    Ref<Dictionary> attributes = Dictionary::create();
    for (const auto& [key, value] : entries)
        attributes->setObject(value, QString::fromLatin1(key));
    return attributes;
}

TEST(InformationPalette, AHiddenPaletteDoesNoWorkAndTheFirstWindowChangeFillsIt)
{
    Ref<Dictionary> properties = Dictionary::create({{QStringLiteral("author"), Value(QStringLiteral("Ann"))},
        {QStringLiteral("comment"), Value(QStringLiteral("a note"))}});
    PaletteFixture f(attributesWith({{"document.properties", Value(properties)}}));
    // The palette has not been shown yet. The same call that fills it further down must leave the
    // author field empty here and schedule nothing.
    f.fill();
    EXPECT_FALSE(f.palette.isRefreshPending());
    EXPECT_EQ(f.control<QLineEdit>("TEXT_author")->text(), QString());

    f.show();
    f.settle();
    // Without a document, or from no open document, nothing is refreshed.
    f.post(ZiVWindowChangeNotification, Value());
    // A window change that names no document is ignored altogether: it neither schedules a refresh
    // nor empties the palette.
    EXPECT_FALSE(f.palette.isRefreshPending());
    f.fill();
    EXPECT_EQ(f.control<QLineEdit>("TEXT_author")->text(), QStringLiteral("Ann"));
    EXPECT_EQ(f.control<QTextEdit>("TEXT_comment")->toPlainText(), QStringLiteral("a note"));
    EXPECT_EQ(f.control<QLineEdit>("TEXT_company")->text(), QString());
    EXPECT_EQ(f.palette.windowTitle(), QStringLiteral("Document (%1)").arg(f.window().displayName()));
    // The user's items, without the hidden top item.
    EXPECT_EQ(f.control<QLabel>("TEXT_total_items")->text(), QStringLiteral("3"));

    // A reset empties it at once and cancels what was pending.
    f.post(ZiVOutlineChangeNotification, f.window().notificationObject());
    // Makes sure that a refresh is really waiting, so that the check after the reset proves a
    // cancellation and not just an idle palette.
    EXPECT_TRUE(f.palette.isRefreshPending());
    f.post(ZiVValidatePanelResetNotification, Value());
    EXPECT_FALSE(f.palette.isRefreshPending());
    EXPECT_EQ(f.palette.windowTitle(), QStringLiteral("Info"));
    EXPECT_EQ(f.control<QLineEdit>("TEXT_author")->text(), QString());
    EXPECT_FALSE(f.control<QLineEdit>("TEXT_author")->isEnabled());
    // With no document there is nothing to lock or unlock, so even the lock switch is off. This
    // differs from a locked document, where that switch stays usable.
    EXPECT_FALSE(f.control<QCheckBox>("SWTCH_lock")->isEnabled());

    // The window closing (no longer visible) empties it too.
    f.fill();
    EXPECT_EQ(f.control<QLineEdit>("TEXT_author")->text(), QStringLiteral("Ann"));
    f.window().hide();
    // Called directly, so no delay is involved. The window is still in the list of open documents;
    // being hidden is enough for the palette to treat it as gone.
    f.palette.doUpdateEditor(&f.window());
    EXPECT_EQ(f.palette.windowTitle(), QStringLiteral("Info"));
    EXPECT_EQ(f.control<QLineEdit>("TEXT_author")->text(), QString());
}

TEST(InformationPalette, PropertiesAreWrittenWithoutUndoAndMarkTheDocumentChanged)
{
    PaletteFixture f;
    f.show();
    f.fill();
    QLineEdit* author = f.control<QLineEdit>("TEXT_author");
    ASSERT_TRUE(author->isEnabled());
    QTest::keyClicks(author, QStringLiteral("Bea"));
    // Return commits the field. Until a line edit is committed, what was typed is not expected in
    // the document.
    QTest::keyClick(author, Qt::Key_Return);
    Ref<Dictionary> stored = f.attributes()->dictionaryForKey(QStringLiteral("document.properties"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->stringForKey(QStringLiteral("author")), QStringLiteral("Bea"));
    EXPECT_EQ(stored->stringForKey(QStringLiteral("keywords")), QString());
    EXPECT_TRUE(f.edited());
    // Properties mark the document as edited, but leave no undo action. The lock switch and the
    // background colour, tested below, do leave one.
    EXPECT_FALSE(f.window().undoManager()->canUndo());

    // Every keystroke in the comment rewrites the whole dictionary.
    QTextEdit* comment = f.control<QTextEdit>("TEXT_comment");
    // A QTextEdit takes its input through its viewport, so the keys are sent there.
    QTest::keyClicks(comment->viewport(), QStringLiteral("hi"));
    comment->insertPlainText(QStringLiteral("!"));
    stored = f.attributes()->dictionaryForKey(QStringLiteral("document.properties"));
    // Compared with what the control holds and not with a fixed string: the rule is that the
    // stored comment follows the control, also for text inserted from code.
    EXPECT_EQ(stored->stringForKey(QStringLiteral("comment")), comment->toPlainText());
    EXPECT_TRUE(comment->toPlainText().endsWith(QLatin1Char('!')));
    // The whole dictionary is written anew for each change to the comment, so the rewrite has to
    // carry the author along.
    EXPECT_EQ(stored->stringForKey(QStringLiteral("author")), QStringLiteral("Bea"));
    EXPECT_FALSE(f.window().undoManager()->canUndo());
}

TEST(InformationPalette, TheDocumentTotalsFollowTextTypedIntoAnItem)
{
    // The user's items "item 0" to "item 2" hold 18 characters and 6 words; the hidden top item's
    // own text is none of theirs. Each case types " more" into the last item and ends the editing
    // as a user does.
    enum class End { Return, ClickOnAnotherItem, SelectItemAtCursor, ClickBelowTheRows };
    // Each row gives a way to end the edit, whether the palette refreshes between the keys, and
    // whether the document is saved halfway. The expected totals follow from these flags, so a new
    // case needs just a new row, plus a branch in the switch if it ends in a new way.
    const struct {
        const char* name;
        End end;
        bool slowly;
        bool saveBetween;
    } cases[] = {{"ended by Return", End::Return, false, false},
        {"ended by a click on another item", End::ClickOnAnotherItem, false, false},
        {"ended by Select Item at Cursor", End::SelectItemAtCursor, false, false},
        {"a click on the empty area below the rows, then Return", End::ClickBelowTheRows, false, false},
        {"typed slowly, the palette refreshing between the keys", End::Return, true, false},
        {"saved while typing, then ended by Return", End::Return, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window and palette for each case, so the totals start from 18 and 6 again.
        PaletteFixture f;
        f.show();
        f.fill();
        QLabel* characters = f.control<QLabel>("TEXT_total_chars");
        QLabel* words = f.control<QLabel>("TEXT_total_words");
        EXPECT_EQ(characters->text(), QStringLiteral("18"));
        EXPECT_EQ(words->text(), QStringLiteral("6"));

        // The user turns from the palette to the document's window.
        activate(f.window());
        ControllerItem* item = itemNamed(f.window(), QStringLiteral("item 2"));
        clickIntoText(f.window(), item);
        YX_textView* editor = f.window().fieldEditor();
        // Confirms that the click opened the editor on this item. Otherwise the keys would go
        // elsewhere and the totals would fail for a misleading reason.
        ASSERT_EQ(editor->editingItem(), item);
        // Moves the caret to the end, wherever the click put it, so that the typing extends "item
        // 2" instead of splitting it.
        QTest::keyClick(editor, Qt::Key_End);
        for (const QChar key : QStringLiteral(" more")) {
            QTest::keyClicks(editor, QString(key));
            // Lets the palette finish a refresh after each key, while the edit is still open. The
            // final totals must come out the same as when the keys arrive in one run.
            if (c.slowly) {
                ASSERT_TRUE(settleBars(f.window(), &f.palette));
                f.settle();
            }
        }
        // " more" is 5 characters with its space and 1 word, which gives 18 + 5 = 23 and 6 + 1 =
        // 7. In the saving case " text" adds as much again, for 28 and 8.
        int typedCharacters = 5, typedWords = 1;
        if (c.saveBetween) {
            ASSERT_TRUE(f.window().performAction(QStringLiteral("saveDocument:")));
            // The keys go to the same editor after the save, so saving must not end the edit or
            // cut the typing off from the item.
            QTest::keyClicks(editor, QStringLiteral(" text"));
            typedCharacters += 5;
            ++typedWords;
        }
        switch (c.end) {
        case End::Return:
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        case End::ClickOnAnotherItem:
            clickIntoText(f.window(), itemNamed(f.window(), QStringLiteral("item 0")));
            break;
        case End::SelectItemAtCursor:
            ASSERT_TRUE(f.window().performAction(QStringLiteral("selectItemAtCursor:")));
            break;
        case End::ClickBelowTheRows: {
            // The user pauses, so nothing of the typing is left to refresh; then, as the desktop
            // delivers it, the pointer comes over the empty area and the button goes down and up.
            ASSERT_TRUE(settleBars(f.window(), &f.palette));
            f.settle();
            YX_baseView* pane = f.window().viewController().focusedBaseView();
            // Halfway across and 20 pixels above the bottom edge. The three short rows leave that
            // part of the pane empty.
            const QPoint below(pane->width() / 2, pane->height() - 20);
            QTest::mouseMove(pane, below);
            QTest::mouseClick(pane, Qt::LeftButton, {}, below);
            QApplication::processEvents();
            // The click leaves the edit running with the keys (so the totals wait for its end).
            ASSERT_EQ(editor->editingItem(), item);
            ASSERT_EQ(QApplication::focusWidget(), editor);
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        }
        }
        ASSERT_TRUE(settleBars(f.window(), &f.palette));
        f.settle();
        // The item's text is checked before the totals. If this fails, the typing was lost; if
        // only the totals fail, the palette did not follow.
        EXPECT_EQ(item->attributedStringForIdentifier(FieldText)->string(),
            c.saveBetween ? QStringLiteral("item 2 more text") : QStringLiteral("item 2 more"));
        EXPECT_EQ(characters->text(), QString::number(18 + typedCharacters));
        EXPECT_EQ(words->text(), QString::number(6 + typedWords));
    }
}

TEST(InformationPalette, TheLockKeepsPropertiesReadOnlyAndItsSwitchFreesEveryControlAtOnce)
{
    Ref<Dictionary> properties = Dictionary::create({{QStringLiteral("title"), Value(QStringLiteral("Plans"))}});
    PaletteFixture f(attributesWith({{"document.is_locked", Value(true)}, {"document.properties", Value(properties)}}));
    f.show();
    f.fill();
    EXPECT_EQ(f.control<QLineEdit>("TEXT_title")->text(), QStringLiteral("Plans"));
    EXPECT_FALSE(f.control<QLineEdit>("TEXT_title")->isEnabled());
    // The comment is made read-only where the line edits are disabled, so a test of the lock has
    // to ask each kind of control in its own way.
    EXPECT_TRUE(f.control<QTextEdit>("TEXT_comment")->isReadOnly());
    EXPECT_FALSE(f.control<ColorWell>("CW_background_color")->isEnabled());
    QCheckBox* lock = f.control<QCheckBox>("SWTCH_lock");
    EXPECT_TRUE(lock->isChecked());
    // The switch stays enabled under the lock it controls; otherwise a locked document could not
    // be unlocked from here.
    ASSERT_TRUE(lock->isEnabled());

    lock->click();
    // Checked without settle(): the click writes the attribute and frees the controls before it
    // returns.
    EXPECT_FALSE(f.attributes()->boolForKey(QStringLiteral("document.is_locked")));
    EXPECT_TRUE(f.control<QLineEdit>("TEXT_title")->isEnabled());
    // The alternating wells too, although alternating rows are off, until the next refresh.
    EXPECT_TRUE(f.control<ColorWell>("CW_background_color_alternating_row_1")->isEnabled());
    EXPECT_TRUE(f.control<QCheckBox>("SWTCH_column_grid_horizontal")->isEnabled());
    EXPECT_TRUE(f.edited());
    // Unlocking is undoable, unlike an edit of the properties, and the undo at the end of the test
    // puts the lock back.
    ASSERT_TRUE(f.window().undoManager()->canUndo());
    EXPECT_EQ(f.window().undoManager()->undoActionName(), QStringLiteral("Change Document Property"));
    f.settle();
    // The refresh applies the finer rule. Alternating rows were never switched on in this
    // document, so their wells are disabled again.
    EXPECT_FALSE(f.control<ColorWell>("CW_background_color_alternating_row_1")->isEnabled());
    f.window().undoManager()->undo();
    EXPECT_TRUE(f.attributes()->boolForKey(QStringLiteral("document.is_locked")));
}

TEST(InformationPalette, OpenAtLaunchAddsAndRemovesTheDocumentFromTheLaunchList)
{
    PaletteFixture f;
    f.show();
    f.fill();
    QCheckBox* box = f.control<QCheckBox>("SWTCH_open_by_default");
    ASSERT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    box->click();
    const Value stored = f.defaults.objectForKey(QStringLiteral("global.defaultFiles"));
    // The list is stored as archived data and not as a plain array, so it must be unarchived
    // before it can be read.
    ASSERT_EQ(stored.type(), Value::Type::Data);
    const Ref<Array> list = unarchiveObjectWithData(stored.toData()).toArray();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->objectAtIndex(0).toDictionary()->stringForKey(QStringLiteral("filename")),
        f.window().documentFileName());
    // Not an edit of the document.
    EXPECT_FALSE(f.edited());
    // Fills the palette again from the stored list, so the tick below shows what was saved and not
    // just the state the click left behind.
    f.fill();
    EXPECT_TRUE(box->isChecked());
    // Off again: the only entry goes, and the key with it.
    box->click();
    // Taking out the last entry removes the key itself; no empty list is left in the defaults.
    EXPECT_TRUE(f.defaults.objectForKey(QStringLiteral("global.defaultFiles")).isNil());
}

TEST(InformationPalette, NoBackgroundColourRemovesTheKeyWithUndoAndRowColoursGoStraightIn)
{
    PaletteFixture f(attributesWith({{"document.background_color", Value(Color::blackColor())},
        {"document.use_alternating_row_colors", Value(true)}}));
    f.show();
    f.fill();
    ColorWell* background = f.control<ColorWell>("CW_background_color");
    EXPECT_EQ(background->color()->toQColor(), QColor(Qt::black));
    f.chooseNoColor("BTN_background_color");
    // "No colour" is stored as a missing key and not as a transparent colour. The well marks the
    // same state with tag 0.
    EXPECT_TRUE(f.attributes()->objectForKey(QStringLiteral("document.background_color")).isNil());
    EXPECT_EQ(background->tag(), 0);
    ASSERT_TRUE(f.window().undoManager()->canUndo());
    EXPECT_EQ(f.window().undoManager()->undoActionName(), QStringLiteral("Change Background Color"));
    f.window().undoManager()->undo();
    EXPECT_FALSE(f.attributes()->objectForKey(QStringLiteral("document.background_color")).isNil());

    // A chosen alternating colour is stored outside the undo history; alpha 0 is no colour.
    f.fill();
    ColorWell* first = f.control<ColorWell>("CW_background_color_alternating_row_1");
    ASSERT_TRUE(first->isEnabled());
    // Records whether anything can be undone, not how many actions there are. The same question
    // after the colour changes must get the same answer.
    const int undoCount = f.window().undoManager()->canUndo() ? 1 : 0;
    first->takeColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
    EXPECT_EQ(f.attributes()->objectForKey(QStringLiteral("document.alternating_row_color_1")).as<Color>()->toQColor(),
        QColor(Qt::red));
    // The same red as before, now with alpha 0. The colour parts do not matter then, and the key
    // is removed.
    first->takeColor(Color::colorWithCalibratedRed(1, 0, 0, 0));
    EXPECT_TRUE(f.attributes()->objectForKey(QStringLiteral("document.alternating_row_color_1")).isNil());
    EXPECT_EQ(f.window().undoManager()->canUndo() ? 1 : 0, undoCount);
    EXPECT_TRUE(f.edited());

    // Switching alternating rows off disables the row wells, with undo.
    f.control<QCheckBox>("SWTCH_background_color_alternating_row")->click();
    // The wells follow the switch at once, so no settle() is needed. The switch itself is
    // undoable, although the colours it governs are not.
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(f.attributes()->boolForKey(QStringLiteral("document.use_alternating_row_colors")));
    EXPECT_EQ(f.window().undoManager()->undoActionName(), QStringLiteral("Toggle Alternating Row Colors"));
}

TEST(InformationPalette, ColumnGridSwitchesColoursAndStyles)
{
    PaletteFixture f(attributesWith({{"document.horizontal_grid_on_column_color", Value(Color::blackColor())},
        {"document.is_horizontal_grid_on_column_shown", Value(true)}}));
    f.show();
    // No window change is posted here; showing the palette and choosing the pane are enough to
    // fill it.
    f.selectPane(InformationPalette::Column);
    ASSERT_TRUE(f.palette.isPaneShowing(InformationPalette::Column));
    QCheckBox* horizontal = f.control<QCheckBox>("SWTCH_column_grid_horizontal");
    ColorWell* well = f.control<ColorWell>("CW_column_grid_horizontal_color");
    EXPECT_TRUE(horizontal->isChecked());
    EXPECT_EQ(well->color()->toQColor(), QColor(Qt::black));
    EXPECT_TRUE(well->isEnabled());
    // The document's attributes name only the horizontal grid, so the vertical one is off and its
    // well is disabled.
    EXPECT_FALSE(f.control<ColorWell>("CW_column_grid_vertical_color")->isEnabled());

    // Off forgets the colour outside the undo history; on again shows light grey.
    horizontal->click();
    // The click does two things in different ways: the switch is written with undo, while the
    // colour is removed without it.
    EXPECT_FALSE(f.attributes()->boolForKey(QStringLiteral("document.is_horizontal_grid_on_column_shown")));
    EXPECT_TRUE(f.attributes()->objectForKey(QStringLiteral("document.horizontal_grid_on_column_color")).isNil());
    EXPECT_FALSE(well->isEnabled());
    f.window().undoManager()->undo();
    EXPECT_TRUE(f.attributes()->boolForKey(QStringLiteral("document.is_horizontal_grid_on_column_shown")));
    f.fill();
    // The undo brought back the switch but not the black colour, which is still missing. The well
    // therefore falls back to a white level of 2/3, a light grey.
    EXPECT_EQ(well->color()->toQColor(), Color::colorWithCalibratedWhite(2.0 / 3.0, 1)->toQColor());

    // Dashed stores [1.0]; solid removes the key; neither is undoable, both mark the document.
    QComboBox* style = f.control<QComboBox>("PUB_column_grid_horizontal_style");
    // Kept to show later that neither style change added an action: a new one would have put its
    // own name on top.
    const QString undoName = f.window().undoManager()->undoActionName();
    style->setCurrentIndex(1);
    // Setting the index from code does not emit activated(), which Qt sends only for a user's
    // choice, so the signal is emitted by hand. The same is done for the other pop-ups below.
    emit style->activated(1);
    const Ref<Array> dash = f.attributes()->objectForKey(QStringLiteral("document.horizontal_grid_on_column_style")).toArray();
    ASSERT_TRUE(dash);
    EXPECT_EQ(dash->count(), 1);
    EXPECT_DOUBLE_EQ(dash->objectAtIndex(0).toDouble(), 1.0);
    style->setCurrentIndex(0);
    emit style->activated(0);
    EXPECT_TRUE(f.attributes()->objectForKey(QStringLiteral("document.horizontal_grid_on_column_style")).isNil());
    EXPECT_EQ(f.window().undoManager()->undoActionName(), undoName);

    // No colour on a grid well writes nothing.
    f.chooseNoColor("BTN_column_grid_horizontal_color");
    // The colour was already missing after the switch was turned off and its undo, so the choice
    // must leave the key missing.
    EXPECT_TRUE(f.attributes()->objectForKey(QStringLiteral("document.horizontal_grid_on_column_color")).isNil());

    // The header's display mode goes to the controller.
    QComboBox* mode = f.control<QComboBox>("PUB_column_header_display_mode");
    mode->setCurrentIndex(1);
    emit mode->activated(1);
    EXPECT_EQ(f.attributes()->integerForKey(QStringLiteral("document.column_display_mode")), 1);
    EXPECT_TRUE(f.edited());
}

TEST(InformationPalette, TheHeaderBackgroundGoesToTheSelectedColumnsWhenThereAreAny)
{
    PaletteFixture f(attributesWith({{"document.column_header_background_color", Value(Color::blackColor())}}));
    Columns& columns = f.controller().columnManager();
    // Adds two visible text columns with no header colour of their own.
    for (const char* identifier : {"column_a", "column_b"})
        columns.addColumnWithIdentifier(QString::fromLatin1(identifier), 80, QStringLiteral("text"), true, true, {},
            {}, Value(QString::fromLatin1(identifier)));
    f.show();
    f.selectPane(InformationPalette::Column);
    ColorWell* well = f.control<ColorWell>("CW_column_header_background_color");
    EXPECT_EQ(well->color()->toQColor(), QColor(Qt::black));

    // Two selected columns show white, and a colour picked goes to both, not to the document.
    Ref<Dictionary> both = Dictionary::create({{QStringLiteral("column_a"), Value(true)},
        {QStringLiteral("column_b"), Value(true)}});
    f.controller().setSelectedColumnIdentifiersForUndo(both, QStringLiteral("column_a"));
    // The selection is set directly on the controller, so the palette is refreshed by hand before
    // the well is read.
    f.fill();
    // White stands for several selected columns, whatever colours they have. The document's black
    // would show here if the selection were ignored.
    EXPECT_EQ(well->color()->toQColor(), QColor(Qt::white));
    well->takeColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
    for (const char* identifier : {"column_a", "column_b"})
        EXPECT_EQ(columns.columnsDictionary()
                      ->dictionaryForKey(QString::fromLatin1(identifier))
                      ->objectForKey(QStringLiteral("header background color"))
                      .as<Color>()
                      ->toQColor(),
            QColor(Qt::red))
            << identifier;
    // With columns selected, the document's own header colour must stay untouched by the pick.
    EXPECT_EQ(f.attributes()->objectForKey(QStringLiteral("document.column_header_background_color")).as<Color>()->toQColor(),
        QColor(Qt::black));

    // One selected column shows its own.
    f.controller().setSelectedColumnIdentifiersForUndo(
        Dictionary::create({{QStringLiteral("column_b"), Value(true)}}), QStringLiteral("column_b"));
    f.fill();
    // Red can only have come from the column, since the document's header colour is still black.
    EXPECT_EQ(well->color()->toQColor(), QColor(Qt::red));
}

TEST(InformationPalette, TheSelectorRemembersItsPaneAndOnlyTablePanesGrowInHeight)
{
    PaletteFixture f;
    f.show();
    f.fill();
    f.selectPane(InformationPalette::RtfExport);
    // The pane's tag is stored as a plain number, 6 for the RTF export pane. Renumbering the panes
    // would make remembered values open a different one.
    EXPECT_EQ(f.defaults.integerForKey(QStringLiteral("global.documentPropertiesPalette.selectedPane")), 6);
    for (int pane = 0; pane < InformationPalette::PaneCount; ++pane)
        EXPECT_EQ(f.palette.isPaneShowing(pane), pane == InformationPalette::RtfExport) << pane;
    // A pane with a table has a minimum height and can be dragged taller. The properties pane
    // below has equal minimum and maximum heights, so its height is fixed.
    EXPECT_EQ(f.palette.minimumHeight(), 256);
    EXPECT_EQ(f.palette.windowTitle(), QStringLiteral("RTF (%1)").arg(f.window().displayName()));
    const int top = f.palette.geometry().top();
    f.selectPane(InformationPalette::Properties);
    EXPECT_EQ(f.palette.minimumHeight(), f.palette.maximumHeight());
    // The top edge stays where it was when the pane changes, so a difference in height is taken up
    // at the bottom.
    EXPECT_EQ(f.palette.geometry().top(), top);

    // A palette made later starts on the remembered pane.
    f.selectPane(InformationPalette::ItemInfo);
    // It shares the defaults with the first palette and is never shown, so its pane must be chosen
    // from the stored number while it is being built.
    InformationPalette second(&f.defaults);
    EXPECT_TRUE(second.isPaneShowing(InformationPalette::ItemInfo));
}

TEST(InformationPalette, ItemInformationDescribesTheItemAtTheCursor)
{
    PaletteFixture f;
    f.show();
    f.selectPane(InformationPalette::ItemInfo);
    ControllerItem* second = itemNamed(f.window(), QStringLiteral("item 1"));
    ASSERT_NE(second, nullptr);
    struct Case {
        const char* styles;
        const char* shown;
    };
    // The styles are one string, separated by line breaks. A single name is shown as it is;
    // several get their count in front and commas between. The count includes an empty last part:
    // "Heading\n" splits into "Heading" and "", which gives "(2) Heading, " with its trailing
    // space.
    const Case cases[] = {{"", ""}, {"Heading", "Heading"}, {"a\nb\nc", "(3) a, b, c"}, {"Heading\n", "(2) Heading, "}};
    for (const Case& c : cases) {
        second->setObject(Value(QString::fromUtf8(c.styles)), KeyValue, ColumnTag);
        f.moveCursorTo(second);
        EXPECT_EQ(f.control<QLabel>("TEXT_item_info_style")->text(), QString::fromUtf8(c.shown)) << c.styles;
    }
    // The second item shows 2.
    EXPECT_EQ(f.control<QLabel>("TEXT_item_info_serial")->text(), QStringLiteral("2"));
    EXPECT_EQ(f.control<QLabel>("TEXT_item_info_level")->text(), QString::number(second->indentLevel()));
    EXPECT_EQ(f.control<QLabel>("TEXT_item_info_id")->text(), QString::number(second->uniqueIdValue()));
    EXPECT_EQ(f.control<QLabel>("TEXT_item_info_clones")->text(), QStringLiteral("0"));
    EXPECT_EQ(f.control<QLabel>("TEXT_item_info_char")->text(),
        QStringLiteral("%1 (%2)")
            .arg(second->statistic(StatCharacterCount, FieldItem))
            .arg(second->statistic(StatFamilyCharacterCount, FieldItem)));
    f.moveCursorTo(firstItem(f.window()));
    EXPECT_EQ(f.control<QLabel>("TEXT_item_info_serial")->text(), QStringLiteral("1"));
}

TEST(InformationPalette, StatisticsListTheVisibleFieldsAndCountOnlyTextFields)
{
    PaletteFixture f;
    // Added as a hidden column before the palette is shown, to tell the visible fields from the
    // complete list.
    f.controller().columnManager().addColumnWithIdentifier(QStringLiteral("column_hidden"), 80,
        QStringLiteral("text"), true, false, {}, {}, Value(QStringLiteral("Hidden")));
    f.show();
    f.selectPane(InformationPalette::FieldsStatistics);
    ControllerItem* item = itemNamed(f.window(), QStringLiteral("item 1"));
    f.moveCursorTo(item);
    QTableWidget* table = f.control<QTableWidget>("TBLV_item_fields_statistics");
    const QStringList visible = f.palette.serializedFieldNames();
    // The item, its text, its comment and its label lead the list in this order. The rows checked
    // below depend on it: row 0 is the item and row 1 its text.
    EXPECT_EQ(visible.mid(0, 4), QStringList({FieldItem, FieldText, FieldComment, FieldLabel}));
    EXPECT_FALSE(visible.contains(QStringLiteral("column_hidden")));
    ASSERT_EQ(table->rowCount(), visible.size());
    // The item's own row has its title and no counts; the text row counts "item 1".
    EXPECT_FALSE(table->item(0, 0)->text().isEmpty());
    EXPECT_EQ(table->item(0, 1)->text(), QString());
    // Column 1 holds the characters and column 2 the words. The expected numbers come from the
    // item's own statistics.
    EXPECT_EQ(table->item(1, 1)->text(), QString::number(item->statistic(StatCharacterCount, FieldText)));
    EXPECT_EQ(table->item(1, 2)->text(), QString::number(item->statistic(StatWordCount, FieldText)));
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::NoSelection);

    // Show all lists the hidden column too, and is remembered.
    f.control<QCheckBox>("SWTCH_item_fields_statistics_show_all")->click();
    // The switch rebuilds the list of names and the table together, so the row count must match
    // the longer list at once.
    EXPECT_TRUE(f.palette.serializedFieldNames().contains(QStringLiteral("column_hidden")));
    EXPECT_EQ(table->rowCount(), f.palette.serializedFieldNames().size());
    EXPECT_TRUE(f.defaults.boolForKey(QStringLiteral("global.documentPropertiesPalette.isShowAllFieldsForStatistics")));
}

TEST(InformationPalette, TheStylesheetPaneShowsTheItemsCompiledStylesheet)
{
    PaletteFixture f;
    f.show();
    f.selectPane(InformationPalette::ItemStyleSheet);
    ControllerItem* item = firstItem(f.window());
    f.moveCursorTo(item);
    QTreeWidget* tree = f.palette.stylesheetBrowser()->outlineView();
    // Checked first because the expected counts below are read from this cache; a null one would
    // end the test in a crash.
    ASSERT_TRUE(item->stylesheetArrayCache());
    EXPECT_TRUE(tree->isVisible());
    // Show-all off: the fields of the visible columns only.
    int shownFields = 0;
    // Counts which of the four fields have an entry in the compiled stylesheet. A field without
    // one gets no line in the tree, so a fixed 4 could be wrong.
    for (const QString& field : {FieldText, FieldComment, FieldItem, FieldLabel})
        shownFields += item->stylesheetArrayCache()->objectForKey(field).isNil() ? 0 : 1;
    EXPECT_EQ(tree->topLevelItemCount(), shownFields);
    f.control<QCheckBox>("SWTCH_item_style_sheet_show_all")->click();
    EXPECT_EQ(tree->topLevelItemCount(), item->stylesheetArrayCache()->count());
    EXPECT_TRUE(f.defaults.boolForKey(QStringLiteral("global.documentPropertiesPalette.isShowAllStyleSheets")));
    // An empty palette empties the browser.
    f.post(ZiVValidatePanelResetNotification, Value());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST(InformationPalette, ExportWidthsAreTypedIntoTheColumnDictionaries)
{
    PaletteFixture f;
    f.show();
    f.selectPane(InformationPalette::TextExport);
    QTableWidget* table = f.control<QTableWidget>("TBLV_text_export");
    ASSERT_GE(table->rowCount(), 1);
    // The outline column must be in row 0, because the typing below works on that row and the
    // results are read from that column's dictionary.
    ASSERT_EQ(f.palette.serializedFieldNames().first(), ColumnOutline);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Outline"));
    // The live dictionary and not a copy, so later edits in the table can be read through it
    // without fetching it again.
    const Ref<Dictionary> outline = f.controller().columnManager().columnsDictionary()->dictionaryForKey(ColumnOutline);

    // A width being typed is committed when the palette loses the keys.
    auto typeWidth = [&](const QString& text) {
        // Column 2 holds the width. The editor is opened as a user would open it, and Return is
        // never pressed, so the commit can come only from the loss of the keys.
        table->setCurrentCell(0, 2);
        table->editItem(table->item(0, 2));
        // While a cell is being edited, indexWidget() gives its editor; once the edit has closed
        // it gives null, which is checked at the end.
        auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(table->model()->index(0, 2)));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // The palette is made the active window first. Without that, activating the document's
        // window would take no keys away from it and commit nothing.
        f.palette.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.palette));
        f.window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
        EXPECT_EQ(table->indexWidget(table->model()->index(0, 2)), nullptr);
    };
    typeWidth(QStringLiteral("12.7"));
    // The fraction is cut off and not rounded: 12.7 becomes 12, and the cell shows the stored
    // number.
    EXPECT_EQ(outline->objectForKey(QStringLiteral("width for text export")).toInt64(), 12);
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("12"));
    typeWidth(QStringLiteral("0"));
    // A width of 0 means that none is set, so the key is removed.
    EXPECT_TRUE(outline->objectForKey(QStringLiteral("width for text export")).isNil());

    table->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(outline->boolForKey(QStringLiteral("available for text export")));
    // Not an edit of the outline.
    EXPECT_FALSE(f.edited());

    // With no document open, an edit changes nothing.
    OpenDocuments::sharedDocuments().removeDocument(&f.window());
    // The data call is made directly, for row 0. The width was removed just above, so a value here
    // would mean that the edit had reached a document that is no longer open.
    f.palette.tableViewSetObjectValue(table, Value(QStringLiteral("30")), QStringLiteral("width"), 0);
    EXPECT_TRUE(outline->objectForKey(QStringLiteral("width for text export")).isNil());
    // Put back for the rest of the test, which needs an open document again.
    OpenDocuments::sharedDocuments().addDocument(&f.window());

    // The RTF table has its own keys; show-all lists hidden columns too.
    f.controller().columnManager().addColumnWithIdentifier(QStringLiteral("column_hidden"), 80,
        QStringLiteral("text"), true, false, {}, {}, Value(QStringLiteral("Hidden")));
    f.selectPane(InformationPalette::RtfExport);
    EXPECT_FALSE(f.palette.serializedFieldNames().contains(QStringLiteral("column_hidden")));
    f.control<QCheckBox>("SWTCH_rtf_export_show_all")->click();
    EXPECT_TRUE(f.palette.serializedFieldNames().contains(QStringLiteral("column_hidden")));
    // Show-all lists the hidden built-in columns as well: the outline's row is looked up.
    const qsizetype outlineRow = f.palette.serializedFieldNames().indexOf(ColumnOutline);
    // indexOf() gives -1 for a missing name, which must not be passed on as a row number.
    ASSERT_GE(outlineRow, 0);
    f.palette.tableViewSetObjectValue(f.control<QTableWidget>("TBLV_rtf_export"), Value(QStringLiteral("40")),
        QStringLiteral("width"), int(outlineRow));
    // Written under the RTF key of the same column dictionary, so the two exports keep separate
    // widths for one column.
    EXPECT_EQ(outline->objectForKey(QStringLiteral("width for rtf export")).toInt64(), 40);
    EXPECT_TRUE(f.defaults.boolForKey(QStringLiteral("global.documentPropertiesPalette.isShowAllRtfExportWidth")));
}

} // namespace
} // namespace ziv::test
