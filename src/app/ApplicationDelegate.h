// The application delegate: the launch (what is reopened, in which order), the commands that
// belong to no document (new, open, recent documents, quit, palettes, next window), their menu
// validation, and what is saved when ZiV ends.
#pragma once

#include "app/ZivDocumentController.h"
#include "platform/actions/Responder.h"
#include "platform/values/Dictionary.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace ziv {

class BugReporter;
class LibraryManager;
class PeriodicTaskManager;
class ShortcutManager;
class UpdateChecker;

class ApplicationDefaults;
class DocumentImportPluginManager;
class Pasteboard;
class PreferencesWindowHost;
class UserDefaults;
class ziv_file_import_plugin;

inline const QString kOpenSavedDocKey = QStringLiteral("global.openSavedDoc");
inline const QString kCreateNewDocKey = QStringLiteral("global.createNewDoc");
inline const QString kDefaultFilesKey = QStringLiteral("global.defaultFiles");
inline const QString kSavedFilesKey = QStringLiteral("global.savedFiles");
// The backups of the documents edited when the last session ended other than by Quit: an array of
// dictionaries {"backup": package path, "file": the document's own path, empty when untitled}.
inline const QString kSessionBackupsKey = QStringLiteral("global.sessionBackups");

class ApplicationDelegate : public QObject, public Responder, public DocumentWindowHost {
public:
    ApplicationDelegate(ApplicationDefaults& defaults, ZivDocumentController& controller, QObject* parent = nullptr);
    ~ApplicationDelegate() override;
    static ApplicationDelegate* sharedInstance();

    QString responderClassName() const override { return QStringLiteral("ApplicationDelegate"); }

    // ---- Launch and reopening ----
    void applicationWillFinishLaunching();
    // Key bindings, then the documents: those reopened, the files given, else an untitled one.
    void applicationDidFinishLaunching(const QStringList& files = {});
    // True when the delegate deals with what opens at launch (no untitled document is wanted).
    bool applicationOpenUntitledFile() const;
    void openLastOpenedDocuments();
    void openDefaultClippingsFile();

    // ---- The session ending other than by Quit (ApplicationDelegate+Session.cpp) ----
    // Writes a backup of every edited document and lists them for the next launch, which reopens
    // them edited, each under its own file's name (none for an untitled one). Asks nothing.
    void saveSessionBackups();
    // SIGTERM: the backups, the state a Quit saves, then the end, without a question.
    void endSessionWithoutQuestions();
    // The next launch: the listed backups reopened, then moved to the Trash.
    void reopenSessionBackups();
    static QString defaultClippingsPath();

    // ---- Quit and termination ----
    void handleBackgroundJob(bool running);
    // The Quit command: true when ZiV is ending, false when a document's question was cancelled.
    bool quitApplication();
    void applicationWillTerminate();
    bool isApplicationQuitting() const override { return _isApplicationQuitting; }
    bool isApplicationTerminating() const override { return _isApplicationTerminating; }
    // What ends the event loop once every document has closed; tests give their own.
    void setTerminateHandler(std::function<void()> handler) { _terminate = std::move(handler); }
    // Tells the user that a file named at launch or chosen in the Open panel cannot be opened,
    // naming it and the reason; by default an alert. Tests give their own.
    void setOpenFailureReporter(std::function<void(const QString& file, const QString& reason)> reporter)
    {
        _openFailureReporter = std::move(reporter);
    }
    void reportOpenFailure(const QString& file, const QString& reason);
    // Opens an outline document, or a stylesheet or named-style file in its own window. `told` as
    // for `ZivDocumentController::openDocumentWithContentsOfFile`.
    bool openAnyDocument(const QString& path, QString* error = nullptr, bool* told = nullptr);

    // ---- Window commands ----
    void bringNextWindowToFront();
    // Opens the filter palette, or closes it when it is open, and remembers which for the next launch.
    void openFilterPalette();
    // The same for the background-colour and border palettes (ApplicationDelegate+Palettes.cpp).
    void openBGColorPanel();
    void openBoxPanel();
    // What the palettes need of the application: its colours, style libraries and images.
    void installPaletteServices();
    // Takes them back when the delegate goes, so that nothing reads a gone preferences object.
    void uninstallPaletteServices();
    // Reopens the palettes that were open at the last quit.
    void reopenColorAndBorderPalettes();
    // The colour grids of the palettes and the colour menu, after the background colours changed.
    void updateColorPalettes();
    // Shows the stylesheet panel, or closes it when it is open, and remembers which for the next launch.
    void editStylesheet();
    // Opens the information palette, or closes it when it is open; an opened palette fills itself
    // from the front document. Its visibility is kept for the next launch
    // (ApplicationDelegate+InformationPalette.cpp).
    void openDocumentPropertiesPanel();
    // "Hide Palettes" closes the open palettes and remembers them; "Show Palettes" brings the
    // remembered ones back (ApplicationDelegate+Palettes.cpp).
    void togglePalettesVisibility();
    // Brings the palette of a "global.is…Shown" key to the front or closes it; another key does
    // nothing.
    void setPanelVisiblityFor(const QString& key, bool flag);
    bool arePalettesShown() const { return _arePalettesShown; }
    const QStringList& openingPalettes() const { return _openingPalettesArray; }
    // Every open document takes the named styles' stylesheets afresh.
    void forceUpdateStylesheetsOfAllDocuments();
    void newDocument();
    void openDocument();
    std::optional<bool> validateMenuItem(QAction* item) override;

