/*
 * Asks for a title, or for a title and a path together, and writes a dictionary object with them.
 * A library save gets its path first, then asks for the title, writes, and refreshes the list
 * matching the type; a file save takes path and title from one panel. Both dialogs block until
 * closed and give an empty optional on cancel, which ends the save before the write. Both saves
 * write through LibraryManager and beep when that fails.
 */
#include "document_window/LibrarySaveSheet.h"

#include "controller/LibraryManager.h"
#include "model/ModelServices.h"
#include "platform/services/StringTables.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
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
    // Only the length counts: a title of one space keeps OK enabled.
    QObject::connect(title, &QLineEdit::textChanged, ok, [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    if (sheet.exec() != QDialog::Accepted)
        return std::nullopt;
    // The text is taken while the sheet, which owns the field, still exists.
    return title->text();
}

void saveObjectToLibrary(QWidget* window, const Ref<Dictionary>& object, const QString& type,
    const QString& titleKey, const QString& extension)
{
    if (!window || !object)
        return;
    // The file's name is a time stamp and a number: nothing the user types becomes part of a path.
    const QString path = LibraryManager::newLibraryPath(type, extension, quint32(quintptr(object.get())));
    // Tested before the sheet opens, so the user isn't asked for a title that has nowhere to go.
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
    // The type is matched exactly, case included; with any other string the object is still
    // written, but no list is refreshed.
    if (type == QLatin1String("Outlines"))
        library.updateOutlineLibraryList();
    else if (type == QLatin1String("Style Sheets"))
        library.updateStyleSheetLibraryList();
    else if (type == QLatin1String("Named Styles"))
        library.updateNamedStyleLibraryList();
}

std::optional<SaveToFileChoice> runSaveToFilePanel(QWidget* window, const QString& extension)
{
    const QString untitled = localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled"));
    // Qt's own panel, so that the title can sit in it as the accessory view.
    QFileDialog panel(window);
    panel.setObjectName(QStringLiteral("SavePanel"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setWindowModality(Qt::WindowModal);
    panel.setNameFilters({QObject::tr("%1 files (*.%1)").arg(extension), QObject::tr("All files (*)")});
    panel.selectFile(untitled + QLatin1Char('.') + extension);
    auto* accessory = new QWidget(&panel);
    accessory->setObjectName(QStringLiteral("VIEW_title"));
    auto* row = new QHBoxLayout(accessory);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QObject::tr("Title:"), accessory));
    auto* title = new QLineEdit(untitled, accessory);
    title->setObjectName(QStringLiteral("TEXT_title"));
    row->addWidget(title);
    // Qt's own dialog lays its controls out in a grid. The title goes into a new row across its
    // full width: with four rows, numbered 0 to 3, rowCount() gives row 4.
    if (auto* grid = qobject_cast<QGridLayout*>(panel.layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    else if (panel.layout())
        panel.layout()->addWidget(accessory);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    QString path = panel.selectedFiles().constFirst();
    // The suffix is what follows the last dot, compared with case. For the extension "abc",
    // "Work.abc" stays, while "Work.v2" becomes "Work.v2.abc" and "Work.ABC" becomes
    // "Work.ABC.abc".
    if (QFileInfo(path).suffix() != extension)
        path += QLatin1Char('.') + extension;
    return SaveToFileChoice {path, title->text()};
}

void saveObjectToFile(QWidget* window, const Ref<Dictionary>& object, const QString& titleKey, const QString& extension)
{
    // Unlike the library save, this one accepts a null window; the panel then opens without a
    // parent.
    if (!object)
        return;
    const std::optional<SaveToFileChoice> choice = runSaveToFilePanel(window, extension);
    if (!choice)
        return;
    if (!LibraryManager::writeLibraryObject(object, choice->title, titleKey, choice->path))
        model_services::beep();
}

} // namespace ziv
