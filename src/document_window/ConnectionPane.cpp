/*
 * Lists connections in a table and turns clicks, buttons and drops into calls on the controller.
 * ConnectionPane shows those of the item at the cursor; AllConnectionsPane replaces the list, the
 * columns and the cell contents. A notification leads to updateDescriptionList, which covers the
 * table and starts a timer; when that fires, doUpdateDescriptionList fetches _descriptions and
 * rebuilds header, buttons and rows. Table row n stands for entry n of _descriptions, and the
 * actions rely on that to find their connection. Showing the panel refreshes it at once, without
 * the timer.
 */
#include "document_window/ConnectionPane.h"

#include "controller/ConnectionSupport.h"
#include "controller/ControllerDocument.h"
#include "controller/PasteboardDecoders.h"
#include "document_window/DocumentWindow.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/ModelServices.h"
#include "model/Outline.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/text/AttributedString.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"
#include "views/outlineview/ConnectionLines.h"
#include "document_window/WindowStrings.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace ziv {

using namespace connection_keys;

namespace {

// The table of a pane: takes drops of dragged items and asks the pane before each.
class DraggableTableView : public QTableWidget {
public:
    // The table keeps a plain pointer to the pane. It stays valid because the pane's destructor
    // deletes the panel that holds the table.
    explicit DraggableTableView(ConnectionPane* pane, QWidget* parent)
        : QTableWidget(parent)
        , _pane(pane)
    {
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    // The item type can go by several MIME names, and one of them in the drag is enough. Null data
    // carries nothing.
    bool carriesItems(const QMimeData* data) const
    {
        for (const QString& type : mimeTypesForPasteboardType(ItemIdentifierPasteboardType))
            if (data && data->hasFormat(type))
                return true;
        return false;
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (carriesItems(event->mimeData()))
            event->acceptProposedAction();
    }
    // Overridden along with dragEnterEvent, since the base class would otherwise judge each move
    // by the MIME types of the table's own model.
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (carriesItems(event->mimeData()))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        // Whether a connection may be made is asked at the moment of the drop, not while the drag
        // moves over the table.
        if (!carriesItems(event->mimeData()) || !_pane->isDroppingAllowedForConnection())
            return;
        event->acceptProposedAction();
        for (const QString& type : mimeTypesForPasteboardType(ItemIdentifierPasteboardType))
            if (event->mimeData()->hasFormat(type)) {
                _pane->concludeDrop(event->mimeData()->data(type));
                // The same items may be offered under more than one name; stopping at the first
                // match connects them once.
                break;
            }
    }

private:
    ConnectionPane* _pane;
};

// Refreshes a pane each time its view is shown (its tab chosen, the top pane opened).
class ShowWatcher : public QObject {
public:
    ShowWatcher(ConnectionPane* pane, QObject* parent)
        : QObject(parent)
        , _pane(pane)
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The panel gets a show event when its tab is chosen. updateDescriptionList skips a hidden
        // pane, so this is where changes missed in the meantime are caught up.
        if (event->type() == QEvent::Show)
            _pane->updatePanel();
        // False lets the panel handle the event as usual.
        return false;
    }

private:
    ConnectionPane* _pane;
};

// Takes the text of an attributed or a plain description, and gives an empty string for anything
// else. The connection must not be null.
QString plainDescription(const Ref<Dictionary>& connection)
{
    const Value description = connection->objectForKey(Description);
    if (Ref<AttributedString> text = description.as<AttributedString>())
        return text->string();
    return description.isString() ? description.toString() : QString();
}

} // namespace

