/*
 * Shows the edges of a border as a clickable square and edits the border dictionary that holds one
 * line dictionary per edge. A click changes the set of selected edges, and updatePanel then loads
 * the controls from the dictionary for that selection. The controls' actions go the other way:
 * they build a style or one attribute and pass it through setBorderStyle or setLineAttribute,
 * which write to the selected edges, repaint and tell the controller. With no edge selected, those
 * two leave the dictionary alone and hand the change to the controller. The selection, the
 * dictionary and the controls' current values are shared state, so code that changes either of the
 * first two must refresh the controls as well.
 */
#include "palettes/BorderConfiguratorView.h"

#include "palettes/BorderConfigurator.h"
#include "palettes/PaletteServices.h"
#include "toolbox/Colors.h"
#include "toolbox/Drawing.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"
#include "toolbox_widgets/ColorWell.h"
#include "palettes/PaletteKeys.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

namespace ziv {

namespace {

// Keys of a line dictionary. A visible line has a style name, a thickness and a color, and a dash
// pattern only when one was given; a hidden line has just the style "none".
const QString kThickness = QStringLiteral("thickness");
const QString kColor = QStringLiteral("color");
const QString kDashPattern = QStringLiteral("dash pattern");
const QString kNone = QStringLiteral("none");

Ref<Array> numbers(std::initializer_list<double> values)
{
    Ref<Array> array = Array::create();
    for (double value : values)
        array->addObject(value);
    return array;
}

// Builds a black line dictionary. Without a pattern the dash pattern key is left out instead of
// being stored as an empty array, the same form that lineStyle() produces.
Ref<Dictionary> preset(const char* style, double thickness, std::initializer_list<double> pattern = {})
{
    Ref<Dictionary> line = Dictionary::create();
    line->setObject(QString::fromLatin1(style), kStyle);
    line->setObject(thickness, kThickness);
    line->setObject(Color::blackColor(), kColor);
    if (pattern.size())
        line->setObject(numbers(pattern), kDashPattern);
    return line;
}

// An explicitly hidden line. It differs from an edge with no entry: updatePanel counts this one as
// hidden and the missing one as neither shown nor hidden.
Ref<Dictionary> noneStyle()
{
    Ref<Dictionary> none = Dictionary::create();
    none->setObject(kNone, kStyle);
    return none;
}

// The indexes must follow the order in which buildControls fills PUB_line_mode: Solid 0, Double 1,
// Dotted 2, Dashed 3. An unknown style name falls back to 0.
int lineModeIndex(const QString& style)
{
    if (style == QLatin1String("double"))
        return 1;
    if (style == QLatin1String("dotted"))
        return 2;
    if (style == QLatin1String("dashed"))
        return 3;
    return 0;
}

// The inverse of lineModeIndex. An index outside 1 to 3, including the -1 of a pop-up with no
// current item, gives "solid".
QString styleOfLineMode(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("double");
    case 2:
        return QStringLiteral("dotted");
    case 3:
        return QStringLiteral("dashed");
    default:
        return QStringLiteral("solid");
    }
}

// Returns 0 when there is no current item or it carries no data, so 0 must not be used as a
// meaningful tag in a pop-up read this way.
int selectedTagOf(const QComboBox* popUp)
{
    const QVariant tag = popUp->currentData();
    return tag.isValid() ? tag.toInt() : 0;
}

// Leaves the pop-up as it is when the tag is not found. Setting the index from code does not emit
// activated, so the pop-up's action does not run.
void selectTag(QComboBox* popUp, int tag)
{
    const int index = popUp->findData(tag);
    if (index >= 0)
        popUp->setCurrentIndex(index);
}

// Gives up to six significant digits without trailing zeros, so 1.0 becomes "1" and 0.25 stays
// "0.25".
QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

// The position in this array is part of the interface: the entry at index i has tag i + 1 in
// PUB_style, and selectLineStyle subtracts the 1 again. Adding or removing an entry means changing
// the loop bound in buildControls and the tag range in selectLineStyle too.
Ref<Array> defaultLineStyles()
{
    Ref<Array> styles = Array::create();
    styles->addObject(preset("solid", 1));
    styles->addObject(preset("double", 1));
    styles->addObject(preset("solid", 2));
    styles->addObject(preset("dotted", 1, {1}));
    styles->addObject(preset("dashed", 1, {3}));
    styles->addObject(preset("dashed", 1, {2}));
    styles->addObject(preset("dashed", 1, {2, 2, 6, 2}));
    styles->addObject(preset("dashed", 1, {2, 2, 2, 2, 6, 2}));
    styles->addObject(preset("dashed", 2, {5, 3, 6, 2}));
    styles->addObject(preset("dashed", 2, {2, 2, 6, 2}));
    styles->addObject(preset("dashed", 2, {2, 2, 2, 2, 6, 2}));
    styles->addObject(preset("solid", 3));
    return styles;
}

// Draws the style as the top edge of a rectangle that starts at y = 6, which puts the line at
// mid-height of the 12-pixel image. A null style leaves the border dictionary empty.
QImage lineStyleImage(const Ref<Dictionary>& lineStyle)
{
    QImage image(60, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Ref<Dictionary> border = Dictionary::create();
    if (lineStyle)
        border->setObject(lineStyle, BorderTopKey);
    const QRectF rect(0, 6, 60, 6);
    drawBackgroundImageForLinesAroundRect(painter, rect, border, false);
    drawLinesAroundRect(painter, rect, border, false);
    return image;
}

// This order, not the order of clicking, decides how selectedBorders lists the edges and so the
// order in which they are read and written.
const QStringList& BorderConfiguratorView::orderedEdges()
{
    static const QStringList edges {BorderBottomKey, BorderRightKey, BorderTopKey, BorderLeftKey,
        BorderLeftDiagonalKey, BorderRightDiagonalKey};
    return edges;
}

QString BorderConfiguratorView::edgeName(Edge edge)
{
    switch (edge) {
    case Top:
        return BorderTopKey;
    case Bottom:
        return BorderBottomKey;
    case Left:
        return BorderLeftKey;
    case Right:
        return BorderRightKey;
    case LeftDiagonal:
        return BorderLeftDiagonalKey;
    default:
        return BorderRightDiagonalKey;
    }
}

// The controls go into controlsParent, or into this view when it is null, so they may live outside
// the square that is drawn and clicked here.
BorderConfiguratorView::BorderConfiguratorView(QWidget* controlsParent, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VIEW_selector"));
    // Without tracking, move events arrive only while a button is held, and the hover highlight
    // would not follow a free pointer.
    setMouseTracking(true);
    setMinimumSize(80, 80);
    buildControls(controlsParent ? controlsParent : this);
    // `doInitialization`.
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { resetPanel(); }, ZiVValidatePanelResetNotification, Value());
    // Must come after buildControls, because updatePanel uses the controls without checking that
    // they exist.
    updatePanel();
}

BorderConfiguratorView::~BorderConfiguratorView()
{
    // The registered callback captures this, so it has to go before the view does, or a later
    // notification would run on a destroyed object.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Creates the controls, then connects them. The combo boxes are connected through activated, which
// reports choices by the user only, so updatePanel can set them freely. The stepper's valueChanged
// also fires on changes from code, so code that sets the stepper without wanting an edit must
// block its signals.
void BorderConfiguratorView::buildControls(QWidget* parent)
{
    auto small = [](QWidget* control) {
        QFont font = control->font();
        font.setPointSizeF(9);
        control->setFont(font);
    };
    PUB_mode = new QComboBox(parent);
    PUB_mode->setObjectName(QStringLiteral("PUB_mode"));
    // The tags 1 and -1, not the row numbers, are what the rest of the class tests.
    PUB_mode->addItem(tr("Show"), 1);
    PUB_mode->addItem(tr("Hide"), -1);
    PUB_line_mode = new QComboBox(parent);
    PUB_line_mode->setObjectName(QStringLiteral("PUB_line_mode"));
    // These items carry no tag; their row is the line mode used by lineModeIndex and
    // styleOfLineMode.
    for (const char* title : {"Solid", "Double", "Dotted", "Dashed"})
        PUB_line_mode->addItem(tr(title));
    STPR_line_thickness = new QDoubleSpinBox(parent);
    STPR_line_thickness->setObjectName(QStringLiteral("STPR_line_thickness"));
    STPR_line_thickness->setRange(0.25, 99.0);
    STPR_line_thickness->setSingleStep(1.0);
    STPR_line_thickness->setDecimals(2);
    // A number typed into the stepper counts once, when it is confirmed, not at every digit.
    STPR_line_thickness->setKeyboardTracking(false);
    CMBB_line_thickness = new QComboBox(parent);
    CMBB_line_thickness->setObjectName(QStringLiteral("CMBB_line_thickness"));
    CMBB_line_thickness->setEditable(true);
    // Keeps a typed thickness from being added to the list as a new item.
    CMBB_line_thickness->setInsertPolicy(QComboBox::NoInsert);
    for (const char* value : {"0.5", "1", "1.5", "2", "3", "4", "5", "6"})
        CMBB_line_thickness->addItem(QString::fromLatin1(value));
    CMBB_line_thickness->setValidator(new QDoubleValidator(0.0, 99.0, 2, CMBB_line_thickness));
    CW_line_color = new ColorWell(QStringLiteral("CW_line_color"), parent);
    CW_line_color->setIconSize(QSize(20, 12));
    BTN_color_menu = new QToolButton(parent);
    BTN_color_menu->setObjectName(QStringLiteral("BTN_color_menu"));
    BTN_color_menu->setCheckable(true);
    BTN_color_menu->setArrowType(Qt::DownArrow);
    for (int k = 0; k < 6; ++k) {
        auto* cell = new QLineEdit(parent);
        cell->setObjectName(QStringLiteral("MTRX_dash_pattern_%1").arg(k));
        cell->setValidator(new QDoubleValidator(0.0, 99.0, 2, cell));
        cell->setFixedWidth(34);
        small(cell);
        MTRX_dash_pattern[size_t(k)] = cell;
        // Leaving or confirming one cell submits the whole row, since setDashPattern reads the six
        // cells together.
        connect(cell, &QLineEdit::editingFinished, this, [this] { setDashPattern(); });
    }
    BTN_line_library = new QPushButton(tr("Save Line"), parent);
    BTN_line_library->setObjectName(QStringLiteral("BTN_line_library"));
    PUB_style = new QComboBox(parent);
    PUB_style->setObjectName(QStringLiteral("PUB_style"));
    PUB_style->setIconSize(QSize(60, 12));
    PUB_style->addItem(tr("Line Style"), 0);
    const Ref<Array> presets = defaultLineStyles();
    // The fixed rows are the title at 0, the presets at 1 to 12, the separator at 13 and No Line
    // at 14. Rows from FixedStyleItems on are treated as library entries, so a new fixed row has
    // to be reflected in that constant.
    for (int i = 1; i <= 12; ++i)
        PUB_style->addItem(QIcon(QPixmap::fromImage(lineStyleImage(presets->objectAtIndex(i - 1).toDictionary()))),
            QString(), i);
    PUB_style->insertSeparator(PUB_style->count());
    PUB_style->addItem(tr("No Line"), -1);
    BTN_remove = new QPushButton(tr("Remove"), parent);
    BTN_remove->setObjectName(QStringLiteral("BTN_remove"));
    BTN_library = new QPushButton(tr("Save Box"), parent);
    BTN_library->setObjectName(QStringLiteral("BTN_library"));
    for (QWidget* control : {static_cast<QWidget*>(PUB_mode), static_cast<QWidget*>(PUB_line_mode),
             static_cast<QWidget*>(STPR_line_thickness), static_cast<QWidget*>(CMBB_line_thickness),
             static_cast<QWidget*>(BTN_line_library), static_cast<QWidget*>(PUB_style),
             static_cast<QWidget*>(BTN_remove), static_cast<QWidget*>(BTN_library)})
        small(control);

    connect(PUB_mode, &QComboBox::activated, this, [this] { setShowLine(); });
    connect(PUB_line_mode, &QComboBox::activated, this, [this] { setLineMode(); });
    CW_line_color->setAction([this] { setLineColor(); });
    connect(CMBB_line_thickness, &QComboBox::activated, this, [this] { setLineThickness(CMBB_line_thickness); });
    // The combo box reports only a typed value that is one of its items: any other thickness typed
    // and confirmed was never applied. The stepper holds the thickness last applied, so a listed
    // value, which the combo box has reported already, is not applied a second time.
    connect(CMBB_line_thickness->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!CMBB_line_thickness->currentText().isEmpty()
            && CMBB_line_thickness->currentText().toDouble() != STPR_line_thickness->value())
            setLineThickness(CMBB_line_thickness);
    });
    connect(STPR_line_thickness, &QDoubleSpinBox::valueChanged, this,
        [this] { setLineThickness(STPR_line_thickness); });
    connect(BTN_color_menu, &QToolButton::clicked, this, [this] { changeColorWithPalette(); });
    connect(PUB_style, &QComboBox::activated, this, [this](int index) {
        const int tag = PUB_style->itemData(index).toInt();
        // A pull-down: it goes back to its title after every choice.
        PUB_style->setCurrentIndex(0);
        // The row decides what the tag means. A library tag is an index into the saved styles and
        // can equal a preset's tag: 3 is the third preset in a fixed row but library index 3 in a
        // later row.
        if (index >= FixedStyleItems)
            pasteLineStylesFromLibrary(tag);
        else
            selectLineStyle(tag);
    });
    connect(BTN_remove, &QPushButton::clicked, this, [this] { removeSelectedBorders(); });
}

