// The tree-mode view controller of one document (view mode 1). It lays out, draws, splits,
// zooms and finds drop targets as the outline mode's controller does, over the items' tree-mode
// cells, which the window points the items at while it shows this mode; the connection lines run
// in the gutter right of the top row's status-indicator column, which this mode always keeps.
#pragma once

#include "views/outlineview/ControllerOutlinerView.h"

namespace ziv {

class ControllerTreeView final : public ControllerOutlinerView {
public:
    using ControllerOutlinerView::ControllerOutlinerView;
};

} // namespace ziv
