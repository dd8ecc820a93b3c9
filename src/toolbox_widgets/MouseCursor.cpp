/*
 * Paints the special mouse pointers in code and keeps them as ready cursors. An arrow image is
 * built in layers: a transparent canvas, the outlined arrow, then a badge painted by the function
 * that the table in cursorImageNamed holds for that name. The constructor asks for the images one
 * after another and joins them to hot spots, which have to match the tip coordinates in the
 * drawing functions. Since this makes pixmaps, the Qt application object must exist before
 * sharedInstance is first called.
 */
#include "toolbox_widgets/MouseCursor.h"

#include "toolbox/AdvancedLog.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <functional>

namespace ziv {

namespace {

// Set by the constructor when it is still null, not by sharedInstance.
MouseCursor* g_sharedMouseCursor = nullptr;

// The pointers are drawn here rather than shipped as files: each is an arrow (or hand) with a
// small badge at its lower left that says what a click does.
using Badge = std::function<void(QPainter&)>;

// Black inside a white rim, so that the shape stands out on light and dark backgrounds alike.
void outlined(QPainter& p, const QPainterPath& path)
{
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPath(path);
}

// The outline's own pointer points up and to the right, its tip at (19, 4).
QPainterPath reversedArrow()
{
    QPolygonF arrow;
    for (const QPointF point : {QPointF(19, 4), QPointF(19, 17), QPointF(16, 14), QPointF(14, 19), QPointF(12, 18),
             QPointF(14, 13), QPointF(10, 13)})
        arrow << point;
    QPainterPath path;
    path.addPolygon(arrow);
    path.closeSubpath();
    return path;
}

// The ordinary pointer, its tip at (4, 4).
QPainterPath plainArrow()
{
    QPolygonF arrow;
    for (const QPointF point :
        {QPointF(4, 4), QPointF(4, 17), QPointF(7, 14), QPointF(9, 19), QPointF(11, 18), QPointF(9, 13), QPointF(13, 13)})
        arrow << point;
    QPainterPath path;
    path.addPolygon(arrow);
    path.closeSubpath();
    return path;
}

// Boxes are given on half coordinates so that the pen, one unit wide, covers whole pixels: a left
// edge at 1.5 fills the column from 1 to 2, where an edge at 1 would blur over two columns.
void badgeBox(QPainter& p, const QRectF& box, bool filled)
{
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(filled ? QBrush(Qt::black) : QBrush(Qt::white));
    p.drawRect(box);
}

// A white letter on a black box, or with hollow a black letter on a white box. The text is
// captured by value because the painter function lives on in a static table, long after the
// argument is gone.
Badge letter(const QString& text, bool hollow = false)
{
    return [text, hollow](QPainter& p) {
        badgeBox(p, QRectF(1.5, 13.5, 9, 9), !hollow);
        QFont font;
        font.setPixelSize(8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(hollow ? Qt::black : Qt::white);
        p.drawText(QRectF(1.5, 13.5, 9, 9), Qt::AlignCenter, text);
    };
}

// The strokes cross at (6, 18), the centre of the box: 1.5 + 4.5 across and 13.5 + 4.5 down.
// Without plus only the horizontal one is drawn, which leaves a minus.
Badge signBadge(bool plus)
{
    return [plus](QPainter& p) {
        badgeBox(p, QRectF(1.5, 13.5, 9, 9), false);
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(3.5, 18), QPointF(8.5, 18));
        if (plus)
            p.drawLine(QPointF(6, 15.5), QPointF(6, 20.5));
    };
}

// A red pennant on a pole; crossed adds a diagonal stroke over it, drawn last so that it lies on
// top.
Badge flagBadge(bool crossed)
{
    return [crossed](QPainter& p) {
        p.setPen(QPen(Qt::black, 1.2));
        p.drawLine(QPointF(3, 13), QPointF(3, 23));
        p.setBrush(Qt::red);
        p.drawPolygon(QPolygonF({QPointF(3, 13), QPointF(10, 15.5), QPointF(3, 18)}));
        if (crossed) {
            p.setPen(QPen(Qt::black, 1.5));
            p.drawLine(QPointF(1, 22), QPointF(11, 12));
        }
    };
}

Badge lockBadge(bool open)
{
    return [open](QPainter& p) {
        p.setPen(QPen(Qt::black, 1.4));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse. It ends at y = 12.5 + 3.5 = 16, the top of the body. Closed, it spans x from 3
        // to 9 over a body from 2 to 10; open, it spans 5 to 11, so its right foot hangs free past
        // the body.
        p.drawArc(QRectF(open ? 5 : 3, 12.5, 6, 7), 0, 180 * 16);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(2, 16, 8, 6));
    };
}

// Either a speech balloon with a short tail or a sheet with two lines of writing, both in yellow.
Badge noteBadge(bool balloon)
{
    return [balloon](QPainter& p) {
        p.setPen(QPen(Qt::black, 1.0));
        p.setBrush(Qt::yellow);
        if (balloon) {
            p.drawEllipse(QRectF(1, 13, 10, 7));
            p.drawLine(QPointF(3, 19.5), QPointF(2, 22.5));
        } else {
            p.drawRect(QRectF(2.5, 13.5, 8, 9));
            p.drawLine(QPointF(4, 16.5), QPointF(9, 16.5));
            p.drawLine(QPointF(4, 19.5), QPointF(9, 19.5));
        }
    };
}

Badge linkBadge()
{
    return [](QPainter& p) {
        p.setPen(QPen(Qt::black, 1.5));
        // Without a fill both rings stay visible where they overlap, between x = 5 and 7.5.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 14.5, 6, 4));
        p.drawEllipse(QRectF(5, 17.5, 6, 4));
    };
}

QImage arrowImage(const Badge& badge)
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    outlined(p, reversedArrow());
    // An empty Badge, as revArrow has, leaves the bare arrow; calling an empty std::function would
    // throw.
    if (badge)
        badge(p);
    return image;
}

