/*
 * Keeps the attached files of a package and the links in its texts in step, in two ways that share
 * the helpers at the top. The clean-up gathers the file names that the texts' links lead to into
 * one set, lists the package folder, and moves to the Trash the entries with an attached-file name
 * that the set lacks. The conversion resolves each link against the package, reads the file behind
 * it and lays a new attachment over the same range. A link that cannot be resolved or read stays
 * as it was.
 */
#include "document/PackageCleanup.h"

#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/Images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace ziv {

namespace {

struct AttachedRun {
    Range range;
    Value value;
};

// Gathers the runs before anything is done with them: the conversion adds attributes inside its
// loop, which would otherwise alter the text in the middle of its own enumeration.
std::vector<AttachedRun> attachedRunsOf(const AttributedString& text, const QString& name)
{
    std::vector<AttachedRun> runs;
    text.enumerateAttribute(name, {0, text.length()}, [&](const Value& value, Range range, bool*) {
        if (!value.isNil())
            runs.push_back({range, value});
    });
    return runs;
}

// Answers the wrapper itself when it is a symbolic link with a destination, and null for
// everything else, so callers need a single null test.
Ref<FileWrapper> linkOf(const Ref<FileWrapper>& wrapper)
{
    return wrapper && wrapper->isSymbolicLink() && !wrapper->symbolicLinkDestination().isEmpty() ? wrapper
                                                                                                 : nullptr;
}

Ref<FileWrapper> linkOfAttachment(const Value& value)
{
    Ref<TextAttachment> attachment = value.as<TextAttachment>();
    return attachment ? linkOf(attachment->fileWrapper()) : nullptr;
}

void addLinkedName(const Ref<FileWrapper>& link, QSet<QString>& linked)
{
    if (!link)
        return;
    // Only the last part of the destination counts: a link to ../other/_0123456789abcdef_a.png
    // keeps the entry _0123456789abcdef_a.png of this package.
    const QString name = QFileInfo(link->symbolicLinkDestination()).fileName();
    if (!name.isEmpty() && name.startsWith(QLatin1Char('_')))
        linked.insert(name);
}

void collectLinkedNames(const AttributedString& text, QSet<QString>& linked)
{
    for (const AttachedRun& run : attachedRunsOf(text, AttachmentAttributeName))
        addLinkedName(linkOfAttachment(run.value), linked);
    // The image attribute holds the file wrapper directly, where an attachment wraps it in a
    // TextAttachment. Without this pass, a file reached only through the image attribute would
    // count as unlinked.
    for (const AttachedRun& run : attachedRunsOf(text, QURImageFileAttributeName))
        addLinkedName(linkOf(run.value.as<FileWrapper>()), linked);
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The entries of the folder in name order, each with whether it is a plain file or a link (never
// followed). Folders, devices and the like are left out. False with the reason when unreadable.
bool listPackageEntries(const QString& folder, QStringList& entries, QString& error)
{
    const QByteArray encoded = QFile::encodeName(folder);
    DIR* dir = opendir(encoded.constData());
    if (!dir) {
        error = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    while (dirent* entry = readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        struct stat info { };
        const QByteArray path = encoded + '/' + entry->d_name;
        // An entry that went away since it was listed is passed over and does not fail the
        // listing.
        if (lstat(path.constData(), &info) != 0)
            continue;
        if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
            entries.append(name);
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end());
    return true;
}

bool isRealFolder(const QString& path)
{
    struct stat info { };
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The link's destination, resolved against the package when relative, when it lies inside the
// package or the folder that holds it; empty otherwise.
QString permittedDestination(const Ref<FileWrapper>& link, const QString& packagePath)
{
    if (packagePath.isEmpty())
        return {};
    const QFileInfo package(packagePath);
    // An absolute destination is taken as it is; a relative one starts at the package, so a.png in
    // the package /docs/p becomes /docs/p/a.png.
    const QString destination
        = QDir(package.absoluteFilePath()).absoluteFilePath(link->symbolicLinkDestination());
    // Links and .. are resolved before the comparison, so the real place of the file decides and
    // not the spelling of its path. A file that does not exist gives an empty path.
    const QString resolved = QFileInfo(destination).canonicalFilePath();
    if (resolved.isEmpty())
        return {};
    // Both folders are made canonical too; otherwise a package opened through a link would never
    // match its own resolved files.
    const QString folders[]
        = {package.canonicalFilePath(), QFileInfo(package.absolutePath()).canonicalFilePath()};
    // The added slash stops a mere common beginning from matching: /docs2/a.png does not lie in
    // /docs.
    for (const QString& folder : folders)
        if (!folder.isEmpty() && resolved.startsWith(folder + u'/'))
            return resolved;
    return {};
}

// A regular-file wrapper with the bytes of the link's destination, named as the link was; null
// when the destination is not a readable regular file inside the package or its folder.
Ref<FileWrapper> regularWrapperFromLink(const Ref<FileWrapper>& link, const QString& packagePath)
{
    const QString destination = permittedDestination(link, packagePath);
    if (destination.isEmpty())
        return nullptr;
    // Only plain files: a folder, a device or a pipe would hang the read or answer no bytes.
    if (!QFileInfo(destination).isFile())
        return nullptr;
    QFile file(destination);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray contents = file.readAll();
    // readAll hands back whatever it got before an error, so this test is what keeps a cut-off
    // file from becoming an attachment.
    if (file.error() != QFileDevice::NoError)
        return nullptr;
    Ref<FileWrapper> wrapper = FileWrapper::regularFileWithContents(contents);
    if (!wrapper)
        return nullptr;
    wrapper->setPreferredFilename(link->preferredFilename());
    wrapper->setFilename(QString());
    return wrapper;
}

} // namespace

bool holdsFileAttributes(const AttributedString& text)
{
    for (qsizetype i = 0; i < text.runCount(); ++i) {
        const Ref<Dictionary>& attributes = text.runAttributes(i);
        if (attributes->containsKey(AttachmentAttributeName)
            || attributes->containsKey(QURImageFileAttributeName))
            return true;
    }
    return false;
}

// The shortest name of the underscore form has 1 + 16 + 1 + 1 = 19 characters, with the second
// underscore at index 17; _0123456789abcdef_ alone has 18 and is refused.
bool isAttachedFileNameInPackage(const QString& name)
{
    if (name.size() >= 5 && name.startsWith(QLatin1String("item_")))
        return true;
    // "_" + sixteen hexadecimal digits + "_" + a file name that is not empty.
    if (name.size() < 19 || name[0] != QLatin1Char('_') || name[17] != QLatin1Char('_'))
        return false;
    for (int i = 1; i <= 16; ++i)
        if (!isHexDigit(name[i]))
            return false;
    return true;
}

// The set of linked names has to be complete before the first file is moved, so the dictionary
// must hold every item whose files are to stay: a name that no text links to counts as unlinked.
void removeUnlinkedFilesFromPackage(const Ref<Dictionary>& itemDictionary, const QString& packagePath)
{
    QSet<QString> linked;
    if (itemDictionary) {
        for (const Value& item : itemDictionary->allValues()) {
            Ref<Dictionary> fields = item.toDictionary();
            if (!fields)
                continue;
            // Every field of the item is searched, whatever its key; those without a text under
            // "value" are passed over.
            for (const Value& field : fields->allValues()) {
                Ref<Dictionary> fieldDictionary = field.toDictionary();
                Ref<AttributedString> text = fieldDictionary
                    ? fieldDictionary->objectForKey(QStringLiteral("value")).as<AttributedString>()
                    : nullptr;
                // Immutable texts count too: a text read back unchanged still refers to its files.
                if (text && text->length() > 0)
                    collectLinkedNames(*text, linked);
            }
        }
    }

    // The package itself must be a folder, not a link to one elsewhere.
    if (packagePath.isEmpty() || !isRealFolder(packagePath))
        return;
    QStringList entries;
    QString error;
    if (!listPackageEntries(packagePath, entries, error)) {
        ADVANCED_LOG("*** OD: ruffp: contentsOfDirectoryAtPath: %@", error);
        return;
    }
    for (const QString& entry : entries) {
        if (!isAttachedFileNameInPackage(entry))
            continue;
        if (!linked.isEmpty() && linked.contains(entry))
            continue;
        const QString path = packagePath + QLatin1Char('/') + entry;
        const bool trashed = moveFileToTrash(path);
        ADVANCED_LOG("*** removed unlinked attached file: %@ [%d]", path, int(trashed));
    }
}

// The ranges gathered for a pass stay valid while it runs, since adding an attribute does not
// change the length of the text.
Ref<AttributedString> convertSymbolicLinkFileWrapperToRegularOnes(
    const Ref<AttributedString>& string, const QString& packagePath)
{
    if (!string || string->length() == 0 || !holdsFileAttributes(*string))
        return string;
    for (const AttachedRun& run : attachedRunsOf(*string, AttachmentAttributeName)) {
        Ref<FileWrapper> link = linkOfAttachment(run.value);
        Ref<FileWrapper> wrapper = link ? regularWrapperFromLink(link, packagePath) : nullptr;
        if (wrapper)
            string->addAttribute(AttachmentAttributeName, TextAttachment::create(wrapper), run.range);
    }
    // The original image behind a resized one replaces the attachment; the link itself stays.
    for (const AttachedRun& run : attachedRunsOf(*string, QURImageFileAttributeName)) {
        Ref<FileWrapper> link = linkOf(run.value.as<FileWrapper>());
        Ref<FileWrapper> wrapper = link ? regularWrapperFromLink(link, packagePath) : nullptr;
        if (wrapper)
            string->addAttribute(AttachmentAttributeName, TextAttachment::create(wrapper), run.range);
    }
    return string;
}

// Even a text without file attributes comes back as a new copy, and null stays null.
Ref<AttributedString> attributedStringConvertingSymbolicLinkFileWrapperToRegularOnes(
    const Ref<AttributedString>& string, const QString& packagePath)
{
    if (!string)
        return nullptr;
    return convertSymbolicLinkFileWrapperToRegularOnes(string->mutableCopy(), packagePath);
}

} // namespace ziv
