// The background-colour and border palettes as the application opens and feeds them: the Window
// menu's commands, their reopening at launch, and what they need of the preferences.
#include "app/ApplicationDelegate.h"

#include "app/ApplicationDefaults.h"
#include "app/ShortcutManager.h"
#include "document_window/ToolbarImages.h"
#include "palettes/BackgroundColorPalette.h"
#include "palettes/BorderPalette.h"
#include "palettes/BoxMenuPalette.h"
#include "palettes/ColorMenuPalette.h"
#include "palettes/PaletteServices.h"
#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "filters/FilterPalette.h"
#include "panes/InformationPalette.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "stylesheet_editors/StyleSheetPanel.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/NotificationBus.h"

namespace ziv {


namespace {

// The five palettes in the order "Hide Palettes" handles them, with the action that opens each.
struct PaletteEntry {
    QString key;
    const char* action;
};
const std::vector<PaletteEntry>& paletteEntries()
{
    static const std::vector<PaletteEntry> entries {{IsBGColorsPanelShownKey, "openBGColorPanel:"},
        {IsBoxPanelShownKey, "openBoxPanel:"}, {QStringLiteral("global.isStyleSheetPanelShown"), "editStylesheet:"},
        {QStringLiteral("global.isDocumentPropertiesPanelShown"), "openDocumentPropertiesPanel:"},
        {QStringLiteral("global.isFilterPaletteShown"), "openFilterPalette:"}};
    return entries;
}

} // namespace

// Made with the delegate's defaults on first use (ApplicationDelegate+InformationPalette.cpp).
InformationPalette* informationPalette(UserDefaults& defaults);

// Closes the palette when it is open; otherwise brings the hidden palettes back with it and puts
// it in front. True when it is now visible. Whether it was open is read before the hidden ones
// come back, since it may be one of them.
bool ApplicationDelegate::openOrClosePalette(QWidget* palette)
{
    if (palette->isVisible()) {
        palette->close();
        return false;
    }
    willOpenPalette();
    palette->show();
    palette->raise();
    return true;
}

void ApplicationDelegate::willOpenPalette()
{
    if (!_arePalettesShown)
        togglePalettesVisibility();
    _arePalettesShown = true;
}

void ApplicationDelegate::togglePalettesVisibility()
{
    _arePalettesShown = !_arePalettesShown;
    if (_arePalettesShown) {
        for (const QString& key : QStringList(_openingPalettesArray))
            setPanelVisiblityFor(key, true);
        return;
    }
    _openingPalettesArray.clear();
    for (const PaletteEntry& entry : paletteEntries())
        if (_defaults.boolForKey(entry.key)) {
            _openingPalettesArray.append(entry.key);
            setPanelVisiblityFor(entry.key, false);
        }
}

void ApplicationDelegate::setPanelVisiblityFor(const QString& key, bool flag)
{
    QWidget* window = nullptr;
    if (key == IsBGColorsPanelShownKey) {
        BackgroundColorPalette* palette = BackgroundColorPalette::sharedInstance();
        palette->setCustomColors();
        window = palette->window();
    } else if (key == IsBoxPanelShownKey) {
        window = BorderPalette::sharedInstance()->window();
    } else if (key == QLatin1String("global.isStyleSheetPanelShown")) {
        StyleSheetPanel::setUserDefaults(&_defaults);
        window = StyleSheetPanel::sharedInstance();
    } else if (key == QLatin1String("global.isDocumentPropertiesPanelShown")) {
        window = informationPalette(_defaults);
    } else if (key == QLatin1String("global.isFilterPaletteShown")) {
        window = FilterPalette::sharedInstance();
    }
    if (!window)
        return;
    if (flag) {
        window->show();
        window->raise();
    } else {
        window->close();
    }
    // Not every palette's own closing stores its key; the preference follows the window here.
    _defaults.setBool(window->isVisible(), key);
}

std::optional<bool> ApplicationDelegate::validatePaletteMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    if (action == QLatin1String("togglePalettesVisibility:")) {
        const QString gui = QStringLiteral("GUIStrings");
        if (!_arePalettesShown) {
            setMenuItemTitle(item, localizedString(gui, QStringLiteral("Show Palettes")));
            return !_openingPalettesArray.isEmpty();
        }
        setMenuItemTitle(item, localizedString(gui, QStringLiteral("Hide Palettes")));
        for (const PaletteEntry& entry : paletteEntries())
            if (_defaults.boolForKey(entry.key))
                return true;
        return false;
    }
    for (const PaletteEntry& entry : paletteEntries()) {
        if (action != QLatin1String(entry.action))
            continue;
        const bool shown = _defaults.boolForKey(entry.key);
        // A palette that "Hide Palettes" put away shows the mixed state.
        if (_arePalettesShown || shown)
            setMenuItemState(item, shown ? 1 : 0);
        else
            setMenuItemState(item, _openingPalettesArray.contains(entry.key) ? -1 : 0);
        return true;
    }
    return std::nullopt;
}

void ApplicationDelegate::forceUpdateStylesheetsOfAllDocuments()
{
    for (DocumentWindow* window : _controller.documents())
        window->documentController().updateStylesheetsInTags();
}

void ApplicationDelegate::installPaletteServices()
{
    PaletteServices& services = PaletteServices::shared();
    ApplicationDefaults* defaults = &_applicationDefaults;
    services.backgroundColorsArray = [defaults] { return defaults->backgroundColorsArray(); };
    services.customBoxStyles = [defaults] { return defaults->customBoxStyles(); };
    services.customLineStyles = [defaults] { return defaults->customLineStyles(); };
    services.imageNamed = [](const QString& name) { return toolbarImageNamed(name, 32); };
    // The configurator saved a style: every window's menus list it.
    services.reconstructMenusForBorderLibrary
        = [this] { reconstructBorderMenus(&ApplicationDelegate::reconstructMenusForBorderLibrary); };
    services.reconstructMenusForLineStyleLibrary
        = [this] { reconstructBorderMenus(&ApplicationDelegate::reconstructMenusForLineStyleLibrary); };
    safelyAddObserverToNotificationCenter(
        this,
        [this](const Notification& notification) { preferencesChanged(notification.object.toDictionary()); },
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
    services.reconstructMenusForBorderLibrary = nullptr;
    services.reconstructMenusForLineStyleLibrary = nullptr;
}

void ApplicationDelegate::preferencesChanged(const Ref<Dictionary>& changedGroups)
{
    if (!changedGroups)
        return;
    if (changedGroups->containsKey(QStringLiteral("background colors")))
        updateColorPalettes();
    // The set chosen (or edited) in the preferences is the one the keys of every open window
    // follow from now on, whoever wrote it.
    if (changedGroups->containsKey(QStringLiteral("key bindings")) && _shortcuts)
        _shortcuts->setCustomizedMenuWithNumber(int(_defaults.integerForKey(kKeyBindingsSetNumberKey)));
}

void ApplicationDelegate::updateColorPalettes()
{
    reconstructBorderMenus(&ApplicationDelegate::constructBGColorMenus);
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
    openOrClosePalette(palette->window());
    _defaults.setBool(palette->isVisible(), IsBGColorsPanelShownKey);
}

void ApplicationDelegate::openBoxPanel()
{
    BorderPalette* palette = BorderPalette::sharedInstance();
    if (openOrClosePalette(palette->window()))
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
