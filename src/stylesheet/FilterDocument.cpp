/*
 * Keeps one filter as a dictionary shared by the editor, the file format and the backup. Changed
 * rules go straight into it, while the window's frame and title are copied in only when dataOfType
 * makes the bytes. Reading replaces its contents once the bytes have decoded, and the backup of an
 * untitled document uses dataOfType too.
 */
#include "stylesheet/FilterDocument.h"

#include "model/ModelDefaults.h"

#include "platform/values/Archiver.h"
#include "platform/services/StringTables.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/FilterManager.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/DocumentBackups.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ziv {

FilterDocument::FilterDocument(const QString& autosavePath)
    : _docDict(defaultFilter())
    , _autosavePath(autosavePath)
{
}

Ref<Array> FilterDocument::rulesForEditor() const
{
    const Ref<Array> rules = _docDict->arrayForKey(FilterRules);
    // Tested before the fallback, since an empty record has no rules either and would otherwise
    // get the default ones.
    if (_docDict->isEmpty())
        return rules;
    if (!rules || rules->isEmpty())
        return defaultFilter()->arrayForKey(FilterRules);
    return rules;
}

QString FilterDocument::titleForEditor() const
{
    if (_docDict->isEmpty())
        return localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled"));
    const Value title = _docDict->objectForKey(FilterTitle);
    return title.isString() ? title.toString() : defaultFilter()->stringForKey(FilterTitle);
}

void FilterDocument::changeFilter(const Ref<Array>& rules)
{
    _docDict->setObject(rules, FilterRules);
}

// The title isn't stored here; dataOfType takes it from the window.
void FilterDocument::controlTextDidChange(const QString& title)
{
    updateChangeCount(1);
    ADVANCED_LOG("controlTextDidChange: [%d]", int(title.size()));
}

QByteArray FilterDocument::dataOfType(const QString& type, QString* error)
{
    // Must come before the archiving, so that pending edits reach the record; it runs even when
    // the type is then refused.
    if (_window)
        _window->commitEditing();
    if (type != FilterDocumentTypeVersion1 && type != FilterDocumentType) {
        if (error)
            *error = QStringLiteral("*** Can't create a data for Filter.");
        return QByteArray();
    }
    if (_window) {
        _docDict->setObject(Value::rect(_window->frame()), FilterWindowFrame);
        _docDict->setObject(_window->titleText(), FilterTitle);
    }
    QString archiveError;
    QByteArray data = archivedDataWithRootObject(_docDict, &archiveError);
    if (error)
        *error = data.isEmpty() ? archiveError : QString();
    return data;
}

bool FilterDocument::readFromData(const QByteArray& data, const QString& type)
{
    if (type != FilterDocumentType)
        return false;
    const Ref<Dictionary> record = filterRecordFromData(data);
    if (!record) {
        ADVANCED_LOG("Can't restore filter.");
        return false;
    }
    // Emptied first, or keys the new record lacks would survive from the old one. The dictionary
    // object stays the same, so holders of record() see the new contents.
    _docDict->removeAllObjects();
    _docDict->addEntriesFromDictionary(*record);
    return true;
}

QString FilterDocument::backupPath() const
{
    return documentBackupPath(
        _autosavePath.isEmpty() ? model_defaults::pathForAutoSave() : _autosavePath, this, FilterExtension);
}

void FilterDocument::saveBackupForUnsavedDocument()
{
    if (!_fileName.isEmpty())
        return;
    const QString path = backupPath();
    if (path.isEmpty())
        return;
    QString error;
    // This also ends editing and updates the record's frame and title.
    const QByteArray data = dataOfType(FilterDocumentType, &error);
    if (data.isEmpty()) {
        ADVANCED_LOG("%@", error);
        return;
    }
    writeDocumentBackup(path, data);
}

void FilterDocument::windowWillClose()
{
    postNotificationNameOnMainThread(ZiVHideMenuPanelNotification, Value());
    // Done for titled documents too, as one may have got its file name after a backup was written.
    removeDocumentBackup(backupPath());
}

QString FilterDocument::templatePath(const QString& displayName)
{
    // Only the name's last component: a name holding "/" or ".." must not lead out of the folder.
    QString name = QFileInfo(displayName).fileName();
    // "a/b" gives "b", but "a/" gives an empty name and "a/.." gives "..", so both of these become
    // the untitled name.
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
        name = localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled"));
    return filtersLibraryDirectory() + QLatin1Char('/') + name;
}

} // namespace ziv
