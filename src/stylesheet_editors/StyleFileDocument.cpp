/*
 * Runs a document window around content that a subclass supplies: the constructor builds the
 * menus, and the overridden hooks answer the document base class about paths, reading and writing.
 * Bytes go out through dataOfType, which archives fileContent(), and come in through readFromData,
 * which hands them to takeFileContent(). Opening and re-reading drop the undo history only once
 * the new content has been taken, and then have the subclass reload the window. Undo changes
 * refresh the title and the commands through an observer. Closing commits typed text first, then
 * asks, then removes the backup.
 */
#include "stylesheet_editors/StyleFileDocument.h"

#include "controller/StyleFileDecoders.h"
#include "model/ModelDefaults.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/values/Archiver.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/DocumentBackups.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ziv {

namespace {

// Whether the focused text field undoes (or redoes) typing of its own with the key.
bool fieldTakesUndoKey(QObject* focus, bool undo)
{
    // Combo and spin boxes type into an inner line edit, which holds the undo history. A combo box
    // that is not editable has none: focus becomes null, the casts below give null and the answer
    // is false.
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        focus = combo->lineEdit();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus))
        focus = spin->findChild<QLineEdit*>();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !line->isReadOnly() && (undo ? line->isUndoAvailable() : line->isRedoAvailable());
    QTextDocument* text = nullptr;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus); plain && !plain->isReadOnly())
        text = plain->document();
    else if (auto* rich = qobject_cast<QTextEdit*>(focus); rich && !rich->isReadOnly())
        text = rich->document();
    // Still null for a read-only editor or a widget that is no text field, so the document gets
    // the key.
    return text && (undo ? text->isUndoAvailable() : text->isRedoAvailable());
}

// A text field takes the undo and redo keys for itself even with nothing of its own to undo, and
// the document's Undo never ran while the title or the comment had the focus: the keys go to the
// document unless the field has typing of its own to take back.
class DocumentUndoKeys : public QObject {
public:
    explicit DocumentUndoKeys(QWidget* window)
        : QObject(window)
        , _window(window)
    {
        // Key events go to the focused child, not to the window, so the filter sits on the
        // application. Being a child of the window, it is deleted with it, and Qt then drops the
        // filter.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends ShortcutOverride before it looks for a matching shortcut; a widget that accepts
        // it gets the key as plain typing instead. The window() test leaves the keys of other
        // documents and of dialogs alone.
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()
            || static_cast<QWidget*>(watched)->window() != _window)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        if (!undo && !key->matches(QKeySequence::Redo))
            return false;
        if (fieldTakesUndoKey(QApplication::focusWidget(), undo))
            return false;
        // Not taken: the window's Undo or Redo command fires.
        event->ignore();
        // True stops the event here, so the field cannot accept it; left ignored, it lets the
        // shortcut run.
        return true;
    }

private:
    QWidget* _window;
};

// The questions as window-modal dialogs of the document's window.
class StyleFileQuestions : public DocumentQuestions {
public:
    explicit StyleFileQuestions(StyleFileDocument* window) : _window(window) { }

    CloseAnswer askToSaveChanges(const QString& displayName) override
    {
        const auto button = QMessageBox::question(_window, gui(QStringLiteral("Save Changes")),
            QCoreApplication::translate("StyleFileDocument", "Do you want to save the changes made to \u201c%1\u201d?")
                .arg(displayName),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (button == QMessageBox::Save)
            return CloseAnswer::Save;
        // Whatever is neither Save nor Discard counts as Cancel, so dismissing the box with Escape
        // does not discard the changes.
        return button == QMessageBox::Discard ? CloseAnswer::DontSave : CloseAnswer::Cancel;
    }
    QString askSavePath(const QString&, const QString& proposedPath) override
    {
        // The filter follows the proposed name: a path ending in "Notes.abc" gives "*.abc". A
        // cancelled dialog returns an empty path.
        const QString extension = QFileInfo(proposedPath).suffix();
        return QFileDialog::getSaveFileName(_window, gui(QStringLiteral("Save As")), proposedPath,
            QStringLiteral("*.%1").arg(extension));
    }
    bool askToOverwriteChangedFile(const QString& displayName) override
    {
        return QMessageBox::question(_window, gui(QStringLiteral("Save")),
                   QCoreApplication::translate("StyleFileDocument",
                       "The file of \u201c%1\u201d was changed by another program. Save anyway?")
                       .arg(displayName))
            == QMessageBox::Yes;
    }
    bool askToSaveReadOnlyFileElsewhere(const QString& displayName) override
    {
        return QMessageBox::question(_window, gui(QStringLiteral("Save")),
                   QCoreApplication::translate("StyleFileDocument",
                       "The file of \u201c%1\u201d cannot be written. Save it elsewhere?")
                       .arg(displayName))
            == QMessageBox::Yes;
    }
    bool askToRevert(const QString& displayName) override
    {
        return QMessageBox::question(_window, gui(QStringLiteral("Revert to Saved")),
                   QCoreApplication::translate("StyleFileDocument",
                       "Do you want to revert to the saved version of \u201c%1\u201d? Your changes will be lost.")
                       .arg(displayName))
            == QMessageBox::Yes;
    }
    void reportProblem(const QString& message) override
    {
        QMessageBox::warning(_window, QStringLiteral("ZiV"), message);
    }

private:
    StyleFileDocument* _window;
};

} // namespace

