// The folder tree, its display, the commands on it, the expansion memory and the buttons.
#include "panes/FolderPane.h"

#include "panes/FolderListView.h"
#include "panes/PaneShared.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "filters/FilterEditor.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/values/Archiver.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace ziv {

using namespace folder_keys;

namespace {

// The folder tree lives in the document attributes under this first key as an array of
// dictionaries, and the second key holds the ids of the open folders. Commands change the live
// tree in place and then call commitTree, which turns the change into one undo step and refreshes
// the pane. Rows are counted over what the view shows at the moment, so a row number is good only
// until the next expansion or reload.
const QString kItemFolder = QStringLiteral("document.item_folder");
const QString kItemFolderExpanded = QStringLiteral("document.item_folder_expanded");

} // namespace

FolderPane::FolderPane(DocumentWindow* document)
    : _theDocument(document)
    , _addItemPass([this] { doValidateAddItemButton(); })
    , _fieldChangePass([this] { doUpdatePendingFieldChange(); })
    , _endEditingPass([this] { endEditing(); })
{
    VIEW_panel = new QWidget;
    VIEW_panel->setObjectName(QStringLiteral("folder"));
    auto* layout = new QVBoxLayout(VIEW_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    OTLV_lists = new FolderListView(this, VIEW_panel);
    OTLV_lists->setObjectName(QStringLiteral("OTLV_lists"));
    _model = new FolderTreeModel(this, OTLV_lists);
    // The view has a usable selection model only once a model is set, so this must come before the
    // selectionModel() connection below.
    OTLV_lists->setModel(_model);
    _model->setHeaderData(0, Qt::Horizontal, QStringLiteral("links"));
    OTLV_lists->header()->hide();
    layout->addWidget(OTLV_lists, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 0, 2, 2);
    // Small buttons, their names in their tooltips: the pane is narrow.
    QStyle* style = QApplication::style();
    BTN_add_item = new QPushButton(QStringLiteral("+"), VIEW_panel);
    BTN_add_folder = new QPushButton(style->standardIcon(QStyle::SP_FileDialogNewFolder), QString(), VIEW_panel);
    BTN_add_filter_folder = new QPushButton(style->standardIcon(QStyle::SP_FileDialogContentsView), QString(), VIEW_panel);
    BTN_remove = new QPushButton(QStringLiteral("\u2212"), VIEW_panel);
    const std::tuple<QPushButton*, const char*, QString> names[] = {
        {BTN_add_item, "BTN_add_item", QObject::tr("Add the item at the cursor and the selected items")},
        {BTN_add_folder, "BTN_add_folder", QObject::tr("New folder")},
        {BTN_add_filter_folder, "BTN_add_filter_folder", QObject::tr("New smart folder")},
        {BTN_remove, "BTN_remove", QObject::tr("Remove")}};
    for (const auto& [button, name, tip] : names) {
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(tip);
        // Without this, Qt could let the Enter key press one of these buttons when the pane sits
        // in a dialog.
        button->setAutoDefault(false);
        button->setFixedWidth(30);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    // The mask stays out of the layout so that showMask can lay it over the list.
    VIEW_mask = new QLabel(VIEW_panel);
    VIEW_mask->setAutoFillBackground(true);
    VIEW_mask->hide();

    // VIEW_panel is the context object of these connections: once it is destroyed Qt drops them,
    // and no lambda runs with a stale pane.
    QObject::connect(BTN_add_item, &QPushButton::clicked, VIEW_panel, [this] { addItems(); });
    QObject::connect(BTN_add_folder, &QPushButton::clicked, VIEW_panel, [this] { addFolder(); });
    QObject::connect(BTN_add_filter_folder, &QPushButton::clicked, VIEW_panel, [this] { addFilterFolder(); });
    QObject::connect(BTN_remove, &QPushButton::clicked, VIEW_panel, [this] { removeItem(); });
    QObject::connect(OTLV_lists, &QTreeView::doubleClicked, VIEW_panel,
        [this](const QModelIndex& index) { doDoubleClickAction(index); });
    // Restoring opens folders one by one, and each opening lands here. Saving then would overwrite
    // the remembered ids with a half-restored set, so the flag holds the save back while the
    // buttons are still checked.
    const auto expansion = [this] {
        if (!_isExpandingInRestoring)
            saveExpansionStates();
        validateButtons();
    };
    QObject::connect(OTLV_lists, &QTreeView::expanded, VIEW_panel, expansion);
    QObject::connect(OTLV_lists, &QTreeView::collapsed, VIEW_panel, expansion);
    QObject::connect(OTLV_lists->selectionModel(), &QItemSelectionModel::selectionChanged, VIEW_panel,
        [this] { validateButtons(); });
    // A new selection model comes with every model reset: keep listening.
    QObject::connect(_model, &QAbstractItemModel::modelReset, VIEW_panel, [this] { validateButtons(); });
    doInitialization();
}

FolderPane::~FolderPane()
{
    // Observers and delayed passes hold this pane and reach its widgets, so they go before the
    // widgets do. Deleting a null pointer does nothing, so neither widget needs a test.
    doTermination();
    delete PNL_filterEditor.data();
    delete VIEW_panel.data();
}

// The done flag is set only at the end. A second call returns at once, while a call without a
// document leaves the flag unset, so that updatePanel tries again.
void FolderPane::doInitialization()
{
    if (_initializationDone)
        return;
    if (!_theDocument) {
        ADVANCED_LOG("*** [%p] no pointer to document", this);
        return;
    }
    _draggedItems = Array::create();
    // This undo manager is the pane's own. Changes to the tree do not go here:
    // setDocumentAttribute registers them with the manager of the document.
    _undoManager = std::make_unique<UndoManager>();
    _undoManager->setLevelsOfUndo(int(_theDocument->preference(QStringLiteral("global.maxUndoLevels")).toInt()));
    buildFilterSheet();
    // A missing or wrongly typed value becomes an empty array, so rootList has something to add
    // to. It is stored directly, since setting up the pane must not become an undo step.
    if (!_theDocument->attributes()->objectForKey(kItemFolder).isArray())
        storeDirectly(Value(Array::create()), kItemFolder);
    updateFolderList();
    const Value object = _theDocument->notificationObject();
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateResultForFieldChange(); }, ZiVFieldChangeNotification, object);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateResultForOutlineChange(); }, ZiVOutlineChangeNotification, object);
    // The add button depends on both the selected items and the item at the cursor, so either
    // change asks for a new check.
    for (const QString& name : {ZiVObjectSelectionChangeNotification, ZiVItemAtCursorChangeNotification})
        safelyAddObserverToNotificationCenter(
            this, [this](const Notification&) { validateAddItemButton(); }, name, object);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { doTermination(); }, ZiVWindowCloseNotification, object);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updatePanel(); }, ZiVWindowOpenNotification, object);
    _initializationDone = true;
}

