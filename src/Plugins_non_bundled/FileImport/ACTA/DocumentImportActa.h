// The Acta import: outline files of the Acta outliner (file format version 3, also written by
// Acta 7). One item per record under a hidden root named after the file; each record's font,
// face, size and effects become per-item stylesheet rules, the first record of a level gives
// the level its style, pictures and sounds become attachments and the trailer the numbering.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

namespace ziv {

class DocumentImportActa : public DocumentImportExportBase, public ziv_file_import_plugin {
public:
    QString identifier() const override { return QStringLiteral("ACTA/ACTA 7 (QUR file import)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1030; }
    QStringList extensions() const override { return {}; }
    bool needsApplyDefaultStylesheet() const override { return true; }
    Ref<Dictionary> importFrom(const QString& path) override;

    // The import of the file's bytes; fileName names the root, path (may be empty) finds the
    // resource fork that holds the sounds.
    Ref<Dictionary> importFromData(const QByteArray& data, const QString& fileName, const QString& path = {});
    // Appends the intermediate records, the root record first; false with the reason kept as the
    // last error when the file is not an Acta file or breaks its layout.
    bool importACTAfile(const QByteArray& data, const QString& fileName, const QString& path, const Ref<Array>& records);

private:
    Ref<Dictionary> fontTable;
};

} // namespace ziv