StyleFileDocument::StyleFileDocument(const QString& objectName, StyleFileKind kind)
    : _kind(std::move(kind))
    , _autosavePath(model_defaults::pathForAutoSave())
    , _windowQuestions(std::make_unique<StyleFileQuestions>(this))
{
    setObjectName(objectName);
    // The base class gets a bare pointer; _windowQuestions keeps the object, and the destructor
    // takes the pointer back.
    setQuestions(_windowQuestions.get());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _menuBar = new QMenuBar(this);
    // Keeps the menu bar inside the window even where the platform would show it at the top of the
    // screen.
    _menuBar->setNativeMenuBar(false);
    column->setMenuBar(_menuBar);
    _content = new QVBoxLayout;
    column->addLayout(_content, 1);

    QMenu* file = _menuBar->addMenu(gui(QStringLiteral("File")));
    _save = file->addAction(gui(QStringLiteral("Save")), this, [this] { saveDocument(true); });
    _save->setShortcut(QKeySequence::Save);
    _saveAs = file->addAction(gui(QStringLiteral("Save As\u2026")), this, [this] { saveDocumentAs(); });
    _saveAs->setShortcut(QKeySequence::SaveAs);
    _saveToLibrary
        = file->addAction(gui(QStringLiteral("Save to Library\u2026")), this, [this] { saveDocumentAsTemplate(); });
    _revert = file->addAction(gui(QStringLiteral("Revert to Saved")), this, [this] {
        if (revertDocumentToSaved())
            updateWindowTitle();
    });
    file->addSeparator();
    _close = file->addAction(gui(QStringLiteral("Close")), this, [this] { close(); });
    _close->setShortcut(QKeySequence::Close);
    QMenu* edit = _menuBar->addMenu(gui(QStringLiteral("Edit")));
    _undo = edit->addAction(gui(QStringLiteral("Undo")), this, [this] { undo(); });
    _undo->setShortcut(QKeySequence::Undo);
    _redo = edit->addAction(gui(QStringLiteral("Redo")), this, [this] { redo(); });
    _redo->setShortcut(QKeySequence::Redo);
    // Every document window has these same shortcuts; the window context makes only the active
    // window's actions answer.
    for (QAction* action : {_save, _saveAs, _saveToLibrary, _revert, _close, _undo, _redo})
        action->setShortcutContext(Qt::WindowShortcut);
    // Brings the commands up to date just before a menu opens, for changes of state that came
    // without an undo change.
    connect(file, &QMenu::aboutToShow, this, [this] { updateCommands(); });
    connect(edit, &QMenu::aboutToShow, this, [this] { updateCommands(); });
    // The menu bar is the key under which the observer is registered, and the destructor removes
    // it by the same pointer.
    undoManager().addChangeObserver(_menuBar, [this](UndoChange) { updateWindowTitle(); });
    new DocumentUndoKeys(this);
}

StyleFileDocument::~StyleFileDocument()
{
    // The edits registered by the document and its editors name the document as their target.
    undoManager().removeAllActionsWithTarget(this);
    // Must go before the widget's own destruction, since the observer calls updateWindowTitle on
    // this object. The menu bar, a child widget, still exists at this point.
    undoManager().removeChangeObserver(_menuBar);
    // The _windowQuestions member is destroyed before the base class is, so the base must not keep
    // the pointer.
    setQuestions(nullptr);
}

bool StyleFileDocument::canUndo() const
{
    return const_cast<StyleFileDocument*>(this)->undoManager().canUndo();
}