// Runs when the window closes and again from the destructor, so it must bear being called twice.
// It leaves _initializationDone as it is, so a later updatePanel does not register the observers
// anew.
void FolderPane::doTermination()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    _addItemPass.cancel();
    _fieldChangePass.cancel();
    _endEditingPass.cancel();
}

bool FolderPane::isPaneShown() const
{
    if (!_theDocument || !_theDocument->isDocumentAlive())
        return false;
    const Ref<Dictionary>& attributes = _theDocument->attributes();
    return attributes->boolForKey(QStringLiteral("window.show_side_pane"))
        && attributes->integerForKey(QStringLiteral("window.selected_side_pane")) == 1;
}

// No document counts as locked, so the editing checks built on this refuse without a null test of
// their own.
bool FolderPane::isLocked() const
{
    return !_theDocument || _theDocument->isDocumentLocked();
}

double FolderPane::guiDelay() const
{
    return _theDocument ? _theDocument->preference(QStringLiteral("global.GuiDelayTime")).toDouble() : 0.0;
}

UndoManager* FolderPane::documentUndoManager() const
{
    return _theDocument ? _theDocument->undoManager() : nullptr;
}

// The list and the mask share the same parent, so the list's geometry fits the mask unchanged. It
// is taken afresh each time because the layout may have moved the list. doValidateAddItemButton
// hides the mask again.
void FolderPane::showMask()
{
    VIEW_mask->setGeometry(OTLV_lists->geometry());
    VIEW_mask->show();
    VIEW_mask->raise();
}

