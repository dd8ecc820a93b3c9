// The view bar: expansion of the selection and of the outline, levels, invisible items, hoisting
// and the document filter.
#pragma once

#include "panes/BarPalette.h"

namespace ziv {

class ViewPalette : public BarPalette {
public:
    explicit ViewPalette(DocumentWindow* document);

protected:
    void refresh() override;
};

} // namespace ziv
