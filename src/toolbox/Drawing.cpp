#include "toolbox/Drawing.h"

#include "platform/values/Array.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ziv {

namespace {

const QString styleKey = QStringLiteral("style");
const QString thicknessKey = QStringLiteral("thickness");
const QString colorKey = QStringLiteral("color");
const QString dashPatternKey = QStringLiteral("dash pattern");
const QString doubleStyle = QStringLiteral("double");
const QString solidStyle = QStringLiteral("solid");
const QString noneStyle = QStringLiteral("none");
// The drawing keeps room for this many dash and gap lengths; the rest are ignored.
constexpr qsizetype maximumDashCount = 8;

QBrush brushForColor(const Ref<Color>& color, const QColor& fallback = Qt::black)
{
    if (!color)
        return fallback;
    if (color->colorSpace() == Color::Space::Pattern)
        return QBrush(color->patternImage());
    return color->toQColor();
}

double sideThickness(const Ref<Dictionary>& side)
{
    if (!side || !side->containsKey(thicknessKey))
        return 1.0;
    return side->doubleForKey(thicknessKey);
}

bool isDoubleSide(const Ref<Dictionary>& side)
{
    return side && side->objectForKey(styleKey).isString() && side->stringForKey(styleKey) == doubleStyle;
}

// Qt measures dashes in line widths and wants pairs; the stored lengths are points.
QList<qreal> qtDashPattern(const Ref<Array>& lengths, double lineWidth)
{
    QList<qreal> pattern;
    if (!lengths)
        return pattern;
    double total = 0;
    for (qsizetype i = 0; i < std::min(lengths->count(), maximumDashCount); ++i) {
        const double length = std::max(0.0, lengths->objectAtIndex(i).toDouble());
        total += length;
        pattern.append(length / (lineWidth > 0 ? lineWidth : 1.0));
    }
    if (total <= 0)
        return {};
    // An odd count repeats, so that dashes and gaps alternate over two rounds.
    if (pattern.size() % 2 == 1)
        pattern += pattern;
    return pattern;
}

QPen penForSide(const Ref<Dictionary>& side)
{
    const double width = sideThickness(side);
    QPen pen(brushForColor(side->objectForKey(colorKey).as<Color>()), width, Qt::SolidLine, Qt::FlatCap,
        Qt::MiterJoin);
    // Switching a dotted border to solid keeps its dash pattern in the stored style, so that
    // switching back restores it; a solid side is continuous whatever pattern it still holds.
    const bool solid = side->objectForKey(styleKey).isString() && side->stringForKey(styleKey) == solidStyle;
    const QList<qreal> dashes = solid ? QList<qreal>() : qtDashPattern(side->arrayForKey(dashPatternKey), width);
    if (!dashes.isEmpty()) {
        pen.setDashPattern(dashes);
        pen.setDashOffset(0);
    }
    return pen;
}

void addLine(QPainterPath& path, double x1, double y1, double x2, double y2)
{
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
}

} // namespace

