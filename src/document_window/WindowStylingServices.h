// The document window as the style commands of its editing controller see it: the shared rule
// editor and the shared stylesheet panel.
#pragma once

#include "controller/StylingServices.h"

namespace ziv {

class DocumentWindow;

class WindowStylingServices : public StylingServices {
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
