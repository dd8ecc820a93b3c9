// The window's deferred validation: edits, cursor moves and keystrokes ask for a pass, and each
// request replaces the pending one, so a burst of requests gives one pass "global.GuiDelayTime"
// seconds after the last. The panel pass tells the bars and palettes of the selection, the
// editing pass of the edited item's text; the toolbar pass is the toolbar's own.
#pragma once

#include "document_window/DebouncedPass.h"

namespace ziv {

class DocumentWindow;

class WindowValidation {
public:
    explicit WindowValidation(DocumentWindow* window);
    WindowValidation(const WindowValidation&) = delete;
    WindowValidation& operator=(const WindowValidation&) = delete;

    // `validatePanelButtons`: nothing before the window is alive; dropped during a save.
    void validatePanelButtons();
    // `validatePanelButtonsForEditingItems`.
    void validatePanelButtonsForEditingItems();
    // `invalidatePanelUpdateTimer`: cancels the pending panel and editing passes.
    void invalidatePanelUpdateTimer();

    // The passes, as the run loop runs them.
    void validatePanelButtonsFired();
    void validatePanelButtonsForEditingItemsFired();
    bool hasPendingPass() const;
    int panelPassCount() const { return _panelPasses; }

private:
    double delay() const;
    bool isBusy() const;

    DocumentWindow* _window; // not owned
    DebouncedPass _panelPass;
    DebouncedPass _editingPass;
    int _panelPasses = 0;
};

} // namespace ziv
