// The RTF and RTFD import: every paragraph of the document becomes an item that keeps its
// character formatting; its level comes from the tabs or spaces that begin it or from its
// paragraph indentation. The Word import builds its outline the same way (DocumentImportRichText).
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

namespace ziv {

class AttributedString;

inline const QString kRichTextImportIndentKey = QStringLiteral("indent each item by number of the preceding characters");
inline const QString kRichTextImportTypeKey = QStringLiteral("type of preceding string");
inline const QString kRichTextImportSpacesKey = QStringLiteral("number of spaces");

// The kinds of "type of preceding string": any other value stands for tabs.
inline constexpr int kRichTextIndentBySpaces = 1;
inline constexpr int kRichTextIndentByParagraphIndent = 2;

// What the imports of rich-text documents share: the options and the outline made of the
// paragraphs of an attributed text.
class DocumentImportRichText : public DocumentPluginWithOptions, public ziv_file_import_plugin {
public:
    bool needsApplyDefaultStylesheet() const override { return false; }

    // The import result of the text: one item per paragraph, placed by the options' rule; nil
    // for an empty text. The paper width is the one whose tail indent counts as none.
    Ref<Dictionary> importResultFromText(const AttributedString& text, float paperWidth);
    // The width between the margins of the reader's document attributes; 0 without them.
    static float paperWidthOfDocumentAttributes(const Ref<Dictionary>& documentAttributes);

    static constexpr int kMaximumLevel = 1023;

    QString lastDamageDescription() const override { return _damage; }

protected:
    explicit DocumentImportRichText(const QString& className);
    // Kept for the user when the text read holds only part of the file.
    void setDamage(const QString& damage) { _damage = damage; }

private:
    QString _damage;
};

class DocumentImportRtf : public DocumentImportRichText {
public:
    DocumentImportRtf();

    QString identifier() const override { return QStringLiteral("RTF/RTFD (QUR file import)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1040; }
    QStringList extensions() const override { return {QStringLiteral("rtf"), QStringLiteral("rtfd")}; }
    Ref<Dictionary> importFrom(const QString& path) override;
};

} // namespace ziv
