/*
 * Draws the whole outline as a narrow strip, with markers for special items and shading over the
 * parts outside the view, and moves the focus to an item that is clicked. The strip's bitmap is
 * made in steps: the GUI thread samples the items into plain RowSource copies, a worker thread
 * turns them into grey rows, and the image comes back as a queued call through _mailbox. Markers
 * and shading are not in the bitmap; paintEvent adds them from the live document each time. A
 * rebuild asked for while one is running is remembered in _needToUpdateMap and started by a later
 * paint.
 */
#include "panes/MapPane.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "filters/FilterPane.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/NotificationCenter.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "toolbox/NotificationBus.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/YX_baseView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

namespace ziv {

namespace {

// A marker's element: an item, or a pointer dictionary resolved by the controller.
OutlineItem* markedItem(ControllerDocument&, ControllerItem* item)
{
    return item;
}
OutlineItem* markedItem(ControllerDocument&, const Ref<OutlineItem>& item)
{
    return item.get();
}
// An element that isn't a dictionary gives null, which drawMarkers skips.
OutlineItem* markedItem(ControllerDocument& controller, const Value& element)
{
    return element.isDictionary() ? controller.itemWithPointer(element.toDictionary()) : nullptr;
}

} // namespace

// _mailbox is created here so that it lives on the GUI thread; calls queued to it from the worker
// therefore run there.
MapPane::MapPane(QWidget* parent)
    : QWidget(parent)
    , _mailbox(std::make_unique<QObject>())
    , _mapPass([this] { doUpdateMap(); })
{
    setObjectName(QStringLiteral("VIEW_map"));
    setFixedWidth(kMapWidth);
    // Qt no longer clears the background, so paintEvent has to fill the whole dirty area on each
    // path.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

// The order matters: the worker is told to stop, then waited for, because it uses this object.
// Deleting the mailbox last discards calls still queued, which hold a pointer to the pane.
MapPane::~MapPane()
{
    doTermination();
    joinWorker();
    _mailbox.reset();
}

// Does nothing when no thread was started or it was joined already. A std::thread that is still
// joinable must not be overwritten or destroyed, as that ends the program.
void MapPane::joinWorker()
{
    if (_worker.joinable())
        _worker.join();
}

// Takes effect once, and not before theDocument is set.
void MapPane::doInitialization()
{
    if (_initializationDone || !theDocument)
        return;
    const Value object = theDocument->notificationObject();
    const auto rebuild = [this](const Notification&) { updateOutlineBitmapImage(); };
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { doTermination(); }, ZiVWindowCloseNotification, object);
    for (const QString& name :
        {ZiVHiddenItemsChangeNotification, ZiVOutlineChangeNotification, ZiVBookmarkListChangeNotification})
        safelyAddObserverToNotificationCenter(this, rebuild, name, object);
    // A new filter result changes only the markers, so it asks for a repaint and leaves the bitmap
    // alone.
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateMap(); }, ZiVFilterResultChangeNotification, object);
    _mapImage = QImage();
    _mag = 1.0f;
    _isUpdatingMap = false;
    // Makes the first paint of a shown map build the bitmap.
    _needToUpdateMap = true;
    _needToExit = false;
    _initializationDone = true;
}

// Also runs when the window closes. It only signals the worker and doesn't wait for it; the
// destructor does the joining.
void MapPane::doTermination()
{
    _mapPass.cancel();
    NotificationCenter::defaultCenter().removeObserver(this);
    _needToExit = true;
}

// True only with a live document, so callers that have passed this test use theDocument without
// checking it again.
bool MapPane::isMapShown() const
{
    return theDocument && theDocument->isDocumentAlive()
        && theDocument->attributes()->boolForKey(QStringLiteral("window.show_map"));
}

// --- Rendering ---

std::vector<int> MapPane::sampledIndices(int count, int height)
{
    // Gives one item index per row. For 10 items in 4 rows the step is 2.5, x runs through 0, 2.5,
    // 5 and 7.5, and the indices are 0, 2, 5 and 7. The cap at count - 1 covers rounding errors
    // that add up in x.
    std::vector<int> indices;
    if (count <= 0 || height <= 0)
        return indices;
    indices.reserve(std::size_t(height));
    // The running sum in single precision, as the rows have always been sampled.
    const float step = float(count) / float(height);
    float x = 0.0f;
    for (int r = 0; r < height; ++r, x += step)
        indices.push_back(std::min(int(std::floor(x)), count - 1));
    return indices;
}

