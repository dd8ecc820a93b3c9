// Moving named styles and entries in and out of the list: the clipboard, dragging inside the list,
// the named-style library and files, and single stylesheets. Everything that arrives from outside
// (the clipboard, a file, the library) goes through the strict readers and is a copy of its own.
#include "stylesheet_editors/NamedStylesEditor.h"

#include "controller/StyleFileDecoders.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/values/Archiver.h"
#include "stylesheet_editors/StyleSheetEditor.h"
#include "toolbox/Files.h"
#include "toolbox/Utilities.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace ziv {

namespace {

// Keys of one library entry as the popup menu reads it: where the file is, and what was read from
// it.
const QString kPath = QStringLiteral("path");
const QString kObject = QStringLiteral("object");

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed or
// short write leaves an existing file as it was. Empty data, the sign of a failed archive, is
// refused before anything is opened.
bool writeAtomically(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    return !data.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// Only the part after the last dot is compared, and case counts. With the extension "abc", "Body"
// becomes "Body.abc", "Body.abc" stays, and "Body.ABC" becomes "Body.ABC.abc".
QString withExtension(const QString& path, const QString& extension)
{
    return QFileInfo(path).suffix() == extension ? path : path + u'.' + extension;
}

// Reads the row positions of a drag, or gives null. Size (at most 1,048,576 bytes) and format are
// checked before unarchiving, and a single element that is not an integer rejects the whole list.
// Range and duplicates are left to acceptDrop, which knows the array.
Ref<Array> decodeIndexes(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > 1024 * 1024 || !isArchiveData(data))
        return nullptr;
    Ref<Array> indexes = unarchiveObjectWithData(data).toArray();
    if (!indexes)
        return nullptr;
    for (const Value& index : *indexes)
        if (index.type() != Value::Type::Integer)
            return nullptr;
    return indexes;
}

// The list view: its drags carry the positions of the dragged rows, and a drop moves them.
class NamedStyleList : public QTreeWidget {
public:
    explicit NamedStyleList(NamedStylesEditor* editor) : _editor(editor)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        // With copy as the default action the item view does not remove the dragged rows after the
        // drop; acceptDrop rearranges the arrays and has the rows rebuilt.
        setDefaultDropAction(Qt::CopyAction);
    }

protected:
    // The clipboard keys are the editor's, not the item view's (which would copy the rows' text).
    bool event(QEvent* event) override
    {
        // Accepting the override makes Qt deliver the key to keyPressEvent instead of triggering a
        // menu shortcut, so these keys work whatever enabled state the Edit menu's actions were
        // last given.
        if (event->type() == QEvent::ShortcutOverride && commandForKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return QTreeWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // An empty function means the key is not a command; arrows, typing to find a row and the
        // rest stay with the tree view.
        if (const auto command = commandForKey(event)) {
            command();
            event->accept();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
    // The view turns away drags that offer neither of these types.
    QStringList mimeTypes() const override
    {
        return {mimeTypeForPasteboardType(NamedStyleIndexesPBoardType),
            mimeTypeForPasteboardType(BoundStyleIndexesPBoardType)};
    }
    // Qt::UserRole holds the index of the named style and the role after it the index of the
    // entry, which rowFor turns into a list row. Items may come in the order they were selected,
    // so the rows are sorted: picking row 5 and then row 2 writes 2, 5, and the move keeps their
    // order on screen. Returning null keeps the drag from starting.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        std::vector<int> rows;
        for (QTreeWidgetItem* item : items)
            rows.push_back(_editor->rowFor(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toInt()));
        std::sort(rows.begin(), rows.end());
        MemoryPasteboard pasteboard;
        if (!_editor->writeRowsToPasteboard(rows, pasteboard))
            return nullptr;
        return mimeDataWithPasteboard(pasteboard);
    }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        // The base class goes first because it works out the drop indicator's position, which
        // dropPosition reads, and refuses foreign types. The checks after it can only narrow what
        // it accepted.
        QTreeWidget::dragMoveEvent(event);
        if (!event->isAccepted())
            return;
        int parentTag = -1, childIndex = -1;
        if (!dropPosition(event->position().toPoint(), &parentTag, &childIndex)) {
            event->ignore();
            return;
        }
        MemoryPasteboard pasteboard = MemoryPasteboard::fromMimeData(
            *event->mimeData(), {NamedStyleIndexesPBoardType, BoundStyleIndexesPBoardType});
        if (!_editor->validateDrop(pasteboard, parentTag, childIndex))
            event->ignore();
    }
    bool dropMimeData(QTreeWidgetItem* parent, int index, const QMimeData* data, Qt::DropAction) override
    {
        // The list is two levels deep: a drop inside an entry has no array to go to.
        if (parent && parent->parent())
            return false;
        const int parentTag = parent ? parent->data(0, Qt::UserRole).toInt() : -1;
        // Shared because the move runs later, when the drag's QMimeData may be gone; the queued
        // call keeps this copy alive. Its true result means the drop was taken, while acceptDrop
        // checks everything again when it runs.
        auto pasteboard = std::make_shared<MemoryPasteboard>(
            MemoryPasteboard::fromMimeData(*data, {NamedStyleIndexesPBoardType, BoundStyleIndexesPBoardType}));
        if (!_editor->validateDrop(*pasteboard, parentTag, index))
            return false;
        // The rows are rebuilt by the move: not while the view is still handling the drop.
        NamedStylesEditor* editor = _editor;
        QMetaObject::invokeMethod(
            this, [editor, pasteboard, parentTag, index] { editor->acceptDrop(*pasteboard, parentTag, index); },
            Qt::QueuedConnection);
        return true;
    }

private:
    // Both event and keyPressEvent ask here, so a key claimed in the override is the same key that
    // is carried out. Backspace counts as Delete.
    std::function<void()> commandForKey(QKeyEvent* event) const
    {
        // Not while a name is being typed: the field editor has its own.
        if (state() == QAbstractItemView::EditingState)
            return {};
        NamedStylesEditor* editor = _editor;
        if (event->matches(QKeySequence::Copy))
            return [editor] { editor->copy(); };
        if (event->matches(QKeySequence::Cut))
            return [editor] { editor->cut(); };
        if (event->matches(QKeySequence::Paste))
            return [editor] { editor->paste(); };
        if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace)
            return [editor] { editor->removeItem(); };
        if (event->matches(QKeySequence::SelectAll))
            return [editor] { editor->selectAll(); };
        return {};
    }

