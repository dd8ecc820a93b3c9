// A horizontal ruler over a sample line on which tab stops are set: a click on the ruler adds a
// left tab there, a tab is dragged along to move it and off the ruler to remove it.
#pragma once

#include "platform/values/Array.h"

#include <QWidget>

#include <functional>

namespace ziv {

class TabStopRuler : public QWidget {
public:
    explicit TabStopRuler(QWidget* parent = nullptr);

    // The tabs shown (TextTab objects, sorted by location; one point is one pixel).
    void setTabStops(const Ref<Array>& tabs);
    Ref<Array> tabStops() const { return _tabs; }
    // Told after each change the user makes.
    void setAction(std::function<void()> action) { _action = std::move(action); }

    // What a click at x, a drag from one x to another, and a drag off the ruler do.
    void addTabAt(double x);
    void moveTab(int index, double x);
    void removeTab(int index);
    // The tab whose marker is under x; -1 for none.
    int tabAt(double x) const;

    QSize sizeHint() const override { return QSize(400, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void changed();
    void sortTabs();

    Ref<Array> _tabs;
    int _dragged = -1;
    std::function<void()> _action;
};

} // namespace ziv
