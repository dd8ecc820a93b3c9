// Saving a file attached to an item's text to a place the user chooses, and opening it there.
#include "controller/ControllerDocument.h"

#include "model/ControllerItem.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"

#include <QDir>
#include <QFileInfo>

namespace ziv {

namespace {
const char* const kFailedToWrite = "*** textView: doubleClickedOnCell: inRect: failed to write file.";
}

// A double click that does not land on an attachment ends without a beep or a log entry. Just the
// start of the range is looked at, so its length plays no part.
void ControllerDocument::doubleClickImageIn(Range range, const Ref<Dictionary>& pointer, const QString& field)
{
    ControllerItem* item = pointer ? itemWithPointer(pointer) : nullptr;
    if (!item || field.isEmpty())
        return;
    const Ref<AttributedString> text = item->attributedStringForIdentifier(field);
    if (!text || range.location < 0 || range.location >= text->length())
        return;
    const Ref<TextAttachment> attachment
        = text->attributeAtIndex(AttachmentAttributeName, range.location).as<TextAttachment>();
    const Ref<FileWrapper> file = attachment ? attachment->fileWrapper() : nullptr;
    // A preferred name that begins with a slash would be a path rather than a name to offer in the
    // dialog, so such an attachment is not saved.
    if (!file || file->preferredFilename().startsWith(QLatin1Char('/')))
        return;
    saveAttachedFile(file);
}

// Returns true once the file is written. A failure to open it afterwards is logged but leaves the
// result true, while a cancelled dialog gives false without a beep.
bool ControllerDocument::saveAttachedFile(const Ref<FileWrapper>& file)
{
    if (!file || !_outliner_document)
        return false;
    const AttachmentSaveChoice choice
        = _outliner_document->runAttachmentSaveDialog(file->preferredFilename());
    if (choice.action == AttachmentSaveChoice::Cancel || choice.path.isEmpty()
        || !QDir::isAbsolutePath(choice.path))
        return false;
    bool saved = false;
    if (file->isSymbolicLink()) {
        QString source = file->symbolicLinkDestination();
        const QString documentPath = _outliner_document->documentFileName();
        // The link's destination is tried as it stands first. The path based on the document's
        // place is worked out when nothing exists there and the document has a file name.
        if (!QFileInfo::exists(source) && !documentPath.isEmpty())
            source = fullPathForSymbolicFileWrapperWithDocumentPath(file, documentPath);
        if (source.isEmpty() || !QFileInfo::exists(source)) {
            ADVANCED_LOG(kFailedToWrite);
            _outliner_document->beep();
            return false;
        }
        QString error;
        // The save panel asked before a file there is replaced.
        const Ref<FileWrapper> original = FileWrapper::fromPath(source, &error);
        // The source has been read by now, so a source that cannot be read leaves the user's
        // existing file in place. A directory at the chosen path is not removed.
        if (original && QFileInfo(choice.path).isFile())
            QFile::remove(choice.path);
        saved = original && original->writeToPath(choice.path, &error);
        if (!saved) {
            ADVANCED_LOG("*** Failed to save attachment: %@", error);
            ADVANCED_LOG(kFailedToWrite);
            _outliner_document->beep();
            return false;
        }
    } else {
        saved = file->writeToPath(choice.path);
        if (!saved) {
            ADVANCED_LOG(kFailedToWrite);
            _outliner_document->beep();
            return false;
        }
    }
    if (choice.action == AttachmentSaveChoice::SaveAndOpen
        && !_outliner_document->openFileWithDesktop(choice.path))
        ADVANCED_LOG("*** textView: doubleClickedOnCell: inRect: failed to open file.");
    return saved;
}

} // namespace ziv
