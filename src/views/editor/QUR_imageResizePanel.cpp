/*
 * Lets a picture's width and height be typed in a chosen unit, while the size itself is held in
 * points. Each edit runs through controlTextDidChange, which fills in the other side when
 * proportions are kept and then turns both texts into points. A change of unit goes the other way:
 * the held points are written into the fields again. Proportions and percentages refer to the size
 * given to setImageSize, so that call has to come before the panel is shown.
 */
#include "views/editor/QUR_imageResizePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace ziv {

QUR_imageResizePanel::QUR_imageResizePanel(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Image Size"));
    _width = new QLineEdit(this);
    _height = new QLineEdit(this);
    _proportional = new QCheckBox(tr("Keep proportions"), this);
    _proportional->setChecked(true);
    _unit = new QComboBox(this);
    // The order must match the Unit enum, as the index of the chosen entry is used as the unit
    // itself.
    _unit->addItems({tr("Inches"), tr("Centimetres"), tr("Points"), tr("Picas"), tr("Percent")});
    _unit->setCurrentIndex(Points);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    _ok = buttons->button(QDialogButtonBox::Ok);
    auto* form = new QFormLayout;
    form->addRow(tr("Width:"), _width);
    form->addRow(tr("Height:"), _height);
    form->addRow(tr("Unit:"), _unit);
    form->addRow(QString(), _proportional);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // textEdited reports typing only, not setText, so filling one field from the other does not
    // start a second round.
    connect(_width, &QLineEdit::textEdited, this, [this] { controlTextDidChange(_width); });
    connect(_height, &QLineEdit::textEdited, this, [this] { controlTextDidChange(_height); });
    connect(_proportional, &QCheckBox::toggled, this, [this] { changeCondition(_proportional); });
    connect(_unit, &QComboBox::currentIndexChanged, this, [this] { changeCondition(_unit); });
}

// 144 points are 2 inches, 5.08 centimetres or 12 picas, and 50 percent of an opening side of 288.
// An opening side of zero gives 0 percent instead of a division by zero.
double QUR_imageResizePanel::toUnit(double points, int unit, double openingSide)
{
    switch (unit) {
    case Inches:
        return points / 72;
    case Centimetres:
        return points * 2.54 / 72;
    case Points:
        return points;
    case Picas:
        return points / 12;
    case Percent:
        return openingSide > 0 ? points * 100 / openingSide : 0;
    default:
        return 0;
    }
}

double QUR_imageResizePanel::fromUnit(double value, int unit, double openingSide)
{
    switch (unit) {
    case Inches:
        return value * 72;
    case Centimetres:
        return value * 72 / 2.54;
    case Points:
        return value;
    case Picas:
        return value * 12;
    case Percent:
        return value * openingSide / 100;
    default:
        return 0;
    }
}

// The opening size is stored before the fields are written, because percentages are worked out
// from it: in percent, both fields then start at 100.
void QUR_imageResizePanel::setImageSize(const QSizeF& size)
{
    _originalSize = size;
    _currentSize = size;
    setPointSizeToText(size);
    _width->selectAll();
    _width->setFocus();
}

// QString::number keeps six significant digits, so 100 points read 1.38889 in inches. The held
// size is not touched here, so switching units back and forth does not round it.
void QUR_imageResizePanel::setPointSizeToText(const QSizeF& size)
{
    const int unit = _unit->currentIndex();
    if (unit < Inches || unit > Percent)
        return;
    _writing = true;
    _width->setText(QString::number(toUnit(size.width(), unit, _originalSize.width())));
    _height->setText(QString::number(toUnit(size.height(), unit, _originalSize.height())));
    _writing = false;
    _ok->setEnabled(size.width() > 0 && size.height() > 0);
}

// Text that is not a number, an empty field included, counts as 0.
void QUR_imageResizePanel::recomputeCurrentSize()
{
    const int unit = _unit->currentIndex();
    _currentSize = QSizeF(fromUnit(_width->text().toDouble(), unit, _originalSize.width()),
        fromUnit(_height->text().toDouble(), unit, _originalSize.height()));
}

void QUR_imageResizePanel::controlTextDidChange(QLineEdit* field)
{
    if (_writing || (field != _width && field != _height))
        return;
    const double v = field->text().toDouble();
    _ok->setEnabled(v > 0);
    if (v > 0 && _proportional->isChecked() && _originalSize.height() > 0) {
        const double ratio = _originalSize.width() / _originalSize.height();
        QLineEdit* other = field == _width ? _height : _width;
        double value = v;
        // With an opening size of 200 by 100 the ratio is 2: a width of 50 gives a height of 25, a
        // height of 50 a width of 100. In percent both fields take the same number, each being a
        // share of its own side.
        if (_unit->currentIndex() != Percent)
            value = field == _width ? v / ratio : ratio * v;
        _writing = true;
        other->setText(QString::number(value));
        _writing = false;
    }
    recomputeCurrentSize();
}

void QUR_imageResizePanel::changeCondition(QObject* sender)
{
    // Switching the proportions on adapts one side at once: the height leads if it has the focus,
    // otherwise the width. Switching them off changes nothing.
    if (sender == _proportional && _proportional->isChecked()) {
        controlTextDidChange(_height->hasFocus() ? _height : _width);
    } else if (sender == _unit) {
        setPointSizeToText(_currentSize);
    }
}

// The reference is to one static function, so an assignment to it holds for later callers too.
std::function<QSizeF(QWidget*, const QSizeF&)>& QUR_imageResizePanel::sizeAsker()
{
    static std::function<QSizeF(QWidget*, const QSizeF&)> asker = [](QWidget* parent, const QSizeF& proposal) {
        QUR_imageResizePanel panel(parent);
        panel.setImageSize(proposal);
        return panel.exec() == QDialog::Accepted ? panel.imageSize() : QSizeF();
    };
    return asker;
}

} // namespace ziv
