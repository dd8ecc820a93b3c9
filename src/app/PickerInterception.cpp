#include "app/PickerInterception.h"

#include "app/Application.h"
#include "palettes/BoxMenuPalette.h"
#include "palettes/ColorLabelPickerPanel.h"
#include "palettes/ColorMenuPalette.h"
#include "palettes/DatePickerPanel.h"
#include "palettes/DurationPickerPanel.h"

#include <QWidget>

namespace ziv {

namespace {

class PickerPanelWatch : public PopUpPicker {
public:
    PickerPanelWatch(PopUpPickerPanel* panel, Kind kind)
        : _panel(panel)
        , _kind(kind)
    {
    }
    Kind pickerKind() const override { return _kind; }
    bool isWindowVisible() const override { return _panel->isVisible(); }
    QRect windowFrame() const override { return _panel->window()->frameGeometry(); }

private:
    PopUpPickerPanel* _panel;
    Kind _kind;
};

// The date picker is watched before it is made: until then it shows nowhere.
class DatePickerWatch : public PopUpPicker {
public:
    Kind pickerKind() const override { return Kind::DatePicker; }
    bool isWindowVisible() const override
    {
        DatePickerPanel* panel = DatePickerPanel::madeInstance();
        return panel && panel->isVisible();
    }
    QRect windowFrame() const override
    {
        DatePickerPanel* panel = DatePickerPanel::madeInstance();
        return panel ? panel->window()->frameGeometry() : QRect();
    }
};

// The colour and box-style menus: clicks inside reach their grids through the normal event path.
class MenuPanelWatch : public PopUpPicker {
public:
    MenuPanelWatch(PopUpMenuPanel* panel, Kind kind)
        : _panel(panel)
        , _kind(kind)
    {
    }
    Kind pickerKind() const override { return _kind; }
    bool isWindowVisible() const override { return _panel->isVisible(); }
    QRect windowFrame() const override { return _panel->window()->frameGeometry(); }

private:
    PopUpMenuPanel* _panel;
    Kind _kind;
};

} // namespace

void registerPopUpPickers(Application& application)
{
    static DatePickerWatch date;
    static PickerPanelWatch duration(
        DurationPickerPanel::sharedInstance(), PopUpPicker::Kind::DurationPicker);
    static PickerPanelWatch labels(
        ColorLabelPickerPanel::sharedInstance(), PopUpPicker::Kind::ColorLabelPicker);
    static MenuPanelWatch colors(ColorMenuPalette::sharedInstance(), PopUpPicker::Kind::ColorMenu);
    static MenuPanelWatch boxes(BoxMenuPalette::sharedInstance(), PopUpPicker::Kind::BoxMenu);
    for (PopUpPicker* picker : {static_cast<PopUpPicker*>(&colors), static_cast<PopUpPicker*>(&boxes),
             static_cast<PopUpPicker*>(&date), static_cast<PopUpPicker*>(&duration),
             static_cast<PopUpPicker*>(&labels)}) {
        application.removePopUpPicker(picker);
        application.addPopUpPicker(picker);
    }
}

} // namespace ziv
