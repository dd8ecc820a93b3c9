/*
 * Keeps the column layout in the column dictionaries themselves: a layout pass writes location and
 * width there, and the hit test, rectangle and x queries only read them back, so they are right
 * only after a pass has run. Visible columns before the outline column are packed from the left,
 * those after it from the right edge, and the outline column gets what remains. A header drag
 * works on copies instead: limitResizingOriginX makes them, adjusts their widths and lays them
 * out, leaving the stored columns alone. Removing, showing or hiding a column runs the layout
 * again.
 */
#include "views/outlineview/OutlineViewColumns.h"

#include "model/Document.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "toolbox/Utilities.h"
#include "views/outlineview/ColumnCells.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/text/TextGeometryManager.h"

#include <cmath>

namespace ziv {

namespace {
const QString ScalingFactorKey = QStringLiteral("editor.scaling_factor");

float widthOf(const Ref<Dictionary>& column)
{
    return column ? column->floatForKey(ColumnKeyWidth) : 0.0f;
}

// The title may be styled text, measured as it is, or a plain string, which first gets the given
// attributes. column must not be null.
float measuredTitleHeight(const Ref<Dictionary>& column, float width, const Ref<Dictionary>& attributes)
{
    Ref<AttributedString> title = column->objectForKey(ColumnKeyTitle).as<AttributedString>();
    if (!title) {
        const QString plain = column->stringForKey(ColumnKeyTitle);
        title = AttributedString::create(plain, attributes);
    }
    // The width is kept at 1 or more because the outline column's remaining width can reach zero
    // or less in a narrow pane. The very large height leaves the text free to wrap onto as many
    // lines as it needs.
    const QSizeF size = TextGeometryManagerCluster::sharedTextGeometryManagerCluster().requiredSize(
        title.get(), QSizeF(std::max(width, 1.0f), 100000), nullptr, false, false, attributes.get());
    return float(size.height());
}
} // namespace

// The cells start without a view, which setViewController hands to all four later. The resizing
// array starts empty, and updateColumnHeaderSizeForResizing does nothing until a drag has filled
// it.
OutlineViewColumns::OutlineViewColumns(Document* document)
    : Columns(document)
    , _theDocument(document)
    , _column_cell_outline(std::make_unique<QUR_column_cell_outline>(nullptr))
    , _column_cell_text(std::make_unique<QUR_column_cell_text>(nullptr))
    , _column_cell_line(std::make_unique<QUR_column_cell_line>(nullptr))
    , _column_cell_checkbox(std::make_unique<QUR_column_cell_checkbox>(nullptr))
    , _serializedColumnsArrayForResizing(Array::create())
{
}

// Defined here and not in the header, where QUR_column_cell is only declared: destroying the
// unique_ptr members needs the complete type.
OutlineViewColumns::~OutlineViewColumns() = default;

void OutlineViewColumns::setViewController(ControllerOutlinerView* view)
{
    _viewController = view;
    for (QUR_column_cell* cell : {_column_cell_outline.get(), _column_cell_text.get(),
             _column_cell_line.get(), _column_cell_checkbox.get()})
        cell->setDocument(view);
}

// Returns the one cell shared by all columns of that type; it stays owned by this object. An
// unknown type gives null, which columnCellForIdentifier passes on.
QUR_column_cell* OutlineViewColumns::cellForType(const QString& type) const
{
    if (type == QLatin1String("outline"))
        return _column_cell_outline.get();
    if (type == QLatin1String("text"))
        return _column_cell_text.get();
    if (type == QLatin1String("line number"))
        return _column_cell_line.get();
    if (type == QLatin1String("checkbox"))
        return _column_cell_checkbox.get();
    return nullptr;
}

QUR_column_cell* OutlineViewColumns::columnCellForIdentifier(const QString& identifier) const
{
    if (identifier.isEmpty())
        return nullptr;
    Ref<Dictionary> column = _columnsDictionary->dictionaryForKey(identifier);
    return column ? cellForType(column->stringForKey(ColumnKeyCell)) : nullptr;
}

double OutlineViewColumns::scalingFactor() const
{
    if (!_theDocument)
        return 1.0;
    const double scale = _theDocument->attributeForKey(ScalingFactorKey).toDouble();
    // A missing, zero or negative factor becomes 1.0, since callers divide by the result.
    return scale > 0 ? scale : 1.0;
}

float OutlineViewColumns::focusedPaneWidth() const
{
    return _viewController ? _viewController->focusedPaneWidth() : 0.0f;
}

// Only the outline column has a minimum set by the view; the others, and the outline column too
// while no view is attached, use MinimumColumnWidth.
float OutlineViewColumns::minimumWidthOf(const Ref<Dictionary>& column) const
{
    if (column && column->stringForKey(ColumnKeyIdentifier) == ColumnOutline)
        return _viewController ? _viewController->outlineMinWidth() : MinimumColumnWidth;
    return MinimumColumnWidth;
}

void OutlineViewColumns::updateColumnHeaderSize()
{
    // Columns are laid out in unzoomed units, so the pane's width is divided by the zoom and
    // rounded down to stay inside the pane: 1000 at a zoom of 1.5 gives 666.
    updateColumnHeaderSizeWithWidth(std::floor(focusedPaneWidth() / scalingFactor()));
}

// Lays out the visible columns across width and finds the header height from the tallest title.
// With a width of 600, a front column of 40, the outline column, and back columns of 80 and 60,
// the front one goes to 0, the last to 540, the one before it to 460, and the outline column gets
// location 40 and width 420. With no visible columns the earlier results stay as they were.
void OutlineViewColumns::updateColumnHeaderSizeWithWidth(float width)
{
    Ref<Dictionary> outline = _columnsDictionary->dictionaryForKey(ColumnOutline);
    const Ref<Array>& visible = _serializedColumnDictionariesArray;
    if (visible->count() == 0)
        return;
    const Ref<Dictionary> attributes
        = Dictionary::create({{FontAttributeName, Value(Font::userFontOfSize(Font::smallSystemFontSize()))}});
    float height = 0;
    float x = 0;
    qsizetype front = 0;
    // front stops at the outline column. If that column is not visible it runs to the end, so
    // every column is packed from the left and both steps below have nothing to do.
    for (; front < visible->count(); ++front) {
        Ref<Dictionary> column = visible->objectAtIndex(front).toDictionary();
        if (!column || column == outline)
            break;
        column->setObject(Value(double(std::round(x))), ColumnKeyLocation);
        height = std::max(height, measuredTitleHeight(column, widthOf(column), attributes));
        x += std::round(widthOf(column));
    }
    _frontColumnsWidth = x;
    _backColumnsWidth = 0;
    float right = width;
    // Runs from the last column towards the outline column, because each location is the right
    // edge less all widths from there to the end.
    for (qsizetype i = visible->count() - 1; i > front; --i) {
        Ref<Dictionary> column = visible->objectAtIndex(i).toDictionary();
        if (!column)
            continue;
        _backColumnsWidth += widthOf(column);
        right -= widthOf(column);
        column->setObject(Value(double(std::round(right))), ColumnKeyLocation);
        height = std::max(height, measuredTitleHeight(column, widthOf(column), attributes));
    }
    // The outline column comes last, as its width is known only once both sides are placed;
    // whatever width it had before is overwritten.
    if (outline && front < visible->count()) {
        outline->setObject(Value(double(std::round(x))), ColumnKeyLocation);
        outline->setObject(Value(double(std::round(right - x))), ColumnKeyWidth);
        height = std::max(height, measuredTitleHeight(outline, right - x, attributes));
    }
    _headerHeight = height + 2;
}

// The same layout over the copies made for a drag. It measures no titles, so the header height
// keeps its value, but the front and back widths do take on those of the trial layout.
void OutlineViewColumns::updateColumnHeaderSizeForResizing()
{
    const Ref<Array>& columns = _serializedColumnsArrayForResizing;
    if (columns->count() == 0)
        return;
    // Starting at the count means "not found": all columns then go from the left, and the later
    // steps are skipped.
    qsizetype outlineIndex = columns->count();
    for (qsizetype i = 0; i < columns->count(); ++i)
        if (columns->objectAtIndex(i).toDictionary()->stringForKey(ColumnKeyIdentifier) == ColumnOutline) {
            outlineIndex = i;
            break;
        }
    float x = 0;
    for (qsizetype i = 0; i < outlineIndex; ++i) {
        Ref<Dictionary> column = columns->objectAtIndex(i).toDictionary();
        column->setObject(Value(double(std::round(x))), ColumnKeyLocation);
        x += widthOf(column);
    }
    _frontColumnsWidth = x;
    _backColumnsWidth = 0;
    float right = std::floor(focusedPaneWidth() / scalingFactor());
    for (qsizetype i = columns->count() - 1; i > outlineIndex; --i) {
        Ref<Dictionary> column = columns->objectAtIndex(i).toDictionary();
        _backColumnsWidth += widthOf(column);
        right -= widthOf(column);
        column->setObject(Value(double(std::round(right))), ColumnKeyLocation);
    }
    if (outlineIndex < columns->count()) {
        Ref<Dictionary> outline = columns->objectAtIndex(outlineIndex).toDictionary();
        outline->setObject(Value(double(std::round(x))), ColumnKeyLocation);
        outline->setObject(Value(double(std::round(right - x))), ColumnKeyWidth);
    }
}

// Moves the boundary between two columns as far towards proposedX as the minimum widths allow, and
// returns the x it reached. The new widths are left in the resizing array. As each call begins
// from the stored widths, originX has to be the boundary's place before the drag, not that of the
// previous step.
float OutlineViewColumns::limitResizingOriginX(
    float proposedX, float originX, const Ref<Dictionary>& leftColumn, const Ref<Dictionary>& rightColumn)
{
    const Ref<Array>& visible = _serializedColumnDictionariesArray;
    if (visible->count() == 0) {
        _serializedColumnsArrayForResizing->removeAllObjects();
        return proposedX;
    }
    const float delta = proposedX - originX;
    // Every step of a drag starts again from the stored widths.
    _serializedColumnsArrayForResizing = MakePlistMutable(Value(visible)).toArray();
    // This test comes after the copying, so dragging back to the start puts the stored widths back
    // into the array.
    if (delta == 0)
        return proposedX;
    const Ref<Array>& copies = _serializedColumnsArrayForResizing;
    // Finds columns by identifier, since the dictionaries passed in need not be the same objects
    // as the copies.
    auto copyOf = [&](const Ref<Dictionary>& column) -> Ref<Dictionary> {
        if (!column)
            return {};
        const QString identifier = column->stringForKey(ColumnKeyIdentifier);
        for (qsizetype i = 0; i < copies->count(); ++i) {
            Ref<Dictionary> copy = copies->objectAtIndex(i).toDictionary();
            if (copy->stringForKey(ColumnKeyIdentifier) == identifier)
                return copy;
        }
        return {};
    };
    Ref<Dictionary> left = copyOf(leftColumn);
    if (delta < 0) {
        // Moving left narrows the left column down to its minimum at most. With a location of 40,
        // a width of 100 and a minimum of 16, proposing 30 from 140 is accepted as 56: the left
        // column shrinks by 84 to 16 and the last column grows by 84.
        const float accepted = left
            ? std::max(left->floatForKey(ColumnKeyLocation) + minimumWidthOf(left), proposedX)
            : proposedX;
        const float d = accepted - originX;
        if (left)
            left->setObject(Value(double(std::round(widthOf(left) + d))), ColumnKeyWidth);
        Ref<Dictionary> last = copies->lastObject().toDictionary();
        last->setObject(Value(double(std::round(widthOf(last) - d))), ColumnKeyWidth);
        updateColumnHeaderSizeForResizing();
        return accepted;
    }
    // Moving right takes the room from the last column first, then from those before it, up to and
    // including the right column. For a move of 50 with minimums of 16, a last column of 40 gives
    // 24 and leaves 26 needed; a right column of 36 gives 20, leaving 6. The left column then
    // grows by 44 and the returned x is 6 short of the proposed one.
    float needed = delta;
    const QString rightIdentifier = rightColumn ? rightColumn->stringForKey(ColumnKeyIdentifier) : QString();
    for (qsizetype i = copies->count() - 1; i >= 0; --i) {
        Ref<Dictionary> column = copies->objectAtIndex(i).toDictionary();
        if (column == left)
            break;
        const float minimum = minimumWidthOf(column);
        const float spare = widthOf(column) - minimum;
        if (spare - needed > 0) {
            column->setObject(Value(double(std::round(widthOf(column) - needed))), ColumnKeyWidth);
            needed = 0;
            break;
        }
        // A column already below its minimum has nothing to give: its negative spare must not add
        // to needed, though the next line still widens it to the minimum.
        needed -= std::max(spare, 0.0f);
        column->setObject(Value(double(std::round(minimum))), ColumnKeyWidth);
        if (column->stringForKey(ColumnKeyIdentifier) == rightIdentifier)
            break;
    }
    if (left)
        left->setObject(Value(double(std::round(widthOf(left) + (delta - needed)))), ColumnKeyWidth);
    updateColumnHeaderSizeForResizing();
    return proposedX - needed;
}

Ref<Dictionary> OutlineViewColumns::columnDictionaryAtX(float x) const
{
    if (x < 0)
        return {};
    const Ref<Array>& visible = _serializedColumnDictionariesArray;
    for (qsizetype i = 0; i < visible->count(); ++i) {
        Ref<Dictionary> column = visible->objectAtIndex(i).toDictionary();
        if (!column)
            continue;
        const double location = column->doubleForKey(ColumnKeyLocation);
        // The left edge belongs to the column and the right edge does not, so an x on a shared
        // boundary finds the column on its right.
        if (location <= x && x < location + column->doubleForKey(ColumnKeyWidth))
            return column;
    }
    return {};
}

QRectF OutlineViewColumns::rectForIdentifier(const QString& identifier) const
{
    if (identifier.isEmpty() || _columnsDictionary->count() == 0)
        return {};
    Ref<Dictionary> column = _columnsDictionary->dictionaryForKey(identifier);
    if (!column)
        return {};
    // Only x and width carry meaning. The height is 0, so QRectF::isEmpty is true even for a
    // column that was found.
    return QRectF(column->doubleForKey(ColumnKeyLocation), 0, column->doubleForKey(ColumnKeyWidth), 0);
}

QList<double> OutlineViewColumns::columnsXs() const
{
    QList<double> xs;
    const Ref<Array>& visible = _serializedColumnDictionariesArray;
    for (qsizetype i = 0; i < visible->count(); ++i)
        xs.append(visible->objectAtIndex(i).toDictionary()->doubleForKey(ColumnKeyLocation));
    return xs;
}

void OutlineViewColumns::removeColumnWithIdentifier(const QString& identifier)
{
    if (identifier.isNull())
        return;
    // The base class changes the set first, so that the layout and the count given to the callback
    // already reflect the removal. setColumnVisible keeps the same order.
    Columns::removeColumnWithIdentifier(identifier);
    updateColumnHeaderSize();
    if (setColumnHeaderStatus)
        setColumnHeaderStatus(numberOfColumns() >= 1);
}

void OutlineViewColumns::setColumnVisible(bool visible, const Ref<Dictionary>& columnDict)
{
    // A null or empty dictionary names no column, so neither the layout nor the callback runs.
    if (!columnDict || columnDict->count() == 0)
        return;
    Columns::setColumnVisible(visible, columnDict);
    updateColumnHeaderSize();
    if (setColumnHeaderStatus)
        setColumnHeaderStatus(numberOfColumns() >= 2);
}

} // namespace ziv
