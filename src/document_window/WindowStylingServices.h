// The window's side of the style commands: what the editing controller asks of the application's
// shared rule editor, stylesheet panel and palettes for the document in this window.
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

    Ref<Dictionary> configureRule(const Ref<Dictionary>& rule) override;
    bool isStyleSheetPanelVisible() const override;
    void showItemStylesheet() override;
    void showDocumentStylesheet() override;
    void updateStyleSheetPanelEditor() override;
    bool windowFrameInitFlag() const override;

private:
    DocumentWindow* _window; // not owned
};

} // namespace ziv
