// The menus whose items come from the library: new documents from the document library, the
// stylesheet library, the removal of library entries and the library folders.
#include "app/ApplicationDelegate.h"

#include "app/PeriodicTaskManager.h"
#include "controller/LibraryManager.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/ModelServices.h"
#include "platform/actions/MenuItem.h"
#include "platform/files/ApplicationFolders.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/StringTables.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/MenuBuilding.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace ziv {

namespace {

// The English text serves as the key into the GUIStrings table. It is read as Latin-1, so a key
// must stay within that range.
QString guiString(const char* key)
{
    return localizedString(QStringLiteral("GUIStrings"), QString::fromLatin1(key));
}

// Takes every item out of the menu but deletes only the actions the menu itself owns. An action
// with another parent, such as the one belonging to a submenu, is just detached and stays valid
// for its owner.
void emptyMenu(QMenu* menu)
{
    // The construct methods pass their menus on unchecked, and a window without a File or Format
    // menu has none to give.
    if (!menu)
        return;
    // The loop runs over this copy of the list, because removing an action changes the menu's own.
    const QList<QAction*> items = menu->actions();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        menu->removeAction(*it);
        if ((*it)->parent() == menu)
            delete *it;
    }
}

// A null before appends the submenu at the end, as QMenu::insertMenu does. The parent menu owns
// the new one and deletes it with itself.
QMenu* addSubmenu(QMenu* parent, QAction* before, const QString& title, const QString& name)
{
    auto* menu = new QMenu(title, parent);
    menu->setObjectName(name);
    parent->insertMenu(before, menu);
    validateMenuBeforeShowing(menu);
    return menu;
}

} // namespace

// Each handler reads its argument from the tag of the chosen item. For the library entries the tag
// is the position in the library list, put there by the construct methods; for the folder command
// it is a number that libraryFolderForTag understands.
void ApplicationDelegate::registerLibraryActions()
{
    setActionHandler(QStringLiteral("newDocumentFromLibrary:"),
        [this](QObject* item) { newDocumentFromLibrary(menuItemTag(item)); });
    setActionHandler(QStringLiteral("removeDocumentFromLibrary:"),
        [this](QObject* item) { removeDocumentFromLibrary(menuItemTag(item)); });
    setActionHandler(QStringLiteral("removeItemsFromLibrary:"),
        [this](QObject* item) { removeItemsFromLibrary(menuItemTag(item)); });
    setActionHandler(QStringLiteral("removeStyleSheetsFromLibrary:"),
        [this](QObject* item) { removeStyleSheetsFromLibrary(menuItemTag(item)); });
    setActionHandler(QStringLiteral("openLibraryFolder:"), [this](QObject* item) { openLibraryFolder(menuItemTag(item)); });
}

// An entry is enabled only while its tag still points into the current list, so an item left from
// a longer list is disabled rather than acting on a missing entry.
std::optional<bool> ApplicationDelegate::validateLibraryMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    const int tag = menuItemTag(item);
    LibraryManager& library = LibraryManager::sharedInstance();
    // With three entries in the list, tags 0 to 2 pass; 3, a negative tag or a null list do not.
    auto inside = [tag](const Ref<Array>& list) { return tag >= 0 && list && tag < list->count(); };
    if (action == QLatin1String("newDocumentFromLibrary:") || action == QLatin1String("removeDocumentFromLibrary:"))
        return inside(library.documentLibraryList());
    if (action == QLatin1String("removeItemsFromLibrary:"))
        return inside(library.outlineLibraryList());
    if (action == QLatin1String("removeStyleSheetsFromLibrary:"))
        return inside(library.styleSheetLibraryList());
    if (action == QLatin1String("openLibraryFolder:"))
        return true;
    // No value means that the action is none of the library's, which differs from false, a library
    // item that must be disabled.
    return std::nullopt;
}

// Pairs each folder with the update of its own list only. The four names must match those in
// libraryFolderForTag, or files put into a folder opened from the menu would go unnoticed.
void ApplicationDelegate::pollLibraryFolders(PeriodicTaskManager& tasks)
{
    // A file dropped into a library folder by hand reaches the menus through the polling.
    LibraryManager& library = LibraryManager::sharedInstance();
    tasks.setPolledPath(LibraryManager::libraryFolder(QStringLiteral("Documents")), &library,
        [&library] { library.updateDocumentLibraryList(); });
    tasks.setPolledPath(LibraryManager::libraryFolder(QStringLiteral("Outlines")), &library,
        [&library] { library.updateOutlineLibraryList(); });
    tasks.setPolledPath(LibraryManager::libraryFolder(QStringLiteral("Style Sheets")), &library,
        [&library] { library.updateStyleSheetLibraryList(); });
    tasks.setPolledPath(LibraryManager::libraryFolder(QStringLiteral("Named Styles")), &library,
        [&library] { library.updateNamedStyleLibraryList(); });
}

