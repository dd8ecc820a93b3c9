// The Word document import: a Word 97-2003 document (".doc") or an Office Open XML one (".docx")
// read into rich text, then one item per paragraph exactly as the RTF import places them. A
// ".doc" that is really RTF, HTML or plain text (as other programs write them under that name) is
// read by its contents.
#pragma once

#include "Plugins_non_bundled/FileImport/RTF/DocumentImportRtf.h"

namespace ziv {

class DocumentImportWord : public DocumentImportRichText {
public:
    DocumentImportWord();

    QString identifier() const override { return QStringLiteral("Doc (ziv file import)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1030; }
    // The open panel shows both kinds; the contents, not the name, tell them apart.
    QStringList extensions() const override { return {QStringLiteral("doc"), QStringLiteral("docx")}; }
    Ref<Dictionary> importFrom(const QString& path) override;

    Ref<Dictionary> importFromData(const QByteArray& data);
};

} // namespace ziv
