#include "toolbox_widgets/TextRulerView.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace ziv {

namespace {
// Half the width of a marker, and how near the pointer must come to take hold of one.
constexpr double RulerMarkerHalfWidth = 4.0;

bool isRulerMouseButton(const QMouseEvent* event)
{
    return event->button() == Qt::LeftButton;
}
} // namespace

TextRulerView::TextRulerView(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(22);
    setAutoFillBackground(true);
}

TextRulerView::~TextRulerView()
{
    for (const QMetaObject::Connection& c : std::as_const(_connections))
        disconnect(c);
}

void TextRulerView::setUnitCode(int code)
{
    if (code != _unitCode) {
        _unitCode = code;
        update();
    }
}

void TextRulerView::setOriginOffset(double points)
{
    if (points != _origin) {
        _origin = points;
        update();
    }
}

void TextRulerView::setScale(double scale)
{
    scale = scale > 0 && std::isfinite(scale) ? scale : 1.0;
    if (scale != _scale) {
        _scale = scale;
        update();
    }
}

double TextRulerView::pointsPerUnit(int code)
{
    switch (code) {
    case 1:
        return 72.0 / 2.54; // a centimetre
    case 2:
        return 50.0; // points, labelled every 50
    case 3:
        return 12.0; // a pica
    default:
        return 72.0; // an inch
    }
}

int TextRulerView::divisionsOfUnit(int code)
{
    switch (code) {
    case 1:
        return 2;
    case 2:
        return 5;
    case 3:
        return 2;
    default:
        return 8;
    }
}

QString TextRulerView::unitName(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("Centimeters");
    case 2:
        return QStringLiteral("Points");
    case 3:
        return QStringLiteral("Picas");
    default:
        return QStringLiteral("Inches");
    }
}

QSize TextRulerView::sizeHint() const
{
    return QSize(200, height());
}

// ---------------------------------------------------------------------------------------------
// The client
// ---------------------------------------------------------------------------------------------

void TextRulerView::setClient(QTextEdit* client, std::function<double()> zoom)
{
    _zoom = std::move(zoom);
    if (client == _client)
        return;
    for (const QMetaObject::Connection& c : std::as_const(_connections))
        disconnect(c);
    _connections.clear();
    if (_client) {
        _client->removeEventFilter(this);
        _client->viewport()->removeEventFilter(this);
    }
    // A gesture begun over the old client is not carried over to the new one.
    _drag = Drag::None;
    _client = client;
    _watchedClient = client;
    _watchedViewport = client ? client->viewport() : nullptr;
    if (client) {
        auto refresh = [this] { clientChanged(); };
        _connections << connect(client, &QTextEdit::textChanged, this, refresh)
                     << connect(client, &QTextEdit::cursorPositionChanged, this, refresh)
                     << connect(client, &QTextEdit::selectionChanged, this, refresh)
                     << connect(client->horizontalScrollBar(), &QScrollBar::valueChanged, this, refresh);
        // The markers follow the client when it moves or changes width (the field editor moves
        // from field to field under the same ruler).
        client->installEventFilter(this);
        client->viewport()->installEventFilter(this);
    }
    update();
}

void TextRulerView::setZeroAtClientText(bool on)
{
    if (on != _zeroAtClient) {
        _zeroAtClient = on;
        update();
    }
}

void TextRulerView::clientChanged()
{
    update();
}

bool TextRulerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched && (watched == _watchedClient || watched == _watchedViewport)) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TextRulerView::isClientShown() const
{
    // A hidden client (the field editor between edits) has no text on screen to measure.
    return _client && _client->isVisible();
}

double TextRulerView::clientZoom() const
{
    const double zoom = _zoom ? _zoom() : 1.0;
    return zoom > 0 && std::isfinite(zoom) ? zoom : 1.0;
}

double TextRulerView::xForTextPosition(double position) const
{
    if (!_client)
        return _origin * _scale + position * _scale;
    // Through the screen, so that the client may sit anywhere in the window, or in another one.
    const QPoint viewportOrigin = mapFromGlobal(_client->viewport()->mapToGlobal(QPoint(0, 0)));
    return viewportOrigin.x() + (_client->document()->documentMargin() + position) * clientZoom()
        - _client->horizontalScrollBar()->value();
}

