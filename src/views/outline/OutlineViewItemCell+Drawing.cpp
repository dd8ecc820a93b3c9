// Painting an item in the outline column (markers, rubber band, status indicators, checkbox,
// handle or label, fold and clone marks, text, borders, comment) and a field's value in a rectangle.
#include "views/outline/OutlineViewItemCell.h"

#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/Color.h"
#include "toolbox/Drawing.h"
#include "views/outline/FieldValues.h"
#include "views/outline/OutlineCellHost.h"
#include "views/text/TextDrawingManager.h"

#include <QPainter>

namespace ziv {

namespace {

// The platform's selected-text background, fixed so every machine paints the same.
const QColor SelectedTextBackground(181, 213, 255);

// Whether a line from y to bottom prints on the page band, as the pagination decides.
bool onPage(double y, double bottom, double topEdge, double bottomEdge)
{
    // A line that ends at or above the top edge belongs to an earlier page.
    if (topEdge >= bottom)
        return false;
    // A line that ends within the band prints, even if it began above the top edge.
    if (bottomEdge >= bottom)
        return true;
    if (bottomEdge <= y)
        return false;
    // A line crossing the bottom edge stays only if the part above the edge is at least a tenth of
    // the band's height: on a band 700 high, 70 of it must fit. The first test keeps an empty band
    // from becoming a division by zero.
    return bottomEdge - topEdge > 0 && (bottomEdge - y) / (bottomEdge - topEdge) >= 0.1;
}

// Marks what the rubber band touches. A pen of width 0 is cosmetic in Qt, one pixel wide at any
// zoom, and the frame lies 2 inside the rectangle. Saving and restoring the painter keeps the pen
// and the hint from leaking into later drawing.
void dashedFrame(QPainter& painter, const QRectF& r)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The factor comes to 153, and darker() divides the brightness by 1.53, leaving about 0.65 of
    // it.
    QColor c = SelectedTextBackground.darker(int(100 / 0.65));
    c.setAlphaF(0.85f);
    QPen pen(c, 0);
    pen.setDashPattern({3, 1});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(2, 2, -2, -2));
    painter.restore();
}

// Takes styled text and plain strings alike; nil or a value of another type counts as empty.
bool nonEmpty(const Value& value)
{
    auto text = value.as<AttributedString>();
    return (text && text->length() > 0) || (value.isString() && !value.toString().isEmpty());
}

} // namespace

// Moves the stored frames, which are relative to the cell, to the origin P and applies the changes
// that printing makes. drawOutlineCellAt takes its rectangles from here, so a change in layout for
// print belongs here and not in the painting.
OutlineViewItemCell::CellRects OutlineViewItemCell::cellRects(QPointF P, bool inPrinting) const
{
    CellRects r;
    r.text = measured().textFrame.translated(P);
    r.comment = measured().commentFrame.translated(P);
    r.label = _labelFrame.translated(P);
    r.checkbox = _checkboxFrame.translated(P);
    r.drag = dragFrame().translated(P);
    const Ref<Dictionary> options = inPrinting && _theDocument ? _theDocument->printOptions() : nullptr;
    auto option = [&](const char* key) { return options && options->boolForKey(QString::fromLatin1(key)); };
    // Printed without handles, a handle item's text and comment take the handle's room.
    if (inPrinting && _theItem && _theItem->numberingSystem() == HandleLabelType && !option("handles")) {
        if (_metrics->leftIndentModeForItem != -1)
            r.text.adjust(-_labelFrame.width(), 0, 0, 0);
        if (_metrics->leftIndentModeForComment != -1)
            r.comment.adjust(-_labelFrame.width(), 0, 0, 0);
    }
    // A distance from P, not a width of its own. The two border rectangles cover the same spans as
    // the item and column bands of backgroundFills, which makes borders and backgrounds coincide.
    const double right = _cellFrame.x() + _cellFrame.width();
    r.itemBorder = QRectF(r.checkbox.x(), P.y(), right - _checkboxFrame.x(), _itemFrame.height());
    r.columnBorder = QRectF(P.x(), P.y(), right, _itemFrame.height());
    if (inPrinting && !option("status indicators"))
        r.columnBorder.adjust(_theDocument ? _theDocument->minOffsetToOutline() : 0, 0, 0, 0);
    return r;
}

