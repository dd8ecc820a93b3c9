/*
 * Wraps a QImage as an immutable shared value that measures itself in points and is archived as
 * PNG bytes. encode and decode mirror each other: a null picture is written as an empty byte
 * string, which reads back as a null picture, not as an error.
 */
#include "platform/values/Image.h"

#include "platform/values/Archiver.h"

#include <QBuffer>

namespace ziv {

Image::Image(const QImage& image)
    : _image(image)
{
    setMutable(false);
}

Ref<Image> Image::create(const QImage& image)
{
    return makeRef<Image>(image);
}

QSizeF Image::size() const
{
    constexpr double metresPerInch = 0.0254;
    // Qt gives a picture whose file names no resolution the screen's default; such a picture
    // measures one point per pixel, as it always did.
    static const QImage unstated(1, 1, QImage::Format_ARGB32);
    // Each axis is judged alone: 5669 dots per metre is about 144 per inch, so 200 pixels measure
    // about 100 points; zero or the default leaves one point per pixel.
    auto dpi = [](int dotsPerMeter, int unstatedDotsPerMeter) {
        return dotsPerMeter > 0 && dotsPerMeter != unstatedDotsPerMeter ? dotsPerMeter * metresPerInch : 72.0;
    };
    const double dpiX = dpi(_image.dotsPerMeterX(), unstated.dotsPerMeterX());
    const double dpiY = dpi(_image.dotsPerMeterY(), unstated.dotsPerMeterY());
    return QSizeF(_image.width() * 72.0 / dpiX, _image.height() * 72.0 / dpiY);
}

Ref<Object> Image::deepCopy(CopyMemo&) const
{
    // Immutable, and QImage shares its pixels copy-on-write.
    return Ref<Object>(const_cast<Image*>(this));
}

bool Image::isEqual(const Object& other) const
{
    auto* o = dynamic_cast<const Image*>(&other);
    // QImage compares contents but not resolution, so equal images may still differ in size().
    return o && o->_image == _image;
}

void Image::encode(ArchiveWriter& writer) const
{
    QByteArray png;
    if (!_image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        _image.save(&buffer, "PNG");
    }
    writer.encodeBytes(png);
}

Ref<Object> Image::decode(ArchiveReader& reader)
{
    const QByteArray png = reader.decodeBytes();
    // Checked first, because empty bytes alone count as a valid null picture below.
    if (!reader.ok())
        return nullptr;
    QImage image;
    if (!png.isEmpty() && !image.loadFromData(png, "PNG")) {
        reader.fail(QStringLiteral("bad image data"));
        return nullptr;
    }
    return create(image);
}

QString Image::description() const
{
    return QStringLiteral("<Image %1 x %2>").arg(_image.width()).arg(_image.height());
}

} // namespace ziv
