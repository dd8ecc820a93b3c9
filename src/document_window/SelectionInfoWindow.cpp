/*
 * Shows a small box with the selection counts or, during an image resize, the image size.
 * Notifications drive it: selection changes reach updateState through a delayed pass, while
 * opening the window and the resize notifications act at once. When there is something to show,
 * setMessage sizes the box first and place then positions it from that size and makes it visible,
 * so this order matters. _alpha records whether the box is shown, and a window resize only moves a
 * box that is.
 */
#include "document_window/SelectionInfoWindow.h"

#include "controller/ControllerDocument.h"
#include "document_window/DebouncedPass.h"
#include "document_window/DocumentWindow.h"
#include "platform/services/StringTables.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/MouseCursor.h"
#include "document_window/WindowStrings.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

namespace ziv {

namespace {

// Shared by measuring and painting, so tabs and line breaks take the same room in both.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;

QFont messageFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(12.0);
    return font;
}

QSize textSize(const QString& text)
{
    const QFontMetricsF metrics(messageFont());
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, 100000, 100000), kTextFlags, text);
    // Rounded up, so a width of 80.2 becomes 81 and the last glyph is not cut.
    return QSize(int(std::ceil(bounds.width())), int(std::ceil(bounds.height())));
}

// A null array counts as empty.
qsizetype count(const Ref<Array>& array)
{
    return array ? array->count() : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The view
// ---------------------------------------------------------------------------------------------

SelectionInfoView::SelectionInfoView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VIEW_panel"));
    setAttribute(Qt::WA_TranslucentBackground);
    if (MouseCursor* cursors = MouseCursor::sharedInstance())
        setCursor(cursors->revArrowCursor());
    resize(0, 0);
}

void SelectionInfoView::setMessage(const QString& message)
{
    _message = message;
    if (_message.isEmpty()) {
        resize(0, 0);
    } else {
        const QSize text = textSize(_message);
        // Leaves 10 pixels left and right and 4 above and below: a text of 80 by 30 gives a box of
        // 100 by 38. paintEvent starts the text at (10, 4), so the two must change together.
        resize(text.width() + 20, text.height() + 8);
    }
    update();
}

void SelectionInfoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 5.0, 5.0);
    painter.fillPath(box, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.5f));
    if (_message.isEmpty())
        return;
    painter.setFont(messageFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(10, 4, width() - 10, height() - 4), kTextFlags, _message);
}

// ---------------------------------------------------------------------------------------------
// The panel
// ---------------------------------------------------------------------------------------------

SelectionInfoWindow::SelectionInfoWindow(DocumentWindow* window)
    : QWidget(window)
    , _window(window)
    , _panel(new SelectionInfoView(this))
    , _pendingUpdate(std::make_unique<DebouncedPass>([this] { updateState(); }))
{
    setObjectName(QStringLiteral("WIN_selection_info"));
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    const Value object = window->notificationObject();
    // A burst of selection changes (shift-arrow held down, a drag over rows) makes one update.
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { requestUpdate(); }, ZiVObjectSelectionChangeNotification, object);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateState(); }, ZiVWindowOpenNotification, object);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification& note) { beginDisplayImageSizeOnStatusbarWithSize(note); },
        ZiVWillImageResizeChangeNotification, object);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification& note) { updateDisplayImageSizeOnStatusbarWithSize(note); },
        ZiVImageResizingChangeNotification, object);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { finishDisplayImageSizeOnStatusbar(); },
        ZiVDidImageResizeChangeNotification, object);
    window->installEventFilter(this);
}

SelectionInfoWindow::~SelectionInfoWindow()
{
    // The pass and the observers call back into this object, so both are stopped before its
    // members go.
    _pendingUpdate->cancel();
    NotificationCenter::defaultCenter().removeObserver(this);
    if (_window)
        _window->removeEventFilter(this);
}

bool SelectionInfoWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _window && event->type() == QEvent::Resize)
        placeInformationPanels();
    // The filter only watches; the resize still reaches the window.
    return QWidget::eventFilter(watched, event);
}

void SelectionInfoWindow::setMessage(const QString& message)
{
    _panel->setMessage(message);
    _panel->move(0, 0);
    resize(_panel->size());
    update();
}

QString SelectionInfoWindow::message() const
{
    return _panel->message();
}

void SelectionInfoWindow::setAlphaValue(double alpha)
{
    // Works as a switch: a value above 0 shows and raises the box, 0 or less hides it, and the
    // amount does not alter the drawing.
    _alpha = alpha;
    if (_alpha > 0.0) {
        show();
        raise();
    } else {
        hide();
    }
}

bool SelectionInfoWindow::isUpdatePending() const
{
    return _pendingUpdate->isPending();
}

void SelectionInfoWindow::requestUpdate()
{
    // Not restarted by the next change: a selection that keeps changing still shows its counts.
    if (!_pendingUpdate->isPending())
        _pendingUpdate->request(0.05);
}

