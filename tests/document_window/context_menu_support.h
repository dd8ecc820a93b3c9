// Reaching a window's context menus as a user does: points of an item's text and of its handle in
// the pane, and a presenter that looks at the menu shown instead of running it at the mouse.
#pragma once

#include "window_test_support.h"

#include "views/outline/OutlineViewItemCell.h"

#include <QMenu>

#include <functional>

namespace ziv::test {

inline YX_baseView* firstPaneOf(DocumentWindow& window)
{
    return window.viewController().drawingBaseViews().at(0);
}

// A point of the item's row in the pane's widget coordinates, `dx` from the start of its text.
inline QPoint itemTextPoint(DocumentWindow& window, OutlineItem* item, double dx = 4)
{
    ControllerOutlinerView& view = window.viewController();
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(static_cast<ControllerItem*>(item));
    const QRectF frame = cell->itemFrame();
    const QPointF p(view.frontColumnsWidth() + cell->textFrame().x() + dx, frame.center().y());
    const QRectF visible = firstPaneOf(window)->visibleRect();
    const double s = view.scalingFactor();
    return QPointF((p.x() - visible.x()) * s, (p.y() - visible.y()) * s).toPoint();
}

// The middle of the item's drag handle.
inline QPoint itemHandlePoint(DocumentWindow& window, OutlineItem* item)
{
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(static_cast<ControllerItem*>(item));
    return itemTextPoint(window, item, cell->dragFrame().center().x() - cell->textFrame().x());
}

// The entry of a menu with the action and tag; null when it has none.
inline QAction* menuEntry(QMenu* menu, const QString& action, int tag = 0)
{
    for (QAction* item : menu->actions())
        if (menuItemAction(item) == action && menuItemTag(item) == tag)
            return item;
    return nullptr;
}

// Shows the menus offscreen: the presenter notes the menu and runs `use` on it instead of a
// modal run at the mouse.
struct MenuSpy {
    explicit MenuSpy(DocumentWindow& window)
    {
        window.setContextMenuPresenter([this](QMenu* menu) {
            names.append(menu->objectName());
            if (use)
                use(menu);
        });
    }
    QStringList names;
    std::function<void(QMenu*)> use;
};

} // namespace ziv::test
