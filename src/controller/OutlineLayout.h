// What the editing controller needs of the views that lay out and draw a document: the frames of
// an item's cell in the current view mode, the column geometry, the per-parent widths that align
// siblings, and the editor panes that redisplay and scroll. The outline view implements them; the
// tests use fakes. All rectangles are in the editor panes' flipped coordinates (y down).
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"
#include "toolbox/RouteSwitch.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

namespace ziv {

class ControllerItem;

// One editor pane (a drawing view showing the document layout).
class DrawingView {
public:
    virtual ~DrawingView() = default;

    virtual QRectF visibleRect() const = 0;
    // Marks the rectangle for redisplay.
    virtual void setNeedsDisplayInRect(const QRectF& rect) = 0;
    // Draws what is marked inside the rectangle at once.
    virtual void displayIfNeededInRect(const QRectF& rect) { (void)rect; }
    // Scrolls to the point at once and marks the view for redisplay.
    virtual void directScrollPoint(const QPointF& point) = 0;
    // Scrolls at once while a held key repeats, else the platform's smooth way.
    virtual void smoothScrollPointIfNoRepeat(const QPointF& point) { directScrollPoint(point); }
    virtual void scrollRectToVisible(const QRectF& rect) { (void)rect; }
    // The height of the whole laid-out document in the pane.
    virtual qreal frameHeight() const { return visibleRect().height(); }
    // Of the enclosing scroll view: the amount of one line and the overlap kept by a page.
    virtual qreal verticalLineScroll() const { return 10.0; }
    virtual qreal verticalPageScroll() const { return 10.0; }
    // The items on screen, kept by the outline view's search; callers may empty or seed it.
    virtual std::vector<ControllerItem*>& onScreenItems() = 0;
};

namespace top_checkbox {

// Whether the top item's checkbox width is read where the checkbox column is made alone, and
// without making the cell of an item that has none, no owner and no checkbox (the program's
// route), or always from its cell (the plain one the tests compare it with).
inline RouteSwitch quickRoute;

} // namespace top_checkbox

// The frames and widths of the items' cells in the current view mode, and the columns' geometry.
class OutlineLayout {
public:
    virtual ~OutlineLayout() = default;

    // The item frame, in view coordinates.
    virtual QRectF itemFrame(ControllerItem* item) const = 0;
    // Relative to the item's outline cell: x from the outline column's left edge, y from the
    // item frame's top.
    virtual QRectF dragFrame(ControllerItem* item) const = 0;
    virtual QRectF textFrame(ControllerItem* item) const = 0;
    virtual QRectF commentFrame(ControllerItem* item) const = 0;
    virtual QRectF handleFrame(ControllerItem* item) const = 0;
    virtual QRectF statusIndicatorFrame(ControllerItem* item) const = 0;
    virtual QRectF labelFrame(ControllerItem* item) const = 0;
    virtual QRectF checkboxFrame(ControllerItem* item) const = 0;
    // The width of the item's checkbox frame, as checkboxFrame answers it; a view may answer it
    // without making the item's cell.
    virtual float checkboxWidth(ControllerItem* item) const { return float(checkboxFrame(item).width()); }
    // The frames laid out without the hoisting bias, and where the content of the item's
    // children starts: the indents of copied rich text.
    virtual QRectF checkboxFrameNoBias(ControllerItem* item) const { return checkboxFrame(item); }
    virtual QRectF commentFrameNoBias(ControllerItem* item) const { return commentFrame(item); }
    virtual float minContentOrigin(ControllerItem* item) const
    {
        (void)item;
        return 0.0f;
    }
    // The tab size and the space above the content of the item's cell.
    virtual float tabSize(ControllerItem* item) const
    {
        (void)item;
        return 0.0f;
    }
    virtual float spaceBefore(ControllerItem* item) const
    {
        (void)item;
        return 0.0f;
    }

