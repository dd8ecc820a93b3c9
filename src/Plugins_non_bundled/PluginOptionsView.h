// The options view of a plug-in: its controls, "Save As Default" and, where the plug-in has it,
// "Revert To Default", built from the plug-in's list of controls. It shows the plug-in's control
// states and reports every change to the plug-in, which owns the view.
#pragma once

#include <QWidget>

#include <vector>

class QPushButton;

namespace ziv {

class DocumentPluginWithOptions;

class PluginOptionsView : public QWidget {
public:
    explicit PluginOptionsView(DocumentPluginWithOptions& plugin, QWidget* parent = nullptr);
    // The controls show the plug-in's states again.
    void refresh();

    QPushButton* saveAsDefaultButton() const { return _saveAsDefault; }
    QPushButton* revertToDefaultButton() const { return _revertToDefault; }
    // The control of an option ("SWT_", "PUB_" or "TEXT_" widget), by option key.
    QWidget* controlForKey(const QString& key) const;

private:
    DocumentPluginWithOptions& _plugin;
    std::vector<QWidget*> _controls; // in the plug-in's order
    QPushButton* _saveAsDefault = nullptr;
    QPushButton* _revertToDefault = nullptr;
    bool _refreshing = false;
};

} // namespace ziv
