/*
 * Runs the application from launch to quit: it registers the menu actions, reopens documents,
 * opens files, reports failures and fills each document window's menus. The constructor puts the
 * delegate into several shared hooks, and the destructor takes it out again. Menu items carry an
 * action name that leads back to a handler from registerActions, while validateMenuItem decides
 * whether they are enabled. Launch and quit talk through the user defaults: quitting stores the
 * paths of the open documents, and the next launch reads and removes that list. If there is none,
 * the list of documents still registered as open serves instead, so the quitting flag must keep
 * closing documents from emptying it.
 */
#include "app/ApplicationDelegate.h"

#include "Plugins_non_bundled/DocumentPluginManagers.h"

#include "app/ApplicationDefaults.h"
#include "app/BugReport.h"
#include "app/UpdateChecker.h"
#include "app/MenuKeyEquivalents.h"
#include "app/PreferencesWindowHost.h"
#include "app/ProgressionPanel.h"
#include "app/ShortcutManager.h"
#include "document_window/SharedProgressPanel.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/PanelFolders.h"
#include "filters/FilterDocumentWindow.h"
#include "stylesheet_editors/NamedStylesEditor.h"
#include "stylesheet_editors/StyleFileDocuments.h"
#include "stylesheet_editors/StyleSheetDocument.h"
#include "filters/FilterPalette.h"
#include "stylesheet_editors/StyleSheetPanel.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/BackgroundJobs.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/UserDefaults.h"
#include "platform/values/Archiver.h"
#include "platform/files/ApplicationFolders.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSysInfo>
#include <QWidget>

#include <algorithm>

namespace ziv {

namespace {

// Does not own the object. The first delegate constructed sets it, and only that delegate's
// destructor clears it.
ApplicationDelegate* gSharedDelegate = nullptr;

// The modifier masks are single bits, so they combine with a bitwise or, as in kCommand | kShift
// for Save As.
constexpr unsigned kCommand = 1u << 20;
constexpr unsigned kShift = 1u << 17;

// Compares absolute, cleaned paths, so "/a/../b/x" and "/b/x" are the same file. The cleaning
// works on the text alone: two paths that reach one file through a symbolic link count as
// different. An empty path equals nothing, not even another empty one, so a list entry without a
// path is never taken for the clippings document.
bool sameFile(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty()
        && QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

void beep()
{
    QApplication::beep();
}

// A document package is a folder, and a file dialog steps into a folder where a file would be
// chosen: without this no package could be opened from the panel. A package chosen (its path
// typed, or selected and opened) or stepped into (a double click) is taken as the document.
class DocumentOpenPanel : public QFileDialog {
public:
    DocumentOpenPanel(QWidget* parent, const QString& folder, const QString& filter)
        : QFileDialog(parent, QObject::tr("Open"), folder, filter)
    {
        setObjectName(QStringLiteral("OpenPanel"));
        // Several files can be selected at once, which is why the result is a list.
        setFileMode(QFileDialog::ExistingFiles);
        // The platform's own dialog tells nothing of the folders chosen or stepped into.
        setOption(QFileDialog::DontUseNativeDialog);
        // Stepping into a package ends the dialog with that package as the only choice. Entering
        // an ordinary folder fails the test and browsing goes on.
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& entered) {
            if (isPackage(entered))
                choose({entered});
        });
    }
    // Packages are reported from _chosen, because after stepping into one the dialog's own
    // selection no longer stands for the package itself. For plain files _chosen stays empty and
    // the dialog's selection is used.
    QStringList chosenPaths() const { return _chosen.isEmpty() ? selectedFiles() : _chosen; }

protected:
    // Takes the shortcut only if everything selected is a package. A selection that mixes packages
    // and files goes through the normal accept of QFileDialog.
    void accept() override
    {
        const QStringList files = selectedFiles();
        // The check for an empty list is needed because all_of is true for an empty range, which
        // would close the dialog as accepted with nothing chosen.
        if (!files.isEmpty() && std::all_of(files.begin(), files.end(), isPackage))
            choose(files);
        else
            QFileDialog::accept();
    }

private:
    // Both conditions count: an ordinary folder has no document type, and a plain document file is
    // no folder, so neither is treated as a package.
    static bool isPackage(const QString& path)
    {
        return QFileInfo(path).isDir() && !ZivDocumentController::typeForPath(path).isEmpty();
    }
    // _chosen is set before done() ends the dialog, so chosenPaths() already has its answer when
    // exec() returns. done() is called directly because accept() could step into the folder again.
    void choose(const QStringList& paths)
    {
        _chosen = paths;
        done(QDialog::Accepted);
    }

    // Empty unless the dialog ended through choose().
    QStringList _chosen;
};

} // namespace

PreferencesWindowHost::~PreferencesWindowHost() = default;

namespace {

// The document windows' layout reports, on the application's progress panel.
class WindowProgressPanel : public SharedProgressPanel {
public:
    // Each call looks up the shared panel afresh, so this class keeps no state and one instance
    // can serve all windows.
    void setMessage(const QString& message) override { ProgressionPanel::sharedInstance()->setMessage(message); }
    void setRate(double rate) override { ProgressionPanel::sharedInstance()->setRate(rate); }
    void hidePanel() override { ProgressionPanel::sharedInstance()->hidePanel(); }
};

// The static is created at the first call and keeps its address for the rest of the run. The
// destructor of the delegate relies on that when it compares the installed panel with this one.
SharedProgressPanel& progressPanelForWindows()
{
    static WindowProgressPanel panel;
    return panel;
}

} // namespace

