// Smart folders (their sheet, refills and the pruning of references to deleted items) and the
// folder list's drag and drop.
#include "panes/FolderPane.h"

#include "panes/FolderListView.h"
#include "panes/PaneShared.h"

#include "controller/ControllerDocument.h"
#include "controller/PasteboardDecoders.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "filters/FilterEditor.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/values/Archiver.h"
#include "stylesheet/FilterEvaluation.h"
#include "stylesheet/FilterManager.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <cstdlib>

namespace ziv {

using namespace folder_keys;

namespace {

// A filter keeps its rules under this key, while a smart folder keeps its own under kFilter.
const QString kRules = QStringLiteral("rules");

// A null array becomes a new empty one, so a folder or filter still gets a list to store.
Ref<Array> deepCopy(const Ref<Array>& array)
{
    return array ? MakePlistMutable(Value(array)).toArray() : Array::create();
}

} // namespace

// --- The sheet ---

void FolderPane::buildFilterSheet()
{
    auto* sheet = new QDialog(VIEW_panel);
    sheet->setObjectName(QStringLiteral("PNL_filterEditor"));
    sheet->setWindowTitle(QObject::tr("Smart Folder"));
    sheet->setWindowModality(Qt::WindowModal);
    PNL_filterEditor = sheet;
    auto* layout = new QVBoxLayout(sheet);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QObject::tr("Title:"), sheet));
    TEXT_filterEditor_title = new QLineEdit(sheet);
    TEXT_filterEditor_title->setObjectName(QStringLiteral("TEXT_filterEditor_title"));
    top->addWidget(TEXT_filterEditor_title, 1);
    PUB_filterEditor_list = new QComboBox(sheet);
    PUB_filterEditor_list->setObjectName(QStringLiteral("PUB_filterEditor_list"));
    // This entry is the pop-up's title: updateFilterPopupButton keeps it when it empties the list,
    // and the pop-up returns to it after a choice.
    PUB_filterEditor_list->addItem(QObject::tr("Filters"));
    top->addWidget(PUB_filterEditor_list);
    layout->addLayout(top);
    BOX_filterEditor = new QWidget(sheet);
    BOX_filterEditor->setObjectName(QStringLiteral("BOX_filterEditor"));
    BOX_filterEditor->setMinimumSize(480, 200);
    auto* box = new QVBoxLayout(BOX_filterEditor);
    box->setContentsMargins(0, 0, 0, 0);
    _filterEditor = std::make_unique<FilterEditor>();
    _filterEditor->setAutosaveName(QStringLiteral("ZiV 2 Filter Editor in Folder Pane"));
    box->addWidget(_filterEditor->panelView());
    layout->addWidget(BOX_filterEditor, 1);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QObject::tr("Cancel"), sheet);
    cancel->setObjectName(QStringLiteral("BTN_filterEditor_cancel"));
    BTN_filterEditor_save = new QPushButton(QObject::tr("Save Filter and OK"), sheet);
    BTN_filterEditor_save->setObjectName(QStringLiteral("BTN_filterEditor_save"));
    BTN_filterEditor_ok = new QPushButton(QObject::tr("OK"), sheet);
    BTN_filterEditor_ok->setObjectName(QStringLiteral("BTN_filterEditor_ok"));
    buttons->addStretch();
    for (QPushButton* button : {cancel, BTN_filterEditor_save, BTN_filterEditor_ok}) {
        // In a dialog, push buttons are auto-default, so Return in the title field would press one
        // of them and end the sheet.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // The accepting buttons end the sheet with their tags: 1 accepts, 2 also saves the filter.
    QObject::connect(BTN_filterEditor_ok, &QPushButton::clicked, sheet, [sheet] { sheet->done(1); });
    QObject::connect(BTN_filterEditor_save, &QPushButton::clicked, sheet, [sheet] { sheet->done(2); });
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet] { sheet->done(0); });
    // The one way out of the sheet: the three buttons and the Escape key, which Qt reports as code
    // 0, all arrive here.
    QObject::connect(sheet, &QDialog::finished, VIEW_panel,
        [this](int code) { ruleConfigurationSheetDidEnd(code, _sheetFolder); });
    QObject::connect(TEXT_filterEditor_title, &QLineEdit::textChanged, sheet, [this] { changeRule(); });
    QObject::connect(PUB_filterEditor_list, &QComboBox::activated, sheet, [this](int index) {
        // The entry's data is the pair {kind, index} set by updateFilterPopupButton. The title and
        // the separators carry no pair and are passed over. Kind 0 is the document's own list, 1
        // the global filters, 2 those in collections; {1, 2} is thus the third global filter.
        const QVariantList choice = PUB_filterEditor_list->itemData(index).toList();
        PUB_filterEditor_list->setCurrentIndex(0);
        if (choice.size() != 2)
            return;
        const int kind = choice.at(0).toInt();
        Ref<Array> filters;
        if (kind == 0)
            filters = _theDocument->attributes()->arrayForKey(QStringLiteral("document.filters"));
        else if (FilterManager* manager = FilterManager::sharedInstance())
            filters = kind == 1 ? manager->globalFilters() : manager->filtersInCollections();
        if (filters)
            selectFilter(filters, choice.at(1).toInt());
    });
}

