#include "app/ZivDocumentController.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document/PackageFormat.h"
#include "document_window/DocumentWindow.h"
#include "document_window/WindowToolbar.h"
#include "model/Outline.h"
#include "panes/WindowBars.h"
#include "platform/services/OpenDocuments.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/NotificationBus.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace ziv {

namespace {

ZivDocumentController* gSharedController = nullptr;

QString normalisedPath(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A document window that tells the controller when it comes to the front and when it goes, and
// answers the document's questions about the application.
class ApplicationDocumentWindow : public DocumentWindow {
public:
    explicit ApplicationDocumentWindow(ZivDocumentController& controller) : _controller(controller)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setBarFactory(&WindowBars::shared());
        // A document saved to a file of its own is a recent document as one opened is: a new
        // document's first save left it out of Open Recent.
        setOpenDocumentRegistry([this](const QString& path) {
            _controller.host()->registerOpenDocument(path);
            if (normalisedPath(path) == normalisedPath(outlinerDocument().fileName()))
                _controller.noteNewRecentDocument(path);
        });
    }

    bool isApplicationTerminating() override { return _controller.host()->isApplicationTerminating(); }
    QStringList openDocumentPaths() override
    {
        QStringList paths;
        for (DocumentWindow* window : _controller.documents())
            if (!window->outlinerDocument().fileName().isEmpty())
                paths.append(window->outlinerDocument().fileName());
        return paths;
    }

    // A link into another of our documents: the open one with that file, else that file opened
    // (and shown) by this controller, so the link's item is found in the document's own register.
    ControllerDocument* controllerForDocumentFile(const QString& path, bool openIfNeeded) override
    {
        DocumentWindow* window = openIfNeeded ? _controller.openDocumentWithContentsOfFile(path, true)
                                              : _controller.documentForPath(path);
        return window ? &window->documentController() : nullptr;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        DocumentWindow::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            _controller.documentBecameMain(this);
            // The palettes follow the front document.
            postNotificationNameOnMainThread(QStringLiteral("ZiV window change"), notificationObject());
        }
    }
    void closeEvent(QCloseEvent* event) override
    {
        DocumentWindow::closeEvent(event);
        if (event->isAccepted()) {
            _controller.documentWillClose(this);
            postNotificationNameOnMainThread(QStringLiteral("ZiV window change"), Value());
        }
    }

private:
    ZivDocumentController& _controller;
};

