// Pictures in fields that are not being edited, through the window: a click on a picture in a row
// or in the comment pane lays the window's overlay over it, a drag of a handle gives the stored
// picture a new display size as one undo step, the selection information box shows the size
// while it is dragged, and the overlay's menu, keys and copy reach the controller.
#include "editor_media_support.h"

#include "document_window/SelectionInfoWindow.h"
#include "platform/text/TextAttachment.h"
#include "platform/services/UndoManager.h"
#include "toolbox/Images.h"
#include "toolbox/NotificationBus.h"
#include "views/editor/ImageResizeView.h"
#include "views/editor/QUR_imageResizePanel.h"
#include "views/editor/YX_noteView.h"
#include "views/outlineview/YX_baseView.h"

#include <QClipboard>
#include <QScrollArea>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

// A picture file of the size in pixels, at 72 dots per inch so a pixel is a point.
QString writePicture(const QString& folder, const QString& name, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(image.save(path));
    return path;
}

Ref<AttributedString> fieldText(ControllerItem* item, const QString& field)
{
    return item->attributedStringForIdentifier(field);
}

qsizetype pictureIndex(ControllerItem* item, const QString& field)
{
    const Ref<AttributedString> text = fieldText(item, field);
    return text ? text->string().indexOf(QChar(AttachmentCharacter)) : -1;
}

QSizeF storedPictureSize(ControllerItem* item, const QString& field, qsizetype index)
{
    const Ref<AttributedString> text = fieldText(item, field);
    const auto attachment = text ? text->attributeAtIndex(AttachmentAttributeName, index).as<TextAttachment>() : nullptr;
    return attachment ? pictureSizeOfFileWrapper(attachment->fileWrapper()) : QSizeF();
}

void expectSize(const QSizeF& actual, const QSizeF& expected)
{
    EXPECT_NEAR(actual.width(), expected.width(), 0.6) << actual.width() << " x " << actual.height();
    EXPECT_NEAR(actual.height(), expected.height(), 0.6) << actual.width() << " x " << actual.height();
}

// The names and sizes of the image-resize notifications of the window, in order.
struct ResizeAnnouncements {
    explicit ResizeAnnouncements(const Value& object)
    {
        for (const QString& name : {ZiVWillImageResizeChangeNotification, ZiVImageResizingChangeNotification,
                 ZiVDidImageResizeChangeNotification})
            NotificationCenter::defaultCenter().addObserver(
                this,
                [this](const Notification& note) {
                    const Ref<Dictionary> info = note.userInfo;
                    const Value size = info ? info->objectForKey(QStringLiteral("size")) : Value();
                    heard.append({note.name, size.isNil() ? QSizeF() : size.toSize()});
                },
                name, object);
    }
    ~ResizeAnnouncements() { NotificationCenter::defaultCenter().removeObserver(this); }
    QList<std::pair<QString, QSizeF>> heard;
};

// Drags the overlay's bottom-right handle by the offset, with the modifiers held, and lets go.
void dragBottomRight(ImageResizeView* overlay, QPoint by, Qt::KeyboardModifiers modifiers)
{
    const QPoint grab(overlay->width() - 3, overlay->height() - 3);
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, grab);
    const QPointF to(grab + by);
    QMouseEvent move(QEvent::MouseMove, to, overlay->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(overlay, &move);
    QTest::mouseRelease(overlay, Qt::LeftButton, modifiers, grab + by);
    QApplication::processEvents();
}

struct RowPictureFixture {
    RowPictureFixture()
        : open(writePackage(dir.path(), 2))
        , window(showActive(open))
        , controller(window.documentController())
    {
        item = itemNamed(window, QStringLiteral("item 1"));
        YX_textView* editor = editItem(window, item);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("see "));
        picturePath = writePicture(dir.path(), QStringLiteral("photo.png"), {80, 40}, QColor(30, 90, 200));
        dropFiles(editor, {picturePath}, editor->cursorRect().center());
        controller.setEditing(false, controller.pointerDictionaryWithItem(item));
        QApplication::processEvents();
        index = pictureIndex(item, FieldText);
        pane = dynamic_cast<YX_baseView*>(window.focusedBaseView());
    }
    // Where the row shows its picture, in the pane's widget coordinates.
    QRect pictureInPane() const
    {
        const QRectF view = controller.imageResizeRectIn({index, 1}, item, FieldText, {80, 40});
        const QPointF origin = view.topLeft() * pane->scale();
        return QRectF(origin, view.size() * pane->scale()).toRect();
    }
    QTemporaryDir dir;
    OpenWindow open;
    DocumentWindow& window;
    ControllerDocument& controller;
    ControllerItem* item = nullptr;
    QString picturePath;
    qsizetype index = -1;
    YX_baseView* pane = nullptr;
};

