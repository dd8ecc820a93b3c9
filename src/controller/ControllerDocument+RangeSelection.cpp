// Selection gestures: the field at the cursor, one field by one, a range in display order, a
// dragged rectangle, Select All step by step and clearing step by step.
#include "controller/ControllerDocument.h"

namespace ziv {

void ControllerDocument::selectFieldAtCursor() { }
void ControllerDocument::unselectFieldAtCursor() { }
void ControllerDocument::toggleSelectedFieldAtCursor() { }
void ControllerDocument::selectItemAtCursor() { }
void ControllerDocument::selectFieldOneByOne(const QString&, ControllerItem*) { }
void ControllerDocument::rangeSelectTo(ControllerItem*, const QString&) { }
void ControllerDocument::selectFieldToCursor() { }
void ControllerDocument::selectFieldsInRect(const QRectF&, bool) { }
void ControllerDocument::selectAll() { }
void ControllerDocument::unselectAll() { }
void ControllerDocument::setSelectedItem(ControllerItem*) { }
bool ControllerDocument::addSelectedItem(ControllerItem*) { return false; }

} // namespace ziv
