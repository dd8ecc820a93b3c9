// Editor panes: splitting, collapsing, the height of every pane's document view, and the zoom.
#include "views/outlineview/ControllerOutlinerView.h"

#include "controller/ControllerDocument.h"
#include "controller/FieldEditor.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "platform/actions/Responder.h"
#include "toolbox/AdvancedLog.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/outlineview/QUR_columnHeaderView.h"
#include "views/outlineview/QUR_columnView.h"
#include "views/outlineview/QUR_docScrollView.h"
#include "views/outlineview/YX_baseView.h"

#include <QGuiApplication>
#include <QScrollBar>
#include <QSplitter>

#include <QToolButton>

#include <cmath>

namespace ziv {

namespace {
// Null when nothing is being edited, or when the controller, its owner or the editor is absent.
// Callers fetch the item before ending editing, as resuming needs it.
ControllerItem* editingItemOf(ControllerDocument* controller)
{
    ControllerOwner* owner = controller ? controller->outlinerDocument() : nullptr;
    FieldEditor* editor = owner ? owner->textview() : nullptr;
    return editor ? editor->editingItem() : nullptr;
}
} // namespace

// Climbs from the view itself to the nearest enclosing column view; null for a null view or one
// outside a pane. It still works once the pane has left the splitter.
QUR_columnView* ControllerOutlinerView::paneOf(YX_baseView* view) const
{
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* pane = dynamic_cast<QUR_columnView*>(w))
            return pane;
    return nullptr;
}

// The highlight depends on how many panes are listed, so change _drawingBaseViews before calling
// this. Null clears it on every listed pane.
void ControllerOutlinerView::setFocusedBaseView(YX_baseView* view)
{
    _focusedBaseView = view;
    const bool several = _drawingBaseViews.size() > 1;
    for (YX_baseView* pane : _drawingBaseViews)
        if (QUR_docScrollView* scroll = pane->scrollView())
            scroll->setHighlighed(several && pane == view);
}

void ControllerOutlinerView::updatePanes()
{
    if (QSplitter* split = baseSplitView())
        split->update();
    for (YX_baseView* pane : _drawingBaseViews)
        pane->update();
}

float ControllerOutlinerView::focusedPaneWidth() const
{
    if (!_focusedBaseView)
        return 0;
    // A frame 900 wide over a widget 700 wide gives 900; a frame of 500 gives 700.
    return float(std::max<double>(_focusedBaseView->frameSize().width(), _focusedBaseView->width()));
}

// Adds a pane at the end of the splitter, focuses it and returns its view. Editing is put away
// first and resumed only once the new pane is listed, sized and focused.
YX_baseView* ControllerOutlinerView::splitEditor()
{
    const double s = scalingFactor();
    ControllerItem* editing = editingItemOf(_document_controller);
    if (editing)
        _document_controller->setEditingWoUndo(false, editing, false);

    auto* pane = new QUR_columnView;
    auto* scroll = new QUR_docScrollView;
    YX_baseView* view = scroll->baseView();
    view->setDocument(this);
    scroll->setZoomImageName(QUR_docScrollView::zoomImageNameForFactor(s));
    pane->setDocument(this, scroll, columnManager());
    _baseSplitView->addWidget(pane);
    QObject::connect(scroll->splitButton(), &QToolButton::clicked, scroll, [this] { splitEditor(); });
    QObject::connect(scroll->collapseButton(), &QToolButton::clicked, scroll,
        [this, button = scroll->collapseButton()] { collapseEditor(button); });
    // The zoom and options buttons send the window's commands, which know the zoom steps, the
    // zoom menu and the document's menu.
    const std::pair<QToolButton*, QString> buttons[] = {
        {scroll->zoomButton(), QStringLiteral("zoomOutlineEditorWithButton:")},
        {scroll->optionButton(), QStringLiteral("popupContextualMenuForDocument:")}};
    for (const auto& [button, action] : buttons)
        if (button)
            QObject::connect(button, &QToolButton::clicked, scroll, [this, button = button, action = action] {
                if (auto* window = dynamic_cast<Responder*>(_ns_document))
                    window->performAction(action, button);
            });

    // Listed before the sizes are computed, since updateSplitViewsSizes handles listed views only.
    _drawingBaseViews.push_back(view);
    const bool several = _drawingBaseViews.size() > 1;
    for (YX_baseView* each : _drawingBaseViews)
        each->scrollView()->collapseButton()->setEnabled(several);
    view->setFrameSize(QSizeF(view->width(), view->height()));
    pane->updateColumnHeaderVisibility();
    // Kept now, because updateSplitViewsSizes may remove a collapsed pane and move the focus.
    YX_baseView* previous = _focusedBaseView;
    updateSplitViewsSizes();
    if (previous)
        previous->scrollRectToVisible(QRectF(0, 0, 640, 240));
    setFocusedBaseView(view);
    view->setFocus();
    if (editing)
        _document_controller->setEditingWoUndo(true, editing, true);
    else if (ControllerOwner* owner
        = _document_controller ? _document_controller->outlinerDocument() : nullptr)
        if (FontConfigurer* configurer = owner->fontConfigurer())
            configurer->setNeedsReloadText(true);
    if (_ns_document)
        _ns_document->enableKeyboardNavigationIfNeeded();
    _baseSplitView->update();
    return view;
}

