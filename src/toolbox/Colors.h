// Colours as text, their comparison, and the palette of the 216 web colours.
#pragma once

#include "platform/text/Color.h"

#include <QString>

namespace ziv {

// "[%f] [%f] [%f] [%f]": red, green, blue and alpha in calibrated RGB.
QString stringFromColor(const Ref<Color>& color);
Ref<Color> colorFromString(const QString& string);
bool isSameColor(const Ref<Color>& a, const Ref<Color>& b);
// Component 0 red, 1 green, 2 blue of a palette entry, 0-255; 0 outside the table.
int webColorTable(int entry, int component);

} // namespace ziv