    // Between rows only: the parent and the index the drop falls at.
    bool dropPosition(const QPoint& point, int* parentTag, int* childIndex) const
    {
        QTreeWidgetItem* item = itemAt(point);
        const DropIndicatorPosition position = dropIndicatorPosition();
        // Below the last row the drop appends a named style: with three in the list it falls at
        // parent -1, index 3.
        if (!item) {
            *parentTag = -1;
            *childIndex = topLevelItemCount();
            return true;
        }
        if (position == QAbstractItemView::OnItem)
            return false;
        QTreeWidgetItem* parent = item->parent();
        *parentTag = parent ? parent->data(0, Qt::UserRole).toInt() : -1;
        // The index counts gaps between siblings: for the sibling at index 1, a drop above it
        // gives 1 and a drop below it gives 2.
        const int index = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
        *childIndex = position == QAbstractItemView::BelowItem ? index + 1 : index;
        return true;
    }

    // Not owned. The handlers and the queued drop call through it, so the editor has to outlive
    // the list.
    NamedStylesEditor* _editor;
};

} // namespace

// The class stays private to this file, and callers see a plain QTreeWidget. It is created without
// a parent, so the caller must give it one or delete it.
QTreeWidget* makeNamedStyleList(NamedStylesEditor* editor)
{
    return new NamedStyleList(editor);
}

// A pasteboard set on the editor takes the place of the system clipboard. The clipboard object is
// a function static: made at the first call and shared by all editors.
Pasteboard* NamedStylesEditor::pasteboard() const
{
    static ClipboardPasteboard general;
    return _pasteboard ? _pasteboard : &general;
}

