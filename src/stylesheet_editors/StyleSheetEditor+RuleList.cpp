// The rule list: fields at the top level, each with its rules in precedence order.
#include "stylesheet_editors/StyleSheetEditor.h"

#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Archiver.h"
#include "stylesheet/RuleDescriptions.h"
#include "stylesheet/StylesheetKeys.h"
#include "stylesheet_editors/StyleSheetEditorViews.h"
#include "toolbox_widgets/MenuBuilding.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace ziv {

namespace {

// Shows the field entries and their rules as a two-level tree and turns mouse and drag events into
// calls on the editor. reloadRuleList builds the items, each holding its dictionary's address,
// then rebuildRows renews the rows and fillRows sets texts, colours and buttons by row number.
// Expanding or collapsing repeats the last two steps; a selection change only refills and redraws
// the chart. _reloading silences these handlers during a rebuild. A drag runs through mimeData,
// dragMoveEvent and dropEvent to the editor's writeRowsToPasteboard, validateDrop and acceptDrop.
enum Column { RuleColumn, LevelColumn, ValueColumn, PopupColumn, RemoveColumn };

// Marks rules that have RuleForAttribute set, both in the texts and on the value button, as long
// as the row is not selected.
const QColor kAttributeBlue = QColor::fromRgbF(0, 0, 0.75);
constexpr int kValueColumnWidth = 110;

// Draws a grey disc with a white bar across its middle. With add a second, upright bar makes it a
// plus; without it the bar reads as a minus.
QIcon roundImage(bool add)
{
    QPixmap pixmap(14, 14);
    // A new pixmap has undefined content, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(120, 120, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(1, 1, 12, 12));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(4, 7), QPointF(10, 7));
    if (add)
        painter.drawLine(QPointF(7, 4), QPointF(7, 10));
    return QIcon(pixmap);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Building the list

void StyleSheetEditor::reloadRuleList()
{
    // Clearing and expanding items sends signals while items and rows do not match yet. The list's
    // handlers return at once until this is unset.
    _reloading = true;
    // The expansion of the fields survives a reload; a new field starts expanded.
    QHash<quintptr, bool> collapsed;
    // Keyed by the dictionary's address, so a field keeps its state when its position changes.
    // Fields without rules are not counted as collapsed, so the first rule added to one shows in
    // an open field.
    for (int i = 0; i < OLV_rules->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = OLV_rules->topLevelItem(i);
        if (!item->isExpanded() && item->childCount() > 0)
            collapsed.insert(item->data(0, Qt::UserRole).value<quintptr>(), true);
    }
    OLV_rules->clear();
    for (int i = 0; i < numberOfFields(); ++i) {
        const Ref<Dictionary> entry = stylesheetAtIndex(i);
        auto* fieldItem = new QTreeWidgetItem(OLV_rules);
        // Only the address is stored, which does not keep the dictionary alive. The editor's data
        // must hold the dictionary for as long as the item can be used.
        fieldItem->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(entry.get())));
        // Fields take drops and rules can be dragged, not the other way round. A point over a rule
        // is turned into a place in its field by dropPlace.
        fieldItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
        if (const Ref<Array> rules = entry->arrayForKey(EntryStylesheet); rules && entry->containsKey(EntryField))
            for (const Value& value : *rules)
                if (const Ref<Dictionary> rule = value.toDictionary()) {
                    // Children follow the order of the rules array. A drop uses the child position
                    // as an index into that array, so the two orders must agree.
                    auto* ruleItem = new QTreeWidgetItem(fieldItem);
                    ruleItem->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(rule.get())));
                    ruleItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
                }
        fieldItem->setExpanded(!collapsed.contains(quintptr(entry.get())));
    }
    // fillRows finds its items by row number, so the rows must be renewed first.
    rebuildRows();
    fillRows();
    _reloading = false;
}

void StyleSheetEditor::fillRows()
{
    for (int row = 0; row < numberOfRows(); ++row)
        fillRow(treeItemForRow(row), row);
    // A value wider than the column (a font family, a border) was cut at both ends: the column
    // takes the room of the widest value, never less than its own width.
    int widest = kValueColumnWidth;
    // A button that asks for 130 pixels makes the column 138 wide. One that asks for 90 gives 98,
    // which is below the least width of 110, so 110 is kept.
    for (int row = 0; row < numberOfRows(); ++row)
        if (QWidget* value = OLV_rules->itemWidget(treeItemForRow(row), ValueColumn))
            widest = std::max(widest, value->sizeHint().width() + 8);
    if (OLV_rules->header()->sectionSize(ValueColumn) != widest)
        OLV_rules->header()->resizeSection(ValueColumn, widest);
}

