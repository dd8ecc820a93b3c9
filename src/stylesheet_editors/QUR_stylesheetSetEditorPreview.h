// The canvas of the stylesheet set editor's preview: a grey ground on which its owner draws the
// preview items. Items drawn here show no handles or status indicators and are never selected by
// dragging.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace ziv {

class PreviewTarget {
public:
    virtual ~PreviewTarget() = default;
    virtual void drawPreview(QPainter& painter, const QRectF& rect) = 0;
};

class QUR_stylesheetSetEditorPreview : public QWidget {
public:
    explicit QUR_stylesheetSetEditorPreview(QWidget* parent = nullptr);

    // Not kept alive.
    void setTarget(PreviewTarget* target) { _target = target; }
    PreviewTarget* target() const { return _target; }

    bool isFlipped() const { return true; }
    bool isSelectingByDragging() const { return false; }
    bool shouldDrawHandlesAndStatusIndicators() const { return false; }
    QPointF onMousePoint() const { return QPointF(0, 0); }

    void drawRect(QPainter& painter, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PreviewTarget* _target = nullptr;
};

} // namespace ziv
