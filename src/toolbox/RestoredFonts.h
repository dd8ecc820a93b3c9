// The fonts of texts read from storage, restored from their saved descriptors
// (restoreTypographyTextAttributes): looked up once per kind while a scope lives.
#pragma once

#include "toolbox/RouteSwitch.h"
#include "toolbox/ThreadScope.h"

#include <memory>

namespace ziv {

struct RestoredFonts;

// While one lives on a thread, the fonts restored there from saved descriptors are looked up
// once per kind (an equal descriptor at the same size), and the texts of one kind share one
// font: texts read one after another mostly share their saved typography. For work that reads
// many texts at once and installs no fonts meanwhile.
class RestoredFontsScope : public ThreadScope<RestoredFontsScope, RestoredFonts> {
public:
    RestoredFontsScope();
    ~RestoredFontsScope();

private:
    RestoredFonts* _memo;
};

namespace typography_restore {
// Whether fonts are restored by the program's route (a text of one run read in one change,
// fonts looked up once per kind in a RestoredFontsScope) or by the plain one the tests compare
// it with.
inline RouteSwitch quickRoute;
} // namespace typography_restore

} // namespace ziv
