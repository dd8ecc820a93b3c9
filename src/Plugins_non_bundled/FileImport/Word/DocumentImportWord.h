// The Word document import: a ".doc" read into rich text, then one item per paragraph exactly as
// the RTF import places them. What the file holds is told by its contents, not its name: a Word
// 97-2003 document, an Office Open XML one, or RTF, HTML or plain text, as other programs write
// them under that name.
#pragma once

#include "Plugins_non_bundled/FileImport/RTF/DocumentImportRtf.h"

namespace ziv {

class DocumentImportWord : public DocumentImportRichText {
public:
    DocumentImportWord();

    QString identifier() const override { return QStringLiteral("Doc (ziv file import)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1030; }
    QStringList extensions() const override { return {QStringLiteral("doc")}; }
    Ref<Dictionary> importFrom(const QString& path) override;

    Ref<Dictionary> importFromData(const QByteArray& data);
};

} // namespace ziv
