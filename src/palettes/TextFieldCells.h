// Item delegates that draw a cell's text: without a highlight of their own, centred vertically,
// or after an image.
#pragma once

#include <QImage>
#include <QStyledItemDelegate>

namespace ziv {

// Draws no selection highlight: the view draws the selection.
class NoHighlightTextFieldCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    static QStyleOptionViewItem withoutHighlight(const QStyleOptionViewItem& option);
};

// The text centred vertically in the cell.
class MiddleAlignedTextFieldCell : public NoHighlightTextFieldCell {
public:
    using NoHighlightTextFieldCell::NoHighlightTextFieldCell;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// An image before the text; without one it lays out and draws like a plain cell.
class ImageTextCell : public NoHighlightTextFieldCell {
public:
    using NoHighlightTextFieldCell::NoHighlightTextFieldCell;
    const QImage& image() const { return _image; }
    void setImage(const QImage& image) { _image = image; }
    // Where the image and the text go in the cell's rectangle.
    QRect imageRectForBounds(const QRect& bounds) const;
    QRect titleRectForBounds(const QRect& bounds) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QImage _image;
};

} // namespace ziv