// Can run many times on one item: the buttons are looked up first and made only when missing, so
// their signals are connected once. A missing item or dictionary leaves the row as it is.
void StyleSheetEditor::fillRow(QTreeWidgetItem* item, int row)
{
    if (!item)
        return;
    const Ref<Dictionary> dictionary = itemAtRow(row);
    if (!dictionary)
        return;
    const bool isRule = dictionary->containsKey(RuleFormat);
    const bool selected = item->isSelected();
    const bool attribute = isRule && dictionary->boolForKey(RuleForAttribute);
    QFont font = QApplication::font();
    // With a text size of 11, an unselected field name is drawn at 12 and a selected one at 11 in
    // bold. Rules stay at 11 in both states.
    font.setPointSizeF(isRule || selected ? _outlineTextSize : _outlineTextSize + 1);
    font.setBold(selected);
    const QColor plain = isRule ? QColor(Qt::black) : QColor::fromRgbF(0.1, 0.1, 0.1);
    const QColor color = selected ? QColor(Qt::white) : attribute ? kAttributeBlue : plain;
    // Differs from color only on unselected field rows, where level and rule count are lighter
    // than the field name.
    const QColor dark = selected ? QColor(Qt::white) : attribute ? kAttributeBlue : QColor(Qt::darkGray);

    item->setText(RuleColumn, ruleColumnText(row));
    item->setTextAlignment(RuleColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setFont(RuleColumn, font);
    item->setForeground(RuleColumn, color);
    item->setText(LevelColumn, levelColumnText(row));
    item->setTextAlignment(LevelColumn, Qt::AlignCenter);
    QFont small = font;
    small.setPointSizeF(_outlineTextSize);
    item->setFont(LevelColumn, small);
    item->setForeground(LevelColumn, isRule ? color : dark);
    for (int column : {RuleColumn, LevelColumn, PopupColumn})
        item->setToolTip(column, toolTip(row, column == RuleColumn ? QStringLiteral("rule")
                                                   : column == LevelColumn ? QStringLiteral("level")
                                                                           : QStringLiteral("popup")));
    item->setSizeHint(RuleColumn, QSize(-1, int(heightOfRow(row))));

    // The value: a pull-down of the format's values on a rule row, the rule count on a field row.
    if (isRule) {
        // The menu belongs to the format, not to the row: rules of the same format share it, and
        // the button does not own it.
        QMenu* cell = dataCellForType(dictionary->stringForKey(RuleFormat));
        auto* button = qobject_cast<QToolButton*>(OLV_rules->itemWidget(item, ValueColumn));
        if (cell) {
            if (!button) {
                button = new QToolButton;
                button->setAutoRaise(true);
                button->setPopupMode(QToolButton::InstantPopup);
                button->setToolButtonStyle(Qt::ToolButtonTextOnly);
                button->setObjectName(QStringLiteral("value"));
                OLV_rules->setItemWidget(item, ValueColumn, button);
                // Pressing the value selects its row first: the setters act on the selected row.
                connect(button, &QToolButton::pressed, this, [this, item] {
                    // Looked up when pressed, because expanding or collapsing a field higher up
                    // changes the row of this item.
                    const int r = OLV_rules->rowOfItem(item);
                    if (r >= 0 && selectedRow() != r)
                        selectRows({r});
                });
            }
            button->setMenu(cell);
            button->setText(valueColumnText(row));
            button->setFont(small);
            QPalette palette = button->palette();
            palette.setColor(QPalette::ButtonText, isRule && !selected ? (attribute ? kAttributeBlue : QColor(Qt::black)) : QColor(Qt::white));
            button->setPalette(palette);
        } else {
            // A format without a menu shows neither button nor text, so a button from an earlier
            // fill has to go.
            if (button)
                OLV_rules->removeItemWidget(item, ValueColumn);
            item->setText(ValueColumn, QString());
        }
    } else {
        item->setText(ValueColumn, valueColumnText(row));
        item->setTextAlignment(ValueColumn, Qt::AlignCenter);
        item->setFont(ValueColumn, small);
        item->setForeground(ValueColumn, dark);
    }

    // The add button on every row; the remove button on rule rows only.
    auto* add = qobject_cast<QPushButton*>(OLV_rules->itemWidget(item, PopupColumn));
    if (!add) {
        add = new QPushButton;
        add->setObjectName(QStringLiteral("popup"));
        add->setFlat(true);
        add->setIcon(roundImage(true));
        add->setFixedSize(18, 16);
        OLV_rules->setItemWidget(item, PopupColumn, add);
        connect(add, &QPushButton::clicked, this, [this, add] {
            // The menu is built for the selected row's field; a click on a button of another row
            // selects that row first, as a click on the row would.
            const int r = menuItemTag(add);
            if (r >= 0 && selectedRow() != r)
                selectRows({r});
            const Ref<Dictionary> d = itemAtRow(r);
            // A rule row offers editing, and a field row offers adding.
            QMenu* menu = isRuleRow(d) ? popupMenuForEditingRule() : popupMenuForAddingRule();
            popUp(menu, add);
        });
    }
    setMenuItemTarget(add, this);
    setMenuItemTag(add, row);
    add->setToolTip(toolTip(row, QStringLiteral("popup")));
    auto* remove = qobject_cast<QPushButton*>(OLV_rules->itemWidget(item, RemoveColumn));
    if (!remove) {
        remove = new QPushButton;
        remove->setObjectName(QStringLiteral("remove"));
        remove->setFlat(true);
        remove->setFixedSize(18, 16);
        OLV_rules->setItemWidget(item, RemoveColumn, remove);
        connect(remove, &QPushButton::clicked, this, [this, remove] {
            // The button goes along as sender, so the receiver can reach the row held in its tag.
            if (menuItemTag(remove) >= 0)
                ActionDispatcher::sharedDispatcher().sendAction(QStringLiteral("deleteRule:"), this, remove);
        });
    }
    // A rule can be removed only if it has RuleLevelFrom. On other rows the button keeps its place
    // but is disabled and has no icon or target, and its tag of -1 makes the click handler do
    // nothing.
    const bool removable = isRule && dictionary->containsKey(RuleLevelFrom);
    remove->setEnabled(removable);
    remove->setIcon(removable ? roundImage(false) : QIcon());
    setMenuItemTarget(remove, removable ? this : nullptr);
    setMenuItemTag(remove, removable ? row : -1);
}

// ---------------------------------------------------------------------------------------------
// Texts

QString StyleSheetEditor::ruleColumnText(int row) const
{
    const Ref<Dictionary> d = itemAtRow(row);
    if (!d)
        return QString();
    if (!d->containsKey(RuleFormat)) {
        const Value name = d->objectForKey(EntryName);
        // A field without a name shows the low 32 bits of its address as eight hex digits, in the
        // form (0a1b2c3d), which helps to tell unnamed fields apart.
        if (name.isNil())
            return QStringLiteral("  (%1)").arg(quintptr(d.get()) & 0xffffffffu, 8, 16, QLatin1Char('0'));
        return QStringLiteral("  ") + name.toString();
    }
    const QString format = d->stringForKey(RuleFormat);
    // A present but empty format still counts as a rule row, so it gets a marker in place of a
    // name.
    return format.isEmpty() ? QStringLiteral("((?))") : editorString(format);
}

QString StyleSheetEditor::levelColumnText(int row) const
{
    const Ref<Dictionary> d = itemAtRow(row);
    if (!d)
        return QString();
    if (!d->containsKey(RuleFormat))
        return editorString(QStringLiteral("Level"));
    const int from = d->integerForKey(RuleLevelFrom);
    const int to = d->integerForKey(RuleLevelTo);
    const bool attribute = d->boolForKey(RuleForAttribute);
    const QString dash = QString(QChar(0x301C));
    // Levels 2 to 2 give 2, or [ 2 ] for an attribute rule. Levels 1 to 3 give both numbers with a
    // wave dash between them, again in brackets for an attribute rule.
    if (from == to)
        return attribute ? QStringLiteral("[ %1 ]").arg(from) : QString::number(from);
    return attribute ? QStringLiteral("[ %1 %2 %3 ]").arg(from).arg(dash).arg(to)
                     : QStringLiteral("%1 %2 %3").arg(from).arg(dash).arg(to);
}

QString StyleSheetEditor::valueColumnText(int row) const
{
    const Ref<Dictionary> d = itemAtRow(row);
    if (!d)
        return QString();
    if (!d->containsKey(RuleFormat)) {
        const Ref<Array> rules = d->arrayForKey(EntryStylesheet);
        const int count = rules ? int(rules->count()) : 0;
        // Zero takes the singular pattern as well: 0 rule, 1 rule, 2 rules. The number goes in
        // after the lookup, so a translated pattern must keep its %d.
        return editorString(count <= 1 ? QStringLiteral("%d rule") : QStringLiteral("%d rules"))
            .replace(QStringLiteral("%d"), QString::number(count));
    }
    const Ref<Dictionary> formatted = formattedDictionaryForRule(d, _outlineTextSize);
    const Value value = formatted ? formatted->objectForKey(QStringLiteral("value")) : Value();
    // A formatted value may carry text attributes. The column shows plain text, so only the string
    // is taken from it.
    if (const Ref<AttributedString> attributed = value.as<AttributedString>())
        return attributed->string();
    return value.toString();
}

// Columns go by the words rule, level and popup here. Another word gives an empty string, and so
// no tip.
QString StyleSheetEditor::toolTip(int row, const QString& column) const
{
    const Ref<Dictionary> d = itemAtRow(row);
    if (!d)
        return QString();
    const bool isRule = d->containsKey(RuleFormat);
    if (column == QLatin1String("rule") || column == QLatin1String("level"))
        return editorString(isRule ? QStringLiteral("Click to select rule. Double-click to edit rule.")
                                   : QStringLiteral("Click to select field."));
    if (column == QLatin1String("popup"))
        return editorString(isRule ? QStringLiteral("Click to edit rule.") : QStringLiteral("Click to add a new rule."));
    return QString();
}

double StyleSheetEditor::heightOfRow(int row) const
{
    const Ref<Dictionary> d = itemAtRow(row);
    if (!d)
        return 0;
    if (!d->containsKey(RuleFormat))
        return 19.0;
    const Ref<Dictionary> next = itemAtRow(row + 1);
    // A rule followed by another field is one pixel taller, 16 against 15. The list's last row has
    // no next entry and gets 15.
    return next && !next->containsKey(RuleFormat) ? 16.0 : 15.0;
}

// Keeps an extended selection to the rules of one field, as writeRowsToPasteboard requires for a
// drag. The first selected row is compared with the proposed one, and both must be rules. A click
// that does not extend, or one made with nothing selected, is let through.
bool StyleSheetEditor::shouldSelectRow(int row, bool extending) const
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty() || !extending)
        return true;
    const Ref<Dictionary> first = itemAtRow(rows.front());
    const Ref<Dictionary> proposed = itemAtRow(row);
    if (!first || !proposed || !first->containsKey(RuleFormat) || !proposed->containsKey(RuleFormat))
        return false;
    return fieldDictionaryForRuleAtRow(rows.front()).get() == fieldDictionaryForRuleAtRow(row).get();
}