// --- The dictionary and the selection ---

void BorderConfiguratorView::setBorderDictionary(const Ref<Dictionary>& dictionary)
{
    // Null and empty are both stored as null. Loading a dictionary keeps the selection and does
    // not call changeBorderStyle, so a host can load one without getting it back as an edit.
    if (!dictionary || dictionary->isEmpty())
        _borderStyleDictionary = nullptr;
    else
        _borderStyleDictionary = MakePlistMutable(Value(dictionary)).toDictionary();
    updatePanel();
    update();
}

bool BorderConfiguratorView::isBorderSelected() const
{
    return std::any_of(_selected.begin(), _selected.end(), [](bool selected) { return selected; });
}

int BorderConfiguratorView::numberOfSelectedBorders() const
{
    return int(std::count(_selected.begin(), _selected.end(), true));
}

// A name that is not one of the edges gives false.
bool BorderConfiguratorView::isEdgeSelected(const QString& edge) const
{
    for (int e = 0; e < EdgeCount; ++e)
        if (edgeName(Edge(e)) == edge)
            return _selected[size_t(e)];
    return false;
}

bool BorderConfiguratorView::isMouseOnEdge(const QString& edge) const
{
    for (int e = 0; e < EdgeCount; ++e)
        if (edgeName(Edge(e)) == edge)
            return _mouseOn[size_t(e)];
    return false;
}

