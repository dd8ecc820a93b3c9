#include "views/editor/TextReplacements.h"

#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextDocumentBridge.h"

#include <QTextCursor>
#include <QTextDocument>

namespace ziv {

void replaceAttributedStringsInTextDocument(
    QTextDocument& document, const std::vector<TextReplacement>& replacements)
{
    const int length = std::max(0, document.characterCount() - 1);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const TextReplacement& replacement : replacements) {
        if (!replacement.string || replacement.range.end() > length)
            continue;
        const AttributedString& string = *replacement.string;
        const int start = int(replacement.range.location);
        const auto select = [&cursor, start](Range run) {
            cursor.setPosition(start + int(run.location));
            cursor.setPosition(start + int(run.end()), QTextCursor::KeepAnchor);
        };
        string.enumerateAttributes(
            {0, string.length()}, [&](const Ref<Dictionary>& attributes, Range run, bool*) {
                select(run);
                cursor.setCharFormat(charFormatFromAttributes(*attributes));
            });
        string.enumerateAttribute(
            ParagraphStyleAttributeName, {0, string.length()}, [&](const Value& value, Range run, bool*) {
                if (const Ref<ParagraphStyle> style = value.as<ParagraphStyle>()) {
                    select(run);
                    cursor.setBlockFormat(blockFormatFromParagraphStyle(style.get()));
                }
            });
    }
    cursor.endEditBlock();
}

} // namespace ziv
