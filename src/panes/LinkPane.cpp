/*
 * Shows the controller's bookmarks in a one-column table, selects the row of the item at the
 * cursor and jumps to the item that is clicked. The table model keeps no rows of its own; it asks
 * the pane, which reads the controller's bookmark list anew. Notifications of the document go to
 * updateBookmarkList or updateForCursorChange, which cover the table with a mask and request a
 * delayed pass; the doUpdate methods do the work and lift the mask. These steps are skipped while
 * the pane is not shown. updatePanel runs the list pass at once, without the delay.
 */
#include "panes/LinkPane.h"

#include "controller/ControllerDocument.h"
#include "controller/PasteboardDecoders.h"
#include "document_window/DocumentWindow.h"
#include "model/ControllerItem.h"
#include "palettes/DecolatedViews.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/NotificationBus.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace ziv {

// The table's data source: the controller's bookmarks, read anew on every reload.
class BookmarkTableModel : public QAbstractTableModel {
public:
    BookmarkTableModel(LinkPane* pane, QObject* parent)
        : QAbstractTableModel(parent)
        , _pane(pane)
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : _pane->numberOfRows(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ToolTipRole)
            return {};
        // Two parts: the image, then the title. A row outside the list yields an invalid value and
        // so an empty list, which the size test catches.
        const QVariantList parts = _pane->objectValue(QStringLiteral("item"), index.row()).toList();
        if (parts.size() < 2)
            return {};
        if (role == Qt::DecorationRole) {
            const QImage image = parts.front().value<QImage>();
            return image.isNull() ? QVariant() : QVariant(QPixmap::fromImage(image));
        }
        // Display text and tooltip are the same, so a title cut short in the cell can be read in
        // full.
        return parts.at(1);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
            return _pane->headerTitle();
        return {};
    }
    // There is nothing to swap between begin and end, since the rows live in the controller; the
    // reset makes the view ask again. The header title carries the count and is announced
    // separately.
    void reload()
    {
        beginResetModel();
        endResetModel();
        emit headerDataChanged(Qt::Horizontal, 0, 0);
    }

private:
    LinkPane* _pane;
};

namespace {

// The bookmark table: remembers the modifier keys of the click, which its action reads.
class BookmarkTable : public QUR_draggableTableView {
public:
    using QUR_draggableTableView::QUR_draggableTableView;
    Qt::KeyboardModifiers clickModifiers() const { return _modifiers; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Kept before the base class handles the press, because the clicked signal passes an index
        // and no keys.
        _modifiers = event->modifiers();
        QUR_draggableTableView::mousePressEvent(event);
    }

private:
    Qt::KeyboardModifiers _modifiers;
};

QString bookmarkWord()
{
    return localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Bookmark"));
}

} // namespace

