// What every file-format plug-in answers. A format is a plug-in object built into the program;
// the export registry of each document and the application's import registry make them and keep
// their options.
//
// An export plug-in conforms to QUR_file_export_plugin, an import plug-in to
// ziv_file_import_plugin; the operations both kinds share (names, options, options view) are
// those of DocumentPlugin.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace ziv {

// The save panel of a running export, as far as a plug-in may change it: an option that changes
// the file extension tells the panel.
class ExportSavePanel {
public:
    virtual ~ExportSavePanel() = default;
    virtual void setRequiredFileType(const QString& extension) = 0;
};

class DocumentPlugin {
public:
    virtual ~DocumentPlugin() = default;

    // The fixed identifier; also the key of the plug-in's saved options.
    virtual QString identifier() const = 0;
    // The title of its menu or pop-up entry.
    virtual QString displayName() const = 0;
    // The lowest system version (0x10XY) the registry keeps the plug-in on.
    virtual int minimumSystemRequirement() const = 0;

    // Options. A plug-in without options answers none of them.
    virtual bool hasOptionsView() const { return false; }
    // The options view, made on first use (so the formats run where no widget can be made).
    virtual QWidget* accessoryView() { return nullptr; }
    virtual Ref<Dictionary> defaults() const { return nullptr; }
    // Entries of the argument laid over the options; nil is ignored.
    virtual void setDefaults(const Ref<Dictionary>& /*defaults*/) { }
    // The controls show the options again.
    virtual void synchronizeToDefaults() { }

    // Why the last import or export failed, in words for the user; empty when it did not fail
    // or nothing more can be said.
    virtual QString lastErrorDescription() const { return {}; }
};

// The parts of an export request beyond the items' own fields. Making them is most of the cost
// of a request, so a format names those it reads.
enum ExportRequestPart : unsigned {
    // In "_field_item": "handle frame" to "comment frame", "comment frame left origin" and
    // "comment frame left indent", "minimum content offset", "style sheets cache".
    ExportRequestLayout = 1u << 0,
    // In "_field_item": "CSS" and "CSS class name".
    ExportRequestStyleSheetCSS = 1u << 1,
    // In every field: "description".
    ExportRequestDescriptions = 1u << 2,
    // In every field: "field background color".
    ExportRequestFieldBackgrounds = 1u << 3,
    ExportRequestAllParts = (1u << 4) - 1,
};

class QUR_file_export_plugin : public virtual DocumentPlugin {
public:
    // Writes the file or package at path from the export inputs; true on success.
    virtual bool exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes)
        = 0;
    // Given before the options view is shown; the plug-ins whose options change the extension
    // keep it for the time of the export.
    virtual void setSavePanel(ExportSavePanel* /*panel*/) { }
    // The extension the save panel requires; may depend on the options.
    virtual QString extension() const = 0;
    // The parts of the request the format reads (ExportRequestPart flags); all unless it says less.
    virtual unsigned exportRequestParts() const { return ExportRequestAllParts; }
};

class ziv_file_import_plugin : public virtual DocumentPlugin {
public:
    // The import result dictionary of the file, or nil when it cannot be read or holds no item.
    virtual Ref<Dictionary> importFrom(const QString& path) = 0;
    // The file types the open panel accepts; empty accepts any file.
    virtual QStringList extensions() const = 0;
    // True makes the new document apply its stylesheets to the imported items.
    virtual bool needsApplyDefaultStylesheet() const = 0;
    // The post-processing dictionary of the last import, or nil.
    virtual Ref<Dictionary> needsPostProcessingAfterApplyingStyleSheet() const { return nullptr; }
    // After an import that gave a result: what of the file could not be read (it is damaged, and
    // the result holds only what was read), in words for the user; empty when all of it was read.
    virtual QString lastDamageDescription() const { return {}; }
};

} // namespace ziv
