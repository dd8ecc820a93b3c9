#include "document_window/WindowStylingServices.h"

#include "document_window/DocumentWindow.h"
#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"
#include "stylesheet_editors/StyleSheetPanel.h"

namespace ziv {

Ref<Dictionary> WindowStylingServices::configureRule(const Ref<Dictionary>& rule)
{
    return QUR_stylesheetRuleEditor::sharedInstance()->configureRule(rule);
}

bool WindowStylingServices::isStyleSheetPanelVisible() const
{
    return StyleSheetPanel::exists() && StyleSheetPanel::sharedInstance()->isVisible();
}

// The controller asks for these also while the panel is hidden: the panel is then refreshed
// without being shown.
void WindowStylingServices::showItemStylesheet()
{
    StyleSheetPanel::sharedInstance()->showItemStylesheet();
}

void WindowStylingServices::showDocumentStylesheet()
{
    StyleSheetPanel::sharedInstance()->showDocumentStylesheet();
}

void WindowStylingServices::updateStyleSheetPanelEditor()
{
    if (isStyleSheetPanelVisible())
        StyleSheetPanel::sharedInstance()->updateEditor();
}

bool WindowStylingServices::windowFrameInitFlag() const
{
    return _window ? _window->windowFrameInitFlag() : true;
}

WindowStylingServices::PaletteHooks& WindowStylingServices::paletteHooks()
{
    static PaletteHooks hooks;
    return hooks;
}

bool WindowStylingServices::isInformationPaletteVisible() const
{
    const PaletteHooks& hooks = paletteHooks();
    return hooks.isInformationPaletteVisible && hooks.isInformationPaletteVisible();
}

void WindowStylingServices::openDocumentPropertiesPanel()
{
    if (const PaletteHooks& hooks = paletteHooks(); hooks.openDocumentPropertiesPanel)
        hooks.openDocumentPropertiesPanel();
}

std::optional<SortSheetChoice> WindowStylingServices::runSortConfigurator(
    const QStringList& fieldTitles, int selectedField, const QStringList& typeTitles)
{
    return _window ? _window->runSortConfiguratorSheet(fieldTitles, selectedField, typeTitles) : std::nullopt;
}

void WindowStylingServices::popUpContextMenu(const QString& menu, const QPointF& location)
{
    if (_window)
        _window->popUpNamedContextMenu(menu, location);
}

} // namespace ziv
