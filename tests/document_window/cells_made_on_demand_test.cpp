// The rows of collapsed families get their cells when something first needs them, and a cell made
// then lays its row out as one made when the document opened would.
#include "document_window/window_test_support.h"

#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/ControllerOutlinerView.h"

#include <random>
#include <tuple>

using namespace ziv;
using namespace ziv::test;

namespace {

const std::vector<std::pair<QString, int>> kRows {{"a", 1}, {"a1", 2}, {"a1x", 3}, {"a1y", 3}, {"a2", 2},
    {"b", 1}, {"b1", 2}, {"c", 1}, {"c1", 2}, {"c1x", 3}, {"c1y", 3}};

struct Row {
    QString name;
    QRectF item, cell, text, label, checkbox, handle, textNoBias, checkboxNoBias;
    float minOutline, minContent, maxCheckbox;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out)
{
    auto r = [](const QRectF& f) {
        return QStringLiteral("(%1 %2 %3 %4)").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()).toStdString();
    };
    *out << row.name.toStdString() << " item " << r(row.item) << " text " << r(row.text) << " label "
         << r(row.label) << " checkbox " << r(row.checkbox) << " handle " << r(row.handle) << " min "
         << row.minOutline << "/" << row.minContent << " maxCheckbox " << row.maxCheckbox;
}

// The shown rows as their cells lay them out, and the top item's minima.
std::vector<Row> shownRows(DocumentWindow& window)
{
    std::vector<Row> rows;
    Outline& outline = window.outlinerDocument().document().outline();
    OutlineViewItemCell* top = OutlineViewItemCell::cellOf(outline.topItem());
    rows.push_back({QStringLiteral("(top)"), {}, {}, {}, {}, {}, {}, {}, {}, top->minOutlineOrigin(),
        top->minContentOrigin(), top->maxCheckboxWidth()});
    for (ControllerItem* item : window.documentController().displayedItemsArray()) {
        OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
        rows.push_back({textOf(item), cell->itemFrame(), cell->cellFrame(), cell->textFrame(), cell->labelFrame(),
            cell->checkboxFrame(), cell->handleFrame(), cell->textFrameNoBias(), cell->checkboxFrameNoBias(),
            cell->minOutlineOrigin(), cell->minContentOrigin(), cell->maxCheckboxWidth()});
    }
    return rows;
}


} // namespace

TEST(CellsMadeOnDemand, CollapsedFamiliesGetCellsWhenShownLaidOutAsCellsMadeAtOpening)
{
    QTemporaryDir dir;
    // Checkboxes inside the collapsed families widen their siblings' checkbox column.
    const QString path = writeTree(dir.path(), kRows, {"a", "a1", "c", "c1"}, {"a1y", "c1", "b1"});
    ASSERT_FALSE(path.isEmpty());

    OpenWindow lazy(path);
    ASSERT_TRUE(lazy.opened);
    lazy.show();
    DocumentWindow& window = *lazy.window;
    for (const char* hidden : {"a1", "a1x", "a1y", "a2", "c1", "c1x", "c1y"})
        EXPECT_EQ(OutlineViewItemCell::existingCellOf(itemNamed(window, QString::fromLatin1(hidden))), nullptr)
            << hidden << " lies in a collapsed family";
    for (const char* shown : {"a", "b", "b1", "c"})
        EXPECT_NE(OutlineViewItemCell::existingCellOf(itemNamed(window, QString::fromLatin1(shown))), nullptr)
            << shown;

    // The same package with a cell for every item before the window's first layout, as every
    // item had one when it was read.
    OpenWindow eager(path);
    ASSERT_TRUE(eager.opened);
    for (OutlineItem* item : eager.window->outlinerDocument().document().outline().items())
        ASSERT_NE(OutlineViewItemCell::cellOf(item), nullptr);
    eager.show();
    DocumentWindow& reference = *eager.window;
    EXPECT_EQ(shownRows(window), shownRows(reference));

    expand(window, {"a", "a1", "c"});
    expand(reference, {"a", "a1", "c"});
    EXPECT_EQ(shownRows(window).size(), 10u);
    EXPECT_EQ(shownRows(window), shownRows(reference));
    EXPECT_EQ(OutlineViewItemCell::existingCellOf(itemNamed(window, QStringLiteral("c1x"))), nullptr)
        << "c1 stays collapsed";

    // Rows under a row given its cell on demand.
    expand(window, {"c1"});
    expand(reference, {"c1"});
    EXPECT_EQ(shownRows(window), shownRows(reference));
}

