/*
 * Keeps the content of one style sheet file in a single dictionary, _docDict, and moves it between
 * the file and the set editor. Reading a file refills the dictionary, and reloadWindow hands it to
 * the editor. An edit comes back through the editor's action to changeStylesheet, which registers
 * the undo step before it swaps the entries. Saving first commits pending typing, then adds the
 * window frame, the panel layout and the version. The dictionary is emptied and refilled in place
 * rather than replaced, so a reference to it stays current.
 */
#include "stylesheet_editors/StyleSheetDocument.h"

#include "controller/StyleFileDecoders.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet_editors/QUR_stylesheetSetEditor.h"
#include "toolbox/AdvancedLog.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace ziv {

namespace {

const QString kPanelLayout = QStringLiteral("panel layout");

Ref<Dictionary> emptyDocument()
{
    return Dictionary::create({{kStylesheet, stylesheetsForLibrary(defaultEmptyStylesheets())},
        {kTitle, localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled"))}});
}

} // namespace

std::function<void()>& StyleSheetDocument::stylesheetFileSaved()
{
    // One hook is shared by all documents of this class; it is returned by reference so that it
    // can be assigned, and it starts empty, which is why didSave tests it before the call.
    static std::function<void()> hook;
    return hook;
}

StyleSheetDocument::StyleSheetDocument()
    : StyleFileDocument(QStringLiteral("WIN_panel"),
        {StylesheetDocumentType, StylesheetDocumentTypeVersion1, StylesheetExtension, QStringLiteral("Style Sheets"),
            QStringLiteral("*** Can't create a data for Style Sheet."),
            QCoreApplication::translate("StyleSheetDocument", "The file is not a stylesheet.")})
    , _docDict(emptyDocument())
{
    setFileType(StylesheetDocumentType);
    resize(860, 820);
    _stylesheetSetEditor = new QUR_stylesheetSetEditor;
    contentLayout()->setContentsMargins(20, 20, 20, 20);
    contentLayout()->addWidget(_stylesheetSetEditor->panelView());
    _stylesheetSetEditor->setUndoTarget(this);
    _stylesheetSetEditor->setAction([this](const Ref<Dictionary>& document) { changeStylesheet(document); });
    reloadWindow();
    updateWindowTitle();
}

StyleSheetDocument::~StyleSheetDocument()
{
    // The editor outlives this part of the document: a title it commits when its field loses the
    // focus as the window goes must not reach a document already gone.
    _stylesheetSetEditor->setAction(nullptr);
}

void StyleSheetDocument::commitEditing()
{
    _stylesheetSetEditor->commitEditing();
}

void StyleSheetDocument::reloadWindow()
{
    restoreWindowFrame(_docDict);
    const Ref<Dictionary> layout = _docDict->dictionaryForKey(kPanelLayout);
    if (layout)
        _stylesheetSetEditor->setPanelLayout(layout);
    // An empty file shows the empty set; the document's own dictionary stays empty until the
    // first change.
    _stylesheetSetEditor->initPanelWithStylesheetDocument(_docDict->isEmpty() ? emptyDocument() : _docDict);
    // Applied again after the panel is filled, so that the saved layout has the last word.
    if (layout)
        _stylesheetSetEditor->setPanelLayout(layout);
}

void StyleSheetDocument::changeStylesheet(const Ref<Dictionary>& document)
{
    // A deep copy, since _docDict is emptied in place below and the undo step needs the old
    // entries intact.
    const Ref<Dictionary> previous = Value(_docDict).deepCopy().toDictionary();
    // The step calls this same method, so running it registers the opposite step in turn.
    undoManager().registerUndo(this, [this, previous] { changeStylesheet(previous); });
    _docDict->removeAllObjects();
    if (document)
        _docDict->addEntriesFromDictionary(*Value(document).deepCopy().toDictionary());
    // An ordinary edit comes from the editor, which already shows it; undo and redo change the
    // content behind its back.
    if (undoManager().isUndoing() || undoManager().isRedoing())
        _stylesheetSetEditor->initPanelWithStylesheetDocument(_docDict);
    undoManager().setActionName(localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Edit Style Sheet")));
}

Ref<Dictionary> StyleSheetDocument::fileContent()
{
    // A title still being typed belongs in the file.
    commitEditing();
    _docDict->setObject(windowFrame(), kWindowFrame);
    _docDict->setObject(_stylesheetSetEditor->panelLayout(), kPanelLayout);
    _docDict->setObject(2.0, kVersion);
    return _docDict;
}

bool StyleSheetDocument::takeFileContent(const QByteArray& data, QString* reason)
{
    // Decoded before anything is cleared, so a file that can't be read leaves the current content
    // as it was.
    const Ref<Dictionary> content = decodeStylesheetFileData(data, reason);
    if (!content) {
        ADVANCED_LOG("Can't restore stylesheet.");
        return false;
    }
    _docDict->removeAllObjects();
    _docDict->addEntriesFromDictionary(*content);
    return true;
}

void StyleSheetDocument::didSave()
{
    if (stylesheetFileSaved())
        stylesheetFileSaved()();
}

} // namespace ziv
