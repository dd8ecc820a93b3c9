#pragma once

// Helpers shared by the stylesheet library's own sources; not part of its interface.

#include "platform/text/ParagraphStyle.h"
#include "platform/values/Dictionary.h"
#include "stylesheet/StylesheetKeys.h"

namespace ziv {

// The string table the stylesheet descriptions and names are looked up in.
inline const QString EditorStrings = QStringLiteral("StylesheetEditorStrings");

// The value of one rule of a field's rules, null when the field has no such rule.
inline Value ruleValue(const Dictionary& fieldRules, const QString& format)
{
    Ref<Dictionary> rule = fieldRules.dictionaryForKey(format);
    return rule ? rule->objectForKey(RuleValue) : Value();
}

inline bool isAlignmentCode(int code)
{
    return code >= int(TextAlignment::Left) && code <= int(TextAlignment::Natural);
}

} // namespace ziv