// --- Clipboard ---

void NamedStylesEditor::copy()
{
    const std::vector<int> rows = selectedRows();
    // An empty selection returns before the pasteboard is touched, so what was copied earlier
    // survives.
    if (rows.empty())
        return;
    Ref<Array> objects = Array::create();
    int tag = -1, entry = -1;
    rowPosition(rows.front(), &tag, &entry);
    // The first row decides which of the two pasteboard types the copy is written under.
    const bool namedStyles = entry < 0;
    for (int row : rows) {
        int t = -1, e = -1;
        if (!rowPosition(row, &t, &e))
            continue;
        objects->addObject(e < 0 ? _tags->objectAtIndex(t) : entriesOfTag(t, false)->objectAtIndex(e));
    }
    const QString type = namedStyles ? NamedStylesPBoardType : BoundStylesPBoardType;
    Pasteboard* board = pasteboard();
    board->declareTypes({type});
    board->setData(archivedDataWithRootObject(objects), type);
}

// Copying has to come first, since removeItem takes away the rows that copy reads. Without an
// action the list cannot be changed, and nothing is copied either.
void NamedStylesEditor::cut()
{
    if (!_action)
        return;
    copy();
    removeItem();
}

// What can be pasted depends on the selected row: with none, only named styles, which go to the
// end; on a named style, either kind; on an entry, only entries, since a named style cannot stand
// inside another.
bool NamedStylesEditor::canPaste() const
{
    if (!_action)
        return false;
    Pasteboard* board = pasteboard();
    const int row = selectedRow();
    if (row < 0)
        return board->availableType(NamedStylesPBoardType);
    if (isNamedStyleRow(row))
        return board->availableType(NamedStylesPBoardType) || board->availableType(BoundStylesPBoardType);
    return board->availableType(BoundStylesPBoardType);
}

void NamedStylesEditor::paste()
{
    Pasteboard* board = pasteboard();
    if (!_action || (!board->availableType(NamedStylesPBoardType) && !board->availableType(BoundStylesPBoardType)))
        return;
    const std::vector<int> rows = selectedRows();
    // The last selected row is the target, so the pasted items land below the whole selection.
    const int target = rows.empty() ? -1 : rows.back();
    int tag = -1, entry = -1;
    if (target >= 0)
        rowPosition(target, &tag, &entry);
    // Named styles win where both kinds are on offer and a named style, or nothing, is selected.
    // An entry as target always asks for entries, and a named style does so only when the
    // pasteboard has no named styles.
    QString type = NamedStylesPBoardType;
    if (target >= 0 && (entry >= 0 || !board->availableType(NamedStylesPBoardType)))
        type = BoundStylesPBoardType;
    if (!board->availableType(type))
        return;
    int firstTag = -1, firstEntry = -1, pasted = 0;
    if (type == NamedStylesPBoardType) {
        // Decoded before the list is touched: data the strict reader refuses changes nothing.
        Ref<Array> styles = decodeNamedStylesPasteboardData(board->dataForType(type));
        if (!styles)
            return;
        // Behind the target's named style, or at the end without a target: with the named style at
        // index 1 selected, the first one goes in at 2 and the next at 3.
        int at = target < 0 ? int(_tags->count()) : tag + 1;
        firstTag = at;
        for (const Value& value : *styles) {
            Ref<Dictionary> style = value.toDictionary();
            // The names are collected anew for each style, so those inserted a moment ago count
            // too and two pasted styles of the same name do not clash.
            style->setObject(newNameWithSerialNumber(style->stringForKey(kName), namesForTag(_tags)), kName);
            _tags->insertObject(style, at++);
            ++pasted;
        }
    } else {
        Ref<Array> entries = decodeBoundStylesPasteboardData(board->dataForType(type));
        if (!entries)
            return;
        Ref<Array> receiving = entriesOfTag(tag, true);
        // On a named style the entries go to the top of its list; on its entry 2 they start at
        // index 3.
        int at = entry < 0 ? 0 : entry + 1;
        firstTag = tag;
        firstEntry = at;
        for (const Value& value : *entries) {
            receiving->insertObject(value, at++);
            ++pasted;
        }
    }
    report();
    reload();
    // The receiving named style is opened once the rows have been rebuilt, so that the pasted
    // entries can be seen and selected. firstEntry is still -1 when named styles were pasted.
    if (firstEntry >= 0)
        OLV_list->topLevelItem(firstTag)->setExpanded(true);
    const int first = rowFor(firstTag, firstEntry);
    if (first >= 0) {
        std::vector<int> selection;
        for (int i = 0; i < pasted; ++i)
            selection.push_back(first + i);
        selectRows(selection);
    }
    BTN_export->setEnabled(!_tags->isEmpty());
}