QStringList BorderConfiguratorView::selectedBorders() const
{
    QStringList edges;
    for (const QString& edge : orderedEdges())
        if (isEdgeSelected(edge))
            edges.append(edge);
    return edges;
}

// One selected edge with an entry is enough. With top and left selected and only left in the
// dictionary, the result is true. A hidden line counts, because it has an entry too.
bool BorderConfiguratorView::canRemoveBorder() const
{
    if (!isBorderSelected() || !_borderStyleDictionary || _borderStyleDictionary->isEmpty())
        return false;
    for (const QString& edge : selectedBorders())
        if (_borderStyleDictionary->containsKey(edge))
            return true;
    return false;
}

// setLineAttribute changes the line through the dictionary returned here, so callers that only
// want to look must not write to it.
Ref<Dictionary> BorderConfiguratorView::lineStyleOfEdge(const QString& edge) const
{
    return _borderStyleDictionary ? _borderStyleDictionary->dictionaryForKey(edge) : nullptr;
}

// --- Reading the controls ---

Ref<Array> BorderConfiguratorView::dashPatternFromCells() const
{
    // Reads from the first cell and stops at the first that is empty, unreadable, zero or
    // negative. The cells "3", "" and "2" therefore give {3}, and the 2 is ignored.
    Ref<Array> pattern = Array::create();
    for (QLineEdit* cell : MTRX_dash_pattern) {
        bool ok = false;
        const double value = cell->text().toDouble(&ok);
        if (!ok || value <= 0)
            break;
        pattern->addObject(value);
    }
    return pattern;
}

