/*
 * Shows a tool window that edits the stylesheets of the front document, in three segments: the
 * item at the cursor, the root item, and the named styles. One StyleSheetEditor serves all three;
 * updateEditor loads it for the chosen segment and wires its reports to changeRules and
 * changeStylesheet, which pass them to the document's controller. In segment 2 the named styles
 * editor drives that same editor instead, and its tags come back through changeNamedStyle. The
 * panel remembers the document and item it loaded, and the two stylesheet reports check them again
 * before writing. While it applies a change of its own, a flag holds back the refresh that the
 * change may trigger.
 */
#include "stylesheet_editors/StyleSheetPanel.h"

#include "controller/ControllerDocument.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "platform/services/DelayedPerform.h"
#include "platform/services/OpenDocuments.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserDefaults.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StylesheetKeys.h"
#include "controller/StyleFileDecoders.h"
#include "stylesheet_editors/NamedStylesEditor.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace ziv {

namespace {

// Set by the constructor and cleared by the destructor, so exists() can answer without creating a
// panel.
StyleSheetPanel* g_panel = nullptr;
// Not owned. While it is null the standard user defaults are used.
UserDefaults* g_defaults = nullptr;

const QString kPanelState = QStringLiteral("stylesheetPanel.panel_state");
const QString kIsShown = QStringLiteral("global.isStyleSheetPanelShown");
const QString kNamedStyleRefresh = QStringLiteral("doUpdateNamedStyleEditor");

UserDefaults& defaults()
{
    return g_defaults ? *g_defaults : UserDefaults::standardUserDefaults();
}

QString styleSheetTitle()
{
    return localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Style sheet"));
}

} // namespace

StyleSheetPanel* StyleSheetPanel::sharedInstance()
{
    if (!g_panel)
        g_panel = new StyleSheetPanel;
    return g_panel;
}

bool StyleSheetPanel::exists()
{
    return g_panel != nullptr;
}

void StyleSheetPanel::setUserDefaults(UserDefaults* userDefaults)
{
    g_defaults = userDefaults;
}

// Returned by reference so that a caller can put in another source; callers write
// frontDocument()() to fetch the function and then run it. The default takes the first open
// document that implements the panel's interface. If that one is no longer alive the result is
// null, and the documents behind it are not tried.
std::function<StyleSheetPanelDocument*()>& StyleSheetPanel::frontDocument()
{
    static std::function<StyleSheetPanelDocument*()> front = []() -> StyleSheetPanelDocument* {
        for (Responder* document : OpenDocuments::sharedDocuments().orderedDocuments())
            if (auto* host = dynamic_cast<StyleSheetPanelDocument*>(document))
                return host->isDocumentAlive() ? host : nullptr;
        return nullptr;
    };
    return front;
}

StyleSheetPanel::StyleSheetPanel()
    : QWidget(nullptr, Qt::Tool)
{
    if (g_panel)
        platformLog(QStringLiteral("Attempt to allocate more than one StyleSheetPanel object!"));
    // Set before doInitialization, so that code reached from there which asks for the shared
    // instance gets this panel instead of building a second one.
    g_panel = this;
    doInitialization();
}

StyleSheetPanel::~StyleSheetPanel()
{
    // The observers and delayed calls hold this pointer, so they are withdrawn before the members
    // go.
    doTermination();
    // A panel created later has taken over the pointer, and then it must stay.
    if (g_panel == this)
        g_panel = nullptr;
}

