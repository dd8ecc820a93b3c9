/*
 * Runs a floating palette, created on first use, that sets the background colour through the
 * controller of the current document. Clicks in either grid, the colour well and the two plain
 * buttons meet in setColorFromColorViewMatrix, which refuses a missing or locked document, applies
 * the colour and remembers it. The last-colour button then applies that remembered colour again.
 * Notifications drive the rest: modifier changes swap the target picture, and panel resets or
 * window changes release the colour well. The grids stay empty until setCustomColors is called.
 */
#include "palettes/BackgroundColorPalette.h"

#include "controller/ControllerDocument.h"
#include "palettes/ColorMenuPalette.h"
#include "palettes/PaletteServices.h"
#include "palettes/WebColors.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/ColorWell.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ziv {

namespace {

// Set by the constructor and cleared by the destructor, so a palette deleted by its owner can be
// created anew.
BackgroundColorPalette* g_backgroundColorPalette = nullptr;

// Writes the four component bytes as two-digit hex with a comma before the last: 255, 128, 0, 255
// gives "FF8000,FF".
QString paletteColorText(const Ref<Color>& color)
{
    const auto bytes = colorComponentBytes(color);
    return QString::asprintf("%02X%02X%02X,%02X", bytes[0], bytes[1], bytes[2], bytes[3]);
}

} // namespace

BackgroundColorPalette* BackgroundColorPalette::sharedInstance()
{
    // The result of new is not needed, because the constructor stores itself in the global
    // pointer.
    if (!g_backgroundColorPalette)
        new BackgroundColorPalette;
    return g_backgroundColorPalette;
}

bool BackgroundColorPalette::exists()
{
    // Lets a caller ask about the palette without creating it, which sharedInstance would do.
    return g_backgroundColorPalette != nullptr;
}

