// The information palette's command and what the windows and the palette ask of each other
// through the delegate.
#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"

#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/WindowStylingServices.h"
#include "panes/InformationPalette.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/NotificationBus.h"

#include <QPointer>

namespace ziv {

// The shared palette, made with the delegate's defaults on first use.
InformationPalette* informationPalette(UserDefaults& defaults)
{
    if (!InformationPalette::exists())
        new InformationPalette(&defaults);
    return InformationPalette::sharedInstance();
}

void ApplicationDelegate::installPaletteHooks()
{
    WindowStylingServices::PaletteHooks& hooks = WindowStylingServices::paletteHooks();
    hooks.isInformationPaletteVisible = [] {
        return InformationPalette::exists() && InformationPalette::sharedInstance()->isVisible();
    };
    // The hooks outlive a delegate (tests make several): each asks whether it is still there.
    const QPointer<ApplicationDelegate> self(this);
    hooks.openDocumentPropertiesPanel = [self] {
        if (self)
            self->openDocumentPropertiesPanel();
    };
    InformationPalette::applicationAlternatingRowColors() = [self] {
        return self ? self->_applicationDefaults.alternatingRowColors() : Array::create();
    };
}

void ApplicationDelegate::openDocumentPropertiesPanel()
{
    InformationPalette* palette = informationPalette(_defaults);
    // The palette fills itself from the front document.
    if (openOrClosePalette(palette)) {
        if (DocumentWindow* front = InformationPalette::currentDocument())
            postNotificationNameOnMainThread(ZiVWindowChangeNotification, front->notificationObject());
    }
    _defaults.setObject(palette->isVisible(), QStringLiteral("global.isDocumentPropertiesPanelShown"));
}

} // namespace ziv
