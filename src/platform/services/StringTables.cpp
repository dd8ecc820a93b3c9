/*
 * Looks up user-visible texts in JSON files, reading a table when it is first asked for and
 * answering from memory after that. A lookup takes the lock, finds or loads the table, and falls
 * back to the key when there is no entry. Changing the explicit folder empties the cache under the
 * same lock, so the next lookup searches the new path.
 */
#include "platform/services/StringTables.h"

#include "platform/services/PlatformLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace ziv {

namespace {

// Guards the folder and the cache. searchPath and readTable take no lock themselves;
// localizedString holds it around them.
std::mutex gLock;
QString gExplicitDirectory;
QHash<QString, QHash<QString, QString>> gTables;

QStringList searchPath()
{
    QStringList folders;
    if (!gExplicitDirectory.isEmpty())
        folders << gExplicitDirectory;
    folders << QStringLiteral(":/strings");
    // applicationDirPath needs an application object, so before one exists the folders beside the
    // executable are left out.
    if (QCoreApplication::instance()) {
        const QString exe = QCoreApplication::applicationDirPath();
        folders << exe + QStringLiteral("/resources/strings")
                << exe + QStringLiteral("/../share/ziv/strings");
    }
    // A build run in place finds the tables in its source tree (__FILE__ may be relative to the
    // build folder when the compiler cache rewrites paths, so the folder is given at build time).
#ifdef ZIV_STRINGS_DIR
    folders << QStringLiteral(ZIV_STRINGS_DIR);
#endif
    folders << QFileInfo(QStringLiteral(__FILE__)).absolutePath()
            + QStringLiteral("/../../../resources/strings");
    return folders;
}

QHash<QString, QString> readTable(const QString& table)
{
    QHash<QString, QString> entries;
    for (const QString& folder : searchPath()) {
        QFile file(folder + QLatin1Char('/') + table + QStringLiteral(".json"));
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            platformLog(QStringLiteral("*** can't read string table %1").arg(file.fileName()));
            continue;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (!document.isObject()) {
            platformLog(
                QStringLiteral("*** bad string table %1: %2").arg(file.fileName(), error.errorString()));
            continue;
        }
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Values that are not strings are skipped, so their keys show as themselves.
            if (it.value().isString())
                entries.insert(it.key(), it.value().toString());
        }
        // The first file that parses as an object supplies the whole table; later folders are not
        // merged in.
        break;
    }
    return entries;
}

} // namespace

QString localizedString(const QString& table, const QString& key)
{
    std::lock_guard guard(gLock);
    auto it = gTables.find(table);
    // A table found nowhere is cached as empty, so the folders are not searched again for it until
    // the cache is cleared.
    if (it == gTables.end())
        it = gTables.insert(table, readTable(table));
    const auto entry = it->constFind(key);
    return entry == it->constEnd() ? key : *entry;
}

void setStringTablesDirectory(const QString& path)
{
    std::lock_guard guard(gLock);
    gExplicitDirectory = path;
    gTables.clear();
}

} // namespace ziv
