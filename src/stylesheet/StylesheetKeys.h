// The names of the stylesheet vocabulary: the 36 formats, the keys of rules, of stylesheet-set
// entries, of cascade entries and of compiled stylesheets, and the field kinds. These are the
// stored names, read and written by documents, library files and every part of the engine.
#pragma once

#include <QString>

namespace ziv {

// Formats.
inline const QString FormatCheckbox = QStringLiteral("checkbox");
inline const QString FormatBackgroundColor = QStringLiteral("background-color");
inline const QString FormatBackgroundColorDescendants = QStringLiteral("background-color-descendants");
inline const QString FormatBackgroundColorFamily = QStringLiteral("background-color-family");
inline const QString FormatBackgroundColorRow = QStringLiteral("background-color-row");
inline const QString FormatBorder = QStringLiteral("border");
inline const QString FormatBorderDescendants = QStringLiteral("border-descendants");
inline const QString FormatBorderFamily = QStringLiteral("border-family");
inline const QString FormatBorderRow = QStringLiteral("border-row");
inline const QString FormatColorLabel = QStringLiteral("color-label");
inline const QString FormatBookmark = QStringLiteral("bookmark");
inline const QString FormatPageBreakBefore = QStringLiteral("page-break-before");
inline const QString FormatListStyleType = QStringLiteral("list-style-type");
inline const QString FormatStyleTag = QStringLiteral("style-tag");
inline const QString FormatHandleHeight = QStringLiteral("handle-height");
inline const QString FormatMarginLeft = QStringLiteral("margin-left");
inline const QString FormatMarginRight = QStringLiteral("margin-right");
inline const QString FormatMarginTop = QStringLiteral("margin-top");
inline const QString FormatMarginBottom = QStringLiteral("margin-bottom");
inline const QString FormatSortChildren = QStringLiteral("sort-children");
inline const QString FormatSortChildrenItem = QStringLiteral("sort-children-item");
inline const QString FormatFilter = QStringLiteral("filter");
inline const QString FormatNoChildren = QStringLiteral("no-children");
inline const QString FormatFieldType = QStringLiteral("field-type");
inline const QString FormatFontFamily = QStringLiteral("font-family");
inline const QString FormatFontFamilyName = QStringLiteral("font-family-name");
inline const QString FormatFontSize = QStringLiteral("font-size");
inline const QString FormatFontStyle = QStringLiteral("font-style");
inline const QString FormatFontWeight = QStringLiteral("font-weight");
inline const QString FormatTextColor = QStringLiteral("text-color");
inline const QString FormatTextBackgroundColor = QStringLiteral("text-background-color");
inline const QString FormatTextAlign = QStringLiteral("text-align");
inline const QString FormatTextIndent = QStringLiteral("text-indent");
inline const QString FormatLineHeight = QStringLiteral("line-height");
inline const QString FormatTabStops = QStringLiteral("tab-stops");
inline const QString FormatTextStyle = QStringLiteral("text-style");

// Keys of a rule.
inline const QString RuleFormat = QStringLiteral("format");
inline const QString RuleValue = QStringLiteral("value");
inline const QString RuleLevelFrom = QStringLiteral("level from");
inline const QString RuleLevelTo = QStringLiteral("level to");
inline const QString RuleForAttribute = QStringLiteral("rule for attribute");
inline const QString RuleUnit = QStringLiteral("unit");
inline const QString RuleOrigin = QStringLiteral("origin");
inline const QString RuleProperties = QStringLiteral("properties");
inline const QString RuleIndex = QStringLiteral("index");
inline const QString RuleDefaultState = QStringLiteral("default state");
inline const QString RuleListStyle = QStringLiteral("list-style");
inline const QString RuleMode = QStringLiteral("mode");
inline const QString RuleType = QStringLiteral("type");
inline const QString RulePriority = QStringLiteral("priority");
inline const QString RuleDescriptor = QStringLiteral("descriptor");
// Added to rules inside a compiled stylesheet.
inline const QString RuleBias = QStringLiteral("bias");
inline const QString RuleID = QStringLiteral("ID");
inline const QString RuleSerialNumber = QStringLiteral("serial number");

// "level to" of a rule that reaches down to the deepest level.
constexpr int DeepestLevel = 999;

// Keys of a stylesheet-set entry: {"field", "name", "type", "stylesheet"}.
inline const QString EntryField = QStringLiteral("field");
inline const QString EntryName = QStringLiteral("name");
inline const QString EntryType = QStringLiteral("type");
inline const QString EntryStylesheet = QStringLiteral("stylesheet");

// Keys of a cascade entry: {"stylesheet", "bias", "ID", "serial number"}.
inline const QString CascadeStylesheet = QStringLiteral("stylesheet");
inline const QString CascadeBias = QStringLiteral("bias");
inline const QString CascadeID = QStringLiteral("ID");
inline const QString CascadeSerialNumber = QStringLiteral("serial number");

// Keys of a compiled stylesheet beside the formats.
inline const QString CompiledFont = QStringLiteral("font");
inline const QString CompiledRulesForSortChildren = QStringLiteral("rules for sort children");
// Keys of a sort entry of "rules for sort children".
inline const QString SortField = QStringLiteral("field");
inline const QString SortOrder = QStringLiteral("order");
inline const QString SortType = QStringLiteral("type");
inline const QString SortPriority = QStringLiteral("priority");

// Field kinds (a stylesheet-set entry's "type"; a column's "cell").
inline const QString KindOutline = QStringLiteral("outline");
inline const QString KindItem = QStringLiteral("item");
inline const QString KindText = QStringLiteral("text");
inline const QString KindComment = QStringLiteral("comment");
inline const QString KindLabel = QStringLiteral("label");
inline const QString KindLineNumber = QStringLiteral("line number");
inline const QString KindCheckbox = QStringLiteral("checkbox");

// Keys of a border dictionary and of its side dictionaries.
inline const QString BorderTop = QStringLiteral("top");
inline const QString BorderBottom = QStringLiteral("bottom");
inline const QString BorderLeft = QStringLiteral("left");
inline const QString BorderRight = QStringLiteral("right");
inline const QString BorderLeftDiagonal = QStringLiteral("left diagonal");
inline const QString BorderRightDiagonal = QStringLiteral("right diagonal");
inline const QString BorderSideColor = QStringLiteral("color");
inline const QString BorderSideThickness = QStringLiteral("thickness");
inline const QString BorderSideStyle = QStringLiteral("style");
inline const QString BorderSideMode = QStringLiteral("mode");

// "font-style" values beyond the single trait bits of FontTraitMask.
constexpr unsigned PlainFontStyle = 16777220; // not bold (4) plus not italic (16777216)

} // namespace ziv