// Adds the library submenus to one window, remembers them in _libraryMenus and fills them. Later
// changes of a library reach them through the observers, which rebuild the menus of all remembered
// windows.
void ApplicationDelegate::installLibraryMenus(DocumentWindow* window)
{
    // The observers serve the delegate, not a window. Without this flag every further window would
    // add another set, and one change would rebuild all menus several times over.
    if (!_observesLibrary) {
        _observesLibrary = true;
        safelyAddObserverToNotificationCenter(
            this, [this](const Notification&) { constructMenuForDocumentLibrary(); },
            ZiVDocumentLibraryListChangeNotification, Value());
        safelyAddObserverToNotificationCenter(
            this, [this](const Notification&) { constructMenuForOutlineLibrary(); },
            ZiVOutlineLibraryListChangeNotification, Value());
        safelyAddObserverToNotificationCenter(
            this, [this](const Notification&) { constructMenuForStyleSheetLibrary(); },
            ZiVStyleSheetListChangeNotification, Value());
    }
    LibraryMenus menus;
    if (QMenu* file = window->menuNamed(QStringLiteral("File"))) {
        QAction* before = nullptr;
        for (QAction* item : file->actions())
            if (menuItemAction(item) == QLatin1String("openDocument:"))
                before = item;
        // The submenus go right after the "openDocument:" item, or to the top when there is none.
        // If that item is at index 1, the action now at 2 becomes the insertion point. If it is
        // the last one, value() returns null and the submenus are appended. Both use the same
        // point, so "New from Library" stays above "Library".
        const int at = before ? int(file->actions().indexOf(before)) + 1 : 0;
        before = file->actions().value(at);
        menus.documents = addSubmenu(file, before, tr("New from Library"), QStringLiteral("MENU_collection_document"));
        QMenu* libraryMenu = addSubmenu(file, before, tr("Library"), QStringLiteral("MENU_library"));
        QMenu* remove = addSubmenu(libraryMenu, nullptr, tr("Remove from Library"), QStringLiteral("MENU_library_delete"));
        menus.documentRemoval = addSubmenu(remove, nullptr, tr("Documents"), QStringLiteral("MENU_library_document_delete"));
        menus.outlineRemoval = addSubmenu(remove, nullptr, tr("Outlines"), QStringLiteral("MENU_library_outline_delete"));
        menus.styleSheetRemoval
            = addSubmenu(remove, nullptr, tr("Stylesheets"), QStringLiteral("MENU_stylesheet_library_delete"));
        libraryMenu->addSeparator();
        // The numbers are the tags that libraryFolderForTag turns back into folders; change both
        // together.
        const std::pair<const char*, int> folders[] = {{"Open Documents Folder", 0}, {"Open Outlines Folder", 1},
            {"Open Style Sheets Folder", 2}, {"Open Named Styles Folder", 3}};
        for (const auto& [title, tag] : folders)
            addItemToMenuInPlain(libraryMenu, tr(title), this, QStringLiteral("openLibraryFolder:"), tag, QImage());
    }
    if (QMenu* format = window->menuNamed(QStringLiteral("Format"))) {
        // Stays null when the menu has no "copyStylesheet:" item, and the submenu then goes to the
        // end.
        QAction* before = nullptr;
        for (QAction* item : format->actions())
            if (menuItemAction(item) == QLatin1String("copyStylesheet:"))
                before = item;
        menus.styleSheets = addSubmenu(format, before, tr("Stylesheet Library"), QStringLiteral("MENU_stylesheet"));
    }
    _libraryMenus.push_back(menus);
    // Runs after the push so that it also drops the entry just added when the window has neither
    // menu.
    std::erase_if(_libraryMenus, [](const LibraryMenus& m) { return !m.documents && !m.styleSheets; });
    constructMenuForDocumentLibrary();
    constructMenuForOutlineLibrary();
    constructMenuForStyleSheetLibrary();
    // The guarded pointer keeps the extension from calling into a delegate that has been
    // destroyed.
    window->addContextMenuExtension(
        [delegate = QPointer<ApplicationDelegate>(this), styleSheets = menus.styleSheets](QMenu* menu, const QString& name) {
            if (delegate)
                delegate->addContextualLibraryMenus(menu, name, styleSheets);
        });
}

