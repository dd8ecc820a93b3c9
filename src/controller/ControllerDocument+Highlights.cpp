// Marks that are never part of an item's text (colour labels, selected runs, find matches and the
// current find result, links, connection anchors), laid over it each time a field is drawn.
#include "controller/ControllerDocument.h"

#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "platform/text/Color.h"
#include "stylesheet/FilterConditions.h"
#include "toolbox/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace ziv {

namespace {

const QString kColorLabelAttributeName = QStringLiteral("QUR Color Label");
const QString kHighlightColor = QStringLiteral("findPanel.highlightColor");

// The active group is asked for by name, so the colour stays the same when the window is in the
// background.
QColor selectedTextBackgroundColor()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// Black stands in when the stored string yields no colour.
QColor findHighlightColor()
{
    const Ref<Color> color = colorFromString(model_defaults::copiedDefaults()->stringForKey(kHighlightColor));
    return color ? color->toQColor() : QColor(Qt::black);
}

} // namespace

// The string is read but not changed; what is to be shown goes into marks alone. Marks are added
// in a fixed order: labels, selected runs, find matches, the current result, links and last the
// anchors.
void ControllerDocument::addAttributesToDrawAttributedString(const AttributedString* string,
    const ControllerItem* item, const QString& field, TemporaryTextMarks& marks, Range rangeGiven) const
{
    if (!string || string->length() == 0)
        return;
    const qsizetype length = string->length();
    if (rangeGiven.location >= length || rangeGiven.length <= 0)
        return;
    // Clipped by subtraction, which cannot overflow however long the given range is: location 7
    // and length 100 in a text of 10 become 7 and 3. The test above keeps the remainder greater
    // than zero.
    const Range range {rangeGiven.location, std::min(rangeGiven.length, length - rangeGiven.location)};
    // Old marks go from the clipped range alone, so drawing part of a text keeps the marks on the
    // rest.
    marks.removeInRange(range);

    // One walk over the runs finds every stored mark; most texts have none and one run.
    std::vector<std::pair<Range, qint64>> labels;
    std::vector<Range> selected, links, anchors;
    string->enumerateAttributes(range, [&](const Ref<Dictionary>& attributes, Range run, bool*) {
        if (!attributes || attributes->count() == 0)
            return;
        // The number is used directly as an index into the label list. Numbers of 0 or below count
        // as no label, so entry 0 is not reached from here.
        if (const Value label = attributes->objectForKey(kColorLabelAttributeName); !label.isNil())
            if (const qint64 number = label.toInt64(); number > 0)
                labels.emplace_back(run, number);
        if (attributes->containsKey(TextSelectionIdAttributeName))
            selected.push_back(run);
        if (attributes->containsKey(LinkAttributeName))
            links.push_back(run);
        if (attributes->containsKey(TextConnectionAttributeName))
            anchors.push_back(run);
    });

    if (!labels.empty()) {
        const Ref<Array> list = model_defaults::labelArray();
        for (const auto& [run, number] : labels) {
            // A text can carry a number the list no longer reaches: with five entries, 5 is
            // skipped and 4 is the last one marked.
            if (!list || number >= list->count())
                continue;
            const Ref<Dictionary> entry = list->objectAtIndex(number).toDictionary();
            const Ref<Color> color
                = entry ? entry->objectForKey(QStringLiteral("color")).as<Color>() : nullptr;
            if (!color)
                continue;
            QColor background = color->toQColor();
            // Any transparency stored with the label's colour is overridden; the background is
            // opaque.
            background.setAlphaF(1.0);
            marks.add({run, background, {}, false});
        }
    }
    if (!selected.empty()) {
        QColor background = selectedTextBackgroundColor();
        background.setAlphaF(0.9);
        for (const Range& run : selected)
            marks.add({run, background, {}, false});
    }

    FieldEditor* editor = textview();
    // Item and field must both match: while one field is edited, the item's other fields are still
    // drawn with their links and current result.
    const bool edited = editor && item && editor->editingItem() == item && _cursoredField == field;
    FindServices* services = findServices();
    const QString find = services ? services->findString() : QString();
    // The empty string is ruled out first, because it would match at each position. Matches also
    // need all results to be shown and at least one of the three places for searching to be in
    // use.
    if (services && !find.isEmpty() && services->areAllResultsShown()
        && (services->isFindPanelShown() || services->isToolbarFindFieldShown()
            || services->isStringFindActiveOnFilterPane())) {
        const Qt::CaseSensitivity sensitivity
            = services->isCaseInsensitive() ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const int word = services->wordMatchMode();
        const QColor background = findHighlightColor();
        // Searching "aaa" for "aa" gives matches at 0 and 1. A match that runs past the range's
        // end stops the loop, since later ones would end further still. The word test comes after
        // the search and drops single matches without ending it.
        const QString& text = string->string();
        // Each search starts one character after the previous match's start, so overlapping
        // occurrences are all marked.
        for (qsizetype at = text.indexOf(find, range.location, sensitivity);
             at >= 0 && at + find.size() <= range.end(); at = text.indexOf(find, at + 1, sensitivity))
            if (isWordMatchInCondition(text, at, find.size(), word))
                marks.add({{at, find.size()}, background, {}, false});
        // The field editor shows the current result as its own selection.
        if (!edited) {
            const Range result = findResultRangeForItem(item, field);
            if (result.location != Range::NotFound) {
                // The part of the result inside the drawn range: a result from 5 to 12 in a range
                // from 8 to 20 is marked from 8 to 12. Without overlap, to is not above from and
                // nothing is added.
                const qsizetype from = std::max(result.location, range.location);
                const qsizetype to = std::min(result.end(), range.end());
                if (to > from)
                    marks.add({{from, to - from}, selectedTextBackgroundColor(), {}, false});
            }
        }
    }

    // Links are left unmarked in the field being edited, while anchors are marked there as well.
    if (!edited)
        for (const Range& run : links)
            marks.add({run, {}, QColor(Qt::blue), true});
    const QColor anchorColor = QColor::fromRgbF(0.0f, 0.4f, 0.0f, 1.0f);
    for (const Range& run : anchors)
        marks.add({run, {}, anchorColor, true});
}

void ControllerDocument::refreshDrawing()
{
    // The find services redisplay their own text views, which are not among the panes below, so
    // this comes before the test for a document.
    if (FindServices* services = findServices())
        services->redisplayTextViews();
    if (!_outliner_document)
        return;
    // Marks are worked out at drawing time, so a change to them shows once the visible part of
    // each pane is marked for display.
    for (DrawingView* view : _outliner_document->drawingBaseViews())
        if (view)
            view->setNeedsDisplayInRect(view->visibleRect());
    _outliner_document->setBaseSplitViewNeedsDisplay();
}

} // namespace ziv
