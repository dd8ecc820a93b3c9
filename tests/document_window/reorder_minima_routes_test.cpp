// Siblings put in another order keep their minima where their chain keeps its labels: the pass
// after a sort, its undo and its redo then leaves those rows' minima as they were. A window on that
// route and one walking every changed row again must end each step with the same frames and minima
// for every row.
#include "window_test_support.h"

#include "controller/ControllerDocument.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/OutlineViewItem.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/ReorderMinima.h"

#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace ziv::test {
namespace {

// Everything the horizontal layout keeps of a row: its frames without and with the minima applied
// and the minima themselves (those an item without a cell keeps, unless its family was left out
// of the first pass: they are worked out when read).
struct RowMinima {
    bool hasCell = false;
    bool minimaUnknown = false;
    std::vector<double> frames;
    std::vector<float> minima;
    bool operator==(const RowMinima&) const = default;
};

void PrintTo(const RowMinima& row, std::ostream* out)
{
    *out << (row.hasCell ? "cell" : "no cell") << (row.minimaUnknown ? " (minima unknown)" : "") << " frames";
    for (double v : row.frames)
        *out << ' ' << v;
    *out << " minima";
    for (float v : row.minima)
        *out << ' ' << v;
}


std::map<QString, RowMinima> minimaIn(DocumentWindow& window)
{
    std::map<QString, RowMinima> rows;
    for (OutlineItem* item : window.outlinerDocument().document().outline().items()) {
        RowMinima& row = rows[textOf(item)];
        if (OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item)) {
            row.hasCell = true;
            for (const QRectF& r : {cell->itemFrame(), cell->statusIndicatorFrameNoBias(), cell->handleFrameNoBias(),
                     cell->checkboxFrameNoBias(), cell->labelFrameNoBias(), cell->textFrameNoBias(),
                     cell->commentFrameNoBias()})
                appendFrame(row.frames, r);
            row.minima = {cell->minOutlineOrigin(), cell->minContentOrigin(), cell->minOutlineOriginForDescendants(),
                cell->minContentOriginForDescendants(), cell->minWidthOfOutline()};
        } else if (OutlineViewItem* viewItem = item->asOutlineViewItem()) {
            if (std::isnan(viewItem->storedMinOutlineOrigin()))
                row.minimaUnknown = true;
            else
                row.minima = {viewItem->storedMinOutlineOrigin(), viewItem->storedMinContentOrigin()};
        }
    }
    return rows;
}

void expectSameMinima(
    const std::map<QString, RowMinima>& quick, const std::map<QString, RowMinima>& plain, const QString& when)
{
    SCOPED_TRACE(qPrintable(when));
    ASSERT_EQ(quick.size(), plain.size());
    int differing = 0;
    for (const auto& [name, row] : quick)
        if (!(row == plain.at(name)) && ++differing <= 5)
            ADD_FAILURE() << name.toStdString() << "\n  quick " << ::testing::PrintToString(row) << "\n  plain "
                          << ::testing::PrintToString(plain.at(name));
    EXPECT_EQ(differing, 0);
}

