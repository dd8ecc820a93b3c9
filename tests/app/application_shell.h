// The application as a test drives it: its defaults, its document controller and its delegate,
// with every window's edits dropped at the end so that no question stops the teardown.
#pragma once

#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/ZivDocumentController.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "platform/services/UserDefaults.h"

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

} // namespace ziv::test
