/*
 * Builds immutable colour values, converts them to calibrated RGB and to Qt colours, and stores
 * them in archives. The factories all end in the one constructor, which clears the mutable flag,
 * so a conversion or copy that changes nothing can hand back the same object. Grey spaces keep
 * their white in the first component and the component accessors spread it over red, green and
 * blue, while a pattern carries an image instead of numbers. What `encode` writes, `decode` must
 * read in the same order.
 */
#include "platform/text/Color.h"

#include "platform/values/Archiver.h"

#include <QBuffer>

namespace ziv {

Color::Color(Space space, double c0, double c1, double c2, double alpha)
    : _space(space)
    , _c {c0, c1, c2}
    , _alpha(alpha)
{
    setMutable(false);
}

Ref<Color> Color::colorWithCalibratedRed(double red, double green, double blue, double alpha)
{
    return makeRef<Color>(Space::CalibratedRGB, red, green, blue, alpha);
}

Ref<Color> Color::colorWithDeviceRed(double red, double green, double blue, double alpha)
{
    return makeRef<Color>(Space::DeviceRGB, red, green, blue, alpha);
}

Ref<Color> Color::colorWithCalibratedWhite(double white, double alpha)
{
    // The two unused components are always 0 for greys, so `isEqual` can compare all three without
    // asking for the space.
    return makeRef<Color>(Space::CalibratedWhite, white, 0, 0, alpha);
}

Ref<Color> Color::colorWithDeviceWhite(double white, double alpha)
{
    return makeRef<Color>(Space::DeviceWhite, white, 0, 0, alpha);
}

Ref<Color> Color::colorWithPatternImage(const QImage& image)
{
    auto color = makeRef<Color>(Space::Pattern, 0, 0, 0, 1);
    color->_pattern = image;
    return color;
}

Ref<Color> Color::colorWithQColor(const QColor& color)
{
    if (!color.isValid())
        return nullptr;
    // A QColor may hold HSV or CMYK, so it is brought to RGB once before its components are read.
    QColor rgb = color.toRgb();
    return colorWithCalibratedRed(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

Ref<Color> Color::clearColor()
{
    static const Ref<Color> color = colorWithCalibratedWhite(0, 0);
    return color;
}

Ref<Color> Color::blackColor()
{
    static const Ref<Color> color = colorWithCalibratedWhite(0, 1);
    return color;
}

Ref<Color> Color::whiteColor()
{
    static const Ref<Color> color = colorWithCalibratedWhite(1, 1);
    return color;
}

Ref<Color> Color::colorUsingCalibratedRGB() const
{
    if (_space == Space::CalibratedRGB)
        return Ref<Color>(const_cast<Color*>(this));
    if (_space == Space::Pattern)
        return nullptr;
    // Device and calibrated spaces are the same on screens without a colour profile, which is
    // what every Linux desktop assumes for sRGB.
    return colorWithCalibratedRed(redComponent(), greenComponent(), blueComponent(), _alpha);
}

Ref<Color> Color::colorWithAlphaComponent(double alpha) const
{
    // A pattern has no alpha of its own to replace and comes back unchanged. Other colours keep
    // their space: a grey stays a grey.
    if (_space == Space::Pattern)
        return Ref<Color>(const_cast<Color*>(this));
    return makeRef<Color>(_space, _c[0], _c[1], _c[2], alpha);
}

QColor Color::toQColor() const
{
    if (_space == Space::Pattern)
        return QColor(0, 0, 0, 0);
    // Stored components are not limited to 0-1, so they are clamped only here: a red of 1.2 is
    // drawn as 1 but stays 1.2 in the colour.
    auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(float(clamp(redComponent())), float(clamp(greenComponent())),
        float(clamp(blueComponent())), float(clamp(_alpha)));
}

Ref<Object> Color::deepCopy(CopyMemo&) const
{
    return Ref<Object>(const_cast<Color*>(this));
}

bool Color::isEqual(const Object& other) const
{
    // The space counts as well as the numbers: `blackColor()` is a grey and so differs from
    // calibrated RGB 0, 0, 0 with alpha 1.
    auto o = dynamic_cast<const Color*>(&other);
    if (!o || o->_space != _space)
        return false;
    if (_space == Space::Pattern)
        return _pattern == o->_pattern;
    return _c[0] == o->_c[0] && _c[1] == o->_c[1] && _c[2] == o->_c[2] && _alpha == o->_alpha;
}

void Color::encode(ArchiveWriter& writer) const
{
    // The enumerator's number goes into the archive, so reordering `Space` would change what
    // stored colours mean.
    writer.encodeInt(int(_space));
    if (_space == Space::Pattern) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        _pattern.save(&buffer, "PNG");
        writer.encodeBytes(png);
        return;
    }
    for (double c : _c)
        writer.encodeDouble(c);
    writer.encodeDouble(_alpha);
}

Ref<Object> Color::decode(ArchiveReader& reader)
{
    std::int64_t space = reader.decodeInt();
    // Checked before the cast, because `Space` is one byte wide: 256 would wrap to 0 and pass for
    // CalibratedRGB. The test also relies on Pattern being the last enumerator.
    if (space < 0 || space > int(Space::Pattern)) {
        reader.fail(QStringLiteral("bad colour space"));
        return nullptr;
    }
    if (Space(space) == Space::Pattern) {
        QImage image;
        image.loadFromData(reader.decodeBytes(), "PNG");
        return reader.ok() ? colorWithPatternImage(image) : nullptr;
    }
    // Separate declarations fix the order of the reads; as arguments of one call they could run in
    // any order and swap components.
    double c0 = reader.decodeDouble(), c1 = reader.decodeDouble(), c2 = reader.decodeDouble();
    double alpha = reader.decodeDouble();
    if (!reader.ok())
        return nullptr;
    return makeRef<Color>(Space(space), c0, c1, c2, alpha);
}

QString Color::description() const
{
    switch (_space) {
    case Space::CalibratedRGB:
    case Space::DeviceRGB:
        return QStringLiteral("%1RGB %2 %3 %4 %5")
            .arg(_space == Space::DeviceRGB ? QStringLiteral("Device") : QStringLiteral("Calibrated"))
            .arg(_c[0])
            .arg(_c[1])
            .arg(_c[2])
            .arg(_alpha);
    case Space::CalibratedWhite:
    case Space::DeviceWhite:
        return QStringLiteral("%1White %2 %3")
            .arg(_space == Space::DeviceWhite ? QStringLiteral("Device") : QStringLiteral("Calibrated"))
            .arg(_c[0])
            .arg(_alpha);
    case Space::Pattern:
        return QStringLiteral("Pattern %1x%2").arg(_pattern.width()).arg(_pattern.height());
    }
    return QString();
}

} // namespace ziv
