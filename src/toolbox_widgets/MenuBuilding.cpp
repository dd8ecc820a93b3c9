/*
 * Builds menu items from a title, a target, an action name and a tag, and copies whole menus. The
 * button overloads find or make the button's menu and pass on to the QMenu overloads, which make
 * the title unique and leave the creation to addItem. The sized variant also sets a font and
 * disables an item with an empty title; the plain one does neither. Validation is separate: a menu
 * gets it once validateMenuBeforeShowing has been called on it, which copyOfMenu does for its
 * copies.
 */
#include "toolbox_widgets/MenuBuilding.h"

#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "toolbox/Strings.h"

#include <QAction>
#include <QGridLayout>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>
#include <QWidgetAction>

namespace ziv {

namespace {

// Blank at the end of a title, so that repeated titles look alike and still differ as strings.
const QString ideographicSpace = QStringLiteral("\u3000");

// A template because QPushButton and QToolButton have their own menu functions with no common base
// for them. A menu made here is the button's child and is deleted with it; a null button gives
// null, which the QMenu overloads answer with null.
template<class Button> QMenu* menuOfButton(Button* button)
{
    if (!button)
        return nullptr;
    if (!button->menu())
        button->setMenu(new QMenu(button));
    return button->menu();
}

bool menuHasTitle(const QMenu* menu, const QString& title)
{
    for (const QAction* item : menu->actions())
        if (!item->isSeparator() && menuItemTitle(item) == title)
            return true;
    return false;
}

QAction* addSeparator(QMenu* menu)
{
    QAction* separator = menu->addSeparator();
    separator->setEnabled(false);
    return separator;
}

// The item is made as the menu's child because QMenu::addAction does not take ownership. With an
// empty action name it is passed over by validateMenuBeforeShowing and keeps the enabled state it
// was given.
QAction* addItem(
    QMenu* menu, const QString& title, Responder* target, const QString& action, int tag, const QImage& image)
{
    auto* item = new QAction(menu);
    setMenuItemTitle(item, title);
    if (!action.isEmpty())
        setMenuItemAction(item, action);
    setMenuItemTag(item, tag);
    setMenuItemTarget(item, target);
    if (!image.isNull())
        item->setIcon(QIcon(QPixmap::fromImage(image)));
    item->setEnabled(true);
    menu->addAction(item);
    return item;
}

} // namespace

QAction* addItemToMenuWithSize(QMenu* menu, const MenuTitle& title, Responder* target, const QString& action,
    int tag, const QImage& image, double fontSize)
{
    if (!menu)
        return nullptr;
    if (title.isNil())
        return addSeparator(menu);

    QString plain = title.plain();
    // The spaces below are appended to a copy, so the caller's attributed title stays as it was.
    Ref<AttributedString> attributed
        = title.attributed() ? title.attributed()->mutableCopy() : AttributedString::create(plain);
    const Ref<Font> systemFont = Font::systemFontOfSize(fontSize);
    if (!title.attributed() && systemFont)
        attributed->addAttribute(FontAttributeName, Value(systemFont), {0, attributed->length()});
    // Both forms of the title grow together. Adding "Red" to a menu that holds "Red" and "Red"
    // with one space takes two rounds and ends with two spaces.
    while (menuHasTitle(menu, plain)) {
        plain += ideographicSpace;
        attributed->appendAttributedString(*AttributedString::create(ideographicSpace));
    }

    QAction* item = addItem(menu, plain, target, action, tag, image);
    attributed = attributedStringRemovingAttachments(attributed);
    if (attributed) {
        // A menu shows one font per item: that of the title's first character.
        const Ref<Font> font = attributed->length() > 0
            ? attributed->attributeAtIndex(FontAttributeName, 0).as<Font>()
            : systemFont;
        if (font)
            item->setFont(font->toQFont());
    }
    // Tests the title as it was passed: a second empty title has become a space in the local
    // string by now and would no longer count as empty.
    if (title.plain().isEmpty())
        item->setEnabled(false);
    return item;
}

QAction* addItemToMenuWithSize(QPushButton* popUpButton, const MenuTitle& title, Responder* target,
    const QString& action, int tag, const QImage& image, double fontSize)
{
    return addItemToMenuWithSize(menuOfButton(popUpButton), title, target, action, tag, image, fontSize);
}

QAction* addItemToMenuWithSize(QToolButton* popUpButton, const MenuTitle& title, Responder* target,
    const QString& action, int tag, const QImage& image, double fontSize)
{
    return addItemToMenuWithSize(menuOfButton(popUpButton), title, target, action, tag, image, fontSize);
}

QAction* addItemToMenuInPlain(QMenu* menu, const std::optional<QString>& title, Responder* target,
    const QString& action, int tag, const QImage& image)
{
    if (!menu)
        return nullptr;
    if (!title)
        return addSeparator(menu);
    QString plain = *title;
    while (menuHasTitle(menu, plain))
        plain += ideographicSpace;
    return addItem(menu, plain, target, action, tag, image);
}

QAction* addItemToMenuInPlain(QPushButton* popUpButton, const std::optional<QString>& title,
    Responder* target, const QString& action, int tag, const QImage& image)
{
    return addItemToMenuInPlain(menuOfButton(popUpButton), title, target, action, tag, image);
}

QAction* addItemToMenuInPlain(QToolButton* popUpButton, const std::optional<QString>& title,
    Responder* target, const QString& action, int tag, const QImage& image)
{
    return addItemToMenuInPlain(menuOfButton(popUpButton), title, target, action, tag, image);
}

void validateMenuBeforeShowing(QMenu* menu)
{
    if (!menu)
        return;
    // The items are read when the menu opens, so those added after this call are validated too.
    // Calling this twice on one menu would connect twice and validate twice.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && !menuItemAction(item).isEmpty())
                ActionDispatcher::sharedDispatcher().validateItem(item);
    });
}

// Works depth first: a submenu is copied by the same function with the new menu as parent, so
// deleting the outermost copy deletes the whole tree.
QMenu* copyOfMenu(const QMenu* source, QWidget* parent)
{
    if (!source)
        return nullptr;
    auto* copy = new QMenu(source->title(), parent);
    copy->setObjectName(source->objectName());
    copy->setIcon(source->icon());
    for (QAction* item : source->actions()) {
        if (item->isSeparator()) {
            copy->addSeparator();
        } else if (const QMenu* submenu = item->menu()) {
            QMenu* inner = copyOfMenu(submenu, copy);
            // The copy shows the inner menu's own action, so the icon of the source item that
            // carried the submenu is moved onto it.
            inner->menuAction()->setIcon(item->icon());
            copy->addMenu(inner);
        } else {
            auto* twin = new QAction(item->icon(), item->text(), copy);
            twin->setFont(item->font());
            twin->setToolTip(item->toolTip());
            twin->setEnabled(item->isEnabled());
            if (!menuItemAction(item).isEmpty()) {
                setMenuItemAction(twin, menuItemAction(item));
                setMenuItemTarget(twin, menuItemTarget(item));
                setMenuItemTag(twin, menuItemTag(item));
            }
            if (item->isCheckable())
                setMenuItemState(twin, menuItemState(item));
            copy->addAction(twin);
        }
    }
    validateMenuBeforeShowing(copy);
    return copy;
}

} // namespace ziv
