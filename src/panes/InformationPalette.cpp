// The palette's window, its pane switching, the deferred refresh and the empty state; the panes'
// own fields are in InformationPalette+<Pane>.cpp.
#include "panes/InformationPalette.h"
#include "panes/PaletteColorMenu.h"
#include "panes/PaneShared.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "stylesheet_editors/QUR_stylesheetBrowser.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/MenuItems.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/ButtonImages.h"
#include "toolbox_widgets/ColorWell.h"

#include <QAbstractItemDelegate>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ziv {

namespace {

// Runs a tool window that shows one of seven panes for the current document and follows it through
// notifications. The panes are built once, and the selected one is the one parented to the window.
// Document notifications restart one of three single-shot timers, and when a timer fires, the
// matching doUpdate method refills the showing pane. If no visible document is left, resetPanel
// blanks the panes. Tables are filled by reloadTable and user edits return through
// tableItemChanged, with _reloadingTable keeping the two apart.
InformationPalette* g_sharedPalette = nullptr;

const QString KeySelectedPane = QStringLiteral("global.documentPropertiesPalette.selectedPane");
const QString KeyPanelShown = QStringLiteral("global.isDocumentPropertiesPanelShown");

// The open outline document whose notifications carry this object.
DocumentWindow* documentForObject(const Value& object)
{
    // Senders may pass either the window or its document, so both addresses are tried. The pointer
    // is only compared, not dereferenced, so an object that no longer belongs to an open window
    // simply matches nothing.
    const void* pointer = object.toPointer();
    if (!pointer)
        return nullptr;
    for (DocumentWindow* window : currentDocumentsForClass<DocumentWindow>())
        if (window == pointer || &window->outlinerDocument() == pointer)
            return window;
    return nullptr;
}

// Window flushing held off for the whole of a refresh, so it draws once.
class FlushDisabled {
public:
    explicit FlushDisabled(QWidget* window)
        : _window(window)
        , _wasEnabled(window->updatesEnabled())
    {
        _window->setUpdatesEnabled(false);
    }
    // Restores the earlier state instead of switching updates on, so guards can nest: an inner one
    // finds updates off and leaves them off, and the outermost one turns them on again.
    ~FlushDisabled() { _window->setUpdatesEnabled(_wasEnabled); }

private:
    // Not owned; the window has to outlive the guard.
    QWidget* _window;
    bool _wasEnabled;
};

} // namespace

// One deferred refresh: the timer and the document it is meant for. The QPointer turns null if the
// window is destroyed while the timer runs, and the doUpdate methods treat null as no document
// shown.
struct InformationPalette::Refresh {
    QTimer timer;
    QPointer<DocumentWindow> document;
};

// Creates the palette on first use. The destructor clears the pointer, so a call after that builds
// a new palette. Use exists() to ask without creating one.
InformationPalette* InformationPalette::sharedInstance()
{
    if (!g_sharedPalette)
        new InformationPalette; // records itself as the shared one
    return g_sharedPalette;
}

bool InformationPalette::exists()
{
    return g_sharedPalette != nullptr;
}

DocumentWindow* InformationPalette::currentDocument()
{
    return currentDocumentForClass<DocumentWindow>();
}

// Returns a reference to the function itself, so a caller can assign another source of row
// colours. The default yields white for index 0 and a pale blue for index 1. Callers that want the
// array need a second pair of parentheses.
std::function<Ref<Array>()>& InformationPalette::applicationAlternatingRowColors()
{
    static std::function<Ref<Array>()> colors = [] {
        return Array::create({Value(Color::whiteColor()), Value(Color::colorWithCalibratedRed(0.93, 0.95, 1.0, 1.0))});
    };
    return colors;
}

