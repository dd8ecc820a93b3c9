// The styled HTML export: a small web site that looks like the outline on screen. Every item is a
// table row whose cells reproduce the outline cell (indentation, checkbox, label, text, comment)
// and the other visible columns; the look comes from style sheets made of the document's grid,
// header and background settings and of every item's CSS. Connections become numbered links to
// anchors. As an option the outline is split into pages at page breaks, with a table of contents
// as a list page or a two-frame page.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

namespace ziv {

class AttributedString;

inline const QString kStyledHtmlIncludesNotesKey = QStringLiteral("includes notes");
inline const QString kStyledHtmlClickToSaveImageKey = QStringLiteral("click to save image");
inline const QString kStyledHtmlPageBreakKey = QStringLiteral("separate files at page breaks");
inline const QString kStyledHtmlCreateFrameKey = QStringLiteral("create index with frames");

class DocumentExportHtmlStyled : public DocumentPluginWithOptions, public QUR_file_export_plugin {
public:
    DocumentExportHtmlStyled();

    QString identifier() const override { return QStringLiteral("HTML with styles (QUR file export)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1040; }
    QString extension() const override { return QStringLiteral("html_files"); }
    bool exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes) override;

    // The working state of one export: the pages (bodies and style sheets, the last of each the
    // current page), their titles and the serial number of the next item written.
    struct Pages {
        QStringList bodies {QString()};
        QStringList styleSheets {QString()};
        QStringList titles;
        int serialNumber = 1;
    };
    // Writes the sibling records and all their descendants into the pages.
    void recursiveCreateTextWithEnumerator(const Ref<Array>& records, const Ref<Dictionary>& items,
        Pages& pages, const QStringList& columnIdentifiers, const QString& folder,
        const Ref<Array>& connections) const;

    // The rules every page shares.
    static QString sharedStyleSheet(const Ref<Dictionary>& attributes, const QStringList& columnIdentifiers,
        const Ref<Dictionary>& columns, bool rootHidden, const QString& rootCss);
    // Every "<a href=\"#name\"" that names an anchor of another page (or of its own, when there are
    // several) gets the file of the first page holding that anchor in front of "#".
    static void linkPages(QStringList& bodies);

private:
    void writeRow(const Ref<Dictionary>& item, const QString& id, Pages& pages,
        const QStringList& columnIdentifiers, const QString& folder, const Ref<Array>& connections) const;
};

// ---- Field texts and connections ----

// The HTML fragment of one field text: escaped, tables and lists, attachments, the character and
// paragraph attributes that differ from the field's stylesheet look, connection anchors and links,
// and links. "" for an empty or missing text; the text itself is not changed.
QString stringForStyledHtmlFromAttributedString(const Ref<AttributedString>& text,
    const Ref<Dictionary>& styleSheetsCache, const QString& folder, const Value& itemId, const QString& field,
    QString& pageStyleSheet, bool clickToSaveImage, const Ref<Array>& connections);
// The ten attribute passes, in place; answers the same string.
Ref<AttributedString> styled_html_attributedStringConvertingTextAttributesToHtml(
    const Ref<AttributedString>& string, const Ref<Dictionary>& defaultAttributes, const Value& itemId,
    const QString& field, const Ref<Array>& connections);

bool styled_html_export_areSameItemPointers(const Ref<Dictionary>& a, const Ref<Dictionary>& b);
// The destinations a source links to, in the order of the connections.
Ref<Array> styled_html_export_destinationsForLinkSource(
    const Ref<Dictionary>& pointer, const Ref<Array>& connections);
bool styled_html_export_isLinkDestination(const Ref<Dictionary>& pointer, const Ref<Array>& connections);
// The two above for the pointer {"ID": the item's id, "field": field unless empty}.
Ref<Array> styled_html_export_destinationsForItemDictionary(
    const Ref<Dictionary>& item, const QString& field, const Ref<Array>& connections);
bool styled_html_export_isItemLinkDestination(
    const Ref<Dictionary>& item, const QString& field, const Ref<Array>& connections);
// The opening tag of a link to the pointer; "<a>" for an empty pointer or one in another document.
QString styled_html_export_convertObjectLinkToHtml(const Ref<Dictionary>& pointer);
// "<sup><small>" with a numbered link per pointer; "" when there is none to write.
QString styled_html_export_convertObjectLinksToHtml(const Ref<Array>& pointers);

} // namespace ziv
