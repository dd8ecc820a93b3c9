// The canvas of the stylesheet editor's rule chart: a white ground with a grid every 40 points;
// the editor draws the chart and answers its clicks and its context menu.
#pragma once

#include <QRectF>
#include <QWidget>

#include <vector>

class QMenu;
class QMouseEvent;
class QPainter;

namespace ziv {

// What the chart's owner (the stylesheet editor) does for it.
class RuleChartTarget {
public:
    virtual ~RuleChartTarget() = default;
    virtual void drawRuleChart(QPainter& painter, const QRectF& rect) = 0;
    virtual void clickOnChartView(QMouseEvent* event) = 0;
    // The context menu for the event; null for none.
    virtual QMenu* menuForChartView(QMouseEvent* event) = 0;
};

class StyleSheetRuleBrowserView : public QWidget {
public:
    explicit StyleSheetRuleBrowserView(QWidget* parent = nullptr);

    // Not kept alive.
    void setTarget(RuleChartTarget* target) { _target = target; }
    RuleChartTarget* target() const { return _target; }
    bool isFlipped() const { return true; }

    // Draws the area: ground, grid, then the target's chart.
    void drawRect(QPainter& painter, const QRectF& rect);
    // The x of the grid lines drawn for an area.
    static std::vector<double> gridLinesForRect(const QRectF& rect);
    static constexpr double GridSpacing = 40.0;
    // The context menu of a click: the target's, or none without a target.
    QMenu* menuForEvent(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    RuleChartTarget* _target = nullptr;
};

} // namespace ziv
