/*
 * Edits a number format as patterns, colours, separators and limits for positive, negative and
 * zero values, with live samples beside them. setNumberFormat spreads a dictionary over the
 * controls, and numberFormat builds a fresh one from them, so the controls are the only store of
 * the format. User edits reach changeFormat, which redraws the samples from what numberFormat
 * returns. Picking a row in the preset table loads that preset through the same path. _loading
 * keeps check boxes and table from reacting while the code itself sets them.
 */
#include "stylesheet_editors/QUR_numberFormatView.h"

#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "toolbox/Colors.h"
#include "toolbox/Numbers.h"
#include "toolbox_widgets/ColorWell.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <limits>

namespace ziv {

namespace {

// The shown texts are mere examples for the table; the patterns and flags are what presetFormat
// turns into a format.
struct Preset {
    const char* shownPositive;
    const char* shownNegative;
    const char* positive;
    const char* zero;
    const char* negative;
    bool thousandSeparators;
    bool redNegative;
};

// The position is the preset's number and its table row at once. The third entry, for instance,
// puts negative amounts in parentheses and colours them red.
constexpr Preset Presets[QUR_numberFormatView::PresetCount] = {
    {"9,999.99", "-9,999.99", "#,##0.00", "0.00", "-#,##0.00", true, false},
    {"$ 9,999.99", "-$ 9,999.99", "$ #,##0.00", "$ 0.00", "-$ #,##0.00", true, false},
    {"$ 9,999.99", "($ 9,999.99)", "$ #,##0.00", "$ 0.00", "($ #,##0.00)", true, true},
    {"9999.99", "-9999.99", "0.00", "0.00", "-0.00", false, false},
    {"100", "-100", "0", "0", "0", false, false},
    {"00100", "-00100", "00000", "00000", "-00000", false, false},
    {"100%", "-100%", "0%", "0%", "-0%", false, false},
    {"99.99%", "-99.99%", "0.00%", "0.00%", "-0.00%", false, false},
};

// Positive, negative, zero is the order shared by these keys and the arrays of fields, colour
// wells, titles, defaults and sample labels. One index addresses them together, so a change of
// order must be made in all of them.
const char* const SignKeys[3] = {"positive", "negative", "zero"};
const char* const StyleKeys[3] = {"positive text styles", "negative text styles", "zero text styles"};

// Text that does not read as a decimal number is kept as "not a number" rather than dropped.
Value decimalNumber(const QString& text)
{
    // The NaN keeps the entry in the dictionary: "abc" as a minimum is stored as a number that is
    // not one, whereas an empty field stores nothing.
    const Value number = Value::decimal(text.trimmed());
    return number ? number : Value(std::numeric_limits<double>::quiet_NaN());
}

// Turns formatted text into rich text for a label. Only the foreground and background colours are
// carried over; other attributes do not show in the sample.
QString htmlOf(const FormattedText& text)
{
    QString style;
    if (text.attributes) {
        // QColor::name gives the colour as # and six hex digits, so any transparency is dropped.
        if (const Ref<Color> color = text.attributes->objectForKey(ForegroundColorAttributeName).as<Color>())
            style += QStringLiteral("color:%1;").arg(color->toQColor().name());
        if (const Ref<Color> color = text.attributes->objectForKey(BackgroundColorAttributeName).as<Color>())
            style += QStringLiteral("background-color:%1;").arg(color->toQColor().name());
    }
    // Escaping stops a "<" or "&" from a pattern being read as markup. Both arguments go into one
    // arg call, which fills the places in a single pass; with two chained calls, a "%2" inside the
    // first text would be replaced as well.
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text.string.toHtmlEscaped());
}

} // namespace

QString QUR_numberFormatView::presetShown(int row, bool negative)
{
    if (row < 0 || row >= PresetCount)
        return QString();
    return QString::fromUtf8(negative ? Presets[row].shownNegative : Presets[row].shownPositive);
}

// Builds a new dictionary on each call, so callers can change the result without touching the
// presets. A row outside the table gives null.
Ref<Dictionary> QUR_numberFormatView::presetFormat(int row)
{
    if (row < 0 || row >= PresetCount)
        return nullptr;
    const Preset& preset = Presets[row];
    Ref<Dictionary> format = Dictionary::create();
    format->setObject(Value(QString::fromUtf8(preset.positive)), QStringLiteral("positive"));
    format->setObject(Value(QString::fromUtf8(preset.zero)), QStringLiteral("zero"));
    format->setObject(Value(QString::fromUtf8(preset.negative)), QStringLiteral("negative"));
    // The key is added only when the option is on, because setNumberFormat looks at its presence;
    // storing false would still tick the box.
    if (preset.thousandSeparators)
        format->setBool(true, QStringLiteral("1000 separators"));
    // The colour sits in a nested dictionary under the foreground attribute, the same shape that
    // numberFormat writes and setNumberFormat reads.
    if (preset.redNegative)
        format->setObject(
            Value(Dictionary::create({{ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(1, 0, 0, 1))}})),
            QStringLiteral("negative text styles"));
    return format;
}

