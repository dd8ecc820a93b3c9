// The window's view modes: the outline mode's controller is made with the window, the tree
// mode's when the tree mode is first shown; the items' cells of the mode shown are the ones every
// layout, drawing and hit test reaches.
#include "document_window/DocumentWindow.h"

#include "document/OutlinerDocument.h"
#include "document_window/WindowItemCell.h"
#include "model/Document.h"
#include "model/Outline.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/YX_baseView.h"
#include "views/tree/ControllerTreeView.h"

#include <QSplitter>

namespace ziv {

int DocumentWindow::viewMode() const
{
    return _outlinerDocument->viewMode();
}

void DocumentWindow::setViewMode(int mode)
{
    if (mode < 0 || mode >= int(_view_controllers.size()) || mode == viewMode())
        return;
    // The field editor sits on a pane of the mode that goes.
    parkFieldEditor();
    ControllerOutlinerView* leaving = _view;
    _outlinerDocument->setViewMode(mode);
    if (!_view_controllers[size_t(mode)])
        _view_controllers[size_t(mode)] = std::make_unique<ControllerTreeView>(_controller.get(), this, &_host);
    _view = _view_controllers[size_t(mode)].get();
    _host.setControllers(_controller.get(), _view);
    Document& document = _outlinerDocument->document();
    if (OutlineViewColumns* columns = _view->columnManager())
        columns->setViewController(_view);

    Outline& outline = document.outline();
    auto point = [&](OutlineItem* item) {
        pointItemAtViewCell(item, mode);
        if (OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item))
            cell->updateStylesheetArrayCacheWithColumns();
    };
    if (OutlineItem* top = outline.topItem())
        point(top);
    for (OutlineItem* item : outline.items())
        point(item);

    // The panes of the mode shown take the place of the others.
    QSplitter* panes = _view->baseSplitView();
    const int index = leaving ? _documentSplit->indexOf(leaving->baseSplitView()) : -1;
    if (index >= 0)
        _documentSplit->replaceWidget(index, panes);
    else
        _documentSplit->insertWidget(0, panes);
    panes->show();
    if (_view->drawingBaseViews().empty()) {
        _view->splitEditor();
        _view->setFocusedBaseView(_view->drawingBaseViews().front());
    }
    layOutPanes();
    _view->updateDrawingArea();
    // The commands of the panes go to the mode shown.
    if (YX_baseView* focused = _view->focusedBaseView())
        focused->setFocus(Qt::OtherFocusReason);
}

} // namespace ziv
