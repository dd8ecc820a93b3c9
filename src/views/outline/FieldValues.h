// What a field shows by its value type: the type and format from the item's compiled "field-type"
// rule, and the text a date, number or duration value is shown as. Measuring and drawing share it.
#pragma once

#include "platform/text/AttributedString.h"

namespace ziv {

class ControllerItem;

// The field's compiled "field-type" rule, null when it has none.
Ref<Dictionary> fieldTypeRule(const ControllerItem* item, const QString& field);
// Its "value" ("text", "bool", "button", "date", "number", "duration"); "text" without a rule.
QString fieldTypeOf(const ControllerItem* item, const QString& field);
// The format a type shows its values in: a calendar format for "date" (the rule's "properties",
// else "%Y/%m/%d %H:%M:%S"), a number-format dictionary or the default pattern for "number",
// nothing for other types.
Value fieldFormat(const QString& type, const Ref<Dictionary>& rule);
// The text a value is shown as; null when a date, number or duration cannot be read (a number
// that cannot be read shows as its text when asTextWhenUnreadable).
Ref<AttributedString> displayedFieldText(const QString& type, const Ref<AttributedString>& string,
    const Value& format, const Ref<Dictionary>& attributes, bool asTextWhenUnreadable);

} // namespace ziv