// The two drop pointers: an arrow that ends at (14, 7), straight for a drop between items, bent
// down and right for a drop as a child.
QImage moveImage(bool asChild)
{
    QImage image(24, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (asChild) {
        path.moveTo(3, 1);
        path.lineTo(3, 7);
    } else {
        path.moveTo(1, 7);
    }
    // The shaft stops at 11, under the head that spans 9 to 14, so its round end does not blunt
    // the tip.
    path.lineTo(11, 7);
    // The same path is stroked twice, white 4 wide and then black 2 wide, which leaves a white rim
    // of 1 on either side. In the other order the white would cover the black.
    p.setPen(QPen(Qt::white, 4.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    QPainterPath head;
    head.addPolygon(QPolygonF({QPointF(14, 7), QPointF(9, 2.5), QPointF(9, 11.5)}));
    head.closeSubpath();
    outlined(p, head);
    // An upright line just right of the tip, on 15.5 so that it fills one pixel column.
    p.setPen(QPen(Qt::black, 1.0));
    p.drawLine(QPointF(15.5, 1), QPointF(15.5, 13));
    return image;
}

QImage closedHandImage()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3.5, 5.5, 10, 8), 3, 3);
    // Four finger lines at x = 5.5, 7.7, 9.9 and 12.1, within the hand that spans 3.5 to 13.5.
    for (int finger = 0; finger < 4; ++finger)
        p.drawLine(QPointF(5.5 + finger * 2.2, 5.5), QPointF(5.5 + finger * 2.2, 8.5));
    return image;
}

// The ordinary arrow with a small white box at its lower right, holding a triangle that points
// down.
QImage popupImage()
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    outlined(p, plainArrow());
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(12.5, 15.5, 10, 7));
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({QPointF(15, 17.5), QPointF(20, 17.5), QPointF(17.5, 21)}));
    return image;
}

// The hot spot is counted in image pixels from the top left corner, the same coordinates the
// drawing functions use.
QCursor cursorFrom(const QString& name, QPoint hotSpot)
{
    return QCursor(QPixmap::fromImage(MouseCursor::cursorImageNamed(name)), hotSpot.x(), hotSpot.y());
}

} // namespace

