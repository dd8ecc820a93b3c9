#include "palettes/MenuPanelOpeners.h"

#include "palettes/BoxMenuPalette.h"
#include "palettes/ColorMenuPalette.h"

#include <QToolButton>

namespace ziv {

namespace {

class ColorMenuOpener : public QObject, public ColorMenuClient {
public:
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
        if (view == _button)
            _button->setChecked(false);
    }

private:
    void open()
    {
        ColorMenuPalette* menu = ColorMenuPalette::sharedInstance();
        if (!_button->isChecked() || menu->isVisible()) {
            _button->setChecked(false);
            menu->hidePanel();
            return;
        }
        menu->showPanelWithClient(this, _button, false);
    }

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
    void open()
    {
        BoxMenuPalette* menu = BoxMenuPalette::sharedInstance();
        if (!_button->isChecked() || menu->isVisible()) {
            _button->setChecked(false);
            menu->hidePanel();
            return;
        }
        menu->showPanelWithClient(this, _button, false);
    }

    QToolButton* _button;
    std::function<void(const Ref<Dictionary>&)> _chosen;
};

} // namespace

void attachColorMenu(QToolButton* button, std::function<void(const Ref<Color>&)> chosen)
{
    if (!button)
        return;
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
