/*
 * Shows a list of filters from one of two stores, the global FilterManager or the front document's
 * attributes, above a rule editor for the single selected filter. The palette works on its own
 * deep copy, _filters. List operations build a changed array and pass it through changeFilterList
 * to writeFilterList, which registers the undo step, stores a copy and refreshes the table. Rule
 * changes come back from the editor through changeFilter and writeBack instead. Notifications lead
 * to updateEditor, which reloads from the current store and tries to keep the selection.
 */
#include "filters/FilterPalette.h"

#include "controller/ControllerDocument.h"
#include "filters/FilterDocumentHost.h"
#include "filters/FilterEditor.h"
#include "model/Columns.h"
#include "model/ModelDefaults.h"
#include "platform/actions/MenuItem.h"
#include "platform/formats/Format.h"
#include "platform/services/OpenDocuments.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserDefaults.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Archiver.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/FilterManager.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"
#include "filters/FiltersShared.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ziv {

namespace {

// Set by the constructor and cleared by the destructor, so exists() can tell whether there is a
// palette without creating one.
FilterPalette* g_filterPalette = nullptr;

// closeEvent stores false here. The constructor and doTermination touch the splitter ratio only
// while this is true.
const QString kIsShown = QStringLiteral("global.isFilterPaletteShown");
const QString kAspectRatio = QStringLiteral("global.filterPaletteAspectRatio");

// The list: reordering by drag goes to the palette, which writes the new order itself.
class FilterListTable : public QTableWidget {
public:
    explicit FilterListTable(FilterPalette* palette)
        : QTableWidget(0, 1)
        , _palette(palette)
    {
    }

protected:
    // Turns a drop into a target row and leaves the table's own items alone, because the filter
    // array is the real order and the cells are rebuilt from it. Only drags that began in this
    // table are taken.
    void dropEvent(QDropEvent* event) override
    {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        // The target is the index before which the block goes. A drop on the lower edge of row 2
        // gives 3, one on its upper edge or middle gives 2, and one below the last row gives the
        // row count.
        const QModelIndex at = indexAt(event->position().toPoint());
        int dropRow = rowCount();
        if (at.isValid())
            dropRow = dropIndicatorPosition() == QAbstractItemView::BelowItem ? at.row() + 1 : at.row();
        const std::vector<int> rows = _palette->selectedRows();
        // With a move action the view would delete the dragged rows itself once the drag ends.
        // Reporting an ignored action keeps it from doing so, since moveRows rebuilds the table.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        // Queued, so that the table's cells are replaced only after this handler has returned. The
        // rows are captured now because the selection may differ by then, and the palette as
        // context object drops the call if it is destroyed first.
        QMetaObject::invokeMethod(
            _palette, [palette = _palette, rows, dropRow] { palette->moveRows(rows, dropRow); }, Qt::QueuedConnection);
    }

private:
    FilterPalette* _palette;
};

} // namespace

FilterPalette* FilterPalette::sharedInstance()
{
    if (!g_filterPalette)
        g_filterPalette = new FilterPalette;
    return g_filterPalette;
}

bool FilterPalette::exists()
{
    return g_filterPalette != nullptr;
}

std::function<FilterDocumentHost*()>& FilterPalette::frontDocument()
{
    // Returned by reference, so a caller can replace how the front document is found. The default
    // takes the first entry in the order of OpenDocuments that is also a FilterDocumentHost and
    // passes over the others; null means no document can be edited.
    static std::function<FilterDocumentHost*()> front = []() -> FilterDocumentHost* {
        for (Responder* document : OpenDocuments::sharedDocuments().orderedDocuments())
            if (auto* host = dynamic_cast<FilterDocumentHost*>(document))
                return host;
        return nullptr;
    };
    return front;
}

FilterPalette::FilterPalette()
    : QWidget(nullptr, Qt::Tool)
{
    // Set before doInitialization, so that anything asking for the shared instance during
    // construction gets this object and doesn't create a second one.
    g_filterPalette = this;
    doInitialization();
}

FilterPalette::~FilterPalette()
{
    // The observers registered in doInitialization capture this, so they have to go before the
    // object does.
    removeObserverOnMainThread(this, QString(), Value());
    // Steps registered by the list and the editor name them; they go with the palette.
    FilterManager::sharedInstance()->undoManager().removeAllActionsWithTarget(this);
    // The editor is a member and still exists in the destructor body, so its address is still the
    // one under which its steps can be found.
    FilterManager::sharedInstance()->undoManager().removeAllActionsWithTarget(_filterEditor.get());
    if (FilterDocumentHost* host = editingDocument())
        if (UndoManager* undo = host->undoManager()) {
            undo->removeAllActionsWithTarget(this);
            undo->removeAllActionsWithTarget(_filterEditor.get());
        }
    if (g_filterPalette == this)
        g_filterPalette = nullptr;
}

