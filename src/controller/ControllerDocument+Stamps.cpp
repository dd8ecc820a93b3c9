// Date and time stamps and the line break inside a paragraph, typed into the field being edited
// in the editor's typing attributes.
#include "controller/ControllerDocument.h"

#include "model/ModelDefaults.h"
#include "platform/formats/CalendarFormat.h"

namespace ziv {

QString dateTimeStampString(int index, const QDateTime& date)
{
    const Ref<Array> formats
        = model_defaults::copiedDefaults()->objectForKey(QStringLiteral("global.date_stamp_formats")).toArray();
    if (!formats || index < 0 || index >= formats->count())
        return QString();
    return stringWithCalendarFormat(date, formats->objectAtIndex(index).toString(), QLocale::system());
}

void ControllerDocument::insertStringAsTyped(const QString& string)
{
    if (string.isEmpty() || textResponderKind() != TextResponderKind::FieldEditor)
        return;
    FieldEditor* editor = textview();
    if (!editor || !editor->editingItem())
        return;
    const Ref<Dictionary> typing = editor->typingAttributes();
    editor->insertAttributedString(AttributedString::create(string, typing ? typing->mutableCopy() : nullptr));
}

void ControllerDocument::insertDateTimeStamp(int index)
{
    insertStringAsTyped(dateTimeStampString(index, QDateTime::currentDateTime()));
}

namespace {
// The preference's format, or its registered default when the preference is not there.
QString stampFormat(const char* key, const char* fallback)
{
    const QString format = model_defaults::copiedDefaults()->stringForKey(QLatin1String(key));
    return format.isEmpty() ? QLatin1String(fallback) : format;
}
} // namespace

void ControllerDocument::insertCurrentDate()
{
    insertStringAsTyped(stringWithCalendarFormat(
        QDateTime::currentDateTime(), stampFormat("global.date_stamp_format", "%y/%m/%d"), QLocale::system()));
}

void ControllerDocument::insertCurrentTime()
{
    insertStringAsTyped(stringWithCalendarFormat(
        QDateTime::currentDateTime(), stampFormat("global.time_stamp_format", "%H:%M:%S"), QLocale::system()));
}

void ControllerDocument::insertSoftReturn()
{
    insertStringAsTyped(QString(QChar::LineSeparator));
}

} // namespace ziv
