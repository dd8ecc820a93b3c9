/*
 * Creates a ColorMenuButton under the given parent and makes the colour well its client before
 * returning it.
 */
#include "panes/PaletteColorMenu.h"

#include "palettes/ColorMenuButton.h"
#include "toolbox_widgets/ColorWell.h"

namespace ziv {

QToolButton* makeColorMenuButton(QWidget* parent, const QString& name, ColorWell* client)
{
    auto* button = new ColorMenuButton(name, parent);
    button->setClient(client);
    return button;
}

} // namespace ziv