double TextRulerView::textPositionForX(double x) const
{
    if (!_client)
        return x / _scale - _origin;
    const QPoint viewportOrigin = mapFromGlobal(_client->viewport()->mapToGlobal(QPoint(0, 0)));
    return (x - viewportOrigin.x() + _client->horizontalScrollBar()->value()) / clientZoom()
        - _client->document()->documentMargin();
}

double TextRulerView::tabScale() const
{
    // Qt lays a stop out at its position times the resolution of the layout's device over the
    // screen's (the field editor lays out in points), while indents are taken as they are.
    const QPaintDevice* device = _client ? _client->document()->documentLayout()->paintDevice() : nullptr;
    if (!device)
        return 1.0;
    double screen = 100;
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        screen = 96;
    else if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen = std::round(primary->logicalDotsPerInchY());
    return screen > 0 ? device->logicalDpiY() / screen : 1.0;
}

double TextRulerView::xForTabPosition(double position) const
{
    return xForTextPosition(position * tabScale());
}

namespace {
// The first paragraph of the client's selection: the one whose settings the ruler shows, and
// from which a change to all selected paragraphs is made.
QTextBlockFormat shownBlockFormat(const QTextEdit* client)
{
    if (!client)
        return {};
    const QTextCursor cursor = client->textCursor();
    return client->document()->findBlock(cursor.selectionStart()).blockFormat();
}
} // namespace

QList<QTextOption::Tab> TextRulerView::shownTabs() const
{
    QList<QTextOption::Tab> tabs = shownBlockFormat(_client).tabPositions();
    std::stable_sort(tabs.begin(), tabs.end(),
        [](const QTextOption::Tab& a, const QTextOption::Tab& b) { return a.position < b.position; });
    return tabs;
}

double TextRulerView::shownHeadIndent() const
{
    return shownBlockFormat(_client).leftMargin();
}

double TextRulerView::shownFirstLineIndent() const
{
    const QTextBlockFormat format = shownBlockFormat(_client);
    return format.leftMargin() + format.textIndent();
}

double TextRulerView::zeroX() const
{
    return _zeroAtClient && _client ? xForTextPosition(0) : _origin * _scale;
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void TextRulerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    paintTicks(painter, zeroX());
    if (isClientShown())
        paintMarkers(painter);
}

void TextRulerView::paintTicks(QPainter& painter, double zero)
{
    painter.save();
    painter.setPen(palette().color(QPalette::WindowText));
    QFont font = painter.font();
    font.setPointSizeF(7.5);
    painter.setFont(font);
    const double unit = pointsPerUnit(_unitCode) * _scale;
    const int divisions = divisionsOfUnit(_unitCode);
    const double tick = unit / divisions;
    if (tick >= 2) {
        // From the first tick left of the view to the right edge.
        const long first = long(std::floor(-zero / tick));
        for (long n = first; zero + n * tick <= width(); ++n) {
            const double x = zero + n * tick;
            const bool labelled = n % divisions == 0;
            const int length = labelled ? 10 : (divisions % 2 == 0 && n % (divisions / 2) == 0 ? 6 : 3);
            painter.drawLine(QPointF(x, height() - 1), QPointF(x, height() - 1 - length));
            if (labelled) {
                const long number = n / divisions * (_unitCode == 2 ? 50 : 1);
                painter.drawText(QPointF(x + 2, height() - 10), QString::number(number));
            }
        }
    }
    painter.restore();
}

namespace {
// A tab stop's mark: a stem with a foot pointing the way the text runs from it (both ways for a
// centred stop, with a dot for a decimal one).
void paintRulerTab(QPainter& painter, double x, int bottom, QTextOption::TabType type)
{
    const double top = bottom - 8;
    const double foot = bottom - 1;
    painter.drawLine(QPointF(x, top), QPointF(x, foot));
    switch (type) {
    case QTextOption::LeftTab:
        painter.drawLine(QPointF(x, foot), QPointF(x + 5, foot));
        break;
    case QTextOption::RightTab:
        painter.drawLine(QPointF(x - 5, foot), QPointF(x, foot));
        break;
    case QTextOption::CenterTab:
        painter.drawLine(QPointF(x - 4, foot), QPointF(x + 4, foot));
        break;
    case QTextOption::DelimiterTab:
        painter.drawLine(QPointF(x - 4, foot), QPointF(x + 4, foot));
        painter.drawPoint(QPointF(x + 3, foot - 4));
        break;
    }
}
} // namespace