// Extends only the context menus named "window", "item" and "tab"; others are left as they are.
// Outlines are listed afresh from the library each time, while stylesheets are copied from the
// window's Format submenu.
void ApplicationDelegate::addContextualLibraryMenus(QMenu* menu, const QString& name, QMenu* styleSheets)
{
    const bool window = name == QLatin1String("window");
    if (!menu || (!window && name != QLatin1String("item") && name != QLatin1String("tab")))
        return;
    menu->addSeparator();
    // The outline snippets paste where the document's paste would; the list is the library's own,
    // so that a tag and the pasted entry agree.
    QMenu* outlines = addSubmenu(menu, nullptr, tr("Paste Outline from Library"), QStringLiteral("CMENU_library_outline"));
    const QStringList titles = LibraryManager::menuTitlesForRecords(LibraryManager::sharedInstance().outlineLibraryList());
    // With a null target the command goes up the responder chain instead of to the delegate, which
    // registers no handler for it here.
    for (qsizetype i = 0; i < titles.size(); ++i)
        addItemToMenuInPlain(outlines, titles[i], nullptr, QStringLiteral("pasteItemsFromLibrary:"), int(i), QImage());
    // A disabled line tells the user that the library is empty, where the submenu would otherwise
    // show nothing.
    if (titles.isEmpty())
        outlines->addAction(tr("No Outlines"))->setEnabled(false);
    // A stylesheet goes to the item at the cursor, which the window's own menu has none of.
    if (window || !styleSheets)
        return;
    QMenu* copy = copyOfMenu(styleSheets, menu);
    copy->setObjectName(QStringLiteral("CMENU_stylesheet"));
    // The placeholder goes into the copy only, so the Format submenu keeps nothing but real
    // entries.
    if (copy->actions().isEmpty())
        copy->addAction(tr("No Stylesheets"))->setEnabled(false);
    menu->addMenu(copy);
}

// The titles are worked out once and used for every window. An item's tag is its position in the
// list, which is how newDocumentFromLibrary and removeDocumentFromLibrary find the path again, so
// titles and list must keep the same order.
void ApplicationDelegate::constructMenuForDocumentLibrary()
{
    const Ref<Array>& list = LibraryManager::sharedInstance().documentLibraryList();
    const QStringList titles = LibraryManager::menuTitlesForDocuments(list);
    for (const LibraryMenus& menus : _libraryMenus) {
        emptyMenu(menus.documents);
        emptyMenu(menus.documentRemoval);
        for (qsizetype i = 0; i < titles.size(); ++i) {
            if (menus.documents)
                addItemToMenuInPlain(menus.documents, titles[i], this, QStringLiteral("newDocumentFromLibrary:"), int(i), QImage());
            if (menus.documentRemoval)
                addItemToMenuInPlain(
                    menus.documentRemoval, titles[i], this, QStringLiteral("removeDocumentFromLibrary:"), int(i), QImage());
        }
    }
}

// Only the removal menus are kept filled; the items for pasting outlines are made when a context
// menu is extended.
void ApplicationDelegate::constructMenuForOutlineLibrary()
{
    const QStringList titles = LibraryManager::menuTitlesForRecords(LibraryManager::sharedInstance().outlineLibraryList());
    for (const LibraryMenus& menus : _libraryMenus) {
        emptyMenu(menus.outlineRemoval);
        // The menu is tested in the loop condition, so a window without one adds nothing.
        for (qsizetype i = 0; menus.outlineRemoval && i < titles.size(); ++i)
            addItemToMenuInPlain(menus.outlineRemoval, titles[i], this, QStringLiteral("removeItemsFromLibrary:"), int(i), QImage());
    }
}

void ApplicationDelegate::constructMenuForStyleSheetLibrary()
{
    const QStringList titles
        = LibraryManager::menuTitlesForRecords(LibraryManager::sharedInstance().styleSheetLibraryList());
    for (const LibraryMenus& menus : _libraryMenus) {
        emptyMenu(menus.styleSheets);
        emptyMenu(menus.styleSheetRemoval);
        for (qsizetype i = 0; i < titles.size(); ++i) {
            // The front document pastes the stylesheet: the item goes up the responder chain.
            if (menus.styleSheets)
                addItemToMenuInPlain(menus.styleSheets, titles[i], nullptr, QStringLiteral("pasteStyleSheetsFromLibrary:"), int(i), QImage());
            if (menus.styleSheetRemoval)
                addItemToMenuInPlain(menus.styleSheetRemoval, titles[i], this,
                    QStringLiteral("removeStyleSheetsFromLibrary:"), int(i), QImage());
        }
    }
}

