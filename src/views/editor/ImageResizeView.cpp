/*
 * Runs a resizing session over one picture at a time. activateIn stores the item, field and range,
 * places the widget and takes the focus. A press on a handle then fixes the grab offset and the
 * proportion, moves reshape the widget's own geometry, and the release hands the resulting size to
 * the controller. hide ends the session, be it called from outside, by a key press or by a loss of
 * focus. The geometry is in the parent's coordinates while sizes sent out are divided by _scale,
 * so setViewMapping has to be current before activateIn.
 */
#include "views/editor/ImageResizeView.h"

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/Images.h"
#include "toolbox/NotificationBus.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>


namespace ziv {

ImageResizeView::ImageResizeView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    // Qualified, because the class's own hide() returns at once while the overlay is not
    // activated.
    QWidget::hide();
}

std::function<void(QMenu*, const QPoint&)>& ImageResizeView::menuPresenter()
{
    // One presenter shared by all overlays; it is returned by reference, so assigning to the
    // result replaces it for later menus.
    static std::function<void(QMenu*, const QPoint&)> presenter = [](QMenu* menu, const QPoint& at) { menu->exec(at); };
    return presenter;
}

void ImageResizeView::setDocument(ControllerDocument* controller, const Value& notificationObject)
{
    _controller = controller;
    _notificationObject = notificationObject;
}

void ImageResizeView::setViewMapping(std::function<QPointF(QPointF)> viewToWidget, double scale)
{
    _viewToWidget = std::move(viewToWidget);
    // viewSize divides by the scale, so zero or a negative value falls back to 1.
    _scale = scale > 0 ? scale : 1;
}

QSizeF ImageResizeView::viewSize() const
{
    // At scale 2 an overlay of 200 by 100 stands for a picture of 100 by 50.
    return QSizeF(width() / _scale, height() / _scale);
}

void ImageResizeView::postSize(const QString& name, QSizeF size) const
{
    Ref<Dictionary> info = Dictionary::create();
    info->setObject(Value::size(size), QStringLiteral("size"));
    postNotificationNameOnMainThread(name, _notificationObject, info);
}

void ImageResizeView::activateIn(const QRectF& rect, Range range, const Ref<Dictionary>& item, const QString& field)
{
    // A call while the overlay is active is ignored: it must be hidden before it can be laid over
    // another picture.
    if (_isActivated)
        return;
    _itemPtr = item;
    _fieldIdentifier = field;
    _imageRange = range;
    const QPointF topLeft = _viewToWidget ? _viewToWidget(rect.topLeft()) : rect.topLeft();
    setGeometry(QRectF(topLeft, rect.size() * _scale).toRect());
    QWidget::show();
    raise();
    setFocus(Qt::OtherFocusReason);
    update();
    if (parentWidget())
        parentWidget()->update();
    // The unscaled size is announced: at scale 1.5 a rectangle of 100 by 50 covers 150 by 75 in
    // the parent but is reported as 100 by 50.
    postSize(ZiVWillImageResizeChangeNotification, rect.size());
    _isActivated = true;
}

void ImageResizeView::hide()
{
    if (!_isActivated)
        return;
    // Cleared before QWidget::hide, which can take the focus away and so enter this method again
    // through focusOutEvent; the check above then stops a second notification.
    _isActivated = false;
    // Drops a drag in progress, so a release that follows sends no size.
    _dragged = None;
    _itemPtr = nullptr;
    QWidget::hide();
    if (parentWidget())
        parentWidget()->update();
    postNotificationNameOnMainThread(ZiVDidImageResizeChangeNotification, _notificationObject);
}

void ImageResizeView::specifyImageSize()
{
    if (!_controller || !_isActivated)
        return;
    // Kept: the panel takes the focus, which hides the overlay and lets go of the item.
    const Ref<Dictionary> item = _itemPtr;
    const QString field = _fieldIdentifier;
    const Range range = _imageRange;
    const QSizeF size = _controller->getImageSizeWithPanel(viewSize());
    // A result with a zero or negative side leaves the picture as it is.
    if (size.width() > 0 && size.height() > 0)
        _controller->resizeImageInRangeItemField(size, range, item, field);
}

