// The outline-mode half of an item's display state: the frames of one row (status indicators,
// handle, checkbox, label, text, comment), the layout metrics read from the item's compiled
// stylesheet, the shared label and checkbox widths of siblings, the minimum offsets of a
// subtree, field measurement with its per-field records, the handle's drag zones and the layout
// record of the document preview. A plain object: it computes frames and paints, it is no widget.
//
// Groups of methods: this file's .cpp (fields, metrics, widths, offsets, frames),
// OutlineViewItemCell+Layout.cpp, +Measure.cpp, +Dragging.cpp, +Preview.cpp.
#pragma once

#include "model/ControllerItem.h"
#include "model/OutlineItem.h"
#include "platform/values/Dictionary.h"
#include "views/outline/FamilyFrameRuns.h"
#include "views/outline/FrameF.h"
#include "views/text/TextDrawingManager.h"
#include "views/text/TextSystem.h"

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <Qt>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace ziv {

class Color;
class Columns;
class ControllerItem;
class OutlineCellHost;
class OutlineItem;
class OutlineViewItemCell;
struct StylesheetMarginsMemo;

// What answers repeated measurements of one field without measuring again.
struct FieldMeasurement {
    float lastWidth = 0; // width of the latest request
    float measuredHeight = 0; // for that width, unrounded
    float measuredWidth = -12345; // width of the latest answered request
    float singleLineWidth = -12345; // natural width of the text on one line
    bool folded = false;
    bool multiLine = true;
    // What was measured. A text is known by its identity and change count, so an edit made in
    // place is a different text; other values by equality.
    bool hasValue = false;
    std::uint64_t valueIdentity = 0;
    std::uint64_t valueChangeCount = 0;
    Value valueLeaf;
    Ref<Dictionary> attributes; // kept, so its address is never another dictionary's
    std::uint64_t attributesChangeCount = 0;
    Value format;
};
using FieldMeasurements = std::vector<std::pair<QString, FieldMeasurement>>;

// The items that carry an outline cell answer it here; the item class of the window implements
// it (the lookup of OutlineViewItemCell::cellOf can also be replaced).
class OutlineCellCarrier {
public:
    virtual ~OutlineCellCarrier() = default;
    virtual OutlineViewItemCell* outlineCell() const = 0;
};

// A rectangle the cell fills, and one it draws a border around (drawing coordinates).
struct CellFill {
    QRectF rect;
    Ref<Color> color;
};
struct CellBorder {
    QRectF rect;
    Ref<Dictionary> border;
};

// The cursor over a field.
enum class CellCursor { Arrow, IBeam, Link, Popup, PointingHand, Rev, Select, Deselect };

// What a click on a link of a locked item does.
enum class LinkAction { None, OpenInBrowser, OpenDocument, RevealInFileManager };
struct LinkDecision {
    LinkAction action = LinkAction::None;
    QUrl url;
    QString path;
};
// Web and mail addresses go to the browser; of files, only our own documents are opened, every
// other file is shown in the file manager, never launched.
LinkDecision linkDecisionForLink(const Value& link);

// Where a picker opens: above the field editor, below it when there is no room above, pulled left
// inside the screen's width.
QPointF pickerOrigin(const QRectF& editorOnScreen, QSizeF panelSize, const QRectF& screen);

class OutlineViewItemCell {
public:
    OutlineViewItemCell(OutlineCellHost* document, ControllerItem* item);
    // A cell made apart from its item, on any thread: a long outline's rows have their cells
    // made on helper threads, which take the first touch of their fresh memory off the thread
    // that lays the window out. It is neither counted nor reached from its item until that
    // thread attaches it; its maker counts the cells it made with countCellsMadeApart first.
    struct Apart { };
    OutlineViewItemCell(OutlineCellHost* document, ControllerItem* item, Apart);
    static void countCellsMadeApart(int count);
    // Points the item of a cell made apart at it, as a cell made with its item is from the start.
    void attachToItem()
    {
        if (_theItem)
            _theItem->setOutlineViewCell(this);
    }
    ~OutlineViewItemCell();
    OutlineViewItemCell(const OutlineViewItemCell&) = delete;
    OutlineViewItemCell& operator=(const OutlineViewItemCell&) = delete;

    // The cell of another item (parents, owners, siblings); null when it has none. The item's
    // own pointer answers at once; an item without one is asked through the lookup.
    static OutlineViewItemCell* cellOf(const OutlineItem* item)
    {
        if (!item)
            return nullptr;
        if (OutlineViewItemCell* cell = item->outlineViewCell())
            return cell;
        return lookUpCellOf(item);
    }
    static OutlineViewItemCell* lookUpCellOf(const OutlineItem* item);
    static std::function<OutlineViewItemCell*(const OutlineItem*)>& cellLookup();
    // Gives the rows that have no cell yet theirs, in the order of the rows, as looking each up
    // in turn would, where the window can make many at once and at least `least` rows have
    // none; answers how many it made that way (0: it left them to the lookup).
    static std::function<std::size_t(ControllerItem* const* rows, std::size_t count, std::size_t least)>&
    rowCellsMaker();
    // The cell of an item where one has been made; null for a document item whose cell would be
    // made on demand. The passes over whole families use it, so that the rows of collapsed
    // families get no cell until something asks for one.
    static OutlineViewItemCell* existingCellOf(const OutlineItem* item);
    // How many outline cells (of either view mode) exist, for tests and benchmarks.
    static int liveCellCount();

    // A cell made on demand for an item of a document that is already laid out takes what the
    // passes over the whole outline would have given it: the stylesheet's metrics, its checkbox
    // and the widest checkboxes of its children, the minima stored in its item, its list label
    // where its siblings are labelled, and its frames without bias.
    void prepareMadeOnDemand();

    OutlineCellHost* document() const { return _theDocument; }
    // Whether this is the cell of the tree mode (TreeViewItemCell), which lays its rows out with
    // the status-indicator column always in place.
    bool isTreeCell() const { return _treeMode; }
    void setDocument(OutlineCellHost* document) { _theDocument = document; }
    ControllerItem* item() const { return _theItem; }

    // --- metrics and frames
    float tabSize() const { return _metrics->tabSize; }
    float spaceBefore() const { return _metrics->spaceBefore; }
    float spaceAfter() const { return _metrics->spaceAfter; }
    float leftIndent() const { return _metrics->leftIndent; }
    int leftIndentModeForItem() const { return _metrics->leftIndentModeForItem; }
    float rightInset() const { return _metrics->rightInset; }
    int rightInsetModeForItem() const { return _metrics->rightInsetModeForItem; }
    float leftIndentForComment() const { return _metrics->leftIndentForComment; }
    int leftIndentModeForComment() const { return _metrics->leftIndentModeForComment; }
    float rightInsetForComment() const { return _metrics->rightInsetForComment; }
    int rightInsetModeForComment() const { return _metrics->rightInsetModeForComment; }
    float spaceBeforeForComment() const { return _metrics->spaceBeforeForComment; }
    float spaceAfterForComment() const { return _metrics->spaceAfterForComment; }

    // The frames of the row, with the lag of a row below a splice added (see LaggingRows).
    QRectF itemFrame() const { return ControllerItem::laggingRows() ? laggingFrame(_itemFrame) : QRectF(_itemFrame); }
    QRectF descendantsFrame() const
    {
        return ControllerItem::laggingRows() ? laggingFrame(_descendantsFrame) : QRectF(_descendantsFrame);
    }
    QRectF cellFrame() const { return _cellFrame; }
    QRectF statusIndicatorFrame() const { return measured().statusIndicatorFrame; }
    QRectF handleFrame() const { return measured().handleFrame; }
    QRectF checkboxFrame() const { return _checkboxFrame; }
    QRectF labelFrame() const { return _labelFrame; }
    QRectF textFrame() const { return measured().textFrame; }
    QRectF commentFrame() const { return measured().commentFrame; }
    QRectF cellFrameNoBias() const { return _cellFrameNoBias; }
    QRectF statusIndicatorFrameNoBias() const { return _statusIndicatorFrameNoBias; }
    QRectF handleFrameNoBias() const { return _handleFrameNoBias; }
    QRectF checkboxFrameNoBias() const { return _checkboxFrameNoBias; }
    QRectF labelFrameNoBias() const { return _labelFrameNoBias; }
    QRectF textFrameNoBias() const { return _textFrameNoBias; }
    QRectF commentFrameNoBias() const { return _commentFrameNoBias; }

    float minWidthOfOutline() const { return _minWidthOfOutline; }
    float minOutlineOrigin() const { return _minOutlineOrigin; }
    float minContentOrigin() const { return _minContentOrigin; }
    // The minima of the descendants of a row whose family the opening pass left unwalked are
    // gathered from its children when first asked for.
    float minOutlineOriginForDescendants() const
    {
        settleMinimaBelow();
        return _minOutlineOriginForDescendants;
    }
    void setMinOutlineOriginForDescendants(float value)
    {
        settleMinimaBelow();
        _minOutlineOriginForDescendants = value;
    }
    float minContentOriginForDescendants() const
    {
        settleMinimaBelow();
        return _minContentOriginForDescendants;
    }
    void setMinContentOriginForDescendants(float value)
    {
        settleMinimaBelow();
        _minContentOriginForDescendants = value;
    }
    float maxLabelWidth() const { return _maxLabelWidth; }
    void setMaxLabelWidth(float value) { setFamilyWidth(_maxLabelWidth, value); }
    void updateMaxLabelWidth(float value) { setFamilyWidth(_maxLabelWidth, std::max(_maxLabelWidth, value)); }
    float maxCheckboxWidth() const { return _maxCheckboxWidth; }
    void setMaxCheckboxWidth(float value) { setFamilyWidth(_maxCheckboxWidth, value); }
    void updateMaxCheckboxWidth(float value) { setFamilyWidth(_maxCheckboxWidth, std::max(_maxCheckboxWidth, value)); }
    float maxCheckboxWidthForAttributes() const { return _maxCheckboxWidthForAttributes; }
    void setMaxCheckboxWidthForAttributes(float value) { setFamilyWidth(_maxCheckboxWidthForAttributes, value); }
    void updateMaxCheckboxWidthForAttributes(float value)
    {
        setFamilyWidth(_maxCheckboxWidthForAttributes, std::max(_maxCheckboxWidthForAttributes, value));
    }
    float headingBaseline() const { return _headingBaseline; }

    const LineFragments& lineFragmentsArray() const { return measured().lineFragments; }
    const FieldMeasurements& workingDictionary() const { return measured().workingDictionary; }
    // The record of a field, null when it was never measured.
    const FieldMeasurement* measurementForField(const QString& field) const;
    BigTextCache& bigTextViewDictionary();
    int startLineNumber() const { return _startLineNumber; }

    // The indicator squares inside the status-indicator frame.
    QRectF bookmarkIndicatorFrame() const;
    QRectF commentIndicatorFrame() const;
    QRectF namedStyleIndicatorFrame() const;
    QRectF styleSheetIndicatorFrame() const;
    QRectF linkIndicatorFrame() const;
    QRectF lockIndicatorFrame() const;
    QRectF attributeIndicatorFrame() const;
    QRectF speakersNoteIndicatorFrame() const;
    QRectF filterIndicatorFrame() const;

    // Rereads the layout metrics from the item's compiled stylesheet (the argument is ignored).
    void updateStylesheetArrayCacheWithColumns(Columns* columns = nullptr);
    // While one lives on this thread, cells read their metrics once per compiled stylesheet and
    // take copies after: a pass over an opening document reads them for every item, and its items
    // share a few compiled stylesheets. The outermost one alone keeps the memo; no stylesheet may
    // change in place while it lives.
    class MarginsMemo {
    public:
        MarginsMemo();
        ~MarginsMemo();
        MarginsMemo(const MarginsMemo&) = delete;
        MarginsMemo& operator=(const MarginsMemo&) = delete;

    private:
        StylesheetMarginsMemo* _memo;
    };
    // While one lives on this thread, a cell made on demand leaves its minima and its frames
    // without bias to the walk over the whole outline (recursiveUpdateMinOffsetsToCalculateLayout)
    // that its maker runs next and that gives every cell both: a layout pass that first makes the
    // cells of all its rows worked them out for each new cell, then again in the walk.
    class WalkFollows {
    public:
        WalkFollows();
        ~WalkFollows();
        WalkFollows(const WalkFollows&) = delete;
        WalkFollows& operator=(const WalkFollows&) = delete;

    private:
        bool _outer;
    };
    // While one lives on this thread, the rows of a change are labelled (their cells made and laid
    // out without bias as they come). The layout pass that follows (PassAfterLabelling) lays out
    // again only those of them whose family or own label or checkbox changed since: the 100,000
    // rows an undone deletion brings back were laid out twice.
    class ChangeLabelling {
    public:
        ChangeLabelling();
        ~ChangeLabelling();
        ChangeLabelling(const ChangeLabelling&) = delete;
        ChangeLabelling& operator=(const ChangeLabelling&) = delete;

    private:
        std::uint16_t _outer;
    };
    // The layout pass after the change labelled last, which nothing else came between: the cells
    // made in that labelling are taken as they are by its walk alone.
    class PassAfterLabelling {
    public:
        PassAfterLabelling();
        ~PassAfterLabelling();
        PassAfterLabelling(const PassAfterLabelling&) = delete;
        PassAfterLabelling& operator=(const PassAfterLabelling&) = delete;

    private:
        bool _outer;
    };
    void setHasCheckbox(bool value);
    // Whether the item shows a checkbox of its own in the outline column.
    bool showsOwnCheckbox() const;
    void updateCheckboxSize();
    void recursiveUpdateCheckboxSizeWithItem(OutlineItem* stopItem);
    void updateLabelSizeWithNumber(int number, const QString& prefix);
    // The label walk over the item, its children and following siblings up to the stop item.
    void recursiveUpdateLabelSizeWithNumber(int number, const QString& prefix, OutlineItem* stopItem);
    // List labels are made when a row is first laid out or its label read, not for all items at
    // opening: a parent's cell notes the labelling generation its children were labelled in.
    // Raising the generation makes every label stale at once.
    static void invalidateAllLabels();
    // Makes the labels of the item's ancestors and of its siblings current where they are stale,
    // so the item's label, its size and its parent's widest label are those a full walk gives.
    // Without `ownLabel`, a label of the item itself still due is left to its caller, which
    // labels the item next.
    static void ensureLabelsOf(const OutlineItem* item, bool ownLabel = true);
    void updateMinOffsetsToCalculateLayoutOfChildren();
    // Whether the row, a child without children or attribute items, was last laid out without
    // bias with its family's widest label and checkbox as they stand: laying it out again in any
    // place of its family gives the same frames and minima. With `dueHandle`, a row whose label
    // is still due counts too: one that will be a handle, its frame taken ahead as that handle's.
    bool leafLaidOutWithItsFamily(bool dueHandle = false) const;
    // Whether the row's frames without bias were laid out from its family as it stands and
    // from its own label and checkbox as they are.
    bool laidOutWithItsFamily() const;
    // Whether the label's frame is still the one the row's last layout gave it: a row labelled
    // again since (its family relabelled whole) holds its label's own size until laid out again.
    bool labelFrameAsLaidOut() const { return !_labelFrameMadeSinceLaidOut; }
    void recursiveUpdateMinOffsetsToCalculateLayout(OutlineItem* stopItem);
    // The walk above over the families that show rows only, for the first pass over a document
    // just opened: a family with no row shown (collapsed, invisible) keeps no cell, and its
    // items' minima are worked out when their cells are made or their minima read. It walks
    // nothing and answers false unless leaving those families out gives the same minima to every
    // walked row: no item of theirs has a cell or an absolute indent, and each is indented at
    // least by its label and the widest checkbox of its family, so none lies left of its owner.
    // The walk runs from the top item; `showInvisible` is the document's setting.
    bool updateMinOffsetsOfShownFamilies(bool showInvisible);
    void setItemFrame(const QRectF& rect);
    // Sets the frames of rows stacked in their order (each row before the rows below it), as
    // setItemFrame sets them, but grows the descendants frames of their ancestors once for each
    // run of rows under one parent: walking up from every row of a family of hundreds of
    // thousands of rows was a fifth of expanding it. The ancestors' frames are only current once
    // the run is finished (or has gone), so nothing may read them before.
    class StackedRows {
    public:
        StackedRows() = default;
        StackedRows(const StackedRows&) = delete;
        StackedRows& operator=(const StackedRows&) = delete;
        ~StackedRows() { finish(); }
        // Inline: it runs for every row of a large family, stacked from another file (and the
        // compiler left it a call of its own).
        [[gnu::always_inline]] void setItemFrame(OutlineViewItemCell* cell, const QRectF& r)
        {
            if (!family_frame_runs::quickRoute()) {
                cell->setItemFrame(r);
                return;
            }
            ++s_rowsStackedInRuns;
            cell->takeItemFrame(r);
            const OutlineItem* parentItem = cell->_theItem ? cell->_theItem->parentStored() : nullptr;
            if (!parentItem)
                return;
            // Uniting is taking minima and maxima: the frames grown from a run's united extents
            // are those grown row by row.
            const QRectF extent = cell->rowExtent(r.y(), r.height());
            if (_parent && parentItem == _parentItem) {
                _grown = unitedDescendantsFrame(_grown, extent);
                return;
            }
            startRun(parentItem, extent);
        }
        void finish();
        // How many rows were stacked in runs, for tests.
        static std::uint64_t rowsStacked() { return s_rowsStackedInRuns; }

    private:
        void startRun(const OutlineItem* parentItem, const QRectF& extent);
        const OutlineItem* _parentItem = nullptr;
        OutlineViewItemCell* _parent = nullptr;
        QRectF _grown;
    };
    // As StackedRows, for the rows of one piece of a family stacked on a helper thread while
    // other pieces are: the descendants frames are grown up to the family's item, whose cell
    // (shared by the pieces) is left alone; what would reach it is gathered in `reaching()`,
    // for the calling thread to grow it by. Every row's ancestors below the item have cells.
    class StackedRowsBelow {
    public:
        explicit StackedRowsBelow(const OutlineItem* familyItem)
            : _familyItem(familyItem)
        {
        }
        StackedRowsBelow(const StackedRowsBelow&) = delete;
        StackedRowsBelow& operator=(const StackedRowsBelow&) = delete;
        [[gnu::always_inline]] void setItemFrame(OutlineViewItemCell* cell, const QRectF& r)
        {
            cell->takeItemFrame(r);
            const OutlineItem* parentItem = cell->_theItem ? cell->_theItem->parentStored() : nullptr;
            if (!parentItem)
                return;
            const QRectF extent = cell->rowExtent(r.y(), r.height());
            if (_parentItem && parentItem == _parentItem) {
                _grown = unitedDescendantsFrame(_grown, extent);
                return;
            }
            finish();
            _parentItem = parentItem;
            _grown = extent;
        }
        void finish();
        // Null when no row reached the item.
        const QRectF* reaching() const { return _reached ? &_reaching : nullptr; }

    private:
        const OutlineItem* const _familyItem;
        const OutlineItem* _parentItem = nullptr;
        QRectF _grown;
        QRectF _reaching;
        bool _reached = false;
    };
    // Puts back the descendants frame of a row set again (setting the frame starts it afresh)
    // whose family's rows keep theirs, or fits it to where they ended.
    void restoreDescendantsFrame(const QRectF& rect)
    {
        ++t_rowLayoutChanges;
        _descendantsFrame = rect;
    }
    // Puts the side edges of the descendants frame where its rows' edges are now, its top and
    // bottom kept: stacking only widens the frame, and rows measured narrower after they were
    // stacked left their old edges in it.
    void setDescendantsFrameEdges(double left, double right)
    {
        ++t_rowLayoutChanges;
        _descendantsFrame = FrameF(left, _descendantsFrame.y(), right - left, _descendantsFrame.height());
    }
    // Counts every change, on the thread that lays windows out, of what stacking a row writes or
    // reads (its frames, the edges it adds to its family's frame, its outline width, its indent),
    // and every cell that went on any thread: a view that keeps the frames of a family's rows
    // while they are out of its list tells by it that nothing touched them since.
    struct RowLayoutChanges {
        std::uint64_t made = 0;
        std::uint64_t gone = 0;
        bool operator==(const RowLayoutChanges&) const = default;
    };
    static RowLayoutChanges rowLayoutChanges();
    // Takes back what writes since `mark` counted: the caller saw that they left every row,
    // frame and edge as it was (a row measured again at its height).
    static void takeBackRowLayoutChanges(const RowLayoutChanges& mark) { t_rowLayoutChanges = mark.made; }
    // Counts a change made to rows without writing their cells (rows left to lag).
    static void noteRowLayoutChanged() { ++t_rowLayoutChanges; }
    void setDescendantsFrame(const QRectF& rect);
    // What the row adds to the descendants frames of its ancestors.
    QRectF descendantsExtent() const;
    // The descendants frame grown by a rectangle: edges by minima and maxima, with no test for
    // empty rectangles (the reset frame is empty with its right edge at 0).
    // Inline: stacking a long family unites an extent for every row.
    static QRectF unitedDescendantsFrame(const QRectF& d, const QRectF& grow)
    {
        const double left = std::min(d.x(), grow.x());
        const double top = std::min(d.y(), grow.y());
        const double right = std::max(d.x() + d.width(), grow.x() + grow.width());
        const double bottom = std::max(d.y() + d.height(), grow.y() + grow.height());
        return QRectF(left, top, right - left, bottom - top);
    }
    // The descendants frame of the item worked out again from its children's rows and frames,
    // as stacking every row below it would leave it; false (nothing changed) when a child is
    // not shown, whose frame only a pass over the rows renews.
    bool gatherDescendantsFrameFromChildren();
    // Asks the processor for what moving the row touches, ahead of a walk that moves many rows.
    void prefetchRow() const
    {
        __builtin_prefetch(&_itemFrame, 1);
        __builtin_prefetch(&_descendantsFrame, 1);
    }
    void prefetchWidth() const { __builtin_prefetch(&_minWidthOfOutline); }
    // Asks for what reading the row's label and checkbox frames and whether it was laid out with
    // its family read, ahead of a walk that reads them for every row of a large family.
    void prefetchFamilyWidths() const
    {
        __builtin_prefetch(&_checkboxFrame);
        __builtin_prefetch(&_labelFrame);
        __builtin_prefetch(&_laidOutAtFamilyChange);
    }
    // Asks for all that stacking the row reads and writes (its item's pointer, its frames, the
    // parts it adds to its parent's descendants frame, its width), which lie on several lines.
    void prefetchStacking() const
    {
        __builtin_prefetch(&_theItem);
        __builtin_prefetch(&_itemFrame, 1);
        __builtin_prefetch(&_checkboxFrame);
        __builtin_prefetch(&_minWidthOfOutline);
    }
    // The row and its descendants frame moved down (up for a negative distance), as stored:
    // the view uses it to bring lagging rows up to date.
    void moveRowBy(double dy)
    {
        ++t_rowLayoutChanges;
        _itemFrame.moveTop(_itemFrame.y() + dy);
        _descendantsFrame.moveTop(_descendantsFrame.y() + dy);
    }
    int setLineNumberWith(int number);

    // --- layout (OutlineViewItemCell+Layout.cpp)
    struct PartFrames {
        QRectF statusIndicator, handle, checkbox, label, text, comment;
    };
    QSizeF layoutOutlineCellWithWidth(float width, std::vector<QRectF>* rowSegments, bool inPrinting,
        OutlineItem* topItem, OutlineItem* rootItem);
    void layoutOutlineCellWithBias(
        bool bias, OutlineItem* topItem, OutlineItem* rootItem, PartFrames& frames);
    void updateLayoutOfCellWithoutBias();
    // Whether the item counts as labelled (a label text, a handle in place of a label, or an
    // attribute item).
    bool isLabelled() const;
    // Whether the row is set at an indent from the window's edge, not from its owner's: its
    // handle, checkbox and label lie left of its text by its family's widest label, so that
    // labelling its family moves its outline origin.
    bool indentIsAbsolute() const { return _metrics->leftIndentModeForItem == -1; }

    // --- measurement (OutlineViewItemCell+Measure.cpp)
    QSizeF sizeOfField(const QString& field, float width, std::vector<QRectF>* rowSegments);
    QRectF rectOfField(const QString& field, Range range);
    // How many fields were measured through the text system (cache misses), for tests and benchmarks.
    static int measurementCount();

    // --- dragging by the handle (OutlineViewItemCell+Dragging.cpp)
    QRectF dragFrame() const;
    QRectF handleFrameToSelect() const;
    QRectF handleFrameToExpand() const;
    void prepareDragging();
    bool draggingOn(QPointF point);
    bool finishDragging();
    int draggedCount() const { return measured().draggedCount; }
    void setDraggedCount(int count)
    {
        if (count != draggedCount())
            measuredRow().draggedCount = count;
    }
    bool isExpandedByDragged() const { return measured().isExpandedByDragged; }

    // --- the layout record of the document preview (OutlineViewItemCell+Preview.cpp)
    Ref<Dictionary> dictionaryForPreview();
    // "dot", "square", "expand" or "collapse".
    QString handleShape() const;
    // 1 checked, -1 mixed (some of the checkboxes below are checked), 0 otherwise.
    int checkboxState() const;

    // --- backgrounds and borderlines (OutlineViewItemCell+Backgrounds.cpp); p is the outline
    // column's left edge and the row's top in the drawing.
    std::vector<CellFill> backgroundFills(QPointF p, bool inPrinting) const;
    std::vector<CellFill> familyBandFills(QPointF p, bool inPrinting) const;
    std::vector<CellBorder> familyBorders(QPointF p, bool inPrinting) const;
    // Borders keep antialiasing only in a document window zoomed to other than 100 %.
    bool bordersKeepAntialiasing() const;
    void drawOutlineCellBgAt(QPainter& painter, QPointF p, bool inPrinting) const;
    void drawOutlineBGforFamilyAt(QPainter& painter, QPointF p, bool inPrinting) const;
    void drawOutlineBorderlineAt(QPainter& painter, QPointF p, bool inPrinting) const;
    // The colour of a colour-label number; null for 0 and for a number the list does not hold.
    Ref<Color> labelColor(int number) const;

    // --- handle, status indicators, the cell and its fields (+Handle.cpp, +Indicators.cpp,
    // +Drawing.cpp)
    void drawHandleAtPoint(
        QPainter& painter, QPointF p, float size, float opacity, bool regular, bool inPrinting);
    // The handle's outline for its shape, at p of size s.
    QPainterPath handlePath(QPointF p, float size, bool inPrinting) const;
    void drawStatusIndicatorsAt(QPainter& painter, QPointF p, bool inPrinting) const;
    // The rectangles the cell's own drawing uses, moved to p, with the print shifts.
    struct CellRects {
        QRectF text, comment, label, checkbox, drag;
        QRectF itemBorder, columnBorder; // the "border" of "_field_item" and of "_column_outline"
    };
    CellRects cellRects(QPointF p, bool inPrinting) const;
    void drawOutlineCellAt(QPainter& painter, QPointF p, bool inPrinting);
    void drawField(QPainter& painter, const QString& field, const QRectF& rect, bool inPrinting);
    // 0.4 for an item hidden by its filter or made invisible, else 1.
    float opacity() const;

    // --- clicks and cursor (+Clicks.cpp); points are cell-local
    void clickField(const QString& field, QPointF point, const Ref<Dictionary>& columnDict,
        Qt::KeyboardModifiers modifiers);
    void doubleClickField(const QString&, QPointF, const Ref<Dictionary>&, Qt::KeyboardModifiers) { }
    void setPopupItem(int tag);
    CellCursor mouseCursorForField(
        const QString& field, QPointF point, Qt::KeyboardModifiers modifiers) const;
    // The hit square of a "bool" field in its column.
    QRectF boolSquare(const QString& field, const Ref<Dictionary>& columnDict) const;
    bool isPopupOpen() const { return !measured().clickedCellIdentifier.isNull(); }

protected:
    // The tree mode's cell: it leaves the item's pointer to the cell of the current view mode
    // to the window, which sets it when the mode changes.
    struct TreeMode { };
    OutlineViewItemCell(OutlineCellHost* document, ControllerItem* item, TreeMode);

private:
    // A cell that stands in, during one pass of the minima, for an item that has no cell: it is
    // never the item's own.
    struct StandIn {
        bool treeMode;
    };
    OutlineViewItemCell(OutlineCellHost* document, ControllerItem* item, StandIn standIn);
    // The walk of recursiveUpdateMinOffsetsToCalculateLayout; with the document's setting of
    // invisible items given, over the families that show rows only (false when it may not).
    bool walkMinOffsets(OutlineItem* stopItem, const bool* shownFamiliesOnly);
    // The row's part of its ancestors' descendants frames, at y with its height.
    QRectF rowExtent(double y, double height) const
    {
        // A row never laid out has no checkbox or cell edges yet (they read 0 and a default
        // width): it adds only its height, and its edges join when it is first laid out and set
        // again.
        if (!_laidOut)
            return QRectF(1000000, y, -1000000, height);
        const double left = _checkboxFrame.x();
        return QRectF(left, y, (_cellFrame.x() + _cellFrame.width()) - left, height);
    }
    // Sets one of the widths the family's rows are laid out with; a change is counted, so that
    // each row lays itself out again without bias when it is next laid out.
    void setFamilyWidth(float& width, float value)
    {
        if (width != value) {
            width = value;
            noteFamilyChanged();
        }
    }
    // Counts a change of what the family's rows are laid out from without bias: its widths, or
    // the place of the parent's own parts.
    void noteFamilyChanged();
    // The family's widths and count of changes before a labelling that sets its widths afresh
    // (to nothing, then raised by each row): when they come out as they were and no row was laid
    // out from the counts between, the count is put back, and the rows stay laid out with their
    // family. Counted as two changes, every row of a family relabelled unchanged (100,000 rows
    // under the top item) was laid out again by the next pass.
    class FamilyWidthsKept {
    public:
        explicit FamilyWidthsKept(OutlineViewItemCell& cell);
        ~FamilyWidthsKept();
        FamilyWidthsKept(const FamilyWidthsKept&) = delete;
        FamilyWidthsKept& operator=(const FamilyWidthsKept&) = delete;

    private:
        OutlineViewItemCell& _cell;
        const float _label, _checkbox, _attributeCheckbox;
        const std::uint64_t _countsTaken;
        const std::uint16_t _changes;
    };

    // Metrics and the widest checkboxes of the children, for a new cell or a stand-in.
    void readMetricsAndChildCheckboxes();
    // The width of an item's own checkbox in the outline column (0 without one), with or without
    // a cell.
    float ownCheckboxWidthOf(const OutlineItem* item) const;
    // The minima of an item's family: from its cell, or stored in the item; an item whose
    // family was left out of the opening walk is laid out by a stand-in under this cell, its
    // owner's (no item of that family lies left of its own row).
    std::pair<float, float> familyMinimaOf(const OutlineItem* item) const;
    // The minima of the row itself from its frames without bias.
    std::pair<float, float> ownMinima() const;
    void settleMinimaBelow() const
    {
        if (_minimaBelowPending)
            const_cast<OutlineViewItemCell*>(this)->gatherMinimaOfChildren();
    }
    // Whether the opening walk may leave out the family of the item (its children or its
    // attribute items): see updateMinOffsetsOfShownFamilies.
    bool familyMayBeLeftOut(OutlineItem* first, bool attributes) const;
    // The minima of the item's descendants from its children's and attribute items' families.
    void gatherMinimaOfChildren();
    // Whether no member of the row's families, nor its family, lies left of the row's own minima
    // `own`, told without laying out the members that have no minima yet: each is placed
    // right of the row's text by its margins, as a family the opening walk leaves out is.
    bool familiesLieRightOf(std::pair<float, float> own) const;
    // Labels the item's children (and the item itself when it has no parent) in order: a child
    // whose label is a handle or none gets its frame and number now and its label when it is
    // laid out or read, every other child its label at once.
    void updateLabelsOfChildren();
    // Labels the children ahead of the layout of their rows where none of them has a label text
    // to measure (a family of handles or no labels), so that they are laid out with their
    // family's widest label: made later, it moved the rows' checkboxes and labels once.
    void labelChildrenAheadOfLayout();
    // The frame a handle or no label takes, its label left to be made.
    void takeLabelFrameAhead(bool handle);
    // Marks the row to be laid out again where labelling changed its label's frame from `laidOut`.
    void noteLabelFrameMade(QSizeF laidOut);
    // Gives the row back the count it was laid out at where its handle's frame kept its size.
    void keepLaidOutIfLabelKept(std::uint16_t laidOutAt, QSizeF laidOutLabel);
    // Makes the label left to be made, numbered on from the sibling above.
    void makePendingLabel();
    OutlineViewItemCell* ownerCell() const;
    OutlineItem* owner() const;
    FieldMeasurement& recordForField(const QString& field, float width);
    double fontSizeOfField(const QString& field) const;
    // fontSizeOfField of the text and of the comment.
    std::pair<double, double> textAndCommentFontSizes() const;
    Ref<Dictionary> attributes() const;

    OutlineCellHost* _theDocument; // not owned
    ControllerItem* _theItem; // not owned
    // What only a row that was measured, drawn, dragged or clicked holds. A long outline stacks
    // most of its rows with an estimated height and never gives them this, so their cells stay
    // small; a row without it reads the values a new cell starts with.
    struct Measured {
        Measured();
        ~Measured();
        FieldMeasurements workingDictionary;
        std::unique_ptr<BigTextCache> bigText; // made on first use: most texts are short
        LineFragments lineFragments;
        FrameF statusIndicatorFrame, handleFrame {0, -5000, 16, 16}, textFrame {16, 0, 496, 16}, commentFrame;
        int draggedCount = 0;
        bool isExpandedByDragged = false;
        // An open field pop-up.
        bool allowMultipleSelection = false;
        OutlineItem* clickedItem = nullptr;
        QString clickedCellIdentifier;
        Ref<Array> cellPopupItems;
    };
    const Measured& measured() const { return _measured ? *_measured : unmeasured(); }
    Measured& measuredRow();
    static const Measured& unmeasured();
    std::unique_ptr<Measured> _measured;
    // The flags share one byte, as a long outline has a cell per row (the window's cell with its
    // wrapper keeps within the allocator's 288-byte slots). Cells are only touched by the thread
    // that lays the window out (one made apart is handed over whole), so the shared byte is safe.
    bool _treeMode : 1 = false;
    bool _standIn : 1 = false;
    // The label's frame is current but the label itself is still to be made: the children of
    // a family are labelled one by one as each is laid out or read (in the padding before the
    // metrics).
    bool _ownLabelPending : 1 = false;
    // The row was laid out once: until then its checkbox and cell frames are a new cell's.
    bool _laidOut : 1 = false;
    // Labelling gave the label's frame the label's own size after the row was laid out, where
    // laying the row out gives it its family's widest label's.
    bool _labelFrameMadeSinceLaidOut : 1 = false;
    // The opening walk left the row's family out: the minima of its descendants are still to
    // be gathered.
    bool _minimaBelowPending : 1 = false;
    // Read with the row's frames whenever rows are stacked or counted against the widest row: in
    // the padding before the metrics, so that a row never laid out is stacked from the cache
    // lines of its item pointer, flags and frames (it lay three lines further on).
    float _minWidthOfOutline = 0;
public:
    // The metrics read from the item's compiled stylesheet. The rows of an outline share a few
    // sets of them (mostly one per compiled stylesheet), so a cell points at a set kept for the
    // process instead of holding 44 bytes of its own: a long outline has a cell per row.
    struct Metrics {
        // The origins of the margins are only told apart as -1 or not: kept short.
        std::int16_t leftIndentModeForItem = 0;
        std::int16_t rightInsetModeForItem = 0;
        std::int16_t leftIndentModeForComment = 0;
        std::int16_t rightInsetModeForComment = 0;
        float tabSize = 0;
        float leftIndent = 0;
        float rightInset = 0;
        float spaceBefore = 0;
        float spaceAfter = 0;
        float leftIndentForComment = 0;
        float rightInsetForComment = 0;
        float spaceBeforeForComment = 0;
        float spaceAfterForComment = 0;
    };
    static const Metrics noMetrics;
    // The kept set equal to the metrics (bit for bit), made the first time they are asked for;
    // sets are never freed, as cells of any document may point at them.
    static const Metrics* sharedMetrics(const Metrics& metrics);

private:
    const Metrics* _metrics = &noMetrics;
    static inline thread_local std::uint64_t t_rowLayoutChanges = 0;
    // How many rows took their owner's count of family changes (see FamilyWidthsKept).
    static inline thread_local std::uint64_t t_familyCountsTaken = 0;
    static inline std::uint64_t s_rowsStackedInRuns = 0;
    // The row's own frames as setting its frame leaves them: its family's frame starts afresh
    // below it, empty, and grows as the rows below are stacked.
    [[gnu::always_inline]] void takeItemFrame(const QRectF& r)
    {
        ++t_rowLayoutChanges;
        _itemFrame = r;
        _descendantsFrame = FrameF(1000000, r.y() + r.height(), -1000000, 0);
    }
    // A stored frame moved by the lag of the row, rounded as moving the row would store it.
    QRectF laggingFrame(const FrameF& stored) const;

    FrameF _itemFrame {0, -5000, 512, 16};
    FrameF _descendantsFrame;
    FrameF _cellFrame {0, -5000, 512, 16};
    FrameF _checkboxFrame, _labelFrame;
    FrameF _cellFrameNoBias, _statusIndicatorFrameNoBias, _handleFrameNoBias {0, -5000, 16, 16},
        _checkboxFrameNoBias, _labelFrameNoBias, _textFrameNoBias {16, 0, 496, 16}, _commentFrameNoBias;
    float _minOutlineOrigin = 0;
    float _minContentOrigin = 0;
    float _minOutlineOriginForDescendants = 0;
    float _minContentOriginForDescendants = 0;
    float _headingBaseline = 0;
    float _maxLabelWidth = 0;
    float _maxCheckboxWidth = 0;
    float _maxCheckboxWidthForAttributes = 0;
    int _startLineNumber = 0;
    // The labelling generation the children were labelled in (0: never); in the padding after
    // the line number.
    unsigned _childLabelsGeneration = 0;
    // How many times what the family's rows are laid out from changed (never 0), and the count
    // of the owner's family the row was last laid out without bias at (0: not since its own
    // label or checkbox changed, or laid out with no owner's cell to compare with). Both in the
    // padding at the end.
    std::uint16_t _familyChanges = 1;
    std::uint16_t _laidOutAtFamilyChange = 0;
    // The change labelling (ChangeLabelling) the cell was made and laid out in (0: none, or
    // walked since); in the padding at the end too.
    std::uint16_t _laidOutInLabelling = 0;
    // Whether the walk may take the frames the cell was made with as they are.
    bool keepsFramesOfItsMaking() const;
};

} // namespace ziv
