// What the engine needs from the application, which it cannot include: the application installs
// these when it starts. Each has a harmless default, so the engine also works alone (in tests,
// benchmarks and the multi-file find).
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <functional>

namespace ziv {

class OutlineItem;

struct StylesheetHooks {
    // The application's default text attributes (the preference "global.defaultFont", fonts
    // restored); null when it cannot be read. Callers copy it before changing anything.
    // Answer the same object until the preference changes: compiling keeps composed fonts per
    // default dictionary. Default: null, so the engine falls back to the user font at the system
    // font size.
    static std::function<Ref<Dictionary>()>& defaultFontDict();
    // Replaces the evaluation of a "filter" or "no-children" style's conditions (tests use it to
    // choose the answer). Default: empty, and the conditions are evaluated against the item over
    // all its fields (`isItemSatisfiedFilterRule`).
    static std::function<bool(const Ref<Array>& conditions, OutlineItem* item)>& filterConditionsSatisfied();
};

// The application's default font dictionary through the hook; null when there is none.
Ref<Dictionary> applicationDefaultFontDict();

} // namespace ziv
