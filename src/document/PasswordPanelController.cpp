/*
 * Keeps one process-wide PasswordPrompt pointer and turns the user's answer into key text:
 * setOpenPassword asks in a loop and passes a non-empty entry to keyTextForPassword.
 */
#include "document/PasswordPanelController.h"

#include "toolbox/HtmlEntities.h"

#include <atomic>

namespace ziv {

namespace {
// Not owned here: the installer must keep the prompt alive while it is installed or a controller
// holds it.
std::atomic<PasswordPrompt*> installedPrompt {nullptr};
}

PasswordPrompt* passwordPrompt()
{
    return installedPrompt.load();
}

void setPasswordPrompt(PasswordPrompt* prompt)
{
    installedPrompt.store(prompt);
}

QString keyTextForPassword(const QString& password)
{
    return CMString(password);
}

PasswordPanelController::PasswordPanelController(PasswordPrompt* prompt)
    : _prompt(prompt)
{
}

QString PasswordPanelController::setOpenPassword(const QString& packageFileName)
{
    if (!_prompt)
        return {};
    for (;;) {
        const std::optional<QString> entered = _prompt->runOpenPasswordPanel(packageFileName);
        if (!entered)
            return {};
        if (!entered->isEmpty())
            return keyTextForPassword(*entered);
    }
}

} // namespace ziv
