// The handle before an item: a dot for a leaf, a triangle for a branch (right when collapsed, down
// when expanded, hollow for the hoisted item), a square outline for an attribute item, in the
// item's colour-label colour shading darker towards one corner.
#include "views/outline/OutlineViewItemCell.h"

#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/Color.h"
#include "views/outline/OutlineCellHost.h"

#include <QLinearGradient>
#include <QPainter>

namespace ziv {

QPainterPath OutlineViewItemCell::handlePath(QPointF p, float s, bool inPrinting) const
{
    QPainterPath path;
    if (!_theItem)
        return path;
    const double cx = p.x() + 0.5 * s, cy = p.y() + 0.5 * s;
    if (_theItem->isAttributeItem()) {
        path.addRect(QRectF(cx - 0.15 * s, cy - 0.15 * s, 0.3 * s, 0.3 * s));
        return path;
    }
    if (!_theItem->child()) {
        path.addEllipse(QRectF(cx - 0.15 * s, cy - 0.15 * s, 0.3 * s, 0.3 * s));
        return path;
    }
    const Ref<Dictionary> options = inPrinting && _theDocument ? _theDocument->printOptions() : nullptr;
    const bool expanded = _theItem->boolForKey(QStringLiteral("expand"), FieldItem)
        || (inPrinting && options && options->boolForKey(QStringLiteral("expand all items")));
    auto triangle = [&](QPointF a, QPointF b, QPointF c) {
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
        path.closeSubpath();
    };
    if (expanded)
        triangle({cx - 0.25 * s, cy - 0.25 * s}, {cx + 0.25 * s, cy - 0.25 * s}, {cx, cy + 0.25 * s});
    else
        triangle({cx - 0.25 * s, cy - 0.25 * s}, {cx - 0.25 * s, cy + 0.25 * s}, {cx + 0.25 * s, cy});
    if (!inPrinting && _theDocument && _theDocument->isItemHoisted(_theItem)) {
        if (expanded)
            triangle({cx - 0.1 * s, cy - 0.15 * s}, {cx + 0.1 * s, cy - 0.15 * s}, {cx, cy + 0.05 * s});
        else
            triangle({cx - 0.15 * s, cy - 0.1 * s}, {cx - 0.15 * s, cy + 0.1 * s}, {cx + 0.05 * s, cy});
        path.setFillRule(Qt::OddEvenFill);
    }
    return path;
}

void OutlineViewItemCell::drawHandleAtPoint(
    QPainter& painter, QPointF p, float size, float opacity, bool regular, bool inPrinting)
{
    if (!_theItem)
        return;
    // The colour of the item's label; a number the list does not hold draws as no label (entry 0).
    int number = _theItem->labelNumber();
    const Ref<Array> labels = _theDocument ? _theDocument->labelArray() : nullptr;
    if (!labels || number < 0 || number >= labels->count())
        number = 0;
    QColor c = Qt::black;
    if (regular || number > 0) {
        Ref<Dictionary> entry
            = labels && number < labels->count() ? labels->objectAtIndex(number).toDictionary() : nullptr;
        if (Ref<Color> color = entry ? entry->objectForKey(QStringLiteral("color")).as<Color>() : nullptr)
            c = color->toQColor();
    }
    c.setAlphaF(opacity);
    QColor c2 = QColor::fromHsvF(
        c.hsvHueF() < 0 ? 0 : c.hsvHueF(), c.hsvSaturationF(), 0.75 * c.valueF(), c.alphaF());

    const QPainterPath path = handlePath(p, size, inPrinting);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (_theItem->isAttributeItem()) {
        painter.setPen(QPen(c, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    } else {
        const QRectF bounds = path.boundingRect();
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, c);
        gradient.setColorAt(1, c2);
        painter.fillPath(path, gradient);
    }
    painter.restore();

    // A hover count must not survive the drag moving on to another item.
    const bool collapsedBranch = _theItem->child() && !_theItem->isAttributeItem()
        && !_theItem->boolForKey(QStringLiteral("expand"), FieldItem);
    if (collapsedBranch && draggedCount() > 0 && (!_theDocument || _theDocument->destItem() != _theItem))
        setDraggedCount(0);
}

float OutlineViewItemCell::opacity() const
{
    if (!_theItem)
        return 1;
    return _theItem->shouldBeHiddenByFilter() || _theItem->boolForKey(KeyInvisible, FieldItem) ? 0.4f : 1.0f;
}

} // namespace ziv
