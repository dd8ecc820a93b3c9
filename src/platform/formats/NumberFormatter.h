// Number formatting by patterns such as "#,##0.00", with positive, zero and negative forms, the
// way value-type rules describe numbers: '0' a required digit, '#' an optional one, ',' turns
// grouping by thousands on, '.' marks the fraction; other characters are kept as written.
#pragma once

#include "platform/values/Dictionary.h"

#include <QString>
#include <optional>

namespace ziv {

// Text with one set of attributes, the shape of a formatted number.
struct FormattedText {
    QString string;
    Ref<Dictionary> attributes;
};

class NumberFormatter {
public:
    // "positive;zero;negative"; one or two parts leave the others as they were.
    void setFormat(const QString& format);
    QString format() const;
    // A pattern with ',' turns grouping by thousands on, as setHasThousandSeparators does.
    void setPositiveFormat(const QString& pattern);
    void setNegativeFormat(const QString& pattern);
    const QString& positiveFormat() const { return _positive; }
    const QString& negativeFormat() const { return _negative; }

    void setTextAttributesForPositiveValues(const Ref<Dictionary>& a) { _positiveAttributes = a; }
    void setTextAttributesForNegativeValues(const Ref<Dictionary>& a) { _negativeAttributes = a; }
    void setTextAttributesForZero(const Ref<Dictionary>& a) { _zeroAttributes = a; }
    // The text shown for zero instead of the zero pattern.
    void setStringForZero(const QString& text) { _zeroText = text; }

    void setThousandSeparator(const QString& s) { _thousandSeparator = s; }
    void setDecimalSeparator(const QString& s) { _decimalSeparator = s; }
    void setHasThousandSeparators(bool on) { _hasThousandSeparators = on; }
    // Separators follow the system locale instead of the formatter's own.
    void setLocalizesFormat(bool on) { _localizes = on; }
    void setMinimum(std::optional<double> v) { _minimum = v; }
    void setMaximum(std::optional<double> v) { _maximum = v; }
    QString thousandSeparator() const;
    QString decimalSeparator() const;
    bool hasThousandSeparators() const { return _hasThousandSeparators; }

    QString stringForObjectValue(double value) const;
    FormattedText attributedStringForObjectValue(
        double value, const Ref<Dictionary>& defaultAttributes) const;
    // Reads text written in this formatter's separators; nothing outside minimum and maximum.
    std::optional<double> numberFromString(const QString& text) const;

private:
    QString formatWithPattern(double magnitude, const QString& pattern, bool addMinus) const;

    QString _positive = QStringLiteral("#,##0.##");
    QString _negative;
    QString _zero;
    Ref<Dictionary> _positiveAttributes;
    Ref<Dictionary> _negativeAttributes;
    Ref<Dictionary> _zeroAttributes;
    std::optional<QString> _zeroText;
    QString _thousandSeparator = QStringLiteral(",");
    QString _decimalSeparator = QStringLiteral(".");
    bool _hasThousandSeparators = false;
    bool _localizes = false;
    std::optional<double> _minimum;
    std::optional<double> _maximum;
};

} // namespace ziv
