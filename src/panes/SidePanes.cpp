/*
 * Creates and holds the panes of one document window: two tabbed panes in a sidebar, a separate
 * map widget and the jot controller. Calls through the WindowSidePanes interface are forwarded to
 * the pane concerned. The sidebar and the map are widgets held by QPointer, which turns null if Qt
 * deletes them first, so the forwarding calls test it.
 */
#include "panes/SidePanes.h"

#include "panes/DocumentSidebarView.h"
#include "panes/FolderPane.h"
#include "panes/JotViewController.h"
#include "panes/LinkPane.h"
#include "panes/MapPane.h"
#include "platform/services/StringTables.h"

#include <QTabWidget>

namespace ziv {

SidePanes::SidePanes(DocumentWindow& window)
    : _window(window)
{
    _sidebar = new DocumentSidebarView;
    _sidebar->setObjectName(QStringLiteral("VIEW_sidebar"));
    _sidebar->initWithDocument(&window);
    _linkPane = std::make_unique<LinkPane>(&window);
    _sidebar->addPane(_linkPane->panelView(), QStringLiteral("link"),
        localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Bookmark")));
    _linkPane->setupDraggableTableView();
    _folderPane = std::make_unique<FolderPane>(&window);
    _sidebar->addPane(_folderPane->panelView(), QStringLiteral("folder"), QObject::tr("Folder"));
    // The identifiers compared here must match those given to addPane above; another one is
    // ignored.
    _sidebar->setPaneRefresher([this](const QString& identifier) {
        if (identifier == QLatin1String("link"))
            _linkPane->updatePanel();
        else if (identifier == QLatin1String("folder"))
            _folderPane->updatePanel();
    });
    _map = new MapPane;
    _map->setDocument(&window);
    _map->doInitialization();
    _jot = std::make_unique<JotViewController>(&window);
}

SidePanes::~SidePanes()
{
    // The pane views leave the sidebar before their panes go.
    _linkPane.reset();
    _folderPane.reset();
    // A QPointer is null once Qt has deleted its widget, so these deletes cannot free it twice.
    delete _sidebar.data();
    delete _map.data();
    _jot.reset();
}

SidePanes* SidePanes::of(DocumentWindow& window)
{
    // Gives null both when the window has no side panes and when they are of another class.
    return dynamic_cast<SidePanes*>(window.sidePanes());
}

DocumentSidebarView* SidePanes::sidebar() const
{
    return _sidebar.data();
}

MapPane* SidePanes::mapPane() const
{
    return _map.data();
}

QWidget* SidePanes::sidebarView() const
{
    return _sidebar.data();
}

QWidget* SidePanes::mapView() const
{
    return _map.data();
}

int SidePanes::indexOfSelectedPane() const
{
    // -1 means that the sidebar is gone.
    return _sidebar ? _sidebar->indexOfSelectedPane() : -1;
}

void SidePanes::selectPaneAtIndex(int index)
{
    if (_sidebar)
        _sidebar->selectPaneAtIndex(index, false);
}

int SidePanes::numberOfPanes() const
{
    return _sidebar ? _sidebar->tabView()->count() : 0;
}

void SidePanes::updateBookmarkList()
{
    _linkPane->updateBookmarkList();
}

void SidePanes::updateMap()
{
    if (_map)
        _map->setNeedsRebuild();
}

bool SidePanes::isBusy() const
{
    return _map && _map->isBusy();
}

bool SidePanes::runJotPanel()
{
    // The drawing is asked about only after the panel has ended with 1; another result gives false
    // at once.
    return _jot->runModal() == 1 && _jot->didPlaceDrawing();
}

} // namespace ziv
