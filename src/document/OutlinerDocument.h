// The storage half of a document: the package writer and the opening of a package into the
// model. The window half (subsystem of the document window) supplies a StorageWindow.
#pragma once

#include "document/PackageFormat.h"
#include "document/StorageWindow.h"
#include "model/Document.h"
#include "platform/files/FileWrapper.h"

#include <QDateTime>
#include <QUrl>

#include <memory>
#include <vector>

namespace ziv {

class DocumentAttributes;
class PasswordPrompt;

// The platform's save operations, by their codes.
enum class SaveOperation { Save = 0, SaveAs = 1, SaveTo = 2, Autosave = 3 };

class OutlinerDocument : public DocumentController {
public:
    explicit OutlinerDocument(StorageWindow* window = nullptr);
    ~OutlinerDocument() override;

    Document& document() { return *_document; }
    DocumentAttributes& documentAttributes() { return *_documentAttributes; }
    QString documentFileName() const override { return _fileName; }
    void setFileName(const QString& path) { _fileName = path; }
    const QString& fileType() const { return _fileType; }
    void setFileType(const QString& type) { _fileType = type; }
    bool isSavingDocument() const { return _isSavingDocument; }
    bool shouldCreatePreviewForWholeDocument() const { return _shouldCreatePreviewForWholeDocument; }
    const QDateTime& fileModificationDate() const { return _fileModificationDate; }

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

    // Reading.
    bool readFromURL(const QUrl& url, const QString& type, DocumentError* error);
    // The item files the last read had to leave out; their items hold older contents or none.
    // Until the user has been told (the window calls acknowledgeLostPackageParts once it has shown
    // them), no save may replace the damaged package; after that the next save is a full one.
    const std::vector<LostPackagePart>& lostPackageParts() const { return _lostPackageParts; }
    bool hasUnacknowledgedLostParts() const { return !_lostPackageParts.empty() && !_lostPartsAcknowledged; }
    void acknowledgeLostPackageParts() { _lostPartsAcknowledged = true; }
    // The model's items and tree rebuilt from a document dictionary. The full restore (default
    // stylesheets, caches, links) overrides this.
    virtual bool restoreDocumentWithDictionary(const Ref<Dictionary>& dictionary);

    // The attribute dictionary to store.
    virtual Ref<Dictionary> dictionaryFromDocument();
    virtual bool isFileLocked() const;
    // The save sheet: sets or removes "document.password_digest"; answers whether one is set.
    bool setSavePassword();

private:
    QByteArray outlineFileData(bool compress, bool encrypt, const QString& keyText);
    bool buildItemFile(const Ref<FileWrapper>& wrapper, const QString& suffix, bool compress, bool encrypt,
        const QString& keyText, const Ref<Dictionary>& modified, bool differential);
    void addPreviewData(const Ref<FileWrapper>& wrapper, const QString& suffix, bool compress,
        const Ref<Dictionary>& modified, int registered);
    bool carryOver(const QString& newPath, const QString& previousPath, SaveOperation operation);
    bool refusesToReplaceDamagedPackage(const QString& path, DocumentError* error);
    bool isDifferentialDue(int modifiedCount, int registered) const;
    QString freshTimeStamp(const QString& prefix) const;

    StorageWindow _noWindow;
    StorageWindow* _window;
    // Before the model: the model asks for the file name while it is made.
    QString _fileName;
    QString _fileType = kZivDocumentType;
    std::unique_ptr<Document> _document;
    std::unique_ptr<DocumentAttributes> _documentAttributes; // of _document
    bool _isSavingDocument = false;
    bool _shouldCreatePreviewForWholeDocument = false;
    QDateTime _fileModificationDate;
    Ref<Dictionary> _copiedDefaults;
    PasswordPrompt* _passwordPrompt = nullptr;
    // The outline file of the last save, while nothing it holds has changed.
    struct OutlineFileCache {
        std::uint64_t generation = 0;
        const OutlineItem* topItem = nullptr;
        QByteArray archive;
        QByteArray encoded; // when not enciphered
        bool encodedCompressed = false;
    };
    OutlineFileCache _outlineFileCache;
    std::vector<LostPackagePart> _lostPackageParts;
    bool _lostPartsAcknowledged = true;
};

} // namespace ziv
