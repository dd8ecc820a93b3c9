#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"

namespace ziv {

namespace {
QUR_stylesheetRuleEditor::Answer& answerForTesting()
{
    static QUR_stylesheetRuleEditor::Answer answer;
    return answer;
}
} // namespace

QUR_stylesheetRuleEditor* QUR_stylesheetRuleEditor::sharedInstance()
{
    static QUR_stylesheetRuleEditor editor;
    return &editor;
}

void QUR_stylesheetRuleEditor::setAnswerForTesting(Answer answer)
{
    answerForTesting() = std::move(answer);
}

Ref<Dictionary> QUR_stylesheetRuleEditor::configureRule(const Ref<Dictionary>& rule)
{
    if (answerForTesting())
        return answerForTesting()(rule);
    // The editor window is not built yet: nothing is edited.
    return nullptr;
}

} // namespace ziv
