// Text attributes: the standard set that counts as a text's formatting, its comparison, per
// character differentials of formatting, and the saved forms that carry font features and
// tables and lists through storage and the pasteboard.
#pragma once

#include "platform/values/Array.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"
#include "platform/text/ParagraphStyle.h"

namespace ziv {

inline const QString FontDescriptorDictionaryAttributeName = QStringLiteral("ziv font descriptor dictionary");
inline const QString RestoredFontDescriptorMarkerAttributeName
    = QStringLiteral("___ziv done to restore saved font descriptor text attributes");
inline const QString RTFDFileWrapperAttributeName = QStringLiteral("RTFD file wrapper");
inline const QString RestoredTableAndListMarkerAttributeName
    = QStringLiteral("___ziv done to restore saved text and list text attributes");
// Key of the position in each entry of the differentials.
inline const QString DifferentialIndexKey = QStringLiteral("_index_");

// The 17 standard attribute names as keys, each mapped to the empty string; built once.
const Ref<Dictionary>& standardTextAttributes();
bool isSameParagraph(const ParagraphStyle* a, const ParagraphStyle* b);
bool isEqualTextAttributes(const Ref<Dictionary>& a, const Ref<Dictionary>& b);
void replaceTextAttributes(const Ref<Dictionary>& attributes, AttributedString& text, Range range);

Ref<Array> text_attributes_differentials(
    const Ref<AttributedString>& oldText, const Ref<AttributedString>& newText);
void apply_text_attributes_differentials(const Ref<AttributedString>& text, const Ref<Array>& differentials);

void saveStandardTextAttributes(AttributedString& text);
void restoreSavedStandardTextAttributes(AttributedString& text);
void saveTypographyTextAttributes(AttributedString& text);
void restoreTypographyTextAttributes(AttributedString& text);
Ref<Dictionary> textAttributesIncludingTypography(const Ref<Dictionary>& attributes);
Ref<Dictionary> textAttributesRestoringTypography(const Ref<Dictionary>& attributes);
void saveTableAndListTextAttributes(AttributedString& text);
void restoreTableAndListTextAttributes(AttributedString& text);

} // namespace ziv
