// A floating window above the document windows without a frame, which draws an edge of its own
// to stand out from a window behind it: the body of the pop-up pickers and menus.
#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

namespace ziv {

class EdgedPopUpWindow : public QWidget {
public:
    explicit EdgedPopUpWindow(QColor edge)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , _edge(edge)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(_edge);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor _edge;
};

} // namespace ziv