// For 2, 1, 0 and 0 the lines under the heading hold 2 with the word for "items" and 1 with the
// word for "row", each after a tab and with the number padded to six places. Counts of zero or
// below get no line.
QString SelectionInfoWindow::selectionMessage(qsizetype itemFields, qsizetype rows, qsizetype fields, qsizetype texts)
{
    QString message = guiString("Selection") + QStringLiteral(":\n");
    bool written = false;
    auto line = [&](qsizetype n, const char* one, const char* many) {
        if (n <= 0)
            return;
        if (written)
            message += QLatin1Char('\n');
        message += QStringLiteral("\t%1 %2").arg(n, 6).arg(guiString(n == 1 ? one : many));
        written = true;
    };
    line(itemFields, "item", "items");
    line(rows, "row", "rows");
    line(fields, "field", "fields");
    line(texts, "text", "texts");
    return message;
}

void SelectionInfoWindow::updateState()
{
    // Direct calls come here too, and the counts read below are current, so a waiting pass would
    // only repeat the work.
    _pendingUpdate->cancel();
    // A preference that is not set counts as on.
    const Value show = _window->preference(QStringLiteral("global.showSelectionInfo"));
    if (!show.isNil() && !show.toBool())
        return;
    const ControllerDocument& controller = _window->documentController();
    const qsizetype items = qsizetype(controller.selectedItems().size());
    const qsizetype itemFields = qsizetype(controller.selectedItemFields().size());
    const qsizetype rows = qsizetype(controller.selectedRows().size());
    const qsizetype fields = count(controller.selectedFields());
    const qsizetype texts = count(controller.selectedTexts());
    if (items == 0 && itemFields == 0 && rows == 0 && fields == 0 && texts == 0) {
        if (_alpha > 0.0) {
            setMessage(QString());
            setAlphaValue(0.0);
        }
        return;
    }
    // The selected fields are taken to include the item fields and rows, so these are subtracted:
    // with 2 item fields, 1 row and 5 selected fields, 2 other fields remain.
    setMessage(selectionMessage(itemFields, rows, fields - itemFields - rows, texts));
    place(false);
}

void SelectionInfoWindow::place(bool upperRight)
{
    const QSize content = _panel->size();
    const int scroller = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    QRect base;
    if (QWidget* split = _window->baseSplitView(); split && split->isVisible())
        base = QRect(split->mapTo(_window, QPoint(0, 0)), split->size());
    else
        base = _window->rect();
    // Room for a scroll bar is kept free at the window's right edge.
    const int x = _window->width() - content.width() - scroller;
    // QRect::bottom() is one less than top plus height, hence the + 1: a base that starts at 40
    // and is 500 high has bottom 539, and a box 38 high goes to 502.
    const int y = upperRight ? base.top() : base.bottom() + 1 - content.height();
    setGeometry(x, y, content.width(), content.height());
    setAlphaValue(1.0);
}

void SelectionInfoWindow::placeInformationPanels()
{
    if (_alpha > 0.0)
        place(false);
}

QString SelectionInfoWindow::valueInMesurementUnitWithPoint(double value) const
{
    // There are 72 points to the inch and 12 to the pica, so 144 points read 5.08 cm, 144.00 pt,
    // 12.00 pc or 2.00 in. Any other setting gives inches.
    switch (_window->preference(QStringLiteral("global.measurementUnits")).toInt()) {
    case 1:
        return QString::asprintf("%.2f cm", value * 2.54 / 72.0);
    case 2:
        return QString::asprintf("%.2f pt", value);
    case 3:
        return QString::asprintf("%.2f pc", value / 12.0);
    default:
        return QString::asprintf("%.2f in", value / 72.0);
    }
}

void SelectionInfoWindow::beginDisplayImageSizeOnStatusbarWithSize(const Notification& note)
{
    updateDisplayImageSizeOnStatusbarWithSize(note);
}

void SelectionInfoWindow::updateDisplayImageSizeOnStatusbarWithSize(const Notification& note)
{
    const QSizeF size = note.userInfo ? note.userInfo->objectForKey(QStringLiteral("size")).toSize() : QSizeF();
    // With inches set, an image of 144 by 72 reads 2.00 in (144 px) and 1.00 in (72 px). The pixel
    // figures are cut to whole numbers, not rounded.
    setMessage(QStringLiteral("%1\t%2 (%3 px)\n%4\t%5 (%6 px)")
                   .arg(QStringLiteral("\u2194"), valueInMesurementUnitWithPoint(size.width()))
                   .arg(int(size.width()))
                   .arg(QStringLiteral("\u2195"), valueInMesurementUnitWithPoint(size.height()))
                   .arg(int(size.height())));
    place(true);
}

void SelectionInfoWindow::finishDisplayImageSizeOnStatusbar()
{
    const ControllerDocument& controller = _window->documentController();
    // With items or fields still selected the box is left to updateState, which puts the counts
    // back at the lower right when the preference allows them. Otherwise it is emptied and hidden.
    if (!controller.selectedItems().empty() || count(controller.selectedFields()) > 0) {
        updateState();
    } else if (_alpha > 0.0) {
        setMessage(QString());
        setAlphaValue(0.0);
    }
}

} // namespace ziv
