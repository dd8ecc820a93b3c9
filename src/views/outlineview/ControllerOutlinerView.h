// The outline-mode view controller of one document: which items are displayed and where (the
// layout pass), which rows each pane has on screen and how they are drawn with their marks, the
// editor panes (split, collapse, sizes) and the zoom. It answers the editing controller's layout
// questions (OutlineLayout) for the outline mode.
//
// Only what is on screen is laid out exactly. A pass measures the rows that the panes show and
// gives every other row an estimate (its last measured height, or the average of the rows
// measured so far); rows are measured exactly as they come into view, and the rows below move.
//
// Groups of methods: ControllerOutlinerView.cpp (object, OutlineLayout), +Layout.cpp (the layout
// pass and its refinement), +Drawing.cpp (on-screen items, drawing pass, marks), +Panes.cpp
// (panes and zoom).
#pragma once

#include "controller/ControllerOwner.h"
#include "controller/OutlineLayout.h"
#include "model/ControllerItem.h"
#include "model/RowDecisionChanges.h"
#include "views/outline/OutlineCellFrames.h"
#include "views/outlineview/ConnectionLines.h"
#include "views/outline/OutlineViewItemCell.h"
#include "platform/values/Dictionary.h"

#include <QPointer>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;
class QSplitter;
class QTimer;
class QWidget;

namespace ziv {

class ControllerDocument;
class ControllerItem;
class Document;
class OutlineCellHost;
class OutlineViewColumns;
class OutlineViewDocument;
class OutlineViewItemCell;
class QUR_columnView;
class YX_baseView;

// Whether a row rect is printed on the page band between top and bottom.
bool shouldDrawForPrintInRect(const QRectF& rect, double top, double bottom);

class ControllerOutlinerView : public OutlineCellFrames {
public:
    ControllerOutlinerView(
        ControllerDocument* controller, OutlineViewDocument* nsDocument, OutlineCellHost* host);
    ~ControllerOutlinerView() override;
    ControllerOutlinerView(const ControllerOutlinerView&) = delete;
    ControllerOutlinerView& operator=(const ControllerOutlinerView&) = delete;

    ControllerDocument* documentController() const { return _document_controller; }
    Document* document() const { return _document; }
    OutlineViewDocument* nsDocument() const { return _ns_document; }
    OutlineCellHost* cellHost() const { return _cellHost; }
    // The document's column manager; null when the document was made with another column class.
    OutlineViewColumns* columnManager() const;
    const Ref<Dictionary>& documentAttributes() const;
    double scalingFactor() const;
    static OutlineViewItemCell* cellOf(const ControllerItem* item) { return OutlineViewItemCell::cellOf(item); }