TEST(PictureResize, AClickOnAPictureInARowShowsTheOverlayAndADragResizesTheStoredPictureAsOneUndoStep)
{
    RowPictureFixture f;
    ASSERT_GE(f.index, 0) << fieldText(f.item, FieldText)->string().toStdString();
    ASSERT_NE(f.pane, nullptr);
    expectSize(storedPictureSize(f.item, FieldText, f.index), {80, 40});
    const Ref<FileWrapper> original
        = fieldText(f.item, FieldText)->attributeAtIndex(QURImageFileAttributeName, f.index).as<FileWrapper>();
    ASSERT_TRUE(original);
    const QRect picture = f.pictureInPane();
    // The row really draws its picture where the overlay goes.
    const QImage drawn = f.pane->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(picture.center()), QColor(30, 90, 200));
    EXPECT_EQ(drawn.pixelColor(picture.topLeft() + QPoint(1, 1)), QColor(30, 90, 200));
    EXPECT_NE(drawn.pixelColor(picture.topLeft() + QPoint(1, -3)), QColor(30, 90, 200));

    ResizeAnnouncements announcements(f.window.notificationObject());
    SelectionInfoWindow* info = f.window.selectionInfoWindow();
    QTest::mouseClick(f.pane, Qt::LeftButton, Qt::NoModifier, picture.center());
    QApplication::processEvents();
    ImageResizeView* overlay = f.window.imageResizeOverlay();
    ASSERT_TRUE(overlay->isActivated());
    EXPECT_EQ(overlay->parentWidget(), f.pane);
    EXPECT_EQ(overlay->geometry(), picture);
    EXPECT_EQ(overlay->imageRange(), (Range {f.index, 1}));
    EXPECT_EQ(overlay->fieldIdentifier(), FieldText);
    EXPECT_EQ(f.controller.itemWithPointer(overlay->itemPointer()), f.item);
    // The field is not edited while the overlay is up: the resize works on the stored text.
    EXPECT_EQ(f.window.fieldEditor()->editingItem(), nullptr);
    ASSERT_FALSE(announcements.heard.isEmpty());
    EXPECT_EQ(announcements.heard.front().first, ZiVWillImageResizeChangeNotification);
    expectSize(announcements.heard.front().second, {80, 40});
    if (const QByteArray shots = qgetenv("ZIV_SCREENSHOTS"); !shots.isEmpty())
        f.open.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/row_resize_overlay.png"));

    // The bottom-right handle 30 points to the right with Shift: the proportions stay.
    announcements.heard.clear();
    const QPoint grab(overlay->width() - 3, overlay->height() - 3);
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, grab);
    const QPointF to(grab + QPoint(30, 0));
    QMouseEvent move(QEvent::MouseMove, to, overlay->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(overlay, &move);
    EXPECT_EQ(overlay->size(), QSize(110, 55));
    // The information box shows the size being dragged to.
    EXPECT_EQ(info->message(), QStringLiteral("\u2194\t1.53 in (110 px)\n\u2195\t0.76 in (55 px)"));
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::ShiftModifier, grab + QPoint(30, 0));
    QApplication::processEvents();
    ASSERT_FALSE(announcements.heard.isEmpty());
    EXPECT_EQ(announcements.heard.front().first, ZiVImageResizingChangeNotification);
    expectSize(announcements.heard.front().second, {110, 55});
    expectSize(storedPictureSize(f.item, FieldText, f.index), {110, 55});
    EXPECT_EQ(fieldText(f.item, FieldText)->attributeAtIndex(QURImageFileAttributeName, f.index).as<FileWrapper>(),
        original);
    EXPECT_EQ(fieldText(f.item, FieldText)->string().left(4), QStringLiteral("see "));
    // The overlay follows the new size, over the row laid out again.
    EXPECT_TRUE(overlay->isActivated());
    EXPECT_EQ(overlay->size(), QSize(110, 55));
    EXPECT_GE(f.window.outlineLayout()->itemFrame(f.item).height(), 55);
    EXPECT_EQ(f.window.undoManager()->undoActionName(), QStringLiteral("Resize Image"));

    // One undo gives the picture its size back, from the original file; redo sizes it again.
    f.window.undoManager()->undo();
    QApplication::processEvents();
    expectSize(storedPictureSize(f.item, FieldText, f.index), {80, 40});
    f.window.undoManager()->redo();
    QApplication::processEvents();
    expectSize(storedPictureSize(f.item, FieldText, f.index), {110, 55});

    // A press elsewhere hides the overlay, and the box with it.
    announcements.heard.clear();
    f.pane->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(overlay->isActivated());
    ASSERT_FALSE(announcements.heard.isEmpty());
    EXPECT_EQ(announcements.heard.back().first, ZiVDidImageResizeChangeNotification);
}

