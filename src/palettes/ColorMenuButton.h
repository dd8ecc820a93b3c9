// A push-on button that opens the pop-up colour menu below itself for a colour well (its client)
// and forwards the picked colour to that well, which then tells its owner. "No color" leaves the
// well white with tag 1, which tells whoever reads the well that no colour was picked.
#pragma once

#include "palettes/ColorMenuPalette.h"

#include <QPointer>
#include <QToolButton>

namespace ziv {

class ColorWell;

class ColorMenuButton : public QToolButton, public ColorMenuClient {
public:
    explicit ColorMenuButton(const QString& objectName, QWidget* parent = nullptr);

    void setClient(ColorWell* client) { _client = client; }
    ColorWell* client() const { return _client; }

    // The button's own action (pressing it).
    void changeColorFromMenu();
    void changeColorWithMenu(const Ref<Color>& color, QWidget* view) override;
    void endChangeColorWithView(QWidget* view) override;

private:
    QPointer<ColorWell> _client;
};

} // namespace ziv
