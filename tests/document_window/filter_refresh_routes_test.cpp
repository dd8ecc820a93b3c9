// Putting a filter on the whole document where none was changes nothing but which rows are shown,
// and refreshes only the items whose rows come or go. A window on that route and one refreshing
// every item of the outline must end each step, its undo and its redo with the same rows shown,
// labels, counts, frames and minima on every item.
#include "window_test_support.h"

#include "controller/ControllerDocument.h"
#include "controller/FilterRefresh.h"
#include "controller/StyleRecords.h"
#include "model/AttributedItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/SharedCompiledStylesheets.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

namespace ziv::test {
namespace {

// What the rows shown, the labels, the counts and the horizontal layout keep of one item.
struct ItemSeen {
    bool filtered = false;
    QString label;
    int number = 0;
    std::vector<Value> counts;
    bool hasCell = false;
    std::vector<double> frames;
    std::vector<float> minima;
    bool operator==(const ItemSeen&) const = default;
};

void PrintTo(const ItemSeen& item, std::ostream* out)
{
    *out << (item.filtered ? "filtered" : "not filtered") << " label \"" << item.label.toStdString() << "\" number "
         << item.number << " counts";
    for (const Value& v : item.counts)
        *out << ' ' << v.toInt();
    *out << (item.hasCell ? " cell frames" : " no cell frames");
    for (double v : item.frames)
        *out << ' ' << v;
    *out << " minima";
    for (float v : item.minima)
        *out << ' ' << v;
}

struct FilterSeen {
    std::map<QString, ItemSeen> items;
    QStringList shown;
};


FilterSeen filterSeenIn(DocumentWindow& window)
{
    FilterSeen seen;
    for (OutlineItem* item : window.outlinerDocument().document().outline().items()) {
        if (item->isAttributeItem())
            continue;
        ItemSeen& row = seen.items[textOf(item)];
        auto* styled = static_cast<StyledItem*>(item);
        row.filtered = styled->isFiltered();
        row.label = styled->labelString();
        row.number = styled->headingNumber();
        if (const auto* attributed = dynamic_cast<const AttributedItem*>(item))
            for (const QString& key : {StatFamilyWordCount, StatFamilyItemCount, StatInvisibleItemCount,
                     StatCheckboxCount, StatCheckCount})
                row.counts.push_back(attributed->statisticsObjectForKey(key, FieldItem));
        if (OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item)) {
            row.hasCell = true;
            for (const QRectF& r : {cell->itemFrame(), cell->checkboxFrameNoBias(), cell->labelFrameNoBias(),
                     cell->textFrameNoBias()})
                appendFrame(row.frames, r);
            row.minima = {cell->minOutlineOrigin(), cell->minContentOrigin(), cell->minOutlineOriginForDescendants(),
                cell->minContentOriginForDescendants(), cell->minWidthOfOutline(), cell->maxLabelWidth()};
        }
    }
    for (ControllerItem* item : window.documentController().displayedItemsArray())
        seen.shown.append(textOf(item));
    return seen;
}

// The filter put on the children of the item named.
void chooseItemFilter(DocumentWindow& window, const QString& name, int index)
{
    ControllerDocument& controller = window.documentController();
    controller.document()->setAttribute(Value(documentFilters()), QStringLiteral("document.filters"));
    Ref<Array> selection = Array::create();
    selection->addObject(itemNamed(window, name)->pointerDictionary());
    controller.setSelectedObjectsWithUndo(selection);
    controller.selectDocumentFilterForItem(index);
}

// The filter over the row named taken off, as the View menu's Cancel Filter does.
void cancelFilterOver(DocumentWindow& window, const QString& name)
{
    ControllerDocument& controller = window.documentController();
    Ref<Array> selection = Array::create();
    selection->addObject(itemNamed(window, name)->pointerDictionary());
    controller.setSelectedObjectsWithUndo(selection);
    controller.cancelFilterItems();
}

void numberFamilyOf(DocumentWindow& window, const QString& name)
{
    Ref<Array> requests = Array::create();
    requests->addObject(Dictionary::create({{QStringLiteral("rule"), listRule(2, 1, 99)}, {PointerField, FieldLabel}}));
    Ref<Array> pointers = Array::create();
    pointers->addObject(itemNamed(window, name)->pointerDictionaryWithField(FieldItem));
    window.documentController().changeStyleSheetRules(requests, pointers, nullptr);
}

// The steps the tests take, each as one user event.
using Step = std::function<void(DocumentWindow&)>;
const Step undo = [](DocumentWindow& window) { window.undoManager()->undo(); };
const Step redo = [](DocumentWindow& window) { window.undoManager()->redo(); };

Step byDocument(int index)
{
    return [index](DocumentWindow& w) { chooseDocumentFilter(w, index); };
}

struct NarrowedRouteRestored {
    ~NarrowedRouteRestored() { filter_refresh::quickRoute.set(true); }
};

TEST(FilterRefreshRoutes, DocumentFiltersUndoAndRedoShowLabelAndCountAsRefreshingEveryItem)
{
    const NarrowedRouteRestored restore;
    QTemporaryDir folder;
    // Matching rows under rows that do not, a numbered family whose widest label goes with a
    // hidden row, a collapsed family and checkboxes the counts include.
    std::vector<std::pair<QString, int>> rows {{"apple a", 1}, {"pie a1", 2}, {"apple a2", 2}, {"fig b", 1},
        {"pie b1", 2}, {"apple b1a", 3}, {"cat b2", 2}, {"num", 1}, {"col", 1}, {"apple col1", 2}, {"pie col2", 2}};
    for (int i = 1; i <= 12; ++i)
        rows.emplace_back(QStringLiteral("%1 n%2").arg(i % 3 ? QStringLiteral("pie") : QStringLiteral("apple")).arg(i), 2);
    for (int i = 1; i <= 20; ++i)
        rows.emplace_back(
            QStringLiteral("%1 r%2").arg(i % 3 ? QStringLiteral("pie") : QStringLiteral("apple")).arg(i), 1 + i % 2);
    const QString path = writeTree(folder.path(), rows, {QStringLiteral("col")},
        {QStringLiteral("pie a1"), QStringLiteral("apple a2"), QStringLiteral("apple n3"), QStringLiteral("pie n4")});
    // Rows all under the top item, as a long list of notes has them.
    std::vector<std::pair<QString, int>> flatRows;
    for (int i = 1; i <= 60; ++i)
        flatRows.emplace_back(QStringLiteral("%1 f%2").arg(i % 4 ? QStringLiteral("pie") : QStringLiteral("apple")).arg(i), 1);
    QDir(folder.path()).mkpath(QStringLiteral("flat"));
    const QString flatPath = writeTree(folder.path() + QStringLiteral("/flat"), flatRows);
    const Step numbered = [](DocumentWindow& w) { numberFamilyOf(w, QStringLiteral("num")); };
    // `narrowed`: how many of the steps put a filter where none was, which the quick route takes.
    const struct {
        const char* name;
        std::vector<Step> steps;
        int narrowed;
        bool flat = false;
        // The items as opened, without the looks of the columns whose default rules the opening
        // gave the top item: the first change of the top item's rules applies them to every
        // item, a change beyond the filtered flag, and takes the plain route.
        bool asOpened = false;
    } cases[] = {
        {"the column looks not yet applied", {byDocument(0), undo, redo}, 0, true, true},
        {"a list under the top item by a word", {byDocument(0), undo, redo, undo, redo}, 1, true},
        {"a list under the top item by a date no item passes", {byDocument(3), undo, redo}, 1, true},
        {"a list under the top item by a word over a date", {byDocument(2), byDocument(0), undo, redo}, 1, true},
        {"by a word", {numbered, byDocument(0), undo, redo, undo, redo}, 1},
        {"by a word over another", {numbered, byDocument(1), byDocument(0), undo, redo, undo, undo, redo, redo}, 1},
        {"by a date every item passes", {numbered, byDocument(2), undo, redo}, 1},
        {"by a date no item passes", {numbered, byDocument(3), undo, redo}, 1},
        {"by a date over a word", {byDocument(0), byDocument(3), undo, redo, undo, undo, redo}, 1},
        {"on one family's children",
            {numbered, [](DocumentWindow& w) { chooseItemFilter(w, QStringLiteral("num"), 0); }, undo, redo}, 0},
        {"by a word, then taken off one level",
            {numbered, byDocument(0), [](DocumentWindow& w) { cancelFilterOver(w, QStringLiteral("apple b1a")); },
                undo, redo, undo, undo, redo},
            1},
        {"by a word under a family's filter",
            {[](DocumentWindow& w) { chooseItemFilter(w, QStringLiteral("fig b"), 1); }, byDocument(0), undo, redo}, 1},
    };
    int narrowedTaken = 0;
    const auto history = [&path, &flatPath, &narrowedTaken](
                             bool narrowed, const std::vector<Step>& steps, bool flat, bool asOpened) {
        std::vector<FilterSeen> seen;
        filter_refresh::quickRoute.set(narrowed);
        const int narrowedBefore = filter_refresh::narrowedCount();
        OpenWindow open(flat ? flatPath : path);
        if (!open.opened)
            return seen;
        showActive(open);
        DocumentWindow& window = *open.window;
        // As an outline whose rules were applied to every item once since it opened is.
        if (!asOpened) {
            window.documentController().forceApplyStylesheetToAllItems();
            window.undoManager()->removeAllActions();
            QApplication::processEvents();
        }
        for (const Step& step : steps) {
            {
                UserEventScope event {EventState {}};
                step(window);
            }
            // As the command leaves the window, and once the queued jobs and a repaint are done.
            seen.push_back(filterSeenIn(window));
            QApplication::processEvents();
            window.doProcessQueuedJobs();
            QApplication::processEvents();
            paneOf(window)->repaint();
            seen.push_back(filterSeenIn(window));
        }
        narrowedTaken = filter_refresh::narrowedCount() - narrowedBefore;
        return seen;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FilterSeen> quick = history(true, c.steps, c.flat, c.asOpened);
        // Else the comparison would show nothing of the quick route.
        EXPECT_EQ(narrowedTaken, c.narrowed) << "steps on the quick route";
        const std::vector<FilterSeen> plain = history(false, c.steps, c.flat, c.asOpened);
        EXPECT_EQ(narrowedTaken, 0) << "steps on the quick route when it is off";
        ASSERT_EQ(quick.size(), 2 * c.steps.size());
        ASSERT_EQ(plain.size(), 2 * c.steps.size());
        bool anyHidden = false;
        for (size_t i = 0; i < quick.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i / 2 << (i % 2 ? ", settled" : ", as the command left it"));
            EXPECT_EQ(quick[i].shown, plain[i].shown);
            ASSERT_EQ(quick[i].items.size(), plain[i].items.size());
            int differing = 0;
            for (const auto& [name, item] : quick[i].items)
                if (!(item == plain[i].items.at(name)) && ++differing <= 5)
                    ADD_FAILURE() << name.toStdString() << "\n  quick " << ::testing::PrintToString(item)
                                  << "\n  plain " << ::testing::PrintToString(plain[i].items.at(name));
            EXPECT_EQ(differing, 0);
            anyHidden = anyHidden || quick[i].shown.size() < qsizetype(quick[i].items.size()) - 1;
        }
        // The filters must hide rows, or the comparison shows nothing.
        EXPECT_TRUE(anyHidden);
    }
}

