#include "document_window/DocumentWindow.h"
#include "document_window/SelectionInfoWindow.h"
#include "document_window/WindowStrings.h"

#include "document_window/WindowPasswordPrompt.h"
#include "document_window/ExportPanel.h"
#include "document_window/PanelFolders.h"
#include "document_window/RulerView.h"
#include "document_window/SharedProgressPanel.h"
#include "Plugins_non_bundled/DocumentPluginManagers.h"
#include "document_window/ConnectionPane.h"
#include "document_window/WindowFind.h"
#include "document_window/WindowPrinting.h"
#include "document_window/WindowStylingServices.h"
#include "document_window/WindowToolbar.h"
#include "document_window/WindowValidation.h"
#include "filters/FilterPane.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document/PackageFormat.h"
#include "document_window/QUR_eventPathTextView.h"
#include "document_window/WindowItemCell.h"
#include "model/Columns.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/StringTables.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/WindowHelpers.h"
#include "views/editor/ImageResizeView.h"
#include "views/editor/QUR_noteScrollView.h"
#include "views/editor/YX_noteView.h"
#include "views/editor/YX_textView.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/QUR_columnView.h"
#include "views/outlineview/YX_baseView.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include <exception>
#include <unordered_map>

namespace ziv {

namespace {

const QString kWindowFrame = QStringLiteral("window.frame");
const QString kDocumentPaneFrame = QStringLiteral("window.frame_document_pane");
const QString kCommentPaneFrame = QStringLiteral("window.frame_comment_pane");
const QString kOpenPane = QStringLiteral("comment.open_pane");
const QString kVerticalPane = QStringLiteral("comment.vertical_pane");
const QString kOpacity = QStringLiteral("window.opacity");
const double kMinimumEditorLength = 150.0;

// The cell host of each open document, for the cells its items make.
std::unordered_map<const OutlineViewItemOwner*, OutlineCellHost*>& hostsByDocument()
{
    static std::unordered_map<const OutlineViewItemOwner*, OutlineCellHost*> hosts;
    return hosts;
}

void installCells()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    installWindowItemCells([](OutlineViewItemOwner* owner) -> OutlineCellHost* {
        const auto found = hostsByDocument().find(owner);
        return found == hostsByDocument().end() ? nullptr : found->second;
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Questions
// ---------------------------------------------------------------------------------------------

namespace {
int askWindowModal(QWidget* window, QMessageBox::Icon icon, const QString& text, const QString& informative,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, QString(), text, buttons, window);
    box.setInformativeText(informative);
    box.setDefaultButton(defaultButton);
    box.setWindowModality(Qt::WindowModal);
    return box.exec();
}
} // namespace

DocumentQuestions::CloseAnswer WindowQuestions::askToSaveChanges(const QString& displayName)
{
    const int answer = askWindowModal(_window, QMessageBox::Warning,
        QObject::tr("Do you want to save the changes you made in the document \u201c%1\u201d?").arg(displayName),
        QObject::tr("Your changes will be lost if you don't save them."),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return CloseAnswer::Save;
    if (answer == QMessageBox::Discard)
        return CloseAnswer::DontSave;
    return CloseAnswer::Cancel;
}

QString WindowQuestions::askSavePath(const QString& displayName, const QString& proposedPath)
{
    QFileDialog dialog(_window, QObject::tr("Save \u201c%1\u201d").arg(displayName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setWindowModality(Qt::WindowModal);
    auto* window = dynamic_cast<DocumentWindow*>(_window);
    const QString fileName = window ? window->outlinerDocument().fileName() : QString();
    dialog.setDirectory(panelStartFolder(fileName));
    dialog.setNameFilter(QObject::tr("ZiV documents (*.%1)").arg(kZivDocumentExtension));
    dialog.setDefaultSuffix(kZivDocumentExtension);
    // The root text's name when the preferences ask for it, else the document's own name.
    QString name = proposedPath.isEmpty() ? displayName : QFileInfo(proposedPath).fileName();
    if (!name.isEmpty() && QFileInfo(name).suffix() != kZivDocumentExtension)
        name += u'.' + kZivDocumentExtension;
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool WindowQuestions::askToOverwriteChangedFile(const QString& displayName)
{
    return askWindowModal(_window, QMessageBox::Warning,
               QObject::tr("The file for the document \u201c%1\u201d has been changed by another application "
                           "since you opened or saved it.")
                   .arg(displayName),
               QObject::tr("Do you want to save it anyway?"), QMessageBox::Save | QMessageBox::Cancel,
               QMessageBox::Cancel)
        == QMessageBox::Save;
}

bool WindowQuestions::askToSaveReadOnlyFileElsewhere(const QString& displayName)
{
    return askWindowModal(_window, QMessageBox::Warning,
               QObject::tr("The document \u201c%1\u201d could not be saved because it is locked.").arg(displayName),
               QObject::tr("Do you want to save it under another name?"), QMessageBox::Save | QMessageBox::Cancel,
               QMessageBox::Save)
        == QMessageBox::Save;
}

bool WindowQuestions::askToRevert(const QString& displayName)
{
    return askWindowModal(_window, QMessageBox::Question,
               QObject::tr("Do you want to revert to the most recently saved version of the document \u201c%1\u201d?")
                   .arg(displayName),
               QObject::tr("Your current changes will be lost."), QMessageBox::Ok | QMessageBox::Cancel,
               QMessageBox::Cancel)
        == QMessageBox::Ok;
}

DocumentQuestions::LostPartsAnswer WindowQuestions::askAboutLostParts(
    const QString& displayName, const QString& what, const QString& lost)
{
    QMessageBox box(QMessageBox::Warning, QString(),
        QObject::tr("The document \u201c%1\u201d could not be read whole.").arg(displayName),
        QMessageBox::NoButton, _window);
    box.setInformativeText(
        QObject::tr("%1\n\n%2\n\n"
                    "Saving the document in place replaces the damaged file for good. To keep it, save "
                    "the document under another name.")
            .arg(what, lost));
    QPushButton* keep = box.addButton(QObject::tr("Continue"), QMessageBox::AcceptRole);
    QPushButton* elsewhere = box.addButton(QObject::tr("Save As\u2026"), QMessageBox::ActionRole);
    QPushButton* later = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(elsewhere);
    box.setEscapeButton(later);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    if (box.clickedButton() == keep)
        return LostPartsAnswer::Acknowledge;
    if (box.clickedButton() == elsewhere)
        return LostPartsAnswer::SaveElsewhere;
    return LostPartsAnswer::Cancel;
}

void WindowQuestions::reportProblem(const QString& message)
{
    askWindowModal(_window, QMessageBox::Critical, message, QString(), QMessageBox::Ok, QMessageBox::Ok);
}

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

DocumentWindow::DocumentWindow(QWidget* parent)
    : QMainWindow(parent)
{
    installCells();
    setAttribute(Qt::WA_DeleteOnClose, false);
    _outlinerDocument = std::make_unique<OutlinerDocument>(
        this, this, [](Document& d) { return std::make_unique<OutlineViewColumns>(&d); }, this);
    hostsByDocument()[_outlinerDocument.get()] = &_host;
    openDocumentWindows().push_back(this);
    _outlinerDocument->setQuestions(&_questions);
    _passwordPrompt = std::make_unique<WindowPasswordPrompt>(this);
    _outlinerDocument->setPasswordPrompt(_passwordPrompt.get());
    _controller = std::make_unique<ControllerDocument>(&_outlinerDocument->document(), this);
    _view_controllers[0] = std::make_unique<ControllerOutlinerView>(_controller.get(), this, &_host);
    _view = _view_controllers[0].get();
    _host.setControllers(_controller.get(), _view);
    if (OutlineViewColumns* columns = _view->columnManager())
        columns->setViewController(_view);
    registerConnectionsForFilters(true);
    buildWindow();
    _commentServices = std::make_unique<WindowCommentServices>(this);
    _commentServices->installSplitBehaviour();
    createTextView();
    buildMenus();
    registerActions();
    _find = std::make_unique<WindowFind>(this);
    buildFileFormatView();
    _find->registerActions([this](const QString& action, std::function<void()> handler) {
        setActionHandler(action, [handler = std::move(handler)](QObject*) { handler(); });
    });
    _printing = std::make_unique<WindowPrinting>(this);
    _printing->registerActions([this](const QString& action, std::function<void()> handler) {
        setActionHandler(action, [handler = std::move(handler)](QObject*) { handler(); });
    });
    _validation = std::make_unique<WindowValidation>(this);
    _toolbar = new WindowToolbar(this);
    _toolbar->registerActions([this](const QString& action, std::function<void(QObject*)> handler) {
        setActionHandler(action, std::move(handler));
    });
    _toolbar->setupToolbar();
    _find->attachToolbarFields(_toolbar->searchField(), _toolbar->replaceField());
    setWindowDelegate(this, this);
    // Invisible until the make-up gives the window its stored opacity.
    setWindowOpacity(0.0);

    _toolbarTimer = new QTimer(this);
    _toolbarTimer->setInterval(400);
    connect(_toolbarTimer, &QTimer::timeout, this, [this] { validateToolbar(); });
    _toolbarTimer->start();
    observePreferences();
    WIN_selection_info = new SelectionInfoWindow(this);
}

DocumentWindow::~DocumentWindow()
{
    // A panel still up gives the format view back before it goes.
    if (_exportSavePanel && _exportSavePanel->accessoryView() == _fileFormatView) {
        _exportSavePanel->setAccessoryView(nullptr);
        _fileFormatView->setParent(this);
    }
    _exportSavePanel.reset();
    NotificationCenter::defaultCenter().removeObserver(this);
    _toolbarTimer->stop();
    _validation.reset();
    delete _toolbar;
    _toolbar = nullptr;
    _filterPane.reset();
    _find.reset();
    _printing.reset();
    _connectionPane.reset();
    _allConnectionsPane.reset();
    _sidePanes.reset();
    registerConnectionsForFilters(false);
    _commentServices.reset();
    // The field editor may sit on a pane or in the comment pane: it leaves before they go.
    parkFieldEditor();
    delete _textView.data();
    // The view's panes live in the window's widgets; the view controller goes first.
    _view = nullptr;
    for (std::unique_ptr<ControllerOutlinerView>& view : _view_controllers)
        view.reset();
    _controller.reset();
    hostsByDocument().erase(_outlinerDocument.get());
    std::erase(openDocumentWindows(), this);
    _outlinerDocument.reset();
    // A pane out of the window has no parent to take it down: every window closed with its side
    // or top pane hidden left the pane and all it held behind.
    for (QWidget* pane : {_sidePane, _topPane})
        if (pane && !pane->parent())
            delete pane;
}

void DocumentWindow::layOutPanes()
{
    // The layout pass measures rows for the panes' widths: the panes get their sizes first.
    centralWidget()->layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    _view->baseSplitView()->refresh();
    measureLabelsAndCheckboxes();
    _view->recalculateOutlineLayoutOnlyForChangedItems(false, true);
    _view->updateSplitViewsSizes();
}

void DocumentWindow::measureLabelsAndCheckboxes()
{
    OutlineItem* top = _outlinerDocument->document().outline().topItem();
    if (auto* cell = OutlineViewItemCell::cellOf(top)) {
        cell->recursiveUpdateCheckboxSizeWithItem(nullptr);
        // The label sizes (a handle in place of a list label takes a tab's width) set the
        // widest label of every parent, by which its children place their text: a document
        // read from its package has none until they are measured, which happens row by row as
        // rows are first laid out (a million labels made at opening held it up for seconds).
        OutlineViewItemCell::invalidateAllLabels();
    }
}

void DocumentWindow::buildWindow()
{
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _windowSplit = new QSplitter(Qt::Horizontal, content);
    _windowSplit->setObjectName(QStringLiteral("SPLTVIEW_window"));
    _sidePane = new QWidget;
    _sidePane->setObjectName(QStringLiteral("VIEW_side_pane"));
    _sidePane->setMinimumWidth(120);
    _editorBaseSplit = new QSplitter(Qt::Vertical);
    _editorBaseSplit->setObjectName(QStringLiteral("SPLTVIEW_editor_base"));
    _topPane = new QWidget;
    _topPane->setObjectName(QStringLiteral("VIEW_top_pane"));
    _topPane->setMinimumHeight(120);
    _editorBase = new QWidget;
    _editorBase->setObjectName(QStringLiteral("VIEW_editor_base"));
    auto* editorColumn = new QVBoxLayout(_editorBase);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(0);
    _barArea = new QWidget;
    auto* bars = new QVBoxLayout(_barArea);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    _ruler = new RulerView;
    _ruler->setObjectName(QStringLiteral("SCRLV_ruler"));
    _documentSplit = new QSplitter(Qt::Vertical);
    _documentSplit->setObjectName(QStringLiteral("SPLTVIEW_document"));
    _documentSplit->setChildrenCollapsible(true);
    _notePane = new QUR_noteScrollView;
    _notePane->setObjectName(QStringLiteral("SCRLVIEW_note"));
    _notePane->setWidgetResizable(true);
    _noteView = new YX_noteView;
    _noteView->setObjectName(QStringLiteral("TEXT_note"));
    _noteView->setReadOnly(true);
    _notePane->setWidget(_noteView);
    editorColumn->addWidget(_barArea);
    editorColumn->addWidget(_ruler);
    _documentRow = new QWidget;
    _documentRow->setObjectName(QStringLiteral("VIEW_document_row"));
    auto* documentRow = new QHBoxLayout(_documentRow);
    documentRow->setContentsMargins(0, 0, 0, 0);
    documentRow->setSpacing(0);
    documentRow->addWidget(_documentSplit, 1);
    editorColumn->addWidget(_documentRow, 1);
    _documentSplit->addWidget(_view->baseSplitView());
    _documentSplit->addWidget(_notePane);
    _documentSplit->setCollapsible(0, false);
    _editorBaseSplit->addWidget(_editorBase);
    _windowSplit->addWidget(_editorBaseSplit);
    _windowSplit->setCollapsible(0, false);

    _messageBand = new QWidget;
    _messageBand->setObjectName(QStringLiteral("VIEW_message"));
    auto* band = new QHBoxLayout(_messageBand);
    band->setContentsMargins(6, 2, 16, 2);
    _messageText = new QLabel;
    _messageRate = new QProgressBar;
    _messageRate->setRange(0, 1000);
    _messageRate->setTextVisible(false);
    _messageRate->setMaximumWidth(160);
    band->addWidget(_messageText, 1);
    band->addWidget(_messageRate);
    _messageText->hide();
    _messageRate->hide();

    _statusBarView = new QWidget;
    _statusBarView->setObjectName(QStringLiteral("status_bar"));
    _statusBarView->setFixedHeight(22);

    column->addWidget(_windowSplit, 1);
    column->addWidget(_messageBand);
    column->addWidget(_statusBarView);
    setCentralWidget(content);
    _windowSplit->hide();

    // Outside the visible area for the life of the window.
    _eventPath = new QUR_eventPathTextView(content);
    _eventPath->setDocument(this);
    _eventPath->setGeometry(0, -10000, 10, 10);
    createFontConfigurer();
    resize(720, 540);
}

const Ref<Dictionary>& DocumentWindow::attributes() const
{
    return _outlinerDocument->document().attributes();
}

bool DocumentWindow::boolAttribute(const QString& key) const
{
    return attributes()->objectForKey(key).toBool();
}

bool DocumentWindow::isDocumentAlive()
{
    return _outlinerDocument->isDocumentAlive();
}

QTextEdit* DocumentWindow::noteView() const
{
    return _noteView;
}

YX_textView* DocumentWindow::fieldEditor() const
{
    return _textView.data();
}

// One field editor per window, parked outside every pane until the controller puts it on a field.
void DocumentWindow::createTextView()
{
    if (_textView) {
        parkFieldEditor();
        delete _textView.data();
    }
    _textView = new YX_textView;
    _textView->setObjectName(QStringLiteral("TV_text"));
    _textView->setGeometry(-10000, 0, 512, 19);
    _textView->setDocument(_controller.get(), &_fieldEditorHost);
    // Return, Tab and Shift-Tab in a field go to the structure commands the window carries.
    _textView->setNextResponder(this);
    _noteView->setDocument(_controller.get(), _textView);
    // The ruler shows and edits the paragraph settings of the field being edited; between edits
    // the editor is hidden and the ruler shows its ticks alone.
    if (_ruler) {
        YX_textView* editor = _textView.data();
        _ruler->setClient(editor, [editor] { return editor->zoom(); });
    }
}

// Stores what was typed and takes the editor off its pane, so that destroying a pane or the
// comment pane never destroys the editor with it.
void DocumentWindow::parkFieldEditor()
{
    if (!_textView)
        return;
    if (_textView->editingItem())
        _textView->setEditingItem(nullptr);
    if (_textView->parentWidget()) {
        _textView->hide();
        _textView->setParent(nullptr);
    }
}

QWidget* DocumentWindow::baseSplitView() const
{
    return _view->baseSplitView();
}

void DocumentWindow::setBarFactory(WindowBarFactory* factory)
{
    _barFactory = factory;
    if (!factory || _statusBarView->layout())
        return;
    if (QWidget* status = factory->makeStatusBar(_statusBarView)) {
        auto* layout = new QHBoxLayout(_statusBarView);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(status);
    }
}

QWidget* DocumentWindow::barView(WindowBar bar) const
{
    return _bars[int(bar)].data();
}

Value DocumentWindow::preference(const QString& key) const
{
    const Ref<Dictionary> snapshot = _preferences ? _preferences : _outlinerDocument->copiedDefaults();
    return snapshot ? snapshot->objectForKey(key) : Value();
}

// ---------------------------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------------------------

bool DocumentWindow::openDocument(const QString& path, const QString& type)
{
    DocumentError error;
    const QUrl url = QUrl::fromLocalFile(path);
    const QString fileType = !type.isEmpty() ? type
        : QFileInfo(path).suffix() == kQurDocumentExtension ? kQurDocumentType
                                                           : kZivDocumentType;
    // The statistics wait for the first rows too: whatever reads them first counts them.
    _outlinerDocument->setLeavesStatisticsForLaterWhenOpening(true);
    if (!_outlinerDocument->readFromURL(url, fileType, &error)) {
        QString reason;
        switch (error.cause) {
        case DocumentError::Cause::PasswordCancelled:
            // The user's own answer: nothing to tell.
            return false;
        case DocumentError::Cause::WrongPassword:
            reason = tr("The password is wrong.");
            break;
        case DocumentError::Cause::Damaged:
        case DocumentError::Cause::Unspecified:
        case DocumentError::Cause::LostPartsNotAcknowledged:
            reason = tr("It is damaged, or it is not a ZiV document.");
            if (!error.reason.isEmpty())
                reason += u'\n' + error.reason;
            break;
        }
        _outlinerDocument->questions().reportProblem(
            tr("The document \u201c%1\u201d could not be opened.").arg(QFileInfo(path).fileName())
            + QStringLiteral("\n\n") + reason);
        return false;
    }
    synchronizeWindowTitleWithDocumentName();
    return true;
}

void DocumentWindow::newDocument()
{
    _outlinerDocument->doInitialization();
    ensureTopItem();
    _outlinerDocument->undoManager().removeAllActions();
    _outlinerDocument->updateChangeCount(DocumentChange::Cleared);
}

// A document without a file gets a root item only when its outline has none: an import into a
// new document already holds its items and keeps them.
void DocumentWindow::ensureTopItem()
{
    Outline& outline = _outlinerDocument->document().outline();
    if (outline.topItem())
        return;
    Ref<OutlineViewItem> root = _outlinerDocument->createNewRootItem();
    outline.addItem(root.get(), false, true);
    outline.setTopItem(root.get());
    outline.reconstructSerializedItemsIDs();
}

void DocumentWindow::registerSpecialColumnDictionaries()
{
    _controller->registerSpecialColumnDictionaries();
}

void DocumentWindow::registerTitlesForSpecialColumns()
{
    _controller->registerTitlesForSpecialColumns();
}

// ---------------------------------------------------------------------------------------------
// Make-up
// ---------------------------------------------------------------------------------------------

void DocumentWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!_isMakingUpWindow && (!_windowFrameInitFlag || windowOpacity() == 0.0))
        makeUpWindow();
}

void DocumentWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        windowDidBecomeMain();
        if (_find)
            _find->windowDidBecomeKey();
    }
}

void DocumentWindow::windowDidBecomeMain()
{
    postNotificationNameOnMainThread(ZiVWindowChangeNotification, notificationObject());
    if (!_isMakingUpWindow && (!_windowFrameInitFlag || windowOpacity() == 0.0))
        makeUpWindow();
    updateEditedMark();
    if (!_outlinerDocument->isDocumentAlive())
        return;
    validatePanelButtons();
    enableKeyboardNavigationIfNeeded();
}

void DocumentWindow::enableKeyboardNavigationIfNeeded()
{
    if (!_fontConfigurer || !_outlinerDocument->isDocumentAlive())
        return;
    QWidget* focus = focusWidget();
    if (focus) {
        // The panes keep the keyboard they have, and so do the views that edit text.
        for (QWidget* pane : {_topPane, _sidePane})
            if (pane && pane->isAncestorOf(focus))
                return;
        // While a field is edited its editor keeps the keyboard, whatever holds it this moment.
        if (YX_textView* editor = fieldEditor(); editor && editor->editingItem())
            return;
        if (focus == fieldEditor() || focus == _fontConfigurer || focus == _toolbar->searchField()
            || focus == _toolbar->replaceField())
            return;
        if (auto* line = qobject_cast<QLineEdit*>(focus); line && !line->isReadOnly())
            return;
        if (auto* text = qobject_cast<QTextEdit*>(focus); text && !text->isReadOnly())
            return;
        if (focus == _imageResizeView)
            return;
    }
    // The configurer stays hidden, and a hidden view takes no keyboard: the focused editor pane
    // holds it for the selected items instead and hands the keys that move through the outline
    // on to the event-path view's commands (performItemLevelKey).
    if (_fontConfigurer->isVisible()) {
        _fontConfigurer->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (YX_baseView* pane = _view ? _view->focusedBaseView() : nullptr)
        pane->setFocus(Qt::OtherFocusReason);
}

bool DocumentWindow::performItemLevelKey(QKeyEvent* event)
{
    // A held arrow key ran the cursor over the rows without editing them; released, the field at
    // the cursor is edited again. The desktop's repeats come as releases too, marked as such.
    if (event->type() == QEvent::KeyRelease) {
        if (_fontConfigurer && !event->isAutoRepeat())
            _fontConfigurer->reactivateTextViewIfNeeded();
        return false;
    }
    // Keys with Control or Alt keep their bindings, and a field being edited takes its own keys.
    if (!_eventPath || (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    if (YX_textView* editor = fieldEditor(); editor && editor->editingItem())
        return false;
    const QString action = QUR_eventPathTextView::actionForKey(event->key(), event->modifiers());
    return !action.isEmpty() && _eventPath->performAction(action);
}

void DocumentWindow::firstRowsPainted()
{
    // Queued: the rows reach the screen when this paint ends; a window closed meanwhile drops it.
    if (!_outlinerDocument || !_outlinerDocument->hasWorkLeftFromOpening())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (_outlinerDocument)
                _outlinerDocument->finishWorkLeftFromOpening();
        },
        Qt::QueuedConnection);
}

void DocumentWindow::makeUpWindow()
{
    try {
        doMakeUpWindow();
    } catch (const std::exception& exception) {
        AdvancedLog::sharedAdvancedLog()->logWithString(QStringLiteral("*** makeUpWindow: Caught %1: %2").arg(QStringLiteral("exception"),
            QString::fromLocal8Bit(exception.what())));
        // A failed make-up must not leave an invisible window that can never be made up: show
        // what there is and say what went wrong.
        _isMakingUpWindow = false;
        _windowFrameInitFlag = true;
        _windowSplit->show();
        setWindowOpacity(1.0);
        _outlinerDocument->questions().reportProblem(tr("The window of this document could not be fully set up."));
    }
}

void DocumentWindow::doMakeUpWindow()
{
    if (_isMakingUpWindow) {
        AdvancedLog::sharedAdvancedLog()->logWithString(QStringLiteral("*** calling doMakeUpWindow while doMakeUpWindow is true."));
        return;
    }
    _isMakingUpWindow = true;
    const QString path = _outlinerDocument->fileName();
    const bool existing = !path.isEmpty() && QFileInfo::exists(path);
    _convertedAtOpening = existing && _outlinerDocument->fileType() != kZivDocumentType;
    if (!existing)
        ensureTopItem();
    synchronizeWindowTitleWithDocumentName();
    Outline& outline = _outlinerDocument->document().outline();
    // Reading a package makes the document's column manager anew.
    if (OutlineViewColumns* columns = _view->columnManager())
        columns->setViewController(_view);
    _controller->registerMissingSpecialColumns();

    // The first editor pane.
    if (_view->drawingBaseViews().empty()) {
        _view->splitEditor();
        _view->setFocusedBaseView(_view->drawingBaseViews().front());
    }
    // The panes show the header the document's mode asks for from the start.
    _controller->setColumnHeaderStatus(_controller->isColumnHeaderWanted());
    setSplitNoteOrientation();
    if (attributes()->integerForKey(kDisplayMode) != 0)
        _commentServices->setNotePaneInWindow(false);

    if (existing) {
        restoreFrames();
        const Ref<Array> selected = attributes()->objectForKey(QStringLiteral("editor.selected_objects")).toArray();
        if (selected && selected->count() > 0)
            _controller->setSelectedObjectsWithUndo(selected);
    } else {
        tileWindowContents();
        if (attributes()->integerForKey(kDisplayMode) == 0)
            setCommentPaneOpened(boolAttribute(kOpenPane));
        // A new document starts with one empty item under its root, unless the root is shown.
        if (!boolAttribute(QStringLiteral("document.show_root_item")) && outline.count() == 1) {
            Ref<OutlineViewItem> item = OutlineViewItem::initWithDocument(_outlinerDocument.get());
            outline.topItem()->insertChildItem(item.get());
            outline.addItem(item.get(), true, true);
            item->updateStylesheetArrayCacheWithColumns(&_outlinerDocument->document().columns());
        }
    }
    selectStoredExportFormat();
    _windowSplit->show();
    _windowFrameInitFlag = true;
    // Most rows of a large document lie in collapsed families: they are laid out when shown.
    _view->layOutShownFamiliesOnlyInNextPass();
    layOutPanes();
    scrollPanesToStoredOrigins();

    outline.clearChangedItemsList();
    _outlinerDocument->setDocumentAlive(true);
    makeFilterPane();
    // After the filter tab, which stays the first and the one shown.
    installConnectionPanes();
    installSidePanes();
    if (existing) {
        if (ControllerItem* cursor = _controller->itemAtCursor())
            _controller->changeActiveTextTo(cursor, _controller->cursoredField(), false);
        // A converted document's new path has no file until it is saved.
        if (!_convertedAtOpening)
            registerOpenDocument(path);
        _outlinerDocument->rememberDocumentFileAttributes();
        _outlinerDocument->setDocumentBusy(true);
    } else {
        putCursorOnFirstItemOfNewDocument();
    }
    if (_convertedAtOpening) {
        // An older-format document is saved in the present format beside the old one, never
        // over it.
        _outlinerDocument->setFileType(kZivDocumentType);
        const QFileInfo info(path);
        _outlinerDocument->setFileName(info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.')
            + kZivDocumentExtension);
        synchronizeWindowTitleWithDocumentName();
    }
    // The speaker's-note window comes back as it was saved (its frame is read when it is made).
    if (const Value notes = attributes()->objectForKey(QStringLiteral("speakers_note.is_visible"));
        !notes.isNull() && notes.toBool() != _commentServices->isSpeakersNoteVisible())
        _controller->toggleShowSpeakersNote();
    hideProgressionRate();
    hideProgressionMessage();
    restoreEditedState();
    // The filter pane, the link bar and the status bar start from the window made up.
    postNotificationNameOnMainThread(ZiVWindowOpenNotification, notificationObject());
    postNotificationNameOnMainThread(ZiVWindowChangeNotification, notificationObject());
    const Value opacity = attributes()->objectForKey(kOpacity);
    setWindowOpacity(opacity.isNull() || opacity.toDouble() <= 0.0 ? 1.0 : opacity.toDouble());
    if (_toolbar)
        _toolbar->showWindowOpacity(windowOpacity());
    _isMakingUpWindow = false;
    // The bars, the panels and the toolbar show the state of the window made up.
    validatePanelButtons();
    QTimer::singleShot(500, this, [this] { updateDrawingArea(); });
}

// A new document is ready for typing: its first item is edited, its whole text selected, so
// the first keystroke replaces it in the item's own style.
void DocumentWindow::putCursorOnFirstItemOfNewDocument()
{
    OutlineItem* top = _outlinerDocument->document().outline().topItem();
    if (!top)
        return;
    OutlineItem* first = boolAttribute(QStringLiteral("document.show_root_item")) ? top : top->child();
    if (!first)
        return;
    auto* item = static_cast<ControllerItem*>(first);
    _controller->changeActiveTextTo(item, FieldText, false);
    YX_textView* editor = fieldEditor();
    if (!editor || editor->editingItem() != item)
        return;
    if (const Ref<Dictionary> attributes = item->textAttributesForField(FieldText)) {
        Ref<Dictionary> typing = attributes->mutableCopy();
        _controller->setLineBreakingModeToTextAttributes(typing);
        editor->setTypingAttributes(typing);
    }
    editor->setSelectedRange({0, editor->textStorage() ? editor->textStorage()->length() : 0});
    editor->setFocus();
}

void DocumentWindow::restoreEditedState()
{
    _outlinerDocument->undoManager().removeAllActions();
    // A document converted from an older format has changes of its own that are on no undo
    // stack: it stays edited until it is saved in the present format.
    if (_convertedAtOpening)
        _outlinerDocument->updateChangeCount(DocumentChange::Done);
    else
        _outlinerDocument->updateChangeCount(DocumentChange::Cleared);
    updateEditedMark();
}

std::optional<QRect> DocumentWindow::restorableFrame(const QRectF& stored, const QList<QRect>& screens)
{
    if (stored.isEmpty() || screens.isEmpty())
        return std::nullopt;
    // The title band: a window whose top lies on a screen can be dragged back into view.
    const QRect band = QRectF(stored.x(), stored.y(), stored.width(), 40).toAlignedRect();
    for (const QRect& screen : screens)
        if (screen.intersects(band))
            return stored.toAlignedRect();
    // A frame left on a screen that is gone comes back onto the first one, at its size where
    // that fits.
    const QRect screen = screens.constFirst();
    QRect frame = stored.toAlignedRect();
    frame.setSize(frame.size().boundedTo(screen.size()));
    frame.moveTopLeft(screen.topLeft() + QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2));
    return frame;
}

void DocumentWindow::restoreFrames()
{
    const Value frameValue = attributes()->objectForKey(kWindowFrame);
    QList<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QSize before = size();
    if (!frameValue.isNull())
        if (const std::optional<QRect> frame = restorableFrame(frameValue.toRect(), screens))
            setGeometry(*frame);
    tileWindowContents();
    centralWidget()->layout()->activate();
    if (attributes()->integerForKey(kDisplayMode) == 0)
        setCommentPaneOpened(boolAttribute(kOpenPane));

    // Pane sizes are restored only into a window of the size they were saved with.
    const Value documentPane = attributes()->objectForKey(kDocumentPaneFrame);
    const Value commentPane = attributes()->objectForKey(kCommentPaneFrame);
    (void)before;
    const bool restored = !documentPane.isNull() && !commentPane.isNull() && !frameValue.isNull()
        && frameValue.toRect().size().toSize() == size();
    if (restored && isCommentPaneOpened()) {
        const bool vertical = boolAttribute(kVerticalPane);
        const QRectF editor = documentPane.toRect();
        const QRectF comment = commentPane.toRect();
        if (vertical)
            _documentSplit->setSizes({int(editor.width()), int(comment.width())});
        else
            _documentSplit->setSizes({int(editor.height()), int(comment.height())});
    }

    // The editor panes, each scrolled where it was, the focused one focused.
    const Ref<Dictionary> split = attributes()->objectForKey(QStringLiteral("window.frame_split_editors")).toDictionary();
    if (!split)
        return;
    const int panes = split->integerForKey(QStringLiteral("number of panes"));
    for (int i = 1; i < panes && i < 16; ++i)
        _view->splitEditor();
    const Ref<Array> infos = split->objectForKey(QStringLiteral("pane info")).toArray();
    const std::vector<YX_baseView*>& views = _view->drawingBaseViews();
    if (!infos || infos->count() < qsizetype(views.size()))
        return;
    _pendingPaneInfos = infos;
    QList<int> sizes;
    for (size_t i = 0; i < views.size(); ++i) {
        const Ref<Dictionary> info = infos->objectAtIndex(qsizetype(i)).toDictionary();
        if (!info)
            continue;
        sizes.append(int(info->objectForKey(QStringLiteral("frame rect")).toRect().height()));
        if (info->boolForKey(QStringLiteral("focused view")))
            _view->setFocusedBaseView(views[i]);
    }
    if (restored)
        _view->baseSplitView()->setSizes(sizes);
}

void DocumentWindow::scrollPanesToStoredOrigins()
{
    const Ref<Array> infos = std::exchange(_pendingPaneInfos, nullptr);
    if (!infos)
        return;
    const std::vector<YX_baseView*>& views = _view->drawingBaseViews();
    for (size_t i = 0; i < views.size() && qsizetype(i) < infos->count(); ++i)
        if (const Ref<Dictionary> info = infos->objectAtIndex(qsizetype(i)).toDictionary())
            views[i]->directScrollPoint(info->objectForKey(QStringLiteral("visible rect")).toRect().topLeft());
}

std::vector<EditorPaneState> DocumentWindow::editorPanes()
{
    std::vector<EditorPaneState> panes;
    for (YX_baseView* view : _view->drawingBaseViews()) {
        EditorPaneState pane;
        QWidget* column = _view->paneOf(view) ? static_cast<QWidget*>(_view->paneOf(view)) : view;
        pane.frameRect = QRectF(column->geometry());
        pane.visibleRect = view->visibleRect();
        pane.focused = view == _view->focusedBaseView();
        panes.push_back(pane);
    }
    return panes;
}

QRectF DocumentWindow::sidePaneFrame()
{
    return QRectF(_sidePane->geometry());
}

QRectF DocumentWindow::topPaneFrame()
{
    return QRectF(_topPane->geometry());
}

// ---------------------------------------------------------------------------------------------
// Tiling
// ---------------------------------------------------------------------------------------------

void DocumentWindow::tileWindowContents()
{
    _statusBarView->setVisible(boolAttribute(QStringLiteral("window.show_statusbar")));

    const bool side = boolAttribute(QStringLiteral("window.show_side_pane"));
    if (side && _sidePane->parent() != _windowSplit) {
        _windowSplit->insertWidget(0, _sidePane);
        // A pane never sized keeps to its side instead of taking half the window.
        const Value frame = attributes()->objectForKey(QStringLiteral("window.sidebar_link_frame"));
        const int width = frame.isNull() ? 200 : std::max(120, int(frame.toRect().width()));
        _windowSplit->setStretchFactor(0, 0);
        _windowSplit->setStretchFactor(1, 1);
        _windowSplit->setSizes({width, std::max(1, _windowSplit->width() - width - _windowSplit->handleWidth())});
    } else if (!side && _sidePane->parent() == _windowSplit) {
        _sidePane->hide();
        _sidePane->setParent(nullptr);
    }
    if (side)
        _sidePane->show();

    const bool top = boolAttribute(QStringLiteral("window.show_top_pane"));
    if (top && _topPane->parent() != _editorBaseSplit) {
        _editorBaseSplit->insertWidget(0, _topPane);
        const Value frame = attributes()->objectForKey(QStringLiteral("window.top_pane_frame"));
        const int height = frame.isNull() ? 150 : std::max(120, int(frame.toRect().height()));
        _editorBaseSplit->setStretchFactor(0, 0);
        _editorBaseSplit->setStretchFactor(1, 1);
        _editorBaseSplit->setSizes(
            {height, std::max(1, _editorBaseSplit->height() - height - _editorBaseSplit->handleWidth())});
    } else if (!top && _topPane->parent() == _editorBaseSplit) {
        _topPane->hide();
        _topPane->setParent(nullptr);
    }
    if (top)
        _topPane->show();

    static const char* const barKeys[6] = {"window.show_linkbar", "window.show_organize_bar",
        "window.show_item_bar", "window.show_view_bar", "window.show_connection_bar", "window.show_format_bar"};
    auto* barLayout = static_cast<QVBoxLayout*>(_barArea->layout());
    for (int i = 0; i < 6; ++i) {
        const bool shown = boolAttribute(QString::fromLatin1(barKeys[i]));
        if (shown && !_bars[i] && _barFactory) {
            if (QWidget* bar = _barFactory->makeBar(WindowBar(i), _barArea)) {
                _bars[i] = bar;
                // Keep the order of the bars whatever order they are shown in.
                int at = 0;
                for (int j = 0; j < i; ++j)
                    if (_bars[j])
                        ++at;
                barLayout->insertWidget(at, bar);
            }
        } else if (!shown && _bars[i]) {
            delete _bars[i].data();
        }
    }
    tileMapColumn();
    _ruler->setVisible(boolAttribute(QStringLiteral("editor.show_ruler")));
    updateRulerMeasumentUnits();
    if (_outlinerDocument->isDocumentAlive())
        _view->updateDrawingArea();
}

QRect DocumentWindow::halfScreenFrame(const QRect& available, int tag)
{
    const int half = available.width() / 2;
    return QRect(tag == 1 ? available.x() + half : available.x(), available.y(), half, available.height());
}

void DocumentWindow::toggleAttribute(const QString& key)
{
    // The window's own switches: no undo, no notification.
    attributes()->setObject(Value(!boolAttribute(key)), key);
    if (key == QLatin1String("window.show_side_pane") && !boolAttribute(key))
        attributes()->setObject(Value::rect(QRectF(_sidePane->geometry())), QStringLiteral("window.sidebar_link_frame"));
    if (key == QLatin1String("window.show_top_pane") && !boolAttribute(key))
        attributes()->setObject(Value::rect(QRectF(_topPane->geometry())), QStringLiteral("window.top_pane_frame"));
    tileWindowContents();
    if (key == QLatin1String("window.show_statusbar")) {
        hideProgressionRate();
        hideProgressionMessage();
    }
}

// ---------------------------------------------------------------------------------------------
// Comment pane
// ---------------------------------------------------------------------------------------------

double DocumentWindow::commentPaneLengthForOpening(double remembered, double length, double divider)
{
    double pane = remembered > 0 ? remembered : 150.0;
    if (length - pane - divider < kMinimumEditorLength)
        pane = length - divider - kMinimumEditorLength;
    // A split view smaller than the editor's minimum leaves no room for the pane at all.
    return std::max(0.0, pane);
}

bool DocumentWindow::isCommentPaneOpened()
{
    if (attributes()->integerForKey(kDisplayMode) != 0)
        return false;
    if (_documentSplit->count() < 2 || _notePane->isHidden())
        return false;
    return _documentSplit->sizes().value(1) > 0;
}

void DocumentWindow::setCommentPaneOpened(bool open)
{
    if (_documentSplit->indexOf(_notePane) < 0)
        return;
    // The field editor may sit in the pane: it leaves before the pane changes and comes back
    // after, without undo, since opening and closing the pane is the window's own switch.
    ControllerItem* edited = _textView ? _textView->editingItem() : nullptr;
    if (edited)
        _controller->setEditingWoUndo(false, edited, false);
    const bool vertical = boolAttribute(kVerticalPane);
    const QList<int> sizes = _documentSplit->sizes();
    const int total = vertical ? _documentSplit->width() : _documentSplit->height();
    const double divider = _documentSplit->handleWidth();
    DocumentAttributes& stored = _outlinerDocument->documentAttributes();
    const double remembered
        = vertical ? stored.splitEditorVerticalFrame().width() : stored.splitEditorHorizontalFrame().height();
    if (open) {
        attributes()->setObject(Value(remembered <= 0), QStringLiteral("comment.closed_by_default"));
        const int pane = int(commentPaneLengthForOpening(remembered, total, divider));
        _notePane->show();
        _documentSplit->setSizes({std::max(0, total - int(divider) - pane), pane});
    } else {
        if (sizes.value(1) > 0) {
            // The size at closing is what the next opening in this orientation uses.
            const QRectF frame = QRectF(_notePane->geometry());
            if (vertical)
                stored.setSplitEditorVerticalFrame(frame);
            else
                stored.setSplitEditorHorizontalFrame(frame);
        }
        // A split view not laid out yet has no length: the editor takes whatever it will get.
        _documentSplit->setSizes({std::max(total, 1), 0});
    }
    if (_windowFrameInitFlag) {
        // The editor panes take their new size now, so that the layout and the scroll ranges
        // follow it.
        _documentSplit->refresh();
        _view->recalculateOutlineLayoutOnlyForChangedItems(false, true);
        _view->updateSplitViewsSizes();
    }
    if (edited && !edited->isDeleted())
        _controller->setEditingWoUndo(true, edited, true);
    _view->updateDrawingArea();
}

void DocumentWindow::setSplitNoteOrientation()
{
    const bool open = isCommentPaneOpened();
    _documentSplit->setOrientation(boolAttribute(kVerticalPane) ? Qt::Horizontal : Qt::Vertical);
    if (auto* pane = dynamic_cast<QUR_noteScrollView*>(_notePane))
        pane->setOrientationButtonForVerticalPane(boolAttribute(kVerticalPane));
    if (!_windowFrameInitFlag)
        return;
    setCommentPaneOpened(open);
    _controller->reactivateAndShowPreviousFocusedItem();
    _view->updateDrawingArea();
}

// ---------------------------------------------------------------------------------------------
// Progress: posted to the main thread, never waited for, so a worker holding a lock the main
// thread needs cannot deadlock on it.
// ---------------------------------------------------------------------------------------------

void DocumentWindow::runOnMainThread(std::function<void()> work)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    QPointer<DocumentWindow> self(this);
    QMetaObject::invokeMethod(
        this, [self, work = std::move(work)] {
            if (self)
                work();
        },
        Qt::QueuedConnection);
}

void DocumentWindow::showProgressionRate()
{
    runOnMainThread([this] {
        if (!_outlinerDocument->isDocumentAlive())
            return;
        _messageRate->setValue(0);
        _messageRate->show();
        _messageBand->raise();
    });
}

void DocumentWindow::setProgressionRate(double rate)
{
    runOnMainThread([this, rate] {
        if (_outlinerDocument->isDocumentAlive())
            _messageRate->setValue(int(std::clamp(rate, 0.0, 1.0) * 1000));
    });
}

void DocumentWindow::hideProgressionRate()
{
    runOnMainThread([this] {
        if (!_outlinerDocument->isDocumentAlive())
            return;
        _messageRate->hide();
        _messageRate->setValue(0);
    });
}

void DocumentWindow::showProgressionMessage()
{
    runOnMainThread([this] {
        if (!_outlinerDocument->isDocumentAlive())
            return;
        _messageText->clear();
        _messageText->show();
        _messageBand->raise();
    });
}

void DocumentWindow::setProgressionMessage(const QString& message)
{
    runOnMainThread([this, message] {
        if (_outlinerDocument->isDocumentAlive())
            _messageText->setText(message);
    });
}

void DocumentWindow::hideProgressionMessage()
{
    runOnMainThread([this] {
        if (!_outlinerDocument->isDocumentAlive())
            return;
        _messageText->hide();
        _messageText->clear();
    });
}

namespace {

bool g_windowProgressOpen = false;

// The layout passes and the controller's long loops report to the shared panel without always
// hiding it at their end. The panel keeps the clock of a burst's first report until it is hidden,
// so a later pass over 1,000 rows, however short, showed it at once and, with a message on it,
// left it up for good. What the windows report therefore ends when the program next waits for
// the user: a report made while the main thread works on never blocks the event loop, so a long
// operation keeps its panel.
void endWindowProgressWhenIdle()
{
    if (g_windowProgressOpen || QThread::currentThread() != qApp->thread())
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    g_windowProgressOpen = true;
    QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
        [] {
            g_windowProgressOpen = false;
            if (SharedProgressPanel* panel = SharedProgressPanel::installed()) {
                panel->setMessage(QString());
                panel->hidePanel();
            }
        },
        Qt::SingleShotConnection);
}

} // namespace

void DocumentWindow::setProgressMessage(const QString& message)
{
    if (SharedProgressPanel* panel = SharedProgressPanel::installed()) {
        panel->setMessage(message);
        endWindowProgressWhenIdle();
    }
}

void DocumentWindow::setProgressRate(double rate)
{
    if (SharedProgressPanel* panel = SharedProgressPanel::installed()) {
        panel->setRate(rate);
        endWindowProgressWhenIdle();
    }
}

void DocumentWindow::hideProgress()
{
    if (SharedProgressPanel* panel = SharedProgressPanel::installed())
        panel->hidePanel();
}

// ---------------------------------------------------------------------------------------------
// Queued jobs and window events
// ---------------------------------------------------------------------------------------------

void DocumentWindow::processQueuedJobs()
{
    if (!isActiveWindow())
        return;
    doProcessQueuedJobs();
}

void DocumentWindow::setNeedUpdateTextViewFrame(bool value)
{
    if (value == _needUpdateTextViewFrame)
        return;
    _needUpdateTextViewFrame = value;
    // The flag's setter (the controller's frame observer) has already stopped the editor drawing;
    // the refit waits until the event that changed the frame is over, once for all its changes.
    if (value)
        QTimer::singleShot(0, this, [this] { doProcessQueuedJobs(); });
}

void DocumentWindow::doProcessQueuedJobs()
{
    if (_isDoingQueuedJobs)
        return;
    _isDoingQueuedJobs = true;
    if (_needUpdateTextViewFrame)
        refitFieldEditorFrame();
    if (_controller->needsReconstructBookmarkGUI())
        _controller->updateBookmarksList();
    // Values changed since the last pass: filters, sorting and the no-children state follow them,
    // and the panes hear "ZiV field change".
    _controller->doProcessQueuedJobs();
    _isDoingQueuedJobs = false;
}

// The field editor grew or shrank while typing: the rows below it (or its clones) move once
// for the whole burst, and the editor draws again.
void DocumentWindow::refitFieldEditorFrame()
{
    YX_textView* editor = fieldEditor();
    ControllerItem* item = editor ? editor->editingItem() : nullptr;
    if (editor)
        editor->setDrawingDisabled(false);
    if (editor && item && item->boolForKey(QStringLiteral("fold"), FieldItem)) {
        // A folded item shows one line: only the field editor's height follows its field.
        const QRectF field = _controller->cursoredFieldRectForItem(item);
        if (field.height() != editor->height())
            editor->resize(editor->width(), int(std::ceil(field.height())));
    } else if (editor && item) {
        // The text is not stored here: a store without undo would make the edit's own undo step
        // start from the half-typed text. The rows measure the editor; clones got the text from
        // textDidChange.
        if (item->isClone()) {
            std::vector<ControllerItem*> clones;
            for (CloneItem* clone : item->cloneItems())
                clones.push_back(static_cast<ControllerItem*>(clone));
            recalculateOutlineLayoutWithItems(clones);
        } else {
            viewController().pullDownLowerItemsFrom(item, _controller->cursoredField());
        }
        updateSplitViewsSizes();
        updateDrawingArea();
    }
    _needUpdateTextViewFrame = false;
}

void DocumentWindow::resizeBaseView(bool recalculate)
{
    _controller->flushOnScreenItems();
    if (recalculate) {
        setProgressionMessage(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Updating Layout")));
        recalculateOutlineLayoutOnlyForChangedItems(false, false);
        hideProgressionMessage();
    }
    // Qt tells of no live resize's start, so editing was never put away for it: reactivating
    // the previously focused item here would start editing it anew after any resize, marking a
    // just-saved document edited.
    // The rows on screen were let go: until they are drawn again a click would hit nothing.
    updateDrawingArea();
}

void DocumentWindow::synchronizeWindowTitleWithDocumentName()
{
    const QString fileName = _outlinerDocument->fileName();
    setWindowFilePath(fileName);
    // Without a title of its own an untitled window showed the application's name, and without
    // the placeholder it never showed the edited mark.
    if (!fileName.isEmpty())
        setWindowTitle(QString());
    else if (windowTitle().isEmpty())
        setWindowTitle(_outlinerDocument->displayName() + QStringLiteral("[*]"));
}

// The edited mark follows the document's change count alone: changes that are on no undo stack
// (a conversion, a lost-part repair) are unsaved changes all the same.
void DocumentWindow::updateEditedMark()
{
    setWindowModified(_outlinerDocument->isDocumentEdited());
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    if (_isClosing) {
        event->accept();
        return;
    }
    // A backup rotation still running goes on by itself from its own copy of the package.
    if (_outlinerDocument->isUpdatingLinks()) {
        event->ignore();
        return;
    }
    // The map's worker reads the outline until it is done.
    if (_sidePanes && _sidePanes->isBusy()) {
        event->ignore();
        return;
    }
    // Nothing is torn down before the close is certain: a cancelled save question leaves a
    // working window.
    if (!_outlinerDocument->closeDocument()) {
        event->ignore();
        return;
    }
    _isClosing = true;
    _toolbarTimer->stop();
    event->accept();
}

void DocumentWindow::windowWillClose()
{
    _controller->saveSpeakersNote();
    if (QWidget* notes = _commentServices->speakersNoteWindow())
        notes->hide();
    _controller->clearSpeakersNoteClientDict();
    _outlinerDocument->setDocumentAlive(false);
}

void DocumentWindow::reportLostPackageParts(const std::vector<LostPackagePart>& /*parts*/)
{
    // Asked after the reading, which must not be interrupted by a save; the document lists the
    // parts itself.
    QTimer::singleShot(0, this, [this] {
        if (!_outlinerDocument->hasUnacknowledgedLostParts())
            return;
        if (_outlinerDocument->askAboutLostPackageParts() == DocumentQuestions::LostPartsAnswer::SaveElsewhere)
            saveDocumentCommand(true);
    });
}

void DocumentWindow::registerOpenDocument(const QString& path)
{
    if (!path.isEmpty() && _openDocumentRegistry)
        _openDocumentRegistry(path);
}

// ---------------------------------------------------------------------------------------------
// ControllerOwner and the view's document
// ---------------------------------------------------------------------------------------------

UndoManager* DocumentWindow::undoManager() const
{
    return &_outlinerDocument->undoManager();
}

FieldEditor* DocumentWindow::textview() const
{
    return _textView.data();
}

OutlineItem* DocumentWindow::editingItem()
{
    return _textView ? _textView->editingItem() : nullptr;
}

void DocumentWindow::forceStoreCurrentEditingTextToItem()
{
    if (_textView && _textView->editingItem())
        _textView->forceStoreCurrentEditingTextToItem();
}

QString DocumentWindow::cursoredField()
{
    return _controller->cursoredField();
}

bool DocumentWindow::setEditingWoUndo(bool editing, OutlineItem* item, bool withSelection)
{
    auto* controllerItem = dynamic_cast<ControllerItem*>(item);
    if (!_textView || !controllerItem)
        return false;
    _controller->setEditingWoUndo(editing, controllerItem, withSelection);
    return editing == (_textView->editingItem() == controllerItem);
}

bool DocumentWindow::endEditingForSave(OutlineItem* item)
{
    if (!_textView)
        return false;
    bool ended = false;
    _textView->endEditingForSave([&] { ended = setEditingWoUndo(false, item, true); });
    if (!ended)
        _textView->storeKeepingTypingUndo();
    return ended;
}

std::vector<Range> DocumentWindow::selectedRanges()
{
    return _textView ? _textView->selectedRanges() : std::vector<Range>();
}

void DocumentWindow::setSelectedRangesWithoutScroll(const std::vector<Range>& ranges)
{
    if (_textView && _textView->editingItem())
        _textView->setSelectedRangesWithoutScroll(ranges);
}

bool DocumentWindow::hasMarkedText()
{
    return _textView && _textView->hasMarkedText();
}

QString DocumentWindow::documentFileName() const
{
    return _outlinerDocument->fileName();
}

bool DocumentWindow::isDocumentLocked() const
{
    return _outlinerDocument->isDocumentLocked();
}

OutlineLayout* DocumentWindow::outlineLayout() const
{
    return _view;
}

std::vector<DrawingView*> DocumentWindow::drawingBaseViews() const
{
    std::vector<DrawingView*> views;
    if (_view)
        for (YX_baseView* pane : _view->drawingBaseViews())
            views.push_back(pane);
    return views;
}

DrawingView* DocumentWindow::focusedBaseView() const
{
    return _view ? _view->focusedBaseView() : nullptr;
}

void DocumentWindow::recalculateOutlineLayoutOnlyForChangedItems(bool onlyChanged, bool reconstruct)
{
    if (_view)
        _view->recalculateOutlineLayoutOnlyForChangedItems(onlyChanged, reconstruct);
}

void DocumentWindow::recalculateOutlineLayoutAfterExpansionOf(
    const std::vector<ControllerItem*>& items, bool onlyChanged)
{
    if (_view)
        _view->recalculateOutlineLayoutAfterExpansionOf(items, onlyChanged);
}

void DocumentWindow::recalculateOutlineLayoutAfterInsertionOf(ControllerItem* item, bool onlyChanged)
{
    if (_view)
        _view->recalculateOutlineLayoutAfterInsertionOf(item, onlyChanged);
}

void DocumentWindow::recalculateOutlineLayoutAfterRemovalOf(const RemovedRow& row, bool onlyChanged)
{
    if (_view)
        _view->recalculateOutlineLayoutAfterRemovalOf(row, onlyChanged);
}

void DocumentWindow::updateDrawingArea()
{
    if (_view)
        _view->updateDrawingArea();
}

void DocumentWindow::updateSplitViewsSizes()
{
    if (_view)
        _view->updateSplitViewsSizes();
}

void DocumentWindow::setBaseSplitViewNeedsDisplay()
{
    updateDrawingArea();
}

FindServices* DocumentWindow::findServices() const
{
    return _find.get();
}

void DocumentWindow::beep()
{
    QApplication::beep();
}

void DocumentWindow::setExpansionState(bool expand, const std::vector<ControllerItem*>& items)
{
    for (ControllerItem* item : items)
        item->setObject(Value(expand), QStringLiteral("expand"), FieldItem);
    recalculateOutlineLayoutAfterExpansionOf(items, false);
}

void DocumentWindow::setChecked(bool checked, const std::vector<ControllerItem*>& items)
{
    for (ControllerItem* item : items)
        item->setObject(Value(checked), KeyCheck, FieldItem);
}

void DocumentWindow::setInlined(bool folded, const std::vector<ControllerItem*>& items)
{
    for (ControllerItem* item : items)
        item->setObject(Value(folded), QStringLiteral("fold"), FieldItem);
}

void DocumentWindow::deselectAllColumns()
{
    _controller->selectedColumnIdentifiers()->removeAllObjects();
}

// The header's gestures are the controller's commands, with their undo: the window only laid the
// outline out again, so a title typed, a column dragged or a boundary moved in the header changed
// nothing.
void DocumentWindow::moveColumnWithDict(const Ref<Dictionary>& column, const Ref<Dictionary>& destination, bool after)
{
    _controller->moveColumnWithDict(column, destination, after);
}

void DocumentWindow::resizeColumns()
{
    _controller->resizeColumns();
}

void DocumentWindow::setColumnTitleTo(const Ref<Dictionary>& column, const Value& title)
{
    _controller->setColumnTitleTo(column, title);
}

// ---------------------------------------------------------------------------------------------
// Frames for saving
// ---------------------------------------------------------------------------------------------

QRectF DocumentWindow::windowFrame()
{
    return QRectF(geometry());
}

QRectF DocumentWindow::documentPaneFrame()
{
    return _view->baseSplitView() ? QRectF(_view->baseSplitView()->geometry()) : QRectF();
}

QRectF DocumentWindow::commentPaneFrame()
{
    return QRectF(_notePane->geometry());
}

void DocumentWindow::setPrintInformation(const Value& information)
{
    if (_printing)
        _printing->setPrintInformation(information);
}

Ref<Dictionary> DocumentWindow::printOptions() const
{
    return _printing ? _printing->printOptions() : nullptr;
}

double DocumentWindow::minOffsetToOutline() const
{
    return _printing ? _printing->documentPrintManager().minOffsetToOutline() : 0;
}

double DocumentWindow::printableWidth() const
{
    return _printing ? _printing->printableWidth() : OutlineViewDocument::printableWidth();
}

QString DocumentWindow::displayName()
{
    return _outlinerDocument->displayName();
}

} // namespace ziv
