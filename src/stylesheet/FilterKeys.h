// The stored names of filters: record keys, rule types, condition keys and the file types.
#pragma once

#include <QString>

namespace ziv {

// Filter records.
inline const QString FilterTitle = QStringLiteral("title");
// The constants are inline, so the files that include this header share one QString for a name,
// where a plain namespace-scope const would give them a copy apiece. The C++ name may be changed
// freely, but a changed literal no longer matches filters stored with the old text.
inline const QString FilterRules = QStringLiteral("rules");
inline const QString FilterVersion = QStringLiteral("version");
inline const QString FilterFilename = QStringLiteral("filename");
// Spelled with a space, unlike the underscores in the rule types below: "window_frame" would be
// another key and would not find what is stored under this one.
inline const QString FilterWindowFrame = QStringLiteral("window frame");

// Filter rules.
inline const QString FilterRuleType = QStringLiteral("type");
// Names an entry inside a rule, while the "condition." strings further down are what that entry
// holds, as in type = "type.text", condition = "condition.is". TypeCondition, "type.condition", is
// a rule type and cannot stand in for this key.
inline const QString FilterRuleCondition = QStringLiteral("condition");
inline const QString FilterRuleValue = QStringLiteral("value");

// Rule types.
inline const QString TypeText = QStringLiteral("type.text");
inline const QString TypeBool = QStringLiteral("type.bool");
inline const QString TypeNumerical = QStringLiteral("type.numerical");
inline const QString TypeDateTime = QStringLiteral("type.date_time");
// Types have to be compared whole: "type.date" also begins "type.date_time", so a prefix test
// would take a date-time rule for a date rule. "type.time" and "type.time_from_now" overlap in the
// same way.
inline const QString TypeDate = QStringLiteral("type.date");
inline const QString TypeTime = QStringLiteral("type.time");
// From here to the hour type, the outcome depends on the moment the evaluation measures from, so
// an unchanged item may pass now and fail later. FilterRuleProgram::mayReadClock tells callers of
// this, and a type added to the group has to be covered there too.
inline const QString TypeTimeFromNow = QStringLiteral("type.time_from_now");
inline const QString TypeYearFromNow = QStringLiteral("type.year_from_now");
inline const QString TypeMonthFromNow = QStringLiteral("type.month_from_now");
inline const QString TypeWeekFromNow = QStringLiteral("type.week_from_now");
inline const QString TypeDayFromNow = QStringLiteral("type.day_from_now");
inline const QString TypeHourFromNow = QStringLiteral("type.hour_from_now");
inline const QString TypeYear = QStringLiteral("type.year");
inline const QString TypeMonth = QStringLiteral("type.month");
inline const QString TypeDay = QStringLiteral("type.day");
inline const QString TypeDayOfWeek = QStringLiteral("type.day_of_week");
inline const QString TypeHour = QStringLiteral("type.hour");
inline const QString TypeMinute = QStringLiteral("type.minute");
inline const QString TypeSecond = QStringLiteral("type.second");
inline const QString TypeDuration = QStringLiteral("type.duration");
inline const QString TypeItem = QStringLiteral("type.item");
// This type and the two after it choose fields and test nothing themselves. A list of such rules
// alone is satisfied in neither mode: one mode needs at least one value-testing rule to be
// present, the other needs one that holds.
inline const QString TypeField = QStringLiteral("type.field");
inline const QString TypeColumn = QStringLiteral("type.column");
inline const QString TypeColumnTitle = QStringLiteral("type.column_title");
inline const QString TypeLevel = QStringLiteral("type.level");
inline const QString TypeIndex = QStringLiteral("type.index");
inline const QString TypeConnection = QStringLiteral("type.connection");
inline const QString TypeStyleSheet = QStringLiteral("type.style_sheet");
inline const QString TypeColorLabel = QStringLiteral("type.color_label");
inline const QString TypeCharacterCount = QStringLiteral("type.character_count");
inline const QString TypeWordCount = QStringLiteral("type.word_count");
inline const QString TypeCondition = QStringLiteral("type.condition");

// Comparison.
inline const QString ConditionEqual = QStringLiteral("condition.equal");
inline const QString ConditionNotEqual = QStringLiteral("condition.not_equal");
// Also the beginning of "condition.greater_equal", so only a whole-string comparison keeps the two
// apart; "condition.less" has the same overlap.
inline const QString ConditionGreater = QStringLiteral("condition.greater");
inline const QString ConditionGreaterEqual = QStringLiteral("condition.greater_equal");
inline const QString ConditionLess = QStringLiteral("condition.less");
inline const QString ConditionLessEqual = QStringLiteral("condition.less_equal");
// Text.
inline const QString ConditionContains = QStringLiteral("condition.contains");
// A separate key from "condition.equal": code that handles one string does not thereby handle the
// other.
inline const QString ConditionIs = QStringLiteral("condition.is");
inline const QString ConditionBeginsWith = QStringLiteral("condition.begins_with");
inline const QString ConditionEndsWith = QStringLiteral("condition.ends_with");
// Ignoring case is written into the key as a middle segment, so "condition.contains" is no prefix
// of this string and the two need separate branches.
inline const QString ConditionCaseInsensitiveContains = QStringLiteral("condition.caseinsensitive.contains");
inline const QString ConditionCaseInsensitiveBeginsWith
    = QStringLiteral("condition.caseinsensitive.begins_with");
inline const QString ConditionCaseInsensitiveEndsWith = QStringLiteral("condition.caseinsensitive.ends_with");
inline const QString ConditionCaseInsensitiveIs = QStringLiteral("condition.caseinsensitive.is");
// From now.
inline const QString ConditionPastDateAgo = QStringLiteral("condition.past_date.ago");
// "within" occurs under both past_date and future_date, so the last segment alone does not tell
// the direction.
inline const QString ConditionPastDateWithin = QStringLiteral("condition.past_date.within");
inline const QString ConditionPastDateBefore = QStringLiteral("condition.past_date.before");
inline const QString ConditionFutureDateLater = QStringLiteral("condition.future_date.later");
inline const QString ConditionFutureDateWithin = QStringLiteral("condition.future_date.within");
inline const QString ConditionFutureDateAfter = QStringLiteral("condition.future_date.after");
// Item properties.
inline const QString ConditionBookmark = QStringLiteral("condition.bookmark");
inline const QString ConditionLock = QStringLiteral("condition.lock");
inline const QString ConditionVisible = QStringLiteral("condition.visible");
inline const QString ConditionClone = QStringLiteral("condition.clone");
inline const QString ConditionPageBreak = QStringLiteral("condition.page_break");
inline const QString ConditionCheckbox = QStringLiteral("condition.checkbox");
inline const QString ConditionChildren = QStringLiteral("condition.children");
inline const QString ConditionAttributes = QStringLiteral("condition.attributes");
inline const QString ConditionNamedStyles = QStringLiteral("condition.named_styles");
// Nesting.
inline const QString ConditionAll = QStringLiteral("condition.all");
// Rules can sit inside rules, so a search for one kind of rule has to descend; looking at the top
// list alone would miss the nested ones.
inline const QString ConditionAny = QStringLiteral("condition.any");
inline const QString ConditionNotAll = QStringLiteral("condition.not_all");
inline const QString ConditionNotAny = QStringLiteral("condition.not_any");
// Check.
inline const QString ConditionChecked = QStringLiteral("condition.checked");
inline const QString ConditionUnchecked = QStringLiteral("condition.unchecked");
// Presence: the words themselves are the keys, and the fixed values of "type.item".
inline const QString ConditionNo = QStringLiteral("No");
// QString's == respects case, so "yes" does not match. The word must also stay untranslated, or
// stored filters would match only in one interface language.
inline const QString ConditionYes = QStringLiteral("Yes");

// Filter files.
inline const QString FilterDocumentType = QStringLiteral("ZiV Filter Version 2");
inline const QString FilterDocumentTypeVersion1 = QStringLiteral("QUR Filter Version 1");
// Holds no leading dot; code that builds a file name has to put one before it.
inline const QString FilterExtension = QStringLiteral("ziv2_filter");
inline const QString FilterExtensionVersion1 = QStringLiteral("qur1_filter");

} // namespace ziv