BackgroundColorPalette::BackgroundColorPalette()
    : QWidget(nullptr, Qt::Tool)
{
    if (g_backgroundColorPalette)
        ADVANCED_LOG("Attempt to allocate more than one BackgroundColorPalette object!");
    g_backgroundColorPalette = this;
    setObjectName(QStringLiteral("BackgroundColorPalette"));
    setWindowTitle(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Background Colors")));
    // Showing the palette must not take the activation, and with it the typing, away from the
    // document window.
    setAttribute(Qt::WA_ShowWithoutActivating);

    IMGV_mode_3 = new QLabel(this);
    IMGV_mode_3->setObjectName(QStringLiteral("IMGV_mode_3"));
    IMGV_mode_3->setFixedSize(32, 32);
    CW_color_panel = new ColorWell(QStringLiteral("CW_color_panel"), this);
    BTN_transparent_color = new QPushButton(tr("Transparent"), this);
    BTN_transparent_color->setObjectName(QStringLiteral("BTN_transparent_color"));
    BTN_no_color = new QPushButton(tr("No Color"), this);
    BTN_no_color->setObjectName(QStringLiteral("BTN_no_color"));
    BTN_last_color = new QToolButton(this);
    BTN_last_color->setObjectName(QStringLiteral("BTN_last_color"));
    BTN_last_color->setIconSize(QSize(12, 12));
    TEXT_color_values = new QLabel(this);
    TEXT_color_values->setObjectName(QStringLiteral("TEXT_color_values"));
    TEXT_last_color_values = new QLabel(this);
    TEXT_last_color_values->setObjectName(QStringLiteral("TEXT_last_color_values"));
    VIEW_custom_bg_colors = new QUR_view_color_matrix(QStringLiteral("VIEW_custom_bg_colors"), this);
    VIEW_web_bg_colors = new QUR_view_color_matrix(QStringLiteral("VIEW_web_bg_colors"), this);
    // 288 is the full height of both grids once filled: 16 rows of 18 on the left and 32 rows of 9
    // on the right. The widths below follow in the same way, 2 x 12 = 24 and 6 x 12 = 72, so the
    // layout has its final size while the grids are still empty.
    for (QUR_view_color_matrix* grid : {VIEW_custom_bg_colors, VIEW_web_bg_colors})
        grid->setMinimumHeight(288);
    VIEW_custom_bg_colors->setFixedWidth(24);
    VIEW_web_bg_colors->setFixedWidth(72);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->addWidget(IMGV_mode_3);
    top->addWidget(CW_color_panel, 1);
    layout->addLayout(top);
    auto* grids = new QHBoxLayout;
    grids->setSpacing(4);
    grids->addWidget(VIEW_custom_bg_colors, 0, Qt::AlignTop);
    grids->addWidget(VIEW_web_bg_colors, 0, Qt::AlignTop);
    layout->addLayout(grids);
    layout->addWidget(TEXT_color_values);
    auto* last = new QHBoxLayout;
    last->addWidget(BTN_last_color);
    last->addWidget(TEXT_last_color_values, 1);
    layout->addLayout(last);
    layout->addWidget(BTN_no_color);
    layout->addWidget(BTN_transparent_color);
    for (QWidget* small : {static_cast<QWidget*>(TEXT_color_values), static_cast<QWidget*>(TEXT_last_color_values),
             static_cast<QWidget*>(BTN_no_color), static_cast<QWidget*>(BTN_transparent_color)}) {
        QFont font = small->font();
        font.setPointSizeF(9);
        small->setFont(font);
    }

    connect(BTN_no_color, &QPushButton::clicked, this, [this] { setNoColor(); });
    connect(BTN_transparent_color, &QPushButton::clicked, this, [this] { setTransparentColor(); });
    connect(BTN_last_color, &QToolButton::clicked, this, [this] { setLastSelectedColor(); });
    CW_color_panel->setAction([this] { setColorWithColorPanel(); });

    // `doInitialization`.
    auto* center = &NotificationCenter::defaultCenter();
    // queryKeyboardModifiers asks for the keys as they are now; the modifiers Qt keeps from its
    // last event could lag behind the notification.
    center->addObserver(
        this, [this](const Notification&) { flagsChangedWithModifiers(QGuiApplication::queryKeyboardModifiers()); },
        ZiVFlagsChangedNotification, Value());
    for (const QString& name : {ZiVValidatePanelResetNotification, ZiVWindowChangeNotification})
        center->addObserver(this, [this](const Notification&) { resetPanel(); }, name, Value());
    _lastSelectedColor = nullptr;
    showTargetImage(QStringLiteral("target_box_self"));
    resetPanel();
}

BackgroundColorPalette::~BackgroundColorPalette()
{
    // The observers capture this, so they have to be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (g_backgroundColorPalette == this)
        g_backgroundColorPalette = nullptr;
}

void BackgroundColorPalette::activateColorWellForBackgroundColor()
{
    CW_color_panel->activate();
}

// Sets up both grids from scratch, so it can be called again when the user's colours change. The
// user's colours are fetched on each call.
void BackgroundColorPalette::setCustomColors()
{
    auto fill = [this](QUR_view_color_matrix* grid, int columns, int rows, QSizeF cell, const Ref<Array>& colors) {
        grid->setTarget(this);
        grid->setAction([this](const Ref<Color>& color) { setColorFromColorViewMatrix(color); });
        grid->setNumberOfColumns(columns);
        grid->setNumberOfRows(rows);
        grid->setCellSize(cell);
        grid->setColorList(colors);
        // The size is taken only after the columns, rows and cell size are set, since it depends
        // on them.
        grid->setFixedSize(grid->sizeHint());
        grid->update();
    };
    fill(VIEW_custom_bg_colors, 2, 16, QSizeF(12, 18),
        PaletteServices::arrayOf(PaletteServices::shared().backgroundColorsArray));
    // The grid holds 6 x 32 cells: the last four rows of the table are not shown.
    fill(VIEW_web_bg_colors, 6, 32, QSizeF(12, 9), webSafeColorList());
}

void BackgroundColorPalette::setNoColor()
{
    // Null stands for no colour here, which differs from the transparent colour: that one is a
    // real colour object.
    setColorFromColorViewMatrix(nullptr);
}

void BackgroundColorPalette::setTransparentColor()
{
    // Converted to calibrated RGB before it is applied and remembered.
    setColorFromColorViewMatrix(Color::clearColor()->colorUsingCalibratedRGB());
}

void BackgroundColorPalette::setColorWithColorPanel()
{
    setColorFromColorViewMatrix(CW_color_panel->color());
}

void BackgroundColorPalette::setLastSelectedColor()
{
    if (PaletteDocumentHost* document = PaletteServices::currentDocument())
        document->paletteController().setMultipleBGColor(_lastSelectedColor);
}

// The common end of the grids, the well and the two plain buttons. With no document, or with a
// locked one, it returns before anything changes, so the remembered colour is always one that was
// handed to a controller.
void BackgroundColorPalette::setColorFromColorViewMatrix(const Ref<Color>& color)
{
    PaletteDocumentHost* document = PaletteServices::currentDocument();
    if (!document || document->isDocumentLocked())
        return;
    document->paletteController().setMultipleBGColor(color);
    _lastSelectedColor = color;
    // Without a colour the button keeps showing the one before.
    if (!color)
        return;
    BTN_last_color->setIcon(QIcon(QPixmap::fromImage(lastColorImage(color))));
    TEXT_last_color_values->setText(paletteColorText(color));
}

void BackgroundColorPalette::showColorValue(const Ref<Color>& color)
{
    // A null colour leaves the text of the colour shown before in place.
    if (color)
        TEXT_color_values->setText(QStringLiteral("RGB,A: ") + paletteColorText(color));
}

// Picks the picture by an exact match, so a combination counts as neither key: Option alone gives
// the family, Shift alone the descendants, but Shift and Option together give the item itself.
// Control takes part in the mask for the same reason: Shift with Control also falls back to the
// item itself.
void BackgroundColorPalette::flagsChangedWithModifiers(Qt::KeyboardModifiers modifiers)
{
    // A hidden palette skips the work; its picture is next brought up to date by a modifier change
    // that arrives while it is visible.
    if (!isVisible())
        return;
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    if (held == Qt::AltModifier)
        showTargetImage(QStringLiteral("target_box_family"));
    else if (held == Qt::ShiftModifier)
        showTargetImage(QStringLiteral("target_box_descendants"));
    else
        showTargetImage(QStringLiteral("target_box_self"));
}

void BackgroundColorPalette::showTargetImage(const QString& name)
{
    // The image source is an optional hook. Without it, or when it has no such image, the label
    // goes blank, but the name is still kept in the property and the tooltip.
    const auto& imageNamed = PaletteServices::shared().imageNamed;
    const QImage image = imageNamed ? imageNamed(name) : QImage();
    IMGV_mode_3->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    IMGV_mode_3->setProperty("imageName", name);
    IMGV_mode_3->setToolTip(name);
}

void BackgroundColorPalette::resetPanel()
{
    // Released first, so that the colour chooser no longer edits this well when the front window
    // changes; the well can then be used only if there is a current document.
    CW_color_panel->deactivate();
    CW_color_panel->setEnabled(PaletteServices::currentDocument() != nullptr);
}

void BackgroundColorPalette::closeEvent(QCloseEvent* event)
{
    // Records that the user closed the palette. The well is released as well, or the colour
    // chooser would stay tied to a control that can no longer be seen.
    PaletteServices::defaults().setBool(false, IsBGColorsPanelShownKey);
    CW_color_panel->deactivate();
    QWidget::closeEvent(event);
}

} // namespace ziv
