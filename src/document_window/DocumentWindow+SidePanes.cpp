// The side pane's tabs and the map column: made by the panes' subsystem once the window is made
// up, chosen from the Window menu, shown and hidden with the window's switches.
#include "document_window/DocumentWindow.h"

#include "platform/actions/MenuItem.h"
#include "views/editor/YX_textView.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ziv {

void DocumentWindow::installSidePanes()
{
    if (_sidePanes || !_barFactory)
        return;
    _sidePanes = _barFactory->makeSidePanes(*this);
    if (!_sidePanes)
        return;
    if (QWidget* sidebar = _sidePanes->sidebarView()) {
        auto* layout = new QVBoxLayout(_sidePane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sidebar);
        _sidePane->setMinimumWidth(std::max(_sidePane->minimumWidth(), sidebar->minimumWidth()));
    }
    if (QWidget* map = _sidePanes->mapView()) {
        static_cast<QHBoxLayout*>(_documentRow->layout())->insertWidget(0, map);
        map->setVisible(false);
    }
    // The tab chosen when the document was saved.
    _sidePanes->selectPaneAtIndex(
        std::clamp(int(attributes()->integerForKey(QStringLiteral("window.selected_side_pane"))), 0,
            std::max(0, _sidePanes->numberOfPanes() - 1)));
    tileMapColumn();
    _sidePanes->updateMap();
}

void DocumentWindow::tileMapColumn()
{
    QWidget* map = _sidePanes ? _sidePanes->mapView() : nullptr;
    if (!map)
        return;
    const bool shown = boolAttribute(QStringLiteral("window.show_map"));
    if (map->isVisibleTo(this) != shown)
        map->setVisible(shown);
}

void DocumentWindow::setMapViewNeedsDisplay()
{
    if (QWidget* map = _sidePanes ? _sidePanes->mapView() : nullptr)
        map->update();
}

void DocumentWindow::registerSidePaneActions()
{
    const QString sideKey = QStringLiteral("window.show_side_pane");
    setActionHandler(QStringLiteral("toggleSidePaneStatus:"), [this, sideKey](QObject*) {
        toggleAttribute(sideKey);
        if (_sidePanes && boolAttribute(sideKey))
            _sidePanes->updateBookmarkList();
    });
    setActionHandler(QStringLiteral("toggleMapSidebarStatus:"), [this](QObject*) {
        toggleAttribute(QStringLiteral("window.show_map"));
        if (_sidePanes && boolAttribute(QStringLiteral("window.show_map")))
            _sidePanes->updateMap();
    });
    // The sketch goes into the text being edited; an empty sketch inserts nothing.
    setActionHandler(QStringLiteral("insertJot:"), [this](QObject*) {
        YX_textView* editor = fieldEditor();
        if (!_sidePanes || !editor || !editor->editingItem())
            return;
        if (_sidePanes->runJotPanel() && editor->editingItem()) {
            editor->setFocus(Qt::OtherFocusReason);
            editor->paste();
        }
    });
    setActionHandler(QStringLiteral("selectSidePaneAtIndex:"), [this](QObject* sender) {
        if (_sidePanes)
            _sidePanes->selectPaneAtIndex(menuItemTag(sender));
    });
    // Choosing the tab already shown opens or closes the pane; another tab is selected and the
    // pane opened when it is closed.
    setActionHandler(QStringLiteral("selectSidePaneAtIndexMenu:"), [this, sideKey](QObject* sender) {
        if (!_sidePanes)
            return;
        const int index = menuItemTag(sender);
        if (index == _sidePanes->indexOfSelectedPane()) {
            performAction(QStringLiteral("toggleSidePaneStatus:"));
            return;
        }
        _sidePanes->selectPaneAtIndex(index);
        if (!boolAttribute(sideKey))
            performAction(QStringLiteral("toggleSidePaneStatus:"));
    });
}

std::optional<bool> DocumentWindow::validateSidePaneMenuItem(QAction* item, const QString& action, int tag)
{
    // A window made without the panes' subsystem has no side pane or map to show.
    if (!_sidePanes
        && (action == QLatin1String("toggleSidePaneStatus:") || action == QLatin1String("toggleMapSidebarStatus:"))) {
        setMenuItemState(item, 0);
        return false;
    }
    if (action == QLatin1String("insertJot:")) {
        YX_textView* editor = fieldEditor();
        return _sidePanes && editor && editor->editingItem() && !isDocumentLocked();
    }
    // The check shows the tab on screen: the top pane's tab is not kept with the document.
    if (action == QLatin1String("selectTopPaneAtIndexFromMenu:")) {
        const bool built = _topPaneTabs && tag >= 0 && tag < _topPaneTabs->count();
        setMenuItemState(item,
            built && boolAttribute(QStringLiteral("window.show_top_pane")) && _topPaneTabs->currentIndex() == tag ? 1 : 0);
        return built;
    }
    if (action != QLatin1String("selectSidePaneAtIndexMenu:") && action != QLatin1String("selectSidePaneAtIndex:"))
        return std::nullopt;
    const bool built = _sidePanes && tag >= 0 && tag < _sidePanes->numberOfPanes();
    setMenuItemState(item,
        built && boolAttribute(QStringLiteral("window.show_side_pane"))
                && attributes()->integerForKey(QStringLiteral("window.selected_side_pane")) == tag
            ? 1
            : 0);
    return built;
}

} // namespace ziv