// The first row where two layouts differ, for a readable failure. A row below the window was
// stacked but never measured: its cell keeps the frames it was made with, which depend on when
// that was, so only what the passes give every row is compared there.
static void expectSameShownRows(const std::vector<Row>& lazy, const std::vector<Row>& eager)
{
    ASSERT_EQ(lazy.size(), eager.size());
    for (size_t i = 0; i < lazy.size(); ++i) {
        const bool measured = lazy[i].handle.y() != -5000;
        ASSERT_EQ(measured, eager[i].handle.y() != -5000) << "row " << i;
        if (measured) {
            ASSERT_EQ(lazy[i], eager[i]) << "row " << i;
            continue;
        }
        auto passed = [](const Row& row) {
            return std::make_tuple(row.name, row.item, row.textNoBias, row.checkboxNoBias, row.minOutline,
                row.minContent, row.maxCheckbox);
        };
        ASSERT_EQ(passed(lazy[i]), passed(eager[i])) << "row " << i;
    }
}

TEST(CellsMadeOnDemand, RandomTreesLayOutAsWithCellsMadeAtOpening)
{
    // Random trees with random families collapsed and checkboxes anywhere, laid out with cells
    // made on demand and with a cell for every item from the start; then many families expanded
    // at once (a whole pass over rows of which some have no cell yet) and a few one by one.
    for (const unsigned seed : {3u, 17u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::vector<std::pair<QString, int>> rows;
        int level = 1;
        for (int i = 0; i < 160; ++i) {
            rows.push_back({QStringLiteral("r%1").arg(i), level});
            const unsigned step = random() % 6;
            if (step < 2 && level < 5)
                ++level;
            else if (step == 5 && level > 1)
                level = 1 + int(random() % std::uint32_t(level));
        }
        QStringList collapsed, checkboxes;
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool parent = i + 1 < rows.size() && rows[i + 1].second > rows[i].second;
            if (parent && random() % 4 != 0)
                collapsed << rows[i].first;
            if (random() % 5 == 0)
                checkboxes << rows[i].first;
        }
        QTemporaryDir dir;
        const QString path = writeTree(dir.path(), rows, collapsed, checkboxes);
        ASSERT_FALSE(path.isEmpty());
        OpenWindow lazy(path);
        OpenWindow eager(path);
        ASSERT_TRUE(lazy.opened && eager.opened);
        for (OutlineItem* item : eager.window->outlinerDocument().document().outline().items())
            ASSERT_NE(OutlineViewItemCell::cellOf(item), nullptr);
        lazy.show();
        eager.show();
        expectSameShownRows(shownRows(*lazy.window), shownRows(*eager.window));
        QStringList many;
        for (const QString& name : collapsed)
            if (random() % 4 != 0)
                many << name;
        if (many.size() <= 16)
            many = collapsed;
        ASSERT_GT(many.size(), 16);
        expand(*lazy.window, many);
        expand(*eager.window, many);
        expectSameShownRows(shownRows(*lazy.window), shownRows(*eager.window));
        for (int i = 0; i < 4; ++i) {
            const QString name = collapsed[int(random() % std::uint32_t(collapsed.size()))];
            SCOPED_TRACE(name.toStdString());
            expand(*lazy.window, {name});
            expand(*eager.window, {name});
            expectSameShownRows(shownRows(*lazy.window), shownRows(*eager.window));
        }
    }
}

