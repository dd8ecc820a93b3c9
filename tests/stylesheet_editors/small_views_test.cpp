// The filter-rule panel, the rule chart and preview canvases and the value column.
#include "editor_test_support.h"

#include "filters/FilterEditor.h"
#include "toolbox/Utilities.h"
#include "stylesheet_editors/QUR_stylesheetSetEditorPreview.h"
#include "stylesheet_editors/StyleSheetEditorValueColumn.h"
#include "stylesheet_editors/StyleSheetFilterRuleView.h"
#include "stylesheet_editors/StyleSheetRuleBrowserView.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolButton>

using namespace ziv;

namespace {

using FilterRuleView = ziv::test::EditorTest;

// Builds a filter in the stored form: a title, version 2.0 and ruleCount rules. A count of 0 gives
// an empty rules array. The tests tell filters apart by title and by number of rules, so the rules
// themselves can all be alike.
Ref<Dictionary> filterRecord(const QString& title, int ruleCount)
{
    // Copies of the rule of a new filter, which matches every item.
    const Ref<Array> matchAll = defaultFilter()->arrayForKey(QStringLiteral("rules"));
    Ref<Array> rules = Array::create();
    // Each pass makes its own deep copy, so the entries do not share one rule object and a change
    // to one leaves the others as they were.
    for (int i = 0; i < ruleCount; ++i)
        rules->addObject(matchAll->objectAtIndex(0).deepCopy());
    return Dictionary::create({{QStringLiteral("title"), Value(title)}, {QStringLiteral("version"), Value(2.0)},
        {QStringLiteral("rules"), Value(rules)}});
}

// A separator becomes "-", so an unexpected one in a menu makes the list comparison fail instead
// of going unseen.
QStringList menuTitles(QMenu* menu)
{
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// Paints nothing itself, so the pixels read back after a draw are those of the view's own
// background and grid. The menu is a member and is handed out by address, which lets a test
// compare pointers.
class RecordingChart : public RuleChartTarget {
public:
    void drawRuleChart(QPainter&, const QRectF& rect) override { drawn.push_back(rect); }
    void clickOnChartView(QMouseEvent*) override { ++clicks; }
    QMenu* menuForChartView(QMouseEvent*) override { return &menu; }
    std::vector<QRectF> drawn;
    int clicks = 0;
    QMenu menu;
};

// Row 0 has the format font-size and every other row, negative ones included, has text-color.
class Rows : public ValueColumnHost {
public:
    Ref<Dictionary> itemAtRow(int row) const override
    {
        return Dictionary::create({{QStringLiteral("format"), Value(row == 0 ? QStringLiteral("font-size") : QStringLiteral("text-color"))}});
    }
    // Null means that the host has no special cell for the format, and the column then falls back
    // on its own delegate.
    QAbstractItemDelegate* dataCellForType(const QString& format) override
    {
        return format == QLatin1String("text-color") ? &colorCell : nullptr;
    }
    QStyledItemDelegate colorCell;
};

} // namespace

TEST_F(FilterRuleView, WithoutADocumentTheImportMenuListsTheGlobalFiltersAlone)
{
    // The list is set before the view is built and its menu read. The differing rule counts, 1 and
    // 2, show later which filter was imported.
    FilterManager::sharedInstance()->setGlobalFilters(
        Array::create({Value(filterRecord(QStringLiteral("Done"), 1)), Value(filterRecord(QStringLiteral("Late"), 2))}));
    StyleSheetFilterRuleView view(QStringLiteral("VIEW_filter"));
    // The rule holds a mode but no filter, so the title field falls back on the localized
    // "Untitled".
    view.initPanelWithRule(Dictionary::create({{QStringLiteral("mode"), Value(1)}}));
    EXPECT_EQ(menuTitles(view.importMenu()->menu()), (QStringList {QStringLiteral("Done"), QStringLiteral("Late")}));
    EXPECT_EQ(view.titleField()->text(), localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled")));
    EXPECT_EQ(view.modeMenu()->currentData().toInt(), 1);

    // Importing replaces the rules and the title and keeps the mode.
    view.importMenu()->menu()->actions().at(1)->trigger();
    EXPECT_EQ(view.titleField()->text(), QStringLiteral("Late"));
    EXPECT_EQ(view.filterEditor()->rules()->count(), 2);
    const Ref<Dictionary> rule = view.rule();
    EXPECT_EQ(rule->integerForKey(QStringLiteral("mode")), 1);
    // The filter sits under "value" while the mode stays beside it, at the top level of the rule.
    EXPECT_EQ(rule->dictionaryForKey(QStringLiteral("value"))->arrayForKey(QStringLiteral("rules"))->count(), 2);

    // An index outside the list does nothing.
    view.selectGlobalFilter(7);
    EXPECT_EQ(view.titleField()->text(), QStringLiteral("Late"));
}

TEST_F(FilterRuleView, TheValueAlwaysCarriesVersionTwo)
{
    StyleSheetFilterRuleView view(QStringLiteral("VIEW_filter"));
    Ref<Dictionary> loaded = filterRecord(QStringLiteral("Old"), 1);
    loaded->setDouble(1.0, QStringLiteral("version"));
    // Here the filter record itself is passed, with title and rules at the top level and no mode.
    // The panel still takes its title, and the mode comes out as 0. The empty menu checked next
    // relies on no global filters being set at this point.
    view.initPanelWithRule(loaded);
    EXPECT_TRUE(menuTitles(view.importMenu()->menu()).isEmpty());
    const Ref<Dictionary> value = view.rule()->dictionaryForKey(QStringLiteral("value"));
    EXPECT_DOUBLE_EQ(value->doubleForKey(QStringLiteral("version")), 2.0);
    EXPECT_EQ(value->stringForKey(QStringLiteral("title")), QStringLiteral("Old"));
    EXPECT_EQ(view.rule()->integerForKey(QStringLiteral("mode")), 0);
}

TEST(RuleChartView, GridLinesEveryFortyPointsFromTheAreaOn)
{
    // Lines fall on multiples of 40, starting with the last one at or before the left edge: for 90
    // to 210 that is 80, and 200 is the last before the right edge.
    EXPECT_EQ(StyleSheetRuleBrowserView::gridLinesForRect(QRectF(90, 0, 120, 50)), (std::vector<double> {80, 120, 160, 200}));
    // The right edge is excluded: an area from 0 to 40 gets the line at 0 but not the one at 40.
    EXPECT_EQ(StyleSheetRuleBrowserView::gridLinesForRect(QRectF(0, 0, 40, 10)), (std::vector<double> {0}));

    StyleSheetRuleBrowserView view;
    view.resize(200, 60);
    // Without a target there is no menu, and the null event is not a problem.
    EXPECT_EQ(view.menuForEvent(nullptr), nullptr);
    RecordingChart chart;
    view.setTarget(&chart);
    QImage image(200, 60, QImage::Format_ARGB32);
    // Black is neither the background nor the grid colour, so white and light grey pixels can only
    // come from drawRect.
    image.fill(Qt::black);
    QPainter painter(&image);
    view.drawRect(painter, QRectF(0, 0, 200, 60));
    painter.end();
    // x = 20 lies between the lines at 0 and 40, and x = 40 lies on a line.
    EXPECT_EQ(image.pixelColor(20, 30), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(40, 30), QColor(Qt::lightGray));
    ASSERT_EQ(chart.drawn.size(), 1u);

    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(chart.clicks, 1);
    EXPECT_EQ(view.menuForEvent(nullptr), &chart.menu);
}

TEST(SetEditorPreview, DrawsGreyAndAsksItsTargetForTheItems)
{
    class Target : public PreviewTarget {
    public:
        // Fills only the left half: a rect 40 wide is red from 0 to 20, so x = 5 shows the
        // target's drawing and x = 35 the grey beneath it.
        void drawPreview(QPainter& painter, const QRectF& rect) override { painter.fillRect(rect.adjusted(0, 0, -rect.width() / 2, 0), Qt::red); }
    } target;
    QUR_stylesheetSetEditorPreview preview;
    EXPECT_TRUE(preview.isFlipped());
    EXPECT_FALSE(preview.isSelectingByDragging());
    EXPECT_FALSE(preview.shouldDrawHandlesAndStatusIndicators());
    EXPECT_EQ(preview.onMousePoint(), QPointF(0, 0));
    preview.setTarget(&target);
    QImage image(40, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    preview.drawRect(painter, QRectF(0, 0, 40, 10));
    painter.end();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(35, 5), QColor(Qt::gray));
}

TEST(ValueColumn, AsksTheHostForACellByFormat)
{
    Rows rows;
    QStyledItemDelegate own;
    StyleSheetEditorValueColumn column(&rows, &own);
    // Rows would answer row -1 with text-color and so with colorCell; getting the column's own
    // delegate shows that a negative row does not take the host's cell.
    EXPECT_EQ(column.dataCellForRow(-1), &own);
    EXPECT_EQ(column.dataCellForRow(0), &own);
    EXPECT_EQ(column.dataCellForRow(1), &rows.colorCell);
}