// Builds the widgets and the timer first and calls doInitialization last, since that fills the
// table's header and registers observers whose callbacks use the timer and the mask.
ConnectionPane::ConnectionPane(DocumentWindow* document, ControllerDocument* controller)
    : _theDocument(document)
    , _controller(controller)
    , _descriptions(Array::create())
{
    VIEW_panel = new QWidget;
    auto* layout = new QVBoxLayout(VIEW_panel);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* buttons = new QHBoxLayout;
    BTN_connect_forward = new QPushButton(QObject::tr("Connect (Forward)"), VIEW_panel);
    BTN_connect = new QPushButton(QObject::tr("Connect\u2026"), VIEW_panel);
    BTN_edit = new QPushButton(QObject::tr("Edit\u2026"), VIEW_panel);
    BTN_disconnect = new QPushButton(QObject::tr("Disconnect"), VIEW_panel);
    for (QPushButton* button : {BTN_connect_forward, BTN_connect, BTN_edit, BTN_disconnect})
        buttons->addWidget(button);
    buttons->addStretch();
    TBLV_description = new DraggableTableView(this, VIEW_panel);
    TBLV_description->setSelectionBehavior(QAbstractItemView::SelectRows);
    TBLV_description->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TBLV_description->verticalHeader()->hide();
    TBLV_description->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(TBLV_description);
    layout->addLayout(buttons);
    // The mask is in no layout, so that it can lie over the table; updateDescriptionList sets its
    // geometry each time.
    VIEW_mask = new QLabel(VIEW_panel);
    VIEW_mask->setAutoFillBackground(true);
    VIEW_mask->hide();
    VIEW_panel->installEventFilter(new ShowWatcher(this, VIEW_panel));
    _refresh = std::make_unique<QTimer>();
    // Single shot, so one start gives one reload, and starting it again before it fires only moves
    // that reload back.
    _refresh->setSingleShot(true);
    QObject::connect(_refresh.get(), &QTimer::timeout, [this] { doUpdateDescriptionList(); });
    doInitialization();
}

ConnectionPane::~ConnectionPane()
{
    // The observers go first, so no notification can reach the pane while its list and widgets are
    // being taken down.
    doTermination();
    _descriptions->removeAllObjects();
    delete VIEW_panel.data();
}

// The position of a name is its column number in the table, and the name itself is what
// objectValue and updateHeader compare. A name changed only here would give an empty column.
QStringList ConnectionPane::columnIdentifiers() const
{
    return {QStringLiteral("item"), QStringLiteral("direction"), QStringLiteral("description"),
        QStringLiteral("field")};
}

QStringList AllConnectionsPane::columnIdentifiers() const
{
    return {QStringLiteral("source"), QStringLiteral("direction"), QStringLiteral("destination"),
        QStringLiteral("description")};
}

// Does its work once, though the constructor and each updatePanel call it. With the document or
// controller missing it leaves _initDone false, so a later updatePanel tries again.
void ConnectionPane::doInitialization()
{
    if (_initDone)
        return;
    if (!_theDocument || !_controller) {
        ADVANCED_LOG("*** [%p] no pointer to document", this);
        return;
    }
    _initDone = true;
    const Value object = _theDocument->notificationObject();
    // These changes all lead to the same delayed reload, so a burst of them costs one rebuild of
    // the table.
    for (const QString& name :
        {ZiVItemAtCursorChangeNotification, ZiVObjectAtCursorChangeNotification, ZiVFieldChangeNotification,
            ZiVDescriptionListChangeNotification, ZiVOutlineChangeNotification, ZiVColumnChangeNotification})
        safelyAddObserverToNotificationCenter(
            this, [this](const Notification&) { updateDescriptionList(); }, name, object);
    if (identifier() == QLatin1String("all connections"))
        safelyAddObserverToNotificationCenter(
            this, [this](const Notification&) { updateDescriptionList(); },
            ZiVObjectSelectionChangeNotification, object);
    // Closing the window ends the observing for good: _initDone stays true, so a later updatePanel
    // does not register again.
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { doTermination(); }, ZiVWindowCloseNotification, object);

    const QStringList columns = columnIdentifiers();
    TBLV_description->setColumnCount(int(columns.size()));
    _headers.clear();
    // Two columns have their own titles; the others use the identifier with a capital first
    // letter, so "direction" is looked up for translation as "Direction".
    for (const QString& column : columns)
        _headers.append(column == QLatin1String("description") ? guiString("Description")
                : column == QLatin1String("item")
                ? guiString("Connection")
                : QObject::tr(qPrintable(column.at(0).toUpper() + column.mid(1))));
    TBLV_description->setHorizontalHeaderLabels(_headers);
    // The width equals the 60 that objectValue asks for when it has a line picture drawn, so the
    // picture is shown without being shrunk.
    TBLV_description->setIconSize(QSize(60, 16));
    QObject::connect(TBLV_description, &QTableWidget::cellClicked, [this] { clickTable(); });
    // The Alt key is read at the time of the double click; held down, it edits the connection
    // instead of going to its other end.
    QObject::connect(TBLV_description, &QTableWidget::cellDoubleClicked,
        [this] { doubleClick(QApplication::keyboardModifiers() & Qt::AltModifier); });
    QObject::connect(BTN_connect_forward, &QPushButton::clicked, [this] { connectForward(1); });
    QObject::connect(BTN_connect, &QPushButton::clicked, [this] { connect(); });
    QObject::connect(BTN_edit, &QPushButton::clicked, [this] { editConnection(); });
    QObject::connect(BTN_disconnect, &QPushButton::clicked, [this] { disconnect(); });
}

