// Connection lines: drawn in the gutter left of the item handles, each in its own lane, with a
// stub to each end's row, rounded corners, a dot for a description and the terminals its
// direction asks for. An end whose item is hidden is drawn at its nearest shown ancestor.
#include "views/outlineview/ControllerOutlinerView.h"

#include "controller/ConnectionSupport.h"
#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/Color.h"
#include "toolbox/AdvancedLog.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/ViewsShared.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace ziv {

using namespace connection_keys;

namespace {

// The item itself when it has a row, else its nearest ancestor with one (an attribute item
// through its owner); null when none shows.
ControllerItem* representativeOf(ControllerItem* item)
{
    // A null item falls out here as null.
    if (!item || item->isShown())
        return item;
    OutlineItem* up = item->parentStored() ? item->parentStored() : item->attributeParentStored();
    for (; up; up = up->parentStored())
        if (static_cast<ControllerItem*>(up)->isShown())
            return static_cast<ControllerItem*>(up);
    return nullptr;
}
} // namespace

// The x at which terminals have their tips; lanes and stubs are measured leftwards from it. It is
// the right edge of one representative row's status indicator plus 70 and the front columns, so
// all connections share one column: an indicator ending at 16 with no front columns gives 86.
// Without a cell to measure, the indicator counts as 0.
double ControllerOutlinerView::connectionTerminalColumn() const
{
    double indicator = 0;
    if (_document_controller) {
        // The top item has frames only while it shows as a row; otherwise the first row (a
        // top-level or the hoisted item) stands in for it.
        ControllerItem* top = _document_controller->rootItem();
        const std::vector<ControllerItem*>& displayed = _document_controller->displayedItemsArray();
        if ((!top || !top->isShown()) && !displayed.empty())
            top = displayed.front();
        if (OutlineViewItemCell* cell = cellOf(top)) {
            const QRectF frame = cell->statusIndicatorFrame();
            indicator = frame.x() + frame.width();
        }
    }
    return indicator + 10 + 60 + frontColumnsWidth();
}

