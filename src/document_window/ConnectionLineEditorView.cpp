/*
 * Shows one connection dictionary as a form and keeps the two in step, with a picture of the line
 * redrawn after each change. Loading fills the controls while _loading holds back their signals. A
 * user's change goes through changeParameter, which stores the value, adjusts dependent controls
 * and refreshes the preview. The refresh calls connectionDictionary, which writes the controls
 * into that same dictionary, so it follows the form at each step and not only on confirming. The
 * colours live in a property of each well button, the dash lengths in the text of the cells.
 */
#include "document_window/ConnectionLineEditorView.h"

#include "controller/ConnectionSupport.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/values/Array.h"
#include "views/outlineview/ConnectionLines.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ziv {

using namespace connection_keys;

namespace {
QComboBox* popUp(QWidget* parent, const QStringList& titles)
{
    auto* box = new QComboBox(parent);
    box->addItems(titles);
    return box;
}

QString formatted(double value)
{
    return QString::asprintf("%f", value);
}
} // namespace

ConnectionLineEditorView::ConnectionLineEditorView(QWidget* parent)
    : QWidget(parent)
{
    // The indexes are what the drawing reads: shape 1 circle, 2 square, any other an arrow; a
    // fill other than 0 fills; a line mode above 0 takes a dash pattern.
    const QStringList shapes {tr("Arrow"), tr("Circle"), tr("Square")};
    const QStringList fills {tr("Outline"), tr("Filled")};
    // The order matters, since the index is stored as the direction and read as two bits by
    // enableTerminalControls: 0 plain, 1 forward, 2 backward, 3 two-way.
    PUB_mode = popUp(this, {tr("Plain"), tr("Forward"), tr("Backward"), tr("Two-Way")});
    IMG_preview = new QLabel(this);
    IMG_preview->setMinimumSize(200, 12);
    PUB_s_shape = popUp(this, shapes);
    CW_s_color = new QPushButton(this);
    PUB_s_fill = popUp(this, fills);
    PUB_line_mode = popUp(this, {tr("Solid"), tr("Dashed")});
    CW_line_color = new QPushButton(this);
    CB_line_thick = new QComboBox(this);
    CB_line_thick->setEditable(true);
    CB_line_thick->addItems({QStringLiteral("0.5"), QStringLiteral("1.0"), QStringLiteral("2.0"),
        QStringLiteral("3.0"), QStringLiteral("4.0")});
    PUB_d_shape = popUp(this, shapes);
    CW_d_color = new QPushButton(this);
    PUB_d_fill = popUp(this, fills);
    TV_description = new QTextEdit(this);
    TV_description->setAcceptRichText(false);
    BTN_ok = new QPushButton(tr("OK"), this);
    BTN_ok->setDefault(true);
    BTN_cancel = new QPushButton(tr("Cancel"), this);
    for (QPushButton* well : {CW_s_color, CW_line_color, CW_d_color})
        well->setFixedSize(40, 20);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    top->addRow(tr("Direction:"), PUB_mode);
    top->addRow(IMG_preview);
    layout->addLayout(top);
    auto terminalGroup = [&](const QString& title, QComboBox* shape, QPushButton* color, QComboBox* fill) {
        auto* group = new QGroupBox(title, this);
        auto* form = new QFormLayout(group);
        form->addRow(tr("Shape:"), shape);
        form->addRow(tr("Color:"), color);
        form->addRow(tr("Fill:"), fill);
        return group;
    };
    auto* ends = new QHBoxLayout;
    ends->addWidget(terminalGroup(tr("Source"), PUB_s_shape, CW_s_color, PUB_s_fill));
    ends->addWidget(terminalGroup(tr("Destination"), PUB_d_shape, CW_d_color, PUB_d_fill));
    layout->addLayout(ends);
    auto* lineGroup = new QGroupBox(tr("Line"), this);
    auto* lineForm = new QFormLayout(lineGroup);
    lineForm->addRow(tr("Mode:"), PUB_line_mode);
    lineForm->addRow(tr("Color:"), CW_line_color);
    auto* dashes = new QGridLayout;
    // The cells are read in index order, so the first row holds cells 0 and 1, the first dash and
    // its gap.
    for (int k = 0; k < 6; ++k) {
        _dashCells[k] = new QLineEdit(lineGroup);
        _dashCells[k]->setMaximumWidth(80);
        dashes->addWidget(_dashCells[k], k / 2, k % 2);
    }
    lineForm->addRow(tr("Dashes:"), dashes);
    lineForm->addRow(tr("Width:"), CB_line_thick);
    layout->addWidget(lineGroup);
    layout->addWidget(new QLabel(tr("Description:"), this));
    layout->addWidget(TV_description);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BTN_cancel);
    buttons->addWidget(BTN_ok);
    layout->addLayout(buttons);

    // Connected only after the items were added: the first item moves a box's index from -1 to 0,
    // and changeParameter would then run while _dictionary is still null. The signal also fires
    // when code sets the index, which is why loading needs the _loading flag.
    for (QComboBox* box : {PUB_mode, PUB_s_shape, PUB_s_fill, PUB_line_mode, PUB_d_shape, PUB_d_fill})
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { changeParameter(box); });
    connect(CB_line_thick, &QComboBox::currentTextChanged, this, [this] { changeParameter(CB_line_thick); });
    // textEdited fires for typing only, so filling or clearing the cells from code does not come
    // back through changeParameter.
    for (QLineEdit* cell : _dashCells)
        connect(cell, &QLineEdit::textEdited, this, [this, cell] { changeParameter(cell); });
    for (QPushButton* well : {CW_s_color, CW_line_color, CW_d_color})
        connect(well, &QPushButton::clicked, this, [this, well] { pickColor(well); });
    connect(TV_description, &QTextEdit::textChanged, this, [this] {
        if (!_loading)
            BTN_ok->setEnabled(true);
    });
    // Gives the view a dictionary from the start, as connectionDictionary and changeParameter use
    // _dictionary without a null check.
    setConnectionDictionary(nullptr);
}

