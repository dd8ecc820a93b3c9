// A row's fields under the mouse and under the field editor: an Option-click on a duration or date
// field opens its picker, whose value lands in the field; the text being edited is drawn once, by
// the field editor alone.
#include "window_test_support.h"

#include "Plugins_non_bundled/DocumentPluginManagers.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "palettes/DatePickerPanel.h"
#include "palettes/DurationPickerPanel.h"
#include "platform/services/UserDefaults.h"
#include "platform/text/AttributedString.h"
#include "views/editor/YX_textView.h"
#include "views/outline/FieldValues.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace ziv::test {
namespace {

// A point of a column's cell in the item's row, in the pane's widget coordinates.
QPoint cellPoint(DocumentWindow& window, OutlineItem* item, const QString& column)
{
    ControllerOutlinerView& view = window.viewController();
    const Ref<Dictionary> dictionary
        = window.documentController().columnManager().columnsDictionary()->dictionaryForKey(column);
    const QRectF frame = OutlineViewItemCell::cellOf(static_cast<ControllerItem*>(item))->itemFrame();
    const QPointF p(dictionary->doubleForKey(QStringLiteral("location")) + 6, frame.center().y());
    const QRectF visible = paneOf(window)->visibleRect();
    const double s = view.scalingFactor();
    return QPointF((p.x() - visible.x()) * s, (p.y() - visible.y()) * s).toPoint();
}

struct FieldWindow {
    FieldWindow()
        : open(writePackage(dir.path(), 4))
    {
        EXPECT_TRUE(open.opened);
        showActive(open);
    }
    DocumentWindow& window() { return *open.window; }
    ControllerItem* operator[](const char* name) { return itemNamed(window(), QString::fromLatin1(name)); }