TEST(PictureResize, TheOverlayMenuSizesThePictureInThePanelCopiesItAndAKeyGoesBackToEditing)
{
    RowPictureFixture f;
    ASSERT_GE(f.index, 0);
    QTest::mouseClick(f.pane, Qt::LeftButton, Qt::NoModifier, f.pictureInPane().center());
    QApplication::processEvents();
    ImageResizeView* overlay = f.window.imageResizeOverlay();
    ASSERT_TRUE(overlay->isActivated());

    auto& presenter = ImageResizeView::menuPresenter();
    const auto shown = presenter;
    auto& asker = QUR_imageResizePanel::sizeAsker();
    const auto ask = asker;
    QSizeF proposed;
    asker = [&proposed](QWidget*, const QSizeF& proposal) {
        proposed = proposal;
        return QSizeF(60, 30);
    };
    QStringList titles;
    presenter = [&titles](QMenu* menu, const QPoint&) {
        titles = menuTitles(menu);
        menuEntryTitled(menu, QStringLiteral("Change Size"))->trigger();
    };
    QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(4, 4), overlay->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(overlay, &press);
    EXPECT_EQ(titles, (QStringList {QStringLiteral("Change Size"), QStringLiteral("Copy Image")}));
    expectSize(proposed, {80, 40});
    expectSize(storedPictureSize(f.item, FieldText, f.index), {60, 30});
    EXPECT_EQ(f.window.undoManager()->undoActionName(), QStringLiteral("Resize Image"));
    // A cancelled panel resizes nothing.
    asker = [](QWidget*, const QSizeF&) { return QSizeF(); };
    QApplication::sendEvent(overlay, &press);
    expectSize(storedPictureSize(f.item, FieldText, f.index), {60, 30});
    asker = ask;

    // Copy Image puts the original picture on the clipboard, not the resized one.
    QGuiApplication::clipboard()->clear();
    presenter = [](QMenu* menu, const QPoint&) { menuEntryTitled(menu, QStringLiteral("Copy Image"))->trigger(); };
    QApplication::sendEvent(overlay, &press);
    presenter = shown;
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(80, 40));

    // Any key ends the resizing and goes back to editing the text.
    ASSERT_TRUE(overlay->isActivated());
    QTest::keyClick(overlay, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_FALSE(overlay->isActivated());
    EXPECT_EQ(f.window.fieldEditor()->editingItem(), f.item);
}

TEST(PictureResize, APictureInACommentShownInThePaneIsResizedThere)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 2));
    DocumentWindow& window = showActive(open);
    ControllerDocument& controller = window.documentController();
    ControllerItem* item = itemNamed(window, QStringLiteral("item 1"));
    editItem(window, item);
    window.setCommentPaneOpened(true);
    ASSERT_EQ(window.attributes()->integerForKey(QStringLiteral("comment.display_mode")), 0);
    window.commentPane().refreshNow();
    YX_noteView* note = window.commentView();
    ASSERT_EQ(note->clientItem(), item);

    // A picture dropped into the comment in the pane.
    QTest::mouseClick(note->viewport(), Qt::LeftButton, {}, QPoint(12, 8));
    QApplication::processEvents();
    YX_textView* editor = window.fieldEditor();
    ASSERT_TRUE(editor->isEditingInNotePane());
    QTest::keyClicks(editor, QStringLiteral("a "));
    const QString path = writePicture(dir.path(), QStringLiteral("note.png"), {60, 30}, QColor(200, 40, 40));
    dropFiles(editor, {path}, editor->cursorRect().center());
    controller.setEditing(false, controller.pointerDictionaryWithItem(item));
    QApplication::processEvents();
    const qsizetype index = pictureIndex(item, FieldComment);
    ASSERT_GE(index, 0);
    ASSERT_EQ(window.notePane()->widget(), note);
    ASSERT_EQ(note->clientItem(), item);

    // A click on it in the pane lays the overlay over it in the comment view.
    const QRect picture = controller.imageResizeRectIn({index, 1}, item, FieldComment, {60, 30}).toRect();
    EXPECT_EQ(note->viewport()->grab().toImage().pixelColor(picture.center()), QColor(200, 40, 40));
    QTest::mouseClick(note->viewport(), Qt::LeftButton, {}, picture.center());
    QApplication::processEvents();
    ImageResizeView* overlay = window.imageResizeOverlay();
    ASSERT_TRUE(overlay->isActivated());
    EXPECT_EQ(overlay->parentWidget(), note->viewport());
    EXPECT_EQ(overlay->geometry(), picture);
    EXPECT_EQ(overlay->fieldIdentifier(), FieldComment);
    EXPECT_EQ(editor->editingItem(), nullptr);

    dragBottomRight(overlay, {-30, -15}, Qt::ShiftModifier);
    expectSize(storedPictureSize(item, FieldComment, index), {30, 15});
    // The pane shows the stored comment again, with the smaller picture.
    EXPECT_EQ(note->clientItem(), item);
    EXPECT_EQ(note->toPlainText().left(2), QStringLiteral("a "));
    EXPECT_EQ(overlay->size(), QSize(30, 15));
    window.undoManager()->undo();
    expectSize(storedPictureSize(item, FieldComment, index), {60, 30});
}

} // namespace
} // namespace ziv::test
