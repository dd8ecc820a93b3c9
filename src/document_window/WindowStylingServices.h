// The window's side of the styling services the editing controller asks for. The shared
// palettes live above the window, so they reach it through the hooks they fill in here.
#pragma once

#include "controller/StylingServices.h"

#include <functional>

namespace ziv {

class DocumentWindow;

class WindowStylingServices : public StylingServices {
public:
    explicit WindowStylingServices(DocumentWindow* window)
        : _window(window)
    {
    }

    bool isInformationPaletteVisible() const override;
    void openDocumentPropertiesPanel() override;

    // What the application's palettes answer; empty hooks answer "not shown" and do nothing.
    struct PaletteHooks {
        std::function<bool()> isInformationPaletteVisible;
        std::function<void()> openDocumentPropertiesPanel;
    };
    static PaletteHooks& paletteHooks();

    DocumentWindow* window() const { return _window; }

private:
    DocumentWindow* _window;
};

} // namespace ziv
