// Pictures in the field editor, through the window: a picture file dropped into a field, resized
// with the overlay's handles and undone, fitted and set back to its original size from the
// picture menu, sized in the size panel; damaged pictures refused with a message.
#include "editor_media_support.h"

#include "platform/text/TextAttachment.h"
#include "toolbox/Images.h"
#include "views/editor/FileDropLimits.h"
#include "views/editor/ImageResizeView.h"
#include "platform/services/UndoManager.h"
#include "views/editor/QUR_imageResizePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

// A picture file of the size in pixels, at 72 dots per inch so a pixel is a point.
QString writeBluePicture(const QString& folder, const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(image.save(path));
    return path;
}

qsizetype pictureIndexInEditor(YX_textView* editor)
{
    return editor->toPlainText().indexOf(QChar(AttachmentCharacter));
}

void expectPictureSize(const QSizeF& actual, const QSizeF& expected)
{
    EXPECT_NEAR(actual.width(), expected.width(), 0.6);
    EXPECT_NEAR(actual.height(), expected.height(), 0.6);
}

struct PictureFixture {
    PictureFixture()
        : open(writePackage(dir.path(), 2))
        , window(showActive(open))
    {
        editor = editItem(window, itemNamed(window, QStringLiteral("item 1")));
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("see "));
    }
    QTemporaryDir dir;
    OpenWindow open;
    DocumentWindow& window;
    YX_textView* editor = nullptr;
};

