// The field editor's keys: the caret running off the edges of a field into the neighbouring
// fields and items, Return, Tab and Shift-Tab handed to the structure commands, the two-step
// Select All, jumps to the first and last item, and clicks on links.
#include "views/editor/YX_textView.h"

#include "controller/ControllerDocument.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/text/TextAttachment.h"
#include "views/editor/DroppedPictures.h"
#include "views/editor/FieldEditorHost.h"
#include "views/outline/FieldValues.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/ViewsShared.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

namespace ziv {

namespace {

bool isTypedField(const QString& type)
{
    return type == QLatin1String("number") || type == QLatin1String("date") || type == QLatin1String("duration");
}

} // namespace

// --- Keys ---

void YX_textView::keyPressEvent(QKeyEvent* event)
{
    if (!_hasMarkedText) {
        _prevSelectedRange = selectedRange();
        _prevCursorLoc = int(_prevSelectedRange.location);
    }
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    if (!_editingItem || !_controller || _hasMarkedText) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // A document locked while its field was being edited takes no more typing.
    const bool changesText = (!event->text().isEmpty() && event->text().at(0).isPrint()) || key == Qt::Key_Backspace
        || key == Qt::Key_Delete || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste);
    if (changesText && !_controller->textShouldBeginEditing()) {
        if (ControllerOwner* owner = _controller->outlinerDocument())
            owner->beep();
        event->accept();
        return;
    }
    noteChangeOfKey(event);

    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Return leaves a typed field for the same field of the item below, whatever the modifiers.
        if (isTypedField(fieldTypeOf(_editingItem, _editingField)))
            moveVertically(false);
        else if (modifiers == Qt::ShiftModifier)
            insertLineBreak(QChar::LineSeparator);
        else if (_editingField == FieldComment)
            insertLineBreak(QChar::ParagraphSeparator);
        else if (modifiers == Qt::NoModifier)
            sendStructureAction(QStringLiteral("addNewItem:"));
        else
            QTextEdit::keyPressEvent(event);
        event->accept();
        return;
    }
    if (key == Qt::Key_Tab && modifiers == Qt::NoModifier) {
        sendStructureAction(QStringLiteral("indentItems:"));
        event->accept();
        return;
    }
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && modifiers == Qt::ShiftModifier)) {
        sendStructureAction(QStringLiteral("outdentItems:"));
        event->accept();
        return;
    }
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            moveHorizontally(key == Qt::Key_Right, QTextCursor::MoveAnchor);
            event->accept();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            moveVertically(key == Qt::Key_Up);
            event->accept();
            return;
        default:
            break;
        }
    }
    if ((key == Qt::Key_PageDown || key == Qt::Key_PageUp) && modifiers == Qt::NoModifier && scrollPage(key == Qt::Key_PageDown)) {
        event->accept();
        return;
    }
    // Typing in this field is undone here; once there is none left, the document's undo goes on.
    if ((event->matches(QKeySequence::Undo) && !document()->isUndoAvailable())
        || (event->matches(QKeySequence::Redo) && !document()->isRedoAvailable())) {
        ActionDispatcher::sharedDispatcher().sendAction(
            event->matches(QKeySequence::Undo) ? QStringLiteral("undo:") : QStringLiteral("redo:"), nullptr, nullptr);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAllEscalating();
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace && modifiers == Qt::NoModifier && joinsUpperOnBackspace()) {
        _controller->combine(2);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::MoveToStartOfDocument) || event->matches(QKeySequence::MoveToEndOfDocument)) {
        if (isInPane()) {
            scrollToEnd(event->matches(QKeySequence::MoveToEndOfDocument));
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

bool YX_textView::joinsUpperOnBackspace() const
{
    // Only where the user asked for it, at the very start of an item's text, and only between
    // two siblings without children of which the upper one is not locked.
    if (!model_defaults::copiedDefaults()->boolForKey(QStringLiteral("global.isItemsCombinedByDeleteKey")))
        return false;
    ControllerItem* item = _editingItem;
    if (!item || _editingField != FieldText || !isInPane())
        return false;
    const Range selected = selectedRange();
    if (selected.location != 0 || selected.length != 0)
        return false;
    OutlineItem* upper = item->upper();
    return upper && item->upperDisplayed() == upper && !upper->child() && !item->child()
        && !static_cast<ControllerItem*>(upper)->boolForKey(QStringLiteral("lock"), FieldItem);
}

void YX_textView::noteChangeOfKey(const QKeyEvent* event)
{
    // The delegate must see the text an edit removes before it is gone.
    const Range selected = selectedRange();
    const int key = event->key();
    Range changed {0, 0};
    if (selected.length > 0 && (!event->text().isEmpty() || key == Qt::Key_Backspace || key == Qt::Key_Delete
                                   || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)))
        changed = selected;
    else if (key == Qt::Key_Backspace && selected.location > 0)
        changed = {selected.location - 1, 1};
    else if (key == Qt::Key_Delete && selected.location < textLength())
        changed = {selected.location, 1};
    if (changed.length > 0)
        _controller->textShouldChangeInRange(changed);
}

void YX_textView::sendStructureAction(const QString& action)
{
    // The structure commands live with the document window: the action goes down the responder
    // chain from the field editor, like a key binding's.
    if (!ActionDispatcher::sharedDispatcher().sendAction(action, nullptr, nullptr))
        if (ControllerOwner* owner = _controller->outlinerDocument())
            owner->beep();
}

void YX_textView::insertLineBreak(QChar separator)
{
    textCursor().insertText(QString(separator));
}

// --- Horizontal movement ---

void YX_textView::moveHorizontally(bool right, QTextCursor::MoveMode mode)
{
    _controller->resetCurrentFindTarget();
    QTextCursor cursor = textCursor();
    const bool inPane = isInPane();
    if (inPane) {
        _prevSelectedRange = selectedRange();
        _prevCursorLoc = int(_prevSelectedRange.location);
    }
    if (cursor.hasSelection() && mode == QTextCursor::MoveAnchor)
        cursor.setPosition(right ? cursor.selectionEnd() : cursor.selectionStart());
    else
        cursor.movePosition(right ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter, mode);
    setTextCursor(cursor);
    if (!inPane)
        return;
    _cursorLoc = caret();
    if (right)
        handleMoveRight();
    else
        handleMoveLeft();
}

void YX_textView::handleMoveRight()
{
    _cursorLoc = caret();
    ControllerItem* item = _editingItem;
    if (!item)
        return;
    const bool leave = (_cursorLoc == _prevCursorLoc && _cursorLoc == textLength())
        || (_editingField != FieldComment && isFolded(item) && _cursorLoc > glyphCountOfFirstLine());
    if (!leave) {
        restoreKeyboardNavigation(true);
        return;
    }
    ControllerDocument* controller = _controller;
    const QString next = fieldAfter(_editingField);
    if (!next.isNull() && controller->columnManager().isLeftmostField(next)) {
        // The row is finished: the next item's first field.
        ControllerItem* target = displayedItemAt(displayedIndexOf(item) + 1);
        if (!target)
            return;
        controller->changeActiveTextTo(target, next);
        setSelectedRange({0, 0});
    } else if (!next.isNull()) {
        controller->changeActiveTextTo(item, next);
        setSelectedRange({0, 0});
    } else {
        controller->setEditing(false, item->pointerDictionary());
        controller->setCursoredField(QString());
        reloadFontConfigurer();
        restoreKeyboardNavigation(false);
        return;
    }
    restoreKeyboardNavigation(true);
}

void YX_textView::handleMoveLeft()
{
    _cursorLoc = caret();
    ControllerItem* item = _editingItem;
    if (!item)
        return;
    if (!(_prevCursorLoc == 0 && _cursorLoc == 0)) {
        restoreKeyboardNavigation(true);
        return;
    }
    ControllerDocument* controller = _controller;
    const QString previous = fieldBefore(_editingField);
    ControllerItem* previousItem = displayedItemAt(displayedIndexOf(item) - 1);
    if (controller->columnManager().isLeftmostField(_editingField)) {
        if (!previousItem)
            return;
        if (previous.isNull()) {
            controller->setEditing(false, item->pointerDictionary());
            controller->setCursoredField(QString());
            controller->setCursoredItemPointer(previousItem->pointerDictionary(), false);
            reloadFontConfigurer();
            restoreKeyboardNavigation(false);
            return;
        }
        controller->changeActiveTextTo(previousItem, previous);
    } else {
        if (previous.isNull()) {
            // Before an item's text there is no field: the cursor stays on the item.
            controller->setEditing(false, item->pointerDictionary());
            controller->setCursoredField(QString());
            reloadFontConfigurer();
            restoreKeyboardNavigation(false);
            return;
        }
        controller->changeActiveTextTo(item, previous);
    }
    if (ControllerItem* edited = _editingItem) {
        const bool folded = _editingField != FieldComment && isFolded(edited);
        setSelectedRange({folded ? std::min<qsizetype>(glyphCountOfFirstLine(), textLength()) : textLength(), 0});
    }
    restoreKeyboardNavigation(true);
}

// --- Vertical movement ---

void YX_textView::moveVertically(bool up)
{
    if (!isInPane()) {
        QTextCursor cursor = textCursor();
        cursor.movePosition(up ? QTextCursor::Up : QTextCursor::Down);
        setTextCursor(cursor);
        return;
    }
    _prevSelectedRange = selectedRange();
    _prevCursorLoc = caret();
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    // On the first or last line the caret goes to the start or the end of the text.
    if (!cursor.movePosition(up ? QTextCursor::Up : QTextCursor::Down))
        cursor.movePosition(up ? QTextCursor::Start : QTextCursor::End);
    setTextCursor(cursor);
    _cursorLoc = caret();
    handleMoveUpAndDown(up);
}

void YX_textView::handleMoveUpAndDown(bool isUp)
{
    ControllerItem* item = _editingItem;
    if (!item || !_controller)
        return;
    ControllerDocument* controller = _controller;
    controller->resetCurrentFindTarget();
    const QString field = _editingField;
    const int index = displayedIndexOf(item);
    ControllerItem* target = nullptr;
    if (isUp)
        target = field == FieldComment ? item : displayedItemAt(index - 1);
    else
        target = commentsInline() && field == FieldText && commentShown(item) ? item : displayedItemAt(index + 1);
    if (!target)
        return;
    const int limit = isUp ? 0 : textLength();
    const bool beyondFold
        = !isUp && field != FieldComment && isFolded(item) && _cursorLoc >= glyphCountOfFirstLine();
    const bool sameLine = std::abs(caretRectInEditor(_prevCursorLoc).top() - caretRectInEditor(_cursorLoc).top()) < 0.5;
    const bool leave = _cursorLoc == _prevCursorLoc || beyondFold || (_cursorLoc == limit && sameLine);
    if (!leave)
        return;

    const double x = caretRectInEditor(_prevCursorLoc).x();
    // The field left keeps the caret where the move put it.
    Ref<Array> remembered = Array::create();
    remembered->addObject(Value::range({qsizetype(_cursorLoc), 0}));
    item->setSelectedRanges(remembered, field);

    if (field == FieldComment)
        controller->changeActiveTextTo(target, FieldText);
    else if (field == FieldText && !isUp && target == item)
        controller->changeActiveTextTo(target, FieldComment);
    else if (field == FieldText && isUp && commentsInline() && commentShown(target))
        controller->changeActiveTextTo(target, FieldComment);
    else
        controller->changeActiveTextTo(target);

    if (!_editingItem || _editingField.isNull())
        return;
    // The same horizontal position, on the last line going up and on the first going down.
    // The last line is read from the text itself: the editor may be taller than its text (a cell
    // higher than one line), and a point below the last line would land at the text's end.
    const double bottom = std::min(height() / _zoom, document()->size().height());
    const double y = isUp ? std::max(0.0, bottom - 4.0) : 4.0;
    const int position = cursorForPosition(QPoint(int(x), int(y))).position();
    setSelectedRangeWithoutScroll({qsizetype(std::clamp(position, 0, textLength())), 0});
}

// --- Pages ---

bool YX_textView::scrollPage(bool down)
{
    ControllerDocument* controller = _controller;
    ControllerOwner* owner = controller->outlinerDocument();
    DrawingView* pane = owner ? owner->focusedBaseView() : nullptr;
    OutlineLayout* layout = owner ? owner->outlineLayout() : nullptr;
    ControllerItem* item = _editingItem;
    if (!isInPane() || !pane || !layout || !item)
        return false;
    const QRectF visible = pane->visibleRect();
    // An editor taller than the pane pages through its own text first.
    if (down ? _paneFrame.bottom() > visible.bottom() : _paneFrame.top() < visible.top())
        return false;
    const double caretY = textLength() == 0 ? _paneFrame.top()
                                            : _paneFrame.top() + caretRectInEditor(caret()).center().y();
    // One line of the old page stays in sight.
    const double page = std::max(1.0, visible.height() - PageOverlap);
    pane->directScrollPoint(QPointF(visible.x(), std::max(0.0, visible.y() + (down ? page : -page))));
    const double target = caretY + (down ? page : -page);

    const std::vector<ControllerItem*>& displayed = controller->displayedItemsArray();
    const int start = displayedIndexOf(item);
    if (start < 0 || displayed.empty())
        return true;
    ControllerItem* found = down ? displayed.back() : displayed.front();
    for (int i = start; i >= 0 && i < int(displayed.size()); i += down ? 1 : -1) {
        const QRectF frame = layout->itemFrame(displayed[size_t(i)]);
        if (frame.top() <= target && target <= frame.bottom()) {
            found = displayed[size_t(i)];
            break;
        }
    }
    if (found == item)
        return true;
    if (down && commentsInline() && _editingField == FieldText && commentShown(found))
        controller->changeActiveTextTo(found, FieldComment);
    else if (!down && _editingField == FieldComment && !commentShown(found))
        controller->changeActiveTextTo(found, FieldText);
    else
        controller->changeActiveTextTo(found);
    return true;
}

// --- Select All, first and last item ---

void YX_textView::selectAllEscalating()
{
    const qsizetype before = selectedRange().length;
    selectAll();
    if (selectedRange().length != before || !_editingItem || !_controller)
        return;
    // Everything was selected already: the second Select All selects the field as an object.
    ControllerItem* item = _editingItem;
    Ref<Dictionary> pointer = item->pointerDictionary()->mutableCopy();
    setSelectedRangeWithoutScroll({0, 0});
    _controller->setEditing(false, item->pointerDictionary());
    pointer->setObject(_editingField.isNull() ? _controller->cursoredField() : _editingField, PointerField);
    _controller->selectObjectsWithPointers(Array::create({Value(pointer)}));
}

void YX_textView::scrollToEnd(bool toEnd)
{
    ControllerDocument* controller = _controller;
    const std::vector<ControllerItem*>& displayed = controller->displayedItemsArray();
    if (displayed.empty())
        return;
    ControllerOwner* owner = controller->outlinerDocument();
    DrawingView* pane = owner ? owner->focusedBaseView() : nullptr;
    if (!toEnd) {
        if (pane)
            pane->directScrollPoint(QPointF(pane->visibleRect().x(), 0));
        if (_editingField == FieldComment)
            controller->changeActiveTextTo(displayed.front(), FieldText);
        else
            controller->changeActiveTextTo(displayed.front());
        return;
    }
    ControllerItem* last = displayed.back();
    if (pane)
        if (OutlineLayout* layout = owner->outlineLayout())
            pane->directScrollPoint(QPointF(pane->visibleRect().x(),
                std::max(0.0, layout->itemFrame(last).bottom() - pane->visibleRect().height() - 1.0)));
    if (commentsInline() && _editingField == FieldText && commentShown(last))
        controller->changeActiveTextTo(last, FieldComment);
    else
        controller->changeActiveTextTo(last);
}

// --- Field order and item state ---

QString YX_textView::fieldAfter(const QString& field) const
{
    const Columns& columns = _controller->columnManager();
    QString next = columns.nextFieldTo(field);
    // The comment is a stop only where it is shown inline under the item.
    if (next == FieldComment && !(commentsInline() && commentShown(_editingItem)))
        next = columns.nextFieldTo(FieldComment);
    return next;
}

QString YX_textView::fieldBefore(const QString& field) const
{
    const Columns& columns = _controller->columnManager();
    QString previous = columns.previousFieldTo(field);
    if (previous == FieldComment && !(commentsInline() && commentShown(_editingItem)))
        previous = columns.previousFieldTo(FieldComment);
    return previous;
}

bool YX_textView::isFolded(ControllerItem* item) const
{
    return item && item->boolForKey(KeyFold, FieldItem);
}

bool YX_textView::commentsInline() const
{
    return _controller->documentAttributes()->integerForKey(QStringLiteral("comment.display_mode")) != 0;
}

bool YX_textView::commentShown(ControllerItem* item) const
{
    return item && item->boolForKey(KeyShow, FieldComment);
}

int YX_textView::displayedIndexOf(ControllerItem* item) const
{
    const std::vector<ControllerItem*>& displayed = _controller->displayedItemsArray();
    const int serial = item ? item->visibleSerialNumber() : -1;
    if (serial >= 0 && serial < int(displayed.size()) && displayed[size_t(serial)] == item)
        return serial;
    const auto found = std::find(displayed.begin(), displayed.end(), item);
    return found == displayed.end() ? -1 : int(found - displayed.begin());
}

ControllerItem* YX_textView::displayedItemAt(int index) const
{
    const std::vector<ControllerItem*>& displayed = _controller->displayedItemsArray();
    return index >= 0 && index < int(displayed.size()) ? displayed[size_t(index)] : nullptr;
}

// --- Links and pictures ---

void YX_textView::mouseReleaseEvent(QMouseEvent* event)
{
    // A plain click on a link follows it; a drag or a click with modifiers edits as usual.
    const QTextCursor before = textCursor();
    QMouseEvent scaled = unzoomed(event);
    QTextEdit::mouseReleaseEvent(&scaled);
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier || before.hasSelection())
        return;
    const QPoint point = scaled.position().toPoint();
    // A click on a picture lays the resize overlay over it.
    if (resizeImageWithMouse(event->position().toPoint()))
        return;
    const QTextCursor at = cursorForPosition(point);
    const Ref<AttributedString> text = textStorage();
    for (const qsizetype index : {qsizetype(at.position()), qsizetype(at.position()) - 1}) {
        if (index < 0 || index >= text->length())
            continue;
        const Value link = text->attributeAtIndex(LinkAttributeName, index);
        if (link.isNil())
            continue;
        // Only a click that lands on the link's glyphs, not beside them.
        const QRect glyph = cursorRect(at);
        if (!glyph.adjusted(-8, 0, 8, 0).contains(point))
            return;
        clickedOnLink(link, index);
        return;
    }
}

