// The save panel of the export command: asks for the path of the exported file, shows the
// file-format pop-up and the chosen format's options below it, and requires the format's
// extension. The window talks to it through this interface, so tests give their own.
#pragma once

#include "Plugins_non_bundled/PluginProtocols.h"

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace ziv {

class ExportPanel : public ExportSavePanel {
public:
    // returnCode 1 confirms, with the chosen path; 0 cancels.
    using DidEnd = std::function<void(int returnCode, const QString& path)>;

    virtual void setAccessoryView(QWidget* view) = 0;
    virtual QWidget* accessoryView() const = 0;
    virtual QString requiredFileType() const = 0;
    // The format's name for the panel's file type, and the folder it starts in.
    virtual void setFormatName(const QString& name) { (void)name; }
    virtual void setDirectory(const QString& folder) { (void)folder; }
    // Shows the panel on the window; didEnd is called once, when it closes.
    virtual void beginSheet(QWidget* window, const QString& proposedName, DidEnd didEnd) = 0;
};

// The panel on screen: a window-modal file dialog with the accessory view under its controls.
class FileDialogExportPanel : public ExportPanel {
public:
    explicit FileDialogExportPanel(QWidget* window);
    ~FileDialogExportPanel() override;

    void setRequiredFileType(const QString& extension) override;
    void setAccessoryView(QWidget* view) override;
    void setFormatName(const QString& name) override;
    void setDirectory(const QString& folder) override;
    QFileDialog* fileDialog() const { return _dialog; }
    QWidget* accessoryView() const override { return _accessory; }
    QString requiredFileType() const override { return _extension; }
    void beginSheet(QWidget* window, const QString& proposedName, DidEnd didEnd) override;

private:
    QFileDialog* _dialog;
    QWidget* _accessory = nullptr;
    QString _extension;
    QString _formatName;
};

} // namespace ziv
