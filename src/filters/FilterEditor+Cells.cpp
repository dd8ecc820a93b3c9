// The rows of the filter editor: each rule as a sentence, its condition pop-up, the value cell its
// type calls for, and the pickers that edit dates, durations and colour labels.
#include "filters/FilterEditor.h"

#include "model/ModelDefaults.h"
#include "platform/formats/Format.h"
#include "platform/services/StringTables.h"
#include "platform/text/Color.h"
#include "platform/values/Value.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/FilterManager.h"
#include "filters/FiltersShared.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <bit>
#include <cmath>

namespace ziv {

namespace {

// The list holds the addresses of the type constants, which spares copying the strings; the
// comparison is between the strings themselves.
bool isOneOf(const QString& type, std::initializer_list<const QString*> types)
{
    return std::any_of(types.begin(), types.end(), [&type](const QString* t) { return *t == type; });
}

// The types whose typed value setValueTextAtRow() stores as a 64-bit integer. TypeNumerical is
// left out because it keeps its fraction, so callers test for it separately.
bool isIntegerType(const QString& type)
{
    return isOneOf(type, {&TypeLevel, &TypeIndex, &TypeYearFromNow, &TypeMonthFromNow, &TypeWeekFromNow,
        &TypeDayFromNow, &TypeHourFromNow, &TypeYear, &TypeMonth, &TypeDay, &TypeDayOfWeek, &TypeHour,
        &TypeMinute, &TypeSecond, &TypeCharacterCount, &TypeWordCount});
}

bool isTextType(const QString& type)
{
    return type == TypeText || type == TypeColumnTitle;
}

bool isDateType(const QString& type)
{
    return isOneOf(type, {&TypeDateTime, &TypeDate, &TypeTime});
}

// TypeTimeFromNow is edited as a duration, unlike the year, month, week, day and hour types
// counted from now, which are whole numbers.
bool isDurationType(const QString& type)
{
    return type == TypeDuration || type == TypeTimeFromNow;
}

enum PickerKind { DatePickerKind, DurationPickerKind, ColorLabelPickerKind };

} // namespace

// ---------------------------------------------------------------------------------------------
// What the columns show

QString FilterEditor::valueDescription(const Ref<Dictionary>& rule) const
{
    const QString description = rule
        ? descriptionForValueOfRuleForType(rule, rule->stringForKey(FilterRuleType), _titlesForFields, _titlesForColumns)
        : QString();
    // The bracketed placeholder stands in for a value without a description, so a sentence or a
    // condition title has no gap where the value belongs.
    if (description.isEmpty())
        return QStringLiteral("[%1]").arg(filterString(QStringLiteral("Value")));
    return description;
}

QString FilterEditor::sentenceForRule(const Ref<Dictionary>& rule) const
{
    if (!rule)
        return {};
    const QString vocabulary = FilterManager::sharedInstance()->conditionStringWithRule(rule);
    // The condition's vocabulary string is a key of the string table; its translation is a format
    // that takes the value description.
    return stringWithFormat(filterString(vocabulary), valueDescription(rule));
}

QString FilterEditor::valueTextForRule(const Ref<Dictionary>& rule) const
{
    if (!rule)
        return {};
    const QString type = rule->stringForKey(FilterRuleType);
    if (type == TypeCondition) {
        const Ref<Array> children = rule->objectForKey(FilterRuleValue).toArray();
        // Counts the direct children, so a nested group counts as one. A single child gives "(1
        // rule)" and three give "(3 rules)", before translation; an empty or missing list gives
        // "(0 rule)".
        const int count = children ? int(children->count()) : 0;
        return stringWithFormat(QStringLiteral("(%d %@)"), count,
            filterString(count > 1 ? QStringLiteral("rules") : QStringLiteral("rule")));
    }
    return descriptionForValueOfRuleForType(rule, type, _titlesForFields, _titlesForColumns);
}

int FilterEditor::conditionIndexForRule(const Ref<Dictionary>& rule) const
{
    if (!rule)
        return -1;
    FilterManager* manager = FilterManager::sharedInstance();
    const Ref<Array> strings = manager->allAvailableConditionsForRule(rule->stringForKey(FilterRuleType));
    // The position in the same list that fills the condition pop-up and that setConditionAtRow()
    // indexes. All three must use the list in the same order.
    return int(strings->indexOfObject(Value(manager->conditionStringWithRule(rule))));
}

Ref<Array> FilterEditor::sortedMapEntries(const Ref<Dictionary>& map) const
{
    QStringList keys = map->allKeys();
    // Sorted by the map's keys without regard to case, not by the titles. makeRowWidgets() fills
    // the pop-up in this order and setValueIndexAtRow() looks up the chosen index in it, so a
    // change here holds for both.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    Ref<Array> entries = Array::create();
    for (const QString& key : keys)
        entries->addObject(map->objectForKey(key));
    return entries;
}

// ---------------------------------------------------------------------------------------------
// Storing an edit

void FilterEditor::setConditionAtRow(int row, int index)
{
    const Ref<Dictionary> rule = ruleAtRow(row);
    if (!rule)
        return;
    const Ref<Array> strings = FilterManager::sharedInstance()->allAvailableConditionsForRule(rule->stringForKey(FilterRuleType));
    if (index < 0 || index >= strings->count())
        return;
    // The parts between the bars are numbered from 0: part 1 is the condition and part 2, when
    // present, a yes or no stored as the rule's value. For "a|b|" the condition becomes "b" and
    // the value is left alone, because part 2 is empty.
    const QStringList parts = strings->objectAtIndex(index).toString().split(QLatin1Char('|'));
    // Registered before the rule is touched, since the dictionary is changed in place and the step
    // has to hold the rules as they were.
    registerUndoOfCurrentRules();
    rule->setObject(parts.value(1), FilterRuleCondition);
    if (!parts.value(2).isEmpty())
        rule->setObject(parts.value(2) == ConditionYes, FilterRuleValue);
    reloadData();
    // The row is looked up again from the rule's address, which stays the same across the reload.
    selectRows({rowForRule(rule.get())});
    tellHost();
}

bool FilterEditor::setValueTextAtRow(int row, const QString& text)
{
    const Ref<Dictionary> rule = ruleAtRow(row);
    if (!rule)
        return false;
    const QString type = rule->stringForKey(FilterRuleType);
    Value stored;
    if (isTextType(type)) {
        stored = Value(QString(text));
    } else if (isIntegerType(type) || type == TypeNumerical) {
        // A number is read whole or refused: "12abc" or an empty field would otherwise be stored
        // as a number the user never typed and filter by it without a word.
        bool ok = false;
        // Plain notation is tried first and the user's locale second, so "1.5" means the same
        // everywhere, while "1,5" is still read as 1.5 where the comma is the decimal sign.
        const double number = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok) {
            bool localeOk = false;
            const double local = QLocale().toDouble(text.trimmed(), &localeOk);
            if (localeOk) {
                ok = true;
                stored = Value(local);
            }
        } else {
            stored = Value(number);
        }
        // Text such as "inf" or "nan" can parse as a number, so the result must be finite as well.
        // Refusals return before the undo step is registered, and the message can still quote the
        // old value because nothing has been stored.
        if (!ok || !std::isfinite(stored.toDouble())) {
            showError(row, tr("\u201c%1\u201d is not a number; the rule keeps %2.").arg(text, valueTextForRule(rule)));
            return false;
        }
        if (isIntegerType(type)) {
            bool whole = false;
            // The text is also read directly as an integer, because a double holds whole numbers
            // exactly only up to 2^53: 9007199254740993 would come back as 9007199254740992. Text
            // that is not a plain integer falls back to truncation towards zero, so "3.7" gives 3
            // and "-3.7" gives -3.
            const qlonglong exact = QLocale::c().toLongLong(text.trimmed(), &whole);
            const double truncated = std::trunc(stored.toDouble());
            // Past the 64-bit range the conversion is undefined and gave the smallest integer,
            // which the rule then filtered by.
            constexpr double limit = 9223372036854775808.0; // 2^63
            // The lower bound belongs to the range and the upper one does not, since the largest
            // 64-bit integer is 2^63 - 1. "1e19" is refused here, while "1e3" passes and is stored
            // as 1000.
            if (!whole && !(truncated >= -limit && truncated < limit)) {
                showError(row, tr("\u201c%1\u201d is too large for a whole number; the rule keeps %2.")
                                   .arg(text, valueTextForRule(rule)));
                return false;
            }
            stored = Value(std::int64_t(whole ? exact : std::int64_t(truncated)));
        }
    }
    // Every value edit is a step of its own, even for a type that stores nothing.
    registerUndoOfCurrentRules();
    clearError();
    // A type that is neither text nor number reaches this with nothing to store, and its value
    // stays as it was.
    if (!stored.isNil())
        rule->setObject(stored, FilterRuleValue);
    reloadData();
    selectRows({rowForRule(rule.get())});
    tellHost();
    return true;
}

