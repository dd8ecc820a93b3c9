// The per-document object, storage half: the package writer and reader, and the document's life
// cycle (OutlinerDocument+Lifecycle.cpp), saving flow (+Saving), backups and auto-save
// (+Backups), restoring and importing (+Restoring) and the link refresh (+Links). The window half
// supplies a StorageWindow and a LifecycleWindow.
#pragma once

#include "document/LifecycleWindow.h"
#include "document/PackageFiles.h"
#include "document/PackageFormat.h"
#include "document/StorageWindow.h"
#include "model/Document.h"
#include "model/OutlineViewItem.h"
#include "platform/documents/PlatformDocument.h"
#include "platform/files/FileWrapper.h"

#include <QDateTime>
#include <QFileDevice>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ziv {

class DocumentAttributes;
class DocumentAttributesWindow;
class PasswordPrompt;

// The file-system attributes of the package that the storage puts back after touching it.
struct PackageFileAttributes {
    QDateTime modified;
    QDateTime accessed;
    QFileDevice::Permissions permissions;
    bool isValid() const { return modified.isValid(); }
};

class OutlinerDocument : public PlatformDocument, public DocumentController, public OutlineViewItemOwner {
public:
    // The window supplies its column class (the outline view's) through the factory.
    explicit OutlinerDocument(StorageWindow* window = nullptr, LifecycleWindow* lifecycle = nullptr,
        Document::ColumnsFactory columns = {}, DocumentAttributesWindow* attributesWindow = nullptr);
    ~OutlinerDocument() override;

    Document& document() { return *_document; }
    DocumentAttributes& documentAttributes() { return *_documentAttributes; }
    QString documentFileName() const override { return fileName(); }
    const void* notificationSenderIdentity() const override { return this; }
    // The sender of this document's notifications.
    Value notificationObject() const { return Value::pointer(this); }
    bool isSavingDocument() const { return _isSavingDocument; }
    bool shouldCreatePreviewForWholeDocument() const { return _shouldCreatePreviewForWholeDocument; }

    // The preferences snapshot the writer reads; unset, the user defaults answer.
    void setCopiedDefaults(const Ref<Dictionary>& defaults) { _copiedDefaults = defaults; }
    bool defaultBool(const QString& key) const;
    // The prompt for passwords; unset, the installed one.
    void setPasswordPrompt(PasswordPrompt* prompt) { _passwordPrompt = prompt; }

    // Writing.
    Ref<FileWrapper> fileWrapperOfType(const QString& type, DocumentError* error);
    bool writeToURL(const QUrl& url, const QString& type, SaveOperation operation,
        const QUrl& originalContentsURL, DocumentError* error);
    // The platform's safe save: the new package is written beside the destination and swapped in
    // only when complete, so a failed save leaves the previous package as it was.
    bool saveToURL(const QUrl& url, const QString& type, SaveOperation operation, DocumentError* error);

    // Reading. A read into a document whose window is up is a revert.
    bool readFromURL(const QUrl& url, const QString& type, DocumentError* error);
    // Opening a package only notes its outline file: archiving the whole tree to tell whether the
    // next save may share that file waits until the window has shown its rows (it calls this), or
    // runs first thing in the next save.
    void compareOpenedOutlineFile();
    bool isOpenedOutlineFileCompared() const { return !_openedOutlineFile; }
    // Set by a window before it reads: the items' statistics are left for later too, counted by
    // the first that asks for any (or by finishWorkLeftFromOpening).
    void setLeavesStatisticsForLaterWhenOpening(bool leaves) { _leavesStatisticsForLater = leaves; }
    // What opening left for after the first rows are on screen, and its doing.
    bool hasWorkLeftFromOpening();
    void finishWorkLeftFromOpening();
    // The item files the last read had to leave out; their items hold older contents or none.
    // Until the user has been told (the window calls acknowledgeLostPackageParts once it has shown
    // them), no save may replace the damaged package; after that the next save is a full one.
    const std::vector<LostPackagePart>& lostPackageParts() const { return _lostPackageParts; }
    bool hasUnacknowledgedLostParts() const { return !_lostPackageParts.empty() && !_lostPartsAcknowledged; }
    void acknowledgeLostPackageParts() { _lostPartsAcknowledged = true; }
    // The lost files and why, one a line, as the user is shown them.
    QString lostPackagePartsText() const;
    // What the lost parts cost, in one line worded for the kinds of files damaged.
    QString lostPackagePartsSummary() const;
    // Asks the user what to do about the lost parts (DocumentQuestions::askAboutLostParts);
    // acknowledges them when told to go on.
    DocumentQuestions::LostPartsAnswer askAboutLostPackageParts();
    // Why the last save or read failed.
    const DocumentError& lastError() const { return _lastError; }
    // The model's items and tree rebuilt from a document dictionary. The full restore (default
    // stylesheets, caches, links) overrides this.
    virtual bool restoreDocumentWithDictionary(const Ref<Dictionary>& dictionary);

