// The shell on private preferences with the Preferences window installed, as the program runs
// it: a document window whose Edit menu opens the window, and helpers to reach a pane's controls.
#pragma once

#include "../app/application_shell.h"

#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencesPanel.h"
#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/ZivDocumentController.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/ModelDefaults.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/NotificationBus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace ziv::test {

class PreferencesFixture : public ApplicationShellTest {
public:
    void SetUp() override
    {
        ApplicationShellTest::SetUp();
        panel = std::make_unique<PreferencesPanel>(*applicationDefaults);
        delegate->setPreferencesWindow(panel.get());
        NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const Notification& note) {
                const Ref<Dictionary> groups = note.object.toDictionary();
                announced.push_back(groups ? groups->mutableCopy() : nullptr);
            },
            ZiVPreferenceChangedNotification, Value());
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(this);
        for (DocumentWindow* window : controller->documents())
            window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
        controller->closeAllDocuments();
        panel.reset();
        ApplicationShellTest::TearDown();
    }

    DocumentWindow* openWindow()
    {
        DocumentWindow* window = controller->openUntitledDocumentAndDisplay(true);
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Through the Edit menu's command, as a user reaches the window.
    void openPreferencesThroughMenu()
    {
        DocumentWindow* window
            = controller->documents().empty() ? openWindow() : controller->documents().front();
        ASSERT_NE(window, nullptr);
        QAction* item = window->menuItemWithAction(QStringLiteral("showPreferences:"));
        ASSERT_NE(item, nullptr);
        window->validateMenu(window->menuNamed(QStringLiteral("Edit")));
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(panel->window()->isVisible());
    }

    // A click on the pane's button in the window's row of small buttons.
    void selectPane(int tag)
    {
        QAbstractButton* button = panel->paneToolbarButtons()->button(tag);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_NE(panel->selectedPane(), nullptr);
    }

    // A control of the pane shown, its tab brought to the front.
    template<class T> T* control(const char* name)
    {
        QWidget* view = panel->selectedPanel();
        T* found = view ? view->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        if (found)
            reveal(found);
        return found;
    }
    static void reveal(QWidget* widget)
    {
        for (QWidget* child = widget; child && child->parentWidget(); child = child->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(child->parentWidget()->parentWidget()))
                if (tabs->indexOf(child) >= 0)
                    tabs->setCurrentWidget(child);
        QApplication::processEvents();
    }

    // A click on a switch's box: the middle of a switch with a short title lies past its text.
    static void clickSwitch(QAbstractButton* box)
    {
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, box->height() / 2));
    }

    void clickOK() { QTest::mouseClick(panel->okButton(), Qt::LeftButton); }

    std::unique_ptr<PreferencesPanel> panel;
    std::vector<Ref<Dictionary>> announced;
};

} // namespace ziv::test
