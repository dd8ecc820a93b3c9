// Counting, cleaning, shortening, linking and building the plain and attributed texts of fields.
#pragma once

#include "platform/values/Array.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/values/Dictionary.h"

#include <QImage>
#include <QString>

namespace ziv {

// Counting and comparing. A null QString stands for nil.
qsizetype countWordsInString(const QString& string);
qsizetype countCharactersInStringIgnoringSpaces(const QString& string);
QString hexStringFromString(const QString& string);
bool isSameTabStops(const Ref<Array>& a, const Ref<Array>& b);

// Builders.
Ref<AttributedString> attributedStringWithString(const QString& string);
Ref<AttributedString> attributedStringWithStringForColumn(const QString& string);
void appendImageToAttributedString(const QImage& image, AttributedString& text);
void appendBackgroundColorToAttributedString(const Ref<Color>& color, AttributedString& text);
Ref<AttributedString> multiplyTabLocationsIn(const AttributedString& text, float factor);

// Cleaning and shortening.
void stringReplacingTabsAndReturns(QString& string);
void attributedStringReplacingTabsAndReturns(AttributedString& text);
QString stringReplacingCharactersInString(const QString& string, const Dictionary& replacements);
Ref<AttributedString> attributedStringRemovingAttachments(const Ref<AttributedString>& text);
Ref<AttributedString> attributedStringInLimitedLength(const Ref<AttributedString>& text, qsizetype limit);

// Links and marked runs.
bool extractURLandFromString(AttributedString& text, bool make);
Range maxRangeForAttributeInText(
    const AttributedString& text, const QString& attributeName, std::uint64_t number);

// The platform's not-found location as this function has always answered it.
inline constexpr qsizetype MaxRangeNotFound = 0x7FFFFFFF;

} // namespace ziv
