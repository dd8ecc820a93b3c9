/*
 * Records freehand strokes from a mouse or pen as a flat list of point records and turns that list
 * into screen output, a PDF and a bitmap. A direction of 1 starts a stroke, 0 continues it and -1
 * ends it; drawing and undo rely on these marks to find where a stroke begins and ends. The
 * drawing view sends its points to the controller's appendPoint, and both views call back into the
 * controller to paint. One stroke is one undo step, registered when its end record arrives. done()
 * exports the list before it empties it and closes the panel.
 */
#include "panes/JotViewController.h"

#include "document_window/DocumentWindow.h"
#include "platform/services/UndoManager.h"
#include "platform/text/Color.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPushButton>
#include <QTabletEvent>
#include <QVBoxLayout>

#include <chrono>

namespace ziv {

namespace {

const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kTime = QStringLiteral("time");
const QString kDirection = QStringLiteral("direction");
const QString kPressure = QStringLiteral("pressure");
const QString kSize = QStringLiteral("size");
const QString kColor = QStringLiteral("color");

constexpr int kPenSizes = 4;
constexpr int kPenColors = 8;

QColor colorOfRecord(const Ref<Dictionary>& record)
{
    const Ref<Color> color = record->objectForKey(kColor).as<Color>();
    return color ? color->toQColor() : QColor(Qt::black);
}

} // namespace

// Whole seconds and the microsecond remainder are converted apart and then added: 1500000
// microseconds give 1 + 0.5 = 1.5. Being system time, it can jump when the clock is set.
double gettimeofday_sec()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return double(micro / 1000000) + double(micro % 1000000) * 1e-6;
}

// --- Views ---

JotView::JotView(JotViewController* controller, QWidget* parent)
    : QWidget(parent)
    , theController(controller)
{
    setObjectName(QStringLiteral("VIEW_jot"));
    // Tablet moves then arrive while the pen merely hovers too, which is why tabletEvent tests
    // _tabletStroke before it takes a move.
    setAttribute(Qt::WA_TabletTracking);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

void JotView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    theController->drawContents(painter, QRectF(event->rect()));
}

// Packs one point with the pen settings of this moment, so a later change of size or colour leaves
// recorded points as they are. A press (1) asks for no repaint, because drawContents strokes a
// path at an end record or a trailing move record and a lone start adds nothing to see.
void JotView::appendPoint(const QPointF& position, int direction, double pressure)
{
    Ref<Dictionary> record = Dictionary::create();
    record->setObject(Value(double(position.x())), kX);
    record->setObject(Value(double(position.y())), kY);
    record->setObject(Value(gettimeofday_sec()), kTime);
    record->setObject(Value(direction), kDirection);
    record->setObject(Value(pressure), kPressure);
    record->setObject(Value(int(theController->penSize())), kSize);
    record->setObject(Value(Color::colorWithQColor(theController->penColor())), kColor);
    theController->appendPoint(Array::create({Value(record)}));
    if (direction != 1)
        update();
}

void JotView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !_tabletStroke)
        appendPoint(event->position(), 1, 1.0);
}

void JotView::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no button of its own, so the held buttons are tested instead.
    if ((event->buttons() & Qt::LeftButton) && !_tabletStroke)
        appendPoint(event->position(), 0, 1.0);
}

void JotView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !_tabletStroke)
        appendPoint(event->position(), -1, 1.0);
}

// A pen carries its pressure; the mouse events Qt makes from it afterwards are not drawn twice.
void JotView::tabletEvent(QTabletEvent* event)
{
    const double pressure = event->pressure();
    switch (event->type()) {
    case QEvent::TabletPress:
        // From here to the release the mouse handlers ignore their events.
        _tabletStroke = true;
        appendPoint(event->position(), 1, pressure);
        break;
    case QEvent::TabletMove:
        if (_tabletStroke)
            appendPoint(event->position(), 0, pressure);
        break;
    case QEvent::TabletRelease:
        if (_tabletStroke)
            appendPoint(event->position(), -1, pressure);
        _tabletStroke = false;
        break;
    default:
        break;
    }
    // Qt makes mouse events from tablet events that are left unaccepted.
    event->accept();
}

