// Keys and small helpers several import and export formats share; not part of the plug-ins'
// interface. One definition each, so the formats can be compiled as one unit.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Value.h"

#include <QString>

#include <algorithm>

namespace ziv {

inline const QString kLevel = QStringLiteral("level");
inline const QString kImageFileAttributeName = QStringLiteral("QUR image file attribute name");

// A value's text as styled text: plain strings get no attributes, anything else none at all.
inline Ref<AttributedString> attributedOf(const Value& value)
{
    if (const auto text = value.as<AttributedString>())
        return text;
    if (value.isString())
        return AttributedString::create(value.toString());
    return nullptr;
}

// A colour component from 0 to 1 as a byte.
inline unsigned component(double value)
{
    return unsigned(std::clamp(value, 0.0, 1.0) * 255.0);
}

// A file name without its last extension; a leading dot is part of the name.
inline QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

} // namespace ziv
