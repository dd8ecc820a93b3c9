// Files carried by an item's text: attachments moved out into the document package behind
// links, references re-resolved after the document or its files moved, legacy PICT pictures
// turned into PNG, and the pointer by which other documents address the item.
//
// All of these change the fields' texts in place, without the notifying setter; the caller
// reports the item as modified.
#include "model/ControllerItem.h"

#include "model/Document.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/files/DurableFile.h"
#include "platform/files/FileWrapper.h"
#include "platform/formats/Format.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/Images.h"
#include "model/ModelFileKeys.h"

#include <QFile>
#include <QFileInfo>

#include <QImage>
#include <QRandomGenerator>
#include <optional>

namespace ziv {

namespace {

// One stretch of text over which an attribute keeps a single value. The value is stored next to
// its range, so a loop can replace the attribute in the text and still work from what was there
// before.
struct Run {
    Range range;
    Value value;
};

// Collects the runs before the caller touches them. Callers add and remove attributes on the same
// text while they loop, so they walk this list instead of the live enumeration. Changing
// attributes leaves the text length alone, so the collected ranges stay valid. Stretches without
// the attribute arrive as nil and are dropped.
std::vector<Run> runsOf(const AttributedString& text, const QString& name)
{
    std::vector<Run> runs;
    text.enumerateAttribute(name, {0, text.length()}, [&](const Value& value, Range range, bool*) {
        if (!value.isNil())
            runs.push_back({range, value});
    });
    return runs;
}

// Gives null both for a value that is no text attachment and for an attachment without a wrapper,
// so callers need one null check for the two cases.
Ref<FileWrapper> wrapperOfAttachment(const Value& value)
{
    Ref<TextAttachment> attachment = value.as<TextAttachment>();
    return attachment ? attachment->fileWrapper() : nullptr;
}

// Gives an empty string for a path that ends in a slash, so callers that need a name must supply a
// fallback.
QString lastPathComponent(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Takes two names because they can differ: an exported file gets a generated name on disk, which
// goes into the filename, while the preferred filename keeps the name the attachment had before.
Ref<FileWrapper> linkTo(const QString& path, const QString& preferredName, const QString& filename)
{
    Ref<FileWrapper> link = FileWrapper::symbolicLinkWithDestination(path);
    link->setPreferredFilename(preferredName);
    link->setFilename(filename);
    return link;
}

// False for a null wrapper and for a regular file, so only a symbolic link whose destination does
// not exist sends the refresh looking for the file.
bool linkIsBroken(const Ref<FileWrapper>& wrapper)
{
    return wrapper && wrapper->isSymbolicLink() && !QFileInfo::exists(wrapper->symbolicLinkDestination());
}

// Writes a regular-file wrapper into the folder under a fresh name; the path, or empty when it
// could not be written.
QString writeIntoFolder(const Ref<FileWrapper>& wrapper, const void* owner, const QString& folder)
{
    // Only the last component of the stored name is used, so a name from a damaged or foreign
    // document cannot place the file outside the folder.
    QString name = lastPathComponent(wrapper->preferredFilename());
    // The last component can still be empty, as for "photos/", or a directory reference, as for
    // "a/..". Neither can name a file, so a fixed name takes its place.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("attachment");
    // The owner's address is cut to its low 32 bits and serves as the first eight hex digits of
    // the name; eight random digits follow. With address 0x12ab34 and random 0xff01, "photo.png"
    // becomes "_0012ab340000ff01_photo.png".
    const unsigned address = unsigned(reinterpret_cast<quintptr>(owner));
    unsigned random = QRandomGenerator::global()->generate();
    QString file = stringWithFormat("%@/_%08x%08x_%@", folder, address, random, name);
    // Draws new random digits until no file of that name exists, so an earlier export is not
    // overwritten. The address part stays the same through all tries.
    while (QFileInfo::exists(file)) {
        random = QRandomGenerator::global()->generate() + QRandomGenerator::global()->generate();
        file = stringWithFormat("%@/_%08x%08x_%@", folder, address, random, name);
    }
    // Written whole or not at all: the text will refer to this file instead of holding the bytes,
    // so a file cut short by a full disk would lose the attachment.
    if (!writeFileDurably(file, wrapper->regularFileContents()))
        return {};
    // This is the full path in the folder, not just the name; callers use it as the link's
    // destination.
    return file;
}

} // namespace

// Asks the document's controller, whereas the pointer below asks the document itself. An item
// without outline, document or controller gets an empty string.
QString ControllerItem::filename() const
{
    Document* document = outline() ? outline()->document() : nullptr;
    DocumentController* controller = document ? document->controller() : nullptr;
    return controller ? controller->documentFileName() : QString();
}

// The identifier is present in every pointer. The file location is added only when the document
// has a path, so a pointer made without one names the item but no file. The empty base path means
// the location is not tied to any referring document.
Ref<Dictionary> ControllerItem::pointerDictionaryWithFilename() const
{
    Ref<Dictionary> pointer = Dictionary::create({{PointerID, uniqueId()}});
    Document* document = outline() ? outline()->document() : nullptr;
    const QString path = document ? document->documentFileName() : QString();
    if (!path.isEmpty())
        pointer->setObject(resourceLocationDictionaryWithPathAndBasePath(path, QString()), PointerFileInfo);
    return pointer;
}

// Handles two attributes of every text field: the attachments themselves and the original image
// data kept beside them. For both, the file is written first and the text changed afterwards, so
// when writing fails the run keeps its embedded bytes. Wrappers that are already links are passed
// over, so a second call does not export them again.
void ControllerItem::convertAttachmentsFromRegularOnesToSymbolicOnesWithPath(const QString& folder)
{
    if (folder.isEmpty())
        return;
    for (const QString& field : namesOfAllFields()) {
        if (ModelHooks::fieldType(this, field) != QLatin1String("text"))
            continue;
        Ref<AttributedString> text = objectForKeyDirectly(KeyValue, field).as<AttributedString>();
        // The attributes are replaced inside this very object, so an immutable text has to be left
        // as it is.
        if (!text || !text->isMutable() || text->length() == 0)
            continue;
        for (const Run& run : runsOf(*text, AttachmentAttributeName)) {
            Ref<FileWrapper> wrapper = wrapperOfAttachment(run.value);
            if (!wrapper || !wrapper->isRegularFile())
                continue;
            const QString file = writeIntoFolder(wrapper, this, folder);
            if (file.isEmpty())
                continue;
            // The link keeps the attachment's own name, not the generated one. An attachment
            // without a name gets the same fallback that the written file uses.
            const QString name = wrapper->preferredFilename().isEmpty() ? QStringLiteral("attachment")
                                                                        : wrapper->preferredFilename();
            // The run gets a new attachment around the link; the old wrapper is not altered.
            text->addAttribute(AttachmentAttributeName,
                TextAttachment::create(linkTo(file, lastPathComponent(name), lastPathComponent(file))),
                run.range);
            ADVANCED_LOG("Saved attachment to file: %@", file);
            // Records the file's location beside the link. The refresh falls back on this
            // attribute when the link's destination is gone, so both must describe the same file.
            text->addAttribute(YXFileInfoAttributeName,
                resourceLocationDictionaryWithPathAndBasePath(file, folder), run.range);
        }
        for (const Run& run : runsOf(*text, QURImageFileAttributeName)) {
            Ref<FileWrapper> wrapper = run.value.as<FileWrapper>();
            if (!wrapper || !wrapper->isRegularFile())
                continue;
            const QString file = writeIntoFolder(wrapper, this, folder);
            if (file.isEmpty())
                continue;
            const QString name = wrapper->preferredFilename().isEmpty() ? QStringLiteral("attachment")
                                                                        : wrapper->preferredFilename();
            // This attribute holds the file wrapper directly, without a text attachment around it.
            // No location is recorded for it.
            text->addAttribute(QURImageFileAttributeName,
                linkTo(file, lastPathComponent(name), lastPathComponent(file)), run.range);
            ADVANCED_LOG("Saved original image data to file: %@", file);
        }
    }
}

namespace {

// Whether some run of the text carries an attribute the link refresh acts on.
bool carriesLinkAttributes(const AttributedString& text)
{
    // Reads the attribute dictionaries run by run instead of enumerating each attribute, and stops
    // at the first hit.
    for (qsizetype i = 0; i < text.runCount(); ++i)
        if (const Ref<Dictionary>& attributes = text.runAttributes(i))
            if (attributes->containsKey(AttachmentAttributeName)
                || attributes->containsKey(YXFileInfoAttributeName)
                || attributes->containsKey(QURMoviePreviewImageAttributeName))
                return true;
    return false;
}

// Whether the refresh below could change anything of the item: a field that keeps a selection,
// or a text with a link, an attachment or a movie preview. Most items have none, and the
// document-wide refresh after opening asks it of every item, so it reads in place and looks
// nothing else up.
bool mayNeedLinkRefresh(const Item& item)
{
    bool found = false;
    const bool usual = item.forEachFieldEntry([&](const QString&, const QString& key, const Value& value) {
        if (key == KeySelectedRange || key == KeySelectedRanges) {
            found = true;
        } else if (key == KeyValue) {
            const auto* text = dynamic_cast<const AttributedString*>(value.toObjectPointer());
            found = text && text->isMutable() && text->length() > 0 && carriesLinkAttributes(*text);
        }
        // Returning false ends the walk at the first hit. That matters for correctness too: the
        // text branch assigns to found, so a later plain text would reset it if the walk went on.
        return !found;
    });
    // A field that is not a dictionary is left to the full pass, which reports it.
    return found || !usual;
}

} // namespace

// A true answer means "perhaps": the full pass still decides what changes. The test is wider than
// the one above, since it also answers true for large attribute dictionaries and for connection
// anchors, the latter even in immutable texts.
bool ControllerItem::mayChangeInLinksRefresh() const
{
    // A dictionary of fields may hold what only the full pass reports.
    if (!keepsFieldsFlat())
        return true;
    bool found = false;
    forEachFieldEntry([&](const QString& field, const QString& key, const Value& value) {
        if (key == KeySelectedRange || key == KeySelectedRanges) {
            found = true;
        } else if (key == KeyValue) {
            // Looks at the stored object through a plain pointer and takes no reference of its
            // own, so the pointer must not outlive this callback.
            const auto* text = dynamic_cast<const AttributedString*>(value.toObjectPointer());
            if (!text || text->length() == 0)
                return true;
            // A large dictionary builds its lookup index on its first lookup, which no two
            // threads may do at once: such texts are left to the full pass.
            for (qsizetype i = 0; i < text->runCount() && !found; ++i)
                found = text->runAttributes(i) && text->runAttributes(i)->count() >= 8;
            // Reached with found still false only when all runs have fewer than eight attributes,
            // so the key lookups here and in the loop below touch small dictionaries alone. The
            // size check has to stay in front of them.
            if (!found)
                found = text->isMutable() && carriesLinkAttributes(*text);
            // The anchors of connections, which the pass removes where they lead nowhere.
            for (qsizetype i = 0; i < text->runCount() && !found && !field.isEmpty(); ++i)
                found = text->runAttributes(i) && text->runAttributes(i)->containsKey(TextConnectionAttributeName);
        }
        return !found;
    });
    return found;
}

// Works field by field in a fixed order: drop saved selections, rebase stored locations from the
// old document path to the new one, remove movie previews that no longer fit, then repair broken
// links. The result tells whether a text changed; dropping a selection does not count.
bool ControllerItem::updateRelativePathToResourceLocationInformationWithPath()
{
    if (!mayNeedLinkRefresh(*this))
        return false;
    Document* document = outline() ? outline()->document() : nullptr;
    const QString documentPath = document ? document->documentFileName() : QString();
    const QString lastSavedPath = document
        ? document->attributeForKey(QStringLiteral("document.last_saved_path")).toString()
        : QString();
    const QStringList movieTypes
        = ModelHooks::movieFileTypes() ? ModelHooks::movieFileTypes()() : QStringList();
    // Asked of the file system only when a text has a run that needs it: the document-wide
    // refresh after opening runs this for every item.
    std::optional<bool> movedAnswer;
    std::optional<bool> existsAnswer;
    // True when the last saved path is set, differs from the current path and still exists on
    // disk. A document that was simply renamed leaves nothing at its old path and therefore gives
    // false. The answer is worked out once per call and kept for the remaining fields.
    const auto documentMovedNow = [&] {
        if (!movedAnswer)
            movedAnswer = !lastSavedPath.isEmpty() && lastSavedPath != documentPath
                && QFileInfo::exists(lastSavedPath);
        return *movedAnswer;
    };
    const auto documentExistsNow = [&] {
        if (!existsAnswer)
            existsAnswer = !documentPath.isEmpty() && QFileInfo::exists(documentPath);
        return *existsAnswer;
    };
    bool changed = false;

    for (const QString& field : namesOfAllFields()) {
        if (Ref<Dictionary> fieldDictionary = itemRawDictionary()->dictionaryForKey(field)) {
            fieldDictionary->removeObjectForKey(KeySelectedRange);
            fieldDictionary->removeObjectForKey(KeySelectedRanges);
        }
        if (ModelHooks::fieldType(this, field) != QLatin1String("text"))
            continue;
        Ref<AttributedString> text = objectForKeyDirectly(KeyValue, field).as<AttributedString>();
        if (!text || !text->isMutable() || text->length() == 0)
            continue;

        // Must come before the link repair below, which resolves these locations against the
        // current document path. Here they are still based on the last saved path, so each is
        // resolved against that and written again for the new base. A location that no longer
        // resolves is removed.
        if (!runsOf(*text, YXFileInfoAttributeName).empty() && documentMovedNow()) {
            for (const Run& run : runsOf(*text, YXFileInfoAttributeName)) {
                const QString file
                    = pathFromResourceLocationDictionaryWithBasePath(run.value.toDictionary(), lastSavedPath);
                if (!file.isEmpty())
                    text->addAttribute(YXFileInfoAttributeName,
                        resourceLocationDictionaryWithPathAndBasePath(file, documentPath), run.range);
                else
                    text->removeAttribute(YXFileInfoAttributeName, run.range);
                changed = true;
            }
        }

        for (const Run& run : runsOf(*text, QURMoviePreviewImageAttributeName)) {
            // A preview belongs to exactly one character.
            if (run.range.length > 1) {
                text->removeAttribute(QURMoviePreviewImageAttributeName, run.range);
                changed = true;
                continue;
            }
            // The preview sits on the same character as its attachment, so the run's first
            // position is enough to find the wrapper.
            Ref<FileWrapper> wrapper
                = wrapperOfAttachment(text->attributeAtIndex(AttachmentAttributeName, run.range.location));
            // Stays empty when the character has no attachment or the link cannot be resolved. The
            // preview is then kept, since nothing shows that it is wrong.
            QString moviePath;
            if (wrapper && wrapper->isRegularFile())
                moviePath = wrapper->filename();
            else if (wrapper && wrapper->isSymbolicLink())
                moviePath = fullPathForSymbolicFileWrapperWithDocumentPath(wrapper, documentPath);
            // The suffix is compared without regard to case, so "clip.MOV" matches a listed "mov".
            // With no hook for movie types the list is empty, and a preview whose attachment has a
            // path is removed.
            if (!moviePath.isEmpty()
                && !movieTypes.contains(QFileInfo(moviePath).suffix(), Qt::CaseInsensitive)) {
                text->removeAttribute(QURMoviePreviewImageAttributeName, run.range);
                changed = true;
            }
        }

        const std::vector<Run> attachmentRuns = runsOf(*text, AttachmentAttributeName);
        if (attachmentRuns.empty() || !documentExistsNow())
            continue;
        for (const Run& run : attachmentRuns) {
            Ref<FileWrapper> wrapper = wrapperOfAttachment(run.value);
            // Links that still lead to a file are left untouched, whatever their names are.
            if (!linkIsBroken(wrapper))
                continue;
            // First attempt: resolve the wrapper with the help of the document's path. If that
            // leads to an existing file, the link is usable as it stands and is replaced only when
            // its filename is missing.
            const QString found = fullPathForSymbolicFileWrapperWithDocumentPath(wrapper, documentPath);
            if (!found.isEmpty() && QFileInfo::exists(found)) {
                if (wrapper->filename().isEmpty()) {
                    text->addAttribute(AttachmentAttributeName,
                        TextAttachment::create(
                            linkTo(found, lastPathComponent(found), lastPathComponent(found))),
                        run.range);
                    ADVANCED_LOG("+++++ fixed missing filename for file wrapper: %@", found);
                    changed = true;
                }
                // The stored location is not consulted once the first attempt has found the file.
                continue;
            }
            // Second attempt: the location stored on the run's first character, resolved against
            // the current document path. If this fails as well, the broken link stays in the text,
            // so its names and old destination are not lost.
            Ref<Dictionary> location
                = text->attributeAtIndex(YXFileInfoAttributeName, run.range.location).toDictionary();
            const QString resolved = location
                ? pathFromResourceLocationDictionaryWithBasePath(location, documentPath)
                : QString();
            if (!resolved.isEmpty() && QFileInfo::exists(resolved)) {
                text->addAttribute(AttachmentAttributeName,
                    TextAttachment::create(
                        linkTo(resolved, lastPathComponent(resolved), lastPathComponent(resolved))),
                    run.range);
                // Written together with the new link, so that the location names the file the link
                // now leads to.
                text->addAttribute(YXFileInfoAttributeName,
                    resourceLocationDictionaryWithPathAndBasePath(resolved, documentPath), run.range);
                changed = true;
            }
        }
        for (const Run& run : runsOf(*text, QURImageFileAttributeName)) {
            Ref<FileWrapper> wrapper = run.value.as<FileWrapper>();
            if (!linkIsBroken(wrapper))
                continue;
            // Unlike an attachment, an image link has no stored location to fall back on. It is
            // rewritten as soon as the file is found, and it keeps its preferred name while the
            // filename follows the file.
            const QString found = fullPathForSymbolicFileWrapperWithDocumentPath(wrapper, documentPath);
            if (found.isEmpty() || !QFileInfo::exists(found))
                continue;
            const QString name = wrapper->preferredFilename().isEmpty() ? QStringLiteral("attachment")
                                                                        : wrapper->preferredFilename();
            text->addAttribute(QURImageFileAttributeName,
                linkTo(found, lastPathComponent(name), lastPathComponent(found)), run.range);
            changed = true;
        }
    }
    return changed;
}

// Replaces pictures whose name ends in "pict" by PNG data held in the text, for embedded files and
// for links alike. A linked picture thus becomes an embedded one, and the file it pointed to is
// not touched. Returns whether at least one run was replaced.
bool ControllerItem::convertPictFromPng()
{
    Document* document = outline() ? outline()->document() : nullptr;
    const QString documentPath = document ? document->documentFileName() : QString();
    bool converted = false;
    for (const QString& field : namesOfAllFields()) {
        Ref<AttributedString> text = objectForKeyDirectly(KeyValue, field).as<AttributedString>();
        if (!text || !text->isMutable() || text->length() == 0)
            continue;
        // The same steps serve both attributes; they differ in how the wrapper is stored, inside a
        // text attachment or directly as the value.
        for (const QString& attribute : {AttachmentAttributeName, QURImageFileAttributeName}) {
            const bool isAttachment = attribute == AttachmentAttributeName;
            for (const Run& run : runsOf(*text, attribute)) {
                Ref<FileWrapper> wrapper
                    = isAttachment ? wrapperOfAttachment(run.value) : run.value.as<FileWrapper>();
                if (!wrapper)
                    continue;
                QString name;
                QByteArray data;
                if (wrapper->isRegularFile()) {
                    name = wrapper->preferredFilename().isEmpty() ? QStringLiteral("attachment")
                                                                  : wrapper->preferredFilename();
                    if (QFileInfo(name).suffix() == QLatin1String("pict"))
                        data = wrapper->regularFileContents();
                } else if (wrapper->isSymbolicLink()) {
                    // For a link the name is a full path, used to read the file and later to
                    // derive the PNG's name.
                    name = fullPathForSymbolicFileWrapperWithDocumentPath(wrapper, documentPath);
                    if (QFileInfo(name).suffix() == QLatin1String("pict") && QFileInfo::exists(name)) {
                        QFile in(name);
                        if (in.open(QIODevice::ReadOnly))
                            data = in.readAll();
                    }
                }
                // Empty data stands for every reason to skip: another suffix, a missing file, a
                // failed read or an empty file.
                if (data.isEmpty())
                    continue;
                const QByteArray png = PngDataWithImage(QImage::fromData(data));
                // A picture that could not be decoded and encoded keeps its original data.
                if (png.isEmpty())
                    continue;
                Ref<FileWrapper> pngWrapper = FileWrapper::regularFileWithContents(png);
                const QFileInfo info(name);
                // Drops just the last suffix: "plan.v2.pict" gives "plan.v2.png". A file called
                // ".pict" has no base name, so its whole name is used and the result is
                // ".pict.png".
                const QString base
                    = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
                pngWrapper->setPreferredFilename(base + QStringLiteral(".png"));
                ADVANCED_LOG("+++ Converted image at %@: %@",
                    stringWithFormat("{%ld, %ld}", long(run.range.location), long(run.range.length)),
                    lastPathComponent(name));
                if (isAttachment) {
                    text->addAttribute(
                        AttachmentAttributeName, TextAttachment::create(pngWrapper), run.range);
                    // The location described the external file. The picture is now held in the
                    // text, so a later refresh must not find that old location.
                    text->removeAttribute(YXFileInfoAttributeName, run.range);
                } else {
                    text->addAttribute(QURImageFileAttributeName, pngWrapper, run.range);
                }
                converted = true;
            }
        }
    }
    return converted;
}

} // namespace ziv