QUR_numberFormatView::QUR_numberFormatView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VIEW_number_configurator"));
    auto* grid = new QGridLayout(this);
    TBLV_samples = new QTableWidget(PresetCount, 2, this);
    TBLV_samples->setObjectName(QStringLiteral("TBLV_samples"));
    TBLV_samples->setHorizontalHeaderLabels(
        {localizedString(Strings, QStringLiteral("Positive")), localizedString(Strings, QStringLiteral("Negative"))});
    TBLV_samples->verticalHeader()->hide();
    TBLV_samples->setSelectionBehavior(QAbstractItemView::SelectRows);
    TBLV_samples->setSelectionMode(QAbstractItemView::SingleSelection);
    TBLV_samples->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < PresetCount; ++row)
        for (int column = 0; column < 2; ++column)
            TBLV_samples->setItem(row, column, new QTableWidgetItem(presetShown(row, column == 1)));
    // The table spans three grid rows, so the patterns and the options can stack in the column
    // beside it.
    grid->addWidget(TBLV_samples, 0, 0, 3, 1);

    TEXT_format_positive = makeField("TEXT_format_positive", this);
    TEXT_format_negative = makeField("TEXT_format_negative", this);
    TEXT_format_zero = makeField("TEXT_format_zero", this);
    CW_color_positive = new ColorWell(QStringLiteral("CW_color_positive"), this);
    CW_color_negative = new ColorWell(QStringLiteral("CW_color_negative"), this);
    CW_color_zero = new ColorWell(QStringLiteral("CW_color_zero"), this);
    TEXT_sample_positive = new QLabel(this);
    TEXT_sample_positive->setObjectName(QStringLiteral("TEXT_sample_positive"));
    TEXT_sample_negative = new QLabel(this);
    TEXT_sample_negative->setObjectName(QStringLiteral("TEXT_sample_negative"));
    TEXT_sample_zero = new QLabel(this);
    TEXT_sample_zero->setObjectName(QStringLiteral("TEXT_sample_zero"));
    // The labels are kept in an array too, in the shared sign order, so updateSamples can fill
    // them in a loop.
    _sampleLabels[0] = TEXT_sample_positive;
    _sampleLabels[1] = TEXT_sample_negative;
    _sampleLabels[2] = TEXT_sample_zero;
    auto* patterns = new QGridLayout;
    QLineEdit* fields[3] = {TEXT_format_positive, TEXT_format_negative, TEXT_format_zero};
    ColorWell* wells[3] = {CW_color_positive, CW_color_negative, CW_color_zero};
    const char* titles[3] = {"Positive:", "Negative:", "Zero:"};
    for (int i = 0; i < 3; ++i) {
        patterns->addWidget(new QLabel(localizedString(Strings, QString::fromLatin1(titles[i])), this), i, 0);
        patterns->addWidget(fields[i], i, 1);
        patterns->addWidget(wells[i], i, 2);
        patterns->addWidget(_sampleLabels[i], i, 3);
        // The pointer is copied into the lambda, since the fields array is local and gone by the
        // time the signal arrives. editingFinished is not sent by setText, so no _loading check is
        // needed.
        connect(fields[i], &QLineEdit::editingFinished, this, [this, field = fields[i]] { changeFormat(field); });
        wells[i]->setAction([this, well = wells[i]] { changeFormat(well); });
    }
    grid->addLayout(patterns, 0, 1);

    auto* options = new QFormLayout;
    TEXT_minimum = makeField("TEXT_minimum", this);
    TEXT_maximum = makeField("TEXT_maximum", this);
    TEXT_separator_decimal = makeField("TEXT_separator_decimal", this);
    TEXT_separator_thousand = makeField("TEXT_separator_thousand", this);
    TEXT_sample_number = makeField("TEXT_sample_number", this);
    BTN_1000_separator = new QCheckBox(localizedString(Strings, QStringLiteral("Thousand separators")), this);
    BTN_1000_separator->setObjectName(QStringLiteral("BTN_1000_separator"));
    BTN_localize = new QCheckBox(localizedString(Strings, QStringLiteral("Localize")), this);
    BTN_localize->setObjectName(QStringLiteral("BTN_localize"));
    options->addRow(localizedString(Strings, QStringLiteral("Minimum:")), TEXT_minimum);
    options->addRow(localizedString(Strings, QStringLiteral("Maximum:")), TEXT_maximum);
    options->addRow(localizedString(Strings, QStringLiteral("Decimal separator:")), TEXT_separator_decimal);
    options->addRow(localizedString(Strings, QStringLiteral("Thousand separator:")), TEXT_separator_thousand);
    options->addRow(QString(), BTN_1000_separator);
    options->addRow(QString(), BTN_localize);
    options->addRow(localizedString(Strings, QStringLiteral("Sample value:")), TEXT_sample_number);
    grid->addLayout(options, 1, 1);
    for (QLineEdit* field : {TEXT_minimum, TEXT_maximum, TEXT_separator_decimal, TEXT_separator_thousand, TEXT_sample_number})
        connect(field, &QLineEdit::editingFinished, this, [this, field] { changeFormat(field); });
    // Unlike the text fields, a check box sends toggled on setChecked as well. Without the check,
    // loading a format would redraw samples from half-filled controls.
    for (QCheckBox* box : {BTN_1000_separator, BTN_localize})
        connect(box, &QCheckBox::toggled, this, [this, box] {
            if (!_loading)
                changeFormat(box);
        });
    connect(TBLV_samples, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!_loading)
            tableViewSelectionDidChange();
    });
    // A null format loads the first preset, so the view never starts with blank patterns or
    // samples.
    setNumberFormat(nullptr);
}