// The order of the steps matters. The refresh objects exist before the handlers that use them are
// registered, the browser before the pane that embeds it, and the controls before their stored
// states are restored.
InformationPalette::InformationPalette(UserDefaults* userDefaults, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , _defaults(userDefaults)
    , _editorRefresh(std::make_unique<Refresh>())
    , _editorForEditorRefresh(std::make_unique<Refresh>())
    , _selectedItemRefresh(std::make_unique<Refresh>())
{
    // A second palette is logged but still works as an object; the first one stays the shared
    // instance.
    if (g_sharedPalette)
        ADVANCED_LOG("Attempt to allocate more than one InformationPalette object!");
    else
        g_sharedPalette = this;
    setObjectName(QStringLiteral("InformationPalette"));
    setWindowTitle(guiString("Info"));

    // 1. The notifications, from any document.
    const std::pair<QString, void (InformationPalette::*)(const Notification&)> observed[] = {
        {ZiVWindowChangeNotification, &InformationPalette::updateEditor},
        {ZiVColumnSelectionChangeNotification, &InformationPalette::updateEditor},
        {ZiVOutlineChangeNotification, &InformationPalette::updateEditorForEditor},
        {ZiVValidatePanelButtonsForEditingItemsNotification, &InformationPalette::updateEditorForEditor},
        {ZiVValidatePanelUpdateNotification, &InformationPalette::updateEditorForSelectedItem},
        {ZiVItemAtCursorChangeNotification, &InformationPalette::updateEditorForSelectedItem},
    };
    // The copy named handler is needed because a structured binding cannot be captured directly
    // before C++20.
    for (const auto& [name, handler] : observed)
        safelyAddObserverToNotificationCenter(
            this, [this, handler = handler](const Notification& n) { (this->*handler)(n); }, name, Value());
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { resetPanel(); }, ZiVValidatePanelResetNotification, Value());
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { doTermination(); }, ZiVObjectTerminationNotification, Value());
    // Single-shot timers give one refresh per start, and starting a running timer begins its wait
    // again, so a burst of notifications ends in one refresh.
    for (Refresh* refresh : {_editorRefresh.get(), _editorForEditorRefresh.get(), _selectedItemRefresh.get()})
        refresh->timer.setSingleShot(true);
    // The document is read when the timer fires, so the refresh uses the one from the latest
    // start.
    connect(&_editorRefresh->timer, &QTimer::timeout, this, [this] { doUpdateEditor(_editorRefresh->document); });
    connect(&_editorForEditorRefresh->timer, &QTimer::timeout, this,
        [this] { doUpdateEditorForEditor(_editorForEditorRefresh->document); });
    connect(&_selectedItemRefresh->timer, &QTimer::timeout, this,
        [this] { doUpdateEditorForSelectedItem(_selectedItemRefresh->document); });

    // 2. The browser of pane 4 and the panes.
    _stylesheetBrowser = std::make_unique<QUR_stylesheetBrowser>();
    _stylesheetBrowser->setTarget(this);
    // buildItemStyleSheetPane takes the browser's panel view, so the browser has to exist before
    // this call.
    buildWindow();

    // 3. The remembered pane (a stored index no button carries leaves the first one), the
    // show-all boxes from their defaults.
    if (QAbstractButton* button = MTRX_selector->button(int(defaults().integerForKey(KeySelectedPane))))
        button->setChecked(true);
    // setChecked does not emit clicked, so restoring these boxes does not run the change handlers
    // that buildWindow connected.
    SWTCH_item_fields_statistics_show_all->setChecked(defaults().boolForKey(KeyShowAllStatistics));
    SWTCH_item_style_sheet_show_all->setChecked(defaults().boolForKey(KeyShowAllStyleSheets));
    SWTCH_text_export_show_all->setChecked(defaults().boolForKey(KeyShowAllTextExport));
    SWTCH_rtf_export_show_all->setChecked(defaults().boolForKey(KeyShowAllRtfExport));

    // 4. The first tiling keeps the window where it is; clicks on its controls leave the
    // document window key.
    const QPoint origin = pos();
    // The window is not visible yet, so the refresh at the end of tiling returns early. The first
    // real one is started by showEvent.
    tileWindowContents();
    move(origin);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

// Observers go first, so no notification reaches a palette that is being taken apart.
InformationPalette::~InformationPalette()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (g_sharedPalette == this)
        g_sharedPalette = nullptr;
    // The browser's panel lies in pane 4, which goes with the panes.
    _stylesheetBrowser.reset();
    // A detached pane has no parent, so Qt would not delete it with the window. The showing pane
    // is a child and is left to QWidget's destructor.
    for (QWidget* pane : _panes)
        if (pane && !pane->parent())
            delete pane;
}

