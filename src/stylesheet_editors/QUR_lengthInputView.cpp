/*
 * Keeps a typed number, a stepper and a unit menu in step and reports user changes to the shared
 * rule editor. setLength takes points and shows them converted to the unit; after that the text of
 * TEXT_length is the value that lengthValue reads, and STPR_length mirrors it. The handlers meet
 * in changeLengthWithPanel, which first brings the other controls into line and then calls
 * changeRule. _updating silences the signals that the view's own writes cause, and _preLengthUnit
 * remembers the unit of the number on show.
 */
#include "stylesheet_editors/QUR_lengthInputView.h"

#include "platform/services/StringTables.h"
#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>

#include <limits>

namespace ziv {

namespace {

// About 28.3465 points, from 72 points to the inch and 2.54 centimetres to the inch.
constexpr double PointsPerCentimetre = 72.0 / 2.54;

// Points to the unit, as the view shows a loaded length.
double pointsToUnit(double points, int unit)
{
    // Each case undoes the matching factor of pointsPerUnit, so the two must change together. 36
    // points give 0.5 inch, 1.27 centimetres or 3 picas; an unknown unit leaves the points as they
    // are.
    switch (unit) {
    case QUR_lengthInputView::Inch:
        return points / 72.0;
    case QUR_lengthInputView::Centimetre:
        return points / 72.0 * 2.54;
    case QUR_lengthInputView::Pica:
        return points / 12.0;
    default:
        return points;
    }
}

QString numberText(double value)
{
    // Six significant digits are kept, so one centimetre in points reads 28.3465. Since
    // lengthValue reads this text back, the rounding becomes part of the value.
    return QString::number(value, 'g', 6);
}

} // namespace

double QUR_lengthInputView::pointsPerUnit(int unit)
{
    switch (unit) {
    case Inch:
        return 72.0;
    case Centimetre:
        return PointsPerCentimetre;
    case Pica:
        return 12.0;
    default:
        return 1.0;
    }
}

QUR_lengthInputView::QUR_lengthInputView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VIEW_length"));
    auto* row = new QHBoxLayout(this);
    TEXT_length = new QComboBox(this);
    TEXT_length->setObjectName(QStringLiteral("TEXT_length"));
    TEXT_length->setEditable(true);
    // Typed numbers must not join the list, which holds just the presets given to setLength.
    TEXT_length->setInsertPolicy(QComboBox::NoInsert);
    TEXT_length->setMinimumWidth(90);
    STPR_length = new QDoubleSpinBox(this);
    STPR_length->setObjectName(QStringLiteral("STPR_length"));
    // A spin box starts out limited to 0 to 99.99 and would clamp negative or large lengths, so
    // the range is opened fully.
    STPR_length->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    STPR_length->setDecimals(6);
    STPR_length->setSingleStep(1.0);
    STPR_length->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    STPR_length->setFixedWidth(22);
    PUB_length_unit = new QComboBox(this);
    PUB_length_unit->setObjectName(QStringLiteral("PUB_length_unit"));
    // The order must match the Unit enum, because the menu index is used directly as the unit
    // code.
    for (const char* unitName : {"inch", "cm", "point", "pica"})
        PUB_length_unit->addItem(localizedString(QStringLiteral("StylesheetEditorStrings"), QString::fromLatin1(unitName)));
    PUB_offset_mode = new QComboBox(this);
    PUB_offset_mode->setObjectName(QStringLiteral("PUB_offset_mode"));
    row->addWidget(TEXT_length);
    row->addWidget(STPR_length);
    row->addWidget(PUB_length_unit);
    row->addWidget(PUB_offset_mode);
    row->addStretch();

    // editingFinished comes from Return or loss of focus and not from setEditText, so it needs no
    // check of _updating.
    connect(TEXT_length->lineEdit(), &QLineEdit::editingFinished, this, [this] { changeLengthWithPanel(TEXT_length); });
    connect(TEXT_length, &QComboBox::activated, this, [this] {
        if (!_updating)
            changeLengthWithPanel(TEXT_length);
    });
    // valueChanged also fires when the code calls setValue. Without the check, loading or typing a
    // length would come back here as if the stepper had been used.
    connect(STPR_length, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!_updating)
            changeLengthWithPanel(STPR_length);
    });
    connect(PUB_length_unit, &QComboBox::activated, this, [this] { changeLengthWithPanel(PUB_length_unit); });
    connect(PUB_offset_mode, &QComboBox::activated, this, [this] { changeLengthWithPanel(PUB_offset_mode); });
}