// Acts on the selected row, not on the clicked one, so the tree must have handled the click first.
// Field rows do nothing.
void StyleSheetEditor::handleDoubleAction()
{
    if (isRuleRow(itemAtRow(selectedRow())))
        ActionDispatcher::sharedDispatcher().sendAction(QStringLiteral("editRule:"), this);
}

// Builds the menu of a format once and returns the stored one from then on. An empty format or one
// outside the list gives null, which fillRow shows as a blank value.
QMenu* StyleSheetEditor::dataCellForType(const QString& format)
{
    if (format.isEmpty())
        return nullptr;
    // The lookup gives null for a format not stored yet, and the code goes on to build its menu.
    if (QMenu* cell = _dataCellDict.value(format))
        return cell;
    static const QStringList withValues = {QStringLiteral("handle-height"), QStringLiteral("color-label"),
        QStringLiteral("list-style-type"), QStringLiteral("bookmark"), QStringLiteral("page-break-before"),
        QStringLiteral("checkbox"), QStringLiteral("margin-left"), QStringLiteral("margin-right"),
        QStringLiteral("margin-top"), QStringLiteral("margin-bottom"), QStringLiteral("text-indent"),
        QStringLiteral("font-family"), QStringLiteral("font-family-name"), QStringLiteral("font-size"),
        QStringLiteral("font-style"), QStringLiteral("font-weight"), QStringLiteral("text-align"),
        QStringLiteral("line-height"), QStringLiteral("sort-children-item"), QStringLiteral("sort-children"),
        QStringLiteral("filter"), QStringLiteral("no-children"), QStringLiteral("background-color"),
        QStringLiteral("background-color-descendants"), QStringLiteral("background-color-family"),
        QStringLiteral("background-color-row"), QStringLiteral("text-color"), QStringLiteral("text-background-color"),
        QStringLiteral("field-type"), QStringLiteral("border"), QStringLiteral("border-descendants"),
        QStringLiteral("border-family"), QStringLiteral("border-row")};
    if (!withValues.contains(format))
        return nullptr;
    auto* cell = new QMenu;
    cell->setObjectName(format);
    // The pull-down's title item, then the line that shows the current value.
    QAction* title = addItemToMenuInPlain(cell, QStringLiteral("1"), this, QStringLiteral("dummy1:"), 0, QImage());
    title->setVisible(false);
    QAction* current = addItemToMenuInPlain(cell, QStringLiteral("2"), this, QStringLiteral("dummy2:"), 0, QImage());
    current->setEnabled(false);
    appendMenuForEditingRuleForFormat(format, cell);
    validateMenuBeforeShowing(cell);
    // Rows share this menu, so the line with the current value is set each time the menu opens,
    // from the selected row. This is why the value button selects its row.
    connect(cell, &QMenu::aboutToShow, this, [this, current] {
        current->setText(valueColumnText(selectedRow()));
        current->setEnabled(false);
    });
    // The menu is made without a parent; this table is where it is kept for later calls.
    _dataCellDict.insert(format, cell);
    return cell;
}

