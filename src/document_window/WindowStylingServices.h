// The window's side of the style commands: what the editing controller asks of the application's
// shared panels and palettes for the document in this window.
#pragma once

#include "document_window/WindowPaletteServices.h"

namespace ziv {

class DocumentWindow;

class WindowStylingServices : public WindowPaletteServices {
public:
    explicit WindowStylingServices(DocumentWindow* window)
        : _window(window)
    {
    }

    // The shared modal rule editor.
    Ref<Dictionary> configureRule(const Ref<Dictionary>& rule) override;
    bool windowFrameInitFlag() const override;

private:
    DocumentWindow* _window;
};

} // namespace ziv
