// The window half of a document: one main window per OutlinerDocument, holding the editor panes
// of the outline view, the comment pane, the places of the side and top panes, bars and status
// bar, the progress band and the menu bar. It is the document's responder: every menu command
// reaches it through the responder chain and goes on to the editing controller.
//
// Groups of methods: DocumentWindow.cpp (construction, make-up, tiling, comment pane, progress,
// window events, questions), DocumentWindow+Menus.cpp (menus, actions, validation),
// DocumentWindow+Comment.cpp (the comment commands, the speaker's note, the deferred refresh),
// DocumentWindow+Connections.cpp (the connection commands, sheet and menu),
// DocumentWindow+Revert.cpp (Revert to Saved in the open window).
#pragma once

#include "controller/ControllerOwner.h"
#include "document/DocumentAttributes.h"
#include "document/LifecycleWindow.h"
#include "document/StorageWindow.h"
#include "platform/actions/Responder.h"
#include "platform/documents/DocumentQuestions.h"
#include "platform/values/Array.h"
#include "document_window/WindowClipboardServices.h"
#include "document_window/WindowCommentServices.h"
#include "document_window/WindowFieldEditorHost.h"
#include "document_window/WindowFontConfigurerHost.h"
#include "document_window/WindowStylingServices.h"
#include "filters/FilterDocumentHost.h"
#include "palettes/PaletteServices.h"
#include "stylesheet_editors/StyleSheetPanel.h"
#include "views/outlineview/OutlineViewCellHost.h"
#include "views/outlineview/OutlineViewDocument.h"

#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QTimer;