// Reads the live item, so it belongs on the GUI thread, before the worker starts. A null item
// gives a default row, and an item that isn't a ControllerItem keeps the default for shown.
MapPane::RowSource MapPane::rowSourceOf(OutlineItem* item)
{
    RowSource source;
    if (!item)
        return source;
    source.serialNumber = item->serialNumber();
    source.indentLevel = item->indentLevel();
    source.attribute = item->isAttributeItem();
    if (auto* controllerItem = dynamic_cast<ControllerItem*>(item))
        source.shown = controllerItem->isShown();
    source.pageBreak = item->boolForKey(KeyPageBreak, FieldItem);
    return source;
}

// Writes columns 0 to 71, so the row must have room for at least 72 bytes. Columns 0, 20 and 71
// are dark dividing lines, with a ruler between the first two and the item's body between the last
// two.
void MapPane::fillRow(const RowSource& source, unsigned char* row)
{
    // The ruler changes shade every hundred items: 0 to 99 use the lighter pair, 100 to 199 the
    // darker one.
    const bool oddHundred = (source.serialNumber / 100) % 2 != 0;
    const unsigned char light = oddHundred ? 211 : 255;
    const unsigned char dark = oddHundred ? 186 : 216;
    row[0] = 80;
    // Testing bit 4 makes stripes four columns wide: 4 to 7 and 12 to 15 are dark, the others
    // light.
    for (int column = 1; column <= 19; ++column)
        row[column] = (column & 4) ? dark : light;
    row[20] = 80;
    // Each indent level takes four columns: level 3 gives 32, so 21 to 31 are grey and the body
    // starts at 32. At level 0 the body starts at 21.
    const int end = std::min(kMapWidth, 4 * std::max(0, source.indentLevel) + 20);
    for (int column = 21; column < end && column <= 70; ++column)
        row[column] = 128;
    // The attribute shade wins over the shown or hidden one.
    const unsigned char body = source.attribute ? 202 : source.shown ? 255 : 176;
    // A page break halves the odd columns, which gives a dotted row: 255 alternates with 127.
    for (int column = std::max(21, end); column <= 70; ++column)
        row[column] = source.pageBreak && (column % 2) ? body / 2 : body;
    row[71] = 80;
}

// Starts nothing itself; the next paint does, so several calls before it lead to a single rebuild.
void MapPane::setNeedsRebuild()
{
    _needToUpdateMap = true;
    update();
}

void MapPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The rows follow the height.
    _needToUpdateMap = true;
}

void MapPane::updateOutlineBitmapImage()
{
    if (!isMapShown())
        return;
    // Only one worker runs at a time. The request isn't lost: the repaint after the finished image
    // finds the flag set and starts again.
    if (_isUpdatingMap || _isBusy) {
        _needToUpdateMap = true;
        return;
    }
    _needToUpdateMap = false;
    _progression = 0.0f;
    int h = height();
    if (h <= 0)
        return;
    Outline& outline = theDocument->outlinerDocument().document().outline();
    const std::vector<OutlineItem*>& items = outline.items();
    const int count = int(items.size());
    // At most one row per item: 50 items in a height of 600 give 50 rows, which paintEvent
    // stretches, while 1000 items in 400 are sampled down to 400.
    h = std::min(h, count);
    if (h <= 0)
        return;
    // The worker gets a copy of what it draws: the outline may change while it runs.
    std::vector<RowSource> rows;
    rows.reserve(std::size_t(h));
    for (int index : sampledIndices(count, h))
        rows.push_back(rowSourceOf(items[std::size_t(index)]));
    _isUpdatingMap = true;
    // An earlier worker that has finished is still joinable and must be joined before _worker is
    // assigned again.
    joinWorker();
    // Set before the thread starts, because the worker is the one to clear it.
    _isBusy = true;
    _needToExit = false;
    _worker = std::thread([this, rows = std::move(rows), count]() mutable { render(std::move(rows), count); });
}

