/*
 * Keeps a date format as the text of one line edit and shows the current date written in it.
 * Typing and both pop-ups lead to changeFormat, which puts the chosen preset or element into the
 * field and then refreshes the sample. The field is the only place the format is held, so
 * dateFormat just reads it back. The code's own writes to the field block its signals, so that
 * textChanged does not run changeFormat a second time. The dated preset entries are built by the
 * first setDateFormat, not by the constructor.
 */
#include "stylesheet_editors/QUR_dateFormatView.h"

#include "platform/formats/CalendarFormat.h"
#include "platform/services/StringTables.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QLineEdit>

namespace ziv {

namespace {
// Stands in for an empty format both ways: when one is set and when an empty field is read.
const QString DefaultFormat = QStringLiteral("%c");
} // namespace

const QStringList& QUR_dateFormatView::presets()
{
    // A preset's position here becomes the tag of its menu item, through the copy in _forms.
    static const QStringList forms = {QStringLiteral("%c"), QStringLiteral("%A, %B %e, %Y"),
        QStringLiteral("%B %e, %Y"), QStringLiteral("%e %B %Y"), QStringLiteral("%Y/%m/%d"),
        QStringLiteral("%y/%m/%d"), QStringLiteral("%m/%d/%y"), QStringLiteral("%d/%m/%y"),
        QStringLiteral("%b %d, %Y"), QStringLiteral("%B %d"), QStringLiteral("%d %b %Y"),
        QStringLiteral("%H:%M:%S"), QStringLiteral("%I:%M")};
    return forms;
}

const QStringList& QUR_dateFormatView::elements()
{
    // The order must match the meanings array in the constructor entry by entry, with an empty
    // string wherever that array has nullptr. Note that %F is offered as milliseconds here, not as
    // the ISO date of C's strftime.
    static const QStringList all = {QStringLiteral("%Y"), QStringLiteral("%y"), QString(), QStringLiteral("%m"),
        QStringLiteral("%B"), QStringLiteral("%b"), QStringLiteral("%d"), QStringLiteral("%e"), QStringLiteral("%j"),
        QString(), QStringLiteral("%A"), QStringLiteral("%a"), QStringLiteral("%w"), QString(), QStringLiteral("%H"),
        QStringLiteral("%I"), QStringLiteral("%p"), QStringLiteral("%M"), QStringLiteral("%S"), QStringLiteral("%F"),
        QString(), QStringLiteral("%Z"), QStringLiteral("%z"), QString(), QStringLiteral("%c"), QStringLiteral("%x"),
        QStringLiteral("%X")};
    return all;
}

QUR_dateFormatView::QUR_dateFormatView(QWidget* parent)
    : QWidget(parent)
    , _forms(presets())
{
    setObjectName(QStringLiteral("VIEW_date_configurator"));
    auto* form = new QFormLayout(this);
    TEXT_format = new QLineEdit(this);
    TEXT_format->setObjectName(QStringLiteral("TEXT_format"));
    PUB_presets = new QComboBox(this);
    PUB_presets->setObjectName(QStringLiteral("PUB_presets"));
    // Item 0 of each pop-up is only its title, so real entries start at index 1.
    PUB_presets->addItem(localizedString(Strings, QStringLiteral("Presets")));
    PUB_format = new QComboBox(this);
    PUB_format->setObjectName(QStringLiteral("PUB_format"));
    PUB_format->addItem(localizedString(Strings, QStringLiteral("Insert")));
    // Element titles: the specifier and what it stands for.
    const char* meanings[] = {"Year with century", "Year without century", nullptr, "Month as number",
        "Month name", "Abbreviated month name", "Day of the month", "Day of the month, space padded",
        "Day of the year", nullptr, "Weekday name", "Abbreviated weekday name", "Weekday as number", nullptr,
        "Hour (24-hour clock)", "Hour (12-hour clock)", "AM/PM", "Minute", "Second", "Milliseconds", nullptr,
        "Time zone name", "Time zone offset", nullptr, "Date and time", "Date", "Time"};
    for (int i = 0; i < elements().size(); ++i) {
        // A separator takes up an index in a combo box, so element i stays at menu index i + 1:
        // "%m" is element 3 and menu item 4.
        if (elements().at(i).isEmpty())
            PUB_format->insertSeparator(PUB_format->count());
        else
            PUB_format->addItem(QStringLiteral("%1    ( %2 )")
                                    .arg(elements().at(i), localizedString(Strings, QString::fromLatin1(meanings[i]))));
    }
    TEXT_sample = new QLineEdit(this);
    TEXT_sample->setObjectName(QStringLiteral("TEXT_sample"));
    TEXT_sample->setReadOnly(true);
    form->addRow(localizedString(Strings, QStringLiteral("Format:")), TEXT_format);
    form->addRow(QString(), PUB_presets);
    form->addRow(QString(), PUB_format);
    form->addRow(localizedString(Strings, QStringLiteral("Sample:")), TEXT_sample);
    connect(TEXT_format, &QLineEdit::textChanged, this, [this] { changeFormat(TEXT_format); });
    // activated fires for the user's choices only, so putting the title back with setCurrentIndex
    // does not come round again.
    connect(PUB_presets, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            changeFormat(PUB_presets);
        PUB_presets->setCurrentIndex(0);
    });
    connect(PUB_format, &QComboBox::activated, this, [this] {
        changeFormat(PUB_format);
        PUB_format->setCurrentIndex(0);
    });
}

