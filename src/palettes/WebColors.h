// The 216 web-safe colours in the order the colour grids show them, six a row.
#pragma once

#include "platform/values/Array.h"

#include <array>
#include <cstdint>

namespace ziv {

using WebColor = std::array<std::uint8_t, 3>;

const std::array<WebColor, 216>& webSafeColors();
// The first count colours of the table (all of them for a larger count) as calibrated RGB
// colours, opaque.
Ref<Array> webSafeColorList(int count = 216);

} // namespace ziv