// A numbered family of twelve in reverse order, whose first row has numbered children (their
// labels widen from "1.1" to "12.1" as it goes last); a family of handles whose rows have handle,
// numbered and collapsed families and a checkbox; a collapsed family of handles; handle rows at
// the top.
QString writeReorderedTree(const QString& folder)
{
    std::vector<std::pair<QString, int>> rows {{"top c", 1}, {"num", 1}};
    for (int i = 12; i >= 1; --i) {
        rows.emplace_back(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')), 2);
        if (i == 12)
            rows.insert(rows.end(), {{"n12 g2", 3}, {"n12 g1", 3}});
    }
    rows.insert(rows.end(),
        {{"hs", 1}, {"h4", 2}, {"h4 x", 3}, {"h4 a", 3}, {"h2", 2}, {"h2 d", 3}, {"h2 b", 3}, {"h2 b deep", 4},
            {"h5", 2}, {"h1", 2}, {"h1 z", 3}, {"h1 y", 3}, {"h3", 2}, {"col", 1}, {"k3", 2}, {"k1", 2}, {"k1 kid", 3},
            {"k2", 2}, {"top a", 1}, {"top b", 1}});
    const QString path = writeTree(folder, rows, {QStringLiteral("col"), QStringLiteral("h1")}, {QStringLiteral("h5")});
    OpenWindow styling(path);
    if (!styling.opened)
        return {};
    DocumentWindow& window = *styling.window;
    styleLabelsOf(window, itemNamed(window, QStringLiteral("num")), listRule(2, 1, 99));
    styleLabelsOf(window, itemNamed(window, QStringLiteral("h2")), listRule(2, 1, 99));
    DocumentError error;
    if (!window.outlinerDocument().saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        return {};
    return path;
}

struct MinimaRouteRestored {
    ~MinimaRouteRestored() { reorder_minima::quickRoute.set(true); }
};

TEST(ReorderMinimaRoutes, SortsUndoAndRedoKeepTheMinimaOfWalkingEveryMovedRow)
{
    const MinimaRouteRestored restore;
    QTemporaryDir folder;
    const QString path = writeReorderedTree(folder.path());
    ASSERT_FALSE(path.isEmpty());
    using Step = std::function<void(DocumentWindow&)>;
    // The children of the items named (the top item's for none) sorted by their text, in one
    // command from a selection of their children.
    const auto sortFamilies = [](std::vector<const char*> names, int tag) {
        return [names, tag](DocumentWindow& window) {
            ControllerDocument& controller = window.documentController();
            Ref<Array> selection = Array::create();
            OutlineItem* first = nullptr;
            for (const char* name : names) {
                OutlineItem* parent = name
                    ? static_cast<OutlineItem*>(itemNamed(window, QString::fromLatin1(name)))
                    : window.outlinerDocument().document().outline().topItem();
                first = first ? first : parent->child();
                for (OutlineItem* child = parent->child(); child; child = child->lower())
                    selection->addObject(child->pointerDictionary());
            }
            controller.setSelectedObjectsWithUndo(selection);
            controller.setCursoredItemPointer(first->pointerDictionary(), false);
            controller.setCursoredField(FieldText);
            controller.sortItems(tag);
        };
    };
    const struct {
        const char* name;
        Step command;
    } cases[] = {
        {"a family of handles sorted", sortFamilies({"hs"}, 0)},
        {"a family of handles sorted down", sortFamilies({"hs"}, 1)},
        {"a collapsed family of handles sorted", sortFamilies({"col"}, 0)},
        {"the top rows sorted", sortFamilies({nullptr}, 0)},
        // The numbers follow the order, and the children of the row going last widen their labels.
        {"a numbered family sorted", sortFamilies({"num"}, 0)},
        // One reordering of chains that keep their labels and a chain that does not.
        {"numbered and handle families sorted at once", sortFamilies({"num", "hs", "h4"}, 0)},
        {"a family of handles sorted, a child numbered, sorted down",
            [sortFamilies](DocumentWindow& window) {
                sortFamilies({"hs"}, 0)(window);
                styleLabelsOf(window, itemNamed(window, QStringLiteral("h3")), listRule(2, 0, 0));
                sortFamilies({"hs"}, 1)(window);
            }},
    };
    const auto history = [&path](bool quick, const Step& command) {
        std::vector<std::map<QString, RowMinima>> seen;
        reorder_minima::quickRoute.set(quick);
        OpenWindow open(path);
        if (!open.opened)
            return seen;
        showActive(open);
        DocumentWindow& window = *open.window;
        const auto run = [&](const Step& step) {
            {
                UserEventScope event {EventState {}};
                step(window);
            }
            QApplication::processEvents();
            window.doProcessQueuedJobs();
            QApplication::processEvents();
            paneOf(window)->repaint();
            seen.push_back(minimaIn(window));
        };
        seen.push_back(minimaIn(window));
        run(command);
        for (int round = 0; round < 2; ++round) {
            run([](DocumentWindow& w) { w.undoManager()->undo(); });
            run([](DocumentWindow& w) { w.undoManager()->redo(); });
        }
        return seen;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectBothRoutesAlike([&](bool quick) { return history(quick, c.command); }, expectSameMinima);
    }
}

} // namespace
} // namespace ziv::test