// Builds the widgets, connects them and registers the observers. The order matters: _filters must
// not be null before anything reads the list, and the editor must exist before its panel is put
// into the layout.
void FilterPalette::doInitialization()
{
    setObjectName(QStringLiteral("WIN_panel"));
    setWindowTitle(gui(QStringLiteral("Filter")));
    // Showing the window alone leaves the focus where it is. show() asks for activation explicitly
    // when the palette is called up.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(480, 560);
    _filters = Array::create();
    _filterEditor = std::make_unique<FilterEditor>();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    auto* segments = new QHBoxLayout;
    SGMNTC_set = new QButtonGroup(this);
    SGMNTC_set->setExclusive(true);
    const char* titles[] = {"Global", "Document"};
    for (int segment = 0; segment < 2; ++segment) {
        auto* button = new QPushButton(gui(QString::fromLatin1(titles[segment])));
        button->setCheckable(true);
        button->setObjectName(segment == 0 ? QStringLiteral("SGMNTC_global") : QStringLiteral("SGMNTC_document"));
        SGMNTC_set->addButton(button, segment);
        segments->addWidget(button);
    }
    SGMNTC_set->button(0)->setChecked(true);
    // idClicked comes from a click and not from setChecked, so selectSet can check the button
    // itself without being called again.
    connect(SGMNTC_set, &QButtonGroup::idClicked, this, [this](int segment) { selectSet(segment); });
    segments->addStretch();
    column->addLayout(segments);

    SPLTV_window = new QSplitter(Qt::Vertical);
    SPLTV_window->setObjectName(QStringLiteral("SPLTV_window"));
    // Neither half can be dragged away completely, so the ratio saved by aspectRatio describes two
    // visible panes.
    SPLTV_window->setChildrenCollapsible(false);
    column->addWidget(SPLTV_window, 1);
    BOX_filter_editor = new QWidget;
    BOX_filter_editor->setMinimumHeight(120);
    auto* list = new QVBoxLayout(BOX_filter_editor);
    list->setContentsMargins(0, 0, 0, 0);
    TBLV_list = new FilterListTable(this);
    TBLV_list->setObjectName(QStringLiteral("TBLV_list"));
    TBLV_list->horizontalHeader()->hide();
    TBLV_list->horizontalHeader()->setStretchLastSection(true);
    TBLV_list->verticalHeader()->hide();
    TBLV_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    TBLV_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TBLV_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    TBLV_list->setDragEnabled(true);
    TBLV_list->setAcceptDrops(true);
    TBLV_list->setDragDropMode(QAbstractItemView::InternalMove);
    TBLV_list->setDropIndicatorShown(true);
    list->addWidget(TBLV_list, 1);
    auto* buttons = new QHBoxLayout;
    // The object name given here is the key by which button() finds the widget later. Titles of
    // one or two characters, such as the plus sign, get a narrow button of at most 30 pixels,
    // longer ones up to 90.
    auto makeButton = [&buttons](const QString& title, const QString& name, const QString& tip) {
        auto* button = new QPushButton(title);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setMaximumWidth(title.size() <= 2 ? 30 : 90);
        buttons->addWidget(button);
        return button;
    };
    BTN_add = makeButton(QStringLiteral("+"), QStringLiteral("BTN_add"), gui(QStringLiteral("Add")));
    BTN_remove = makeButton(QStringLiteral("\u2212"), QStringLiteral("BTN_remove"), gui(QStringLiteral("Remove")));
    BTN_duplicate = makeButton(gui(QStringLiteral("Duplicate")), QStringLiteral("BTN_duplicate"), gui(QStringLiteral("Duplicate")));
    BTN_move_item_up = makeButton(QStringLiteral("\u25b2"), QStringLiteral("BTN_move_item_up"), gui(QStringLiteral("Move Up")));
    BTN_move_item_down = makeButton(QStringLiteral("\u25bc"), QStringLiteral("BTN_move_item_down"), gui(QStringLiteral("Move Down")));
    buttons->addStretch();
    BTN_import = makeButton(gui(QStringLiteral("Import\u2026")), QStringLiteral("BTN_import"), gui(QStringLiteral("Import")));
    BTN_export = makeButton(gui(QStringLiteral("Export\u2026")), QStringLiteral("BTN_export"), gui(QStringLiteral("Export")));
    list->addLayout(buttons);
    SPLTV_window->addWidget(BOX_filter_editor);
    BOX_filter_rule_editor = new QWidget;
    BOX_filter_rule_editor->setMinimumHeight(120);
    auto* rule = new QVBoxLayout(BOX_filter_rule_editor);
    rule->setContentsMargins(0, 0, 0, 0);
    BOX_editorBase = new QWidget;
    BOX_editorBase->setObjectName(QStringLiteral("BOX_editorBase"));
    auto* base = new QVBoxLayout(BOX_editorBase);
    base->setContentsMargins(0, 0, 0, 0);
    base->addWidget(_filterEditor->panelView());
    rule->addWidget(BOX_editorBase);
    SPLTV_window->addWidget(BOX_filter_rule_editor);
    _filterEditor->setAutosaveName(QStringLiteral("ZiV 2 Filter Editor in Filter Palette"));

    connect(BTN_add, &QPushButton::clicked, this, [this] { addItem(); });
    connect(BTN_remove, &QPushButton::clicked, this, [this] { removeItem(); });
    connect(BTN_duplicate, &QPushButton::clicked, this, [this] { duplicateItem(); });
    connect(BTN_move_item_up, &QPushButton::clicked, this, [this] { moveItem(true); });
    connect(BTN_move_item_down, &QPushButton::clicked, this, [this] { moveItem(false); });
    connect(BTN_import, &QPushButton::clicked, this, [this] { importFilter(); });
    connect(BTN_export, &QPushButton::clicked, this, [this] { exportFilter(); });
    // reloadList sets _reloading while it fills the cells, so that only a title typed by the user
    // is taken as a rename.
    connect(TBLV_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!_reloading)
            renameRow(item->row(), item->text());
    });
    // Changing the row count can change the selection while table and list are out of step; such
    // changes are ignored during a reload, and callers select again afterwards.
    connect(TBLV_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!_reloading)
            selectionDidChange();
    });
    // These keys belong to the table only while it has the focus itself. While a title is being
    // typed the cell's text field has the focus, so Copy, Delete or Undo act on the text there and
    // not on whole filters.
    const std::pair<QKeySequence::StandardKey, void (FilterPalette::*)()> keys[] = {{QKeySequence::Copy, &FilterPalette::copy},
        {QKeySequence::Cut, &FilterPalette::cut}, {QKeySequence::Paste, &FilterPalette::paste},
        {QKeySequence::Delete, &FilterPalette::removeItem}, {QKeySequence::Undo, &FilterPalette::undo},
        {QKeySequence::Redo, &FilterPalette::redo}};
    for (const auto& [key, work] : keys) {
        auto* shortcut = new QShortcut(key, TBLV_list);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, work = work] { (this->*work)(); });
    }
    registerActions();

    // One handler serves both a change of windows and a change of a filter list. It costs almost
    // nothing while the palette is hidden, because updateEditor returns at once then.
    auto refresh = [this](const Notification&) { updateEditor(); };
    addObserverOnMainThread(this, refresh, QStringLiteral("ZiV window change"), Value());
    addObserverOnMainThread(this, refresh, QStringLiteral("ZiV filter list change"), Value());
    addObserverOnMainThread(this, [this](const Notification&) { resetAllPanels(); }, QStringLiteral("ZiV validate panel reset"), Value());
    // The sender may pass a pointer to the defaults to write to under "defaults"; without it the
    // model's user defaults are used. The cast is unchecked, so the value under that key has to be
    // a UserDefaults pointer.
    addObserverOnMainThread(this, [this](const Notification& notification) {
        UserDefaults* defaults = notification.userInfo
            ? static_cast<UserDefaults*>(const_cast<void*>(notification.userInfo->objectForKey(QStringLiteral("defaults")).toPointer()))
            : nullptr;
        doTermination(defaults ? *defaults : model_defaults::userDefaults());
    }, ZiVObjectTerminationNotification, Value());

    // A ratio of 0 means that none was stored or that the splitter had no height when it was
    // saved, and the default split stays.
    UserDefaults& defaults = model_defaults::userDefaults();
    if (defaults.boolForKey(kIsShown) && defaults.doubleForKey(kAspectRatio) > 0)
        setAspectRatio(defaults.doubleForKey(kAspectRatio));
    setButtons(true, false, false, false, false, true, false);
    _filterEditor->setEnabled(false);
}

