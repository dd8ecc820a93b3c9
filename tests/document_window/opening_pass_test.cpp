// The first pass over a document just opened walks only the families that show rows: the rows
// it lays out, the families it frames and the minima it gives (the ruler's origin, the shift of
// rows set left of the outline) are those the walk over every item gives, when the document
// opens and after collapsed families are expanded; where an item of a collapsed family could lie
// left of its owner, the first pass walks every item.
#include "document_window/window_test_support.h"

#include "controller/OutlineLayout.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/ShownFamilies.h"

#include <QTemporaryDir>

using namespace ziv;
using namespace ziv::test;

namespace {

// What a row is drawn with and what the walk gave it.
struct LaidOutRow {
    QString name;
    std::vector<QRectF> frames;
    std::vector<float> minima;
    bool operator==(const LaidOutRow&) const = default;
};

void PrintTo(const LaidOutRow& row, std::ostream* out)
{
    *out << row.name.toStdString();
    for (const QRectF& r : row.frames)
        *out << " (" << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
    *out << " minima";
    for (float m : row.minima)
        *out << ' ' << m;
}

LaidOutRow laidOut(const QString& name, OutlineViewItemCell* cell)
{
    // A family running below the window ends where the pass last measured: its frame is
    // compared by its left and top edges.
    const QRectF family = cell->descendantsFrame();
    return {name,
        {cell->itemFrame(), QRectF(family.left(), family.top(), 0, 0), cell->checkboxFrame(), cell->labelFrame(),
            cell->handleFrame(), cell->textFrame(), cell->statusIndicatorFrameNoBias(), cell->checkboxFrameNoBias(),
            cell->textFrameNoBias()},
        {cell->minOutlineOrigin(), cell->minContentOrigin(), cell->minOutlineOriginForDescendants(),
            cell->minContentOriginForDescendants(), cell->minWidthOfOutline(), cell->maxCheckboxWidth()}};
}

// The top item's cell (the outline's minima), then every shown row.
std::vector<LaidOutRow> laidOutRows(DocumentWindow& window)
{
    std::vector<LaidOutRow> rows;
    OutlineItem* top = window.outlinerDocument().document().outline().topItem();
    rows.push_back(laidOut(QStringLiteral("(top)"), OutlineViewItemCell::cellOf(top)));
    rows.back().minima.push_back(window.viewController().documentMinWidth());
    for (ControllerItem* item : window.documentController().displayedItemsArray())
        rows.push_back(laidOut(textOf(item), OutlineViewItemCell::cellOf(item)));
    return rows;
}

// The frames alone: the minima of a family whose labels are made after the pass that walked it
// lag behind its labels on either route.
std::vector<LaidOutRow> framesOf(std::vector<LaidOutRow> rows)
{
    for (LaidOutRow& row : rows)
        row.minima.clear();
    return rows;
}

// The frames of each row's own parts alone, without its family's.
std::vector<LaidOutRow> rowFramesOf(const std::vector<LaidOutRow>& rows)
{
    std::vector<LaidOutRow> own = framesOf(rows);
    for (LaidOutRow& row : own)
        row.frames.erase(row.frames.begin() + 1);
    return own;
}

struct RouteRestored {
    ~RouteRestored() { shown_families::quickRoute.set(true); }
};

struct TopCheckboxRouteRestored {
    ~TopCheckboxRouteRestored() { top_checkbox::quickRoute.set(true); }
};

// Each column's identifier with its width and whether it is shown.
std::vector<std::tuple<QString, double, bool>> openedColumnsOf(DocumentWindow& window)
{
    std::vector<std::tuple<QString, double, bool>> seen;
    const Ref<Dictionary> columns = window.outlinerDocument().document().columns().columnsDictionary();
    QStringList identifiers = columns->allKeys();
    identifiers.sort();
    for (const QString& identifier : identifiers) {
        const Ref<Dictionary> column = columns->dictionaryForKey(identifier);
        seen.emplace_back(identifier, column->doubleForKey(QStringLiteral("width")),
            column->boolForKey(QStringLiteral("visible")));
    }
    return seen;
}

Ref<Dictionary> leftMargin(double value, int origin)
{
    return Dictionary::create({{QStringLiteral("format"), QStringLiteral("margin-left")},
        {QStringLiteral("value"), value}, {QStringLiteral("origin"), origin}, {QStringLiteral("level from"), 0},
        {QStringLiteral("level to"), 0}});
}


} // namespace

