// A picture as a value: what text attributes and dictionaries hold where the platform kept an
// image object (a movie's preview picture on its attachment character). Immutable; archived as
// PNG, which keeps the pixels and the resolution.
#pragma once

#include "platform/values/Object.h"

#include <QImage>

namespace ziv {

class ArchiveReader;

class Image final : public Object {
public:
    explicit Image(const QImage& image);
    static Ref<Image> create(const QImage& image);

    const QImage& image() const { return _image; }
    // The size in points: pixels at the picture's resolution (72 per inch when it has none).
    QSizeF size() const;

    QString className() const override { return QStringLiteral("Image"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

private:
    QImage _image;
};

} // namespace ziv
