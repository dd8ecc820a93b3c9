/*
 * Builds connection lines as separate shapes and paints them. The builders paint nothing: each
 * returns a ConnectionStroke that holds a path with its pen or brush, and a line style comes back
 * with an empty path for the caller to fill. drawConnectionStroke then either fills or strokes
 * that path, never both. The picture routine joins the pieces: it reads a style dictionary,
 * shortens the line to leave room for the ends, and paints the line before the terminals.
 */
#include "views/outlineview/ConnectionLines.h"

#include "controller/ConnectionSupport.h"
#include "platform/text/Color.h"
#include "platform/values/Array.h"
#include "views/ViewsShared.h"

#include <QPainter>

#include <algorithm>

namespace ziv {

using namespace connection_keys;

namespace {
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

ConnectionStroke connectionBezierPathWIthProperties(
    const std::vector<double>& dashes, double width, const QColor& color, double alpha)
{
    ConnectionStroke stroke;
    // The floor also keeps the division of the dash lengths below away from zero.
    const double w = width > 0.5 ? width : 0.5;
    stroke.pen = QPen(withAlpha(color, alpha), w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (!dashes.empty()) {
        // Qt measures dashes in pen widths and wants them in pairs; an odd pattern repeats.
        QList<qreal> pattern;
        // An odd pattern is appended twice to make pairs: 4, 2, 1 at width 2 becomes 2, 1, 0.5, 2,
        // 1, 0.5. An even one goes in once.
        for (int round = 0; round < (dashes.size() % 2 ? 2 : 1); ++round)
            for (double length : dashes)
                pattern.append(length / w);
        stroke.pen.setDashPattern(pattern);
        stroke.pen.setDashOffset(0);
    }
    return stroke;
}

ConnectionStroke connectionTerminal(int type, bool filled, const QColor& color, double alpha, double width,
    QPointF tip, int pointing, double size)
{
    ConnectionStroke stroke;
    // The body lies behind the tip: a tip at x 10 pointing right with size 5 covers x 5 to 10,
    // pointing left it covers 10 to 15.
    const double back = pointing >= 0 ? -size : size;
    const QRectF box(std::min(tip.x(), tip.x() + back), tip.y() - size / 2, size, size);
    if (type == 1) {
        stroke.path.addEllipse(box);
    } else if (type == 2) {
        stroke.path.addRect(box);
    } else {
        stroke.path.moveTo(tip);
        stroke.path.lineTo(tip.x() + back, tip.y() - size / 2);
        stroke.path.lineTo(tip.x() + back, tip.y() + size / 2);
        stroke.path.closeSubpath();
    }
    const QColor c = withAlpha(color, alpha);
    stroke.filled = filled;
    if (filled) {
        stroke.brush = QBrush(c);
        stroke.pen = Qt::NoPen;
    } else {
        stroke.pen = QPen(c, width > 0.5 ? width : 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    }
    return stroke;
}

std::vector<double> connectionDashPattern(const Ref<Dictionary>& connection)
{
    std::vector<double> dashes;
    // A damaged document may hold a longer or odd pattern: only positive lengths, six at most.
    if (Ref<Array> pattern = connection ? connection->arrayForKey(LinePattern) : nullptr)
        for (const Value& value : *pattern) {
            if (dashes.size() == 6)
                break;
            const double length = value.toDouble();
            // Ends the pattern at the first bad length instead of skipping it, so 4, 2, 0, 3 gives
            // 4, 2. Written as a negation so that NaN stops it too.
            if (!(length > 0))
                break;
            dashes.push_back(length);
        }
    return dashes;
}

void drawConnectionStroke(QPainter& painter, const ConnectionStroke& stroke)
{
    if (stroke.filled)
        painter.fillPath(stroke.path, stroke.brush);
    else
        painter.strokePath(stroke.path, stroke.pen);
}

QImage imageForConnectionLine(const Ref<Dictionary>& style, int width, int height, bool reversed)
{
    // At least one pixel each way, because a QImage of zero size is null and cannot be painted on.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double w = image.width();
    const double h = image.height();
    const QColor line = colorOf(style, LineColor, Qt::black);
    const double lineWidth = style ? style->doubleForKey(LineWidth) : 0;
    // Bit 1 asks for a terminal at the destination, bit 2 at the source, 3 for both. Without a
    // style it is 0, so drawEnd returns before it touches the null style.
    const int direction = style ? int(style->integerForKey(Direction)) : 0;
    // The left end shows the source unless reversed; each terminal fills an h x h square at its
    // end and points away from the line.
    struct End {
        bool asked;
        const QString& type;
        const QString& color;
        const QString& fill;
    };
    const End source {(direction & 2) != 0, SourceTerminalType, SourceTerminalColor, SourceTerminalFill};
    const End destination {
        (direction & 1) != 0, DestinationTerminalType, DestinationTerminalColor, DestinationTerminalFill};
    const End& leftEnd = reversed ? destination : source;
    const End& rightEnd = reversed ? source : destination;

    // Solid unless the mode asks for dashes: a solid style may still carry an old pattern.
    const bool dashed = style && style->integerForKey(LineMode) != 0;
    ConnectionStroke stroke = connectionBezierPathWIthProperties(
        dashed ? connectionDashPattern(style) : std::vector<double> {}, lineWidth, line, 1.0);
    // The line stops where a terminal's square begins: in a 60 x 10 picture with both ends it runs
    // from x 50 to x 10. It is drawn from the right, so a dash pattern starts there.
    stroke.path.moveTo(w - (rightEnd.asked ? h : 0), h / 2);
    stroke.path.lineTo(leftEnd.asked ? h : 0, h / 2);
    drawConnectionStroke(painter, stroke);

    auto drawEnd = [&](const End& end, double tipX, int pointing) {
        if (!end.asked)
            return;
        const bool filled = style->integerForKey(end.fill) != 0;
        // An outline is kept inside the square, so that the picture's edge does not cut it.
        const double inset = filled ? 0.0 : std::max(lineWidth, 0.5) / 2;
        // Tip and size shrink together: with height 10 and line width 2 an outlined square at the
        // right has its tip at w - 1 and size 8, and its stroke reaches exactly to the edges.
        drawConnectionStroke(painter,
            connectionTerminal(int(style->integerForKey(end.type)), filled, colorOf(style, end.color, line), 1.0,
                lineWidth, QPointF(tipX - pointing * inset, h / 2), pointing, h - 2 * inset));
    };
    drawEnd(leftEnd, 0, -1);
    drawEnd(rightEnd, w, 1);
    return image;
}

} // namespace ziv
