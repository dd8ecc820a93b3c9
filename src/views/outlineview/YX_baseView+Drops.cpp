// Everything else dragged onto a pane (text, rich text, files, pictures, colours) lands inside a
// field: the pane finds the item, field and character under the pointer, shows a caret there,
// and on the drop puts the field editor on that field and inserts the content at the caret,
// selecting what went in. A colour alone colours the selected fields instead.
#include "views/outlineview/YX_baseView.h"
#include "views/editor/TextViewOfSource.h"

#include "controller/ControllerDocument.h"
#include "controller/FieldEditor.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/Color.h"
#include "views/editor/DroppedPictures.h"
#include "views/editor/YX_textView.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/LinkManager.h"
#include "views/outlineview/OutlineViewDocument.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTextEdit>

namespace ziv {

namespace {

// The list is empty for null data, for data without URLs and for URLs that are all remote. Callers
// take a non-empty list as the sign of a file drag, so a dragged web address falls through to
// their later cases.
QStringList localFilesOf(const QMimeData* data)
{
    QStringList paths;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
    return paths;
}

} // namespace

bool YX_baseView::isViewOfThisWindow(QObject* source) const
{
    // A null source, which is what Qt reports for a drag from another program, fails this cast and
    // counts as foreign.
    auto* widget = qobject_cast<QWidget*>(source);
    if (!widget)
        return false;
    if (widget->window() == window())
        return true;
    // The field editor belongs to the window wherever it is parked.
    ControllerDocument* controller = _theDocument ? _theDocument->documentController() : nullptr;
    ControllerOwner* owner = controller ? controller->outlinerDocument() : nullptr;
    QTextEdit* view = textViewOf(source);
    return view && owner && dynamic_cast<YX_textView*>(owner->textview()) == view;
}

// Stores the target under the pointer in the _dragDest members, which concludeForeignDrop() later
// reads, and answers with the action to show. The tests run in order of precedence: a locked item
// refuses even files, and files give a link even when the source is in this window.
Qt::DropAction YX_baseView::foreignFeedback(QDragMoveEvent* event, QPointF v, QObject* source)
{
    HitResult hit;
    // The hit starts from the last target because itemAtPoint() returns early in several cases
    // without filling in every part. Whatever it leaves alone keeps its former value when copied
    // back below.
    hit.characterIndex = _dragDestCurLoc;
    hit.column = _dragDestIdentifier;
    hit.field = _dragDestCellIdentifier;
    hit.rect = _dragDestCellRect;
    _dragDestItem = itemAtPoint(v, hit);
    _dragDestCurLoc = hit.characterIndex;
    _dragDestIdentifier = hit.column;
    _dragDestCellIdentifier = hit.field;
    _dragDestCellRect = hit.rect;
    ControllerItem* item = _dragDestItem;
    const bool locked = item && item->boolForKey(KeyLock, FieldItem);
    // The spring-load is tried only when the counter is a multiple of three, and not for a locked
    // item.
    if (item && !locked && _animationCounter % 3 == 0)
        springLoad(item, v);
    update();
    if (!item)
        return Qt::MoveAction;
    if (locked)
        return Qt::IgnoreAction;
    if (!localFilesOf(event->mimeData()).isEmpty())
        return Qt::LinkAction;
    if (isViewOfThisWindow(source))
        return (event->modifiers() & Qt::AltModifier) ? Qt::CopyAction : Qt::MoveAction;
    return Qt::CopyAction;
}

// Picks one way to insert by the kind of data, testing colour, then files, then picture, then
// text. A drag offering both file paths and an image is therefore handled as files. Whichever
// branch runs, even the empty one, control reaches the clean-up at the end.
void YX_baseView::concludeForeignDrop(QDropEvent* event, QObject* source)
{
    ControllerOutlinerView* view = _theDocument;
    ControllerDocument* controller = view ? view->documentController() : nullptr;
    ControllerOwner* owner = controller ? controller->outlinerDocument() : nullptr;
    FieldEditor* editor = owner ? owner->textview() : nullptr;
    const QMimeData* data = event->mimeData();
    // isDropTargetComplete() has to stay the first operand: the item is asked for its lock only
    // after that test has passed.
    const bool complete = isDropTargetComplete() && !_dragDestItem->boolForKey(KeyLock, FieldItem);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The destination field edited with the caret at the drop point; the text length before.
    auto editDestination = [&]() -> qsizetype {
        controller->changeActiveTextTo(_dragDestItem, _dragDestCellIdentifier);
        const Ref<AttributedString> text = editor->textStorage();
        const qsizetype length = text ? text->length() : 0;
        // The stored index is held between 0 and the text length: with 10 characters, an index of
        // 14 puts the caret at 10 and an index of -1 puts it at 0.
        editor->setSelectedRange({std::min<qsizetype>(std::max(_dragDestCurLoc, 0), length), 0});
        return length;
    };
    auto selectInserted = [&](qsizetype before) {
        const Ref<AttributedString> text = editor->textStorage();
        // The length of the insertion is taken from how much the text grew. If it had 10
        // characters and now has 13, with the caret at 4, the selection is {4, 3}; if it shrank,
        // the selection is empty.
        const qsizetype grown = (text ? text->length() : 0) - before;
        editor->setSelectedRange({std::min<qsizetype>(std::max(_dragDestCurLoc, 0), before), std::max<qsizetype>(grown, 0)});
    };

    if (!controller || !editor) {
        // Nothing to put content into.
    } else if (isColorOnly(data)) {
        // A colour goes to the selection and not to the field under the pointer, so this branch
        // does not ask whether the drop target is complete.
        if (controller->selectedFields() && !controller->selectedFields()->isEmpty())
            controller->setTextForegroundColorWithColor(
                Color::colorWithQColor(qvariant_cast<QColor>(data->colorData())));
    } else if (const QStringList paths = localFilesOf(data); !paths.isEmpty()) {
        if (complete) {
            const qsizetype before = editDestination();
            if (auto* fieldEditor = dynamic_cast<YX_textView*>(editor))
                fieldEditor->readFileNames(paths);
            selectInserted(before);
        }
    } else if (const QImage picture = pictureFromMimeData(data); !picture.isNull()) {
        if (complete)
            if (const Ref<AttributedString> attachment = attributedStringWithPicture(picture)) {
                const qsizetype before = editDestination();
                editor->insertAttributedString(attachment);
                selectInserted(before);
            }
    } else if (complete) {
        if (QTextEdit* sourceView = textViewOf(source)) {
            // Each selected range of the source, without its selection marks, line by line.
            std::vector<Ref<AttributedString>> pieces;
            auto* fieldSource = dynamic_cast<YX_textView*>(sourceView);
            if (fieldSource && fieldSource->textStorage()) {
                const Ref<AttributedString> text = fieldSource->textStorage();
                const std::vector<Range> ranges = fieldSource->selectedRanges();
                for (size_t i = 0; i < ranges.size(); ++i) {
                    // Empty ranges add nothing, and a range reaching past the end of the text
                    // cannot be cut out of it.
                    if (ranges[i].length == 0 || ranges[i].end() > text->length())
                        continue;
                    // The piece is a mutable copy because its selection attribute is removed here
                    // and a line break may be appended below. Neither change may show in the
                    // source text.
                    Ref<AttributedString> piece = text->attributedSubstringFromRange(ranges[i])->mutableCopy();
                    piece->removeAttribute(TextSelectionIdAttributeName, {0, piece->length()});
                    pieces.push_back(piece);
                }
            } else {
                const QString selected = sourceView->textCursor().selectedText();
                if (!selected.isEmpty())
                    pieces.push_back(AttributedString::create(
                        selected, _dragDestItem->textAttributesForField(_dragDestCellIdentifier)));
            }
            // The last piece gets no line break, so three pieces are joined by two.
            for (size_t i = 0; i + 1 < pieces.size(); ++i)
                pieces[i]->appendAttributedString(*AttributedString::create(QStringLiteral("\n")));
            // Within the window and without Alt the text moves: the source gives it up.
            const bool moves = isViewOfThisWindow(source) && !(modifiers & Qt::AltModifier);
            // The order matters: the pieces are already copied, so deleting cannot lose them, and
            // editDestination() has not run yet. If the source is the field editor itself, moving
            // it to the destination first would take it off the text whose selection is to be
            // deleted.
            if (moves && !pieces.empty()) {
                QWidget* focused = QApplication::focusWidget();
                if (fieldSource)
                    fieldSource->deleteSelection();
                else
                    sourceView->textCursor().removeSelectedText();
                // Deleting in the source may move the keyboard focus, so the widget that had it
                // gets it back, unless that was the source.
                if (focused && focused != sourceView)
                    focused->setFocus();
            }
            if (!pieces.empty()) {
                editDestination();
                for (const Ref<AttributedString>& piece : pieces)
                    editor->insertAttributedString(piece);
                // The caret is expected after the last inserted piece, so its position marks the
                // end of the new text. With the drop at 4 and the caret now at 9, the selection
                // becomes {4, 5}.
                const qsizetype end = editor->selectedRange().location;
                const qsizetype start = std::min<qsizetype>(std::max(_dragDestCurLoc, 0), end);
                editor->setSelectedRange({start, end - start});
                if (!(modifiers & Qt::AltModifier)) {
                    // The edited text is stored first because the two calls after it work on the
                    // item and not on the editor.
                    editor->forceStoreCurrentEditingTextToItem();
                    controller->relinkConnectionsInTextsOfItem(std::vector<ControllerItem*> {_dragDestItem});
                    controller->removeInvalidConnectionsFromTextsOfItem(_dragDestItem);
                }
            }
        } else if (auto* fieldEditor = dynamic_cast<YX_textView*>(editor)) {
            // Content of another program goes through the clipboard, which keeps it.
            auto* copy = new QMimeData;
            // The formats are copied into a new object because the event's data belongs to the
            // drag, while the clipboard takes ownership of what it is given.
            for (const QString& format : data->formats())
                copy->setData(format, data->data(format));
            QApplication::clipboard()->setMimeData(copy);
            const qsizetype before = editDestination();
            fieldEditor->paste();
            selectInserted(before);
        }
    }
    // The state is cleared only here because the branches above read the destination item, field
    // and index from it.
    clearDropState();
    LinkManager::sharedInstance().setDraggingMode(LinkManager::NoDragging);
    if (view)
        view->updatePanes();
}

} // namespace ziv