void FilterEditor::setValueIndexAtRow(int row, int index)
{
    const Ref<Dictionary> rule = ruleAtRow(row);
    if (!rule)
        return;
    const QString type = rule->stringForKey(FilterRuleType);
    registerUndoOfCurrentRules();
    if (type == TypeField || type == TypeColumn) {
        const Ref<Array> entries = sortedMapEntries(type == TypeField ? _FieldIDsAndTitles : _ColumnIDsAndTitles);
        // The entry's identifier is stored, not the title the user sees. Both maps keep it under
        // "field", the column map included.
        if (const Ref<Dictionary> entry = entries->objectAtIndex(index).toDictionary())
            rule->setObject(entry->stringForKey(QStringLiteral("field")), FilterRuleValue);
    }
    reloadData();
    selectRows({rowForRule(rule.get())});
    tellHost();
}

void FilterEditor::showError(int row, const QString& message)
{
    _error = message;
    _errorRow = row;
    TEXT_error->setText(message);
    TEXT_error->show();
    // The row is not reloaded after a refusal, so the field keeps the typed text and carries the
    // red border and the message as its tool tip.
    if (QWidget* widget = valueWidgetAtRow(row)) {
        widget->setStyleSheet(QStringLiteral("border: 1px solid #c00000;"));
        widget->setToolTip(message);
    }
}

