// The application's document controller: opens packages into windows, makes untitled documents
// (from the template document of the preferences when one is set), keeps the open documents in
// front-to-back order and the list of recent documents, and closes them all when ZiV quits.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ziv {

class DocumentWindow;
class UserDefaults;

inline const QString kDefaultDocumentPathKey = QStringLiteral("global.defaultDocumentPath");
inline const QString kRecentDocumentsKey = QStringLiteral("global.recentDocuments");

// What the windows ask of the application while they live and close.
class DocumentWindowHost {
public:
    virtual ~DocumentWindowHost() = default;
    virtual bool isApplicationQuitting() const { return false; }
    virtual bool isApplicationTerminating() const { return false; }
    virtual void registerOpenDocument(const QString& /*path*/) { }
    // A window closed; its document leaves the open-document list unless ZiV is quitting.
    virtual void documentDidClose(const QString& /*path*/) { }
    // The application's commands that every window's menus carry.
    virtual void installApplicationMenus(DocumentWindow* /*window*/) { }
};

class ZivDocumentController : public QObject {
public:
    // The first controller made is the shared one until it is destroyed.
    explicit ZivDocumentController(UserDefaults& defaults, QObject* parent = nullptr);
    ~ZivDocumentController() override;
    static ZivDocumentController* sharedDocumentController();

    void setHost(DocumentWindowHost* host) { _host = host; }
    DocumentWindowHost* host() const { return _host; }

    // While set, opened documents stay out of the recent-documents list.
    void setInhibitRecordingDocumentToRecents(bool inhibit) { _isOpenningDocumentForNew = inhibit; }
    void noteNewRecentDocument(const QString& path);
    QStringList recentDocumentPaths() const;
    void clearRecentDocuments();
    static constexpr int kMaximumRecentDocuments = 10;

    // A new untitled document: a copy of the template document when one is set and opens.
    DocumentWindow* openUntitledDocumentAndDisplay(bool display, QString* error = nullptr);
    // A document opened as a new untitled copy of itself (a template): no file, every item to be
    // written by its first save. Null when it cannot be read.
    DocumentWindow* openCopyOfDocument(const QString& path, bool display);
    // A backup opened as the document it was taken of: edited, named after `file` (untitled when
    // empty), every item to be written by its first save. Null when the backup cannot be read.
    DocumentWindow* openRecoveredDocument(const QString& backup, const QString& file, bool display);
    // The window of the document already open for the path, brought to the front, or a new one.
    // `told` says whether a failure was already told to the user by the document's own alert (or
    // was the user's own cancelling of the password panel), so that no caller tells it again.
    DocumentWindow* openDocumentWithContentsOfFile(
        const QString& path, bool display, QString* error = nullptr, bool* told = nullptr);
    // A new untitled document whose content `fill` makes (an import) in place of the empty root;
    // every item counts as modified, so the first save writes them all. Null, with nothing left
    // behind, when fill answers false.
    DocumentWindow* openUntitledDocumentFilledBy(const std::function<bool(DocumentWindow&)>& fill, bool display);
    DocumentWindow* documentForPath(const QString& path) const;
    // Front to back.
    const std::vector<DocumentWindow*>& documents() const { return _documents; }
    // Asks every edited document in turn; false, with the rest left open, when one is cancelled.
    bool closeAllDocuments();

    // The types documents are opened as, by extension.
    static QStringList readableExtensions();
    static QString typeForPath(const QString& path);

    // The window moved to the front (its window became active).
    void documentBecameMain(DocumentWindow* window);
    void documentWillClose(DocumentWindow* window);

private:
    DocumentWindow* makeWindow();
    void addDocument(DocumentWindow* window);
    DocumentWindow* presentAsEditedCopy(DocumentWindow* window, bool display);

    UserDefaults& _defaults;
    DocumentWindowHost _noHost;
    DocumentWindowHost* _host = &_noHost;
    bool _isOpenningDocumentForNew = false;
    std::vector<DocumentWindow*> _documents;
};

} // namespace ziv