// Reloads immediately, and doUpdateDescriptionList cancels any reload still waiting.
void ConnectionPane::updatePanel()
{
    doInitialization();
    doUpdateDescriptionList();
}

// Puts off the reload and gathers repeated requests. With a delay of 0.2 seconds the timer runs
// 200 ms, and each further call within that time starts it anew, so three quick notifications
// cause one reload. A hidden pane schedules nothing.
void ConnectionPane::updateDescriptionList()
{
    _refresh->stop();
    if (!isPaneShown())
        return;
    // Covers the outdated rows until the reload, which hides the mask as its last step.
    VIEW_mask->setGeometry(TBLV_description->geometry());
    VIEW_mask->show();
    VIEW_mask->raise();
    const double delay
        = _theDocument ? _theDocument->preference(QStringLiteral("global.GuiDelayTime")).toDouble() : 0;
    // A negative preference counts as 0, which still reloads from the event loop and not inside
    // the notification.
    _refresh->start(int(std::max(0.0, delay) * 1000));
}

bool ConnectionPane::isRefreshPending() const
{
    return _refresh->isActive();
}

// Needs an open document, the top pane switched on, and this panel as the current page of the
// nearest tab widget above it. The page is compared by pointer, so the panel must be the page
// itself; without a tab widget the pane counts as hidden.
bool ConnectionPane::isPaneShown() const
{
    if (!_theDocument || !_theDocument->isDocumentAlive()
        || !_theDocument->attributes()->boolForKey(QStringLiteral("window.show_top_pane")))
        return false;
    for (QWidget* up = VIEW_panel->parentWidget(); up; up = up->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(up))
            return tabs->currentWidget() == VIEW_panel;
    return false;
}

// Called on window close and again by the destructor; the second call finds nothing left to remove
// and does no harm.
void ConnectionPane::doTermination()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (_refresh)
        _refresh->stop();
}

ControllerItem* ConnectionPane::cursorItem() const
{
    return _controller ? _controller->itemAtCursor() : nullptr;
}

// Without an item at the cursor the list is an empty array rather than null, so the row code needs
// no special case.
Ref<Array> ConnectionPane::listedConnections() const
{
    return cursorItem() ? _controller->connectionsForObjectAtCursorForLinks() : Array::create();
}

// Independent of the cursor. It uses _controller unchecked, which holds because
// doUpdateDescriptionList returns early without one.
Ref<Array> AllConnectionsPane::listedConnections() const
{
    return _controller->validConnectionDescriptionArray();
}

// With three rows the title reads like "Connection (3)"; with no item at the cursor the number is
// left out. The table owns the new header item and deletes the one it replaces.
void ConnectionPane::updateHeader()
{
    const int column = int(columnIdentifiers().indexOf(QStringLiteral("item")));
    const QString title = cursorItem()
        ? QStringLiteral("%1 (%2)").arg(guiString("Connection")).arg(numberOfRows())
        : guiString("Connection");
    TBLV_description->setHorizontalHeaderItem(column, new QTableWidgetItem(title));
}