void TextRulerView::paintMarkers(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int bottom = height() - 1;
    const int stripTop = height() - MarkerStripHeight;
    const int middle = stripTop + MarkerStripHeight / 2;

    // Indents: the first line's hangs from the top of the strip, the other lines' stands on the
    // bottom, so that the two meet as an hourglass when they coincide.
    double first = shownFirstLineIndent();
    double head = shownHeadIndent();
    if (_drag == Drag::FirstLineIndent)
        first = _dragPosition;
    else if (_drag == Drag::HeadIndent)
        head = _dragPosition;
    const QColor indentColor = palette().color(QPalette::Highlight);
    painter.setPen(QPen(indentColor.darker(140), 1));
    painter.setBrush(indentColor);
    const double fx = xForTextPosition(first);
    painter.drawPolygon(QPolygonF({QPointF(fx - RulerMarkerHalfWidth, stripTop),
        QPointF(fx + RulerMarkerHalfWidth, stripTop), QPointF(fx, middle)}));
    const double hx = xForTextPosition(head);
    painter.drawPolygon(QPolygonF({QPointF(hx, middle), QPointF(hx - RulerMarkerHalfWidth, bottom),
        QPointF(hx + RulerMarkerHalfWidth, bottom)}));

    painter.setPen(QPen(palette().color(QPalette::WindowText), 2, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    const QList<QTextOption::Tab> tabs = shownTabs();
    for (int i = 0; i < tabs.size(); ++i)
        if (!(_drag == Drag::Tab && i == _dragTab))
            paintRulerTab(painter, xForTabPosition(tabs[i].position), bottom, tabs[i].type);
    // The stop being dragged shows where it will go; one about to be removed shows nowhere.
    if ((_drag == Drag::Tab && _dragTab >= 0 && _dragTab < tabs.size()) || _drag == Drag::NewTab) {
        if (!_dragOff)
            paintRulerTab(painter, xForTabPosition(_dragPosition), bottom,
                _drag == Drag::Tab ? tabs[_dragTab].type : QTextOption::LeftTab);
    }
    painter.restore();
}

// ---------------------------------------------------------------------------------------------
// Gestures
// ---------------------------------------------------------------------------------------------

TextRulerView::Drag TextRulerView::hitMarker(const QPointF& point, int* tabIndex) const
{
    *tabIndex = -1;
    const int stripTop = height() - MarkerStripHeight;
    if (point.y() >= stripTop - 2) {
        const bool upper = point.y() < stripTop + MarkerStripHeight / 2;
        const double first = xForTextPosition(shownFirstLineIndent());
        const double head = xForTextPosition(shownHeadIndent());
        // Where the two coincide, the half of the strip decides which is taken.
        if (std::abs(point.x() - first) <= RulerMarkerHalfWidth
            && (upper || std::abs(point.x() - head) > RulerMarkerHalfWidth))
            return Drag::FirstLineIndent;
        if (std::abs(point.x() - head) <= RulerMarkerHalfWidth)
            return Drag::HeadIndent;
    }
    const QList<QTextOption::Tab> tabs = shownTabs();
    double nearest = RulerMarkerHalfWidth;
    for (int i = 0; i < tabs.size(); ++i) {
        const double distance = std::abs(xForTabPosition(tabs[i].position) - point.x());
        if (distance <= nearest) {
            nearest = distance;
            *tabIndex = i;
        }
    }
    return *tabIndex >= 0 ? Drag::Tab : Drag::None;
}

bool TextRulerView::isOffRuler(const QPointF& point) const
{
    return point.y() < -RemoveDistance || point.y() > height() + RemoveDistance;
}

double TextRulerView::draggedPosition(double x) const
{
    // The marker keeps the distance from the pointer at which it was taken, in whole points of
    // the text's layout (a stop's position is in the layout's units), never left of the text's
    // edge.
    const double units = _drag == Drag::Tab || _drag == Drag::NewTab ? tabScale() : 1.0;
    return std::max(0.0, std::round(_startPosition * units + (x - _pressX) / clientZoom()) / units);
}

void TextRulerView::mousePressEvent(QMouseEvent* event)
{
    if (!isClientShown() || _client->isReadOnly() || !isRulerMouseButton(event)) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF point = event->position();
    _pressX = point.x();
    _drag = hitMarker(point, &_dragTab);
    if (_drag == Drag::Tab)
        _startPosition = shownTabs().value(_dragTab).position;
    else if (_drag == Drag::FirstLineIndent)
        _startPosition = shownFirstLineIndent();
    else if (_drag == Drag::HeadIndent)
        _startPosition = shownHeadIndent();
    else {
        _drag = Drag::NewTab;
        _startPosition = std::max(0.0, std::round(textPositionForX(point.x()))) / tabScale();
    }
    _dragPosition = _startPosition;
    _dragOff = false;
    _dragMoved = false;
    update();
}

void TextRulerView::followPointer(const QPointF& point)
{
    _dragPosition = draggedPosition(point.x());
    // Only a tab stop can be taken off; indents stay on the ruler.
    _dragOff = (_drag == Drag::Tab || _drag == Drag::NewTab) && isOffRuler(point);
    if (_dragPosition != _startPosition || _dragOff)
        _dragMoved = true;
}

void TextRulerView::mouseMoveEvent(QMouseEvent* event)
{
    if (_drag == Drag::None || !_client) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    followPointer(event->position());
    update();
}

void TextRulerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (_drag == Drag::None || !isRulerMouseButton(event)) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The release may come without moves in between (a quick flick off the ruler).
    followPointer(event->position());
    applyDrag();
    _drag = Drag::None;
    _dragTab = -1;
    update();
}

void TextRulerView::applyDrag()
{
    if (!_client || _client->isReadOnly())
        return;
    const QTextBlockFormat shown = shownBlockFormat(_client);
    QList<QTextOption::Tab> tabs = shownTabs();
    QTextBlockFormat change;
    switch (_drag) {
    case Drag::None:
        return;
    case Drag::NewTab:
        if (_dragOff)
            return;
        tabs.append(QTextOption::Tab(_dragPosition, QTextOption::LeftTab));
        _dragTab = int(tabs.size() - 1);
        break;
    case Drag::Tab:
        if (_dragTab < 0 || _dragTab >= tabs.size() || (!_dragOff && !_dragMoved))
            return;
        if (_dragOff) {
            tabs.removeAt(_dragTab);
            _dragTab = -1;
        } else {
            tabs[_dragTab].position = _dragPosition;
        }
        break;
    case Drag::HeadIndent: {
        if (!_dragMoved)
            return;
        // The first line stays where it was while the other lines move.
        const double first = shown.leftMargin() + shown.textIndent();
        change.setLeftMargin(_dragPosition);
        change.setTextIndent(first - _dragPosition);
        break;
    }
    case Drag::FirstLineIndent:
        if (!_dragMoved)
            return;
        change.setTextIndent(_dragPosition - shown.leftMargin());
        break;
    }
    if (_drag == Drag::NewTab || _drag == Drag::Tab) {
        // A stop set or moved onto another one takes its place: two stops at one place would
        // stop the text twice there.
        if (_dragTab >= 0) {
            const QTextOption::Tab placed = tabs[_dragTab];
            tabs.removeAt(_dragTab);
            tabs.erase(std::remove_if(tabs.begin(), tabs.end(),
                           [&](const QTextOption::Tab& t) { return t.position == placed.position; }),
                tabs.end());
            tabs.append(placed);
        }
        std::stable_sort(tabs.begin(), tabs.end(),
            [](const QTextOption::Tab& a, const QTextOption::Tab& b) { return a.position < b.position; });
        change.setTabPositions(tabs);
    }
    // One format change over every selected paragraph: one step of the client's undo, and the
    // client's change signal tells its owner as typing does.
    QTextCursor cursor = _client->textCursor();
    cursor.mergeBlockFormat(change);
}

} // namespace ziv
