#include "document_window/WindowStylingServices.h"

#include "document_window/DocumentWindow.h"
#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"

namespace ziv {

Ref<Dictionary> WindowStylingServices::configureRule(const Ref<Dictionary>& rule)
{
    return QUR_stylesheetRuleEditor::sharedInstance()->configureRule(rule);
}

bool WindowStylingServices::windowFrameInitFlag() const
{
    return _window ? _window->windowFrameInitFlag() : true;
}

} // namespace ziv
