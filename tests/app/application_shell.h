// The application as a test drives it: its defaults, its document controller and its delegate,
// with every window's edits dropped at the end so that no question stops the teardown.
#pragma once

#include "../document_window/window_test_support.h"

#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/ZivDocumentController.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/ModelDefaults.h"
#include "platform/services/UserDefaults.h"
#include "platform/values/Archiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace ziv::test {

struct ApplicationShell {
    explicit ApplicationShell(UserDefaults& defaults)
        : applicationDefaults(defaults)
        , controller(defaults)
        , delegate(applicationDefaults, controller)
    {
        delegate.setTerminateHandler([] { });
    }
    ~ApplicationShell()
    {
        for (DocumentWindow* window : controller.documents())
            window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
    }
    ApplicationDefaults applicationDefaults;
    ZivDocumentController controller;
    ApplicationDelegate delegate;
};

// A fixture around the shell: user defaults of its own in a home folder of its own, set where the
// model reads them, and the problems an import reports kept rather than shown.
class ApplicationShellTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        defaults = std::make_unique<UserDefaults>(home.filePath(QStringLiteral("test.defaults")));
        model_defaults::setUserDefaults(defaults.get());
        shell = std::make_unique<ApplicationShell>(*defaults);
        applicationDefaults = &shell->applicationDefaults;
        controller = &shell->controller;
        delegate = &shell->delegate;
        delegate->setImportProblemReporter([this](const QString& problem) { problems.append(problem); });
    }
    void TearDown() override
    {
        applicationDefaults = nullptr;
        controller = nullptr;
        delegate = nullptr;
        shell.reset();
        model_defaults::setUserDefaults(nullptr);
    }

    QTemporaryDir home;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ApplicationShell> shell;
    // The shell's parts, while it lives.
    ApplicationDefaults* applicationDefaults = nullptr;
    ZivDocumentController* controller = nullptr;
    ApplicationDelegate* delegate = nullptr;
    QStringList problems;
};

// Another untitled document, made and brought to the front; null when it could not be made.
inline DocumentWindow* frontNewUntitledDocument(ZivDocumentController& controller)
{
    DocumentWindow* window = controller.openUntitledDocumentAndDisplay(true);
    if (window)
        activate(*window);
    return window;
}

// Writes the archive of the value as the whole file, making its folder first.
inline void writeArchive(const QString& path, const Value& root)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archivedDataWithRootObject(root));
}

} // namespace ziv::test