    // ---------------------------------------------------------------------------------------
    // Layout pass (+Layout.cpp)
    // ---------------------------------------------------------------------------------------
    void recalculateOutlineLayoutOnlyForChangedItems(bool onlyChanged, bool reconstructDisplayedItemsArray);
    // After the expansion flags of the items changed: the rows under each are spliced into the
    // displayed items in place and only the rows from the first change on are stacked again,
    // instead of a whole pass; the pass runs (with onlyChanged) where a change reaches further:
    // many items, the top item, an item hidden by the filter, a row wider than any before.
    void recalculateOutlineLayoutAfterExpansionOf(const std::vector<ControllerItem*>& items, bool onlyChanged);
    // After one new childless item went into the outline (nothing else moved): its row is
    // spliced into the displayed items and the rows below moved by its height, instead of a
    // whole pass with the displayed items rebuilt; that pass runs where the row's place or
    // shape reaches further (an attribute item, a sibling or parent not shown, the filter, a
    // changed row of another height, a wider outline).
    void recalculateOutlineLayoutAfterInsertionOf(ControllerItem* item, bool onlyChanged);
    // After one row without shown rows under it left the outline, its siblings staying: the gap
    // is closed and the rows below moved up, with the same fallbacks to the pass as above (and
    // the pass where the last of the widest rows went).
    void recalculateOutlineLayoutAfterRemovalOf(const RemovedRow& row, bool onlyChanged);
    // Typing: re-measures the item alone and moves the rows below by its change in height.
    void pullDownLowerItemsFrom(ControllerItem* item, const QString& field);
    // Measures the estimated rows that meet the rectangle (unzoomed pane coordinates) and moves
    // the rows below; answers how far the rows above the rectangle's top moved.
    double layOutRowsInRect(const QRectF& rect);
    float documentMinWidth() const { return _documentMinWidth; }
    float outlineMinWidth() const { return _outlineMinWidth; }
    float documentHeight() const { return _documentHeight; }
    float documentWidth() const { return _documentWidth; }
    bool isDrawingDisabled() const { return _disableDrawing; }
    // Whether the row was measured for the current layout (not estimated).
    bool isLaidOutExactly(const ControllerItem* item) const;
    // Rows measured since creation (for tests and benchmarks).
    std::uint64_t measuredRowCount() const { return _measuredRows; }
    // How often a change of a row's height moved every row below it (no estimated row took it).
    std::uint64_t rowsMovedToTheEnd() const { return _rowsMovedToTheEnd; }
    // Expansion changes laid out by splicing rows, without a whole pass (for tests).
    std::uint64_t splicedExpansions() const { return _splicedExpansions; }
    // New items laid out by splicing their row, without a whole pass (for tests).
    std::uint64_t splicedInsertions() const { return _splicedInsertions; }
    // Removed items laid out by closing their row's gap, without a whole pass (for tests).
    std::uint64_t splicedRemovals() const { return _splicedRemovals; }
    // The progress rates the last pass reported.
    const std::vector<double>& reportedProgress() const { return _reportedProgress; }
    // The next whole pass (the first of a document just opened) walks only the families that
    // show rows for the minima where that gives the same minima: the items of collapsed
    // families get their cells and minima when first shown or read.
    void layOutShownFamiliesOnlyInNextPass() { _shownFamiliesOnly = true; }
    // Whole passes that left the families without shown rows out (for tests).
    std::uint64_t passesOverShownFamilies() const { return _passesOverShownFamilies; }

    // ---------------------------------------------------------------------------------------
    // On-screen items and the drawing pass (+Drawing.cpp)
    // ---------------------------------------------------------------------------------------
    void drawRect(QPainter& painter, const QRectF& rect);
    bool updateListOfOnScreenItems(std::vector<ControllerItem*>& list, const QRectF& rect);
    void drawContentsInRect(QPainter& painter, const QRectF& rect, const std::vector<ControllerItem*>& items,
        const QRectF& visible);
    void drawSelectionsInRect(QPainter& painter, const QRectF& rect,
        const std::vector<ControllerItem*>& items, const QRectF& visible);
    void updateDrawingArea();
    // Connection lines in the gutter left of the handles (+Connections.cpp): the shapes drawn
    // for the rect, then the drawing. The items are the whole displayed list, so that ends off
    // screen are still found.
    std::vector<ConnectionStroke> connectionStrokesInRect(
        const QRectF& rect, const std::vector<ControllerItem*>& items, const QRectF& visible);
    void drawConnectionInRect(
        QPainter& painter, const QRectF& rect, const std::vector<ControllerItem*>& items, const QRectF& visible);
    // The x where connection terminals end, just left of the handles.
    double connectionTerminalColumn() const;
    void setDrawWholeRect(bool value) { _drawWholeRect = value; }
    void setRectToDrawWholeRect(const QRectF& rect) { _rectToDrawWholeRect = rect; }
    // Messages of the last searches that found nothing (for tests).
    const QStringList& loggedLines() const { return _loggedLines; }

