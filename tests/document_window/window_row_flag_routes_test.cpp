// Expanding and collapsing read each row's flags (expand, invisible, filtered, show attributes,
// checkbox) from those an item keeps beside its fields. A window on that route and one reading
// every flag from the entries must end every step with the same rows, frames and checkboxes.
#include "window_test_support.h"

#include "context_menu_support.h"

#include "controller/ControllerDocument.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "stylesheet/FilterKeys.h"
#include "views/outline/FamilyFrameRuns.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/KeptFamilyFrames.h"
#include "views/outlineview/ListedPieces.h"
#include "views/outlineview/ListedRowStacking.h"

#include <QTemporaryDir>

#include <functional>
#include <map>

namespace ziv::test {
// Named apart: the test programs build several files as one.
namespace row_flag_routes {

// What is drawn of a row, and what every item says of its row and checkbox.
struct Seen {
    std::vector<QString> rows;
    // Each row's number and the rows its displayed links name.
    std::vector<std::vector<QString>> links;
    std::vector<std::vector<double>> frames;
    std::map<QString, std::pair<bool, bool>> shownAndCheckbox;
    bool operator==(const Seen&) const = default;
};

Seen seenIn(DocumentWindow& window)
{
    Seen seen;
    const auto named = [](const OutlineItem* item) { return item ? textOf(const_cast<OutlineItem*>(item)) : QString(); };
    for (ControllerItem* item : window.documentController().displayedItemsArray()) {
        seen.rows.push_back(textOf(item));
        seen.links.push_back({QString::number(item->visibleSerialNumber()), named(item->parentStoredDisplayed()),
            named(item->upperDisplayed()), named(item->lowerDisplayed()), named(item->childDisplayed()),
            named(item->bottomChildDisplayed()), named(item->attributeDisplayed()),
            named(item->attributeParentStoredDisplayed()), named(item->bottomAttributeDisplayed())});
        std::vector<double> frames;
        if (OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item))
            for (const QRectF& r : {cell->itemFrame(), cell->descendantsFrame(), cell->checkboxFrame(),
                     cell->cellFrame(), cell->textFrame(), cell->commentFrame()})
                frames.insert(frames.end(), {r.x(), r.y(), r.width(), r.height()});
        seen.frames.push_back(frames);
    }
    for (OutlineItem* item : window.outlinerDocument().document().outline().items()) {
        auto* controller = static_cast<ControllerItem*>(item);
        seen.shownAndCheckbox[textOf(item)] = {controller->isShown(), controller->hasCheckbox()};
    }
    return seen;
}

void expectSameSeen(const Seen& quick, const Seen& plain, const QString& when)
{
    SCOPED_TRACE(qPrintable(when));
    EXPECT_EQ(quick.rows, plain.rows);
    if (quick.links != plain.links) {
        size_t i = 0;
        while (i < quick.links.size() && i < plain.links.size() && quick.links[i] == plain.links[i])
            ++i;
        const auto joined = [](const std::vector<std::vector<QString>>& links, size_t at) {
            return at < links.size() ? QStringList(links[at].begin(), links[at].end()).join(QLatin1String(", ")).toStdString()
                                     : std::string("(none)");
        };
        ADD_FAILURE() << "number and displayed links of row " << i << ": " << joined(quick.links, i) << " against "
                      << joined(plain.links, i);
    }
    ASSERT_EQ(quick.frames.size(), plain.frames.size());
    int differing = 0;
    for (size_t i = 0; i < quick.frames.size(); ++i)
        if (quick.frames[i] != plain.frames[i] && ++differing <= 4)
            ADD_FAILURE() << "frames of row " << i << " (" << quick.rows[i].toStdString() << ")";
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(quick.shownAndCheckbox, plain.shownAndCheckbox);
}

// What a window shows after opening and after each step, on the plain route ([0]) and the quick
// one ([1]), and how far `counter` went on each.
struct StepsSeenOnBothRoutes {
    std::vector<Seen> seen[2];
    std::uint64_t counted[2] = {0, 0};
};

StepsSeenOnBothRoutes seenOnBothRoutes(const QString& path, const std::function<void(bool)>& setRoute,
    const std::vector<std::pair<const char*, std::function<void(DocumentWindow&)>>>& steps,
    const std::function<std::uint64_t()>& counter)
{
    StepsSeenOnBothRoutes routes;
    for (bool quick : {false, true}) {
        const std::uint64_t before = counter();
        RouteWindow route(path, quick, setRoute);
        EXPECT_TRUE(route.open->opened);
        if (!route.open->opened)
            return routes;
        route.window().resize(700, 500);
        // The window's timers (its drawing area brought up to date half a second after it was
        // made up, the resize settling) fire before the steps: on a busy machine they otherwise
        // fell into a step on one route and not on the other.
        QTest::qWait(700);
        QApplication::processEvents();
        routes.seen[quick].push_back(seenIn(route.window()));
        for (const auto& [name, step] : steps) {
            route.run(step);
            routes.seen[quick].push_back(seenIn(route.window()));
        }
        routes.counted[quick] = counter() - before;
    }
    return routes;
}

// Every step, and the opening before them, ended alike on both routes.
void expectStepsSeenAlike(const StepsSeenOnBothRoutes& routes,
    const std::vector<std::pair<const char*, std::function<void(DocumentWindow&)>>>& steps)
{
    ASSERT_EQ(routes.seen[1].size(), steps.size() + 1);
    ASSERT_EQ(routes.seen[0].size(), steps.size() + 1);
    for (size_t i = 0; i < routes.seen[0].size(); ++i)
        expectSameSeen(routes.seen[1][i], routes.seen[0][i], QString::fromLatin1(i ? steps[i - 1].first : "opened"));
}

// The children of a long family, "pie long N" and "apple long N": every fourth with a checkbox,
// every tenth with two children of its own, every twentieth of those collapsed.
void appendLongFamilyRows(
    std::vector<std::pair<QString, int>>& rows, QStringList& collapsed, QStringList& checkboxes, int count)
{
    for (int k = 0; k < count; ++k) {
        const QString name = QStringLiteral("%1 long %2").arg(k % 3 ? "pie" : "apple").arg(k);
        rows.push_back({name, 2});
        if (k % 4 == 1)
            checkboxes.append(name);
        if (k % 10 == 5) {
            rows.push_back({name + QStringLiteral(" x"), 3});
            rows.push_back({name + QStringLiteral(" y"), 3});
            if (k % 20 == 15)
                collapsed.append(name);
        }
    }
}

// Rows, collapsed families and items with checkboxes, as writeTree takes them.
struct TreeRows {
    std::vector<std::pair<QString, int>> rows;
    QStringList collapsed;
    QStringList checkboxes;
};

// `count` attribute rows appended under `owner`, numbered on from `made`.
void appendAttributeRows(DocumentWindow& window, ControllerItem* owner, int count, int& made)
{
    Document& document = window.outlinerDocument().document();
    for (int i = 0; i < count; ++i) {
        Ref<OutlineItem> attribute = document.newItem();
        attribute->configureWithDictionary(nullptr);
        setText(attribute.get(), QStringLiteral("attribute %1").arg(++made));
        if (OutlineItem* last = owner->attribute()) {
            while (last->lower())
                last = last->lower();
            last->insertLowerItem(attribute.get());
        } else {
            owner->insertAttributeItem(attribute.get());
        }
        document.outline().addItem(attribute.get(), false, true);
    }
}

// The tree written and opened, given by `dress` what rows alone cannot have, the rows named
// `noted` given notes shown inline, and saved: its path, or empty when a step failed.
QString writeDressedTree(const QString& folder, const TreeRows& tree, std::initializer_list<const char*> noted,
    const std::function<void(DocumentWindow&)>& dress)
{
    const QString path = writeTree(folder, tree.rows, tree.collapsed, tree.checkboxes);
    if (path.isEmpty())
        return {};
    OpenWindow making(path);
    if (!making.opened)
        return {};
    DocumentWindow& window = *making.window;
    dress(window);
    for (const char* name : noted)
        setFieldText(itemNamed(window, QString::fromLatin1(name)), FieldComment,
            QStringLiteral("a note of some length for ") + QString::fromLatin1(name));
    window.outlinerDocument().document().setAttribute(Value(1), QStringLiteral("comment.display_mode"));
    DocumentError error;
    if (!window.outlinerDocument().saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        return {};
    return path;
}

// Families nested collapsed and open, checkboxes given by item, attribute rows shown under an
// item and hidden under another, inline notes; "apple" and "pie" words for a filter. With a long
// family, also a collapsed family "pie long" of more rows than a pane shows: numbered labels,
// rows with and without checkboxes, a row at an absolute indent ("apple long 7") and collapsed
// families of its own.
QString writeMixedTree(const QString& folder, bool withLongFamily = false)
{
    std::vector<std::pair<QString, int>> rows {{"apple a", 1}, {"pie a1", 2}, {"apple a1x", 3},
        {"pie a1y", 3}, {"apple a2", 2}, {"pie a2x", 3}, {"apple a2x1", 4}, {"pie a3", 2}, {"pie b", 1},
        {"apple b1", 2}, {"pie b2", 2}, {"apple c", 1}, {"pie c1", 2}, {"apple c1x", 3}, {"pie d", 1}};
    QStringList collapsed {"apple a", "pie a1", "pie a2x", "pie b"};
    QStringList checkboxes {"pie a1", "apple a1x", "pie a3", "apple b1", "pie c1"};
    if (withLongFamily) {
        rows.push_back({QStringLiteral("pie long"), 1});
        collapsed.append(QStringLiteral("pie long"));
        appendLongFamilyRows(rows, collapsed, checkboxes, 90);
        rows.push_back({QStringLiteral("pie e"), 1});
    }
    return writeDressedTree(folder, {rows, collapsed, checkboxes}, {"apple a1x", "pie b2", "apple c1x"},
        [withLongFamily](DocumentWindow& window) {
            // Attribute rows: shown under "pie a1" and "apple c", kept hidden under "apple a2".
            int made = 0;
            for (const char* owner : {"pie a1", "apple a2", "apple c"}) {
                ControllerItem* item = itemNamed(window, QString::fromLatin1(owner));
                appendAttributeRows(window, item, 2, made);
                item->setBool(std::string(owner) != "apple a2", QStringLiteral("show attributes"), FieldItem);
            }
            if (withLongFamily) {
                styleLabelsOf(window, itemNamed(window, QStringLiteral("apple long 0")), listRule(2, 0, 99));
                styleField(window, itemNamed(window, QStringLiteral("apple long 6")), FieldItem,
                    Dictionary::create({{QStringLiteral("format"), QStringLiteral("margin-left")},
                        {QStringLiteral("value"), 2.0}, {QStringLiteral("origin"), -1},
                        {QStringLiteral("level from"), 0}, {QStringLiteral("level to"), 0}}));
            }
        });
}

void setRowFlagRoute(bool quick)
{
    display_rows::quickRoute.set(quick);
    Item::setKeptRowFlagsInUse(quick);
}

struct RowFlagRouteRestored {
    ~RowFlagRouteRestored() { setRowFlagRoute(true); }
};

std::vector<ControllerItem*> itemsNamed(DocumentWindow& window, const std::vector<const char*>& names)
{
    std::vector<ControllerItem*> items;
    for (const char* name : names)
        items.push_back(itemNamed(window, QString::fromLatin1(name)));
    return items;
}

void select(DocumentWindow& window, const std::vector<const char*>& names)
{
    ControllerDocument& controller = window.documentController();
    Ref<Array> selection = Array::create();
    for (ControllerItem* item : itemsNamed(window, names))
        selection->addObject(item->pointerDictionary());
    controller.setSelectedObjectsWithUndo(selection);
    putCursorOn(window, itemsNamed(window, names).front());
}

Ref<Dictionary> filterByWord(const QString& word)
{
    Ref<Array> rules = Array::create();
    rules->addObject(Dictionary::create(
        {{FilterRuleType, TypeText}, {FilterRuleCondition, ConditionContains}, {FilterRuleValue, word}}));
    return Dictionary::create({{FilterTitle, word}, {FilterRules, rules}, {FilterVersion, 2.0}});
}

// The long family of writeKeptFamilyTree collapsed (false) and expanded (true) in turn.
std::function<void(DocumentWindow&)> toggledLongFamily(std::vector<bool> states)
{
    return [states](DocumentWindow& window) {
        for (bool state : states)
            window.documentController().setExpansionState(state, itemsNamed(window, {"pie long"}));
    };
}

// The named item expanded (true) or collapsed (false).
std::function<void(DocumentWindow&)> expandedNamed(bool state, const char* name)
{
    return [state, name](DocumentWindow& window) {
        window.documentController().setExpansionState(state, itemsNamed(window, {name}));
    };
}

// A row's note set and the row measured again, as typing has it measured.
std::function<void(DocumentWindow&)> notedAsTyped(const char* name)
{
    return [name](DocumentWindow& window) {
        ControllerItem* item = itemNamed(window, QString::fromLatin1(name));
        setFieldText(item, FieldComment, QStringLiteral("a note for ") + QString::fromLatin1(name));
        window.viewController().pullDownLowerItemsFrom(item, FieldComment);
    };
}

// The switches of the families kept between a collapse and an expansion set back as the program
// has them.
struct KeptFamilyRoutesRestored {
    ~KeptFamilyRoutesRestored()
    {
        kept_family_frames::quickRoute.set(true);
        kept_family_frames::putBackRoute.set(true);
        kept_family_frames::listedCollapseRoute.set(true);
        listed_pieces::quickRoute.set(true);
    }
};

// A long family with no row at an absolute indent: families of its own collapsed and open,
// checkboxes, attribute rows, notes and numbered labels, with rows above and below it.
QString writeKeptFamilyTree(const QString& folder)
{
    std::vector<std::pair<QString, int>> rows {{"apple a", 1}, {"pie a1", 2}, {"pie a2", 2}, {"pie long", 1}};
    QStringList collapsed {"apple a"};
    QStringList checkboxes {"pie a1"};
    appendLongFamilyRows(rows, collapsed, checkboxes, 120);
    rows.push_back({QStringLiteral("pie e"), 1});
    return writeDressedTree(folder, {rows, collapsed, checkboxes}, {"apple long 3", "pie long 41", "pie long 110"},
        [](DocumentWindow& window) {
            int made = 0;
            ControllerItem* owner = itemNamed(window, QStringLiteral("pie long 40"));
            appendAttributeRows(window, owner, 2, made);
            owner->setBool(true, QStringLiteral("show attributes"), FieldItem);
            styleLabelsOf(window, itemNamed(window, QStringLiteral("apple long 0")), listRule(2, 0, 99));
        });
}


using StepsOfWindow = std::vector<std::pair<const char*, std::function<void(DocumentWindow&)>>>;

// "pie long 100" moved below "pie long 101" in the outline alone, as a command that left the window
// uninformed would move it.
void moveRowOfLongFamilyBehindTheWindow(DocumentWindow& window)
{
    ControllerItem* moved = itemNamed(window, QStringLiteral("pie long 100"));
    moved->unlinkItem();
    itemNamed(window, QStringLiteral("pie long 101"))->insertLowerItem(moved);
}

// The named rows moved below `below`, in turn, in the outline alone.
std::function<void(DocumentWindow&)> movedBehindTheWindow(std::vector<const char*> names, const char* below)
{
    return [names, below](DocumentWindow& window) {
        OutlineItem* upper = itemNamed(window, QString::fromLatin1(below));
        for (const char* name : names) {
            ControllerItem* moved = itemNamed(window, QString::fromLatin1(name));
            moved->unlinkItem();
            upper->insertLowerItem(moved);
            upper = moved;
        }
    };
}

// The steps run over the kept-family tree at `path` on both routes of `setRoute`, with families
// kept from 16 rows: every step, and the opening, end alike; `counter` went at least `least` on
// the quick route and nowhere on the plain one; and each step numbered in `changing` (from 1)
// showed other rows than the step before it.
void expectKeptFamilyStepsSeenAlike(const QString& path, const std::function<void(bool)>& setRoute,
    const StepsOfWindow& steps, const std::function<std::uint64_t()>& counter, std::uint64_t least,
    const std::vector<size_t>& changing)
{
    const StepsSeenOnBothRoutes routes = seenOnBothRoutes(
        path,
        [setRoute](bool on) {
            kept_family_frames::quickRoute.set(true, 16);
            setRoute(on);
        },
        steps, counter);
    EXPECT_GE(routes.counted[1], least);
    EXPECT_EQ(routes.counted[0], 0u);
    ASSERT_NO_FATAL_FAILURE(expectStepsSeenAlike(routes, steps));
    for (size_t step : changing)
        EXPECT_NE(routes.seen[1][step - 1].rows, routes.seen[1][step].rows) << steps[step - 1].first;
}

// Scrolls the outline to its end and clicks the text of the named row, far down.
void scrollToEndAndClick(DocumentWindow& window, const char* name)
{
    scrollOutlineToEnd(window);
    QApplication::processEvents();
    paneOf(window)->repaint();
    QTest::mouseClick(firstPaneOf(window), Qt::LeftButton, {},
        itemTextPoint(window, itemNamed(window, QString::fromLatin1(name))));
}

// Steps over the mixed tree with its long family (writeMixedTree(folder, true)) that stack rows
// every way a window stacks them: families expanded again and nested, rows hidden, filtered, with
// checkboxes, attribute rows, notes, numbered labels and an absolute indent; then scrolled to the
// end, a row far down clicked, and everything laid out again.
StepsOfWindow stackingSteps()
{
    using Step = std::function<void(DocumentWindow&)>;
    const auto expandNamed = [](bool state, std::vector<const char*> names) -> Step {
        return [state, names](DocumentWindow& window) {
            window.documentController().setExpansionState(state, itemsNamed(window, names));
        };
    };
    return {
        {"a family over a collapsed one", expandNamed(true, {"apple a"})},
        {"the collapsed one with attribute rows", expandNamed(true, {"pie a1"})},
        {"collapsed", expandNamed(false, {"apple a"})},
        {"expanded again", expandNamed(true, {"apple a"})},
        {"a row hidden, its family expanded",
            [](DocumentWindow& window) {
                select(window, {"pie b2"});
                window.documentController().hideSelectedItems();
                window.documentController().setExpansionState(true, itemsNamed(window, {"pie b"}));
            }},
        {"the long family", expandNamed(true, {"pie long"})},
        {"a family in it", expandNamed(true, {"apple long 15"})},
        {"the long family collapsed", expandNamed(false, {"pie long"})},
        {"checkboxes given, the long family expanded again",
            [](DocumentWindow& window) {
                select(window, {"pie long 2", "apple long 3"});
                window.documentController().hasCheckboxSelectedItems();
                window.documentController().setExpansionState(true, itemsNamed(window, {"pie long"}));
            }},
        {"filtered",
            [](DocumentWindow& window) {
                Ref<Array> filters = Array::create({Value(filterByWord(QStringLiteral("apple")))});
                window.documentController().document()->setAttribute(Value(filters), QStringLiteral("document.filters"));
                window.documentController().selectDocumentFilterForDocument(0);
            }},
        {"a family expanded under the filter", expandNamed(true, {"pie a2x"})},
        {"both undone",
            [](DocumentWindow& window) {
                window.undoManager()->undo();
                window.undoManager()->undo();
            }},
        {"the long family collapsed and expanded again",
            [](DocumentWindow& window) {
                window.documentController().setExpansionState(false, itemsNamed(window, {"pie long"}));
                window.documentController().setExpansionState(true, itemsNamed(window, {"pie long"}));
            }},
        {"scrolled to the end, a row far down clicked",
            [](DocumentWindow& window) { scrollToEndAndClick(window, "pie long 88"); }},
        {"laid out again",
            [](DocumentWindow& window) {
                window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
            }},
    };
}

// The steps run over the mixed tree with its long family on both routes of a switch, left on
// afterwards: every step, and the opening, end alike; the switch's counter went past `least` on
// the quick route and nowhere on the plain one; and the steps changed what is shown.
void expectMixedTreeStepsSeenAlike(const StepsOfWindow& steps, const std::function<void(bool)>& setRoute,
    const std::function<std::uint64_t()>& counter, std::uint64_t least)
{
    QTemporaryDir folder;
    const QString path = writeMixedTree(folder.path(), true);
    ASSERT_FALSE(path.isEmpty());
    struct RouteRestored {
        const std::function<void(bool)>& setRoute;
        ~RouteRestored() { setRoute(true); }
    } restored {setRoute};
    const StepsSeenOnBothRoutes routes = seenOnBothRoutes(path, setRoute, steps, counter);
    EXPECT_GT(routes.counted[1], least);
    EXPECT_EQ(routes.counted[0], 0u);
    ASSERT_NO_FATAL_FAILURE(expectStepsSeenAlike(routes, steps));
    EXPECT_NE(routes.seen[1].front().rows, routes.seen[1].back().rows);
}

} // namespace row_flag_routes

using namespace row_flag_routes;

TEST(ExpandRoutes, ExpandingAndCollapsingMixedFamiliesShowWhatReadingTheEntriesShows)
{
    const RowFlagRouteRestored restore;
    QTemporaryDir folder;
    const QString path = writeMixedTree(folder.path());
    ASSERT_FALSE(path.isEmpty());
    using Step = std::function<void(DocumentWindow&)>;
    const auto expand = [](bool state, std::vector<const char*> names) {
        return [state, names](DocumentWindow& window) {
            window.documentController().setExpansionState(state, itemsNamed(window, names));
        };
    };
    const auto withFamily = [](bool state, std::vector<const char*> names) {
        return [state, names](DocumentWindow& window) {
            select(window, names);
            if (state)
                window.documentController().expandSelectedItemsAndFamily();
            else
                window.documentController().collapseSelectedItemsAndFamily();
        };
    };
    const Step filterApple = [](DocumentWindow& window) {
        Ref<Array> filters = Array::create({Value(filterByWord(QStringLiteral("apple")))});
        window.documentController().document()->setAttribute(Value(filters), QStringLiteral("document.filters"));
        window.documentController().selectDocumentFilterForDocument(0);
    };
    const Step hideB2 = [](DocumentWindow& window) {
        select(window, {"pie b2"});
        window.documentController().hideSelectedItems();
    };
    const Step checkboxOnA2 = [](DocumentWindow& window) {
        select(window, {"apple a2", "pie a2x"});
        window.documentController().hasCheckboxSelectedItems();
    };
    const Step undo = [](DocumentWindow& window) { window.undoManager()->undo(); };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        // A collapsed family over a nested collapsed one, attribute rows and checkboxes.
        {"one family", {expand(true, {"apple a"}), expand(true, {"pie a1"}), expand(false, {"apple a"}),
                           expand(true, {"apple a"}), undo, undo}},
        {"with their families", {withFamily(true, {"apple a"}), withFamily(false, {"apple a"}), undo,
                                    withFamily(true, {"apple a", "pie b"})}},
        {"rows hidden and filtered", {hideB2, expand(true, {"pie b"}), filterApple, expand(true, {"apple a"}),
                                         expand(true, {"pie a2x"}), expand(false, {"pie b"}), undo}},
        {"checkboxes given, then expanded", {checkboxOnA2, expand(true, {"apple a", "pie a2x"}),
                                                expand(false, {"apple a2"}), expand(true, {"apple a2"})}},
        {"all", {[](DocumentWindow& w) { w.documentController().expandAllItems(); },
                    [](DocumentWindow& w) { w.documentController().collapseAllItems(); }, undo}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto history = [&](bool quick) {
            std::vector<Seen> seen;
            RouteWindow route(path, quick, setRowFlagRoute);
            if (!route.open->opened)
                return seen;
            seen.push_back(seenIn(route.window()));
            for (const Step& step : c.steps) {
                route.run(step);
                seen.push_back(seenIn(route.window()));
            }
            return seen;
        };
        const std::vector<Seen> quick = history(true);
        const std::vector<Seen> plain = history(false);
        ASSERT_EQ(quick.size(), c.steps.size() + 1);
        ASSERT_EQ(plain.size(), quick.size());
        for (size_t i = 0; i < quick.size(); ++i)
            expectSameSeen(quick[i], plain[i], QStringLiteral("after step %1").arg(i));
        // The steps changed what is shown.
        EXPECT_NE(quick.front().rows, quick.back().rows);
    }
}

// Expanding a family stacks each new row as the walk that lists the rows reaches it. A window on
// that route and one stacking the rows in a pass after the walk must end every step with the same
// rows, frames and checkboxes: families expanded again and nested, rows hidden, filtered, with
// checkboxes, attribute rows, notes, numbered labels and an absolute indent; then scrolled to the
// end, a row far down clicked, and everything laid out again.
TEST(ExpandRoutes, RowsStackedAsTheyAreListedAreThoseStackedAfterTheWalk)
{
    // The long family's rows, each time it was expanded again (with their cells made), were
    // stacked as listed.
    expectMixedTreeStepsSeenAlike(
        stackingSteps(), [](bool on) { listed_row_stacking::quickRoute.set(on); },
        [] { return listed_row_stacking::rowsStackedAsListed(); }, 2u * 90u);
}

// Rows stacked in their order grow their ancestors' descendants frames once for each run of rows
// under one parent. A window on that route and one growing them from each row must end every step
// with the same rows, frames (descendants frames among them) and checkboxes: the steps above, and
// every family expanded (runs broken by nested families at every level) and collapsed again.
TEST(ExpandRoutes, RowsStackedInRunsGrowTheFramesRowByRowStackingGives)
{
    StepsOfWindow steps = stackingSteps();
    steps.push_back({"everything expanded", [](DocumentWindow& w) { w.documentController().expandAllItems(); }});
    steps.push_back({"everything collapsed, undone", [](DocumentWindow& w) {
                         w.documentController().collapseAllItems();
                         w.undoManager()->undo();
                     }});
    expectMixedTreeStepsSeenAlike(
        steps, [](bool on) { family_frame_runs::quickRoute.set(on); },
        [] { return family_frame_runs::rowsStackedInRuns(); }, 4u * 90u);
}

// Expanding a large family again, with nothing laid out since it collapsed, leaves its rows'
// frames as they were instead of stacking every row. A window on that route and one stacking
// every row must end every step with the same rows, frames and checkboxes: the family collapsed
// and expanded again and again, with a family of its own expanded while it showed or while it
// was collapsed, a family above it expanded, a row in it or above it measured again as typing
// has it measured, after scrolling to its end and clicking a row far down, and after everything
// was laid out again.
TEST(ExpandRoutes, FamilyExpandedAgainKeepsTheFramesStackingGives)
{
    QTemporaryDir folder;
    const QString path = writeKeptFamilyTree(folder.path());
    ASSERT_FALSE(path.isEmpty());
    const KeptFamilyRoutesRestored restored;
    using Step = std::function<void(DocumentWindow&)>;
    const auto toggleLong = &toggledLongFamily;
    const auto expandNamed = &expandedNamed;
    const auto noteAsTyped = &notedAsTyped;
    const std::vector<std::pair<const char*, Step>> steps {
        {"collapsed", toggleLong({false})},
        {"expanded", toggleLong({true})},
        {"collapsed again", toggleLong({false})},
        {"expanded again", toggleLong({true})},
        {"collapsed and expanded in one event", toggleLong({false, true})},
        {"a family in it expanded", expandNamed(true, "pie long 15")},
        {"collapsed after it", toggleLong({false})},
        {"expanded after it", toggleLong({true})},
        {"collapsed, a family in it expanded while hidden, expanded",
            [](DocumentWindow& window) {
                window.documentController().setExpansionState(false, itemsNamed(window, {"pie long"}));
                window.documentController().setExpansionState(true, itemsNamed(window, {"pie long 35"}));
                window.documentController().setExpansionState(true, itemsNamed(window, {"pie long"}));
            }},
        {"collapsed and expanded", toggleLong({false, true})},
        {"collapsed, a family above expanded, expanded",
            [](DocumentWindow& window) {
                window.documentController().setExpansionState(false, itemsNamed(window, {"pie long"}));
                window.documentController().setExpansionState(true, itemsNamed(window, {"apple a"}));
                window.documentController().setExpansionState(true, itemsNamed(window, {"pie long"}));
            }},
        {"collapsed once more", toggleLong({false})},
        {"expanded once more", toggleLong({true})},
        {"a row in it given a note and measured again", noteAsTyped("pie long 2")},
        {"collapsed and expanded after the note", toggleLong({false, true})},
        {"collapsed, the row above given a note and measured again, expanded",
            [noteAsTyped, toggleLong](DocumentWindow& window) {
                toggleLong({false})(window);
                noteAsTyped("apple a")(window);
                toggleLong({true})(window);
            }},
        {"scrolled to the end, a row far down clicked",
            [](DocumentWindow& window) { scrollToEndAndClick(window, "pie long 110"); }},
        {"collapsed and expanded at the end", toggleLong({false, true})},
        {"laid out again",
            [](DocumentWindow& window) {
                window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
            }},
        {"collapsed and expanded after it", toggleLong({false, true})},
        {"collapsed and expanded twice more", toggleLong({false, true, false, true})},
    };
    const StepsSeenOnBothRoutes routes = seenOnBothRoutes(
        path, [](bool on) { kept_family_frames::quickRoute.set(on, 16); }, steps,
        [] { return kept_family_frames::rowsFoundKept(); });
    // The family was found with its rows' frames kept several times, on the quick route only.
    EXPECT_GE(routes.counted[1], 3u * 120u);
    EXPECT_EQ(routes.counted[0], 0u);
    ASSERT_NO_FATAL_FAILURE(expectStepsSeenAlike(routes, steps));
}

// A large family expanded again, with nothing that decides rows and no link of the outline changed
// since it collapsed, has the rows that went put back without walking them. A window on that
// route and one walking the rows must end every step with the same rows, numbers, displayed
// links, frames and checkboxes; the steps also change the family's rows behind the window's back
// (in the outline alone, as a command that left the window uninformed would), where the rows
// that went are no longer those a walk lists.
TEST(ExpandRoutes, FamilyPutBackListsWhatItsWalkLists)
{
    QTemporaryDir folder;
    const QString path = writeKeptFamilyTree(folder.path());
    ASSERT_FALSE(path.isEmpty());
    const KeptFamilyRoutesRestored restored;
    using Step = std::function<void(DocumentWindow&)>;
    const auto toggleLong = &toggledLongFamily;
    // Collapsed, `change` made to the outline alone, expanded.
    const auto behindTheWindow = [toggleLong](std::function<void(DocumentWindow&)> change) -> Step {
        return [toggleLong, change](DocumentWindow& window) {
            toggleLong({false})(window);
            change(window);
            toggleLong({true})(window);
        };
    };
    const auto flagged = [behindTheWindow](const char* name, const char* key) {
        return behindTheWindow([name, key](DocumentWindow& window) {
            itemNamed(window, QString::fromLatin1(name))->setBool(true, QString::fromLatin1(key), FieldItem);
        });
    };
    const std::vector<std::pair<const char*, Step>> steps {
        {"collapsed", toggleLong({false})},
        {"expanded", toggleLong({true})},
        {"collapsed and expanded", toggleLong({false, true})},
        {"collapsed and expanded twice more", toggleLong({false, true, false, true})},
        {"a collapsed family in it opened behind the window", flagged("pie long 35", "expand")},
        {"collapsed and expanded after it", toggleLong({false, true})},
        {"a row in it hidden behind the window", flagged("apple long 60", "invisible")},
        {"a row's flag changed through its dictionary behind the window",
            behindTheWindow([](DocumentWindow& window) {
                ControllerItem* item = itemNamed(window, QStringLiteral("pie long 80"));
                item->itemRawDictionary()->dictionaryForKey(FieldItem)->setObject(Value(true), QStringLiteral("invisible"));
            })},
        {"a row moved in it behind the window", behindTheWindow(moveRowOfLongFamilyBehindTheWindow)},
        {"collapsed and expanded once more", toggleLong({false, true, false, true})},
        {"expanded and collapsed with the row above",
            [](DocumentWindow& window) {
                window.documentController().setExpansionState(false, itemsNamed(window, {"pie long", "apple a"}));
                window.documentController().setExpansionState(true, itemsNamed(window, {"pie long", "apple a"}));
            }},
    };
    // The family's rows were put back several times, on the quick route only; the changes behind
    // the window showed.
    expectKeptFamilyStepsSeenAlike(
        path, [](bool on) { kept_family_frames::putBackRoute.set(on); }, steps,
        [] { return kept_family_frames::rowsPutBack(); }, 4u * 120u, {5, 7, 8, 9});
}

// A large family collapsed from rows as a walk listed them (the outline as opened, laid out again,
// or spliced since one family at a time), with no family kept from its expansion, is kept with
// the rows that went and their frames as shown, and expanded again without a walk. A window on
// that route and one walking the rows on that expansion must end every step with the same rows,
// numbers, displayed links, frames and checkboxes: the family collapsed as opened, after a whole
// layout, after a row in it and one above it were measured again, while its rows lagged behind a
// family expanded above it, scrolled to its end, after a family in it was expanded, after every
// family was expanded at once, and with its rows changed behind the window's back while it was
// collapsed (where a walk lists other rows).
TEST(ExpandRoutes, FamilyCollapsedFromWalkedRowsComesBackAsShown)
{
    QTemporaryDir folder;
    const QString path = writeKeptFamilyTree(folder.path());
    ASSERT_FALSE(path.isEmpty());
    const KeptFamilyRoutesRestored restored;
    using Step = std::function<void(DocumentWindow&)>;
    const auto toggleLong = &toggledLongFamily;
    const auto expandNamed = &expandedNamed;
    const auto noteAsTyped = &notedAsTyped;
    const auto then = [](std::vector<Step> parts) -> Step {
        return [parts](DocumentWindow& window) {
            for (const Step& part : parts)
                part(window);
        };
    };
    const Step layOutAgain = [](DocumentWindow& window) {
        window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
    };
    const std::vector<std::pair<const char*, Step>> steps {
        {"collapsed as opened", toggleLong({false})},
        {"expanded", toggleLong({true})},
        {"laid out again, collapsed and expanded", then({layOutAgain, toggleLong({false, true})})},
        {"rows in it and above measured again, collapsed and expanded",
            then({layOutAgain, noteAsTyped("pie long 2"), noteAsTyped("pie a1"), toggleLong({false, true})})},
        {"a family above expanded, collapsed while its rows lag, expanded",
            then({layOutAgain, expandNamed(true, "apple a"), toggleLong({false, true})})},
        {"a family in it expanded, collapsed and expanded",
            then({layOutAgain, expandNamed(true, "pie long 15"), toggleLong({false, true})})},
        {"scrolled to the end, a row far down clicked",
            [](DocumentWindow& window) { scrollToEndAndClick(window, "pie long 110"); }},
        {"laid out again, collapsed and expanded at the end", then({layOutAgain, toggleLong({false, true})})},
        {"everything expanded, collapsed and expanded",
            then({[](DocumentWindow& w) { w.documentController().expandAllItems(); }, toggleLong({false, true})})},
        {"laid out again, collapsed, a family in it closed behind the window, expanded",
            then({layOutAgain, toggleLong({false}),
                [](DocumentWindow& window) {
                    itemNamed(window, QStringLiteral("pie long 35"))->setBool(false, QStringLiteral("expand"), FieldItem);
                },
                toggleLong({true})})},
        {"laid out again, collapsed, a row in it moved behind the window, expanded",
            then({layOutAgain, toggleLong({false}), moveRowOfLongFamilyBehindTheWindow, toggleLong({true})})},
        {"collapsed and expanded once more", toggleLong({false, true, false, true})},
    };
    // The family was kept so at most of its collapses, on the quick route only; the changes
    // behind the window showed.
    expectKeptFamilyStepsSeenAlike(
        path, [](bool on) { kept_family_frames::listedCollapseRoute.set(on); }, steps,
        [] { return kept_family_frames::rowsKeptCollapsedFromList(); }, 8u * 120u, {10, 11});
}

// A large family walked again because something was laid out since it collapsed, with no link
// of the outline changed, is listed and stacked in pieces side by side, cut at the children its
// rows named when they went. A window on that route and one walking the family at once must end
// every step with the same rows, numbers, displayed links (joined across the pieces), frames
// and checkboxes: expanded after a family above it was toggled, after a whole layout, after
// scrolling to its end, with a row in it hidden or a family in it opened behind the window's
// back while it was collapsed (the pieces after it then start elsewhere than the rows that went
// said, and rows never stacked leave it to one walk), and with a row moved (a link changed: the
// rows that went no longer name its children in order).
TEST(ExpandRoutes, FamilyWalkedInPiecesListsWhatOneWalkLists)
{
    QTemporaryDir folder;
    const QString path = writeKeptFamilyTree(folder.path());
    ASSERT_FALSE(path.isEmpty());
    const KeptFamilyRoutesRestored restored;
    using Step = std::function<void(DocumentWindow&)>;
    const auto toggleLong = &toggledLongFamily;
    const auto expandNamed = &expandedNamed;
    // Collapsed, `between` done, a family above it expanded and collapsed (which forgets the
    // family kept), expanded.
    const auto walkedAfter = [toggleLong, expandNamed](Step between) -> Step {
        return [toggleLong, expandNamed, between](DocumentWindow& window) {
            toggleLong({false})(window);
            between(window);
            expandNamed(true, "apple a")(window);
            expandNamed(false, "apple a")(window);
            toggleLong({true})(window);
        };
    };
    const Step nothing = [](DocumentWindow&) {};
    const auto flagged = [walkedAfter](const char* name, const char* key, bool value) {
        return walkedAfter([name, key, value](DocumentWindow& window) {
            itemNamed(window, QString::fromLatin1(name))->setBool(value, QString::fromLatin1(key), FieldItem);
        });
    };
    const std::vector<std::pair<const char*, Step>> steps {
        {"collapsed, a family above toggled, expanded", walkedAfter(nothing)},
        {"the same again", walkedAfter(nothing)},
        {"collapsed, laid out again, expanded",
            [toggleLong](DocumentWindow& window) {
                toggleLong({false})(window);
                window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
                toggleLong({true})(window);
            }},
        {"a row in it hidden behind the window", flagged("apple long 60", "invisible", true)},
        {"shown again", flagged("apple long 60", "invisible", false)},
        {"a family in it opened behind the window", flagged("pie long 35", "expand", true)},
        {"walked once more", walkedAfter(nothing)},
        {"scrolled to the end, a row far down clicked",
            [](DocumentWindow& window) { scrollToEndAndClick(window, "pie long 110"); }},
        {"walked at the end", walkedAfter(nothing)},
        {"a row moved in it behind the window", walkedAfter(moveRowOfLongFamilyBehindTheWindow)},
        {"walked after the move", walkedAfter(nothing)},
        // Its row lower or higher than when its rows went: the pieces stacked as they are listed
        // start where their rows stood, moved as far as its row.
        {"walked with a family above opened since it collapsed",
            [toggleLong, expandNamed](DocumentWindow& window) {
                toggleLong({false})(window);
                expandNamed(true, "apple a")(window);
                toggleLong({true})(window);
            }},
        {"walked with that family closed again since",
            [toggleLong, expandNamed](DocumentWindow& window) {
                toggleLong({false})(window);
                expandNamed(false, "apple a")(window);
                toggleLong({true})(window);
            }},
    };
    // The family was listed in pieces several times, on the quick route only; the changes behind
    // the window showed. Pieces were stacked as they were listed, and those that a change behind
    // the window made start elsewhere were stacked again.
    const std::uint64_t asListedBefore = listed_pieces::piecesStackedAsListed();
    const std::uint64_t againBefore = listed_pieces::piecesStackedAgain();
    expectKeptFamilyStepsSeenAlike(
        path, [](bool on) { listed_pieces::quickRoute.set(on, 16); }, steps,
        [] { return listed_pieces::rowsListedInPieces(); }, 4u * 120u, {4, 5, 6, 10, 12, 13});
    EXPECT_GT(listed_pieces::piecesStackedAsListed(), asListedBefore);
    EXPECT_GT(listed_pieces::piecesStackedAgain(), againBefore);
}

// A large family expanded after a link of the outline changed while it was collapsed is still
// listed and stacked in pieces, cut at children kept with the rows that went; pieces whose cuts
// no longer follow the chain give way to one walk. A window on that route and one walking the
// family at once must end every step with the same rows, numbers, displayed links, frames and
// checkboxes: rows of the family moved within it (across the cuts, and ahead of them), taken out
// of its chain, moved to another family, with its rows kept since the collapse or forgotten by
// a family above toggled, each behind the window's back.
TEST(ExpandRoutes, FamilyWalkedInPiecesAfterALinkChangedListsWhatOneWalkLists)
{
    QTemporaryDir folder;
    const QString path = writeKeptFamilyTree(folder.path());
    ASSERT_FALSE(path.isEmpty());
    const KeptFamilyRoutesRestored restored;
    using Step = std::function<void(DocumentWindow&)>;
    const auto toggleLong = &toggledLongFamily;
    const auto expandNamed = &expandedNamed;
    // Collapsed, `change` made behind the window, then (when `forgotten`) a family above
    // toggled, which forgets the family kept, and expanded.
    const auto changedWhileCollapsed = [toggleLong, expandNamed](Step change, bool forgotten) -> Step {
        return [toggleLong, expandNamed, change, forgotten](DocumentWindow& window) {
            toggleLong({false})(window);
            change(window);
            if (forgotten) {
                expandNamed(true, "apple a")(window);
                expandNamed(false, "apple a")(window);
            }
            toggleLong({true})(window);
        };
    };
    const std::vector<std::pair<const char*, Step>> steps {
        {"collapsed and expanded", toggleLong({false, true})},
        {"a row moved a little", changedWhileCollapsed(moveRowOfLongFamilyBehindTheWindow, false)},
        {"rows moved far up, across the cuts",
            changedWhileCollapsed(
                movedBehindTheWindow({"apple long 90", "pie long 91", "pie long 92", "apple long 93"}, "pie long 4"),
                false)},
        {"the same, kept rows forgotten",
            changedWhileCollapsed(movedBehindTheWindow({"pie long 80", "apple long 81", "pie long 82"}, "pie long 10"),
                true)},
        {"a row taken out of its chain",
            changedWhileCollapsed([](DocumentWindow& window) { itemNamed(window, QStringLiteral("pie long 70"))->unlinkItem(); },
                false)},
        {"a row moved to another family", changedWhileCollapsed(movedBehindTheWindow({"pie long 50"}, "pie a2"), true)},
        {"collapsed and expanded once more", toggleLong({false, true, false, true})},
    };
    // The family was listed in pieces where its cuts still followed the chain (a row moved a
    // little within it, one moved out of it), on the quick route only; each change behind the
    // window showed.
    expectKeptFamilyStepsSeenAlike(
        path, [](bool on) { listed_pieces::quickRoute.set(on, 16); }, steps,
        [] { return listed_pieces::rowsListedInPieces(); }, 2u * 120u, {2, 3, 4, 5});
}

} // namespace ziv::test
