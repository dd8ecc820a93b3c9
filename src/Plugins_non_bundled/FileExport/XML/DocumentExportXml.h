// The raw XML export: an outline that represents an XML document (as the raw XML import makes
// it) written back as that document. The root item's children are the document's top-level
// parts: processing instructions, the document type and the root element.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

namespace ziv {

struct XmlTreeNode;

class DocumentExportXml : public DocumentImportExportBase, public QUR_file_export_plugin {
public:
    DocumentExportXml();

    QString identifier() const override { return QStringLiteral("raw XML (QUR file export)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1030; }
    QString extension() const override { return QStringLiteral("xml"); }
    // It reads the fields' own values only.
    unsigned exportRequestParts() const override { return 0; }
    bool exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes) override;

    // The document, or empty when the outline holds no element to write.
    QByteArray xmlData(const Ref<Dictionary>& items, const Ref<Array>& outline);

private:
    void recursiveCreateXMLtreeWithParent(
        XmlTreeNode* parent, const Ref<Array>& nodes, const Ref<Dictionary>& items, int level);

    Ref<Dictionary> _escapeCharacters;
};

// The text form of a value (as the OPML export's), escaped once for the five special characters.
QString xml_export_stringForObjectAtField(const Value& value);
// A name every XML reader takes: characters no name may hold become "_".
QString xml_sanitizedName(const QString& name);

} // namespace ziv
