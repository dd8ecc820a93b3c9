// Saving the typography of many texts at once.
#pragma once

#include "platform/text/Font.h"
#include "platform/values/Dictionary.h"
#include "toolbox/RouteSwitch.h"
#include "toolbox/ThreadScope.h"

#include <utility>
#include <vector>

namespace ziv {

// While one lives on this thread, saveTypographyTextAttributes describes each font once: the runs
// of many fields changed together mostly hold the same few fonts, and describing each run's font
// again made a dictionary per run, a seventh of bold on 100,000 fields. Fonts never change once
// made, so the equal descriptors are shared, as the texts share their fonts; a saved descriptor
// is only ever read or replaced, never changed in place.
class SavedFontDescriptorsScope : public ThreadScope<SavedFontDescriptorsScope, SavedFontDescriptorsScope> {
public:
    SavedFontDescriptorsScope()
        : ThreadScope(this)
    {
    }

    // The font's descriptor, made at its first run.
    Ref<Dictionary> descriptorOf(const Ref<Font>& font);

    // Whether the scopes describe each font once (the program's route) or every run's font on its
    // own (the plain one the tests compare it with).
    static inline RouteSwitch quickRoute;

private:
    std::vector<std::pair<Ref<Font>, Ref<Dictionary>>> _known;
    std::size_t _last = 0;
};

} // namespace ziv
