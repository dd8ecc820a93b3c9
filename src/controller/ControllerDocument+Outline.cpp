// Statistics, parent check states and the neighbour-dependent layout data of the items a
// structure change touched.
#include "controller/ControllerDocument.h"

namespace ziv {

void ControllerDocument::updateStatisticsForChangedItems(const std::vector<ControllerItem*>&) { }
void ControllerDocument::setCheckedForUndoWithPointers(const Ref<Array>&) { }
bool ControllerDocument::updateLayoutForChangedItems(const std::vector<ControllerItem*>& items) { return items.empty(); }

} // namespace ziv
