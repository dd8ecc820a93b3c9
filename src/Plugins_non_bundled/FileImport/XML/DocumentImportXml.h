// The raw XML import: any XML file as an outline. One item for the document (titled with the
// file name), one per element (its text the element's name, its "_column_value" its own text),
// one attribute item per XML attribute, one per comment, per stretch of text between child
// elements, per top-level processing instruction and for the document type.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

class QByteArray;

namespace ziv {

class DocumentImportXml : public DocumentPluginWithOptions, public ziv_file_import_plugin {
public:
    DocumentImportXml();

    QString identifier() const override { return QStringLiteral("Raw XML (QUR file import)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1030; }
    QStringList extensions() const override { return {QStringLiteral("xml"), QStringLiteral("XML")}; }
    bool needsApplyDefaultStylesheet() const override;
    Ref<Dictionary> importFrom(const QString& path) override;

    // The import of the file's contents; the file name titles the document item.
    Ref<Dictionary> importFromData(const QByteArray& data, const QString& fileName);

    // The filter that keeps comments and text items from showing children.
    static Ref<Dictionary> textAndCommentFilter();
};

// The string without leading and trailing spaces, line feeds, carriage returns and tabs.
QString xml_removePrecedingAndSucceedingSpacesFromString(const QString& string);

} // namespace ziv
