// What the field editor takes from drops and pastes beyond plain and rich text: the field text
// of ours with its own attributes, and files, which become links or are inserted (pictures
// inline, text files read in, anything else as an attachment) as the preferences and the drag
// say.
#include "views/editor/YX_textView.h"
#include "views/editor/FieldEditorHost.h"

#include "views/editor/FileDropLimits.h"
#include "views/editor/MovieFrames.h"

#include "controller/ControllerDocument.h"
#include "controller/LinkStrings.h"
#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "platform/files/FileWrapper.h"
#include "platform/services/Pasteboard.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/Images.h"
#include "toolbox/Strings.h"
#include "controller/CopiedText.h"

#include <QDirIterator>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

namespace ziv {

namespace {

// An inserted file is read whole into the item and saved with the document: a dropped disk
// image or home folder would fill the memory on the main thread.
constexpr qint64 kLargestInsertedFile = 100LL * 1024 * 1024;
// The byte total alone could not end a walk through countless empty files and folders, because
// they add nothing to it; this count does.
constexpr int kMostInsertedFolderEntries = 10000;
// A picture is decoded whole on the main thread to be drawn in its row.
constexpr int kLargestPictureSide = 16384;

} // namespace

// Keeps the order of the drop and leaves out addresses that are not local files, so a mixed drop
// yields just its files. Null data or no addresses gives an empty list, which the callers take to
// mean that there are no files here.
QStringList YX_textView::localFilesOf(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

namespace {

// Tells only that the format is offered, not that its bytes can be read; readCopiedText() finds
// that out and may still fail.
bool hasCopiedText(const QMimeData* data)
{
    return data && data->hasFormat(mimeTypeForPasteboardType(CopiedTextPasteboardType));
}

// The fallback stands in only for a missing value: a stored 0 stays 0, so a caller passing 3 gets
// 3 only when nothing is stored.
int defaultInteger(const char* key, int fallback)
{
    const Value value = model_defaults::copiedDefaults()->objectForKey(QString::fromLatin1(key));
    return value.isNil() ? fallback : value.toInt();
}

bool isTextFileExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    return lower == QLatin1String("txt") || lower == QLatin1String("rtf") || lower == QLatin1String("rtfd")
        || lower == QLatin1String("doc");
}

// Qt lists its formats in lower case, hence the lowering before the lookup. The list depends on
// the image plugins present at run time.
bool isPictureExtension(const QString& extension)
{
    const QByteArray lower = extension.toLower().toLatin1();
    return !lower.isEmpty() && QImageReader::supportedImageFormats().contains(lower);
}

// The file itself as an attachment (a folder with what it holds), marked with its location.
Ref<AttributedString> fileAttachmentString(const QString& path, const QString& documentFileName)
{
    // A wrapper that cannot be made gives null, which readFileNames() skips without inserting
    // anything.
    const Ref<FileWrapper> wrapper = FileWrapper::fromPath(path);
    if (!wrapper)
        return nullptr;
    const QString name = QFileInfo(path).fileName();
    wrapper->setFilename(name);
    wrapper->setPreferredFilename(name);
    Ref<AttributedString> string = AttributedString::attributedStringWithAttachment(TextAttachment::create(wrapper));
    string->addAttribute(YXFileInfoAttributeName, resourceLocationDictionaryWithPathAndBasePath(path, documentFileName),
        {0, string->length()});
    return string;
}

} // namespace

// Returns the message to show, or an empty string when the size is acceptable. The limit itself
// still passes: a file of 104857600 bytes is accepted, one byte more is refused.
QString tooBigToInsert(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const auto tooLarge = [&name] {
        return QObject::tr("\u201C%1\u201D is too large to insert into the document (more than %2 MB).")
            .arg(name)
            .arg(kLargestInsertedFile / (1024 * 1024));
    };
    if (!info.isDir())
        return info.size() > kLargestInsertedFile ? tooLarge() : QString();
    qint64 total = 0;
    int entries = 0;
    // Hidden and system entries are counted too. Links to folders are listed but not entered, so a
    // link pointing back up the tree cannot make the walk endless.
    QDirIterator walk(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        // Folders and links count as entries as well, and the walk stops at entry 10001 instead of
        // first going through the whole tree.
        if (++entries > kMostInsertedFolderEntries)
            return QObject::tr("\u201C%1\u201D holds too many files to insert into the document (more than %2).")
                .arg(name)
                .arg(kMostInsertedFolderEntries);
        const QFileInfo entry = walk.fileInfo();
        // The size of a link is that of its target, which may lie outside this folder, so links
        // add nothing to the total.
        if (entry.isFile() && !entry.isSymLink())
            total += entry.size();
        if (total > kLargestInsertedFile)
            return tooLarge();
    }
    return {};
}

// Returns the message to show, or an empty string for a picture that decodes. The dimensions are
// asked for first, so that an oversized picture is refused before the costly decoding: a side of
// 16384 passes, 16385 does not.
QString unreadablePicture(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kLargestPictureSide || size.height() > kLargestPictureSide))
        return QObject::tr("\u201C%1\u201D is too large a picture to insert (%2 \u00D7 %3 pixels).")
            .arg(name)
            .arg(size.width())
            .arg(size.height());
    // A trial decoding whose result is thrown away. It catches damaged files and also covers
    // formats that could not tell their size beforehand.
    if (reader.read().isNull())
        return QObject::tr("\u201C%1\u201D could not be read as a picture (%2); it may be damaged.")
            .arg(name, reader.errorString());
    return {};
}

