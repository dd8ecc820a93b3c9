// Many rows put in at once (a paste, its redo, an undone deletion) are labelled with their cells'
// margins, font sizes and list rules read once per compiled stylesheet; the plain route reads
// them from each row's item. Either way the rows must end each step labelled and laid out alike,
// as a full pass lays them out, and a click on a row far down must select the same row.
#include "context_menu_support.h"
#include "window_test_support.h"

#include "controller/ControllerDocument.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "views/outline/LabelRefresh.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

// A namespace of its own: the window tests are compiled several files together.
namespace ziv::test::inserted_rows {
namespace {

void setInsertedRowsRoutes(bool quick)
{
    label_refresh::sharedMarginsRoute.set(quick);
}

struct InsertedRowsRoutesRestored {
    ~InsertedRowsRoutesRestored() { setInsertedRowsRoutes(true); }
};

// One item as the layout and its labelling see it, in outline order.
struct InsertedRow {
    QString place; // its text and level
    QString label;
    int number = 0;
    // Its frames, minima and widths where it has a cell. Rows far down are placed by sums of
    // heights in single precision, which a full pass adds in another order: they are compared to
    // a hundredth of a point, or to a hundred-thousandth of their place past a thousand points.
    std::vector<double> frame;
    // The frame its descendants' rows take, edges and all: rows measured narrower after the step
    // stacked them (undoing a paste that gave their labels another digit) must not leave their
    // old edges in it.
    std::vector<double> familyFrame;
    bool sameAs(const InsertedRow& other) const
    {
        const auto near = [](const std::vector<double>& one, const std::vector<double>& another) {
            if (one.size() != another.size())
                return false;
            for (size_t i = 0; i < one.size(); ++i)
                if (std::abs(one[i] - another[i]) > std::max(0.01, 1e-5 * std::abs(one[i])))
                    return false;
            return true;
        };
        return place == other.place && label == other.label && number == other.number
            && near(frame, other.frame) && near(familyFrame, other.familyFrame);
    }
};

void PrintTo(const InsertedRow& row, std::ostream* out)
{
    *out << row.place.toStdString() << " label \"" << row.label.toStdString() << "\" number " << row.number
         << " frame";
    for (double v : row.frame)
        *out << ' ' << v;
    *out << " family";
    for (double v : row.familyFrame)
        *out << ' ' << v;
}

struct InsertedRowsSeen {
    std::vector<InsertedRow> rows;
    QStringList shown;
    QString clicked; // the rows selected by a click on the last row's handle, where one was made
};

InsertedRowsSeen insertedRowsSeenIn(DocumentWindow& window)
{
    InsertedRowsSeen seen;
    for (OutlineItem* item : window.outlinerDocument().document().outline().items()) {
        InsertedRow row;
        row.place = QStringLiteral("%1:%2").arg(textOf(item)).arg(item->indentLevel());
        auto* styled = static_cast<StyledItem*>(item);
        row.label = styled->labelString();
        row.number = styled->headingNumber();
        if (OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item)) {
            for (const QRectF& r : {cell->itemFrame(), cell->checkboxFrame(), cell->labelFrame(), cell->textFrame(),
                     cell->commentFrame(), cell->handleFrame()})
                appendFrame(row.frame, r);
            appendFrame(row.familyFrame, cell->descendantsFrame());
            row.frame.insert(row.frame.end(), {cell->minOutlineOrigin(), cell->minContentOrigin(),
                                                  cell->maxLabelWidth(), cell->maxCheckboxWidth()});
        }
        seen.rows.push_back(row);
    }
    for (ControllerItem* item : window.documentController().displayedItemsArray())
        seen.shown.append(textOf(item));
    return seen;
}

void expectSameRows(const InsertedRowsSeen& one, const InsertedRowsSeen& other, const QString& when)
{
    SCOPED_TRACE(qPrintable(when));
    EXPECT_EQ(one.shown, other.shown);
    EXPECT_EQ(one.clicked, other.clicked);
    ASSERT_EQ(one.rows.size(), other.rows.size());
    int differing = 0;
    for (size_t i = 0; i < one.rows.size(); ++i)
        if (!one.rows[i].sameAs(other.rows[i]) && ++differing <= 5)
            ADD_FAILURE() << "item " << i << "\n  one   " << ::testing::PrintToString(one.rows[i])
                          << "\n  other " << ::testing::PrintToString(other.rows[i]);
    EXPECT_EQ(differing, 0);
}

// A numbered family, a family in a larger type with a note and larger handles, a collapsed family,
// then a long run of rows of handles under the top item, some with a child, one with a checkbox.
// Past a thousand changed rows, the rows off screen are not measured after a step. The top item
// is expanded, or not (as in a new document: its rows show all the same).
QString writeInsertedRowsTree(const QString& folder, bool topExpanded = true)
{
    std::vector<std::pair<QString, int>> rows {{"a", 1}, {"a1", 2}, {"a11", 3}, {"a2", 2}, {"b", 1}, {"b1", 2},
        {"b2", 2}, {"shut", 1}, {"shut1", 2}, {"c", 1}};
    for (int i = 1; i <= 1300; ++i)
        rows.emplace_back(QStringLiteral("p%1").arg(i), i % 9 == 0 ? 2 : 1);
    rows.emplace_back(QStringLiteral("end"), 1);
    return writeTree(folder, rows, {QStringLiteral("shut")}, {QStringLiteral("p3")}, topExpanded);
}

Ref<Dictionary> wholeFamilyRule(const QString& format, const Value& value)
{
    return Dictionary::create({{QStringLiteral("format"), format}, {QStringLiteral("level from"), 0},
        {QStringLiteral("level to"), 999}, {QStringLiteral("value"), value}});
}

void styleInsertedRowsTree(DocumentWindow& window)
{
    styleLabelsOf(window, itemNamed(window, QStringLiteral("a")), listRule(2, 1, 99));
    OutlineItem* b = itemNamed(window, QStringLiteral("b"));
    styleField(window, b, FieldText, wholeFamilyRule(QStringLiteral("font-size"), 24.0));
    styleField(window, b, FieldItem, wholeFamilyRule(QStringLiteral("handle-height"), 26.0));
    setFieldText(itemNamed(window, QStringLiteral("b1")), FieldComment, QStringLiteral("a note of b1"));
}

// The rows as a full pass over the same outline lays them out.
InsertedRowsSeen afterAFullLayoutPass(DocumentWindow& window)
{
    window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
    paneOf(window)->repaint();
    return insertedRowsSeenIn(window);
}

// Scrolled to the end, the last row's handle clicked: the rows it selects.
QString rowsSelectedByAClickFarDown(DocumentWindow& window)
{
    const std::vector<ControllerItem*>& displayed = window.documentController().displayedItemsArray();
    if (displayed.empty())
        return {};
    scrollOutlineToEnd(window);
    QApplication::processEvents();
    ControllerItem* last = displayed.back();
    QTest::mouseClick(firstPaneOf(window), Qt::LeftButton, {}, itemHandlePoint(window, last));
    QApplication::processEvents();
    QString clicked;
    for (ControllerItem* item : window.documentController().selectedItems())
        clicked += textOf(item) + QLatin1Char(' ');
    return clicked;
}

QStringList handleRows(int from, int to, int skipEvery = 0)
{
    QStringList names;
    for (int i = from; i <= to; ++i)
        if (skipEvery == 0 || i % skipEvery != 0)
            names.append(QStringLiteral("p%1").arg(i));
    return names;
}

TEST(InsertedRowsRoutes, RowsPutInAtOnceAreLaidOutAndLabelledAsAFullPassAndAlikeOnBothRoutes)
{
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    const InsertedRowsRoutesRestored restore;
    QTemporaryDir folder;
    for (const char* sub : {"expanded", "collapsed"})
        QDir(folder.path()).mkpath(QString::fromLatin1(sub));
    const QString expandedTop = writeInsertedRowsTree(folder.path() + QStringLiteral("/expanded"));
    const QString collapsedTop = writeInsertedRowsTree(folder.path() + QStringLiteral("/collapsed"), false);
    ASSERT_FALSE(expandedTop.isEmpty());
    ASSERT_FALSE(collapsedTop.isEmpty());
    // `copied` pasted after `place`, or with no copy `deleted` deleted; then each undone and redone
    // twice. Under a top item not expanded, the rows of its family are not reached from it: a
    // step that widens or narrows them (the larger handles deleted and brought back) lays them
    // out from each row, where a step that leaves its widths as they were lays out its own rows.
    const struct {
        const char* name;
        QStringList copied;
        const char* place;
        QStringList deleted;
        bool topCollapsed = false;
    } cases[] = {
        {"the rows of handles and the styled families, pasted after the last row",
            QStringList {"a", "b", "shut"} + handleRows(1, 1300), "end", {}},
        {"rows of handles and the numbered family, pasted inside the numbered family",
            QStringList {"c"} + handleRows(1, 1200, 7), "a1", {}},
        {"rows of handles, pasted among them", handleRows(100, 1300), "p40", {}},
        {"rows of handles with gaps and rows of the styled families, deleted", {}, nullptr,
            QStringList {"a1", "b2"} + handleRows(1, 1300, 5)},
        // The top rows' widest label narrows back to a handle's, and the rows left on screen
        // take the narrower labels.
        {"the family with the larger handles and every other row of handles, deleted", {}, nullptr,
            QStringList {"b"} + handleRows(1, 1300, 2)},
        {"every row under the top item, deleted", {}, nullptr,
            QStringList {"a", "b", "shut", "c", "end"} + handleRows(1, 1300)},
        {"the rows of handles and the styled families, pasted after the last row of a collapsed top item",
            QStringList {"a", "b", "shut"} + handleRows(1, 1300), "end", {}, true},
        {"the family with the larger handles and every other row of handles, deleted under a collapsed top item",
            {}, nullptr, QStringList {"b"} + handleRows(1, 1300, 2), true},
        {"every row under a collapsed top item, deleted", {}, nullptr,
            QStringList {"a", "b", "shut", "c", "end"} + handleRows(1, 1300), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectBothRoutesAlike(
            [&](bool quick) {
                std::vector<InsertedRowsSeen> seen;
                RouteWindow w(c.topCollapsed ? collapsedTop : expandedTop, quick, setInsertedRowsRoutes);
                if (!w.open->opened)
                    return seen;
                w.run(styleInsertedRowsTree);
                if (c.place) {
                    w.run([&](DocumentWindow& window) {
                        selectWholeItems(window, c.copied);
                        chooseFromMenu(window, QStringLiteral("copy:"));
                        window.documentController().setCursoredItemPointer(nullptr, false);
                        selectWholeItems(window, {QString::fromLatin1(c.place)});
                    });
                }
                w.window().undoManager()->removeAllActions();
                seen.push_back(insertedRowsSeenIn(w.window()));
                const auto step = [&](const std::function<void(DocumentWindow&)>& command, bool click) {
                    w.run(command);
                    seen.push_back(insertedRowsSeenIn(w.window()));
                    expectSameRows(seen.back(), afterAFullLayoutPass(w.window()),
                        QStringLiteral("laid out as a full pass (%1)").arg(seen.size() - 1));
                    // A click changes the selection, which a later undo would undo: one of the last
                    // steps only.
                    if (click) {
                        seen.back().clicked = rowsSelectedByAClickFarDown(w.window());
                        EXPECT_FALSE(seen.back().clicked.isEmpty());
                    }
                };
                if (c.place) {
                    step([](DocumentWindow& window) { chooseFromMenu(window, QStringLiteral("paste:")); }, false);
                } else {
                    step(
                        [&](DocumentWindow& window) {
                            selectWholeItems(window, c.deleted);
                            window.documentController().deleteSelectedItems();
                        },
                        false);
                }
                // The click far down where the rows put in show: after the last redo of a paste,
                // after the last undo of a deletion.
                const bool pasted = c.place != nullptr;
                for (int round = 0; round < 2; ++round) {
                    step([](DocumentWindow& window) { window.undoManager()->undo(); }, round == 1 && !pasted);
                    step([](DocumentWindow& window) { window.undoManager()->redo(); }, round == 1 && pasted);
                }
                return seen;
            },
            [](const InsertedRowsSeen& quick, const InsertedRowsSeen& plain, const QString& when) {
                expectSameRows(quick, plain, when);
            });
    }
}

// The whole outline labelled again (as after a deletion under the top item) gives each label's
// frame its own size; a pass over a few changed rows then lays the rows on screen out again,
// as a full pass does. Left as they were, the top rows kept handles as narrow as their own
// (16 points) beside the family's widest (26).
TEST(InsertedRowsRoutes, RowsLabelledAgainAreLaidOutAgainByAPassOverTheChangedRows)
{
    QTemporaryDir folder;
    const QString path = writeInsertedRowsTree(folder.path());
    ASSERT_FALSE(path.isEmpty());
    RouteWindow w(path, true, setInsertedRowsRoutes);
    ASSERT_TRUE(w.open->opened);
    w.run(styleInsertedRowsTree);
    w.run([](DocumentWindow& window) {
        ControllerDocument& c = window.documentController();
        OutlineItem* top = c.outline().topItem();
        OutlineViewItemCell::cellOf(top)->recursiveUpdateLabelSizeWithNumber(0, QString(), top);
        c.outline().clearChangedItemsList();
        c.outline().addChangedItems({itemNamed(window, QStringLiteral("end"))});
        window.viewController().recalculateOutlineLayoutOnlyForChangedItems(true, false);
    });
    const InsertedRowsSeen seen = insertedRowsSeenIn(w.window());
    expectSameRows(seen, afterAFullLayoutPass(w.window()), QStringLiteral("laid out as a full pass"));
}

} // namespace
} // namespace ziv::test::inserted_rows