std::function<bool(const QUrl&)>& YX_textView::desktopOpener()
{
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

void YX_textView::clickedOnLink(const Value& link, qsizetype index)
{
    (void)index;
    Value resolved = link;
    // A relative path is read against the document's own folder.
    if (link.isString()) {
        const QString text = link.toString().trimmed();
        // Judged unescaped: an address made from text has its scheme separator escaped too.
        const QString address = QUrl::fromPercentEncoding(text.toUtf8());
        const QString file = _controller && _controller->outlinerDocument()
            ? _controller->outlinerDocument()->documentFileName()
            : QString();
        if (!address.isEmpty() && QUrl(address).scheme().isEmpty() && !address.startsWith(QLatin1Char('/'))
            && !file.isEmpty())
            resolved = QDir(QFileInfo(file).absolutePath()).absoluteFilePath(text);
    }
    const LinkDecision decision = linkDecisionForLink(resolved);
    ControllerOwner* owner = _controller ? _controller->outlinerDocument() : nullptr;
    // A file that is not there is told as such: its folder was shown, or nothing happened at all.
    if (owner && !decision.path.isEmpty() && !QFileInfo::exists(decision.path)) {
        owner->runMissingFileAlert(decision.path);
        return;
    }
    switch (decision.action) {
    case LinkAction::OpenInBrowser:
        if (desktopOpener()(decision.url))
            return;
        break;
    case LinkAction::OpenDocument:
        if (_host) {
            _host->openDocument(decision.path);
            return;
        }
        break;
    case LinkAction::RevealInFileManager:
        // The folder is opened, never the file: a link must not run what it points at.
        if (desktopOpener()(QUrl::fromLocalFile(QFileInfo(decision.path).absolutePath())))
            return;
        break;
    default:
        break;
    }
    if (owner)
        owner->beep();
}

bool YX_textView::canInsertFromMimeData(const QMimeData* source) const
{
    return !pictureFromMimeData(source).isNull() || hasOwnTextOrFiles(source)
        || QTextEdit::canInsertFromMimeData(source);
}

void YX_textView::insertFromMimeData(const QMimeData* source)
{
    // An empty clipboard (no owner on X11) has nothing to insert, and Qt's own insertion reads
    // past an empty list of its formats and crashes.
    if (!source || source->formats().isEmpty())
        return;
    if (_controller && _editingItem)
        _controller->textShouldChangeInRange(selectedRange());
    if (insertOwnTextOrFiles(source))
        return;
    if (const QImage picture = pictureFromMimeData(source); !picture.isNull()) {
        if (const Ref<AttributedString> attachment = attributedStringWithPicture(picture))
            insertAttributedString(attachment);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

} // namespace ziv