void drawLinesAroundRect(QPainter& painter, const QRectF& rect, const Ref<Dictionary>& borders, bool smooth)
{
    if (!borders)
        return;
    const double minX = rect.left(), minY = rect.top(), maxX = rect.right(), maxY = rect.bottom();

    // Inner and outer line positions of each edge: one thickness inside and outside the edge for
    // a double side, both on the edge otherwise.
    auto positions = [&borders](const QString& key, double edge, double inward, double& in, double& out) {
        const Ref<Dictionary> side = borders->dictionaryForKey(key);
        const double t = sideThickness(side);
        in = out = edge;
        if (isDoubleSide(side)) {
            in = edge + inward * t;
            out = edge - inward * t;
        }
    };
    double lin, lout, rin, rout, tin, tout, bin, bout;
    positions(BorderLeftKey, minX, +1, lin, lout);
    positions(BorderRightKey, maxX, -1, rin, rout);
    positions(BorderTopKey, minY, +1, tin, tout);
    positions(BorderBottomKey, maxY, -1, bin, bout);

    painter.save();
    for (const auto& entry : *borders) {
        const QString& key = entry.key;
        const Ref<Dictionary> side = entry.value.toDictionary();
        if (!side || side->isEmpty())
            continue;
        if (side->objectForKey(styleKey).isString() && side->stringForKey(styleKey) == noneStyle)
            continue;
        const bool isDouble = isDoubleSide(side);
        const double t = sideThickness(side);
        const double d = 2.0 * t / std::sqrt(2.0);
        QPainterPath path;
        bool isEdge = true;
        if (key == BorderTopKey) {
            if (isDouble) {
                addLine(path, lout, tout, rout, tout);
                addLine(path, lin, tin, rin, tin);
            } else {
                addLine(path, lout, minY, rout, minY);
            }
        } else if (key == BorderBottomKey) {
            if (isDouble) {
                addLine(path, lout, bout, rout, bout);
                addLine(path, lin, bin, rin, bin);
            } else {
                addLine(path, lout, maxY, rout, maxY);
            }
        } else if (key == BorderLeftKey) {
            if (isDouble) {
                addLine(path, lout, tout, lout, bout);
                addLine(path, lin, tin, lin, bin);
            } else {
                addLine(path, minX, tout, minX, bout);
            }
        } else if (key == BorderRightKey) {
            if (isDouble) {
                addLine(path, rout, tout, rout, bout);
                addLine(path, rin, tin, rin, bin);
            } else {
                addLine(path, maxX, tout, maxX, bout);
            }
        } else if (key == BorderLeftDiagonalKey) {
            isEdge = false;
            if (isDouble) {
                addLine(path, rin - d, tin, lin, bin - d);
                addLine(path, rin, tin + d, lin + d, bin);
            } else {
                addLine(path, rin, tin, lin, bin);
            }
        } else if (key == BorderRightDiagonalKey) {
            isEdge = false;
            if (isDouble) {
                addLine(path, lin + d, tin, rin, bin - d);
                addLine(path, lin, tin + d, rin - d, bin);
            } else {
                addLine(path, lin, tin, rin, bin);
            }
        } else {
            continue;
        }
        const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
        if (isEdge && !smooth)
            painter.setRenderHint(QPainter::Antialiasing, false);
        painter.strokePath(path, penForSide(side));
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
    }
    painter.restore();
}

