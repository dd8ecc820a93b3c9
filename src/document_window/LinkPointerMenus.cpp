/*
 * Builds menu entries from link pointers or items and pops the finished menu up. The two fill
 * functions get a title and image from menuTitleWithPointer, or straight from the item, and give
 * the entry its list index as tag, so the receiver of the action can find the element again.
 * Elements that yield no entry are skipped but still use up their index.
 */
#include "document_window/LinkPointerMenus.h"

#include "controller/ControllerDocument.h"
#include "model/ModelKeys.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/ToolbarImages.h"
#include "model/ControllerItem.h"
#include "platform/services/StringTables.h"
#include "toolbox/Files.h"
#include "toolbox_widgets/MenuBuilding.h"
#include "document_window/WindowStrings.h"

#include <QMenu>
#include <QWidget>

namespace ziv {

namespace {

MenuPopUpHook& popUpHook()
{
    static MenuPopUpHook hook;
    return hook;
}

} // namespace

std::optional<LinkMenuEntry> menuTitleWithPointer(
    const Ref<Dictionary>& pointer, DocumentWindow& document, float size, bool withSerialNumber)
{
    if (!pointer)
        return std::nullopt;
    // This changes the caller's dictionary, and it happens before the lookup, so even a pointer
    // that yields no entry loses the key.
    pointer->removeObjectForKey(QStringLiteral("content"));
    if (ControllerItem* item = document.documentController().itemWithPointer(pointer))
        return LinkMenuEntry {item->listTitleOfSize(size, pointer), item->listImageOfSize(size, withSerialNumber, pointer)};
    // No item was found. Only a pointer with file information can still get a note, so one without
    // it yields no entry.
    const Ref<Dictionary> fileInfo = pointer->dictionaryForKey(PointerFileInfo);
    if (!fileInfo)
        return std::nullopt;
    const QString path
        = pathFromResourceLocationDictionaryWithBasePath(fileInfo, document.outlinerDocument().fileName());
    LinkMenuEntry entry;
    if (!path.isEmpty()) {
        // The path goes in after the table lookup, since the looked-up text carries the %@ marker.
        entry.title = AttributedString::create(
            QStringLiteral("(%1)").arg(guiText("Linked document %@ not opened").replace(QStringLiteral("%@"), path)));
        entry.image = toolbarImageNamed(QStringLiteral("linkFromOther"), int(size));
    } else {
        entry.title = AttributedString::create(QStringLiteral("(%1)").arg(guiText("File not found")));
        entry.image = toolbarImageNamed(QStringLiteral("linkFileNotFound"), int(size));
    }
    return entry;
}

void addLinksToMenu(
    const Ref<Array>& pointers, QMenu* menu, Responder* target, const QString& action, DocumentWindow& document)
{
    if (!pointers || !menu)
        return;
    // With three pointers of which the second yields nothing, the menu gets the tags 0 and 2.
    for (qsizetype i = 0; i < pointers->count(); ++i)
        if (const auto entry = menuTitleWithPointer(pointers->objectAtIndex(i).toDictionary(), document, 12.0f, true))
            addItemToMenu(menu, MenuTitle(entry->title), target, action, int(i), entry->image);
}

void fillLinkItemsMenu(QMenu* menu, const std::vector<LinkListElement>& elements, const QString& title,
    Responder* target, const QString& action, DocumentWindow& document, bool separatorAfterTitle, int checkedTag)
{
    menu->setTitle(title);
    addItemToMenu(menu, MenuTitle(title))->setEnabled(false);
    if (separatorAfterTitle)
        menu->addSeparator();
    for (size_t i = 0; i < elements.size(); ++i) {
        std::optional<LinkMenuEntry> entry;
        if (elements[i].pointer)
            entry = menuTitleWithPointer(elements[i].pointer, document, 12.0f, true);
        else if (ControllerItem* item = elements[i].item)
            entry = LinkMenuEntry {item->listTitleOfSize(12.0f, nullptr), item->listImageOfSize(12.0f, true, nullptr)};
        if (!entry)
            continue;
        QAction* added = addItemToMenu(menu, MenuTitle(entry->title), target, action, int(i), entry->image);
        // The default checkedTag of -1 matches no index, so nothing is checked.
        if (int(i) == checkedTag) {
            added->setCheckable(true);
            added->setChecked(true);
        }
    }
}

QAction* popUpMenuAtView(QMenu* menu, QWidget* view)
{
    if (!menu)
        return nullptr;
    // An empty hook leaves the choice to the user.
    if (popUpHook())
        return popUpHook()(menu, view);
    // The menu opens at the view's lower left corner, or at the mouse pointer when there is no
    // view. exec blocks until the menu closes and returns null when nothing was chosen.
    const QPoint at = view ? view->mapToGlobal(QPoint(0, view->height())) : QCursor::pos();
    return menu->exec(at);
}

void setMenuPopUpHookForTesting(MenuPopUpHook hook)
{
    popUpHook() = std::move(hook);
}

} // namespace ziv
