// A horizontal text ruler: ticks in the unit the preferences name and, while a text view is its
// client, the tab stops and the indents of the paragraph at that view's cursor. A click on the
// ruler sets a left tab stop there, a stop or an indent marker is dragged along to move it, and a
// stop dragged off the ruler is removed. Each gesture is one block-format change of the client's
// selected paragraphs, so the client's own undo takes it back and its change signal stores it.
#pragma once

#include <QPointer>
#include <QTextOption>
#include <QWidget>

#include <functional>

class QTextEdit;

namespace ziv {

class TextRulerView : public QWidget {
public:
    explicit TextRulerView(QWidget* parent = nullptr);
    ~TextRulerView() override;

    // "global.measurementUnits": 1 centimetres, 2 points, 3 picas, any other inches.
    void setUnitCode(int code);
    int unitCode() const { return _unitCode; }
    // Points from the left edge to the ruler's zero (may be negative); not used while the zero
    // follows the client's text.
    void setOriginOffset(double points);
    double originOffset() const { return _origin; }
    // Pixels of the ruler per point of the unit.
    void setScale(double scale);
    double scale() const { return _scale; }

    // The points of one labelled step of the unit, and how many ticks divide it.
    static double pointsPerUnit(int code);
    static int divisionsOfUnit(int code);
    static QString unitName(int code);

    // The text view whose paragraph settings the ruler shows and edits; null for ticks alone.
    // `zoom` answers the scale the client draws its text at (1.0 when not given).
    void setClient(QTextEdit* client, std::function<double()> zoom = {});
    QTextEdit* client() const { return _client; }
    // Whether the ticks count from the left edge of the client's text rather than from the
    // origin offset.
    void setZeroAtClientText(bool on);

    // The ruler's x of a horizontal place in the client's text layout (tab stops and indents
    // are such places), and back.
    double xForTextPosition(double position) const;
    double textPositionForX(double x) const;
    // The ruler's x of a tab stop's position, which the layout may scale (see tabScale).
    double xForTabPosition(double position) const;
    double tabScale() const;
    // The settings shown: those of the paragraph at the client's cursor.
    QList<QTextOption::Tab> shownTabs() const;
    double shownHeadIndent() const;
    double shownFirstLineIndent() const;

    QSize sizeHint() const override;

    // The height of the strip of markers along the bottom edge.
    static constexpr int MarkerStripHeight = 10;
    // How far from the ruler a stop must be let go to be removed.
    static constexpr int RemoveDistance = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { None, NewTab, Tab, HeadIndent, FirstLineIndent };

    void paintTicks(QPainter& painter, double zero);
    void paintMarkers(QPainter& painter);
    double zeroX() const;
    double clientZoom() const;
    bool isClientShown() const;
    // The marker under a point: an indent, else the index of a tab stop (-1: none).
    Drag hitMarker(const QPointF& point, int* tabIndex) const;
    bool isOffRuler(const QPointF& point) const;
    double draggedPosition(double x) const;
    void followPointer(const QPointF& point);
    void applyDrag();
    void clientChanged();

    int _unitCode = 0;
    double _origin = 0;
    double _scale = 1.0;
    bool _zeroAtClient = false;
    QPointer<QTextEdit> _client;
    // The objects the filter watches, compared as objects and never read: the client and its
    // viewport send events from their destructors, when the client is a text view no more.
    QPointer<QObject> _watchedClient;
    QPointer<QObject> _watchedViewport;
    std::function<double()> _zoom;
    QList<QMetaObject::Connection> _connections;

    Drag _drag = Drag::None;
    int _dragTab = -1;
    double _pressX = 0;
    double _startPosition = 0;
    double _dragPosition = 0;
    bool _dragOff = false;
    bool _dragMoved = false;
};

} // namespace ziv
