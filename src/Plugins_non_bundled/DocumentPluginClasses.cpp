// The fixed class lists of the two registries. The formats of this build have a factory; the
// others are named so that the order (and with it every tag) stays that of the full list.
#include "Plugins_non_bundled/DocumentPluginManagers.h"

#include "Plugins_non_bundled/FileExport/HTML/DocumentExportHtml.h"
#include "Plugins_non_bundled/FileExport/HTML_Styled/DocumentExportHtmlStyled.h"
#include "Plugins_non_bundled/FileExport/OPML/DocumentExportOpml.h"
#include "Plugins_non_bundled/FileExport/RTF/DocumentExportRtf.h"
#include "Plugins_non_bundled/FileExport/RTF_Columns/DocumentExportRtfColumns.h"
#include "Plugins_non_bundled/FileExport/Text/DocumentExportText.h"
#include "Plugins_non_bundled/FileExport/Text_Columns/DocumentExportTextColumn.h"
#include "Plugins_non_bundled/FileExport/Word_HTNL/DocumentExportWordHtml.h"
#include "Plugins_non_bundled/FileExport/Word_Plain/DocumentExportWordPlain.h"
#include "Plugins_non_bundled/FileExport/XML/DocumentExportXml.h"
#include "Plugins_non_bundled/FileImport/ACTA/DocumentImportActa.h"
#include "Plugins_non_bundled/FileImport/MORE/DocumentImportMore.h"
#include "Plugins_non_bundled/FileImport/OPML/DocumentImportOpml.h"
#include "Plugins_non_bundled/FileImport/RTF/DocumentImportRtf.h"
#include "Plugins_non_bundled/FileImport/Text/DocumentImportText.h"
#include "Plugins_non_bundled/FileImport/Word/DocumentImportWord.h"
#include "Plugins_non_bundled/FileImport/XML/DocumentImportXml.h"

namespace ziv {

namespace {

// Gives a maker for one concrete class, typed by the base the registry stores. Nothing is
// constructed when the list is built; each call of the maker creates a fresh object, so two
// registries made from the same list never share a plug-in or its options.
template<class Plugin, class Class> std::function<std::unique_ptr<Plugin>()> factory()
{
    // The conversion from Class to Plugin is checked at compile time, so a class that does not
    // derive from the list's base cannot be entered. The object is later deleted through a Plugin
    // pointer, which requires a virtual destructor there.
    return [] { return std::unique_ptr<Plugin>(new Class); };
}

} // namespace

// The order of the entries decides the tags. When every class is kept, DocumentExportHtml gets 0,
// DocumentExportRtf 3 and DocumentExportXml 9; if the system requirement rules out
// DocumentExportOpml, DocumentExportRtf moves down to 2. An entry inserted in the middle shifts
// all that follow it.
const std::vector<DocumentPluginClass<QUR_file_export_plugin>>& exportPluginClasses()
{
    using P = QUR_file_export_plugin;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and does not depend on the initialization order of other files' statics.
    static const std::vector<DocumentPluginClass<P>> classes = {
        {QStringLiteral("DocumentExportHtml"), factory<P, DocumentExportHtml>()},
        {QStringLiteral("DocumentExportHtmlStyled"), factory<P, DocumentExportHtmlStyled>()},
        {QStringLiteral("DocumentExportOpml"), factory<P, DocumentExportOpml>()},
        {QStringLiteral("DocumentExportRtf"), factory<P, DocumentExportRtf>()},
        {QStringLiteral("DocumentExportRtfColumns"), factory<P, DocumentExportRtfColumns>()},
        {QStringLiteral("DocumentExportText"), factory<P, DocumentExportText>()},
        {QStringLiteral("DocumentExportTextColumn"), factory<P, DocumentExportTextColumn>()},
        {QStringLiteral("DocumentExportWordHtml"), factory<P, DocumentExportWordHtml>()},
        {QStringLiteral("DocumentExportWordPlain"), factory<P, DocumentExportWordPlain>()},
        {QStringLiteral("DocumentExportXml"), factory<P, DocumentExportXml>()},
    };
    return classes;
}

const std::vector<DocumentPluginClass<ziv_file_import_plugin>>& importPluginClasses()
{
    using P = ziv_file_import_plugin;
    // The registry's constructor reads only the factory of an entry. Saved options are keyed by
    // the plug-in's identifier(), so changing a name here does not detach them, while changing an
    // identifier does.
    static const std::vector<DocumentPluginClass<P>> classes = {
        {QStringLiteral("DocumentImportActa"), factory<P, DocumentImportActa>()},
        {QStringLiteral("DocumentImportMore"), factory<P, DocumentImportMore>()},
        {QStringLiteral("DocumentImportOpml"), factory<P, DocumentImportOpml>()},
        {QStringLiteral("DocumentImportRtf"), factory<P, DocumentImportRtf>()},
        {QStringLiteral("DocumentImportText"), factory<P, DocumentImportText>()},
        {QStringLiteral("DocumentImportWord"), factory<P, DocumentImportWord>()},
        {QStringLiteral("DocumentImportXml"), factory<P, DocumentImportXml>()},
    };
    return classes;
}

} // namespace ziv
