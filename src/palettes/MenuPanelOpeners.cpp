/*
 * Ties a tool button to a shared pop-up menu through a small helper object that acts as the menu's
 * client. A click opens or closes the menu; the menu calls back with the choice and again when it
 * ends, and the helper passes on the choice or releases the button. As the menu is shared, the
 * helpers compare the view in each callback with their own button.
 */
#include "palettes/MenuPanelOpeners.h"

#include "palettes/BoxMenuPalette.h"
#include "palettes/ColorMenuPalette.h"

#include <QToolButton>

namespace ziv {

namespace {

// Opens the shared menu below the button for the client, or closes it when the button is
// released or the menu is already open.
template<class Palette, class Client> void toggleMenuBelow(QToolButton* button, Client* client)
{
    Palette* menu = Palette::sharedInstance();
    // A click flips the checked state before clicked is emitted, so a first press arrives here
    // checked and opens the menu, and a second arrives unchecked and closes it. If the menu is
    // already open for another button, this press only closes it.
    if (!button->isChecked() || menu->isVisible()) {
        button->setChecked(false);
        menu->hidePanel();
        return;
    }
    menu->showPanelWithClient(client, button, false);
}

class ColorMenuOpener : public QObject, public ColorMenuClient {
public:
    // The button is the QObject parent, so it deletes the opener along with itself and _button
    // does not outlive its target.
    ColorMenuOpener(QToolButton* button, std::function<void(const Ref<Color>&)> chosen)
        : QObject(button)
        , _button(button)
        , _chosen(std::move(chosen))
    {
        connect(button, &QToolButton::clicked, this, [this] { open(); });
    }
    void changeColorWithMenu(const Ref<Color>& color, QWidget* view) override
    {
        if (view == _button && _chosen)
            _chosen(color);
    }
    void endChangeColorWithView(QWidget* view) override
    {
        // Unchecking from code does not emit clicked, so open() is not run again.
        if (view == _button)
            _button->setChecked(false);
    }

private:
    void open() { toggleMenuBelow<ColorMenuPalette, ColorMenuClient>(_button, this); }

    QToolButton* _button;
    std::function<void(const Ref<Color>&)> _chosen;
};

class BoxMenuOpener : public QObject, public BoxMenuClient {
public:
    BoxMenuOpener(QToolButton* button, std::function<void(const Ref<Dictionary>&)> chosen)
        : QObject(button)
        , _button(button)
        , _chosen(std::move(chosen))
    {
        connect(button, &QToolButton::clicked, this, [this] { open(); });
    }
    void changeBoxStyleWithMenu(const Ref<Dictionary>& record, QWidget* view) override
    {
        if (view == _button && _chosen)
            _chosen(record);
    }
    void endChangeBoxStyleWithView(QWidget* view) override
    {
        if (view == _button)
            _button->setChecked(false);
    }

private:
    void open() { toggleMenuBelow<BoxMenuPalette, BoxMenuClient>(_button, this); }

    QToolButton* _button;
    std::function<void(const Ref<Dictionary>&)> _chosen;
};

} // namespace

void attachColorMenu(QToolButton* button, std::function<void(const Ref<Color>&)> chosen)
{
    if (!button)
        return;
    // toggleMenuBelow relies on this: a button that is not checkable always reports unchecked, and
    // the menu would never open.
    button->setCheckable(true);
    button->setArrowType(Qt::DownArrow);
    new ColorMenuOpener(button, std::move(chosen));
}

void attachBoxMenu(QToolButton* button, std::function<void(const Ref<Dictionary>&)> chosen)
{
    if (!button)
        return;
    button->setCheckable(true);
    button->setArrowType(Qt::DownArrow);
    new BoxMenuOpener(button, std::move(chosen));
}

} // namespace ziv