void FilterPalette::registerActions()
{
    setActionHandler(QStringLiteral("addItem:"), [this](QObject*) { addItem(); });
    setActionHandler(QStringLiteral("removeItem:"), [this](QObject*) { removeItem(); });
    setActionHandler(QStringLiteral("delete:"), [this](QObject*) { removeItem(); });
    setActionHandler(QStringLiteral("duplicateItem:"), [this](QObject*) { duplicateItem(); });
    setActionHandler(QStringLiteral("copy:"), [this](QObject*) { copy(); });
    setActionHandler(QStringLiteral("cut:"), [this](QObject*) { cut(); });
    setActionHandler(QStringLiteral("paste:"), [this](QObject*) { paste(); });
    setActionHandler(QStringLiteral("undo:"), [this](QObject*) { undo(); });
    setActionHandler(QStringLiteral("redo:"), [this](QObject*) { redo(); });
    setActionHandler(QStringLiteral("importFilter:"), [this](QObject*) { importFilter(); });
    setActionHandler(QStringLiteral("exportFilter:"), [this](QObject*) { exportFilter(); });
}

QPushButton* FilterPalette::button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

// _editingHost is a plain pointer, so it may be used only while the weak reference beside it still
// answers. The two are always set and cleared together, and other code should ask here rather than
// read the pointer.
FilterDocumentHost* FilterPalette::editingDocument() const
{
    return _editingDocument.get() ? _editingHost : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Showing and refreshing

void FilterPalette::show()
{
    // Read before the window is shown. A hidden palette is refreshed by showEvent, but one that is
    // already visible gets no such event and has to be refreshed here.
    const bool shown = isVisible();
    QWidget::show();
    raise();
    activateWindow();
    if (shown)
        updateEditor();
}

void FilterPalette::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restored by the desktop, the palette was kept up to date while it stayed visible.
    if (!event->spontaneous())
        updateEditor();
}

int FilterPalette::selectedSegment() const
{
    return SGMNTC_set->checkedId() == 1 ? 1 : 0;
}

void FilterPalette::selectSet(int segment)
{
    SGMNTC_set->button(segment == 1 ? 1 : 0)->setChecked(true);
    _filterEditor->endEditing();
    // Forgetting the document makes it count as new when the Document segment is chosen again, so
    // that updateEditor reloads its list instead of keeping the global one.
    if (segment != 1) {
        _editingDocument = WeakResponder();
        _editingHost = nullptr;
    }
    updateEditor();
}

// The arguments follow the buttons from left to right. Callers that must not alter Add or Import
// pass their present state back in.
void FilterPalette::setButtons(bool add, bool remove, bool duplicate, bool up, bool down, bool import, bool exportFilter)
{
    BTN_add->setEnabled(add);
    BTN_remove->setEnabled(remove);
    BTN_duplicate->setEnabled(duplicate);
    BTN_move_item_up->setEnabled(up);
    BTN_move_item_down->setEnabled(down);
    BTN_import->setEnabled(import);
    BTN_export->setEnabled(exportFilter);
}

