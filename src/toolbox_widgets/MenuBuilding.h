// Menus built from data: items with a target, an action and a tag, titles kept unique within
// their menu, and validation of a menu's items by the responder chain before it shows.
#pragma once

#include "platform/text/AttributedString.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;

namespace ziv {

class Color;
class Responder;

// A menu item's title: none (the item is a separator), plain text or attributed text.
class MenuTitle {
public:
    MenuTitle() = default;
    MenuTitle(const QString& plain)
        : _plain(plain)
    {
    }
    MenuTitle(const char* plain)
        : _plain(QString::fromUtf8(plain))
    {
    }
    MenuTitle(const Ref<AttributedString>& attributed)
        : _plain(attributed ? std::optional<QString>(attributed->string()) : std::nullopt)
        , _attributed(attributed)
    {
    }

    bool isNil() const { return !_plain.has_value(); }
    QString plain() const { return _plain.value_or(QString()); }
    const Ref<AttributedString>& attributed() const { return _attributed; }

private:
    std::optional<QString> _plain;
    Ref<AttributedString> _attributed;
};

// Adds one item at the end of the menu and answers it: a nil title adds a separator; a title
// already in the menu gets ideographic spaces (U+3000) appended until it is unique. The title
// is shown in the system font of the given size, or in the attributed title's font; an empty
// title gives a disabled item.
QAction* addItemToMenuWithSize(QMenu* menu, const MenuTitle& title, Responder* target, const QString& action,
    int tag, const QImage& image, double fontSize);
// Pop-up buttons: the same on the button's menu (made when it has none).
QAction* addItemToMenuWithSize(QPushButton* popUpButton, const MenuTitle& title, Responder* target,
    const QString& action, int tag, const QImage& image, double fontSize);
QAction* addItemToMenuWithSize(QToolButton* popUpButton, const MenuTitle& title, Responder* target,
    const QString& action, int tag, const QImage& image, double fontSize);

// At 12 points.
template<class MenuOrButton>
QAction* addItemToMenu(MenuOrButton* menu, const MenuTitle& title, Responder* target = nullptr,
    const QString& action = QString(), int tag = 0, const QImage& image = QImage())
{
    return addItemToMenuWithSize(menu, title, target, action, tag, image, 12.0);
}

// A plain title in the menu's own font; only a nil title (a separator) is disabled.
QAction* addItemToMenuInPlain(QMenu* menu, const std::optional<QString>& title, Responder* target,
    const QString& action, int tag, const QImage& image);
QAction* addItemToMenuInPlain(QPushButton* popUpButton, const std::optional<QString>& title,
    Responder* target, const QString& action, int tag, const QImage& image);
QAction* addItemToMenuInPlain(QToolButton* popUpButton, const std::optional<QString>& title,
    Responder* target, const QString& action, int tag, const QImage& image);

// Enables and disables the menu's items through the responder chain each time it is about to
// show, as the platform's menus did.
void validateMenuBeforeShowing(QMenu* menu);

// A copy of the menu under `parent`: every item's title, image, action, target and tag, and each
// submenu copied in turn; the copies validate their items before they show. The source's items
// are rebuilt in place later, so a context menu takes a fresh copy each time it is made.
QMenu* copyOfMenu(const QMenu* source, QWidget* parent);


} // namespace ziv