// Collects the shapes in painting order without painting them. Of items only the emptiness matters
// here; the rows come from the ends of each connection.
std::vector<ConnectionStroke> ControllerOutlinerView::connectionStrokesInRect(
    const QRectF& dirty, const std::vector<ControllerItem*>& items, const QRectF& visible)
{
    std::vector<ConnectionStroke> strokes;
    ControllerDocument* controller = _document_controller;
    if (!controller || items.empty())
        return strokes;
    const Ref<Array>& connections = controller->connectionDescriptionArray();
    const Ref<Array>& lanes = controller->connectionSerialArray();
    if (connections->isEmpty() || lanes->isEmpty())
        return strokes;
    // Lane i belongs to connection i, and the loop below indexes both arrays with the same i, so
    // the counts must agree. One renumbering is tried; if they still differ, nothing is drawn.
    if (connections->count() != lanes->count()) {
        const QString line
            = QStringLiteral("*** [ControllerOutlinerView] connectionSerialArray needs to be updated!");
        _loggedLines.append(line);
        ADVANCED_LOG("%@", line);
        controller->updateConnectionLineNumber();
        if (connections->count() != lanes->count()) {
            const QString failed
                = QStringLiteral("*** [ControllerOutlinerView] failed to update connectionSerialArray!");
            _loggedLines.append(failed);
            ADVANCED_LOG("%@", failed);
            return strokes;
        }
    }
    const QRectF d = dirty.intersected(visible);
    const double top = d.y();
    const double bottom = d.y() + d.height();
    ControllerItem* cursor = controller->itemAtCursor();
    const double X0 = connectionTerminalColumn();
    // The highlight colour is darkened to a quarter of each channel, so 0.8 becomes 0.2.
    QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
    highlight = QColor::fromRgbF(
        float(highlight.redF() * 0.25), float(highlight.greenF() * 0.25), float(highlight.blueF() * 0.25));

    for (qsizetype i = 0; i < connections->count(); ++i) {
        const Ref<Dictionary> connection = connections->objectAtIndex(i).toDictionary();
        if (!connection)
            continue;
        ControllerItem* source = controller->itemWithPointer(connection->dictionaryForKey(Source));
        ControllerItem* destination = controller->itemWithPointer(connection->dictionaryForKey(Destination));
        if (!source || !destination)
            continue;
        ControllerItem* shownSource = representativeOf(source);
        ControllerItem* shownDestination = representativeOf(destination);
        OutlineViewItemCell* sourceCell = cellOf(shownSource);
        OutlineViewItemCell* destinationCell = cellOf(shownDestination);
        if (!sourceCell || !destinationCell)
            continue;
        // A connection meets its row at half the handle's height below the row's top: a row at y
        // 100 with a handle 16 high gives 108.
        const double yS = sourceCell->itemFrame().y() + sourceCell->handleFrameToSelect().height() / 2;
        const double yD
            = destinationCell->itemFrame().y() + destinationCell->handleFrameToSelect().height() / 2;
        const double yMin = std::min(yS, yD);
        const double yMax = std::max(yS, yD);
        // Tests the whole vertical span, not the ends: a line from 50 to 900 is kept for an area
        // from 300 to 400, since its lane crosses it.
        if (yMin >= bottom || top >= yMax)
            continue;

        const bool highlighted = cursor && (shownSource == cursor || shownDestination == cursor);
        const double alpha = highlighted ? 1.0 : 0.9;
        const QColor lineColor = highlighted ? highlight : colorOf(connection, LineColor, Qt::black);
        const double width = connection->containsKey(LineWidth) ? connection->doubleForKey(LineWidth) : 0.5;
        const std::vector<double> dashes = connectionDashPattern(connection);
        // Each call gives a new stroke with an empty path, so the parts of one connection share a
        // style but not their geometry.
        auto line = [&] { return connectionBezierPathWIthProperties(dashes, width, lineColor, alpha); };

        // Every lane lies 5 points further left than the one before. With X0 at 100, lane 2 gives
        // L 10, stubs starting at xs 80 and the vertical run at xv 75. The stubs end at 95, which
        // leaves the last 5 points to the terminal.
        const double L = lanes->objectAtIndex(i).toDouble() * 5;
        const double xs = X0 - 10 - L;
        const double xv = X0 - 15 - L;
        for (double y : {yS, yD}) {
            ConnectionStroke stub = line();
            stub.path.moveTo(xs, y);
            stub.path.lineTo(X0 - 5, y);
            strokes.push_back(stub);
        }
        // Two corners of radius 5 need 10 points of height; with less, the vertical run between
        // them would turn back on itself.
        if (std::abs(yS - yD) < 10) {
            ConnectionStroke straight = line();
            straight.path.moveTo(xv, yMin);
            straight.path.lineTo(xv, yMax);
            strokes.push_back(straight);
        } else {
            // Quarter circles of radius 5 turn from the stubs into the lane.
            ConnectionStroke upper = line();
            upper.path.moveTo(xv, yMin + 5);
            // Qt counts angles counter-clockwise from three o'clock, so this goes clockwise from
            // the left of the circle, (xv, yMin + 5), to its top, (xs, yMin), where the stub
            // begins. As the arc starts at the current point, arcTo adds no extra line.
            upper.path.arcTo(QRectF(xs - 5, yMin, 10, 10), 180, -90);
            strokes.push_back(upper);
            ConnectionStroke vertical = line();
            vertical.path.moveTo(xv, yMin + 5);
            vertical.path.lineTo(xv, yMax - 5);
            strokes.push_back(vertical);
            ConnectionStroke lower = line();
            lower.path.moveTo(xs, yMax);
            // The mirror of the upper corner: from the bottom of the circle at (xs, yMax)
            // clockwise to its left at (xv, yMax - 5), where the vertical run ends.
            lower.path.arcTo(QRectF(xs - 5, yMax - 10, 10, 10), 270, -90);
            strokes.push_back(lower);
        }
        if (connection->containsKey(Description)) {
            ConnectionStroke dot;
            // The dot sits halfway down, with its right edge on the lane: for X0 100 and L 10 it
            // covers x 70 to 75. The key's presence alone decides, so an empty description gets a
            // dot as well.
            dot.path.addEllipse(QRectF(X0 - L - 20, yMin + (yMax - yMin) / 2 - 2.5, 5, 5));
            dot.filled = true;
            QColor blue(Qt::blue);
            blue.setAlphaF(float(alpha));
            dot.brush = QBrush(blue);
            strokes.push_back(dot);
        }
        const int direction = int(connection->integerForKey(Direction));
        auto terminal = [&](double y, ControllerItem* item, ControllerItem* shown, int bit,
                            const QString& typeKey, const QString& colorKey, const QString& fillKey) {
            // The 10 points of margin keep a terminal whose centre lies just outside the area but
            // whose shape reaches into it.
            if (!(top - 10 <= y && y <= bottom + 10))
                return;
            if (item != shown) {
                ConnectionStroke tick = line();
                tick.path.moveTo(X0 - 5, y);
                tick.path.lineTo(X0 - 5, y + 4);
                strokes.push_back(tick);
            } else if (direction & bit) {
                // A highlighted connection overrides the terminal's own colour; otherwise a
                // missing one falls back to the line's.
                const QColor color = highlighted ? lineColor : colorOf(connection, colorKey, lineColor);
                const double terminalWidth = connection->containsKey(LineWidth) && width > 0.5 ? width : 0.5;
                strokes.push_back(connectionTerminal(int(connection->integerForKey(typeKey)),
                    connection->integerForKey(fillKey) != 0, color, alpha, terminalWidth, QPointF(X0, y), 1));
            } else {
                // With no terminal here, the line itself bridges the 5 points between the stub and
                // X0.
                ConnectionStroke end = line();
                end.path.moveTo(X0, y);
                end.path.lineTo(X0 - 5, y);
                strokes.push_back(end);
            }
        };
        // The bits match those of the style picture: 2 for the source, 1 for the destination.
        terminal(yS, source, shownSource, 2, SourceTerminalType, SourceTerminalColor, SourceTerminalFill);
        terminal(yD, destination, shownDestination, 1, DestinationTerminalType, DestinationTerminalColor,
            DestinationTerminalFill);
    }
    return strokes;
}

void ControllerOutlinerView::drawConnectionInRect(
    QPainter& painter, const QRectF& rect, const std::vector<ControllerItem*>& items, const QRectF& visible)
{
    if (!documentAttributes()->boolForKey(QStringLiteral("window.show_connection")))
        return;
    const std::vector<ConnectionStroke> strokes = connectionStrokesInRect(rect, items, visible);
    if (strokes.empty())
        return;
    // Keeps the antialiasing set here from reaching whatever is painted next with the same
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const ConnectionStroke& stroke : strokes)
        drawConnectionStroke(painter, stroke);
    painter.restore();
}

} // namespace ziv