// Rebuilds the table's cells from _filters. It neither selects rows nor updates the rule editor,
// so callers follow it with selectRows or set the buttons and the editor themselves.
void FilterPalette::reloadList()
{
    _reloading = true;
    TBLV_list->setRowCount(int(_filters->count()));
    for (int row = 0; row < int(_filters->count()); ++row) {
        const Ref<Dictionary> filter = _filters->objectAtIndex(row).toDictionary();
        QString title = filter ? filter->stringForKey(FilterTitle) : QString();
        // A filter that holds others shows their number after its title: three nested filters
        // under "Work" appear as "Work (3)".
        if (const Ref<Array> nested = filter ? filter->arrayForKey(QStringLiteral("filters")) : nullptr; nested && !nested->isEmpty())
            title = stringWithFormat(QStringLiteral("%@ (%d)"), title, int(nested->count()));
        auto* cell = new QTableWidgetItem(title);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
        // The lock is read when the cell is made, so a list shown for a locked document offers no
        // title editing.
        if (!isLocked())
            flags |= Qt::ItemIsEditable;
        cell->setFlags(flags);
        TBLV_list->setItem(row, 0, cell);
    }
    _reloading = false;
}

// Brings window title, list, editor and buttons in line with the chosen segment and the front
// document. What is to be restored is collected first, because the branches below clear the
// selection and replace _filters, and with them the contents of the rule editor.
void FilterPalette::updateEditor()
{
    if (!isVisible())
        return;
    const std::vector<int> before = selectedRows();
    // Only a single selected row is remembered. With none or several selected, r is -1 and the
    // restoring step at the end is skipped.
    const int r = before.size() == 1 ? before.front() : -1;
    Ref<Dictionary> remembered = r >= 0 ? _filters->objectAtIndex(r).toDictionary() : nullptr;
    const Ref<Dictionary> states = r >= 0 ? _filterEditor->guiStates() : nullptr;
    const int scroll = TBLV_list->verticalScrollBar() ? TBLV_list->verticalScrollBar()->value() : 0;

    if (selectedSegment() == 0) {
        setWindowTitle(gui(QStringLiteral("Filter")));
        // While _reloading is still off, clearing a selection runs selectionDidChange, which
        // detaches the editor from the old filter before the list is replaced.
        TBLV_list->clearSelection();
        _filters = deepCopyOf(FilterManager::sharedInstance()->globalFilters());
        reloadList();
        setButtons(true, false, false, false, false, true, false);
        _filterEditor->setEnabled(false);
    } else if (FilterDocumentHost* front = frontDocument()(); front && front->isDocumentAlive()) {
        setWindowTitle(stringWithFormat(QStringLiteral("%@ (%@)"), gui(QStringLiteral("Filter")), front->displayName()));
        // A document that is already being edited keeps its list, selection and buttons; only its
        // columns are handed to the editor again below. For another document everything is loaded
        // anew, and nothing is selected at first.
        if (front != editingDocument()) {
            TBLV_list->clearSelection();
            _editingHost = front;
            _editingDocument = WeakResponder(dynamic_cast<Responder*>(front));
            _filters = deepCopyOf(front->filterController().documentAttributes()->arrayForKey(QStringLiteral("document.filters")));
            reloadList();
            setButtons(true, false, false, false, false, true, false);
            _filterEditor->setEnabled(false);
        }
        _filterEditor->setFieldsFromColumns(front->filterController().columnManager().columnsDictionary());
    } else {
        // No document to edit: the editor loses its target, action and rules, and every button is
        // disabled, including Add and Import, which stay enabled in the other two cases.
        setWindowTitle(gui(QStringLiteral("Filter")));
        _editingDocument = WeakResponder();
        _editingHost = nullptr;
        _filters = Array::create();
        reloadList();
        _filterEditor->setEnabled(false);
        _filterEditor->setTarget(nullptr);
        _filterEditor->setAction(nullptr);
        _filterEditor->initPanelWithRules(nullptr, nullptr);
        setButtons(false, false, false, false, false, false, false);
    }
    // Row and title must both match. If row 2 was "Open" and another filter now stands there,
    // nothing is selected again, so the editor never opens a filter the user didn't choose.
    if (r >= 0 && remembered && r < _filters->count()) {
        const Ref<Dictionary> now = _filters->objectAtIndex(r).toDictionary();
        if (now && now->stringForKey(FilterTitle) == remembered->stringForKey(FilterTitle)) {
            if (selectedRows() != std::vector<int> {r})
                selectRows({r});
            TBLV_list->verticalScrollBar()->setValue(scroll);
            // Comes after selectRows, which fills the editor with the rules of the fresh copy; the
            // view states describe rows that have to exist by then.
            if (states)
                _filterEditor->setGuiStates(states);
        }
    }
}

// Detaches the palette from its document and empties the editor. Editing is ended first, while
// target and action are still in place. With the document forgotten, the next updateEditor for the
// Document segment treats the front document as new.
void FilterPalette::resetAllPanels()
{
    _filterEditor->endEditing();
    setWindowTitle(gui(QStringLiteral("Filter")));
    _editingDocument = WeakResponder();
    _editingHost = nullptr;
    _filterEditor->setTarget(nullptr);
    _filterEditor->setAction(nullptr);
    _filterEditor->initPanelWithRules(nullptr, nullptr);
    _filterEditor->setEnabled(false);
    setButtons(false, false, false, false, false, BTN_import->isEnabled(), false);
}

