/*
 * Builds the splitter that holds the editor panes, connects its events to the pane code, and
 * answers column geometry questions by passing them to the document's column manager. The manager
 * is looked up through the document on each call, so each answer has a fallback for when there is
 * none: an empty rectangle, zero, null, false or, for a needed height, -1. The zoom is likewise
 * read from the document's attributes each time. Construction registers the controller with the
 * column manager, and destruction withdraws that along with the other references to it.
 */
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/LinkManager.h"

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/QUR_columnView.h"
#include "views/outlineview/QUR_column_cell.h"
#include "views/outlineview/YX_baseView.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/outlineview/YX_docSplitView.h"

#include <QSplitter>
#include <QTimer>

namespace ziv {

ControllerOutlinerView::ControllerOutlinerView(
    ControllerDocument* controller, OutlineViewDocument* nsDocument, OutlineCellHost* host)
    : _document(controller ? controller->document() : nullptr)
    , _document_controller(controller)
    , _ns_document(nsDocument)
    , _cellHost(host)
{
    if (OutlineViewColumns* columns = columnManager())
        columns->setViewController(this);
    auto* split = new YX_docSplitView;
    // Lets a pane be dragged down to no height, which updateSplitViewsSizes takes as a request to
    // remove it.
    split->setChildrenCollapsible(true);
    split->setHandleWidth(3);
    split->dividerDoubleClicked = [this](int index) { collapsePaneForDoubleClickOnDivider(index); };
    split->liveResizeEnded = [this](bool widthChanged) {
        if (_ns_document)
            _ns_document->resizeBaseView(widthChanged);
    };
    _baseSplitView = split;
    QObject::connect(split, &QSplitter::splitterMoved, split, [this](int, int) { updateSplitViewsSizes(); });
}

ControllerOutlinerView::~ControllerOutlinerView()
{
    // The items kept with a family may be held by nothing else (deleted since): they go while
    // the view that made their cells still stands.
    _walkedFamilyHint = {};
    _collapsedFamily = {};
    _stackedFamily = {};
    // The noted lag is a member of this object, so the pointer to it would dangle. It is cleared
    // only if it is this controller's own.
    if (rowsLag())
        ControllerItem::setLaggingRows(nullptr);
    LinkManager::sharedInstance().forgetDocument(this);
    // Another controller may have registered with the same columns since; its registration stays.
    if (OutlineViewColumns* columns = columnManager())
        if (columns->viewController() == this)
            columns->setViewController(nullptr);
    // Panes that outlive the controller (their window still holds them) draw nothing of it.
    for (YX_baseView* view : _drawingBaseViews) {
        if (QUR_columnView* pane = paneOf(view))
            pane->setDocument(nullptr, view->scrollView(), nullptr);
        view->setDocument(nullptr);
    }
    // A splitter placed in a window belongs to its Qt parent and is deleted there. The QPointer is
    // null if that has already happened.
    if (_baseSplitView && !_baseSplitView->parent())
        delete _baseSplitView.data();
}

OutlineViewColumns* ControllerOutlinerView::columnManager() const
{
    return _document ? dynamic_cast<OutlineViewColumns*>(&_document->columns()) : nullptr;
}

// Returning a reference needs an object that outlives the call, hence the static dictionary when
// there is no document.
const Ref<Dictionary>& ControllerOutlinerView::documentAttributes() const
{
    static const Ref<Dictionary> none = Dictionary::create();
    return _document ? _document->attributes() : none;
}

// Zero or negative values read as 1.0, so callers can multiply and divide by the result.
double ControllerOutlinerView::scalingFactor() const
{
    const double scale = documentAttributes()->doubleForKey(QStringLiteral("editor.scaling_factor"));
    return scale > 0 ? scale : 1.0;
}

QSplitter* ControllerOutlinerView::baseSplitView() const
{
    return _baseSplitView.data();
}

// --- OutlineLayout: the column geometry (items' frames and widths come from OutlineCellFrames)

QRectF ControllerOutlinerView::rectForIdentifier(const QString& identifier) const
{
    OutlineViewColumns* columns = columnManager();
    return columns ? columns->rectForIdentifier(identifier) : QRectF();
}
float ControllerOutlinerView::frontColumnsWidth() const
{
    OutlineViewColumns* columns = columnManager();
    return columns ? columns->frontColumnsWidth() : 0.0f;
}
Ref<Dictionary> ControllerOutlinerView::columnDictionaryAtX(float x) const
{
    OutlineViewColumns* columns = columnManager();
    return columns ? columns->columnDictionaryAtX(x) : Ref<Dictionary>();
}
bool ControllerOutlinerView::hasColumnCell(const QString& identifier) const
{
    OutlineViewColumns* columns = columnManager();
    return columns && columns->columnCellForIdentifier(identifier);
}
QRectF ControllerOutlinerView::cellRectForIdentifier(
    const QString& identifier, const QString& field, ControllerItem* item) const
{
    OutlineViewColumns* columns = columnManager();
    QUR_column_cell* cell = columns ? columns->columnCellForIdentifier(identifier) : nullptr;
    return cell ? cell->cellRectForIdentifier(field, item) : QRectF();
}

// Answers -1 when the height cannot be worked out: no item, no document, no column manager or no
// cell for the field's column.
double ControllerOutlinerView::neededFieldHeight(ControllerItem* item, const QString& field) const
{
    OutlineViewColumns* columns = columnManager();
    if (!item || !columns || !_document)
        return -1.0;
    const Ref<Dictionary> column = _document->columns().columnsDictionaryForField(field);
    const QString identifier = column ? column->stringForKey(ColumnKeyIdentifier) : QString();
    QUR_column_cell* cell = columns->columnCellForIdentifier(identifier);
    if (!cell)
        return -1.0;
    // Sizing the cell lays its fields out again at the column's width: the field's rectangle
    // afterwards is the one its text now needs.
    const QSizeF size = cell->sizeOfCellWithItem(
        item, float(columns->rectForIdentifier(identifier).width()), column, nullptr, false);
    const QRectF rect = cell->cellRectForIdentifier(field, item);
    // A field without a rectangle of its own takes the whole cell's height: in a cell 40 high, a
    // field rectangle of 18 gives 18, an empty one 40.
    return rect.isEmpty() ? size.height() : rect.height();
}

} // namespace ziv