void drawBackgroundImageForLinesAroundRect(
    QPainter& painter, const QRectF& rect, const Ref<Dictionary>& borders, bool showEmpty)
{
    if (!borders || borders->isEmpty())
        return;
    const Ref<Dictionary> noneGuide = Dictionary::create({
        {styleKey, doubleStyle},
        {thicknessKey, 1.0},
        {colorKey, Value(Color::colorWithCalibratedRed(0, 0, 1, 1))},
        {dashPatternKey, Value(Array::create({1.0}))},
    });
    const Ref<Dictionary> emptyGuide = Dictionary::create({
        {styleKey, solidStyle},
        {thicknessKey, 1.0},
        {colorKey, Value(Color::blackColor())},
    });
    const Ref<Dictionary> guides = Dictionary::create();
    bool drewEmpty = false;
    for (const auto& entry : *borders) {
        const Ref<Dictionary> side = entry.value.toDictionary();
        if (!side)
            continue;
        if (side->isEmpty()) {
            if (showEmpty) {
                guides->setObject(Value(emptyGuide), entry.key);
                drewEmpty = true;
            }
        } else if (side->objectForKey(styleKey).isString() && side->stringForKey(styleKey) == noneStyle) {
            guides->setObject(Value(noneGuide), entry.key);
        }
    }
    drawLinesAroundRect(painter, rect, guides, false);
    if (!drewEmpty)
        return;

    // A prohibition sign: the oval with two circular segments cut out of it under the winding
    // rule (the oval runs one way, the arcs the other), leaving a ring and a bar.
    const QPointF centre = rect.center();
    const double radius = (rect.width() + rect.height()) * 0.25 * 0.75;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath sign;
    sign.setFillRule(Qt::WindingFill);
    sign.addEllipse(rect);
    // In flipped coordinates an angle a lies at Qt's angle -a; decreasing a is increasing -a.
    for (const auto& [start, end] : {std::pair {55.0, 215.0}, std::pair {235.0, 35.0}}) {
        double sweep = std::fmod(start - end, 360.0);
        if (sweep < 0)
            sweep += 360.0;
        sign.arcMoveTo(circle, -start);
        sign.arcTo(circle, -start, sweep);
        sign.closeSubpath();
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(sign, QColor::fromRgbF(0.8f, 0, 0, 0.5f));
    painter.restore();
}

void drawCheckbox(QPainter& painter, double x, double y, double size, int state)
{
    const double s = size;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, s / 64.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawRect(QRectF(x + 0.2 * s, y + 0.2 * s, 0.6 * s, 0.6 * s));
    painter.restore();

    if (state != 1 && state != -1)
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, s / 12.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    QPainterPath mark;
    if (state == 1) {
        QPointF p(x + 0.35 * s, y + 0.4 * s);
        mark.moveTo(p);
        p += QPointF(0.15 * s, 0.25 * s);
        mark.lineTo(p);
        p += QPointF(0.4 * s, -0.6 * s);
        mark.lineTo(p);
    } else {
        mark.moveTo(x + 0.3 * s, y + 0.5 * s);
        mark.lineTo(x + 0.7 * s, y + 0.5 * s);
    }
    painter.drawPath(mark);
    painter.restore();
}

void drawCheckerInRect(
    QPainter& painter, const QRectF& rect, double size, const Ref<Color>& first, const Ref<Color>& second)
{
    painter.fillRect(rect, brushForColor(first));
    // A square size of zero or less would never leave the loops.
    if (!(size > 0))
        return;
    const QBrush squares = brushForColor(second);
    for (double y = rect.top(); y < rect.bottom(); y += size) {
        const double parity = std::abs(std::fmod(std::trunc(y / size), 2.0));
        for (double x = rect.left(); x < rect.right(); x += 2 * size)
            painter.fillRect(QRectF(x + parity * size, y, size, size), squares);
    }
}

void drawTileForColorInRect(QPainter& painter, const Ref<Color>& color, const QRectF& rect, bool flipped)
{
    // The upper-left half is black; "upper" is the smaller y only in flipped coordinates.
    const double upper = flipped ? rect.top() : rect.bottom();
    const double lower = flipped ? rect.bottom() : rect.top();
    painter.save();
    painter.fillRect(rect, Qt::white);
    QPainterPath blackHalf;
    blackHalf.moveTo(rect.left(), upper);
    blackHalf.lineTo(rect.right(), upper);
    blackHalf.lineTo(rect.left(), lower);
    blackHalf.closeSubpath();
    painter.fillPath(blackHalf, Qt::black);
    if (color)
        painter.fillRect(rect, brushForColor(color));
    painter.restore();
}

namespace {

// The rectangle of the glyph of the character at position, in document coordinates; empty
// when the layout does not hold it.
QRectF glyphRect(const QTextDocument& document, int position)
{
    const QTextBlock block = document.findBlock(position);
    if (!block.isValid() || !block.layout())
        return {};
    const QTextLayout* layout = block.layout();
    const int inBlock = position - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
    const double x1 = line.cursorToX(inBlock);
    // The paragraph end has no glyph of its own; it sits at the end of its line.
    const double x2 = inBlock + 1 < block.length() ? line.cursorToX(inBlock + 1) : x1;
    return QRectF(blockRect.left() + layout->position().x() + std::min(x1, x2), blockRect.top() + line.y(),
        std::abs(x2 - x1), line.height());
}

void fillTriangle(QPainter& painter, QPointF p, QPointF a, QPointF b, QPointF c, const QBrush& brush)
{
    QPainterPath path;
    path.moveTo(p);
    path.lineTo(p += a);
    path.lineTo(p += b);
    path.lineTo(p += c);
    path.closeSubpath();
    painter.fillPath(path, brush);
}

} // namespace

void drawSpecialCharactersInString(QPainter& painter, const AttributedString& text, Range range,
    QPointF offset, const QTextDocument& layout, const Ref<Color>& color)
{
    const qsizetype length = text.length();
    if (range.location < 0 || range.location >= length || range.length <= 0)
        return;
    const qsizetype end = std::min(length, range.location + std::min(range.length, length));
    const QBrush brush = brushForColor(color);
    const QString& string = text.string();

    painter.save();
    painter.setPen(QPen(brush, 1.0));
    for (qsizetype i = range.location; i < end; ++i) {
        const char16_t c = string.at(i).unicode();
        const bool isLineEnd = c == u'\n' || c == u'\u2028';
        if (!(c == u' ' || c == u'\u00A0' || c == u'\u3000' || c == u'\t' || c == u'\r' || isLineEnd))
            continue;
        const QRectF laidOut = glyphRect(layout, int(i));
        if (laidOut.isNull())
            continue;
        const QRectF glyph = laidOut.translated(offset);
        const double x = glyph.x(), y = glyph.y(), w = glyph.width(), h = glyph.height();
        if (c == u' ' || c == u'\u00A0' || c == u'\u3000') {
            const double dot = std::min(0.8 * w, 3.0);
            QPainterPath oval;
            oval.addEllipse(QRectF(x + 0.1 * w, y + h / 2 - 0.4 * w, dot, dot));
            painter.fillPath(oval, brush);
            if (c == u'\u3000')
                painter.drawLine(
                    QPointF(x + 0.1 * w, y + h / 2 + 0.6 * w), QPointF(x + 0.9 * w, y + h / 2 + 0.6 * w));
        } else if (c == u'\t') {
            painter.drawLine(QPointF(x + 0.1 * w, y + h / 2), QPointF(x + 0.9 * w, y + h / 2));
            fillTriangle(painter, QPointF(x + 0.9 * w, y + h / 2), QPointF(-0.2 * w, -3), QPointF(0, 6),
                QPointF(0.2 * w, -3), brush);
        } else if (c == u'\r') {
            painter.drawLine(QPointF(x + 0.9 * w, y + h / 2), QPointF(x + 0.1 * w, y + h / 2));
            fillTriangle(painter, QPointF(x + 0.1 * w, y + h / 2), QPointF(0.2 * w, -3), QPointF(0, 6),
                QPointF(-0.2 * w, -3), brush);
        } else {
            QPointF at(x, y);
            // The last line end of a range that does not start there shows after the character
            // before it, on that character's line.
            if (i == end - 1 && i > range.location) {
                const char16_t previous = string.at(i - 1).unicode();
                if (previous != u'\n' && previous != u'\u2028') {
                    const QRectF before = glyphRect(layout, int(i - 1)).translated(offset);
                    at = QPointF(before.right(), before.top());
                }
            }
            const Ref<Font> characterFont = text.attributeAtIndex(FontAttributeName, i).as<Font>();
            const double pointSize = characterFont ? characterFont->pointSize() : 8.0;
            const Ref<Font> markFont = Font::userFontOfSize(pointSize);
            const QFont font = markFont ? markFont->toQFont() : QFont();
            painter.setFont(font);
            painter.drawText(at + QPointF(0, QFontMetricsF(font).ascent()),
                c == u'\n' ? QStringLiteral("\u00B6") : QStringLiteral("\u21B5"));
        }
    }
    painter.restore();
}

QPainterPath bezierPathWithRoundRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    const QRectF inset = rect.normalized().adjusted(1, 1, -1, -1);
    if (inset.width() <= 0 || inset.height() <= 0)
        return path;
    if (radius <= 0) {
        path.addRect(inset);
        return path;
    }
    const double r = std::min(radius, std::min(inset.width(), inset.height()) / 2);
    path.addRoundedRect(inset, r, r);
    return path;
}

