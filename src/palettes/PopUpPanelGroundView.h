// The content view of a pop-up menu or picker: the panel's own ground in its colour with an edge
// of its own, so that it stands out from a window behind it. The window around it is see-through,
// so what the ground leaves out (the corners of a rounded panel) shows what lies beneath.
#pragma once

#include <QColor>
#include <QWidget>

namespace ziv {

class PopUpPanelGroundView : public QWidget {
public:
    // A corner radius of 0 gives a plain rectangle.
    PopUpPanelGroundView(QColor ground, QColor edge, double cornerRadius);

    QColor groundColor() const { return _ground; }
    QColor edgeColor() const { return _edge; }
    double cornerRadius() const { return _cornerRadius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _ground;
    QColor _edge;
    double _cornerRadius;
};

} // namespace ziv
