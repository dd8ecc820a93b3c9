// The chart of the selected field's rules: one bar per rule over the levels it covers, so that
// overlapping ranges of one format show at a glance.
#include "stylesheet_editors/StyleSheetEditor.h"

#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "stylesheet/RuleDescriptions.h"
#include "stylesheet/StyleSheetManager.h"
#include "stylesheet/StylesheetKeys.h"
#include "stylesheet_editors/StyleSheetEditorViews.h"
#include "toolbox/Drawing.h"
#include "toolbox_widgets/MenuBuilding.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace ziv {

namespace {

// The chart's grid in view coordinates: a level is 40 wide, and each rule has a band 32 high below
// the 16 of the ruler. The third rule (index 2) with levels 1 to 3 gets a bar at x = 40, 120 wide,
// in the band that starts at y = 16 + 64 = 80. StyleSheetChartView::paintEvent draws its grid
// lines with a literal 40, which has to match kLevelWidth.
constexpr double kLevelWidth = 40.0;
constexpr double kRulerHeight = 16.0;
constexpr double kRowPitch = 32.0;

// Scales each channel by 1 - by, so 0 keeps the colour and 1 gives black; alpha replaces the
// colour's own opacity instead of multiplying it.
QColor darkened(QColor color, double by, double alpha)
{
    color = QColor::fromRgbF(color.redF() * (1 - by), color.greenF() * (1 - by), color.blueF() * (1 - by), alpha);
    return color;
}

QFont systemFont(double size, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPointSizeF(size);
    font.setBold(bold);
    return font;
}

double textWidth(const QString& text, const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

// The rules in the order of their bands: index i here is band i. Drawing, hit testing and the
// view's height all depend on this one list, so a change of order or filtering belongs here and
// not in one of them. It is empty when there is no field, or when the selected one has no rule
// array.
std::vector<Ref<Dictionary>> StyleSheetEditor::chartRules() const
{
    std::vector<Ref<Dictionary>> rules;
    const Ref<Dictionary> entry = numberOfFields() > 0 ? fieldDictionaryForRuleAtRow(selectedRow()) : nullptr;
    const Ref<Array> array = entry ? entry->arrayForKey(EntryStylesheet) : nullptr;
    if (!array)
        return rules;
    for (const Value& value : *array)
        if (const Ref<Dictionary> rule = value.toDictionary())
            rules.push_back(rule);
    // Stable, so rules of equal scope keep their order in the field's array, which is their
    // precedence.
    std::stable_sort(rules.begin(), rules.end(),
        [](const Ref<Dictionary>& a, const Ref<Dictionary>& b) { return compareRuleScope(a, b) < 0; });
    return rules;
}

void StyleSheetEditor::drawRuleChart(QPainter& painter, const QRectF& v)
{
    const std::vector<Ref<Dictionary>> rules = chartRules();
    const Ref<Dictionary> selected = itemAtRow(selectedRow());
    for (size_t i = 0; i < rules.size(); ++i) {
        const Ref<Dictionary>& rule = rules[i];
        const int a = rule->integerForKey(RuleLevelFrom);
        const int b = rule->integerForKey(RuleLevelTo);
        const double x = kLevelWidth * a;
        // Both end levels are included, hence the + 1: a rule for level 2 alone is still one level
        // wide.
        const double w = kLevelWidth * (b + 1 - a);
        const double y = kRulerHeight + kRowPitch * double(i);
        if (x > v.right() || x + w < v.left() || y > v.bottom() || y + kRowPitch < v.top())
            continue;
        // Compared by identity, not content, so of two duplicate rules only the selected one is
        // highlighted. When a field row is selected nothing matches.
        if (selected && selected.get() == rule.get())
            painter.fillRect(QRectF(v.x(), y, v.width(), kRowPitch),
                darkened(QApplication::palette().color(QPalette::Highlight), 0.25, 0.5));
        const Ref<Dictionary> f = formattedDictionaryForRule(rule, _outlineTextSize);
        const Ref<Color> color = f ? f->objectForKey(QStringLiteral("color")).as<Color>() : nullptr;
        const QColor base = color ? color->toQColor() : QColor(Qt::gray);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(darkened(base, 0.1, 0.75));
        painter.setPen(QPen(darkened(base, 0.75, 1), 0.4));
        painter.drawRoundedRect(QRectF(x, y + 4, w, 12), 5, 5);
        painter.restore();

        // Labels of a bar that starts left of the visible part stay visible.
        const double lx = x < v.left() || x > v.right() ? v.x() : x;
        const QString levels = a == b ? QString::number(a) : QStringLiteral("%1 - %2").arg(a).arg(b);
        painter.setFont(systemFont(10));
        painter.setPen(QColor::fromRgbF(0.15, 0.15, 0.15));
        painter.drawText(QRectF(lx, y + 4, 10000, 12), Qt::AlignLeft | Qt::AlignVCenter, levels);
        // Two box-drawing characters form a corner that ties the second line of labels to the bar
        // above it.
        const QString branch = QStringLiteral("%1 ").arg(QString(QChar(0x2517)) + QChar(0x2501));
        painter.setFont(systemFont(11));
        painter.drawText(QRectF(lx, y + 18, 10000, 14), Qt::AlignLeft | Qt::AlignTop, branch);
        // The second line is laid out from left to right by measured widths: x1 is the end of the
        // branch and x2 the end of the format's label. The font measured must be the font drawn,
        // or the labels overlap.
        const double x1 = lx + textWidth(branch, systemFont(11));
        const QString format = QStringLiteral(" %1 ").arg(f ? f->stringForKey(QStringLiteral("format")) : QString());
        const double formatWidth = textWidth(format, systemFont(11));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(darkened(QColor(Qt::gray), 0.3, 0.7));
        painter.setPen(QPen(darkened(QColor(Qt::darkGray), 0.6, 1), 0.4));
        painter.drawRoundedRect(QRectF(x1 + 2, y + 18, formatWidth, 13), 5, 5);
        painter.restore();
        painter.setPen(Qt::white);
        painter.drawText(QRectF(x1 - 3 + 5, y + 17, formatWidth, 14), Qt::AlignLeft | Qt::AlignVCenter, format);
        const double x2 = x1 + formatWidth;
        const Value value = f ? f->objectForKey(QStringLiteral("value")) : Value();
        // A value may be styled text; only its plain characters are shown, in the chart's own
        // font.
        const Ref<AttributedString> attributed = value.as<AttributedString>();
        const QString text = attributed ? attributed->string() : value.toString();
        const double valueWidth = textWidth(text, systemFont(11));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor::fromRgbF(0.75, 0.75, 0.75, 0.4));
        painter.setPen(QPen(darkened(QColor(Qt::gray), 0.7, 1), 0.4));
        painter.drawRoundedRect(QRectF(x2 + 5, y + 18, valueWidth + 8, 13), 5, 5);
        painter.restore();
        painter.setPen(QColor::fromRgbF(0.15, 0.15, 0.15));
        painter.drawText(QRectF(x2 + 4 + 5, y + 18, valueWidth + 4, 13), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // The level ruler along the top of the visible part.
    painter.fillRect(QRectF(v.x(), v.y(), v.width(), kRulerHeight), QColor::fromRgbF(0.9, 0.9, 0.9));
    painter.setFont(systemFont(11, true));
    // Starts at the level boundary at or before the left edge, so a partly visible cell is drawn
    // whole: at v.x() = 95 the first cell is at 80, level 2. The ruler comes after the bars and
    // sits at v.y(), so it covers the bands scrolled beneath it.
    for (double x = std::floor(v.x() / kLevelWidth) * kLevelWidth; x < v.right(); x += kLevelWidth) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(Qt::lightGray), 0));
        painter.drawRect(QRectF(x, v.y(), kLevelWidth, kRulerHeight));
        painter.setPen(QColor::fromRgbF(0.4, 0.4, 0.4));
        painter.drawText(QRectF(x, v.y() + 1, kLevelWidth, kRulerHeight - 1), Qt::AlignHCenter | Qt::AlignVCenter,
            QString::number(int(x / kLevelWidth)));
    }
}