// Loads in three steps: signals held back, controls filled, preview drawn. Drawing the preview
// writes the controls back, so the dictionary given is already brought into the form's terms here,
// before the user changes anything. The confirm button stays disabled until a real change.
void ConnectionLineEditorView::setConnectionDictionary(const Ref<Dictionary>& dictionary)
{
    _loading = true;
    BTN_ok->setEnabled(false);
    _dictionary = dictionary ? dictionary : Dictionary::create({{Direction, 0}});
    const Ref<Dictionary>& d = _dictionary;
    // An index the box does not have selects the first entry: a stored shape of 7 shows as entry
    // 0, and the write-back then stores 0.
    auto select = [&](QComboBox* box, const QString& key) {
        const int index = int(d->integerForKey(key));
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
    };
    select(PUB_mode, Direction);
    // Called directly, because changeParameter returns at once while _loading is set; the dash
    // cells below are enabled directly for the same reason.
    enableTerminalControls(PUB_mode->currentIndex());
    select(PUB_s_shape, SourceTerminalType);
    select(PUB_s_fill, SourceTerminalFill);
    select(PUB_line_mode, LineMode);
    select(PUB_d_shape, DestinationTerminalType);
    select(PUB_d_fill, DestinationTerminalFill);
    auto colorOf = [&](const QString& key) {
        Ref<Color> color = d->objectForKey(key).as<Color>();
        return color ? color->toQColor() : QColor(Qt::black);
    };
    showColor(CW_s_color, colorOf(SourceTerminalColor));
    showColor(CW_line_color, colorOf(LineColor));
    showColor(CW_d_color, colorOf(DestinationTerminalColor));
    setDashCellsEnabled(d->integerForKey(LineMode) > 0);
    clearDashCells();
    // A solid line leaves the cells blank even if a pattern is stored. For a dashed one the first
    // six lengths are shown, as there are six cells.
    if (PUB_line_mode->currentIndex() != 0)
        if (Ref<Array> pattern = d->arrayForKey(LinePattern))
            for (qsizetype k = 0; k < pattern->count() && k < 6; ++k)
                _dashCells[k]->setText(formatted(pattern->objectAtIndex(k).toDouble()));
    CB_line_thick->setCurrentText(
        d->containsKey(LineWidth) ? formatted(d->doubleForKey(LineWidth)) : QStringLiteral("1.0"));
    Ref<AttributedString> description = d->objectForKey(Description).as<AttributedString>();
    // The description may be stored as an attributed or a plain string; the view edits plain text,
    // and connectionDictionary stores it as an attributed string.
    TV_description->setPlainText(description ? description->string() : d->stringForKey(Description));
    refreshPreview();
    BTN_ok->setEnabled(false);
    _loading = false;
}