// Names are matched exactly, case included, first against the arrow table and then against the
// four pointers that have drawing functions of their own. The image is painted anew on every call;
// an unknown name gives a null image.
QImage MouseCursor::cursorImageNamed(const QString& name)
{
    static const std::pair<const char*, Badge> arrows[] = {
        {"collapseArrow", signBadge(false)},
        {"expandArrow", signBadge(true)},
        {"selectArrow", [](QPainter& p) { badgeBox(p, QRectF(1.5, 15.5, 9, 6), true); }},
        {"selectAndAppendArrow", letter(QStringLiteral("+"))},
        {"deselectArrow", [](QPainter& p) { badgeBox(p, QRectF(1.5, 15.5, 9, 6), false); }},
        {"selectCellArrow", letter(QStringLiteral("1"))},
        {"deselectCellArrow", letter(QStringLiteral("1"), true)},
        {"noteArrow", noteBadge(false)},
        {"linkArrow", linkBadge()},
        {"revArrow", Badge()},
        {"attributeArrow", letter(QStringLiteral("A"))},
        {"bookmarkArrow", flagBadge(false)},
        {"unbookmarkArrow", flagBadge(true)},
        {"lockArrow", lockBadge(false)},
        {"unlockArrow", lockBadge(true)},
        {"speakersNoteArrow", noteBadge(true)},
        {"styleSheetArrow", letter(QStringLiteral("S"))},
        {"namedStyleArrow", letter(QStringLiteral("N"))},
    };
    for (const auto& [arrowName, badge] : arrows)
        if (name == QLatin1String(arrowName))
            return arrowImage(badge);
    if (name == QLatin1String("closedHandCursor"))
        return closedHandImage();
    if (name == QLatin1String("moveArrow"))
        return moveImage(false);
    if (name == QLatin1String("moveAsChildArrow"))
        return moveImage(true);
    if (name == QLatin1String("popupArrow"))
        return popupImage();
    return QImage();
}

MouseCursor* MouseCursor::sharedInstance()
{
    // The result of new is not kept here because the constructor stores it. The test takes no
    // lock, so first use belongs on the GUI thread, where Qt wants pixmaps made anyway.
    if (!g_sharedMouseCursor)
        new MouseCursor; // records itself as the shared one
    return g_sharedMouseCursor;
}

// A second object is reported in the log but still built with a full set of cursors; the shared
// pointer goes on naming the first.
MouseCursor::MouseCursor()
{
    if (g_sharedMouseCursor)
        ADVANCED_LOG("Attempt to allocate more than one MouseCursor object!");
    else
        g_sharedMouseCursor = this;
    // The tip of reversedArrow. If that outline moves, this point has to move with it, or clicks
    // land beside the visible tip. The same holds for (4, 4) with plainArrow and (14, 7) with the
    // head in moveImage.
    const QPoint arrow(19, 4);
    _closedHandCursor = cursorFrom(QStringLiteral("closedHandCursor"), QPoint(8, 8));
    _collapseArrowCursor = cursorFrom(QStringLiteral("collapseArrow"), arrow);
    _expandArrowCursor = cursorFrom(QStringLiteral("expandArrow"), arrow);
    _popupArrowCursor = cursorFrom(QStringLiteral("popupArrow"), QPoint(4, 4));
    _selectArrowCursor = cursorFrom(QStringLiteral("selectArrow"), arrow);
    _selectAndAppendArrowCursor = cursorFrom(QStringLiteral("selectAndAppendArrow"), arrow);
    _deselectArrowCursor = cursorFrom(QStringLiteral("deselectArrow"), arrow);
    _selectCellArrowCursor = cursorFrom(QStringLiteral("selectCellArrow"), arrow);
    _deselectCellArrowCursor = cursorFrom(QStringLiteral("deselectCellArrow"), arrow);
    _noteArrowCursor = cursorFrom(QStringLiteral("noteArrow"), arrow);
    _moveArrowCursor = cursorFrom(QStringLiteral("moveArrow"), QPoint(14, 7));
    _moveAsChildArrowCursor = cursorFrom(QStringLiteral("moveAsChildArrow"), QPoint(14, 7));
    _linkArrowCursor = cursorFrom(QStringLiteral("linkArrow"), arrow);
    _revArrowCursor = cursorFrom(QStringLiteral("revArrow"), arrow);
    _attributeArrow = cursorFrom(QStringLiteral("attributeArrow"), arrow);
    _bookmarkArrow = cursorFrom(QStringLiteral("bookmarkArrow"), arrow);
    _unbookmarkArrow = cursorFrom(QStringLiteral("unbookmarkArrow"), arrow);
    _lockArrow = cursorFrom(QStringLiteral("lockArrow"), arrow);
    _unlockArrow = cursorFrom(QStringLiteral("unlockArrow"), arrow);
    _speakersNoteArrow = cursorFrom(QStringLiteral("speakersNoteArrow"), arrow);
    _styleSheetArrow = cursorFrom(QStringLiteral("styleSheetArrow"), arrow);
    _namedStyleArrow = cursorFrom(QStringLiteral("namedStyleArrow"), arrow);
}

} // namespace ziv
