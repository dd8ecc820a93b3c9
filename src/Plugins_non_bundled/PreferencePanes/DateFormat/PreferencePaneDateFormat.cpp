/*
 * Edits a date format, a time format and a list of stamp formats, held as strings in the members
 * and shown through three composers and a list. Changes in the composers and in the list's
 * selection arrive in changeDateTimeStampFormat, which tells them apart by sender and writes an
 * edited format into the matching member. The composer for stamps works on the list's selected row
 * and starts out disabled. validationProblem and writeValues read the members, not the widgets.
 */
#include "Plugins_non_bundled/PreferencePanes/DateFormat/PreferencePaneDateFormat.h"

#include "Plugins_non_bundled/PreferencePanes/DateFormat/PreferencePaneDateFormatterView.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencesPanel.h"
#include "platform/formats/CalendarFormat.h"
#include "platform/services/UserDefaults.h"

#include <QDateTime>
#include <QGroupBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace ziv {

namespace {

const QString kDateFormatKey = QStringLiteral("global.date_stamp_format");
const QString kTimeFormatKey = QStringLiteral("global.time_stamp_format");
const QString kFormatsKey = QStringLiteral("global.date_stamp_formats");

QStringList tenTimesLocaleFormat()
{
    // %c is the locale's date and time together.
    return QStringList(10, QStringLiteral("%c"));
}

} // namespace

PreferencePane::MenuRecord PreferencePaneDateFormat::nameAndOrderForMenu() const
{
    return makeRecord(QStringLiteral("PreferencePaneDateFormatLocalizable"), QStringLiteral("Date & Time"),
        QStringLiteral("8"), className());
}

QWidget* PreferencePaneDateFormat::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VIEW_panel"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(24, 12, 24, 8);
    // Puts a titled box with one composer into the page. The box's layout is returned too, because
    // the third box also takes the list, inserted at index 0 above its composer.
    auto framed = [view, layout](const QString& title, const QString& name) {
        auto* box = new QGroupBox(title, view);
        auto* inner = new QVBoxLayout(box);
        auto* composer = new PreferencePaneDateFormatterView(name, box);
        inner->addWidget(composer);
        layout->addWidget(box);
        return std::make_pair(composer, inner);
    };
    VIEW_date_formatter = framed(QObject::tr("Current date"), QStringLiteral("VIEW_date_formatter")).first;
    VIEW_time_formatter = framed(QObject::tr("Current time"), QStringLiteral("VIEW_time_formatter")).first;
    auto [listComposer, listLayout]
        = framed(QObject::tr("Stamps"), QStringLiteral("VIEW_date_time_formatter"));
    VIEW_date_time_formatter = listComposer;
    BRWSR_date_time_formats = new QListWidget(view);
    BRWSR_date_time_formats->setObjectName(QStringLiteral("BRWSR_date_time_formats"));
    BRWSR_date_time_formats->setMinimumHeight(150);
    listLayout->insertWidget(0, BRWSR_date_time_formats);

    for (PreferencePaneDateFormatterView* composer :
        {VIEW_date_formatter, VIEW_time_formatter, VIEW_date_time_formatter})
        composer->setTargetAction(
            [this](PreferencePaneDateFormatterView* sender) { changeDateTimeStampFormat(sender); });
    // The list is its own context object, so the connection ends with it. The handlers hold this
    // pane, which has to live as long as they can be called.
    QObject::connect(BRWSR_date_time_formats, &QListWidget::itemSelectionChanged, BRWSR_date_time_formats,
        [this] { changeDateTimeStampFormat(BRWSR_date_time_formats); });
    VIEW_date_formatter->setEnabled(true);
    VIEW_time_formatter->setEnabled(true);
    VIEW_date_time_formatter->setEnabled(false);
    return view;
}

void PreferencePaneDateFormat::loadPreferencesWithDictionary(const PreferenceSource& source)
{
    _date_stamp_format = source.stringForKey(kDateFormatKey);
    // Null is tested, not empty: a string that is empty but not null stays, and a null one becomes
    // %x, the locale's date.
    if (_date_stamp_format.isNull())
        _date_stamp_format = QStringLiteral("%x");
    _time_stamp_format = source.stringForKey(kTimeFormatKey);
    if (_time_stamp_format.isNull())
        _time_stamp_format = QStringLiteral("%X");
    _date_stamp_formats.clear();
    if (const Ref<Array> formats = source.objectForKey(kFormatsKey).toArray())
        for (const Value& format : *formats)
            _date_stamp_formats.append(format.toString());
    // The ten defaults come in only for an empty list; a stored list of three formats stays at
    // three.
    if (_date_stamp_formats.isEmpty())
        _date_stamp_formats = tenTimesLocaleFormat();
}

