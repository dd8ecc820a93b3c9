// The application delegate: the launch (what is reopened, in which order), the commands that
// belong to no document (new, open, recent documents, quit, palettes, next window), their menu
// validation, and what is saved when ZiV ends.
#pragma once

#include "app/ZivDocumentController.h"
#include "platform/actions/Responder.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

namespace ziv {

class ApplicationDefaults;
class PreferencesWindowHost;
class UserDefaults;

inline const QString kOpenSavedDocKey = QStringLiteral("global.openSavedDoc");
inline const QString kCreateNewDocKey = QStringLiteral("global.createNewDoc");
inline const QString kDefaultFilesKey = QStringLiteral("global.defaultFiles");
inline const QString kSavedFilesKey = QStringLiteral("global.savedFiles");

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

    // ---- Window commands ----
    void bringNextWindowToFront();
    // Opens the filter palette, or closes it when it is open, and remembers which for the next launch.
    void openFilterPalette();
    void newDocument();
    void openDocument();
    std::optional<bool> validateMenuItem(QAction* item) override;

    // DocumentWindowHost
    void registerOpenDocument(const QString& path) override;
    void documentDidClose(const QString& path) override;
    void installApplicationMenus(DocumentWindow* window) override;

    // The actions of palettes and panels whose windows are not built yet: kept in the menus,
    // disabled.
    static const QStringList& unavailablePanelActions();

    // ---- Preferences ----
    // The window that "Preferences…" opens; without one the command stays disabled. Not owned.
    void setPreferencesWindow(PreferencesWindowHost* window) { _preferencesWindow = window; }
    PreferencesWindowHost* preferencesWindow() const { return _preferencesWindow; }
    // The preferences menu: one item per pane, its index as tag.
    void constructMenusForPreferences(QMenu* menu);

private:
    void registerActions();
    void storeDocumentsForNextLaunch(bool synchronise);
    void fillRecentMenu(QMenu* menu);
    void showOpeningProgress(const QString& path, qsizetype index, qsizetype count);

    ApplicationDefaults& _applicationDefaults;
    UserDefaults& _defaults;
    ZivDocumentController& _controller;
    bool _isApplicationQuitting = false;
    bool _isApplicationTerminating = false;
    std::function<void()> _terminate;
    PreferencesWindowHost* _preferencesWindow = nullptr;
};

} // namespace ziv