// Gives the row in the rule list for a point on the chart, or -1 when there is no rule under it.
// It also moves the keyboard focus to the rule list, even when no band is hit.
int StyleSheetEditor::clickedRowOnChartView(QPointF point) const
{
    if (numberOfFields() == 0)
        return -1;
    OLV_rules->setFocus();
    const std::vector<Ref<Dictionary>> rules = chartRules();
    if (rules.empty())
        return -1;
    // A click in the ruler hits nothing: it is not on any rule's band.
    if (point.y() < kRulerHeight)
        return -1;
    // Only the height counts, so a click beside the bar but within its band hits the rule: y = 90
    // gives (90 - 16) / 32 = 2.3, band 2.
    const int i = int((point.y() - kRulerHeight) / kRowPitch);
    if (i < 0 || size_t(i) >= rules.size())
        return -1;
    return rowForItem(rules[size_t(i)]);
}

void StyleSheetEditor::clickOnChartView(QPointF point, int clickCount)
{
    const int row = clickedRowOnChartView(point);
    if (row < 0)
        return;
    OLV_rules->setFocus();
    // A double click arrives after an ordinary press, which has already selected the row that
    // editRule works on.
    if (clickCount == 1)
        selectRows({row});
    else if (clickCount == 2)
        editRule();
    redrawChart();
}

