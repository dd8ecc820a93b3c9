/*
 * Applies a list of attribute replacements to a document. A replacement whose string is null or
 * differs in length from its range is skipped, so a mismatch cannot shift the ranges after it.
 */
#include "views/editor/TextReplacements.h"

#include "platform/text/TextDocumentBridge.h"

#include <QTextCursor>
#include <QTextDocument>

namespace ziv {

void replaceAttributedStringsInTextDocument(
    QTextDocument& document, const std::vector<AttributeReplacement>& replacements)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const AttributeReplacement& replacement : replacements)
        if (replacement.string && replacement.string->length() == replacement.range.length)
            replaceAttributesInTextDocument(document, replacement.range.location, *replacement.string);
    cursor.endEditBlock();
}

} // namespace ziv
