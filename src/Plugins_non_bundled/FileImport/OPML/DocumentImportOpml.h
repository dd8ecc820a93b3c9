// The OPML import: every outline element becomes an item nested like the elements; the attributes
// the OPML export writes come back as text, comment, check mark, colours, bookmark, label and
// dates, every other attribute as the value of a user column named after it, and the items the
// head's expansionState lists come back expanded.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"
#include "platform/values/Archiver.h"

class QByteArray;

namespace ziv {

class Color;

inline const QString kImportApplyStylesheetKey = QStringLiteral("apply stylesheet");
// The option every import format offers: apply the default stylesheet to what it brings.
PluginOptionControl applyStylesheetControl();

class DocumentImportOpml : public DocumentPluginWithOptions, public ziv_file_import_plugin {
public:
    DocumentImportOpml();

    QString identifier() const override { return QStringLiteral("OPML (QUR file import)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1020; }
    QStringList extensions() const override { return {QStringLiteral("opml")}; }
    bool needsApplyDefaultStylesheet() const override
    {
        return controlState(kImportApplyStylesheetKey).toBool();
    }
    Ref<Dictionary> importFrom(const QString& path) override;

    // The import of the file's contents (for the fuzz target and the tests).
    Ref<Dictionary> importFromData(const QByteArray& data);
};

// A colour from rrggbbaa; black for a shorter value, 0 for a pair that cannot be read.
Ref<Color> opml_import_colorFromString(const QString& string);

// Outlines nested deeper than a package holds are refused: the document could not be saved.
inline constexpr int kMaximumImportedOutlineDepth = kArchiveOutlineLevels;

} // namespace ziv