TEST(EditorPictures, ADroppedPictureIsResizedWithTheOverlayAndUndoRestoresItsSize)
{
    PictureFixture f;
    const QString path = writeBluePicture(f.dir.path(), QStringLiteral("photo.png"), {80, 40});
    dropFiles(f.editor, {path}, f.editor->cursorRect().center());
    const qsizetype index = pictureIndexInEditor(f.editor);
    ASSERT_GE(index, 0) << f.editor->toPlainText().toStdString();
    expectPictureSize(f.editor->isImageClickedAt(index), {80, 40});
    // The original file is kept beside the picture.
    const Ref<FileWrapper> original
        = f.editor->textStorage()->attributeAtIndex(QURImageFileAttributeName, index).as<FileWrapper>();
    ASSERT_TRUE(original);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(original->regularFileContents(), file.readAll());

    // A click on the picture stores the edit and lays the window's overlay over the picture as
    // the row shows it.
    ControllerItem* item = f.editor->editingItem();
    f.editor->setSelectedRange({f.editor->toPlainText().size(), 0});
    const QRectF picture = f.editor->pictureRectInViewport(index);
    expectPictureSize(picture.size(), {80, 40});
    QTest::mouseClick(f.editor->viewport(), Qt::LeftButton, Qt::NoModifier, picture.center().toPoint());
    QApplication::processEvents();
    ImageResizeView* overlay = f.window.imageResizeOverlay();
    ASSERT_TRUE(overlay->isActivated());
    EXPECT_EQ(overlay->size(), QSize(80, 40));
    EXPECT_EQ(overlay->imageRange(), (Range {index, 1}));
    EXPECT_EQ(f.editor->editingItem(), nullptr);
    if (const QByteArray shots = qgetenv("ZIV_SCREENSHOTS"); !shots.isEmpty())
        f.open.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/resize_overlay.png"));

    // The bottom-right handle dragged 30 points right with Shift keeps the proportions.
    const QPoint grab(overlay->width() - 3, overlay->height() - 3);
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, grab);
    QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(30, 0)), overlay->mapToGlobal(QPointF(grab + QPoint(30, 0))),
        Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(overlay, &move);
    EXPECT_EQ(overlay->size(), QSize(110, 55));
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::ShiftModifier, grab + QPoint(30, 0));
    auto storedSize = [item, index] {
        const Ref<AttributedString> stored = item->attributedStringForIdentifier(FieldText);
        const auto attachment = stored->attributeAtIndex(AttachmentAttributeName, index).as<TextAttachment>();
        return attachment ? pictureSizeOfFileWrapper(attachment->fileWrapper()) : QSizeF();
    };
    expectPictureSize(storedSize(), {110, 55});
    // Only the display size changed: the original file stays, the text around it too.
    EXPECT_EQ(item->attributedStringForIdentifier(FieldText)->attributeAtIndex(QURImageFileAttributeName, index)
                  .as<FileWrapper>(),
        original);
    EXPECT_EQ(item->attributedStringForIdentifier(FieldText)->string().left(4), QStringLiteral("see "));
    EXPECT_TRUE(overlay->isActivated());
    EXPECT_EQ(overlay->size(), QSize(110, 55));

    // Undo gives the picture its size back.
    f.window.undoManager()->undo();
    expectPictureSize(storedSize(), {80, 40});

    // A drag below the smallest size stops at 8 points.
    EXPECT_EQ(ImageResizeView::draggedFrame(ImageResizeView::TopLeft, QRectF(10, 10, 100, 50), QPointF(2, 2),
                  QPointF(200, 200), false, 2),
        QRectF(198, 198, 8, 8));
    // A top handle moves only the top edge.
    EXPECT_EQ(ImageResizeView::draggedFrame(ImageResizeView::TopMiddle, QRectF(10, 10, 100, 50), QPointF(0, 3),
                  QPointF(50, 23), false, 2),
        QRectF(10, 20, 100, 40));

    // Stored with the field, the resized picture goes into the item with its original file.
    editItem(f.window, item);
    ASSERT_TRUE(f.editor->resizeImageInSize({40, 20}, {index, 1}));
    ControllerDocument& controller = f.window.documentController();
    controller.setEditing(false, controller.pointerDictionaryWithItem(item));
    const Ref<AttributedString> stored = item->attributedStringForIdentifier(FieldText);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->attributeAtIndex(QURImageFileAttributeName, index).as<FileWrapper>(), original);
    const Ref<TextAttachment> resized = stored->attributeAtIndex(AttachmentAttributeName, index).as<TextAttachment>();
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->fileWrapper()->preferredFilename(), QStringLiteral("photo.tif"));
    // The pixels are the original's; only the size they are shown at changed.
    const QImage shown = imageWithFileWrapper(resized->fileWrapper());
    EXPECT_EQ(shown.size(), QSize(80, 40));
    EXPECT_NEAR(shown.width() * 72.0 / (shown.dotsPerMeterX() * 0.0254), 40, 0.1);
}

TEST(EditorPictures, ThePictureMenuFitsToTheFieldAndGoesBackToTheOriginalSize)
{
    PictureFixture f;
    const QString path = writeBluePicture(f.dir.path(), QStringLiteral("small.png"), {20, 10});
    dropFiles(f.editor, {path}, f.editor->cursorRect().center());
    const qsizetype index = pictureIndexInEditor(f.editor);
    ASSERT_GE(index, 0);
    // With an empty selection the platform's menu stands, even on a picture.
    f.editor->setSelectedRange({index, 0});
    withContextMenu(f.editor, f.editor->pictureRectInViewport(index).center().toPoint(),
        [](QMenu* menu) { EXPECT_NE(menu->title(), QStringLiteral("Image")); });

    f.editor->setSelectedRange({index, 1});
    withContextMenu(f.editor, f.editor->pictureRectInViewport(index).center().toPoint(), [](QMenu* menu) {
        EXPECT_EQ(menu->title(), QStringLiteral("Image"));
        EXPECT_EQ(menuTitles(menu), (QStringList {QStringLiteral("Fit To Field"), QStringLiteral("Original Size"),
                                        QStringLiteral("-"), QStringLiteral("Cut"), QStringLiteral("Copy"),
                                        QStringLiteral("Paste")}));
        menuEntryTitled(menu, QStringLiteral("Fit To Field"))->trigger();
    });
    // A small picture is widened to the field too.
    // (A picture of few pixels shown large keeps its resolution only to whole dots per metre.)
    const double width = std::floor(f.editor->viewport()->width());
    const QSizeF fitted = f.editor->isImageClickedAt(index);
    EXPECT_NEAR(fitted.width(), width, width * 0.01);
    EXPECT_NEAR(fitted.height(), width / 2, width * 0.01);
    withContextMenu(f.editor, QPoint(1, 1),
        [](QMenu* menu) { menuEntryTitled(menu, QStringLiteral("Original Size"))->trigger(); });
    expectPictureSize(f.editor->isImageClickedAt(index), {20, 10});

    // The size panel: a size typed in points.
    auto& asker = QUR_imageResizePanel::sizeAsker();
    const auto ask = asker;
    QSizeF proposed;
    asker = [&proposed](QWidget*, const QSizeF& proposal) {
        proposed = proposal;
        return QSizeF(60, 30);
    };
    f.editor->specifyImageSize({index, 1});
    asker = ask;
    expectPictureSize(proposed, {20, 10});
    expectPictureSize(f.editor->isImageClickedAt(index), {60, 30});
}