void FolderPane::addFilterFolder()
{
    // The sheet is modal to the pane's window, so it is not opened while that window is hidden.
    if (!VIEW_panel->window()->isVisible())
        return;
    configureFilter(defaultFilter()->arrayForKey(kRules), nullptr);
}

// Prepares the sheet and opens it without waiting; the outcome arrives later in
// ruleConfigurationSheetDidEnd. A second call while the sheet is up does nothing. A null folder
// gives the title field the default name, and null rules start the editor with an empty list.
void FolderPane::configureFilter(const Ref<Array>& rules, const Ref<Dictionary>& folder)
{
    if (_isFilterSheetShown || !PNL_filterEditor)
        return;
    _isFilterSheetShown = true;
    _sheetFolder = folder;
    BTN_filterEditor_ok->setEnabled(false);
    BTN_filterEditor_save->setEnabled(false);
    {
        // Setting the text would call changeRule while the editor still holds the rules of the
        // last use; it is called once below, when title and rules belong together.
        const QSignalBlocker quiet(TEXT_filterEditor_title);
        TEXT_filterEditor_title->setText(folder ? folder->stringForKey(kTitle) : guiString("Untitled"));
    }
    _filterEditor->setTarget(this);
    _filterEditor->setAction([this](const Ref<Array>&) { changeRule(); });
    _filterEditor->setFieldsFromColumns(_theDocument->documentController().columnManager().columnsDictionary());
    // Undo steps from the last use of the sheet would act on rules that are no longer shown.
    _undoManager->removeAllActions();
    updateFilterPopupButton();
    _filterEditor->initPanelWithRules(rules ? rules : Array::create(), _undoManager.get());
    changeRule();
    PNL_filterEditor->open();
    validateButtons();
}

// Sets both accepting buttons from the present state, so it can be called after any change: at
// least one rule and a title that is not empty are needed.
void FolderPane::changeRule()
{
    const Ref<Array> rules = _filterEditor->rules();
    const bool can = rules && rules->count() > 0 && !TEXT_filterEditor_title->text().isEmpty();
    BTN_filterEditor_ok->setEnabled(can);
    BTN_filterEditor_save->setEnabled(can);
}

void FolderPane::selectFilter(const Ref<Array>& filters, int index)
{
    if (!filters || index < 0 || index >= filters->count())
        return;
    const Ref<Dictionary> filter = filters->objectAtIndex(index).toDictionary();
    if (!filter)
        return;
    // The editor works on a copy, so changes made in the sheet do not reach the stored filter.
    _filterEditor->initPanelWithRules(deepCopy(filter->arrayForKey(kRules)), _undoManager.get());
    const QString title = filter->stringForKey(kTitle);
    TEXT_filterEditor_title->setText(title.isEmpty() ? guiString("Untitled") : title);
    // Needed even though the title field reports changes: setting the text it already has emits no
    // signal.
    changeRule();
}

