/*
 * Builds one shared panel of seven number fields and converts between their contents and a
 * duration text. A single unit table drives the layout, the reading and the writing, and it is
 * matched to the fields purely by index. Text coming in is split into a dictionary by unit key and
 * spread over the fields; going out, the fields are checked for whole numbers and joined with
 * their suffixes.
 */
#include "palettes/DurationPickerPanel.h"

#include "toolbox/AdvancedLog.h"
#include "toolbox/Numbers.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace ziv {

namespace {

DurationPickerPanel* g_sharedDurationPicker = nullptr;

// The key names both the field object and the entry in the parsed dictionary, the suffix goes into
// the duration text, and the title is the translatable label. Suffixes depend on case: "M" is
// months, "m" is minutes.
struct DurationUnitField {
    const char* key;
    const char* suffix;
    const char* title;
};

// The answer's order, which is also the order of the fields on the panel.
constexpr std::array<DurationUnitField, 7> kUnits = {{
    {"year", "y", QT_TRANSLATE_NOOP("DurationPickerPanel", "Years")},
    {"month", "M", QT_TRANSLATE_NOOP("DurationPickerPanel", "Months")},
    {"week", "w", QT_TRANSLATE_NOOP("DurationPickerPanel", "Weeks")},
    {"day", "d", QT_TRANSLATE_NOOP("DurationPickerPanel", "Days")},
    {"hour", "h", QT_TRANSLATE_NOOP("DurationPickerPanel", "Hours")},
    {"minute", "m", QT_TRANSLATE_NOOP("DurationPickerPanel", "Minutes")},
    {"second", "s", QT_TRANSLATE_NOOP("DurationPickerPanel", "Seconds")},
}};

// The field's whole number; nothing when its text is not one. An empty field is 0.
std::optional<long long> integerOfField(const QLineEdit* field)
{
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    // Text such as "1.5" or a number too large for long long clears ok, so the caller sees no
    // value instead of a wrong one.
    const long long number = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace

DurationPickerPanel* DurationPickerPanel::madeInstance()
{
    return g_sharedDurationPicker;
}

DurationPickerPanel* DurationPickerPanel::sharedInstance()
{
    if (!g_sharedDurationPicker)
        g_sharedDurationPicker = new DurationPickerPanel;
    return g_sharedDurationPicker;
}

DurationPickerPanel* DurationPickerPanel::allocInit()
{
    if (g_sharedDurationPicker)
        ADVANCED_LOG("Attempt to allocate more than one DurationPickerMenu object!");
    return sharedInstance();
}

DurationPickerPanel::DurationPickerPanel()
    : PopUpPickerPanel(QStringLiteral("DurationPickerPanel"))
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Must follow the order of kUnits, as must fields(). The members are declared in another
    // order, with days before weeks, so the declaration cannot serve as a guide.
    QLineEdit** outlets[]
        = {&TEXT_years, &TEXT_months, &TEXT_weeks, &TEXT_days, &TEXT_hours, &TEXT_minutes, &TEXT_seconds};
    for (int i = 0; i < int(kUnits.size()); ++i) {
        auto* field = new QLineEdit(window());
        field->setObjectName(QStringLiteral("TEXT_%1s").arg(QString::fromLatin1(kUnits[i].key)));
        field->setAlignment(Qt::AlignRight);
        field->setFixedWidth(64);
        // textEdited fires for the user's typing but not for setText, which is why
        // setDurationWithString clears the error itself.
        connect(field, &QLineEdit::textEdited, this, [this] { clearError(); });
        auto* label = new QLabel(tr(kUnits[i].title), window());
        label->setBuddy(field);
        grid->addWidget(label, i, 0);
        grid->addWidget(field, i, 1);
        *outlets[i] = field;
    }
    contentLayout()->addLayout(grid);
}

QWidget* DurationPickerPanel::initialFocus() const
{
    TEXT_years->selectAll();
    return TEXT_years;
}

std::array<QLineEdit*, 7> DurationPickerPanel::fields() const
{
    return {TEXT_years, TEXT_months, TEXT_weeks, TEXT_days, TEXT_hours, TEXT_minutes, TEXT_seconds};
}

QString DurationPickerPanel::durationString() const
{
    QString duration;
    const auto all = fields();
    for (size_t i = 0; i < all.size(); ++i) {
        // A field with unreadable text counts as 0 here and is left out; endEditing is what
        // reports it. Months 2 and minutes 5 give "2M 5m ".
        const long long number = integerOfField(all[i]).value_or(0);
        if (number > 0)
            duration += QStringLiteral("%1%2 ").arg(number).arg(QString::fromLatin1(kUnits[i].suffix));
    }
    return duration;
}

void DurationPickerPanel::setDurationWithString(const QString& text)
{
    const Ref<Dictionary> units = Dictionary::create();
    durationStringFromString(text, units);
    const auto all = fields();
    for (size_t i = 0; i < all.size(); ++i) {
        const Value count = units->objectForKey(QString::fromLatin1(kUnits[i].key));
        all[i]->setText(count.isNil() ? QString() : QString::number(count.toString().toLongLong()));
    }
    clearError();
}

bool DurationPickerPanel::endEditing()
{
    const auto all = fields();
    for (size_t i = 0; i < all.size(); ++i) {
        // Tests whether there is a number, not whether it differs from 0, so a field holding 0 or
        // nothing passes. The first field that fails ends the check.
        if (integerOfField(all[i]))
            continue;
        showError(
            tr("\u201c%1\u201d is not a whole number of %2. Type digits only, or leave the field empty.")
                .arg(all[i]->text(), tr(kUnits[i].title).toLower()));
        all[i]->setFocus();
        all[i]->selectAll();
        return false;
    }
    return true;
}

} // namespace ziv