// A document shown is the front one, with the keyboard.
void showDocumentWindow(DocumentWindow* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

ZivDocumentController::ZivDocumentController(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , _defaults(defaults)
{
    if (!gSharedController)
        gSharedController = this;
    // Every document window's toolbar shares one configuration, kept with the preferences.
    WindowToolbar::setConfigurationDefaults(&_defaults);
}

ZivDocumentController::~ZivDocumentController()
{
    // Windows still open outlive the controller only as orphans; they must not call back.
    for (DocumentWindow* window : std::vector<DocumentWindow*>(_documents)) {
        OpenDocuments::sharedDocuments().removeDocument(window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
    }
    if (gSharedController == this)
        gSharedController = nullptr;
    WindowToolbar::setConfigurationDefaults(nullptr);
}

ZivDocumentController* ZivDocumentController::sharedDocumentController()
{
    return gSharedController;
}

void ZivDocumentController::noteNewRecentDocument(const QString& path)
{
    if (_isOpenningDocumentForNew || path.isEmpty())
        return;
    QStringList paths = recentDocumentPaths();
    paths.removeAll(normalisedPath(path));
    paths.prepend(normalisedPath(path));
    while (paths.size() > kMaximumRecentDocuments)
        paths.removeLast();
    Ref<Array> list = Array::create();
    for (const QString& entry : paths)
        list->addObject(entry);
    _defaults.setObject(Value(list), kRecentDocumentsKey);
}

QStringList ZivDocumentController::recentDocumentPaths() const
{
    QStringList paths;
    if (const Ref<Array> list = _defaults.arrayForKey(kRecentDocumentsKey))
        for (const Value& entry : *list)
            if (entry.isString() && !entry.toString().isEmpty())
                paths.append(entry.toString());
    return paths;
}

void ZivDocumentController::clearRecentDocuments()
{
    _defaults.removeObjectForKey(kRecentDocumentsKey);
}

QStringList ZivDocumentController::readableExtensions()
{
    return {kZivDocumentExtension, kQurDocumentExtension};
}

QString ZivDocumentController::typeForPath(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == kZivDocumentExtension)
        return kZivDocumentType;
    if (extension == kQurDocumentExtension)
        return kQurDocumentType;
    return {};
}

DocumentWindow* ZivDocumentController::makeWindow()
{
    auto* window = new ApplicationDocumentWindow(*this);
    _host->installApplicationMenus(window);
    return window;
}

void ZivDocumentController::addDocument(DocumentWindow* window)
{
    _documents.insert(_documents.begin(), window);
    OpenDocuments::sharedDocuments().addDocument(window);
}

// A document made from something else (a template, an import, a library entry) has no file yet,
// and every item counts as modified so that the first save writes them all.
DocumentWindow* ZivDocumentController::presentAsEditedCopy(DocumentWindow* window, bool display)
{
    addDocument(window);
    if (display)
        showDocumentWindow(window);
    // After the make-up, which starts a document unedited.
    window->documentController().outline().markAllItemsAsModified();
    window->outlinerDocument().updateChangeCount(DocumentChange::Done);
    return window;
}

DocumentWindow* ZivDocumentController::openUntitledDocumentFilledBy(
    const std::function<bool(DocumentWindow&)>& fill, bool display)
{
    DocumentWindow* window = makeWindow();
    window->outlinerDocument().doInitialization();
    bool filled = false;
    try {
        filled = fill && fill(*window);
    } catch (const std::exception& e) {
        platformLog(QStringLiteral("*** openFileWithImportedDocumentDictionary: Caught %1: %2")
                        .arg(QStringLiteral("exception"), QString::fromLocal8Bit(e.what())));
    }
    if (!filled) {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
        return nullptr;
    }
    window->outlinerDocument().undoManager().removeAllActions();
    return presentAsEditedCopy(window, display);
}

DocumentWindow* ZivDocumentController::openUntitledDocumentAndDisplay(bool display, QString* error)
{
    // A template document opens as a copy: it gets no file, and every item counts as modified so
    // that the first save writes them all.
    const QString templatePath = _defaults.objectForKey(kDefaultDocumentPathKey).toString();
    if (!templatePath.isEmpty() && QFileInfo::exists(templatePath)) {
        if (DocumentWindow* window = openCopyOfDocument(templatePath, display))
            return window;
        // A template that cannot be opened is forgotten, so that the next New does not try it.
        platformLog(QStringLiteral("*** can't open template document: %1").arg(templatePath));
        _defaults.removeObjectForKey(kDefaultDocumentPathKey);
    }
    DocumentWindow* window = makeWindow();
    window->newDocument();
    addDocument(window);
    if (display)
        showDocumentWindow(window);
    if (error)
        error->clear();
    return window;
}

DocumentWindow* ZivDocumentController::openCopyOfDocument(const QString& path, bool display)
{
    DocumentWindow* window = makeWindow();
    // A broken template is no news to the user: the caller decides what to tell.
    DocumentQuestions* windowQuestions = &window->outlinerDocument().questions();
    DocumentQuestions silent;
    window->outlinerDocument().setQuestions(&silent);
    const bool opened = window->openDocument(path, typeForPath(path));
    window->outlinerDocument().setQuestions(windowQuestions);
    if (!opened) {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
        return nullptr;
    }
    window->outlinerDocument().setFileName(QString());
    window->synchronizeWindowTitleWithDocumentName();
    return presentAsEditedCopy(window, display);
}

DocumentWindow* ZivDocumentController::openRecoveredDocument(const QString& backup, const QString& file, bool display)
{
    DocumentWindow* window = makeWindow();
    if (!window->openDocument(backup, kZivDocumentType)) {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
        return nullptr;
    }
    OutlinerDocument& document = window->outlinerDocument();
    // Named before the make-up, which registers a named document among the open ones.
    document.setFileName(file.isEmpty() ? QString() : normalisedPath(file));
    window->synchronizeWindowTitleWithDocumentName();
    addDocument(window);
    if (display)
        showDocumentWindow(window);
    // What was read is the backup; the file the document stands for is the one its next save
    // replaces, as it is now.
    document.setFileModificationDate(
        file.isEmpty() ? QDateTime() : PlatformDocument::modificationDateOfPath(document.fileName()));
    if (!file.isEmpty())
        document.rememberDocumentFileAttributes();
    // After the make-up, which starts a document unedited.
    window->documentController().outline().markAllItemsAsModified();
    document.updateChangeCount(DocumentChange::Done);
    return window;
}

DocumentWindow* ZivDocumentController::documentForPath(const QString& path) const
{
    const QString wanted = normalisedPath(path);
    if (wanted.isEmpty())
        return nullptr;
    for (DocumentWindow* window : _documents)
        if (normalisedPath(window->outlinerDocument().fileName()) == wanted)
            return window;
    return nullptr;
}

DocumentWindow* ZivDocumentController::openDocumentWithContentsOfFile(
    const QString& path, bool display, QString* error, bool* told)
{
    if (told)
        *told = false;
    if (DocumentWindow* open = documentForPath(path)) {
        if (display)
            showDocumentWindow(open);
        return open;
    }
    const QString type = typeForPath(path);
    if (type.isEmpty() || !QFileInfo::exists(path)) {
        if (error)
            *error = type.isEmpty() ? tr("Not a ZiV document") : tr("No such file");
        return nullptr;
    }
    DocumentWindow* window = makeWindow();
    if (!window->openDocument(normalisedPath(path), type)) {
        if (error)
            *error = tr("The document could not be read");
        // The window has said why in its own alert, or the user cancelled its password panel.
        if (told)
            *told = true;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
        return nullptr;
    }
    addDocument(window);
    noteNewRecentDocument(path);
    if (display)
        showDocumentWindow(window);
    return window;
}

bool ZivDocumentController::closeAllDocuments()
{
    // Front to back, as the user sees them; each window asks its own question.
    const std::vector<DocumentWindow*> windows = _documents;
    for (DocumentWindow* window : windows) {
        if (std::find(_documents.begin(), _documents.end(), window) == _documents.end())
            continue;
        if (!window->close())
            return false;
    }
    return true;
}

void ZivDocumentController::documentBecameMain(DocumentWindow* window)
{
    auto found = std::find(_documents.begin(), _documents.end(), window);
    if (found == _documents.end())
        return;
    _documents.erase(found);
    _documents.insert(_documents.begin(), window);
    OpenDocuments::sharedDocuments().moveToFront(window);
}

void ZivDocumentController::documentWillClose(DocumentWindow* window)
{
    auto found = std::find(_documents.begin(), _documents.end(), window);
    if (found == _documents.end())
        return;
    _documents.erase(found);
    OpenDocuments::sharedDocuments().removeDocument(window);
    _host->documentDidClose(window->outlinerDocument().fileName());
}

} // namespace ziv