// Clears the message but not the border on the cell; setValueTextAtRow() reloads the rows right
// afterwards, which replaces the marked field.
void FilterEditor::clearError()
{
    _error.clear();
    _errorRow = -1;
    if (TEXT_error) {
        TEXT_error->clear();
        TEXT_error->hide();
    }
}

QString FilterEditor::errorText() const
{
    return _error;
}

// ---------------------------------------------------------------------------------------------
// Cells

QWidget* FilterEditor::valueWidgetAtRow(int row) const
{
    const Ref<Dictionary> rule = ruleAtRow(row);
    // The widgets are filed under the rule's address rather than the row number, so they are still
    // found after rows have shifted. An unknown row, or a rule without a widget, gives null.
    auto found = rule ? _valueWidgets.find(rule.get()) : _valueWidgets.end();
    return found == _valueWidgets.end() ? nullptr : found->second.data();
}

QWidget* FilterEditor::conditionWidgetAtRow(int row) const
{
    const Ref<Dictionary> rule = ruleAtRow(row);
    auto found = rule ? _conditionWidgets.find(rule.get()) : _conditionWidgets.end();
    return found == _conditionWidgets.end() ? nullptr : found->second.data();
}

QWidget* FilterEditor::removeButtonAtRow(int row) const
{
    const Ref<Dictionary> rule = ruleAtRow(row);
    auto found = rule ? _removeButtons.find(rule.get()) : _removeButtons.end();
    return found == _removeButtons.end() ? nullptr : found->second.data();
}

