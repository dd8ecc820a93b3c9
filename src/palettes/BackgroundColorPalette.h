// The floating "Background Colors" palette: sets the background colour of the selection in the
// front outline document from a grid of the user's background colours, a grid of web-safe
// colours, a colour well with the colour chooser, and buttons for no colour, the transparent
// colour and the last colour used. A picture shows which part of the outline the modifier keys
// held make the colour apply to.
#pragma once

#include "palettes/QUR_view_color_matrix.h"
#include "platform/text/Color.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace ziv {

class ColorWell;

inline const QString IsBGColorsPanelShownKey = QStringLiteral("global.isBGColorsPanelShown");

class BackgroundColorPalette : public QWidget, public ColorMatrixTarget {
public:
    static BackgroundColorPalette* sharedInstance();
    static bool exists();
    ~BackgroundColorPalette() override;

    QWidget* window() { return this; }
    // The colour well becomes the one the colour chooser edits.
    void activateColorWellForBackgroundColor();
    // Refills both grids; until then they are empty.
    void setCustomColors();

    // The controls' actions.
    void setNoColor();
    void setTransparentColor();
    void setColorWithColorPanel();
    void setLastSelectedColor();
    void setColorFromColorViewMatrix(const Ref<Color>& color);
    void showColorValue(const Ref<Color>& color) override;

    // "ZiV flags changed": the picture for the modifier keys held.
    void flagsChangedWithModifiers(Qt::KeyboardModifiers modifiers);
    // "ZiV validate panel reset" and "ZiV window change".
    void resetPanel();

    const Ref<Color>& lastSelectedColor() const { return _lastSelectedColor; }
    QUR_view_color_matrix* customColorsView() const { return VIEW_custom_bg_colors; }
    QUR_view_color_matrix* webColorsView() const { return VIEW_web_bg_colors; }
    ColorWell* colorWell() const { return CW_color_panel; }
    QLabel* targetImage() const { return IMGV_mode_3; }
    QLabel* colorValuesText() const { return TEXT_color_values; }
    QLabel* lastColorValuesText() const { return TEXT_last_color_values; }
    QToolButton* lastColorButton() const { return BTN_last_color; }
    QPushButton* noColorButton() const { return BTN_no_color; }
    QPushButton* transparentColorButton() const { return BTN_transparent_color; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    BackgroundColorPalette();
    void showTargetImage(const QString& name);

    QLabel* IMGV_mode_3 = nullptr;
    ColorWell* CW_color_panel = nullptr;
    QPushButton* BTN_transparent_color = nullptr;
    QPushButton* BTN_no_color = nullptr;
    QToolButton* BTN_last_color = nullptr;
    QLabel* TEXT_color_values = nullptr;
    QLabel* TEXT_last_color_values = nullptr;
    QUR_view_color_matrix* VIEW_custom_bg_colors = nullptr;
    QUR_view_color_matrix* VIEW_web_bg_colors = nullptr;
    Ref<Color> _lastSelectedColor;
};

} // namespace ziv
