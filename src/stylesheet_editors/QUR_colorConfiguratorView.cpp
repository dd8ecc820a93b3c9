/*
 * A colour panel shows one colour as a well, four decimal fields, four hexadecimal fields and four
 * sliders, and keeps these views in step. An edit in one of them goes to changeColorWithPanel,
 * which reads the colour from that view, lets showComponents refresh the other views and then
 * tells the shared rule editor. A colour picked in the palette is put into the well first and then
 * takes the same path. setColor refreshes the views without telling the rule editor. The well
 * holds the colour that color() returns.
 */
#include "stylesheet_editors/QUR_colorConfiguratorView.h"

#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"
#include "toolbox_widgets/ColorWell.h"
#include "toolbox_widgets/MenuBuilding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ziv {

namespace {

// A null colour, or one that has no calibrated RGB form, becomes white, so callers read the
// components without a null check.
Ref<Color> calibrated(const Ref<Color>& color)
{
    Ref<Color> rgb = color ? color->colorUsingCalibratedRGB() : nullptr;
    return rgb ? rgb : Color::whiteColor()->colorUsingCalibratedRGB();
}

// A hexadecimal component field read as the panel reads it: text that is not a number counts as
// ff, and anything above ff is cut to ff.
double componentFromHexadecimal(const QString& text)
{
    // Empty text fails the conversion too and gives 1.0. For example, "80" is 128 and gives
    // 128/255, about 0.502, while "100" is 256 and gives 1.0.
    bool ok = false;
    const qulonglong value = text.trimmed().toLower().toULongLong(&ok, 16);
    if (!ok || value >= 256)
        return 1.0;
    return double(value) / 255.0;
}

QLineEdit* makeNarrowField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFixedWidth(64);
    return field;
}

// The array reference fixes the group size at four, and a null sender belongs to no group.
template<class Control> bool inGroup(Control* const (&group)[4], const QObject* sender)
{
    return sender && std::find(std::begin(group), std::end(group), sender) != std::end(group);
}

} // namespace