void QUR_lengthInputView::setLength(
    double points, int unit, const QStringList& defaultValues, const QStringList& offsetModes, int offset)
{
    // Held until the end of the load, so that filling the controls is not reported to the rule
    // editor as a change.
    _updating = true;
    TEXT_length->setEditText(QStringLiteral("0"));
    _lengthEntries = defaultValues;

    PUB_offset_mode->clear();
    if (!offsetModes.isEmpty()) {
        PUB_offset_mode->setEnabled(true);
        PUB_offset_mode->addItems(offsetModes);
        // An offset outside the list is ignored and leaves the first mode selected. With no modes
        // at all the menu is empty and origin answers -1.
        if (offset >= 0 && offset < offsetModes.size())
            PUB_offset_mode->setCurrentIndex(offset);
    } else {
        PUB_offset_mode->setEnabled(false);
    }

    double shown = points;
    // Any other unit code shows the points unconverted under a disabled unit menu, and unit then
    // answers Point, not the code that was passed.
    if (unit >= Inch && unit <= Pica) {
        shown = pointsToUnit(points, unit);
        PUB_length_unit->setCurrentIndex(unit);
        PUB_length_unit->setEnabled(true);
        _preLengthUnit = unit;
    } else {
        PUB_length_unit->setCurrentIndex(Point);
        PUB_length_unit->setEnabled(false);
        _preLengthUnit = Point;
    }

    TEXT_length->clear();
    // The first item added to an empty combo box becomes current and puts its text in the edit
    // field, so showLength has to come after this loop.
    for (int i = 0; i < numberOfItemsInComboBox(TEXT_length); ++i)
        TEXT_length->addItem(comboBoxObjectValueForItemAtIndex(TEXT_length, i));
    TEXT_length->setMaxVisibleItems(std::max(1, int(_lengthEntries.size())));
    showLength(shown);
    _updating = false;
}

void QUR_lengthInputView::showLength(double value)
{
    // The previous flag is restored instead of cleared, because setLength calls this in the middle
    // of its own update and must stay silent afterwards.
    const bool updating = _updating;
    _updating = true;
    // Deselecting also empties the edit text, so it precedes setEditText.
    TEXT_length->setCurrentIndex(-1);
    TEXT_length->setEditText(numberText(value));
    STPR_length->setValue(value);
    _updating = updating;
}

double QUR_lengthInputView::lengthValue() const
{
    // Text that is not a number counts as 0. The parsing expects a decimal point in any locale, so
    // "1,5" gives 0 too.
    return TEXT_length->currentText().trimmed().toDouble();
}

int QUR_lengthInputView::unit() const
{
    return PUB_length_unit->currentIndex();
}

int QUR_lengthInputView::origin() const
{
    return PUB_offset_mode->currentIndex();
}

// The sender tells which control holds the new value. PUB_offset_mode matches no branch, as its
// choice affects no other control and only needs reporting.
void QUR_lengthInputView::changeLengthWithPanel(QObject* sender)
{
    if (sender == TEXT_length) {
        _updating = true;
        STPR_length->setValue(lengthValue());
        _updating = false;
    } else if (sender == STPR_length) {
        _updating = true;
        TEXT_length->setEditText(numberText(STPR_length->value()));
        _updating = false;
    } else if (sender == PUB_length_unit) {
        const int newUnit = PUB_length_unit->currentIndex();
        // The number is read as single precision, as the unit switch always did.
        const float shown = float(lengthValue());
        // The menu already shows the new unit, so the old one comes from _preLengthUnit. Going
        // from 1 inch to centimetres gives 72 points and then 2.54. Updating _preLengthUnit
        // afterwards is essential, or the next switch would convert with a stale factor.
        const double points = double(shown) * pointsPerUnit(_preLengthUnit);
        showLength(pointsToUnit(points, newUnit));
        _preLengthUnit = newUnit;
    }
    // Runs last, when text, stepper and unit agree, so the editor can read a consistent length
    // from this view.
    QUR_stylesheetRuleEditor::sharedInstance()->changeRule(this);
}

int QUR_lengthInputView::numberOfItemsInComboBox(const QComboBox* comboBox) const
{
    return comboBox == TEXT_length ? int(_lengthEntries.size()) : 0;
}

QString QUR_lengthInputView::comboBoxObjectValueForItemAtIndex(const QComboBox* comboBox, int index) const
{
    // Another combo box or an index out of range gives a null string, in line with the count of 0
    // above for foreign boxes.
    if (comboBox != TEXT_length || index < 0 || index >= _lengthEntries.size())
        return QString();
    return _lengthEntries.at(index);
}

} // namespace ziv