    // DocumentWindowHost
    void registerOpenDocument(const QString& path) override;
    void documentDidClose(const QString& path) override;
    void installApplicationMenus(DocumentWindow* window) override;

    // ---- Import ----
    DocumentImportPluginManager& importPluginManager() const { return *_pluginManager; }
    // One item per import plug-in (action "importFile:", tag = the plug-in's index).
    void constructFileImportMenu(QMenu* menu);
    // The Import menu's command: the open panel of the plug-in at the sender's tag, then each
    // chosen file in turn.
    void importFile(QAction* sender);
    // One file into a new untitled document; false (and the reason told) when nothing came of it.
    bool importFileFromPath(const QString& path, ziv_file_import_plugin* plugin);
    DocumentWindow* openFileWithImportedDocumentDictionary(const Ref<Dictionary>& imported,
        bool applyDefaultStylesheet, const Ref<Dictionary>& postProcessing, const QString& title);
    // What the open panel of an import answers (the chosen files, none when cancelled); tests give
    // their own.
    void setImportPanelRunner(std::function<QStringList(ziv_file_import_plugin&)> runner)
    {
        _importPanelRunner = std::move(runner);
    }
    // Where the reason an import failed is told; tests give their own.
    void setImportProblemReporter(std::function<void(const QString&)> reporter)
    {
        _importProblemReporter = std::move(reporter);
    }

    // ---- Services: text from another program ----
    // The text of the pasteboard (RTFD, RTF or plain) in a new untitled document; false, with the
    // message in *error, when it holds no text.
    bool addToNewDocument(const Pasteboard& pasteboard, QString* error);
    // The text as a new item of the default clippings document, opened (or made) when needed.
    bool addToClippings(const Pasteboard& pasteboard, QString* error);
    // The two as commands on the clipboard ("addToNewDocument:", "addToClippings:"); a clipboard
    // without text is told through the import problem reporter.
    void registerServiceActions();

    // The actions of palettes and panels whose windows are not built yet: kept in the menus,
    // disabled.
    static const QStringList& unavailablePanelActions();

    // ---- Preferences ----
    // Confirmed preferences reach what the application keeps: the colour palettes and menus
    // ("background colors") and the active key-binding set ("key bindings"). The open windows
    // follow the other groups themselves.
    void preferencesChanged(const Ref<Dictionary>& changedGroups);
    // The manager whose active set the key-binding preferences choose; not owned.
    void setShortcutManager(ShortcutManager* shortcuts) { _shortcuts = shortcuts; }
    // The window that "Preferences…" opens; without one the command stays disabled. Not owned.
    void setPreferencesWindow(PreferencesWindowHost* window) { _preferencesWindow = window; }
    PreferencesWindowHost* preferencesWindow() const { return _preferencesWindow; }
    // The preferences menu: one item per pane, its index as tag.
    void constructMenusForPreferences(QMenu* menu);

    // ---- The library menus (ApplicationDelegate+Library.cpp) ----
    // The window's library menus: New from Library, Remove from Library, Open Library Folder and
    // the stylesheet library; filled now and after every change of a library list.
    void installLibraryMenus(DocumentWindow* window);
    // The four library folders watched by the heartbeat, each rescanned when it changes.
    static void pollLibraryFolders(PeriodicTaskManager& tasks);
    void constructMenuForDocumentLibrary();
    void constructMenuForOutlineLibrary();
    void constructMenuForStyleSheetLibrary();
    // The contextual copies: the outline library in the item's, the tab's and the window's context
    // menus, the stylesheet library (a copy of the window's) in the item's and the tab's.
    void addContextualLibraryMenus(QMenu* menu, const QString& name, QMenu* styleSheets);
    void newDocumentFromLibrary(int index);
    void removeDocumentFromLibrary(int index);
    void removeItemsFromLibrary(int index);
    void removeStyleSheetsFromLibrary(int index);
    // 1 "Outlines", 2 "Style Sheets", 3 "Named Styles", else "Documents".
    void openLibraryFolder(int tag);
    static QString libraryFolderForTag(int tag);
    // Asked before a library entry goes to the Trash (title, the entry's name); true for OK.
    // Tests give their own.
    void setLibraryRemovalQuestion(std::function<bool(const QString&, const QString&)> question)
    {
        _libraryRemovalQuestion = std::move(question);
    }
    // Shows a folder in the file viewer; tests give their own.
    void setFolderRevealer(std::function<void(const QString&)> revealer) { _folderRevealer = std::move(revealer); }

