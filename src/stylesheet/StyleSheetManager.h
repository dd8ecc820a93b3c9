// Rules and formats: the display order of the formats, and the free functions that find, add,
// replace and remove rules inside a stylesheet set. None of them posts a notification or
// registers undo; their callers do.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "stylesheet/StylesheetKeys.h"

namespace ziv {

class StyleSheetManager {
public:
    // The single manager, created on first use.
    static StyleSheetManager* sharedInstance();

    // The display order of a format (0 to 35); 99999999 for an empty or unknown name.
    int orderForRule(const QString& format) const;
    // Does nothing.
    Ref<Dictionary> editRule(const Ref<Dictionary>& rule) const;

    StyleSheetManager(const StyleSheetManager&) = delete;
    StyleSheetManager& operator=(const StyleSheetManager&) = delete;

private:
    StyleSheetManager();
    // Format name -> display order; never changes after construction.
    Ref<Dictionary> _availableRules;
};

// Field kind -> the formats the stylesheet editor offers for it, in display order.
Ref<Dictionary> availableFormatsForFields();
// The field kinds in the order the display order of the formats is counted.
const QStringList& fieldKindsInOrder();
// All 36 formats, in the order of the format table (not the display order).
const QStringList& allFormats();

// The four border formats.
bool isBorderFormat(const QString& format);

// The first rule (the one inside the set, not a copy) of the field's array with that format whose
// range equals (exact) or covers the given range. Null when nothing matches, when an argument is
// missing, or when the search meets an attribute rule of that format while attribute rules are
// not allowed (the search ends there).
Ref<Dictionary> ruleForFormatInLevel(const QString& format, int levelFrom, int levelTo, const QString& field,
    const Ref<Dictionary>& stylesheets, bool exact, bool allowAttributeRules);
// The same search in one field's rule list.
Ref<Dictionary> ruleForFormatInRules(const QString& format, int levelFrom, int levelTo, const Ref<Array>& rules,
    bool exact, bool allowAttributeRules);
// Removes every rule the same test matches; answers how many it removed.
int removeRuleForFormatInLevel(const QString& format, int levelFrom, int levelTo, const QString& field,
    const Ref<Dictionary>& stylesheets, bool exact, bool allowAttributeRules);
// Adds, replaces or removes one rule: a rule without "value" removes the rule of the same scope,
// border rules merge side by side into the stored one, a new rule goes before the older rules of
// its format. A field whose array becomes empty loses its "stylesheet" key.
void addRuleForIdentifierToStylesheet(
    const Ref<Dictionary>& rule, const QString& field, const Ref<Dictionary>& stylesheets);

// A new dictionary holding only the sides that are present and non-empty; null when the argument
// is null or empty or nothing remains.
Ref<Dictionary> compiledBoxStyle(const Ref<Dictionary>& border);
bool isRuleForAttribute(const Ref<Dictionary>& rule);
// The order of rule lists: ordinary rules before attribute rules, then formats by display order,
// then level ranges (single levels among the ranges from 0, rules for all levels last).
// -1, 0 or 1. The context is not read.
int compareRuleScope(const Ref<Dictionary>& a, const Ref<Dictionary>& b, void* context = nullptr);
// The key compareRuleScope compares.
QString ruleScopeSortKey(const Ref<Dictionary>& rule);

} // namespace ziv
