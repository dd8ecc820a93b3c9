#include "views/editor/TextReplacements.h"

#include "platform/text/TextDocumentBridge.h"

#include <QTextCursor>
#include <QTextDocument>

namespace ziv {

void replaceAttributedStringsInTextDocument(
    QTextDocument& document, const std::vector<TextReplacement>& replacements)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const TextReplacement& replacement : replacements)
        if (replacement.string && replacement.string->length() == replacement.range.length)
            replaceAttributesInTextDocument(document, replacement.range.location, *replacement.string);
    cursor.endEditBlock();
}

} // namespace ziv
