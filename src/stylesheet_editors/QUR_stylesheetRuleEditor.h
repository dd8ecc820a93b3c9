// The application's one modal rule editor: the level range, the attribute-items switch and the
// value of one stylesheet rule, in the value panel of the rule's format.
#pragma once

#include "platform/values/Dictionary.h"

#include <functional>

namespace ziv {

class QUR_stylesheetRuleEditor {
public:
    static QUR_stylesheetRuleEditor* sharedInstance();

    // Runs the editor modally on a copy of the rule: the edited rule as a new dictionary, or null
    // when the user cancels.
    Ref<Dictionary> configureRule(const Ref<Dictionary>& rule);

    // Tests answer the modal run themselves: while set, configureRule returns what this returns
    // and shows nothing.
    using Answer = std::function<Ref<Dictionary>(const Ref<Dictionary>& rule)>;
    static void setAnswerForTesting(Answer answer);
};

} // namespace ziv