    // Sizes that depend on the item alone, and the widest of its children (attribute items),
    // which align siblings. The update forms raise the stored width to the given one.
    virtual void updateCheckboxSize(ControllerItem* item) = 0;
    virtual float maxLabelWidth(ControllerItem* item) const = 0;
    virtual void setMaxLabelWidth(ControllerItem* item, float width) = 0;
    virtual float maxCheckboxWidth(ControllerItem* item) const = 0;
    virtual void setMaxCheckboxWidth(ControllerItem* item, float width) = 0;
    virtual float maxCheckboxWidthForAttributes(ControllerItem* item) const = 0;
    virtual void setMaxCheckboxWidthForAttributes(ControllerItem* item, float width) = 0;
    // Whether the item's row was last laid out with its family's widths and its own label as
    // they stand (an item without a cell yet is laid out as its cell is made).
    virtual bool laidOutWithItsFamily(ControllerItem* item) const
    {
        (void)item;
        return true;
    }
    // Loads what reading the row's frames and widths reads, for a walk over many rows that will
    // read them a few rows on.
    virtual void prefetchRow(ControllerItem* item) const { (void)item; }
    void updateMaxLabelWidth(ControllerItem* item, float width)
    {
        if (width > maxLabelWidth(item))
            setMaxLabelWidth(item, width);
    }
    void updateMaxCheckboxWidth(ControllerItem* item, float width)
    {
        if (width > maxCheckboxWidth(item))
            setMaxCheckboxWidth(item, width);
    }
    void updateMaxCheckboxWidthForAttributes(ControllerItem* item, float width)
    {
        if (width > maxCheckboxWidthForAttributes(item))
            setMaxCheckboxWidthForAttributes(item, width);
    }
    // Heading numbers and label sizes of the item, its family and its following siblings,
    // starting from the number (the previous sibling's) and the prefix (the parent's label).
    virtual void recursiveUpdateLabelSizeWithNumber(
        ControllerItem* item, int number, const QString& prefix, bool displayedItemsOnly)
        = 0;
    // Runs `labelling`, which labels and sizes many rows at once (the rows a paste, its redo or
    // an undone deletion put in): a view may keep what rows of one stylesheet share while it runs.
    // Nothing in it may change a compiled stylesheet in place.
    virtual void labelRowsTogether(const std::function<void()>& labelling) { labelling(); }

    // Columns: the rectangle of a column in the views (x and width from its dictionary; zero for
    // an unknown identifier), the width in front of the outline column, the column at an x.
    virtual QRectF rectForIdentifier(const QString& identifier) const = 0;
    virtual float frontColumnsWidth() const { return 0.0f; }
    virtual Ref<Dictionary> columnDictionaryAtX(float x) const
    {
        (void)x;
        return {};
    }
    // Whether the column has a cell; and the cell's rectangle for a field of an item, relative
    // to the column's origin and the item's top.
    virtual bool hasColumnCell(const QString& identifier) const = 0;
    // The height the item's cell now needs for the field at its column's width; negative when the
    // layout cannot tell (nothing is then laid out again for it).
    virtual double neededFieldHeight(ControllerItem* item, const QString& field) const
    {
        (void)item;
        (void)field;
        return -1.0;
    }
    virtual QRectF cellRectForIdentifier(const QString& identifier, const QString& field, ControllerItem* item) const
        = 0;
    // The rectangle a range of the text occupies when laid out in the size (the shared text
    // measuring pool); empty when it cannot be measured.
    virtual QRectF boundingRectForString(
        const Ref<AttributedString>& string, QSizeF size, Range range, bool allowHyphenation) const
    {
        (void)string, (void)size, (void)range, (void)allowHyphenation;
        return {};
    }
    // The distance from the baseline of the character's line to the line's bottom.
    virtual double baselineOffsetForString(
        const Ref<AttributedString>& string, QSizeF size, qsizetype index, bool allowHyphenation) const
    {
        (void)string, (void)size, (void)index, (void)allowHyphenation;
        return 0.0;
    }
};

} // namespace ziv