JotBaseView::JotBaseView(JotViewController* controller, QWidget* parent)
    : QWidget(parent)
    , theController(controller)
{
    setObjectName(QStringLiteral("VIEW_grid"));
    // Spares Qt the erasing of the background; in return paintEvent has to fill the whole exposed
    // rectangle, which it does in white before the grid.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void JotBaseView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    theController->drawBackground(painter, QRectF(event->rect()));
}

// --- The controller ---

JotViewController::JotViewController(DocumentWindow* document)
    : theDocument(document)
{
    doInitialization();
}

JotViewController::~JotViewController()
{
    // The panel is a child of the document window, which may have deleted it first; the QPointer
    // is null then and the delete does nothing.
    delete PNL_jot.data();
}

// Builds the panel once: a set VIEW_grid marks it as done. The connections use the panel as
// context, so they end with it.
void JotViewController::doInitialization()
{
    if (VIEW_grid)
        return;
    auto* panel = new QDialog(theDocument);
    panel->setObjectName(QStringLiteral("PNL_jot"));
    panel->setWindowTitle(QObject::tr("Sketch"));
    PNL_jot = panel;
    auto* layout = new QVBoxLayout(panel);
    auto* pens = new QHBoxLayout;
    MTRX_pen_size = new QButtonGroup(panel);
    for (int column = 0; column < kPenSizes; ++column) {
        auto* button = new QPushButton(QString::number(column + 1), panel);
        button->setObjectName(QStringLiteral("BTN_pen_size_%1").arg(column));
        button->setCheckable(true);
        button->setFixedWidth(28);
        MTRX_pen_size->addButton(button, column);
        pens->addWidget(button);
    }
    // Matches the initial pen_size of 0; setChecked does not emit idClicked, so the two have to
    // agree by themselves.
    MTRX_pen_size->button(0)->setChecked(true);
    pens->addSpacing(12);
    MTRX_pen_color = new QButtonGroup(panel);
    for (int column = 0; column < kPenColors; ++column) {
        auto* button = new QPushButton(panel);
        button->setObjectName(QStringLiteral("BTN_pen_color_%1").arg(column));
        button->setCheckable(true);
        button->setFixedSize(22, 22);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid gray; }"
                                             "QPushButton:checked { border: 3px solid #444; }")
                                  .arg(colorOfColumn(column).name()));
        MTRX_pen_color->addButton(button, column);
        pens->addWidget(button);
    }
    MTRX_pen_color->button(0)->setChecked(true);
    pens->addStretch();
    layout->addLayout(pens);
    QObject::connect(MTRX_pen_size, &QButtonGroup::idClicked, panel, [this](int id) { changePenSize(id); });
    QObject::connect(MTRX_pen_color, &QButtonGroup::idClicked, panel, [this](int id) { changePenColor(id); });

    VIEW_grid = new JotBaseView(this, panel);
    VIEW_grid->setMinimumSize(400, 260);
    auto* grid = new QVBoxLayout(VIEW_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    // A child of the grid view that fills it without margins: the grid is painted first and shows
    // through wherever no stroke lies.
    VIEW_jot = new JotView(this, VIEW_grid);
    grid->addWidget(VIEW_jot);
    layout->addWidget(VIEW_grid, 1);

    auto* buttons = new QHBoxLayout;
    BTN_undo = new QPushButton(QObject::tr("Undo"), panel);
    BTN_redo = new QPushButton(QObject::tr("Redo"), panel);
    BTN_clear = new QPushButton(QObject::tr("Clear"), panel);
    BTN_cancel = new QPushButton(QObject::tr("Cancel"), panel);
    BTN_insert = new QPushButton(QObject::tr("Insert"), panel);
    const std::pair<QPushButton*, const char*> names[] = {{BTN_undo, "BTN_undo"}, {BTN_redo, "BTN_redo"},
        {BTN_clear, "BTN_clear"}, {BTN_cancel, "BTN_cancel"}, {BTN_insert, "BTN_insert"}};
    for (const auto& [button, name] : names) {
        button->setObjectName(QString::fromLatin1(name));
        // Buttons in a QDialog are auto-default otherwise, and Enter could then press one of them,
        // such as Cancel, and drop the drawing.
        button->setAutoDefault(false);
    }
    buttons->addWidget(BTN_undo);
    buttons->addWidget(BTN_redo);
    buttons->addWidget(BTN_clear);
    buttons->addStretch();
    buttons->addWidget(BTN_cancel);
    buttons->addWidget(BTN_insert);
    layout->addLayout(buttons);
    QObject::connect(BTN_undo, &QPushButton::clicked, panel, [this] { undo(); });
    QObject::connect(BTN_redo, &QPushButton::clicked, panel, [this] { redo(); });
    QObject::connect(BTN_clear, &QPushButton::clicked, panel, [this] { clear(); });
    QObject::connect(BTN_cancel, &QPushButton::clicked, panel, [this] { done(0); });
    QObject::connect(BTN_insert, &QPushButton::clicked, panel, [this] { done(1); });

    // The list and the undo manager must exist before validateButtons, which reads both.
    array_points = Array::create();
    _undoManager = std::make_unique<UndoManager>();
    _undoManager->setLevelsOfUndo(50);
    _undoManager->addChangeObserver(this, [this](UndoChange) { validateButtons(); });
    gridMode = 1;
    validateButtons();
}

