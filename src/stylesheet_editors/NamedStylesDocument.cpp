/*
 * Shows one set of named styles in a window, a name field above an embedded editor, and turns its
 * contents into file data and back. An edit travels from the name field or the editor's action to
 * changeName or changeTag, which register the inverse call with the undo manager before they store
 * the new value. Loading goes the other way: takeFileContent fills _docDict and _tags, and
 * reloadWindow shows them. _tags is emptied and refilled in place, and _savedName holds the last
 * name that was recorded.
 */
#include "stylesheet_editors/NamedStylesDocument.h"

#include "controller/StyleFileDecoders.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "stylesheet_editors/NamedStylesEditor.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ziv {

namespace {

} // namespace

NamedStylesDocument::NamedStylesDocument()
    : StyleFileDocument(QStringLiteral("WIN_tag_set"),
        {NamedStyleDocumentType, NamedStyleDocumentTypeVersion1, NamedStyleExtension, QStringLiteral("Named Styles"),
            QStringLiteral("*** Can't create a data for Named Style Sheet."),
            QCoreApplication::translate("NamedStylesDocument", "The file is not a named-style file.")})
    , _tagEditor(std::make_unique<NamedStylesEditor>())
    , _tags(Array::create())
{
    setFileType(NamedStyleDocumentType);
    resize(820, 560);
    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(12, 8, 12, 0);
    nameRow->addWidget(new QLabel(gui(QStringLiteral("Name:"))));
    TEXT_name = new QLineEdit(gui(QStringLiteral("Untitled")));
    TEXT_name->setObjectName(QStringLiteral("TEXT_name"));
    nameRow->addWidget(TEXT_name, 1);
    contentLayout()->addLayout(nameRow);
    VIEW_editorBase = new QWidget;
    VIEW_editorBase->setObjectName(QStringLiteral("VIEW_editorBase"));
    VIEW_editorBase->setFocusPolicy(Qt::ClickFocus);
    auto* base = new QVBoxLayout(VIEW_editorBase);
    base->setContentsMargins(12, 8, 12, 12);
    base->addWidget(_tagEditor->panelView());
    contentLayout()->addWidget(VIEW_editorBase, 1);
    _savedName = TEXT_name->text();

    // The name is part of the file: a changed name counts as an edit, and undo takes it back.
    connect(TEXT_name, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on Return and again when the field loses focus, changed or not.
        // After Return on a new name _savedName already equals the text, so the second signal adds
        // no empty undo step.
        if (TEXT_name->text() != _savedName)
            changeName(TEXT_name->text());
    });

    // The editor's clipboard commands, where the list has the focus.
    QMenu* edit = nullptr;
    // The menu is found by its translated title; without a match edit stays null and the commands
    // below are left out.
    for (QAction* action : findChild<QMenuBar*>()->actions())
        if (action->menu() && action->text() == gui(QStringLiteral("Edit")))
            edit = action->menu();
    if (edit) {
        edit->addSeparator();
        NamedStylesEditor* editor = _tagEditor.get();
        auto add = [edit, editor](const QString& title, QKeySequence key, const char* name, std::function<void()> run) {
            QAction* action = edit->addAction(title, editor, std::move(run));
            action->setObjectName(QString::fromLatin1(name));
            action->setShortcut(key);
            // The shortcut fires only while the list or a child of it has the focus, so the name
            // field keeps its own Cut, Copy and Paste.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            editor->list()->addAction(action);
            return action;
        };
        QAction* cut = add(gui(QStringLiteral("Cut")), QKeySequence::Cut, "cut:", [editor] { editor->cut(); });
        QAction* copy = add(gui(QStringLiteral("Copy")), QKeySequence::Copy, "copy:", [editor] { editor->copy(); });
        QAction* paste = add(gui(QStringLiteral("Paste")), QKeySequence::Paste, "paste:", [editor] { editor->paste(); });
        QAction* remove
            = add(gui(QStringLiteral("Delete")), QKeySequence::Delete, "delete:", [editor] { editor->removeItem(); });
        QAction* all
            = add(gui(QStringLiteral("Select All")), QKeySequence::SelectAll, "selectAll:", [editor] { editor->selectAll(); });
        connect(edit, &QMenu::aboutToShow, this, [editor, cut, copy, paste, remove, all] {
            const bool selected = !editor->selectedRows().empty();
            cut->setEnabled(selected);
            copy->setEnabled(selected);
            remove->setEnabled(selected);
            paste->setEnabled(editor->canPaste());
            all->setEnabled(selected);
        });
    }

    _tagEditor->setAction([this](const Ref<Array>& tags) { changeTag(tags); });
    _tagEditor->setUndoTarget(this);
    _tagEditor->namedStyleLibraryList = [] {
        return collectFilesInDirectoryWithExtension(
            QDir::home().filePath(libraryDir() + QStringLiteral("/Named Styles")), NamedStyleExtension);
    };
    // Has to follow the set-up above, since it fills the name field and the editor's panel. Called
    // from a constructor, it is this class's version that runs.
    reloadWindow();
    updateWindowTitle();
}