// The count goes to the description column, as this pane has no "item" column, and it is shown
// even when it is 0.
void AllConnectionsPane::updateHeader()
{
    const int column = int(columnIdentifiers().indexOf(QStringLiteral("description")));
    TBLV_description->setHorizontalHeaderItem(column,
        new QTableWidgetItem(QStringLiteral("%1 (%2)").arg(guiString("Description")).arg(numberOfRows())));
}

// Answers the title as shown, count included, and an empty string for a column this pane does not
// have.
QString ConnectionPane::headerTitle(const QString& column) const
{
    const int index = int(columnIdentifiers().indexOf(column));
    QTableWidgetItem* header = index >= 0 ? TBLV_description->horizontalHeaderItem(index) : nullptr;
    return header ? header->text() : QString();
}

// The order matters: the new list is fetched first, because the header count and the rows are both
// taken from it.
void ConnectionPane::doUpdateDescriptionList()
{
    _refresh->stop();
    if (!_controller)
        return;
    _descriptions = listedConnections();
    updateHeader();
    const bool canConnect = _controller->canWriteLinkDescriptionAtCursorToSelectedObjects();
    BTN_connect_forward->setEnabled(canConnect);
    BTN_connect->setEnabled(canConnect);
    const bool selected = !TBLV_description->selectionModel()->selectedRows().isEmpty();
    BTN_edit->setEnabled(selected);
    BTN_disconnect->setEnabled(selected);
    reloadTable();
    VIEW_mask->hide();
}

// Turns the values of objectValue into cells by their kind: a picture becomes the decoration, a
// list is taken as picture then text, and anything else is shown as text, with an invalid value
// giving an empty cell. The table owns the cells, and setItem deletes the one it replaces.
void ConnectionPane::reloadTable()
{
    const QStringList columns = columnIdentifiers();
    TBLV_description->setRowCount(numberOfRows());
    for (int row = 0; row < numberOfRows(); ++row)
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant value = objectValue(columns[c], row);
            auto* cell = new QTableWidgetItem;
            if (value.typeId() == QMetaType::QImage) {
                cell->setData(Qt::DecorationRole, QPixmap::fromImage(value.value<QImage>()));
            } else if (value.typeId() == QMetaType::QVariantList) {
                const QVariantList parts = value.toList();
                if (!parts.isEmpty() && !parts.front().value<QImage>().isNull())
                    cell->setData(Qt::DecorationRole, QPixmap::fromImage(parts.front().value<QImage>()));
                cell->setText(parts.size() > 1 ? parts.at(1).toString() : QString());
            } else {
                cell->setText(value.toString());
            }
            decorateCell(cell, columns[c], row);
            TBLV_description->setItem(row, c, cell);
        }
}

// A hook that does nothing here; AllConnectionsPane uses it to mark cells.
void ConnectionPane::decorateCell(QTableWidgetItem*, const QString&, int) const { }

// Marks the end that is the item at the cursor, in the source or destination column. Ends are
// stored as pointer dictionaries, so each is resolved to its item before the comparison.
void AllConnectionsPane::decorateCell(QTableWidgetItem* cell, const QString& column, int row) const
{
    const bool source = column == QLatin1String("source");
    if (!source && column != QLatin1String("destination"))
        return;
    const Ref<Dictionary> connection = _descriptions->objectAtIndex(row).toDictionary();
    ControllerItem* cursor = cursorItem();
    if (!connection || !cursor
        || _controller->itemWithPointer(connection->dictionaryForKey(source ? Source : Destination))
            != cursor)
        return;
    cell->setBackground(TBLV_description->palette().color(QPalette::Highlight));
    cell->setForeground(Qt::white);
}