void StyleSheetPanel::doInitialization()
{
    setObjectName(QStringLiteral("WIN_panel"));
    setWindowTitle(styleSheetTitle());
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(520, 480);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    MTRX_local_global = new QButtonGroup(this);
    MTRX_local_global->setExclusive(true);
    const char* titles[] = {"Item", "Document", "Named Styles"};
    const char* names[] = {"MTRX_item", "MTRX_document", "MTRX_named_styles"};
    for (int segment = 0; segment < 3; ++segment) {
        auto* button = new QPushButton(localizedString(QStringLiteral("GUIStrings"), QString::fromLatin1(titles[segment])));
        button->setCheckable(true);
        button->setObjectName(QString::fromLatin1(names[segment]));
        MTRX_local_global->addButton(button, segment);
        top->addWidget(button);
    }
    MTRX_local_global->button(0)->setChecked(true);
    // idClicked follows a user's click but not setChecked. A segment chosen through selectSegment
    // therefore needs its own call of updateEditor.
    connect(MTRX_local_global, &QButtonGroup::idClicked, this, [this](int) { updateEditor(); });
    top->addStretch();
    SWTCH_show_all_fields = new QCheckBox(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Show all fields")));
    SWTCH_show_all_fields->setObjectName(QStringLiteral("SWTCH_show_all_fields"));
    connect(SWTCH_show_all_fields, &QCheckBox::clicked, this, [this] { updateEditor(); });
    top->addWidget(SWTCH_show_all_fields);
    column->addLayout(top);

    VIEW_editorBase = new QWidget;
    VIEW_editorBase->setObjectName(QStringLiteral("VIEW_editorBase"));
    auto* base = new QVBoxLayout(VIEW_editorBase);
    base->setContentsMargins(0, 0, 0, 0);
    _stylesheetEditor = new StyleSheetEditor;
    base->addWidget(_stylesheetEditor);
    // The named styles' list sits in a drawer beside the rule list, open exactly in segment 2; the
    // rule list then edits the selected named style's stylesheet.
    DRWR_named_styles = new QWidget;
    DRWR_named_styles->setObjectName(QStringLiteral("DRWR_named_styles"));
    auto* drawer = new QVBoxLayout(DRWR_named_styles);
    drawer->setContentsMargins(0, 0, 0, 0);
    // Gets the same StyleSheetEditor that the other two segments use, not one of its own.
    // setDrivesStylesheetEditor decides when it may fill it.
    _namedStylesEditor = std::make_unique<NamedStylesEditor>(_stylesheetEditor);
    drawer->addWidget(_namedStylesEditor->namedStyleEditorView());
    // Handed over as a function, so the directory is listed at the time of each call and files
    // added later are found.
    _namedStylesEditor->namedStyleLibraryList = [] {
        return collectFilesInDirectoryWithExtension(
            QDir::home().filePath(libraryDir() + QStringLiteral("/Named Styles")), NamedStyleExtension);
    };
    _namedStylesEditor->frontDocumentTags = [this]() -> std::pair<Ref<Array>, QString> {
        StyleSheetPanelDocument* document = frontDocument()();
        if (!document)
            return {nullptr, QString()};
        return {document->stylesheetController().documentTags(), document->displayName()};
    };
    DRWR_named_styles->setMinimumWidth(220);
    DRWR_named_styles->hide();
    auto* split = new QHBoxLayout;
    split->addWidget(DRWR_named_styles, 2);
    split->addWidget(VIEW_editorBase, 3);
    column->addLayout(split, 1);
    // The layout stored by savePanelLayout under the same key; without a stored dictionary the
    // editor keeps its defaults.
    if (const Ref<Dictionary> state = defaults().objectForKey(kPanelState).toDictionary())
        _stylesheetEditor->setPanelState(state);

    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateNamedStyleEditor(); }, ZiVValidatePanelResetNotification, Value());
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { doTermination(); }, ZiVObjectTerminationNotification, Value());
    // The window's deferred panel pass refreshes the panel while it is on screen; a closing window
    // leaves it empty.
    safelyAddObserverToNotificationCenter(
        this,
        [this](const Notification&) {
            // A hidden panel can skip the refresh because showEvent reloads it. During a change of
            // its own a refresh would rebuild the editor while that editor is still in the middle
            // of reporting.
            if (isVisible() && !_applyingOwnChange)
                updateEditor();
        },
        ZiVValidatePanelUpdateNotification, Value());
    safelyAddObserverToNotificationCenter(
        this,
        [this](const Notification&) {
            if (isVisible())
                resetAllPanels();
        },
        ZiVWindowCloseNotification, Value());
    // The panel starts empty and with its controls disabled; the first showEvent fills it.
    resetAllPanels();
}

// Runs on the termination notification and again from the destructor, so it has to stay harmless
// when called twice.
void StyleSheetPanel::doTermination()
{
    removeObserverOnMainThread(this, QString(), Value());
    cancelPreviousPerformRequestsWithTarget(this);
}

// A hidden panel is refreshed by the showEvent that QWidget::show sends. One that is already
// visible gets no such event, so it is refreshed here. The state has to be read before the call,
// since afterwards the panel counts as visible either way.
void StyleSheetPanel::show()
{
    const bool shown = isVisible();
    QWidget::show();
    raise();
    activateWindow();
    if (shown)
        updateEditor();
}

void StyleSheetPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A palette restored by the desktop (from minimised, another workspace) was kept up to date
    // while it stayed visible; only a palette shown again by the program has missed changes.
    if (!event->spontaneous())
        updateEditor();
}

void StyleSheetPanel::showItemStylesheet()
{
    selectSegment(0);
    updateEditor();
}

