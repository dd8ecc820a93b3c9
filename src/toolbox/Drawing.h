// Drawing of item borders, border samples, checkboxes, colour swatches and invisible-character
// marks, and the pressed look of image buttons. Every function draws with the painter it is
// given, in the caller's coordinates, which for the outline's views are flipped (y grows down).
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/values/Dictionary.h"
#include "platform/text/Font.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;
class QTextDocument;

namespace ziv {

// The side keys of a border dictionary; each maps to a side dictionary {"style", "thickness",
// "color", "dash pattern"}.
inline const QString BorderTopKey = QStringLiteral("top");
inline const QString BorderBottomKey = QStringLiteral("bottom");
inline const QString BorderLeftKey = QStringLiteral("left");
inline const QString BorderRightKey = QStringLiteral("right");
inline const QString BorderLeftDiagonalKey = QStringLiteral("left diagonal");
inline const QString BorderRightDiagonalKey = QStringLiteral("right diagonal");

// Draws the sides of the border dictionary around the rectangle; without smoothing the edge
// sides are drawn without antialiasing (the diagonals always with the painter's setting).
void drawLinesAroundRect(QPainter& painter, const QRectF& rect, const Ref<Dictionary>& borders, bool smooth);
// The guide layer under a border sample: dashed blue double lines where a side is "none", and
// with showEmpty black lines and a prohibition sign where a side is empty.
void drawBackgroundImageForLinesAroundRect(
    QPainter& painter, const QRectF& rect, const Ref<Dictionary>& borders, bool showEmpty);
// A checkbox in the square at (x, y) of side size: state 0 empty, 1 checked, -1 mixed; any
// other state draws the empty box.
void drawCheckbox(QPainter& painter, double x, double y, double size, int state);
// The checkerboard behind colour swatches with transparency.
void drawCheckerInRect(
    QPainter& painter, const QRectF& rect, double size, const Ref<Color>& first, const Ref<Color>& second);
// A colour swatch over a black upper-left and a white lower-right half; without a colour only
// the halves.
void drawTileForColorInRect(QPainter& painter, const Ref<Color>& color, const QRectF& rect, bool flipped);
// Marks over the invisible characters (spaces, tabs, line ends) of the range of text laid out
// in the document, moved by the offset.
void drawSpecialCharactersInString(QPainter& painter, const AttributedString& text, Range range,
    QPointF offset, const QTextDocument& layout, const Ref<Color>& color);
// The rectangle inset by 1 on every side with rounded corners.
QPainterPath bezierPathWithRoundRect(const QRectF& rect, double radius);
// The pressed-state picture of an image button of w x h points showing the given picture.
QImage highlightImageForControl(const QImage& image, int width, int height, bool vertical);

Ref<Font> getFontOfSize(const QString& fontName, double size);
bool isBaseFont(const QString& fontName);

} // namespace ziv
