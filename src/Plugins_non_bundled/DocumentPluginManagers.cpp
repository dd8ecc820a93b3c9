/*
 * Builds the plug-ins of a registry from its class list and carries their options to and from the
 * user defaults. One vector owns the plug-ins and a parallel one of plain pointers is what callers
 * index; both are filled in the same step, so they agree in order. The constructor hands out the
 * saved options, and savePluginsDefaults writes the current ones back under the same identifiers.
 */
#include "Plugins_non_bundled/DocumentPluginManagers.h"

#include "model/ModelDefaults.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/Utilities.h"

namespace ziv {

template<class Plugin>
DocumentPluginManager<Plugin>::DocumentPluginManager(
    const std::vector<DocumentPluginClass<Plugin>>& classes, const QString& defaultsKey, UserDefaults* defaults)
    : _defaults(defaults ? *defaults : model_defaults::userDefaults())
    , _defaultsKey(defaultsKey)
{
    const int system = getOSVersion();
    for (const DocumentPluginClass<Plugin>& pluginClass : classes) {
        if (!pluginClass.make)
            continue;
        std::unique_ptr<Plugin> plugin = pluginClass.make();
        if (!plugin || plugin->minimumSystemRequirement() > system)
            continue;
        // The plain pointer must be taken before the move, which leaves plugin null. It stays
        // valid when the vectors grow, because only the unique_ptr moves, not the object.
        _pluginList.push_back(plugin.get());
        _plugins.push_back(std::move(plugin));
    }
    if (_plugins.empty())
        return;
    const Ref<Dictionary> saved = _defaults.dictionaryForKey(_defaultsKey);
    if (!saved)
        return;
    // A plug-in without a saved entry keeps its built-in options.
    for (Plugin* plugin : _pluginList)
        if (plugin->hasOptionsView())
            if (const Ref<Dictionary> options = saved->dictionaryForKey(plugin->identifier()))
                plugin->setDefaults(options);
}

template<class Plugin> DocumentPluginManager<Plugin>::~DocumentPluginManager() = default;

template<class Plugin> void DocumentPluginManager<Plugin>::savePluginsDefaults()
{
    if (_plugins.empty())
        return;
    const Ref<Dictionary> stored = _defaults.dictionaryForKey(_defaultsKey);
    Ref<Dictionary> all = stored ? stored->mutableCopy() : Dictionary::create();
    for (Plugin* plugin : _pluginList)
        if (plugin->hasOptionsView())
            if (const Ref<Dictionary> options = plugin->defaults())
                all->setObject(options->mutableCopy(), plugin->identifier());
    _defaults.setObject(all, _defaultsKey);
}

// The member templates are defined in this file only, so both registries must be instantiated here
// for other files to link.
template class DocumentPluginManager<QUR_file_export_plugin>;
template class DocumentPluginManager<ziv_file_import_plugin>;

DocumentExportPluginManager::DocumentExportPluginManager(UserDefaults* defaults)
    : DocumentPluginManager(exportPluginClasses(), kFileExportPluginDefaultsKey, defaults)
{
}

DocumentImportPluginManager::DocumentImportPluginManager(UserDefaults* defaults)
    : DocumentPluginManager(importPluginClasses(), kFileImportPluginDefaultsKey, defaults)
{
}

} // namespace ziv
