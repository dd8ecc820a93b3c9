// Small Word documents of Office Open XML written by hand for the tests, in the shape other word
// processors save them: the package relationships, the main part with its own relationships,
// styles and list numbering when given, and any further parts (notes, pictures).
#pragma once

#include "platform/office/ZipWriter.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace ziv::test {

struct DocxParts {
    QByteArray body; // the children of w:body
    QByteArray styles; // the children of w:styles; no part when empty
    QByteArray numbering; // the children of w:numbering; no part when empty
    QByteArray documentRelationships; // further Relationship elements of the main part
    std::vector<std::pair<QString, QByteArray>> extra; // further parts, by name
};

inline const char* const kDocxNamespaces
    = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
      "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";

inline QByteArray makeDocx(const DocxParts& parts)
{
    const QByteArray relationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    ZipWriter zip;
    zip.addFile(QStringLiteral("[Content_Types].xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    zip.addFile(QStringLiteral("_rels/.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + relationshipType + "officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>");
    QByteArray relationships = parts.documentRelationships;
    if (!parts.styles.isEmpty()) {
        relationships += "<Relationship Id=\"rIdStyles\" Type=\"" + relationshipType + "styles\" Target=\"styles.xml\"/>";
        zip.addFile(QStringLiteral("word/styles.xml"),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles ") + kDocxNamespaces + ">" + parts.styles + "</w:styles>");
    }
    if (!parts.numbering.isEmpty()) {
        relationships += "<Relationship Id=\"rIdNumbering\" Type=\"" + relationshipType + "numbering\" Target=\"numbering.xml\"/>";
        zip.addFile(QStringLiteral("word/numbering.xml"),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering ") + kDocxNamespaces + ">" + parts.numbering
                + "</w:numbering>");
    }
    zip.addFile(QStringLiteral("word/_rels/document.xml.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + relationships
            + "</Relationships>");
    zip.addFile(QStringLiteral("word/document.xml"),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document ") + kDocxNamespaces
            + "><w:body>" + parts.body + "</w:body></w:document>");
    for (const auto& [name, contents] : parts.extra)
        zip.addFile(name, contents);
    return zip.finish();
}

// A paragraph of plain runs.
inline QByteArray docxParagraph(const QByteArray& text, const QByteArray& properties = {})
{
    return "<w:p>" + (properties.isEmpty() ? QByteArray() : "<w:pPr>" + properties + "</w:pPr>") + "<w:r><w:t>" + text
        + "</w:t></w:r></w:p>";
}

} // namespace ziv::test