// Returns true only on consent. When _libraryRemovalQuestion is set it answers in place of the
// message box, and no dialog appears.
bool ApplicationDelegate::askToRemoveFromLibrary(const QString& title)
{
    const QString question = guiString("Do you want to remove the selected item?");
    if (_libraryRemovalQuestion)
        return _libraryRemovalQuestion(question, title);
    QMessageBox box(QMessageBox::Warning, question, question, QMessageBox::NoButton, QApplication::activeWindow());
    // The entry's name is shown as it is, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(title);
    QPushButton* ok = box.addButton(guiString("OK"), QMessageBox::AcceptRole);
    box.addButton(guiString("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.exec();
    // Cancel, or closing the box with Escape, gives another button than OK and so counts as a
    // refusal.
    return box.clickedButton() == ok;
}

// Opens a copy of the library document at the given position. An index outside the list is ignored
// silently, while a document that fails to open is logged and answered with a beep.
void ApplicationDelegate::newDocumentFromLibrary(int index)
{
    const Ref<Array>& list = LibraryManager::sharedInstance().documentLibraryList();
    if (index < 0 || index >= list->count())
        return;
    const QString path = list->objectAtIndex(index).toString();
    // Recording is held back just for this call, so that opening from the library leaves the
    // recent documents alone. It must be switched on again before the failure check, or later
    // documents would not be recorded either.
    _controller.setInhibitRecordingDocumentToRecents(true);
    DocumentWindow* window = _controller.openCopyOfDocument(path, true);
    _controller.setInhibitRecordingDocumentToRecents(false);
    if (!window) {
        ADVANCED_LOG("*** %@", QStringLiteral("The document \"%1\" could not be opened.").arg(path));
        model_services::beep();
    }
}

namespace {

// Index, list and title: the entry a removal command names, when it still exists.
bool libraryEntry(const Ref<Array>& list, int index, QString* path, QString* title, bool documents)
{
    if (index < 0 || !list || index >= list->count())
        return false;
    // The document library lists plain paths, whose file name without the last suffix becomes the
    // title. The other libraries list dictionaries that carry the path under "path".
    if (documents) {
        *path = list->objectAtIndex(index).toString();
        *title = QFileInfo(*path).completeBaseName();
        return true;
    }
    // An entry that is not a dictionary ends the removal before any question is asked.
    const Ref<Dictionary> record = list->objectAtIndex(index).toDictionary();
    if (!record)
        return false;
    *path = record->stringForKey(QStringLiteral("path"));
    *title = LibraryManager::menuTitlesForRecords(list).value(index);
    return true;
}

} // namespace

// The common course of the three removal commands: find the entry, ask, move the file to the
// Trash, then have the library refresh the list given by update. Path and title are copied before
// the question, so the index is not needed again even if the list changes while the dialog is
// open.
void ApplicationDelegate::removeLibraryEntry(const Ref<Array>& list, int index, bool documents, void (LibraryManager::*update)())
{
    QString path, title;
    if (!libraryEntry(list, index, &path, &title, documents) || !askToRemoveFromLibrary(title))
        return;
    // A failed move is only logged. The list is refreshed in either case.
    if (!moveFileToTrash(path))
        ADVANCED_LOG("*** can't move %@ to the Trash.", path);
    (LibraryManager::sharedInstance().*update)();
}

void ApplicationDelegate::removeDocumentFromLibrary(int index)
{
    removeLibraryEntry(LibraryManager::sharedInstance().documentLibraryList(), index, true,
        &LibraryManager::updateDocumentLibraryList);
}

void ApplicationDelegate::removeItemsFromLibrary(int index)
{
    removeLibraryEntry(LibraryManager::sharedInstance().outlineLibraryList(), index, false,
        &LibraryManager::updateOutlineLibraryList);
}

void ApplicationDelegate::removeStyleSheetsFromLibrary(int index)
{
    removeLibraryEntry(LibraryManager::sharedInstance().styleSheetLibraryList(), index, false,
        &LibraryManager::updateStyleSheetLibraryList);
}

// Tag 0 and any unknown tag lead to the Documents folder.
QString ApplicationDelegate::libraryFolderForTag(int tag)
{
    switch (tag) {
    case 1:
        return LibraryManager::libraryFolder(QStringLiteral("Outlines"));
    case 2:
        return LibraryManager::libraryFolder(QStringLiteral("Style Sheets"));
    case 3:
        return LibraryManager::libraryFolder(QStringLiteral("Named Styles"));
    default:
        return LibraryManager::libraryFolder(QStringLiteral("Documents"));
    }
}

void ApplicationDelegate::openLibraryFolder(int tag)
{
    const QString folder = libraryFolderForTag(tag);
    // Creates the folder and its missing parents first, since it may not exist yet; an existing
    // one is left as it is.
    QDir().mkpath(folder);
    // A revealer, when set, takes the place of the desktop's file manager.
    if (_folderRevealer)
        _folderRevealer(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace ziv