void BorderConfiguratorView::setDashCells(const Ref<Array>& pattern)
{
    // Clears the cells beyond the end of the pattern, and all of them for a null one. Lengths
    // after the sixth are not shown. Setting text from code does not emit editingFinished, so
    // nothing is submitted.
    for (size_t k = 0; k < MTRX_dash_pattern.size(); ++k)
        MTRX_dash_pattern[k]->setText(pattern && qsizetype(k) < pattern->count()
                ? numberText(pattern->objectAtIndex(qsizetype(k)).toDouble())
                : QString());
}

// Builds a line dictionary from what the controls show now, without looking at the stored borders.
// Hide gives the hidden style; null comes back only when PUB_mode has neither of its two tags.
Ref<Dictionary> BorderConfiguratorView::lineStyle() const
{
    const int tag = selectedTagOf(PUB_mode);
    if (tag == -1)
        return noneStyle();
    if (tag != 1)
        return nullptr;
    Ref<Dictionary> style = Dictionary::create();
    const QString kind = styleOfLineMode(PUB_line_mode->currentIndex());
    style->setObject(kind, kStyle);
    style->setObject(CW_line_color->color() ? CW_line_color->color() : Color::blackColor(), kColor);
    // The thickness is taken from the combo box text, not from the stepper, so setLineThickness
    // has to bring the text up to date first.
    style->setObject(CMBB_line_thickness->currentText().toDouble(), kThickness);
    if (kind == QLatin1String("dotted") || kind == QLatin1String("dashed")) {
        // A dotted or dashed line whose first cell is unusable gets no dash pattern key.
        const Ref<Array> pattern = dashPatternFromCells();
        if (!pattern->isEmpty())
            style->setObject(pattern, kDashPattern);
    }
    return style;
}

// --- The editing primitives ---

bool BorderConfiguratorView::setBorderStyle(const Ref<Dictionary>& style)
{
    // With no edge picked the style goes to the controller under a null key, which stands for a
    // whole line style. The result is false because nothing was changed here.
    if (!isBorderSelected()) {
        BTN_library->setEnabled(_borderStyleDictionary && !_borderStyleDictionary->isEmpty());
        if (_controller)
            _controller->changeAttribute(QString(), style ? Value(style) : Value());
        return false;
    }
    // One copy shared by every selected edge.
    const Ref<Dictionary> copy = style ? MakePlistMutable(Value(style)).toDictionary() : nullptr;
    if (!_borderStyleDictionary)
        _borderStyleDictionary = Dictionary::create();
    // A null style removes the entries of the selected edges; any other style replaces their whole
    // line, not single attributes.
    for (const QString& edge : selectedBorders()) {
        if (copy)
            _borderStyleDictionary->setObject(copy, edge);
        else
            _borderStyleDictionary->removeObjectForKey(edge);
    }
    // Brings an emptied dictionary back to null, the same form setBorderDictionary stores for "no
    // borders".
    if (_borderStyleDictionary->isEmpty())
        _borderStyleDictionary = nullptr;
    BTN_library->setEnabled(_borderStyleDictionary != nullptr);
    update();
    // The report comes after the dictionary is complete, because the host reads the new borders
    // back from the configurator during the call.
    if (_controller)
        _controller->changeBorderStyle();
    return true;
}

// Changes one attribute and keeps the rest of each line. Selected edges without a line are
// skipped, not given one: with top set and left missing, a new color reaches top only and the
// result is still true. The controller is told even if no edge changed.
bool BorderConfiguratorView::setLineAttribute(const Value& value, const QString& key)
{
    if (!isBorderSelected()) {
        if (_controller)
            _controller->changeAttribute(key, value);
        return false;
    }
    int changed = 0;
    for (const QString& edge : selectedBorders()) {
        const Ref<Dictionary> line = lineStyleOfEdge(edge);
        if (!line || line->isEmpty())
            continue;
        line->setObject(value, key);
        ++changed;
    }
    update();
    if (_controller)
        _controller->changeBorderStyle();
    return changed > 0;
}