void FolderPane::updateFilterPopupButton()
{
    // Removes from index 1 until the title entry alone is left.
    while (PUB_filterEditor_list->count() > 1)
        PUB_filterEditor_list->removeItem(1);
    const auto titles = [](const Ref<Array>& filters) {
        QStringList list;
        if (filters)
            for (const Value& filter : *filters)
                list.append(filter.toDictionary() ? filter.toDictionary()->stringForKey(kTitle) : QString());
        return list;
    };
    FilterManager* manager = FilterManager::sharedInstance();
    const QStringList groups[3] = {titles(_theDocument->attributes()->arrayForKey(QStringLiteral("document.filters"))),
        titles(manager ? manager->globalFilters() : nullptr),
        titles(manager ? manager->filtersInCollections() : nullptr)};
    for (int kind = 0; kind < 3; ++kind) {
        if (kind > 0 && !groups[kind].isEmpty() && !groups[kind - 1].isEmpty())
            PUB_filterEditor_list->insertSeparator(PUB_filterEditor_list->count());
        for (int i = 0; i < groups[kind].size(); ++i)
            PUB_filterEditor_list->addItem(groups[kind][i], QVariantList {kind, i});
    }
}

// Takes the sheet's result. The shown flag is cleared before the code is looked at, so the sheet
// can be opened again after a cancel too. With a code other than 1 or 2 the tree and the filters
// stay as they are.
void FolderPane::ruleConfigurationSheetDidEnd(int returnCode, const Ref<Dictionary>& folder)
{
    _isFilterSheetShown = false;
    _sheetFolder = nullptr;
    _filterEditor->finishEditingFilter();
    if (PNL_filterEditor && PNL_filterEditor->isVisible())
        PNL_filterEditor->hide();
    if (returnCode != 1 && returnCode != 2)
        return;
    QString title = TEXT_filterEditor_title->text();
    if (title.isEmpty())
        title = guiString("Untitled");
    const Ref<Array> rules = _filterEditor->rules();
    Ref<Dictionary> target = folder;
    if (!target) {
        target = Dictionary::create();
        target->setObject(Value(title), kTitle);
        // A new folder gets its identity at once; rowCount would otherwise assign one when the
        // folder is first listed.
        target->setObject(Value(qulonglong(randomIdWithObject(target.get(), std::rand()))), kFolderId);
        // The folder and the saved filter each get their own copy of the rules, so later changes
        // to one leave the other alone.
        target->setObject(Value(deepCopy(rules)), kFilter);
        target->setObject(Value(Array::create()), kChildren);
    } else {
        target->setObject(Value(deepCopy(rules)), kFilter);
        target->setObject(Value(title), kTitle);
        target->setObject(Value(Array::create()), kChildren);
    }
    if (returnCode == 2 && rules && rules->count() > 0) {
        const Ref<Array> existing = _theDocument->attributes()->arrayForKey(QStringLiteral("document.filters"));
        // The filter is added to a copy, so the list stored so far stays unchanged as the former
        // value of the attribute.
        const Ref<Array> filters = existing && existing->count() > 0 ? deepCopy(existing) : Array::create();
        filters->addObject(Dictionary::create({{kTitle, Value(title)}, {kRules, Value(deepCopy(rules))}}));
        _theDocument->documentController().setDocumentAttribute(
            Value(filters), QStringLiteral("document.filters"), guiString("Change Filter"));
        // Posted after the attribute is set, so that observers which read the list find the new
        // filter in it.
        postNotificationNameOnMainThread(ZiVFilterListChangeNotification, _theDocument->notificationObject());
    }
    collectItems(target->arrayForKey(kChildren), rules);
    if (!folder)
        addNewItems(Array::create({Value(target)}));
    updatePanelForFolderChange();
}

// --- Refills ---

bool FolderPane::updateAllFilterFolders()
{
    // False tells the caller that there are no smart folders and nothing was refilled.
    if (_filterFolders.empty())
        return false;
    for (const Ref<Dictionary>& folder : _filterFolders) {
        const Ref<Array> children = folder->arrayForKey(kChildren);
        const Ref<Array> rules = folder->arrayForKey(kFilter);
        if (!children || !rules)
            continue;
        // The array is emptied in place, because the folder dictionary goes on holding this same
        // array. Without this, collectItems would add every match a second time.
        children->removeAllObjects();
        collectItems(children, rules);
    }
    return true;
}