// Keeps references to the defaults and the controller, so both must outlive the delegate. Ending
// the program goes through the replaceable _terminate function, which by default quits the Qt
// event loop.
ApplicationDelegate::ApplicationDelegate(
    ApplicationDefaults& defaults, ZivDocumentController& controller, QObject* parent)
    : QObject(parent)
    , _applicationDefaults(defaults)
    , _defaults(defaults.defaults())
    , _controller(controller)
    , _terminate([] { QCoreApplication::quit(); })
{
    if (!gSharedDelegate)
        gSharedDelegate = this;
    else
        platformLog(QStringLiteral("Attempt to allocate more than one ApplicationDelegate object!"));
    _controller.setHost(this);
    // Must exist before any window gets its menus or a menu item is validated, since the Import
    // menu asks it for plugins by index.
    _pluginManager = std::make_unique<DocumentImportPluginManager>(&_defaults);
    for (ziv_file_import_plugin* plugin : _pluginManager->plugins())
        plugin->synchronizeToDefaults();
    registerActions();
    // A saved stylesheet file reaches the named styles bound to it in every open outline, and a
    // bound file double-clicked in a named styles editor opens here.
    StyleSheetDocument::stylesheetFileSaved() = [this] { forceUpdateStylesheetsOfAllDocuments(); };
    // This hook and the one above capture this in a function held outside the object, so the
    // destructor has to reset both.
    NamedStylesEditor::openFileWithApplication() = [this](const QString& path) { return openAnyDocument(path); };
    registerServiceActions();
    installPaletteHooks();
    registerHelpActions();
    registerLibraryActions();
    installPaletteServices();
    installMultiFileFindHooks();
    // From here on the dispatcher can reach this object, so it comes after the handlers have been
    // registered.
    ActionDispatcher::sharedDispatcher().setApplicationDelegate(this);
    SharedProgressPanel::install(&progressPanelForWindows());
}

// Undoes what the constructor installed, so that no shared object calls into a destroyed delegate.
// The panel, the dispatcher's delegate, the controller's host and the shared pointer are reset
// only if they still refer to this object, so a replacement installed meanwhile is left in place.
ApplicationDelegate::~ApplicationDelegate()
{
    if (SharedProgressPanel::installed() == &progressPanelForWindows())
        SharedProgressPanel::install(nullptr);
    NotificationCenter::defaultCenter().removeObserver(this);
    uninstallMultiFileFindHooks();
    StyleSheetDocument::stylesheetFileSaved() = nullptr;
    NamedStylesEditor::openFileWithApplication() = nullptr;
    uninstallPaletteServices();
    if (ActionDispatcher::sharedDispatcher().applicationDelegate() == this)
        ActionDispatcher::sharedDispatcher().setApplicationDelegate(nullptr);
    if (_controller.host() == this)
        _controller.setHost(nullptr);
    if (gSharedDelegate == this)
        gSharedDelegate = nullptr;
}

// Null before the first delegate is constructed and after that one is destroyed.
ApplicationDelegate* ApplicationDelegate::sharedInstance()
{
    return gSharedDelegate;
}

const QStringList& ApplicationDelegate::unavailablePanelActions()
{
    static const QStringList actions = {QStringLiteral("showPreferences:"),
        QStringLiteral("openKeyboardShortcutsList:")};
    return actions;
}

// Binds action names to code. The same strings are set on the items in installApplicationMenus and
// compared in validateMenuItem, and the compiler notices no mismatch, so a renamed action has to
// be changed in all of these places.
void ApplicationDelegate::registerActions()
{
    setActionHandler(QStringLiteral("newDocument:"), [this](QObject*) { newDocument(); });
    setActionHandler(QStringLiteral("openDocument:"), [this](QObject*) { openDocument(); });
    // The item's data holds the full path, put there by fillRecentMenu, because its title shows
    // only the file name.
    setActionHandler(QStringLiteral("openRecentDocument:"), [this](QAction* item) {
        if (!item)
            return;
        QString error;
        bool told = false;
        // Beeps only when the open failed and told is still false; when told is set, the user has
        // already heard of the failure.
        if (!_controller.openDocumentWithContentsOfFile(item->data().toString(), true, &error, &told) && !told)
            beep();
    });
    setActionHandler(QStringLiteral("clearRecentDocuments:"), [this](QObject*) { _controller.clearRecentDocuments(); });
    setActionHandler(QStringLiteral("performClose:"), [](QObject*) {
        if (QWidget* window = QApplication::activeWindow())
            window->close();
    });
    setActionHandler(QStringLiteral("quitApplication:"), [this](QObject*) { quitApplication(); });
    setActionHandler(QStringLiteral("bringNextWindowToFront:"), [this](QObject*) { bringNextWindowToFront(); });
    setActionHandler(QStringLiteral("importFile:"), [this](QAction* item) { importFile(item); });
    setActionHandler(QStringLiteral("openFilterPalette:"), [this](QObject*) { openFilterPalette(); });
    setActionHandler(QStringLiteral("openBGColorPanel:"), [this](QObject*) { openBGColorPanel(); });
    setActionHandler(QStringLiteral("openBoxPanel:"), [this](QObject*) { openBoxPanel(); });
    setActionHandler(QStringLiteral("editStylesheet:"), [this](QObject*) { editStylesheet(); });
    setActionHandler(QStringLiteral("openDocumentPropertiesPanel:"), [this](QObject*) { openDocumentPropertiesPanel(); });
    setActionHandler(QStringLiteral("togglePalettesVisibility:"), [this](QObject*) { togglePalettesVisibility(); });
    setActionHandler(QStringLiteral("forceUpdateStylesheetsOfAllDocuments:"),
        [this](QObject*) { forceUpdateStylesheetsOfAllDocuments(); });
    // The global hot key's action: ZiV comes to the front with its front document window.
    setActionHandler(QStringLiteral("bringQURtoFront:"), [this](QObject*) {
        // The front document is used even if another window, such as a palette, is active. Only
        // with no document open does the active window take its place, and there may be none of
        // those either.
        const std::vector<DocumentWindow*>& documents = _controller.documents();
        QWidget* front = documents.empty() ? QApplication::activeWindow() : documents.front();
        if (!front)
            return;
        front->show();
        front->raise();
        front->activateWindow();
    });
    // A new stylesheet or named-style document in a window of its own.
    setActionHandler(QStringLiteral("openNewStylesheetSet:"), [](QObject*) { openNewStylesheetDocument(); });
    setActionHandler(QStringLiteral("openNewNamedStyleSet:"), [](QObject*) { openNewNamedStyleDocument(); });
    // A new filter in a window of its own (it deletes itself when closed).
    setActionHandler(QStringLiteral("openNewFilter:"), [](QObject*) {
        // Nothing here keeps the pointer, as the window manages its own lifetime.
        auto* window = new FilterDocumentEditorWindow;
        window->show();
        window->raise();
        window->activateWindow();
    });
    // The preferences actions do nothing while no preferences window has been set, and
    // validateMenuItem disables their items in that case.
    setActionHandler(QStringLiteral("showPreferences:"), [this](QObject*) {
        if (_preferencesWindow)
            _preferencesWindow->showPreferences();
    });
    setActionHandler(QStringLiteral("openKeyboardShortcutsList:"), [this](QObject*) {
        if (_preferencesWindow)
            _preferencesWindow->openKeyboardShortcutsList();
    });
    // The tag is the index of the pane, as given out by constructMenusForPreferences.
    setActionHandler(QStringLiteral("selectPreferencePane:"), [this](QObject* item) {
        if (_preferencesWindow && item)
            _preferencesWindow->selectPreferencePane(menuItemTag(item));
    });
}

