#include "document_window/LibrarySaveSheet.h"

#include "controller/LibraryManager.h"
#include "model/ModelServices.h"
#include "platform/services/StringTables.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ziv {

std::optional<QString> runLibrarySheet(QWidget* window)
{
    QDialog sheet(window);
    sheet.setObjectName(QStringLiteral("WIN_library"));
    sheet.setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(&sheet);
    layout->addWidget(new QLabel(QObject::tr("Save to the library as:"), &sheet));
    auto* title = new QLineEdit(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled")), &sheet);
    title->setObjectName(QStringLiteral("TEXT_library"));
    title->selectAll();
    layout->addWidget(title);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("BTN_library_ok"));
    layout->addWidget(buttons);
    QObject::connect(title, &QLineEdit::textChanged, ok, [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    if (sheet.exec() != QDialog::Accepted)
        return std::nullopt;
    return title->text();
}

void saveObjectToLibrary(QWidget* window, const Ref<Dictionary>& object, const QString& type,
    const QString& titleKey, const QString& extension)
{
    if (!window || !object)
        return;
    // The file's name is a time stamp and a number: nothing the user types becomes part of a path.
    const QString path = LibraryManager::newLibraryPath(type, extension, quint32(quintptr(object.get())));
    if (path.isEmpty())
        return;
    const std::optional<QString> title = runLibrarySheet(window);
    if (!title)
        return;
    if (!LibraryManager::writeLibraryObject(object, *title, titleKey, path)) {
        model_services::beep();
        return;
    }
    LibraryManager& library = LibraryManager::sharedInstance();
    if (type == QLatin1String("Outlines"))
        library.updateOutlineLibraryList();
    else if (type == QLatin1String("Style Sheets"))
        library.updateStyleSheetLibraryList();
    else if (type == QLatin1String("Named Styles"))
        library.updateNamedStyleLibraryList();
}

} // namespace ziv
