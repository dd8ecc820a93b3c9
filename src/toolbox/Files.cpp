/*
 * Builds and reads back dictionaries that locate a file, and handles the smaller file chores
 * around a document: trashing, creating folders, loading archives, naming package parts and
 * keeping a value in an extended attribute. The dictionary builder and the lookup form a pair: the
 * builder stores a path, a path relative to the document and an address, and the lookup tries them
 * in turn, calling the builder again when the relative path leads somewhere new. The functions
 * keep no state between calls. Failures come back as false, an empty path, a nil value or a
 * shorter list, often with a line in the log.
 */
#include "toolbox/Files.h"

#include "platform/files/ApplicationFolders.h"

#include "platform/values/Archiver.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/Trash.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/HtmlEntities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace ziv {

namespace {

// The builder and the lookup below share these keys, so changing a string makes dictionaries built
// with the old one unreadable here.
const QString kFilename = QStringLiteral("filename");
const QString kRelativePath = QStringLiteral("relative path");
const QString kUrl = QStringLiteral("url");
const QString kFileSystemNumber = QStringLiteral("file system number");
const QString kFileSystemFileNumber = QStringLiteral("file system file number");

// Components the way the platform split paths: an absolute path starts with the component "/".
QStringList pathComponents(const QString& path)
{
    QStringList components;
    if (path.startsWith(u'/'))
        components.append(QStringLiteral("/"));
    // Skipping empty parts drops doubled and trailing slashes: "/a//b/" gives "/", "a", "b". For
    // an absolute path the first folder is therefore at index 1.
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
        components.append(part);
    return components;
}

bool fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// A path below a volume or server folder is tried only while that volume is there, so that an
// absent network volume is not waited for.
bool existsAfterVolumeRule(const QString& candidate)
{
    const QStringList components = pathComponents(candidate);
    // "/Volumes/Disk/a.txt" has four components, so "/Volumes/Disk" is checked first. The volume
    // folder itself has three and goes straight to the plain test.
    if (components.size() > 3 && (components[1] == u"Volumes" || components[1] == u"Network")) {
        if (!QFileInfo(QStringLiteral("/%1/%2").arg(components[1], components[2])).isDir())
            return false;
    }
    return fileExists(candidate);
}

// Works on the text alone: it folds "//" and ".." without looking at the disk, so symbolic links
// are not resolved.
QString standardized(const QString& path)
{
    return QDir::cleanPath(path);
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).path();
}

// Changes the caller's dictionary in place, so whoever else holds it sees the new location too.
// The fresh one must be a separate object, since the old entries are cleared before its entries
// are copied.
void replaceContents(const Ref<Dictionary>& dictionary, const Ref<Dictionary>& fresh)
{
    dictionary->removeAllObjects();
    dictionary->addEntriesFromDictionary(*fresh);
}

// Gives a name for the log only. Containers and objects report their own class, while the four
// numeric types, Bool included, share one name.
QString valueClassName(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Array:
    case Value::Type::Dictionary:
    case Value::Type::Object:
        return value.toObject()->className();
    case Value::Type::String:
        return QStringLiteral("String");
    case Value::Type::Data:
        return QStringLiteral("Data");
    case Value::Type::Date:
        return QStringLiteral("Date");
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Real:
    case Value::Type::Decimal:
        return QStringLiteral("Number");
    default:
        return QStringLiteral("Value");
    }
}

} // namespace

// Counts the leading folders both paths share, climbs out of the rest of the base's folders, then
// appends the rest of the target. "/a/b/c.txt" against "/a/d/doc" shares "/" and "a", climbs once
// and gives "../b/c.txt".
QString relativePathWithPathAndBasePath(const QString& path, const QString& basePath)
{
    const QStringList target = pathComponents(path);
    const QStringList base = pathComponents(basePath);
    // Leaving out the last component keeps a file name from being counted as a shared folder, even
    // when both paths are the same.
    const qsizetype limit = std::min(target.size(), base.size()) - 1;
    qsizetype common = 0;
    while (common < limit && target[common] == base[common])
        ++common;
    QString relative;
    for (qsizetype i = common; i < base.size() - 1; ++i)
        relative += QStringLiteral("../");
    // Each appended component brings its own slash, so the last one of "../" goes. For a file in
    // the document's own folder nothing is climbed and the result starts with a slash, as in
    // "/c.txt"; it is still relative, and the lookup's cleaning folds the doubled slash.
    if (!relative.isEmpty())
        relative.chop(1);
    for (qsizetype i = common; i < target.size(); ++i)
        relative += u'/' + target[i];
    return relative;
}

