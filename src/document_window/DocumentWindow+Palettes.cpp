// The styling services of the window: the answers of the shared palettes.
#include "document_window/DocumentWindow.h"
#include "document_window/WindowStylingServices.h"

namespace ziv {

WindowStylingServices::PaletteHooks& WindowStylingServices::paletteHooks()
{
    // Made on the first call and shared by every window, so a hook set through this reference
    // answers for all of them.
    static PaletteHooks hooks;
    return hooks;
}

bool WindowStylingServices::isInformationPaletteVisible() const
{
    const PaletteHooks& hooks = paletteHooks();
    // An unset hook counts as a palette that isn't visible.
    return hooks.isInformationPaletteVisible && hooks.isInformationPaletteVisible();
}

void WindowStylingServices::openDocumentPropertiesPanel()
{
    if (const PaletteHooks& hooks = paletteHooks(); hooks.openDocumentPropertiesPanel)
        hooks.openDocumentPropertiesPanel();
}

StylingServices* DocumentWindow::stylingServices() const
{
    // Made on first use and kept; the const_cast lets this const getter pass on a changeable
    // window.
    if (!_stylingServices)
        _stylingServices = std::make_unique<WindowStylingServices>(const_cast<DocumentWindow*>(this));
    return _stylingServices.get();
}

} // namespace ziv