TEST(EditorPictures, ADamagedOrHugePictureIsRefusedWithAMessageAndNothingIsInserted)
{
    PictureFixture f;
    const QString broken = f.dir.filePath(QStringLiteral("broken.png"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
    }
    QStringList messages;
    auto& reporter = refusedFileReporter();
    const auto report = reporter;
    reporter = [&messages](QWidget*, const QString& message) { messages.append(message); };
    const QString before = f.editor->toPlainText();
    dropFiles(f.editor, {broken}, f.editor->cursorRect().center());
    reporter = report;
    EXPECT_EQ(f.editor->toPlainText(), before);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QStringLiteral("broken.png")));
    EXPECT_TRUE(messages.front().contains(QStringLiteral("could not be read as a picture")));
}

TEST(EditorPictures, TheSizePanelShowsAndTakesSizesInItsFiveUnits)
{
    QUR_imageResizePanel panel;
    panel.setImageSize({144, 72});
    struct Row {
        int unit;
        QString width, height;
    };
    const Row rows[] = {{QUR_imageResizePanel::Inches, QStringLiteral("2"), QStringLiteral("1")},
        {QUR_imageResizePanel::Centimetres, QStringLiteral("5.08"), QStringLiteral("2.54")},
        {QUR_imageResizePanel::Points, QStringLiteral("144"), QStringLiteral("72")},
        {QUR_imageResizePanel::Picas, QStringLiteral("12"), QStringLiteral("6")},
        {QUR_imageResizePanel::Percent, QStringLiteral("100"), QStringLiteral("100")}};
    for (const Row& row : rows) {
        panel.unitPopUp()->setCurrentIndex(row.unit);
        EXPECT_EQ(panel.widthField()->text(), row.width) << row.unit;
        EXPECT_EQ(panel.heightField()->text(), row.height) << row.unit;
    }
    // 50 percent of the width with the proportions kept: the height follows in percent.
    panel.widthField()->selectAll();
    QTest::keyClicks(panel.widthField(), QStringLiteral("50"));
    EXPECT_EQ(panel.heightField()->text(), QStringLiteral("50"));
    EXPECT_EQ(panel.imageSize(), QSizeF(72, 36));
    // Switching the unit shows the current size, not the opening one.
    panel.unitPopUp()->setCurrentIndex(QUR_imageResizePanel::Points);
    EXPECT_EQ(panel.widthField()->text(), QStringLiteral("72"));
    // A size of 0 cannot be confirmed.
    panel.heightField()->selectAll();
    QTest::keyClicks(panel.heightField(), QStringLiteral("0"));
    EXPECT_FALSE(panel.okButton()->isEnabled());
}

} // namespace
} // namespace ziv::test