// An empty path gives an empty dictionary, and a path where nothing exists gives one with the file
// name only. The relative path is added only when there is a base path.
Ref<Dictionary> resourceLocationDictionaryWithPathAndBasePath(const QString& path, const QString& basePath)
{
    Ref<Dictionary> dictionary = Dictionary::create();
    if (path.isEmpty())
        return dictionary;
    dictionary->setObject(path, kFilename);
    if (!fileExists(path))
        return dictionary;
    if (!basePath.isEmpty()) {
        const QString relative = relativePathWithPathAndBasePath(path, basePath);
        if (!relative.isEmpty())
            dictionary->setObject(relative, kRelativePath);
    }
    dictionary->setObject(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), kUrl);
    struct stat st { };
    // lstat does not follow a symbolic link, so the numbers stored are those of the link itself,
    // although the existence test above follows it.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        ADVANCED_LOG("%@",
            QStringLiteral("*** toolbox: rldwpabp: attributesOfItemAtPath: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        // A failed call is not fatal: both numbers are stored as zero and the path entries stay
        // usable.
        st = {};
    }
    dictionary->setObject(
        Value::unsignedInteger(std::uint32_t(st.st_dev), NumberKind::UInt32), kFileSystemNumber);
    dictionary->setObject(
        Value::unsignedInteger(std::uint32_t(st.st_ino), NumberKind::UInt32), kFileSystemFileNumber);
    // Aliases have no form here; the other keys find the file.
    return dictionary;
}

Ref<Dictionary> resourceLocationDictionaryWithURLAndBasePath(const QUrl& url, const QString& basePath)
{
    if (url.isEmpty() || !url.isValid())
        return Dictionary::create();
    // A file address takes the path route and gets the full set of keys; any other valid address
    // is kept as text alone.
    if (url.isLocalFile())
        return resourceLocationDictionaryWithPathAndBasePath(url.toLocalFile(), basePath);
    Ref<Dictionary> dictionary = Dictionary::create();
    dictionary->setObject(url.toString(QUrl::FullyEncoded), kUrl);
    return dictionary;
}

QString pathFromResourceLocationDictionaryWithBasePath(
    const Ref<Dictionary>& dictionary, const QString& basePath)
{
    if (!dictionary || dictionary->isEmpty())
        return {};
    const QString filename = dictionary->stringForKey(kFilename);

    const QString relative = dictionary->stringForKey(kRelativePath);
    if (!relative.isEmpty() && !basePath.isEmpty()) {
        const QString candidate = standardized(folderOf(basePath) + u'/' + relative);
        // A missing volume only rules out this candidate; "filename" may still name the file.
        if (existsAfterVolumeRule(candidate)) {
            // Rebuilding from the candidate renews the path, address and file numbers together, so
            // no key still describes the old place. The fallbacks below return without touching
            // the dictionary.
            if (filename != candidate)
                replaceContents(
                    dictionary, resourceLocationDictionaryWithPathAndBasePath(candidate, basePath));
            return candidate;
        }
    }
    if (!filename.isEmpty() && existsAfterVolumeRule(filename))
        return filename;
    const QUrl url(dictionary->stringForKey(kUrl));
    // A stored address that is not a file address fails here, so the lookup ends with a null path
    // for it.
    if (url.isLocalFile() && !url.toLocalFile().isEmpty() && existsAfterVolumeRule(url.toLocalFile()))
        return url.toLocalFile();
    return {};
}

bool moveFileToTrash(const QString& path)
{
    if (path.isEmpty())
        return false;
    TrashResult result;
    if (moveItemToTrash(path, &result))
        return true;
    // The error code is passed as a pointer only to have it printed in hexadecimal.
    ADVANCED_LOG("%@",
        QString::asprintf("*** Failed to trash document: [%p] %s",
            reinterpret_cast<void*>(intptr_t(result.errorCode)), path.toUtf8().constData()));
    return false;
}

