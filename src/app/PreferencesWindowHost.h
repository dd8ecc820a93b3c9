// The Preferences window as the application shell sees it: the shell builds its menus from the
// panes' titles and opens the window, but the window and its panes sit above the shell.
#pragma once

#include <QStringList>

namespace ziv {

class PreferencesWindowHost {
public:
    virtual ~PreferencesWindowHost();
    // The panes' titles in list order; a title's index is the tag of its menu item.
    virtual QStringList paneNames() const = 0;
    virtual void showPreferences() = 0;
    virtual void selectPreferencePane(int tag) = 0;
    // Shows the list of every key binding of a set, or closes it when it is shown.
    virtual void openKeyboardShortcutsList() { }
};

} // namespace ziv