// --- The tree ---

Ref<Array> FolderPane::rootList() const
{
    // Hands out the stored array itself, not a copy: whatever is added to it is already in the
    // document. commitTree puts a new array in its place, so fetch the root list again after a
    // commit.
    return _theDocument ? _theDocument->attributes()->arrayForKey(kItemFolder) : nullptr;
}

// The array under kChildren makes an entry a folder, even when that array is empty. A smart folder
// is a folder that also has a filter, so test for it first where the two are treated differently.
bool FolderPane::isFolder(const Value& entry)
{
    const Ref<Dictionary> dictionary = entry.toDictionary();
    return dictionary && dictionary->objectForKey(kChildren).isArray();
}

bool FolderPane::isSmartFolder(const Value& entry)
{
    return isFolder(entry) && !entry.toDictionary()->objectForKey(kFilter).isNil();
}

bool FolderPane::isReference(const Value& entry)
{
    const Ref<Dictionary> dictionary = entry.toDictionary();
    return dictionary && !dictionary->objectForKey(PointerID).isNil();
}

ControllerItem* FolderPane::itemOfReference(const Value& entry) const
{
    if (!_theDocument || !isReference(entry))
        return nullptr;
    return _theDocument->documentController().itemWithPointer(entry.toDictionary());
}

// Take this snapshot before touching the tree. It becomes the undo value, and if it shared its
// folders with the live tree, the former state would change along with the edit.
Ref<Array> FolderPane::deepCopyOfTree() const
{
    const Ref<Array> root = rootList();
    return root ? MakePlistMutable(Value(root)).toArray() : Array::create();
}

// Nil and null both remove the key, so undoing the first setting of an attribute leaves it absent
// again. Nothing is registered for undo here.
void FolderPane::storeDirectly(const Value& value, const QString& key)
{
    if (value.isNil() || value.isNull())
        _theDocument->attributes()->removeObjectForKey(key);
    else
        _theDocument->attributes()->setObject(value, key);
}

void FolderPane::setDocumentAttribute(const Value& value, const QString& key, const QString& undoName)
{
    if (UndoManager* undo = documentUndoManager()) {
        // Read the old value before the new one is stored. Going from A to B registers A; undo
        // calls this method with A, which registers B in turn, and that makes the redo.
        const Value current = _theDocument->attributes()->objectForKey(key);
        undo->registerUndo(this, [this, current, key, undoName] { setDocumentAttribute(current, key, undoName); });
        storeDirectly(value, key);
        undo->setActionName(undoName);
    } else {
        storeDirectly(value, key);
    }
    updatePanelForFolderChange();
}

// The live tree was changed in place: the former state goes in as the undo value, the changed
// root list in a new array that shares its folders with the list on screen.
void FolderPane::commitTree(const Ref<Array>& formerTree, const QString& name)
{
    // The order matters, because rootList reads the attribute that the next store replaces. Say
    // the tree was [A] and B was added in place: changed becomes [A, B], the attribute is put back
    // to [A], and setDocumentAttribute then finds [A] as the undo value and stores [A, B].
    const Ref<Array> changed = Array::create();
    if (const Ref<Array> root = rootList())
        changed->addObjectsFromArray(*root);
    storeDirectly(Value(formerTree), kItemFolder);
    setDocumentAttribute(Value(changed), kItemFolder, name.isEmpty() ? undoString("Change Link Folder") : name);
}

// --- Rows ---

