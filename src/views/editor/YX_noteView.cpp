#include "views/editor/YX_noteView.h"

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
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace ziv {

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
    if (text && text->length() > 0)
        setTextDocumentFromAttributedString(*document(), *text);
    else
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
    if (!acceptsDrops() || !_controller) {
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

    Ref<AttributedString> inserted;
    if (const QImage picture = pictureFromMimeData(data); !picture.isNull())
        inserted = attributedStringWithPicture(picture);
    else if (data->hasText())
        inserted = AttributedString::create(data->text(), _client->textAttributesForField(FieldComment));
    if (!inserted || !activateComment(index)) {
        event->ignore();
        return;
    }
    const qsizetype start = _fieldEditor->selectedRange().location;
    _fieldEditor->insertAttributedString(inserted);
    _fieldEditor->setSelectedRangeWithoutScroll({start, inserted->length()});
    event->acceptProposedAction();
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
