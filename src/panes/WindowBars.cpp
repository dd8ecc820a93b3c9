/*
 * Creates the bars, the status bar and the side panes of a document window. A bar is built in two
 * steps: the document window above the parent widget is found, with null as the answer when there
 * is none, and then the bar object is made and its view alone is returned. A caller that holds
 * just the view gets back to the bar object through a search of the view's children, which is how
 * popUpBarList() reaches the bar it acts on.
 */
#include "panes/WindowBars.h"

#include "panes/FontToolbar.h"
#include "panes/ItemPalette.h"
#include "panes/LinkPalette.h"
#include "panes/LinkToolbar.h"
#include "panes/OrganizePalette.h"
#include "panes/SidePanes.h"
#include "panes/StatusBar.h"
#include "panes/ViewPalette.h"

namespace ziv {

namespace {
DocumentWindow* windowOf(QWidget* parent)
{
    // window() gives the top-level widget above the parent, so a parent not yet placed inside a
    // document window yields null.
    return parent ? dynamic_cast<DocumentWindow*>(parent->window()) : nullptr;
}
} // namespace

WindowBars& WindowBars::shared()
{
    static WindowBars bars;
    return bars;
}

QWidget* WindowBars::makeBar(WindowBar bar, QWidget* parent)
{
    DocumentWindow* window = windowOf(parent);
    if (!window)
        return nullptr;
    // Stays null until a case sets it and is used unchecked after the switch, so a new WindowBar
    // value needs a case here.
    BarPalette* palette = nullptr;
    switch (bar) {
    case WindowBar::Organize:
        palette = new OrganizePalette(window);
        break;
    case WindowBar::Item:
        palette = new ItemPalette(window);
        break;
    case WindowBar::View:
        palette = new ViewPalette(window);
        break;
    case WindowBar::Format:
        palette = new FontToolbar(window);
        break;
    case WindowBar::Link:
        palette = new LinkToolbar(window);
        break;
    case WindowBar::Connection:
        palette = new LinkPalette(window);
        break;
    }
    palette->view()->setParent(parent);
    // A new bar shows the state of this moment.
    palette->validatePanelButtonsForSelectedItems();
    return palette->view();
}

bool WindowBars::popUpBarList(QWidget* barView, const QString& list)
{
    BarPalette* bar = barOf(barView);
    // A view that holds no bar gives null, which fails both casts and ends in false.
    if (auto* links = dynamic_cast<LinkToolbar*>(bar)) {
        if (list == QLatin1String("file"))
            links->popupFileList();
        else if (list == QLatin1String("bookmark"))
            links->popupBookmarkItemsList();
        else if (list == QLatin1String("clone"))
            links->popupCloneItemsList();
        else
            return false;
        return true;
    }
    if (auto* connections = dynamic_cast<LinkPalette*>(bar); connections && list == QLatin1String("connection")) {
        connections->popupConnectionList();
        return true;
    }
    return false;
}

QWidget* WindowBars::makeStatusBar(QWidget* parent)
{
    DocumentWindow* window = windowOf(parent);
    if (!window)
        return nullptr;
    auto* status = new StatusBar(window, parent);
    // This schedules the statistics, so the returned view is not filled in yet.
    status->updateItemsStatistics();
    return status->view();
}

namespace {
// The bars have no meta-objects of their own: their views are told apart by the objects they hold.
template<class T> T* heldBy(QWidget* view)
{
    // Looks at direct children and returns the first match, so the bar object must sit directly
    // under its view.
    if (view)
        for (QObject* child : view->children())
            if (auto* found = dynamic_cast<T*>(child))
                return found;
    return nullptr;
}
} // namespace

BarPalette* WindowBars::barOf(QWidget* view)
{
    return heldBy<BarPalette>(view);
}

StatusBar* WindowBars::statusBarOf(QWidget* view)
{
    return heldBy<StatusBar>(view);
}

std::unique_ptr<WindowSidePanes> WindowBars::makeSidePanes(DocumentWindow& window)
{
    return std::make_unique<SidePanes>(window);
}

} // namespace ziv
