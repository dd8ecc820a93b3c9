// Whether an item satisfies a filter's rule list: field-selecting rules ("type.field",
// "type.column", "type.column_title") choose which fields the other rules test; every other rule
// tests the item's values, flags, position or statistics. Stateless, on the caller's thread.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "toolbox/RouteSwitch.h"

#include <QDateTime>

#include <atomic>
#include <functional>
#include <memory>

namespace ziv {

class Document;
class OutlineItem;

struct FilterEvaluationHooks {
    // The connection list of an open document (its editing controller's). Default: the
    // document's attribute "document.connection_description".
    static std::function<Ref<Array>(Document* document)>& connectionDescriptionArray();
};

// anyMode NO: every value-testing rule must hold (and at least one must be there); YES: one
// holding rule suffices. fields: the fields the rules may examine (strings), or null for all the
// item's fields. documentAttributes: "document.columns" and "document.connection_description"
// for items without a document, or null. now: the moment dates from now are measured against.
bool isItemSatisfiedFilterRuleWithDocumentAttributes(const Ref<Array>& rules, OutlineItem* item, bool anyMode,
    const Ref<Array>& fields, const Ref<Dictionary>& documentAttributes, const QDateTime& now);
bool isItemSatisfiedFilterRuleWithDocumentAttributes(const Ref<Array>& rules, OutlineItem* item, bool anyMode,
    const Ref<Array>& fields, const Ref<Dictionary>& documentAttributes);
bool isItemSatisfiedFilterRule(
    const Ref<Array>& rules, OutlineItem* item, bool anyMode, const Ref<Array>& fields);

// Whether the rules ask, at any depth, whether an item holds rules of its own ("has a
// stylesheet"): such an answer changes where an item's own rules come or go, which changes none
// of its values, and so lists nothing for the queued jobs that test items again.
bool filterRulesReadOwnRules(const Ref<Array>& rules);

// A rule list read once for testing many items with it: a filter put on a whole outline asks the
// same list of every item, and reading each rule's type, condition and value for each of them cost
// as much as the tests themselves. The list must not be changed in place while this lives.
class FilterRuleProgram {
public:
    FilterRuleProgram(const Ref<Array>& rules, bool anyMode);
    ~FilterRuleProgram();
    FilterRuleProgram(const FilterRuleProgram&) = delete;
    FilterRuleProgram& operator=(const FilterRuleProgram&) = delete;

    // As isItemSatisfiedFilterRule(rules, item, anyMode, nullptr).
    bool isSatisfiedBy(OutlineItem* item) const;
    // As isItemSatisfiedFilterRuleWithDocumentAttributes(rules, item, anyMode, nullptr, nullptr, now).
    bool isSatisfiedBy(OutlineItem* item, const QDateTime& now) const;
    // Whether an answer may read the clock (a date test: "today", "days from now", a date typed
    // as words): asked again later, the same item may then be answered otherwise.
    bool mayReadClock() const { return _readsClock; }
    // Whether an answer given so far depended on the time (a date typed as words, a time of day,
    // a span from now): where none did, the same items give the same answers at any time.
    bool hasAnsweredByTime() const { return _answeredByTime.load(std::memory_order_relaxed); }

    struct List;

private:
    std::unique_ptr<List> _list;
    bool _anyMode;
    bool _readsClock = false;
    mutable std::atomic<bool> _answeredByTime {false};
};

namespace filter_dates {

// Whether a date condition on dates stored as dates reads local days through kept answers (the
// program's route) or converts every value and the operand anew (the plain one the tests compare
// it with).
inline RouteSwitch quickRoute;

} // namespace filter_dates

namespace filter_fields {

// Whether a program testing all of an item's fields takes their names from those kept for the
// last items numbered alike (the program's route) or reads them from each item (the plain one the
// tests compare it with).
inline RouteSwitch quickRoute;

} // namespace filter_fields

} // namespace ziv