// ---------------------------------------------------------------------------------------------
// The list's events

StyleSheetRuleList::StyleSheetRuleList(StyleSheetEditor* editor)
    : _editor(editor)
{
    // The plain column numbers below must match the order of Column.
    setColumnCount(5);
    setHeaderLabels({QString(), QString(), QString(), QString(), QString()});
    header()->hide();
    // Qt stretches the last column by default, which would widen the one with the remove button.
    // The spare width goes to the rule text in column 0 instead.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The user can drag this width, but the next fillRows sets it back to the widest value.
    header()->setSectionResizeMode(2, QHeaderView::Interactive);
    header()->resizeSection(ValueColumn, kValueColumnWidth);
    header()->setSectionResizeMode(3, QHeaderView::Fixed);
    header()->setSectionResizeMode(4, QHeaderView::Fixed);
    // Leaves two pixels on either side of the 18-pixel buttons.
    header()->resizeSection(3, 22);
    header()->resizeSection(4, 22);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(false);
    setRootIsDecorated(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Bold type, text colours and button colours depend on the selection and are set by fillRow,
    // so a new selection needs a refill.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (_editor->_reloading)
            return;
        _editor->fillRows();
        _editor->redrawChart();
    });
    // Opening or closing a field shifts the rows below it. The rows are renewed before the refill,
    // which writes the new numbers into the buttons' tags.
    auto rowsChanged = [this](QTreeWidgetItem*) {
        if (_editor->_reloading)
            return;
        _editor->rebuildRows();
        _editor->fillRows();
    };
    connect(this, &QTreeWidget::itemExpanded, this, rowsChanged);
    connect(this, &QTreeWidget::itemCollapsed, this, rowsChanged);
}

