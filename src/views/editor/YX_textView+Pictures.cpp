// Pictures in the text being edited: drawn at their own size, found under a point, resized
// from the original image file they were made from (by the overlay's handles, the size panel,
// Fit To Field and Original Size), and copied as pictures. Every resize is one undoable edit of
// the field's text; the picture's original file is kept beside it, so no size is ever made from
// an earlier resized copy.
#include "views/editor/YX_textView.h"

#include "views/editor/ImageResizeView.h"
#include "views/editor/QUR_imageResizePanel.h"
#include "views/text/TextSystem.h"

#include "controller/ControllerDocument.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/Images.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImageReader>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextImageFormat>
#include <QTextLayout>

#include <cmath>

namespace ziv {

namespace {

// Judges by name alone, which is cheap: scan.PNG passes where Qt can read png, and a name without
// a suffix fails.
bool hasImageExtension(const QString& name)
{
    const QByteArray suffix = QFileInfo(name).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}
} // namespace

// Gives each attachment character from from up to, but not including, to an image format the
// layout can draw. The characters themselves stay as they are.
void YX_textView::showPicturesInRange(int from, int to, bool joinPrevious)
{
    const Ref<AttributedString> text = textStorage();
    const QString& string = text->string();
    to = std::min<int>(to, int(string.size()));
    // Leaves before an edit block is opened, so text without attachments adds nothing to the undo
    // history.
    if (!string.mid(from, to - from).contains(QChar(AttachmentCharacter)))
        return;
    // The earlier value is put back at the end rather than false, so a call made during a load
    // leaves the load's flag standing and also skips the refit.
    const bool wasLoading = _loading;
    _loading = true; // sizing is no edit of the text
    QTextCursor cursor(document());
    // Joining puts the sizing into the undo step of the edit before it, so one undo takes back
    // both.
    if (joinPrevious)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    // Counts across all views and never repeats a name, so a picture put where another stood
    // cannot pick up the earlier one's resource.
    static int serial = 0;
    for (int i = from; i < to; ++i) {
        if (string[i] != QChar(AttachmentCharacter))
            continue;
        const Ref<Dictionary> attributes = text->attributesAtIndex(i);
        const QSizeF size = attachmentSizeForAttributes(*attributes);
        const QString name = QStringLiteral("ziv-editor-picture:%1").arg(++serial);
        document()->addResource(QTextDocument::ImageResource, QUrl(name), attachmentImageForAttributes(*attributes));
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(size.width() * layoutUnitsPerPoint());
        format.setHeight(size.height() * layoutUnitsPerPoint());
        cursor.setPosition(i);
        cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
        // Merging keeps the character's other formatting, which setting the format outright would
        // drop.
        cursor.mergeCharFormat(format);
    }
    cursor.endEditBlock();
    _loading = wasLoading;
    _storageValid = false;
    // The sizing changed no text, so the edit's own refit did not see the pictures' height.
    if (!_loading && _editingItem)
        fitHeightToText(true);
}

// Returns the display size of the picture at the index, or an invalid QSizeF of -1 by -1 when
// there is none. Callers rely on that: isEmpty and a width test of <= 0 both catch it.
QSizeF YX_textView::isImageClickedAt(qsizetype index) const
{
    const Ref<AttributedString> text = textStorage();
    const Ref<TextAttachment> attachment = attachmentAt(*text, index);
    const Ref<FileWrapper> wrapper = attachment ? attachment->fileWrapper() : nullptr;
    if (!wrapper || !hasImageExtension(wrapper->preferredFilename()))
        return {};
    // Decoded only to prove the data is readable, after the cheaper name test. The size comes from
    // the attributes, so a resized picture reports its present size.
    const QImage image = imageWithFileWrapper(wrapper);
    if (image.isNull())
        return {};
    return attachmentSizeForAttributes(*text->attributesAtIndex(index));
}

// The picture stands on its line's baseline. With the block at y 100, the line at 0, an ascent of
// 60 and a height of 50, the top is 100 + 60 - 50 = 110; at zoom 2, scrolled down by 30, that is
// 190 in the viewport.
QRectF YX_textView::pictureRectInViewport(qsizetype index) const
{
    const QTextBlock block = document()->findBlock(int(index));
    if (!block.isValid() || !block.layout())
        return {};
    const int inBlock = int(index) - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    const QSizeF size = isImageClickedAt(index);
    if (size.isEmpty())
        return {};
    const QPointF origin = document()->documentLayout()->blockBoundingRect(block).topLeft();
    const double x = origin.x() + line.cursorToX(inBlock);
    const double baseline = origin.y() + line.y() + line.ascent();
    const QRectF rect(x, baseline - size.height(), size.width(), size.height());
    // Zoom is applied before the scroll offset is taken off, since the scroll bars count zoomed
    // pixels.
    return QRectF(rect.topLeft() * _zoom - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()),
        rect.size() * _zoom);
}

