// The ruler above the editor panes: ticks in the unit the preferences name, counted from an
// origin the window sets and scaled with the editor's zoom.
#pragma once

#include <QWidget>

namespace ziv {

class RulerView : public QWidget {
public:
    explicit RulerView(QWidget* parent = nullptr);

    // "global.measurementUnits": 1 centimetres, 2 points, 3 picas, any other inches.
    void setUnitCode(int code);
    int unitCode() const { return _unitCode; }
    // Points from the left edge to the ruler's zero (may be negative).
    void setOriginOffset(double points);
    double originOffset() const { return _origin; }
    void setScale(double scale);
    double scale() const { return _scale; }

    // The points of one labelled step of the unit, and how many ticks divide it.
    static double pointsPerUnit(int code);
    static int divisionsOfUnit(int code);
    static QString unitName(int code);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _unitCode = 0;
    double _origin = 0;
    double _scale = 1.0;
};

} // namespace ziv