namespace {

// Walks the rows from top to bottom as the view lays them out. Entries inside a collapsed folder
// are missing, so opening a folder with three entries at row 0 moves the former row 1 to row 4. An
// empty model gives an empty list.
std::vector<QModelIndex> shownRows(QTreeView* view)
{
    std::vector<QModelIndex> rows;
    for (QModelIndex index = view->model()->index(0, 0); index.isValid(); index = view->indexBelow(index))
        rows.push_back(index);
    return rows;
}

} // namespace

int FolderPane::numberOfRows() const
{
    return int(shownRows(OTLV_lists).size());
}

std::vector<int> FolderPane::selectedRows() const
{
    std::vector<int> rows;
    const std::vector<QModelIndex> shown = shownRows(OTLV_lists);
    for (int row = 0; row < int(shown.size()); ++row)
        if (OTLV_lists->selectionModel()->isSelected(shown[std::size_t(row)]))
            rows.push_back(row);
    return rows;
}

// The topmost selected row, or -1 when nothing is selected. The commands that add entries take -1
// to mean the root list.
int FolderPane::selectedRow() const
{
    const std::vector<int> rows = selectedRows();
    return rows.empty() ? -1 : rows.front();
}

Value FolderPane::entryAtRow(int row) const
{
    const std::vector<QModelIndex> shown = shownRows(OTLV_lists);
    return row >= 0 && row < int(shown.size()) ? _model->entryOf(shown[std::size_t(row)]) : Value();
}

// Compares the dictionary objects, not their contents, so two links to the same item stay
// distinct. An entry hidden in a collapsed folder gives -1.
int FolderPane::rowOfEntry(const Value& entry) const
{
    const Ref<Dictionary> wanted = entry.toDictionary();
    const std::vector<QModelIndex> shown = shownRows(OTLV_lists);
    for (int row = 0; row < int(shown.size()); ++row)
        if (_model->entryOf(shown[std::size_t(row)]).toDictionary().get() == wanted.get())
            return row;
    return -1;
}

// Top-level rows have level 0, and a row out of range gives -1.
int FolderPane::levelOfRow(int row) const
{
    const std::vector<QModelIndex> shown = shownRows(OTLV_lists);
    if (row < 0 || row >= int(shown.size()))
        return -1;
    int level = 0;
    for (QModelIndex up = shown[std::size_t(row)].parent(); up.isValid(); up = up.parent())
        ++level;
    return level;
}

// Finds the list that holds the row by going up to the nearest folder one level higher. With
// folder A at row 0 and its entries at rows 1 and 2, row 2 passes row 1, which has the same level,
// and yields A's children. Row 0 itself yields the root list, so adding with a folder selected
// puts entries beside it, not into it. Row -1 has level -1, skips the loop and gives the root list
// too.
Ref<Array> FolderPane::arrayForItemAtRow(int row, bool nonSmartFolder) const
{
    const int level = levelOfRow(row);
    for (int above = row - 1; level > 0 && above >= 0; --above) {
        if (levelOfRow(above) != level - 1)
            continue;
        const Value entry = entryAtRow(above);
        // With nonSmartFolder set, a smart folder is passed over and the search goes on upwards
        // for a plain folder at that level, ending at the root list.
        if (!isFolder(entry) || (nonSmartFolder && isSmartFolder(entry)))
            continue;
        return entry.toDictionary()->arrayForKey(kChildren);
    }
    return rootList();
}

// Tells whether the row lies directly inside a smart folder. The nearest folder one level up
// decides, so a plain folder nested in a smart one answers false for its own entries.
bool FolderPane::isSmartFolderItemAtRow(int row) const
{
    const int level = levelOfRow(row);
    for (int above = row - 1; level > 0 && above >= 0; --above)
        if (levelOfRow(above) == level - 1 && isFolder(entryAtRow(above)))
            return isSmartFolder(entryAtRow(above));
    return false;
}

