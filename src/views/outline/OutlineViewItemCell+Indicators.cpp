// The status indicators at the left of a row (bookmark, stylesheets, fold, clone, connections,
// comment, lock, attribute items, speaker's note, sorting rules), the page-break markers and the
// hover marks inside the handle. All vector shapes in multiples of the handle size.
#include "views/outline/OutlineViewItemCell.h"

#include "model/AttributedItem.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/Color.h"
#include "views/outline/OutlineCellHost.h"

#include <QPainter>
#include <QPainterPath>

namespace ziv {

namespace {

// The grey used as the plain colour when coloured indicators are off, and for the comment outline;
// alpha runs from 0 to 1.
QColor grey(double alpha)
{
    return QColor::fromRgbF(0.4f, 0.4f, 0.4f, float(alpha));
}

QColor rgb(double r, double g, double b, double alpha)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(alpha));
}

// False when the value holds no attributed string as well as when the string is empty; a string of
// blanks counts as text.
bool nonEmptyText(const Value& value)
{
    auto text = value.as<AttributedString>();
    return text && text->length() > 0;
}

} // namespace

// Draws in two stages. Page breaks and hover marks come first and appear on screen even when the
// indicators are switched off; then the print options or view settings decide whether the numbered
// indicators follow. Without an item nothing is drawn, and a missing host or attributes dictionary
// is tolerated throughout.
void OutlineViewItemCell::drawStatusIndicatorsAt(QPainter& painter, QPointF p, bool inPrinting) const
{
    ControllerItem* item = _theItem;
    OutlineCellHost* host = _theDocument;
    if (!item)
        return;
    const double t = _metrics->tabSize;
    const double top = p.y() + _cellFrame.y();
    const double x0 = p.x(), y0 = top + _metrics->spaceBefore;
    // 0.4 for an item that the filter would hide or that is marked invisible, otherwise 1. It
    // fades the indicators, but not the page breaks or hover marks.
    const double alpha = opacity();
    const Ref<Dictionary> attributes = this->attributes();
    auto preference
        = [&](const char* key) { return host ? host->preference(QString::fromLatin1(key)) : Value(); };
    const bool colors = preference("global.useColorsForStatusIndicator").toBool();
    const bool hover = !inPrinting && host && host->shouldDrawHandlesAndStatusIndicators();
    const QPointF mouse = host ? host->onMousePoint() : QPointF();
    // Only the height of the pointer is compared, so it may be anywhere along the row. The range
    // is half open: with top 40 and height 20 it takes 40 up to just below 60, so a row starting
    // at 60 does not match too.
    const bool hoverClick = hover && top <= mouse.y() && mouse.y() < top + _cellFrame.height()
        && preference("global.hoverClickableStatusIndicatorsWhileMouseInOn").toBool();
    // The colour is looked up in three steps: the item's own label, then entry 0 of the label
    // list, then black.
    Ref<Color> label = labelColor(item->labelNumber());
    if (!label && host)
        if (Ref<Array> labels = host->labelArray(); labels && labels->count() > 0)
            if (Ref<Dictionary> entry = labels->objectAtIndex(0).toDictionary())
                label = entry->objectForKey(QStringLiteral("color")).as<Color>();
    const QColor labelQColor = label ? label->toQColor() : QColor(Qt::black);
    // Turns multiples of the handle size into painter coordinates, measured from below the space
    // before the row. With t = 20, at(0.3, 0.5) lies 6 right of and 10 below (x0, y0).
    auto at = [&](double a, double b) { return QPointF(x0 + a * t, y0 + b * t); };
    auto fillPolygon = [&](std::initializer_list<QPointF> points, const QColor& color) {
        QPainterPath path;
        bool first = true;
        for (QPointF point : points) {
            if (first)
                path.moveTo(point);
            else
                path.lineTo(point);
            first = false;
        }
        path.closeSubpath();
        painter.fillPath(path, color);
    };
    const bool foundAntialiasing = painter.testRenderHint(QPainter::Antialiasing);

    // Screen-only marks.
    if (!inPrinting) {
        // This reads only the flag, so a leaf without it counts as collapsed too.
        const bool collapsed = !item->boolForKey(QStringLiteral("expand"), FieldItem);
        // The line starts at x = 0 rather than at the item, so indentation does not shorten it.
        // Pen width 0 is Qt's cosmetic pen, one pixel wide at any zoom. Save and restore keep the
        // pen and the hint from reaching later drawing.
        auto pageBreak = [&](double y, double width, qreal dash) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, false);
            QPen pen(QColor(128, 128, 128), 0);
            pen.setDashPattern({dash, dash});
            painter.setPen(pen);
            painter.drawLine(QPointF(0, y), QPointF(width, y));
            painter.restore();
        };
        // At most one line is drawn. The item's own break goes above the row with long dashes;
        // otherwise a collapsed item whose page-break count is above zero gets a short-dashed line
        // below it.
        if (item->boolForKey(KeyPageBreak, FieldItem))
            pageBreak(top, host ? host->focusedVisibleRect().width() : 0, 4);
        else if (collapsed && item->statistic(StatPageBreakCount, FieldItem) > 0)
            pageBreak(top + _metrics->spaceBefore + _cellFrame.height() + _metrics->spaceAfter,
                host ? host->focusedFrame().width() : 0, 2);

        const int hoverMode = preference("global.hoveringHandleMode").toInt();
        // Mode 1 draws the marks whether or not the pointer is there, -1 only while hovering, and
        // other values draw none.
        if (hoverMode == 1 || (hoverMode == -1 && hover)) {
            QColor c = labelQColor;
            c.setAlphaF(0.5);
            const QRectF expand = handleFrameToExpand();
            if (expand.width() > 0) {
                const double ex = p.x() + expand.x();
                auto e = [&](double a, double b) { return QPointF(ex + a * t, y0 + b * t); };
                if (collapsed)
                    fillPolygon({e(0.25, 0.25), e(0.25, 0.75), e(0.75, 0.5)}, c);
                else
                    fillPolygon({e(0.25, 0.25), e(0.75, 0.25), e(0.5, 0.75)}, c);
            }
            const QRectF select = handleFrameToSelect();
            // The dot is left out for an item with children when a double click is set to expand
            // it. It is centred in its frame: 0.35 t plus half of 0.3 t is 0.5 t.
            if (select.width() > 0
                && (!preference("global.doubleClickToExpandParent").toBool() || !item->child())) {
                QPainterPath dot;
                dot.addEllipse(QRectF(p.x() + select.x() + 0.35 * t, y0 + 0.35 * t, 0.3 * t, 0.3 * t));
                painter.fillPath(dot, c);
            }
        }
    }

    // Whether indicators show at all.
    bool show;
    if (inPrinting) {
        // On paper only the print options count; without a host or options no indicators are
        // printed.
        const Ref<Dictionary> options = host ? host->printOptions() : nullptr;
        show = options && options->boolForKey(QStringLiteral("status indicators"));
    } else {
        const bool shown
            = attributes && attributes->boolForKey(QStringLiteral("document.show_status_indicators"));
        // A missing host is treated like an outliner document. Only in this case can hovering
        // bring up indicators that the document setting hides.
        if (!host || host->isOutlinerDocument())
            show = shown
                || (preference("global.showHandlesAndStatusIndicatorsWhileMouseInOn").toBool() && hover);
        else
            show = shown;
    }
    if (!show)
        return;
    // Picks the colour by preference and multiplies the alphas. A half-strength hover hint on a
    // faded item ends at 0.4 * 0.5 = 0.2.
    auto tint = [&](QColor plain, QColor coloured, double factor = 1.0) {
        QColor c = colors ? coloured : plain;
        c.setAlphaF(float(c.alphaF() * alpha * factor));
        return c;
    };

    // 1 bookmark.
    const bool bookmarked = item->boolForKey(KeyBookmark, FieldItem);
    // While the pointer is on the row, an unset bookmark is drawn at half strength to show where
    // to click. Lock and speaker's note do the same.
    if (bookmarked || hoverClick) {
        QPainterPath circle;
        circle.addEllipse(QRectF(at(0, 0), QSizeF(0.3 * t, 0.3 * t)));
        painter.fillPath(circle, tint(Qt::red, Qt::red, bookmarked ? 1.0 : 0.5));
    }
    // 2 own stylesheet, 3 named styles.
    if (item->hasItemStyleSheets())
        fillPolygon({at(0.3, 0.3), at(0.3, 0.5), at(0.1, 0.5)}, tint(grey(1), rgb(0.75, 0, 0.75, 1)));
    // This triangle mirrors the previous one and overlaps it slightly near the base, so it lies on
    // top when an item has both.
    if (item->hasNamedStyles())
        fillPolygon({at(0, 0.3), at(0, 0.5), at(0.2, 0.5)}, tint(grey(1), rgb(0, 0.5, 0, 1)));

    painter.setRenderHint(QPainter::Antialiasing, false);
    const double handleRight = p.x() + measured().handleFrame.x() + measured().handleFrame.width();
    // 4 folded text, 5 clone.
    if (_labelFrame.height() == 0 && item->boolForKey(QStringLiteral("fold"), FieldItem)) {
        QColor c = labelQColor;
        c.setAlphaF(float(c.alphaF() * alpha * 0.75));
        painter.setPen(QPen(c, 1));
        painter.drawLine(
            QPointF(handleRight - 0.65 * t, top + t + 1), QPointF(handleRight - 0.35 * t, top + t + 1));
    }
    if (_labelFrame.height() == 0 && item->isClone()) {
        // The two kinds differ in height as well as colour, so they can still be told apart when
        // both are grey: with t = 20 the square starts 2 or 4 below y0.
        const bool root = item->isCloned();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillRect(QRectF(handleRight - 0.1 * t, y0 + (root ? 0.1 : 0.2) * t, 0.1 * t, 0.1 * t),
            tint(grey(1), root ? rgb(1, 0.5, 0, 1) : rgb(0, 0.6, 0.6, 1)));
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    // 6, 7 connections.
    const int connections = host ? host->connectionTypeForItem(item, QString()) : 0;
    const double zoom = attributes ? attributes->doubleForKey(QStringLiteral("editor.scaling_factor")) : 1.0;
    // Above 100 % zoom the corner is a filled triangle, otherwise a thin open angle whose bend is
    // the second point. The order of the points therefore matters only for the angle.
    auto corner = [&](QPointF a, QPointF b, QPointF c, const QColor& color) {
        if (zoom > 1.0) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            fillPolygon({a, b, c}, color);
            painter.setRenderHint(QPainter::Antialiasing, false);
        } else {
            painter.setPen(QPen(color, t / 64));
            painter.drawPolyline(QPolygonF({a, b, c}));
        }
    };
    // The connection type is a set of bits, so an item with the value 3 gets both corners.
    if (connections & 1)
        corner(at(0.3, 0.9), at(zoom > 1.0 ? 0.1 : 0.3, 0.6), at(zoom > 1.0 ? 0.3 : 0.1, 0.6),
            tint(grey(1), Qt::red));
    if (connections & 2)
        corner(at(0, 0.6), at(0, 0.9), at(0.2, 0.9), tint(grey(1), Qt::blue));

    // 8 comment.
    const Value comment = item->objectForKey(KeyValue, FieldComment);
    const bool hasComment = nonEmptyText(comment);
    const bool atCursor = host && host->itemAtCursor() == item && host->cursoredField() == FieldComment;
    // The page also appears without any text when the host asks for it, on hover, or while the
    // cursor is in this item's comment field.
    if (hasComment || (host && host->shouldDrawIndicatorForComment(item)) || hoverClick || atCursor) {
        const QRectF r = commentIndicatorFrame().translated(p.x(), p.y() + 1);
        const double X = r.x(), Y = r.y(), w = r.width(), h = r.height();
        // Outline and folded corner form one subpath, so a single drawPath strokes both.
        QPainterPath page;
        page.moveTo(X + 0.7 * w, Y);
        page.lineTo(X + w, Y + 0.3 * h);
        page.lineTo(X + w, Y + h);
        page.lineTo(X, Y + h);
        page.lineTo(X, Y);
        page.lineTo(X + 0.7 * w, Y);
        page.lineTo(X + 0.7 * w, Y + 0.3 * w);
        page.lineTo(X + w, Y + 0.3 * w);
        page.closeSubpath();
        const int displayMode
            = attributes ? attributes->integerForKey(QStringLiteral("comment.display_mode")) : 0;
        // A comment displayed in the outline gets a darker page, 0.8 instead of 0.95. Hovering
        // always gives the lighter one.
        const bool shownInline
            = displayMode != 0 && item->boolForKey(QStringLiteral("show"), FieldComment) && !hoverClick;
        QColor fill = QColor::fromRgbF(
            shownInline ? 0.8f : 0.95f, shownInline ? 0.8f : 0.95f, shownInline ? 0.8f : 0.95f, float(alpha));
        painter.fillPath(page, fill);
        painter.setPen(QPen(grey(alpha), t / 64));
        painter.drawPath(page);
        // Lines of writing appear only for real text, which sets a filled comment apart from an
        // empty page. With t = 20 they are 3, 4 and 5 long.
        if (hasComment)
            for (auto [dy, length] : {std::pair {0.1, 0.15}, {0.24, 0.2}, {0.36, 0.25}})
                painter.drawLine(
                    QPointF(X + 0.125 * t, Y + dy * t), QPointF(X + 0.125 * t + length * t, Y + dy * t));
    }

    // The remaining shapes use the caller's antialiasing setting again.
    painter.setRenderHint(QPainter::Antialiasing, foundAntialiasing);
    // 9 lock.
    const bool locked = item->boolForKey(KeyLock, FieldItem);
    if (locked || hoverClick) {
        painter.setPen(QPen(tint(grey(1), Qt::blue, locked ? 1.0 : 0.5), t / 16));
        painter.drawLine(at(0.4, 0.6), at(0.65, 0.85));
        painter.drawLine(at(0.4, 0.85), at(0.65, 0.6));
    }
    // 10 attribute items.
    if (item->attribute()) {
        const QColor c = tint(grey(1), rgb(0, 0.25, 0.5, 1));
        // Points down while the attributes are shown and right while they are hidden, like the
        // handle of a branch.
        if (item->boolForKey(QStringLiteral("show attributes"), FieldItem))
            fillPolygon({at(0.7, 0.6), at(1.0, 0.6), at(0.85, 0.9)}, c);
        else
            fillPolygon({at(0.7, 0.6), at(0.7, 0.9), at(1.0, 0.75)}, c);
    }
    // 11 speaker's note.
    const bool note = nonEmptyText(item->objectForKey(KeyValue, FieldSpeakersNote))
        || (host && host->isOutlinerDocument() && host->shouldDrawIndicatorForSpeakersNote(item));
    // A request from the host counts as a note and draws at full strength; only the hover hint is
    // halved.
    if (note || hoverClick)
        fillPolygon({at(1.0, 0), at(1.1, 0.1), at(1.1, 0.2), at(1.0, 0.3)},
            tint(grey(1), rgb(0, 0.5, 0, 1), note ? 1.0 : 0.5));
    // 12 sorting rules.
    const Ref<Dictionary>& cache = item->stylesheetArrayCache();
    const Ref<Dictionary> itemRules = cache ? cache->dictionaryForKey(FieldItem) : nullptr;
    // The presence of the key is enough; the rules themselves are not read. An item without a
    // cache gets no mark.
    if (itemRules && itemRules->containsKey(QStringLiteral("rules for sort children")))
        fillPolygon(
            {at(1.1, 0.3), at(1.2, 0.4), at(1.1, 0.5), at(1.0, 0.4)}, tint(grey(1), rgb(0, 0.5, 0.4, 1)));
    painter.setRenderHint(QPainter::Antialiasing, foundAntialiasing);
}

} // namespace ziv