// Hands out a reference to one shared function, so assigning to it replaces the reporter for every
// caller. The default one blocks until its box is closed, which holds up the remaining files of a
// drop.
std::function<void(QWidget*, const QString&)>& refusedFileReporter()
{
    static std::function<void(QWidget*, const QString&)> reporter = [](QWidget* window, const QString& message) {
        QMessageBox box(QMessageBox::Warning, QString(), QObject::tr("The file was not inserted."), QMessageBox::Ok, window);
        box.setInformativeText(message);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
    };
    return reporter;
}

// Without a host the answer is -1, which readFileNames() treats as a cancelled choice of link
// format, and as a no to reading a text file in.
int YX_textView::chooseFileLinkOption(FileLinkMenu menu)
{
    return _host ? _host->popUpFileLinkMenu(menu) : -1;
}

bool YX_textView::hasOwnTextOrFiles(const QMimeData* source)
{
    return hasCopiedText(source) || !localFilesOf(source).isEmpty();
}

// Our own copied text takes precedence over files. With files the result is true even if every one
// was refused or the menu was cancelled; otherwise insertFromMimeData() would go on and let Qt
// insert the same data in its own way.
bool YX_textView::insertOwnTextOrFiles(const QMimeData* source)
{
    if (hasCopiedText(source))
        return readCopiedText(source->data(mimeTypeForPasteboardType(CopiedTextPasteboardType)));
    const QStringList paths = localFilesOf(source);
    if (paths.isEmpty())
        return false;
    readFileNames(paths);
    return true;
}

void YX_textView::relinkConnectionsOfEditedItem()
{
    if (!_controller || !_editingItem)
        return;
    ControllerItem* item = _editingItem;
    _controller->relinkConnectionsInTextsOfItem(std::vector<ControllerItem*> {item});
    _controller->removeInvalidConnectionsFromTextsOfItem(item);
}

bool YX_textView::readCopiedText(const QByteArray& data)
{
    const Ref<AttributedString> text = attributedStringWithCopiedTextPasteboardData(data);
    if (!text)
        return false;
    insertAttributedString(text);
    // The relinking below works on the texts of the item, so what was just inserted has to be
    // stored there first.
    if (_editingItem)
        forceStoreCurrentEditingTextToItem();
    relinkConnectionsOfEditedItem();
    viewport()->update();
    return true;
}

bool YX_textView::readFileNames(const QStringList& paths)
{
    // The drag offering only copying links; the preference can swap the two.
    bool link = _fileLinkMode != 0;
    // For example, a copy-only drag sets the mode to 1 and asks for links; with this preference
    // on, the same drag inserts the files, and any other drag links them.
    if (defaultInteger("global.linkFileMode", 0) != 0)
        link = !link;
    int format = defaultInteger("global.fileLinkFormat", 3);
    if (link && format == -1) {
        // Asked once per drop, for all its files.
        format = chooseFileLinkOption(FileLinkMenu::Appearance);
        if (format < 0)
            return false;
    }
    const int textMode = defaultInteger("global.linkFileTextMode", 0);
    const Ref<Dictionary> attributes
        = _editingItem ? _editingItem->textAttributesForField(_editingField) : Ref<Dictionary>();
    const QString documentFileName = _controller && _controller->outlinerDocument()
        ? _controller->outlinerDocument()->documentFileName()
        : QString();
    // An editor that has not been given a width yet falls back on its viewport.
    const double width = frame().width() > 0 ? frame().width() : viewport()->width();
    bool inserted = false;
    for (const QString& path : paths) {
        Ref<AttributedString> string;
        if (link) {
            string = linkStringFromPath(path, format, 1, 0, attributes, width, documentFileName);
        } else {
            // Mode 1 reads every text file in and mode 2 asks for each file separately, unlike the
            // link format above. In any other mode the file goes on to the picture and attachment
            // cases.
            bool readIn = false;
            if (isTextFileExtension(QFileInfo(path).suffix()))
                readIn = textMode == 1 || (textMode == 2 && chooseFileLinkOption(FileLinkMenu::Text) == 1);
            const QFileInfo info(path);
            // Only insertion is limited, since the link branch does not come through here. A
            // refused file is reported and skipped, and the rest of the drop carries on.
            if (const QString refused = tooBigToInsert(path); !refused.isEmpty()) {
                ADVANCED_LOG("*** not inserted: %@", refused);
                refusedFileReporter()(window(), refused);
                continue;
            }
            // A folder whose name ends like a picture's is no picture and becomes an attachment.
            const bool picture = !readIn && !info.isDir() && isPictureExtension(info.suffix());
            if (picture)
                if (const QString refused = unreadablePicture(path); !refused.isEmpty()) {
                    ADVANCED_LOG("*** not inserted: %@", refused);
                    refusedFileReporter()(window(), refused);
                    continue;
                }
            if (readIn || picture)
                string = linkStringFromPath(path, 2, 0, readIn ? 1 : 0, attributes, width, documentFileName);
            else
                string = fileAttachmentString(path, documentFileName);
        }
        if (!string || string->length() == 0)
            continue;
        insertAttributedString(string);
        if (!link && !QFileInfo(path).isDir() && isMovieFile(path))
            if (const Ref<TextAttachment> attachment
                = string->attributeAtIndex(AttachmentAttributeName, 0).as<TextAttachment>())
                requestMoviePreview(attachment->fileWrapper(), path);
        // Each link gets its own line break, so two files give link, break, link, break. The break
        // carries a copy of the typing attributes.
        if (link) {
            const Ref<Dictionary> typing = typingAttributes();
            insertAttributedString(
                AttributedString::create(QStringLiteral("\n"), typing ? typing->mutableCopy() : nullptr));
        }
        inserted = true;
    }
    viewport()->update();
    return inserted;
}

