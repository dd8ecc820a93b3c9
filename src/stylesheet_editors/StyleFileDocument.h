// The window of a stylesheet or named-style file opened as a document of its own: open, save
// (written whole to a temporary file that then replaces the old one, so a crash leaves either
// file intact), save as, save into the library, revert, undo and close with the question about
// unsaved changes, all through the platform's document architecture. The two document classes
// supply the content, its reading and writing and how the window shows it.
#pragma once

#include "platform/documents/PlatformDocument.h"
#include "platform/values/Dictionary.h"
#include "stylesheet_editors/StyleSheetEditor.h"

#include <QByteArray>
#include <QWidget>

#include <memory>

class QAction;
class QMenuBar;
class QVBoxLayout;

namespace ziv {

// What a kind of style file is: the type it is written as and the older one it also reads, its
// extension and library folder, and the messages of a refused write or read.
struct StyleFileKind {
    QString documentType;
    QString olderDocumentType;
    QString extension;
    QString libraryFolderName;
    QString writeError; // the log line of a write of another type
    QString readError; // the reason given for a file of another type
};

class StyleFileDocument : public QWidget, public PlatformDocument, public StyleSheetEditorTarget {
public:
    ~StyleFileDocument() override;

    // Reads the file into the document and shows it; false, with the reason, when the file cannot
    // be used (the document then keeps its content).
    bool openFile(const QString& path, QString* reason = nullptr);

    // "<autosave folder>/<16 hex digits>.<extension>", unique to the document in this process.
    QString backupPath() const;
    // Writes the backup of an untitled document; a titled one writes none.
    void saveBackupForUnsavedDocument();
    // "Save As" proposing the library folder of this kind under the document's name: saved, the
    // document is the library's file from then on, as after any Save As; cancelled, nothing changes.
    bool saveDocumentAsTemplate();
    // The folder a save panel starts in: the file's folder while it exists, else ZiV's own folder.
    QString saveFolder() const;

    // The document's file name, or null while untitled.
    QString documentFileName() const { return fileName(); }
    void setDocumentFileName(const QString& path) { setFileName(path); }

    // The window's commands, for the menus and the tests.
    QAction* saveAction() const { return _save; }
    QAction* saveAsAction() const { return _saveAs; }
    QAction* saveToLibraryAction() const { return _saveToLibrary; }
    QAction* revertAction() const { return _revert; }
    QAction* undoAction() const { return _undo; }
    QAction* redoAction() const { return _redo; }
    QAction* closeAction() const { return _close; }
    // The window's title with the edited mark, as the tests read it.
    void updateWindowTitle();

    // The current type (what the document is written as) and the older one it also reads.
    QString documentType() const { return _kind.documentType; }
    QString olderDocumentType() const { return _kind.olderDocumentType; }
    // The file's bytes for the type; empty, with the error, for any other type.
    QByteArray dataOfType(const QString& type, QString* error = nullptr);
    // Takes the file's content; false, with the reason and the content unchanged, when it cannot.
    bool readFromData(const QByteArray& data, const QString& type, QString* reason = nullptr);

    // StyleSheetEditorTarget: the hosted editors' undo and redo are the document's.
    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;

protected:
    StyleFileDocument(const QString& objectName, StyleFileKind kind);
    // The layout the document's own views go into, under the menu bar.
    QVBoxLayout* contentLayout() const { return _content; }
    // What the file holds now, for writing.
    virtual Ref<Dictionary> fileContent() = 0;
    // Takes the file's bytes; false, with the reason and the content unchanged, when it cannot.
    virtual bool takeFileContent(const QByteArray& data, QString* reason) = 0;
    // Shows what was read (after an open or a revert) in place of what the window showed.
    virtual void reloadWindow() = 0;
    // A save ended well.
    virtual void didSave() { }
    // Takes what is still being typed into the window's fields into the document.
    virtual void commitEditing() { }
    // The window's frame as the file keeps it ("window frame"), and its restoring from a file's
    // content when the content has a valid one.
    Value windowFrame() const;
    void restoreWindowFrame(const Ref<Dictionary>& content);

    bool writeDocumentToURL(const QUrl& url, const QString& type, SaveOperation operation) override;
    bool readDocumentFromURL(const QUrl& url, const QString& type) override;
    QString proposedSavePath() override;
    QString fileExtension() const override;
    void closeEvent(QCloseEvent* event) override;

private:
    void updateCommands();
    void windowWillClose();

    StyleFileKind _kind;
    QVBoxLayout* _content = nullptr;
    QMenuBar* _menuBar = nullptr;
    QAction* _save = nullptr;
    QAction* _saveAs = nullptr;
    QAction* _saveToLibrary = nullptr;
    QAction* _revert = nullptr;
    QAction* _close = nullptr;
    QAction* _undo = nullptr;
    QAction* _redo = nullptr;
    QString _autosavePath;
    QString _templatePath;
    std::unique_ptr<DocumentQuestions> _windowQuestions;
};

} // namespace ziv
