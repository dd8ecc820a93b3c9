// The editor of a border dictionary: the lines around (and across) an item's box. The four sides
// and the two diagonals are drawn over a checkerboard; clicking hit zones picks the edges to edit
// and the edge under the pointer is highlighted. Controls set up beside the view edit the line
// style of the picked edges (shown or hidden, kind, colour, thickness, dash pattern, preset and
// saved line styles); with no edge picked they change one attribute of the borders of the fields
// selected in the document instead, through the configurator that owns the view.
//
// Border dictionary: edge ("top", "bottom", "left", "right", "left diagonal", "right diagonal")
// to a line style: {} (border removed), {"style": "none"} (hidden) or {"style", "thickness",
// "color", "dash pattern"}.
#pragma once

#include "palettes/ColorMenuPalette.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QWidget>
#include <QImage>

#include <array>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ziv {

class BorderConfigurator;
class ColorMenuButton;
class ColorWell;

// The twelve preset line styles, black, as new mutable dictionaries; menu tags 1 to 12 in order.
Ref<Array> defaultLineStyles();
// A 60 x 12 picture of the line style drawn as a horizontal line through the middle.
QImage lineStyleImage(const Ref<Dictionary>& lineStyle);

class BorderConfiguratorView : public QWidget, public ColorMenuClient {
public:
    // Edges in the order the editing primitives walk them.
    static const QStringList& orderedEdges();
    // The fixed items of the line-style pop-up: its title, the 12 presets, a separator and "No
    // Line"; saved line styles follow.
    static constexpr int FixedStyleItems = 15;

    // The controls are made as children of controlsParent, for the owner to lay out.
    BorderConfiguratorView(QWidget* controlsParent, QWidget* parent = nullptr);
    ~BorderConfiguratorView() override;

    void setController(BorderConfigurator* controller) { _controller = controller; }

    // Null when empty.
    const Ref<Dictionary>& borderDictionary() const { return _borderStyleDictionary; }
    // Null or empty clears it; otherwise a deep mutable copy is kept. The selection is kept.
    void setBorderDictionary(const Ref<Dictionary>& dictionary);

    bool isBorderSelected() const;
    int numberOfSelectedBorders() const;
    QStringList selectedBorders() const;
    bool canRemoveBorder() const;
    bool isEdgeSelected(const QString& edge) const;
    bool isMouseOnEdge(const QString& edge) const;

    // The line style the controls describe; null when they describe none.
    Ref<Dictionary> lineStyle() const;
    bool setBorderStyle(const Ref<Dictionary>& style);
    bool setLineAttribute(const Value& value, const QString& key);

    // The controls' actions.
    void setShowLine();
    void setLineMode();
    void setLineColor();
    void setLineThickness(QWidget* sender);
    void setDashPattern();
    void changeColorWithPalette();
    void selectLineStyle(int tag);
    void pasteLineStylesFromLibrary(int index);
    void removeSelectedBorders();
    void changeColorWithMenu(const Ref<Color>& color, QWidget* view) override;
    void endChangeColorWithView(QWidget* view) override;
    void resetPanel();
    void updatePanel();

    // A click or the pointer at the point (view coordinates).
    void mouseDown(QPointF point, Qt::KeyboardModifiers modifiers);
    void mouseMoved(QPointF point);

    // The controls.
    QComboBox* PUB_mode = nullptr;
    QComboBox* PUB_line_mode = nullptr;
    QDoubleSpinBox* STPR_line_thickness = nullptr;
    QComboBox* CMBB_line_thickness = nullptr;
    ColorWell* CW_line_color = nullptr;
    QToolButton* BTN_color_menu = nullptr;
    std::array<QLineEdit*, 6> MTRX_dash_pattern {};
    QPushButton* BTN_line_library = nullptr;
    QComboBox* PUB_style = nullptr;
    QPushButton* BTN_remove = nullptr;
    QPushButton* BTN_library = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum Edge { Top, Bottom, Left, Right, LeftDiagonal, RightDiagonal, EdgeCount };
    // The edges of the zone under the point; empty in the gaps.
    std::vector<Edge> edgesAtPoint(QPointF point, bool* isCentre, bool* isCorner) const;
    static QString edgeName(Edge edge);
    Ref<Dictionary> lineStyleOfEdge(const QString& edge) const;
    Ref<Array> dashPatternFromCells() const;
    void setDashCells(const Ref<Array>& pattern);
    void enableLineControls(bool enabled);
    void buildControls(QWidget* parent);

    Ref<Dictionary> _borderStyleDictionary;
    std::array<bool, EdgeCount> _selected {};
    std::array<bool, EdgeCount> _mouseOn {};
    BorderConfigurator* _controller = nullptr;
};

} // namespace ziv