// A store passed to the constructor takes precedence, and null selects the standard one. The
// palette does not delete the passed store, which must outlive it.
UserDefaults& InformationPalette::defaults() const
{
    return _defaults ? *_defaults : UserDefaults::standardUserDefaults();
}

// Builds every pane up front and then detaches them all. From there on, having a parent is what
// marks a pane as showing, and tileWindowContents attaches the selected one.
void InformationPalette::buildWindow()
{
    _contentLayout = new QVBoxLayout(this);
    _contentLayout->setContentsMargins(0, 4, 0, 0);
    // tileWindowContents adds the same 5 as a literal when it computes the window height, so the
    // two have to change together.
    _contentLayout->setSpacing(5);
    auto* matrix = new QWidget(this);
    matrix->setObjectName(QStringLiteral("MTRX_selector"));
    auto* matrixLayout = new QHBoxLayout(matrix);
    matrixLayout->setContentsMargins(6, 0, 6, 0);
    matrixLayout->setSpacing(2);
    MTRX_selector = new QButtonGroup(this);
    MTRX_selector->setExclusive(true);
    const char* titles[PaneCount]
        = {"Document", "Columns", "Item", "Statistics", "Styles", "Text", "RTF"};
    for (int tag = 0; tag < PaneCount; ++tag) {
        auto* button = new QToolButton(matrix);
        button->setObjectName(QStringLiteral("MTRX_selector_%1").arg(tag));
        button->setText(guiString(titles[tag]));
        button->setCheckable(true);
        button->setAutoRaise(true);
        // The button's id doubles as the index into _panes, so the titles must stay in the order
        // of the pane tags.
        MTRX_selector->addButton(button, tag);
        matrixLayout->addWidget(button);
    }
    matrixLayout->addStretch();
    // Gives the group a checked button from the start; it remains the choice if the stored pane
    // index matches no button.
    MTRX_selector->button(0)->setChecked(true);
    addHighlightImageToMatrixButtons(MTRX_selector, false);
    // The pressed shade stays behind the titles.
    for (QAbstractButton* button : MTRX_selector->buttons())
        static_cast<QToolButton*>(button)->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // idClicked reports clicks only, so checking a button in code does not switch panes, and the
    // constructor tiles the window itself. A click on the button already selected tiles and
    // refreshes again.
    connect(MTRX_selector, &QButtonGroup::idClicked, this, [this](int) { tileWindowContents(); });
    _contentLayout->addWidget(matrix);

    _panes[Properties] = buildPropertiesPane();
    _panes[Column] = buildColumnPane();
    _panes[ItemInfo] = buildItemInfoPane();
    // The table and the check box are handed back through reference arguments. The first list
    // holds fixed column identifiers that the table code compares, the second the titles shown to
    // the user.
    _panes[FieldsStatistics] = buildTablePane(FieldsStatistics, TBLV_item_fields_statistics,
        SWTCH_item_fields_statistics_show_all, QStringLiteral("SWTCH_item_fields_statistics_show_all"),
        {QStringLiteral("field"), QStringLiteral("characters"), QStringLiteral("words"),
            QStringLiteral("family characters"), QStringLiteral("family words")},
        {guiString("Field"), guiString("Characters"), guiString("Words"), guiString("Family Characters"),
            guiString("Family Words")});
    _panes[ItemStyleSheet] = buildItemStyleSheetPane();
    _panes[TextExport] = buildTablePane(TextExport, TBLV_text_export, SWTCH_text_export_show_all,
        QStringLiteral("SWTCH_text_export_show_all"),
        {QStringLiteral("available"), QStringLiteral("field"), QStringLiteral("width")},
        {guiString("Export"), guiString("Column"), guiString("Width")});
    _panes[RtfExport] = buildTablePane(RtfExport, TBLV_rtf_export, SWTCH_rtf_export_show_all,
        QStringLiteral("SWTCH_rtf_export_show_all"),
        {QStringLiteral("available"), QStringLiteral("field"), QStringLiteral("width")},
        {guiString("Export"), guiString("Column"), guiString("Width")});
    const char* paneNames[PaneCount] = {"VIEW_properties", "VIEW_column", "VIEW_item_info",
        "VIEW_item_fields_statistics", "VIEW_item_style_sheet", "VIEW_text_export", "VIEW_rtf_export"};
    for (int tag = 0; tag < PaneCount; ++tag) {
        _panes[size_t(tag)]->setObjectName(QString::fromLatin1(paneNames[tag]));
        // Only the table panes grow with the window.
        _panes[size_t(tag)]->setSizePolicy(QSizePolicy::Preferred,
            tag >= FieldsStatistics ? QSizePolicy::Expanding : QSizePolicy::Fixed);
        _panes[size_t(tag)]->setParent(nullptr);
    }
    connect(SWTCH_item_fields_statistics_show_all, &QCheckBox::clicked, this,
        [this] { changeFieldsStatisticsState(SWTCH_item_fields_statistics_show_all); });
    connect(SWTCH_item_style_sheet_show_all, &QCheckBox::clicked, this,
        [this] { changeItemStyleSheetState(SWTCH_item_style_sheet_show_all); });
    connect(SWTCH_text_export_show_all, &QCheckBox::clicked, this,
        [this] { changeTextExportWidthState(SWTCH_text_export_show_all); });
    connect(SWTCH_rtf_export_show_all, &QCheckBox::clicked, this,
        [this] { changeRtfExportWidthState(SWTCH_rtf_export_show_all); });
    resize(460, 300);
}

