/*
 * Brings the library folder into its present layout at start-up, working directly on the disk with
 * no state of its own. Each carrying-over step runs just when its source exists and its
 * destination does not, which lets it repeat at the next launch without overwriting anything. That
 * makes the order binding: copies and moves come before the folders are created, as an empty new
 * folder would already count as the destination.
 */
#include "app/LibraryFolders.h"

#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>

namespace ziv {

namespace {

namespace fs = std::filesystem;

// Goes through the encoded bytes of the file name, so std::filesystem sees the same name as Qt's
// file classes.
fs::path nativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// QFileInfo::exists follows links and denies a dangling one; the second test counts it as present,
// so that nothing is copied or moved onto it.
bool exists(const QString& path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// A link to a folder does not count: the moves below leave it where it is.
bool isFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

bool copyItem(const QString& source, const QString& destination, QString* error)
{
    std::error_code code;
    fs::create_directories(nativePath(destination).parent_path(), code);
    // A failure to make the parent is dropped here, since the copy then fails itself and reports
    // the reason.
    code.clear();
    // Links are copied as links, not as what they point to.
    fs::copy(nativePath(source), nativePath(destination),
        fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code && error)
        *error = QString::fromStdString(code.message());
    return !code;
}

// A rename, or a copy and removal where the two lie on different file systems.
bool moveItem(const QString& source, const QString& destination, QString* error)
{
    std::error_code code;
    fs::rename(nativePath(source), nativePath(destination), code);
    if (!code)
        return true;
    if (code != std::errc::cross_device_link) {
        if (error)
            *error = QString::fromStdString(code.message());
        return false;
    }
    if (!copyItem(source, destination, error))
        return false;
    // The source goes only after a complete copy; a failure here still answers true, as the
    // destination is complete.
    fs::remove_all(nativePath(source), code);
    return true;
}

QString configFolderFor(const QString& identifier)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + identifier;
}

} // namespace

QStringList librarySubfolderNames()
{
    return {QStringLiteral("Logs"), QStringLiteral("Auto Save"), QStringLiteral("Clippings"),
        QStringLiteral("Documents"), QStringLiteral("Style Sheets"), QStringLiteral("Named Styles"),
        QStringLiteral("Filters"), QStringLiteral("Outlines"), QStringLiteral("Borders"),
        QStringLiteral("Key Bindings")};
}

bool checkAndCreateLibraryFolder(const QString& runningIdentifier)
{
    const QString support = applicationSupportDirectory();
    if (!createFolderUnderHome(support))
        return false;

    const QString standard = bundleIdentifier();
    // With the default argument both names are equal and this block is skipped.
    if (!runningIdentifier.isEmpty() && runningIdentifier != standard) {
        const QString preferences
            = configFolderFor(standard) + QLatin1Char('/') + standard + QStringLiteral(".defaults");
        const QString runningPreferences = configFolderFor(runningIdentifier) + QLatin1Char('/')
            + runningIdentifier + QStringLiteral(".defaults");
        if (exists(preferences) && !exists(runningPreferences)) {
            QString error;
            if (copyItem(preferences, runningPreferences, &error))
                ADVANCED_LOG("Updating preference: %@", standard);
            else
                ADVANCED_LOG("*** Failed to update preference. %@", error);
        }
        const QString library = support + QLatin1Char('/') + standard;
        const QString runningLibrary = support + QLatin1Char('/') + runningIdentifier;
        if (exists(library) && !exists(runningLibrary)) {
            QString error;
            if (copyItem(library, runningLibrary, &error))
                ADVANCED_LOG("Updating library: %@", standard);
            else
                ADVANCED_LOG("*** Failed to update library. %@", error);
        }
    }

    const QString library = QDir::home().filePath(libraryDir());
    const QString predecessor = support + QStringLiteral("/kovrani/QUR");
    const QString oldFolder = support + QStringLiteral("/kovrani/ZiV");
    // The predecessor's folder is copied, so it stays in place, and the copy lands in the old
    // folder, from which the next step moves it to the library. An existing library rules out both
    // steps.
    if (exists(predecessor) && !exists(oldFolder) && !exists(library)) {
        QString error;
        if (copyItem(predecessor, oldFolder, &error)) {
            ADVANCED_LOG("Copy QUR's preferences.");
        } else {
            ADVANCED_LOG("*** Failed to copy QUR's preferences.");
            ADVANCED_LOG("*** %@", error);
        }
    }
    if (isFolder(oldFolder) && !exists(library)) {
        QString error;
        if (moveItem(oldFolder, library, &error)) {
            ADVANCED_LOG("Move old ZiV's preferences.");
        } else {
            ADVANCED_LOG("*** Failed to move old ZiV's preferences to new one.");
            ADVANCED_LOG("*** %@", error);
        }
    }

    if (!createFolderUnderHome(libraryDir()))
        return false;

    static const char* const renamed[][2] = {{"Templates", "Documents"}, {"Collections", "Documents"},
        {"Tag Sets", "Named Styles"}, {"Stylesheets", "Style Sheets"}, {"Style Sets", "Named Styles"}};
    // Two old names can share a new one, and the first in the table wins: with both Templates and
    // Collections present, Templates becomes Documents, and Collections is then left as it is
    // because Documents exists.
    for (const auto& [oldName, newName] : renamed) {
        const QString from = library + QLatin1Char('/') + QLatin1String(oldName);
        const QString to = library + QLatin1Char('/') + QLatin1String(newName);
        if (!isFolder(from) || exists(to))
            continue;
        QString error;
        if (!moveItem(from, to, &error))
            ADVANCED_LOG("*** Failed to move %@ to %@: %@", from, to, error);
    }

    for (const QString& name : librarySubfolderNames())
        if (!createFolderUnderHome(libraryDir() + QLatin1Char('/') + name))
            return false;
    return true;
}

} // namespace ziv
