// The application's single pop-up colour menu: the user's background colours and all 216
// web-safe colours as swatch grids, a last-colour button, "No Color" and "Transparent", and
// read-outs of the colour under the pointer and of the last colour. It drops down below the view
// it was opened from and hands the picked colour to the client that opened it.
#pragma once

#include "palettes/PopUpMenuPanel.h"
#include "palettes/QUR_view_color_matrix.h"
#include "platform/text/Color.h"

#include <QPointer>
#include <QImage>

class QLabel;
class QPushButton;
class QToolButton;

namespace ziv {

class UserDefaults;

// Whoever opens the colour menu; both are sent with the view it gave.
class ColorMenuClient {
public:
    virtual ~ColorMenuClient() = default;
    // A colour was picked; null means no colour.
    virtual void changeColorWithMenu(const Ref<Color>& color, QWidget* view) = 0;
    // The menu closed or was taken over by another client.
    virtual void endChangeColorWithView(QWidget* view) = 0;
};

inline const QString LastSelectedColorWithColorMenuKey = QStringLiteral("global.lastSelectedColorWithColorMenu");

class ColorMenuPalette : public PopUpMenuPanel, public ColorMatrixTarget {
public:
    static ColorMenuPalette* sharedInstance();
    // Whether the menu has been made (without making it).
    static bool exists();
    ~ColorMenuPalette() override;

    // The client's view must live as long as the client: the client is told nothing once the
    // view has gone.
    void showPanelWithClient(ColorMenuClient* client, QWidget* view, bool isModal);
    // Refills both grids from the application's colours.
    void updatePalette() { setCustomColors(); }
    void setCustomColors();

    // The controls' actions.
    void setColorFromColorViewMatrix(const Ref<Color>& color);
    void setNoColor();
    void setTransparentColor();
    void setLastSelectedColor();
    void showColorValue(const Ref<Color>& color) override;
    // Stores the last colour in the defaults ("ZiV object termination").
    void doTermination(UserDefaults& defaults);

    ColorMenuClient* client() const { return _view ? _client : nullptr; }
    const Ref<Color>& lastSelectedColor() const { return _lastSelectedColor; }
    QUR_view_color_matrix* customColorsView() const { return VIEW_custom_bg_colors; }
    QUR_view_color_matrix* webColorsView() const { return VIEW_web_bg_colors; }
    QToolButton* lastColorButton() const { return BTN_last_color; }
    QLabel* colorValuesText() const { return TEXT_color_values; }
    QLabel* lastColorValuesText() const { return TEXT_last_color_values; }

protected:
    void endClient() override;

private:
    ColorMenuPalette();
    void updateLastSelectedColor(const Ref<Color>& color);

    QToolButton* BTN_last_color = nullptr;
    QPushButton* BTN_no_color = nullptr;
    QPushButton* BTN_transparent_color = nullptr;
    QLabel* TEXT_color_values = nullptr;
    QLabel* TEXT_last_color_values = nullptr;
    QUR_view_color_matrix* VIEW_custom_bg_colors = nullptr;
    QUR_view_color_matrix* VIEW_web_bg_colors = nullptr;
    ColorMenuClient* _client = nullptr;
    QPointer<QWidget> _view;
    Ref<Color> _lastSelectedColor;
};

// The 12 x 12 swatch of a last colour: the colour tile with a black frame.
QImage lastColorImage(const Ref<Color>& color);

} // namespace ziv