LinkPane::LinkPane(DocumentWindow* document)
    : _theDocument(document)
    , _listPass([this] { doUpdateBookmarkList(); })
    , _cursorPass([this] { doUpdateForCursorChange(); })
{
    VIEW_panel = new QWidget;
    VIEW_panel->setObjectName(QStringLiteral("link"));
    auto* layout = new QVBoxLayout(VIEW_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* table = new BookmarkTable(VIEW_panel);
    TBLV_bookmark = table;
    TBLV_bookmark->setObjectName(QStringLiteral("TBLV_bookmark"));
    _model = new BookmarkTableModel(this, TBLV_bookmark);
    TBLV_bookmark->setModel(_model);
    TBLV_bookmark->setSelectionBehavior(QAbstractItemView::SelectRows);
    TBLV_bookmark->setSelectionMode(QAbstractItemView::SingleSelection);
    TBLV_bookmark->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TBLV_bookmark->setTextElideMode(Qt::ElideRight);
    TBLV_bookmark->setShowGrid(false);
    TBLV_bookmark->verticalHeader()->hide();
    TBLV_bookmark->horizontalHeader()->setStretchLastSection(true);
    TBLV_bookmark->horizontalHeader()->setSectionsClickable(true);
    TBLV_bookmark->setIconSize(QSize(16, 16));
    layout->addWidget(TBLV_bookmark);
    // The mask is in no layout; showMask() places it over the table.
    VIEW_mask = new QLabel(VIEW_panel);
    VIEW_mask->setAutoFillBackground(true);
    VIEW_mask->hide();
    QObject::connect(TBLV_bookmark, &QAbstractItemView::clicked, VIEW_panel,
        [this, table](const QModelIndex& index) { clickTable(index.row(), table->clickModifiers()); });
    QObject::connect(TBLV_bookmark->horizontalHeader(), &QHeaderView::sectionClicked, VIEW_panel,
        [this](int column) { clickHeader(column); });
    _header = bookmarkWord();
    doInitialization();
}

LinkPane::~LinkPane()
{
    // Stops notifications and pending passes before the widgets they touch are deleted.
    doTermination();
    delete VIEW_panel.data();
}

// Registers the observers once. Without a document it leaves _initDone false, so updatePanel tries
// again. Cursor and outline changes lead to the cursor pass, field and bookmark changes to the
// list pass.
void LinkPane::doInitialization()
{
    if (_initDone)
        return;
    if (!_theDocument) {
        ADVANCED_LOG("*** [%p] no pointer to document", this);
        return;
    }
    _initDone = true;
    const Value object = _theDocument->notificationObject();
    const auto cursor = [this](const Notification&) { updateForCursorChange(); };
    const auto list = [this](const Notification&) { updateBookmarkList(); };
    safelyAddObserverToNotificationCenter(this, cursor, ZiVItemAtCursorChangeNotification, object);
    safelyAddObserverToNotificationCenter(this, list, ZiVFieldChangeNotification, object);
    safelyAddObserverToNotificationCenter(this, cursor, ZiVOutlineChangeNotification, object);
    safelyAddObserverToNotificationCenter(this, list, ZiVBookmarkListChangeNotification, object);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { doTermination(); }, ZiVWindowCloseNotification, object);
}

void LinkPane::setupDraggableTableView()
{
    TBLV_bookmark->setActionToPrepareForDragOperation(
        [this](QUR_draggableTableView*) { return isDroppingAllowedForBookmark(); });
    // The data is taken under the first MIME type that fits and put into a private pasteboard, the
    // form bookmarkDroppedItems is given. Returning there keeps one drop from being bookmarked
    // twice when it offers several of the types.
    TBLV_bookmark->setActionToConcludeDragOperation([this](const QMimeData* data) {
        ControllerDocument* c = controller();
        if (!c || !data)
            return;
        for (const QString& type : mimeTypesForPasteboardType(ItemIdentifierPasteboardType))
            if (data->hasFormat(type)) {
                MemoryPasteboard pasteboard;
                pasteboard.setData(data->data(type), ItemIdentifierPasteboardType);
                c->bookmarkDroppedItems(pasteboard);
                updateBookmarkList();
                return;
            }
    });
}

ControllerDocument* LinkPane::controller() const
{
    return _theDocument ? &_theDocument->documentController() : nullptr;
}

double LinkPane::guiDelay() const
{
    return _theDocument ? _theDocument->preference(QStringLiteral("global.GuiDelayTime")).toDouble() : 0.0;
}

// The alive test comes before the attributes are read. Side pane number 0 is this one.
bool LinkPane::isPaneShown() const
{
    if (!_theDocument || !_theDocument->isDocumentAlive())
        return false;
    const Ref<Dictionary>& attributes = _theDocument->attributes();
    return attributes->boolForKey(QStringLiteral("window.show_side_pane"))
        && attributes->integerForKey(QStringLiteral("window.selected_side_pane")) == 0;
}

void LinkPane::showMask()
{
    VIEW_mask->setGeometry(TBLV_bookmark->geometry());
    VIEW_mask->show();
    VIEW_mask->raise();
}

void LinkPane::updatePanel()
{
    if (!_initDone)
        doInitialization();
    doUpdateBookmarkList();
}

// Cancelling first drops a pending pass even when the pane is hidden, and restarts the delay when
// it is shown, so a burst of changes ends in one reload.
void LinkPane::updateBookmarkList()
{
    _listPass.cancel();
    if (!isPaneShown())
        return;
    showMask();
    _listPass.request(guiDelay());
}

void LinkPane::updateForCursorChange()
{
    _cursorPass.cancel();
    if (!isPaneShown())
        return;
    showMask();
    _cursorPass.request(guiDelay());
}

