// The layout record of one item that the document preview is drawn from without a layout.
#include "views/outline/OutlineViewItemCell.h"

#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/Color.h"
#include "views/outline/OutlineCellHost.h"

namespace ziv {

// Gathers what is needed to draw one item into a dictionary with an entry per field. The item's
// own entry holds its frames, the handle's shape and colour and the checkbox state; other fields
// give their description, and columns their cell frame. Apart from the item frame, the row's
// frames are the no-bias ones, so they hold what the last layout left in them.
QString OutlineViewItemCell::handleShape() const
{
    if (!_theItem)
        return QStringLiteral("dot");
    // Tested before the children, so an attribute item that has children is still a square.
    if (_theItem->isAttributeItem())
        return QStringLiteral("square");
    if (!_theItem->child())
        return QStringLiteral("dot");
    return _theItem->boolForKey(QStringLiteral("expand"), FieldItem) ? QStringLiteral("expand")
                                                                     : QStringLiteral("collapse");
}

// Gives 1 for checked, -1 for mixed and 0 otherwise. The item's own check wins over the counts:
// unchecked with 2 of 3 boxes checked it gives -1, but with 3 of 3 it gives 0.
int OutlineViewItemCell::checkboxState() const
{
    if (!_theItem)
        return 0;
    if (_theItem->boolForKey(KeyCheck, FieldItem))
        return 1;
    const int boxes = _theItem->statistic(StatCheckboxCount, FieldItem);
    const int checks = _theItem->statistic(StatCheckCount, FieldItem);
    return boxes > 0 && checks > 0 && boxes != checks ? -1 : 0;
}

// Fields that end up without entries are left out, and a cell without an item gives an empty
// dictionary.
Ref<Dictionary> OutlineViewItemCell::dictionaryForPreview()
{
    auto result = Dictionary::create();
    if (!_theItem)
        return result;
    for (const QString& field : _theItem->namesOfAllFields()) {
        auto entries = Dictionary::create();
        if (field == FieldItem) {
            if (const Ref<Dictionary>& cache = _theItem->stylesheetArrayCache(); cache && !cache->isEmpty())
                entries->setObject(Value(cache), QStringLiteral("style sheets cache"));
            entries->setObject(Value::rect(itemFrame()), QStringLiteral("item frame"));
            // The row layout gives a size to either the handle or the label in the no-bias frames,
            // by the item's numbering system, so the other one is stored with no size.
            entries->setObject(Value::rect(_handleFrameNoBias), QStringLiteral("handle frame"));
            const Ref<Array> labels = _theDocument ? _theDocument->labelArray() : nullptr;
            const int label = _theItem->labelNumber();
            // A label number outside the document's list leaves the handle colour out.
            if (labels && label >= 0 && label < labels->count())
                if (Ref<Dictionary> entry = labels->objectAtIndex(label).toDictionary())
                    entries->setObject(
                        entry->objectForKey(QStringLiteral("color")), QStringLiteral("handle color"));
            entries->setObject(Value(handleShape()), QStringLiteral("handle shape"));
            entries->setObject(Value::rect(_checkboxFrameNoBias), QStringLiteral("checkbox frame"));
            entries->setObject(Value(checkboxState()), QStringLiteral("checkbox state"));
            entries->setObject(Value::rect(_labelFrameNoBias), QStringLiteral("label frame"));
            entries->setObject(Value::rect(_textFrameNoBias), QStringLiteral("text frame"));
            entries->setObject(Value::rect(_commentFrameNoBias), QStringLiteral("comment frame"));
        } else if (Ref<AttributedString> description = _theItem->descriptionOfField(field)) {
            entries->setObject(Value(description), QStringLiteral("description"));
        }
        // The prefix is 7 characters long, so a bare "column_" with nothing after it gets no cell
        // frame.
        if (field.size() > 7 && field.startsWith(QLatin1String("column_")) && _theDocument)
            entries->setObject(
                Value::rect(_theDocument->rectForIdentifier(field)), QStringLiteral("cell frame"));
        if (Ref<Color> background = _theItem->backgroundColorForField(field, {Range::NotFound, 0}, true))
            entries->setObject(Value(background), QStringLiteral("field background color"));
        if (!entries->isEmpty())
            result->setObject(Value(entries), field);
    }
    return result;
}

} // namespace ziv