namespace {

// What the pass over the whole outline gives each shown row, whatever its cell measured.
struct WalkedRow {
    QString name;
    QRectF item, descendants, cellNoBias, indicatorsNoBias, handleNoBias, checkboxNoBias, labelNoBias,
        textNoBias, commentNoBias;
    float minWidth, minOutline, minContent, minOutlineBelow, minContentBelow, maxCheckbox;
    bool operator==(const WalkedRow&) const = default;
};

void PrintTo(const WalkedRow& row, std::ostream* out)
{
    auto r = [](const QRectF& f) {
        return QStringLiteral("(%1 %2 %3 %4)").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()).toStdString();
    };
    *out << row.name.toStdString() << " item " << r(row.item) << " descendants " << r(row.descendants)
         << " indicators " << r(row.indicatorsNoBias) << " handle " << r(row.handleNoBias) << " checkbox "
         << r(row.checkboxNoBias) << " label " << r(row.labelNoBias) << " text " << r(row.textNoBias)
         << " comment " << r(row.commentNoBias) << " width " << row.minWidth << " min " << row.minOutline << "/"
         << row.minContent << " below " << row.minOutlineBelow << "/" << row.minContentBelow << " maxCheckbox "
         << row.maxCheckbox;
}

std::vector<WalkedRow> walkedRows(DocumentWindow& window)
{
    std::vector<WalkedRow> rows;
    for (ControllerItem* item : window.documentController().displayedItemsArray()) {
        OutlineViewItemCell* c = OutlineViewItemCell::cellOf(item);
        rows.push_back({textOf(item), c->itemFrame(), c->descendantsFrame(), c->cellFrameNoBias(),
            c->statusIndicatorFrameNoBias(), c->handleFrameNoBias(), c->checkboxFrameNoBias(), c->labelFrameNoBias(),
            c->textFrameNoBias(), c->commentFrameNoBias(), c->minWidthOfOutline(), c->minOutlineOrigin(),
            c->minContentOrigin(), c->minOutlineOriginForDescendants(), c->minContentOriginForDescendants(),
            c->maxCheckboxWidth()});
    }
    return rows;
}

} // namespace

TEST(CellsMadeOnDemand, CellsMadeForTheFirstPassTakeWhatItsWalkGivesAsCellsMadeBefore)
{
    // The first pass makes the cells of all its rows and leaves their minima and frames without
    // bias to its walk over the outline; cells made before the window's first layout worked
    // them out when they were made. Random trees with collapsed families, checkboxes, and
    // invisible items (some of them parents), hidden and then shown.
    for (const unsigned seed : {5u, 29u, 101u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::vector<std::pair<QString, int>> rows;
        int level = 1;
        for (int i = 0; i < 200; ++i) {
            rows.push_back({QStringLiteral("r%1").arg(i), level});
            const unsigned step = random() % 6;
            if (step < 2 && level < 6)
                ++level;
            else if (step == 5 && level > 1)
                level = 1 + int(random() % std::uint32_t(level));
        }
        QStringList collapsed, checkboxes, invisible;
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool parent = i + 1 < rows.size() && rows[i + 1].second > rows[i].second;
            if (parent && random() % 3 == 0)
                collapsed << rows[i].first;
            if (random() % 5 == 0)
                checkboxes << rows[i].first;
            if (random() % 9 == 0)
                invisible << rows[i].first;
        }
        QTemporaryDir dir;
        const QString path = writeTree(dir.path(), rows, collapsed, checkboxes);
        ASSERT_FALSE(path.isEmpty());
        OpenWindow fresh(path);
        OpenWindow made(path);
        ASSERT_TRUE(fresh.opened && made.opened);
        for (OpenWindow* open : {&fresh, &made})
            for (const QString& name : invisible)
                itemNamed(*open->window, name)->setObject(Value(true), QStringLiteral("invisible"), FieldItem);
        // Every row's cell made, as when the window is shown, but each working out its own.
        for (OutlineItem* item : made.window->outlinerDocument().document().outline().items())
            ASSERT_NE(OutlineViewItemCell::cellOf(item), nullptr);
        fresh.show();
        made.show();
        const std::vector<WalkedRow> shown = walkedRows(*fresh.window);
        ASSERT_GT(shown.size(), 20u);
        ASSERT_EQ(shown, walkedRows(*made.window));

        // With the invisible items shown, a pass over every row again.
        for (OpenWindow* open : {&fresh, &made}) {
            open->window->outlinerDocument().document().setAttribute(
                Value(true), QStringLiteral("document.show_invisible_items"));
            open->window->viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
        }
        EXPECT_GT(walkedRows(*fresh.window).size(), shown.size());
        EXPECT_EQ(walkedRows(*fresh.window), walkedRows(*made.window));
    }
}