// --- Drops onto the editor itself

void YX_textView::dragEnterEvent(QDragEnterEvent* event)
{
    QTextEdit::dragEnterEvent(event);
    if (!event->isAccepted() && hasOwnTextOrFiles(event->mimeData()))
        event->acceptProposedAction();
}

void YX_textView::dragMoveEvent(QDragMoveEvent* event)
{
    QTextEdit::dragMoveEvent(event);
    // Only an offer of exactly copying counts; copy together with move gives 0. The mode is set on
    // every move, so at the drop readFileNames() finds the state of the last one.
    setFileLinkMode(event->possibleActions() == Qt::CopyAction ? 1 : 0);
    if (!localFilesOf(event->mimeData()).isEmpty()) {
        event->setDropAction(
            event->possibleActions() & Qt::LinkAction ? Qt::LinkAction : event->proposedAction());
        // A plain accept keeps the action chosen above, whereas acceptProposedAction() would put
        // the proposed one back.
        event->accept();
    } else if (hasCopiedText(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void YX_textView::dropEvent(QDropEvent* event)
{
    if (_editingItem && _editingItem->boolForKey(QStringLiteral("lock"), FieldItem)) {
        event->ignore();
        return;
    }
    const Ref<Dictionary> typing = typingAttributes();
    if (hasOwnTextOrFiles(event->mimeData())) {
        // Qt moves the caret to the drop point only for the kinds it reads itself.
        setTextCursor(cursorForPosition(event->position().toPoint()));
        // Taken after the caret has moved to the drop point and before the insertion moves it on.
        // Three characters dropped at 5 leave the caret at 8, so 5 to 8 gets selected; if nothing
        // went in, the selection is empty.
        const int start = textCursor().position();
        insertOwnTextOrFiles(event->mimeData());
        QTextCursor cursor = textCursor();
        const int end = cursor.position();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        event->acceptProposedAction();
        relinkConnectionsOfEditedItem();
    } else {
        QTextEdit::dropEvent(event);
        relinkConnectionsOfEditedItem();
        // Addresses in dropped text become links.
        linkAddressesInSelection();
    }
    // Qt applies a character format to the selection, which is what was just dropped.
    if (typing && selectedRange().length == 0)
        setTypingAttributes(typing);
    viewport()->update();
    QWidget* top = window();
    // A drop from another program can arrive while this window is inactive; the queued jobs are
    // then run at once.
    const bool frontmost = QGuiApplication::applicationState() == Qt::ApplicationActive && top && top->isActiveWindow();
    if (!frontmost && _controller)
        _controller->doProcessQueuedJobs();
}

// Relies on Qt leaving the dropped text selected, and does nothing when the selection is empty or
// reaches past the text.
void YX_textView::linkAddressesInSelection()
{
    const Range selected = selectedRange();
    if (selected.length > 0)
        if (const Ref<AttributedString> text = textStorage())
            if (selected.end() <= text->length()) {
                // The search changes a copy, and the text is replaced only if an address was
                // found. The new selection uses the length of the copy, which may differ from that
                // of the dropped text.
                Ref<AttributedString> copy = text->attributedSubstringFromRange(selected)->mutableCopy();
                if (extractURLandFromString(*copy, true)) {
                    insertAttributedString(copy);
                    setSelectedRangeWithoutScroll({selected.location, copy->length()});
                }
            }
}

} // namespace ziv