void StyleSheetPanel::showDocumentStylesheet()
{
    selectSegment(1);
    updateEditor();
}

void StyleSheetPanel::showNamedStyles()
{
    selectSegment(2);
    updateEditor();
}

// Gives -1 when no button is checked, which updateEditor treats like having no document.
int StyleSheetPanel::selectedSegment() const
{
    return MTRX_local_global->checkedId();
}

// Changes the buttons without refreshing the editor. An id without a button leaves the selection
// as it was.
void StyleSheetPanel::selectSegment(int segment)
{
    if (QAbstractButton* button = MTRX_local_global->button(segment))
        button->setChecked(true);
}

StyleSheetPanelDocument* StyleSheetPanel::editingDocument() const
{
    return editingDocumentIsLive() ? _editingDocument : nullptr;
}

// Tells whether the remembered pointer may still be used. It is compared with open documents
// before anything is called on it, since a closed document may already be deleted. The null test
// has to come first: an open document of another type casts to null, would match a null pointer,
// and the call on it would crash.
bool StyleSheetPanel::editingDocumentIsLive() const
{
    // The document is checked against the open ones: a closed window's is never used.
    if (!_editingDocument)
        return false;
    for (Responder* document : OpenDocuments::sharedDocuments().orderedDocuments())
        if (dynamic_cast<StyleSheetPanelDocument*>(document) == _editingDocument)
            return _editingDocument->isDocumentAlive();
    // Covers a front document that comes from a replaced frontDocument function and is not in the
    // list of open documents.
    return frontDocument()() == _editingDocument;
}

// Target and reports are taken away before the empty set goes in, so emptying the editor cannot be
// reported to a document as a change.
void StyleSheetPanel::setEditorDetached()
{
    _stylesheetEditor->setTarget(nullptr);
    _stylesheetEditor->setAction(nullptr);
    _stylesheetEditor->setActionForPartialChange(nullptr);
    _stylesheetEditor->initPanelWithStylesheets(nullptr);
}

// Reloads everything from the front document. The named styles come first, because that step
// settles whether their editor or this panel fills the shared rule list. Without a document the
// panel is emptied; otherwise the segment decides which stylesheet set is installed.
void StyleSheetPanel::updateEditor()
{
    StyleSheetPanelDocument* document = frontDocument()();
    const int segment = selectedSegment();
    doUpdateNamedStyleEditor();
    DRWR_named_styles->setVisible(document && segment == 2);
    if (!document || segment < 0) {
        resetAllPanels();
        return;
    }
    setWindowTitle(QStringLiteral("%1 (%2)").arg(styleSheetTitle(), document->displayName()));
    ControllerDocument& controller = document->stylesheetController();
    const Ref<Dictionary> columns = controller.columnManager().columnsDictionary();
    Ref<Dictionary> set;
    bool partial = true;
    if (segment == 0) {
        _editingItem = controller.itemAtCursor();
        const std::vector<ControllerItem*>& selection = controller.selectedItems();
        // The cursor's item is shown when nothing is selected or when it is the whole selection.
        // With the cursor on A, the selections {} and {A} show A, while {B} and {A, B} detach the
        // editor, so an edit cannot land on one item of several.
        const bool shown = _editingItem && (selection.empty() || (selection.size() == 1 && selection.front() == _editingItem));
        if (!shown) {
            // Another selection: nothing is shown and nothing can be changed.
            setEditorDetached();
            return;
        }
        set = stylesheetsForItem(_editingItem, columns, true);
    } else if (segment == 2) {
        // The rule list shows no set until a local stylesheet of a named style is chosen, and then
        // reports to the named styles editor.
        _editingItem = nullptr;
        // Remembered in this segment too, so that undo and redo, which the editor asks of this
        // panel, reach the right document.
        _editingDocument = document;
        _stylesheetEditor->setActionForPartialChange(nullptr);
        _stylesheetEditor->setTarget(this);
        MTRX_local_global->button(0)->setEnabled(true);
        MTRX_local_global->button(1)->setEnabled(true);
        SWTCH_show_all_fields->setEnabled(true);
        doUpdateNamedStyleEditor();
        return;
    } else {
        // The document's stylesheet is the one of its root item. Without a root item the editor
        // gets a null set.
        set = controller.rootItem() ? stylesheetsForItem(controller.rootItem(), columns, true) : nullptr;
        _editingItem = nullptr;
    }
    _editingDocument = document;
    QStringList hidden;
    // Unless all fields are wanted, each column that is not marked visible is handed over as
    // hidden, and so is one whose entry is not a dictionary. With columns a (visible) and b (not
    // visible), the list is just b.
    if (!SWTCH_show_all_fields->isChecked() && columns)
        columns->forEach([&hidden](const QString& identifier, const Value& column) {
            const Ref<Dictionary> dictionary = column.toDictionary();
            if (!dictionary || !dictionary->boolForKey(QStringLiteral("visible")))
                hidden.append(identifier);
        });
    _stylesheetEditor->setActionForPartialChange(partial ? StyleSheetEditor::Report([this](const Ref<Dictionary>& request) { changeRules(request); })
                                                         : StyleSheetEditor::Report());
    _stylesheetEditor->initPanelWithStylesheets(set, hidden);
    // Comes after the set is installed, since the field to select has to be among the entries just
    // loaded.
    _stylesheetEditor->selectField(controller.cursoredField());
    _stylesheetEditor->setTarget(this);
    _stylesheetEditor->setAction([this](const Ref<Dictionary>& stylesheets) { changeStylesheet(stylesheets); });
    MTRX_local_global->button(0)->setEnabled(true);
    MTRX_local_global->button(1)->setEnabled(true);
    SWTCH_show_all_fields->setEnabled(true);
}

