// The window's overlay laid over a picture in an item's text: a translucent box with eight
// handles whose drag gives the picture a new display size, a menu to type the size or copy the
// picture, and a double click to save the attached file. It only proposes sizes; the editing
// controller makes the change, with undo. Its size is announced on the notification bus while
// it is shown and dragged, for the selection information box.
#pragma once

#include "controller/ImageResizeOverlay.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Value.h"

#include <QSizeF>
#include <QWidget>

#include <functional>

namespace ziv {

class ControllerDocument;

class ImageResizeView : public QWidget, public ImageResizeOverlay {
public:
    explicit ImageResizeView(QWidget* parent = nullptr);
    // The controller it hands sizes to and the object its notifications carry (the document).
    void setDocument(ControllerDocument* controller, const Value& notificationObject);
    // Between the coordinates the controller places it in and those of the widget it lies in:
    // the widget point of a view point, and the zoom.
    void setViewMapping(std::function<QPointF(QPointF)> viewToWidget, double scale);

    // The eight handles, in the order a press tests them.
    enum Handle { BottomLeft, BottomRight, TopLeft, TopRight, BottomMiddle, TopMiddle, LeftMiddle, RightMiddle, None };
    static constexpr double HandleSide = 8;
    static constexpr double SmallestSide = 8;

    // ImageResizeOverlay
    void activateIn(const QRectF& rect, Range range, const Ref<Dictionary>& item, const QString& field) override;
    void hide() override;
    bool isActivated() const override { return _isActivated; }
    void copyImage() override;
    Range imageRange() const { return _imageRange; }
    const Ref<Dictionary>& itemPointer() const { return _itemPtr; }
    QString fieldIdentifier() const { return _fieldIdentifier; }
    // The size panel over the picture's size; the size chosen there is sent to the controller.
    void specifyImageSize();

    // The handle under a point of the overlay's own coordinates (None: no handle).
    Handle handleAt(const QPointF& point) const;
    // The frame a drag of the handle to the pointer gives (all in the parent's coordinates), the
    // grab offset as the press left it, the proportion kept when keepProportion is set.
    static QRectF draggedFrame(Handle handle, const QRectF& frame, const QPointF& grab, const QPointF& pointer,
        bool keepProportion, double proportion);

    // Shows the overlay's menu; tests replace it.
    static std::function<void(class QMenu*, const QPoint& globalPosition)>& menuPresenter();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRectF handleRect(Handle handle, double width, double height) const;
    // The widget's size in view units (points).
    QSizeF viewSize() const;
    void postSize(const QString& name, QSizeF size) const;

    ControllerDocument* _controller = nullptr; // not owned
    Value _notificationObject;
    std::function<QPointF(QPointF)> _viewToWidget;
    double _scale = 1;
    Ref<Dictionary> _itemPtr;
    QString _fieldIdentifier;
    bool _isActivated = false;
    Range _imageRange {0, 0};
    Handle _dragged = None;
    QPointF _grab;
    QRectF _startFrame;
    double _proportion = 1;
    bool _menuOpen = false;
};

// The picture at the character of the text (its original file when it keeps one) onto the
// clipboard; an empty clipboard when there is none.
void copyPictureAt(const Ref<AttributedString>& text, qsizetype index);

} // namespace ziv