// Shared builder for the statistics and the two export tables. The lists of identifiers and titles
// run in parallel, and a missing title leaves an empty header.
QWidget* InformationPalette::buildTablePane(Pane pane, QTableWidget*& table, QCheckBox*& showAll,
    const QString& showAllName, const QStringList& columns, const QStringList& titles)
{
    auto* view = new QWidget(this);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 0, 8, 8);
    table = new QTableWidget(0, int(columns.size()), view);
    // Indexed by pane tag, so the panes not built here keep an empty place to hold the later names
    // in position.
    const char* tableNames[] = {"", "", "", "TBLV_item_fields_statistics", "", "TBLV_text_export", "TBLV_rtf_export"};
    table->setObjectName(QString::fromLatin1(tableNames[pane]));
    for (int c = 0; c < columns.size(); ++c) {
        auto* header = new QTableWidgetItem(titles.value(c));
        // The identifier travels with the header cell. reloadTable and tableItemChanged read it
        // back from there, so they do not depend on column positions or translated titles.
        header->setData(Qt::UserRole, columns.at(c));
        table->setHorizontalHeaderItem(c, header);
    }
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // The field's title takes the room the counts and widths leave.
    for (int c = 0; c < columns.size(); ++c)
        table->horizontalHeader()->setSectionResizeMode(
            c, columns.at(c) == QLatin1String("field") ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The statistics are never selected; an export row can be.
    table->setSelectionMode(pane == FieldsStatistics ? QAbstractItemView::NoSelection
                                                     : QAbstractItemView::SingleSelection);
    // These triggers apply to a whole export table; the flags reloadTable gives each cell then
    // limit text editing to the width column.
    table->setEditTriggers(pane == FieldsStatistics ? QAbstractItemView::NoEditTriggers
                                                    : QAbstractItemView::DoubleClicked
                                                        | QAbstractItemView::SelectedClicked
                                                        | QAbstractItemView::EditKeyPressed);
    QTableWidget* shown = table;
    // itemChanged is also emitted when code fills a cell, so tableItemChanged has to check
    // _reloadingTable before it stores anything.
    connect(table, &QTableWidget::itemChanged, this, [this, shown](QTableWidgetItem* item) {
        tableItemChanged(shown, item);
    });
    layout->addWidget(table);
    showAll = new QCheckBox(guiString("Show all columns"), view);
    showAll->setObjectName(showAllName);
    layout->addWidget(showAll);
    return view;
}

