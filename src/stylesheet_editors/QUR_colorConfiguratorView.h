// The colour panel of the rule editor: one colour shown at once in a colour well, a colour menu,
// decimal and hexadecimal component fields and component sliders, all kept in step.
#pragma once

#include "palettes/ColorMenuPalette.h"
#include "platform/text/Color.h"

#include <QWidget>

class QLineEdit;
class QMenu;
class QSlider;
class QToolButton;

namespace ziv {

class ColorWell;

class QUR_colorConfiguratorView : public QWidget, public ColorMenuClient {
public:
    explicit QUR_colorConfiguratorView(QWidget* parent = nullptr);

    // Shows the colour in every control (white for null); tells nobody.
    void setColor(const Ref<Color>& color);
    // The well's colour in calibrated RGB.
    Ref<Color> color() const;

    // The action of the well, the fields and the sliders: the sender's group gives the
    // components, the other groups follow, then the rule editor is told.
    void changeColorWithPanel(QObject* sender);
    // The colour menu button's action.
    void changeColorWithPalette(QObject* sender);
    // Called by the shared colour menu with the colour picked next to the view it was opened at,
    // and when it closes.
    void changeColorWithMenu(const Ref<Color>& color, QWidget* view) override;
    void endChangeColorWithView(QWidget* view) override;

    QToolButton* colorMenuButton() const { return BTN_color_menu; }
    ColorWell* colorWell() const { return CW_color_well; }
    QLineEdit* decimalField(int component) const { return _decimal[component]; }
    QLineEdit* hexadecimalField(int component) const { return _hexadecimal[component]; }
    QSlider* slider(int component) const { return _sliders[component]; }

    // The slider scale: a slider at this value holds the component 1.0.
    static constexpr int SliderScale = 1000;

private:
    void showComponents(const double components[4], bool decimal, bool hexadecimal, bool well, bool sliders);

    QToolButton* BTN_color_menu = nullptr;
    ColorWell* CW_color_well = nullptr;
    QLineEdit* TEXT_color_r = nullptr;
    QLineEdit* TEXT_color_g = nullptr;
    QLineEdit* TEXT_color_b = nullptr;
    QLineEdit* TEXT_color_a = nullptr;
    QLineEdit* TEXT_color_hex_r = nullptr;
    QLineEdit* TEXT_color_hex_g = nullptr;
    QLineEdit* TEXT_color_hex_b = nullptr;
    QLineEdit* TEXT_color_hex_a = nullptr;
    QSlider* SLDR_color_r = nullptr;
    QSlider* SLDR_color_g = nullptr;
    QSlider* SLDR_color_b = nullptr;
    QSlider* SLDR_color_a = nullptr;
    QLineEdit* _decimal[4] = {};
    QLineEdit* _hexadecimal[4] = {};
    QSlider* _sliders[4] = {};
    bool _updating = false;
};

} // namespace ziv
