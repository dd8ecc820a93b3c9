/*
 * Builds the colour menu once, lends it to one client at a time and remembers the last pick.
 * Opening it ends the former client's turn, stores the new client with its view and presents the
 * panel. Picks from the grids, "No Color" and "Transparent" share one path, which tells the
 * client, keeps the colour and then hides the panel. The last colour is read from the defaults in
 * the constructor and written back on the termination notification.
 */
#include "palettes/ColorMenuPalette.h"

#include "palettes/PaletteServices.h"
#include "palettes/WebColors.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Colors.h"
#include "toolbox/Drawing.h"
#include "toolbox/NotificationBus.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ziv {

namespace {

ColorMenuPalette* g_colorMenuPalette = nullptr;

QString menuColorText(const Ref<Color>& color)
{
    const auto bytes = colorComponentBytes(color);
    // Each byte takes two hex digits, so 10 prints as 0A, and the fourth stands apart after a
    // comma.
    return QString::asprintf("%02X %02X %02X, %02X", bytes[0], bytes[1], bytes[2], bytes[3]);
}

} // namespace

QImage lastColorImage(const Ref<Color>& color)
{
    QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawTileForColorInRect(painter, color, QRectF(0, 0, 12, 12), false);
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(Qt::NoBrush);
    // A pen one unit wide centred on 0.5 covers pixel 0, and at 0.5 + 11 = 11.5 it covers pixel
    // 11, so the frame fills exactly the outermost pixels of the 12 x 12 image.
    painter.drawRect(QRectF(0.5, 0.5, 11, 11));
    return image;
}

ColorMenuPalette* ColorMenuPalette::sharedInstance()
{
    // The result of new is not assigned because the constructor itself sets the shared pointer.
    if (!g_colorMenuPalette)
        new ColorMenuPalette;
    return g_colorMenuPalette;
}

bool ColorMenuPalette::exists()
{
    return g_colorMenuPalette != nullptr;
}

ColorMenuPalette::ColorMenuPalette()
    : PopUpMenuPanel(QStringLiteral("ColorMenuPalette"))
{
    if (g_colorMenuPalette)
        ADVANCED_LOG("Attempt to allocate more than one ColorMenuPalette object!");
    g_colorMenuPalette = this;

    VIEW_custom_bg_colors = new QUR_view_color_matrix(QStringLiteral("VIEW_custom_bg_colors"), panel());
    VIEW_web_bg_colors = new QUR_view_color_matrix(QStringLiteral("VIEW_web_bg_colors"), panel());
    BTN_last_color = new QToolButton(panel());
    BTN_last_color->setObjectName(QStringLiteral("BTN_last_color"));
    BTN_last_color->setIconSize(QSize(12, 12));
    BTN_no_color = new QPushButton(tr("No Color"), panel());
    BTN_no_color->setObjectName(QStringLiteral("BTN_no_color"));
    BTN_transparent_color = new QPushButton(tr("Transparent"), panel());
    BTN_transparent_color->setObjectName(QStringLiteral("BTN_transparent_color"));
    TEXT_color_values = new QLabel(panel());
    TEXT_color_values->setObjectName(QStringLiteral("TEXT_color_values"));
    TEXT_last_color_values = new QLabel(panel());
    TEXT_last_color_values->setObjectName(QStringLiteral("TEXT_last_color_values"));
    // The casts give the braced list a single element type, since labels and push buttons are
    // different classes.
    for (QWidget* small : {static_cast<QWidget*>(TEXT_color_values), static_cast<QWidget*>(TEXT_last_color_values),
             static_cast<QWidget*>(BTN_no_color), static_cast<QWidget*>(BTN_transparent_color)}) {
        QFont font = small->font();
        font.setPointSizeF(9);
        small->setFont(font);
    }

    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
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

    connect(BTN_last_color, &QToolButton::clicked, this, [this] { setLastSelectedColor(); });
    connect(BTN_no_color, &QPushButton::clicked, this, [this] { setNoColor(); });
    connect(BTN_transparent_color, &QPushButton::clicked, this, [this] { setTransparentColor(); });

    safelyAddObserverToNotificationCenter(
        this,
        [this](const Notification& notification) {
            // The sender may pass the defaults to write to as a UserDefaults pointer under
            // "defaults"; without user info, or with a null pointer there, the shared defaults are
            // used.
            auto* defaults = notification.userInfo
                ? static_cast<UserDefaults*>(const_cast<void*>(
                    notification.userInfo->objectForKey(QStringLiteral("defaults")).toPointer()))
                : nullptr;
            doTermination(defaults ? *defaults : PaletteServices::defaults());
        },
        ZiVObjectTerminationNotification, Value());

    const QString saved = PaletteServices::defaults().stringForKey(LastSelectedColorWithColorMenuKey);
    // When the stored text is missing or does not parse, there is no last colour and the swatch
    // and its read-out stay blank.
    if (!saved.isEmpty()) {
        if (Ref<Color> color = colorFromString(saved)) {
            _lastSelectedColor = color;
            updateLastSelectedColor(color);
        }
    }
    setCustomColors();
}

