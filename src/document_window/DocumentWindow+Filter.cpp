// The document window's filter pane: made in the top pane's "filter" tab once the document's
// attributes are read, and searched again whenever the top pane comes into view.
#include "document_window/DocumentWindow.h"
#include "document_window/WindowFind.h"

#include "controller/ControllerDocument.h"
#include "filters/FilterPane.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "stylesheet/FilterManager.h"

#include <QCursor>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ziv {

// Makes the top pane's tabs and the filter pane when first needed, and ties the saved-filter
// commands to their menus. fillFilterMenu builds each list as it opens, giving every saved filter
// an action name and, as its tag, its index in one of three lists. validateFilterMenuItem checks
// that tag against the current list, and the handlers from registerFilterActions pass it to the
// controller. The action names must therefore agree in all three places. The search runs again
// when the filter tab is selected or the pane is opened on it.
QTabWidget* DocumentWindow::topPaneTabs()
{
    if (!_topPaneTabs) {
        auto* layout = new QVBoxLayout(_topPane);
        layout->setContentsMargins(0, 0, 0, 0);
        _topPaneTabs = new QTabWidget(_topPane);
        _topPaneTabs->setObjectName(QStringLiteral("TABV_top_pane"));
        _topPaneTabs->setDocumentMode(true);
        layout->addWidget(_topPaneTabs);
        // Qt also sends currentChanged when the first tab is added, and other tabs can become
        // current too, so the handler checks that the filter pane exists and is the one selected.
        connect(_topPaneTabs, &QTabWidget::currentChanged, this, [this] {
            if (_filterPane && isFilterPaneShown())
                _filterPane->findWithCurrentCondition();
        });
    }
    return _topPaneTabs;
}

void DocumentWindow::makeFilterPane()
{
    if (_filterPane)
        return;
    // Called for its effect: it makes sure _topPaneTabs is set before the tab is inserted below.
    topPaneTabs();
    _filterPane = std::make_unique<FilterPane>(this);
    QWidget* panel = _filterPane->panelView();
    panel->setObjectName(QStringLiteral("filter"));
    // The pane's view goes in front of any tabs already there, so index 0 is the filter tab at
    // this point.
    _topPaneTabs->insertTab(0, panel, tr("Filter"));
}

// Tells only whether the filter tab is the selected one, not whether the top pane is open; the
// toggle handler tests the attribute for that.
bool DocumentWindow::isFilterPaneShown()
{
    return _filterPane && _topPaneTabs && _topPaneTabs->currentWidget() == _filterPane->panelView();
}

void DocumentWindow::setFindStringToToolbar(const QString& string)
{
    if (_find)
        _find->setFindStringToToolbar(string);
}

void DocumentWindow::registerFilterActions()
{
    // Showing the top pane searches again with its condition: the outline may have changed
    // while the pane was out of sight.
    setActionHandler(QStringLiteral("toggleTopPaneStatus:"), [this](QObject*) {
        toggleAttribute(QStringLiteral("window.show_top_pane"));
        // Read after the toggle, so the search runs when the pane has just been opened and not
        // when it has been closed.
        if (_filterPane && boolAttribute(QStringLiteral("window.show_top_pane")) && isFilterPaneShown())
            _filterPane->findWithCurrentCondition();
    });
    // As the side pane's tabs: the tab shown opens or closes the pane; another is selected and
    // the pane opened when it is closed.
    setActionHandler(QStringLiteral("selectTopPaneAtIndexFromMenu:"), [this](QObject* sender) {
        // The tag is a tab index; one outside the current tabs does nothing.
        const int index = menuItemTag(sender);
        if (!_topPaneTabs || index < 0 || index >= _topPaneTabs->count())
            return;
        const bool open = boolAttribute(QStringLiteral("window.show_top_pane"));
        // With the pane open on tab 1, choosing 1 closes it and choosing 0 only changes the tab.
        // With the pane closed, either choice selects the tab and opens the pane.
        if (open && _topPaneTabs->currentIndex() == index) {
            performAction(QStringLiteral("toggleTopPaneStatus:"));
            return;
        }
        // Selected before the pane opens, so that the toggle handler tests the tab that will be
        // seen.
        _topPaneTabs->setCurrentIndex(index);
        if (!open)
            performAction(QStringLiteral("toggleTopPaneStatus:"));
    });

    // Putting a saved filter on the whole document hides the items it does not match.
    ControllerDocument* c = _controller.get();
    // Each action name is paired with the controller method that takes the entry's tag. A new
    // action also needs its entry in fillFilterMenu and a matching prefix in
    // validateFilterMenuItem.
    const std::pair<const char*, void (ControllerDocument::*)(int)> apply[] = {
        {"selectDocumentFilterForDocument:", &ControllerDocument::selectDocumentFilterForDocument},
        {"selectGlobalFilterForDocument:", &ControllerDocument::selectGlobalFilterForDocument},
        {"selectFilterInCollectionForDocument:", &ControllerDocument::selectFilterInCollectionForDocument},
        {"selectDocumentFilterForItem:", &ControllerDocument::selectDocumentFilterForItem},
        {"selectGlobalFilterForItem:", &ControllerDocument::selectGlobalFilterForItem},
        {"selectFilterInCollectionForItem:", &ControllerDocument::selectFilterInCollectionForItem},
    };
    // The init capture copies the method pointer, since before C++20 a lambda cannot capture a
    // structured binding directly.
    for (const auto& [action, work] : apply)
        setActionHandler(QString::fromLatin1(action), [c, work = work](QObject* sender) { (c->*work)(menuItemTag(sender)); });
    setActionHandler(QStringLiteral("cancelFilterItems:"), [c](QObject*) { c->cancelFilterItems(); });

    // The View menu's "Filter" submenu lists the saved filters each time it opens.
    QMenu* view = menuNamed(QStringLiteral("View"));
    if (!view)
        return;
    auto* filters = new QMenu(tr("Filter"), view);
    filters->setObjectName(QStringLiteral("Filter"));
    view->addSeparator();
    view->addMenu(filters);
    connect(filters, &QMenu::aboutToShow, this, [this, filters] { fillFilterMenu(filters, false); });

    // The toolbar's filter pop-ups list the same filters, for the selected items or the document.
    for (const bool forItem : {true, false})
        setActionHandler(forItem ? QStringLiteral("popupItemFilterList:") : QStringLiteral("popupDocumentFilterList:"),
            [this, forItem](QObject* sender) {
                // Made on the heap because popup returns at once, while the menu is still open;
                // the attribute set next deletes it when it closes.
                auto* list = new QMenu(this);
                list->setAttribute(Qt::WA_DeleteOnClose);
                list->setObjectName(forItem ? QStringLiteral("MENU_filter_item") : QStringLiteral("MENU_filter_document"));
                fillFilterMenu(list, forItem);
                // The list opens below the sending widget. For an action, the parent of its parent
                // is tried as that widget, and if none is found the list opens at the mouse
                // pointer.
                QWidget* at = qobject_cast<QWidget*>(sender);
                if (auto* entry = qobject_cast<QAction*>(sender); entry && !at)
                    at = qobject_cast<QWidget*>(entry->parent() ? entry->parent()->parent() : nullptr);
                list->popup(at ? at->mapToGlobal(QPoint(0, at->height())) : QCursor::pos());
            });
}

