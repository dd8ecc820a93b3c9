// The Help menu: About, the bug report and the maker's links, and the update check.
#include "app/AboutPanelController.h"
#include "app/ApplicationDelegate.h"
#include "app/BugReport.h"
#include "app/UpdateChecker.h"
#include "document_window/DocumentWindow.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace ziv {

namespace {

// Builds the Help menu of a window and answers its commands. registerHelpActions ties action names
// to handlers, installHelpMenu creates items that carry those names, and validateHelpMenuItem
// decides whether they are enabled, so a new command needs an entry in all three. The update
// checker and the bug reporter are created when first needed and then shared by the menus of the
// windows.
QString betaText(const char* key)
{
    return localizedString(QStringLiteral("BetaStrings"), QString::fromLatin1(key));
}

} // namespace

// Created on first use and kept by the delegate, so the timer, the commands and the menu
// validation work on one object.
UpdateChecker& ApplicationDelegate::updateChecker()
{
    if (!_updateChecker)
        _updateChecker = std::make_unique<UpdateChecker>(_defaults);
    return *_updateChecker;
}

// Created on the first report or link command, then reused.
BugReporter& ApplicationDelegate::bugReporter()
{
    if (!_bugReporter)
        _bugReporter = std::make_unique<BugReporter>(_defaults);
    return *_bugReporter;
}

// With the preference off no timer is installed and this call creates no checker; a later menu
// command still can.
void ApplicationDelegate::startUpdateChecking()
{
    if (_defaults.boolForKey(QStringLiteral("global.checkUpdate")))
        updateChecker().installUpdateCheckingTimer();
}

void ApplicationDelegate::registerHelpActions()
{
    setActionHandler(QStringLiteral("checkUpdate:"), [this](QObject*) { updateChecker().checkUpdate(true); });
    // The tag is the interval: -1, 0, 1 or 2. A call without an item counts as -1, the tag of
    // "Don't Check Automatically".
    setActionHandler(QStringLiteral("setUpdateCheckInterval:"),
        [this](QObject* item) { updateChecker().setUpdateCheckInterval(item ? menuItemTag(item) : -1); });
    setActionHandler(QStringLiteral("sendBugReport:"), [this](QObject*) { bugReporter().sendBugReport(); });
    setActionHandler(QStringLiteral("sendRequestToSupport:"), [this](QObject*) { bugReporter().sendRequestToSupport(); });
    setActionHandler(QStringLiteral("sendFeedbackToAuthor:"), [this](QObject*) { bugReporter().sendFeedbackToAuthor(); });
    setActionHandler(QStringLiteral("showAppWebPage:"), [this](QObject*) { bugReporter().showAppWebPage(); });
    setActionHandler(QStringLiteral("orderFrontStandardAboutPanel:"),
        [](QObject*) { AboutPanelController::sharedInstance()->showPanel(); });
}

// Returns whether the item is enabled, or nullopt if its action is not one of the Help menu's,
// which is different from false.
std::optional<bool> ApplicationDelegate::validateHelpMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    if (action == QLatin1String("setUpdateCheckInterval:")) {
        const int tag = menuItemTag(item);
        // Validation also sets the check mark, so the mark follows the checker's present interval
        // and not the last click.
        setMenuItemState(item, updateChecker().isIntervalItemChecked(tag) ? 1 : 0);
        return updateChecker().isIntervalItemEnabled(tag);
    }
    static const QStringList always = {QStringLiteral("checkUpdate:"), QStringLiteral("sendBugReport:"),
        QStringLiteral("sendRequestToSupport:"), QStringLiteral("sendFeedbackToAuthor:"),
        QStringLiteral("showAppWebPage:"), QStringLiteral("orderFrontStandardAboutPanel:")};
    if (always.contains(action))
        return true;
    return std::nullopt;
}

// Adds its items to an existing Help menu or creates one in the menu bar. It does not look for
// items added before, so a second call for the same window would double them.
void ApplicationDelegate::installHelpMenu(DocumentWindow* window)
{
    QMenu* help = window->menuNamed(QStringLiteral("Help"));
    if (!help) {
        help = window->menuBar()->addMenu(tr("Help"));
        help->setObjectName(QStringLiteral("Help"));
    }
    // The items are aimed at the delegate itself. The default tag 0 equals that of Daily, which
    // does no harm because the other handlers ignore their item.
    auto add = [this](QMenu* menu, const QString& title, const QString& action, int tag = 0) {
        QAction* item = menu->addAction(title);
        setMenuItemAction(item, action);
        setMenuItemTarget(item, this);
        setMenuItemTag(item, tag);
        return item;
    };
    add(help, tr("About ZiV"), QStringLiteral("orderFrontStandardAboutPanel:"));
    help->addSeparator();
    add(help, tr("Send Bug Report\u2026"), QStringLiteral("sendBugReport:"));
    add(help, tr("Send Request to Support\u2026"), QStringLiteral("sendRequestToSupport:"));
    add(help, tr("Send Feedback to Author\u2026"), QStringLiteral("sendFeedbackToAuthor:"));
    add(help, tr("ZiV Web Page"), QStringLiteral("showAppWebPage:"));
    help->addSeparator();
    auto* updates = new QMenu(betaText("Check For Updates"), help);
    updates->setObjectName(QStringLiteral("Check For Updates"));
    help->addMenu(updates);
    add(updates, betaText("Check Now"), QStringLiteral("checkUpdate:"));
    updates->addSeparator();
    // These tags are what setUpdateCheckInterval: and the validation receive; changing one changes
    // the interval chosen.
    add(updates, betaText("Don't Check Automatically"), QStringLiteral("setUpdateCheckInterval:"), -1);
    add(updates, betaText("Daily"), QStringLiteral("setUpdateCheckInterval:"), 0);
    add(updates, betaText("Weekly"), QStringLiteral("setUpdateCheckInterval:"), 1);
    add(updates, betaText("Monthly"), QStringLiteral("setUpdateCheckInterval:"), 2);
}

} // namespace ziv