    // ---------------------------------------------------------------------------------------
    // Drop position of dragged items (+Drop.cpp)
    // ---------------------------------------------------------------------------------------
    // Where items dragged to a point of the window (its top-level widget's coordinates) would
    // land: sets the window's destination item and mode (1 after it, 2 its first child, 3
    // before it; 0 no drop). The items are those a pane has on screen, in display order.
    void examineMountingItemWithPoint(QPointF windowPoint, const std::vector<ControllerItem*>& items);

    // ---------------------------------------------------------------------------------------
    // Panes and zoom (+Panes.cpp)
    // ---------------------------------------------------------------------------------------
    QSplitter* baseSplitView() const;
    const std::vector<YX_baseView*>& drawingBaseViews() const { return _drawingBaseViews; }
    YX_baseView* focusedBaseView() const { return _focusedBaseView; }
    void setFocusedBaseView(YX_baseView* view);
    YX_baseView* drawingBaseView() const { return _drawingBaseView; }
    void setDrawingBaseView(YX_baseView* view) { _drawingBaseView = view; }
    QUR_columnView* paneOf(YX_baseView* view) const;
    // Calls f with the column view of each pane, in the panes' order.
    template<class F> void forEachPane(F&& f) const
    {
        for (YX_baseView* view : _drawingBaseViews)
            if (QUR_columnView* pane = paneOf(view))
                f(*pane);
    }
    // Repaints the split view and every pane, all that a drag draws over.
    void updatePanes();
    YX_baseView* splitEditor();
    // Removes the pane that holds the sender.
    void collapseEditor(QWidget* sender);
    void collapseAllSplitEditors();
    void updateSplitViewsSizes();
    void setEditorScalingFactor(double factor);
    // The tag the zoom pop-up selects for the factor (0 when it has no such item).
    static int zoomMenuTagForFactor(double factor, const QList<int>& tags);
    float focusedPaneWidth() const;
    // Double click on the divider above a pane.
    void collapsePaneForDoubleClickOnDivider(int handleIndex);