void FilterEditor::makeRowWidgets(int row)
{
    const Ref<Dictionary> rule = ruleAtRow(row);
    if (!rule)
        return;
    const QModelIndex index = _indexes[rule.get()];
    if (!index.isValid())
        return;
    const Dictionary* key = rule.get();
    const QString type = rule->stringForKey(FilterRuleType);
    QFont small = OLV_rules->font();
    // One point smaller than the list's font but at least 8: 13 becomes 12, and 8 stays 8.
    small.setPointSizeF(std::max(8.0, small.pointSizeF() - 1));
    // The row is worked out when a control is used, not when it is made, because adding or
    // removing rules above would make a captured number point at another rule.
    auto rowOf = [this, key] { return rowForRule(key); };

    // Condition: every condition of the type, titled as its sentence with this rule's value.
    auto* condition = new QComboBox;
    condition->setFont(small);
    condition->setObjectName(QStringLiteral("condition"));
    const Ref<Array> strings = FilterManager::sharedInstance()->allAvailableConditionsForRule(type);
    const QString description = valueDescription(rule);
    for (const Value& vocabulary : *strings)
        condition->addItem(stringWithFormat(filterString(vocabulary.toString()), description));
    // A condition outside the list selects the first entry for display. Setting the index does not
    // emit activated, so the rule itself is not changed.
    condition->setCurrentIndex(std::max(0, conditionIndexForRule(rule)));
    connect(condition, &QComboBox::activated, this, [this, rowOf](int chosen) {
        if (!_reloading)
            setConditionAtRow(rowOf(), chosen);
    });
    OLV_rules->setIndexWidget(index.siblingAtColumn(1), condition);
    _conditionWidgets[key] = condition;

    // Value.
    QWidget* value = nullptr;
    if (type == TypeField || type == TypeColumn) {
        auto* popUp = new QComboBox;
        popUp->setFont(small);
        const Ref<Array> entries = sortedMapEntries(type == TypeField ? _FieldIDsAndTitles : _ColumnIDsAndTitles);
        // When the stored identifier is not in the map, the first entry is shown and the rule
        // keeps its value until the user picks one.
        int selected = 0;
        for (qsizetype i = 0; i < entries->count(); ++i) {
            const Ref<Dictionary> entry = entries->objectAtIndex(i).toDictionary();
            popUp->addItem(entry->stringForKey(QStringLiteral("title")));
            if (entry->stringForKey(QStringLiteral("field")) == rule->stringForKey(FilterRuleValue))
                selected = int(i);
        }
        popUp->setCurrentIndex(selected);
        connect(popUp, &QComboBox::activated, this, [this, rowOf](int chosen) {
            if (!_reloading)
                setValueIndexAtRow(rowOf(), chosen);
        });
        value = popUp;
    } else if (isIntegerType(type) || type == TypeNumerical || isTextType(type)) {
        auto* field = new QLineEdit(valueTextForRule(rule));
        field->setFont(small);
        field->setFrame(true);
        // The signal comes on Return and again when the focus leaves. Comparing the text with the
        // stored value keeps the second one, or a visit without typing, from adding an undo step;
        // the key test makes sure the row still holds the rule this field was made for.
        connect(field, &QLineEdit::editingFinished, this, [this, rowOf, field, key] {
            if (_reloading)
                return;
            const Ref<Dictionary> current = ruleAtRow(rowOf());
            if (!current || current.get() != key || field->text() == valueTextForRule(current))
                return;
            // Stored now, before a click that took the focus away (the sheet's OK) acts; the rows
            // rebuilt by storing release this field later, never inside its own signal.
            setValueTextAtRow(rowOf(), field->text());
        });
        value = field;
    } else if (isDateType(type) || isDurationType(type) || type == TypeColorLabel) {
        auto* button = new QPushButton;
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 2px;"));
        if (type == TypeColorLabel) {
            QFont labelFont = OLV_rules->font();
            labelFont.setPointSizeF(std::ceil(0.75 * labelFont.pointSizeF()));
            button->setFont(labelFont);
            const unsigned mask = unsigned(rule->objectForKey(FilterRuleValue).toUInt64());
            const int labels = int(model_defaults::labelArray()->count());
            // Bit i of the mask stands for label i, and bits past the list are not counted. With 8
            // labels the limit is 0xff, so a mask of 5 counts 2. From 32 labels on the full mask
            // is written out, as shifting a 32-bit value by 32 is undefined.
            const int set = std::popcount(mask & (labels >= 32 ? 0xffffffffu : ((1u << labels) - 1)));
            QString title;
            // No label and every label read the same, "All labels".
            if (set == 0 || set == labels)
                title = filterString(QStringLiteral("All labels"));
            else
                title = stringWithFormat(QStringLiteral("%d %@"), set,
                    filterString(set == 1 ? QStringLiteral("label") : QStringLiteral("labels")));
            button->setText(title);
            button->setIcon(QIcon(QPixmap::fromImage(colorLabelSwatch(mask))));
            // The size of the image from colorLabelSwatch(): 16 squares of 7 pixels across and two
            // rows of 7 down. The two must change together.
            button->setIconSize(QSize(112, 14));
            // Reversing the layout puts the swatch to the right of the title.
            button->setLayoutDirection(Qt::RightToLeft);
        } else {
            button->setFont(small);
            button->setText(valueDescription(rule));
        }
        const int kind = isDateType(type) ? DatePickerKind : isDurationType(type) ? DurationPickerKind : ColorLabelPickerKind;
        connect(button, &QPushButton::clicked, this, [this, rowOf, kind] {
            // The row is selected first, because openPicker() and the setters that store its
            // result work on the selected row.
            selectRows({rowOf()});
            openPicker(kind);
        });
        value = button;
    } else {
        // The remaining types show their value as plain text, among them TypeCondition with its
        // count of rules.
        auto* label = new QLabel(valueTextForRule(rule));
        label->setFont(small);
        label->setEnabled(type != TypeItem);
        value = label;
    }
    value->setObjectName(QStringLiteral("value"));
    OLV_rules->setIndexWidget(index.siblingAtColumn(2), value);
    _valueWidgets[key] = value;

    auto* add = new QToolButton;
    add->setText(QStringLiteral("+"));
    add->setAutoRaise(true);
    add->setObjectName(QStringLiteral("add"));
    // Both buttons select their own row before acting, since clickEditButton() and removeRule()
    // are given no row.
    connect(add, &QToolButton::clicked, this, [this, rowOf] {
        selectRows({rowOf()});
        clickEditButton();
    });
    OLV_rules->setIndexWidget(index.siblingAtColumn(3), add);
    auto* remove = new QToolButton;
    remove->setText(QStringLiteral("\u2212"));
    remove->setAutoRaise(true);
    remove->setObjectName(QStringLiteral("remove"));
    // The first row cannot be removed. The state is fixed when the widgets are made, so a rule
    // that comes to stand in or leave row 0 needs new ones.
    remove->setEnabled(row != 0);
    connect(remove, &QToolButton::clicked, this, [this, rowOf] {
        selectRows({rowOf()});
        removeRule();
    });
    OLV_rules->setIndexWidget(index.siblingAtColumn(4), remove);
    _removeButtons[key] = remove;
}

