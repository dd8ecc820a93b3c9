// Pictures held as values: archived with their pixels and resolution, sized in points.
#include "platform/values/Archiver.h"
#include "platform/values/Dictionary.h"
#include "platform/values/Image.h"
#include "support/qt_printers.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace ziv;

namespace {

// PPM keeps no resolution Qt would read back.
QByteArray encodedWithoutResolution(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PPM");
    return bytes;
}

} // namespace

TEST(ImageValue, ArchivesWithPixelsAndResolution)
{
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    picture.setDotsPerMeterX(int(std::lround(144 / 0.0254)));
    picture.setDotsPerMeterY(int(std::lround(144 / 0.0254)));
    const auto image = Image::create(picture);
    EXPECT_NEAR(image->size().width(), 10, 0.01);
    EXPECT_NEAR(image->size().height(), 5, 0.01);

    const auto root = Dictionary::create({{"preview", Value(image)}, {"again", Value(image)}});
    QString error;
    const Value back = unarchiveObjectWithData(archivedDataWithRootObject(Value(root), &error), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const Ref<Image> decoded = back.toDictionary()->objectForKey("preview").as<Image>();
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*image));
    EXPECT_EQ(decoded->image().dotsPerMeterX(), picture.dotsPerMeterX());
    EXPECT_EQ(back.toDictionary()->objectForKey("again").as<Image>().get(), decoded.get()); // shared once

    // A picture whose file states no resolution measures a point per pixel.
    QImage unstated(30, 12, QImage::Format_RGB32);
    unstated.fill(Qt::white);
    EXPECT_EQ(Image::create(QImage::fromData(encodedWithoutResolution(unstated)))->size(), QSizeF(30, 12));

    // An image without pixels survives too.
    const Value empty = unarchiveObjectWithData(archivedDataWithRootObject(Value(Image::create(QImage()))));
    ASSERT_TRUE(empty.as<Image>());
    EXPECT_TRUE(empty.as<Image>()->image().isNull());
}
