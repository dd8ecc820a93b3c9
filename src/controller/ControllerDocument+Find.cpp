// Find and replace in a document.
#include "controller/ControllerDocument.h"

namespace ziv {

void ControllerDocument::resetCurrentFindTarget()
{
    const Range none {Range::NotFound, 0};
    _currentFindItem = _findOriginItem = _firstFoundItem = _findResultItem = nullptr;
    _currentFindRange = _findOriginRange = _firstFoundRange = _findResultRange = none;
    _currentFindField = _findOriginField = _firstFoundField = _findResultField = QString();
}

} // namespace ziv
