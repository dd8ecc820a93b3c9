// The RTF export: the outline as one rich text, one paragraph per item indented to where the item
// stands in the outline view, its label before its text and its comment after it as options,
// field backgrounds kept and page breaks as form feeds; written as an RTF file or an RTFD package.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

namespace ziv {

class AttributedString;

inline const QString kRtfSaveAsRtfdKey = QStringLiteral("save as RTFD");
inline const QString kRtfIncludesLabelsKey = QStringLiteral("includes labels");
inline const QString kRtfIncludesNotesKey = QStringLiteral("includes notes");

// What the two RTF exports share: the writer's document attributes and the paper width from the
// document attributes, the records the walk starts with and the x bias of the outline view.
struct RtfExportLayout {
    Ref<Dictionary> writerAttributes;
    float paperWidth = 0;
    Ref<Array> start;
    float xBias = 0;
};
RtfExportLayout rtf_exportLayout(
    const Ref<Dictionary>& items, const Ref<Array>& outline, const Ref<Dictionary>& attributes);
// The item's paragraph (label, text, newline) and, with notes and a comment, the comment's
// paragraph, indented as the outline view places them, appended to output. A page break is left
// to the caller.
void rtf_appendItemParagraphs(AttributedString& output, const Ref<Dictionary>& item, bool includesLabels,
    bool includesNotes, float xBias, float paperWidth);
// Writes the text as an RTF file or an RTFD package, beside the destination first and then moved
// into its place, so a failed write leaves what was there.
bool rtf_writeExport(const QString& path, const AttributedString& text, const Ref<Dictionary>& writerAttributes,
    bool rtfd, QString* error);

class DocumentExportRtf : public DocumentPluginWithOptions, public QUR_file_export_plugin {
public:
    DocumentExportRtf();

    QString identifier() const override { return QStringLiteral("RTF (QUR file export)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1020; }
    QString extension() const override;
    void setSavePanel(ExportSavePanel* panel) override { _savePanel = panel; }
    unsigned exportRequestParts() const override { return ExportRequestLayout | ExportRequestFieldBackgrounds; }
    bool exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes) override;

    // The rich text exportTo writes.
    Ref<AttributedString> outlineText(const Ref<Dictionary>& items, const RtfExportLayout& layout) const;

protected:
    void optionDidChange(const QString& key) override;

private:
    void recursiveCreateTextWithString(AttributedString& output, const Ref<Array>& records,
        const Ref<Dictionary>& items, float xBias, float paperWidth) const;

    ExportSavePanel* _savePanel = nullptr; // the running export's, not owned
};

} // namespace ziv