// Paints from back to front: markers and rubber band on the screen only, then status indicators,
// checkbox, handle or label with its marks, text, borders, and the comment last. It paints no
// backgrounds: those come from drawOutlineCellBgAt and drawOutlineBGforFamilyAt and have to be
// down first, or they would cover the text.
void OutlineViewItemCell::drawOutlineCellAt(QPainter& painter, QPointF P, bool inPrinting)
{
    ControllerItem* item = _theItem;
    OutlineCellHost* host = _theDocument;
    if (!item)
        return;
    const double T = _metrics->tabSize;
    const float a = opacity();
    const Ref<Dictionary> options = inPrinting && host ? host->printOptions() : nullptr;
    auto option = [&](const char* key) {
        return options ? options->objectForKey(QString::fromLatin1(key)) : Value();
    };
    // Where the columns in front of the outline end. The checkbox, the label and its marks are
    // drawn only when they start at F or to the right of it, so they do not run into those
    // columns.
    const double F
        = inPrinting ? option("front column width").toDouble() : (host ? host->frontColumnsWidth() : 0);
    const bool smooth = bordersKeepAntialiasing();
    // Remembered here and set again at the end, so the caller finds the painter's antialiasing as
    // it was.
    const bool foundAntialiasing = painter.testRenderHint(QPainter::Antialiasing);
    Ref<Color> label = labelColor(item->labelNumber());
    QColor labelQ = label ? label->toQColor() : QColor(Qt::black);
    if (label)
        labelQ.setAlphaF(float(labelQ.alphaF() * a));

    // 1. Absolute rectangles; printed without handles, the handle's room goes to the text.
    const CellRects rects = cellRects(P, inPrinting);
    const QRectF &text = rects.text, &comment = rects.comment, &labelRect = rects.label,
                 &checkbox = rects.checkbox, &drag = rects.drag;

    if (!inPrinting) {
        // 2. Markers left of a labelled item's text.
        if (item->labelType() != HandleLabelType) {
            const double tx = text.x(), ly = labelRect.y();
            // Each marker is a triangle drawn twice, as a white outline and a slightly smaller
            // filled shape within it, so it stands out even from a background of its own colour.
            auto mark = [&](std::initializer_list<QPointF> outer, std::initializer_list<QPointF> inner) {
                QPainterPath o, i;
                o.addPolygon(QPolygonF(outer));
                o.closeSubpath();
                i.addPolygon(QPolygonF(inner));
                i.closeSubpath();
                painter.setPen(QPen(Qt::white, 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(o);
                painter.fillPath(i, labelQ);
            };
            if (item->child() && !item->boolForKey(QStringLiteral("expand"), FieldItem)) {
                // A collapsed item's triangle points right and sits in the last half tab of the
                // label, or of one tab when the label has no height. With T 20, ly 100 and a label
                // 30 high, Y is 120 and the tip lies at 126.
                const double Y = (labelRect.height() > 0 ? ly + labelRect.height() : ly + T) - 0.5 * T;
                mark({{tx - 0.15 * T, Y + 0.15 * T}, {tx - 0.15 * T, Y + 0.45 * T},
                         {tx + 0.15 * T, Y + 0.3 * T}},
                    {{tx - 0.125 * T, Y + 0.175 * T}, {tx - 0.125 * T, Y + 0.425 * T},
                        {tx + 0.125 * T, Y + 0.3 * T}});
            }
            // A hoisted item's triangle points up, with its tip at the label's top edge.
            if (host && host->isItemHoisted(item))
                mark({{tx - 0.15 * T, ly + 0.3 * T}, {tx + 0.15 * T, ly + 0.3 * T}, {tx, ly}},
                    {{tx - 0.125 * T, ly + 0.3 * T}, {tx + 0.125 * T, ly + 0.3 * T}, {tx, ly + 0.05 * T}});
        }
        // 3. Rubber band.
        if (host && host->isSelectingByDragging()) {
            const QRectF band = host->rectForSelectingByDragging();
            // Covers the row only as far as the label's right edge. A band over the text or
            // comment is dealt with in drawField.
            const QRectF cellArea(
                P.x(), P.y() + _cellFrame.y(), _labelFrame.x() + _labelFrame.width(), _cellFrame.height());
            if (band.intersects(cellArea)) {
                // A band that starts at the drag area or to its right frames just that area. One
                // that starts further left frames the whole row across the outline column.
                if (band.x() >= drag.x()) {
                    dashedFrame(painter, drag);
                } else {
                    const double width = host->rectForIdentifier(ColumnOutline).width();
                    dashedFrame(
                        painter, QRectF(P.x() + _itemFrame.x(), itemFrame().y(), width, _itemFrame.height()));
                }
            }
        }
    }

    // 4. What of the item a printed page shows.
    bool printsItem = true;
    // Checkbox, handle, label and marks go with the first line of text. They print on the page
    // that shows this line and are not repeated where the text runs on to the next.
    bool firstLineOnPage = true;
    if (inPrinting) {
        const int level = item->indentLevel() - option("base level").toInt();
        printsItem = option("items").toBool() && option("level from").toInt() <= level
            && level <= option("level to").toInt();
        if (printsItem) {
            // An item without measured lines has no first line to go by, so in print these parts
            // are left out.
            firstLineOnPage = !measured().lineFragments.empty();
            if (firstLineOnPage) {
                // Line fragments are measured from the top of the text, so the text's y is added
                // before the comparison with the page's edges.
                const QRectF first = measured().lineFragments.front().rect.translated(0, text.y());
                firstLineOnPage = onPage(first.y(), first.bottom(), option("top edge").toDouble(),
                    option("bottom edge").toDouble());
            }
        }
    }

    if (printsItem) {
        if (firstLineOnPage) {
            // 5. Status indicators.
            if (P.x() >= 0)
                drawStatusIndicatorsAt(painter, P, inPrinting);
            // 6. Checkbox.
            if (item->hasCheckbox() && checkbox.width() > 0 && checkbox.height() > 0 && checkbox.x() >= F)
                drawCheckbox(painter, checkbox.x(), checkbox.y(), T, checkboxState());
            // 7. The blink of a hovering drag.
            if (draggedCount() & 2) {
                // Bit 2 of the counter kept by draggingOn is set at 2, 3, 6 and 7, so the
                // highlight appears twice before the ninth step expands the item. It covers the
                // label, or the drag area when there is no label.
                const QRectF area = _labelFrame.height() > 0 ? labelRect : drag;
                QColor c = SelectedTextBackground;
                c.setAlphaF(0.5f);
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.fillPath(bezierPathWithRoundRect(area, (area.width() + area.height()) * 0.125), c);
                painter.restore();
            }
            // 8. Handle or label.
            const double lx = labelRect.x(), ly = labelRect.y();
            if (item->labelType() == HandleLabelType || item->isAttributeItem()) {
                // On screen the handle always shows. In print it must not start inside the front
                // columns and needs one of two options: one prints every handle, the other only
                // those of items with some text or comment.
                bool draw = !inPrinting;
                if (inPrinting && lx >= F)
                    draw = option("handles").toBool()
                        || (option("hide handles when text is empty").toBool()
                            && (nonEmpty(item->objectForKey(KeyValue, FieldText))
                                || nonEmpty(item->objectForKey(KeyValue, FieldComment))));
                if (draw)
                    drawHandleAtPoint(painter, QPointF(lx, ly), float(T), a, true, inPrinting);
            } else if (lx >= F) {
                Ref<AttributedString> value = item->objectForKey(KeyValue, FieldLabel).as<AttributedString>();
                if (value && value->length() > 0) {
                    // The colour is added to a copy. Adding it to the string itself would change
                    // the label stored in the item.
                    if (label) {
                        value = value->mutableCopy();
                        value->addAttribute(ForegroundColorAttributeName, Value(label), {0, value->length()});
                    }
                    TextDrawingManager::sharedInstance().drawText(
                        painter, value.get(), _labelFrame.size(), QPointF(lx, ly), false, false);
                }
            }
            // 9. Fold and clone marks.
            if (_labelFrame.height() > 0 && lx >= F) {
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing, false);
                if (!inPrinting && item->boolForKey(QStringLiteral("fold"), FieldItem)) {
                    // Falls back from the item's label colour to entry 0 of the label array, which
                    // labelColor never returns, and then to black.
                    Ref<Color> foldColor = labelColor(item->labelNumber());
                    if (!foldColor && host)
                        if (Ref<Array> labels = host->labelArray(); labels && labels->count() > 0)
                            if (Ref<Dictionary> entry = labels->objectAtIndex(0).toDictionary())
                                foldColor = entry->objectForKey(QStringLiteral("color")).as<Color>();
                    QColor c = foldColor ? foldColor->toQColor() : QColor(Qt::black);
                    c.setAlphaF(float(c.alphaF() * a * 0.75));
                    painter.setPen(QPen(c, 1));
                    // The line lies 1 below the label and spans its middle half: for a label at
                    // 10, 40 wide, it runs from 20 to 40.
                    const double y = ly + _labelFrame.height() + 1;
                    painter.drawLine(QPointF(lx + 0.25 * _labelFrame.width(), y),
                        QPointF(lx + 0.75 * _labelFrame.width(), y));
                }
                // The fold line above is for the screen only, while the clone mark also prints
                // when status indicators do.
                if (item->isClone() && (!inPrinting || option("status indicators").toBool())) {
                    const bool colors = host
                        && host->preference(QStringLiteral("global.useColorsForStatusIndicator")).toBool();
                    // With colours turned off both kinds of clone get the same grey. Otherwise
                    // orange stands for an item that isCloned() reports and teal for the rest.
                    QColor c = !colors     ? QColor::fromRgbF(0.4f, 0.4f, 0.4f)
                        : item->isCloned() ? QColor::fromRgbF(1, 0.5f, 0)
                                           : QColor::fromRgbF(0, 0.6f, 0.6f);
                    c.setAlphaF(a);
                    painter.fillRect(QRectF(lx, ly, 0.1 * T, 0.1 * T), c);
                }
                painter.restore();
            }
        }
        // 10. Text, 11. borders.
        drawField(painter, FieldText, text, inPrinting);
        // Borders follow the text so that it cannot cover their lines, and go from the inside out:
        // text, item, column.
        if (Ref<Dictionary> border = item->objectForKey(QStringLiteral("border"), FieldText).toDictionary())
            drawLinesAroundRect(painter, text, border, smooth);
        if (Ref<Dictionary> border = item->objectForKey(QStringLiteral("border"), FieldItem).toDictionary())
            if (rects.itemBorder.width() > 0 && rects.itemBorder.height() > 0)
                drawLinesAroundRect(painter, rects.itemBorder, border, smooth);
        if (Ref<Dictionary> border
            = item->objectForKey(QStringLiteral("border"), ColumnOutline).toDictionary())
            if (rects.columnBorder.width() > 0 && rects.columnBorder.height() > 0)
                drawLinesAroundRect(painter, rects.columnBorder, border, smooth);
    }

    // 12. Comment.
    const Ref<Dictionary> attributes = this->attributes();
    const int displayMode
        = attributes ? attributes->integerForKey(QStringLiteral("comment.display_mode")) : 0;
    const bool shown = item->boolForKey(QStringLiteral("show"), FieldComment);
    // The same three rules as for commentPainted in backgroundFills, where the screen case also
    // asks for a background colour. Change them together, or a comment loses its background and a
    // background its comment.
    bool commentDrawn;
    if (inPrinting) {
        const int level = item->indentLevel() - option("base level").toInt();
        // Comments have a level range of their own, apart from that of the items. With items at
        // levels 1 to 2 and comments at 1 to 4, an item at level 3 prints its comment without its
        // text.
        commentDrawn = option("comments").toBool() && nonEmpty(item->objectForKey(KeyValue, FieldComment))
            && option("comments level from").toInt() <= level && level <= option("comments level to").toInt()
            && (option("show all comments").toBool() || displayMode == 0 || shown);
    } else if (!host || host->isOutlinerDocument()) {
        commentDrawn = displayMode != 0 && shown && measured().commentFrame.height() > 0;
    } else {
        commentDrawn = item->parent() || item->indentLevel() == 0;
    }
    if (commentDrawn) {
        drawField(painter, FieldComment, comment, inPrinting);
        if (Ref<Dictionary> border
            = item->objectForKey(QStringLiteral("border"), FieldComment).toDictionary())
            drawLinesAroundRect(painter, comment, border, smooth);
    }
    painter.setRenderHint(QPainter::Antialiasing, foundAntialiasing);
}

// Paints one field's value in r: the selection frame and connection corners first, then a checkbox
// or the formatted text, as the field's type demands. drawOutlineCellAt calls it for the text and
// the comment; any other field is handled as belonging to a column of its own. A null field name
// draws nothing.
void OutlineViewItemCell::drawField(QPainter& painter, const QString& field, const QRectF& r, bool inPrinting)
{
    ControllerItem* item = _theItem;
    OutlineCellHost* host = _theDocument;
    if (!item || field.isNull())
        return;
    const double T = _metrics->tabSize;
    const Ref<Dictionary> options = inPrinting && host ? host->printOptions() : nullptr;
    auto option = [&](const char* key) {
        return options ? options->objectForKey(QString::fromLatin1(key)) : Value();
    };
    const double F
        = inPrinting ? option("front column width").toDouble() : (host ? host->frontColumnsWidth() : 0);

    // 1. Rubber band over the field.
    if (!inPrinting && host && host->isSelectingByDragging()) {
        const QRectF band = host->rectForSelectingByDragging();
        // For the text and comment the band must also start at or right of the label. One begun
        // further left takes whole rows and is framed in drawOutlineCellAt.
        const bool ownField = field == FieldText || field == FieldComment;
        if (band.intersects(r) && (!ownField || band.x() >= F + _labelFrame.x()))
            dashedFrame(painter, r);
    }
    // 2. Connection corners.
    const Ref<Dictionary> attributes = this->attributes();
    if (attributes && attributes->boolForKey(QStringLiteral("document.show_status_indicators")) && host) {
        // A set of bits, each drawing half of a 3 by 3 square in the field's top left corner: 2
        // gives the left and bottom sides, 1 the top and right ones. A field with mask 3 shows the
        // whole square.
        const int mask = host->connectionTypeForItem(item, field);
        if (mask) {
            const bool colors
                = host->preference(QStringLiteral("global.useColorsForStatusIndicator")).toBool();
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, false);
            if (mask & 2) {
                painter.setPen(QPen(colors ? QColor(Qt::blue) : QColor::fromRgbF(0.4f, 0.4f, 0.4f), 0));
                painter.drawPolyline(
                    QPolygonF({r.topLeft(), r.topLeft() + QPointF(0, 3), r.topLeft() + QPointF(3, 3)}));
            }
            if (mask & 1) {
                painter.setPen(QPen(colors ? QColor(Qt::red) : QColor::fromRgbF(0.4f, 0.4f, 0.4f), 0));
                painter.drawPolyline(
                    QPolygonF({r.topLeft(), r.topLeft() + QPointF(3, 0), r.topLeft() + QPointF(3, 3)}));
            }
            painter.restore();
        }
    }

    // 3, 4. Type; a "bool" is a checkbox.
    const Ref<Dictionary> typeRule = fieldTypeRule(item, field);
    const QString type = fieldTypeOf(item, field);
    if (type == QLatin1String("bool")) {
        const Ref<AttributedString> value = item->attributedStringForIdentifier(field);
        // Only the exact text "true" shows as checked, the same test that clickField uses to
        // decide which way to toggle.
        const int state = value && value->string() == QLatin1String("true") ? 1 : 0;
        // In print the box is treated as a line one tab high, and is left out when onPage gives
        // that line to another page.
        if (inPrinting
            && !onPage(r.y(), r.y() + T, option("top edge").toDouble(), option("bottom edge").toDouble()))
            return;
        // Centred across the field and placed at its top: in a field 100 wide with a tab of 20,
        // the box starts 40 in.
        drawCheckbox(painter, r.x() + (r.width() - T) * 0.5, r.y(), T, state);
        return;
    }
    // 5. Pop-up arrows while the mouse hovers.
    const bool popup
        = type == QLatin1String("button") || (type == QLatin1String("text") && field == ColumnTag);
    if (popup && !inPrinting && host && host->isOutlinerDocument()) {
        const bool ownField = field == FieldText || field == FieldComment;
        // A field in another column reacts over the item's full height, even where its own
        // rectangle is lower. The text and comment react within their own rectangles.
        const QRectF hoverRect = ownField ? r : QRectF(r.x(), itemFrame().y(), r.width(), _itemFrame.height());
        if (hoverRect.contains(host->onMousePoint())) {
            // The arrows stand 3 in from the right edge, one pointing up at the top and one
            // pointing down at the bottom of the hovered area.
            const double x = r.x() + r.width() - 3, y = hoverRect.y(), h = hoverRect.height();
            QPainterPath arrows;
            arrows.addPolygon(QPolygonF({{x, y + 2}, {x - 2, y + 6}, {x + 2, y + 6}}));
            arrows.closeSubpath();
            arrows.addPolygon(QPolygonF({{x, y + h - 2}, {x - 2, y + h - 6}, {x + 2, y + h - 6}}));
            arrows.closeSubpath();
            painter.fillPath(arrows, Qt::black);
        }
    }
    // 6. The value, or the field editor's live text in another pane.
    Ref<AttributedString> s;
    const bool textual = type == QLatin1String("text") || type == QLatin1String("date")
        || type == QLatin1String("number") || type == QLatin1String("duration");
    // The host can supply the text being typed in place of the stored value, or ask for nothing to
    // be drawn, which ends the method here. This applies to text, dates, numbers and durations on
    // the screen of an outliner document.
    if (textual && !inPrinting && host && host->isOutlinerDocument()) {
        bool drawsNothing = false;
        s = host->liveFieldText(item, field, &drawsNothing);
        if (drawsNothing)
            return;
    }
    // With no live text from the host, the item's stored value is drawn.
    if (!s)
        s = item->attributedStringForIdentifier(field);
    if (!s || s->length() == 0)
        return;
    // 7. Dates, numbers and durations as they show.
    s = displayedFieldText(type, s, fieldFormat(type, typeRule), item->textAttributesForField(field), false);
    // Tested a second time, because the form in which a value is displayed can be missing or empty
    // even when the stored one is not.
    if (!s || s->length() == 0)
        return;
    // 8, 9.
    const bool inlined = field != FieldComment && item->boolForKey(QStringLiteral("fold"), FieldItem);
    const bool hyphenation = item->boolForKey(KeyHyphenation, field);
    TextDrawingManager& drawer = TextDrawingManager::sharedInstance();
    // In print the drawer is given the page's top and bottom edges, to tell which lines belong on
    // it. On screen it gets the host, the item and the field instead. Both receive the folded
    // state as inlined, which is never set for a comment.
    if (inPrinting)
        drawer.drawTextForPrint(painter, s.get(), r.size(), r.topLeft(), inlined, hyphenation,
            option("top edge").toDouble(), option("bottom edge").toDouble());
    else
        drawer.drawText(painter, s.get(), {0, s->length()}, r.size(), r.topLeft(), inlined, hyphenation, host,
            &bigTextViewDictionary(), item, field);
}

} // namespace ziv