QWidget* InformationPalette::buildItemStyleSheetPane()
{
    auto* view = new QWidget(this);
    auto* layout = new QVBoxLayout(view);
    // The browser sits inset by 8 points, above the show-all box.
    layout->setContentsMargins(8, 0, 8, 8);
    // Adding the panel view to the layout makes it a child of this pane, which is why the
    // destructor releases the browser before it deletes the panes. The stretch of 1 gives it the
    // spare height.
    layout->addWidget(_stylesheetBrowser->panelView(), 1);
    SWTCH_item_style_sheet_show_all = new QCheckBox(guiString("Show all columns"), view);
    SWTCH_item_style_sheet_show_all->setObjectName(QStringLiteral("SWTCH_item_style_sheet_show_all"));
    layout->addWidget(SWTCH_item_style_sheet_show_all);
    return view;
}

// Makes a well and its colour menu button as a pair. The well is returned and the button comes
// back through the reference. The wrapper passes the well to the action as sender, so one handler
// can serve several wells.
ColorWell* InformationPalette::addColorWell(QWidget* parent, const QString& wellName, const QString& buttonName,
    QToolButton*& button, std::function<void(QObject*)> action)
{
    auto* well = new ColorWell(wellName, parent);
    well->setAction([well, action] { action(well); });
    button = makeColorMenuButton(parent, buttonName, well);
    return well;
}

// ---------------------------------------------------------------------------------------------
// Pane switching

int InformationPalette::selectedPane() const
{
    // checkedId is -1 when no button is checked, which becomes pane 0. With seven panes, an id
    // above 6 becomes 6.
    return std::clamp(MTRX_selector->checkedId(), 0, int(PaneCount) - 1);
}

// Tells whether the pane is attached to the window, not whether the window is on screen. Callers
// that need the latter test isVisible() as well.
bool InformationPalette::isPaneShowing(int pane) const
{
    return pane >= 0 && pane < PaneCount && _panes[size_t(pane)]->parent() != nullptr;
}

// Brings the window in line with the checked selector button: remembers the pane, swaps it in,
// fits the window to it and refills it.
void InformationPalette::tileWindowContents()
{
    // A tag outside the panes shows the nearest one.
    const int index = selectedPane();
    defaults().setInteger(index, KeySelectedPane);
    QWidget* pane = _panes[size_t(index)];
    {
        FlushDisabled flush(this);
        for (QWidget* other : _panes)
            if (other != pane && other->parent()) {
                // The pane leaves the layout and then loses its parent, which also hides it. It is
                // kept for later, not deleted.
                _contentLayout->removeWidget(other);
                other->setParent(nullptr);
            }
    }
    if (!pane->parent()) {
        pane->setParent(this);
        _contentLayout->addWidget(pane, 1);
        // A widget is hidden when its parent changes, so an attached pane has to be shown
        // explicitly.
        pane->show();
    }
    // The window takes the pane's height below the selector, keeping its top edge; only the
    // table panes let the height change.
    const int matrixHeight = _contentLayout->itemAt(0)->widget()->sizeHint().height();
    // Top margin, selector, spacing and pane added up. With a margin of 4, a selector of 24 and a
    // pane of 200, the height is 4 + 24 + 5 + 200 = 233.
    const int height = _contentLayout->contentsMargins().top() + matrixHeight + 5 + pane->sizeHint().height();
    if (pane->sizePolicy().verticalPolicy() == QSizePolicy::Expanding) {
        // The limits left by a fixed pane are lifted before the resize; otherwise the old maximum
        // height would still hold the window down.
        setMinimumSize(256, 256);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(width(), std::max(height, 256));
    } else {
        // Equal minimum and maximum heights fix the height. The current width serves as the
        // minimum while the limits change, so a window 460 wide stays that wide, and then the
        // minimum drops back to 256 so the user can narrow it.
        setMinimumSize(std::max(width(), 256), height);
        setMaximumSize(QWIDGETSIZE_MAX, height);
        setMinimumWidth(256);
        resize(width(), height);
    }
    // Refreshed directly and not through a timer, so the pane just attached does not stay on its
    // old content for the length of the delay.
    DocumentWindow* document = currentDocument();
    doUpdateEditor(document);
    doUpdateEditorForEditor(document);
}

// ---------------------------------------------------------------------------------------------
// Deferred refresh

