/*
 * Builds the editor for one date format and keeps its sample line in step with the text. The
 * specifier pop-up, the preset pop-up and typing each end in updateSample, which shows either the
 * present time in that format or the reason it is refused, and then in sendAction, which calls the
 * owner's callback. The text field is the only store of the format. setDateFormat is the owner's
 * way in: its first call also fills the preset pop-up, and it sends no action.
 */
#include "Plugins_non_bundled/PreferencePanes/DateFormat/PreferencePaneDateFormatterView.h"

#include "platform/formats/CalendarFormat.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace ziv {

namespace {

QString sampleOf(const QString& format)
{
    return format.isEmpty() ? QString() : stringWithCalendarFormat(QDateTime::currentDateTime(), format);
}

} // namespace

// Position matters here: item n of the pop-up is entry n - 1 of this list, because the title takes
// index 0. Separators count as items too, so the empty entries must stay in the list to keep both
// sides aligned.
const QStringList& PreferencePaneDateFormatterView::specifiers()
{
    static const QStringList list = {QStringLiteral("%Y"), QStringLiteral("%y"), QString(),
        QStringLiteral("%m"), QStringLiteral("%B"), QStringLiteral("%b"), QStringLiteral("%d"),
        QStringLiteral("%e"), QStringLiteral("%j"), QString(), QStringLiteral("%A"), QStringLiteral("%a"),
        QStringLiteral("%w"), QString(), QStringLiteral("%H"), QStringLiteral("%I"), QStringLiteral("%p"),
        QStringLiteral("%M"), QStringLiteral("%S"), QStringLiteral("%F"), QString(), QStringLiteral("%Z"),
        QStringLiteral("%z"), QString(), QStringLiteral("%c"), QStringLiteral("%x"), QStringLiteral("%X")};
    return list;
}

const QStringList& PreferencePaneDateFormatterView::presets()
{
    static const QStringList list = {QStringLiteral("%c"), QStringLiteral("%A, %B %e, %Y"),
        QStringLiteral("%B %e, %Y"), QStringLiteral("%e %B %Y"), QStringLiteral("%Y/%m/%d"),
        QStringLiteral("%y/%m/%d"), QStringLiteral("%m/%d/%y"), QStringLiteral("%d/%m/%y"),
        QStringLiteral("%b %d, %Y"), QStringLiteral("%B %d"), QStringLiteral("%d %b %Y"),
        QStringLiteral("%H:%M:%S"), QStringLiteral("%I:%M")};
    return list;
}

QString PreferencePaneDateFormatterView::formatProblem(const QString& format)
{
    // The leading "%" in this set lets "%%" through as an escaped percent sign.
    static const QString known = QStringLiteral("%aAbBcdeFHIjmMpSwxXyYZz");
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%'))
            continue;
        // A "%" in the last place has no letter to look up, so this test must come before format[i
        // + 1] is read.
        if (i + 1 >= format.size())
            return QObject::tr("The format \u201c%1\u201d ends with a lone \u201c%\u201d.").arg(format);
        if (!known.contains(format[i + 1]))
            return QObject::tr(
                "The format \u201c%1\u201d has \u201c%%2\u201d, which names no part of a date.")
                .arg(format, format[i + 1]);
        // Steps over the letter just checked. In "%%" the second "%" would otherwise be taken for
        // the start of a new sequence and reported as a lone one.
        ++i;
    }
    return {};
}