void PreferencePaneDateFormat::reloadColumn()
{
    const int current = BRWSR_date_time_formats->currentRow();
    // Without the block, clearing a list with a selected row would run changeDateTimeStampFormat,
    // which disables the stamp composer and marks the group as changed.
    const QSignalBlocker quiet(BRWSR_date_time_formats);
    BRWSR_date_time_formats->clear();
    // One moment is taken for the whole list, so equal formats give equal rows.
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString& format : _date_stamp_formats)
        BRWSR_date_time_formats->addItem(stringWithCalendarFormat(now, format));
    if (current >= 0 && current < _date_stamp_formats.size())
        BRWSR_date_time_formats->setCurrentRow(current);
}

void PreferencePaneDateFormat::synchronizeToDefaults()
{
    VIEW_date_formatter->setDateFormat(_date_stamp_format);
    VIEW_time_formatter->setDateFormat(_time_stamp_format);
    reloadColumn();
    const int row = BRWSR_date_time_formats->currentRow();
    // The rebuilt list keeps its row, but the format behind it may have been loaded anew, so the
    // composer is given it again. Without a selected row the composer is left as it is.
    if (row >= 0 && BRWSR_date_time_formats->item(row)->isSelected()) {
        VIEW_date_time_formatter->setEnabled(true);
        VIEW_date_time_formatter->setDateFormat(_date_stamp_formats.value(row));
    }
}

QString PreferencePaneDateFormat::validationProblem() const
{
    // Without a view there were no composers to edit with, so the formats are not checked.
    if (!VIEW_general)
        return {};
    // Date, time and then stamps: the first problem found is returned, and an empty string means
    // none.
    for (const QString& format : QStringList {_date_stamp_format, _time_stamp_format} + _date_stamp_formats) {
        const QString problem = PreferencePaneDateFormatterView::formatProblem(format);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

void PreferencePaneDateFormat::writeValues(UserDefaults& defaults)
{
    defaults.setObject(_date_stamp_format, kDateFormatKey);
    defaults.setObject(_time_stamp_format, kTimeFormatKey);
    Ref<Array> formats = Array::create();
    for (const QString& format : _date_stamp_formats)
        formats->addObject(format);
    defaults.setObject(Value(formats), kFormatsKey);
}

void PreferencePaneDateFormat::changeDateTimeStampFormat(QObject* sender)
{
    const QList<QListWidgetItem*> selected = BRWSR_date_time_formats->selectedItems();
    // The row comes from the selection and not from the current row, which can remain after the
    // selection is gone; -1 stands for none.
    const int row = selected.isEmpty() ? -1 : BRWSR_date_time_formats->row(selected.first());
    if (sender == VIEW_date_formatter) {
        _date_stamp_format = VIEW_date_formatter->dateFormat();
    } else if (sender == VIEW_time_formatter) {
        _time_stamp_format = VIEW_time_formatter->dateFormat();
    } else if (sender == VIEW_date_time_formatter) {
        if (row >= 0 && row < _date_stamp_formats.size()) {
            // With row 3 selected, an edit replaces _date_stamp_formats[3] and the text of that
            // one item. The list is not rebuilt, so its selection stays undisturbed.
            _date_stamp_formats[row] = VIEW_date_time_formatter->dateFormat();
            BRWSR_date_time_formats->item(row)->setText(
                stringWithCalendarFormat(QDateTime::currentDateTime(), _date_stamp_formats[row]));
        }
    } else if (sender == BRWSR_date_time_formats) {
        if (row >= 0 && row < _date_stamp_formats.size()) {
            VIEW_date_time_formatter->setEnabled(true);
            VIEW_date_time_formatter->setDateFormat(_date_stamp_formats[row]);
        } else {
            VIEW_date_time_formatter->setDateFormat(QString());
            VIEW_date_time_formatter->setEnabled(false);
        }
    }
    // Whatever happened, even a mere selection in the list.
    if (_thePreference) {
        _thePreference->i_am_ok();
        _thePreference->markChanged(groupName());
    }
}

} // namespace ziv
