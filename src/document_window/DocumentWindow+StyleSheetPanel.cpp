// The window's side of the stylesheet panel: the panel edits the stylesheets of the front
// window's document through its editing controller.
#include "document_window/DocumentWindow.h"

#include "document_window/WindowStylingServices.h"
#include "document_window/WindowValidation.h"
#include "platform/actions/ActionDispatcher.h"
#include "stylesheet_editors/StyleSheetPanel.h"

namespace ziv {

void DocumentWindow::invalidatePanelUpdateTimer()
{
    if (_validation)
        _validation->invalidatePanelUpdateTimer();
}

void DocumentWindow::showItemStylesheet(ControllerItem* item)
{
    (void)item; // the click has put the cursor on the item
    StyleSheetPanel* panel = StyleSheetPanel::sharedInstance();
    if (!panel->isVisible()) {
        // The application's command shows the panel and remembers that it is shown.
        Responder* delegate = ActionDispatcher::sharedDispatcher().applicationDelegate();
        if (!delegate || !delegate->performAction(QStringLiteral("editStylesheet:")))
            panel->show();
    }
    panel->showItemStylesheet();
}

} // namespace ziv