// --- Dragging inside the list ---

bool NamedStylesEditor::writeRowsToPasteboard(const std::vector<int>& rows, Pasteboard& board)
{
    if (rows.empty() || !_action)
        return false;
    int tag = -1, entry = -1;
    if (!rowPosition(rows.front(), &tag, &entry))
        return false;
    // Remembers which array the drag came from: -1 for the list of named styles, otherwise the
    // index of the named style that owns the entries. validateDrop and acceptDrop compare it with
    // the drop's parent, which keeps named styles at the top level and entries within their own
    // named style.
    _arrayForDraggedObjects = entry < 0 ? -1 : tag;
    Ref<Array> indexes = Array::create();
    for (int row : rows) {
        int t = -1, e = -1;
        if (!rowPosition(row, &t, &e))
            continue;
        // Only rows of the first row's kind and parent are carried. If the first is an entry of
        // named style 2, selected entries of named style 3 are left out, as their indexes would
        // mean other entries there.
        if (entry < 0 && e < 0)
            indexes->addObject(Value(std::int64_t(t)));
        else if (entry >= 0 && e >= 0 && t == tag)
            indexes->addObject(Value(std::int64_t(e)));
    }
    const QString type = entry < 0 ? NamedStyleIndexesPBoardType : BoundStyleIndexesPBoardType;
    board.declareTypes({type});
    board.setData(archivedDataWithRootObject(indexes), type);
    return !indexes->isEmpty();
}

// Runs on every drag move, so it looks only at the place, the type and the source array; the
// payload itself is decoded in acceptDrop.
bool NamedStylesEditor::validateDrop(Pasteboard& board, int parentTag, int childIndex) const
{
    if (childIndex < 0)
        return false;
    if (!board.availableType(NamedStyleIndexesPBoardType) && !board.availableType(BoundStyleIndexesPBoardType))
        return false;
    return parentTag == _arrayForDraggedObjects;
}