// Answers picture and title as a list of two, the form reloadTable expects. An end that resolves
// to no item gives an invalid value, which AllConnectionsPane takes as the sign to show a file
// name instead.
QVariant ConnectionPane::endValue(const Ref<Dictionary>& end, int size) const
{
    ControllerItem* item = _controller->itemWithPointer(end);
    if (!item)
        return {};
    const Ref<AttributedString> title = item->listTitleOfSize(float(size), end);
    return QVariantList {
        item->listImageOfSize(float(size), false, nullptr), title ? title->string() : QString()};
}

QVariant ConnectionPane::objectValue(const QString& column, int row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    const Ref<Dictionary> connection = _descriptions->objectAtIndex(row).toDictionary();
    if (!connection)
        return {};
    const Ref<Dictionary> other = otherEndOfRow(row);
    // The picture fits the row with 3 pixels to spare but is never below 8: a row height of 30
    // gives 27, one of 10 gives 8.
    const int size = std::max(8, TBLV_description->verticalHeader()->defaultSectionSize() - 3);
    if (column == QLatin1String("item"))
        return other ? endValue(other, size) : QVariant();
    if (column == QLatin1String("direction")) {
        ControllerItem* cursor = cursorItem();
        // When the cursor's item is the destination, the row names the source as the other end, so
        // the line is requested reversed to match.
        const bool reversed
            = cursor && _controller->itemWithPointer(connection->dictionaryForKey(Destination)) == cursor;
        return imageForConnectionLine(connection->mutableCopy(), 60, 9, reversed);
    }
    if (column == QLatin1String("description"))
        return plainDescription(connection);
    if (column == QLatin1String("field")) {
        ControllerItem* item = other ? _controller->itemWithPointer(other) : nullptr;
        Outline* outline = item ? item->outline() : nullptr;
        Document* document = outline ? outline->document() : nullptr;
        const QString field = other ? other->stringForKey(PointerField) : QString();
        // A pointer without a field refers to the item itself and gets the title of FieldItem. If
        // the item, its outline or its document cannot be reached, the cell stays empty.
        return document ? document->columns().titleForField(field.isEmpty() ? FieldItem : field) : QString();
    }
    return {};
}

QVariant AllConnectionsPane::objectValue(const QString& column, int row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    const Ref<Dictionary> connection = _descriptions->objectAtIndex(row).toDictionary();
    if (!connection)
        return {};
    if (column == QLatin1String("source") || column == QLatin1String("destination")) {
        const Ref<Dictionary> end
            = connection->dictionaryForKey(column == QLatin1String("source") ? Source : Destination);
        const int size = std::max(8, TBLV_description->verticalHeader()->defaultSectionSize() - 3);
        // The end is shown by picture and title when it resolves; otherwise a path ending in
        // "Plan.txt" shows as "( Plan.txt )", and an unknown path as the text for not available.
        if (const QVariant value = end ? endValue(end, size) : QVariant(); value.isValid())
            return value;
        // An end in a document that is not open shows the name of its file.
        Ref<Dictionary> info = end ? end->dictionaryForKey(PointerFileInfo) : nullptr;
        const QString path = info ? model_services::pathFromResourceLocation(info) : QString();
        return QStringLiteral("( %1 )").arg(
            path.isEmpty() ? guiString("Not available") : QFileInfo(path).fileName());
    }
    // Not reversed here, because source and destination have columns of their own and the line
    // always reads from the first to the second.
    if (column == QLatin1String("direction"))
        return imageForConnectionLine(connection->mutableCopy(), 60, 9, false);
    if (column == QLatin1String("description"))
        return plainDescription(connection);
    return {};
}

// Picks the end that is not at the cursor: the source if the cursor's item is the destination, and
// the destination in all other cases, also when there is no cursor item or it belongs to neither
// end.
Ref<Dictionary> ConnectionPane::otherEndOfRow(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    const Ref<Dictionary> connection = _descriptions->objectAtIndex(row).toDictionary();
    if (!connection)
        return nullptr;
    ControllerItem* cursor = cursorItem();
    const Ref<Dictionary> destination = connection->dictionaryForKey(Destination);
    if (cursor && _controller->itemWithPointer(destination) == cursor)
        return connection->dictionaryForKey(Source);
    return destination;
}