    // The attribute dictionary to store.
    virtual Ref<Dictionary> dictionaryFromDocument();
    virtual bool isFileLocked() const;
    // The save sheet: sets or removes "document.password_digest"; answers whether one is set.
    // Refused (false, nothing asked) while questions are forbidden, as during auto-save.
    bool setSavePassword();

    // ---- Life cycle (OutlinerDocument+Lifecycle.cpp) ----
    void doInitialization();
    void handleRevertDocumentInitializer();
    bool isDocumentLocked() const;
    bool isFileAndDocumentLocked() const;
    void registerTemporarilyCreatedFile(const QString& path);
    const QStringList& temporarilyCreatedFiles() const { return _temporarilyCreatedFiles; }
    void setDocumentBusy(bool busy);
    // The window is made up (true) or gone; the window side sets it.
    void setDocumentAlive(bool alive);
    bool isDocumentAlive() const { return _isDocumentAlive; }
    // Close handling of the document window: runs once.
    void handleWindowCloseEvent();
    // The close command: asks about unsaved changes, then closes; false when the user cancels.
    bool closeDocument();
    // Remembers the package's attributes (after a read or a save) and puts them back.
    void rememberDocumentFileAttributes();
    bool restoreDocumentFileAttributes();
    bool restoreDocumentFileAttributesAtPath(const QString& path);
    const PackageFileAttributes& documentFileAttributes() const { return _documentFileAttributes; }

    // ---- Saving flow (OutlinerDocument+Saving.cpp) ----
    bool saveDocument(bool interactive = true) override;
    bool saveDocumentAs() override;
    bool saveToURL(const QUrl& url, const QString& type, SaveOperation operation) override;
    using PlatformDocument::saveToURL;
    // The compaction interval of "document.saved_times" n: a positive multiple of it compacts.
    int compactionInterval() const;
    bool compactAndSaveDocument();
    void convertRegularAttachmentsToSymbolicOnes();
    // The template sheet ended: return code 1 saves a copy named so into the library.
    bool libraryNameInputSheetDidEnd(const QString& name, int returnCode);
    QString libraryDocumentsFolder() const;
    void setDocumentFileFormat(bool compressed, bool encrypted);
    QString proposedSavePath() override;

    // ---- Backups and auto-save (OutlinerDocument+Backups.cpp) ----
    void doAutoSave();
    void saveBackupForUnsavedDocument();
    // The whole document written as a package at path, beside and swapped in, asking nothing; the
    // document's own file and edited state stay as they are.
    bool writeBackupPackage(const QString& path);
    void removeBackupForUnsavedDocument();
    QString backupPathForUnsavedDocument() const;
    // Generation g of the numbered backups of the package at path.
    QString numberedBackupPath(const QString& path, int generation) const;
    void rotateBackupFilesWithPath(const QString& path);
    // Blocks until the backup rotations of this document's saves have finished (tests; nothing
    // of the program waits for them).
    void waitForBackupRotation();
    bool isSavingBackups() const;
    // Told on the worker thread, with the package's path, as each background rotation begins
    // (tests hold the worker there).
    static void setBackgroundRotationObserver(std::function<void(const QString& path)> observer);
    int autoSavingCounterInMinute() const { return _autoSavingCounterInMinute; }
    bool shouldRedoAutoSaving() const { return _shouldRedoAutoSaving; }

    // ---- Package preview (OutlinerDocument+Preview.cpp) ----
    // Rewrites the package's ".Preview.pdf" from its own files, without the window; nothing for an
    // encrypted document, with previews turned off, or when the path is no folder.
    void createQuickLookPreviewWithPath(const QString& path);
    // After a save: the preview from the package's view files where the window drew none (an
    // outline too large to paginate at every save, or a window that draws no preview).
    void addMissingQuickLookPreview(const QString& path);

    // ---- Restoring, importing, conversion (OutlinerDocument+Restoring.cpp) ----
    Ref<OutlineViewItem> createNewRootItem();
    // A new empty document: a root item registered as the top item, nothing to save yet.
    void makeNewDocument();
    void convertQurItemsToZiV(const Ref<Dictionary>& dictionary);
    void preProcessObsoletedData();
    bool restoreDocumentWithImportedDictionary(
        const Ref<Dictionary>& imported, bool applyDefaultStylesheet, const Ref<Dictionary>& postProcessing);

    // ---- Link and connection refresh (OutlinerDocument+Links.cpp) ----
    void doUpdateLinksAndConnections();
    // The refresh as a background job on the main thread, in slices that keep the window
    // responsive; each slice refreshes at most `sliceSize` items.
    void updateLinksAndConnections(int sliceSize = 500);
    bool isUpdatingLinks() const { return _isUpdatingLinks; }