qsizetype YX_textView::imageIndexAt(const QPoint& viewportPoint) const
{
    if (textLength() == 0)
        return -1;
    // Only the cursor lookup needs the unzoomed point; pictureRectInViewport answers in viewport
    // pixels, so the original point is tested against it.
    const QPoint unzoomedPoint = (QPointF(viewportPoint) / _zoom).toPoint();
    const int position = cursorForPosition(unzoomedPoint).position();
    // The lookup gives the nearest gap between characters. A click on the right half of a picture
    // at 4 gives 5, so the character before is tried too, and the rectangle test rejects points
    // that are merely near.
    for (const int index : {position, position - 1})
        if (index >= 0 && index < textLength() && pictureRectInViewport(index).contains(viewportPoint))
            return index;
    return -1;
}

// False means no picture was hit or no edit is running, and nothing has changed; true means the
// edit has ended and the overlay was activated.
bool YX_textView::resizeImageWithMouse(const QPoint& viewportPoint)
{
    const qsizetype index = imageIndexAt(viewportPoint);
    if (index < 0 || !_controller || !_editingItem)
        return false;
    // The overlay resizes the stored picture: the edit ends first, keeping what was typed, and
    // the overlay then lies over the picture as the row draws it.
    const Ref<Dictionary> pointer = _controller->pointerDictionaryWithItem(_editingItem);
    // Copied while the edit is still open, because the overlay call needs the field after
    // setEditing has ended it.
    const QString field = _editingField;
    _controller->setEditing(false, pointer);
    _controller->activateImageResizeViewForImageIn({index, 1}, pointer, field);
    return true;
}

void YX_textView::specifyImageSize(Range range)
{
    const QSizeF current = isImageClickedAt(range.location);
    if (current.isEmpty())
        return;
    const QSizeF size
        = _controller ? _controller->getImageSizeWithPanel(current) : QUR_imageResizePanel::sizeAsker()(window(), current);
    // Written as a negated test so that NaN is turned away along with zero and negative sizes.
    if (!(size.width() > 0 && size.height() > 0))
        return;
    if (resizeImageInSize(size, {range.location, 1}))
        setSelectedRange({range.location, 1});
}

// Replaces one attachment character with another carrying new attributes. The text's length does
// not change, so indices held by callers, as in the loop of fitImageToWindow, still point at the
// same characters. Only the range's location is used.
bool YX_textView::resizeImageInSize(const QSizeF& size, Range range)
{
    const Ref<AttributedString> text = textStorage();
    const Ref<Dictionary> attributes = resizedPictureAttributesAt(*text, range.location, size);
    if (!attributes)
        return false;
    const Range before = selectedRange();
    setSelectedRangeWithoutScroll({range.location, 1});
    insertAttributedString(AttributedString::create(QString(QChar(AttachmentCharacter)), attributes));
    setSelectedRangeWithoutScroll(before);
    viewport()->update();
    return true;
}

void YX_textView::fitImageToWindow()
{
    // The visible width in unzoomed units, rounded down: 805 pixels at zoom 1.5 give 536. A 400 by
    // 300 picture then becomes 536 by 402, so small pictures grow as well.
    const double width = std::floor(viewport()->width() / _zoom);
    const std::vector<Range> selection = selectedRanges();
    const Ref<AttributedString> text = textStorage();
    QTextCursor block(document());
    // The outer block gathers the separate resizes into one undo step.
    block.beginEditBlock();
    for (const Range& range : selection)
        for (qsizetype i = range.location; i < range.end() && i < text->length(); ++i) {
            const QSizeF size = isImageClickedAt(i);
            // A picture without width has no height to keep in proportion.
            if (size.width() <= 0)
                continue;
            resizeImageInSize(QSizeF(width, size.height() * width / size.width()), {i, 1});
        }
    block.endEditBlock();
    // resizeImageInSize puts back only a single range, so a selection of several is restored here.
    setSelectedRangesWithoutScroll(selection);
}

// Puts the kept original file back as the attachment of each selected picture. Pictures with no
// original beside them are left alone.
void YX_textView::fitImageToOriginalSize()
{
    const std::vector<Range> selection = selectedRanges();
    const Ref<AttributedString> text = textStorage();
    QTextCursor block(document());
    block.beginEditBlock();
    for (const Range& range : selection)
        for (qsizetype i = range.location; i < range.end() && i < text->length(); ++i) {
            const Ref<FileWrapper> original
                = text->attributeAtIndex(QURImageFileAttributeName, i).as<FileWrapper>();
            const Ref<TextAttachment> attachment = attachmentAt(*text, i);
            if (!original || !attachment)
                continue;
            // Copying all attributes keeps the original file's entry on the new character, so a
            // later resize can still start from it.
            Ref<Dictionary> attributes = text->attributesAtIndex(i)->mutableCopy();
            attributes->setObject(Value(TextAttachment::create(original)), AttachmentAttributeName);
            setSelectedRangeWithoutScroll({i, 1});
            insertAttributedString(AttributedString::create(QString(QChar(AttachmentCharacter)), attributes));
        }
    block.endEditBlock();
    setSelectedRangesWithoutScroll(selection);
}

void YX_textView::copyImage(qsizetype index)
{
    // Works from the index, not the selection, so the picture copied is the one the menu was built
    // for.
    copyPictureAt(textStorage(), index);
}

} // namespace ziv
