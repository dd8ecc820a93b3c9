// Comments, the comment pane and speaker's notes.
#include "controller/ControllerDocument.h"

#include "model/ControllerItem.h"

namespace ziv {

void ControllerDocument::clickNotePaneForItem(ControllerItem* item)
{
    // The comment pane's client follows the cursor; the pane itself is the comment group's.
    if (item)
        setCursoredItemPointer(item->pointerDictionary(), false);
}

} // namespace ziv