// Looks at the row above the given one, not at the row itself. Row 0 has nothing above it and
// gives false.
bool FolderPane::isSmartFolderAtRow(int row) const
{
    return row > 0 && isSmartFolder(entryAtRow(row - 1));
}

bool FolderPane::canAddItemAtRow(int row) const
{
    if (isLocked())
        return false;
    // Nothing selected means the root list, which takes entries whenever the document is unlocked.
    if (row < 0)
        return true;
    const std::vector<QModelIndex> shown = shownRows(OTLV_lists);
    // A selected smart folder refuses only while it is open. When it is closed, a new entry goes
    // into the list that holds it, provided the tests below pass too.
    if (row < int(shown.size()) && isSmartFolder(entryAtRow(row)) && OTLV_lists->isExpanded(shown[std::size_t(row)]))
        return false;
    return !isSmartFolderItemAtRow(row) && !isSmartFolderAtRow(row);
}

void FolderPane::selectRows(const std::vector<int>& rows)
{
    const std::vector<QModelIndex> shown = shownRows(OTLV_lists);
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < int(shown.size()))
            selection.select(shown[std::size_t(row)], shown[std::size_t(row)]);
    // Rows out of range were left out above, and an empty list of rows clears the selection. The
    // current index is set afterwards with NoUpdate, since the selection of several rows must
    // survive it.
    OTLV_lists->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!rows.empty() && rows.front() >= 0 && rows.front() < int(shown.size()))
        OTLV_lists->selectionModel()->setCurrentIndex(shown[std::size_t(rows.front())], QItemSelectionModel::NoUpdate);
}

void FolderPane::expandRow(int row)
{
    const std::vector<QModelIndex> shown = shownRows(OTLV_lists);
    if (row >= 0 && row < int(shown.size()))
        OTLV_lists->expand(shown[std::size_t(row)]);
}

// --- Refresh ---

void FolderPane::reloadList()
{
    // The expansions survive the reset: the remembered folders open again.
    std::vector<Value> expanded;
    // Entries are kept rather than indexes, because a model reset makes every index invalid. They
    // are gathered from top to bottom, so an outer folder is reopened before the ones within it.
    for (const QModelIndex& index : shownRows(OTLV_lists))
        if (OTLV_lists->isExpanded(index))
            expanded.push_back(_model->entryOf(index));
    _model->reload();
    // The former flag is put back rather than cleared, so a reload during a restore does not
    // switch saving on too early.
    const bool restoring = _isExpandingInRestoring;
    _isExpandingInRestoring = true;
    for (const Value& entry : expanded)
        if (const QModelIndex index = _model->indexOfEntry(entry); index.isValid())
            OTLV_lists->expand(index);
    _isExpandingInRestoring = restoring;
    OTLV_lists->viewport()->update();
}

void FolderPane::updatePanelForFolderChange()
{
    updateFolderList();
    reloadList();
    validateButtons();
    // The reload held saving back, so the ids are written here once the tree has settled. Folders
    // that were removed drop out of the memory this way.
    saveExpansionStates();
}

void FolderPane::updateFolderList()
{
    // Rebuilt from nothing each time, since undo or paste may have replaced the folder
    // dictionaries it points to.
    _filterFolders.clear();
    if (const Ref<Array> root = rootList(); root && root->count() > 0)
        recursiveCollectFilterFolders(root);
}

void FolderPane::recursiveCollectFilterFolders(const Ref<Array>& list)
{
    for (const Value& entry : *list) {
        if (!isFolder(entry))
            continue;
        if (isSmartFolder(entry))
            _filterFolders.push_back(entry.toDictionary());
        // Descends into smart folders as well as plain ones, so a smart folder is found at any
        // depth, after the one that contains it.
        recursiveCollectFilterFolders(entry.toDictionary()->arrayForKey(kChildren));
    }
}