QImage highlightImageForControl(const QImage& image, int width, int height, bool vertical)
{
    QImage result(std::max(width, 0), std::max(height, 0), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return result;
    result.fill(Qt::transparent);
    QPainter painter(&result);
    const double w = width, h = height;

    // Vertical buttons shade across their width, the others across their height.
    QLinearGradient gradient = vertical ? QLinearGradient(w, 0, 0, 0) : QLinearGradient(0, 0, 0, h);
    gradient.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0));
    gradient.setColorAt(0.5, QColor::fromRgbF(0, 0, 0, 0.2f));
    gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    painter.fillRect(QRectF(0, 0, w, h), gradient);

    painter.setRenderHint(QPainter::Antialiasing, false);
    auto line = [&painter](double x, double y, double dx, double dy, double alpha) {
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, float(alpha)), 0.5));
        painter.drawLine(QPointF(x, y), QPointF(x + dx, y + dy));
    };
    if (vertical) {
        line(0, 0, w, 0, 0.2);
        line(2, 1, w - 4, 0, 0.05);
        line(0, h - 1, w, 0, 0.2);
        line(2, h - 2, w - 4, 0, 0.05);
    } else {
        line(0, 0, 0, h, 0.2);
        line(1, 2, 0, h - 4, 0.05);
        line(w - 1, 0, 0, h, 0.2);
        line(w - 2, 2, 0, h - 4, 0.05);
    }
    if (!image.isNull()) {
        const int x = int(std::floor((width - image.width()) / 2.0));
        const int y = int(std::floor((height - image.height()) / 2.0));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.drawImage(QPoint(x, y), image);
    }
    painter.end();
    return result;
}

Ref<Font> getFontOfSize(const QString& fontName, double size)
{
    if (Ref<Font> font = Font::fontWithName(fontName, size))
        return font;
    return Font::systemFontOfSize(size);
}

bool isBaseFont(const QString& fontName)
{
    constexpr double probeSize = 14.0;
    Ref<Font> font = Font::fontWithName(fontName, probeSize);
    if (!font)
        font = Font::systemFontOfSize(probeSize);
    Ref<Font> base = font ? Font::fontWithName(font->familyName(), probeSize) : nullptr;
    if (!base)
        base = Font::systemFontOfSize(probeSize);
    return base && base->fontName() == fontName;
}

} // namespace ziv