    // ---------------------------------------------------------------------------------------
    // OutlineLayout: the column geometry (ControllerOutlinerView.cpp); items' frames and widths
    // come from OutlineCellFrames.
    // ---------------------------------------------------------------------------------------
    QRectF rectForIdentifier(const QString& identifier) const override;
    float frontColumnsWidth() const override;
    Ref<Dictionary> columnDictionaryAtX(float x) const override;
    bool hasColumnCell(const QString& identifier) const override;
    QRectF cellRectForIdentifier(
        const QString& identifier, const QString& field, ControllerItem* item) const override;
    double neededFieldHeight(ControllerItem* item, const QString& field) const override;

private:
    double measureRow(ControllerItem* item, float width);
    // The horizontal minima of the changed items and their ancestors brought up to date;
    // false when the outline's leftmost origin moved, which every row's layout depends on.
    bool updateMinimaOfChangedItems(ControllerItem* topItem);
    void restackFrom(size_t index);
    // The field editor sits over a row: it is put away, and drawing held back, while rows are
    // measured; resuming brings both back (and redraws the panes when asked).
    // The cells of the parent and its ancestors that have rows, innermost first; false when one
    // of them hides a child (other than `except`) or lies below an ancestor without a row, whose
    // frames only stacking every row renews.
    bool collectAncestorRows(
        ControllerItem* parent, const OutlineItem* except, std::vector<OutlineViewItemCell*>& ancestors) const;
    // The end of a splice of one row at `index`: document height, line numbers, the rows on
    // screen laid out, panes sized, editing resumed.
    void finishRowSplice(size_t index, bool onlyChanged, ControllerItem* editingItem);
    // Measures the changed rows (but `except`) as the pass would; false when one of them took
    // a new height, which moves rows a splice does not.
    bool changedRowsKeepTheirHeights(
        const ControllerItem* except, const std::function<bool(const ControllerItem*)>& isRow);
    // The width rows are laid out to: the focused pane's, unscaled.
    float paneLayoutWidth() const;
    // The rows' outline widths counted as rows come and go; false when a row going was not
    // counted at its width (its width changed since), which only counting every row again mends.
    void countRowWidth(float width);
    bool uncountRowWidth(float width);
    // After rows came or went without a pass: the widest counted row (every row counted again
    // first when `recount`) sets the document's width. False when the panes would change width
    // with it, or the page's width sets the document's: only a pass lays that out.
    bool refitDocumentWidthToRows(bool recount);
    // A document and a window whose frame is in place: before that no layout is kept.
    bool readyForSplices() const;
    // Whether the parent's children have rows: a row's by its expansion, the top item's while
    // it shows as no row of its own and nothing is hoisted.
    bool childrenShownUnder(ControllerItem* parent, bool parentRow, ControllerItem* topItem) const;
    ControllerItem* suspendEditingForLayout();
    void resumeEditingAfterLayout(ControllerItem* editingItem, bool redraw);
    // Rows below a splice lag (see LaggingRows) rather than being walked: a splice withdraws
    // the lag noted before it (settling the rows above `settledBefore`, which it reads and
    // writes), changes the list, then notes the lag of the rows below it again.
    struct WithdrawnLag {
        size_t from = 0; // in the list before the splice; its size when no row lagged
        int numbers = 0;
        double offset = 0;
    };
    WithdrawnLag withdrawLag(size_t settledBefore);
    // From `from` on: the rows that followed the splice, `added` places further down the list
    // than before it (fewer when rows went), moved so that the first of them starts at `top`.
    // Only the shorter of the rows that did not lag and those that lagged is walked; the others
    // lag from then on.
    void moveRowsFrom(size_t from, double top, const WithdrawnLag& before, int added);
    bool rowsLag() const { return ControllerItem::laggingRows() == &_lag; }
    // The lagging rows before `end` brought up to date.
    void settleRowsBefore(size_t end);
    // Before a row at `index` is written: it and some rows after it settled.
    void settleRowAt(size_t index)
    {
        if (rowsLag() && index >= _lag.from)
            settleRowsBefore(index + 256);
    }
    // Rows [from, end) given their places as numbers and moved by `offset`, as stored.
    void walkRows(size_t from, size_t end, int numbersFromPlace, double offset);
    double bottomOfLastRow() const;
    void shiftRowsAfter(size_t index, double delta);
    static constexpr size_t MaxRowsToAbsorbAcross = 4096;
    static constexpr double MinimumAbsorbingHeight = 4;
    double estimatedHeight(const ControllerItem* item) const;
    double averageRowHeight() const;
    void renumberLinesFrom(size_t index);
    QRectF paneVisibleRect(YX_baseView* view) const;