    // ---- Border, line-style and colour menus (ApplicationDelegate+BorderMenus.cpp) ----
    // One window's set of them.
    struct BorderMenus {
        QPointer<QMenu> border;
        std::vector<QPointer<QMenu>> directions; // the ten direction submenus, in tag order
        QPointer<QMenu> customBox, customBoxRemove, customLineRemove, backgroundColor;
    };
    void installBorderMenus(DocumentWindow* window);
    void reconstructMenusForDefaultLineStyles(BorderMenus& menus);
    void reconstructMenusForLineStyleLibrary(BorderMenus& menus);
    void reconstructMenusForBorderLibrary(BorderMenus& menus);
    void constructBGColorMenus(BorderMenus& menus);
    // The contextual copies: the border, box-style and colour menus in the item's and the tab's
    // context menus, the document's background colour in the window's.
    void addContextualBorderMenus(QMenu* menu, const QString& name, const BorderMenus& menus);
    // The rebuild of every window's menus.
    void reconstructBorderMenus(void (ApplicationDelegate::*rebuild)(BorderMenus&));
    // Asked as for the library entries; the style leaves the library in memory, the defaults get
    // it at the next save of the preferences.
    void removeCustomBoxStyle(int index);
    void removeCustomLineStyle(int index);

    // ---- Multi-file find (ApplicationDelegate+MultiFileFind.cpp) ----
    // The panel reads open documents and opens found ones through the delegate.
    void installMultiFileFindHooks();
    void uninstallMultiFileFindHooks();

    // ---- Help: updates, bug reports, the maker's links, About (ApplicationDelegate+Help.cpp) ----
    UpdateChecker& updateChecker();
    BugReporter& bugReporter();
    // The Help menu of a window: About, the bug report and the maker's links, Check For Updates.
    void installHelpMenu(DocumentWindow* window);
    // Launch: automatic checking on, a silent check now and the next date set.
    void startUpdateChecking();

private:
    void registerActions();
    // What the document windows and the palettes ask of each other through the delegate.
    void installPaletteHooks();
    void registerHelpActions();
    std::optional<bool> validateHelpMenuItem(QAction* item);
    void storeDocumentsForNextLaunch(bool synchronise);
    void fillRecentMenu(QMenu* menu);
    void showOpeningProgress(const QString& path, qsizetype index, qsizetype count);
    // Opening one palette while palettes are hidden brings the hidden ones back too.
    void willOpenPalette();
    bool openOrClosePalette(QWidget* palette);
    std::optional<bool> validatePaletteMenuItem(QAction* item);
    void registerLibraryActions();
    // Asks, then takes the style out of the library's array; false when nothing was removed.
    bool removeCustomStyle(const Ref<Array>& styles, int index);
    std::optional<bool> validateLibraryMenuItem(QAction* item);
    bool askToRemoveFromLibrary(const QString& title);
    // Asks, moves the entry's file to the Trash and has the library read that list again.
    void removeLibraryEntry(const Ref<Array>& list, int index, bool documents, void (LibraryManager::*update)());

    ApplicationDefaults& _applicationDefaults;
    UserDefaults& _defaults;
    ZivDocumentController& _controller;
    bool _isApplicationQuitting = false;
    bool _isApplicationTerminating = false;
    std::function<void()> _terminate;
    std::function<void(const QString&, const QString&)> _openFailureReporter;
    std::unique_ptr<DocumentImportPluginManager> _pluginManager;
    std::function<QStringList(ziv_file_import_plugin&)> _importPanelRunner;
    std::function<void(const QString&)> _importProblemReporter;
    PreferencesWindowHost* _preferencesWindow = nullptr;
    ShortcutManager* _shortcuts = nullptr;
    QStringList _openingPalettesArray; // keys of the palettes "Hide Palettes" closed
    bool _arePalettesShown = false;
    std::unique_ptr<UpdateChecker> _updateChecker;
    std::unique_ptr<BugReporter> _bugReporter;
    // The library menus of every window, rebuilt together.
    struct LibraryMenus {
        QPointer<QMenu> documents, documentRemoval, outlineRemoval, styleSheets, styleSheetRemoval;
    };
    std::vector<LibraryMenus> _libraryMenus;
    bool _observesLibrary = false;
    std::vector<BorderMenus> _borderMenus;
    bool _observesBorderLibraries = false;
    std::function<bool(const QString&, const QString&)> _libraryRemovalQuestion;
    std::function<void(const QString&)> _folderRevealer;
};

} // namespace ziv