// --- Actions ---

void ConnectionPane::clickTable()
{
    // Editing takes exactly one connection, removing takes one or more: with two rows selected
    // only the disconnect button is enabled.
    const int selected = int(TBLV_description->selectionModel()->selectedRows().size());
    BTN_edit->setEnabled(selected == 1);
    BTN_disconnect->setEnabled(selected > 0);
}

// Goes to the other end of the row, or edits the connection when option is set. The visit enters
// the history only if the focus really moved there.
void ConnectionPane::doubleClick(bool option)
{
    const int row = TBLV_description->currentRow();
    if (row < 0 || row >= numberOfRows())
        return;
    if (option) {
        editConnection();
        return;
    }
    const Ref<Dictionary> end = otherEndOfRow(row);
    if (end && _controller->focusSelectedConnection(end))
        _controller->saveObjectAccessToHistory(end);
}

// The button passes 1, the number the connection form uses for forward.
void ConnectionPane::connectForward(int direction)
{
    _controller->connectSelectedObjects(direction);
    backToTheOutline();
}

// Because the pane has members called connect and disconnect, the signal connections in this code
// are written out as QObject::connect.
void ConnectionPane::connect()
{
    _controller->enterConnectionDescription();
    backToTheOutline();
}

void ConnectionPane::editConnection()
{
    // Works on the table's current row. An invalid row, such as -1 in an empty table, does
    // nothing.
    const int row = TBLV_description->currentRow();
    if (row < 0 || row >= numberOfRows())
        return;
    const Ref<Dictionary> connection = _descriptions->objectAtIndex(row).toDictionary();
    _controller->editConnectionState(MakePlistMutable(Value(connection)).toDictionary());
    backToTheOutline();
}

void ConnectionPane::disconnect()
{
    // The row numbers are gathered before the first removal, since a refresh caused by it could
    // change the selection.
    QList<int> rows;
    for (const QModelIndex& index : TBLV_description->selectionModel()->selectedRows())
        rows.append(index.row());
    // Highest row first: a selection of 1, 4 and 2 is removed as 4, 2, 1.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // Copies of the rows: each removal notifies and may refresh the list under the walk.
    const Ref<Array> listed = _descriptions->mutableCopy();
    for (int row : rows) {
        if (row < 0 || row >= listed->count())
            continue;
        const Ref<Dictionary> connection = listed->objectAtIndex(row).toDictionary();
        // The removal request holds just the two ends and the id, with no direction or line
        // settings.
        Ref<Dictionary> removal = Dictionary::create(
            {{Source, connection->objectForKey(Source)}, {Destination, connection->objectForKey(Destination)},
                {UniqueId, connection->objectForKey(UniqueId)}});
        _controller->changeConnectionDescriptionWithObjects(Array::create({Value(removal)}));
        if (UndoManager* undo = _theDocument->undoManager())
            undo->setActionName(
                localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Change Connection State")));
    }
    backToTheOutline();
}

// Final step of the button actions, so that the keyboard serves the outline again after a click in
// the pane.
void ConnectionPane::backToTheOutline()
{
    static_cast<ControllerOwner*>(_theDocument)->enableKeyboardNavigationIfNeeded();
}

// The item at the cursor is the one that dropped items get connected to, so without it a drop has
// no meaning; a locked document takes none either.
bool ConnectionPane::isDroppingAllowedForConnection() const
{
    return cursorItem() && !_theDocument->isDocumentLocked();
}

// The dropped bytes are put on a pasteboard held in memory, so the controller can read them like
// any pasteboard while the system clipboard stays untouched. Direction 0 makes a plain connection.
void ConnectionPane::concludeDrop(const QByteArray& data)
{
    MemoryPasteboard pasteboard;
    pasteboard.setData(data, ItemIdentifierPasteboardType);
    _controller->connectToDroppedItems(pasteboard, 0);
}

} // namespace ziv