TEST(OpeningPass, RowsAndMinimaAreThoseOfTheWalkOverEveryItemAtOpeningAndAfterExpanding)
{
    // Families collapsed at several depths (one holding an expanded family, one a deep chain),
    // checkboxes inside them, numbered labels; each case styles one item of a collapsed family,
    // or none.
    const std::vector<std::pair<QString, int>> tree {{"a", 1}, {"a1", 2}, {"a1x", 3}, {"a1y", 3}, {"a2", 2},
        {"b", 1}, {"b1", 2}, {"b2", 2}, {"b2x", 3}, {"b2y", 3}, {"c", 1}, {"c1", 2}, {"c1a", 3}, {"c1a1", 4},
        {"c2", 2}, {"d", 1}};
    struct Case {
        const char* name;
        const char* styled; // an item of a collapsed family given the rule, or none
        Ref<Dictionary> rule;
        bool shownFamiliesOnly; // whether the first pass may leave the collapsed families out
    };
    const std::vector<Case> cases {
        {"default indents", nullptr, nullptr, true},
        {"a wider indent", "c1a", leftMargin(40, 0), true},
        {"an absolute indent left of the outline", "c1a", leftMargin(0, -1), false},
        {"an indent narrower than the checkboxes", "b1", leftMargin(2, 0), false},
        {"an absolute indent of an item with children", "c1", leftMargin(2, -1), false},
    };
    // Each run of expansions from a window just opened, so that they meet the first pass's
    // cells and minima.
    const std::vector<QStringList> expansions {{}, {"b"}, {"c", "a1"}, {"c1"}, {"c1a"}};
    const RouteRestored restored;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QString path = writeTree(folder.path(), tree, {"a1", "b", "c", "c1", "c1a"}, {"a1y", "b1", "c1a1", "d"});
        ASSERT_FALSE(path.isEmpty());
        {
            OpenWindow styling(path);
            ASSERT_TRUE(styling.opened);
            DocumentWindow& window = *styling.window;
            styleLabelsOf(window, itemNamed(window, QStringLiteral("a")), listRule(2, 1, 99));
            styleLabelsOf(window, itemNamed(window, QStringLiteral("b")), listRule(2, 1, 99));
            if (c.styled)
                styleField(window, itemNamed(window, QString::fromLatin1(c.styled)), FieldItem, c.rule);
            DocumentError error;
            ASSERT_TRUE(window.outlinerDocument().saveToURL(
                QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
        }
        for (size_t steps = 1; steps <= expansions.size(); ++steps) {
            SCOPED_TRACE(expansions[steps - 1].join(QLatin1Char(' ')).toStdString());
            std::vector<LaidOutRow> rows[2];
            for (bool quick : {true, false}) {
                shown_families::quickRoute.set(quick);
                OpenWindow open(path);
                ASSERT_TRUE(open.opened);
                open.window->resize(700, 900);
                open.show();
                DocumentWindow& window = *open.window;
                EXPECT_EQ(window.viewController().passesOverShownFamilies(), quick && c.shownFamiliesOnly ? 1u : 0u);
                if (quick && c.shownFamiliesOnly && steps == 1)
                    for (const char* hidden : {"a1x", "b1", "b2x", "c1", "c1a1"})
                        EXPECT_EQ(OutlineViewItemCell::existingCellOf(itemNamed(window, QString::fromLatin1(hidden))),
                            nullptr)
                            << hidden << " lies in a collapsed family";
                for (size_t i = 0; i < steps; ++i)
                    if (!expansions[i].isEmpty())
                        expand(window, expansions[i]);
                rows[quick] = laidOutRows(window);
                if (quick) {
                    // What is drawn is what a pass over the whole outline lays out: every row's
                    // frames, also after expanding a family whose rows were laid out unlabelled
                    // while it had none (a row set at an absolute indent moves by its labels);
                    // families' frames too where the first pass walked the shown families only,
                    // or nothing was expanded. As the document opens, the minima too: its shown
                    // numbered families are labelled before their rows are laid out.
                    window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
                    QApplication::processEvents();
                    const std::vector<LaidOutRow> full = laidOutRows(window);
                    EXPECT_EQ(rowFramesOf(rows[quick]), rowFramesOf(full));
                    if (c.shownFamiliesOnly || steps == 1)
                        EXPECT_EQ(framesOf(rows[quick]), framesOf(full));
                    if (steps == 1)
                        EXPECT_EQ(rows[quick], full) << "the minima too";
                }
            }
            EXPECT_EQ(rows[true], rows[false]);
        }
    }
}

// The checkbox column's width is read from the top item as the columns are set up, before the
// first pass: where the document holds no checkbox column, and read without making the top
// item's cell, the columns and every row's frames come out as when its cell is made for it, with
// or without checkboxes on the top item and its children, and in a new document.
TEST(OpeningPass, ColumnsAndFramesAreThoseOfTheTopItemsCellWhenItsCheckboxWidthIsReadWithoutIt)
{
    struct Case {
        const char* name;
        bool topCheckbox;
        QStringList checkboxes;
        bool columnKept; // whether the document holds its checkbox column
        bool newDocument;
    };
    const std::vector<Case> cases {
        {"no checkboxes", false, {}, false, false},
        {"checkboxes on children", false, {"a", "b1"}, false, false},
        {"a checkbox on the top item", true, {"a"}, false, false},
        {"a checkbox on the top item, the column kept", true, {"a"}, true, false},
        {"checkboxes on children, the column kept", false, {"a", "b1"}, true, false},
        {"a new document", false, {}, false, true},
    };
    const std::vector<std::pair<QString, int>> tree {{"a", 1}, {"a1", 2}, {"b", 1}, {"b1", 2}, {"c", 1}};
    const TopCheckboxRouteRestored restored;
    double widthWithout = 0, widthWith = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QString path;
        if (!c.newDocument) {
            path = writeTree(folder.path(), tree, {}, c.checkboxes);
            ASSERT_FALSE(path.isEmpty());
            OpenWindow marking(path);
            ASSERT_TRUE(marking.opened);
            Document& document = marking.window->outlinerDocument().document();
            if (c.topCheckbox)
                document.outline().topItem()->setObject(Value(true), QStringLiteral("checkbox"), FieldItem);
            if (!c.columnKept)
                document.columns().removeColumnWithIdentifier(ColumnCheckbox);
            DocumentError error;
            ASSERT_TRUE(marking.window->outlinerDocument().saveToURL(
                QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
        }
        std::vector<std::tuple<QString, double, bool>> columns[2];
        std::vector<LaidOutRow> rows[2];
        for (bool quick : {true, false}) {
            top_checkbox::quickRoute.set(quick);
            OpenWindow open(path);
            ASSERT_TRUE(open.opened);
            DocumentWindow& window = *open.window;
            open.window->resize(700, 900);
            open.show();
            columns[quick] = openedColumnsOf(window);
            ASSERT_FALSE(columns[quick].empty());
            rows[quick] = laidOutRows(window);
        }
        EXPECT_EQ(columns[true], columns[false]);
        EXPECT_EQ(rows[true], rows[false]);
        for (const auto& [identifier, width, shown] : columns[false])
            if (identifier == ColumnCheckbox && !c.columnKept && !c.newDocument)
                (c.topCheckbox ? widthWith : widthWithout) = width;
    }
    // The top item's own checkbox widens the column made at opening: the cases read it.
    EXPECT_GT(widthWith, widthWithout);
    EXPECT_GT(widthWithout, 0);
}