void FolderPane::updatePanel()
{
    if (!_initializationDone)
        doInitialization();
    validateButtons();
    updateFolderList();
    updateAllFilterFolders();
    reloadList();
    const Ref<Array> remembered = _theDocument->attributes()->arrayForKey(kItemFolderExpanded);
    if (!remembered)
        return;
    _isExpandingInRestoring = true;
    for (const Value& id : *remembered) {
        // The rows are read again for each id, because opening a folder brings its subfolders into
        // view. The ids were saved from top to bottom, so a parent opens before its child is
        // looked for.
        const std::vector<QModelIndex> shown = shownRows(OTLV_lists);
        for (const QModelIndex& index : shown) {
            const Ref<Dictionary> entry = _model->entryOf(index).toDictionary();
            if (!entry || !isFolder(Value(entry)) || entry->objectForKey(kFolderId).toUInt64() != id.toUInt64())
                continue;
            if (_model->hasChildren(index))
                OTLV_lists->expand(index);
            break;
        }
    }
    _isExpandingInRestoring = false;
}

// Only shown rows are looked at, so an open folder inside a closed one is not remembered, nor is a
// folder without a numeric id. The list is stored directly: opening a folder is no undo step.
void FolderPane::saveExpansionStates()
{
    const Ref<Array> ids = Array::create();
    for (const QModelIndex& index : shownRows(OTLV_lists)) {
        const Ref<Dictionary> entry = _model->entryOf(index).toDictionary();
        if (entry && isFolder(Value(entry)) && OTLV_lists->isExpanded(index) && entry->objectForKey(kFolderId).isNumber())
            ids->addObject(entry->objectForKey(kFolderId));
    }
    storeDirectly(Value(ids), kItemFolderExpanded);
}

// --- Buttons ---

void FolderPane::validateButtons()
{
    doValidateAddItemButton();
    const int row = selectedRow();
    if (row < 0) {
        BTN_add_folder->setEnabled(!isLocked());
        BTN_add_filter_folder->setEnabled(!isLocked());
        BTN_remove->setEnabled(false);
        return;
    }
    const bool can = canAddItemAtRow(row);
    BTN_add_folder->setEnabled(can);
    BTN_add_filter_folder->setEnabled(can);
    // Entries directly inside a smart folder cannot be removed with the button, but the smart
    // folder itself can.
    BTN_remove->setEnabled(!isLocked() && !isSmartFolderItemAtRow(row));
}

// Gathers a burst of notifications into one check: each call cancels the waiting pass and starts
// the delay again, so only the last one runs. The mask covers the list until then. When the pane
// is hidden, the waiting pass is dropped and none is started.
void FolderPane::validateAddItemButton()
{
    _addItemPass.cancel();
    if (!isPaneShown())
        return;
    showMask();
    _addItemPass.request(guiDelay());
}

void FolderPane::doValidateAddItemButton()
{
    // validateButtons calls this directly, which makes a waiting pass needless.
    _addItemPass.cancel();
    ControllerDocument* c = _theDocument ? &_theDocument->documentController() : nullptr;
    BTN_add_item->setEnabled(
        c && canAddItemAtRow(selectedRow()) && (!c->selectedItemFields().empty() || c->itemAtCursor()));
    VIEW_mask->hide();
}

// --- Commands ---

void FolderPane::addItems()
{
    ControllerDocument& c = _theDocument->documentController();
    std::vector<ControllerItem*> items = c.selectedItemFields();
    ControllerItem* cursor = c.itemAtCursor();
    // The item at the cursor joins the selected ones unless it is among them already, which would
    // link it twice. The sort then puts it in its place: a selection of 5 and 7 with the cursor at
    // 6 gives 5, 6, 7.
    if (cursor && std::find(items.begin(), items.end(), cursor) == items.end())
        items.insert(items.begin(), cursor);
    if (items.empty())
        return;
    std::stable_sort(items.begin(), items.end(),
        [](ControllerItem* a, ControllerItem* b) { return a->compareSerialNumber(b) < 0; });
    const Ref<Array> entries = Array::create();
    for (ControllerItem* item : items)
        entries->addObject(item->pointerDictionary());
    addNewItems(entries);
}

