// The plain-text export: one line per item in outline order, indented by tabs or spaces by the
// item's depth, optionally preceded by its label and followed by a line with its comment, in the
// text encoding the user picks.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

namespace ziv {

inline const QString kTextStringEncodingKey = QStringLiteral("string encoding");
inline const QString kTextExportIndentKey = QStringLiteral("insert preceding string for indention level");
inline const QString kTextTypeOfPrecedingStringKey = QStringLiteral("type of preceding string");
inline const QString kTextNumberOfSpacesKey = QStringLiteral("number of spaces");
inline const QString kTextIncludesNotesKey = QStringLiteral("includes notes");
inline const QString kTextIncludesLabelsKey = QStringLiteral("includes labels");

// The encoding pop-up shared by the two plain-text formats.
PluginOptionControl textEncodingControl();
// The indentation controls shared by the two plain-text formats: whether indentation stands for
// the level (under `indentKey`), tabs or spaces, and spaces per level.
std::vector<PluginOptionControl> textIndentationControls(
    const QString& indentKey, const QString& indentTitle, const QString& characterTitle);

class DocumentExportText : public DocumentPluginWithOptions, public QUR_file_export_plugin {
public:
    DocumentExportText();

    QString identifier() const override { return QStringLiteral("Text (QUR file export)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1020; }
    QString extension() const override { return QStringLiteral("txt"); }
    // It reads the descriptions of the fields only.
    unsigned exportRequestParts() const override { return ExportRequestDescriptions; }
    bool exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes) override;

    // The text exportTo encodes.
    QString outlineText(
        const Ref<Dictionary>& items, const Ref<Array>& outline, const Ref<Dictionary>& attributes) const;

private:
    void recursiveCreateTextWithString(
        QString& text, const Ref<Array>& nodes, const Ref<Dictionary>& items, int level) const;
};

} // namespace ziv
