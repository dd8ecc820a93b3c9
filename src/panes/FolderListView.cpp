/*
 * Presents the folder tree, nested arrays of dictionaries owned by the pane, to Qt's item views,
 * and routes edits, keys and drags back to the pane. The model keeps no copy of the tree: it reads
 * the pane's root list on demand, and an index carries the bare address of its entry. Entries have
 * no link upwards, so a side map from entry to folder answers parent queries; reload must follow
 * when the tree is replaced, or indexes and map point at former entries. For a drag, the view
 * first stores the modifier and origin in the model, then lets Qt call the model's drop methods,
 * which ask the pane.
 */
#include "panes/FolderListView.h"

#include "panes/FolderPane.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/ControllerItem.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/Pasteboard.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "controller/PasteboardDecoders.h"
#include "toolbox/Utilities.h"
#include "toolbox_widgets/WindowHelpers.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QStyle>

#include <cstdlib>

namespace ziv {

using namespace folder_keys;

namespace {


} // namespace

FolderTreeModel::FolderTreeModel(FolderPane* pane, QObject* parent)
    : QAbstractItemModel(parent)
    , _pane(pane)
{
}

// Finds the list by walking up: entryOf(parent) calls listOf for the level above, and so on to the
// root list. An entry that is no folder has no list and gives null.
Ref<Array> FolderTreeModel::listOf(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return _pane->rootList();
    const Value entry = entryOf(parent);
    return FolderPane::isFolder(entry) ? entry.toDictionary()->arrayForKey(kChildren) : nullptr;
}

// Resolves by row, not by the stored address, so an index whose row has gone past the end of its
// list gives nil.
Value FolderTreeModel::entryOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return Value();
    const Ref<Array> list = listOf(index.parent());
    if (!list || index.row() < 0 || index.row() >= list->count())
        return Value();
    return list->objectAtIndex(index.row());
}

// Records the folder of every dictionary in the list and descends into folders. Top-level entries
// are stored with a null parent, which is different from being absent.
void FolderTreeModel::mapParents(const Ref<Array>& list, Object* parent) const
{
    if (!list)
        return;
    for (const Value& entry : *list) {
        Ref<Dictionary> dictionary = entry.toDictionary();
        if (!dictionary)
            continue;
        _parents[dictionary.get()] = parent;
        if (FolderPane::isFolder(entry))
            mapParents(dictionary->arrayForKey(kChildren), dictionary.get());
    }
}

// A miss rebuilds the whole map once from the current tree and looks again. Null means either a
// top-level entry or one that is not in the tree; parent() gives an invalid index for both.
Object* FolderTreeModel::parentOf(Object* entry) const
{
    auto found = _parents.find(entry);
    if (found == _parents.end()) {
        _parents.clear();
        mapParents(_pane->rootList(), nullptr);
        found = _parents.find(entry);
        if (found == _parents.end())
            return nullptr;
    }
    return found->second;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Ref<Array> list = listOf(parent);
    if (!list || column != 0 || row < 0 || row >= list->count())
        return {};
    Ref<Dictionary> entry = list->objectAtIndex(row).toDictionary();
    if (!entry)
        return {};
    // The parent is noted while it is known, which spares parentOf a rebuild later. The index
    // holds no reference, so the tree must keep the entry alive for as long as the index is used.
    _parents[entry.get()] = parent.isValid() ? static_cast<Object*>(parent.internalPointer()) : nullptr;
    return createIndex(row, column, entry.get());
}