// Appends a pointer for each matching item, in the order the outline lists them, and does not look
// for duplicates: the caller passes an empty list. No rules means no matches, not all items.
void FolderPane::collectItems(const Ref<Array>& children, const Ref<Array>& rules) const
{
    if (!children || !rules || rules->count() == 0)
        return;
    // The rules are evaluated on each item: nothing in them is ever run.
    for (OutlineItem* item : _theDocument->outlinerDocument().document().outline().items())
        if (isItemSatisfiedFilterRule(rules, item, false, nullptr))
            children->addObject(item->pointerDictionary());
}

// First half of the refresh after a field change: notes which items changed, lays the mask over
// the pane and requests the pass. A call cancels the pass before it, so a burst of changes ends in
// one run after the last of them. A hidden pane schedules nothing.
void FolderPane::updateResultForFieldChange()
{
    _fieldChangePass.cancel();
    if (!isPaneShown())
        return;
    showMask();
    // The changed items by identity: one may be deleted before the pass runs.
    _pendingChangedIds.clear();
    for (OutlineItem* item : _theDocument->outlinerDocument().document().outline().valueChangedItems())
        _pendingChangedIds.push_back(item->uniqueIdValue());
    _fieldChangePass.request(guiDelay());
}

// Second half: turns the noted identities back into items. Those deleted in the meantime are
// dropped here; updateResultForOutlineChange takes them out of the folders.
void FolderPane::doUpdatePendingFieldChange()
{
    std::vector<OutlineItem*> items;
    Outline& outline = _theDocument->outlinerDocument().document().outline();
    for (std::uint64_t id : _pendingChangedIds)
        if (OutlineItem* item = outline.itemWithUniqueID(id))
            items.push_back(item);
    _pendingChangedIds.clear();
    doUpdateResultForFieldChange(items);
}

// Tests just the given items against each smart folder instead of refilling it. An item that now
// matches is added at the end, one that no longer matches is removed, and one that was and stays
// out changes nothing. This run covers what was pending, so both passes are cancelled and the mask
// goes.
void FolderPane::doUpdateResultForFieldChange(const std::vector<OutlineItem*>& items)
{
    if (!isPaneShown())
        return;
    VIEW_mask->hide();
    _fieldChangePass.cancel();
    _addItemPass.cancel();
    if (_filterFolders.empty())
        return;
    bool changed = false;
    for (const Ref<Dictionary>& folder : _filterFolders) {
        const Ref<Array> children = folder->arrayForKey(kChildren);
        const Ref<Array> rules = folder->arrayForKey(kFilter);
        if (!children || !rules)
            continue;
        for (OutlineItem* item : items) {
            const Ref<Dictionary> pointer = item->pointerDictionary();
            const qsizetype at = indexOfPointerInPointers(pointer, children);
            const bool satisfied = isItemSatisfiedFilterRule(rules, item, false, nullptr);
            if (at < 0) {
                if (satisfied) {
                    children->addObject(pointer);
                    changed = true;
                }
                continue;
            }
            // An item that stays in the folder counts as a change as well: its title or icon may
            // be different, so the list has to be drawn again.
            changed = true;
            if (!satisfied)
                children->removeObjectAtIndex(at);
        }
    }
    if (changed)
        reloadList();
}

namespace {

// An entry to take out, with the list it lies in. Removals are collected first and applied later,
// because removing from a list while it is being walked would upset the loop.
struct Removal {
    Value child;
    Ref<Array> parent;
};

// The items the outline edit being reported took out: they may still be registered while the
// edit's notification is delivered.
std::set<std::uint64_t> removedIds(Outline& outline)
{
    std::set<std::uint64_t> ids;
    if (const Ref<Dictionary>& removed = outline.removedItemsIDs())
        removed->forEach([&ids](const QString&, const Value& pointer) {
            // The identity is read from the pointer in the value; the dictionary's key is not
            // used.
            if (const Ref<Dictionary> dictionary = pointer.toDictionary())
                ids.insert(dictionary->objectForKey(PointerID).toUInt64());
        });
    return ids;
}

// Walks the tree and notes each reference whose item is gone; it removes nothing itself. An entry
// with a PointerID is a reference, and any other with a children list is searched in turn, so
// references in smart folders are found too.
void recursiveRemoveUnexistingItems(const Ref<Array>& list, Outline& outline, const std::set<std::uint64_t>& removed,
    std::vector<Removal>& removals)
{
    for (const Value& entry : *list) {
        const Ref<Dictionary> dictionary = entry.toDictionary();
        if (!dictionary)
            continue;
        const Value id = dictionary->objectForKey(PointerID);
        if (!id.isNil() && !id.isNull()) {
            // An item can still be found by its ID while the edit is being reported, so the set of
            // removed IDs is consulted as well.
            if (!outline.itemWithUniqueID(id) || removed.count(id.toUInt64()))
                removals.push_back({entry, list});
        } else if (const Ref<Array> children = dictionary->arrayForKey(kChildren)) {
            recursiveRemoveUnexistingItems(children, outline, removed, removals);
        }
    }
}

} // namespace

