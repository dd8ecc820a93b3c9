#include "views/editor/YX_noteView.h"
#include "views/editor/TextViewOfSource.h"

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/TextDocumentBridge.h"
#include "toolbox_widgets/TextViews.h"
#include "views/editor/DroppedPictures.h"
#include "views/editor/YX_textView.h"
#include "views/text/TextMarkFormats.h"
#include "views/text/TextSystem.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ziv {

std::function<QObject*(const QDropEvent&)>& YX_noteView::dropSourceFinder()
{
    static std::function<QObject*(const QDropEvent&)> finder = [](const QDropEvent& event) { return event.source(); };
    return finder;
}

YX_noteView::YX_noteView(QWidget* parent)
    : QTextEdit(parent)
{
    setupTextView(this);
    document()->setDocumentMargin(0);
    // A comment shows at the size the field editor that edits it in this pane gives it.
    document()->documentLayout()->setPaintDevice(pointDevice());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
    setAcceptDrops(true);
}

void YX_noteView::setDocument(ControllerDocument* controller, YX_textView* fieldEditor)
{
    _controller = controller;
    _fieldEditor = fieldEditor;
}

void YX_noteView::setAttributedText(const Ref<AttributedString>& text)
{
    if (text && text->length() > 0) {
        setTextDocumentFromAttributedString(*document(), *text);
        showAttachmentPictures(*document(), *text);
    } else
        document()->clear();
    _shownText = text;
    updateTextMarks();
}

void YX_noteView::updateTextMarks()
{
    TemporaryTextMarks marks;
    if (_controller && _client && _shownText && _shownText->length() == document()->characterCount() - 1)
        _controller->addAttributesToDrawAttributedString(
            _shownText.get(), _client, FieldComment, marks, {0, _shownText->length()});
    QList<QTextEdit::ExtraSelection> selections;
    for (const TemporaryTextMark& mark : marks.marks()) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(int(mark.range.location));
        selection.cursor.setPosition(int(mark.range.end()), QTextCursor::KeepAnchor);
        selection.format = formatForTextMark(mark);
        selections.append(selection);
    }
    if (!selections.isEmpty() || !extraSelections().isEmpty())
        setExtraSelections(selections);
}

int YX_noteView::heightForWidth(int width) const
{
    if (document()->isEmpty())
        return 0;
    // Measured on a copy, so that the shown text is not laid out again at another width.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->documentLayout()->setPaintDevice(pointDevice());
    copy->setTextWidth(std::max(1, width));
    return int(std::ceil(copy->size().height()));
}

int YX_noteView::indexAt(QPointF point) const
{
    if (document()->isEmpty())
        return 0;
    return std::clamp(cursorForPosition(point.toPoint()).position(), 0, document()->characterCount() - 1);
}

bool YX_noteView::activateComment(int index)
{
    // Kept aside: the field editor taking this view's place in the pane clears the client.
    ControllerItem* client = _client;
    if (!_controller || !client)
        return false;
    _controller->changeActiveTextTo(client, FieldComment, false);
    if (!_fieldEditor || _fieldEditor->editingItem() != client)
        return false;
    _fieldEditor->setSelectedRangeWithoutScroll({qsizetype(index), 0});
    return true;
}

void YX_noteView::mousePressEvent(QMouseEvent* event)
{
    // A press on the note of another item than the cursor's does nothing.
    if (!_client || !_controller || _controller->itemAtCursor() != _client)
        return;
    const QPointF point = event->position();
    ControllerItem* client = _client;
    _controller->activateNotePaneForItem(client, indexAt(point), point);
    // A locked comment is not edited: the press only followed a link under it.
    if (!_fieldEditor || _fieldEditor->editingItem() != client)
        return;
    // The press goes on in the field editor, which now sits where this view was.
    if (_fieldEditor && _fieldEditor->isVisible() && _fieldEditor->rect().contains(point.toPoint())) {
        QMouseEvent forwarded(event->type(), point, event->scenePosition(), event->globalPosition(),
            event->button(), event->buttons(), event->modifiers());
        QApplication::sendEvent(_fieldEditor->viewport(), &forwarded);
    }
}