// The pane is the sender or the ancestor of it whose direct parent is a splitter. It is only
// marked here; updateSplitViewsSizes does the removal, and a single remaining pane is left alone.
void ControllerOutlinerView::collapseEditor(QWidget* sender)
{
    QWidget* w = sender;
    QWidget* outermost = sender;
    while (w && !dynamic_cast<QSplitter*>(w->parentWidget())) {
        outermost = w;
        w = w->parentWidget();
    }
    if (!w) {
        ADVANCED_LOG("*** failed to find a subclass of NSSplitView: %@",
            QString::fromLatin1(outermost ? outermost->metaObject()->className() : "nil"));
        return;
    }
    if (_drawingBaseViews.size() < 2)
        return;
    w->setProperty("zivCollapsed", true);
    updateSplitViewsSizes();
}

// Empties the pane list altogether, where collapseEditor leaves one pane. Editing ended here is
// not resumed.
void ControllerOutlinerView::collapseAllSplitEditors()
{
    ControllerItem* editing = editingItemOf(_document_controller);
    if (editing)
        _document_controller->setEditingWoUndo(false, editing, false);
    for (auto it = _drawingBaseViews.rbegin(); it != _drawingBaseViews.rend(); ++it)
        if (QUR_columnView* pane = paneOf(*it)) {
            pane->hide();
            pane->setParent(nullptr);
            pane->deleteLater();
        }
    _drawingBaseViews.clear();
    setFocusedBaseView(nullptr);
    _drawingBaseView = nullptr;
    if (_baseSplitView)
        _baseSplitView->update();
}

// Fits each view's frame height to the zoomed document while keeping the scroll position, then
// removes a collapsed pane. The loop remembers one such pane, the last found; the method then
// calls itself to size the rest and catch others. This ends because each removal shortens the list
// and a lone pane never counts as collapsed.
void ControllerOutlinerView::updateSplitViewsSizes()
{
    const double s = scalingFactor();
    const double H = _documentHeight;
    YX_baseView* collapsed = nullptr;
    const bool splitShown = _baseSplitView && _baseSplitView->isVisible();
    for (YX_baseView* view : _drawingBaseViews) {
        const double clipH = view->height();
        QUR_columnView* pane = paneOf(view);
        // Collapsed means marked, or squeezed to no height. The height counts only while the
        // splitter is visible, since panes not yet shown may have none.
        if (_drawingBaseViews.size() >= 2
            && ((pane && pane->property("zivCollapsed").toBool())
                || (splitShown && pane && pane->height() <= 0)))
            collapsed = view;
        const QRectF V = view->visibleRect();
        const double Fw = view->frameSize().width();
        const double Fh = view->frameSize().height();
        const double Hs = H * s;
        const double m = std::max(Hs, Fh);
        const double Vs = s * V.height();
        double height = 0;
        // The pane outgrew the part shown so far, so the frame grows by the difference: with s 1,
        // H and Fh 1000, clipH 600 and V.height 500, it becomes 600 - 500 + 1000 = 1100.
        if (clipH > std::ceil(Vs)) {
            height = clipH - Vs + m;
        } else {
            const double rest = (H - V.y()) * s;
            // Too little document is left below the visible top to fill the pane, so the frame
            // stays long enough to hold the scroll position. With s 2, H 500, V.y 400, V.height
            // 150, clipH 300 and Fh 1100, rest is 200 and t 1100, giving 800 + 300 = 1100.
            if (clipH > rest) {
                const double t = m - (Vs - clipH);
                height = t > rest ? s * V.y() + clipH : t;
            } else {
                // Here an overlong frame shrinks back: with s 1, H 1000, V.y 300 and Fh 1200, rest
                // 700 is below m 1200, giving 1000.
                height = rest < m ? Hs : m;
            }
        }
        view->setFrameSize(QSizeF(Fw, std::max(clipH, height)));
    }
    if (collapsed) {
        ControllerItem* editing = editingItemOf(_document_controller);
        if (editing)
            _document_controller->setEditingWoUndo(false, editing, false);
        std::erase(_drawingBaseViews, collapsed);
        if (_drawingBaseView == collapsed)
            _drawingBaseView = nullptr;
        if (QUR_columnView* pane = paneOf(collapsed)) {
            pane->hide();
            pane->setParent(nullptr);
            // Deletion waits for the event loop, because this may run inside a click on one of the
            // pane's own buttons.
            pane->deleteLater();
        }
        collapsed->setDocument(nullptr);
        setFocusedBaseView(_drawingBaseViews.empty() ? nullptr : _drawingBaseViews.front());
        updateSplitViewsSizes();
        if (_drawingBaseViews.size() == 1)
            _drawingBaseViews.front()->scrollView()->collapseButton()->setEnabled(false);
        if (editing)
            _document_controller->setEditingWoUndo(true, editing, true);
    }
    updateDrawingArea();
}