// Runs on the worker thread. It works on its own copies of the rows and leaves the widget alone,
// posting progress and result to the GUI thread.
void MapPane::render(std::vector<RowSource> rows, int itemCount)
{
    const int h = int(rows.size());
    // The first item's row is the image's top row.
    QImage image(kMapWidth, h, QImage::Format_Grayscale8);
    const int tenth = itemCount / 10;
    for (int r = 0; r < h; ++r) {
        // Checked at each row, so a pane being destroyed waits for little more than one row.
        if (_needToExit) {
            _isBusy = false;
            return;
        }
        const RowSource& source = rows[std::size_t(r)];
        // Reports progress about every tenth, and only for more than 500 items. With 1000 items a
        // sampled serial number of 300 posts 30 percent; a tenth that isn't among the sampled rows
        // is passed over.
        if (itemCount > 500 && tenth > 0 && source.serialNumber % tenth == 0) {
            const float percent = float(source.serialNumber) * 100.0f / float(itemCount);
            QMetaObject::invokeMethod(_mailbox.get(), [this, percent] { showProgression(percent); }, Qt::QueuedConnection);
        }
        // The greyscale format has one byte per pixel, so fillRow can write columns straight into
        // the scan line.
        fillRow(source, image.scanLine(r));
    }
    // Busy ends before the image is handed over, so that the next rebuild is never refused.
    const bool exiting = _needToExit;
    if (!exiting)
        QMetaObject::invokeMethod(
            _mailbox.get(), [this, image = std::move(image)]() mutable { updateMapImage(std::move(image)); },
            Qt::QueuedConnection);
    _isBusy = false;
}

// Repaints just the bottom 16 pixels, which contain the label.
void MapPane::showProgression(float percent)
{
    _progression = percent;
    update(0, height() - 16, width(), 16);
}

// Runs on the GUI thread. Clearing _isUpdatingMap turns the label back from percentage to
// magnification and lets the next rebuild start.
void MapPane::updateMapImage(QImage image)
{
    _mapImage = std::move(image);
    _isUpdatingMap = false;
    update();
}

void MapPane::updateMap()
{
    if (!isMapShown())
        return;
    _mapPass.request(theDocument->preference(QStringLiteral("global.GuiDelayTime")).toDouble());
}

// Tests again whether the map is shown, as that may have changed during the delay.
void MapPane::doUpdateMap()
{
    _mapPass.cancel();
    if (isMapShown())
        update();
}

// --- Drawing ---

float MapPane::magnificationFor(int count, double height)
{
    // The result is the height of one item in pixels. 1000 items in 500 pixels get 0.5 and fill
    // the height exactly. Fewer items than pixels get a whole number, at most 8, aimed at half the
    // height: 100 items in 600 pixels get 3, while 10 would get 30 and are held to 8.
    if (count <= 0)
        return 8.0f;
    if (count >= height)
        return float(height / count);
    return std::min(8.0f, float(std::ceil(height * 0.5 / count)));
}

QString MapPane::labelText() const
{
    return _isUpdatingMap ? QString::asprintf("(%3.0f%%)", double(_progression))
                          : QString::asprintf("x %1.2f", double(_mag));
}

template<class List>
void MapPane::drawMarkers(QPainter& painter, const List& items, float offset, const QColor& color, const QRect& rect)
{
    // Places markers by serial number times _mag, so paintEvent must have set _mag first. Each is
    // a triangle four pixels wide pointing right, and the offset selects its lane.
    ControllerDocument& c = theDocument->documentController();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const auto& element : items) {
        OutlineItem* item = markedItem(c, element);
        if (!item)
            continue;
        const float y = float(item->serialNumber()) * _mag;
        if (y < rect.y() || y > rect.y() + rect.height())
            continue;
        QPainterPath triangle;
        triangle.moveTo(offset + 4, y);
        triangle.lineTo(offset, y - 2);
        triangle.lineTo(offset, y + 2);
        triangle.closeSubpath();
        painter.drawPath(triangle);
    }
}

void MapPane::drawVisiblePart(QPainter& painter, const QRect& rect, double height)
{
    ControllerDocument& c = theDocument->documentController();
    // Prefers what the focused view has on screen and falls back to the controller's displayed
    // items when there is no such view or it has none.
    YX_baseView* focused = theDocument->viewController().focusedBaseView();
    const std::vector<ControllerItem*>* shown = focused && !focused->onScreenItems().empty()
        ? &focused->onScreenItems()
        : &c.displayedItemsArray();
    if (shown->empty())
        return;
    const auto band = [&painter](double y, double h, double alpha) {
        painter.fillRect(QRectF(0, y, kMapWidth, h), QColor::fromRgbF(0, 0, 0, float(alpha)));
    };
    // Shades what lies above the first visible item, fading towards it. With top at 20, an even
    // band covers 0 to 13, then seven one-pixel lines go from 0.35 at 13 down to 0.05 at 19.
    const double top = std::ceil(shown->front()->serialNumber() * _mag);
    if (top > 0) {
        if (top >= 8)
            band(0, top - 7, 0.4);
        for (int k = 7; k >= 1; --k)
            if (top >= k)
                band(top - k, 1, 0.05 * k);
    }
    const double bottom = std::floor(shown->back()->serialNumber() * _mag);
    const double rest = height - bottom;
    if (rest > 0) {
        if (rest >= 8)
            band(bottom + 8, rest - 8, 0.4);
        for (int k = 7; k >= 1; --k)
            if (rest >= k)
                band(bottom + k, 1, 0.05 * k);
    }
    // The label is drawn only when the dirty area reaches the last 12 pixels. Its text is white
    // where the dark band lies behind it.
    if (height > rect.y() && rect.y() + rect.height() > height - 12) {
        QFont font = painter.font();
        font.setPixelSize(9);
        painter.setFont(font);
        painter.setPen(rest >= 8 ? Qt::white : Qt::black);
        painter.drawText(QPointF(40, height - 12 + 9), labelText());
    }
}