// What the entries of every item, its compiled looks and the rows shown are after one step.
struct EntriesSeen {
    std::map<QString, std::pair<Value, Value>> items; // entries, compiled looks
    QStringList shown;
    FilterSeen rows;
};

EntriesSeen entriesSeenIn(DocumentWindow& window)
{
    EntriesSeen seen;
    for (OutlineItem* item : window.outlinerDocument().document().outline().items()) {
        if (item->isAttributeItem())
            continue;
        // A list label's text carries a mark numbered by the program, never alike in two windows:
        // the label is compared as shown.
        Ref<Dictionary> entries = item->copyOfItemDictionary();
        entries->removeObjectForKey(FieldLabel);
        seen.items[textOf(item)] = {Value(entries), Value(static_cast<StyledItem*>(item)->stylesheetArrayCache())};
    }
    for (ControllerItem* item : window.documentController().displayedItemsArray())
        seen.shown.append(textOf(item));
    seen.rows = filterSeenIn(window);
    return seen;
}

struct RunRouteRestored {
    ~RunRouteRestored()
    {
        style_records::unchangedItemsToldByRun.set(true);
        style_records::changedFieldsToldByRun.set(true);
    }
};

// How a change of rules over many items tells what it changed in each: by reading every item's
// entries before and after it, by its run copied before it with the changed items' entries read
// by name, or with their changed fields told by comparing their runs too.
enum class RecordRoute { Read, ByRun, ByRunAndFields };