// Null and empty dictionaries both stand for the first preset. In other formats a missing key gets
// a default: a standard pattern, black, an empty text or an unticked box, so nothing from the
// previous format survives.
void QUR_numberFormatView::setNumberFormat(const Ref<Dictionary>& given)
{
    const Ref<Dictionary> format = given && !given->isEmpty() ? given : presetFormat(0);
    _loading = true;
    const char* defaults[3] = {"#,##0.00", "-#,##0.00", "0.00"};
    QLineEdit* fields[3] = {TEXT_format_positive, TEXT_format_negative, TEXT_format_zero};
    ColorWell* wells[3] = {CW_color_positive, CW_color_negative, CW_color_zero};
    for (int i = 0; i < 3; ++i) {
        const Value pattern = format->objectForKey(QString::fromLatin1(SignKeys[i]));
        // A pattern that is missing or not a string falls back to the two-decimal default for its
        // sign; an empty string is taken as it is.
        fields[i]->setText(pattern.isString() ? pattern.toString() : QString::fromLatin1(defaults[i]));
        Ref<Color> color;
        if (const Ref<Dictionary> styles = format->dictionaryForKey(QString::fromLatin1(StyleKeys[i])))
            color = styles->objectForKey(ForegroundColorAttributeName).as<Color>();
        // Black stands for "no colour given", and numberFormat leaves black out again, so an
        // uncoloured format comes back uncoloured.
        wells[i]->setColor(color ? color : Color::blackColor());
    }
    const Value thousand = format->objectForKey(QStringLiteral("thousand separator"));
    TEXT_separator_thousand->setText(thousand.isString() ? thousand.toString() : QString());
    const Value decimal = format->objectForKey(QStringLiteral("decimal separator"));
    TEXT_separator_decimal->setText(decimal.isString() ? decimal.toString() : QString());
    // Presence counts, not the stored value: a stored NO still turns the switch on.
    BTN_1000_separator->setChecked(format->containsKey(QStringLiteral("1000 separators")));
    // Presence decides here too.
    BTN_localize->setChecked(format->containsKey(QStringLiteral("localize")));
    // A decimal keeps its own text, digit for digit. Other numbers are printed with 17 significant
    // digits, enough to read the same double back, though 0.1 then appears as 0.10000000000000001.
    // An absent limit empties the field.
    auto bound = [&](QLineEdit* field, const char* key) {
        const Value number = format->objectForKey(QString::fromLatin1(key));
        if (!number)
            field->setText(QString());
        else if (number.type() == Value::Type::Decimal)
            field->setText(number.decimalText());
        else
            field->setText(QString::number(number.toDouble(), 'g', 17));
    };
    bound(TEXT_minimum, "minimum");
    bound(TEXT_maximum, "maximum");
    // The flag is lowered before the refresh, which then runs once with the controls completely
    // filled.
    _loading = false;
    changeFormat(nullptr);
}