// Puts one item per pane at the top of the menu, in pane order, and leaves existing items below.
// Each item's tag is its pane index, which selectPreferencePane: reads back.
void ApplicationDelegate::constructMenusForPreferences(QMenu* menu)
{
    if (!menu || !_preferencesWindow)
        return;
    const QStringList names = _preferencesWindow->paneNames();
    for (int i = 0; i < names.size(); ++i) {
        // "Drag & Drop" keeps its ampersand instead of making it a mnemonic.
        auto* item = new QAction(QString(names[i]).replace(QLatin1Char('&'), QStringLiteral("&&")), menu);
        // Inserts at position i. With panes A and B and an existing item X, A goes before X, then
        // B goes before the action at index 1, again X, giving A, B, X. Past the end value(i) is
        // null, and inserting before null appends.
        menu->insertAction(menu->actions().value(i), item);
        setMenuItemAction(item, QStringLiteral("selectPreferencePane:"));
        setMenuItemTarget(item, this);
        setMenuItemTag(item, i);
    }
}

// Toggles the palette, then records the visibility that resulted, so the stored value must be read
// after the toggle. The next launch shows the palette again if it is true.
void ApplicationDelegate::openFilterPalette()
{
    FilterPalette* palette = FilterPalette::sharedInstance();
    openOrClosePalette(palette);
    _defaults.setObject(palette->isVisible(), QStringLiteral("global.isFilterPaletteShown"));
}

void ApplicationDelegate::editStylesheet()
{
    // The panel gets its defaults before sharedInstance() is called, here as well as at launch.
    StyleSheetPanel::setUserDefaults(&_defaults);
    StyleSheetPanel* panel = StyleSheetPanel::sharedInstance();
    openOrClosePalette(panel);
    _defaults.setObject(panel->isVisible(), QStringLiteral("global.isStyleSheetPanelShown"));
}

// ---------------------------------------------------------------------------------------------
// Launch and reopening

void ApplicationDelegate::applicationWillFinishLaunching()
{
    platformLog(QStringLiteral("%1 started in %2 bit mode. [%3]")
                    .arg(QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion())
                    .arg(QSysInfo::WordSize)
                    .arg(QSysInfo::prettyProductName()));
}

// Restores the palettes first, then the documents of earlier runs, and last the files given at
// launch. A file that is both in a stored list and in the argument is thus asked for a second time
// once it is already open.
void ApplicationDelegate::applicationDidFinishLaunching(const QStringList& files)
{
    // Asked before the reopening consumes the lists it looks at.
    const bool dealtWith = applicationOpenUntitledFile();
    if (_defaults.boolForKey(QStringLiteral("global.isFilterPaletteShown")))
        FilterPalette::sharedInstance()->show();
    reopenColorAndBorderPalettes();
    if (_defaults.boolForKey(QStringLiteral("global.isStyleSheetPanelShown"))) {
        StyleSheetPanel::setUserDefaults(&_defaults);
        StyleSheetPanel::sharedInstance()->show();
    }
    if (_defaults.boolForKey(QStringLiteral("global.isDocumentPropertiesPanelShown")))
        openDocumentPropertiesPanel();
    openLastOpenedDocuments();
    // Only failures the user has not yet been told of are gathered here; all of them go to the
    // log.
    std::vector<std::pair<QString, QString>> failures;
    // A style file opens a window that the controller's document list does not contain. Without
    // this flag a launch with just a stylesheet would also get an untitled document.
    bool openedStyleFile = false;
    for (const QString& file : files) {
        QString error;
        bool told = false;
        if (!openAnyDocument(file, &error, &told)) {
            platformLog(QStringLiteral("*** can't open document: %1 [%2]").arg(file, error));
            if (!told)
                failures.emplace_back(file, error);
        } else if (isStyleFilePath(file)) {
            openedStyleFile = true;
        }
    }
    // Without a window there is no menu to start from, so a launch that opened nothing shows an
    // untitled document even when the preferences ask for none.
    if ((!dealtWith && files.isEmpty()) || (_controller.documents().empty() && !openedStyleFile))
        _controller.openUntitledDocumentAndDisplay(true);
    // Told once a window is there to carry the alert.
    for (const auto& [file, error] : failures)
        reportOpenFailure(file, error);
    // Comes after the windows and alerts of the launch have been set up.
    startUpdateChecking();
}

