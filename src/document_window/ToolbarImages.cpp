/*
 * Draws the toolbar's pictures in code with QPainter, each on a fresh transparent image. A named
 * item goes through toolbarIconNamed, which asks toolbarImageNamed for two sizes; that scales the
 * painter to a 32-unit grid, tries drawPictogram and falls back to framedAbbreviation when the
 * name has no pictogram. The small shape helpers share nothing but the painter, and they leave its
 * pen, brush or font changed, so a caller must set its own before drawing further outlines. The
 * remaining functions bypass the names and the grid: they paint in pixels from a colour or a box
 * style passed in.
 */
#include "document_window/ToolbarImages.h"

#include "toolbox/Drawing.h"

#include <QPainter>
#include <QDate>
#include <QPainterPath>

#include <cmath>

namespace ziv {

namespace {

// Ink is for outlines and letters. In the pictograms built of outline rows, kRow mostly paints the
// rows that are merely there and kAccent the part that the command adds or acts on.
const QColor kInk(60, 60, 66);
const QColor kAccent(40, 110, 200);
const QColor kRow(150, 150, 160);

// Pictograms are drawn on a 32-unit grid and scaled to the asked size.
void row(QPainter& p, double x, double y, double w, const QColor& color = kRow)
{
    // The pen stays off after this call. Code that draws an outline after a row has to set a pen
    // again, and some branches below rely on it being off. The height is fixed at 5 units, so rows
    // need a pitch above 5 to stay apart.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(x, y, w, 5), 1.5, 1.5);
}

// Draws a shaft and a filled head turned to the direction of the shaft, so one routine serves
// every direction. It leaves the painter without a pen and with the brush set to the arrow's
// colour.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& color = kAccent)
{
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const double head = 7;
    QPainterPath path;
    // The tip lies 2 units beyond the end point and the two back corners 7 units behind it, 0.6
    // radians to either side. From (6,16) to (26,16) the angle is 0, so the tip is at (28,16) and
    // the corners are near (20.2,20) and (20.2,12). Leave those 2 units free when placing an arrow
    // near the edge of the grid.
    path.moveTo(to + QPointF(std::cos(angle) * 2, std::sin(angle) * 2));
    path.lineTo(to - QPointF(std::cos(angle - 0.6) * head, std::sin(angle - 0.6) * head));
    path.lineTo(to - QPointF(std::cos(angle + 0.6) * head, std::sin(angle + 0.6) * head));
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

void plus(QPainter& p, QPointF at, const QColor& color = QColor(40, 150, 70))
{
    p.setPen(QPen(color, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(at + QPointF(-5, 0), at + QPointF(5, 0));
    p.drawLine(at + QPointF(0, -5), at + QPointF(0, 5));
}

void triangle(QPainter& p, QPointF at, bool down, double s = 9, const QColor& color = kInk)
{
    QPainterPath path;
    if (down) {
        path.moveTo(at + QPointF(-s / 2, -s / 3));
        path.lineTo(at + QPointF(s / 2, -s / 3));
        path.lineTo(at + QPointF(0, s / 2));
    } else {
        path.moveTo(at + QPointF(-s / 3, -s / 2));
        path.lineTo(at + QPointF(s / 2, 0));
        path.lineTo(at + QPointF(-s / 3, s / 2));
    }
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

// Centres the text in the box. Despite its name, points is set as a pixel size, so it counts in
// units of the 32-unit grid and grows with the painter's scale; a fraction is cut off. The weight
// is cast straight to QFont::Weight and must be on that enum's scale.
void letter(QPainter& p, const QString& text, const QRectF& box, int weight, bool italic, double points = 22)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(int(points));
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(box, Qt::AlignCenter, text);
}

// Keeps to the upper left, ending near (22,22), so that the find pictograms can place their arrow
// along y 28 without touching the handle.
void magnifier(QPainter& p)
{
    p.setPen(QPen(kInk, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 5, 14, 14));
    p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 17), QPointF(22, 22));
}

void framedAbbreviation(QPainter& p, const QString& label)
{
    p.setPen(QPen(kRow, 1.5));
    p.setBrush(QColor(245, 245, 248));
    p.drawRoundedRect(QRectF(2, 4, 28, 24), 5, 5);
    // Takes the first character of each word until there are two, passing over words that begin
    // with neither a letter nor a digit. "Show & Sort Items" gives "SS": the ampersand is skipped
    // and the third initial no longer fits. When nothing qualifies, the frame shows a question
    // mark.
    QString text;
    for (const QString& word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (text.size() < 2 && word.at(0).isLetterOrNumber())
            text += word.at(0).toUpper();
    QFont font;
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRectF(2, 4, 28, 24), Qt::AlignCenter, text.isEmpty() ? QStringLiteral("?") : text);
}

// Draws the pictogram; false when the name has none.
bool drawPictogram(QPainter& p, QString name)
{
    // The name is taken by value because it is shortened here. One trailing "_s" is dropped, so
    // "Font_Bold_s" and "font_bold" share a picture. This test is case-sensitive, as it runs
    // before the name is put in lower case.
    if (name.endsWith(QLatin1String("_s")))
        name.chop(2);
    // The first matching test wins, so the order of the branches matters where tests by prefix,
    // suffix or substring overlap. A name such as "link_list" gets the list picture because the
    // "_list" test stands above the "link" one. A new exact name must come before any broader test
    // that would also accept it. Unmatched names return false with nothing drawn, which leaves the
    // canvas blank for the fallback.
    const QString n = name.toLower();
    if (n == QLatin1String("addchild")) {
        row(p, 3, 7, 20);
        row(p, 11, 17, 14, kAccent);
        plus(p, {25, 24});
    } else if (n == QLatin1String("addsiblingbelow")) {
        row(p, 3, 7, 20);
        row(p, 3, 17, 20, kAccent);
        plus(p, {26, 24});
    } else if (n == QLatin1String("addsiblingabove")) {
        row(p, 3, 9, 20, kAccent);
        row(p, 3, 19, 20);
        plus(p, {26, 7});
    } else if (n == QLatin1String("addparent")) {
        row(p, 11, 7, 16);
        row(p, 3, 19, 18, kAccent);
        plus(p, {26, 24});
    } else if (n == QLatin1String("addattribute")) {
        row(p, 3, 7, 20);
        // The row just drawn has switched the pen off, so it is set again for the hollow square
        // that stands for the attribute's mark.
        p.setPen(QPen(kAccent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(9, 16, 6, 6));
        row(p, 17, 17, 8, kAccent);
        plus(p, {26, 26});
    } else if (n == QLatin1String("moveleft") || n == QLatin1String("outdent") || n == QLatin1String("promote")) {
        row(p, 12, 6, 17);
        row(p, 12, 22, 17);
        arrow(p, {26, 16}, {6, 16});
    } else if (n == QLatin1String("moveright") || n == QLatin1String("indent") || n == QLatin1String("demote")) {
        row(p, 3, 6, 17);
        row(p, 3, 22, 17);
        arrow(p, {6, 16}, {26, 16});
    } else if (n == QLatin1String("moveup")) {
        row(p, 3, 24, 14);
        arrow(p, {22, 27}, {22, 5});
    } else if (n == QLatin1String("movedown")) {
        row(p, 3, 4, 14);
        arrow(p, {22, 5}, {22, 27});
    } else if (n == QLatin1String("collapse") || n == QLatin1String("collapsefamily")
        || n == QLatin1String("collapseall") || n == QLatin1String("collapsetoparent")) {
        triangle(p, {9, 10}, false);
        row(p, 15, 8, 14);
        // The plain command shows a single closed item; the variants that reach further show a
        // second one beneath it.
        if (n != QLatin1String("collapse")) {
            triangle(p, {9, 22}, false);
            row(p, 15, 20, 14);
        }
    } else if (n == QLatin1String("expand") || n == QLatin1String("expandfamily") || n == QLatin1String("expandall")) {
        triangle(p, {8, 9}, true);
        row(p, 14, 7, 15);
        row(p, 14, 15, 15, kAccent);
        row(p, 14, 23, 15, kAccent);
    } else if (n.startsWith(QLatin1String("hoist"))) {
        arrow(p, {16, 26}, {16, 6});
        row(p, 4, 27, 24);
        if (n != QLatin1String("hoist_hoist")) {
            p.fillRect(QRectF(4, 14, 24, 4), Qt::transparent);
            arrow(p, {16, 6}, {16, 24}, QColor(190, 80, 60));
        }
    } else if (n == QLatin1String("font_bold")) {
        letter(p, QStringLiteral("B"), QRectF(0, 0, 32, 32), 800, false);
    } else if (n == QLatin1String("font_italic")) {
        letter(p, QStringLiteral("I"), QRectF(0, 0, 32, 32), 400, true);
    } else if (n == QLatin1String("font_underline")) {
        // The box is shorter and starts 2 units higher than for the other letters, which moves its
        // centre from y 16 to y 13 and leaves room for the bar at 26 to 28.
        letter(p, QStringLiteral("U"), QRectF(0, -2, 32, 30), 400, false);
        p.fillRect(QRectF(8, 26, 16, 2), kInk);
    } else if (n == QLatin1String("font_strikethrough")) {
        letter(p, QStringLiteral("S"), QRectF(0, 0, 32, 32), 400, false);
        p.fillRect(QRectF(6, 16, 20, 2), QColor(200, 50, 50));
    } else if (n == QLatin1String("font_outline")) {
        QPainterPath path;
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(24);
        font.setBold(true);
        // The glyph is turned into a path so that it can be filled white and stroked separately.
        // Unlike the letter helper, addText takes the left end of the baseline, here (8,25), not a
        // box to centre in.
        path.addText(8, 25, font, QStringLiteral("O"));
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawPath(path);
    } else if (n == QLatin1String("font_shadow")) {
        letter(p, QStringLiteral("S"), QRectF(2, 2, 32, 32), 700, false);
        p.setPen(QColor(180, 180, 190));
        letter(p, QStringLiteral("S"), QRectF(0, 0, 32, 32), 700, false);
    } else if (n == QLatin1String("text_larger") || n == QLatin1String("text_smaller")) {
        letter(p, QStringLiteral("A"), QRectF(0, 2, 24, 30), 600, false, n == QLatin1String("text_larger") ? 24 : 16);
        if (n == QLatin1String("text_larger"))
            plus(p, {25, 9});
        else {
            // Matches plus() in pen width and length and is centred on the same point (25,9), so
            // the larger and smaller pictures look like a pair.
            p.setPen(QPen(QColor(190, 80, 60), 3.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(20, 9), QPointF(30, 9));
        }
    } else if (n == QLatin1String("findforward") || n == QLatin1String("findbackward")) {
        magnifier(p);
        if (n == QLatin1String("findforward"))
            arrow(p, {17, 28}, {30, 28});
        else
            arrow(p, {30, 28}, {17, 28});
    } else if (n == QLatin1String("trash")) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(QColor(230, 230, 235));
        p.drawRect(QRectF(8, 9, 16, 19));
        p.drawLine(QPointF(5, 8), QPointF(27, 8));
        p.drawLine(QPointF(13, 5), QPointF(19, 5));
        for (int x : {12, 16, 20})
            p.drawLine(QPointF(x, 12), QPointF(x, 25));
    } else if (n == QLatin1String("checked") || n == QLatin1String("unchecked") || n == QLatin1String("add_checkbox")
        || n == QLatin1String("remove_checkbox")) {
        // The last argument is 1 for "checked", -1 for "remove_checkbox" and 0 for both
        // "unchecked" and "add_checkbox"; the plus sign is what tells those two apart.
        drawCheckbox(p, 0, 0, 32, n == QLatin1String("checked") ? 1 : n == QLatin1String("remove_checkbox") ? -1 : 0);
        if (n == QLatin1String("add_checkbox"))
            plus(p, {25, 25});
    } else if (n == QLatin1String("lock") || n == QLatin1String("unlock")) {
        p.setPen(QPen(kInk, 3));
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, anticlockwise from the right-hand side.
        // Closed, the shackle is the full half circle of 180 degrees; open, it stops at 140 and so
        // falls short on the left.
        p.drawArc(QRectF(10, 4, 12, 14), 0, n == QLatin1String("lock") ? 180 * 16 : 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 150, 40));
        p.drawRoundedRect(QRectF(7, 14, 18, 14), 2, 2);
    } else if (n == QLatin1String("putbookmark") || n == QLatin1String("removebookmark")) {
        QPainterPath path;
        path.moveTo(9, 4);
        path.lineTo(23, 4);
        path.lineTo(23, 28);
        path.lineTo(16, 21);
        path.lineTo(9, 28);
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(n == QLatin1String("putbookmark") ? QColor(210, 60, 60) : QColor(170, 170, 175));
        p.drawPath(path);
    } else if (n == QLatin1String("mark") || n == QLatin1String("unmark") || n == QLatin1String("unmarkall")) {
        p.setPen(QPen(kAccent, 2, Qt::DashLine));
        p.setBrush(n == QLatin1String("mark") ? QColor(40, 110, 200, 60) : Qt::NoBrush);
        p.drawRect(QRectF(4, 8, 24, 16));
    } else if (n.startsWith(QLatin1String("divideinto"))) {
        // A row cut in two, the second half going where the name says.
        row(p, 3, 6, 11);
        p.setPen(QPen(QColor(190, 80, 60), 2, Qt::DashLine));
        p.drawLine(QPointF(16, 3), QPointF(16, 12));
        // The endings choose where the second half lands. "child" adds 10 and puts it at x 13,
        // indented under the first; "parent" adds 0 and puts it at x 3, flush left; anything else
        // adds 3 and puts it at x 6. For "above" it moves up to y 15 and a further plain row
        // follows at y 24.
        const double x = n.endsWith(QLatin1String("child")) ? 10 : n.endsWith(QLatin1String("parent")) ? 0 : 3;
        const double y = n.endsWith(QLatin1String("above")) ? 15 : 20;
        row(p, 3 + x, y, 13, kAccent);
        if (n.endsWith(QLatin1String("above")))
            row(p, 3, 24, 11);
    } else if (n == QLatin1String("combine")) {
        row(p, 3, 6, 12);
        row(p, 17, 6, 12, kAccent);
        arrow(p, {23, 24}, {23, 14});
        row(p, 3, 22, 14);
    } else if (n == QLatin1String("group")) {
        row(p, 3, 4, 18, kAccent);
        row(p, 10, 13, 16);
        row(p, 10, 22, 16);
        p.setPen(QPen(kAccent, 2));
        p.drawLine(QPointF(6, 10), QPointF(6, 25));
    } else if (n == QLatin1String("clone") || n == QLatin1String("unclone") || n == QLatin1String("uncloneall")) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(QColor(250, 250, 252));
        p.drawRoundedRect(QRectF(4, 4, 16, 14), 2, 2);
        p.setBrush(QColor(215, 230, 250));
        p.drawRoundedRect(QRectF(11, 12, 16, 14), 2, 2);
        if (n != QLatin1String("clone")) {
            p.setPen(QPen(QColor(190, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 28), QPointF(28, 5));
        }
    } else if (n.startsWith(QLatin1String("comment"))) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(n.endsWith(QLatin1String("hide")) ? QColor(250, 235, 150) : QColor(255, 250, 200));
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 26, 18), 4, 4);
        bubble.moveTo(9, 22);
        bubble.lineTo(8, 29);
        bubble.lineTo(15, 22);
        // simplified() merges the rounded box and the tail, which are separate subpaths, so that
        // they are stroked as one outline.
        p.drawPath(bubble.simplified());
        row(p, 7, 9, 18, kRow);
        row(p, 7, 15, 12, kRow);
    } else if (n.startsWith(QLatin1String("attributes"))) {
        row(p, 3, 5, 22);
        for (int y : {14, 22}) {
            // Set anew on each pass, because row() at the end of the previous one turned the pen
            // off and the square would lose its outline.
            p.setPen(QPen(kAccent, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(8, y, 5, 5));
            row(p, 16, y, 12, n.endsWith(QLatin1String("hide")) ? kRow : kAccent);
        }
    } else if (n == QLatin1String("showoneline") || n == QLatin1String("showalllines")) {
        row(p, 3, 5, 26);
        if (n == QLatin1String("showalllines")) {
            row(p, 3, 13, 26);
            row(p, 3, 21, 16);
        } else {
            // The dots are filled without an outline only because the row above left the pen off.
            p.setBrush(kInk);
            for (int x : {6, 12, 18})
                p.drawEllipse(QPointF(x, 18), 1.8, 1.8);
        }
    } else if (n == QLatin1String("hide") || n == QLatin1String("unhide") || n == QLatin1String("hideall")
        || n == QLatin1String("unhideall")) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(Qt::white);
        QPainterPath eye;
        eye.moveTo(3, 16);
        // The curve reaches only halfway to its control point: with ends at y 16 and the control
        // at y 4 the lid peaks at y 10, and the lower one likewise at y 22. The pupil of radius
        // 4.5 around y 16 fits between them.
        eye.quadTo(16, 4, 29, 16);
        eye.quadTo(16, 28, 3, 16);
        p.drawPath(eye);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
        if (n == QLatin1String("hide") || n == QLatin1String("hideall")) {
            p.setPen(QPen(QColor(190, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6, 27), QPointF(26, 5));
        }
    } else if (n == QLatin1String("start_new_page") || n == QLatin1String("clear_page_break")) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        // The two pages leave a gap from y 13 to y 19, and the dashed break runs through its
        // middle at 16. Only the colour of that line separates starting a page from clearing the
        // break.
        p.drawRect(QRectF(7, 2, 18, 11));
        p.drawRect(QRectF(7, 19, 18, 11));
        p.setPen(QPen(n == QLatin1String("start_new_page") ? kAccent : QColor(190, 60, 60), 2, Qt::DashLine));
        p.drawLine(QPointF(2, 16), QPointF(30, 16));
    } else if (n.startsWith(QLatin1String("align_"))) {
        // The last character of the name selects the alignment: 0 left, 1 centred, 2 justified,
        // anything higher right. If it is not a digit, toInt() yields 0 and the lines are drawn
        // flush left.
        const int column = n.right(1).toInt();
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        const double widths[] = {22, 14, 22, 16};
        for (int line = 0; line < 4; ++line) {
            // Justified lines all take the full 24 units between x 4 and x 28; the others have
            // ragged widths. The second line is 14 wide, so it starts at 4 when left, at 16 - 7 =
            // 9 when centred and at 28 - 14 = 14 when right.
            const double w = column == 2 ? 24 : widths[line];
            const double x = column == 0 ? 4 : column == 1 ? 16 - w / 2 : column == 2 ? 4 : 28 - w;
            p.drawRect(QRectF(x, 6 + line * 6, w, 3));
        }
    } else if (n.startsWith(QLatin1String("font_copy")) || n.startsWith(QLatin1String("font_paste"))) {
        const bool ruler = n.endsWith(QLatin1String("ruler"));
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 4, 16, 20));
        if (ruler) {
            // The ticks fall at 6, 9, 12, 15 and 18, so odd and even alternate: the even ones
            // reach down to y 11 and the odd ones to y 9, like the divisions of a ruler.
            for (int x = 6; x < 20; x += 3)
                p.drawLine(QPointF(x, 4), QPointF(x, x % 2 ? 9 : 11));
        } else
            letter(p, QStringLiteral("F"), QRectF(4, 4, 16, 20), 700, false, 14);
        if (n.startsWith(QLatin1String("font_copy")))
            plus(p, {25, 24});
        else
            arrow(p, {30, 25}, {19, 25});
    } else if (n == QLatin1String("swapfields")) {
        row(p, 3, 6, 12);
        row(p, 17, 22, 12, kAccent);
        arrow(p, {8, 14}, {24, 18});
    } else if (n == QLatin1String("jot")) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(255, 250, 200));
        p.drawRect(QRectF(4, 4, 20, 24));
        p.setPen(QPen(QColor(190, 110, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 22), QPointF(28, 8));
    } else if (n == QLatin1String("font_face")) {
        letter(p, QStringLiteral("Aa"), QRectF(0, 0, 32, 32), 500, false, 17);
    } else if (n == QLatin1String("font_stylesheet")) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 4, 22, 24));
        for (int y : {9, 15, 21})
            row(p, 9, y, 14, y == 9 ? kAccent : kRow);
    } else if (n.startsWith(QLatin1String("add_column"))) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 5, 20, 22));
        p.drawLine(QPointF(13, 5), QPointF(13, 27));
        p.fillRect(QRectF(14, 6, 8, 20), QColor(215, 230, 250));
        // Skips the 11 characters of "add_column_", so "add_column_date" leaves "date" and shows a
        // D. A type not listed, or none at all, shows a T.
        const QString type = n.mid(11);
        const QString mark = type == QLatin1String("button") ? QStringLiteral("\u2713")
            : type == QLatin1String("date")                  ? QStringLiteral("D")
            : type == QLatin1String("number")                ? QStringLiteral("#")
            : type == QLatin1String("popup")                 ? QStringLiteral("\u25BE")
            : type == QLatin1String("duration")              ? QStringLiteral("h")
                                                             : QStringLiteral("T");
        letter(p, mark, QRectF(13, 5, 10, 22), 700, false, 11);
        plus(p, {26, 25});
    } else if (n.startsWith(QLatin1String("target_"))) {
        // Which items the commands act on: the item alone, its children, its family or all below.
        const bool box = n.startsWith(QLatin1String("target_box"));
        // The prefix is 11 characters long for "target_box_" and 7 for "target_". Both
        // "target_box_self" and "target_self" therefore leave "self", and the box only adds the
        // frame at the end.
        const QString target = n.mid(box ? 11 : 7);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRect(QRectF(3, 4, 14, 6));
        // Three stepped bars stand for the item, its children and what lies deeper, and accent
        // marks those that are acted on. "self" lights only the first, "children" only the second,
        // "family" and "descendants" all three.
        const QColor under = target == QLatin1String("self") ? kRow : kAccent;
        p.setBrush(target == QLatin1String("children") ? kAccent : under);
        p.drawRect(QRectF(9, 13, 14, 6));
        p.setBrush(target == QLatin1String("descendants") || target == QLatin1String("family") ? kAccent : kRow);
        p.drawRect(QRectF(15, 22, 14, 6));
        // The first bar was painted in accent at the start, before the target was looked at, so
        // for "children" it is covered in grey here.
        if (target == QLatin1String("children"))
            p.fillRect(QRectF(3, 4, 14, 6), kRow);
        if (box) {
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(1, 1, 30, 30));
        }
    } else if (n.contains(QLatin1String("row_header")) || n.contains(QLatin1String("column_header"))) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 4, 26, 24));
        // A name that begins with "hide" gets here because the earlier test for "hide" compares
        // the whole name. Its header strip is grey, while the strip of the other names is in
        // accent. A name containing "row" has the strip at the left, otherwise it runs along the
        // top.
        if (n.contains(QLatin1String("row")))
            p.fillRect(QRectF(4, 5, 6, 22), n.startsWith(QLatin1String("hide")) ? kRow : kAccent);
        else
            p.fillRect(QRectF(4, 5, 24, 6), n.startsWith(QLatin1String("hide")) ? kRow : kAccent);
    } else if (n.startsWith(QLatin1String("invisible_char"))) {
        letter(p, QStringLiteral("\u00B6"), QRectF(0, 0, 32, 32), 400, false, 22);
    } else if (n.startsWith(QLatin1String("text_ruler"))) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(250, 245, 225));
        p.drawRect(QRectF(2, 10, 28, 12));
        // Ticks stand every 4 units from x 5. Those with a remainder of 5 when divided by 8,
        // namely 5, 13, 21 and 29, are 7 units long and the ones between them 4.
        for (int x = 5; x < 30; x += 4)
            p.drawLine(QPointF(x, 10), QPointF(x, x % 8 == 5 ? 17 : 14));
    } else if (n.startsWith(QLatin1String("go_"))) {
        // Only "go_next" points right; every other name with this prefix points left.
        arrow(p, n == QLatin1String("go_next") ? QPointF(5, 16) : QPointF(27, 16),
            n == QLatin1String("go_next") ? QPointF(27, 16) : QPointF(5, 16));
    } else if (n.startsWith(QLatin1String("connect_"))) {
        // Two boxes joined, with the direction of the connection made.
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 3, 11, 8));
        p.drawRect(QRectF(19, 21, 11, 8));
        // "connect_two_way" passes both this test and the next, giving two arrows side by side
        // with a head at either end. A name with this prefix but none of the endings tested here
        // shows the two boxes alone.
        if (n == QLatin1String("connect_forward") || n == QLatin1String("connect_two_way"))
            arrow(p, QPointF(9, 12), QPointF(22, 20));
        if (n == QLatin1String("connect_backward") || n == QLatin1String("connect_two_way"))
            arrow(p, QPointF(23, 20), QPointF(10, 12));
        if (n == QLatin1String("connect_edit")) {
            p.setPen(QPen(kAccent, 2));
            p.drawLine(QPointF(8, 11), QPointF(24, 21));
            letter(p, QStringLiteral("\u2026"), QRectF(16, 0, 16, 14), 700, false, 14);
        }
    } else if (n.endsWith(QLatin1String("_list")) || n == QLatin1String("bookmarks") || n == QLatin1String("files")) {
        // A list: rows behind the mark of what it lists.
        for (double y : {6.0, 14.0, 22.0})
            row(p, 12, y, 18);
        if (n.startsWith(QLatin1String("history")))
            arrow(p, QPointF(10, 16), QPointF(2, 16));
        else if (n == QLatin1String("bookmarks")) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(210, 60, 60));
            p.drawRect(QRectF(2, 4, 7, 22));
        } else if (n == QLatin1String("files")) {
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1, 6, 9, 12));
        } else {
            p.setPen(QPen(kAccent, 2));
            p.drawLine(QPointF(2, 8), QPointF(9, 24));
        }
    } else if (n.startsWith(QLatin1String("link")) || n == QLatin1String("referredfrom") || n == QLatin1String("connect")
        || n == QLatin1String("disconnect_all")) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 3, 11, 8));
        p.drawRect(QRectF(19, 21, 11, 8));
        // The names in this branch share one picture of two joined boxes; only "disconnect_all"
        // differs, by its red line.
        p.setPen(QPen(n == QLatin1String("disconnect_all") ? QColor(190, 60, 60) : kAccent, 2));
        p.drawLine(QPointF(8, 11), QPointF(24, 21));
    } else if (n == QLatin1String("datestamp") || n == QLatin1String("timestamp") || n == QLatin1String("datetimestamp")) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        if (n == QLatin1String("timestamp")) {
            p.drawEllipse(QRectF(4, 4, 24, 24));
            p.drawLine(QPointF(16, 16), QPointF(16, 8));
            p.drawLine(QPointF(16, 16), QPointF(22, 18));
        } else {
            p.drawRect(QRectF(4, 6, 24, 22));
            p.fillRect(QRectF(4, 6, 24, 6), QColor(200, 60, 60));
            // The day of the month is read when the picture is drawn. An icon that is kept past
            // midnight goes on showing the old day until it is made again.
            letter(p, QString::number(QDate::currentDate().day()), QRectF(4, 12, 24, 16), 600, false, 12);
        }
    } else if (n == QLatin1String("savedocumentitemimage")) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(90, 110, 150));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 3, 3);
        p.fillRect(QRectF(9, 5, 14, 8), Qt::white);
        p.fillRect(QRectF(9, 18, 14, 9), QColor(220, 225, 235));
    } else {
        return false;
    }
    return true;
}