// --- Refreshing the controls ---

void BorderConfiguratorView::enableLineControls(bool enabled)
{
    // The dash cells are not in this list because they depend on the line mode as well.
    for (QWidget* control : {static_cast<QWidget*>(PUB_line_mode), static_cast<QWidget*>(CW_line_color),
             static_cast<QWidget*>(BTN_color_menu), static_cast<QWidget*>(CMBB_line_thickness),
             static_cast<QWidget*>(STPR_line_thickness), static_cast<QWidget*>(BTN_line_library)})
        control->setEnabled(enabled);
}

// First puts the controls into a disabled default state (solid, black, thickness 1, no dashes),
// then enables and fills what the selection allows. An early return therefore leaves the defaults
// in place.
void BorderConfiguratorView::updatePanel()
{
    // Without this, setting the stepper below would emit valueChanged, run setLineThickness and
    // write the default thickness of 1 into the selected borders.
    const QSignalBlocker stepperBlock(STPR_line_thickness);
    PUB_mode->setEnabled(false);
    PUB_line_mode->setEnabled(false);
    PUB_line_mode->setCurrentIndex(0);
    CW_line_color->setEnabled(false);
    CW_line_color->setColor(Color::blackColor());
    BTN_color_menu->setEnabled(false);
    CMBB_line_thickness->setEnabled(false);
    CMBB_line_thickness->setEditText(QStringLiteral("1"));
    STPR_line_thickness->setEnabled(false);
    STPR_line_thickness->setValue(1.0);
    for (QLineEdit* cell : MTRX_dash_pattern) {
        cell->clear();
        cell->setEnabled(false);
    }
    BTN_line_library->setEnabled(false);
    PUB_style->setEnabled(isBorderSelected());
    BTN_remove->setEnabled(canRemoveBorder());
    BTN_library->setEnabled(_borderStyleDictionary && !_borderStyleDictionary->isEmpty());

    // With no edge picked there is no line to show, so the host's validation alone decides whether
    // the controls can be used; they keep their default values. A controller without validation
    // leaves them disabled.
    if (!isBorderSelected()) {
        if (_controller && _controller->hasValidationTarget()) {
            const bool canChange = _controller->validateSelectedFields();
            for (QWidget* control : {static_cast<QWidget*>(PUB_mode), static_cast<QWidget*>(PUB_line_mode),
                     static_cast<QWidget*>(CW_line_color), static_cast<QWidget*>(BTN_color_menu),
                     static_cast<QWidget*>(CMBB_line_thickness), static_cast<QWidget*>(STPR_line_thickness),
                     static_cast<QWidget*>(PUB_style)})
                control->setEnabled(canChange);
            BTN_remove->setEnabled(_controller->validateRemovingSelectedFields());
        }
        return;
    }

    PUB_mode->setEnabled(true);
    const QStringList edges = selectedBorders();
    std::vector<Ref<Dictionary>> lines;
    int shown = 0;
    int hidden = 0;
    for (const QString& edge : edges) {
        const Ref<Dictionary> line = lineStyleOfEdge(edge);
        lines.push_back(line);
        const QString style = line ? line->stringForKey(kStyle) : QString();
        // An edge with no entry, or with no style in it, counts as neither shown nor hidden, yet
        // it still counts in the total below.
        if (style.isEmpty())
            continue;
        if (style == kNone)
            ++hidden;
        else
            ++shown;
    }
    const int count = int(edges.size());
    // Show needs a visible line on every selected edge. With three edges selected, two solid and
    // one hidden or missing, shown is 2 against a count of 3, and the pop-up says Hide.
    selectTag(PUB_mode, shown == count ? 1 : -1);
    // With Hide the line controls stay disabled until the user picks Show, which enables them in
    // setShowLine.
    if (selectedTagOf(PUB_mode) != 1)
        return;

    // Each attribute is shown only when every selected edge has it and all agree.
    auto common = [&lines](const QString& key, auto same) -> Value {
        // The first line's value is the reference for the others. A nil result tells the caller to
        // leave the control at its default, so mixed colors show as black.
        Value first;
        for (const Ref<Dictionary>& line : lines) {
            const Value value = line ? line->objectForKey(key) : Value();
            if (value.isNil())
                return Value();
            if (first.isNil())
                first = value;
            else if (!same(first, value))
                return Value();
        }
        return first;
    };
    PUB_line_mode->setEnabled(true);
    const Value style = common(kStyle, [](const Value& a, const Value& b) { return a.toString() == b.toString(); });
    if (!style.isNil())
        PUB_line_mode->setCurrentIndex(lineModeIndex(style.toString()));
    CW_line_color->setEnabled(true);
    BTN_color_menu->setEnabled(true);
    const Value color = common(kColor, [](const Value& a, const Value& b) { return isSameColor(a.as<Color>(), b.as<Color>()); });
    if (!color.isNil())
        CW_line_color->setColor(color.as<Color>());
    CMBB_line_thickness->setEnabled(true);
    STPR_line_thickness->setEnabled(true);
    const Value thickness = common(kThickness, [](const Value& a, const Value& b) { return a.toDouble() == b.toDouble(); });
    // A zero or negative thickness is not shown; the controls keep their default of 1.
    if (!thickness.isNil() && thickness.toDouble() > 0) {
        CMBB_line_thickness->setEditText(numberText(thickness.toDouble()));
        STPR_line_thickness->setValue(thickness.toDouble());
    }
    // The mode is read back from the pop-up, so edges with different styles count as Solid here
    // and their patterns are not shown.
    const int mode = PUB_line_mode->currentIndex();
    if (mode == 2 || mode == 3) {
        const Value pattern = common(kDashPattern, [](const Value& a, const Value& b) {
            const Ref<Array> x = a.toArray();
            const Ref<Array> y = b.toArray();
            if (!x || !y || x->count() != y->count())
                return false;
            for (qsizetype i = 0; i < x->count(); ++i)
                if (x->objectAtIndex(i).toDouble() != y->objectAtIndex(i).toDouble())
                    return false;
            return true;
        });
        if (const Ref<Array> values = pattern.toArray()) {
            // A dotted pattern is shown but locked, and only a dashed one can be edited, which
            // matches the check in setDashPattern. If the patterns differ, the cells stay empty
            // and disabled.
            for (QLineEdit* cell : MTRX_dash_pattern)
                cell->setEnabled(mode == 3);
            setDashCells(values);
        }
    }
    BTN_line_library->setEnabled(true);
}

