// The Word document export: one paragraph per item, indented where the item stands in the outline
// view, with its label before its text and its comment as a paragraph of its own, written as a
// Word document, Word XML, Office Open XML or OpenDocument text.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"
#include "platform/office/WordProcessingWriter.h"

namespace ziv {

class AttributedString;

inline const QString kWordPlainIncludesLabelsKey = QStringLiteral("includes labels");
inline const QString kWordPlainIncludesNotesKey = QStringLiteral("includes notes");
inline const QString kWordPlainFormatKey = QStringLiteral("word format");

class DocumentExportWordPlain : public DocumentPluginWithOptions, public QUR_file_export_plugin {
public:
    DocumentExportWordPlain();

    QString identifier() const override { return QStringLiteral("DOC (ziv file export)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1050; }
    // By the stored format, not the pop-up: the panel follows the pop-up while it is open.
    QString extension() const override;
    void setSavePanel(ExportSavePanel* panel) override { _savePanel = panel; }
    // It reads the fields' values, the frames and the field backgrounds.
    unsigned exportRequestParts() const override { return ExportRequestLayout | ExportRequestFieldBackgrounds; }
    bool exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes) override;

    // The format of a pop-up index (any other index is the Word document) and its extension.
    static WordProcessingFormat formatAtIndex(int index);
    static QString extensionOfFormatAtIndex(int index);

    // The text and the writer attributes exportTo hands the writer.
    Ref<AttributedString> outlineText(const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes, Ref<Dictionary>* writerAttributes = nullptr) const;

protected:
    void optionDidChange(const QString& key) override;

private:
    void recursiveCreateTextWithString(AttributedString& output, const Ref<Array>& nodes,
        const Ref<Dictionary>& items, float xBias, float paperWidth) const;

    ExportSavePanel* _savePanel = nullptr; // the running export's, not owned
};

} // namespace ziv
