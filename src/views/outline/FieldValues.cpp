/*
 * Turns the stored text of a field into the text it shows, guided by the item's compiled rule for
 * that field. The type and the format are both read from that one rule, then passed with the
 * string to displayedFieldText, which parses the text and formats it anew. The functions keep no
 * state between calls, and the stored string is never changed.
 */
#include "views/outline/FieldValues.h"

#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/formats/CalendarFormat.h"
#include "platform/formats/NaturalLanguageDate.h"
#include "platform/formats/NumberFormatter.h"
#include "toolbox/Numbers.h"

#include <QRegularExpression>

namespace ziv {

namespace {
const QString DefaultNumberFormat = QStringLiteral("#,###.00;0.00;(#,##0.00)");
}

Ref<Dictionary> fieldTypeRule(const ControllerItem* item, const QString& field)
{
    const Ref<Dictionary>& cache = item ? item->stylesheetArrayCache() : Ref<Dictionary>();
    Ref<Dictionary> formats = cache ? cache->dictionaryForKey(field) : nullptr;
    return formats ? formats->dictionaryForKey(QStringLiteral("field-type")) : nullptr;
}

QString fieldTypeOf(const ControllerItem* item, const QString& field)
{
    const Ref<Dictionary> rule = fieldTypeRule(item, field);
    const QString& type = rule ? rule->stringForKey(KeyValue) : QString();
    return type.isEmpty() ? QStringLiteral("text") : type;
}

Value fieldFormat(const QString& type, const Ref<Dictionary>& rule)
{
    // Properties of the wrong kind count as missing: a number rule holding a plain string still
    // gets the default pattern.
    const Value properties = rule ? rule->objectForKey(QStringLiteral("properties")) : Value();
    if (type == QLatin1String("date"))
        return properties.isString() ? properties : Value(QStringLiteral("%Y/%m/%d %H:%M:%S"));
    if (type == QLatin1String("number"))
        return properties.isDictionary() ? properties : Value(DefaultNumberFormat);
    return {};
}

Ref<AttributedString> displayedFieldText(const QString& type, const Ref<AttributedString>& string,
    const Value& format, const Ref<Dictionary>& attributes, bool asTextWhenUnreadable)
{
    // Missing or empty text comes back as it is, whatever the type, so a null result for non-empty
    // text means it could not be shown.
    if (!string || string->length() == 0)
        return string;
    const QString text = string->string();
    if (type == QLatin1String("date")) {
        std::optional<QDateTime> date = dateWithNaturalLanguageString(text);
        if (!date)
            return nullptr;
        const QString shown = stringWithCalendarFormat(*date, format.toString());
        return shown.isNull() ? nullptr : AttributedString::create(shown, attributes);
    }
    if (type == QLatin1String("number")) {
        // The number at the start of the text, after white space, as a scanner reads it.
        static const QRegularExpression leading(
            QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
        // Only the start has to be numeric: " 12.5 kg" gives 12.5 and "1,234" gives 1, while
        // "about 5" has no match and counts as unreadable.
        const QRegularExpressionMatch match = leading.match(text);
        bool ok = false;
        const double number = match.hasMatch() ? match.captured(1).toDouble(&ok) : 0.0;
        if (!ok)
            return asTextWhenUnreadable ? string : nullptr;
        NumberFormatter formatter;
        // Set first so that a format that is no dictionary leaves this pattern in force.
        formatter.setFormat(DefaultNumberFormat);
        if (Ref<Dictionary> properties = format.toDictionary())
            setNumberFormatterWithDictionary(formatter, properties);
        const FormattedText shown = formatter.attributedStringForObjectValue(number, attributes);
        // The attributes come from the formatter's result, not straight from the caller as for
        // dates and durations.
        return shown.string.isEmpty() ? nullptr : AttributedString::create(shown.string, shown.attributes);
    }
    if (type == QLatin1String("duration")) {
        // The format argument plays no part for durations.
        const QString shown = durationStringFromString(text, Dictionary::create());
        return shown.isEmpty() ? nullptr : AttributedString::create(shown, attributes);
    }
    return string;
}

} // namespace ziv