// Defaulted here because the header only forward-declares NamedStylesEditor, and unique_ptr needs
// the complete type to delete it.
NamedStylesDocument::~NamedStylesDocument() = default;

void NamedStylesDocument::reloadWindow()
{
    if (_docDict) {
        const QString name = _docDict->stringForKey(kName);
        if (!name.isEmpty())
            TEXT_name->setText(name);
    } else {
        TEXT_name->setText(gui(QStringLiteral("Untitled")));
    }
    // Without this the next editingFinished would take the loaded name for an edit.
    _savedName = TEXT_name->text();
    // A named-style document has no outline document behind it: bound files are located without a
    // base path and new stylesheets start from the built-in empty set.
    NamedStylesEditor::Source source;
    source.isPlatformDocument = true;
    _tagEditor->initPanelWithTags(_tags->isEmpty() ? nullptr : _tags, source);
    restoreWindowFrame(_docDict);
}

// Undo calls this same method with the previous list, which registers the opposite step in turn,
// so redo needs no code of its own.
void NamedStylesDocument::changeTag(const Ref<Array>& tags)
{
    const Ref<Array> previous = Value(_tags).deepCopy().toArray();
    undoManager().registerUndo(this, [this, previous] { changeTag(previous); });
    // Copied before _tags is emptied: were the argument _tags itself, emptying first would lose
    // the list. Null counts as an empty list.
    const Ref<Array> copy = tags ? Value(tags).deepCopy().toArray() : Array::create();
    _tags->removeAllObjects();
    _tags->addObjectsFromArray(*copy);
    // An ordinary change comes from the editor, which shows it already; only undo and redo have to
    // push the list back into it.
    if (undoManager().isUndoing() || undoManager().isRedoing()) {
        NamedStylesEditor::Source source;
        source.isPlatformDocument = true;
        _tagEditor->initPanelWithTags(_tags, source);
    }
    undoManager().setActionName(localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Edit Named Style")));
}

void NamedStylesDocument::changeName(const QString& name)
{
    const QString previous = _savedName;
    undoManager().registerUndo(this, [this, previous] { changeName(previous); });
    _savedName = name;
    // setText does not emit editingFinished, so this does not lead back into changeName.
    TEXT_name->setText(name);
    undoManager().setActionName(localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Edit Named Style")));
}

// Taking the focus from the name field makes it emit editingFinished, so a changed name passes
// through changeName, with its undo step, before the text is read.
Ref<Dictionary> NamedStylesDocument::fileContent()
{
    // A name still being typed belongs in the file.
    VIEW_editorBase->setFocus();
    return Dictionary::create(
        {{kName, TEXT_name->text()}, {kTags, _tags}, {kWindowFrame, windowFrame()}, {kVersion, 2.0}});
}

// Decodes first and touches the document only on success, so a failed read leaves the tags as they
// were. The tags array is used without a test: the decoder must not return content that lacks one.
bool NamedStylesDocument::takeFileContent(const QByteArray& data, QString* reason)
{
    const Ref<Dictionary> content = decodeNamedStyleFileData(data, reason);
    if (!content) {
        ADVANCED_LOG("Can't restore tags.");
        return false;
    }
    _docDict = content;
    _tags->removeAllObjects();
    _tags->addObjectsFromArray(*content->arrayForKey(kTags));
    return true;
}

} // namespace ziv