// True means that no untitled document is wanted, not that one was opened. That is so when the
// preference is off, when either stored list has entries, or when default documents are set. The
// answer changes once openLastOpenedDocuments has run, because that removes and rewrites those
// keys.
bool ApplicationDelegate::applicationOpenUntitledFile() const
{
    if (!_defaults.boolForKey(kCreateNewDocKey))
        return true;
    const Ref<Array> saved = _defaults.arrayForKey(kSavedFilesKey);
    const Ref<Array> last = _defaults.arrayForKey(kLastOpenedDocumentsKey);
    if ((saved && saved->count()) || (last && last->count()))
        return true;
    return !_defaults.objectForKey(kDefaultFilesKey).isNil() && !_defaults.objectForKey(kDefaultFilesKey).isNull();
}

QString ApplicationDelegate::defaultClippingsPath()
{
    return libraryDirectory() + QStringLiteral("/Clippings/DefaultClippings.") + kZivDocumentExtension;
}

// Updates the panel but does not show it, which is left to the caller. The rate is the share
// already finished: the second of four documents (index 1) shows 0.25, and the first shows 0. A
// count of zero gives 0 instead of a division by zero.
void ApplicationDelegate::showOpeningProgress(const QString& path, qsizetype index, qsizetype count)
{
    ProgressionPanel* panel = ProgressionPanel::sharedInstance();
    panel->setRate(count ? double(index) / double(count) : 0.0);
    panel->setMessage(QStringLiteral("%1 %2").arg(tr("Opening"), QFileInfo(path).fileName()));
}

// Reopens in a fixed order: session backups, default documents, documents of the last run,
// clippings. Each step passes over what an earlier one has already opened. Both lists may name the
// clippings document, so they only set a flag, and it is opened once at the end.
void ApplicationDelegate::openLastOpenedDocuments()
{
    bool wantsClippings = false;
    const QString clippings = defaultClippingsPath();
    // Remembers whether either list brought up the progress panel, so that it is shown once and
    // hidden only if it was shown.
    bool panelShown = false;

    // What a session that ended without Quit left edited comes first: the same files listed
    // below are then already open.
    reopenSessionBackups();

    // 1. The documents opened at every launch.
    const Value defaultFiles = _defaults.objectForKey(kDefaultFilesKey);
    // The setting may be an archive in a data value or a plain array. Anything else is expected to
    // leave no array, and then the whole step is skipped.
    Ref<Array> defaults;
    if (defaultFiles.type() == Value::Type::Data)
        defaults = unarchiveObjectWithData(defaultFiles.toData()).toArray();
    else
        defaults = defaultFiles.toArray();
    if (defaults) {
        ProgressionPanel::sharedInstance()->showPanel();
        panelShown = true;
        // The list that replaces the stored one after the loop. An entry whose file is missing or
        // cannot be opened is not added and so drops out of the setting.
        Ref<Array> kept = Array::create();
        QStringList opened;
        // The index counts all entries, including skipped ones, so the progress shown matches the
        // position in the list.
        for (qsizetype i = 0; i < defaults->count(); ++i) {
            const Ref<Dictionary> entry = defaults->objectAtIndex(i).toDictionary();
            const QString path = entry ? pathFromResourceLocationDictionaryWithBasePath(entry, QString()) : QString();
            if (sameFile(path, clippings)) {
                wantsClippings = true;
                // The clippings entry is rebuilt from the path found now, and stays in the setting
                // only while the file exists.
                if (QFileInfo::exists(path))
                    kept->addObject(Value(resourceLocationDictionaryWithPathAndBasePath(path, QString())));
                continue;
            }
            // An entry that is no dictionary also ends up here, with an empty path.
            if (path.isEmpty() || !QFileInfo::exists(path)) {
                platformLog(QStringLiteral("*** default document not found: %1").arg(path));
                continue;
            }
            if (_controller.documentForPath(path))
                continue;
            if (std::any_of(opened.begin(), opened.end(), [&](const QString& p) { return sameFile(p, path); })) {
                platformLog(QStringLiteral("*** found redundant entry: %1").arg(path));
                continue;
            }
            showOpeningProgress(path, i, defaults->count());
            QString error;
            if (_controller.openDocumentWithContentsOfFile(path, true, &error))
                kept->addObject(Value(entry));
            else
                platformLog(QStringLiteral("*** can't open default document: %1 [%2]").arg(path, error));
            // Added even when opening failed, so a second entry for the same file is not tried
            // again.
            opened.append(path);
        }
        if (kept->count()) {
            QString archiveError;
            // Always written back as an archive, even if the setting was read as a plain array.
            _defaults.setObject(Value::data(archivedDataWithRootObject(Value(kept), &archiveError)), kDefaultFilesKey);
        } else {
            // With nothing left the key is removed, which matters to applicationOpenUntitledFile:
            // it takes a present value as a sign that documents will open.
            _defaults.removeObjectForKey(kDefaultFilesKey);
        }
    }

    // 2. The documents of the last run: those named at Quit, or after a crash those still
    // listed as open.
    if (_defaults.boolForKey(kOpenSavedDocKey)) {
        // The list stored at Quit has precedence. The open-document list is used only if that one
        // is missing or empty, and it is copied before being cleared, so the loop runs over its
        // own array.
        Ref<Array> list = _defaults.arrayForKey(kSavedFilesKey);
        if (!list || !list->count()) {
            const Ref<Array> last = _defaults.arrayForKey(kLastOpenedDocumentsKey);
            list = last ? last->mutableCopy() : Array::create();
            // The documents reopened register themselves again.
            _applicationDefaults.clearOpenDocuments();
        }
        if (list->count()) {
            if (!panelShown)
                ProgressionPanel::sharedInstance()->showPanel();
            panelShown = true;
            QStringList opened;
            for (qsizetype i = 0; i < list->count(); ++i) {
                const Value& entry = list->objectAtIndex(i);
                // Entries are either strings or UTF-8 bytes. Any other type leaves the path empty
                // and leads to the beep below.
                QString path;
                if (entry.isString())
                    path = entry.toString();
                else if (entry.type() == Value::Type::Data)
                    path = QString::fromUtf8(entry.toData());
                if (sameFile(path, clippings)) {
                    wantsClippings = true;
                    continue;
                }
                if (path.isEmpty()) {
                    beep();
                    continue;
                }
                if (std::any_of(opened.begin(), opened.end(), [&](const QString& p) { return sameFile(p, path); })) {
                    platformLog(QStringLiteral("*** found redundant entry: %1").arg(path));
                    continue;
                }
                // A file that has gone since the last run is passed over without a beep or a log
                // line.
                if (!QFileInfo::exists(path))
                    continue;
                // Already opened, for example as a default document or from a session backup.
                if (_controller.documentForPath(path)) {
                    platformLog(QStringLiteral("+++++ [%1] %2").arg(i).arg(path));
                    continue;
                }
                showOpeningProgress(path, i, list->count());
                platformLog(QStringLiteral("****** [%1] %2").arg(i).arg(path));
                QString error;
                if (!_controller.openDocumentWithContentsOfFile(path, true, &error)) {
                    platformLog(QStringLiteral("*** can't open last saved document: %1 [%2]").arg(path, error));
                    beep();
                }
                opened.append(path);
            }
        }
        // The list serves one launch. Left in place, it would be taken for a fresh one by
        // applicationWillTerminate, which stores the open documents only when it finds none.
        _defaults.removeObjectForKey(kSavedFilesKey);
    }

    // 3. The clippings document, last and once.
    if (wantsClippings)
        openDefaultClippingsFile();
    if (panelShown)
        ProgressionPanel::sharedInstance()->hidePanel();
}