namespace ziv {

class AllConnectionsPane;
class ConnectionLineEditorView;
class ConnectionPane;
class ControllerDocument;
class ControllerItem;
class ControllerOutlinerView;
class DocumentExportPluginManager;
class ExportPanel;
class FilterPane;
class QUR_eventPathTextView;
class RulerView;
class SelectionInfoWindow;
class WindowFind;
class WindowPasswordPrompt;
class WindowPrinting;
class WindowStylingServices;
class WindowToolbar;
class WindowValidation;
class OutlinerDocument;
class YX_noteView;
class ImageResizeView;
class YX_textView;

// The window-modal dialogs of the life cycle's questions.
class WindowQuestions : public DocumentQuestions {
public:
    explicit WindowQuestions(QWidget* window) : _window(window) { }
    CloseAnswer askToSaveChanges(const QString& displayName) override;
    QString askSavePath(const QString& displayName, const QString& proposedPath) override;
    bool askToOverwriteChangedFile(const QString& displayName) override;
    bool askToSaveReadOnlyFileElsewhere(const QString& displayName) override;
    bool askToRevert(const QString& displayName) override;
    LostPartsAnswer askAboutLostParts(const QString& displayName, const QString& what, const QString& lost) override;
    void reportProblem(const QString& message) override;

private:
    QWidget* _window;
};

// What an export format is given: the items' export records keyed by their ids as decimal text,
// the outline nodes and the document attributes with the export's additions.
struct ExportInputs {
    Ref<Dictionary> items;
    Ref<Array> outline;
    Ref<Dictionary> attributes;
};

// The six bars above the editor, in their order from the top.
enum class WindowBar { Link, Organize, Item, View, Connection, Format };

// The side pane's tabs (bookmarks "link" at 0, folders "folder" at 1) and the map column beside
// the outline, made by the panes' subsystem once the window is made up.
class WindowSidePanes {
public:
    virtual ~WindowSidePanes() = default;
    // The view that fills the side pane, and the map column; null for none.
    virtual QWidget* sidebarView() const = 0;
    virtual QWidget* mapView() const = 0;
    virtual int indexOfSelectedPane() const = 0;
    // Selects the tab (a negative index is ignored), remembers it and refreshes the pane shown.
    virtual void selectPaneAtIndex(int index) = 0;
    virtual int numberOfPanes() const = 0;
    // The bookmark list, refreshed after the GUI delay (the side pane was shown).
    virtual void updateBookmarkList() = 0;
    // The map is drawn anew (its switch or the outline changed).
    virtual void updateMap() = 0;
    // A map still rendering: the window does not close meanwhile.
    virtual bool isBusy() const = 0;
    // Runs the sketch panel modally; true when it left a drawing on the clipboard to insert.
    virtual bool runJotPanel() = 0;
};

class DocumentWindow;

// A bar or pane shown in the window; the bars and panes come with their own issues and plug in
// here. Made when shown and dropped when hidden.
class WindowBarFactory {
public:
    virtual ~WindowBarFactory() = default;
    virtual QWidget* makeBar(WindowBar bar, QWidget* parent) = 0;
    // The content of the status bar along the window's bottom; null for none.
    virtual QWidget* makeStatusBar(QWidget* parent)
    {
        (void)parent;
        return nullptr;
    }
    // Pops up a list of a shown bar at its own button ("file", "bookmark", "clone" of the link
    // bar, "connection" of the connection bar); false when the bar has no such list.
    virtual bool popUpBarList(QWidget* barView, const QString& list)
    {
        (void)barView;
        (void)list;
        return false;
    }
    // The side pane's tabs and the map of a window; null when there are none.
    virtual std::unique_ptr<WindowSidePanes> makeSidePanes(DocumentWindow& window)
    {
        (void)window;
        return nullptr;
    }
};

class DocumentWindow : public QMainWindow,
                       public Responder,
                       public StorageWindow,
                       public LifecycleWindow,
                       public DocumentAttributesWindow,
                       public ControllerOwner,
                       public OutlineViewDocument,
                       public FilterDocumentHost,
                       public PaletteDocumentHost,
                       public StyleSheetPanelDocument {
public:
    explicit DocumentWindow(QWidget* parent = nullptr);
    ~DocumentWindow() override;

    // Opens a package; false (with the error reported) when it cannot be read.
    // The type follows the extension unless given.
    bool openDocument(const QString& path, const QString& type = {});
    // Where the paths of opened and saved documents are registered for reopening at the next
    // launch (the application's list).
    void setOpenDocumentRegistry(std::function<void(const QString&)> registry)
    {
        _openDocumentRegistry = std::move(registry);
    }
    bool wasConvertedAtOpening() const { return _convertedAtOpening; }
    // Revert to Saved: the package read again into this window, its panes made anew over it;
    // false when it was not reverted.
    bool revertDocument();
    // A new untitled document.
    void newDocument();
    // The title follows the document's file: its name once it has one (a title given while it
    // had none, an import's, goes then), else the untitled name.
    void synchronizeWindowTitleWithDocumentName();
    // The title as lists and buttons name the window: without the edited mark's placeholder.
    QString shownTitle() const { return windowTitle().remove(QStringLiteral("[*]")); }

    OutlinerDocument& outlinerDocument() { return *_outlinerDocument; }
    ControllerDocument& documentController() { return *_controller; }
    ControllerOutlinerView& viewController() { return *_view; }
    // 0 the outline mode, 1 the tree mode: the items' cells, the view controller and its editor
    // panes of that mode take over the window.
    int viewMode() const;
    void setViewMode(int mode);
    const Ref<Dictionary>& attributes() const;
    bool isDocumentAlive() override;
    bool windowFrameInitFlag() const override { return _windowFrameInitFlag; }
    void firstRowsPainted() override;
    bool isMakingUpWindow() const { return _isMakingUpWindow; }

    // The window's parts.
    QSplitter* windowSplitView() const { return _windowSplit; }
    QSplitter* editorBaseSplitView() const { return _editorBaseSplit; }
    QSplitter* documentView() const { return _documentSplit; }
    QWidget* baseSplitView() const;
    QTextEdit* noteView() const;
    // The comment pane: its scroll area and the comment view it shows.
    QScrollArea* notePane() const { return _notePane; }
    YX_noteView* commentView() const { return _noteView; }
    // The single field editor, moved onto whichever field is edited.
    YX_textView* fieldEditor() const;
    QWidget* sidePane() const { return _sidePane; }
    // The side pane's tabs and the map (DocumentWindow+SidePanes.cpp); null until made up.
    WindowSidePanes* sidePanes() const { return _sidePanes.get(); }
    void setMapViewNeedsDisplay() override;
    RulerView* rulerView() const { return _ruler; }
    // The ruler's unit from the preferences and its zero at the outline's left edge, less the
    // page's left margin, at the editor's zoom.
    void updateRulerMeasumentUnits();
    QWidget* topPane() const { return _topPane; }
    QWidget* statusBarView() const { return _statusBarView; }
    QWidget* messageBand() const { return _messageBand; }
    QLabel* messageText() const { return _messageText; }
    QProgressBar* messageRate() const { return _messageRate; }
    QWidget* barView(WindowBar bar) const;

    // ---- Lists of documents, clones, bookmarks and connections (DocumentWindow+Lists.cpp) ----
    // The visible windows of every other open document, in the document controller's order.
    std::vector<DocumentWindow*> documentWindowList() const;
    // Every document window, in the order they were made.
    static std::vector<DocumentWindow*>& openDocumentWindows();
    // Each pops its list up at the view; nothing when the list is empty. Choosing an entry brings
    // that window to this one's place or focuses that item.
    void popupFileList(QWidget* view);
    void popupCloneItemsList(QWidget* view);
    void popupBookmarkItemsList(QWidget* view);
    void popupConnectionList(QWidget* view);
    QUR_eventPathTextView* eventPathTextView() const { return _eventPath; }
    // Also fills the status bar.
    void setBarFactory(WindowBarFactory* factory);

    // Make-up and tiling.
    void makeUpWindow();
    void tileWindowContents();
    // The stored frame when its top band lies on some screen; nothing otherwise.
    static std::optional<QRect> restorableFrame(const QRectF& stored, const QList<QRect>& screens);

    // The left (any tag but 1) or right (tag 1) half of a screen's available area.
    static QRect halfScreenFrame(const QRect& available, int tag);

    // The box of the selection counts over the editor's lower right corner.
    SelectionInfoWindow* selectionInfoWindow() const { return WIN_selection_info; }

    // Comment pane.
    void setCommentPaneOpened(bool open);
    bool isCommentPaneOpened() override;
    void setSplitNoteOrientation();
    // The pane's thickness when opened in a split view of `length` with the divider `divider`:
    // the remembered length, 150 when none, capped so the editor keeps 150, never below 0.
    static double commentPaneLengthForOpening(double remembered, double length, double divider);

    // The comment pane's and the speaker's note's services (DocumentWindow+Comment.cpp).
    WindowCommentServices& commentPane() const { return *_commentServices; }
    CommentServices* commentServices() const override { return _commentServices.get(); }
    void validatePanelButtons() override;
    void recalculateOutlineLayoutWithItems(const std::vector<ControllerItem*>& items) override;
    bool isCommentPaneOpened() const override { return const_cast<DocumentWindow*>(this)->isCommentPaneOpened(); }
    void setNoteShow(bool shown, const std::vector<ControllerItem*>& items, const QString& undoKey) override;
    void toggleShowSpeakersNote() override;
    void saveSpeakersNote() override;
    QRectF speakersNoteFrame() override;
    bool isSpeakersNoteVisible() override;

    // Menus (DocumentWindow+Menus.cpp).
    QMenu* menuNamed(const QString& title) const;
    QAction* menuItemWithAction(const QString& action, int tag = 0) const;
    // Validates every item of the menu, as before it is shown.
    void validateMenu(QMenu* menu);
    std::optional<bool> validateMenuItem(QAction* item) override;
    QString responderClassName() const override { return QStringLiteral("OutlinerDocument"); }
    // The modifier keys held as the menu item was chosen, 0 for a key equivalent.
    unsigned modifierFlagsWhileSelectingMenuItem() const;
    // The file-link option menus the field editor pops up as it receives files, and the option
    // last chosen in each (the item's tag).
    QMenu* fileLinkMenu(FileLinkMenu menu) const;
    int fileLinkFormat() const { return _fileLinkFormat; }
    int fileLinkText() const { return _fileLinkText; }
    int popUpFileLinkMenu(FileLinkMenu menu);

    // Zoom, columns, styles, templates and the pane buttons (DocumentWindow+Commands.cpp).
    // The zoom after `current` for a click with the modifier flags: Shift 1.0, Option the next
    // step down, otherwise the next step up; `current` itself beyond the last step.
    static double zoomStep(double current, unsigned modifierFlags);
    void zoomOutlineEditorWithButton(QObject* sender);
    void zoomNoteWithButton(QObject* sender);
    void applyEditorScalingFactor(double factor);
    void setNoteScalingFactor(double factor);
    // The zoom menu a Control-click on a zoom button pops up; null before the first.
    QMenu* zoomMenu() const { return _zoomMenu; }

    // Progress: any thread; never waits for the main thread.
    void showProgressionRate() override;
    void setProgressionRate(double rate) override;
    void hideProgressionRate() override;
    void showProgressionMessage() override;
    void setProgressionMessage(const QString& message) override;
    void hideProgressionMessage() override;
    // The editing controller's reports go to the application's progress panel.
    void setProgressMessage(const QString& message) override;
    void setProgressRate(double rate) override;
    void hideProgress() override;

    // Queued jobs.
    void processQueuedJobs() override;
    void doProcessQueuedJobs();
    // Window events.
    void windowDidBecomeMain();
    void enableKeyboardNavigationIfNeeded() override;
    bool performItemLevelKey(QKeyEvent* event) override;
    void refitFieldEditorFrame();
    // The editor area changed size (a live resize ended): the rows follow its width.
    void resizeBaseView(bool recalculate) override;

    // ControllerOwner
    UndoManager* undoManager() const override;
    FieldEditor* textview() const override;
    QString documentFileName() const override;
    bool isDocumentLocked() const override;
    OutlineLayout* outlineLayout() const override;
    std::vector<DrawingView*> drawingBaseViews() const override;
    DrawingView* focusedBaseView() const override;
    void recalculateOutlineLayoutOnlyForChangedItems(bool onlyChanged, bool reconstruct) override;
    void recalculateOutlineLayoutAfterExpansionOf(const std::vector<ControllerItem*>& items, bool onlyChanged) override;
    void recalculateOutlineLayoutAfterInsertionOf(ControllerItem* item, bool onlyChanged) override;
    void recalculateOutlineLayoutAfterRemovalOf(const RemovedRow& row, bool onlyChanged) override;
    void updateDrawingArea() override;
    bool needUpdateTextViewFrame() const override { return _needUpdateTextViewFrame; }
    // The field editor's frame changed while it edits an item in a pane: its drawing waits, and
    // the next jobs pass refits it and moves the rows below.
    void setNeedUpdateTextViewFrame(bool value) override;
    void updateSplitViewsSizes() override;
    void setBaseSplitViewNeedsDisplay() override;
    void beep() override;
    // The hidden font configurer and which text the text commands change
    // (DocumentWindow+TextAttributes.cpp).
    FontConfigurer* fontConfigurer() const override;
    TextResponderKind textResponderKind() const override;
    QStringList chooseFilesToLink() override;
    // A link whose document cannot be opened: the alert offering to leave it, remove it or
    // locate its file; the open panel for that file; the document marked changed by the new link.
    BrokenLinkChoice runBrokenLinkAlert(const QString& message, const QString& text) override;
    void runMissingFileAlert(const QString& path) override;
    QString chooseLinkedFile(const QStringList& extensions) override;
    void markDocumentChanged() override;
    // Clicks made by the keyboard: on the cursored field's cell, and an Option-click in the
    // focused pane (the date and duration pickers).
    void clickField(ControllerItem* item, const QString& field, QPointF pointInCell, const Ref<Dictionary>& column,
        QPointF pointInView) override;
    void optionClickInFocusedView(QPointF pointInView) override;
    AttachmentSaveChoice runAttachmentSaveDialog(const QString& fileName) override;
    // The picture-resizing overlay, made on first use, and the size panel
    // (DocumentWindow+ImageResize.cpp).
    ImageResizeOverlay* imageResizeView() const override;
    ImageResizeView* imageResizeOverlay() const;
    void placeImageResizeView(bool inNoteView) override;
    QSizeF runImageSizePanel(QSizeF proposal) override;
    bool openFileWithDesktop(const QString& path) override;
    ClipboardServices* clipboardServices() const override
    {
        return const_cast<WindowClipboardServices*>(&_clipboardServices);
    }
    FindServices* findServices() const override;
    qsizetype checkSpellingOfString(const QString& string, qsizetype start) const override;
    // The connection sheet and the menu of connection ends (DocumentWindow+Connections.cpp).
    ConnectionSheetResult runConnectionSheet(const Ref<Dictionary>& dictionary) override;
    void endConnectionSheet(int returnCode) override;
    int popUpConnectionMenu(const Ref<Array>& ends, QPointF pointInView) override;
    // The sheet open now; null when none.
    QDialog* connectionSheet() const { return _connectionSheet; }
    ConnectionLineEditorView* connectionLineEditorView() const { return _connectionEditor; }
    // The connection lists of the top pane.
    ConnectionPane* connectionPane() const { return _connectionPane.get(); }
    AllConnectionsPane* allConnectionsPane() const { return _allConnectionsPane.get(); }
    // The sheets of Gather, Swap Fields and Sort with Options (DocumentWindow+Sheets.cpp); each
    // runs window-modal and ends through its close action.
    GatherChoice runGatherSheet() override;
    SwapFieldsChoice runSwapFieldsSheet(const QStringList& titles) override;
    std::optional<SortSheetChoice> runSortConfiguratorSheet(
        const QStringList& fieldTitles, int selectedField, const QStringList& typeTitles);
    // The sheet open now; null when none.
    QDialog* windowSheet() const { return _sheet; }
    void endSheet(int returnCode);
    // The context menus (DocumentWindow+ContextMenus.cpp): of an item, of a tab column, of the
    // window (empty space, the outline column's title) and of a text or non-text column's title.
    void popUpMenu(OutlineMenu menu, QPointF point) override;
    void popUpContextMenu(ContextMenuKind kind, QPointF pointInView) override;
    void popUpNamedContextMenu(const QString& name, QPointF point);
    // A new, unvalidated context menu of the name ("item", "tab", "window", "text column",
    // "non-text column"); its entries send their actions up the responder chain.
    std::unique_ptr<QMenu> makeContextMenu(const QString& name);
    // Where a context menu is shown; by default at the mouse, modal until it closes. Tests
    // replace it to look at the menu.
    void setContextMenuPresenter(std::function<void(QMenu*)> presenter)
    {
        _contextMenuPresenter = std::move(presenter);
    }
    // Adds what the application keeps to each context menu as it is made (the border, colour and
    // library submenus), given the menu and its name.
    void addContextMenuExtension(std::function<void(QMenu*, const QString&)> extension)
    {
        _contextMenuExtensions.push_back(std::move(extension));
    }
    void showContextualMenuForColumnAt(QPointF point) override;
    // The date and duration pickers of a row's fields (DocumentWindow+Pickers.cpp).
    QSizeF pickerSize(PickerKind kind) const override;
    void showPicker(PickerKind kind, const QString& value, QPointF screenPoint) override;
    // Find and replace through the find panel (WindowFind.cpp).
    WindowFind& windowFind() const { return *_find; }
    // The toolbar and the deferred validation of panels, bars and toolbar (WindowToolbar.cpp,
    // WindowValidation.cpp).
    WindowToolbar& windowToolbar() const { return *_toolbar; }
    WindowValidation& windowValidation() const { return *_validation; }
    void validatePanelButtonsForEditingItems() override;
    // Typing marks the document changed at once, before the field is stored, so Save, the
    // title's mark and the close question follow the first keystroke.
    bool isDocumentEdited() const override;
    void updateChangeCount() override;
    // Per-document notifications carry the document, whoever posts them.
    Value notificationObject() const override;
    // The print manager, the page set-up and the print commands (WindowPrinting.cpp).
    WindowPrinting& printing() const { return *_printing; }

    // OutlineViewDocument
    Value preference(const QString& key) const override;
    Ref<Dictionary> printOptions() const override;
    double minOffsetToOutline() const override;
    double printableWidth() const override;
    void setExpansionState(bool expand, const std::vector<ControllerItem*>& items) override;
    void setChecked(bool checked, const std::vector<ControllerItem*>& items) override;
    void setInlined(bool folded, const std::vector<ControllerItem*>& items) override;
    void setSelectedColumnAt(QPointF point) override;
    void addSelectedColumnAt(QPointF point) override;
    void rangeSelectedColumnAt(QPointF point) override;
    void deselectAllColumns() override;
    void moveColumnWithDict(const Ref<Dictionary>& column, const Ref<Dictionary>& destination, bool after) override;
    void resizeColumns() override;
    void setColumnTitleTo(const Ref<Dictionary>& column, const Value& title) override;
    bool popUpConnectionsOf(ControllerItem* item, QPointF point) override;

    // StorageWindow: the field editor's state around saving.
    OutlineItem* editingItem() override;
    void forceStoreCurrentEditingTextToItem() override;
    QString cursoredField() override;
    bool setEditingWoUndo(bool editing, OutlineItem* item, bool withSelection) override;
    bool endEditingForSave(OutlineItem* item) override;
    std::vector<Range> selectedRanges() override;
    void setSelectedRangesWithoutScroll(const std::vector<Range>& ranges) override;

    // Previews (DocumentWindow+Previews.cpp), drawn as the outline prints: the package's
    // ".Preview.pdf" at every save (its first page only when the preferences say), and the whole
    // outline into the preview cache when the window closes.
    QByteArray previewPdfOfFocusedView() override;
    // The rows on screen in the focused pane, top row first, and what each looks like: the view
    // files the package preview is drawn from when the window cannot draw it.
    std::vector<OutlineItem*> displayedItemsArray() override;
    Ref<Dictionary> dictionaryForPreview(OutlineItem* item) override;
    bool createPreviewForWholeDocument() override;
    // After a save: the first page of the preview as the package's freedesktop thumbnail (the
    // file managers' cache of pictures of files), so the package shows its first page there.
    void writePreviewThumbnail();

    // LifecycleWindow
    bool hasMarkedText() override;
    // Revert (DocumentWindow+Revert.cpp): nothing of the window, its controller or its panes
    // keeps an item of the outline the read will free.
    void prepareForRevert() override;
    void windowWillClose() override;
    void registerSpecialColumnDictionaries() override;
    void registerTitlesForSpecialColumns() override;
    void registerOpenDocument(const QString& path) override;
    // The document was read without some of its files: once the reading is over, the user is
    // shown which and why, and goes on with what was read or saves it elsewhere.
    void reportLostPackageParts(const std::vector<LostPackagePart>& parts) override;
    bool changeConnectionsWithObjects(const Ref<Array>& requests) override;
    void updateConnectionLineNumber() override;
    bool removeInvalidConnectionsFromTextsOfItem(OutlineItem* item) override;

    // DocumentAttributesWindow
    Ref<Array> connectionDescriptionArray() override;
    Ref<Dictionary> connectionSerialDict() override;
    Ref<Array> connectionSerialArray() override;
    void applyControllerAttributes(const Ref<Dictionary>& attributes) override;
    QRectF windowFrame() override;
    QRectF documentPaneFrame() override;
    QRectF commentPaneFrame() override;
    QRectF sidePaneFrame() override;
    QRectF topPaneFrame() override;
    std::vector<EditorPaneState> editorPanes() override;
    QString displayName() override;
    QString documentFilePath() override { return documentFileName(); }
    void setPrintInformation(const Value& information) override;

    // The filter pane in the top pane's "filter" tab (DocumentWindow+Filter.cpp); null until the
    // window is made up.
    FilterPane* filterPane() const { return _filterPane.get(); }
    QTabWidget* topPaneTabs() const { return _topPaneTabs; }
    ControllerDocument& filterController() override { return *_controller; }
    // The palettes' front document, and the palettes behind the controller's commands.
    ControllerDocument& paletteController() override { return *_controller; }
    StylingServices* stylingServices() const override;
    StyleExtrasServices* styleExtrasServices() const override;
    void setFindStringToToolbar(const QString& string) override;
    bool isFilterPaneShown() override;
    QWidget* filterWindow() override { return this; }

    // The stylesheet panel's document and the controller's styling services
    // (DocumentWindow+StyleSheetPanel.cpp).
    ControllerDocument& stylesheetController() override { return *_controller; }
    void invalidatePanelUpdateTimer() override;
    void showItemStylesheet(ControllerItem* item) override;

    // The preference snapshot; tests give their own.
    void setPreferences(const Ref<Dictionary>& preferences) { _preferences = preferences; }

    // Export (DocumentWindow+Export.cpp): the save panel with the format pop-up, and the request
    // built for the chosen format.
    DocumentExportPluginManager& exportPluginManager() const { return *_pluginManager; }
    QWidget* fileFormatView() const { return _fileFormatView; }
    QComboBox* fileFormatPopUp() const { return _fileFormatPopUp; }
    void exportFile();
    void changeFileFormat();
    int exportFileFormat() override;
    void exportFileSavePanelDidEnd(int returnCode, const QString& path);
    bool exportFileToPath(const QString& path);
    // The inputs of an export from the live document, with the parts (ExportRequestPart flags)
    // the format reads; everything in them is a copy.
    ExportInputs exportInputs(unsigned parts);
    ExportPanel* exportSavePanel() const { return _exportSavePanel.get(); }
    // The panel the export command shows; tests give their own.
    void setExportPanelFactory(std::function<std::unique_ptr<ExportPanel>()> factory)
    {
        _exportPanelFactory = std::move(factory);
    }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWindow();
    void buildMenus();
    void buildFileLinkMenus();
    // The preferences confirmed in the Preferences window and the redraws it asks for.
    void observePreferences();
    void preferencesDidChange(const Ref<Dictionary>& changedGroups);
    void registerActions();
    void doMakeUpWindow();
    void ensureTopItem();
    void restoreFrames();
    void scrollPanesToStoredOrigins();
    void putCursorOnFirstItemOfNewDocument();
    void restoreEditedState();
    void updateEditedMark();
    void validateToolbar();
    void saveDocumentCommand(bool saveAs);
    bool boolAttribute(const QString& key) const;
    void toggleAttribute(const QString& key);
    void runOnMainThread(std::function<void()> work);
    void createTextView();
    void parkFieldEditor();
    void createFontConfigurer();
    void registerTextAttributeActions();
    void buildFileFormatView();
    void selectStoredExportFormat();
    Ref<Dictionary> exportRecordOfItem(
        ControllerItem* item, const Ref<Dictionary>& linkedColumns, const Ref<Dictionary>& columnsDictionary, unsigned parts);
    void registerConnectionActions();
    void registerListActions();
    std::optional<bool> validateListAction(const QString& action, int tag) const;
    void installConnectionPanes();
    void installSidePanes();
    void registerSidePaneActions();
    std::optional<bool> validateSidePaneMenuItem(QAction* item, const QString& action, int tag);
    // Shows or hides the map column by "window.show_map".
    void tileMapColumn();
    void registerConnectionsForFilters(bool registering);
    std::optional<bool> validateConnectionMenuItem(const QString& action);
    void registerCommentActions();
    std::optional<bool> validateTextAttributeMenuItem(QAction* item);
    // The tabs of the top pane (filter, connections), made on first use.
    QTabWidget* topPaneTabs();
    void makeFilterPane();
    std::optional<bool> validateFilterMenuItem(QAction* item);
    void registerFilterActions();
    void registerSheetActions();
    std::optional<bool> validateSheetMenuItem(const QString& action, int tag) const;
    std::optional<bool> validateContextMenuItem(const QString& action) const;
    // The saved filters, for the selected items or for the whole document, and Cancel.
    void fillFilterMenu(QMenu* menu, bool forItem);
    void registerCommandActions();
    std::optional<bool> validateGeneralCommand(QAction* item);
    std::optional<bool> validateEditingCommand(QAction* item);
    void fillSubmenu(QMenu* submenu);
    void popUpZoomMenu(QWidget* button, bool note = false);
    void runTemplateSheet();
    // Every item's checkbox and label sizes, which place the rows' text, measured for the cells
    // of the current view mode.
    void measureLabelsAndCheckboxes();
    // The panes sized in the window, then every row laid out for their widths.
    void layOutPanes();

    std::unique_ptr<OutlinerDocument> _outlinerDocument;
    std::unique_ptr<ControllerDocument> _controller;
    OutlineViewCellHost _host;
    // The view controller of each view mode (0 outline, 1 tree; the tree mode's is made when the
    // mode is first shown) and the one of the current mode, which every call goes to.
    std::array<std::unique_ptr<ControllerOutlinerView>, 2> _view_controllers;
    ControllerOutlinerView* _view = nullptr;
    WindowQuestions _questions {this};
    std::unique_ptr<WindowPasswordPrompt> _passwordPrompt;
    Ref<Dictionary> _preferences;
    WindowBarFactory* _barFactory = nullptr;
    std::function<void(const QString&)> _openDocumentRegistry;

    QSplitter* _windowSplit = nullptr;
    QSplitter* _editorBaseSplit = nullptr;
    QWidget* _editorBase = nullptr;
    QWidget* _barArea = nullptr;
    RulerView* _ruler = nullptr;
    QSplitter* _documentSplit = nullptr;
    QScrollArea* _notePane = nullptr;
    YX_noteView* _noteView = nullptr;
    // Lives in whichever view it was last placed in, which may go away with its pane.
    mutable QPointer<ImageResizeView> _imageResizeView;
    // Lives on the pane it edits in (or in the comment pane) and without a parent while parked,
    // so the window deletes it itself.
    QPointer<YX_textView> _textView;
    WindowFieldEditorHost _fieldEditorHost {this};
    WindowClipboardServices _clipboardServices {this};
    WindowStylingServices _stylingServices {this};
    QWidget* _sidePane = nullptr;
    QWidget* _topPane = nullptr;
    QWidget* _statusBarView = nullptr;
    QWidget* _messageBand = nullptr;
    QLabel* _messageText = nullptr;
    QProgressBar* _messageRate = nullptr;
    QPointer<QWidget> _bars[6];
    QTimer* _toolbarTimer = nullptr;
    QUR_eventPathTextView* _eventPath = nullptr;
    std::unique_ptr<WindowFontConfigurerHost> _fontConfigurerHost;
    QPointer<YX_fontAttrConfTextView> _fontConfigurer;
    std::unique_ptr<WindowFind> _find;
    std::unique_ptr<DocumentExportPluginManager> _pluginManager;
    QWidget* _fileFormatView = nullptr; // VIEW_file_format
    QComboBox* _fileFormatPopUp = nullptr; // PUB_file_format
    std::unique_ptr<ExportPanel> _exportSavePanel;
    std::function<std::unique_ptr<ExportPanel>()> _exportPanelFactory;
    std::unique_ptr<WindowValidation> _validation;
    WindowToolbar* _toolbar = nullptr; // a child QObject
    std::unique_ptr<WindowPrinting> _printing;
    QImage _previewFirstPage; // drawn with the last preview, written as the thumbnail after the save
    QPointer<QDialog> _connectionSheet;
    ConnectionLineEditorView* _connectionEditor = nullptr; // owned by the sheet
    std::unique_ptr<ConnectionPane> _connectionPane;
    std::unique_ptr<AllConnectionsPane> _allConnectionsPane;
    std::unique_ptr<WindowSidePanes> _sidePanes;
    QWidget* _documentRow = nullptr; // the map column and the document split side by side
    QTabWidget* _topPaneTabs = nullptr;
    std::unique_ptr<FilterPane> _filterPane;
    std::unique_ptr<WindowCommentServices> _commentServices;
    QPointer<QDialog> _sheet;
    // The Gather sheet's matrices keep their last choice while the document is open.
    int _gatherMode = 1;
    int _gatherDestination = 1;
    std::function<void(QMenu*)> _contextMenuPresenter;
    std::vector<std::function<void(QMenu*, const QString&)>> _contextMenuExtensions;
    QMenu* _zoomMenu = nullptr; // a child
    QMenu* CMENU_fileLinkAppearance = nullptr; // a child
    QMenu* CMENU_fileLinkText = nullptr; // a child
    int _fileLinkFormat = 0;
    int _fileLinkText = 0;
    SelectionInfoWindow* WIN_selection_info = nullptr; // a child

    Ref<Array> _pendingPaneInfos;

    bool _windowFrameInitFlag = false;
    bool _isMakingUpWindow = false;
    bool _isDoingQueuedJobs = false;
    bool _needUpdateTextViewFrame = false;
    bool _isClosing = false;
    // Whether the document was converted from an older format at opening: it stays edited until saved.
    bool _convertedAtOpening = false;
};

} // namespace ziv