// The shared way in for new links, new folders and pasted entries. The target list and the
// snapshot are both taken before anything is added, as commitTree needs the state from before the
// change.
void FolderPane::addNewItems(const Ref<Array>& entries)
{
    const Ref<Array> target = arrayForItemAtRow(selectedRow(), true);
    if (!target)
        return;
    const Ref<Array> former = deepCopyOfTree();
    endEditing();
    target->addObjectsFromArray(*entries);
    commitTree(former);
    validateButtons();
}

void FolderPane::addFolder()
{
    Ref<Dictionary> folder = Dictionary::create();
    folder->setObject(Value(guiString("Untitled")), kTitle);
    folder->setObject(Value(qulonglong(randomIdWithObject(folder.get(), std::rand()))), kFolderId);
    folder->setObject(Value(Array::create()), kChildren);
    addNewItems(Array::create({Value(folder)}));
    // commitTree keeps the folder objects, so the new folder can be found again by identity. If it
    // is not among the shown rows, selecting and editing are skipped.
    const int row = rowOfEntry(Value(folder));
    if (row >= 0) {
        selectRows({row});
        expandRow(row);
        // The name editor opens only in the active window, so that adding a folder does not pull
        // the focus elsewhere.
        if (VIEW_panel->window()->isActiveWindow()) {
            const QModelIndex index = _model->indexOfEntry(Value(folder));
            OTLV_lists->setFocus(Qt::OtherFocusReason);
            OTLV_lists->edit(index);
        }
    }
    validateButtons();
}

void FolderPane::removeItem()
{
    const Ref<Array> former = deepCopyOfTree();
    endEditing();
    std::vector<int> rows = selectedRows();
    std::sort(rows.rbegin(), rows.rend());
    // Where each entry lies, read before anything is taken out.
    std::vector<std::pair<Ref<Array>, Value>> removals;
    // Row numbers hold only while the tree and the view agree, so lists and entries are gathered
    // first and removed in a second loop. If a folder and one of its entries are both selected,
    // each is taken from its own list, and the order does no harm.
    for (int row : rows)
        removals.emplace_back(arrayForItemAtRow(row), entryAtRow(row));
    for (const auto& [list, entry] : removals)
        if (list)
            list->removeObjectIdenticalTo(entry);
    commitTree(former);
    // The selection would otherwise stay on whatever entries have moved up into the removed rows.
    OTLV_lists->clearSelection();
    validateButtons();
    updateFolderList();
}

void FolderPane::copy()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    const Ref<Array> entries = Array::create();
    // A folder goes in with its children. If one of those children is selected too, it is added a
    // second time as an entry of its own.
    for (int row : rows)
        entries->addObject(entryAtRow(row));
    ClipboardPasteboard pasteboard;
    pasteboard.declareTypes({FolderItemsPBoardType});
    pasteboard.setData(archivedDataWithRootObject(Value(entries)), FolderItemsPBoardType);
}

void FolderPane::cut()
{
    // Copying comes first, since removing clears the selection it reads.
    copy();
    removeItem();
}

void FolderPane::paste()
{
    if (isLocked())
        return;
    ClipboardPasteboard pasteboard;
    if (pasteboard.availableType(FolderItemsPBoardType)) {
        // Pasted entries are made mutable because later edits, such as a rename, change the
        // dictionaries in place.
        const Ref<Array> entries
            = MakePlistMutable(unarchiveObjectWithData(pasteboard.dataForType(FolderItemsPBoardType))).toArray();
        if (entries && entries->count() > 0)
            addNewItems(entries);
    }
    updatePanelForFolderChange();
}

void FolderPane::selectAll()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    // Selects the whole list around the first selected row, not the whole tree. Rows selected in
    // other lists stay selected.
    const Ref<Array> list = arrayForItemAtRow(rows.front());
    std::vector<int> all = rows;
    for (const Value& entry : *list)
        if (const int row = rowOfEntry(entry); row >= 0 && std::find(all.begin(), all.end(), row) == all.end())
            all.push_back(row);
    // selectRows makes the first row of its list the current one, so sorting puts the current row
    // at the top.
    std::sort(all.begin(), all.end());
    selectRows(all);
}