// Keys appear only for settings that differ from empty, black or off, which setNumberFormat
// restores as defaults. The result holds just what the controls can show; other entries of a
// loaded dictionary are not carried through.
Ref<Dictionary> QUR_numberFormatView::numberFormat() const
{
    Ref<Dictionary> format = Dictionary::create();
    const QLineEdit* fields[3] = {TEXT_format_positive, TEXT_format_negative, TEXT_format_zero};
    const ColorWell* wells[3] = {CW_color_positive, CW_color_negative, CW_color_zero};
    for (int i = 0; i < 3; ++i)
        if (!fields[i]->text().isEmpty())
            format->setObject(Value(fields[i]->text()), QString::fromLatin1(SignKeys[i]));
    for (int i = 0; i < 3; ++i) {
        const Ref<Color> color = wells[i]->color();
        // An explicitly chosen black is indistinguishable from no colour and is not written.
        if (color && !isSameColor(color, Color::blackColor()))
            format->setObject(Value(Dictionary::create({{ForegroundColorAttributeName, Value(color)}})),
                QString::fromLatin1(StyleKeys[i]));
    }
    // The separator text and the thousand separators switch are independent keys: a text here is
    // stored even while the box is unticked.
    if (!TEXT_separator_thousand->text().isEmpty())
        format->setObject(Value(TEXT_separator_thousand->text()), QStringLiteral("thousand separator"));
    if (!TEXT_separator_decimal->text().isEmpty())
        format->setObject(Value(TEXT_separator_decimal->text()), QStringLiteral("decimal separator"));
    if (BTN_1000_separator->isChecked())
        format->setBool(true, QStringLiteral("1000 separators"));
    if (BTN_localize->isChecked())
        format->setBool(true, QStringLiteral("localize"));
    // The emptiness test comes before the conversion, so that no limit and an unreadable limit
    // stay different: the first has no key, the second holds NaN.
    if (!TEXT_minimum->text().isEmpty())
        format->setObject(decimalNumber(TEXT_minimum->text()), QStringLiteral("minimum"));
    if (!TEXT_maximum->text().isEmpty())
        format->setObject(decimalNumber(TEXT_maximum->text()), QStringLiteral("maximum"));
    return format;
}

// The sender does not matter, as the whole format is read afresh from the controls; that is why
// setNumberFormat may pass null.
void QUR_numberFormatView::changeFormat(QObject* sender)
{
    (void)sender;
    updateSamples();
}

void QUR_numberFormatView::updateSamples()
{
    const Ref<Dictionary> format = numberFormat();
    // Text that is not a number reads as 0 and so also ends up with DefaultSampleValue.
    double value = TEXT_sample_number->text().toDouble();
    // Zero would make the three samples alike.
    if (TEXT_sample_number->text().isEmpty() || value == 0)
        value = DefaultSampleValue;
    // With 12.5 as the sample value, the three labels show 12.5, -12.5 and 0, each formatted under
    // the current settings.
    _samples[0] = stringFromNumberForFormat(value, format, nullptr);
    _samples[1] = stringFromNumberForFormat(-value, format, nullptr);
    _samples[2] = stringFromNumberForFormat(0.0, format, nullptr);
    for (int i = 0; i < 3; ++i)
        _sampleLabels[i]->setText(htmlOf(_samples[i]));
}

// Puts the panel in its starting state: the default sample number, the first preset and its row
// selected.
void QUR_numberFormatView::initPanel()
{
    TEXT_sample_number->setText(QString::number(DefaultSampleValue, 'g', 16));
    setNumberFormat(presetFormat(0));
    // selectRow sends the selection signal, which would load the same preset a second time; the
    // flag holds that back.
    _loading = true;
    TBLV_samples->selectRow(0);
    _loading = false;
    updateSamples();
}

void QUR_numberFormatView::tableViewSelectionDidChange()
{
    const QList<QTableWidgetItem*> selected = TBLV_samples->selectedItems();
    // Losing the selection keeps the current format instead of resetting it.
    if (selected.isEmpty())
        return;
    // Whole rows are selected, so both cells share one row and the first is enough. Loading the
    // preset replaces patterns, colours, separators and limits typed before, but leaves the sample
    // number alone.
    setNumberFormat(presetFormat(selected.first()->row()));
    updateSamples();
}

} // namespace ziv