    QTemporaryDir dir;
    OpenWindow open;
};

TEST(WindowFields, AnOptionClickOnADurationFieldOpensThePickerWhoseValueLandsInTheField)
{
    FieldWindow t;
    ControllerDocument& c = t.window().documentController();
    c.addColumn(5); // duration
    QApplication::processEvents();
    const QString column = c.customColumnIdentifiers().front();
    DurationPickerPanel* picker = DurationPickerPanel::sharedInstance();
    ASSERT_FALSE(picker->isVisible());
    QTest::mouseClick(paneOf(t.window()), Qt::LeftButton, Qt::AltModifier, cellPoint(t.window(), t["item 1"], column));
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(t.window().fieldEditor()->editingItem(), t["item 1"]);
    picker->daysField()->setText(QStringLiteral("2"));
    picker->okButton()->click();
    EXPECT_FALSE(picker->isVisible());
    c.changeActiveTextTo(nullptr);
    EXPECT_EQ(plain(t["item 1"], column).trimmed(), QStringLiteral("2d"));

    // A plain click edits the field as text, with no picker.
    QTest::mouseClick(paneOf(t.window()), Qt::LeftButton, {}, cellPoint(t.window(), t["item 2"], column));
    EXPECT_FALSE(picker->isVisible());
}

// Adds a date column and Alt-clicks its field in the first item's row, as a user opens the
// date picker; answers the column.
QString altClickedNewDateField(FieldWindow& t)
{
    ControllerDocument& c = t.window().documentController();
    c.addColumn(2); // date
    QApplication::processEvents();
    const QString column = c.customColumnIdentifiers().front();
    QTest::mouseClick(paneOf(t.window()), Qt::LeftButton, Qt::AltModifier, cellPoint(t.window(), t["item 0"], column));
    return column;
}

TEST(WindowFields, AnOptionClickOnADateFieldOpensTheDatePickerAndCancelKeepsTheValue)
{
    FieldWindow t;
    ControllerDocument& c = t.window().documentController();
    const QString column = altClickedNewDateField(t);
    DatePickerPanel* picker = DatePickerPanel::sharedInstance();
    ASSERT_TRUE(picker->isVisible());
    picker->cancelButton()->click();
    EXPECT_FALSE(picker->isVisible());
    c.changeActiveTextTo(nullptr);
    EXPECT_TRUE(plain(t["item 0"], column).isEmpty());
}

// A date picked in the picker lands in the field in the form dates describe themselves (with the
// zone's offset); the row shows it in the column's format and an export writes what the row shows.
// Neither read that form, so a picked date showed, sorted and exported as no date at all.
TEST(WindowFields, ADatePickedInThePickerIsShownAndExportedAsThatDate)
{
    FieldWindow t;
    UserDefaults defaults(t.dir.filePath(QStringLiteral("defaults")));
    model_defaults::setUserDefaults(&defaults);
    ControllerDocument& c = t.window().documentController();
    const QString column = altClickedNewDateField(t);
    DatePickerPanel* picker = DatePickerPanel::sharedInstance();
    ASSERT_TRUE(picker->isVisible());
    picker->setDate(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
    picker->okButton()->click();
    c.changeActiveTextTo(nullptr);
    ControllerItem* item = t["item 0"];
    ASSERT_FALSE(plain(item, column).isEmpty());

    const QString shown = QStringLiteral("2024/03/05 10:20:30");
    const Ref<AttributedString> drawn = displayedFieldText(QStringLiteral("date"),
        item->attributedStringForIdentifier(column), fieldFormat(QStringLiteral("date"), fieldTypeRule(item, column)),
        nullptr, false);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->string(), shown);

    const auto& plugins = t.window().exportPluginManager().plugins();
    for (size_t i = 0; i < plugins.size(); ++i)
        if (plugins[i]->identifier() == QStringLiteral("Text In Fixed Width (QUR file export)"))
            t.window().fileFormatPopUp()->setCurrentIndex(t.window().fileFormatPopUp()->findData(int(i)));
    const QString path = t.dir.filePath(QStringLiteral("dates.txt"));
    ASSERT_TRUE(t.window().exportFileToPath(path));
    const QString written = QString::fromUtf8(fileContents(path));
    const QStringList rows = written.split(u'\n').filter(QStringLiteral("item 0"));
    ASSERT_EQ(rows.size(), 1) << written.toStdString();
    EXPECT_TRUE(rows[0].contains(shown)) << written.toStdString();
    model_defaults::setUserDefaults(nullptr);
}

// A click on a pop-up list field pops up "None" and the list's entries, the shown value checked;
// the chosen entry lands in the field as one undo step, and choosing it again clears the field.
// The window's cells once answered every such click with no menu, so no value could be picked.
TEST(WindowFields, AClickOnAPopupFieldOffersItsListAndTheChoiceLandsInTheField)
{
    FieldWindow t;
    ControllerDocument& c = t.window().documentController();
    c.addColumn(4); // pop-up list
    QApplication::processEvents();
    const QString column = c.customColumnIdentifiers().front();
    // Picks the entry titled `title` from the menu the click pops up, after noting what it shows.
    struct Shown {
        QStringList titles;
        QStringList checked;
    };
    const auto clickAndChoose = [&](OutlineItem* item, const QString& title) {
        Shown shown;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* pick = nullptr;
            for (QAction* entry : menu->actions()) {
                if (entry->isSeparator())
                    continue;
                shown.titles.append(entry->text());
                if (entry->isChecked())
                    shown.checked.append(entry->text());
                if (entry->text() == title)
                    pick = entry;
            }
            if (pick)
                menu->setActiveAction(pick);
            QTest::keyClick(menu, pick ? Qt::Key_Return : Qt::Key_Escape);
        });
        QTest::mouseClick(paneOf(t.window()), Qt::LeftButton, {}, cellPoint(t.window(), item, column));
        QApplication::processEvents();
        return shown;
    };
    Shown shown = clickAndChoose(t["item 1"], QStringLiteral("Item 2"));
    EXPECT_EQ(shown.titles,
        (QStringList {QStringLiteral("None"), QStringLiteral("Item 1"), QStringLiteral("Item 2"),
            QStringLiteral("Item 3")}));
    EXPECT_EQ(shown.checked, QStringList {QStringLiteral("None")});
    EXPECT_EQ(plain(t["item 1"], column), QStringLiteral("Item 2"));
    EXPECT_TRUE(plain(t["item 0"], column).isEmpty()) << "only the clicked row";

    shown = clickAndChoose(t["item 1"], QStringLiteral("Item 2"));
    EXPECT_EQ(shown.checked, QStringList {QStringLiteral("Item 2")});
    EXPECT_TRUE(plain(t["item 1"], column).isEmpty()) << "the shown value chosen again clears the field";
    t.window().undoManager()->undo();
    EXPECT_EQ(plain(t["item 1"], column), QStringLiteral("Item 2"));
    t.window().undoManager()->undo();
    EXPECT_TRUE(plain(t["item 1"], column).isEmpty());
    t.window().undoManager()->redo();
    EXPECT_EQ(plain(t["item 1"], column), QStringLiteral("Item 2"));

    // Closed by Escape: the field keeps its value and the row's next click is not lost: it pops the
    // list up again (the row once took that click for the one that closed the menu).
    shown = clickAndChoose(t["item 1"], QString());
    EXPECT_FALSE(shown.titles.isEmpty());
    EXPECT_EQ(plain(t["item 1"], column), QStringLiteral("Item 2"));
    shown = clickAndChoose(t["item 1"], QStringLiteral("Item 3"));
    EXPECT_FALSE(shown.titles.isEmpty()) << "the next click pops the list up";
    EXPECT_EQ(plain(t["item 1"], column), QStringLiteral("Item 3"));
}