// The result is the tag that done() hands to the dialog. The flag is reset first, so a cancelled
// run does not report the drawing of an earlier one.
int JotViewController::runModal()
{
    _placedDrawing = false;
    validateButtons();
    return PNL_jot->exec();
}

QColor JotViewController::colorOfColumn(int column)
{
    switch (column) {
    case 1:
        return QColor::fromRgbF(1, 0, 0);
    case 2:
        return QColor::fromRgbF(0, 0, 1);
    case 3:
        return QColor::fromRgbF(0, 1, 0);
    case 4:
        return QColor::fromRgbF(1, 0, 1);
    case 5:
        return QColor::fromRgbF(1, 1, 0);
    case 6:
        return QColor::fromRgbF(0, 1, 1);
    case 7:
        return QColor::fromRgbF(1, 0.5f, 0);
    default:
        return QColor::fromRgbF(0, 0, 0);
    }
}

void JotViewController::changePenSize(int column)
{
    pen_size = column;
}

void JotViewController::changePenColor(int column)
{
    pen_color = column;
}

QColor JotViewController::penColor() const
{
    return colorOfColumn(pen_color);
}

// Takes single points from the view and whole strokes from a redo. The last record decides: a
// direction of -1 means a complete stroke, which gets one undo step, whereas start and move
// records register none. It does not repaint; the view or redo() does that.
void JotViewController::appendPoint(const Ref<Array>& points)
{
    if (!points || points->count() == 0)
        return;
    array_points->addObjectsFromArray(*points);
    const Ref<Dictionary> last = points->lastObject().toDictionary();
    if (last && last->objectForKey(kDirection).toInt() == -1) {
        _undoManager->registerUndo(this, [this] { cutLastScribe(); });
        _undoManager->setActionName(QObject::tr("Scribe"));
    }
    validateButtons();
}

