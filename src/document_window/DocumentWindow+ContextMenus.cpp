// The context menus of a document window: of an item's text, of its handle or tab, of the window
// (empty space and the outline column's title) and of a column's title. Their entries send their
// actions up the responder chain like the menu bar's and are validated before the menu shows.
#include "document_window/DocumentWindow.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/YX_baseView.h"

#include <QCursor>
#include <QMenu>

namespace ziv {

namespace {

// The tag tells apart entries that share an action: sortItems: appears with 0 to 3, swapTwoFields:
// with 0 and 1. Entries that leave it out get 0.
struct ContextEntry {
    const char* title; // null: a separator; "&" marks the key that chooses the entry
    const char* action;
    int tag = 0;
};

// The block shared by the item and tab menus. It is built once and returned by reference, so a
// change here shows in both menus.
const std::vector<ContextEntry>& itemCommands()
{
    static const std::vector<ContextEntry> entries = {{"New C&hild", "addChild:"}, {"New Upper", "addUpper:"},
        {"New Lower", "addLower:"}, {nullptr, nullptr}, {"Promote", "promote:"}, {"Demote", "demote:"},
        {nullptr, nullptr}, {"Check", "checkSelectedItems:"}, {"Lock", "lockSelectedItems:"},
        {"Bookmark", "bookmarkSelectedItems:"}, {"Make Invisible", "hideSelectedItems:"}, {nullptr, nullptr},
        {"Expand", "expandSelectedItems:"}, {"Collapse", "collapseSelectedItems:"}, {"Hoist", "hoist:"},
        {nullptr, nullptr}, {"Clone", "cloneSelectedItems:"}, {"Group", "groupSelectedItems:"},
        {"Gather\u2026", "gatherSelectedItems:"}, {"Swap Fields\u2026", "swapTwoFields:", 1}, {nullptr, nullptr},
        {"Sort", "sortItems:", 0}, {"Sort with Options\u2026", "sortItemsWithOptions:"}};
    return entries;
}

// A name that matches no branch gets the window's entries, not an empty list. That includes plain
// "column", so a column menu has to be asked for as "text column" or "non-text column".
std::vector<ContextEntry> contextEntries(const QString& name)
{
    std::vector<ContextEntry> entries;
    const auto append = [&entries](const std::vector<ContextEntry>& more) {
        entries.insert(entries.end(), more.begin(), more.end());
    };
    if (name == QLatin1String("item")) {
        append({{"Cut", "cut:"}, {"Copy", "copy:"}, {"Paste", "paste:"}, {nullptr, nullptr}});
        append(itemCommands());
    } else if (name == QLatin1String("tab")) {
        append({{"Copy", "copy:"}, {"Paste as Children", "pasteAsChildren:", 1}, {"Delete Item", "deleteItem:"},
            {nullptr, nullptr}});
        append(itemCommands());
    } else if (name == QLatin1String("text column") || name == QLatin1String("non-text column")) {
        append({{"Sort Ascending", "sortItems:", 0}, {"Sort Descending", "sortItems:", 1}});
        // Only text columns get the numeric sorts: their menu sends sortItems: with tags 0, 1, 2
        // and 3, while a non-text column's menu stops at 1.
        if (name == QLatin1String("text column"))
            append({{"Sort Numerically Ascending", "sortItems:", 2},
                {"Sort Numerically Descending", "sortItems:", 3}});
        append({{"Sort with Options\u2026", "sortItemsWithOptions:"}, {nullptr, nullptr}, {"Copy", "copy:"},
            {"Cut", "cut:"}, {"Paste", "paste:"}, {"Delete", "delete:"}, {nullptr, nullptr},
            {"Hide Column", "hideSelectedColumn:"}, {"Configure Column\u2026", "configureSelectedColumn:"}});
    } else {
        // Here swapTwoFields: carries tag 0 for all items, whereas the entry in itemCommands()
        // carries 1.
        append({{"Paste", "paste:"}, {"Select All", "selectAll:"}, {"Deselect All", "unselectAll:"},
            {nullptr, nullptr}, {"New Child", "addChild:"}, {nullptr, nullptr}, {"Expand All", "expandAllItems:"},
            {"Collapse All", "collapseAllItems:"}, {"Unhoist All", "unhoistAll:"}, {nullptr, nullptr},
            {"S&wap Fields of All Items\u2026", "swapTwoFields:", 0},
            {"Sort with Options\u2026", "sortItemsWithOptions:"}, {nullptr, nullptr},
            {"Split Editor", "splitEditor:"}});
    }
    return entries;
}

// Connections falls into the default along with Window, but popUpMenu() returns before it gets
// here for Connections and for Column.
QString menuNameOf(OutlineMenu menu)
{
    switch (menu) {
    case OutlineMenu::Item:
        return QStringLiteral("item");
    case OutlineMenu::Tab:
        return QStringLiteral("tab");
    case OutlineMenu::Column:
        return QStringLiteral("column");
    default:
        return QStringLiteral("window");
    }
}

} // namespace

// The menu has the window as its Qt parent and is also owned by the returned pointer. The caller
// must let go of it before the window is destroyed, or it would be deleted twice.
std::unique_ptr<QMenu> DocumentWindow::makeContextMenu(const QString& name)
{
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(name);
    for (const ContextEntry& entry : contextEntries(name)) {
        if (!entry.title) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(tr(entry.title));
        // Action and tag are stored on the menu item itself, where validation and the action's
        // handler can read them back.
        setMenuItemAction(item, QString::fromLatin1(entry.action));
        setMenuItemTag(item, entry.tag);
    }
    // Extensions run after the built-in entries are in place, so they can see and change the whole
    // menu. popUpNamedContextMenu() validates afterwards, which covers what they add.
    for (const auto& extension : _contextMenuExtensions)
        extension(menu.get(), name);
    return menu;
}

// The point is ignored, and the menu opens at the mouse cursor.
void DocumentWindow::popUpNamedContextMenu(const QString& name, QPointF point)
{
    (void)point;
    std::unique_ptr<QMenu> menu = makeContextMenu(name);
    validateMenu(menu.get());
    // A presenter, if set, takes the place of the blocking exec(). It gets a borrowed pointer that
    // is valid only during the call, as the menu is destroyed when this method returns.
    if (_contextMenuPresenter)
        _contextMenuPresenter(menu.get());
    else
        menu->exec(QCursor::pos());
}

void DocumentWindow::popUpMenu(OutlineMenu menu, QPointF point)
{
    // A connections menu needs an item's connection ends, which this call doesn't carry;
    // popUpConnectionsOf() shows that one.
    if (menu == OutlineMenu::Connections)
        return;
    // A column's title asks the controller, which picks the menu by the column's type.
    if (menu == OutlineMenu::Column) {
        showContextualMenuForColumnAt(point);
        return;
    }
    popUpNamedContextMenu(menuNameOf(menu), point);
}

// Every kind other than Item and Tab is shown as the window menu.
void DocumentWindow::popUpContextMenu(ContextMenuKind kind, QPointF pointInView)
{
    popUpMenu(kind == ContextMenuKind::Item ? OutlineMenu::Item
            : kind == ContextMenuKind::Tab  ? OutlineMenu::Tab
                                            : OutlineMenu::Window,
        pointInView);
}

// Decides only the two column commands and returns an empty optional for others. Both are disabled
// with no column selected or the document locked. A selection of just _column_outline also gives
// false, but together with a second column it gives true.
std::optional<bool> DocumentWindow::validateContextMenuItem(const QString& action) const
{
    if (action != QLatin1String("hideSelectedColumn:") && action != QLatin1String("configureSelectedColumn:"))
        return std::nullopt;
    const Ref<Dictionary>& columns = _controller->selectedColumnIdentifiers();
    if (!columns || columns->isEmpty() || _outlinerDocument->isDocumentLocked())
        return false;
    // The outline column is always shown and has no settings of its own.
    return !(columns->count() == 1 && columns->containsKey(QStringLiteral("_column_outline")));
}

void DocumentWindow::showContextualMenuForColumnAt(QPointF point)
{
    _controller->showContextualMenuForColumnAt(point);
}

// The window keeps no column selection of its own; validateContextMenuItem() reads it back from
// the controller through selectedColumnIdentifiers().
void DocumentWindow::setSelectedColumnAt(QPointF point)
{
    _controller->setSelectedColumnAt(point);
}

void DocumentWindow::addSelectedColumnAt(QPointF point)
{
    _controller->addSelectedColumnAt(point);
}

void DocumentWindow::rangeSelectedColumnAt(QPointF point)
{
    _controller->rangeSelectedColumnAt(point);
}

} // namespace ziv