// A click on a link in a locked item's row follows the link as one in the field editor does; the
// window's cells once let such a click do nothing.
TEST(WindowFields, AClickOnALinkInALockedItemFollowsIt)
{
    FieldWindow t;
    ControllerDocument& c = t.window().documentController();
    ControllerItem* item = t["item 1"];
    c.changeActiveTextTo(item, FieldText, true);
    QApplication::processEvents();
    YX_textView* editor = t.window().fieldEditor();
    const QString address = QStringLiteral("https://example.com/a");
    editor->setSelectedRange({0, editor->textStorage()->length()});
    QTest::keyClicks(editor, address);
    editor->setSelectedRange({0, address.size()});
    ASSERT_TRUE(t.window().performAction(QStringLiteral("makeSelectedTextURL:")));
    c.changeActiveTextTo(nullptr);
    item->setObject(Value(true), KeyLock, FieldItem);
    QApplication::processEvents();

    QList<QUrl> opened;
    auto saved = YX_textView::desktopOpener();
    YX_textView::desktopOpener() = [&](const QUrl& url) {
        opened.append(url);
        return true;
    };
    const QRectF text = c.rectForField(FieldText, item);
    const QRectF visible = paneOf(t.window())->visibleRect();
    const double s = t.window().viewController().scalingFactor();
    const QPoint onLink
        = QPointF((text.x() + 8 - visible.x()) * s, (text.center().y() - visible.y()) * s).toPoint();
    QTest::mouseClick(paneOf(t.window()), Qt::LeftButton, {}, onLink);
    QApplication::processEvents();
    YX_textView::desktopOpener() = saved;
    EXPECT_EQ(opened, QList<QUrl> {QUrl(address)});
    EXPECT_EQ(plain(item, FieldText), address) << "the locked text is not changed";
}

// What following a link did: the addresses handed to the desktop and the file told as not found.
struct Followed {
    QStringList opened;
    QString missing;
    bool operator==(const Followed&) const = default;
};

// A click on the link of the item's text, in its locked row or in its field being edited.
Followed clickLink(FieldWindow& t, ControllerItem* item, const QString& link, bool locked)
{
    ControllerDocument& c = t.window().documentController();
    Ref<AttributedString> text = item->attributedStringForIdentifier(FieldText)->mutableCopy();
    text->replaceCharactersInRange({0, text->length()}, QStringLiteral("WWWWWWWW"));
    text->addAttribute(LinkAttributeName, Value(link), {0, text->length()});
    item->setObject(text, KeyValue, FieldText);
    item->setObject(Value(locked), KeyLock, FieldItem);
    QApplication::processEvents();

    Followed followed;
    auto saved = YX_textView::desktopOpener();
    YX_textView::desktopOpener() = [&](const QUrl& url) {
        followed.opened.append(url.toString(QUrl::FullyEncoded));
        return true;
    };
    AlertAnswer alert(QStringLiteral("OK"));
    if (locked) {
        const QRectF frame = c.rectForField(FieldText, item);
        const QRectF visible = paneOf(t.window())->visibleRect();
        const double s = t.window().viewController().scalingFactor();
        QTest::mouseClick(paneOf(t.window()), Qt::LeftButton, {},
            QPointF((frame.x() + 8 - visible.x()) * s, (frame.center().y() - visible.y()) * s).toPoint());
    } else {
        c.changeActiveTextTo(item, FieldText, true);
        QApplication::processEvents();
        YX_textView* editor = t.window().fieldEditor();
        editor->setSelectedRange({2, 0});
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->cursorRect().center());
    }
    QApplication::processEvents();
    if (!alert.shownTitle.isEmpty())
        followed.missing = alert.shownTitle + QLatin1Char(' ') + alert.shownText;
    YX_textView::desktopOpener() = saved;
    c.changeActiveTextTo(nullptr);
    return followed;
}