void FilterEditor::activateTextFieldAtRow(int row)
{
    // A window in the background does not have its focus moved. Rows whose value is not a text
    // field are passed over below.
    if (!VIEW_panel->window()->isActiveWindow())
        return;
    if (auto* field = qobject_cast<QLineEdit*>(valueWidgetAtRow(row))) {
        field->setFocus();
        field->selectAll();
    }
}

void FilterEditor::endEditing()
{
    // A value being typed is committed before the rows change under it, whether or not its field
    // still has the keyboard (a click on a button takes it first).
    std::vector<std::pair<int, QString>> pending;
    // The edits are collected first and stored afterwards, because storing reloads the rows and
    // changes the very map this loop walks. The text is copied for the same reason: the first
    // store may replace the other fields.
    for (const auto& [rule, widget] : _valueWidgets) {
        auto* field = qobject_cast<QLineEdit*>(widget.data());
        if (!field)
            continue;
        const int row = rowForRule(rule);
        const Ref<Dictionary> current = ruleAtRow(row);
        if (current && field->text() != valueTextForRule(current))
            pending.emplace_back(row, field->text());
    }
    for (const auto& [row, text] : pending)
        setValueTextAtRow(row, text);
}

// ---------------------------------------------------------------------------------------------
// Pickers

QImage FilterEditor::colorLabelSwatch(unsigned mask)
{
    QImage image(112, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const Ref<Array> labels = model_defaults::labelArray();
    for (int i = 0; i < int(labels->count()) && i < 32; ++i) {
        // A label that is not set leaves its place empty instead of closing the gap, so a colour
        // stands at the same spot in every swatch. Label 17 goes to x = 7, y = 7, the second
        // square of the second row.
        if (!(mask & (1u << i)))
            continue;
        const Ref<Dictionary> label = labels->objectAtIndex(i).toDictionary();
        const int x = (i % 16) * 7;
        const int y = (i / 16) * 7;
        painter.setPen(Qt::NoPen);
        painter.fillRect(QRect(x, y, 7, 7), QColor(Qt::lightGray));
        const Ref<Color> color = label ? label->objectForKey(QStringLiteral("color")).as<Color>() : nullptr;
        // The colour covers 6 of the 7 pixels each way, so the light grey beneath shows as a thin
        // line at the right and bottom. A label without a colour is drawn grey.
        painter.fillRect(QRect(x, y, 6, 6), color ? color->toQColor() : QColor(Qt::gray));
    }
    return image;
}

QPoint FilterEditor::pickerOrigin(const QRect& cell, QSize picker, const QRect& screen)
{
    // Above the cell's top when there is room (screen y grows downwards here), else below it.
    QPoint origin(cell.left(), cell.top() - 8 - picker.height());
    if (origin.y() < screen.top() + 40)
        origin.setY(cell.bottom() + 1);
    if (origin.x() + picker.width() > screen.right())
        origin.setX(screen.right() - picker.width() - 32);
    return origin;
}

QPoint FilterEditor::pickerOriginForRow(int row, QSize picker) const
{
    const Ref<Dictionary> rule = ruleAtRow(row);
    // Column 2 holds the value cell. Without a rule the index is invalid and the rectangle empty.
    // A rule that is shown must have its entry in _indexes, as at() throws for a missing key.
    const QModelIndex index = rule ? _indexes.at(rule.get()).sibling(_indexes.at(rule.get()).row(), 2) : QModelIndex();
    QRect cell = OLV_rules->visualRect(index);
    // The view gives the cell in viewport coordinates, while the picker and the screen are
    // measured in global ones; the cell's size is kept.
    cell.moveTopLeft(OLV_rules->viewport()->mapToGlobal(cell.topLeft()));
    QScreen* screen = OLV_rules->screen() ? OLV_rules->screen() : QGuiApplication::primaryScreen();
    return pickerOrigin(cell, picker, screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080));
}