// --- The controls' actions ---

void BorderConfiguratorView::setShowLine()
{
    const int tag = selectedTagOf(PUB_mode);
    enableLineControls(tag == 1);
    // Show writes whatever the controls hold at that moment. After updatePanel has found hidden
    // edges, that is a solid black line of thickness 1 on each selected edge.
    setBorderStyle(tag == -1 ? noneStyle() : lineStyle());
}

void BorderConfiguratorView::setLineMode()
{
    // The cells must be cleared and given their starting length before lineStyle() reads them
    // further down. Changing from a dashed {5, 3, 6, 2} to Dotted thus gives {1}, not the old
    // lengths.
    for (QLineEdit* cell : MTRX_dash_pattern)
        cell->clear();
    const int mode = PUB_line_mode->currentIndex();
    for (QLineEdit* cell : MTRX_dash_pattern)
        cell->setEnabled(mode == 3);
    if (mode == 3)
        MTRX_dash_pattern[0]->setText(QStringLiteral("3"));
    else if (mode == 2)
        MTRX_dash_pattern[0]->setText(QStringLiteral("1"));
    // For selected edges the whole line is replaced, so color and thickness come from the controls
    // too, and edges without a line get one.
    if (isBorderSelected()) {
        setBorderStyle(lineStyle());
        return;
    }
    // With no edge picked the style is sent one attribute at a time, each as its own
    // changeAttribute call: three for a solid line, four for a dashed one with its pattern.
    if (const Ref<Dictionary> style = lineStyle())
        style->forEach([this](const QString& key, const Value& value) { setLineAttribute(value, key); });
}

void BorderConfiguratorView::setLineColor()
{
    // The new color is read from the well, so the well must be set before this runs. A well
    // without a color sends a nil value.
    setLineAttribute(CW_line_color->color() ? Value(CW_line_color->color()) : Value(), kColor);
}

// The sender tells which of the two thickness controls was used, and the other is matched to it. A
// stepper value of 1.5 first becomes the text "1.5", and that text is then read back as the value
// to apply.
void BorderConfiguratorView::setLineThickness(QWidget* sender)
{
    if (sender == STPR_line_thickness) {
        CMBB_line_thickness->setEditText(numberText(STPR_line_thickness->value()));
    } else {
        // Without the block, setting the stepper would emit valueChanged and run this method a
        // second time for the same change.
        const QSignalBlocker block(STPR_line_thickness);
        STPR_line_thickness->setValue(CMBB_line_thickness->currentText().toDouble());
    }
    setLineAttribute(CMBB_line_thickness->currentText().toDouble(), kThickness);
}

void BorderConfiguratorView::setDashPattern()
{
    if (PUB_line_mode->currentIndex() != 3)
        return;
    Ref<Array> pattern = dashPatternFromCells();
    if (pattern->isEmpty()) {
        // A pattern must start with a length: the plain dash stands in.
        pattern = numbers({3});
        // Rewrites the whole row so that the cells match what is applied. An empty first cell
        // followed by "4" reads as an empty pattern; the row becomes "3" and the 4 is cleared.
        setDashCells(pattern);
    }
    setLineAttribute(pattern, kDashPattern);
}

void BorderConfiguratorView::changeColorWithPalette()
{
    // A checkable button has already toggled when clicked is emitted, so unchecked here means that
    // this click has just released it.
    if (!BTN_color_menu->isChecked())
        return;
    ColorMenuPalette* menu = ColorMenuPalette::sharedInstance();
    // The color menu is one shared instance. If it is already showing, the button is released
    // again instead of staying pressed for a menu it did not open.
    if (menu->isVisible()) {
        BTN_color_menu->setDown(false);
        BTN_color_menu->setChecked(false);
        return;
    }
    menu->showPanelWithClient(this, CW_line_color, BTN_library->isHidden());
}