// Lists the items in row order, a field and then its rules if it is expanded. With two fields of
// two rules each and the first one collapsed, the second field is row 1 and its rules are 2 and 3.
// The editor's own rows must follow the same order, as numbers from rowOfItem are passed to it.
QList<QTreeWidgetItem*> StyleSheetRuleList::shownItems() const
{
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* field = topLevelItem(i);
        items.append(field);
        if (field->isExpanded())
            for (int j = 0; j < field->childCount(); ++j)
                items.append(field->child(j));
    }
    return items;
}

// Gives -1 for a null item and for a rule inside a collapsed field. The cast is needed only for
// the search; the item is not changed.
int StyleSheetRuleList::rowOfItem(const QTreeWidgetItem* item) const
{
    return item ? int(shownItems().indexOf(const_cast<QTreeWidgetItem*>(item))) : -1;
}

void StyleSheetRuleList::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    const bool extending = event->modifiers() & Qt::ShiftModifier;
    // A refused click ends here without reaching the tree, so the present selection stays as it
    // was. Clicks on empty space go on to the base class.
    if (item && !_editor->shouldSelectRow(rowOfItem(item), extending)) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void StyleSheetRuleList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (itemAt(event->position().toPoint()))
        _editor->handleDoubleAction();
}

QStringList StyleSheetRuleList::mimeTypes() const
{
    return {mimeTypeForPasteboardType(StyleSheetRuleIndexesPBoardType), mimeTypeForPasteboardType(StyleSheetRulePBoardType)};
}