void QUR_dateFormatView::makeUpGUI()
{
    // One moment serves all presets, so their samples agree with each other.
    const QDateTime now = QDateTime::currentDateTime();
    // Everything but the title goes, which lets this be called again without doubling the entries.
    while (PUB_presets->count() > 1)
        PUB_presets->removeItem(PUB_presets->count() - 1);
    for (int i = 0; i < _forms.size(); ++i)
        PUB_presets->addItem(
            QStringLiteral("%1    ( %2 )").arg(stringWithCalendarFormat(now, _forms.at(i)), _forms.at(i)), i);
    _guiInitDone = true;
}

void QUR_dateFormatView::setDateFormat(const QString& format)
{
    if (!_guiInitDone)
        makeUpGUI();
    // Without the blocker a changed text would run changeFormat through textChanged and then again
    // through the direct call below. That call is needed because setText is silent here.
    const QSignalBlocker blocker(TEXT_format);
    TEXT_format->setText(format.isEmpty() ? DefaultFormat : format);
    changeFormat(TEXT_format);
}

QString QUR_dateFormatView::dateFormat() const
{
    const QString format = TEXT_format->text();
    return format.isEmpty() ? DefaultFormat : format;
}

void QUR_dateFormatView::changeFormat(QObject* sender)
{
    if (sender == PUB_format) {
        // The unsigned subtraction rejects the title and a missing selection with one test: index
        // 0 wraps to the largest unsigned value, which is beyond the 27 elements, while index 1
        // gives element 0, "%Y".
        const unsigned element = unsigned(PUB_format->currentIndex()) - 1u;
        if (element >= unsigned(elements().size()))
            return;
        // The element replaces the field's selection at its cursor, as typing would.
        const QSignalBlocker blocker(TEXT_format);
        TEXT_format->insert(elements().at(int(element)));
    } else if (sender == PUB_presets) {
        // The title carries no data, so its tag is invalid and the field stays as it is.
        const QVariant tag = PUB_presets->currentData();
        if (!tag.isValid() || tag.toInt() < 0 || tag.toInt() >= _forms.size())
            return;
        const QSignalBlocker blocker(TEXT_format);
        TEXT_format->setText(_forms.at(tag.toInt()));
    } else if (sender != TEXT_format) {
        return;
    }
    refreshSample();
}

void QUR_dateFormatView::refreshSample()
{
    // The clock is read at each refresh, so the sample shows the time of the last change and does
    // not tick.
    TEXT_sample->setText(stringWithCalendarFormat(QDateTime::currentDateTime(), TEXT_format->text()));
}

} // namespace ziv
