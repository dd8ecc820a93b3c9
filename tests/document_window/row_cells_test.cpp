// A long outline just opened has the cells of its rows made at once, their memory first touched
// on helper threads: what is laid out, drawn, scrolled to and clicked is what looking each row's
// cell up in turn gives, at opening, after expanding one family, after a pass that meets rows
// with and without cells, after expanding many families at once, scrolled to the end, after a
// full relayout and after a click on a row far down.
#include "context_menu_support.h"

#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/LinksAhead.h"
#include "views/outlineview/QUR_docScrollView.h"
#include "views/outlineview/RowCells.h"

#include <QScrollBar>
#include <QTemporaryDir>

#include <ostream>

// Named apart: the tests of this folder are compiled together.
namespace ziv::test::rows_made_at_once {

// The parents left collapsed: more than a splice takes at once, so expanding them all is a pass
// over the whole outline.
constexpr int Families = 24;

struct Row {
    QString name;
    std::vector<QRectF> frames;
    std::vector<float> widths;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name.toStdString();
    for (const QRectF& r : row.frames)
        *out << " (" << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
    for (float w : row.widths)
        *out << ' ' << w;
}

// What the window shows at one step: the outline's widths and height, every shown row's frames
// and family frame, its minima and widths, then the selection and the cursor.
struct Seen {
    std::vector<Row> rows;
    std::vector<QString> selection;
    bool operator==(const Seen&) const = default;
};

Row rowOf(const QString& name, OutlineViewItemCell* cell)
{
    if (!cell)
        return {name + QStringLiteral(" (no cell)"), {}, {}};
    return {name,
        {cell->itemFrame(), cell->descendantsFrame(), cell->cellFrame(), cell->checkboxFrame(), cell->labelFrame(),
            cell->handleFrame(), cell->textFrame(), cell->statusIndicatorFrame(), cell->cellFrameNoBias(),
            cell->checkboxFrameNoBias(), cell->labelFrameNoBias(), cell->textFrameNoBias()},
        {cell->minOutlineOrigin(), cell->minContentOrigin(), cell->minOutlineOriginForDescendants(),
            cell->minContentOriginForDescendants(), cell->minWidthOfOutline(), cell->maxCheckboxWidth(),
            cell->maxLabelWidth(), float(cell->startLineNumber())}};
}

Seen seen(DocumentWindow& window)
{
    Seen s;
    ControllerOutlinerView& view = window.viewController();
    OutlineItem* top = window.outlinerDocument().document().outline().topItem();
    s.rows.push_back(rowOf(QStringLiteral("(top)"), OutlineViewItemCell::cellOf(top)));
    s.rows.back().widths.insert(s.rows.back().widths.end(),
        {view.documentMinWidth(), view.documentWidth(), view.documentHeight(), view.frontColumnsWidth()});
    for (ControllerItem* item : window.documentController().displayedItemsArray())
        s.rows.push_back(rowOf(textOf(item), OutlineViewItemCell::existingCellOf(item)));
    ControllerDocument& controller = window.documentController();
    for (ControllerItem* item : controller.selectedItems())
        s.selection.push_back(textOf(item));
    if (const Ref<Dictionary>& cursor = controller.cursoredItemPointer())
        if (ControllerItem* item = controller.itemWithPointer(cursor))
            s.selection.push_back(QStringLiteral("cursor ") + textOf(item) + QLatin1Char(' ') + controller.cursoredField());
    return s;
}

void PrintTo(const Seen& s, std::ostream* out)
{
    for (const Row& row : s.rows) {
        PrintTo(row, out);
        *out << '\n';
    }
    for (const QString& name : s.selection)
        *out << name.toStdString() << ' ';
}

Ref<Dictionary> leftMargin(double value)
{
    return Dictionary::create({{QStringLiteral("format"), QStringLiteral("margin-left")},
        {QStringLiteral("value"), value}, {QStringLiteral("origin"), 0}, {QStringLiteral("level from"), 0},
        {QStringLiteral("level to"), 0}});
}

// Top rows, every other one a family of two (the second with a child of its own) left
// collapsed; checkboxes in some families, numbered labels in two, a wider indent inside one.
QString writeOutline(const QString& folder)
{
    std::vector<std::pair<QString, int>> rows;
    QStringList collapsed;
    QStringList checkboxes;
    for (int i = 1; i <= 2 * Families; ++i) {
        const QString name = QStringLiteral("n%1").arg(i);
        rows.emplace_back(name, 1);
        if (i % 2)
            continue;
        rows.emplace_back(name + QStringLiteral(".a"), 2);
        rows.emplace_back(name + QStringLiteral(".b"), 2);
        rows.emplace_back(name + QStringLiteral(".b.x"), 3);
        collapsed << name;
        if (i % 3 == 0)
            checkboxes << name + QStringLiteral(".a");
        if (i % 5 == 0)
            checkboxes << name + QStringLiteral(".b.x") << name;
    }
    const QString path = writeTree(folder, rows, collapsed, checkboxes);
    OpenWindow styling(path);
    if (path.isEmpty() || !styling.opened)
        return {};
    DocumentWindow& window = *styling.window;
    styleLabelsOf(window, itemNamed(window, QStringLiteral("n2")), listRule(2, 1, 99));
    styleLabelsOf(window, itemNamed(window, QStringLiteral("n1")), listRule(2, 0, 0));
    styleField(window, itemNamed(window, QStringLiteral("n8.a")), FieldItem, leftMargin(40));
    DocumentError error;
    if (!window.outlinerDocument().saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        return {};
    return path;
}

struct RouteRestored {
    ~RouteRestored() { row_cells::quickRoute.set(true); }
};

void scrollToEnd(DocumentWindow& window)
{
    scrollOutlineToEnd(window);
    QApplication::processEvents();
    paneOf(window)->repaint();
}

TEST(RowCells, RowsMadeAtOnceAreLaidOutDrawnAndClickedAsRowsLookedUpOneByOne)
{
    QTemporaryDir folder;
    const QString path = writeOutline(folder.path());
    ASSERT_FALSE(path.isEmpty());
    const RouteRestored restored;
    const std::vector<std::pair<QString, std::function<void(DocumentWindow&)>>> steps {
        {QStringLiteral("opened"), [](DocumentWindow&) { }},
        {QStringLiteral("one family expanded"),
            [](DocumentWindow& window) {
                window.documentController().setExpansionState(true, {itemNamed(window, QStringLiteral("n4"))});
            }},
        {QStringLiteral("families expanded in the outline, then laid out in one pass"),
            [](DocumentWindow& window) {
                for (int i = 6; i <= Families; i += 2)
                    itemNamed(window, QStringLiteral("n%1").arg(i))
                        ->setObject(Value(true), QStringLiteral("expand"), FieldItem);
                window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
            }},
        {QStringLiteral("every family expanded"),
            [](DocumentWindow& window) {
                std::vector<ControllerItem*> parents;
                for (int i = 2; i <= 2 * Families; i += 2)
                    parents.push_back(itemNamed(window, QStringLiteral("n%1").arg(i)));
                window.documentController().setExpansionState(true, parents);
            }},
        {QStringLiteral("scrolled to the end"), [](DocumentWindow& window) { scrollToEnd(window); }},
        {QStringLiteral("laid out again"),
            [](DocumentWindow& window) {
                window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
            }},
        {QStringLiteral("a row far down clicked"),
            [](DocumentWindow& window) {
                scrollToEnd(window);
                ControllerItem* row = itemNamed(window, QStringLiteral("n%1.b.x").arg(2 * Families - 2));
                QTest::mouseClick(firstPaneOf(window), Qt::LeftButton, {}, itemTextPoint(window, row));
            }},
    };
    std::vector<Seen> routes[2];
    for (bool quick : {false, true}) {
        // From one row without a cell on, so that this small outline takes the quick route.
        auto setRoute = [](bool on) { row_cells::quickRoute.set(on, 1); };
        const std::size_t madeBefore = row_cells::rowsMadeAtOnce();
        RouteWindow open(path, quick, setRoute);
        ASSERT_TRUE(open.open->opened);
        open.window().resize(700, 500);
        // The window's timers (its drawing area brought up to date after it was made up, the
        // resize settling) fire before the steps: on a busy machine they fell into a step on one
        // route and not on the other.
        QTest::qWait(700);
        QApplication::processEvents();
        for (const auto& [name, step] : steps) {
            open.run(step);
            routes[quick].push_back(seen(open.window()));
        }
        // Every row shown at opening, and the rows of the families laid out in one pass.
        EXPECT_EQ(row_cells::rowsMadeAtOnce() - madeBefore, quick ? size_t(2 * Families + 3 * (Families / 2 - 2)) : 0u);
    }
    ASSERT_EQ(routes[0].size(), steps.size());
    ASSERT_EQ(routes[1].size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(routes[1][i], routes[0][i]) << steps[i].first.toStdString();
    // The click reached the row it aimed at.
    EXPECT_FALSE(routes[1].back().selection.empty());
}

// Top rows whose families are expanded or collapsed at two levels: the rows an opening lists
// below the top rows come from both.
QString writeMixedOutline(const QString& folder)
{
    std::vector<std::pair<QString, int>> rows;
    QStringList collapsed;
    for (int i = 1; i <= 30; ++i) {
        const QString name = QStringLiteral("t%1").arg(i);
        rows.insert(rows.end(), {{name, 1}, {name + QStringLiteral(".a"), 2}, {name + QStringLiteral(".a.x"), 3},
                                    {name + QStringLiteral(".b"), 2}});
        if (i % 3 == 0)
            collapsed << name;
        if (i % 2 == 0)
            collapsed << name + QStringLiteral(".a");
    }
    return writeTree(folder, rows, collapsed, {QStringLiteral("t4.b"), QStringLiteral("t7.a.x")});
}

struct LinksRouteRestored {
    ~LinksRouteRestored() { links_ahead::quickRoute.set(true); }
};

TEST(RowCells, RowsGivenTheirLinksRoomAheadAreListedLaidOutAndClickedAsRowsLinkedInTurn)
{
    QTemporaryDir folder;
    const QString path = writeMixedOutline(folder.path());
    ASSERT_FALSE(path.isEmpty());
    const LinksRouteRestored restored;
    const std::vector<std::pair<QString, std::function<void(DocumentWindow&)>>> steps {
        {QStringLiteral("opened"), [](DocumentWindow&) { }},
        {QStringLiteral("a collapsed family expanded"),
            [](DocumentWindow& window) {
                window.documentController().setExpansionState(true, {itemNamed(window, QStringLiteral("t12"))});
            }},
        {QStringLiteral("an expanded family collapsed"),
            [](DocumentWindow& window) {
                window.documentController().setExpansionState(false, {itemNamed(window, QStringLiteral("t5"))});
            }},
        {QStringLiteral("scrolled to the end"), [](DocumentWindow& window) { scrollToEnd(window); }},
        {QStringLiteral("a row far down clicked"),
            [](DocumentWindow& window) {
                scrollToEnd(window);
                QTest::mouseClick(firstPaneOf(window), Qt::LeftButton, {},
                    itemTextPoint(window, itemNamed(window, QStringLiteral("t29.a.x"))));
            }},
    };
    std::vector<Seen> routes[2];
    for (bool quick : {false, true}) {
        // From one top row on, so that this small outline takes the quick route.
        auto setRoute = [](bool on) { links_ahead::quickRoute.set(on, 1); };
        const std::size_t givenBefore = links_ahead::rowsGivenRoomAhead();
        RouteWindow open(path, quick, setRoute);
        ASSERT_TRUE(open.open->opened);
        // Exactly the rows the opening listed, none of a collapsed family.
        EXPECT_EQ(links_ahead::rowsGivenRoomAhead() - givenBefore,
            quick ? open.window().documentController().displayedItemsArray().size() : 0u);
        open.window().resize(700, 500);
        // The window's timers (its drawing area brought up to date after it was made up, the
        // resize settling) fire before the steps: on a busy machine they fell into a step on one
        // route and not on the other.
        QTest::qWait(700);
        QApplication::processEvents();
        for (const auto& [name, step] : steps) {
            open.run(step);
            routes[quick].push_back(seen(open.window()));
        }
    }
    ASSERT_EQ(routes[0].size(), steps.size());
    ASSERT_EQ(routes[1].size(), steps.size());
    // Thirty top rows, the two rows of twenty expanded families and the row below ten of them.
    EXPECT_EQ(routes[0].front().rows.size(), 1u + 30 + 20 * 2 + 10);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(routes[1][i], routes[0][i]) << steps[i].first.toStdString();
    EXPECT_FALSE(routes[1].back().selection.empty());
}

} // namespace ziv::test::rows_made_at_once