// Follows an outline edit in two steps. References to deleted items are first pruned from the
// whole tree, and the result is stored as an attribute change. Then each smart folder is adjusted
// by the items removed and added, without testing the rest of the outline again. The pane is
// updated once at the end, if something changed or an undo or redo is running.
void FolderPane::updateResultForOutlineChange()
{
    _fieldChangePass.cancel();
    _addItemPass.cancel();
    const Ref<Array> root = rootList();
    if (!isPaneShown() || !root || root->count() == 0)
        return;
    Outline& outline = _theDocument->outlinerDocument().document().outline();
    UndoManager* undo = documentUndoManager();
    // During undo or redo the tree is not pruned: the earlier pruning was stored in the undo group
    // of its edit and is replayed with it. Storing it again would record a new change in the
    // middle of the replay.
    const bool replaying = undo && (undo->isUndoing() || undo->isRedoing());
    bool refresh = replaying;
    if (!replaying) {
        // Pruned on a copy, so the stored tree remains intact as the former value.
        const Ref<Array> pruned = deepCopyOfTree();
        std::vector<Removal> removals;
        recursiveRemoveUnexistingItems(pruned, outline, removedIds(outline), removals);
        for (const Removal& removal : removals)
            removal.parent->removeObject(removal.child);
        if (!removals.empty()) {
            // Joins the undo group of the edit that removed the items.
            _theDocument->documentController().setDocumentAttribute(Value(pruned), QStringLiteral("document.item_folder"));
            // The stored tree is now another set of objects, so the pane has to take it up before
            // the loop below works on its smart folders.
            updateFolderList();
            refresh = true;
        }
    }
    for (const Ref<Dictionary>& folder : _filterFolders) {
        const Ref<Array> children = folder->arrayForKey(kChildren);
        const Ref<Array> rules = folder->arrayForKey(kFilter);
        if (!children || !rules)
            continue;
        bool changed = false;
        if (children->count() > 0)
            outline.removedItemsIDs()->forEach([&](const QString&, const Value& pointer) {
                const qsizetype at = indexOfPointerInPointers(pointer.toDictionary(), children);
                if (at >= 0) {
                    children->removeObjectAtIndex(at);
                    changed = true;
                }
            });
        for (const Ref<OutlineItem>& item : outline.addedItems()) {
            const Ref<Dictionary> pointer = item->pointerDictionary();
            // An item already listed is not added twice, and the rules are evaluated just for
            // items that are not there yet.
            if (indexOfPointerInPointers(pointer, children) < 0 && isItemSatisfiedFilterRule(rules, item.get(), false, nullptr)) {
                children->addObject(pointer);
                changed = true;
            }
        }
        // Additions went to the end, so the list is put back in outline order. With serial numbers
        // 1 and 5 in the folder and 3 added, the order 1, 5, 3 becomes 1, 3, 5.
        if (changed) {
            // The copy keeps the entries alive while the array is emptied and filled again in
            // place.
            std::vector<Value> sorted(children->begin(), children->end());
            std::stable_sort(sorted.begin(), sorted.end(), [&outline](const Value& a, const Value& b) {
                OutlineItem* first = outline.itemWithPointer(a.toDictionary());
                OutlineItem* second = outline.itemWithPointer(b.toDictionary());
                if (!first || !second)
                    return !first && second; // a pointer that resolves sorts after one that does not
                return first->compareSerialNumber(second) < 0;
            });
            children->removeAllObjects();
            for (const Value& child : sorted)
                children->addObject(child);
            refresh = true;
        }
    }
    if (refresh)
        updatePanelForFolderChange();
}

// --- Drag and drop ---