// An index needs the row of the folder within its own list, so the folder above that one is looked
// up as well. For an entry inside the third top-level folder, the search runs over the root list
// and gives row 2.
QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    Object* folder = parentOf(static_cast<Object*>(child.internalPointer()));
    if (!folder)
        return {};
    Object* above = parentOf(folder);
    Ref<Array> list = _pane->rootList();
    if (above)
        list = static_cast<Dictionary*>(above)->arrayForKey(kChildren);
    if (!list)
        return {};
    // Compared by identity: two folders with equal contents are still different rows.
    for (qsizetype i = 0; i < list->count(); ++i)
        if (list->objectAtIndex(i).toDictionary().get() == folder)
            return createIndex(int(i), 0, folder);
    return {};
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    if (parent.isValid()) {
        const Value entry = entryOf(parent);
        if (!FolderPane::isFolder(entry))
            return 0;
        // A folder from an older file gets its identity the first time it is listed.
        Ref<Dictionary> folder = entry.toDictionary();
        if (!folder->objectForKey(kFolderId).isNumber())
            folder->setObject(Value(qulonglong(randomIdWithObject(folder.get(), std::rand()))), kFolderId);
    }
    const Ref<Array> list = listOf(parent);
    return list ? int(list->count()) : 0;
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return true;
    // An empty folder reports no children. The rowCount call also gives the folder its identity if
    // it lacks one.
    return FolderPane::isFolder(entryOf(parent)) && rowCount(parent) > 0;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    const Value entry = entryOf(index);
    if (entry.isNil())
        return {};
    if (FolderPane::isFolder(entry)) {
        const Ref<Dictionary> folder = entry.toDictionary();
        // Display and edit share the title, so the editor opens with the current name.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return folder->stringForKey(kTitle);
        if (role == Qt::DecorationRole)
            return QApplication::style()->standardIcon(
                FolderPane::isSmartFolder(entry) ? QStyle::SP_FileDialogContentsView : QStyle::SP_DirIcon);
        if (role == Qt::ForegroundRole)
            return QColor::fromRgbF(0.1f, 0.1f, 0.1f);
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::DecorationRole)
        return {};
    ControllerItem* item = _pane->itemOfReference(entry);
    // A reference whose item cannot be found keeps its row and shows "(?)" without an icon.
    if (!item)
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("(?)")) : QVariant();
    const float size = 14.0f;
    if (role == Qt::DecorationRole) {
        const QImage image = item->listImageOfSize(size, false, nullptr);
        return image.isNull() ? QVariant() : QVariant(QPixmap::fromImage(image));
    }
    const Ref<AttributedString> title = item->listTitleOfSize(size, nullptr);
    return title ? title->string() : QString();
}

// Accepts a new title for ordinary folders and refuses it for smart folders and items. True means
// that the rename is queued, not done: the folder still has its old title on return. The queued
// call holds its own reference to the folder, and Qt drops the call if the model is destroyed
// first.
bool FolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const Value entry = entryOf(index);
    if (role != Qt::EditRole || !FolderPane::isFolder(entry) || FolderPane::isSmartFolder(entry))
        return false;
    // The rename reloads the list: it waits until the editor is closed.
    QMetaObject::invokeMethod(
        this, [pane = _pane, folder = entry.toDictionary(), text = value.toString()] { pane->renameFolder(folder, text); },
        Qt::QueuedConnection);
    return true;
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the root, so entries can be dropped between top-level rows.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const Value entry = entryOf(index);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (FolderPane::isFolder(entry)) {
        // Smart folders get this flag too, but the pane's validateDrop refuses them as targets.
        flags |= Qt::ItemIsDropEnabled;
        if (!FolderPane::isSmartFolder(entry))
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QStringList FolderTreeModel::mimeTypes() const
{
    QStringList types = mimeTypesForPasteboardType(FolderItemIndexesPBoardType);
    types += mimeTypesForPasteboardType(ItemIdentifierPasteboardType);
    return types;
}

QMimeData* FolderTreeModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<int> rows;
    // Qt passes one index per column, so a row is counted by its first column.
    for (const QModelIndex& index : indexes)
        if (index.column() == 0)
            rows.push_back(_pane->rowOfEntry(entryOf(index)));
    // A selection may come in the order of the clicks. Sorted rows keep the dragged entries in
    // list order, and writeRows takes the source list from the first of them.
    std::sort(rows.begin(), rows.end());
    return _pane->writeRows(rows);
}

bool FolderTreeModel::canDropMimeData(
    const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) const
{
    // Qt gives row -1 for a drop directly on an entry rather than between two; the pane refuses
    // that position.
    return _pane->validateDrop(data, entryOf(parent), row, _dropOption, _dropFromOwnDocument) != Qt::IgnoreAction;
}

bool FolderTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent)
{
    // Validated once more, since acceptDrop tests neither the lock nor a folder moved into itself.
    if (_pane->validateDrop(data, entryOf(parent), row, _dropOption, _dropFromOwnDocument) == Qt::IgnoreAction)
        return false;
    return _pane->acceptDrop(data, entryOf(parent), row, _dropOption);
}

