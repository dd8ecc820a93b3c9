// The two registries: every document has its export registry, the application its import
// registry. Each makes the plug-ins of its fixed class list that exist in this build, keeps those
// that run on this system, and lays the options saved in the user defaults over theirs.
#pragma once

#include "Plugins_non_bundled/PluginProtocols.h"

#include <functional>
#include <memory>
#include <vector>

namespace ziv {

class UserDefaults;

inline const QString kFileExportPluginDefaultsKey = QStringLiteral("global.file_export_plugin");
inline const QString kFileImportPluginDefaultsKey = QStringLiteral("global.file_import_plugin");

// The classes a registry looks up by name, in registry order; a class not built into this program
// has no factory and yields no plug-in (the following ones then take lower tags). A new format
// gives its class a factory in DocumentPluginClasses.cpp.
template<class Plugin> struct DocumentPluginClass {
    QString name;
    std::function<std::unique_ptr<Plugin>()> make;
};
const std::vector<DocumentPluginClass<QUR_file_export_plugin>>& exportPluginClasses();
const std::vector<DocumentPluginClass<ziv_file_import_plugin>>& importPluginClasses();

template<class Plugin> class DocumentPluginManager {
public:
    // The defaults default to the model's (the user's preferences).
    DocumentPluginManager(const std::vector<DocumentPluginClass<Plugin>>& classes, const QString& defaultsKey,
        UserDefaults* defaults = nullptr);
    virtual ~DocumentPluginManager();

    // The registered plug-ins; the index is the tag of the plug-in's menu or pop-up entry.
    const std::vector<Plugin*>& plugins() const { return _pluginList; }
    Plugin* pluginAtIndex(qsizetype index) const
    {
        return index >= 0 && index < qsizetype(_pluginList.size()) ? _pluginList[size_t(index)] : nullptr;
    }
    // Writes the options of every plug-in with an options view to the user defaults; the saved
    // entries of plug-ins not registered here are kept.
    void savePluginsDefaults();

private:
    UserDefaults& _defaults;
    QString _defaultsKey;
    std::vector<std::unique_ptr<Plugin>> _plugins;
    std::vector<Plugin*> _pluginList;
};

class DocumentExportPluginManager : public DocumentPluginManager<QUR_file_export_plugin> {
public:
    explicit DocumentExportPluginManager(UserDefaults* defaults = nullptr);
};

class DocumentImportPluginManager : public DocumentPluginManager<ziv_file_import_plugin> {
public:
    explicit DocumentImportPluginManager(UserDefaults* defaults = nullptr);
};

} // namespace ziv