// Moves the dragged elements inside one array: take them out, find the element they should stand
// before, put them back there in order. With A B C D, dragging A and C to index 3 gives positions
// 0 and 2 and the anchor D; removal leaves B D, D is now at 1, and the result is B A C D.
bool NamedStylesEditor::acceptDrop(Pasteboard& board, int parentTag, int childIndex)
{
    if (!_action || parentTag != _arrayForDraggedObjects)
        return false;
    const bool namedStyles = _arrayForDraggedObjects < 0;
    const QString type = namedStyles ? NamedStyleIndexesPBoardType : BoundStyleIndexesPBoardType;
    Ref<Array> array = namedStyles ? _tags : entriesOfTag(_arrayForDraggedObjects, false);
    Ref<Array> indexes = board.availableType(type) ? decodeIndexes(board.dataForType(type)) : nullptr;
    if (!array || !indexes)
        return false;
    std::vector<qsizetype> positions;
    for (const Value& index : *indexes) {
        const qsizetype i = index.toInt64();
        // Every index is checked before the array changes, so a refused drop leaves it whole. A
        // repeated index would otherwise take out a second, unrelated element.
        if (i < 0 || i >= array->count() || std::find(positions.begin(), positions.end(), i) != positions.end())
            return false;
        positions.push_back(i);
    }
    // The anchor is the first row at or after the drop that is not itself moved.
    qsizetype anchor = -1;
    // If nothing unmoved follows the drop, the anchor stays -1 and the elements are appended.
    for (qsizetype i = childIndex; i < array->count(); ++i)
        if (std::find(positions.begin(), positions.end(), i) == positions.end()) {
            anchor = i;
            break;
        }
    const Value anchorObject = anchor >= 0 ? array->objectAtIndex(anchor) : Value();
    std::vector<Value> moved;
    for (qsizetype i : positions)
        moved.push_back(array->objectAtIndex(i));
    std::vector<qsizetype> descending = positions;
    // Removing from the back keeps the smaller indexes valid: taking out 0 first would shift the
    // element at 2 to 1.
    std::sort(descending.rbegin(), descending.rend());
    // Expansion travels with the named styles.
    std::vector<bool> expanded;
    if (namedStyles)
        for (int i = 0; i < OLV_list->topLevelItemCount(); ++i)
            expanded.push_back(OLV_list->topLevelItem(i)->isExpanded());
    std::vector<bool> movedExpanded;
    for (qsizetype i : positions)
        movedExpanded.push_back(namedStyles && i < qsizetype(expanded.size()) && expanded[i]);
    for (qsizetype i : descending) {
        array->removeObjectAtIndex(i);
        // expanded runs parallel to the array, so each removal and insertion is repeated on it at
        // the same index.
        if (namedStyles && i < qsizetype(expanded.size()))
            expanded.erase(expanded.begin() + i);
    }
    qsizetype at = array->count();
    // The removals may have shifted the anchor, so its index is looked up again through the object
    // kept earlier.
    if (anchor >= 0)
        for (qsizetype i = 0; i < array->count(); ++i)
            if (array->objectAtIndex(i).isIdenticalTo(anchorObject)) {
                at = i;
                break;
            }
    for (size_t k = 0; k < moved.size(); ++k) {
        array->insertObject(moved[k], at + qsizetype(k));
        // The clamp keeps the insertion point within expanded, should it be shorter than the
        // array.
        if (namedStyles)
            expanded.insert(expanded.begin() + std::min<qsizetype>(at + qsizetype(k), qsizetype(expanded.size())),
                movedExpanded[k]);
    }
    reload();
    // Comes after reload, which rebuilds the rows; the flags have by now been put into the new
    // order.
    for (size_t i = 0; namedStyles && i < expanded.size() && int(i) < OLV_list->topLevelItemCount(); ++i)
        OLV_list->topLevelItem(int(i))->setExpanded(expanded[i]);
    const int first = namedStyles ? rowFor(int(at), -1) : rowFor(parentTag, int(at));
    std::vector<int> selection;
    for (size_t k = 0; first >= 0 && k < moved.size(); ++k)
        selection.push_back(first + int(k));
    selectRows(selection);
    report();
    return true;
}

// --- The named-style library and files ---

QStringList NamedStylesEditor::libraryExtensions(bool namedStyles) const
{
    // importExternalTagSets builds its file filter from elements 0 and 1, so the list must keep at
    // least two.
    return namedStyles ? QStringList {NamedStyleExtensionVersion1, NamedStyleExtension}
                       : QStringList {StylesheetExtensionVersion1, StylesheetExtension};
}

void NamedStylesEditor::constructNamedStylePopupButton()
{
    // The flag keeps a nested call, should fetching the library lead back here, from clearing the
    // menu while it is being filled.
    if (_isUpdatingNamedStylePopupButton)
        return;
    _isUpdatingNamedStylePopupButton = true;
    QMenu* menu = PUB_tag_sets->menu();
    menu->clear();
    const Ref<Array> library = namedStyleLibraryList ? namedStyleLibraryList() : nullptr;
    for (qsizetype i = 0; library && i < library->count(); ++i) {
        Ref<Dictionary> entry = library->objectAtIndex(i).toDictionary();
        if (!entry)
            continue;
        Ref<Dictionary> object = entry->dictionaryForKey(kObject);
        const Value name = object ? object->objectForKey(kName) : Value();
        // A file Basic whose set is named Body is listed as "Body (Basic)", and one without a
        // usable name as "(Basic)", so each entry can be told by its file.
        QString title = name.isString() && !name.toString().isEmpty() ? name.toString() + u' ' : QString();
        title += QStringLiteral("(%1)").arg(QFileInfo(entry->stringForKey(kPath)).completeBaseName());
        // This is the position in the library list, not in the menu, since skipped entries count
        // too. importTag fetches the list again and applies it there, so both calls must give the
        // same order.
        const int index = int(i);
        menu->addAction(title, this, [this, index] { importTag(index); });
    }
    if (library && !library->isEmpty())
        menu->addSeparator();
    menu->addAction(editorString(QStringLiteral("Import Named Styles...")), this, [this] { importExternalTagSets(); });
    _isUpdatingNamedStylePopupButton = false;
}