// Takes the newest stroke off the list, as the undo of appendPoint. With directions 1, 0, -1, 1,
// 0, -1 the search starts at index 5 and stops at 3; records 3 to 5 move to a list of their own
// and 0 to 2 remain. Without a start record it goes down to index 0.
void JotViewController::cutLastScribe()
{
    if (array_points->count() == 0)
        return;
    qsizetype start = array_points->count() - 1;
    while (start > 0 && array_points->objectAtIndex(start).toDictionary()->objectForKey(kDirection).toInt() != 1)
        --start;
    const Ref<Array> stroke = Array::create();
    for (qsizetype i = start; i < array_points->count(); ++i)
        stroke->addObject(array_points->objectAtIndex(i));
    while (array_points->count() > start)
        array_points->removeObjectAtIndex(array_points->count() - 1);
    // Registered while an undo runs, this is what redo calls; the stroke ends in -1, so
    // appendPoint registers cutLastScribe again and the pair can alternate.
    _undoManager->registerUndo(this, [this, stroke] { appendPoint(stroke); });
    _undoManager->setActionName(QObject::tr("Scribe"));
    redraw();
}

// The points are copied because the list is emptied in place; the copy lives in the undo action
// and undoClear puts it back.
void JotViewController::clear()
{
    const Ref<Array> copy = Array::create();
    copy->addObjectsFromArray(*array_points);
    array_points->removeAllObjects();
    _undoManager->registerUndo(this, [this, copy] { undoClear(copy); });
    _undoManager->setActionName(QObject::tr("Clear"));
    redraw();
}

// Appends instead of replacing, which restores the former drawing because the list is empty again
// by the time the clear is undone. Its own undo is clear(), so redo empties the list once more.
void JotViewController::undoClear(const Ref<Array>& points)
{
    array_points->addObjectsFromArray(*points);
    _undoManager->registerUndo(this, [this] { clear(); });
    _undoManager->setActionName(QObject::tr("Clear"));
    redraw();
}

void JotViewController::undo()
{
    if (!_undoManager->canUndo())
        return;
    _undoManager->undo();
    redraw();
}

void JotViewController::redo()
{
    if (!_undoManager->canRedo())
        return;
    _undoManager->redo();
    // Needed here: a stroke that comes back through appendPoint updates the buttons but not the
    // view.
    redraw();
}

bool JotViewController::canUndo() const
{
    return _undoManager->canUndo();
}

bool JotViewController::canRedo() const
{
    return _undoManager->canRedo();
}

bool JotViewController::validateCommand(const QString& action) const
{
    if (action == QLatin1String("undo:"))
        return canUndo();
    if (action == QLatin1String("redo:"))
        return canRedo();
    if (action == QLatin1String("clear:"))
        return array_points->count() > 0;
    return true;
}

void JotViewController::validateButtons()
{
    if (!BTN_undo)
        return;
    BTN_undo->setEnabled(validateCommand(QStringLiteral("undo:")));
    BTN_redo->setEnabled(validateCommand(QStringLiteral("redo:")));
    BTN_clear->setEnabled(validateCommand(QStringLiteral("clear:")));
}

void JotViewController::redraw()
{
    validateButtons();
    if (VIEW_jot)
        VIEW_jot->update();
}

QPointF JotViewController::lastPoint() const
{
    if (array_points->count() == 0)
        return QPointF(-1, -1);
    const Ref<Dictionary> last = array_points->lastObject().toDictionary();
    return QPointF(last->objectForKey(kX).toDouble(), last->objectForKey(kY).toDouble());
}

