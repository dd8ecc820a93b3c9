// The length panel of the rule editor: a length in a unit (inch, centimetre, point, pica), with
// optional preset values and optional offset modes (the origin of a margin).
#pragma once

#include "platform/values/Array.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QDoubleSpinBox;

namespace ziv {

class QUR_lengthInputView : public QWidget {
public:
    // Unit codes, shared with the rules' "unit": 0 inch, 1 centimetre, 2 point, 3 pica; any
    // other code shows points with the unit menu fixed.
    enum Unit { Inch = 0, Centimetre = 1, Point = 2, Pica = 3 };

    explicit QUR_lengthInputView(QWidget* parent = nullptr);

    // Loads the view: the length in points, shown in the unit; presets and offset modes may be
    // empty.
    void setLength(double points, int unit, const QStringList& defaultValues, const QStringList& offsetModes,
        int offset);
    // The number shown, in the unit shown.
    double lengthValue() const;
    int unit() const;
    int origin() const;

    // The action of the combo box, the stepper and the unit menu; then the rule editor is told.
    void changeLengthWithPanel(QObject* sender);

    // The combo box's list.
    int numberOfItemsInComboBox(const QComboBox* comboBox) const;
    QString comboBoxObjectValueForItemAtIndex(const QComboBox* comboBox, int index) const;

    QComboBox* lengthField() const { return TEXT_length; }
    QDoubleSpinBox* stepper() const { return STPR_length; }
    QComboBox* unitMenu() const { return PUB_length_unit; }
    QComboBox* offsetModeMenu() const { return PUB_offset_mode; }
    int preLengthUnit() const { return _preLengthUnit; }

    // Points per unit for the four codes; the others answer 1.
    static double pointsPerUnit(int unit);

private:
    void showLength(double value);

    QComboBox* TEXT_length = nullptr;
    QDoubleSpinBox* STPR_length = nullptr;
    QComboBox* PUB_length_unit = nullptr;
    QComboBox* PUB_offset_mode = nullptr;
    std::int32_t _preLengthUnit = Point;
    QStringList _lengthEntries;
    bool _updating = false;
};

} // namespace ziv
