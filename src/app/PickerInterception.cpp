/*
 * Gives the application one watcher for each of five pop-up panels without building the panels
 * themselves. A watcher holds a function that yields the panel, or null while it does not exist
 * yet, and answers questions about visibility and frame through it. The watchers are static, so
 * the pointers handed to the application stay valid until the process ends.
 */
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

// A picker is watched before it is made: until then it shows nowhere. Building the five panels
// at launch cost the first window tens of milliseconds.
template<class Panel> class MadePanelWatch : public PopUpPicker {
public:
    MadePanelWatch(Panel* (*made)(), Kind kind)
        : _made(made)
        , _kind(kind)
    {
    }
    Kind pickerKind() const override { return _kind; }
    bool isWindowVisible() const override
    {
        // Asked afresh on each call and never cached, so a panel made after registration is seen
        // at once.
        Panel* panel = _made();
        return panel && panel->isVisible();
    }
    QRect windowFrame() const override
    {
        Panel* panel = _made();
        // The frame of the top-level window around the panel; an empty rectangle while there is no
        // panel.
        return panel ? panel->window()->frameGeometry() : QRect();
    }

private:
    // A plain function pointer, so the lambdas passed in must capture nothing.
    Panel* (*_made)();
    Kind _kind;
};

} // namespace

void registerPopUpPickers(Application& application)
{
    using Picker = MadePanelWatch<PopUpPickerPanel>;
    using Menu = MadePanelWatch<PopUpMenuPanel>;
    static Picker date(
        []() -> PopUpPickerPanel* { return DatePickerPanel::madeInstance(); }, PopUpPicker::Kind::DatePicker);
    static Picker duration([]() -> PopUpPickerPanel* { return DurationPickerPanel::madeInstance(); },
        PopUpPicker::Kind::DurationPicker);
    static Picker labels([]() -> PopUpPickerPanel* { return ColorLabelPickerPanel::madeInstance(); },
        PopUpPicker::Kind::ColorLabelPicker);
    static Menu colors(
        []() -> PopUpMenuPanel* {
            // exists() is asked first, so a mere visibility check does not reach sharedInstance()
            // while there is no palette.
            return ColorMenuPalette::exists() ? ColorMenuPalette::sharedInstance() : nullptr;
        },
        PopUpPicker::Kind::ColorMenu);
    static Menu boxes(
        []() -> PopUpMenuPanel* {
            return BoxMenuPalette::exists() ? BoxMenuPalette::sharedInstance() : nullptr;
        },
        PopUpPicker::Kind::BoxMenu);
    for (PopUpPicker* picker : {static_cast<PopUpPicker*>(&colors), static_cast<PopUpPicker*>(&boxes),
             static_cast<PopUpPicker*>(&date), static_cast<PopUpPicker*>(&duration),
             static_cast<PopUpPicker*>(&labels)}) {
        // A second call passes the same static watchers, so each is taken out before it is put in
        // again.
        application.removePopUpPicker(picker);
        application.addPopUpPicker(picker);
    }
}

} // namespace ziv
