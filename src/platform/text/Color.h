// Colours as the text and the stylesheets keep them: components in a named colour space, with
// every space convertible to calibrated RGB (the space all comparisons and colour texts use).
#pragma once

#include "platform/values/Object.h"

#include <QColor>
#include <QImage>

namespace ziv {

class ArchiveReader;

class Color final : public Object {
public:
    enum class Space : std::uint8_t {
        CalibratedRGB,
        DeviceRGB,
        CalibratedWhite, // grey
        DeviceWhite,
        Pattern, // an image tiled as a colour; has no RGB components
    };

    static Ref<Color> colorWithCalibratedRed(double red, double green, double blue, double alpha);
    static Ref<Color> colorWithDeviceRed(double red, double green, double blue, double alpha);
    static Ref<Color> colorWithCalibratedWhite(double white, double alpha);
    static Ref<Color> colorWithDeviceWhite(double white, double alpha);
    static Ref<Color> colorWithPatternImage(const QImage& image);
    // From a Qt colour, in calibrated RGB; an invalid QColor gives null.
    static Ref<Color> colorWithQColor(const QColor& color);

    // Shared instances; colours are immutable, so one object serves every text.
    static Ref<Color> clearColor(); // black with alpha 0
    static Ref<Color> blackColor();
    static Ref<Color> whiteColor();

    Space colorSpace() const { return _space; }
    // The colour in calibrated RGB, or null when it has no RGB form (a pattern).
    Ref<Color> colorUsingCalibratedRGB() const;

    // For RGB spaces the stored components; for grey spaces each colour component is the white.
    // A pattern answers 0.
    double redComponent() const { return _space == Space::Pattern ? 0 : _c[0]; }
    double greenComponent() const { return _space == Space::Pattern ? 0 : (isGrey() ? _c[0] : _c[1]); }
    double blueComponent() const { return _space == Space::Pattern ? 0 : (isGrey() ? _c[0] : _c[2]); }
    double whiteComponent() const { return isGrey() ? _c[0] : (_c[0] + _c[1] + _c[2]) / 3.0; }
    double alphaComponent() const { return _space == Space::Pattern ? 1.0 : _alpha; }
    const QImage& patternImage() const { return _pattern; }

    Ref<Color> colorWithAlphaComponent(double alpha) const;
    // For drawing. A pattern gives transparent black (draw it with patternImage instead).
    QColor toQColor() const;

    QString className() const override { return QStringLiteral("Color"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    // Equal when the spaces and components are equal (the platform's equality); colours of
    // different spaces compare with `isSameColor` instead.
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

    Color(Space space, double c0, double c1, double c2, double alpha);

private:
    bool isGrey() const { return _space == Space::CalibratedWhite || _space == Space::DeviceWhite; }

    Space _space;
    double _c[3];
    double _alpha;
    QImage _pattern;
};

} // namespace ziv