QMimeData* FolderPane::writeRows(const std::vector<int>& rows)
{
    // Null refuses the drag: startDrag then does nothing.
    if (isLocked() || rows.empty())
        return nullptr;
    // A smart folder's contents follow from its rules, so they cannot be dragged out; one such row
    // refuses the whole selection.
    for (int row : rows)
        if (isSmartFolderItemAtRow(row))
            return nullptr;
    // Kept for validateDrop, which needs the entries themselves to see whether a folder would land
    // inside itself.
    _draggedItems = Array::create();
    for (int row : rows)
        _draggedItems->addObject(entryAtRow(row));
    // The drag has one source list, that of the first row, and the data holds positions in it. An
    // entry from another list is written as -1, which acceptDrop skips: root entries 0 and 2
    // dragged with an entry from inside a folder give 0, 2, -1.
    _parentForDraggedItems = arrayForItemAtRow(rows.front());
    const Ref<Array> indexes = Array::create();
    for (const Value& entry : *_draggedItems) {
        const qsizetype at = _parentForDraggedItems ? _parentForDraggedItems->indexOfObjectIdenticalTo(entry) : -1;
        indexes->addObject(Value(at == Range::NotFound || at < 0 ? -1 : int(at)));
    }
    auto* data = new QMimeData;
    const QByteArray archived = archivedDataWithRootObject(Value(indexes));
    // One pasteboard type can have several MIME names; the same bytes go under each of them.
    for (const QString& type : mimeTypesForPasteboardType(FolderItemIndexesPBoardType))
        data->setData(type, archived);
    return data;
}

namespace {

// The first MIME name present wins. An empty result can mean a missing type or empty data, so
// hasType is what tells whether the type is there.
QByteArray dataOfType(const QMimeData* data, const QString& pasteboardType)
{
    if (!data)
        return {};
    for (const QString& type : mimeTypesForPasteboardType(pasteboardType))
        if (data->hasFormat(type))
            return data->data(type);
    return {};
}

bool hasType(const QMimeData* data, const QString& pasteboardType)
{
    if (!data)
        return false;
    for (const QString& type : mimeTypesForPasteboardType(pasteboardType))
        if (data->hasFormat(type))
            return true;
    return false;
}

// Whether the target is one of the entries or lies anywhere inside them.
bool recursiveCheckRecursion(const Ref<Array>& list, const Ref<Dictionary>& target)
{
    // A target without a children list is no folder, so nothing can be moved into it. A null
    // target stands for the root, which lies inside no entry.
    if (!list || !target || !target->objectForKey(kChildren).isArray())
        return false;
    for (const Value& entry : *list) {
        const Ref<Dictionary> dictionary = entry.toDictionary();
        if (!dictionary)
            continue;
        // Identity counts here: a different folder with equal contents is a valid target.
        if (dictionary.get() == target.get())
            return true;
        const Ref<Array> children = dictionary->arrayForKey(kChildren);
        if (children && children->count() > 0
            && (children->containsObject(Value(target)) || recursiveCheckRecursion(children, target)))
            return true;
    }
    return false;
}

} // namespace

// Decides what a drop would do, without changing anything. Item identifiers are looked at first
// and are copied in as references, provided the drag comes from this window. Folder entries are
// copied with the option key and moved without it. A childIndex of -1, a drop directly on an
// entry, is refused for both kinds.
Qt::DropAction FolderPane::validateDrop(
    const QMimeData* data, const Value& parent, int childIndex, bool option, bool fromOwnDocument) const
{
    if (isLocked() || isSmartFolder(parent))
        return Qt::IgnoreAction;
    if (hasType(data, ItemIdentifierPasteboardType))
        return fromOwnDocument && childIndex != -1 ? Qt::CopyAction : Qt::IgnoreAction;
    if (hasType(data, FolderItemIndexesPBoardType) && childIndex != -1) {
        // A copy needs no test for recursion, since a folder's copy is a separate object and can
        // lie inside the original.
        if (option)
            return Qt::CopyAction;
        const Ref<Dictionary> target = parent.toDictionary();
        if (target && _draggedItems)
            for (const Value& dragged : *_draggedItems) {
                const Ref<Dictionary> entry = dragged.toDictionary();
                if (!entry)
                    continue;
                // Moving A into its own subfolder B would cut both off from the root: the test
                // finds B among A's children and refuses.
                if (entry.get() == target.get() || recursiveCheckRecursion(entry->arrayForKey(kChildren), target))
                    return Qt::IgnoreAction;
            }
        return Qt::MoveAction;
    }
    return Qt::IgnoreAction;
}