    // What items ask of their document.
    Outline* outline() override { return &_document->outline(); }
    // 0 the outline mode, 1 the tree mode; the window changes it together with its view controller.
    int viewMode() override { return _viewMode; }
    void setViewMode(int mode) { _viewMode = mode; }
    bool removeInvalidConnectionsFromTextsOfItem(OutlineItem* item) override
    {
        return _lifecycle->removeInvalidConnectionsFromTextsOfItem(item);
    }
    void addToBookmarksListWith(OutlineItem* item) override { _lifecycle->addToBookmarksListWith(item); }
    void removeFromBookmarksListWith(OutlineItem* item) override { _lifecycle->removeFromBookmarksListWith(item); }
    void setProgressionRate(double rate) override { _window->setProgressionRate(rate); }

    LifecycleWindow& lifecycleWindow() { return *_lifecycle; }
    // Preferences snapshot, as the life cycle reads it.
    Ref<Dictionary> copiedDefaults() const;

protected:
    bool writeDocumentToURL(const QUrl& url, const QString& type, SaveOperation operation) override;
    bool readDocumentFromURL(const QUrl& url, const QString& type) override;
    QString fileExtension() const override { return kZivDocumentExtension; }

private:
    void reportUnreadableAttachments(const QString& path);
    void rotateBackupFilesInBackground(const QString& path);
    bool canCompactInPlace() const;
    void storeConnectionRequests(const Ref<Array>& requests);
    // With takeOver the item dictionaries become the items' own (see Document), and the containers
    // given are emptied once their parts are taken.
    void restoreModelFromDictionary(
        const Ref<Dictionary>& items, const Ref<Array>& outlineArray, bool takeOver = false);
    static void installStorageHooks();

    bool addOutlineFile(const Ref<FileWrapper>& wrapper, const QString& name, bool compress, bool encrypt,
        const QString& keyText, QString* reason = nullptr);
    // After opening, and after saving into the document's own package: notes the package's outline
    // file as the one the next save may share while the tree stays as it is.
    void rememberOpenedOutlineFile(const QString& packagePath, const QString& name);
    void rememberSavedOutlineFile(const QString& packagePath);
    bool buildItemFile(const Ref<FileWrapper>& wrapper, const QString& suffix, bool compress, bool encrypt,
        const QString& keyText, const Ref<Dictionary>& modified, bool differential);
    void addPreviewData(const Ref<FileWrapper>& wrapper, const QString& suffix, bool compress,
        const Ref<Dictionary>& modified, int registered);
    bool carryOver(const QString& newPath, const QString& previousPath, SaveOperation operation);
    bool refusesToReplaceDamagedPackage(const QString& path, DocumentError* error);
    bool isDifferentialDue(int modifiedCount, int registered) const;
    // Tells the user why the save failed, unless no question may be asked or the user cancelled.
    void reportSaveFailure();
    QString freshTimeStamp(const QString& prefix) const;

    StorageWindow _noWindow;
    StorageWindow* _window;
    LifecycleWindow _noLifecycle;
    LifecycleWindow* _lifecycle;
    std::unique_ptr<Document> _document;
    std::unique_ptr<DocumentAttributes> _documentAttributes; // of _document
    bool _isSavingDocument = false;
    bool _shouldCreatePreviewForWholeDocument = false;
    Ref<Dictionary> _copiedDefaults;
    PasswordPrompt* _passwordPrompt = nullptr;
    DocumentError _lastError;

    QStringList _temporarilyCreatedFiles;
    PackageFileAttributes _documentFileAttributes;
    bool _shouldRedoAutoSaving = false;
    int _autoSavingCounterInMinute = 0;
    bool _windowFrameInitFlag = false;
    bool _isDocumentAlive = false;
    bool _didHandleWindowCloseEvent = false;
    // No question may be asked (auto-save runs from a timer).
    bool _questionsForbidden = false;
    std::atomic<bool> _isSavingBackups {false};
    bool _isUpdatingLinks = false;
    // The rotations of this document's saves not yet finished; shared with the worker, which may
    // outlive the document.
    struct RotationState {
        std::mutex lock;
        std::condition_variable finished;
        int pending = 0;
    };
    std::shared_ptr<RotationState> _rotationState = std::make_shared<RotationState>();
    // Expires with the document: a link refresh still queued then stops.
    std::shared_ptr<bool> _lifeToken = std::make_shared<bool>(true);
    // What is known of the outline file while no link or id of any item has changed since.
    struct OutlineFileCache {
        std::uint64_t generation = 0;
        const OutlineItem* topItem = nullptr;
        QByteArray archive; // for enciphered saves, which encipher it afresh each time
        QString writtenName; // the name the last wrapper gave a file in the clear
        // A file of the document's package that holds the outline file as it would be written
        // now, and what the file was when that was known.
        QString storedPath;
        bool storedCompressed = false;
        FileIdentity storedIdentity;
    };
    OutlineFileCache _outlineFileCache;
    struct OpenedOutlineFile {
        QString packagePath, name;
    };
    std::optional<OpenedOutlineFile> _openedOutlineFile; // read, not compared with the tree yet
    bool _leavesStatisticsForLater = false;
    std::vector<LostPackagePart> _lostPackageParts;
    bool _lostPartsAcknowledged = true;
    int _viewMode = 0;
};

} // namespace ziv