void FilterPalette::doTermination(UserDefaults& defaults)
{
    dequeueAllNotificationsFrom(Value::pointer(this));
    // closeEvent has stored false for a closed palette, so its ratio is left as it was saved
    // before.
    if (defaults.boolForKey(kIsShown))
        defaults.setObject(aspectRatio(), kAspectRatio);
}

void FilterPalette::closeEvent(QCloseEvent* event)
{
    _filterEditor->endEditing();
    QWidget::closeEvent(event);
    postNotificationNameOnMainThread(QStringLiteral("ZiV hide menu panel"), Value());
    model_defaults::userDefaults().setObject(false, kIsShown);
}

// The upper pane's share of the height without the handle. Panes of 100 and 300 in a usable height
// of 400 give 0.25. It answers 0.0 when there is no usable height, a value that setAspectRatio
// ignores.
double FilterPalette::aspectRatio() const
{
    const QList<int> sizes = SPLTV_window->sizes();
    const int total = SPLTV_window->height() - SPLTV_window->handleWidth();
    return sizes.size() == 2 && total > 0 ? double(sizes[0]) / double(total) : 0.0;
}

void FilterPalette::setAspectRatio(double ratio)
{
    // Only ratios strictly between 0 and 1 leave room for both panes. With 0.25 and a usable
    // height of 400 the sizes become 100 and 300.
    if (ratio <= 0 || ratio >= 1)
        return;
    const int total = std::max(1, SPLTV_window->height() - SPLTV_window->handleWidth());
    SPLTV_window->setSizes({int(ratio * total), int((1 - ratio) * total)});
}

// ---------------------------------------------------------------------------------------------
// Selection

