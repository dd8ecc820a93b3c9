/*
 * Keeps the options that printing works from and answers the questions about columns and widths
 * that pagination asks. Defaults are built from the shared print info and the preferences, and
 * options handed in later are laid over them key by key. Merging ends with a new layout, while a
 * reset only refills the dictionary and leaves the layout as it was. The column helpers read those
 * same options each time, so a changed option affects the next layout without further notice.
 */
#include "printing/QUR_documentPrintManager.h"

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "printing/PrintDocument.h"
#include "printing/QUR_printOptionsSheet.h"
#include "views/outlineview/OutlineViewColumns.h"

namespace ziv {

using namespace print_keys;

// Unit 2 and unknown units both pass the value through as points; 2.54 in unit 1 gives 72.
double pointsFromValue(double value, int unit)
{
    switch (unit) {
    case 0:
        return value * 72.0;
    case 1:
        return value * 72.0 / 2.54;
    case 3:
        return value * 12.0;
    default:
        return value;
    }
}

// Unlike pointsFromValue, an unknown unit gives no value instead of passing the points through, so
// the caller must test the result.
std::optional<double> valueFromPoints(double points, int unit)
{
    switch (unit) {
    case 0:
        return points / 72.0;
    case 1:
        return points / 72.0 * 2.54;
    case 2:
        return points;
    case 3:
        return points / 12.0;
    default:
        return std::nullopt;
    }
}

QUR_documentPrintManager::QUR_documentPrintManager(PrintDocument* document)
    : _theDocument(document)
    , _printOptions(defaultOptions(document ? document->preferences() : nullptr))
{
}

QUR_documentPrintManager::~QUR_documentPrintManager() = default;

Ref<Dictionary> QUR_documentPrintManager::defaultOptions(const Ref<Dictionary>& preferences)
{
    const PrintInfo& info = PrintInfo::shared();
    const float textWidth = float(info.paperSize.width() - info.leftMargin - info.rightMargin);
    const Value units
        = preferences ? preferences->objectForKey(QStringLiteral("global.measurementUnits")) : Value();
    // Without a stored preference the margins and offsets are shown in points.
    const int unit = units.isNil() ? 2 : units.toInt();

    Ref<ParagraphStyle> style = ParagraphStyle::create();
    style->setAlignment(TextAlignment::Natural);
    Ref<Array> tabs = Array::create();
    tabs->addObject(TextTab::create(TextTabType::Center, textWidth * 0.5f));
    // The right stop stays a little inside the text width: for a width of 481 it falls at 468, and
    // the centre stop at 240.5. The same width is stored under PaperWidth, from which
    // makeUpHeaderFooterStringWith scales the stops to the actual page.
    tabs->addObject(TextTab::create(TextTabType::Right, float((double(textWidth) - 1.0) * 0.975)));
    style->setTabStops(tabs);
    style->setLineSpacing(4.0);
    style->setMutable(false);
    Ref<Dictionary> attributes
        = Dictionary::create({{FontAttributeName, Value(Font::boldSystemFontOfSize(Font::systemFontSize()))},
            {ParagraphStyleAttributeName, Value(style)}});
    // Two tabs skip the centre stop, so the date ends at the right one.
    Ref<AttributedString> header
        = AttributedString::create(QStringLiteral("?fn?\t\t?cY?/?cm?/?cd? ?cH?:?cM?:?cS?"), attributes);
    Ref<AttributedString> footer = AttributedString::create(QStringLiteral("\t?pn?"), attributes);

    return Dictionary::create({
        {ItemAtCursorOnly, Value(false)},
        {ExpandAllItems, Value(false)},
        {Items, Value(true)},
        {LevelFrom, Value(0)},
        {LevelTo, Value(999)},
        {BaseLevel, Value(0)},
        {Comments, Value(true)},
        {ShowAllComments, Value(true)},
        {CommentsLevelFrom, Value(0)},
        {CommentsLevelTo, Value(999)},
        {Handles, Value(true)},
        {HideHandlesWhenTextIsEmpty, Value(false)},
        {StatusIndicators, Value(false)},
        {BackgroundColors, Value(true)},
        {PageFittingMode, Value(1)},
        {PrintHeaders, Value(true)},
        {PrintFooters, Value(true)},
        {HeadersString, Value(header)},
        {FootersString, Value(footer)},
        {PaperWidth, Value(double(textWidth))},
        {FrontPageNumber, Value(1)},
        {TopMargin, Value(info.topMargin)},
        {BottomMargin, Value(info.bottomMargin)},
        {LeftMargin, Value(info.leftMargin)},
        {RightMargin, Value(info.rightMargin)},
        {MarginUnit, Value(unit)},
        {HeadersOffset, Value(0.0)},
        {HeadersOffsetUnit, Value(unit)},
        {FootersOffset, Value(0.0)},
        {FootersOffsetUnit, Value(unit)},
        {ColumnHeaders, Value(true)},
        {ChooseColumnsToPrint, Value(false)},
    });
}

void QUR_documentPrintManager::initPanelWithOptions(const Ref<Dictionary>& options)
{
    if (options && options->count() > 0)
        options->forEach(
            [this](const QString& key, const Value& value) { _printOptions->setObject(value, key); });
    // Keys missing from the given options keep their present values.
    _areOptionsChanged = false;
    ControllerDocument* controller = _theDocument ? _theDocument->documentController() : nullptr;
    if (controller
        && controller->documentAttributes()->boolForKey(QStringLiteral("document.fit_to_page_width")))
        _printOptions->setObject(Value(2), PageFittingMode);
    // This must follow the merge, since ChooseColumnsToPrint decides how many columns are counted.
    if (_printOptions->boolForKey(ColumnHeaders) && printColumnsDictArray()->count() <= 1)
        _printOptions->setObject(Value(false), ColumnHeaders);
    if (_sheet)
        _sheet->fillControls();
    calculateLayout();
}

void QUR_documentPrintManager::resetOptions()
{
    // The dictionary is refilled in place, not replaced. Keys that have no default, such as custom
    // header heights, are gone afterwards.
    const Ref<Dictionary> defaults = defaultOptions(_theDocument ? _theDocument->preferences() : nullptr);
    _printOptions->removeAllObjects();
    defaults->forEach(
        [this](const QString& key, const Value& value) { _printOptions->setObject(value, key); });
}

// Null without a controller or when its manager is of another type; calculateLayout then returns
// early and keeps the previous layout.
OutlineViewColumns* QUR_documentPrintManager::columnManager() const
{
    ControllerDocument* controller = _theDocument ? _theDocument->documentController() : nullptr;
    return controller ? dynamic_cast<OutlineViewColumns*>(&controller->columnManager()) : nullptr;
}

Ref<Array> QUR_documentPrintManager::printColumnsDictArray() const
{
    OutlineViewColumns* columns = columnManager();
    if (!columns)
        return Array::create();
    if (!_printOptions->boolForKey(ChooseColumnsToPrint))
        return columns->columns()->mutableCopy();
    Ref<Array> printed = Array::create();
    const Ref<Array> ordered = columns->printableColumnDictArray();
    for (const Value& entry : *ordered)
        if (Ref<Dictionary> column = entry.toDictionary(); column && column->boolForKey(ColumnPrintable))
            printed->addObject(column);
    return printed;
}

// The width worked out for the current layout wins, then the chosen print width, then the screen
// width. Only a missing entry falls through, so a stored 0 counts. calculateLayout removes the
// first key before each round, or widths from an earlier layout would win.
double QUR_documentPrintManager::printWidthOf(const Ref<Dictionary>& column) const
{
    const Value& actual = column->objectForKey(ColumnPrintWidthForActualTextSize);
    if (!actual.isNil())
        return actual.toDouble();
    if (_printOptions->boolForKey(ChooseColumnsToPrint)) {
        const Value& width = column->objectForKey(ColumnPrintWidth);
        if (!width.isNil())
            return width.toDouble();
    }
    return column->doubleForKey(QStringLiteral("width"));
}

// Both starting levels must be above or below 0, unless only the item at the cursor prints. When
// false, calculateLayout takes the outline's offset off its content width: a 400 point column with
// offset 30 counts as 370, but as 400 when shifted.
bool QUR_documentPrintManager::isOutlineShifted() const
{
    return (_printOptions->integerForKey(LevelFrom) != 0
               && _printOptions->integerForKey(CommentsLevelFrom) != 0)
        || _printOptions->boolForKey(ItemAtCursorOnly);
}

} // namespace ziv
