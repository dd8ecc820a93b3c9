/*
 * Checks the small box laid over the editor, which shows either the counts of what is selected or
 * the size of an image being resized. The fixture opens a window on a written package, and tests
 * drive the box through menu actions, the document controller or notifications posted for that
 * window, then read its opacity, text and place. Counts after a selection change arrive in a later
 * turn of the event loop and have to be waited for, while image sizes are there as soon as the
 * post returns.
 */
#include "window_test_support.h"

#include "document_window/SelectionInfoWindow.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/MouseCursor.h"

#include <QMenu>
#include <QStyle>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

TEST(SelectionInfoWindow, TheMessageListsTheCountsThatAreNotZeroPaddedToSixPlaces)
{
    struct Case {
        qsizetype items, rows, fields, texts;
        const char* expected;
    };
    // A count of 1 gets five spaces in front and the singular noun. 1234567 has seven digits, so
    // it runs past the six places and is written whole.
    const Case cases[] = {
        {1, 0, 3, 0, "Selection:\n\t     1 item\n\t     3 fields"},
        {0, 2, 0, 1, "Selection:\n\t     2 rows\n\t     1 text"},
        {0, 0, 1, 0, "Selection:\n\t     1 field"},
        {1234567, 0, 0, 2, "Selection:\n\t1234567 items\n\t     2 texts"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionInfoWindow::selectionMessage(c.items, c.rows, c.fields, c.texts),
            QString::fromUtf8(c.expected))
            << c.expected;
}

// Members are destroyed in reverse order, so the window in open goes before dir removes the folder
// its document lies in.
struct InfoFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = writePackage(dir.path(), 5);
        open = std::make_unique<OpenWindow>(path);
        ASSERT_TRUE(open->opened);
        preferences = Dictionary::create();
        // The fixture keeps hold of this dictionary: tests change settings in it later, and the
        // box follows without another call to setPreferences.
        open->window->setPreferences(preferences);
        showActive(*open);
        info = open->window->selectionInfoWindow();
        ASSERT_NE(info, nullptr);
    }
    void trigger(const char* action)
    {
        QAction* item = open->window->menuItemWithAction(QString::fromLatin1(action));
        ASSERT_NE(item, nullptr) << action;
        // The menu is validated first so that the enabled check sees the state for the present
        // selection. The action's parent must be a QMenu for the cast to give one.
        open->window->validateMenu(qobject_cast<QMenu*>(item->parent()));
        ASSERT_TRUE(item->isEnabled()) << action;
        item->trigger();
    }
    void postImageSize(const QString& name, double width, double height)
    {
        Ref<Dictionary> userInfo = Dictionary::create();
        userInfo->setObject(Value::size(QSizeF(width, height)), QStringLiteral("size"));
        NotificationCenter::defaultCenter().postNotificationName(name, open->window->notificationObject(), userInfo);
    }
    QRect baseOnWindow() const
    {
        QWidget* base = open->window->baseSplitView();
        // In the window's coordinates, the same ones the box's geometry is compared in.
        return QRect(base->mapTo(open->window.get(), QPoint(0, 0)), base->size());
    }
    // Select All selects every item of the window's outline.
    QString selectedItemsMessage() const
    {
        const qsizetype items = qsizetype(open->window->documentController().selectedItemFields().size());
        // EXPECT, not ASSERT, because a function that returns a value cannot use the fatal form.
        // It keeps an empty selection from passing as a match.
        EXPECT_GE(items, 5);
        return SelectionInfoWindow::selectionMessage(items, 0, 0, 0);
    }
    int scroller() const { return info->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, info); }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<OpenWindow> open;
    Ref<Dictionary> preferences;
    SelectionInfoWindow* info = nullptr;
};

TEST_F(InfoFixture, SelectingShowsTheCountsAtTheEditorsLowerRightAndSelectingNothingHidesThem)
{
    EXPECT_EQ(info->alphaValue(), 0.0);
    trigger("selectAll:");
    // The counts follow in a later turn of the event loop, not inside the command.
    EXPECT_TRUE(info->isUpdatePending());
    QTRY_COMPARE(info->alphaValue(), 1.0);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->message(), selectedItemsMessage());
    const QRect frame = info->geometry();
    // QRect::right() is left + width - 1, hence the + 1: in a window 800 wide with a scroll bar of
    // 16, right() is 783.
    EXPECT_EQ(frame.right() + 1, open->window->width() - scroller());
    EXPECT_EQ(frame.bottom(), baseOnWindow().bottom());
    EXPECT_GT(frame.width(), 20);

    // The window grows: the visible box stays in the corner.
    open->window->resize(open->window->width() + 60, open->window->height() + 40);
    QApplication::processEvents();
    EXPECT_EQ(info->geometry().right() + 1, open->window->width() - scroller());
    EXPECT_EQ(info->geometry().bottom(), baseOnWindow().bottom());

    trigger("unselectAll:");
    QTRY_COMPARE(info->alphaValue(), 0.0);
    EXPECT_FALSE(info->isVisible());
    EXPECT_TRUE(info->message().isEmpty());

    // Shown again when something is selected again.
    trigger("selectAll:");
    QTRY_COMPARE(info->alphaValue(), 1.0);
}