bool StyleFileDocument::canRedo() const
{
    return const_cast<StyleFileDocument*>(this)->undoManager().canRedo();
}

void StyleFileDocument::undo()
{
    // Hosted editors call this directly, not just through the menu action, so a disabled action
    // alone would not stop an undo with nothing to undo.
    if (canUndo())
        undoManager().undo();
}

void StyleFileDocument::redo()
{
    if (canRedo())
        undoManager().redo();
}

void StyleFileDocument::updateCommands()
{
    // Reverting needs both a file to go back to and changes to lose.
    _revert->setEnabled(!isUntitled() && isDocumentEdited());
    _undo->setEnabled(undoManager().canUndo());
    _redo->setEnabled(undoManager().canRedo());
    const QString undoName = undoManager().undoActionName();
    const QString redoName = undoManager().redoActionName();
    // An action named "Typing" makes the item "Undo Typing"; with no name the plain word stands
    // alone.
    _undo->setText(undoName.isEmpty() ? gui(QStringLiteral("Undo")) : gui(QStringLiteral("Undo")) + u' ' + undoName);
    _redo->setText(redoName.isEmpty() ? gui(QStringLiteral("Redo")) : gui(QStringLiteral("Redo")) + u' ' + redoName);
}

void StyleFileDocument::updateWindowTitle()
{
    // Qt puts its edited mark in place of "[*]" while the window is modified and removes the
    // placeholder otherwise, so the title must carry it for setWindowModified to show anything.
    setWindowTitle(displayName() + QStringLiteral("[*]"));
    setWindowModified(isDocumentEdited());
    if (!isUntitled())
        setWindowFilePath(fileName());
    updateCommands();
}

QByteArray StyleFileDocument::dataOfType(const QString& type, QString* error)
{
    if (type != _kind.documentType) {
        if (error)
            *error = _kind.writeError;
        return {};
    }
    // Clears text left by an earlier call, so what the caller finds afterwards comes from this
    // archiving.
    if (error)
        error->clear();
    return archivedDataWithRootObject(fileContent(), error);
}

bool StyleFileDocument::readFromData(const QByteArray& data, const QString& type, QString* reason)
{
    // Both types are accepted, but the type is not passed on: takeFileContent has only the bytes
    // to tell the formats apart.
    if (type != _kind.olderDocumentType && type != _kind.documentType) {
        if (reason)
            *reason = _kind.readError;
        return false;
    }
    return takeFileContent(data, reason);
}

Value StyleFileDocument::windowFrame() const
{
    // geometry() leaves out the title bar and borders, as does setGeometry in restoreWindowFrame,
    // so saving and restoring do not shift the window.
    return Value::rect(QRectF(geometry()));
}

void StyleFileDocument::restoreWindowFrame(const Ref<Dictionary>& content)
{
    const QString key = QStringLiteral("window frame");
    if (!content || !content->containsKey(key))
        return;
    // The stored rectangle has fractional coordinates and is rounded to whole pixels. One with no
    // width or height is not valid and leaves the window as it is.
    const QRect frame = content->objectForKey(key).toRect().toRect();
    if (frame.isValid())
        setGeometry(frame);
}

bool StyleFileDocument::openFile(const QString& path, QString* reason)
{
    const QString suffix = QFileInfo(path).suffix();
    // Every suffix other than the current extension is taken as the older type, and the comparison
    // is case-sensitive: with the extension "abc", "Notes.ABC" is read as older.
    const QString type = suffix == fileExtension() ? documentType() : olderDocumentType();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    // Checked before readAll, so an oversized file is not loaded into memory.
    if (file.size() > MaximumStyleFileSize) {
        if (reason)
            *reason = QCoreApplication::translate("StyleFileDocument", "The file is too large.");
        return false;
    }
    // Comes before any change of name, type, date or history, so a refused file leaves all of
    // these as they were.
    if (!readFromData(file.readAll(), type, reason))
        return false;
    setFileName(QFileInfo(path).absoluteFilePath());
    setFileType(type);
    setFileModificationDate(modificationDateOfPath(path));
    // The recorded steps belong to the replaced content. The title comes last because it reads the
    // name and the edited state set here.
    undoManager().removeAllActions();
    updateChangeCount(DocumentChange::Cleared);
    reloadWindow();
    updateWindowTitle();
    return true;
}

