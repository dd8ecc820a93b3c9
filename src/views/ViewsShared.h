#pragma once

// Keys and small helpers the views library sources share; not part of its interface.

#include "model/ControllerItem.h"
#include "platform/text/Color.h"
#include "platform/values/Dictionary.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QColor>
#include <QString>

namespace ziv {

inline const QString KeyBackgroundColor = QStringLiteral("background-color");
inline const QString KeyExpand = QStringLiteral("expand");
inline const QString KeyFold = QStringLiteral("fold");
inline const QString KeyShow = QStringLiteral("show");
inline const QString KeyTypingAttributes = QStringLiteral("typing attributes");

// The colour a style stores under a key, or the fallback when it (or the style) has none.
inline QColor colorOf(const Ref<Dictionary>& style, const QString& key, const QColor& fallback)
{
    if (Ref<Color> color = style ? style->objectForKey(key).as<Color>() : nullptr)
        return color->toQColor();
    return fallback;
}

inline QColor colorOfValue(const Value& value)
{
    if (Ref<Color> color = value.as<Color>())
        return color->toQColor();
    return {};
}

inline OutlineViewItemCell* cellOf(ControllerItem* item)
{
    return OutlineViewItemCell::cellOf(item);
}

} // namespace ziv