// Empties the menu and fills it with up to three groups, then the cancel entry. forItem picks the
// actions that work on items instead of the document.
void DocumentWindow::fillFilterMenu(QMenu* filters, bool forItem)
{
    filters->clear();
    const std::pair<Ref<Array>, const char*> groups[] = {
        {attributes()->arrayForKey(QStringLiteral("document.filters")),
            forItem ? "selectDocumentFilterForItem:" : "selectDocumentFilterForDocument:"},
        {FilterManager::sharedInstance()->globalFilters(),
            forItem ? "selectGlobalFilterForItem:" : "selectGlobalFilterForDocument:"},
        {FilterManager::sharedInstance()->filtersInCollections(),
            forItem ? "selectFilterInCollectionForItem:" : "selectFilterInCollectionForDocument:"}};
    for (const auto& [list, action] : groups) {
        if (!list || list->isEmpty())
            continue;
        // Tested before a group is added, so separators stand only between groups that have
        // entries.
        if (!filters->isEmpty())
            filters->addSeparator();
        // Tags start at 0 in each group. With two document filters and three global ones, the
        // first global entry has tag 0, not 2; the action name tells the groups apart.
        for (qsizetype i = 0; i < list->count(); ++i) {
            const Ref<Dictionary> filter = list->objectAtIndex(i).toDictionary();
            QAction* item = filters->addAction(filter ? filter->stringForKey(QStringLiteral("title")) : QString());
            setMenuItemAction(item, QString::fromLatin1(action));
            setMenuItemTag(item, int(i));
        }
    }
    if (filters->isEmpty())
        filters->addAction(tr("No Filters"))->setEnabled(false);
    filters->addSeparator();
    QAction* cancel = filters->addAction(tr("Cancel Filter"));
    setMenuItemAction(cancel, QStringLiteral("cancelFilterItems:"));
    // Comes last, once the entries have the actions and tags that validation reads.
    validateMenu(filters);
}

// No value means that the action is not one of the filter commands; false means that it is one but
// cannot be used now.
std::optional<bool> DocumentWindow::validateFilterMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    if (action == QLatin1String("cancelFilterItems:"))
        return _controller->canCancelFilterItems();
    // A tag into a list that has changed since the menu was built is refused.
    Ref<Array> list;
    // The prefix stops before "Document:" or "Item:", so one test covers both forms of the
    // command.
    if (action.startsWith(QLatin1String("selectDocumentFilterFor")))
        list = attributes()->arrayForKey(QStringLiteral("document.filters"));
    else if (action.startsWith(QLatin1String("selectGlobalFilterFor")))
        list = FilterManager::sharedInstance()->globalFilters();
    else if (action.startsWith(QLatin1String("selectFilterInCollectionFor")))
        list = FilterManager::sharedInstance()->filtersInCollections();
    else
        return std::nullopt;
    const int tag = menuItemTag(item);
    // With three filters the tags 0 to 2 pass. A missing list refuses every tag.
    return list && tag >= 0 && tag < list->count();
}

} // namespace ziv
