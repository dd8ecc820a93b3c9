/*
 * Compares, archives and describes shadows. The archive order is offset width, offset height, blur
 * radius and color, with nil for a missing color, and `decode` must follow `encode` in it.
 */
#include "platform/text/Shadow.h"

#include "platform/values/Archiver.h"
#include "platform/values/Value.h"

namespace ziv {

bool Shadow::isEqual(const Object& other) const
{
    auto o = dynamic_cast<const Shadow*>(&other);
    if (!o || o->_offset != _offset || o->_blurRadius != _blurRadius)
        return false;
    // Two missing colors are equal; a missing one never equals a set one, even one that looks like
    // the default.
    if (!_color || !o->_color)
        return !_color && !o->_color;
    return _color->isEqual(*o->_color);
}

void Shadow::encode(ArchiveWriter& writer) const
{
    writer.encodeDouble(_offset.width());
    writer.encodeDouble(_offset.height());
    writer.encodeDouble(_blurRadius);
    writer.encodeValue(_color ? Value(_color) : Value());
}

Ref<Object> Shadow::decode(ArchiveReader& reader)
{
    // Declarators run left to right, which keeps the read order; as arguments of one call the
    // reads would have no fixed order.
    double w = reader.decodeDouble(), h = reader.decodeDouble(), blur = reader.decodeDouble();
    Value color = reader.decodeValue();
    if (!reader.ok())
        return nullptr;
    return create(QSizeF(w, h), blur, color.as<Color>());
}

QString Shadow::description() const
{
    return QStringLiteral("Shadow {%1, %2} blur %3 %4")
        .arg(_offset.width())
        .arg(_offset.height())
        .arg(_blurRadius)
        .arg(_color ? _color->description() : QStringLiteral("default"));
}

} // namespace ziv