bool createFolderUnderHome(const QString& path)
{
    const QString full = QDir::home().filePath(path);
    // Whatever already has this name counts as success, not only a folder. The link test is
    // separate because exists() follows links and is false for one whose target is gone.
    if (QFileInfo::exists(full) || QFileInfo(full).isSymLink())
        return true;
    std::error_code error;
    // Creates missing parent folders as well, and reports trouble through the error code instead
    // of throwing.
    std::filesystem::create_directories(QFile::encodeName(full).toStdString(), error);
    if (!error && QFileInfo(full).isDir())
        return true;
    ADVANCED_LOG("%@", QStringLiteral("*** can't create directory at %1").arg(full));
    if (error)
        ADVANCED_LOG("%@", QStringLiteral("\t%1").arg(QString::fromStdString(error.message())));
    return false;
}

QString libraryDir()
{
    const QString folder = libraryDirectory();
    const QString home = QDir::homePath();
    // The added slash keeps a sibling such as "/home/u2" from passing as a folder inside
    // "/home/u".
    if (folder.startsWith(home + u'/'))
        return QDir(home).relativeFilePath(folder);
    return folder;
}

Ref<Array> collectFilesInDirectoryWithExtension(const QString& folder, const QString& extension)
{
    Ref<Array> files = Array::create();
    const QFileInfo info(folder);
    if (!info.exists())
        return files;
    if (!info.isDir()) {
        ADVANCED_LOG("%@", QStringLiteral("Not a directory: %1").arg(folder));
        return files;
    }
    QDir directory(folder);
    // Only logged: listing an unreadable folder yields no names, so the result is an empty array.
    if (!directory.isReadable())
        ADVANCED_LOG("%@",
            QStringLiteral("*** toolbox: cfidwe: attributesOfItemAtPath: %1")
                .arg(QStringLiteral("unreadable folder")));
    const QStringList names = directory.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        // The suffix is what follows the last dot, compared with case. The dot test matters when
        // the extension asked for is empty, since a name without a dot has an empty suffix too.
        if (QFileInfo(name).suffix() != extension || !name.contains(u'.'))
            continue;
        const QString path = directory.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADVANCED_LOG("%@", QStringLiteral("Can't load data: %1").arg(path));
            continue;
        }
        const Value object = unarchiveObjectWithData(file.readAll());
        // A file that cannot be read or restored is logged and skipped, so one damaged archive
        // does not cost the others.
        if (object.isNil()) {
            ADVANCED_LOG("%@", QStringLiteral("Can't restore object: %1").arg(path));
            continue;
        }
        files->addObject(
            Dictionary::create({{QStringLiteral("object"), object}, {QStringLiteral("path"), path}}));
    }
    return files;
}

Ref<Array> getStylesheetsInLibrary()
{
    // filePath() returns an absolute argument unchanged, so this works for both forms libraryDir()
    // can return.
    const QString folder = QDir::home().filePath(libraryDir() + QStringLiteral("/Style Sheets"));
    Ref<Array> sheets = collectFilesInDirectoryWithExtension(folder, QStringLiteral("qur1_stylesheet"));
    sheets->addObjectsFromArray(
        *collectFilesInDirectoryWithExtension(folder, QStringLiteral("ziv2_stylesheet")));
    return sheets;
}

QString fullPathForSymbolicFileWrapperWithDocumentPath(const Ref<FileWrapper>& wrapper, const QString& folder)
{
    if (!wrapper || !wrapper->isSymbolicLink() || wrapper->symbolicLinkDestination().isEmpty())
        return {};
    const QString destination = wrapper->symbolicLinkDestination();
    if (folder.isEmpty())
        return destination;
    // A file of the same name in the given folder wins over the link's own destination. The
    // destination is returned without checking that it exists.
    const QString local = folder + u'/' + QFileInfo(destination).fileName();
    return QFileInfo::exists(local) ? local : destination;
}

QStringList nativeFileExtensions()
{
    return {QStringLiteral("qur1"), QStringLiteral("ziv2")};
}

bool isNativeFileExtention(const QString& extension)
{
    return extension == u"qur1" || extension == u"ziv2";
}

// Accepts the bare element name or that name with one of three suffixes: "outline" and
// "outline.cmp" pass. "outline2" is refused with a log line, while a name that does not start with
// the element is refused silently.
bool isFilenameForPackageElement(const QString& name, const QString& element)
{
    if (element.size() > name.size() || !name.startsWith(element))
        return false;
    const QStringView rest = QStringView(name).mid(element.size());
    if (rest.isEmpty() || rest == u".cmp" || rest == u".enc" || rest == u".cpe")
        return true;
    ADVANCED_LOG("%@", QStringLiteral("*** found invalid file for %1: %2").arg(element, name));
    return false;
}

bool isFilenameForOutline(const QString& name)
{
    return isFilenameForPackageElement(name, QStringLiteral("outline"));
}