void ImageResizeView::copyImage()
{
    // The item is looked up anew through the controller. Without a controller or an item the text
    // is null, and copyPictureAt then clears the clipboard.
    ControllerItem* item = _controller && _itemPtr ? _controller->itemWithPointer(_itemPtr) : nullptr;
    copyPictureAt(item ? item->attributedStringForIdentifier(_fieldIdentifier) : nullptr, _imageRange.location);
}

void copyPictureAt(const Ref<AttributedString>& text, qsizetype index)
{
    Ref<FileWrapper> wrapper;
    // The index comes from the caller, so it is checked against the text's present length before
    // any attribute is read.
    if (text && index >= 0 && index < text->length()) {
        wrapper = text->attributeAtIndex(QURImageFileAttributeName, index).as<FileWrapper>();
        if (!wrapper)
            if (const auto attachment = text->attributeAtIndex(AttachmentAttributeName, index).as<TextAttachment>())
                wrapper = attachment->fileWrapper();
    }
    // A picture the text no longer holds copies nothing: the clipboard is left empty.
    const QImage image = imageWithFileWrapper(wrapper);
    if (image.isNull())
        QGuiApplication::clipboard()->clear();
    else
        QGuiApplication::clipboard()->setImage(image);
}

QRectF ImageResizeView::handleRect(Handle handle, double w, double h) const
{
    const double s = HandleSide;
    // Qt's y grows downward: the bottom handles lie at h - 8.
    switch (handle) {
    case BottomLeft:
        return {0, h - s, s, s};
    case BottomRight:
        return {w - s, h - s, s, s};
    case TopLeft:
        return {0, 0, s, s};
    case TopRight:
        return {w - s, 0, s, s};
    case BottomMiddle:
        // Centred on the side: in a width of 100 the handle runs from 46 to 54.
        return {(w - s) / 2, h - s, s, s};
    case TopMiddle:
        return {(w - s) / 2, 0, s, s};
    case LeftMiddle:
        return {0, (h - s) / 2, s, s};
    case RightMiddle:
        return {w - s, (h - s) / 2, s, s};
    case None:
        break;
    }
    return {};
}

ImageResizeView::Handle ImageResizeView::handleAt(const QPointF& point) const
{
    // The corners come first in the enum, so they win where handles overlap on a small overlay. At
    // 8 by 8 all eight coincide and BottomLeft is the answer.
    for (int i = BottomLeft; i < None; ++i)
        if (handleRect(Handle(i), width(), height()).contains(point))
            return Handle(i);
    return None;
}

QRectF ImageResizeView::draggedFrame(Handle handle, const QRectF& frame, const QPointF& grab, const QPointF& q,
    bool keepProportion, double proportion)
{
    const double x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    double nx = x, ny = y, nw = w, nh = h;
    const bool left = handle == BottomLeft || handle == TopLeft || handle == LeftMiddle;
    const bool right = handle == BottomRight || handle == TopRight || handle == RightMiddle;
    const bool bottom = handle == BottomLeft || handle == BottomRight || handle == BottomMiddle;
    const bool top = handle == TopLeft || handle == TopRight || handle == TopMiddle;
    if (left) {
        // The right edge stays put: with x = 50, w = 100 and a new left edge at 30, the width
        // becomes 150 - 30 = 120.
        nx = q.x() - grab.x();
        nw = x + w - nx;
    } else if (right) {
        // Here grab is the distance to the right edge. With x = 50, a press 3 inside that edge and
        // the pointer now at 167, the width is 167 + 3 - 50 = 120.
        nw = q.x() + grab.x() - x;
    }
    if (bottom) {
        nh = q.y() + grab.y() - y;
    } else if (top) {
        ny = q.y() - grab.y();
        nh = y + h - ny;
    }
    nw = std::max(nw, SmallestSide);
    nh = std::max(nh, SmallestSide);
    if (keepProportion && proportion > 0) {
        // The side that is too short for the proportion grows, so neither falls below SmallestSide
        // again. At proportion 2, 120 by 50 becomes 120 by 60, and 100 by 80 becomes 160 by 80.
        if (nw / nh > proportion)
            nh = nw / proportion;
        else
            nw = nh * proportion;
    }
    return {nx, ny, nw, nh};
}

void ImageResizeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // One less than the widget each way, because drawRect with a pen one wide puts its right and
    // bottom lines at x + width and y + height.
    const QRectF r(0, 0, width() - 1, height() - 1);
    painter.fillRect(r, QColor::fromRgbF(0.25f, 0.25f, 0.25f, 0.5f));
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = BottomLeft; i < None; ++i)
        painter.fillRect(handleRect(Handle(i), width() - 1, height() - 1), QColor::fromRgbF(1, 1, 1, 0.5f));
    // White dashes, then black ones two points on: alternating black and white.
    QPen pen(Qt::white);
    pen.setDashPattern({2, 2});
    painter.setPen(pen);
    painter.drawRect(r);
    pen.setColor(Qt::black);
    pen.setDashOffset(2);
    painter.setPen(pen);
    painter.drawRect(r);
}

void ImageResizeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPointF p = event->position();
    _dragged = handleAt(p);
    if (_dragged == None)
        return;
    const double w = width(), h = height();
    const bool leftColumn = _dragged == BottomLeft || _dragged == TopLeft || _dragged == LeftMiddle;
    const bool rightColumn = _dragged == BottomRight || _dragged == TopRight || _dragged == RightMiddle;
    const bool bottomRow = _dragged == BottomLeft || _dragged == BottomRight || _dragged == BottomMiddle;
    const bool topRow = _dragged == TopLeft || _dragged == TopRight || _dragged == TopMiddle;
    // Measured from the edge the handle moves, as draggedFrame expects; for a middle handle, from
    // the handle's own near side, a value draggedFrame does not use.
    const double ax = leftColumn ? p.x() : rightColumn ? w - p.x() : p.x() - (w - HandleSide) / 2;
    const double ay = topRow ? p.y() : bottomRow ? h - p.y() : p.y() - (h - HandleSide) / 2;
    _grab = QPointF(ax, ay);
    _startFrame = geometry();
    // Taken once at the press, since the geometry changes with every move and rounding would make
    // the ratio drift.
    _proportion = h > 0 ? w / h : 1;
    event->accept();
}

void ImageResizeView::mouseMoveEvent(QMouseEvent* event)
{
    if (_dragged == None || !parentWidget())
        return;
    // The overlay moves and grows under the pointer, so the position is taken in the parent's
    // coordinates, the same ones geometry() uses.
    const QPointF q = mapToParent(event->position());
    const QRectF frame = draggedFrame(
        _dragged, geometry(), _grab, q, event->modifiers() & Qt::ShiftModifier, _proportion);
    setGeometry(frame.toRect());
    postSize(ZiVImageResizingChangeNotification, viewSize());
    parentWidget()->update();
    event->accept();
}

void ImageResizeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (_dragged == None)
        return QWidget::mouseReleaseEvent(event);
    _dragged = None;
    event->accept();
    // A press and release without a drag sends the unchanged size too.
    if (_controller)
        _controller->resizeImageInRangeItemField(viewSize(), _imageRange, _itemPtr, _fieldIdentifier);
    update();
}

void ImageResizeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (_controller)
        _controller->doubleClickImageIn(_imageRange, _itemPtr, _fieldIdentifier);
}

void ImageResizeView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    // Whatever the key, the session ends without a size being sent.
    hide();
    if (_controller)
        _controller->reactivatePreviousEditingText();
}

void ImageResizeView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(tr("Image"));
    menu.addAction(tr("Change Size"), this, [this] { specifyImageSize(); });
    menu.addAction(tr("Copy Image"), this, [this] { copyImage(); });
    // Held while the presenter runs, so that focusOutEvent does not hide the overlay and clear the
    // item the menu's actions work on.
    _menuOpen = true;
    menuPresenter()(&menu, event->globalPos());
    _menuOpen = false;
    event->accept();
}

void ImageResizeView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The overlay's own menu takes the focus for a moment; anything else ends the resizing.
    if (!_menuOpen)
        hide();
}

} // namespace ziv
