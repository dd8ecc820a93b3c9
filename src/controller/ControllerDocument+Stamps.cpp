// What the commands insert into the field being edited: date and time stamps and the line break
// inside a paragraph, typed in the editor's typing attributes, and links to chosen files.
#include "controller/ControllerDocument.h"

#include "controller/LinkStrings.h"
#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "platform/formats/CalendarFormat.h"

namespace ziv {

QString dateTimeStampString(int index, const QDateTime& date)
{
    const Ref<Array> formats = model_defaults::copiedDefaults()
                                   ->objectForKey(QStringLiteral("global.date_stamp_formats"))
                                   .toArray();
    // With three formats, indexes 0 to 2 are valid; -1, 3 or a missing list give a null string,
    // which insertStringAsTyped ignores.
    if (!formats || index < 0 || index >= formats->count())
        return QString();
    return stringWithCalendarFormat(date, formats->objectAtIndex(index).toString(), QLocale::system());
}

// The shared way in for stamps and soft returns. It does nothing unless the field editor has the
// focus and is editing an item, so the commands need no checks of their own.
void ControllerDocument::insertStringAsTyped(const QString& string)
{
    if (string.isEmpty() || textResponderKind() != TextResponderKind::FieldEditor)
        return;
    FieldEditor* editor = textview();
    if (!editor || !editor->editingItem())
        return;
    const Ref<Dictionary> typing = editor->typingAttributes();
    editor->insertAttributedString(
        AttributedString::create(string, typing ? typing->mutableCopy() : nullptr));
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
    // A preference stored as an empty string also falls back, since an empty format would insert
    // nothing.
    return format.isEmpty() ? QLatin1String(fallback) : format;
}
} // namespace

void ControllerDocument::insertCurrentDate()
{
    insertStringAsTyped(stringWithCalendarFormat(QDateTime::currentDateTime(),
        stampFormat("global.date_stamp_format", "%y/%m/%d"), QLocale::system()));
}

void ControllerDocument::insertCurrentTime()
{
    insertStringAsTyped(stringWithCalendarFormat(QDateTime::currentDateTime(),
        stampFormat("global.time_stamp_format", "%H:%M:%S"), QLocale::system()));
}

void ControllerDocument::insertSoftReturn()
{
    // U+2028 breaks the line but keeps the paragraph, where a newline would end it.
    insertStringAsTyped(QString(QChar::LineSeparator));
}

void ControllerDocument::linkFiles()
{
    // Checked before the file chooser opens, so nobody picks files that have nowhere to go.
    if (textResponderKind() != TextResponderKind::FieldEditor || !editingItem() || !_outliner_document)
        return;
    const QStringList paths = _outliner_document->chooseFilesToLink();
    // An empty choice is passed on as code 0, which the handler treats as cancelled; 1 means files
    // were chosen.
    linkFileOpenPanelDidEnd(paths.isEmpty() ? 0 : 1, paths);
}

void ControllerDocument::linkFileOpenPanelDidEnd(int returnCode, const QStringList& paths)
{
    FieldEditor* editor = textview();
    // Editor and item are fetched again here, as this method relies on no check made before the
    // panel.
    ControllerItem* item = editingItem();
    if (returnCode != 1 || !editor || !item)
        return;
    // Taken before the first insertion, because its location marks where the inserted text starts.
    const Range before = editor->selectedRange();
    const Value stored
        = model_defaults::copiedDefaults()->objectForKey(QStringLiteral("global.fileLinkFormat"));
    // Only a missing preference becomes 3; a stored 0 stays 0.
    const int format = stored.isNil() ? 3 : stored.toInt();
    const Ref<Dictionary> attributes = item->textAttributesForField(_cursoredField);
    const QString documentFileName = _outliner_document ? _outliner_document->documentFileName() : QString();
    // The links and their line breaks are one command: one undo takes them all back.
    editor->editAsOneStep([&] {
        for (const QString& path : paths) {
            // Pictures and text files are linked, never taken in.
            const Ref<AttributedString> link
                = linkStringFromPath(path, format, 1, 0, attributes, editor->frame().width(), documentFileName);
            // A path that yields no link is skipped together with its line break, so it leaves no
            // blank line.
            if (!link || link->length() == 0)
                continue;
            editor->insertAttributedString(link);
            // Read after the link goes in, so the break takes the typing attributes in force at
            // that point.
            const Ref<Dictionary> typing = editor->typingAttributes();
            editor->insertAttributedString(
                AttributedString::create(QStringLiteral("\n"), typing ? typing->mutableCopy() : nullptr));
        }
    });
    const Range after = editor->selectedRange();
    // Selects everything inserted. With the caret at 10 and two links of 8 characters, each
    // followed by a break, the end moves to 28 and the selection becomes location 10, length 18.
    // If every path was skipped, the end has not moved, and neither the selection nor the undo
    // name is touched.
    if (after.end() != before.end()) {
        editor->setSelectedRange({before.location, after.end() - before.location});
        nameTextUndoStep(QStringLiteral("Add File Link"));
    }
}

} // namespace ziv