bool StyleFileDocument::writeDocumentToURL(const QUrl& url, const QString&, SaveOperation)
{
    // Whatever the file was read as, it is written as the current type.
    QString error;
    const QByteArray data = dataOfType(documentType(), &error);
    const QString path = url.toLocalFile();
    QSaveFile file(path);
    // The tests run left to right: without data the file is not even opened, and until commit()
    // succeeds the old file at the path stays untouched.
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        const QString why = data.isEmpty() ? error : file.errorString();
        ADVANCED_LOG("*** failed to write %@: %@", path, why);
        questions().reportProblem(QCoreApplication::translate("StyleFileDocument",
            "\u201c%1\u201d could not be saved: %2").arg(QFileInfo(path).fileName(), why));
        return false;
    }
    // A document read as the older type counts as the current one from here on.
    setFileType(documentType());
    didSave();
    // The platform takes the new file after this returns; the title follows it then.
    QMetaObject::invokeMethod(this, [this] { updateWindowTitle(); }, Qt::QueuedConnection);
    return true;
}

bool StyleFileDocument::readDocumentFromURL(const QUrl& url, const QString&)
{
    QString reason;
    const QString path = url.toLocalFile();
    QFile file(path);
    const QString type = QFileInfo(path).suffix() == fileExtension() ? documentType() : olderDocumentType();
    // Unlike openFile, this sets no file name, type, date or change count itself; it replaces the
    // content, the undo history and what the window shows.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaximumStyleFileSize
        || !readFromData(file.readAll(), type, &reason)) {
        questions().reportProblem(QCoreApplication::translate("StyleFileDocument",
            "\u201c%1\u201d could not be read: %2").arg(QFileInfo(path).fileName(), reason.isEmpty() ? file.errorString() : reason));
        return false;
    }
    undoManager().removeAllActions();
    reloadWindow();
    // Queued, as after a write, so that the title is read once the caller has finished.
    QMetaObject::invokeMethod(this, [this] { updateWindowTitle(); }, Qt::QueuedConnection);
    return true;
}

QString StyleFileDocument::saveFolder() const
{
    if (!isUntitled()) {
        const QString folder = QFileInfo(fileName()).absolutePath();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::home().filePath(libraryDir());
}

QString StyleFileDocument::proposedSavePath()
{
    // Set only while saveDocumentAsTemplate runs its Save As; this is how the library path reaches
    // the save panel.
    if (!_templatePath.isEmpty())
        return _templatePath;
    return saveFolder() + u'/' + displayName() + u'.' + fileExtension();
}

bool StyleFileDocument::saveDocumentAsTemplate()
{
    // Only the name's last component: a name holding "/" or ".." must not lead out of the folder.
    QString name = QFileInfo(displayName()).fileName();
    // "a/b" has become "b" by now, while "a/" leaves nothing and "a/.." leaves "..", neither
    // usable as a file name.
    if (name.isEmpty() || name == QLatin1String(".."))
        name = gui(QStringLiteral("Untitled"));
    const QString folder = QDir::home().filePath(libraryDir() + u'/' + _kind.libraryFolderName);
    QDir().mkpath(folder);
    _templatePath = folder + u'/' + name + u'.' + fileExtension();
    const bool saved = saveDocumentAs();
    // Cleared whether saved or cancelled, so the next ordinary Save As proposes the document's own
    // folder again.
    _templatePath.clear();
    return saved;
}

QString StyleFileDocument::fileExtension() const
{
    return _kind.extension;
}

QString StyleFileDocument::backupPath() const
{
    // The object has several bases, and the cast fixes which part's address is passed. Writing and
    // removing the backup must arrive at the same path.
    return documentBackupPath(_autosavePath, static_cast<const PlatformDocument*>(this), fileExtension());
}

void StyleFileDocument::saveBackupForUnsavedDocument()
{
    if (!isUntitled() || backupPath().isEmpty())
        return;
    writeDocumentBackup(backupPath(), dataOfType(documentType()));
}

void StyleFileDocument::windowWillClose()
{
    postNotificationNameOnMainThread(ZiVHideMenuPanelNotification, Value());
    // Done for titled documents too: one that was backed up while untitled and saved since can
    // still have its backup.
    removeDocumentBackup(backupPath());
}

void StyleFileDocument::closeEvent(QCloseEvent* event)
{
    // A title still being typed is a change: without it the window closed without asking, and the
    // title was lost.
    commitEditing();
    if (!canCloseDocument()) {
        // An ignored close event keeps the window open, with its backup still in place.
        event->ignore();
        return;
    }
    windowWillClose();
    QWidget::closeEvent(event);
}

} // namespace ziv
