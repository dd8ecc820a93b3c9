// The program: the launch's log file and the library folders first, then the application object,
// its event interception, the key bindings, the heartbeat and the delegate, which opens the
// documents of the last run or those named on the command line.
#include "app/Application.h"
#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/LaunchLog.h"
#include "app/LibraryFolders.h"
#include "app/PeriodicTaskManager.h"
#include "app/UpdateChecker.h"
#include "app/PickerInterception.h"
#include "app/ShortcutManager.h"
#include "app/TerminationSignal.h"
#include "app/ZivDocumentController.h"
#include "Plugins_non_bundled/PreferencePanes/KeyBindingsList/KeyBindingsListPanel.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencesPanel.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/OutlineLifetime.h"
#include "platform/services/UserDefaults.h"
#include "platform/services/UserEvent.h"
#include "toolbox_widgets/WindowHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSessionManager>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

namespace {

// Every user input event is handled inside one UserEventScope, so that all it changes, however
// many event loops run inside it, is one undo group.
class ZivApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        return ziv::deliverWithinUserEvent(event, [&] { return QApplication::notify(receiver, event); });
    }
};

} // namespace

int main(int argc, char* argv[])
{
    ziv::startLaunchLog();
    ziv::checkAndCreateLibraryFolder();

    ZivApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZiV"));
    QApplication::setApplicationVersion(QStringLiteral("2"));
    // The update check compares this with the newest build the maker's site names.
    app.setProperty(ziv::kBuildNumberProperty, 1);
    // The last window closing does not end ZiV by itself: Quit does, after saving what must be.
    QApplication::setQuitOnLastWindowClosed(false);
    // Actions sent without a target (the field editor's Return and Tab, key bindings, menus) go to
    // the focused view of the active window, then the window and its document; without the chain
    // they reach no one.
    ziv::WidgetFocusChain focusChain;
    focusChain.install();

    ziv::ShortcutManager* shortcuts = ziv::ShortcutManager::sharedInstance();
    ziv::Application application(shortcuts);
    ziv::registerPopUpPickers(application);
    ziv::ApplicationDefaults* defaults = ziv::ApplicationDefaults::sharedInstance();
    ziv::ZivDocumentController controller(defaults->defaults());
    ziv::ApplicationDelegate delegate(*defaults, controller);
    // Quitting comes here once every document is saved and closed: the windows still to be
    // deleted leave their items to the system instead of freeing them one by one.
    delegate.setTerminateHandler([] {
        ziv::setProcessIsEnding(true);
        QCoreApplication::quit();
    });
    delegate.setShortcutManager(shortcuts);
    // Before the first window, whose menus list the preference panes.
    ziv::PreferencesPanel preferences(*defaults, shortcuts);
    delegate.setPreferencesWindow(&preferences);
    ziv::KeyBindingsListPanel keyBindingsList(*defaults, shortcuts, &controller);
    preferences.setSnooperHandler([&application](ziv::KeySnooper* snooper) { application.setSnooper(snooper); });

    shortcuts->setHotKeyCenter(&application.hotKeys());
    shortcuts->setHotKeyTarget(&delegate);

    ziv::PeriodicTaskManager::Hooks hooks;
    hooks.processQueuedJobs = [&controller] {
        for (ziv::DocumentWindow* window : controller.documents())
            window->processQueuedJobs();
    };
    hooks.checkForUpdate = [&delegate] { delegate.updateChecker().checkUpdate(false); };
    hooks.doAutoSave = [&controller] {
        for (ziv::DocumentWindow* window : controller.documents())
            if (!window->outlinerDocument().fileName().isEmpty())
                window->outlinerDocument().doAutoSave();
    };
    hooks.openDocumentPaths = [&controller] {
        QStringList paths;
        for (ziv::DocumentWindow* window : controller.documents())
            if (const QString path = window->outlinerDocument().fileName(); !path.isEmpty())
                paths.append(path);
        return paths;
    };
    ziv::PeriodicTaskManager::setSharedHooks(std::move(hooks));
    ziv::ApplicationDelegate::pollLibraryFolders(*ziv::PeriodicTaskManager::sharedInstance());

    delegate.applicationWillFinishLaunching();
    // A window opened at launch has given the built-in set already (its menus as built).
    if (!shortcuts->mainMenu())
        shortcuts->createDefaultMenuDictionary();
    shortcuts->setCustomizedMenuWithNumber(
        int(defaults->defaults().objectForKey(QStringLiteral("global.keyBindingsSetNumber")).toInt()));

    QStringList files;
    for (const QString& argument : QApplication::arguments().mid(1))
        if (!argument.startsWith(QLatin1Char('-')))
            files.append(QFileInfo(argument).absoluteFilePath());
    delegate.applicationDidFinishLaunching(files);

    // Ending other than by Quit loses nothing edited: SIGTERM writes the backups and ends at
    // once; the session manager's request to commit writes them and leaves the end to it.
    // Once the backups and the preferences are on the disk, the process ends there: the windows
    // are not torn down one by one, as after a crash, whatever they were doing.
    // The end comes here and not through the event loop's quit, which closed the windows one by
    // one and asked about every edited one, so the process waited for an answer nobody gives.
    ziv::TerminationSignal termination([&delegate] {
        delegate.setTerminateHandler([] {
            std::fflush(nullptr);
            ::_exit(0);
        });
        delegate.endSessionWithoutQuestions();
        std::fflush(nullptr);
        ::_exit(0);
    });
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate,
        [&delegate](QSessionManager&) { delegate.saveSessionBackups(); }, Qt::DirectConnection);
#endif

    // The window manager's close of the last window, or a session's end, still saves state.
    QObject::connect(&app, &QApplication::lastWindowClosed, &delegate, [&delegate, &controller] {
        if (controller.documents().empty() && !delegate.isApplicationQuitting())
            delegate.quitApplication();
    });
    const int result = QApplication::exec();
    return result;
}