// Does nothing if the file does not exist or is open already, so it can be called without checking
// first.
void ApplicationDelegate::openDefaultClippingsFile()
{
    const QString path = defaultClippingsPath();
    if (!QFileInfo::exists(path) || _controller.documentForPath(path))
        return;
    QString error;
    if (!_controller.openDocumentWithContentsOfFile(path, true, &error))
        platformLog(QStringLiteral("*** can't open default clipping: %1 [%2]").arg(path, error));
}

// ---------------------------------------------------------------------------------------------
// Quit and termination

void ApplicationDelegate::handleBackgroundJob(bool running)
{
    // The count kept there is what disables Quit in validateMenuItem while a job is running.
    BackgroundJobs::shared().handleBackgroundJob(running);
}

// Stores absolute, cleaned paths, so the next launch does not depend on its working directory.
// Untitled documents have no path and are left out. With synchronise false the caller has to write
// the defaults out itself.
void ApplicationDelegate::storeDocumentsForNextLaunch(bool synchronise)
{
    Ref<Array> files = Array::create();
    for (DocumentWindow* window : _controller.documents()) {
        const QString path = window->outlinerDocument().fileName();
        if (!path.isEmpty())
            files->addObject(Value(QDir::cleanPath(QFileInfo(path).absoluteFilePath())));
    }
    if (files->count())
        _defaults.setObject(Value(files), kSavedFilesKey);
    else
        _defaults.removeObjectForKey(kLastOpenedDocumentsKey);
    if (synchronise)
        _defaults.synchronize();
}

// Returns true once every document has closed and termination has been started, false if the user
// cancelled. After a cancel the program goes on as before, so the stored list and the flag are
// both taken back.
bool ApplicationDelegate::quitApplication()
{
    // Set before any document closes: documentDidClose checks it and leaves the open-document list
    // alone, so a crash halfway through the quit can still be recovered from.
    _isApplicationQuitting = true;
    // Drops an older list, so that none survives when the preference for reopening is off.
    _defaults.removeObjectForKey(kSavedFilesKey);
    // Has to happen before closeAllDocuments, while the controller still knows the documents. It
    // is synchronised at once, so the list is on its way to disk before any question is asked.
    if (_defaults.boolForKey(kOpenSavedDocKey))
        storeDocumentsForNextLaunch(true);
    // Each edited document asks; a cancelled question stops the quit with the rest still open.
    if (_controller.closeAllDocuments()) {
        applicationWillTerminate();
        if (_terminate)
            _terminate();
        return true;
    }
    // A later crash recovers from the open-document list, not from this aborted list.
    _defaults.removeObjectForKey(kSavedFilesKey);
    _defaults.synchronize();
    // From now on closing a document removes it from the open-document list again.
    _isApplicationQuitting = false;
    return false;
}

