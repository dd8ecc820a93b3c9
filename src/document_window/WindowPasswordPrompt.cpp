/*
 * Asks for a password in modal dialogs built in code, once to open a document and twice over to
 * save one. Both dialogs take their fields from passwordField() and their buttons from
 * panelButtons(), which ends the modal run with 1 for OK and 0 for Cancel. Each run method turns
 * that code into its answer: the typed text for 1, and no value for anything else.
 */
#include "document_window/WindowPasswordPrompt.h"

#include "platform/services/StringTables.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ziv {

namespace {

QString defaultString(const QString& key)
{
    return localizedString(QStringLiteral("Localizable"), key);
}

QString guiString(const QString& key)
{
    return localizedString(QStringLiteral("GUIStrings"), key);
}

// The field belongs to its parent, so the dialog on the caller's stack deletes it when the method
// returns. The object name is what other code finds the field by.
QLineEdit* passwordField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setEchoMode(QLineEdit::Password);
    field->clear();
    return field;
}

// OK carries tag 1 and Cancel tag 0, as the panel's buttons end its modal run with their tags.
QDialogButtonBox* panelButtons(QDialog* dialog, const char* okName)
{
    // The codes passed to done() are what exec() returns, and the callers compare them with 1.
    // Closing the dialog with Escape also gives 0, as QDialog rejects with that code, so it counts
    // as Cancel.
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(guiString(QStringLiteral("OK")), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::fromLatin1(okName));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(guiString(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BTN_cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog] { dialog->done(1); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, [dialog] { dialog->done(0); });
    return buttons;
}

} // namespace

std::optional<QString> WindowPasswordPrompt::runOpenPasswordPanel(const QString& packageFileName)
{
    QDialog panel(_window);
    panel.setObjectName(QStringLiteral("PasswordPanel"));
    panel.setWindowTitle(defaultString(QStringLiteral("Input Password for")));
    // Window-modal blocks only the window the dialog belongs to. With no window there is nothing
    // to block that way, so the dialog then blocks the whole application.
    panel.setWindowModality(_window ? Qt::WindowModal : Qt::ApplicationModal);
    auto* column = new QVBoxLayout(&panel);
    auto* name = new QLabel(packageFileName, &panel);
    name->setObjectName(QStringLiteral("TEXT_open_filename"));
    column->addWidget(name);
    auto* form = new QFormLayout;
    auto* title = new QLabel(defaultString(QStringLiteral("Password")) + u':', &panel);
    title->setObjectName(QStringLiteral("LABEL_title"));
    QLineEdit* field = passwordField("TEXT_password", &panel);
    form->addRow(title, field);
    column->addLayout(form);
    column->addWidget(panelButtons(&panel, "BTN_ok"));
    field->setFocus();
    // Cancel gives no value, while OK on an empty field gives an empty string: callers can tell
    // the two apart. The text is read here, before the panel and its field go out of scope.
    if (panel.exec() != 1)
        return std::nullopt;
    return field->text();
}

std::optional<PasswordPrompt::SaveEntries> WindowPasswordPrompt::runSavePasswordSheet()
{
    QDialog sheet(_window);
    sheet.setObjectName(QStringLiteral("PNL_save_password"));
    sheet.setWindowTitle(defaultString(QStringLiteral("Password")));
    sheet.setWindowModality(_window ? Qt::WindowModal : Qt::ApplicationModal);
    auto* column = new QVBoxLayout(&sheet);
    auto* form = new QFormLayout;
    QLineEdit* password = passwordField("TEXT_password", &sheet);
    QLineEdit* verify = passwordField("TEXT_verify", &sheet);
    form->addRow(defaultString(QStringLiteral("Password")) + u':', password);
    form->addRow(defaultString(QStringLiteral("Verify")) + u':', verify);
    column->addLayout(form);
    QDialogButtonBox* buttons = panelButtons(&sheet, "BTN_save_password_ok");
    column->addWidget(buttons);
    // Found by the name given to panelButtons() above. The two names must stay the same, or the
    // pointer is null and validate() fails on it.
    QPushButton* ok = buttons->findChild<QPushButton*>(QStringLiteral("BTN_save_password_ok"));
    // OK only while both entries are there and the same.
    const auto validate = [ok, password, verify] {
        ok->setEnabled(!password->text().isEmpty() && password->text() == verify->text());
    };
    QObject::connect(password, &QLineEdit::textChanged, &sheet, validate);
    QObject::connect(verify, &QLineEdit::textChanged, &sheet, validate);
    // Run once by hand, as textChanged comes only with a change: both fields start empty, so OK
    // starts disabled. With "ab" in the first field and "a" in the second it stays so, and typing
    // the "b" enables it.
    validate();
    password->setFocus();
    if (sheet.exec() != 1)
        return std::nullopt;
    return SaveEntries {password->text(), verify->text()};
}

void WindowPasswordPrompt::beep()
{
    QApplication::beep();
}

} // namespace ziv