// Collects a burst of notifications into one refresh: each call cancels the waiting one and starts
// the delay again. Calls at 0, 0.1 and 0.2 seconds lead to a single refresh at about 0.5 seconds.
void StyleSheetPanel::updateNamedStyleEditor()
{
    cancelPreviousPerformRequests(this, kNamedStyleRefresh);
    performAfterDelay(this, kNamedStyleRefresh, [this] { doUpdateNamedStyleEditor(); }, 0.3);
}

void StyleSheetPanel::doUpdateNamedStyleEditor()
{
    // A direct refresh makes a waiting one pointless, so it is cancelled and the work is not done
    // twice.
    cancelPreviousPerformRequests(this, kNamedStyleRefresh);
    // Counted, so the coalescing of a burst of tag changes can be seen.
    ++_namedStyleRefreshes;
    StyleSheetPanelDocument* document = frontDocument()();
    _namedStylesEditor->setDrivesStylesheetEditor(document && selectedSegment() == 2);
    // changeRules writes to an item, but in this segment the rules belong to a named style, so the
    // partial report must not lead there.
    if (selectedSegment() == 2)
        _stylesheetEditor->setActionForPartialChange(nullptr);
    if (!document) {
        _namedStylesEditor->setAction(nullptr);
        _namedStylesEditor->initPanelWithTags(nullptr);
        return;
    }
    _namedStylesEditor->setAction([this](const Ref<Array>& tags) { changeNamedStyle(tags); });
    // The source gives the named styles editor functions instead of values, so the path and the
    // empty stylesheet are worked out when they are needed.
    NamedStylesEditor::Source source;
    source.basePath = [document] { return document->documentFilePath(); };
    source.emptyStylesheetForDocument = [this] { return emptyStylesheetForDocument(); };
    _namedStylesEditor->initPanelWithTags(document->stylesheetController().documentTags(), source);
}

// Forgets the document and item as well as emptying the editor, so a later report, undo or redo
// finds nothing to act on. The Named Styles button is left enabled.
void StyleSheetPanel::resetAllPanels()
{
    setWindowTitle(styleSheetTitle());
    setEditorDetached();
    _editingItem = nullptr;
    _editingDocument = nullptr;
    MTRX_local_global->button(0)->setEnabled(false);
    MTRX_local_global->button(1)->setEnabled(false);
    SWTCH_show_all_fields->setEnabled(false);
}

void StyleSheetPanel::reloadOutline()
{
    _stylesheetEditor->updatePanel();
}

void StyleSheetPanel::savePanelLayout()
{
    defaults().setObject(_stylesheetEditor->panelState(), kPanelState);
}

// Builds the starting set for a named style from the root item's set: every field entry stays, but
// its rules are taken out. Null when there is no document, the document is locked or it has no
// root item.
Ref<Dictionary> StyleSheetPanel::emptyStylesheetForDocument()
{
    StyleSheetPanelDocument* document = frontDocument()();
    if (!document || document->isDocumentLocked())
        return nullptr;
    ControllerDocument& controller = document->stylesheetController();
    if (!controller.rootItem())
        return nullptr;
    const Ref<Dictionary> set = stylesheetsForItem(controller.rootItem(), controller.columnManager().columnsDictionary(), true);
    if (!set)
        return nullptr;
    // The copy must be deep, because the rules are removed from the inner dictionaries; with a
    // shared entry the root item would lose its own rules.
    const Ref<Dictionary> copy = Value(set).deepCopy().toDictionary();
    copy->forEach([](const QString&, const Value& entry) {
        if (const Ref<Dictionary> dictionary = entry.toDictionary())
            dictionary->removeObjectForKey(EntryStylesheet);
    });
    return copy;
}