void BorderConfiguratorView::changeColorWithMenu(const Ref<Color>& color, QWidget* view)
{
    // The menu works with a view passed to it, so answers for any view other than this color well
    // are ignored.
    if (view != CW_line_color)
        return;
    // The well is set first because setLineColor takes its value from there.
    CW_line_color->setColor(color);
    setLineColor();
}

void BorderConfiguratorView::endChangeColorWithView(QWidget* view)
{
    if (view != CW_line_color)
        return;
    // Releases the button once the color choice has ended, so that the next click counts as a
    // press again.
    BTN_color_menu->setDown(false);
    BTN_color_menu->setChecked(false);
}

void BorderConfiguratorView::selectLineStyle(int tag)
{
    // Tag 1 takes preset index 0 and tag 12 takes index 11. Tag 0, the title, matches neither
    // branch and does nothing.
    if (tag >= 1 && tag <= 12)
        setBorderStyle(defaultLineStyles()->objectAtIndex(tag - 1).toDictionary());
    else if (tag == -1)
        setBorderStyle(noneStyle());
}

void BorderConfiguratorView::pasteLineStylesFromLibrary(int index)
{
    const Ref<Array> library = PaletteServices::arrayOf(PaletteServices::shared().customLineStyles);
    // The library is fetched anew for each choice and may be shorter than when the pop-up was
    // filled, so the index is checked against its present size.
    if (index < 0 || index >= library->count())
        return;
    const Ref<Dictionary> record = library->objectAtIndex(index).toDictionary();
    // In a library record the style key holds a whole line dictionary, whereas inside a line
    // dictionary the same key holds the style's name.
    if (record)
        setBorderStyle(record->dictionaryForKey(kStyle));
}

void BorderConfiguratorView::removeSelectedBorders()
{
    if (isBorderSelected()) {
        setBorderStyle(Dictionary::create());
        return;
    }
    if (_borderStyleDictionary && _borderStyleDictionary->isEmpty())
        _borderStyleDictionary = nullptr;
    // With no edge picked no entry is removed here; the controller is only told that something
    // happened.
    if (_controller)
        _controller->changeBorderStyle();
}

void BorderConfiguratorView::resetPanel()
{
    // Lets go of the color well only; the selection and the border dictionary stay as they are.
    CW_line_color->deactivate();
}

// --- Hit zones, clicks and hovering ---

std::vector<BorderConfiguratorView::Edge> BorderConfiguratorView::edgesAtPoint(
    QPointF point, bool* isCentre, bool* isCorner) const
{
    *isCentre = false;
    *isCorner = false;
    // The view is divided into 8 by 8 cells. Each side has a strip one cell deep, each diagonal
    // two squares of 2.5 cells, and the centre one cell. At 80 by 80 the cell is 10: (40, 5) hits
    // the top, (15, 15) the right diagonal, and (40, 20) lies in a gap and hits nothing.
    const double u = width() / 8.0;
    const double v = height() / 8.0;
    struct Zone {
        QRectF rect;
        std::vector<Edge> edges;
    };
    const Zone zones[] = {
        {QRectF(u, 0, 6 * u, v), {Top}},
        {QRectF(u, 7 * v, 6 * u, v), {Bottom}},
        {QRectF(0, v, u, 6 * v), {Left}},
        {QRectF(7 * u, v, u, 6 * v), {Right}},
        {QRectF(4.5 * u, v, 2.5 * u, 2.5 * v), {LeftDiagonal}},
        {QRectF(u, 4.5 * v, 2.5 * u, 2.5 * v), {LeftDiagonal}},
        {QRectF(u, v, 2.5 * u, 2.5 * v), {RightDiagonal}},
        {QRectF(4.5 * u, 4.5 * v, 2.5 * u, 2.5 * v), {RightDiagonal}},
    };
    // The first match wins. Since QRectF::contains includes the rectangle's border, a point shared
    // by two zones, such as (10, 5) at 80 by 80, goes to the top strip and not to the corner.
    for (const Zone& zone : zones)
        if (zone.rect.contains(point))
            return zone.edges;
    if (QRectF(3.5 * u, 3.5 * v, u, v).contains(point)) {
        *isCentre = true;
        return {Top, Bottom, Left, Right, LeftDiagonal, RightDiagonal};
    }
    // A corner stands for the four sides together, without the diagonals. The flag lets mouseDown
    // apply a different toggle rule than for a single edge.
    for (const QRectF& corner : {QRectF(0, 0, u, v), QRectF(7 * u, 0, u, v), QRectF(0, 7 * v, u, v),
             QRectF(7 * u, 7 * v, u, v)}) {
        if (corner.contains(point)) {
            *isCorner = true;
            return {Top, Bottom, Left, Right};
        }
    }
    return {};
}

