/*
 * Edits one filter file in a window of its own. Opening reads the file into the FilterDocument,
 * and initWindow() carries its frame, rules and title to the controls; edits travel back through
 * the editor's action and the title field's signal. Saving asks the document for its data and
 * writes that to disk. Two counters decide whether the filter is edited: one follows the undo
 * manager and the typing in the title, the other remembers its value at the last save. Closing
 * commits the value being typed, then settles unsaved changes before the document is told.
 */
#include "filters/FilterDocumentWindow.h"

#include "filters/FilterEditor.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/FilterManager.h"
#include "filters/FiltersShared.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QVBoxLayout>

namespace ziv {

namespace {

} // namespace

FilterDocumentEditorWindow::FilterDocumentEditorWindow()
    : _undoManager(std::make_unique<UndoManager>())
    , _filterEditor(std::make_unique<FilterEditor>())
{
    setObjectName(QStringLiteral("WIN_panel"));
    // An accepted close deletes the window, so it must be created with new, and a pointer to it
    // must not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 380);
    _document.setWindow(this);
    auto* column = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(gui(QStringLiteral("Title:"))));
    TEXT_title = new QLineEdit;
    TEXT_title->setObjectName(QStringLiteral("TEXT_title"));
    titleRow->addWidget(TEXT_title, 1);
    column->addLayout(titleRow);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("BOX_editorBase"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(_filterEditor->panelView());
    column->addWidget(box, 1);
    auto* buttons = new QHBoxLayout;
    TEXT_status = new QLabel;
    buttons->addWidget(TEXT_status, 1);
    auto* library = new QPushButton(gui(QStringLiteral("Save to Library\u2026")));
    auto* saveAsButton = new QPushButton(gui(QStringLiteral("Save As\u2026")));
    auto* saveButton = new QPushButton(gui(QStringLiteral("Save")));
    buttons->addWidget(library);
    buttons->addWidget(saveAsButton);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);
    connect(library, &QPushButton::clicked, this, [this] { saveToLibrary(); });
    connect(saveAsButton, &QPushButton::clicked, this, [this] { saveAs(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    connect(saveKey, &QShortcut::activated, this, [this] { save(); });

    _filterEditor->setAutosaveName(QStringLiteral("ZiV 2 Filter Editor in Filter Document"));
    _filterEditor->setTarget(this);
    // The document gets a deep copy, so later changes the editor makes in its own rules do not
    // reach the document before the action runs again.
    _filterEditor->setAction([this](const Ref<Array>& rules) { _document.changeFilter(Value(rules).deepCopy().toArray()); });
    // Undo counts down and redo counts up, so going back to the saved state clears the edited
    // mark. With three edits and a save, both counters are 3; one undo gives 2 and the filter is
    // edited, and a redo gives 3 and it is clean again.
    _undoManager->addChangeObserver(this, [this](UndoChange change) {
        if (change == UndoChange::Undone)
            --_changeCount;
        else if (change == UndoChange::Done || change == UndoChange::Redone)
            ++_changeCount;
        updateTitle();
    });
    // textEdited comes from the user's typing and not from setText(), so filling the field in
    // initWindow() does not mark the filter as edited.
    connect(TEXT_title, &QLineEdit::textEdited, this, [this](const QString& title) {
        _document.controlTextDidChange(title);
        ++_changeCount;
        updateTitle();
    });
    // Last, because it fills the title field and the editor's panel made above.
    initWindow();
}

FilterDocumentEditorWindow::~FilterDocumentEditorWindow()
{
    // The observer goes first, so that nothing below can call back into a window being torn down.
    // The editor is then released while the undo manager it was given and the child widgets still
    // exist; QWidget deletes the children after this body.
    _undoManager->removeChangeObserver(this);
    _undoManager->removeAllActions();
    _filterEditor.reset();
}

void FilterDocumentEditorWindow::initWindow()
{
    const Ref<Dictionary>& record = _document.record();
    if (record->containsKey(FilterWindowFrame)) {
        const QRect frame = record->objectForKey(FilterWindowFrame).toRect().toRect();
        // An empty or inverted rectangle is passed over, and the window keeps the size it has.
        if (frame.isValid())
            setGeometry(frame);
    }
    _filterEditor->initPanelWithRules(_document.rulesForEditor(), _undoManager.get());
    // The rules are read back from the editor, so the document starts from the list the editor
    // really holds.
    _document.changeFilter(_filterEditor->rules());
    TEXT_title->setText(_document.titleForEditor());
    updateTitle();
}

void FilterDocumentEditorWindow::updateTitle()
{
    const QString file = _document.documentFileName();
    // Only the last suffix is cut off: "a.b" followed by the filter extension is shown as "a.b".
    const QString name = file.isEmpty() ? gui(QStringLiteral("Untitled")) : QFileInfo(file).completeBaseName();
    setWindowTitle(name + (isDocumentEdited() ? QStringLiteral(" \u2022") : QString()));
}

bool FilterDocumentEditorWindow::isDocumentEdited() const
{
    return _changeCount != _savedChangeCount;
}

bool FilterDocumentEditorWindow::openFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Nothing in the window has been touched up to here, so a file that cannot be read leaves the
    // title, the undo steps and the counters as they were.
    if (!_document.readFromData(file.readAll(), FilterDocumentType))
        return false;
    _document.setDocumentFileName(path);
    // The old undo steps belong to the rules just replaced and must go before the editor is filled
    // again.
    _undoManager->removeAllActions();
    initWindow();
    // Reset after initWindow(), so that changes counted while filling do not remain. The title is
    // then set again, since initWindow() composed it with the old counters.
    _changeCount = _savedChangeCount = 0;
    updateTitle();
    return true;
}

bool FilterDocumentEditorWindow::saveTo(const QString& chosen)
{
    // An empty path is a cancelled dialog; it fails without a message.
    if (chosen.isEmpty())
        return false;
    QString path = chosen;
    // Another suffix is kept and the filter extension added after it, so "list.txt" does not lose
    // its ".txt".
    if (QFileInfo(path).suffix() != FilterExtension)
        path += QLatin1Char('.') + FilterExtension;
    QString error;
    const QByteArray data = _document.dataOfType(FilterDocumentType, &error);
    QSaveFile file(path);
    // The tests run in order and stop at the first failure. QSaveFile writes to a temporary file
    // and replaces the target on commit(), so a failed write leaves the earlier file intact. Empty
    // data counts as a failure too.
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        TEXT_status->setText(tr("The filter could not be written to %1.").arg(path));
        QApplication::beep();
        return false;
    }
    _document.setDocumentFileName(path);
    // Moved only after the commit, so a failed save leaves the filter marked as edited.
    _savedChangeCount = _changeCount;
    TEXT_status->clear();
    updateTitle();
    return true;
}

bool FilterDocumentEditorWindow::save()
{
    if (!_document.documentFileName().isEmpty())
        return saveTo(_document.documentFileName());
    const QString proposed = QDir::homePath() + QLatin1Char('/') + TEXT_title->text() + QLatin1Char('.') + FilterExtension;
    // A set askSavePath takes the place of the file dialog. Either way a cancel gives an empty
    // path, saveTo() answers false, and closeEvent() relies on that to keep the window open.
    const QString path = askSavePath ? askSavePath(proposed)
                                     : QFileDialog::getSaveFileName(this, gui(QStringLiteral("Save")), proposed,
                                           QStringLiteral("%1 (*.%2)").arg(gui(QStringLiteral("Filters")), FilterExtension));
    return saveTo(path);
}

void FilterDocumentEditorWindow::saveAs()
{
    const QString proposed = _document.documentFileName().isEmpty()
        ? QDir::homePath() + QLatin1Char('/') + TEXT_title->text() + QLatin1Char('.') + FilterExtension
        : _document.documentFileName();
    const QString path = askSavePath ? askSavePath(proposed)
                                     : QFileDialog::getSaveFileName(this, gui(QStringLiteral("Save As")), proposed,
                                           QStringLiteral("%1 (*.%2)").arg(gui(QStringLiteral("Filters")), FilterExtension));
    saveTo(path);
}

void FilterDocumentEditorWindow::saveToLibrary()
{
    // Saved as a copy: the document keeps its own file.
    const QString remembered = _document.documentFileName();
    const QString name = TEXT_title->text().isEmpty() ? gui(QStringLiteral("Untitled")) : TEXT_title->text();
    const QString proposed = FilterDocument::templatePath(name) + QLatin1Char('.') + FilterExtension;
    // The folder is made before the dialog opens so that the proposed location exists; it stays
    // even when the user cancels.
    QDir().mkpath(QFileInfo(proposed).path());
    const QString path = askSavePath ? askSavePath(proposed)
                                     : QFileDialog::getSaveFileName(this, gui(QStringLiteral("Save to Library")), proposed,
                                           QStringLiteral("%1 (*.%2)").arg(gui(QStringLiteral("Filters")), FilterExtension));
    // saveTo() takes over the path and marks the filter as saved, and both are put back
    // afterwards. With 3 changes and 1 saved, the copy sets the saved count to 3; restoring 1
    // keeps the filter edited with respect to its own file.
    const int saved = _savedChangeCount;
    if (saveTo(path))
        FilterManager::sharedInstance()->reloadFiltersInCollections();
    _document.setDocumentFileName(remembered);
    _savedChangeCount = saved;
    updateTitle();
}

void FilterDocumentEditorWindow::commitEditing()
{
    _filterEditor->endEditing();
}

QRectF FilterDocumentEditorWindow::frame() const
{
    return QRectF(geometry());
}

QString FilterDocumentEditorWindow::titleText() const
{
    return TEXT_title->text();
}

void FilterDocumentEditorWindow::closeEvent(QCloseEvent* event)
{
    // Comes before the edited test, since a value still being typed becomes a change only once it
    // is committed.
    commitEditing();
    if (isDocumentEdited()) {
        const QString name = windowTitle();
        // Three answers: true saves, false discards, and no value cancels the close.
        std::optional<bool> answer;
        if (askToSave) {
            answer = askToSave(name);
        } else {
            const auto button = QMessageBox::question(this, gui(QStringLiteral("Save Changes")),
                tr("Do you want to save the changes made to the filter \u201c%1\u201d?").arg(TEXT_title->text()),
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
            if (button == QMessageBox::Save)
                answer = true;
            else if (button == QMessageBox::Discard)
                answer = false;
        }
        // The window stays open on a cancel and also when the save was cancelled or failed, so the
        // changes are not lost.
        if (!answer || (*answer && !save())) {
            event->ignore();
            return;
        }
    }
    _document.windowWillClose();
    QWidget::closeEvent(event);
}

} // namespace ziv