QImage newImage(int width, int height)
{
    // The pixels of a new QImage are uninitialised, so the fill is required: the pictures do not
    // cover their whole area, and whatever was in memory would show through.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// Returns a square picture of the given size in pixels, and draws something even for an unknown
// name. The label is used only then, and the name takes its place if the label is empty.
QImage toolbarImageNamed(const QString& name, int size, const QString& label)
{
    QImage image = newImage(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on everything is measured in grid units, pen widths and font sizes included. At
    // size 24 the factor is 0.75, so a row 20 units wide comes out 15 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    if (!drawPictogram(p, name))
        framedAbbreviation(p, label.isEmpty() ? name : label);
    return image;
}

// Draws the picture twice, at the size and at double the size, so that QIcon has a sharp one to
// choose on dense screens and need not enlarge the small one. QPixmap requires the GUI application
// object to exist before this is called.
QIcon toolbarIconNamed(const QString& name, int size, const QString& label)
{
    QIcon icon;
    for (int scale : {1, 2})
        icon.addPixmap(QPixmap::fromImage(toolbarImageNamed(name, size * scale, label)));
    return icon;
}

// The three colour images are drawn with y growing downward: the original's bottom-left origin
// is turned with y' = 18 - y - height.
QImage textForegroundColorImage(const Ref<Color>& color)
{
    QImage image = newImage(18, 18);
    QPainter p(&image);
    const QColor dark = QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3);
    p.fillRect(QRectF(8, 0, 10, 10), Qt::white);
    p.setPen(dark);
    p.drawRect(QRectF(8, 0, 9.5, 9.5));
    QFont font = getFontOfSize(QStringLiteral("Times Bold"), 18)->toQFont();
    font.setBold(true);
    font.setPixelSize(18);
    p.setFont(font);
    // The terms cancel out to a rectangle at (2,1), while the one for the second T comes to (1,0).
    // The dark letter thus shows one pixel to the right of and below the coloured one, as its
    // shadow, and has to be drawn first. A null colour makes the upper letter black.
    p.drawText(QRectF(2, 5 - 18 + 18, 18, 18).translated(0, -4), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("T"));
    p.setPen(color ? color->toQColor() : QColor(Qt::black));
    p.drawText(QRectF(1, 4 - 18 + 18, 18, 18).translated(0, -4), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("T"));
    return image;
}

QImage textBackgroundColorImage(const Ref<Color>& color)
{
    QImage image = newImage(18, 18);
    QPainter p(&image);
    // A null colour is replaced by white before the tile is drawn. The tile, its inner white line
    // and the dark frame come first, because the black T overlaps their lower left part.
    drawTileForColorInRect(p, color ? color : Color::whiteColor(), QRectF(4, 0, 14, 14), true);
    p.setPen(Qt::white);
    p.drawRect(QRectF(5, 1, 11.5, 11.5));
    p.setPen(QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3));
    p.drawRect(QRectF(4, 0, 13.5, 13.5));
    QFont font = getFontOfSize(QStringLiteral("Times Bold"), 16)->toQFont();
    font.setBold(true);
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(2, 0, 16, 18).translated(0, 1), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("T"));
    return image;
}

