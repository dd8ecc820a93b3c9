// Labelling many items at once.
#pragma once

#include "platform/text/Color.h"
#include "platform/values/Dictionary.h"
#include "toolbox/RouteSwitch.h"
#include "toolbox/ThreadScope.h"

#include <QString>

#include <array>
#include <vector>

namespace ziv {

// While one lives on a thread, labelling reads what an item's compiled stylesheet says of its
// label (the list rule, its value and bias, the handle's size) once per compiled stylesheet, and
// the handles' characters and colours once: rows labelled one after another (a copy of 100,000
// items makes every label it reads) mostly share one compiled stylesheet, and reading them again
// cost near a third of making each label. For work that labels items and changes no stylesheet, no
// default and no colour label list meanwhile; a compiled stylesheet is replaced when it changes,
// never changed in place, and each one seen is held so that no other takes its address.
class LabelingReadsScope : public ThreadScope<LabelingReadsScope, LabelingReadsScope> {
public:
    LabelingReadsScope()
        : ThreadScope(this)
    {
    }

    // What labelling reads of a compiled stylesheet.
    struct StylesheetReads {
        Ref<Dictionary> cache; // held: compared by address
        Ref<Dictionary> rule; // the label field's list rule, or null
        Value ruleValue;
        int bias = 0;
        bool handleSizeRead = false;
        float handleSize = 16.0f;
    };

    // The reads of `cache` (null for an item without one), made on first asking.
    StylesheetReads& readsOf(const Ref<Dictionary>& cache);

    // The handle character of the default `key` (an index into the handle keys), read once.
    const QString& handleTitle(int key);

    // The colour of colour label `number`, looked up once.
    Ref<Color> labelColor(int number);

    // Whether a scope changes anything (the program's route) or every label reads its stylesheet
    // anew (the plain one the tests compare it with).
    static inline RouteSwitch quickRoute;
    static LabelingReadsScope* active();

private:
    std::vector<StylesheetReads> _stylesheets;
    std::size_t _last = 0;
    std::array<QString, 4> _titles;
    std::array<bool, 4> _titleRead {};
    std::vector<std::pair<int, Ref<Color>>> _colors;
};

} // namespace ziv
