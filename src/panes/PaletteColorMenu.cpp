#include "panes/PaletteColorMenu.h"

#include "toolbox_widgets/ColorWell.h"
#include "toolbox_widgets/MenuBuilding.h"

#include <QMenu>
#include <QToolButton>

namespace ziv {

QToolButton* makeColorMenuButton(QWidget* parent, const QString& name, ColorWell* client)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setArrowType(Qt::DownArrow);
    auto* menu = new QMenu(button);
    fillColorMenu(menu, [client](const Ref<Color>& color) {
        if (!client || !client->isEnabled())
            return;
        client->setTag(color ? 0 : 1);
        client->takeColor(color ? color : Color::whiteColor());
    });
    button->setMenu(menu);
    return button;
}

} // namespace ziv
