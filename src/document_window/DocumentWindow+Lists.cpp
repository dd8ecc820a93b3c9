// The window's pop-up lists: the other open documents, the clones of the item at the cursor, the
// bookmarks and the connection ends, and the commands their entries send.
#include "document_window/DocumentWindow.h"

#include "controller/LibraryManager.h"
#include "document_window/LinkPointerMenus.h"
#include "document_window/WindowStrings.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "model/CloneItem.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "toolbox_widgets/MenuBuilding.h"

#include <QMenu>

namespace ziv {

namespace {

// Shows the window's pop-up lists and carries out what is chosen in them. For documents, bookmarks
// and clones, the pop-up method reads the current list, and the handler set in registerListActions
// reads it again and uses the entry's tag as an index into it. Both sides must therefore get the
// list in the same way, as they do for clones through this function, which answers null both for
// an item that is no clone and for a clone without pointers. validateListAction applies similar
// tests to enable the commands.
Ref<Array> clonePointersOf(ControllerItem* item)
{
    CloneItem* clone = item ? item->asCloneItem() : nullptr;
    const Ref<Array> pointers = clone ? clone->cloneItemPointers() : Ref<Array>();
    return pointers && pointers->count() > 0 ? pointers : Ref<Array>();
}

} // namespace

// One list shared by all windows, made at the first call and returned by reference so that callers
// can change it. It holds plain pointers which documentWindowList follows, so a window has to be
// taken out before it is destroyed.
std::vector<DocumentWindow*>& DocumentWindow::openDocumentWindows()
{
    static std::vector<DocumentWindow*> windows;
    return windows;
}

// Keeps the order of the shared list but leaves out this window and hidden ones. If the shared
// list is this window, a hidden one, C and D, the result is C and D, and tag 1 means D.
std::vector<DocumentWindow*> DocumentWindow::documentWindowList() const
{
    std::vector<DocumentWindow*> list;
    for (DocumentWindow* window : openDocumentWindows())
        if (window != this && window->isVisible())
            list.push_back(window);
    return list;
}

void DocumentWindow::popupFileList(QWidget* view)
{
    const std::vector<DocumentWindow*> windows = documentWindowList();
    // No menu opens when there is no other visible window.
    if (windows.empty())
        return;
    QMenu menu(this);
    const QString title = guiText("Documents");
    menu.setTitle(title);
    // A disabled heading. It has no target and no action, so its tag 0 does not clash with the
    // first document's.
    addItemToMenuInPlain(&menu, title, nullptr, QString(), 0, QImage())->setEnabled(false);
    // The tag is the position in the filtered list, which the focusSelectedDocument: handler
    // builds again.
    for (size_t i = 0; i < windows.size(); ++i)
        addItemToMenuInPlain(&menu, windows[i]->shownTitle(), this, QStringLiteral("focusSelectedDocument:"), int(i), QImage());
    popUpMenuAtView(&menu, view);
}

void DocumentWindow::popupCloneItemsList(QWidget* view)
{
    const Ref<Array> pointers = clonePointersOf(_controller->itemAtCursor());
    if (!pointers)
        return;
    // An element carries either a pointer dictionary or an item. Clones come as pointers, which
    // are turned into items only when one is chosen.
    std::vector<LinkListElement> elements;
    for (const Value& pointer : *pointers)
        elements.push_back({pointer.toDictionary(), nullptr});
    QMenu menu(this);
    fillLinkItemsMenu(&menu, elements, guiText("Clone"), this, QStringLiteral("focusSelectedCloneItem:"), *this, false);
    popUpMenuAtView(&menu, view);
}

void DocumentWindow::popupBookmarkItemsList(QWidget* view)
{
    const std::vector<ControllerItem*>& bookmarks = _controller->bookmarkedItems();
    if (bookmarks.empty())
        return;
    // Here the items themselves are at hand, so the pointer half of each element stays null.
    std::vector<LinkListElement> elements;
    for (ControllerItem* item : bookmarks)
        elements.push_back({nullptr, item});
    QMenu menu(this);
    fillLinkItemsMenu(
        &menu, elements, guiText("Bookmark"), this, QStringLiteral("focusSelectedBookmarkedItem:"), *this, false);
    popUpMenuAtView(&menu, view);
}

void DocumentWindow::popupConnectionList(QWidget* view)
{
    ControllerItem* item = _controller->itemAtCursor();
    if (!item)
        return;
    // The ends are looked up from the cursor item's pointer dictionary. A null or empty answer
    // opens no menu and leaves the controller's last list as it was.
    const Ref<Array> ends = _controller->destinationsToConnectionForObject(item->pointerDictionary());
    if (!ends || ends->count() == 0)
        return;
    // Given to the controller before the menu opens, so the list is already in place when an entry
    // sends its command.
    _controller->setLastPopupConnections(ends);
    QMenu menu(this);
    menu.setTitle(QStringLiteral("connection"));
    addItemToMenu(&menu, MenuTitle(guiText("Connection")))->setEnabled(false);
    addLinksToMenu(ends, &menu, this, QStringLiteral("focusSelectedConnectedObject:"), *this);
    popUpMenuAtView(&menu, view);
}

// Sets the handlers for the entries of the lists, for the link and connection bars' list commands
// and for the stylesheet library. The index read from a tag is checked against the current list in
// the three focus handlers.
void DocumentWindow::registerListActions()
{
    setActionHandler(QStringLiteral("focusSelectedDocument:"), [this](QObject* sender) {
        // Built anew, because windows may have opened, closed or been hidden since the menu was
        // made.
        const std::vector<DocumentWindow*> windows = documentWindowList();
        const int index = menuItemTag(sender);
        if (index < 0 || size_t(index) >= windows.size())
            return;
        DocumentWindow* chosen = windows[size_t(index)];
        // The chosen window takes this one's place and size, so it appears where the user is
        // already looking.
        chosen->setGeometry(geometry());
        chosen->show();
        // raise only changes the stacking order in Qt; activateWindow is what asks for the
        // keyboard focus.
        chosen->raise();
        chosen->activateWindow();
    });
    setActionHandler(QStringLiteral("focusSelectedBookmarkedItem:"), [this](QObject* sender) {
        const std::vector<ControllerItem*>& bookmarks = _controller->bookmarkedItems();
        const int index = menuItemTag(sender);
        if (index < 0 || size_t(index) >= bookmarks.size())
            return;
        ControllerItem* item = bookmarks[size_t(index)];
        _controller->saveObjectAccessToHistory(item->pointerDictionary());
        _controller->focusItem(item);
    });
    setActionHandler(QStringLiteral("focusSelectedCloneItem:"), [this](QObject* sender) {
        const Ref<Array> pointers = clonePointersOf(_controller->itemAtCursor());
        const int index = menuItemTag(sender);
        if (!pointers || index < 0 || index >= pointers->count())
            return;
        const Ref<Dictionary> pointer = pointers->objectAtIndex(index).toDictionary();
        ControllerItem* item = _controller->itemWithPointer(pointer);
        // A pointer may lead to no item. Testing this first keeps such a pointer out of the
        // history.
        if (!item)
            return;
        _controller->saveObjectAccessToHistory(pointer);
        _controller->focusItem(item);
    });
    // While its bar is shown the bar pops its own list up at its button; else the window does, at
    // the focused editor pane.
    struct BarList {
        const char* action;
        WindowBar bar;
        // The document attribute that says whether the bar is shown.
        const char* key;
        // The list's name as popUpBarList takes it.
        const char* list;
        // The window's own pop-up, used when the bar does not show the list.
        void (DocumentWindow::*popUp)(QWidget*);
    };
    // Static because the handlers below keep references to its entries and run long after this
    // method has returned.
    static const BarList lists[] = {
        {"popupFileListOnLinkToolbar:", WindowBar::Link, "window.show_linkbar", "file", &DocumentWindow::popupFileList},
        {"popupBookmarkListOnLinkToolbar:", WindowBar::Link, "window.show_linkbar", "bookmark",
            &DocumentWindow::popupBookmarkItemsList},
        {"popupCloneListOnLinkToolbar:", WindowBar::Link, "window.show_linkbar", "clone",
            &DocumentWindow::popupCloneItemsList},
        {"popupConnectionListOnLinkToolbar:", WindowBar::Connection, "window.show_connection_bar", "connection",
            &DocumentWindow::popupConnectionList},
    };
    // The stylesheet library's entries, applied at the cursor (the entry's tag is its index in the
    // library's list).
    setActionHandler(QStringLiteral("pasteStyleSheetsFromLibrary:"),
        [this](QObject* sender) { _controller->pasteStyleSheetsFromLibrary(menuItemTag(sender)); });
    // The item's own stylesheet saved into the library (tag 0) or into a file of the user's choice.
    setActionHandler(QStringLiteral("saveStyleSheetsToLibrary:"),
        [this](QObject* sender) { _controller->saveStyleSheetsToLibrary(menuItemTag(sender)); });
    for (const BarList& list : lists)
        setActionHandler(QString::fromLatin1(list.action), [this, &list](QObject*) {
            QWidget* bar = barView(list.bar);
            // The bar gets its turn only if it is switched on, its view exists and there is a bar
            // factory. When popUpBarList answers false, the window's own list opens as well as in
            // those other cases.
            if (attributes()->boolForKey(QString::fromLatin1(list.key)) && bar && _barFactory
                && _barFactory->popUpBarList(bar, QString::fromLatin1(list.list)))
                return;
            (this->*list.popUp)(dynamic_cast<QWidget*>(focusedBaseView()));
        });
}

// No value means that the action is not decided here, which includes the entries that focus a
// clone or a bookmark; their handlers check the index themselves.
std::optional<bool> DocumentWindow::validateListAction(const QString& action, int tag) const
{
    if (action == QLatin1String("focusSelectedDocument:")) {
        const std::vector<DocumentWindow*> windows = documentWindowList();
        // The same test as in the handler: with two other visible windows, tags 0 and 1 pass.
        return tag >= 0 && size_t(tag) < windows.size();
    }
    if (action == QLatin1String("popupFileListOnLinkToolbar:"))
        return !documentWindowList().empty();
    if (action == QLatin1String("pasteStyleSheetsFromLibrary:")) {
        const Ref<Array>& library = LibraryManager::sharedInstance().styleSheetLibraryList();
        // Applying a stylesheet needs an unlocked document, an item at the cursor and a tag inside
        // the library's current list.
        return !_outlinerDocument->isDocumentLocked() && _controller->itemAtCursor() && tag >= 0
            && tag < library->count();
    }
    if (action == QLatin1String("saveStyleSheetsToLibrary:")) {
        const std::vector<ControllerItem*> family = _controller->selectedItemsFamilyIncludingItemAtCursor();
        // Exactly one item must result, so that it is clear whose stylesheet is saved; none or
        // several turn the command off.
        return family.size() == 1 && family.front()->hasItemStyleSheets();
    }
    if (action == QLatin1String("popupBookmarkListOnLinkToolbar:"))
        return !_controller->bookmarkedItems().empty();
    // The same helper as the pop-up uses, so the command is enabled just when there are clone
    // pointers to list.
    if (action == QLatin1String("popupCloneListOnLinkToolbar:"))
        return bool(clonePointersOf(_controller->itemAtCursor()));
    if (action == QLatin1String("popupConnectionListOnLinkToolbar:")) {
        ControllerItem* item = _controller->itemAtCursor();
        return item && _controller->destinationsToConnectionForObject(item->pointerDictionary())->count() > 0;
    }
    return std::nullopt;
}

} // namespace ziv
