// Helpers shared by the tests that reach a document window through the program's own input path:
// the application object with the built-in key bindings installed, and a click on a row's handle.
#pragma once

#include "../document_window/context_menu_support.h"

#include "app/Application.h"
#include "app/ShortcutManager.h"
#include "platform/services/UserDefaults.h"

#include <memory>

namespace ziv::test {

// The application's event filter and shortcut manager as the program installs them at its start,
// with their defaults kept in `folder`. The application goes first when the shell is left.
struct InstalledKeyBindings {
    explicit InstalledKeyBindings(const QString& folder)
        : defaults(std::make_unique<UserDefaults>(QDir(folder).filePath(QStringLiteral("test.defaults"))))
        , shortcuts(std::make_unique<ShortcutManager>(defaults.get()))
    {
        shortcuts->createDefaultMenuDictionary();
        application = std::make_unique<Application>(shortcuts.get());
    }
    ~InstalledKeyBindings() { application.reset(); }

    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ShortcutManager> shortcuts;
    std::unique_ptr<Application> application;
};

// A click on the handle of the row named `name`, as a user selects the whole item.
inline void clickHandleOfRow(DocumentWindow& window, const QString& name, Qt::KeyboardModifiers modifiers = {})
{
    ControllerItem* item = itemNamed(window, name);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(firstPaneOf(window), Qt::LeftButton, modifiers, itemHandlePoint(window, item));
    QApplication::processEvents();
}

} // namespace ziv::test