// Builds the index from the root down, because making an index needs that of its parent. For an
// entry C in B in A, the chain is A, B, C, and each is searched for by identity in the children of
// the one before. A step that is not found gives an invalid index.
QModelIndex FolderTreeModel::indexOfEntry(const Value& entry) const
{
    Ref<Dictionary> dictionary = entry.toDictionary();
    if (!dictionary)
        return {};
    // The folders above, outermost first.
    std::vector<Object*> chain;
    for (Object* up = parentOf(dictionary.get()); up; up = parentOf(up))
        chain.insert(chain.begin(), up);
    QModelIndex parent;
    Ref<Array> list = _pane->rootList();
    chain.push_back(dictionary.get());
    for (Object* step : chain) {
        if (!list)
            return {};
        QModelIndex found;
        for (qsizetype i = 0; i < list->count(); ++i)
            if (list->objectAtIndex(i).toDictionary().get() == step) {
                found = index(int(i), 0, parent);
                break;
            }
        if (!found.isValid())
            return {};
        parent = found;
        list = static_cast<Dictionary*>(step)->arrayForKey(kChildren);
    }
    return parent;
}

void FolderTreeModel::reload()
{
    beginResetModel();
    // The keys are addresses: a new entry may lie where a former one was freed, so an old map
    // could name the wrong folder without ever missing.
    _parents.clear();
    mapParents(_pane->rootList(), nullptr);
    endResetModel();
}

// --- The view ---

FolderListView::FolderListView(FolderPane* pane, QWidget* parent)
    : EditableOutlineView(parent)
    , _pane(pane)
{
    setEditDelegate(this);
    setHeaderHidden(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Each edit command gets a handler that holds its own copy of the action name, as the loop
    // variable is gone when it runs.
    for (const QString& action : EditCommandForwarding::editCommands())
        setActionHandler(action, [this, action](QObject*) { performEditCommand(action); });
}

Responder* FolderListView::nextResponder() const
{
    return nextResponderForWidget(this);
}

std::optional<bool> FolderListView::validateMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    // Other actions get no verdict here, neither enabled nor disabled.
    if (!EditCommandForwarding::editCommands().contains(action))
        return std::nullopt;
    return validateEditCommand(action);
}

std::optional<bool> FolderListView::validateEditCommand(const QString& action)
{
    return _pane->validateEditCommand(action);
}

bool FolderListView::performEditCommand(const QString& action)
{
    return _pane->performEditCommand(action);
}

void FolderListView::endEditing()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // The title's editor lies on the viewport, whether or not it has the keyboard.
    for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible())
            continue;
        // Committed before closing, since closing discards the text. The commit reaches the
        // model's setData, which queues the rename, so the new title is not yet in the tree when
        // this returns.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
}

bool FolderListView::event(QEvent* event)
{
    // The list's own edit keys come before the window's menu keys.
    if (event->type() == QEvent::ShortcutOverride && state() != QAbstractItemView::EditingState
        && !commandForKey(static_cast<QKeyEvent*>(event)).isEmpty()) {
        // Accepting the override makes Qt send the key to this list as an ordinary key press
        // instead of triggering a shortcut. While a title is edited this is skipped, so the editor
        // keeps its own keys.
        event->accept();
        return true;
    }
    return EditableOutlineView::event(event);
}

// Must run before the base class handles a drag event, because that calls the model's
// canDropMimeData or dropMimeData, which use these values. The cast is unchecked: the view's model
// has to be a FolderTreeModel. A drag from another application has no source widget, and one from
// another window counts as foreign.
void FolderListView::noteDropContext(QDropEvent* event)
{
    QWidget* source = qobject_cast<QWidget*>(event->source());
    static_cast<FolderTreeModel*>(model())->setDropContext(
        event->modifiers().testFlag(Qt::AltModifier), source && source->window() == window());
}

void FolderListView::dragEnterEvent(QDragEnterEvent* event)
{
    noteDropContext(event);
    EditableOutlineView::dragEnterEvent(event);
}

void FolderListView::dragMoveEvent(QDragMoveEvent* event)
{
    noteDropContext(event);
    EditableOutlineView::dragMoveEvent(event);
}

void FolderListView::dropEvent(QDropEvent* event)
{
    noteDropContext(event);
    EditableOutlineView::dropEvent(event);
}

void FolderListView::startDrag(Qt::DropActions supportedActions)
{
    // The pane moves the entries itself on the drop: the view removes nothing afterwards.
    QMimeData* data = model()->mimeData(selectedIndexes());
    // The pane gives no data when it is locked, nothing is selected or a row belongs to a smart
    // folder; then no drag starts.
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(supportedActions, Qt::MoveAction);
}

} // namespace ziv
