// The password panel that opening an encrypted document shows, and the sheet that asks for a new
// password when a document is first saved encrypted: window-modal dialogs on the document window.
#pragma once

#include "document/PasswordPanelController.h"

#include <QPointer>

class QWidget;

namespace ziv {

class WindowPasswordPrompt : public PasswordPrompt {
public:
    explicit WindowPasswordPrompt(QWidget* window) : _window(window) { }
    // The panel "PasswordPanel": its field "TEXT_password", its buttons "BTN_ok" and "BTN_cancel".
    std::optional<QString> runOpenPasswordPanel(const QString& packageFileName) override;
    // The sheet "PNL_save_password": fields "TEXT_password" and "TEXT_verify", buttons
    // "BTN_save_password_ok" (enabled while both fields hold the same text) and "BTN_cancel".
    std::optional<SaveEntries> runSavePasswordSheet() override;
    void beep() override;

private:
    QPointer<QWidget> _window;
};

} // namespace ziv
