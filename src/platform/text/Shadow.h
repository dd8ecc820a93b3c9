// The shadow attribute of text.
#pragma once

#include "platform/text/Color.h"
#include "platform/values/Object.h"

#include <QSizeF>

namespace ziv {

// Holds the offset, blur radius and optional color of a shadow as a value fixed at construction.
// The constructor freezes the object and there are no setters, so a different shadow means
// creating a new one.
class ArchiveReader;

// A shadow under text (the shadow attribute).
class Shadow final : public Object {
public:
    Shadow(QSizeF offset, double blurRadius, const Ref<Color>& color)
        : _offset(offset)
        , _blurRadius(blurRadius)
        , _color(color)
    {
        setMutable(false);
    }
    static Ref<Shadow> create(QSizeF offset, double blurRadius, const Ref<Color>& color)
    {
        return makeRef<Shadow>(offset, blurRadius, color);
    }
    QSizeF shadowOffset() const { return _offset; }
    double shadowBlurRadius() const { return _blurRadius; }
    // Null means the default, black at one third opacity.
    Ref<Color> shadowColor() const { return _color; }

    QString className() const override { return QStringLiteral("Shadow"); }
    // A frozen shadow serves as its own copy, so nothing is allocated and the memo is not
    // consulted. The cast drops const because Ref takes a non-const pointer.
    Ref<Object> deepCopy(CopyMemo&) const override { return Ref<Object>(const_cast<Shadow*>(this)); }
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

private:
    QSizeF _offset;
    double _blurRadius;
    Ref<Color> _color;
};

} // namespace ziv
