// The document window as the font configurer sees it: the refill of the configurer from the
// selection, and the edit commands it forwards to the window.
#pragma once

#include "views/editor/YX_fontAttrConfTextView.h"

namespace ziv {

class DocumentWindow;

class WindowFontConfigurerHost : public FontConfigurerDocument {
public:
    explicit WindowFontConfigurerHost(DocumentWindow* window)
        : _window(window)
    {
    }

    void setConfigurer(YX_fontAttrConfTextView* configurer) { _configurer = configurer; }
    // Fills the configurer with the texts of the selected fields (or the selected column titles)
    // and selects all of it.
    void updateFontConfiguraterTextView() override;
    void performEditAction(const QString& action, QObject* sender) override;
    bool validateEditAction(const QString& action, QAction* item) const override;
    bool isDocumentLocked() const override;
    bool isFieldEditorFocused() const override;
    // Edits the field at the cursor again, when it is a text the item lets be edited.
    void reactivateTextView() override;

private:
    DocumentWindow* _window; // not owned
    YX_fontAttrConfTextView* _configurer = nullptr; // not owned
    bool _isUpdatingFontConfigurator = false;
};

} // namespace ziv
