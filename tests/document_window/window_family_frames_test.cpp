// The frames an opened document's rows are drawn in, and those of their families, are those a
// full layout pass gives, though the labels of its families are made only as their rows are
// first laid out, and stay so after a command lays some rows out again.
#include "window_test_support.h"

#include "controller/ControllerDocument.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "views/outline/FamilyRelayout.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/ControllerOutlinerView.h"

#include <QTemporaryDir>

#include <functional>
#include <sstream>

namespace ziv::test {
namespace {

// What is drawn of a row: its frame, its family's frame and the parts inside it.
struct DrawnRow {
    QString name;
    std::vector<QRectF> frames;
    // Where the row's family starts its columns: its own parts and its rows' together.
    std::vector<float> minima;
    bool operator==(const DrawnRow&) const = default;
};

void PrintTo(const DrawnRow& row, std::ostream* out)
{
    *out << row.name.toStdString();
    for (const QRectF& r : row.frames)
        *out << " (" << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
    *out << " minima";
    for (float m : row.minima)
        *out << ' ' << m;
}

std::vector<DrawnRow> drawnRows(DocumentWindow& window)
{
    std::vector<DrawnRow> rows;
    for (ControllerItem* item : window.documentController().displayedItemsArray()) {
        OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item);
        if (!cell) {
            rows.push_back({textOf(item), {}});
            continue;
        }
        // Without bias, where the parts start, which the minima of the outline are taken from.
        const QRectF origins(cell->checkboxFrameNoBias().x(), cell->labelFrameNoBias().x(),
            cell->textFrameNoBias().x(), cell->handleFrameNoBias().x());
        rows.push_back({textOf(item),
            {cell->itemFrame(), cell->descendantsFrame(), cell->checkboxFrame(), cell->labelFrame(),
                cell->handleFrame(), cell->textFrame(), origins},
            {cell->minOutlineOrigin(), cell->minContentOrigin(), cell->minOutlineOriginForDescendants(),
                cell->minContentOriginForDescendants()}});
    }
    return rows;
}

void expectSameRows(const std::vector<DrawnRow>& drawn, const std::vector<DrawnRow>& full)
{
    ASSERT_EQ(drawn.size(), full.size());
    int differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        if (!(drawn[i] == full[i]) && ++differing <= 4)
            ADD_FAILURE() << "row " << i << "\n  drawn " << ::testing::PrintToString(drawn[i]) << "\n  full  "
                          << ::testing::PrintToString(full[i]);
    EXPECT_EQ(differing, 0);
}

// A full pass over the same outline, with every row on screen laid out again.
std::vector<DrawnRow> rowsOfAFullPass(DocumentWindow& window)
{
    window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
    paneOf(window)->repaint();
    return drawnRows(window);
}

void settle(DocumentWindow& window)
{
    QApplication::processEvents();
    window.doProcessQueuedJobs();
    QApplication::processEvents();
    paneOf(window)->repaint();
}

// An opened document of handles (a checkbox in one family, a collapsed family, families at two
// levels, a family longer than the window) is drawn as a full pass lays it out, and so is it after a family of handles is
// sorted, and after the sort is undone and redone: made after the rows were laid out, the
// widest labels of the families moved their rows' checkboxes and labels when the sort laid
// them out again.
TEST(FamilyFrames, AnOpenedDocumentIsDrawnAsAFullPassLaysItOut)
{
    QTemporaryDir folder;
    std::vector<std::pair<QString, int>> rows {{"top a", 1}, {"hs", 1}};
    for (const char* name : {"h4", "h2", "h5", "h1", "h3"})
        rows.emplace_back(QString::fromLatin1(name), 2);
    rows.insert(rows.end(), {{"h1 z", 3}, {"h1 y", 3}, {"col", 1}, {"k2", 2}, {"k1", 2}, {"long", 1}});
    // A family that runs on below the window: its rows there are laid out by the walk alone.
    for (int i = 0; i < 120; ++i)
        rows.emplace_back(QStringLiteral("long %1").arg(i), 2);
    rows.emplace_back(QStringLiteral("top b"), 1);
    const QString path = writeTree(folder.path(), rows, {QStringLiteral("col")}, {QStringLiteral("h5")});
    ASSERT_FALSE(path.isEmpty());
    using Step = std::function<void(DocumentWindow&)>;
    const Step sortHandles = [](DocumentWindow& window) { sortChildrenOf(window, QStringLiteral("hs"), 0); };
    const Step undo = [](DocumentWindow& window) { window.undoManager()->undo(); };
    const Step redo = [](DocumentWindow& window) { window.undoManager()->redo(); };
    const struct {
        const char* name;
        std::vector<Step> steps; // each followed by the queued jobs and a paint
    } cases[] = {
        {"opened", {}},
        {"a family of handles sorted", {sortHandles}},
        {"the sort undone and redone", {sortHandles, undo, redo}},
        {"the top rows sorted down", {[](DocumentWindow& window) { sortChildrenOf(window, QString(), 1); }}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow open(path);
        ASSERT_TRUE(open.opened);
        DocumentWindow& window = showActive(open);
        settle(window);
        for (const Step& step : c.steps) {
            step(window);
            settle(window);
        }
        const std::vector<DrawnRow> drawn = drawnRows(window);
        expectSameRows(drawn, rowsOfAFullPass(window));
    }
}

// A numbered family whose widest number changes (a tenth child added, then taken away again,
// the family sorted) and the families above it are drawn as a full pass lays them out: each
// ancestor's columns start where its rows' new labels start.
TEST(FamilyFrames, NumberedFamiliesAndTheirAncestorsFollowTheirWidestLabels)
{
    QTemporaryDir folder;
    std::vector<std::pair<QString, int>> rows {{"top a", 1}, {"mid", 2}, {"num", 3}};
    for (int i = 1; i <= 9; ++i)
        rows.emplace_back(QStringLiteral("n%1").arg(i), 4);
    rows.insert(rows.end(), {{"n9 child", 5}, {"mid b", 2}, {"top b", 1}});
    const QString path = writeTree(folder.path(), rows);
    ASSERT_FALSE(path.isEmpty());
    using Step = std::function<void(DocumentWindow&)>;
    const Step number = [](DocumentWindow& window) {
        styleLabelsOf(window, itemNamed(window, QStringLiteral("num")), listRule(2, 1, 1));
    };
    const Step addTenth = [](DocumentWindow& window) {
        putCursorOn(window, itemNamed(window, QStringLiteral("n9")));
        UserEventScope event {EventState {}};
        window.documentController().addLower();
    };
    const Step unindent = [](DocumentWindow& window) {
        styleField(window, itemNamed(window, QStringLiteral("num")), FieldItem,
            Dictionary::create({{QStringLiteral("format"), QStringLiteral("margin-left")},
                {QStringLiteral("value"), 0.0}, {QStringLiteral("origin"), 0}, {QStringLiteral("level from"), 1},
                {QStringLiteral("level to"), 1}}));
    };
    const Step undo = [](DocumentWindow& window) { window.undoManager()->undo(); };
    const Step redo = [](DocumentWindow& window) { window.undoManager()->redo(); };
    const struct {
        const char* name;
        std::vector<Step> steps; // each followed by the queued jobs and a paint
    } cases[] = {
        {"numbered", {number}},
        {"a tenth child added", {number, addTenth}},
        {"the tenth child taken away again", {number, addTenth, undo}},
        {"the tenth child added again", {number, addTenth, undo, redo}},
        {"sorted down with ten children",
            {number, addTenth, [](DocumentWindow& window) { sortChildrenOf(window, QStringLiteral("num"), 1); }}},
        // Rows without indent: their wider labels start their family's columns left of their
        // parent's, down to the top, and the ancestors' minima move back once they narrow.
        {"without indents, the tenth child taken away again", {unindent, number, addTenth, undo}},
        {"without indents, the tenth child added again", {unindent, number, addTenth, undo, redo}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow open(path);
        ASSERT_TRUE(open.opened);
        DocumentWindow& window = showActive(open);
        settle(window);
        for (const Step& step : c.steps) {
            step(window);
            settle(window);
        }
        const std::vector<DrawnRow> drawn = drawnRows(window);
        expectSameRows(drawn, rowsOfAFullPass(window));
    }
}

// A document saved with numbered labels at several levels (a two-digit family under a
// one-digit one, a deeper family, a collapsed numbered family, a family running on below the
// window) is drawn at opening as a full pass lays it out: the minima of its families were worked
// out before their labels were made, and its ancestors started their columns at the places of
// rows without labels.
TEST(FamilyFrames, ADocumentOpenedWithNumberedLabelsIsDrawnAsAFullPassLaysItOut)
{
    QTemporaryDir folder;
    std::vector<std::pair<QString, int>> rows {{"top a", 1}, {"mid", 2}};
    for (int i = 1; i <= 12; ++i)
        rows.emplace_back(QStringLiteral("n%1").arg(i), 3);
    rows.insert(rows.end(), {{"n12 child", 4}, {"col", 2}, {"c1", 3}, {"c2", 3}, {"long", 1}});
    for (int i = 0; i < 120; ++i)
        rows.emplace_back(QStringLiteral("long %1").arg(i), 2);
    rows.emplace_back(QStringLiteral("top b"), 1);
    const QString written = writeTree(folder.path(), rows, {QStringLiteral("col")});
    ASSERT_FALSE(written.isEmpty());
    const QString path = folder.path() + QStringLiteral("/numbered.ziv2");
    {
        OpenWindow open(written);
        ASSERT_TRUE(open.opened);
        DocumentWindow& window = showActive(open);
        settle(window);
        // Every level below the top item numbered.
        styleLabelsOf(window, window.outlinerDocument().document().outline().topItem(), listRule(2, 1, 4));
        settle(window);
        DocumentError error;
        ASSERT_TRUE(window.outlinerDocument().saveToURL(
            QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
    }
    OpenWindow open(path);
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    settle(window);
    // The labels are there to be drawn: the rows of the two-digit family stand right of those
    // of a family without labels.
    OutlineViewItemCell* twelfth = OutlineViewItemCell::existingCellOf(itemNamed(window, QStringLiteral("n12")));
    ASSERT_TRUE(twelfth);
    EXPECT_GT(twelfth->labelFrame().width(), 0);
    const std::vector<DrawnRow> drawn = drawnRows(window);
    expectSameRows(drawn, rowsOfAFullPass(window));
}

// Rows deleted, and their deletion undone and redone, and rows pasted and the paste undone, leave
// every row, family frame and handle drawn as a full pass lays them out: the rows below those
// taken away (a family left without children, a numbered family losing its widest label, the
// top rows of the outline) and their ancestors move, though no row is put in.
TEST(FamilyFrames, RowsDeletedOrPastedAndTheirUndoAreDrawnAsAFullPassLaysThemOut)
{
    QTemporaryDir folder;
    std::vector<std::pair<QString, int>> rows {{"top a", 1}, {"hs", 1}};
    for (const char* name : {"h4", "h2", "h5", "h1", "h3"})
        rows.emplace_back(QString::fromLatin1(name), 2);
    rows.insert(rows.end(), {{"h3 z", 3}, {"h3 y", 3}, {"only", 1}, {"only child", 2}, {"num", 1}});
    for (int i = 1; i <= 10; ++i)
        rows.emplace_back(QStringLiteral("n%1").arg(i), 2);
    rows.insert(rows.end(), {{"col", 1}, {"k2", 2}, {"k1", 2}, {"long", 1}});
    for (int i = 0; i < 60; ++i)
        rows.emplace_back(QStringLiteral("long %1").arg(i), 2);
    rows.emplace_back(QStringLiteral("top b"), 1);
    const QString path = writeTree(folder.path(), rows, {QStringLiteral("col")}, {QStringLiteral("h5")});
    ASSERT_FALSE(path.isEmpty());
    using Step = std::function<void(DocumentWindow&)>;
    const auto deleting = [](QStringList names) {
        return [names](DocumentWindow& window) {
            selectWholeItems(window, names);
            chooseFromMenu(window, QStringLiteral("delete:"));
        };
    };
    const auto pasting = [](QStringList names, QString after) {
        return [names, after](DocumentWindow& window) {
            selectWholeItems(window, names);
            chooseFromMenu(window, QStringLiteral("copy:"));
            window.documentController().setCursoredItemPointer(nullptr, false);
            selectWholeItems(window, {after});
            chooseFromMenu(window, QStringLiteral("paste:"));
        };
    };
    const Step number
        = [](DocumentWindow& window) { styleLabelsOf(window, itemNamed(window, QStringLiteral("num")), listRule(2, 1, 1)); };
    const Step undo = [](DocumentWindow& window) { window.undoManager()->undo(); };
    const Step redo = [](DocumentWindow& window) { window.undoManager()->redo(); };
    const struct {
        const char* name;
        std::vector<Step> setUp; // before the command
        Step command;
    } commands[] = {
        {"a family's only child deleted", {}, deleting({QStringLiteral("only child")})},
        {"rows of several families deleted", {},
            deleting({QStringLiteral("h2"), QStringLiteral("h3 z"), QStringLiteral("only child"), QStringLiteral("long 3")})},
        {"a numbered family's widest label deleted", {number}, deleting({QStringLiteral("n10")})},
        {"a family with a checkbox and its parent's neighbours deleted", {},
            deleting({QStringLiteral("top a"), QStringLiteral("h5"), QStringLiteral("only")})},
        {"top rows deleted with their families", {},
            deleting({QStringLiteral("top a"), QStringLiteral("hs"), QStringLiteral("only"), QStringLiteral("num"),
                QStringLiteral("col")})},
        {"families pasted at the end", {}, pasting({QStringLiteral("hs"), QStringLiteral("only")}, QStringLiteral("top b"))},
        {"rows pasted into a numbered family", {number},
            pasting({QStringLiteral("h3"), QStringLiteral("only child")}, QStringLiteral("n9"))},
    };
    const struct {
        const char* name;
        std::vector<Step> after; // following the command
    } stages[] = {{"done", {}}, {"undone", {undo}}, {"redone", {undo, redo}}};
    for (const auto& c : commands)
        for (const auto& stage : stages) {
            SCOPED_TRACE(std::string(c.name) + ", " + stage.name);
            OpenWindow open(path);
            ASSERT_TRUE(open.opened);
            DocumentWindow& window = showActive(open);
            settle(window);
            for (const Step& step : c.setUp) {
                step(window);
                settle(window);
            }
            const size_t before = window.documentController().displayedItemsArray().size();
            c.command(window);
            settle(window);
            // The command did what it says: rows went or came.
            EXPECT_NE(window.documentController().displayedItemsArray().size(), before);
            for (const Step& step : stage.after) {
                step(window);
                settle(window);
            }
            const std::vector<DrawnRow> drawn = drawnRows(window);
            expectSameRows(drawn, rowsOfAFullPass(window));
        }
}

// Rows lay themselves out again without bias only where their family's widths or their own
// label or checkbox changed since they last did; a window on that route and one laying every
// row out again are drawn alike, and alike with a full pass, after commands that change the
// labels of families and their undo and redo.
TEST(FamilyFrames, RowsLaidOutAgainWhereTheirFamiliesChangedAreDrawnAsWhenEveryRowIs)
{
    struct RouteRestored {
        ~RouteRestored() { family_relayout::quickRoute.set(true); }
    } restore;
    QTemporaryDir folder;
    std::vector<std::pair<QString, int>> rows {{"top a", 1}, {"num", 2}};
    for (int i = 1; i <= 9; ++i)
        rows.emplace_back(QStringLiteral("n%1").arg(i), 3);
    rows.insert(rows.end(), {{"hs", 1}, {"h3", 2}, {"h1", 2}, {"h2", 2}, {"h1 z", 3}, {"top b", 1}});
    const QString path = writeTree(folder.path(), rows, {}, {QStringLiteral("h2")});
    ASSERT_FALSE(path.isEmpty());
    using Step = std::function<void(DocumentWindow&)>;
    const struct {
        const char* name;
        Step command;
    } cases[] = {
        {"a tenth child in a numbered family",
            [](DocumentWindow& window) {
                putCursorOn(window, itemNamed(window, QStringLiteral("n9")));
                UserEventScope event {EventState {}};
                window.documentController().addLower();
            }},
        {"a family of handles sorted", [](DocumentWindow& window) { sortChildrenOf(window, QStringLiteral("hs"), 0); }},
        {"a family of handles numbered",
            [](DocumentWindow& window) {
                styleLabelsOf(window, itemNamed(window, QStringLiteral("hs")), listRule(2, 1, 2));
            }},
        // Undone, the rows come back with cells made and laid out as they are labelled, one of
        // them with its own checkbox, and the walk over the change's rows follows.
        {"rows of a family with a checkbox and of a numbered family deleted",
            [](DocumentWindow& window) {
                selectWholeItems(window, {QStringLiteral("h3"), QStringLiteral("h2"), QStringLiteral("n1"),
                                             QStringLiteral("n9"), QStringLiteral("h1 z")});
                chooseFromMenu(window, QStringLiteral("delete:"));
            }},
    };
    const auto history = [&path](bool quick, const Step& command) {
        family_relayout::quickRoute.set(quick);
        std::vector<std::vector<DrawnRow>> seen;
        OpenWindow open(path);
        if (!open.opened)
            return seen;
        DocumentWindow& window = showActive(open);
        settle(window);
        styleLabelsOf(window, itemNamed(window, QStringLiteral("num")), listRule(2, 1, 1));
        settle(window);
        seen.push_back(drawnRows(window));
        const Step undo = [](DocumentWindow& w) { w.undoManager()->undo(); };
        const Step redo = [](DocumentWindow& w) { w.undoManager()->redo(); };
        for (const Step& step : {command, undo, redo, undo, redo}) {
            step(window);
            settle(window);
            seen.push_back(drawnRows(window));
        }
        // The last state laid out by a full pass, on the route taken.
        EXPECT_NO_FATAL_FAILURE(expectSameRows(seen.back(), rowsOfAFullPass(window)));
        return seen;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectBothRoutesAlike([&](bool quick) { return history(quick, c.command); },
            [](const std::vector<DrawnRow>& quick, const std::vector<DrawnRow>& plain, const QString& step) {
                SCOPED_TRACE(qPrintable(step));
                expectSameRows(quick, plain);
            });
    }
}

} // namespace
} // namespace ziv::test