// A direct call from updatePanel makes a pending pass superfluous, hence the cancel. The header is
// set before the reload that makes the view fetch it: no bookmarks give the bare word, five give
// the word and (5). The immediate repaint lets the mask go from a table already up to date.
void LinkPane::doUpdateBookmarkList()
{
    _listPass.cancel();
    if (!isPaneShown())
        return;
    const int count = numberOfRows();
    _header = count == 0 ? bookmarkWord() : QStringLiteral("%1 (%2)").arg(bookmarkWord()).arg(count);
    _model->reload();
    TBLV_bookmark->viewport()->repaint();
    VIEW_mask->hide();
}

// When the cursor item has no bookmark the selection stays as it was. Selecting a row here does
// not emit clicked, so it does not trigger clickTable and move the cursor in turn.
void LinkPane::doUpdateForCursorChange()
{
    _cursorPass.cancel();
    if (!isPaneShown())
        return;
    ControllerDocument* c = controller();
    ControllerItem* cursor = c ? c->itemAtCursor() : nullptr;
    if (cursor) {
        const std::vector<ControllerItem*>& bookmarks = c->bookmarkedItems();
        const auto at = std::find(bookmarks.begin(), bookmarks.end(), cursor);
        if (at != bookmarks.end()) {
            const int row = int(at - bookmarks.begin());
            // The table may not have been reloaded since the bookmark was made.
            if (row >= _model->rowCount())
                _model->reload();
            if (TBLV_bookmark->currentIndex().row() != row
                || !TBLV_bookmark->selectionModel()->isRowSelected(row, {}))
                TBLV_bookmark->selectRow(row);
        }
    }
    VIEW_mask->hide();
}

bool LinkPane::isDroppingAllowedForBookmark() const
{
    return _theDocument && !_theDocument->isDocumentLocked();
}

int LinkPane::numberOfRows() const
{
    ControllerDocument* c = controller();
    return c ? int(c->bookmarkedItems().size()) : 0;
}

// Returns the image and title in the order that data() reads, or an invalid value for an unknown
// column or row. The size is the default row height less 3 but at least 8: a height of 24 gives
// 21, one of 10 gives 8.
QVariant LinkPane::objectValue(const QString& column, int row) const
{
    ControllerDocument* c = controller();
    if (!c || column != QLatin1String("item") || row < 0 || row >= numberOfRows())
        return {};
    ControllerItem* item = c->bookmarkedItems()[std::size_t(row)];
    const float size = float(std::max(8, TBLV_bookmark->verticalHeader()->defaultSectionSize() - 3));
    const Ref<AttributedString> title = item->listTitleOfSize(size, nullptr);
    return QVariantList {item->listImageOfSize(size, false, nullptr), title ? title->string() : QString()};
}

// Saves the access to the history, focuses the item and then may hoist it. The hoist concerns the
// item at the cursor, which is therefore read after the focusing; without a child it is not
// hoisted.
void LinkPane::clickTable(int row, Qt::KeyboardModifiers modifiers)
{
    ControllerDocument* c = controller();
    if (!c || row < 0 || row >= numberOfRows())
        return;
    ControllerItem* item = c->bookmarkedItems()[std::size_t(row)];
    c->saveObjectAccessToHistory(item->pointerDictionaryWithFilename());
    c->focusItem(item);

    ControllerItem* cursor = c->itemAtCursor();
    if (!cursor || !cursor->child())
        return;
    const bool preference
        = _theDocument->preference(QStringLiteral("global.hoistAfterJumpWhenClickingLinkSidebar")).toBool();
    const bool option = modifiers.testFlag(Qt::AltModifier);
    // Alt inverts the preference: on without Alt and off with Alt go on to the hoist, on with Alt
    // and off without Alt stop here.
    if (preference == option)
        return;
    // A click on the item that is hoisted already returns from it.
    const Ref<Array>& history = c->hoistHistoryArray();
    const bool hoisted
        = history && history->count() > 0 && c->itemWithPointer(history->lastObject()) == cursor;
    _theDocument->performAction(hoisted ? QStringLiteral("unhoist:") : QStringLiteral("hoist:"));
}

void LinkPane::clickHeader(int column)
{
    if (column == 0 && _theDocument)
        _theDocument->performAction(QStringLiteral("unhoistAll:"));
}

// Runs on window close and again from the destructor. _initDone stays true, so a later updatePanel
// does not register the observers again.
void LinkPane::doTermination()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    _listPass.cancel();
    _cursorPass.cancel();
}

} // namespace ziv
