// Asking the user for a document's password. The storage has no windows: the window side
// installs a PasswordPrompt that shows the panel and the save sheet; tests answer it directly.
// Only the key text (the MD5 hex digest of the password) leaves these functions; the password
// itself is never stored or logged.
#pragma once

#include <QString>

#include <optional>

namespace ziv {

class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    // The open panel titled for the package; the entered text, or nothing when cancelled.
    virtual std::optional<QString> runOpenPasswordPanel(const QString& packageFileName) = 0;
    // The save sheet: the password and its confirmation, or nothing when cancelled.
    struct SaveEntries {
        QString password;
        QString verify;
    };
    virtual std::optional<SaveEntries> runSavePasswordSheet() = 0;
    // The beep of a confirmation that does not match.
    virtual void beep() { }
};

// The installed prompt, or null (every question is then answered as cancelled).
PasswordPrompt* passwordPrompt();
void setPasswordPrompt(PasswordPrompt* prompt);

// The key text a password becomes.
QString keyTextForPassword(const QString& password);

class PasswordPanelController {
public:
    explicit PasswordPanelController(PasswordPrompt* prompt = passwordPrompt());
    // The key text of the password entered for the package, or a null string when cancelled. An
    // empty entry asks again.
    QString setOpenPassword(const QString& packageFileName);

private:
    PasswordPrompt* _prompt;
};

} // namespace ziv