std::vector<int> FilterPalette::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : TBLV_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no order. duplicateItem, and the block order of a dragged
    // selection, rely on ascending rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void FilterPalette::selectRows(const std::vector<int>& rows)
{
    TBLV_list->clearSelection();
    // Rows outside the table are skipped, so callers may pass positions from before the list
    // became shorter.
    for (int row : rows)
        if (row >= 0 && row < TBLV_list->rowCount())
            TBLV_list->selectionModel()->select(TBLV_list->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Moves the current row to the last one given without touching the selection just made.
    if (!rows.empty() && rows.back() < TBLV_list->rowCount())
        TBLV_list->selectionModel()->setCurrentIndex(TBLV_list->model()->index(rows.back(), 0), QItemSelectionModel::NoUpdate);
    // Called even if no selection signal was sent. When the same rows stay selected after a
    // reload, the editor would otherwise keep the rules of the filter from the previous copy.
    selectionDidChange();
}

// Binds the rule editor to the selected filter, or empties and disables it when none or several
// are selected. It reads _filters by row, so table and list must agree when it runs.
void FilterPalette::selectionDidChange()
{
    const std::vector<int> rows = selectedRows();
    const int count = int(_filters->count());
    if (rows.size() == 1) {
        const int r = rows.front();
        const Ref<Dictionary> filter = _filters->objectAtIndex(r).toDictionary();
        _filterEditor->initPanelWithRules(filter ? filter->arrayForKey(FilterRules) : nullptr, currentUndoManager());
        _filterEditor->setTarget(this);
        // The report carries the row it was made for, so an undone rule change goes back to the
        // filter it came from even when another filter is selected by then.
        _filterEditor->setAction([this, r](const Ref<Array>& rules) { changeFilter(r, rules); });
        _filterEditor->setEnabled(true);
        // Of three filters, row 0 can only move down, row 2 only up and row 1 both ways. Add and
        // Import depend on the store and not on the selection, so they keep their state.
        setButtons(BTN_add->isEnabled(), true, true, r > 0 && count > 1, r < count - 1 && count > 1, BTN_import->isEnabled(), true);
    } else {
        _filterEditor->setTarget(nullptr);
        _filterEditor->setAction(nullptr);
        _filterEditor->initPanelWithRules(nullptr, nullptr);
        _filterEditor->setEnabled(false);
        const bool several = rows.size() > 1;
        setButtons(BTN_add->isEnabled(), several, several, false, false, BTN_import->isEnabled(), false);
    }
}

// ---------------------------------------------------------------------------------------------
// Writing the list

bool FilterPalette::isLocked() const
{
    // The global list is never locked. The answer is also false when the Document segment has no
    // document, so code that needs one has to check for that separately.
    FilterDocumentHost* host = editingDocument();
    return selectedSegment() == 1 && host && host->isDocumentLocked();
}

// Each store has its own undo manager. The result is null when the Document segment has no
// document, so callers test it before use.
UndoManager* FilterPalette::currentUndoManager() const
{
    if (selectedSegment() == 0)
        return &FilterManager::sharedInstance()->undoManager();
    FilterDocumentHost* host = editingDocument();
    return host ? host->undoManager() : nullptr;
}

// Stores the list without registering an undo step, as it serves rule changes, for which the
// editor was given the undo manager in selectionDidChange. The store gets a deep copy, so later
// edits of _filters don't reach it unannounced.
void FilterPalette::writeBack(bool isGlobal)
{
    if (isGlobal) {
        FilterManager::sharedInstance()->setGlobalFilters(deepCopyOf(_filters));
        postNotificationNameOnMainThread(QStringLiteral("ZiV filter list change"), Value());
        return;
    }
    FilterDocumentHost* host = editingDocument();
    if (!host)
        return;
    host->filterController().documentAttributes()->setObject(deepCopyOf(_filters), QStringLiteral("document.filters"));
    const Value object = host->filterController().outlinerDocument()
        ? host->filterController().outlinerDocument()->notificationObject()
        : Value();
    postNotificationNameOnMainThread(QStringLiteral("ZiV filter list change"), object);
}

// The entrance for the user's list changes. It silently refuses when there is no document or the
// document is locked, so a caller that needs to know must compare _filters afterwards, as addItem
// does.
void FilterPalette::changeFilterList(const Ref<Array>& list, bool isGlobal, const std::vector<int>& rows)
{
    FilterDocumentHost* host = isGlobal ? nullptr : editingDocument();
    if (!isGlobal && (!host || host->isDocumentLocked()))
        return;
    writeFilterList(list, isGlobal, WeakResponder(dynamic_cast<Responder*>(host)), host, rows);
}

// Does a change and also takes it back: the registered step calls this function with the previous
// list, which in turn registers the opposite step. The store is passed along explicitly, because
// by the time of an undo the palette may show the other list or another document.
void FilterPalette::writeFilterList(const Ref<Array>& list, bool isGlobal, const WeakResponder& document,
    FilterDocumentHost* host, const std::vector<int>& rows)
{
    // The weak reference tells whether the plain host pointer is still valid. A step whose
    // document has been closed therefore does nothing.
    if (!isGlobal && (!document.get() || !host))
        return;
    // The list as its store holds it now: the one shown, or the store's own when the other list
    // is shown (an undo reached through the other store's menu).
    const bool shown = isGlobal ? selectedSegment() == 0 : selectedSegment() == 1 && editingDocument() == host;
    const Ref<Array> current = shown ? _filters
        : isGlobal                   ? FilterManager::sharedInstance()->globalFilters()
                                     : host->filterController().documentAttributes()->arrayForKey(QStringLiteral("document.filters"));
    UndoManager* undo = isGlobal ? &FilterManager::sharedInstance()->undoManager() : host->undoManager();
    if (undo) {
        // Copied before anything is stored, so that the step keeps the old contents whatever
        // happens to the list later.
        const Ref<Array> before = deepCopyOf(current);
        const std::vector<int> selection = shown ? selectedRows() : std::vector<int> {};
        // The destructor clears the global undo manager and that of the document being edited. A
        // step in another document's manager can outlive the palette, and the guarded pointer
        // turns it into a no-op.
        QPointer<FilterPalette> self(this);
        undo->registerUndo(this, [self, before, isGlobal, document, host, selection] {
            if (self)
                self->writeFilterList(before, isGlobal, document, host, selection);
        });
        undo->setActionName(gui(QStringLiteral("Change Filter")));
    }
    const Ref<Array> stored = deepCopyOf(list);
    if (isGlobal) {
        FilterManager::sharedInstance()->setGlobalFilters(stored);
        postNotificationNameOnMainThread(QStringLiteral("ZiV filter list change"), Value());
    } else {
        host->filterController().documentAttributes()->setObject(stored, QStringLiteral("document.filters"));
        const Value object = host->filterController().outlinerDocument()
            ? host->filterController().outlinerDocument()->notificationObject()
            : Value();
        postNotificationNameOnMainThread(QStringLiteral("ZiV filter list change"), object);
    }
    // The other list is on screen, so the table and its selection must stay as they are; the store
    // alone has changed.
    if (!shown)
        return;
    // A copy separate from the stored one: changeFilter edits the dictionaries of _filters in
    // place, and that must not alter the store before writeBack.
    _filters = deepCopyOf(list);
    reloadList();
    selectRows(rows);
}

void FilterPalette::changeFilter(int row, const Ref<Array>& rules)
{
    if (row < 0 || row >= _filters->count())
        return;
    const Ref<Dictionary> filter = _filters->objectAtIndex(row).toDictionary();
    if (!filter)
        return;
    // An empty or null report is replaced by the rules of the default filter. Other reports are
    // copied, since the array belongs to the editor, which goes on changing it.
    filter->setObject(rules && !rules->isEmpty() ? deepCopyOf(rules) : defaultFilter()->arrayForKey(FilterRules), FilterRules);
    if (selectedSegment() == 1) {
        if (!editingDocument() || isLocked())
            return;
        writeBack(false);
    } else {
        writeBack(true);
    }
}

// ---------------------------------------------------------------------------------------------
// List operations

void FilterPalette::addItem()
{
    _filterEditor->endEditing();
    Ref<Array> list = _filters->mutableCopy();
    Ref<Dictionary> filter = defaultFilter();
    // The number is the count before adding plus one, so the fourth filter becomes "Untitled 4".
    // It is not a unique name: after a removal the same number can be given again.
    filter->setObject(stringWithFormat(QStringLiteral("%@ %d"), gui(QStringLiteral("Untitled")), int(list->count()) + 1), FilterTitle);
    list->addObject(filter);
    changeFilterList(list, selectedSegment() == 0, selectedRows());
    // The counts differ when changeFilterList refused the new list. Nothing was added then, and
    // the last row must not be selected or opened for renaming.
    if (_filters->count() != list->count())
        return;
    selectRows({int(_filters->count()) - 1});
    BTN_remove->setEnabled(!_filters->isEmpty());
    if (isActiveWindow())
        TBLV_list->editItem(TBLV_list->item(int(_filters->count()) - 1, 0));
}

void FilterPalette::duplicateItem()
{
    _filterEditor->endEditing();
    const std::vector<int> rows = selectedRows();
    if (rows.empty() || _filters->isEmpty()) {
        BTN_duplicate->setEnabled(false);
        return;
    }
    Ref<Array> list = _filters->mutableCopy();
    // Walks from the bottom up and appends each copy. With rows 0 and 2 of three filters selected,
    // the copy of 2 lands at 3 and that of 0 at 4, so the row selected and opened below is the
    // copy of the topmost filter.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        Ref<Dictionary> copy = Value(_filters->objectAtIndex(*row)).deepCopy().toDictionary();
        copy->setObject(stringWithFormat(gui(QStringLiteral("Copy of %@")), copy->stringForKey(FilterTitle)), FilterTitle);
        list->addObject(copy);
    }
    changeFilterList(list, selectedSegment() == 0, rows);
    selectRows({int(_filters->count()) - 1});
    BTN_remove->setEnabled(!_filters->isEmpty());
    if (isActiveWindow())
        TBLV_list->editItem(TBLV_list->item(int(_filters->count()) - 1, 0));
}