// Applies a partial report, the changed rules with their style sheets, to the one item shown.
// Segment 2 yields no item, so the request is dropped there, as it is for a closed or locked
// document.
void StyleSheetPanel::changeRules(const Ref<Dictionary>& request)
{
    StyleSheetPanelDocument* document = editingDocument();
    if (!document || document->isDocumentLocked() || !request)
        return;
    ControllerDocument& controller = document->stylesheetController();
    const int segment = selectedSegment();
    ControllerItem* item = nullptr;
    if (segment == 0)
        item = _editingItem;
    else if (segment == 1)
        item = controller.rootItem();
    // The item shown must still be the one at the cursor: it may have gone since the refresh.
    if (!item || (segment == 0 && controller.itemAtCursor() != item))
        return;
    // The controller takes a list of targets, so the single item is wrapped in an array.
    Ref<Array> pointers = Array::create({Value(item->pointerDictionary())});
    // Raised just around the call, so it holds back refreshes delivered during it; one that
    // arrives later goes through as usual.
    _applyingOwnChange = true;
    controller.applyStyleSheetRules(
        request->arrayForKey(QStringLiteral("rules")), pointers, request->dictionaryForKey(QStringLiteral("style sheets")));
    _applyingOwnChange = false;
    document->invalidatePanelUpdateTimer();
}

// Applies a report of the whole set, under the same conditions as changeRules. The set travels
// inside the item's pointer dictionary, which tells the controller both where and what to write.
void StyleSheetPanel::changeStylesheet(const Ref<Dictionary>& stylesheets)
{
    StyleSheetPanelDocument* document = editingDocument();
    if (!document || document->isDocumentLocked())
        return;
    ControllerDocument& controller = document->stylesheetController();
    const int segment = selectedSegment();
    ControllerItem* item = segment == 0 ? _editingItem : segment == 1 ? controller.rootItem() : nullptr;
    if (!item || (segment == 0 && controller.itemAtCursor() != item))
        return;
    Ref<Dictionary> pointer = item->pointerDictionary();
    pointer->setObject(stylesheets, EntryStylesheet);
    _applyingOwnChange = true;
    controller.applyItemStylesheetsWithPointers(Array::create({Value(pointer)}));
    _applyingOwnChange = false;
    document->invalidatePanelUpdateTimer();
}

// Works on the front document, not the remembered one, because doUpdateNamedStyleEditor loads the
// tags from there. The whole tag list is replaced, so it has to be complete.
void StyleSheetPanel::changeNamedStyle(const Ref<Array>& tags)
{
    StyleSheetPanelDocument* document = frontDocument()();
    if (!document || document->isDocumentLocked())
        return;
    _applyingOwnChange = true;
    document->stylesheetController().setDocumentTags(tags);
    _applyingOwnChange = false;
}

// Asks the undo manager of the document being edited. A closed document or a missing manager gives
// false.
bool StyleSheetPanel::canUndo() const
{
    StyleSheetPanelDocument* document = editingDocument();
    UndoManager* manager = document ? document->undoManager() : nullptr;
    return manager && manager->canUndo();
}

bool StyleSheetPanel::canRedo() const
{
    StyleSheetPanelDocument* document = editingDocument();
    UndoManager* manager = document ? document->undoManager() : nullptr;
    return manager && manager->canRedo();
}

// Checks canUndo again, so a call with nothing to undo does nothing.
void StyleSheetPanel::undo()
{
    if (StyleSheetPanelDocument* document = editingDocument())
        if (UndoManager* manager = document->undoManager(); manager && manager->canUndo())
            manager->undo();
}

void StyleSheetPanel::redo()
{
    if (StyleSheetPanelDocument* document = editingDocument())
        if (UndoManager* manager = document->undoManager(); manager && manager->canRedo())
            manager->redo();
}

// Records that the panel is no longer shown. The base class then just hides the window, as
// WA_DeleteOnClose is not set here, so the panel object lives on and can be shown again.
void StyleSheetPanel::closeEvent(QCloseEvent* event)
{
    postNotificationNameOnMainThread(ZiVHideMenuPanelNotification, Value());
    defaults().setBool(false, kIsShown);
    QWidget::closeEvent(event);
}

} // namespace ziv
