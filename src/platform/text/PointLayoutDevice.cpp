/*
 * Supplies one shared single-pixel image at 72 dpi as the layout device, and the factor from
 * points to Qt's default units.
 */
#include "platform/text/PointLayoutDevice.h"

#include <QImage>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace ziv {

QPaintDevice* pointLayoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // QImage takes whole dots per metre: 72 / 0.0254 is 2834.6, rounded to 2835.
        image.setDotsPerMeterX(qRound(72 / 0.0254));
        image.setDotsPerMeterY(qRound(72 / 0.0254));
        return image;
    }();
    return &device;
}

double qtUnitsPerPoint()
{
    return qt_defaultDpiY() / 72.0;
}

} // namespace ziv
