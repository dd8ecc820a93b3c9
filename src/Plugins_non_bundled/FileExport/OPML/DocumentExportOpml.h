// The OPML export: one outline element per item, nested like the items, with the item's text,
// comment and check mark and, as options, its colours, bookmark, label, dates and the user
// columns; the expanded items are listed in the head's expansionState.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

#include <QSet>

namespace ziv {

class Color;
struct XmlTreeNode;

inline const QString kOpmlIncludesItemPropertiesKey = QStringLiteral("includes item properties");
inline const QString kOpmlVisibleColumnsOnlyKey = QStringLiteral("visible columns only");

class DocumentExportOpml : public DocumentPluginWithOptions, public QUR_file_export_plugin {
public:
    DocumentExportOpml();

    QString identifier() const override { return QStringLiteral("OPML (QUR file export)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1020; }
    QString extension() const override { return QStringLiteral("opml"); }
    void setSavePanel(ExportSavePanel* panel) override { _savePanel = panel; }
    // It reads the fields' own values only.
    unsigned exportRequestParts() const override { return 0; }
    bool exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes) override;

    // The attribute names of the user columns: identifier to a name an XML attribute may have,
    // made from the column's title, unique among them.
    void createAttributeNameTable(const Ref<Array>& columns);
    const Ref<Dictionary>& attributeNameTable() const { return _attributeNameTable; }

    // The whole file, as exportTo writes it.
    QByteArray opmlData(const Ref<Dictionary>& items, const Ref<Array>& outline, const Ref<Dictionary>& attributes);

private:
    void recursiveCreateXMLtreeWithParent(XmlTreeNode* parent, const Ref<Array>& nodes, int level,
        QString& expansion, int& lineNumber, const Ref<Dictionary>& items, const QSet<QString>* visibleColumns);

    ExportSavePanel* _savePanel = nullptr; // the running export's, not owned
    Ref<Dictionary> _attributeNameTable;
};

// The text form of a field value, escaped for an attribute value.
QString opml_export_stringForObjectAtField(const Value& value);
// rrggbbaa in lower-case hexadecimal digits; null for no colour.
QString opml_export_stringFromColor(const Ref<Color>& color);

} // namespace ziv