// Replays the list from the start and ignores the rectangle. Colour and opacity come from the
// start record and hold for the whole stroke, while the width is that of the latest start or move
// record when the path is stroked. Screen, PDF and bitmap share this code, so coordinates stay
// those of the drawing view.
void JotViewController::drawContents(QPainter& painter, const QRectF&) const
{
    if (array_points->count() <= 1)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor color(Qt::black);
    double alpha = 1.0;
    QPainterPath path;
    QPen pen;
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    const auto stroke = [&painter, &pen, &path, &color, &alpha] {
        QColor drawn = color;
        drawn.setAlphaF(float(alpha));
        pen.setColor(drawn);
        painter.strokePath(path, pen);
    };
    const qsizetype count = array_points->count();
    for (qsizetype i = 0; i < count; ++i) {
        const Ref<Dictionary> record = array_points->objectAtIndex(i).toDictionary();
        if (!record)
            continue;
        const QPointF point(record->objectForKey(kX).toDouble(), record->objectForKey(kY).toDouble());
        const int direction = record->objectForKey(kDirection).toInt();
        if (direction == 1) {
            color = colorOfRecord(record);
            const double pressure = record->objectForKey(kPressure).toDouble();
            // A pressure of 0 would make the stroke invisible, so it counts as full; 0.4 gives 40
            // percent opacity.
            alpha = pressure == 0 ? 1.0 : pressure;
            path = QPainterPath();
            path.moveTo(point);
            pen.setWidthF(record->objectForKey(kSize).toDouble());
        } else if (direction == 0) {
            pen.setWidthF(record->objectForKey(kSize).toDouble());
            path.lineTo(point);
            // The last record is a move while a stroke is still being drawn; there is no end
            // record yet to trigger the painting.
            if (i == count - 1)
                stroke();
        } else {
            path.lineTo(point);
            // A click without movement still leaves its dot.
            if (path.elementCount() == 2 && path.elementAt(0) == path.elementAt(1))
                path.lineTo(point + QPointF(0.01, 0));
            stroke();
        }
    }
    painter.restore();
}

// Integer division starts the lines at a multiple of 20, whatever rectangle is exposed: a top of
// 45 gives 45 / 20 * 20 = 40, then 60, 80. Partial repaints therefore meet the lines already on
// screen.
void JotViewController::drawBackground(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.5f));
    pen.setDashPattern({2, 1});
    painter.setPen(pen);
    QPainterPath grid;
    constexpr int spacing = 20;
    for (int y = int(rect.top()) / spacing * spacing; y < rect.bottom(); y += spacing) {
        grid.moveTo(rect.left(), y);
        grid.lineTo(rect.right(), y);
    }
    for (int x = int(rect.left()) / spacing * spacing; x < rect.right(); x += spacing) {
        grid.moveTo(x, rect.top());
        grid.lineTo(x, rect.bottom());
    }
    painter.drawPath(grid);
    painter.restore();
}

// One view unit becomes one point: the page takes the view's size in points, there are no margins,
// and the resolution of 72 per inch matches the point. A view of 400 by 260 gives a page of 400 by
// 260 points.
QByteArray JotViewController::pdfOfDrawing() const
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    const QSizeF size = VIEW_jot->size();
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(size, QPageSize::Point));
    writer.setPageMargins(QMarginsF());
    writer.setResolution(72);
    QPainter painter(&writer);
    drawContents(painter, QRectF(QPointF(), size));
    // Ending the painter completes the PDF in the buffer; returned earlier, the bytes would be
    // unfinished.
    painter.end();
    return pdf;
}

// Insert exports first and clears afterwards, because both exports read the list. Cancel, and an
// insert without points, leave the clipboard untouched. Either way the list and the undo history
// are emptied, so the next run starts blank and cannot undo into this one.
void JotViewController::done(int tag)
{
    if (tag == 1 && array_points->count() > 0) {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("application/pdf"), pdfOfDrawing());
        // The field editor takes pictures: the drawing goes with it as one.
        QImage picture(VIEW_jot->size() * VIEW_jot->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        // The pixel size was multiplied by the ratio, and setting the ratio here lets drawContents
        // go on in view units: at ratio 2 a 400 by 260 view becomes 800 by 520 pixels.
        picture.setDevicePixelRatio(VIEW_jot->devicePixelRatioF());
        picture.fill(Qt::transparent);
        {
            // The block ends the painter before the picture is handed on.
            QPainter painter(&picture);
            drawContents(painter, QRectF(QPointF(), QSizeF(VIEW_jot->size())));
        }
        data->setImageData(picture);
        QApplication::clipboard()->setMimeData(data);
        _placedDrawing = true;
    }
    array_points->removeAllObjects();
    _undoManager->removeAllActions();
    redraw();
    if (PNL_jot)
        PNL_jot->done(tag);
}

} // namespace ziv