// Shared by Quit and by a session that ends without questions. It stores the document list if
// needed, lets observers of the termination notification act, saves the preferences and finally
// writes the defaults out.
void ApplicationDelegate::applicationWillTerminate()
{
    if (_defaults.boolForKey(kOpenSavedDocKey)) {
        // After a Quit the list is normally filled already and must not be replaced, since the
        // documents are closed by now. When the session ends without questions they are still
        // open, and their paths are collected here.
        const Ref<Array> saved = _defaults.arrayForKey(kSavedFilesKey);
        if (!saved || !saved->count())
            storeDocumentsForNextLaunch(false);
    }
    // True only while the layout, the notification and the preferences are dealt with, and reset
    // before the final write.
    _isApplicationTerminating = true;
    // Asks exists() first, because sharedInstance() would otherwise be called for a panel that was
    // never used.
    if (StyleSheetPanel::exists())
        StyleSheetPanel::sharedInstance()->savePanelLayout();
    // The observers receive the address of the defaults, so what they store goes into the same
    // object that is synchronised below.
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("ZiV object termination"), Value(),
        Dictionary::create({{QStringLiteral("defaults"), Value::pointer(&_defaults)}}));
    _applicationDefaults.savePreferences(Dictionary::create());
    _isApplicationTerminating = false;
    _defaults.synchronize();
}

void ApplicationDelegate::registerOpenDocument(const QString& path)
{
    _applicationDefaults.registerOpenDocument(path);
}

// A document closed by the user leaves the open-document list and is not reopened after a crash.
// During a quit it stays listed, because the quit may yet be cancelled or cut short.
void ApplicationDelegate::documentDidClose(const QString& path)
{
    if (!_isApplicationQuitting)
        _applicationDefaults.unregisterOpenDocument(path);
}

// ---------------------------------------------------------------------------------------------
// Window commands

void ApplicationDelegate::newDocument()
{
    _controller.openUntitledDocumentAndDisplay(true);
}

// Offers every extension the controller reads together with the style file extensions, matching
// the two kinds that openAnyDocument tells apart. Each chosen file is opened on its own, so one
// failure does not stop the others.
void ApplicationDelegate::openDocument()
{
    QStringList filters;
    for (const QString& extension : ZivDocumentController::readableExtensions() + styleFileExtensions())
        filters.append(QStringLiteral("*.") + extension);
    // The front document's folder, else the user's documents.
    auto* front = dynamic_cast<DocumentWindow*>(QApplication::activeWindow());
    const QString folder = panelStartFolder(front ? front->outlinerDocument().fileName() : QString());
    DocumentOpenPanel panel(
        QApplication::activeWindow(), folder, tr("ZiV documents (%1)").arg(filters.join(QLatin1Char(' '))));
    // A cancelled dialog gives an empty list, so the loop does not run.
    const QStringList paths = panel.exec() == QDialog::Accepted ? panel.chosenPaths() : QStringList();
    for (const QString& path : paths) {
        QString error;
        bool told = false;
        if (!openAnyDocument(path, &error, &told) && !told)
            reportOpenFailure(path, error);
    }
}

// Returns whether the file was opened. On failure error may hold a reason, and told says whether
// the user has been informed already, in which case the caller must not report it again. Both
// pointers may be left out by callers that do not need them.
bool ApplicationDelegate::openAnyDocument(const QString& path, QString* error, bool* told)
{
    // Reset here because the style file branch never touches it.
    if (told)
        *told = false;
    // Stylesheet and named-style files are documents of their own types, in windows of their own.
    if (isStyleFilePath(path))
        return openStyleFileDocument(path, true, error) != nullptr;
    return _controller.openDocumentWithContentsOfFile(path, true, error, told) != nullptr;
}

// Tells of one failed file without waiting for an answer, so several alerts can be raised in a row
// during launch.
void ApplicationDelegate::reportOpenFailure(const QString& file, const QString& reason)
{
    // A reporter that has been set replaces the alert entirely.
    if (_openFailureReporter) {
        _openFailureReporter(file, reason);
        return;
    }
    // Falls back to the front document if no window is active, which can happen early in a launch.
    // If there is no document either, the alert has no parent.
    QWidget* window = QApplication::activeWindow();
    if (!window && !_controller.documents().empty())
        window = _controller.documents().front();
    auto* alert = new QMessageBox(QMessageBox::Warning, tr("ZiV"),
        tr("The document \u201c%1\u201d could not be opened.").arg(QFileInfo(file).fileName()), QMessageBox::Ok,
        window);
    alert->setObjectName(QStringLiteral("openFailureAlert"));
    // The full path is always shown, below the reason if there is one, because the main text names
    // only the file.
    alert->setInformativeText(reason.isEmpty() ? QDir::toNativeSeparators(file)
                                               : reason + QStringLiteral("\n") + QDir::toNativeSeparators(file));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // A sheet on the window when there is one; the launch goes on meanwhile.
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // open() returns at once, unlike exec(), so the alert is created on the heap and deletes
    // itself on closing.
    alert->open();
}

