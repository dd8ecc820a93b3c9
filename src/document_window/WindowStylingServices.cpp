/*
 * Passes the editing controller's styling requests on to two kinds of receiver: the
 * application-wide rule editor, stylesheet panel and palette hooks, and the one document window
 * given at construction. Requests for the window test the pointer first and do nothing, or give a
 * fixed answer, when it is null. The palette hooks are shared by all instances, so filling them in
 * once serves every window.
 */
#include "document_window/WindowStylingServices.h"

#include "document_window/DocumentWindow.h"
#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"
#include "stylesheet_editors/StyleSheetPanel.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/QUR_columnHeaderView.h"
#include "views/outlineview/QUR_columnView.h"

namespace ziv {

Ref<Dictionary> WindowStylingServices::configureRule(const Ref<Dictionary>& rule)
{
    return QUR_stylesheetRuleEditor::sharedInstance()->configureRule(rule);
}

// exists() comes first so that asking about visibility does not call sharedInstance() when there
// is no panel.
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

// Unlike the two calls above, this leaves a hidden panel alone.
void WindowStylingServices::updateStyleSheetPanelEditor()
{
    if (isStyleSheetPanelVisible())
        StyleSheetPanel::sharedInstance()->updateEditor();
}

void WindowStylingServices::showColumnHeader(bool shown)
{
    if (OutlineViewColumns* columns = _window ? _window->viewController().columnManager() : nullptr)
        columns->showColumnHeader(shown);
}

void WindowStylingServices::updateColumnHeaderSize()
{
    if (OutlineViewColumns* columns = _window ? _window->viewController().columnManager() : nullptr)
        columns->updateColumnHeaderSize();
}

// Reaches the header of each pane, as the title being edited need not be in the focused one.
void WindowStylingServices::endEditColumnTitle()
{
    if (_window)
        _window->viewController().forEachPane(
            [](QUR_columnView& pane) { pane.columnHeaderView()->endEditColumnTitle(); });
}

void WindowStylingServices::updateColumnHeaderVisibility()
{
    if (_window)
        _window->viewController().forEachPane([](QUR_columnView& pane) { pane.updateColumnHeaderVisibility(); });
}

// Goes to the focused pane alone, since a position belongs to one header; without a focused view
// or its pane nothing is edited.
void WindowStylingServices::editColumnTitleAt(double x, bool selectAll)
{
    if (!_window)
        return;
    ControllerOutlinerView& view = _window->viewController();
    YX_baseView* focused = view.focusedBaseView();
    if (QUR_columnView* pane = focused ? view.paneOf(focused) : nullptr)
        pane->columnHeaderView()->editColumnTitleAt(x, selectAll);
}

// The widths a drag in a header left, which the resize command applies: without them a boundary
// dragged in the header sprang back.
Ref<Array> WindowStylingServices::serializedColumnsArrayForResizing() const
{
    // The result is null when there is no window or no column manager, so callers must test it.
    OutlineViewColumns* columns = _window ? _window->viewController().columnManager() : nullptr;
    return columns ? columns->serializedColumnsArrayForResizing() : nullptr;
}

bool WindowStylingServices::windowFrameInitFlag() const
{
    return _window ? _window->windowFrameInitFlag() : true;
}

// Without this the opacity slider stored the value and the window stayed as it was.
void WindowStylingServices::setWindowAlphaValue(double alpha)
{
    // Qt reads 1.0 as opaque and 0.0 as fully transparent.
    if (_window)
        _window->setWindowOpacity(alpha);
}

// Built on the first call and returned by reference, so the application assigns its functions into
// the one shared object.
WindowStylingServices::PaletteHooks& WindowStylingServices::paletteHooks()
{
    static PaletteHooks hooks;
    return hooks;
}

bool WindowStylingServices::isInformationPaletteVisible() const
{
    // Calling an empty std::function throws, hence the test before the call.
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