TEST_F(InfoFixture, ABurstOfSelectionChangesMakesOneUpdate)
{
    // Nothing below runs the event loop until the QTRY_COMPARE, so all the posts fall on one
    // pending update and the box is still hidden after them.
    open->window->documentController().selectAll();
    for (int i = 0; i < 1000; ++i)
        NotificationCenter::defaultCenter().postNotificationName(
            ZiVObjectSelectionChangeNotification, open->window->notificationObject());
    EXPECT_TRUE(info->isUpdatePending());
    EXPECT_EQ(info->alphaValue(), 0.0);
    QTRY_COMPARE(info->alphaValue(), 1.0);
    EXPECT_FALSE(info->isUpdatePending());
}

TEST_F(InfoFixture, WithTheSettingOffSelectionChangesNeitherShowNorHide)
{
    preferences->setObject(false, QStringLiteral("global.showSelectionInfo"));
    trigger("selectAll:");
    QApplication::processEvents();
    // That nothing appears cannot be polled for, so a fixed wait gives a late update time to show
    // itself.
    QTest::qWait(120);
    EXPECT_EQ(info->alphaValue(), 0.0);
    // The image size shows regardless of the setting.
    postImageSize(ZiVWillImageResizeChangeNotification, 144, 72);
    EXPECT_EQ(info->alphaValue(), 1.0);
}

TEST_F(InfoFixture, AnImageResizeShowsItsSizeAtTheUpperRightInTheChosenUnit)
{
    struct Case {
        int unit;
        const char* width;
        const char* height;
    };
    // At 72 points to the inch, 144 is 2 in, 5.08 cm or 12 pc. Units 0 and 5 both give inches, and
    // the pixel figure is the same in every unit.
    const Case cases[] = {{1, "5.08 cm", "2.54 cm"}, {2, "144.00 pt", "72.00 pt"}, {3, "12.00 pc", "6.00 pc"},
        {5, "2.00 in", "1.00 in"}, {0, "2.00 in", "1.00 in"}};
    for (const Case& c : cases) {
        preferences->setObject(c.unit, QStringLiteral("global.measurementUnits"));
        postImageSize(ZiVImageResizingChangeNotification, 144, 72);
        EXPECT_EQ(info->message(),
            QStringLiteral("\u2194\t%1 (144 px)\n\u2195\t%2 (72 px)")
                .arg(QString::fromLatin1(c.width), QString::fromLatin1(c.height)))
            << c.unit;
    }
    // Pixels are whole, cut towards zero.
    postImageSize(ZiVImageResizingChangeNotification, 144.9, 72.9);
    EXPECT_TRUE(info->message().contains(QStringLiteral("(144 px)"))) << info->message().toStdString();
    EXPECT_TRUE(info->message().contains(QStringLiteral("(72 px)")));
    // The loop ends with unit 0, so centimetres are chosen again for the text expected below.
    preferences->setObject(1, QStringLiteral("global.measurementUnits"));
    postImageSize(ZiVImageResizingChangeNotification, 144, 72);
    EXPECT_EQ(info->message(), QStringLiteral("\u2194\t5.08 cm (144 px)\n\u2195\t2.54 cm (72 px)"));
    EXPECT_EQ(info->alphaValue(), 1.0);
    EXPECT_EQ(info->geometry().top(), baseOnWindow().top());
    EXPECT_EQ(info->geometry().right() + 1, open->window->width() - scroller());

    // The end of the resize with nothing selected hides the box ...
    NotificationCenter::defaultCenter().postNotificationName(
        ZiVDidImageResizeChangeNotification, open->window->notificationObject());
    // Checked without waiting: the end of a resize acts within the post.
    EXPECT_EQ(info->alphaValue(), 0.0);
    // ... and with a selection brings the counts back at the lower right.
    open->window->documentController().selectAll();
    // Lets the pending counts update run first. The 10 by 10 size then replaces the counts, so
    // finding them again below shows that the end of the resize restored them.
    QApplication::processEvents();
    postImageSize(ZiVWillImageResizeChangeNotification, 10, 10);
    NotificationCenter::defaultCenter().postNotificationName(
        ZiVDidImageResizeChangeNotification, open->window->notificationObject());
    EXPECT_EQ(info->alphaValue(), 1.0);
    EXPECT_EQ(info->message(), selectedItemsMessage());
    EXPECT_EQ(info->geometry().bottom(), baseOnWindow().bottom());
}

TEST_F(InfoFixture, TheBoxShowsTheReversedArrowOverTheEditor)
{
    // Only the shapes are compared, and the cursor is read from the box's inner panel.
    EXPECT_EQ(info->VIEW_panel()->cursor().shape(), MouseCursor::sharedInstance()->revArrowCursor().shape());
}

} // namespace
} // namespace ziv::test