void InformationPalette::schedule(Refresh& refresh, const Notification& notification, bool requireAlive)
{
    // Stopped before the checks, so a new notification cancels the pending refresh even when it
    // starts none itself, as with a hidden palette.
    refresh.timer.stop();
    if (!isVisible())
        return;
    DocumentWindow* document = documentForObject(notification.object);
    // A notification without a document, or from one that is closing, refreshes nothing.
    if (requireAlive && (!document || !document->isDocumentAlive()))
        return;
    // Without requireAlive the document may be null here. The two lighter refreshes then return
    // without touching the pane.
    startRefresh(refresh, document);
}

void InformationPalette::startRefresh(Refresh& refresh, DocumentWindow* document)
{
    refresh.document = document;
    // The delay is in seconds and is rounded to whole milliseconds: 0.25 gives 250 and 0.0006
    // gives 1. A negative delay counts as 0 and fires once control is back in the event loop.
    refresh.timer.start(int(std::max(0.0, _refreshDelay) * 1000.0 + 0.5));
}

// This refresh insists on a living document because doUpdateEditor resets the whole panel when it
// gets none. A notification from an unrelated object would otherwise blank the palette.
void InformationPalette::updateEditor(const Notification& notification)
{
    schedule(*_editorRefresh, notification, true);
}

void InformationPalette::updateEditorForEditor(const Notification& notification)
{
    schedule(*_editorForEditorRefresh, notification, false);
}

void InformationPalette::updateEditorForSelectedItem(const Notification& notification)
{
    schedule(*_selectedItemRefresh, notification, false);
}

bool InformationPalette::isRefreshPending() const
{
    return _editorRefresh->timer.isActive() || _editorForEditorRefresh->timer.isActive()
        || _selectedItemRefresh->timer.isActive();
}

// A null document, such as one destroyed while a timer ran, and a hidden window both count as not
// shown.
bool InformationPalette::isDocumentShown(DocumentWindow* document) const
{
    return document && document->isVisible();
}

// The full refresh: fills the showing pane and the title, or resets the panel if the document is
// not shown, and then runs the two lighter refreshes. Those return at once in the reset case.
void InformationPalette::doUpdateEditor(DocumentWindow* document)
{
    if (!isVisible())
        return;
    {
        FlushDisabled flush(this);
        if (!isDocumentShown(document)) {
            resetPanel();
        } else {
            // At most one pane is attached, so a single branch runs. For the statistics and style
            // sheet panes it only enables the box; their contents come from the calls at the end.
            if (isPaneShowing(Properties))
                updatePropertiesPane(document);
            else if (isPaneShowing(Column))
                updateColumnPane(document);
            else if (isPaneShowing(FieldsStatistics))
                SWTCH_item_fields_statistics_show_all->setEnabled(true);
            else if (isPaneShowing(ItemStyleSheet))
                SWTCH_item_style_sheet_show_all->setEnabled(true);
            else if (isPaneShowing(TextExport) || isPaneShowing(RtfExport))
                updateExportPane(document, true);
            QString title = MTRX_selector->checkedButton() ? MTRX_selector->checkedButton()->text() : QString();
            if (title.isEmpty())
                title = guiString("Info");
            // Joins the selected button's title and the document's name: Columns and Notes give
            // "Columns (Notes)".
            setWindowTitle(QStringLiteral("%1 (%2)").arg(title, document->displayName()));
        }
    }
    // The selected-item refresh follows last because it rebuilds _serializedFieldNames for the
    // statistics table, which the call before it still uses as it stands.
    doUpdateEditorForEditor(document);
    doUpdateEditorForSelectedItem(document);
}

// Refreshes what a change in the outline or its text can alter. The statistics table is reloaded
// with the field names already known. Unlike doUpdateEditor, it leaves the panel as it is when the
// document is not shown.
void InformationPalette::doUpdateEditorForEditor(DocumentWindow* document)
{
    if (!isVisible() || !isDocumentShown(document))
        return;
    FlushDisabled flush(this);
    if (isPaneShowing(Properties))
        updateTotals(document);
    else if (isPaneShowing(ItemInfo))
        updateItemInfo(document, true);
    else if (isPaneShowing(FieldsStatistics))
        reloadTable(TBLV_item_fields_statistics);
    else if (isPaneShowing(TextExport) || isPaneShowing(RtfExport))
        updateExportPane(document, false);
}