void MapPane::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect rect = event->rect();
    if (!isMapShown()) {
        painter.fillRect(rect, palette().window());
        return;
    }
    // Returns without waiting for the worker, so this paint still uses the previous image, if
    // there is one.
    if (_needToUpdateMap)
        updateOutlineBitmapImage();
    ControllerDocument& c = theDocument->documentController();
    const int n = theDocument->outlinerDocument().document().outline().count();
    const double H = height();
    // Must come before any drawing: the image, markers and shading scale by it, and
    // mousePressEvent uses the last value to find the item.
    _mag = magnificationFor(n, H);
    painter.fillRect(rect, QColor::fromRgbF(0.690196f, 0.690196f, 0.690196f, 1.0f));
    // Stretches the bitmap's rows to the height of all items: 50 rows at a magnification of 8
    // cover 400 pixels.
    if (!_mapImage.isNull())
        painter.drawImage(QRectF(0, 0, kMapWidth, n * _mag), _mapImage);

    // The offsets give each kind its own lane: bookmarks 0, connections 4, clones 8, filter
    // results 12 and selection 16, all within the ruler.
    drawMarkers(painter, c.bookmarkedItems(), 0, QColor::fromRgbF(0.75f, 0, 0), rect);
    if (ControllerItem* cursor = c.itemAtCursor()) {
        const double y = cursor->serialNumber() * _mag + 1;
        if (rect.y() <= y && y <= rect.y() + rect.height()) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(Qt::magenta);
            painter.drawLine(QPointF(0, y), QPointF(kMapWidth, y));
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        const Ref<Array> ends = c.destinationsToConnectionForObject(c.pointerDictionaryWithItem(cursor));
        if (ends)
            drawMarkers(painter, *ends, 4, Qt::blue, rect);
        if (const Ref<Array> clones = cursor->cloneItemPointers())
            drawMarkers(painter, *clones, 8, QColor::fromRgbF(1.0f, 0.5f, 0), rect);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    // When the selection is as large as the outline, its markers are left out; the filter results
    // below follow the same rule.
    if (int(c.selectedItems().size()) != n)
        drawMarkers(painter, c.selectedItems(), 16, Qt::magenta, rect);
    if (FilterPane* filter = theDocument->filterPane(); filter && int(filter->filteredItems().size()) != n)
        drawMarkers(painter, filter->filteredItems(), 12, QColor::fromRgbF(0, 0.65f, 0), rect);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Drawn last, so that the shading lies over the image and the markers.
    drawVisiblePart(painter, rect, H);
}

void MapPane::mousePressEvent(QMouseEvent* event)
{
    if (!isMapShown() || _mag <= 0)
        return;
    // Reverses the drawing scale: a click at y = 30 with a magnification of 0.5 means index 60.
    // Clicks below the last item fall outside the range and are ignored.
    const int index = int(std::floor(event->position().y() / _mag));
    Outline& outline = theDocument->outlinerDocument().document().outline();
    const std::vector<OutlineItem*>& items = outline.items();
    if (index < 0 || index >= int(items.size()))
        return;
    auto* item = dynamic_cast<ControllerItem*>(items[std::size_t(index)]);
    if (!item)
        return;
    // The focus moves first, so a hoist starts with the clicked item already focused. Hoisting
    // needs the Alt key and an item that has a child.
    theDocument->documentController().focusItem(item);
    if (item->child() && event->modifiers().testFlag(Qt::AltModifier))
        theDocument->performAction(QStringLiteral("hoist:"));
}

} // namespace ziv