QUR_colorConfiguratorView::QUR_colorConfiguratorView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VIEW_color"));
    auto* grid = new QGridLayout(this);
    BTN_color_menu = new QToolButton(this);
    BTN_color_menu->setObjectName(QStringLiteral("BTN_color_menu"));
    BTN_color_menu->setCheckable(true);
    BTN_color_menu->setArrowType(Qt::DownArrow);
    CW_color_well = new ColorWell(QStringLiteral("CW_color_well"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(CW_color_well);
    top->addWidget(BTN_color_menu);
    top->addStretch();
    grid->addLayout(top, 0, 0, 1, 4);

    const char* names[4] = {"R", "G", "B", "A"};
    TEXT_color_r = makeNarrowField("TEXT_color_r", this);
    TEXT_color_g = makeNarrowField("TEXT_color_g", this);
    TEXT_color_b = makeNarrowField("TEXT_color_b", this);
    TEXT_color_a = makeNarrowField("TEXT_color_a", this);
    TEXT_color_hex_r = makeNarrowField("TEXT_color_hex_r", this);
    TEXT_color_hex_g = makeNarrowField("TEXT_color_hex_g", this);
    TEXT_color_hex_b = makeNarrowField("TEXT_color_hex_b", this);
    TEXT_color_hex_a = makeNarrowField("TEXT_color_hex_a", this);
    QLineEdit* decimal[4] = {TEXT_color_r, TEXT_color_g, TEXT_color_b, TEXT_color_a};
    QLineEdit* hexadecimal[4] = {TEXT_color_hex_r, TEXT_color_hex_g, TEXT_color_hex_b, TEXT_color_hex_a};
    const char* sliderNames[4] = {"SLDR_color_r", "SLDR_color_g", "SLDR_color_b", "SLDR_color_a"};
    // Row 0 holds the well and the menu button, so component i goes into row i + 1. The arrays
    // filled here must be complete before setColor runs at the end, because showComponents goes
    // through them.
    for (int i = 0; i < 4; ++i) {
        _decimal[i] = decimal[i];
        _hexadecimal[i] = hexadecimal[i];
        _sliders[i] = new QSlider(Qt::Horizontal, this);
        _sliders[i]->setObjectName(QString::fromLatin1(sliderNames[i]));
        _sliders[i]->setRange(0, SliderScale);
        grid->addWidget(new QLabel(QString::fromLatin1(names[i]), this), i + 1, 0);
        grid->addWidget(_sliders[i], i + 1, 1);
        grid->addWidget(_decimal[i], i + 1, 2);
        grid->addWidget(_hexadecimal[i], i + 1, 3);
        // editingFinished comes on Return or loss of focus, not on each keystroke, and setText
        // does not emit it. The text fields therefore need no _updating check, unlike the sliders.
        connect(_decimal[i], &QLineEdit::editingFinished, this, [this, i] { changeColorWithPanel(_decimal[i]); });
        connect(_hexadecimal[i], &QLineEdit::editingFinished, this,
            [this, i] { changeColorWithPanel(_hexadecimal[i]); });
        connect(_sliders[i], &QSlider::valueChanged, this, [this, i] {
            if (!_updating)
                changeColorWithPanel(_sliders[i]);
        });
    }
    SLDR_color_r = _sliders[0];
    SLDR_color_g = _sliders[1];
    SLDR_color_b = _sliders[2];
    SLDR_color_a = _sliders[3];
    CW_color_well->setAction([this] { changeColorWithPanel(CW_color_well); });

    connect(BTN_color_menu, &QToolButton::toggled, this, [this] { changeColorWithPalette(BTN_color_menu); });
    // The panel starts as opaque white: 1 in the decimal fields and ff in the hexadecimal ones.
    setColor(nullptr);
}

void QUR_colorConfiguratorView::setColor(const Ref<Color>& color)
{
    const Ref<Color> rgb = calibrated(color);
    const double components[4]
        = {rgb->redComponent(), rgb->greenComponent(), rgb->blueComponent(), rgb->alphaComponent()};
    showComponents(components, true, true, true, true);
}

Ref<Color> QUR_colorConfiguratorView::color() const
{
    return calibrated(CW_color_well->color());
}

// The flags choose which views are rewritten. A caller passes false for the view the edit came
// from, so its text or position stays as the user left it.
void QUR_colorConfiguratorView::showComponents(
    const double components[4], bool decimal, bool hexadecimal, bool well, bool sliders)
{
    // setValue emits valueChanged when a slider moves. Without this flag each moved slider would
    // count as a user edit, and changeColorWithPanel would run again with the other sliders still
    // at their old positions.
    _updating = true;
    for (int i = 0; i < 4; ++i) {
        if (decimal)
            _decimal[i]->setText(QString::number(components[i]));
        // The product is cut, not rounded, and padded to two digits: 0.5 gives 127.5 and shows 7f,
        // 0.02 gives 5.1 and shows 05.
        if (hexadecimal)
            _hexadecimal[i]->setText(QStringLiteral("%1").arg(int(components[i] * 255.0), 2, 16, QLatin1Char('0')));
        if (sliders)
            _sliders[i]->setValue(int(std::lround(components[i] * SliderScale)));
    }
    if (well)
        CW_color_well->setColor(
            Color::colorWithCalibratedRed(components[0], components[1], components[2], components[3]));
    _updating = false;
}

// All four components are read again from the sender's group, not just the edited one, so they
// take on that group's precision. With 0.5 shown as 7f, finishing an edit in any hexadecimal field
// turns that component into 127/255, about 0.498.
void QUR_colorConfiguratorView::changeColorWithPanel(QObject* sender)
{
    double components[4] = {1.0, 1.0, 1.0, 1.0};
    if (sender && sender == CW_color_well) {
        const Ref<Color> rgb = calibrated(CW_color_well->color());
        components[0] = rgb->redComponent();
        components[1] = rgb->greenComponent();
        components[2] = rgb->blueComponent();
        components[3] = rgb->alphaComponent();
        showComponents(components, true, true, false, true);
    } else if (sender && inGroup(_decimal, sender)) {
        // Text that is not a number gives 0 here, whereas in a hexadecimal field it gives 1.
        for (int i = 0; i < 4; ++i)
            components[i] = _decimal[i]->text().toDouble();
        showComponents(components, false, true, true, true);
    } else if (sender && inGroup(_hexadecimal, sender)) {
        for (int i = 0; i < 4; ++i)
            components[i] = componentFromHexadecimal(_hexadecimal[i]->text());
        showComponents(components, true, false, true, true);
    } else if (sender && inGroup(_sliders, sender)) {
        for (int i = 0; i < 4; ++i)
            components[i] = double(_sliders[i]->value()) / SliderScale;
        showComponents(components, true, true, true, false);
    } else {
        // A sender the panel does not know resets it to opaque white.
        showComponents(components, true, true, true, true);
    }
    // This comes after the views are refreshed, so color() already returns the new colour when the
    // rule editor is told.
    QUR_stylesheetRuleEditor::sharedInstance()->changeRule(this);
}

// Runs on every toggle of the menu button, and only switching it on has an effect. If the palette
// is already open for this panel it is closed. The setChecked(false) then emits toggled again, and
// that nested call returns at the first check.
void QUR_colorConfiguratorView::changeColorWithPalette(QObject* sender)
{
    (void)sender;
    if (!BTN_color_menu->isChecked())
        return;
    ColorMenuPalette* menu = ColorMenuPalette::sharedInstance();
    if (menu->isVisible() && menu->client() == this) {
        menu->hidePanel();
        BTN_color_menu->setDown(false);
        BTN_color_menu->setChecked(false);
        return;
    }
    menu->showPanelWithClient(this, CW_color_well, false);
}

void QUR_colorConfiguratorView::changeColorWithMenu(const Ref<Color>& color, QWidget* view)
{
    if (view != CW_color_well)
        return;
    // The well must have the new colour first, because changeColorWithPanel reads it back from
    // there. A null colour counts as white.
    CW_color_well->setColor(color ? color : Color::whiteColor());
    changeColorWithPanel(CW_color_well);
}

void QUR_colorConfiguratorView::endChangeColorWithView(QWidget* view)
{
    if (view != CW_color_well)
        return;
    BTN_color_menu->setDown(false);
    // With signals blocked, releasing the button does not run changeColorWithPalette again. The
    // earlier blocking state is restored afterwards, in case signals were already blocked.
    const bool blocked = BTN_color_menu->blockSignals(true);
    BTN_color_menu->setChecked(false);
    BTN_color_menu->blockSignals(blocked);
}

} // namespace ziv
