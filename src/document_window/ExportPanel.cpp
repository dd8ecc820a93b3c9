#include "document_window/ExportPanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPointer>

namespace ziv {

FileDialogExportPanel::FileDialogExportPanel(QWidget* window)
    : _dialog(new QFileDialog(window, QObject::tr("Export")))
{
    // The accessory view needs the dialog's own layout: the platform's dialog has none to share.
    _dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    _dialog->setAcceptMode(QFileDialog::AcceptSave);
    _dialog->setFileMode(QFileDialog::AnyFile);
    _dialog->setWindowModality(Qt::WindowModal);
}

FileDialogExportPanel::~FileDialogExportPanel()
{
    // The accessory view belongs to the window; it must not go with the dialog.
    if (_accessory && _accessory->parentWidget() == _dialog)
        _accessory->setParent(nullptr);
    delete _dialog;
}

void FileDialogExportPanel::setRequiredFileType(const QString& extension)
{
    _extension = extension;
    _dialog->setDefaultSuffix(extension);
    // The filter names the format ("HTML (*.html_files)"), not the extension, which for a
    // format that writes a folder is no word a user knows.
    const QString name = _formatName.isEmpty() ? extension : _formatName;
    _dialog->setNameFilter(
        extension.isEmpty() ? QObject::tr("All files (*)") : QStringLiteral("%1 (*.%2)").arg(name, extension));
}

void FileDialogExportPanel::setFormatName(const QString& name)
{
    _formatName = name;
    if (!_extension.isEmpty())
        setRequiredFileType(_extension);
}

void FileDialogExportPanel::setDirectory(const QString& folder)
{
    _dialog->setDirectory(folder);
}

void FileDialogExportPanel::setAccessoryView(QWidget* view)
{
    if (view == _accessory)
        return;
    auto* grid = qobject_cast<QGridLayout*>(_dialog->layout());
    if (_accessory && grid)
        grid->removeWidget(_accessory);
    _accessory = view;
    if (view && grid)
        grid->addWidget(view, grid->rowCount(), 0, 1, grid->columnCount());
}

void FileDialogExportPanel::beginSheet(QWidget*, const QString& proposedName, DidEnd didEnd)
{
    _dialog->selectFile(proposedName);
    QObject::connect(_dialog, &QFileDialog::finished, _dialog, [this, didEnd](int result) {
        QString path;
        if (result == QDialog::Accepted && !_dialog->selectedFiles().isEmpty()) {
            path = _dialog->selectedFiles().constFirst();
            // A name typed without the format's extension gets it.
            if (!_extension.isEmpty() && QFileInfo(path).suffix().compare(_extension, Qt::CaseInsensitive) != 0)
                path += u'.' + _extension;
        }
        didEnd(result == QDialog::Accepted && !path.isEmpty() ? 1 : 0, path);
    });
    _dialog->open();
}

} // namespace ziv