void FilterEditor::openPicker(int kind)
{
    const int row = selectedRow();
    const Ref<Dictionary> rule = ruleAtRow(row);
    if (row < 0 || !rule)
        return;
    const QString type = rule->stringForKey(FilterRuleType);
    const Value value = rule->objectForKey(FilterRuleValue);
    QWidget* parent = VIEW_panel->window();
    if (kind == DatePickerKind) {
        // A rule without a valid date starts the picker at the present moment; that date is stored
        // only if the user accepts it.
        const QDateTime date = value.toDateTime().isValid() ? value.toDateTime() : QDateTime::currentDateTime();
        // The two flags depend on the type: both are true for TypeDateTime, TypeTime clears the
        // first and TypeDate the second. A picker that returns nothing was cancelled, and then
        // neither the rule nor the undo stack changes.
        if (const auto chosen = FilterValuePickers::datePicker()(
                parent, pickerOriginForRow(row, QSize(260, 120)), date, type != TypeTime, type != TypeDate))
            setDateFromPicker(*chosen);
    } else if (kind == DurationPickerKind) {
        if (const auto chosen
            = FilterValuePickers::durationPicker()(parent, pickerOriginForRow(row, QSize(240, 100)), value.toString()))
            setDurationFromConfigurator(*chosen);
    } else {
        if (const auto chosen = FilterValuePickers::colorLabelPicker()(
                parent, pickerOriginForRow(row, QSize(200, 260)), unsigned(value.toUInt64())))
            setColorLabelFromPicker(*chosen);
    }
}

void FilterEditor::setDateWithPicker()
{
    openPicker(DatePickerKind);
}

void FilterEditor::setDurationWithConfigurator()
{
    openPicker(DurationPickerKind);
}

void FilterEditor::setColorLabelWithPicker()
{
    openPicker(ColorLabelPickerKind);
}

void FilterEditor::setDateFromPicker(const QDateTime& date)
{
    const Ref<Dictionary> rule = ruleAtRow(selectedRow());
    // An invalid date is dropped before the undo step, so it leaves no trace.
    if (!rule || !date.isValid())
        return;
    registerUndoOfCurrentRules();
    rule->setObject(Value::date(date), FilterRuleValue);
    reloadData();
    selectRows({rowForRule(rule.get())});
    tellHost();
}

void FilterEditor::setDurationFromConfigurator(const QString& duration)
{
    const Ref<Dictionary> rule = ruleAtRow(selectedRow());
    if (!rule)
        return;
    // Taken while the rule still has its old duration, so that undoing brings it back.
    registerUndoOfCurrentRules();
    rule->setObject(duration, FilterRuleValue);
    reloadData();
    selectRows({rowForRule(rule.get())});
    tellHost();
}

void FilterEditor::setColorLabelFromPicker(unsigned mask)
{
    const Ref<Dictionary> rule = ruleAtRow(selectedRow());
    if (!rule)
        return;
    registerUndoOfCurrentRules();
    // The mask is stored as the picker gave it. Zero is kept as zero, although the cell shows it
    // with the same title as a full set.
    rule->setObject(mask, FilterRuleValue);
    reloadData();
    selectRows({rowForRule(rule.get())});
    tellHost();
}

} // namespace ziv