// Carries out a drop that validateDrop has allowed; the lock and recursion are not tested again
// here. Entries are gathered first, then taken from their source, then inserted, and the tree is
// committed at the end. False means that nothing was added.
bool FolderPane::acceptDrop(const QMimeData* data, const Value& parent, int childIndex, bool option)
{
    if (isSmartFolder(parent))
        return false;
    // Copied before the first change, because the lists below are edited in place and commitTree
    // needs the tree as it was.
    const Ref<Array> former = deepCopyOfTree();
    _draggedItems = Array::create();
    const Ref<Array> target = isFolder(parent) ? parent.toDictionary()->arrayForKey(kChildren) : rootList();
    if (!target)
        return false;
    // The entry that lies at the drop position now. Removing moved entries shifts positions, so
    // the place is found again by this entry; nil means a drop at the end.
    const Value anchor = childIndex >= 0 && childIndex < target->count() ? target->objectAtIndex(childIndex) : Value();
    const Ref<Array> added = Array::create();
    int insertAt = childIndex;

    if (hasType(data, ItemIdentifierPasteboardType)) {
        const Ref<Array> pointers = decodeItemIdentifierPasteboardData(dataOfType(data, ItemIdentifierPasteboardType));
        if (pointers)
            for (const Value& pointer : *pointers)
                if (!target->containsObject(pointer) && !added->containsObject(pointer))
                    added->addObject(MakePlistMutable(pointer));
    } else if (hasType(data, FolderItemIndexesPBoardType) && _parentForDraggedItems) {
        // Positions refer to the source list as writeRows saw it, so nothing may be removed from
        // it until the loop is over.
        const Ref<Array> indexes = unarchiveObjectWithData(dataOfType(data, FolderItemIndexesPBoardType)).toArray();
        const Ref<Array> source = _parentForDraggedItems;
        std::vector<Value> taken;
        const Ref<Array> numbers = indexes ? indexes : Array::create();
        for (const Value& number : *numbers) {
            const int at = int(number.toInt());
            // Skips the -1 of entries from other lists and positions past the end.
            if (at < 0 || at >= source->count())
                continue;
            const Value entry = source->objectAtIndex(at);
            if (option) {
                const Value copy = MakePlistMutable(entry);
                if (!target->containsObject(copy))
                    added->addObject(copy);
            } else if (source.get() == target.get() || !target->containsObject(entry)) {
                taken.push_back(entry);
                added->addObject(entry);
                // A move within the list: the drop position counts without the entries taken.
                if (source.get() == target.get() && at < childIndex)
                    --insertAt;
            }
        }
        for (auto it = taken.rbegin(); it != taken.rend(); ++it)
            source->removeObjectIdenticalTo(*it);
    }
    // Whatever was taken is also in added, so the tree is still unchanged when this is empty and
    // no commit is needed.
    if (added->count() == 0)
        return false;
    qsizetype at = target->count();
    if (!anchor.isNil() && target->count() > 0) {
        const qsizetype found = target->indexOfObjectIdenticalTo(anchor);
        // The anchor is missing when it was moved itself; then the corrected position is used.
        // Moving A and C of A, B, C, D to position 2 leaves B, D. Only A lay before the drop, so
        // insertAt is 1 and the result is B, A, C, D. Moving just A to position 3 finds the anchor
        // D at 2 and gives B, C, A, D.
        at = found != Range::NotFound && found >= 0 ? found : std::clamp<qsizetype>(insertAt, 0, target->count());
    }
    for (qsizetype i = 0; i < added->count(); ++i)
        target->insertObject(added->objectAtIndex(i), at + i);
    commitTree(former);
    std::vector<int> rows;
    // Rows are looked up after the commit, as the moved entries have new ones by then; an entry
    // without a row is left out of the selection.
    for (const Value& entry : *added)
        if (const int row = rowOfEntry(entry); row >= 0)
            rows.push_back(row);
    selectRows(rows);
    OTLV_lists->viewport()->update();
    return true;
}

} // namespace ziv
