// The document architecture: the file a document stands for, its edited state (a change count
// driven by its undo manager), the save operations, revert and the close question. The
// document's own class supplies reading and writing; the questions go to DocumentQuestions.
#pragma once

#include "platform/documents/DocumentQuestions.h"
#include "platform/services/UndoManager.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

namespace ziv {

// The save operations, by their codes.
enum class SaveOperation { Save = 0, SaveAs = 1, SaveTo = 2, Autosave = 3 };

// What changed the change count: a change made, undone or redone, everything forgotten
// (revert, a fresh read), or the document saved.
enum class DocumentChange { Done, Undone, Redone, Cleared, Saved };

class PlatformDocument {
public:
    PlatformDocument();
    virtual ~PlatformDocument();
    PlatformDocument(const PlatformDocument&) = delete;
    PlatformDocument& operator=(const PlatformDocument&) = delete;

    // The file. An untitled document has none.
    const QString& fileName() const { return _fileName; }
    void setFileName(const QString& path) { _fileName = path; }
    const QString& fileType() const { return _fileType; }
    void setFileType(const QString& type) { _fileType = type; }
    bool isUntitled() const { return _fileName.isEmpty(); }
    // The file's name without its extension, or "Untitled", "Untitled 2", ... numbered once per
    // document in the order they are first asked.
    QString displayName() const;
    // The file exists and cannot be written.
    bool isReadOnly() const;

    // When the file was last read or written by this document.
    const QDateTime& fileModificationDate() const { return _fileModificationDate; }
    void setFileModificationDate(const QDateTime& date) { _fileModificationDate = date; }
    // A package changes when any of its files does, and a folder's own date misses a file
    // rewritten inside it: the latest date of the path and its direct entries ("busy" aside).
    static QDateTime modificationDateOfPath(const QString& path);
    // The file on disk is newer than what this document read or wrote.
    bool fileChangedOnDisk() const;

    // Edited state.
    int changeCount() const { return _changeCount; }
    bool isDocumentEdited() const { return _changeCount != 0; }
    void updateChangeCount(DocumentChange change);
    UndoManager& undoManager() { return _undoManager; }

    DocumentQuestions& questions() { return _questions ? *_questions : _noQuestions; }
    void setQuestions(DocumentQuestions* questions) { _questions = questions; }

    // The commands. Save of an untitled document runs Save As. A non-interactive save (auto-save)
    // asks nothing: where it would have to ask, it saves nothing and logs why.
    virtual bool saveDocument(bool interactive = true);
    virtual bool saveDocumentAs();
    bool saveDocumentTo(const QString& path);
    bool revertDocumentToSaved();
    bool revertToContentsOfURL(const QUrl& url, const QString& type);
    // Answers whether the document may close: an edited one asks save / don't save / cancel.
    bool canCloseDocument();

    // The save operation: writes through writeDocumentToURL and, for a save into the document's
    // own or a new file, takes that file as the document's and clears the edited state.
    virtual bool saveToURL(const QUrl& url, const QString& type, SaveOperation operation);

protected:
    // The document's own writing and reading.
    virtual bool writeDocumentToURL(const QUrl& url, const QString& type, SaveOperation operation) = 0;
    virtual bool readDocumentFromURL(const QUrl& url, const QString& type) = 0;
    // The name the save panel proposes (a path or a file name; empty for none).
    virtual QString proposedSavePath() { return {}; }
    // The extension a chosen path gets when it has none.
    virtual QString fileExtension() const { return {}; }

private:
    QString _fileName;
    QString _fileType;
    QDateTime _fileModificationDate;
    int _changeCount = 0;
    mutable int _untitledNumber = 0;
    UndoManager _undoManager;
    DocumentQuestions _noQuestions;
    DocumentQuestions* _questions = nullptr;
};

} // namespace ziv