// A locked row follows each kind of link as the field editor does: a relative file link, read
// against the document's folder by the editor alone, once did nothing in a locked row, and a
// missing file showed its folder or nothing at all.
TEST(WindowFields, ALockedRowFollowsEveryKindOfLinkAsTheFieldEditorDoes)
{
    FieldWindow t;
    const QString folder = t.dir.path();
    QDir(folder).mkpath(QStringLiteral("notes"));
    QFile note(folder + QStringLiteral("/notes/x.txt"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    const QString folderUrl = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    const QString notFound = QStringLiteral("File not found: ");
    const struct {
        const char* name;
        QString link;
        Followed expected;
    } cases[] = {
        {"web address", QStringLiteral("https://example.com/a"), {{QStringLiteral("https://example.com/a")}, {}}},
        {"absolute file", folder + QStringLiteral("/notes/x.txt"), {{folderUrl + QStringLiteral("/notes")}, {}}},
        {"file address", QUrl::fromLocalFile(folder + QStringLiteral("/notes/x.txt")).toString(),
            {{folderUrl + QStringLiteral("/notes")}, {}}},
        {"relative file", QStringLiteral("notes/x.txt"), {{folderUrl + QStringLiteral("/notes")}, {}}},
        {"missing file", QStringLiteral("notes/gone.txt"), {{}, notFound + folder + QStringLiteral("/notes/gone.txt")}},
        {"missing linked document", QUrl::fromLocalFile(folder + QStringLiteral("/gone.ziv2")).toString(),
            {{}, notFound + folder + QStringLiteral("/gone.ziv2")}},
    };
    ControllerItem* item = t["item 1"];
    ASSERT_TRUE(item);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Followed inField = clickLink(t, item, c.link, false);
        EXPECT_EQ(inField.opened, c.expected.opened);
        EXPECT_EQ(inField.missing, c.expected.missing);
        const Followed inLockedRow = clickLink(t, item, c.link, true);
        EXPECT_EQ(inLockedRow.opened, c.expected.opened);
        EXPECT_EQ(inLockedRow.missing, c.expected.missing);
        EXPECT_EQ(plain(item, FieldText), QStringLiteral("WWWWWWWW")) << "the text is not changed";
    }
}

// The cell used to draw the stored text under the field editor as well, a fraction of a pixel
// off, so the edited text looked bold.
TEST(WindowFields, TheTextBeingEditedIsNotDrawnUnderTheFieldEditor)
{
    FieldWindow t;
    ControllerDocument& c = t.window().documentController();
    ControllerItem* item = t["item 2"];
    item->setObject(Value(QStringLiteral("WWWWWWWWWWWW")), KeyValue, FieldText);
    YX_baseView* pane = paneOf(t.window());
    const QRectF frame = OutlineViewItemCell::cellOf(item)->itemFrame();
    const QRect row = QRectF(QPointF(t.window().viewController().frontColumnsWidth() + 30, frame.top()),
        QSizeF(60, frame.height()))
                          .toAlignedRect()
                          .translated(-pane->visibleRect().topLeft().toPoint());
    auto inkIn = [&](const QImage& image) {
        int ink = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++ink;
        return ink;
    };
    pane->repaint();
    EXPECT_GT(inkIn(pane->grab().toImage()), 0);
    c.changeActiveTextTo(item, FieldText, false);
    YX_textView* editor = t.window().fieldEditor();
    ASSERT_EQ(editor->editingItem(), item);
    // Without the editor on top, only what the pane itself draws is left.
    editor->hide();
    pane->repaint();
    EXPECT_EQ(inkIn(pane->grab().toImage()), 0);
    editor->show();
    c.changeActiveTextTo(nullptr);
    pane->repaint();
    EXPECT_GT(inkIn(pane->grab().toImage()), 0);
}

} // namespace
} // namespace ziv::test