// Returns null when the editor refuses the rows, and Qt then starts no drag. Otherwise the caller
// takes over the new object.
QMimeData* StyleSheetRuleList::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    std::vector<int> rows;
    for (QTreeWidgetItem* item : items)
        rows.push_back(rowOfItem(item));
    // The items can arrive in another order than they are shown in. Sorting makes the dragged
    // block keep its list order and puts its topmost rule first.
    std::sort(rows.begin(), rows.end());
    // The rows are written to a pasteboard in memory, so a drag does not replace what copy has put
    // on the shared one.
    MemoryPasteboard pasteboard;
    if (!_editor->writeRowsToPasteboard(rows, pasteboard))
        return nullptr;
    auto* data = new QMimeData;
    for (const QString& type : pasteboard.types())
        data->setData(mimeTypeForPasteboardType(type), pasteboard.dataForType(type));
    return data;
}

// Turns a point into a field and a place among its rules. False means there is no place for a
// drop, and the two outputs are then left as they were.
bool StyleSheetRuleList::dropPlace(QPoint point, QTreeWidgetItem** field, int* childIndex) const
{
    QTreeWidgetItem* at = itemAt(point);
    if (!at)
        return false;
    const QRect rect = visualItemRect(at);
    const bool lowerHalf = point.y() >= rect.center().y();
    // Over the rule at index 2, the upper half gives place 2, before that rule, and the lower half
    // gives place 3, after it.
    if (at->parent()) {
        *field = at->parent();
        *childIndex = at->parent()->indexOfChild(at) + (lowerHalf ? 1 : 0);
    } else {
        // Above a field's first rule, or after the last rule of the field above.
        if (lowerHalf) {
            *field = at;
            *childIndex = 0;
        } else {
            // The first field has no field above it, so its upper half is no place for a drop.
            const int index = indexOfTopLevelItem(at);
            if (index <= 0)
                return false;
            *field = topLevelItem(index - 1);
            *childIndex = (*field)->childCount();
        }
    }
    return true;
}

void StyleSheetRuleList::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeWidgetItem* field = nullptr;
    int childIndex = -1;
    MemoryPasteboard pasteboard = MemoryPasteboard::fromMimeData(*event->mimeData(), {StyleSheetRuleIndexesPBoardType});
    // Only drags from this same list count, because the positions they carry mean something only
    // for the field the editor remembers.
    if (event->source() == this && dropPlace(event->position().toPoint(), &field, &childIndex)
        && _editor->validateDrop(pasteboard,
            Ref<Dictionary>(reinterpret_cast<Dictionary*>(field->data(0, Qt::UserRole).value<quintptr>())), childIndex)) {
        // The base class runs for its scrolling and drop indicator. It judges a drop by the item
        // flags, and rule rows lack the drop flag, so the event is accepted again afterwards.
        QTreeWidget::dragMoveEvent(event);
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

// The base class is not called: it would move tree items itself, while the rules array would stay
// unchanged. The move is left to acceptDrop, which changes the array and rebuilds the tree.
void StyleSheetRuleList::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* field = nullptr;
    int childIndex = -1;
    MemoryPasteboard pasteboard = MemoryPasteboard::fromMimeData(*event->mimeData(), {StyleSheetRuleIndexesPBoardType});
    // Qt removes the dragged rows from the source once a drag ends as a move. Reporting the ignore
    // action prevents that, and accepting the event marks it as handled.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (event->source() != this || !dropPlace(event->position().toPoint(), &field, &childIndex))
        return;
    // The reference keeps the entry alive until the queued call has run, even if the tree item is
    // gone by then.
    const Ref<Dictionary> entry(reinterpret_cast<Dictionary*>(field->data(0, Qt::UserRole).value<quintptr>()));
    // Checked here because acceptDrop does not compare the field with the one the drag came from.
    // The queued call works on its own copy of the pasteboard, as the event's data may not outlive
    // this method.
    if (!_editor->validateDrop(pasteboard, entry, childIndex))
        return;
    // The list is rebuilt by the drop; Qt must be out of its drop handling first.
    QMetaObject::invokeMethod(
        _editor, [editor = _editor, pasteboard, entry, childIndex]() mutable { editor->acceptDrop(pasteboard, entry, childIndex); },
        Qt::QueuedConnection);
}

} // namespace ziv
