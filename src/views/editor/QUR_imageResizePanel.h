// The picture size panel: width and height in one of five units, optionally keeping the
// proportions of the size the panel opened with. Sizes are kept in points.
#pragma once

#include <QDialog>
#include <QSizeF>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace ziv {

class QUR_imageResizePanel : public QDialog {
public:
    enum Unit { Inches, Centimetres, Points, Picas, Percent };

    explicit QUR_imageResizePanel(QWidget* parent = nullptr);

    // The opening and current size; shown in the chosen unit, the width selected.
    void setImageSize(const QSizeF& size);
    QSizeF imageSize() const { return _currentSize; }
    // Writes a size in points into the fields in the chosen unit.
    void setPointSizeToText(const QSizeF& size);

    // Points to the unit and back, exactly; percent is of the opening width or height.
    static double toUnit(double points, int unit, double openingSide);
    static double fromUnit(double value, int unit, double openingSide);

    QLineEdit* widthField() const { return _width; }
    QLineEdit* heightField() const { return _height; }
    QCheckBox* proportionalSwitch() const { return _proportional; }
    QComboBox* unitPopUp() const { return _unit; }
    QPushButton* okButton() const { return _ok; }

    // Asks for a size, starting from the proposal; the zero size when cancelled. Tests replace it.
    static std::function<QSizeF(QWidget* parent, const QSizeF& proposal)>& sizeAsker();

private:
    void controlTextDidChange(QLineEdit* field);
    void changeCondition(QObject* sender);
    void recomputeCurrentSize();

    QLineEdit* _width = nullptr;
    QLineEdit* _height = nullptr;
    QCheckBox* _proportional = nullptr;
    QComboBox* _unit = nullptr;
    QPushButton* _ok = nullptr;
    QSizeF _originalSize;
    QSizeF _currentSize;
    bool _writing = false;
};

} // namespace ziv
