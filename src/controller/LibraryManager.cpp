/*
 * Four folders of the library are read into four lists, which the constructor fills once in
 * silence and each later update empties, refills and announces. Saved objects go through one
 * shared scan that decodes each file and keeps what decodes as a record of the dictionary and its
 * path; documents are listed by path alone, unopened. The title functions turn such lists into
 * menu titles, index for index. Saving takes a path from newLibraryPath and hands it to
 * writeLibraryObject; neither touches the lists, so a new file shows up only after the update for
 * its kind has run.
 */
#include "controller/LibraryManager.h"

#include "controller/CopyRecords.h"
#include "platform/files/ApplicationFolders.h"
#include "platform/services/StringTables.h"
#include "platform/values/Archiver.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace ziv {

namespace {

// A library file is a small archive; anything far larger is not one of ours.
constexpr qint64 kMaxLibraryFileSize = 64 * 1024 * 1024;

// A type or an extension is one plain name: it may not climb out of the library folder.
bool isPlainName(const QString& name)
{
    // Only the exact names "." and ".." are refused, so a name with dots inside it, such as
    // "a..b", passes.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..") && !name.contains(QChar(0));
}

// A dictionary whose title, when there is one, is text.
Ref<Dictionary> decodeLibraryDictionary(const QByteArray& data, QString* error)
{
    // Used for style sheets and named styles. A file without a title is accepted, since the menu
    // then shows "Untitled", but a title of another type rejects the whole file.
    const Ref<Dictionary> dictionary = unarchiveObjectWithData(data, error).toDictionary();
    if (!dictionary) {
        // A reason the unarchiver has already given is kept; this one only fills the gap when the
        // data decoded to something else.
        if (error && error->isEmpty())
            *error = QStringLiteral("not a dictionary");
        return nullptr;
    }
    const Value title = dictionary->objectForKey(QStringLiteral("title"));
    if (!title.isNil() && !title.isString()) {
        if (error)
            *error = QStringLiteral("the title is damaged");
        return nullptr;
    }
    return dictionary;
}

void post(const QString& name, const Ref<Array>& list)
{
    Ref<Dictionary> info = Dictionary::create();
    info->setObject(list, QStringLiteral("list"));
    postNotificationNameOnMainThread(name, Value(), info);
}

} // namespace

LibraryManager& LibraryManager::sharedInstance()
{
    // Constructed on the first call, so that call pays for all four scans. The constructor must
    // not lead back here, because entering a static's initialisation again is undefined.
    static LibraryManager manager;
    return manager;
}

LibraryManager::LibraryManager()
    : _documents(Array::create())
    , _outlines(Array::create())
    , _stylesheets(Array::create())
    , _namedStyles(Array::create())
{
    updateDocumentLibraryList();
    updateOutlineLibraryList();
    updateStyleSheetLibraryList();
    updateNamedStyleLibraryList();
    // Set last, after the four scans: from here on each update posts its notification.
    _announces = true;
}

QString LibraryManager::libraryFolder(const QString& type)
{
    return libraryDirectory() + QLatin1Char('/') + type;
}

void LibraryManager::updateDocumentLibraryList()
{
    // The array is emptied in place and not replaced, so whoever holds the list sees the new
    // contents after the update.
    _documents->removeAllObjects();
    const QString folder = libraryFolder(QStringLiteral("Documents"));
    // Directories are among the entries, so a folder with a native extension is listed as a
    // document too, and the walk still goes on inside it. Linked folders are not entered.
    QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList found;
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (isNativeFileExtention(QFileInfo(path).suffix()))
            found.append(folder + QLatin1Char('/') + QDir(folder).relativeFilePath(path));
    }
    // The listing order of a folder walk differs between file systems; the menus want a stable one.
    found.sort(Qt::CaseInsensitive);
    for (const QString& path : found)
        _documents->addObject(path);
    if (_announces)
        post(ZiVDocumentLibraryListChangeNotification, _documents);
}

void LibraryManager::scanRecords(Ref<Array>& list, const QString& type, const QStringList& extensions,
    const QString& notification, const Decoder& decode)
{
    // Refills one list from one folder. A file that is too large, unreadable or undecodable is
    // logged and skipped, so one bad file never costs the others their place.
    list->removeAllObjects();
    const QDir folder(libraryFolder(type));
    // The order of the extensions is the order of the list: all files of the first extension,
    // sorted by name, come before those of the second.
    for (const QString& extension : extensions) {
        QStringList names = folder.entryList({QStringLiteral("*.") + extension}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& name : names) {
            const QString path = folder.filePath(name);
            // The folder's name filter ignores case, so "a.QUR_OUTLINES" gets this far; the exact
            // comparison drops it.
            if (QFileInfo(path).suffix() != extension)
                continue;
            QFile file(path);
            // The size is asked before opening, so an oversized file is never read into memory.
            // The limit itself, 67108864 bytes, still passes.
            if (file.size() > kMaxLibraryFileSize || !file.open(QIODevice::ReadOnly)) {
                ADVANCED_LOG("Can't load data: %@", path);
                continue;
            }
            QString why;
            // Another program may have left anything here: only what decodes is a library entry.
            const Ref<Dictionary> dictionary = decode(file.readAll(), &why);
            if (!dictionary) {
                ADVANCED_LOG("Can't restore object: %@ %@", path, why);
                continue;
            }
            Ref<Dictionary> record = Dictionary::create();
            record->setObject(dictionary, QStringLiteral("object"));
            record->setObject(path, QStringLiteral("path"));
            list->addObject(record);
        }
    }
    if (_announces)
        post(notification, list);
}

