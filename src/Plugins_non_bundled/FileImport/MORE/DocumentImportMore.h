// The MORE import: outline files of the MORE outliner (the format that begins with 00 06 "MOR3").
// Each topic becomes an item with its text, note, speaker's note and formatting rules; the tree
// comes from the topics' levels, clones are rebuilt, and the page header and footer become the
// document's print header and footer. The document re-applies the texts' character formatting
// after its stylesheets (the post-processing dictionary).
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

namespace ziv {

class DocumentImportMore : public DocumentImportExportBase, public ziv_file_import_plugin {
public:
    QString identifier() const override { return QStringLiteral("MORE (ziv file import)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1050; }
    QStringList extensions() const override { return {}; }
    bool needsApplyDefaultStylesheet() const override { return true; }
    Ref<Dictionary> needsPostProcessingAfterApplyingStyleSheet() const override { return postProcesses; }
    Ref<Dictionary> importFrom(const QString& path) override;

    Ref<Dictionary> importFromData(const QByteArray& data);
    // Appends one topic record {"level", "ID", "dictionary"} per topic and stores the page header
    // and footer; false with the reason kept as the last error when the file is not a MORE file
    // or one of its offsets, counts or references leads outside it.
    bool importMOREfile(const QByteArray& data, const Ref<Array>& topics, const Ref<Dictionary>& options);

private:
    Ref<Dictionary> postProcesses;
    Ref<Dictionary> fontTable;
};

} // namespace ziv
