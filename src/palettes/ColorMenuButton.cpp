/*
 * Opens the shared colour menu and passes its pick on to the well. The button is both the menu's
 * client and its view, so the callbacks ignore calls for another view. It stays checked until the
 * menu ends its turn.
 */
#include "palettes/ColorMenuButton.h"

#include "toolbox_widgets/ColorWell.h"

namespace ziv {

ColorMenuButton::ColorMenuButton(const QString& objectName, QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(objectName);
    setCheckable(true);
    setArrowType(Qt::DownArrow);
    connect(this, &QToolButton::clicked, this, [this] { changeColorFromMenu(); });
}

void ColorMenuButton::changeColorFromMenu()
{
    if (_client)
        _client->setTag(0);
    if (!isChecked())
        return;
    ColorMenuPalette* menu = ColorMenuPalette::sharedInstance();
    if (menu->isVisible()) {
        setDown(false);
        setChecked(false);
        return;
    }
    menu->showPanelWithClient(this, this, false);
}

void ColorMenuButton::changeColorWithMenu(const Ref<Color>& color, QWidget* view)
{
    if (view != this || !_client)
        return;
    if (color) {
        _client->setColor(color);
        _client->setTag(0);
    } else {
        _client->setColor(Color::whiteColor());
        _client->setTag(1);
    }
    // Colour and tag must be in place before the action is sent, because endChangeColorWithView
    // sets the tag back to 0.
    _client->sendAction();
}

void ColorMenuButton::endChangeColorWithView(QWidget* view)
{
    if (view != this)
        return;
    setDown(false);
    setChecked(false);
    if (_client)
        _client->setTag(0);
}

} // namespace ziv