PreferencePaneDateFormatterView::PreferencePaneDateFormatterView(const QString& objectName, QWidget* parent)
    : QWidget(parent)
    , _forms(presets())
{
    setObjectName(objectName);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    TEXT_format = new QLineEdit(this);
    TEXT_format->setObjectName(QStringLiteral("TEXT_format"));
    PUB_presets = new QComboBox(this);
    PUB_presets->setObjectName(QStringLiteral("PUB_presets"));
    PUB_presets->addItem(tr("Presets"));
    PUB_format = new QComboBox(this);
    PUB_format->setObjectName(QStringLiteral("PUB_format"));
    PUB_format->addItem(tr("Insert"));
    for (const QString& specifier : specifiers()) {
        if (specifier.isEmpty())
            PUB_format->insertSeparator(PUB_format->count());
        else
            PUB_format->addItem(specifier);
    }
    TEXT_sample = new QLabel(this);
    TEXT_sample->setObjectName(QStringLiteral("TEXT_sample"));
    TEXT_sample->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(TEXT_format, 0, 0);
    grid->addWidget(PUB_presets, 0, 1);
    grid->addWidget(PUB_format, 0, 2);
    grid->addWidget(TEXT_sample, 1, 0, 1, 3);
    grid->setColumnStretch(0, 1);

    // The pop-up acts as a menu: it goes back to its title at once, while the chosen index travels
    // on as an argument.
    connect(PUB_format, &QComboBox::activated, this, [this](int index) {
        PUB_format->setCurrentIndex(0);
        changeFormatFromSpecifier(index);
    });
    connect(PUB_presets, &QComboBox::activated, this, [this](int index) {
        // The tag is the preset's position in _forms. The title was added without one, so choosing
        // it does nothing.
        const QVariant tag = PUB_presets->itemData(index);
        PUB_presets->setCurrentIndex(0);
        if (tag.isValid())
            changeFormatFromPreset(tag.toInt());
    });
    // textEdited is not emitted by setText, so setDateFormat does not send the action back to its
    // caller.
    connect(TEXT_format, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    connect(TEXT_format, &QLineEdit::returnPressed, this, [this] { changeFormat(); });
}

void PreferencePaneDateFormatterView::makeUpGUI()
{
    // The title at index 0 stays, and everything after it is rebuilt.
    while (PUB_presets->count() > 1)
        PUB_presets->removeItem(1);
    for (int i = 0; i < _forms.size(); ++i)
        PUB_presets->addItem(QStringLiteral("%1    ( %2 )").arg(sampleOf(_forms[i]), _forms[i]), i);
    _guiInitDone = true;
}

void PreferencePaneDateFormatterView::setDateFormat(const QString& format)
{
    // The preset samples are worked out once, at the first format shown, so they keep the time of
    // that moment. The sample line below the field is computed anew at each change.
    if (!_guiInitDone)
        makeUpGUI();
    TEXT_format->setText(format.isEmpty() ? QStringLiteral("%c") : format);
    updateSample();
}

QString PreferencePaneDateFormatterView::dateFormat() const
{
    return TEXT_format->text().isEmpty() ? QStringLiteral("%c") : TEXT_format->text();
}

void PreferencePaneDateFormatterView::setEnabled(bool enabled)
{
    // QWidget::setEnabled is not virtual, so this version runs only when called through this
    // class. Enabling again does not bring the emptied text back; until setDateFormat is called,
    // dateFormat answers "%c".
    for (QWidget* control :
        std::initializer_list<QWidget*> {PUB_presets, PUB_format, TEXT_format, TEXT_sample})
        control->setEnabled(enabled);
    if (!enabled) {
        TEXT_format->clear();
        TEXT_sample->clear();
    }
}

void PreferencePaneDateFormatterView::changeFormatFromSpecifier(int index)
{
    // Index 0 is the pop-up's title; the separators insert nothing either.
    if (index <= 0 || index > specifiers().size() || specifiers()[index - 1].isEmpty())
        return;
    if (!TEXT_format->hasFocus())
        TEXT_format->setFocus();
    // Goes in at the caret and replaces any selected text. Index 1 inserts "%Y", the first entry
    // of the list.
    TEXT_format->insert(specifiers()[index - 1]);
    changeFormat();
}

void PreferencePaneDateFormatterView::changeFormatFromPreset(int tag)
{
    if (tag < 0 || tag >= _forms.size())
        return;
    TEXT_format->setText(_forms[tag]);
    changeFormat();
}

void PreferencePaneDateFormatterView::changeFormat()
{
    updateSample();
    sendAction();
}

void PreferencePaneDateFormatterView::controlTextDidChange()
{
    updateSample();
    sendAction();
}

void PreferencePaneDateFormatterView::updateSample()
{
    const QString format = TEXT_format->text();
    // An empty text has no problem and an empty sample. A faulty format is shown in red but is
    // still sent on, so the receiver has to check it with formatProblem.
    const QString problem = formatProblem(format);
    if (problem.isEmpty()) {
        TEXT_sample->setStyleSheet(QString());
        TEXT_sample->setText(sampleOf(format));
    } else {
        TEXT_sample->setStyleSheet(QStringLiteral("color: #b00000;"));
        TEXT_sample->setText(problem);
    }
}

void PreferencePaneDateFormatterView::sendAction()
{
    if (_action)
        _action(this);
}

} // namespace ziv