void YX_noteView::mouseReleaseEvent(QMouseEvent* event)
{
    // The press went on in the field editor, so does its release (a click on a picture there
    // lays the resize overlay over it).
    if (_fieldEditor && _fieldEditor->editingItem() && _fieldEditor->editingField() == FieldComment
        && _fieldEditor->isVisible()) {
        // The editor sits where this view was, as for the press.
        QMouseEvent forwarded(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
            event->button(), event->buttons(), event->modifiers());
        QApplication::sendEvent(_fieldEditor->viewport(), &forwarded);
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

void YX_noteView::wheelEvent(QWheelEvent* event)
{
    // The view is as tall as its text: the pane around it scrolls.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* pane = qobject_cast<QAbstractScrollArea*>(up)) {
            QScrollBar* bar = (event->angleDelta().x() != 0 && event->angleDelta().y() == 0)
                ? pane->horizontalScrollBar()
                : pane->verticalScrollBar();
            QApplication::sendEvent(bar, event);
            return;
        }
    event->ignore();
}

bool YX_noteView::acceptsDrops() const
{
    return _client && !_client->boolForKey(KeyLock, FieldItem);
}

void YX_noteView::dragEnterEvent(QDragEnterEvent* event)
{
    _dragDestCursorRect = QRectF();
    if (!acceptsDrops()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void YX_noteView::dragMoveEvent(QDragMoveEvent* event)
{
    // A drag that offers copying alone links files; any other inserts them.
    if (_fieldEditor)
        _fieldEditor->setFileLinkMode(event->possibleActions() == Qt::CopyAction ? 1 : 0);
    if (!acceptsDrops()) {
        event->ignore();
        return;
    }
    if (document()->isEmpty()) {
        _dragDestCursorRect = QRectF(0, 2, 1, 10);
    } else {
        const QRect caret = cursorRect(cursorForPosition(event->position().toPoint()));
        _dragDestCursorRect = QRectF(caret.x(), caret.y(), 1, caret.height());
    }
    viewport()->update();
    event->setDropAction(event->mimeData()->hasUrls() ? Qt::LinkAction : Qt::CopyAction);
    event->accept();
}

void YX_noteView::dragLeaveEvent(QDragLeaveEvent* event)
{
    _dragDestCursorRect = QRectF();
    viewport()->update();
    QTextEdit::dragLeaveEvent(event);
}

void YX_noteView::dropEvent(QDropEvent* event)
{
    _dragDestCursorRect = QRectF();
    viewport()->update();
    if (!acceptsDrops() || !_controller || !_fieldEditor) {
        event->ignore();
        return;
    }
    const QMimeData* data = event->mimeData();
    // A colour dragged from a colour chooser changes nothing.
    if (data->hasColor() && !data->hasText() && !data->hasUrls() && !data->hasImage()) {
        event->ignore();
        return;
    }
    const int index = indexAt(event->position());
    const bool dropped = [&] {
        if (const QStringList files = YX_textView::localFilesOf(data); !files.isEmpty())
            return dropFileNames(files, index);
        if (const QImage picture = pictureFromMimeData(data); !picture.isNull())
            return insertAtDrop(attributedStringWithPicture(picture), index);
        if (auto* source = textViewOf(dropSourceFinder()(*event)); source && source != this)
            return dropTextFrom(source, index, event->modifiers().testFlag(Qt::AltModifier));
        return dropThroughPasteboard(data, index);
    }();
    if (!dropped) {
        event->ignore();
        return;
    }
    // Copy, never move: a text view that started the drag would delete its selection again.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

bool YX_noteView::insertAtDrop(const Ref<AttributedString>& inserted, int index)
{
    if (!inserted || inserted->length() == 0 || !activateComment(index))
        return false;
    const qsizetype start = _fieldEditor->selectedRange().location;
    _fieldEditor->insertAttributedString(inserted);
    _fieldEditor->setSelectedRangeWithoutScroll({start, inserted->length()});
    return true;
}

// The field editor reads the files at the drop index as a drop onto it would (links or
// attachments, as the drag and the preferences say); what went in is selected.
bool YX_noteView::dropFileNames(const QStringList& files, int index)
{
    if (!activateComment(index))
        return false;
    const qsizetype before = _fieldEditor->textStorage()->length();
    if (!_fieldEditor->readFileNames(files))
        return false;
    const qsizetype added = _fieldEditor->textStorage()->length() - before;
    _fieldEditor->setSelectedRangeWithoutScroll({qsizetype(index), std::max<qsizetype>(added, 0)});
    return true;
}

// Text dragged from a text view of this window moves (Alt copies); from anywhere else it copies.
bool YX_noteView::dropTextFrom(QTextEdit* source, int index, bool copy)
{
    Ref<AttributedString> text;
    auto* field = dynamic_cast<YX_textView*>(source);
    if (field) {
        const Range selected = field->selectedRange();
        if (const Ref<AttributedString> storage = field->textStorage(); storage && selected.length > 0)
            text = storage->attributedSubstringFromRange(selected);
    } else if (source->textCursor().hasSelection()) {
        QTextDocument fragment;
        useLayoutDeviceOf(fragment, *source->document());
        QTextCursor(&fragment).insertFragment(source->textCursor().selection());
        text = attributedStringFromTextDocument(fragment);
    }
    if (!text || text->length() == 0)
        return false;
    text = text->mutableCopy();
    if (!copy && source->window() == window() && !source->isReadOnly()) {
        QWidget* previous = QApplication::focusWidget();
        source->setFocus(Qt::OtherFocusReason);
        if (field)
            field->deleteSelection();
        else
            source->textCursor().removeSelectedText();
        if (previous && previous != source)
            previous->setFocus(Qt::OtherFocusReason);
    }
    return insertAtDrop(text, index);
}

// Anything else goes the way of a paste: the general pasteboard gets the dragged contents (and
// keeps them), and the field editor pastes them at the drop index.
bool YX_noteView::dropThroughPasteboard(const QMimeData* data, int index)
{
    auto* copied = new QMimeData;
    for (const QString& format : data->formats())
        copied->setData(format, data->data(format));
    if (data->hasText())
        copied->setText(data->text());
    QGuiApplication::clipboard()->setMimeData(copied);
    if (!activateComment(index))
        return false;
    const qsizetype before = _fieldEditor->textStorage()->length();
    _fieldEditor->paste();
    const qsizetype added = _fieldEditor->textStorage()->length() - before;
    if (added <= 0)
        return false;
    _fieldEditor->setSelectedRangeWithoutScroll({qsizetype(index), added});
    return true;
}

void YX_noteView::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    if (_dragDestCursorRect.height() == 0)
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(_dragDestCursorRect, Qt::black);
}

} // namespace ziv
