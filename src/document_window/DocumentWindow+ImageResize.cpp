// The window's picture-resizing overlay: one per window, moved into the editor pane that has the
// focus or into the comment view before the controller shows it, and the size panel.
#include "document_window/DocumentWindow.h"

#include "controller/ControllerDocument.h"
#include "views/editor/ImageResizeView.h"
#include "views/editor/QUR_imageResizePanel.h"
#include "views/editor/YX_noteView.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/QUR_docScrollView.h"
#include "views/outlineview/YX_baseView.h"

#include <QScrollBar>

namespace ziv {

ImageResizeOverlay* DocumentWindow::imageResizeView() const
{
    return imageResizeOverlay();
}

ImageResizeView* DocumentWindow::imageResizeOverlay() const
{
    if (!_imageResizeView) {
        auto* self = const_cast<DocumentWindow*>(this);
        _imageResizeView = new ImageResizeView(self);
        _imageResizeView->setDocument(_controller.get(), notificationObject());
    }
    return _imageResizeView;
}

void DocumentWindow::placeImageResizeView(bool inNoteView)
{
    ImageResizeView* overlay = imageResizeOverlay();
    // A revert makes the controller anew.
    overlay->setDocument(_controller.get(), notificationObject());
    if (inNoteView && _noteView) {
        if (overlay->parentWidget() != _noteView->viewport())
            overlay->setParent(_noteView->viewport());
        // The comment view is as tall as its text and shows it unzoomed from its own top left.
        overlay->setViewMapping(nullptr, 1);
        return;
    }
    auto* pane = dynamic_cast<YX_baseView*>(focusedBaseView());
    if (!pane)
        for (DrawingView* view : drawingBaseViews())
            if ((pane = dynamic_cast<YX_baseView*>(view)))
                break;
    if (!pane)
        return;
    if (overlay->parentWidget() != pane)
        overlay->setParent(pane);
    const QPointer<YX_baseView> view = pane;
    overlay->setViewMapping(
        [view](QPointF point) {
            if (!view)
                return point;
            const QUR_docScrollView* scroll = view->scrollView();
            const QPointF offset = scroll
                ? QPointF(scroll->horizontalScrollBar()->value(), scroll->verticalScrollBar()->value())
                : QPointF();
            return point * view->scale() - offset;
        },
        pane->scale());
}

QSizeF DocumentWindow::runImageSizePanel(QSizeF proposal)
{
    return QUR_imageResizePanel::sizeAsker()(this, proposal);
}

} // namespace ziv
