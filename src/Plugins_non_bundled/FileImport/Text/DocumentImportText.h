// The plain-text import: every line becomes an item, placed in the tree by its leading indent
// characters (tabs, or a number of spaces per level). The control characters U+0001 and U+0002 in
// the indentation open a block (an item's text, respectively the previous item's comment) that
// the following lines without control character continue.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

namespace ziv {

inline const QString kTextImportIndentKey = QStringLiteral("indent each item by number of the preceding characters");

class DocumentImportText : public DocumentPluginWithOptions, public ziv_file_import_plugin {
public:
    DocumentImportText();

    QString identifier() const override { return QStringLiteral("Text (QUR file import)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1020; }
    QStringList extensions() const override { return {QStringLiteral("txt"), QStringLiteral("text")}; }
    bool needsApplyDefaultStylesheet() const override;
    Ref<Dictionary> importFrom(const QString& path) override;

    Ref<Dictionary> importFromData(const QByteArray& data);
    Ref<Dictionary> importFromText(const QString& text);

    static constexpr int kMaximumLevel = 1023;
};

} // namespace ziv
