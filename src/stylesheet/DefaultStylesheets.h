// The stylesheet values the system makes itself: the built-in set of a new document, the rule list
// of a new column of a value type, the rule an editor starts from, and column-title attributes.
// Every call builds new mutable objects and caches nothing, so a change of the default font
// shows in everything made afterwards.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QStringList>

namespace ziv {

class OutlineItem;

// The built-in stylesheet set: 14 entries {"field", "stylesheet"} keyed by field id.
Ref<Dictionary> defaultStylesheets();
// Gives the top item of a document just read the built-in rules of every field that has none of
// its own (a document written without a window holds none); answers the fields given rules.
QStringList addDefaultStylesheetsToTopItem(OutlineItem* top);
// The rule list of a column of that value type ("text", "date", "number", "button", "bool",
// "duration"); an unknown or empty type gives the "text" list.
Ref<Array> defaultStylesheetForType(const QString& type);
// A new rule {"format", "level from", "level to"} with the format's default value and keys.
Ref<Dictionary> defaultRuleWithTypeAndLevels(const QString& format, int levelFrom, int levelTo);
// The font attribute alone: the user font at the small system font size.
Ref<Dictionary> defaultTextAttributesForColumnTitle();

} // namespace ziv
