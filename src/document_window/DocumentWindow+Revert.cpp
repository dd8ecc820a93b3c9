// Revert to Saved in an open window: every hold the window, its controller and its panes have on
// the items of the outline is let go before the package is read again (reading frees every item
// at once), and the panes are made again over the outline read.
#include "document_window/DocumentWindow.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "views/editor/YX_textView.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/YX_baseView.h"

#include <QSplitter>

namespace ziv {

void DocumentWindow::prepareForRevert()
{
    if (_textView && _textView->editingItem())
        _controller->setEditingWoUndo(false, _textView->editingItem(), false);
    _controller->unselectAll();
    // The selection's lists of items and the rows shown name items the read frees.
    _controller->deselectAllObjects();
    ControllerItem::settleLaggingRows();
    _controller->displayedItemsArray().clear();
    _controller->flushOnScreenItems();
    setDestItem(nullptr);
    setDestMode(0);
    setDraggedItem(nullptr);
    setLinkTarget(nullptr);
    _view->collapseAllSplitEditors();
}

bool DocumentWindow::revertDocument()
{
    const bool reverted = _outlinerDocument->revertDocumentToSaved();
    if (!reverted || !_view->drawingBaseViews().empty())
        return reverted;
    // Reading makes the document's column manager anew, and the panes went with the old items.
    if (OutlineViewColumns* columns = _view->columnManager())
        columns->setViewController(_view);
    _controller->registerMissingSpecialColumns();
    _view->splitEditor();
    _view->setFocusedBaseView(_view->drawingBaseViews().front());
    _view->baseSplitView()->refresh();
    _view->recalculateOutlineLayoutOnlyForChangedItems(false, true);
    _view->updateSplitViewsSizes();
    _outlinerDocument->document().outline().clearChangedItemsList();
    updateEditedMark();
    validatePanelButtons();
    return true;
}

} // namespace ziv
