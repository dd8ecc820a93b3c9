// The simple HTML export: the outline as nested bulleted lists in one page, "index.html", in a
// folder that also holds the pictures, attached files and file icons of the texts. Only the items'
// texts and, as an option, their comments are written.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

namespace ziv {

class AttributedString;

inline const QString kHtmlIncludesNotesKey = QStringLiteral("includes notes");
inline const QString kHtmlClickToSaveImageKey = QStringLiteral("click to save image");

class DocumentExportHtml : public DocumentPluginWithOptions, public QUR_file_export_plugin {
public:
    DocumentExportHtml();

    QString identifier() const override { return QStringLiteral("HTML (QUR file export)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1030; }
    QString extension() const override { return QStringLiteral("html_files"); }
    // It reads the descriptions of the fields only.
    unsigned exportRequestParts() const override { return ExportRequestDescriptions; }
    bool exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes) override;

    // The page; the texts' attachments are written under folder.
    QString pageText(const QString& folder, const QString& title, const Ref<Dictionary>& items,
        const Ref<Array>& outline, const Ref<Dictionary>& attributes) const;

private:
    void recursiveCreateTextWithString(QString& text, const Ref<Array>& nodes, const Ref<Dictionary>& items,
        int level, const QString& folder) const;
};

// The HTML of one text: escaped, its tables and lists, attachments and links converted; "" for an
// empty or missing text.
QString stringForPlainHtmlFromAttributedString(
    const Ref<AttributedString>& text, const QString& folder, bool clickToSaveImage);

} // namespace ziv