void FilterPalette::removeItem()
{
    _filterEditor->endEditing();
    const std::vector<int> rows = selectedRows();
    if (rows.empty() || _filters->isEmpty() || isLocked()) {
        BTN_remove->setEnabled(false);
        return;
    }
    // Objects are removed from the copy while _filters stays whole, so the row numbers in the loop
    // remain valid after each removal.
    Ref<Array> list = _filters->mutableCopy();
    // By equality: a filter equal in content to a selected one goes too.
    for (int row : rows)
        list->removeObject(_filters->objectAtIndex(row));
    changeFilterList(list, selectedSegment() == 0, rows);
    // changeFilterList has selected the old row numbers again, which now stand for the filters
    // that moved up. They are deselected so that a second Remove doesn't take those too.
    selectRows({});
    BTN_remove->setEnabled(!_filters->isEmpty());
}

void FilterPalette::moveItem(bool up)
{
    _filterEditor->endEditing();
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    const int r = rows.front();
    const int other = up ? r - 1 : r + 1;
    if (other < 0 || other >= _filters->count())
        return;
    Ref<Array> list = _filters->mutableCopy();
    list->exchangeObjectAtIndex(r, other);
    changeFilterList(list, selectedSegment() == 0, rows);
    // The selection follows the moved filter, so repeated clicks carry it further through the
    // list.
    selectRows({other});
}

void FilterPalette::renameRow(int row, const QString& title)
{
    // Rebuilding the cells puts the stored title back in place of the refused text.
    if (row < 0 || row >= _filters->count() || title.isEmpty() || isLocked()) {
        reloadList();
        return;
    }
    const Ref<Dictionary> filter = _filters->objectAtIndex(row).toDictionary();
    // An unchanged title ends here, so that it leaves no undo step behind.
    if (!filter || filter->stringForKey(FilterTitle) == title)
        return;
    // A deep copy is needed because the title is changed inside the dictionary. If that were
    // shared with _filters, the undo step would record the new title as the old one.
    Ref<Array> list = deepCopyOf(_filters);
    list->objectAtIndex(row).toDictionary()->setObject(title, FilterTitle);
    changeFilterList(list, selectedSegment() == 0, selectedRows());
}

// Moves the given rows as a block in front of dropRow, counted in the list as it was before the
// move. It answers false when nothing can be moved. isLocked is false without a document, hence
// the separate test for one.
bool FilterPalette::moveRows(const std::vector<int>& rows, int dropRow)
{
    if (rows.empty() || isLocked() || (selectedSegment() == 1 && !editingDocument()))
        return false;
    Ref<Array> list = _filters->mutableCopy();
    std::vector<int> taken;
    // Invalid and repeated rows are dropped, since a duplicate would remove a second, unrelated
    // filter below.
    for (int row : rows)
        if (row >= 0 && row < list->count() && std::find(taken.begin(), taken.end(), row) == taken.end())
            taken.push_back(row);
    if (taken.empty())
        return false;
    Ref<Array> moved = Array::create();
    for (int row : taken)
        moved->addObject(list->objectAtIndex(row));
    // Where the block lands once the dragged rows have left: a drop next to a dragged row keeps
    // every filter.
    int insertAt = std::clamp(dropRow, 0, int(list->count()));
    // With A B C D, dragging row 1 to position 3 gives 3 - 1 = 2: removing B leaves A C D, and
    // inserting at 2 gives A C B D. Dropped at 2, B returns to position 1 and the order stays the
    // same.
    insertAt -= int(std::count_if(taken.begin(), taken.end(), [insertAt](int row) { return row < insertAt; }));
    std::vector<int> descending = taken;
    // Removing from the highest row down keeps the lower row numbers valid.
    std::sort(descending.rbegin(), descending.rend());
    for (int row : descending)
        list->removeObjectAtIndex(row);
    insertAt = std::clamp(insertAt, 0, int(list->count()));
    std::vector<int> selection;
    for (const Value& filter : *moved) {
        selection.push_back(insertAt);
        list->insertObject(filter, insertAt++);
    }
    changeFilterList(list, selectedSegment() == 0, taken);
    selectRows(selection);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pasteboard

Pasteboard* FilterPalette::pasteboard() const
{
    // One clipboard object is shared by all calls and made on first use. A pasteboard set from
    // outside takes its place.
    static ClipboardPasteboard clipboard;
    return _pasteboard ? _pasteboard : &clipboard;
}

void FilterPalette::copy()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    Ref<Array> copied = Array::create();
    for (int row : rows) {
        Ref<Dictionary> copy = Value(_filters->objectAtIndex(row)).deepCopy().toDictionary();
        // The title is changed on a deep copy, so the listed filter keeps its own. The prefix is
        // added here and not in paste, so pasting twice gives equal titles.
        copy->setObject(stringWithFormat(gui(QStringLiteral("Copy of %@")), copy->stringForKey(FilterTitle)), FilterTitle);
        copied->addObject(copy);
    }
    pasteboard()->declareTypes({FilterPBoardType});
    pasteboard()->setData(archivedDataWithRootObject(Value(copied)), FilterPBoardType);
}