void LibraryManager::updateOutlineLibraryList()
{
    scanRecords(_outlines, QStringLiteral("Outlines"), {QStringLiteral("ziv2_outlines"), QStringLiteral("qur_outlines")},
        ZiVOutlineLibraryListChangeNotification,
        [](const QByteArray& data, QString* error) { return decodeOutlineSnippetData(data, error); });
}

void LibraryManager::updateStyleSheetLibraryList()
{
    scanRecords(_stylesheets, QStringLiteral("Style Sheets"),
        {QStringLiteral("qur1_stylesheet"), QStringLiteral("ziv2_stylesheet")}, ZiVStyleSheetListChangeNotification,
        decodeLibraryDictionary);
}

void LibraryManager::updateNamedStyleLibraryList()
{
    scanRecords(_namedStyles, QStringLiteral("Named Styles"),
        {QStringLiteral("qur1_tag_set"), QStringLiteral("ziv2_named_style")}, ZiVNamedStylesListChangeNotification,
        decodeLibraryDictionary);
}

QStringList LibraryManager::menuTitlesForRecords(const Ref<Array>& records)
{
    // Each record yields one title, even one that is no dictionary or has no object ("Untitled"),
    // so a menu index is also the record's index. A null list gives no titles.
    QStringList titles;
    QStringList paths;
    for (qsizetype i = 0; records && i < records->count(); ++i) {
        const Ref<Dictionary> record = records->objectAtIndex(i).toDictionary();
        const Ref<Dictionary> object = record ? record->dictionaryForKey(QStringLiteral("object")) : nullptr;
        const QString path = record ? record->stringForKey(QStringLiteral("path")) : QString();
        QString title = object ? object->stringForKey(QStringLiteral("title")) : QString();
        if (title.isEmpty())
            title = localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled"));
        const QString withoutExtension = QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName();
        // A third entry of that title finds no plain one any more and keeps the plain title.
        if (const qsizetype j = titles.indexOf(title); j >= 0) {
            // The earlier title is rewritten first, while `title` still holds the plain text. With
            // "A" from /l/x.e and then "A" from /l/y.e, the list becomes "A (/l/x)", "A (/l/y)".
            titles[j] = QStringLiteral("%1 (%2)").arg(title, paths[j]);
            title = QStringLiteral("%1 (%2)").arg(title, withoutExtension);
        }
        titles.append(title);
        paths.append(withoutExtension);
    }
    return titles;
}

QStringList LibraryManager::menuTitlesForDocuments(const Ref<Array>& documents)
{
    QStringList titles;
    for (qsizetype i = 0; documents && i < documents->count(); ++i) {
        const QFileInfo info(documents->objectAtIndex(i).toString());
        QString title = info.completeBaseName();
        if (title.isEmpty())
            title = localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled"));
        // The first entry keeps the plain name, so unlike with records a third one of the same
        // name is still recognised and gets its folder as well.
        if (titles.contains(title))
            title = QStringLiteral("%1 (%2)").arg(title, info.path());
        titles.append(title);
    }
    return titles;
}

QString LibraryManager::newLibraryPath(const QString& type, const QString& extension, quint32 seed)
{
    // The empty path is passed on without harm to a caller that saves: writeLibraryObject answers
    // false for it.
    if (!isPlainName(type) || !isPlainName(extension))
        return {};
    const QString folder = libraryFolder(type);
    // The number is padded to eight hex digits, enough for any 32-bit value: 255 becomes
    // "000000ff". The time is read again for each try.
    auto candidate = [&](quint32 number) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        return QStringLiteral("%1/%2_%3.%4").arg(folder, stamp).arg(number, 8, 16, QLatin1Char('0')).arg(extension);
    };
    QString path = candidate(seed);
    // exists() follows links and answers false for one whose target is gone, so links are asked
    // for separately and count as taken.
    while (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        path = candidate(QRandomGenerator::global()->generate());
    return path;
}

bool LibraryManager::writeLibraryObject(
    const Ref<Dictionary>& object, const QString& title, const QString& titleKey, const QString& path)
{
    if (!object || path.isEmpty())
        return false;
    // The title goes into the caller's own dictionary and stays there even when the write below
    // fails.
    if (!title.isEmpty())
        object->setObject(title, titleKey);
    // The result is not needed: if the folder cannot be made, opening the file fails and is
    // logged.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    // The tests run in this order, so commit is reached only after a successful write. Otherwise
    // the temporary file is dropped and a file already at the path keeps its contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(archivedDataWithRootObject(object)) < 0 || !file.commit()) {
        ADVANCED_LOG("*** can't write to the library: %@", path);
        return false;
    }
    return true;
}

} // namespace ziv