// Answers the edited object itself, not a copy, so a caller that keeps it sees later edits too.
// refreshPreview calls this after each change, which also stores the values that changeParameter
// has no branch for.
Ref<Dictionary> ConnectionLineEditorView::connectionDictionary()
{
    const Ref<Dictionary>& d = _dictionary;
    d->setObject(PUB_mode->currentIndex(), Direction);
    d->setObject(PUB_s_shape->currentIndex(), SourceTerminalType);
    d->setObject(PUB_s_fill->currentIndex(), SourceTerminalFill);
    d->setObject(PUB_d_shape->currentIndex(), DestinationTerminalType);
    d->setObject(PUB_d_fill->currentIndex(), DestinationTerminalFill);
    d->setObject(PUB_line_mode->currentIndex(), LineMode);
    d->setObject(Color::colorWithQColor(colorOfWell(CW_s_color)), SourceTerminalColor);
    d->setObject(Color::colorWithQColor(colorOfWell(CW_line_color)), LineColor);
    d->setObject(Color::colorWithQColor(colorOfWell(CW_d_color)), DestinationTerminalColor);
    const std::vector<double> pattern = dashPatternOfCells();
    // No usable length means no pattern key at all rather than an empty array. The same holds for
    // an empty description below.
    if (pattern.empty()) {
        d->removeObjectForKey(LinePattern);
    } else {
        Ref<Array> numbers = Array::create();
        for (double length : pattern)
            numbers->addObject(length);
        d->setObject(numbers, LinePattern);
    }
    d->setObject(CB_line_thick->currentText().toDouble(), LineWidth);
    const QString text = TV_description->toPlainText();
    if (text.isEmpty())
        d->removeObjectForKey(Description);
    else
        d->setObject(AttributedString::create(text)->mutableCopy(), Description);
    return d;
}

// Runs for each user change and for a newly chosen colour, with the changed control as sender.
// Most branches store one value; the line mode also fills, clears and enables the dash cells. The
// direction and the line width are stored by the refresh at the end.
void ConnectionLineEditorView::changeParameter(QObject* sender)
{
    if (_loading)
        return;
    const Ref<Dictionary>& d = _dictionary;
    if (sender == PUB_mode) {
        enableTerminalControls(PUB_mode->currentIndex());
    } else if (sender == PUB_s_shape) {
        d->setObject(PUB_s_shape->currentIndex(), SourceTerminalType);
    } else if (sender == PUB_s_fill) {
        d->setObject(PUB_s_fill->currentIndex(), SourceTerminalFill);
    } else if (sender == PUB_d_shape) {
        d->setObject(PUB_d_shape->currentIndex(), DestinationTerminalType);
    } else if (sender == PUB_d_fill) {
        d->setObject(PUB_d_fill->currentIndex(), DestinationTerminalFill);
    } else if (sender == CW_s_color) {
        d->setObject(Color::colorWithQColor(colorOfWell(CW_s_color)), SourceTerminalColor);
    } else if (sender == CW_d_color) {
        d->setObject(Color::colorWithQColor(colorOfWell(CW_d_color)), DestinationTerminalColor);
    } else if (sender == CW_line_color) {
        d->setObject(Color::colorWithQColor(colorOfWell(CW_line_color)), LineColor);
    } else if (sender == PUB_line_mode) {
        const int mode = PUB_line_mode->currentIndex();
        d->setObject(mode, LineMode);
        setDashCellsEnabled(mode > 0);
        // Going back to solid drops the pattern, so choosing dashed again starts from the default
        // lengths.
        if (mode == 0) {
            clearDashCells();
            d->removeObjectForKey(LinePattern);
        } else {
            Ref<Array> pattern = d->arrayForKey(LinePattern);
            if (!pattern || pattern->isEmpty()) {
                // A dashed line starts as 5 on, 5 off.
                clearDashCells();
                // Setting text from code raises no textEdited, so these lengths reach the
                // dictionary through refreshPreview, as the pattern 5, 5.
                _dashCells[0]->setText(QStringLiteral("5.0"));
                _dashCells[1]->setText(QStringLiteral("5.0"));
            }
        }
    } else if (std::find(std::begin(_dashCells), std::end(_dashCells), sender) != std::end(_dashCells)) {
        Ref<Array> numbers = Array::create();
        for (double length : dashPatternOfCells())
            numbers->addObject(length);
        d->setObject(numbers, LinePattern);
    }
    // Has to follow the branches, since it writes all controls, including the cells just filled or
    // cleared, into the dictionary before drawing.
    refreshPreview();
    BTN_ok->setEnabled(true);
}

