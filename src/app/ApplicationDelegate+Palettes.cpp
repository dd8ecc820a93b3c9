// The background-colour and border palettes as the application opens and feeds them: the Window
// menu's commands, their reopening at launch, and what they need of the preferences.
#include "app/ApplicationDelegate.h"

#include "app/ApplicationDefaults.h"
#include "document_window/ToolbarImages.h"
#include "palettes/BackgroundColorPalette.h"
#include "palettes/BorderPalette.h"
#include "palettes/BoxMenuPalette.h"
#include "palettes/ColorMenuPalette.h"
#include "palettes/PaletteServices.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/NotificationBus.h"

namespace ziv {

namespace {

// Brings the palette to the front, or closes it when it is open; true when it is now visible.
bool openPalette(QWidget* palette)
{
    if (palette->isVisible()) {
        palette->close();
        return false;
    }
    palette->show();
    palette->raise();
    return true;
}

} // namespace

void ApplicationDelegate::installPaletteServices()
{
    PaletteServices& services = PaletteServices::shared();
    ApplicationDefaults* defaults = &_applicationDefaults;
    services.backgroundColorsArray = [defaults] { return defaults->backgroundColorsArray(); };
    services.customBoxStyles = [defaults] { return defaults->customBoxStyles(); };
    services.customLineStyles = [defaults] { return defaults->customLineStyles(); };
    services.imageNamed = [](const QString& name) { return toolbarImageNamed(name, 32); };
    safelyAddObserverToNotificationCenter(
        this,
        [this](const Notification& notification) {
            const Ref<Dictionary> groups = notification.object.toDictionary();
            if (groups && groups->containsKey(QStringLiteral("background colors")))
                updateColorPalettes();
        },
        ZiVPreferenceChangedNotification, Value());
    // The colour menu may have been made before the colours were known.
    updateColorPalettes();
}

void ApplicationDelegate::uninstallPaletteServices()
{
    PaletteServices& services = PaletteServices::shared();
    services.backgroundColorsArray = nullptr;
    services.customBoxStyles = nullptr;
    services.customLineStyles = nullptr;
    services.imageNamed = nullptr;
}

void ApplicationDelegate::updateColorPalettes()
{
    if (ColorMenuPalette::exists())
        ColorMenuPalette::sharedInstance()->updatePalette();
    if (BackgroundColorPalette::exists())
        BackgroundColorPalette::sharedInstance()->setCustomColors();
}

void ApplicationDelegate::openBGColorPanel()
{
    BackgroundColorPalette* palette = BackgroundColorPalette::sharedInstance();
    // The grids are filled by the application, never by the palette itself.
    palette->setCustomColors();
    openPalette(palette->window());
    _defaults.setBool(palette->isVisible(), IsBGColorsPanelShownKey);
}

void ApplicationDelegate::openBoxPanel()
{
    BorderPalette* palette = BorderPalette::sharedInstance();
    if (openPalette(palette->window()))
        postNotificationNameOnMainThread(ZiVValidatePanelUpdateNotification, Value());
    _defaults.setBool(palette->isVisible(), IsBoxPanelShownKey);
}

void ApplicationDelegate::reopenColorAndBorderPalettes()
{
    if (_defaults.boolForKey(IsBGColorsPanelShownKey) && !BackgroundColorPalette::sharedInstance()->isVisible())
        openBGColorPanel();
    if (_defaults.boolForKey(IsBoxPanelShownKey) && !BorderPalette::sharedInstance()->isVisible())
        openBoxPanel();
}

} // namespace ziv