void NamedStylesEditor::importTag(int index)
{
    const Ref<Array> library = namedStyleLibraryList ? namedStyleLibraryList() : nullptr;
    if (!_action || !library || index < 0 || index >= int(library->count()))
        return;
    Ref<Dictionary> item = library->objectAtIndex(index).toDictionary();
    // The library's copy was read without checks: read the file again through the strict reader.
    const Ref<Dictionary> content = item ? readNamedStyleFileAtPath(item->stringForKey(kPath)) : nullptr;
    Ref<Array> imported = content ? content->arrayForKey(kTags) : nullptr;
    if (!imported)
        return;
    const QString base = basePathForDocument();
    for (const Value& value : *imported) {
        Ref<Dictionary> style = value.toDictionary();
        // registerTag has to add the new style at the end of _tags: the entries are attached
        // further down through lastObject.
        registerTag(style->stringForKey(kName), _tags);
        Ref<Array> entries = style->arrayForKey(kStylesheet);
        if (!entries)
            continue;
        for (const Value& entryValue : *entries) {
            Ref<Dictionary> entry = entryValue.toDictionary();
            if (!entry || !entry->containsKey(kFileInfo))
                continue;
            const QString path = pathFromResourceLocationDictionaryWithBasePath(entry->dictionaryForKey(kFileInfo), base);
            // A reference to a file that exists is rewritten against this document's base path, so
            // that it can be resolved from here.
            if (!path.isEmpty() && QFileInfo::exists(path))
                entry->setObject(resourceLocationDictionaryWithPathAndBasePath(path, base), kFileInfo);
            else
                entry->removeObjectForKey(kStylesheetDocument);
        }
        _tags->lastObject().toDictionary()->setObject(entries, kStylesheet);
    }
    report();
    reload();
    BTN_export->setEnabled(!_tags->isEmpty());
}

void NamedStylesEditor::importExternalTagSets()
{
    if (!_action)
        return;
    const QStringList extensions = libraryExtensions(true);
    // The chooseFiles hook, when set, replaces the dialog. A cancelled dialog gives an empty list,
    // which importTagSetFiles ignores.
    const QStringList paths = chooseFiles
        ? chooseFiles(extensions)
        : QFileDialog::getOpenFileNames(VIEW_panel, editorString(QStringLiteral("Import Named Styles...")), QString(),
              QStringLiteral("*.%1 *.%2").arg(extensions[0], extensions[1]));
    importTagSetFiles(paths);
}

// Adds the styles of all readable files and reports once at the end, however many files there
// were. If none yields a style, nothing is reported or rebuilt. Unlike importTag it takes file
// references over as they are.
void NamedStylesEditor::importTagSetFiles(const QStringList& paths)
{
    if (!_action || paths.isEmpty())
        return;
    bool changed = false;
    for (const QString& path : paths) {
        const Ref<Dictionary> content = readNamedStyleFileAtPath(path);
        Ref<Array> imported = content ? content->arrayForKey(kTags) : nullptr;
        if (!imported)
            continue; // a file that cannot be read is skipped
        for (const Value& value : *imported) {
            Ref<Dictionary> style = value.toDictionary();
            registerTag(style->stringForKey(kName), _tags);
            if (Ref<Array> entries = style->arrayForKey(kStylesheet))
                _tags->lastObject().toDictionary()->setObject(entries, kStylesheet);
            changed = true;
        }
    }
    if (!changed)
        return;
    report();
    reload();
    BTN_export->setEnabled(!_tags->isEmpty());
}