// The well is coloured first because changeParameter reads the new colour back from it. An invalid
// colour changes nothing and leaves the confirm button as it was.
void ConnectionLineEditorView::changeColorOfWell(QPushButton* well, const QColor& color)
{
    if (!color.isValid())
        return;
    showColor(well, color);
    changeParameter(well);
}

void ConnectionLineEditorView::pickColor(QPushButton* well)
{
    // A cancelled dialog answers an invalid colour, which changeColorOfWell ignores.
    const QColor chosen = QColorDialog::getColor(colorOfWell(well), this);
    changeColorOfWell(well, chosen);
}

// Bit 2 of the direction stands for a terminal at the source, bit 1 for one at the destination.
// Forward (1) enables the destination group alone, backward (2) the source group, two-way (3) both
// and plain (0) neither.
void ConnectionLineEditorView::enableTerminalControls(int direction)
{
    for (QWidget* control : {static_cast<QWidget*>(PUB_s_shape), static_cast<QWidget*>(CW_s_color),
             static_cast<QWidget*>(PUB_s_fill)})
        control->setEnabled((direction & 2) != 0);
    for (QWidget* control : {static_cast<QWidget*>(PUB_d_shape), static_cast<QWidget*>(CW_d_color),
             static_cast<QWidget*>(PUB_d_fill)})
        control->setEnabled((direction & 1) != 0);
}

void ConnectionLineEditorView::setDashCellsEnabled(bool enabled)
{
    for (QLineEdit* cell : _dashCells)
        cell->setEnabled(enabled);
}

void ConnectionLineEditorView::clearDashCells()
{
    for (QLineEdit* cell : _dashCells)
        cell->clear();
}

// Reads the cells up to the first one that is blank, not a number, zero or negative; later cells
// do not count. Cells of 4, 2, blank, 6 give the pattern 4, 2.
std::vector<double> ConnectionLineEditorView::dashPatternOfCells() const
{
    std::vector<double> pattern;
    for (QLineEdit* cell : _dashCells) {
        const double value = cell->text().toDouble();
        // Written as a negated comparison so that a NaN ends the pattern too.
        if (!(value > 0))
            break;
        pattern.push_back(value);
    }
    return pattern;
}

// Draws from connectionDictionary, so each refresh also stores the whole form. The picture is as
// wide as the label, at least its minimum of 200, and as high as the label's minimum of 12.
void ConnectionLineEditorView::refreshPreview()
{
    const int width = std::max(IMG_preview->width(), IMG_preview->minimumWidth());
    IMG_preview->setPixmap(
        QPixmap::fromImage(imageForConnectionLine(connectionDictionary(), width, 12, false)));
}

// The property holds the colour that colorOfWell reads; the style sheet only displays it. Both are
// set here together so that they cannot differ.
void ConnectionLineEditorView::showColor(QPushButton* well, const QColor& color)
{
    well->setProperty("wellColor", color);
    well->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid gray;").arg(color.name(QColor::HexArgb)));
}

// A well that was never given a valid colour counts as black, the same default that loading uses
// for a missing colour.
QColor ConnectionLineEditorView::colorOfWell(QPushButton* well) const
{
    const QColor color = well->property("wellColor").value<QColor>();
    return color.isValid() ? color : QColor(Qt::black);
}

} // namespace ziv