void ControllerOutlinerView::collapsePaneForDoubleClickOnDivider(int handleIndex)
{
    if (_isNoteBeingCollapsed || !_baseSplitView)
        return;
    // Blocks re-entry while the panes are being resized. Index 0 is refused below because no pane
    // lies above the first one.
    _isNoteBeingCollapsed = true;
    // The divider at index i sits above the pane at index i.
    if (handleIndex > 0 && handleIndex < _baseSplitView->count())
        if (QWidget* pane = _baseSplitView->widget(handleIndex)) {
            pane->setProperty("zivCollapsed", true);
            updateSplitViewsSizes();
        }
    _isNoteBeingCollapsed = false;
}

// The factor is cut to whole per cent: 1.25 looks for tag 125, 1.333 for 133.
int ControllerOutlinerView::zoomMenuTagForFactor(double factor, const QList<int>& tags)
{
    const int tag = int(factor * 100);
    return tags.contains(tag) ? tag : 0;
}

void ControllerOutlinerView::setEditorScalingFactor(double factor)
{
    // Written this way round, the test also catches NaN, not just zero and negative factors.
    if (!(factor > 0))
        factor = 1.0;
    ControllerItem* editing = editingItemOf(_document_controller);
    if (editing)
        _document_controller->setEditingWoUndo(false, editing, false);
    // Stored before the layout pass, since scalingFactor reads it back from the attributes.
    documentAttributes()->setObject(Value(factor), QStringLiteral("editor.scaling_factor"));
    for (YX_baseView* view : _drawingBaseViews) {
        if (QUR_columnView* pane = paneOf(view))
            pane->updateColumnHeaderVisibility();
        view->scrollView()->setZoomImageName(QUR_docScrollView::zoomImageNameForFactor(factor));
    }
    if (ControllerOwner* owner = _document_controller ? _document_controller->outlinerDocument() : nullptr)
        owner->setProgressMessage(QStringLiteral("Updating Layout"));
    recalculateOutlineLayoutOnlyForChangedItems(false, true);
    for (YX_baseView* view : _drawingBaseViews)
        view->scrollView()->updateScrollRanges();
    const std::vector<ControllerItem*>& selected = _document_controller->selectedItems();
    if (!selected.empty() && _focusedBaseView) {
        ControllerItem* last = selected.back();
        if (OutlineViewItemCell* cell = cellOf(last)) {
            const QRectF visible = _focusedBaseView->visibleRect();
            // Scrolls only when the row lies wholly above the visible area: a bottom edge at 100 +
            // 0 + 20 = 120 with the view starting at 300 does, a start at 110 does not.
            if (visible.y() > cell->itemFrame().y() + cell->cellFrame().y() + cell->cellFrame().height())
                _document_controller->makeItemVisible(last);
        }
    }
    // Comes last, so the edited item decides the final scroll position rather than the selection.
    if (editing) {
        _document_controller->setEditingWoUndo(true, editing, true);
        _document_controller->makeItemVisible(editing);
    }
}

} // namespace ziv