// Cycles through the visible document windows. Hidden ones are left out, and with fewer than two
// there is nowhere to go.
void ApplicationDelegate::bringNextWindowToFront()
{
    std::vector<DocumentWindow*> windows;
    // An index into the filtered list of visible windows, not into the controller's documents. It
    // stays -1 if no document window is active.
    int main = -1;
    // In the order the documents were opened, so that repeating the command visits every window.
    const auto& documents = _controller.documents();
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        if (!(*it)->isVisible())
            continue;
        if ((*it)->isActiveWindow())
            main = int(windows.size());
        windows.push_back(*it);
    }
    if (windows.size() < 2)
        return;
    // The remainder wraps around: with three windows and the last active, (2 + 1) % 3 gives 0, the
    // first. If none is active the first one is taken as well.
    DocumentWindow* next = windows[main < 0 ? 0 : (size_t(main) + 1) % windows.size()];
    next->raise();
    next->activateWindow();
    _controller.documentBecameMain(next);
}

// Settles the actions known here, then asks the palette, library and help validators in turn. Each
// of them returns no value for an item it does not decide, which passes the question on, and the
// base class has the last word.
std::optional<bool> ApplicationDelegate::validateMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    // Quit is unavailable as long as a background job is running.
    if (action == QLatin1String("quitApplication:"))
        return BackgroundJobs::shared().count() < 1;
    if (action == QLatin1String("bringNextWindowToFront:")) {
        // Counts visible windows the way bringNextWindowToFront does, so the item is enabled
        // exactly when the command has somewhere to go.
        int visible = 0;
        for (DocumentWindow* window : _controller.documents())
            visible += window->isVisible() ? 1 : 0;
        return visible >= 2;
    }
    // A recent file that has been moved or deleted stays in the menu but is disabled.
    if (action == QLatin1String("openRecentDocument:"))
        return QFileInfo::exists(item->data().toString());
    // The item's tag is the index of its import plugin; an index without a plugin disables the
    // item.
    if (action == QLatin1String("importFile:"))
        return _pluginManager->pluginAtIndex(menuItemTag(item)) != nullptr;
    if (action == QLatin1String("clearRecentDocuments:"))
        return !_controller.recentDocumentPaths().isEmpty();
    if (action == QLatin1String("showPreferences:") || action == QLatin1String("selectPreferencePane:")
        || action == QLatin1String("openKeyboardShortcutsList:"))
        return _preferencesWindow != nullptr;
    if (const std::optional<bool> palette = validatePaletteMenuItem(item))
        return palette;
    if (const std::optional<bool> library = validateLibraryMenuItem(item))
        return library;
    // Of use only while another application is in front.
    if (action == QLatin1String("bringQURtoFront:"))
        return QGuiApplication::applicationState() != Qt::ApplicationActive;
    if (unavailablePanelActions().contains(action))
        return false;
    if (const std::optional<bool> help = validateHelpMenuItem(item))
        return help;
    return Responder::validateMenuItem(item);
}

// Rebuilds the menu from the controller's list each time it is about to open, so it follows newly
// opened files and a cleared list.
void ApplicationDelegate::fillRecentMenu(QMenu* menu)
{
    // Clearing also deletes the old items, since the menu owns them, so no pointer to one may be
    // kept between openings.
    menu->clear();
    for (const QString& path : _controller.recentDocumentPaths()) {
        QAction* item = menu->addAction(QFileInfo(path).fileName());
        item->setData(path);
        item->setToolTip(path);
        setMenuItemAction(item, QStringLiteral("openRecentDocument:"));
        setMenuItemTarget(item, this);
        // Validated right away, as the item is created while the menu is already opening.
        ActionDispatcher::sharedDispatcher().validateItem(item);
    }
    menu->addSeparator();
    QAction* clear = menu->addAction(tr("Clear Menu"));
    setMenuItemAction(clear, QStringLiteral("clearRecentDocuments:"));
    setMenuItemTarget(clear, this);
    ActionDispatcher::sharedDispatcher().validateItem(clear);
}