void BorderConfiguratorView::mouseDown(QPointF point, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    bool isCentre = false;
    bool isCorner = false;
    const std::vector<Edge> edges = edgesAtPoint(point, &isCentre, &isCorner);
    if (isCentre) {
        // The centre selects all six edges unless they are all selected already, in which case it
        // clears them. Shift makes no difference here.
        const bool all = std::all_of(_selected.begin(), _selected.end(), [](bool s) { return s; });
        _selected.fill(!all);
    } else if (isCorner) {
        // The four sides act as one switch: with three of them selected a click completes the set,
        // and with four it clears them. Without Shift the diagonals are dropped as well.
        const bool sides = _selected[Top] && _selected[Bottom] && _selected[Left] && _selected[Right];
        for (Edge edge : {Top, Bottom, Left, Right})
            _selected[edge] = !sides;
        if (!shift)
            _selected[LeftDiagonal] = _selected[RightDiagonal] = false;
    } else if (edges.size() == 1) {
        const Edge edge = edges.front();
        // Read before the others are cleared, or the edge would always look unselected. With top
        // and left selected, a plain click on top leaves nothing selected, while a Shift-click
        // leaves left.
        const bool was = _selected[edge];
        if (!shift)
            _selected.fill(false);
        _selected[edge] = !was;
    } else if (!shift) {
        // A plain click in a gap between the zones clears the selection; with Shift it is kept.
        _selected.fill(false);
    }
    // The controls describe the selected edges, so they have to be reloaded after each click, even
    // when the dictionary has not changed.
    updatePanel();
    update();
}

void BorderConfiguratorView::mouseMoved(QPointF point)
{
    _mouseOn.fill(false);
    bool isCentre = false;
    bool isCorner = false;
    // While a button is held, the view keeps getting move events from outside its bounds, and
    // those must not highlight an edge.
    if (QRectF(rect()).contains(point))
        for (Edge edge : edgesAtPoint(point, &isCentre, &isCorner))
            _mouseOn[edge] = true;
    update();
}

void BorderConfiguratorView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseDown(event->position(), event->modifiers());
}

void BorderConfiguratorView::mouseMoveEvent(QMouseEvent* event)
{
    mouseMoved(event->position());
}

void BorderConfiguratorView::leaveEvent(QEvent*)
{
    // No move events follow once the pointer has left, so the last highlight would otherwise stay.
    _mouseOn.fill(false);
    update();
}

// --- Drawing ---

void BorderConfiguratorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double w = width();
    const double h = height();
    // The layers are painted from back to front: checkerboard, pale guides, hover tint, selection
    // tint and finally the real border lines, which must stay visible on top.
    drawCheckerInRect(painter, QRectF(0, 0, w, h), 5.0, Color::colorWithCalibratedWhite(0.9, 1.0),
        Color::colorWithCalibratedWhite(0.75, 1.0));
    painter.setRenderHint(QPainter::Antialiasing);
    // Each side runs along the middle of its hit strip, a sixteenth of the way in. The left
    // diagonal goes from top right to bottom left, through the two squares that select it.
    auto lineOf = [w, h](Edge edge) -> QLineF {
        switch (edge) {
        case Top:
            return QLineF(0, h / 16, w, h / 16);
        case Bottom:
            return QLineF(0, 15 * h / 16, w, 15 * h / 16);
        case Left:
            return QLineF(w / 16, 0, w / 16, h);
        case Right:
            return QLineF(15 * w / 16, 0, 15 * w / 16, h);
        case LeftDiagonal:
            return QLineF(w, 0, 0, h);
        default:
            return QLineF(0, 0, w, h);
        }
    };
    // An eighth of the average side, so in a square view a guide is as wide as its hit strip: (80
    // + 80) / 16 = 10.
    const double guide = (w + h) / 16.0;
    auto stroke = [&](QColor color, auto include) {
        painter.setPen(QPen(color, guide, Qt::SolidLine, Qt::FlatCap));
        for (int e = 0; e < EdgeCount; ++e)
            if (include(Edge(e)))
                painter.drawLine(lineOf(Edge(e)));
    };
    QColor light(Qt::lightGray);
    light.setAlphaF(0.6);
    stroke(light, [](Edge) { return true; });
    QColor dark(Qt::darkGray);
    dark.setAlphaF(0.35);
    // Selected edges are left out so that the hover tint does not darken the selection color.
    stroke(dark, [this](Edge e) { return _mouseOn[e] && !_selected[e]; });
    QColor selection = palette().color(QPalette::Highlight);
    selection.setAlphaF(0.35);
    stroke(selection, [this](Edge e) { return _selected[e]; });
    if (_borderStyleDictionary && !_borderStyleDictionary->isEmpty()) {
        // Inset by a sixteenth on each side, so the border lines lie on the centre lines of the
        // guides. At 80 by 80 the box starts at (5, 5) and measures 70 by 70.
        const QRectF box(w / 16, h / 16, 7 * w / 8, 7 * h / 8);
        drawBackgroundImageForLinesAroundRect(painter, box, _borderStyleDictionary, false);
        drawLinesAroundRect(painter, box, _borderStyleDictionary, true);
    }
}

} // namespace ziv
