// Menus of link pointers (bookmarks, clones, connections, the access history) and of items, as
// the window's list pop-ups and the link and connection bars show them.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace ziv {

class ControllerItem;
class DocumentWindow;
class Responder;

struct LinkMenuEntry {
    Ref<AttributedString> title;
    QImage image;
};

// The title and image of a pointer read from the document: the item's list title and image when
// it resolves; a pointer into another document that is not open, or whose file is gone, a
// parenthesized note; nothing for a dangling pointer into this document. The "content" key is
// removed from the pointer.
std::optional<LinkMenuEntry> menuTitleWithPointer(
    const Ref<Dictionary>& pointer, DocumentWindow& document, float size, bool withSerialNumber);

// One entry per pointer that yields one, tag = the pointer's index in the array.
void addLinksToMenu(
    const Ref<Array>& pointers, QMenu* menu, Responder* target, const QString& action, DocumentWindow& document);

// An entry of a link menu: a pointer dictionary or an item.
struct LinkListElement {
    Ref<Dictionary> pointer;
    ControllerItem* item = nullptr;
};

// A menu whose first entry is its title (no action), optionally a separator, then one entry per
// element that yields one with tag = its index; the entry whose tag is `checkedTag` is checked.
void fillLinkItemsMenu(QMenu* menu, const std::vector<LinkListElement>& elements, const QString& title,
    Responder* target, const QString& action, DocumentWindow& document, bool separatorAfterTitle,
    int checkedTag = -1);

// Pops the menu up at the view's origin and answers the chosen entry (whose action has been
// sent). Tests answer in place of the user through the hook.
QAction* popUpMenuAtView(QMenu* menu, QWidget* view);
using MenuPopUpHook = std::function<QAction*(QMenu* menu, QWidget* view)>;
void setMenuPopUpHookForTesting(MenuPopUpHook hook);

} // namespace ziv