void FolderPane::undo()
{
    if (UndoManager* undo = documentUndoManager(); undo && undo->canUndo())
        undo->undo();
    // The undo manager belongs to the document, so the display is refreshed whatever the step has
    // changed.
    updatePanelForFolderChange();
}

void FolderPane::redo()
{
    if (UndoManager* undo = documentUndoManager(); undo && undo->canRedo())
        undo->redo();
    updatePanelForFolderChange();
}

void FolderPane::renameFolder(const Ref<Dictionary>& folder, const QString& text)
{
    // An empty or unchanged name is dropped before the snapshot, so it leaves no undo step.
    if (!folder || text.isEmpty() || text == folder->stringForKey(kTitle) || isLocked())
        return;
    const Ref<Array> former = deepCopyOfTree();
    folder->setObject(Value(text), kTitle);
    commitTree(former);
    // The editor is closed by a later pass instead of from within the rename. If something calls
    // endEditing sooner, the waiting pass is cancelled there.
    _endEditingPass.request(0.3);
}

void FolderPane::endEditing()
{
    _endEditingPass.cancel();
    OTLV_lists->endEditing();
}

void FolderPane::doDoubleClickAction(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const Value entry = _model->entryOf(index);
    if (isSmartFolder(entry)) {
        const Ref<Dictionary> folder = entry.toDictionary();
        configureFilter(folder->arrayForKey(kFilter), folder);
        return;
    }
    // A plain folder is no reference, so it gives null here and the double click does nothing
    // further.
    ControllerItem* item = itemOfReference(entry);
    if (!item)
        return;
    ControllerDocument& c = _theDocument->documentController();
    c.saveObjectAccessToHistory(item->pointerDictionaryWithFilename());
    c.focusItemFieldRange(item, QString(), Range {Range::NotFound, 0});
}

// Three answers: true and false for a command the pane knows, and nullopt for one it does not. A
// locked document answers false to everything, copy and unknown commands included.
std::optional<bool> FolderPane::validateEditCommand(const QString& action) const
{
    if (isLocked())
        return false;
    const std::vector<int> rows = selectedRows();
    if (action == QLatin1String("delete:") || action == QLatin1String("cut:") || action == QLatin1String("copy:"))
        return !rows.empty();
    if (action == QLatin1String("paste:"))
        return !rows.empty() && ClipboardPasteboard().availableType(FolderItemsPBoardType);
    if (action == QLatin1String("selectAll:")) {
        if (rows.empty())
            return false;
        const Ref<Array> list = arrayForItemAtRow(rows.front());
        // There is something left to select only while fewer rows are selected than the list
        // holds: 2 of 3 gives true, 3 of 3 gives false.
        return list && qsizetype(rows.size()) < list->count();
    }
    UndoManager* undo = documentUndoManager();
    if (action == QLatin1String("undo:"))
        return undo && undo->canUndo();
    if (action == QLatin1String("redo:"))
        return undo && undo->canRedo();
    return std::nullopt;
}

bool FolderPane::performEditCommand(const QString& action)
{
    // Both false and nullopt end here, so a result of true means the pane has carried out the
    // command itself.
    if (validateEditCommand(action) != std::optional<bool>(true))
        return false;
    if (action == QLatin1String("delete:"))
        removeItem();
    else if (action == QLatin1String("cut:"))
        cut();
    else if (action == QLatin1String("copy:"))
        copy();
    else if (action == QLatin1String("paste:"))
        paste();
    else if (action == QLatin1String("selectAll:"))
        selectAll();
    else if (action == QLatin1String("undo:"))
        undo();
    else if (action == QLatin1String("redo:"))
        redo();
    else
        return false;
    return true;
}

} // namespace ziv
