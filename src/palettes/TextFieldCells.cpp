/*
 * Item delegates that change a copy of the style option and leave the text to QStyledItemDelegate.
 * The three paint methods start from withoutHighlight. ImageTextCell also moves the text's
 * rectangle to the right of its image, and uses that same rectangle for the editor so that typed
 * text stands where the drawn text was.
 */
#include "palettes/TextFieldCells.h"

#include <QPainter>

namespace ziv {

QStyleOptionViewItem NoHighlightTextFieldCell::withoutHighlight(const QStyleOptionViewItem& option)
{
    QStyleOptionViewItem plain(option);
    // With these flags left in, the style would paint its own selection background and focus
    // frame.
    plain.state &= ~QStyle::State_Selected;
    plain.state &= ~QStyle::State_HasFocus;
    return plain;
}

void NoHighlightTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, withoutHighlight(option), index);
}

void MiddleAlignedTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem centred = withoutHighlight(option);
    // Just the vertical bits are replaced, so the horizontal alignment stays as the view set it.
    centred.displayAlignment = (centred.displayAlignment & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter;
    QStyledItemDelegate::paint(painter, centred, index);
}

QRect ImageTextCell::imageRectForBounds(const QRect& bounds) const
{
    if (_image.isNull())
        return QRect(bounds.x() + 2, bounds.y(), 0, 0);
    // The image is shrunk to fit but not enlarged. A 32 x 16 image in a 100 x 20 cell stays 32 x
    // 16, placed 2 down; in a 100 x 8 cell it becomes 16 x 8.
    const QSize size = _image.size().scaled(bounds.size(), Qt::KeepAspectRatio).boundedTo(_image.size());
    return QRect(QPoint(bounds.x() + 2, bounds.y() + (bounds.height() - size.height()) / 2), size);
}

QRect ImageTextCell::titleRectForBounds(const QRect& bounds) const
{
    if (_image.isNull())
        return bounds;
    // The image starts 2 in, so 3 leaves a gap of 1: a 32 wide image ends at 34 and the text
    // starts at 35.
    const int shift = imageRectForBounds(bounds).width() + 3;
    return bounds.adjusted(shift, 0, 0, 0);
}

void ImageTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem text = withoutHighlight(option);
    if (!_image.isNull()) {
        painter->drawImage(imageRectForBounds(option.rect), _image);
        // The base class then paints its background beside the image and not over it.
        text.rect = titleRectForBounds(option.rect);
    }
    QStyledItemDelegate::paint(painter, text, index);
}

void ImageTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem text(option);
    text.rect = titleRectForBounds(option.rect);
    QStyledItemDelegate::updateEditorGeometry(editor, text, index);
}

QSize ImageTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Counts the image at its full width. The height is left alone, because the image is scaled to
    // the row.
    if (!_image.isNull())
        size.rwidth() += _image.width() + 5;
    return size;
}

} // namespace ziv
