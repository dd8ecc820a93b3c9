#pragma once

#include "toolbox/RouteSwitch.h"

namespace ziv::font_trait_memo {

// Whether bold, italic, Bigger and Smaller on many whole fields convert each distinct font once
// (the program's route) or every field's fonts on their own (the plain one the tests compare it
// with).
inline RouteSwitch quickRoute;

} // namespace ziv::font_trait_memo
