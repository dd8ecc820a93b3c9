// Progress of the controller's long loops, reported through its owner's progress panel.
#pragma once

#include "controller/ControllerOwner.h"

#include <algorithm>
#include <cstddef>

namespace ziv {

// Reports only for lists of 1,000 entries or more, about fifty times; `base` and `span` place the
// loop within a longer task's share of the bar.
class ProgressSteps {
public:
    ProgressSteps(ControllerOwner* owner, size_t count, double base = 0.0, double span = 1.0)
        : _owner(count > 999 ? owner : nullptr)
        , _count(count)
        , _step(std::max<size_t>(1, count / 50))
        , _base(base)
        , _span(span)
    {
    }
    void at(size_t index) const
    {
        if (_owner && index % _step == 0)
            _owner->setProgressRate(_base + _span * double(index + 1) / double(_count));
    }

private:
    ControllerOwner* _owner;
    size_t _count;
    size_t _step;
    double _base;
    double _span;
};

} // namespace ziv