void InformationPalette::doUpdateEditorForSelectedItem(DocumentWindow* document)
{
    if (!isVisible() || !isDocumentShown(document))
        return;
    FlushDisabled flush(this);
    // May be null. The item, statistics and export panes are then left alone here, while the
    // totals and the style sheet pane are updated all the same.
    ControllerItem* item = document->documentController().itemAtCursor();
    // An edit ended by the cursor leaving the item changes the counts with no outline change.
    if (isPaneShowing(Properties)) {
        updateTotals(document);
    } else if (isPaneShowing(ItemInfo)) {
        if (item)
            updateItemInfo(document, false);
    } else if (isPaneShowing(FieldsStatistics)) {
        if (item) {
            // The names determine both the number and the order of the table's rows, so they have
            // to be renewed before the reload.
            _serializedFieldNames
                = serializedFieldNamesForDocument(document, SWTCH_item_fields_statistics_show_all->isChecked());
            reloadTable(TBLV_item_fields_statistics);
        }
    } else if (isPaneShowing(ItemStyleSheet)) {
        updateItemStyleSheet(document);
    } else if ((isPaneShowing(TextExport) || isPaneShowing(RtfExport)) && item) {
        updateExportPane(document, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Empty state, window events and termination

void InformationPalette::resetPanel()
{
    // A hidden palette is not reset. The _resetting flag makes a reset requested from within this
    // one return at once.
    if (!isVisible() || _resetting)
        return;
    _resetting = true;
    // A timer left running would fill the emptied panes again.
    for (Refresh* refresh : {_editorRefresh.get(), _editorForEditorRefresh.get(), _selectedItemRefresh.get()})
        refresh->timer.stop();
    dequeueAllNotificationsFrom(Value::pointer(this));
    setWindowTitle(guiString("Info"));
    // The resets cover detached panes too, so switching panes afterwards does not bring up values
    // of a document that is gone.
    resetPropertiesPane();
    resetColumnPane();
    resetItemPanes();
    resetExportPanes();
    _resetting = false;
}

// Cuts the palette off from further updates but leaves the window and its contents alone. The
// destructor may remove the observers once more.
void InformationPalette::doTermination()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    for (Refresh* refresh : {_editorRefresh.get(), _editorForEditorRefresh.get(), _selectedItemRefresh.get()})
        refresh->timer.stop();
    dequeueAllNotificationsFrom(Value::pointer(this));
}

// The statistics table is left out because it has no edit triggers.
void InformationPalette::endEditsInExportTables()
{
    endEditingFor(TBLV_text_export);
    endEditingFor(TBLV_rtf_export);
}

// ActivationChange comes both when the window gains and when it loses activation, so
// isActiveWindow() picks out the loss.
void InformationPalette::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A width being typed is committed before the palette loses the keys.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        endEditsInExportTables();
}

void InformationPalette::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restored by the desktop, the palette was kept up to date while it stayed visible.
    if (event->spontaneous())
        return;
    // Starting the full refresh is enough, since doUpdateEditor runs the other two. The timer is
    // started directly because there is no notification for schedule to examine.
    if (DocumentWindow* document = currentDocument(); document && document->isDocumentAlive())
        startRefresh(*_editorRefresh, document);
}