QMenu* StyleSheetEditor::menuForChartView(QPointF point)
{
    const int row = clickedRowOnChartView(point);
    // The editor keeps one pop-up at a time, so a menu returned earlier is gone once the next one
    // is built.
    delete _lastPopUp;
    if (row < 0) {
        _lastPopUp = new QMenu(localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Add Rule")), this);
        const Ref<Dictionary> entry = fieldDictionaryForRuleAtRow(selectedRow());
        appendMenuForAddingRuleForFieldType(entry ? entry->stringForKey(EntryType) : QString(), _lastPopUp);
        addItemToMenuWithSize(_lastPopUp, MenuTitle(), this, QStringLiteral("dummy2:"), 0, QImage(), 6.0);
        const QString column = localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Column"));
        // Off the rules, the menu also lists the fields, so that another one can be selected from
        // the chart; the tag is the field's index.
        for (int i = 0; i < numberOfFields(); ++i) {
            const Ref<Dictionary> field = stylesheetAtIndex(i);
            addItemToMenu(_lastPopUp,
                QStringLiteral("[%1 %2] %3").arg(column).arg(i).arg(field ? field->stringForKey(EntryName) : QString()), this,
                QStringLiteral("selectFieldFromMenu:"), i);
        }
    } else {
        _lastPopUp = new QMenu(localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Edit Rule")), this);
        // The menu's commands work on the selected row, so the rule under the pointer has to be
        // selected before the menu is filled and validated.
        if (selectedRow() != row)
            selectRows({row});
        appendMenuForEditingRuleChartForFormat(itemAtRow(row)->stringForKey(RuleFormat), _lastPopUp);
    }
    validateMenuBeforeShowing(_lastPopUp);
    return _lastPopUp;
}

// Fits the view to the rules, so it has to follow a change in their number. Three rules need 3 *
// 32 + 16 = 112; the view is at least as high as the viewport, so the empty area below the bands
// still takes clicks.
void StyleSheetEditor::updateRuleBrowserViewSize()
{
    double height = 0;
    const size_t n = chartRules().size();
    if (numberOfFields() > 0 && n > 0)
        height = kRowPitch * double(n) + kRulerHeight;
    height = std::max(height, double(SCRLV_browser->viewport()->height()));
    // The width holds levels 0 to 999 at 40 each, which is the widest range
    // defaultLevelToForFormat gives a new rule.
    VIEW_browser->resize(40000, int(std::ceil(height)));
    VIEW_browser->update();
}

void StyleSheetEditor::redrawChart()
{
    if (VIEW_browser)
        VIEW_browser->update();
}

// ---------------------------------------------------------------------------------------------
// The chart view

StyleSheetChartView::StyleSheetChartView(StyleSheetEditor* editor)
    : _editor(editor)
{
    setAutoFillBackground(false);
}

QRect StyleSheetChartView::visibleArea() const
{
    const QWidget* port = parentWidget();
    if (!port)
        return rect();
    // A scrolled view has a negative position in its viewport, so -pos() is the viewport's corner
    // in the view's own coordinates: at x = -200 the visible part starts at 200.
    return QRect(-pos(), port->size()).intersected(rect());
}

void StyleSheetChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect visible = visibleArea();
    painter.fillRect(visible, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(Qt::lightGray), 0));
    // Integer division rounds the left edge down to a multiple of 40, so the lines stay on level
    // boundaries wherever the view is scrolled.
    for (int x = (visible.left() / 40) * 40; x <= visible.right(); x += 40)
        painter.drawLine(x, visible.top(), x, visible.bottom());
    _editor->drawRuleChart(painter, visible);
}

void StyleSheetChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        _editor->clickOnChartView(event->position(), 1);
}

void StyleSheetChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        _editor->clickOnChartView(event->position(), 2);
}

void StyleSheetChartView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = _editor->menuForChartView(event->pos());
    _editor->popUp(menu, this);
}

} // namespace ziv