// Adds the application's commands to one window's own menus, so it runs once per window; a second
// run on the same window would add everything twice. The preferences items appear only if the
// preferences window was set beforehand.
void ApplicationDelegate::installApplicationMenus(DocumentWindow* window)
{
    // Inserts one item that is sent to this delegate. A null before appends it to the end of the
    // menu. The modifiers matter only if a key is given.
    auto add = [this](QMenu* menu, QAction* before, const QString& title, const QString& action,
                   const QString& key = {}, unsigned modifiers = kCommand) {
        auto* item = new QAction(title, menu);
        menu->insertAction(before, item);
        setMenuItemAction(item, action);
        setMenuItemTarget(item, this);
        if (!key.isEmpty())
            setMenuItemKeyEquivalent(item, key, modifiers);
        return item;
    };
    if (QMenu* file = window->menuNamed(QStringLiteral("File"))) {
        // Everything is inserted before the item that was first, so the new items keep the order
        // written here and the document's own commands follow. In an empty menu this is null, and
        // the items are appended.
        QAction* first = file->actions().value(0);
        add(file, first, tr("New"), QStringLiteral("newDocument:"), QStringLiteral("n"));
        add(file, first, tr("New Filter"), QStringLiteral("openNewFilter:"));
        add(file, first, tr("New Stylesheet Set"), QStringLiteral("openNewStylesheetSet:"));
        add(file, first, tr("New Named Style Set"), QStringLiteral("openNewNamedStyleSet:"));
        add(file, first, tr("New Document from Clipboard"), QStringLiteral("addToNewDocument:"));
        add(file, first, tr("Add Clipboard to Clippings"), QStringLiteral("addToClippings:"));
        add(file, first, tr("Open\u2026"), QStringLiteral("openDocument:"), QStringLiteral("o"));
        auto* recent = new QMenu(tr("Open Recent"), file);
        file->insertMenu(first, recent);
        connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecentMenu(recent); });
        auto* import = new QMenu(tr("Import"), file);
        import->setObjectName(QStringLiteral("Import"));
        file->insertMenu(first, import);
        // Filled now as well as on each opening, so its items exist before the menu is first
        // shown.
        constructFileImportMenu(import);
        connect(import, &QMenu::aboutToShow, this, [this, import] { constructFileImportMenu(import); });
        file->insertSeparator(first);
        add(file, first, tr("Close"), QStringLiteral("performClose:"), QStringLiteral("w"));
        // The document's own commands get the usual keys where the window gave them none.
        for (QAction* item : file->actions()) {
            // A key the window has already assigned takes precedence over the default below.
            if (!menuItemKeyEquivalent(item).key.isEmpty())
                continue;
            if (menuItemAction(item) == QLatin1String("saveDocument:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("s"), kCommand);
            else if (menuItemAction(item) == QLatin1String("saveDocumentAs:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("s"), kCommand | kShift);
            else if (menuItemAction(item) == QLatin1String("printDocument:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("p"), kCommand);
            else if (menuItemAction(item) == QLatin1String("runPageLayout:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("p"), kCommand | kShift);
        }
        file->addSeparator();
        // Appended rather than inserted before first, so Quit ends the menu.
        add(file, nullptr, tr("Quit ZiV"), QStringLiteral("quitApplication:"), QStringLiteral("q"));
    }
    if (QMenu* edit = window->menuNamed(QStringLiteral("Edit"))) {
        for (QAction* item : edit->actions()) {
            if (!menuItemKeyEquivalent(item).key.isEmpty())
                continue;
            const QString action = menuItemAction(item);
            if (action == QLatin1String("undo:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("z"), kCommand);
            else if (action == QLatin1String("redo:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("z"), kCommand | kShift);
            else if (action == QLatin1String("cut:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("x"), kCommand);
            else if (action == QLatin1String("copy:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("c"), kCommand);
            else if (action == QLatin1String("paste:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("v"), kCommand);
            else if (action == QLatin1String("openFindPanel:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("f"), kCommand);
            else if (action == QLatin1String("findNextFromPanel:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("g"), kCommand);
            else if (action == QLatin1String("findPreviousFromPanel:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("g"), kCommand | kShift);
            else if (action == QLatin1String("useSelectionToFind:"))
                setMenuItemKeyEquivalent(item, QStringLiteral("e"), kCommand);
        }
        // Multi-file find sits with the find commands.
        QAction* afterFind = nullptr;
        // Looks for the item after useSelectionToFind:. If that command is last in the menu or
        // missing, afterFind stays null and the new item goes to the end.
        for (QAction* item : edit->actions())
            if (menuItemAction(item) == QLatin1String("useSelectionToFind:"))
                afterFind = edit->actions().value(edit->actions().indexOf(item) + 1);
        add(edit, afterFind, tr("Multi-File Find…"), QStringLiteral("openMultiFileFindPanel:"));
        if (_preferencesWindow) {
            edit->addSeparator();
            add(edit, nullptr, tr("Preferences\u2026"), QStringLiteral("showPreferences:"), QStringLiteral(","));
            auto* panes = new QMenu(tr("Preference Panes"), edit);
            panes->setObjectName(QStringLiteral("MENU_preference_panes"));
            edit->addMenu(panes);
            constructMenusForPreferences(panes);
            add(edit, nullptr, tr("Key Bindings List"), QStringLiteral("openKeyboardShortcutsList:"));
        }
    }
    // Uses the window's own Window menu if it has one, and otherwise adds one to the menu bar, so
    // the items below have a place in either case.
    QMenu* windowMenu = window->menuNamed(QStringLiteral("Window"));
    if (!windowMenu) {
        windowMenu = window->menuBar()->addMenu(tr("Window"));
        windowMenu->setObjectName(QStringLiteral("Window"));
    }
    windowMenu->addSeparator();
    // Titles are kept as plain source strings and translated by tr() in the loop, at the time each
    // window gets its menus.
    const std::pair<const char*, const char*> panels[] = {{"Background Colors", "openBGColorPanel:"},
        {"Borders", "openBoxPanel:"}, {"Stylesheet", "editStylesheet:"}, {"Information", "openDocumentPropertiesPanel:"},
        {"Filters", "openFilterPalette:"}, {"Hide Palettes", "togglePalettesVisibility:"}};
    for (const auto& [title, action] : panels)
        add(windowMenu, nullptr, tr(title), QString::fromLatin1(action));
    windowMenu->addSeparator();
    add(windowMenu, nullptr, tr("Bring Next Window to Front"), QStringLiteral("bringNextWindowToFront:"),
        QStringLiteral("`"));
    add(windowMenu, nullptr, tr("Bring ZiV to Front"), QStringLiteral("bringQURtoFront:"));
    installHelpMenu(window);
    installLibraryMenus(window);
    installBorderMenus(window);
    // The key bindings see the window's menus as one menu of menus, and give them the keys of
    // the active set.
    auto* menus = new QMenu(window->menuBar());
    menus->setObjectName(QStringLiteral("MainMenu"));
    // Takes the menu bar's actions as they are now, so it has to come after the help, library and
    // border menus are installed; a menu added later would be missing. The actions are shared, not
    // copied, so a key set through this menu shows in the window's own.
    menus->addActions(window->menuBar()->actions());
    ShortcutManager::sharedInstance()->attachWindowMenu(menus);
}

} // namespace ziv
