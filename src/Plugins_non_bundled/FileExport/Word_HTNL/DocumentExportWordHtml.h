// The Word-flavoured HTML export: a folder holding one HTML document with the extension "doc"
// that Word opens in its outline view (every item a heading of its level, numbered items as Word
// lists, comments as indented paragraphs), its style sheet, the file list of its companion files,
// the renderings of its pictures and, as an option, copies of the attached files.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

namespace ziv {

inline const QString kWordHtmlIncludesNotesKey = QStringLiteral("includes notes");
inline const QString kWordHtmlClickToSaveImageKey = QStringLiteral("click to save image");

class DocumentExportWordHtml : public DocumentPluginWithOptions, public QUR_file_export_plugin {
public:
    DocumentExportWordHtml();

    QString identifier() const override { return QStringLiteral("Doc HTML (QUR file export)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1030; }
    QString extension() const override { return QStringLiteral("doc_files"); }
    // It reads the descriptions, the frames and compiled stylesheets, and the items' CSS.
    unsigned exportRequestParts() const override
    {
        return ExportRequestLayout | ExportRequestStyleSheetCSS | ExportRequestDescriptions;
    }
    bool exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes) override;

    // The export folder of a chosen path: its name with the markup characters as references and
    // blanks as underscores; the folders above it are left as they are.
    static QString exportFolderForPath(const QString& path);

private:
    struct Texts {
        QString body;
        QString css;
        QString labelCss; // the list definitions
        QString fileList;
        QString folder;
        qint64 maxLevel = 0;
    };
    void recursiveCreateTextWithString(Texts& texts, const Ref<Array>& nodes, const Ref<Dictionary>& items,
        qint64 level) const;
    // Writes the three files into folder; false at the first that fails.
    bool writeFolder(const QString& folder, const QString& finalFolder, const Ref<Dictionary>& items,
        const Ref<Array>& outline, const Ref<Dictionary>& attributes);
};

} // namespace ziv