// Copying has to come first, as removeItem clears the selection that copy reads.
void FilterPalette::cut()
{
    copy();
    removeItem();
}

void FilterPalette::paste()
{
    if (isLocked() || !pasteboard()->availableType(FilterPBoardType))
        return;
    const Ref<Array> pasted = unarchiveObjectWithData(pasteboard()->dataForType(FilterPBoardType)).toArray();
    Ref<Array> filters = Array::create();
    // Entries that are not dictionaries are dropped. If none remain, the list is not written and
    // no undo step appears.
    if (pasted)
        for (const Value& value : *pasted)
            if (value.isDictionary())
                filters->addObject(value);
    if (filters->isEmpty())
        return;
    const std::vector<int> rows = selectedRows();
    Ref<Array> list = _filters->mutableCopy();
    // A single selected filter gets the pasted ones right below it: with four filters, row 1
    // selected and two pasted, they land at 2 and 3. With no selection, several rows or the last
    // row selected, they go to the end.
    int at = int(list->count());
    if (rows.size() == 1 && rows.front() < int(list->count()) - 1)
        at = rows.front() + 1;
    const int first = at;
    for (const Value& filter : *filters)
        list->insertObject(filter, at++);
    changeFilterList(list, selectedSegment() == 0, rows);
    std::vector<int> selection;
    for (int row = first; row < at; ++row)
        selection.push_back(row);
    selectRows(selection);
}

void FilterPalette::undo()
{
    UndoManager* undoManager = currentUndoManager();
    if (undoManager && undoManager->canUndo()) {
        // Open typing is ended first, because undoing may replace the rows being edited. redo does
        // the same.
        _filterEditor->endEditing();
        undoManager->undo();
    }
}

void FilterPalette::redo()
{
    UndoManager* undoManager = currentUndoManager();
    if (undoManager && undoManager->canRedo()) {
        _filterEditor->endEditing();
        undoManager->redo();
    }
}

std::optional<bool> FilterPalette::validateMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    const bool selected = !selectedRows().empty();
    if (action == QLatin1String("delete:") || action == QLatin1String("cut:"))
        return selected && !isLocked();
    if (action == QLatin1String("copy:"))
        return selected;
    if (action == QLatin1String("paste:"))
        return !isLocked() && pasteboard()->availableType(FilterPBoardType);
    if (action == QLatin1String("undo:"))
        return currentUndoManager() && currentUndoManager()->canUndo();
    if (action == QLatin1String("redo:"))
        return currentUndoManager() && currentUndoManager()->canRedo();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Files

int FilterPalette::importFilterFiles(const QStringList& paths)
{
    Ref<Array> list = _filters->mutableCopy();
    int added = 0;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString error;
        const Ref<Dictionary> filter = filterRecordFromData(file.readAll(), &error);
        if (!filter) {
            platformLog(QStringLiteral("*** importFilter: %1: %2").arg(path, error));
            continue;
        }
        list->addObject(filter);
        ++added;
    }
    if (added > 0)
        changeFilterList(list, selectedSegment() == 0, selectedRows());
    return added;
}

bool FilterPalette::exportSelectedFilterToPath(const QString& chosen)
{
    // Exactly one row must be selected, because the rules below are taken from the editor, which
    // holds those of a single filter only.
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1)
        return false;
    Ref<Dictionary> filter = Value(_filters->objectAtIndex(rows.front())).deepCopy().toDictionary();
    if (!filter)
        return false;
    filter->setObject(_filterEditor->rules(), FilterRules);
    QString path = chosen;
    // Another suffix is kept and the extension is added behind it, so "work.txt" does not lose its
    // ".txt".
    if (QFileInfo(path).suffix() != FilterExtension)
        path += QLatin1Char('.') + FilterExtension;
    // QSaveFile puts the data in place only on commit, so a failed write leaves an existing file
    // at that path as it was.
    QSaveFile file(path);
    const QByteArray data = archivedDataWithRootObject(Value(filter));
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        QApplication::beep();
        return false;
    }
    return true;
}

void FilterPalette::importFilter()
{
    _filterEditor->endEditing();
    const QStringList paths = QFileDialog::getOpenFileNames(this, gui(QStringLiteral("Import")), QString(),
        QStringLiteral("%1 (*.%2 *.%3)").arg(gui(QStringLiteral("Filters")), FilterExtensionVersion1, FilterExtension));
    // A cancelled dialog gives no paths and changes nothing.
    if (!paths.isEmpty())
        importFilterFiles(paths);
}

void FilterPalette::exportFilter()
{
    if (selectedRows().size() != 1)
        return;
    const QString path = QFileDialog::getSaveFileName(this, gui(QStringLiteral("Export")),
        stringWithFormat(QStringLiteral("%@.ziv2_filter"), gui(QStringLiteral("Untitled"))),
        QStringLiteral("%1 (*.%2)").arg(gui(QStringLiteral("Filters")), FilterExtension));
    if (!path.isEmpty())
        exportSelectedFilterToPath(path);
}

} // namespace ziv