ColorMenuPalette::~ColorMenuPalette()
{
    // The observer's lambda captures this, so it must be removed before the object goes.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (g_colorMenuPalette == this)
        g_colorMenuPalette = nullptr;
}

void ColorMenuPalette::setCustomColors()
{
    VIEW_custom_bg_colors->setTarget(this);
    VIEW_custom_bg_colors->setAction([this](const Ref<Color>& color) { setColorFromColorViewMatrix(color); });
    VIEW_custom_bg_colors->setNumberOfColumns(2);
    VIEW_custom_bg_colors->setNumberOfRows(16);
    VIEW_custom_bg_colors->setCellSize(QSizeF(12, 18));
    VIEW_custom_bg_colors->setColorList(PaletteServices::arrayOf(PaletteServices::shared().backgroundColorsArray));
    VIEW_custom_bg_colors->setFixedSize(VIEW_custom_bg_colors->sizeHint());
    VIEW_custom_bg_colors->update();

    VIEW_web_bg_colors->setTarget(this);
    VIEW_web_bg_colors->setAction([this](const Ref<Color>& color) { setColorFromColorViewMatrix(color); });
    VIEW_web_bg_colors->setNumberOfColumns(6);
    VIEW_web_bg_colors->setNumberOfRows(36);
    // Both grids come to the same cell height: 36 rows of 8 here and 16 rows of 18 in the custom
    // grid are each 288. The 6 columns by 36 rows give the 216 web-safe cells.
    VIEW_web_bg_colors->setCellSize(QSizeF(12, 8));
    VIEW_web_bg_colors->setColorList(webSafeColorList());
    VIEW_web_bg_colors->setFixedSize(VIEW_web_bg_colors->sizeHint());
    VIEW_web_bg_colors->update();
}

void ColorMenuPalette::showPanelWithClient(ColorMenuClient* client, QWidget* view, bool isModal)
{
    // Tested before anything changes, so a refused show leaves the present client in place.
    if (!canShow())
        return;
    // The former client must be told before its fields are overwritten, or its end call would be
    // lost.
    endClient();
    _client = client;
    _view = view;
    present(view, isModal, isModal);
}

void ColorMenuPalette::endClient()
{
    // The fields are copied and cleared before the call, so a client that opens the menu again
    // from its callback does not have its new entry wiped, and a nested end does not tell it
    // twice. A view that was destroyed reads as null here, and then the client is not called.
    ColorMenuClient* client = _client;
    QPointer<QWidget> view = _view;
    _client = nullptr;
    _view = nullptr;
    if (client && view)
        client->endChangeColorWithView(view);
}

void ColorMenuPalette::setColorFromColorViewMatrix(const Ref<Color>& color)
{
    // The client is a plain pointer, so the tracked view stands in for its lifetime: once the view
    // is gone, the client is not touched.
    if (_client && _view)
        _client->changeColorWithMenu(color, _view);
    // Null is kept too, so that after "No Color" doTermination removes the stored colour.
    _lastSelectedColor = color;
    // Without a colour the swatch keeps showing the one before.
    if (color)
        updateLastSelectedColor(color);
    hidePanel();
}

void ColorMenuPalette::setNoColor()
{
    setColorFromColorViewMatrix(nullptr);
    hidePanel();
}

void ColorMenuPalette::setTransparentColor()
{
    // The clear colour is a real colour, not null, so unlike "No Color" it is shown in the swatch
    // and stored.
    setColorFromColorViewMatrix(Color::clearColor());
    hidePanel();
}

void ColorMenuPalette::setLastSelectedColor()
{
    // The last colour does not change here, so the shared path is not needed. While none is held,
    // the client receives null, as with "No Color".
    if (_client && _view)
        _client->changeColorWithMenu(_lastSelectedColor, _view);
    hidePanel();
}

void ColorMenuPalette::showColorValue(const Ref<Color>& color)
{
    // Null leaves the read-out on the colour shown before.
    if (color)
        TEXT_color_values->setText(menuColorText(color));
}

void ColorMenuPalette::updateLastSelectedColor(const Ref<Color>& color)
{
    BTN_last_color->setIcon(QIcon(QPixmap::fromImage(lastColorImage(color))));
    TEXT_last_color_values->setText(menuColorText(color));
}

void ColorMenuPalette::doTermination(UserDefaults& defaults)
{
    if (_lastSelectedColor)
        defaults.setObject(stringFromColor(_lastSelectedColor), LastSelectedColorWithColorMenuKey);
    else
        defaults.removeObjectForKey(LastSelectedColorWithColorMenuKey);
}

} // namespace ziv