// A change of the rules over many items tells those it left as they were by their entries copied
// before it. Filters that flag some items and leave the others, a numbered family whose rows
// change beyond the flag, an item kept as a dictionary and one whose run holds its fields' entries
// apart must leave every item's entries, looks and rows, after each step and its undos and redos,
// as reading every item's entries before and after each change does, whether the fields it changed
// are told by name or by the runs.
TEST(FilterRefreshRoutes, RuleChangesOverManyItemsRecordAsReadingEveryItemTwice)
{
    const RunRouteRestored restore;
    QTemporaryDir folder;
    std::vector<std::pair<QString, int>> rows {{"apple a", 1}, {"pie a1", 2}, {"apple a2", 2}, {"fig b", 1},
        {"pie b1", 2}, {"apple b1a", 3}, {"num", 1}, {"pie num1", 2}, {"apple num2", 2}, {"apart", 1},
        {"as dictionary apple", 1}};
    for (int i = 1; i <= 12; ++i)
        rows.emplace_back(QStringLiteral("%1 r%2").arg(i % 3 ? QStringLiteral("pie") : QStringLiteral("apple")).arg(i), 1);
    const QString path = writeTree(folder.path(), rows, {}, {QStringLiteral("pie r2")});
    const Step numbered = [](DocumentWindow& w) { numberFamilyOf(w, QStringLiteral("num")); };
    const struct {
        const char* name;
        std::vector<Step> steps;
        // The items as opened: the first change of the top item's rules gives them the looks of
        // the columns too, fields they did not have.
        bool asOpened = false;
    } cases[] = {
        {"the column looks not yet applied", {byDocument(0), undo, redo, undo, redo}, true},
        {"by a word", {byDocument(0), undo, redo, undo, redo}},
        {"by a word over another", {byDocument(1), byDocument(0), undo, redo, undo, undo, redo, redo}},
        {"by a date over a word", {byDocument(0), byDocument(3), undo, redo, undo, undo, redo}},
        {"a numbered family, then by a word", {numbered, byDocument(0), undo, undo, redo, redo}},
        {"by a word, then a numbered family", {byDocument(1), numbered, undo, redo, undo, undo, redo}},
        {"on one family's children, then by a word",
            {[](DocumentWindow& w) { chooseItemFilter(w, QStringLiteral("num"), 1); }, byDocument(0), undo, undo,
                redo, redo}},
    };
    const auto history = [&path](RecordRoute record, const std::vector<Step>& steps, bool asOpened) {
        std::vector<EntriesSeen> seen;
        const bool fieldsByRun = record == RecordRoute::ByRunAndFields;
        RouteWindow route(path, record != RecordRoute::Read, [fieldsByRun](bool on) {
            style_records::unchangedItemsToldByRun.set(on);
            style_records::changedFieldsToldByRun.set(on && fieldsByRun);
        });
        if (!route.open->opened)
            return seen;
        DocumentWindow& window = route.window();
        if (!asOpened)
            window.documentController().forceApplyStylesheetToAllItems();
        window.undoManager()->removeAllActions();
        // One item kept as a dictionary, and one whose item field's entries lie on both sides of
        // its text's.
        itemNamed(window, QStringLiteral("as dictionary apple"))->itemRawDictionary();
        ControllerItem* apart = itemNamed(window, QStringLiteral("apart"));
        apart->setObjectNoValueChange(Value(true), QStringLiteral("expand"), FieldItem);
        QApplication::processEvents();
        for (const Step& step : steps) {
            route.run(step);
            seen.push_back(entriesSeenIn(window));
        }
        return seen;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<EntriesSeen> read = history(RecordRoute::Read, c.steps, c.asOpened);
        ASSERT_EQ(read.size(), c.steps.size());
        for (const RecordRoute record : {RecordRoute::ByRunAndFields, RecordRoute::ByRun}) {
            SCOPED_TRACE(
                record == RecordRoute::ByRun ? "changed fields read by name" : "changed fields told by run");
            const std::vector<EntriesSeen> byRun = history(record, c.steps, c.asOpened);
            ASSERT_EQ(byRun.size(), c.steps.size());
            bool anyHidden = false;
            for (size_t i = 0; i < byRun.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "step " << i);
                EXPECT_EQ(byRun[i].shown, read[i].shown);
                ASSERT_EQ(byRun[i].items.size(), read[i].items.size());
                int differing = 0;
                for (const auto& [name, item] : read[i].items) {
                    const auto& [entries, looks] = byRun[i].items.at(name);
                    const bool same = equalAsStored(entries, item.first) && equalAsStored(looks, item.second)
                        && byRun[i].rows.items.at(name) == read[i].rows.items.at(name);
                    if (!same && ++differing <= 5)
                        ADD_FAILURE()
                            << name.toStdString() << "\n  by run " << entries.description().toStdString()
                            << "\n  read   " << item.first.description().toStdString();
                }
                EXPECT_EQ(differing, 0);
                anyHidden = anyHidden || byRun[i].shown.size() < qsizetype(byRun[i].items.size()) - 1;
            }
            // The filters must hide rows, or the comparison shows nothing.
            EXPECT_TRUE(anyHidden);
        }
    }
}

} // namespace
} // namespace ziv::test