void NamedStylesEditor::exportNamedStyles()
{
    // What is exported comes from the frontDocumentTags hook, not from the editor's own list;
    // without the hook there is nothing to do.
    if (!frontDocumentTags)
        return;
    const QString proposed = gui(QStringLiteral("Untitled")) + u'.' + NamedStyleExtension;
    const QString path = chooseSavePath
        ? chooseSavePath(proposed)
        : QFileDialog::getSaveFileName(VIEW_panel, editorString(QStringLiteral("Export")), proposed,
              QStringLiteral("*.%1").arg(NamedStyleExtension));
    if (!path.isEmpty())
        exportNamedStylesToPath(path);
}

bool NamedStylesEditor::exportNamedStylesToPath(const QString& chosen)
{
    if (!frontDocumentTags)
        return false;
    const auto [list, displayName] = frontDocumentTags();
    // Having nothing to export returns quietly; the beep is kept for a write that failed.
    if (!list || list->isEmpty())
        return false;
    const QString name = displayName.isEmpty() ? editorString(QStringLiteral("Style")) : displayName;
    const Ref<Dictionary> file = Dictionary::create({{kName, name}, {kTags, Value(list).deepCopy()}});
    if (!writeAtomically(withExtension(chosen, NamedStyleExtension), archivedDataWithRootObject(file))) {
        QApplication::beep();
        return false;
    }
    return true;
}

void NamedStylesEditor::exportStylesheet()
{
    const QString proposed = gui(QStringLiteral("Untitled")) + u'.' + StylesheetExtension;
    const QString path = chooseSavePath
        ? chooseSavePath(proposed)
        : QFileDialog::getSaveFileName(VIEW_panel, editorString(QStringLiteral("Export...")), proposed,
              QStringLiteral("*.%1").arg(StylesheetExtension));
    if (!path.isEmpty())
        exportStylesheetToPath(path);
}

// Only a selected entry can be exported, and only the stylesheet document stored in it is written,
// without the entry around it. An entry that holds none beeps just like a failed write.
bool NamedStylesEditor::exportStylesheetToPath(const QString& chosen)
{
    const int row = selectedRow();
    int tag = -1, entry = -1;
    if (row < 0 || !rowPosition(row, &tag, &entry) || entry < 0)
        return false;
    Ref<Dictionary> local = entriesOfTag(tag, false)->objectAtIndex(entry).toDictionary();
    Ref<Dictionary> document = local ? local->dictionaryForKey(kStylesheetDocument) : nullptr;
    if (!document || !writeAtomically(withExtension(chosen, StylesheetExtension), archivedDataWithRootObject(document))) {
        QApplication::beep();
        return false;
    }
    return true;
}

// Opens no file: it cuts the selected entry's tie to its file by removing the file reference, and
// what else the entry holds stays in the list as its own.
void NamedStylesEditor::importStylesheet()
{
    const int row = selectedRow();
    int tag = -1, entry = -1;
    if (!_action || row < 0 || _tags->isEmpty() || !rowPosition(row, &tag, &entry) || entry < 0)
        return;
    Ref<Array> entries = entriesOfTag(tag, false);
    if (!entries)
        return;
    // Works on a mutable deep copy, so the old entry object is left unchanged for whoever still
    // holds it.
    Ref<Dictionary> copy = MakePlistMutable(entries->objectAtIndex(entry).deepCopy()).toDictionary();
    if (!copy)
        return;
    copy->removeObjectForKey(kFileInfo);
    entries->replaceObjectAtIndex(entry, copy);
    report();
    reload();
    OLV_list->setFocus();
    // The copy took the same index, so the rebuilt row is found under the old tag and entry.
    selectRows({rowFor(tag, entry)});
    BTN_export->setEnabled(!_tags->isEmpty());
}

} // namespace ziv