    // A large family whose rows an expansion stacked afresh, kept while nothing touches a row's
    // frames, edges or width (OutlineViewItemCell::rowLayoutChanges); collapsed with nothing
    // changed since, it is kept with the rows that went, as is one collapsed from a list a walk
    // made (see _listedAsWalked), with the frames its rows hold. Expanding the same item again with
    // nothing changed since lists the same rows: their cells still hold the frames that
    // stacking them would give, and are not visited.
    struct KeptFamily {
        ControllerItem* item = nullptr; // null: none kept
        OutlineViewItemCell::RowLayoutChanges changes;
        QRectF itemFrame; // the item's row
        float layoutWidth = 0;
        bool showInvisible = false;
        double end = 0; // where stacking its rows ended
        std::map<float, size_t> widths; // its rows by their outline widths
        QRectF descendantsFrame; // the item's, with the rows shown
        std::vector<ControllerItem*> rows; // once collapsed: the rows that went, in order
        // Marks the rows as listed by a walk over the outline as it then stood (shape and row
        // decisions), until anything but the item changes; unmarked, they are only compared.
        bool listedAsWalked = false;
        std::uint64_t shape = 0;
        row_decisions::Mark decisions;
        // Once collapsed from rows so listed, and large: children of the item that cut its rows
        // into about even pieces, and where each one's rows started, for its next walk (see
        // stackFamilyInPieces). Held, with the item, so that no change to the outline since frees
        // them: the rows themselves may be gone after a link changed.
        std::vector<Ref<OutlineItem>> cuts;
        std::vector<size_t> cutPlaces;
        Ref<OutlineItem> held;
    };
    // The cuts of a large family collapsed from listed rows, kept with it (see KeptFamily).
    static void cutKeptRows(KeptFamily& family);
    KeptFamily _stackedFamily;
    KeptFamily _collapsedFamily;
    // A family kept collapsed from rows a walk listed, forgotten since (anything laid out): its
    // next expansion is cut at the children kept with it into pieces walked side by side.
    KeptFamily _walkedFamilyHint;
    // The quick splice of `item`'s expansion listed and stacked in pieces cut at the children
    // kept with `hint` (see listed_pieces): answers whether the rows were spliced, and then whether
    // they were stacked too, each row from `y` on, `y` left below the last. Unstacked, they are
    // stacked by the caller from the item's row on.
    struct StackedInPieces {
        bool spliced = false;
        bool stacked = false;
        ControllerItem::DisplayedSplice splice;
    };
    StackedInPieces stackFamilyInPieces(ControllerItem* item, const KeptFamily& hint, bool showInvisible,
        OutlineViewItemCell::StackedRows& stackedRows, double& y, bool& absoluteRowShown);
    // The shape and row decisions at which the whole list was as a walk over the outline lists
    // it: marked by a pass that lists every row, and carried on by a splice of one family while
    // nothing but its item changed. A large family collapsed then goes with the rows a walk
    // would list again, and is kept for its expansion as one that a walk expanded is.
    struct ListedAsWalked {
        bool known = false;
        std::uint64_t shape = 0;
        row_decisions::Mark decisions;
    };
    ListedAsWalked _listedAsWalked;
    // Forgets a family kept as above (each layout but an expansion does).
    void forgetKeptFamilies();
    // Erases the rows [first, first + count) from _measuredLayout.
    void forgetMeasuredRows(ControllerItem* const* first, size_t count);

    Document* _document; // not owned
    ControllerDocument* _document_controller; // not owned
    OutlineViewDocument* _ns_document; // not owned
    OutlineCellHost* _cellHost; // not owned
    float _documentMinWidth = 0;
    float _minOutlineOrigin = 0;
    float _outlineMinWidth = 0;
    std::map<float, size_t> _rowWidths; // displayed rows by their outline widths
    float _documentHeight = 0;
    float _documentWidth = 0;
    bool _disableDrawing = false;
    bool _drawWholeRect = false;
    QRectF _rectToDrawWholeRect;

    // Row measurement: the layout a row was last measured for; rows not in the table were never
    // measured and take the estimate.
    std::unordered_map<const ControllerItem*, std::uint32_t> _measuredLayout;
    std::uint32_t _layoutGeneration = 1;
    float _layoutWidth = 0;
    double _measuredHeightSum = 0;
    std::uint64_t _measuredRows = 0;
    std::uint64_t _rowsMovedToTheEnd = 0;
    std::uint64_t _splicedExpansions = 0;
    std::uint64_t _splicedInsertions = 0;
    std::uint64_t _splicedRemovals = 0;
    std::vector<double> _reportedProgress;
    bool _shownFamiliesOnly = false;
    std::uint64_t _passesOverShownFamilies = 0;
    QStringList _loggedLines;

    QPointer<QSplitter> _baseSplitView;
    std::vector<YX_baseView*> _drawingBaseViews;
    YX_baseView* _focusedBaseView = nullptr;
    YX_baseView* _drawingBaseView = nullptr;
    bool _isNoteBeingCollapsed = false;
    std::unique_ptr<QTimer> _queuedJobsTimer;
    // The lag of the displayed rows below the last splice, noted in ControllerItem.
    LaggingRows _lag;

};

} // namespace ziv