void InformationPalette::closeEvent(QCloseEvent* event)
{
    // Committed first, while the table and its document can still take the value.
    endEditsInExportTables();
    defaults().setBool(false, KeyPanelShown);
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Tables

void InformationPalette::endEditingFor(QTableWidget* table)
{
    if (!table)
        return;
    const QModelIndex index = table->currentIndex();
    // Null when the current cell has no open editor, in which case there is nothing to commit.
    QWidget* editor = index.isValid() ? table->indexWidget(index) : nullptr;
    if (!editor)
        return;
    QAbstractItemDelegate* delegate = table->itemDelegateForIndex(index);
    // Committing has to come before closing. It writes the text into the cell, which emits
    // itemChanged and so reaches tableItemChanged; closing first would discard what was typed.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Rebuilds all cells from the data methods: numberOfRowsInTableView gives the rows,
// tableViewObjectValue each value and tableViewShouldSelectRow whether a row can be selected.
void InformationPalette::reloadTable(QTableWidget* table)
{
    // A refresh (another window became main, say) must not throw away a value still being typed.
    endEditingFor(table);
    // Raised only after endEditingFor, because the value committed there must still pass through
    // tableItemChanged. From here on, itemChanged comes from filling cells and is ignored.
    _reloadingTable = true;
    const int rows = numberOfRowsInTableView(table);
    table->clearContents();
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString column = table->horizontalHeaderItem(c)->data(Qt::UserRole).toString();
            const Value value = tableViewObjectValue(table, column, row);
            auto* cell = new QTableWidgetItem;
            Qt::ItemFlags flags = Qt::ItemIsEnabled;
            if (tableViewShouldSelectRow(table, row))
                flags |= Qt::ItemIsSelectable;
            if (column == QLatin1String("available") && table != TBLV_item_fields_statistics) {
                flags |= Qt::ItemIsUserCheckable;
                cell->setCheckState(value.toBool() ? Qt::Checked : Qt::Unchecked);
            } else if (!value.isNil() && !value.isNull()) {
                // Strings are shown as they are and other values as whole numbers. A nil or null
                // value leaves the cell empty instead of showing 0.
                cell->setText(value.isString() ? value.toString() : QString::number(value.toInt64()));
            }
            // Only the widths in the export tables can be typed over. The availability column
            // changes through its check box and the field names stay fixed.
            if (column == QLatin1String("width") && table != TBLV_item_fields_statistics)
                flags |= Qt::ItemIsEditable;
            if (column != QLatin1String("field") && column != QLatin1String("available"))
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setFlags(flags);
            // The table takes ownership of the cell and deletes it at the next clearContents.
            table->setItem(row, c, cell);
        }
    }
    _reloadingTable = false;
}

// Stores a user's edit and then shows what was actually kept. Changes made while _reloadingTable
// is set come from code and are skipped.
void InformationPalette::tableItemChanged(QTableWidget* table, QTableWidgetItem* item)
{
    if (_reloadingTable || !item)
        return;
    const QString column = table->horizontalHeaderItem(item->column())->data(Qt::UserRole).toString();
    // A tick is passed on as a boolean and a width as the raw text; turning that text into a
    // number is left to tableViewSetObjectValue.
    Value value;
    if (column == QLatin1String("available"))
        value = Value(item->checkState() == Qt::Checked);
    else
        value = Value(item->text());
    tableViewSetObjectValue(table, value, column, item->row());
    // The cell shows what was stored (a width of 0 shows as none, 12.7 as 12).
    _reloadingTable = true;
    // Read back after the store. The setText below emits itemChanged again, and without the flag
    // the shown value would be stored a second time.
    const Value shown = tableViewObjectValue(table, column, item->row());
    if (column == QLatin1String("width"))
        item->setText(shown.isNil() || shown.isNull() ? QString() : QString::number(shown.toInt64()));
    _reloadingTable = false;
}

// The three tables share _serializedFieldNames. The statistics describe the item at the cursor, so
// without a document or an item that table has no rows, whereas the export tables do not depend on
// an item.
int InformationPalette::numberOfRowsInTableView(QTableWidget* table) const
{
    if (table == TBLV_item_fields_statistics) {
        DocumentWindow* document = currentDocument();
        return document && document->documentController().itemAtCursor() ? int(_serializedFieldNames.size()) : 0;
    }
    return int(_serializedFieldNames.size());
}

// Export rows are selectable within the known names: with 5 names, rows 0 to 4 qualify and row 5
// does not.
bool InformationPalette::tableViewShouldSelectRow(QTableWidget* table, int row) const
{
    if (table == TBLV_item_fields_statistics)
        return false;
    return row >= 0 && row < _serializedFieldNames.size();
}

// Counts one more change on the document. Edits written straight into the attributes, such as the
// text properties and the row colours, call it as well as those made with an undo title.
void InformationPalette::markChanged(DocumentWindow* document)
{
    if (document)
        document->outlinerDocument().updateChangeCount(DocumentChange::Done);
}

// Carries the palette as its object. resetPanel and doTermination dequeue by that same pointer, so
// a redraw request still waiting can be dropped.
void InformationPalette::postDocumentRedraw()
{
    postNotificationNameOnMainThread(ZiVDocumentRedrawNotification, Value::pointer(this));
}

} // namespace ziv