QImage backgroundColorImage(const Ref<Color>& color)
{
    QImage image = newImage(18, 18);
    QPainter p(&image);
    // The colour is handed on as it is, even when null; no default is put in its place here.
    drawTileForColorInRect(p, color, QRectF(2, 0, 16, 16), true);
    p.setPen(Qt::white);
    p.drawRect(QRectF(3, 1, 13.5, 13.5));
    p.setPen(QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3));
    p.drawRect(QRectF(2, 0, 15.5, 15.5));
    // Drawn last because it covers part of the tile: the black square spans 0 to 8 across and 10
    // to 18 down, the tile starts at x 2 and ends at y 16, so they share a corner of 6 by 6
    // pixels.
    p.fillRect(QRectF(0, 10, 8, 8), Qt::black);
    return image;
}

// Previews a box style on a square image, over a light grey checker pattern if asked for, which
// lets transparent parts of the style be seen.
QImage boxStyleImage(const Ref<Dictionary>& boxStyle, int size, bool checker)
{
    QImage image = newImage(size, size);
    QPainter p(&image);
    if (checker)
        drawCheckerInRect(p, QRectF(0, 0, size, size), 5, Color::colorWithCalibratedWhite(0.9, 1.0),
            Color::colorWithCalibratedWhite(0.85, 1.0));
    // The drawing attributes sit in a nested dictionary under "style". If the box style is null,
    // or that entry is missing or empty, the result is just the checker pattern or a fully
    // transparent image.
    const Ref<Dictionary> style = boxStyle ? boxStyle->dictionaryForKey(QStringLiteral("style")) : nullptr;
    if (!style || style->count() == 0)
        return image;
    // The margin leaves room for lines drawn around the rectangle. Size 24 gets 4 pixels on each
    // side and so a box of 16; any other size gets 2, so that 18 leaves a box of 14.
    const double inset = size == 24 ? 4 : 2;
    const QRectF rect(inset, inset, size - 2 * inset, size - 2 * inset);
    // The background goes first so that the lines are painted over it and stay visible.
    drawBackgroundImageForLinesAroundRect(p, rect, style, true);
    drawLinesAroundRect(p, rect, style, false);
    return image;
}

} // namespace ziv