bool isFilenameForAttributes(const QString& name)
{
    return isFilenameForPackageElement(name, QStringLiteral("attributes"));
}

bool isFilenameForItems(const QString& name)
{
    if (name.size() < 5 || !name.startsWith(u"items"))
        return false;
    if (name == u"items" || name == u"items.cmp" || name == u"items.enc" || name == u"items.cpe")
        return true;
    // The longer form has 23 characters: "items_" and 17 more. With a dot and a three-letter
    // suffix it has 27.
    if (name.size() > 22) {
        const qsizetype dot = name.lastIndexOf(u'.');
        const QStringView stem = dot > 0 ? QStringView(name).left(dot) : QStringView(name);
        const QStringView extension = dot > 0 ? QStringView(name).mid(dot + 1) : QStringView();
        // Tests which characters occur, not their order, and leaves out the suffix, whose letters
        // are not all in the set.
        const bool allowed = std::all_of(
            stem.begin(), stem.end(), [](QChar c) { return QStringView(u"items_0123456789").contains(c); });
        if (allowed
            && (name.size() == 23
                || (name.size() == 27
                    && (extension == u"cmp" || extension == u"enc" || extension == u"cpe"))))
            return true;
    }
    ADVANCED_LOG("%@", QStringLiteral("*** found invalid file for items: %1").arg(name));
    return false;
}

bool setPropertyListInExtraAttributeWithPath(
    const QString& path, const QString& name, const Value& propertyList)
{
    QString error;
    const QByteArray data = archivedDataWithRootObject(propertyList, &error);
    // An empty archive counts as a failure even without an error text, so an empty attribute is
    // never written.
    if (data.isEmpty() || !error.isEmpty()) {
        ADVANCED_LOG("%@",
            QStringLiteral("*** Failed to convert an object to a property list %1 [%2] %3")
                .arg(path)
                .arg(-1)
                .arg(error));
        return false;
    }
    if (setExtendedAttribute(path, name, data) != 0) {
        ADVANCED_LOG("%@", QStringLiteral("*** Failed to set an extra attribute to %1").arg(path));
        return false;
    }
    return true;
}

// Reads one fixed attribute, so a value stored by the setter under another name is not found here.
// A nil result can mean no file, no attribute or an unreadable one; only failures other than
// absence are logged.
Value getPropertyListInExtraAttributeWithPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    int code = 0;
    const auto data = extendedAttribute(path, kFinderCommentAttributeName, &code);
    if (!data) {
        // Absent, or a file system without extended attributes: nothing stored.
        if (code != ENODATA && code != ENOTSUP)
            ADVANCED_LOG("%@",
                QStringLiteral("*** Failed to get extra attributes from %1 [%2] %3")
                    .arg(path)
                    .arg(code)
                    .arg(QString::fromLocal8Bit(std::strerror(code))));
        return {};
    }
    if (data->isEmpty())
        return {};
    QString error;
    const Value value = unarchiveObjectWithData(*data, &error);
    if (value.isNil()) {
        ADVANCED_LOG("%@",
            QStringLiteral("*** Failed to get extra attributes from %1 [%2] %3")
                .arg(path)
                .arg(-1)
                .arg(error));
        return {};
    }
    ADVANCED_LOG("%@", valueClassName(value));
    return value;
}

QString directoryForQuickLookFullPreviewCache()
{
    const QString folder = cachesDirectory() + u'/' + bundleIdentifier() + QStringLiteral("/QuickLook");
    if (QFileInfo(folder).isDir())
        return folder;
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    // The folder is checked again after the call, so success is reported only when a folder is
    // really there.
    if (error || !QFileInfo(folder).isDir()) {
        ADVANCED_LOG("%@",
            QStringLiteral("*** can't create directory at %1 [%2] [%3]")
                .arg(folder)
                .arg(error.value())
                .arg(QString::fromStdString(error.message())));
        return {};
    }
    return folder;
}

// Only the document's path goes into the name, not its contents or date. The PDF is neither
// created nor looked for, but asking for its path does create the cache folder.
QString pathForQuickLookFullPreviewCache(const QString& documentPath)
{
    if (!fileExists(documentPath))
        return {};
    const QString folder = directoryForQuickLookFullPreviewCache();
    if (folder.isEmpty())
        return {};
    return folder + u'/' + CMString(documentPath) + QStringLiteral(".pdf");
}

} // namespace ziv
