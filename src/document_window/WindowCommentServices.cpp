#include "document_window/WindowCommentServices.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/text/TextDocumentBridge.h"
#include "views/editor/QUR_noteScrollView.h"
#include "views/editor/YX_noteView.h"
#include "views/editor/YX_textView.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/text/TextSystem.h"
#include "document_window/WindowStrings.h"

#include <QAbstractTextDocumentLayout>
#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ziv {

namespace {
const QString kVisibleRects = QStringLiteral("visible rects");
const QString kPaneKey = QStringLiteral("0");
const QString kSpeakersNoteFrame = QStringLiteral("speakers_note.frame");
} // namespace

WindowCommentServices::WindowCommentServices(DocumentWindow* window)
    : _window(window)
{
    _refreshTimer = new QTimer(this);
    _refreshTimer->setSingleShot(true);
    connect(_refreshTimer, &QTimer::timeout, this, [this] { refreshNow(); });
}

WindowCommentServices::~WindowCommentServices()
{
    // The speaker's-note window is the document window's child; it goes with it.
    if (_speakersNoteWindow)
        _speakersNoteWindow->removeEventFilter(this);
}

// ---------------------------------------------------------------------------------------------
// The pane in the document split view
// ---------------------------------------------------------------------------------------------

void WindowCommentServices::installSplitBehaviour()
{
    QSplitter* split = _window->documentView();
    // The editors take what the window gains or loses; the pane keeps its thickness.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    if (QWidget* handle = split->handle(1))
        handle->installEventFilter(this);
    // The side and top panes come and go with their handles: each new handle is watched too.
    for (QSplitter* panes : {_window->windowSplitView(), _window->editorBaseSplitView()}) {
        panes->installEventFilter(this);
        for (int i = 0; i < panes->count(); ++i)
            panes->handle(i)->installEventFilter(this);
    }
    setNoteBackgroundColor(Qt::white);
    if (auto* pane = dynamic_cast<QUR_noteScrollView*>(_window->notePane())) {
        // The pane's own buttons send the window's commands.
        connect(pane->closeButton(), &QToolButton::clicked, this,
            [this] { _window->performAction(QStringLiteral("toggleNoteStatus:")); });
        connect(pane->orientationButton(), &QToolButton::clicked, this,
            [this] { _window->performAction(QStringLiteral("toggleNoteEditorOrientation:")); });
        connect(pane->zoomButton(), &QToolButton::clicked, this,
            [this] { _window->performAction(QStringLiteral("zoomNoteWithButton:")); });
    }
    connect(split, &QSplitter::splitterMoved, this, [this, split] {
        if (!_window->windowFrameInitFlag())
            return;
        const bool vertical = split->orientation() == Qt::Horizontal;
        _window->attributes()->setObject(Value(vertical), QStringLiteral("comment.vertical_pane"));
        // Beside the editors the pane takes width from the outline: the rows are laid out again,
        // with the field editor taken off and put back with its selection.
        if (!vertical)
            return;
        ControllerDocument& controller = _window->documentController();
        ControllerItem* edited = _window->fieldEditor() ? _window->fieldEditor()->editingItem() : nullptr;
        if (edited)
            controller.setEditingWoUndo(false, edited, false);
        _window->recalculateOutlineLayoutOnlyForChangedItems(false, false);
        if (edited)
            controller.setEditingWoUndo(true, edited, true);
    });
}

bool WindowCommentServices::eventFilter(QObject* watched, QEvent* event)
{
    QSplitter* split = _window->documentView();
    if (event->type() == QEvent::MouseButtonDblClick && split && watched == split->handle(1)) {
        // The split view never collapses the pane itself: the comment toggle closes (or opens) it.
        _window->performAction(QStringLiteral("toggleNoteStatus:"));
        return true;
    }
    if (event->type() == QEvent::ChildAdded)
        if (auto* handle = qobject_cast<QSplitterHandle*>(static_cast<QChildEvent*>(event)->child()))
            handle->installEventFilter(this);
    if (event->type() == QEvent::MouseButtonDblClick)
        if (auto* handle = qobject_cast<QSplitterHandle*>(watched)) {
            // The same for the side pane and the top pane, through their own toggles.
            if (handle->splitter() == _window->windowSplitView() && _window->sidePane()->isVisible()) {
                _window->performAction(QStringLiteral("toggleSidePaneStatus:"));
                return true;
            }
            if (handle->splitter() == _window->editorBaseSplitView() && _window->topPane()->isVisible()) {
                _window->performAction(QStringLiteral("toggleTopPaneStatus:"));
                return true;
            }
        }
    if (event->type() == QEvent::Close && watched == _speakersNoteWindow) {
        ControllerDocument& controller = _window->documentController();
        controller.saveSpeakersNote();
        removeSpeakersNoteUndoActions();
        controller.clearSpeakersNoteClientDict();
        setSpeakersNoteText(nullptr);
    }
    return QObject::eventFilter(watched, event);
}

bool WindowCommentServices::isCommentPaneOpened() const
{
    return _window->isCommentPaneOpened();
}

void WindowCommentServices::setCommentPaneOpened(bool open)
{
    _window->setCommentPaneOpened(open);
}

void WindowCommentServices::setSplitNoteOrientation()
{
    _window->setSplitNoteOrientation();
}

void WindowCommentServices::setNotePaneInWindow(bool inWindow)
{
    _notePaneOut = !inWindow;
    // A hidden widget takes no room in the split view: out of the window, kept alive.
    _window->notePane()->setVisible(inWindow);
    // The editor panes take their new height now, so that their scroll ranges follow it.
    _window->documentView()->refresh();
    _window->updateSplitViewsSizes();
    _window->updateDrawingArea();
}

// ---------------------------------------------------------------------------------------------
// The note view
// ---------------------------------------------------------------------------------------------

ControllerItem* WindowCommentServices::noteViewClient() const
{
    return _window->commentView()->clientItem();
}

void WindowCommentServices::setNoteViewClient(ControllerItem* item)
{
    _shownClient = Ref<OutlineItem>(item);
    _window->commentView()->setClient(item);
}

bool WindowCommentServices::isNoteViewTextEmpty() const
{
    return _window->commentView()->document()->isEmpty();
}

void WindowCommentServices::setNoteViewText(const Ref<AttributedString>& text)
{
    _window->commentView()->setAttributedText(text);
}

QRectF WindowCommentServices::noteViewFrame() const
{
    YX_noteView* note = _window->commentView();
    return QRectF(0, 0, note->width(), note->height());
}

void WindowCommentServices::setNoteViewFrame(const QRectF& frame)
{
    // The view lays its text out to its width itself; the height follows the text.
    (void)frame;
}

QRectF WindowCommentServices::noteViewVisibleRect() const
{
    QScrollArea* pane = _window->notePane();
    const QSize viewport = pane->viewport()->size();
    return QRectF(pane->horizontalScrollBar()->value(), pane->verticalScrollBar()->value(), viewport.width(),
        viewport.height());
}

void WindowCommentServices::setNoteBackgroundColor(const QColor& color)
{
    YX_noteView* note = _window->commentView();
    QPalette palette = note->palette();
    palette.setColor(QPalette::Base, color);
    note->setPalette(palette);
    note->viewport()->update();
    // The field editor that takes the note view's place in the pane shows the same background.
    QWidget* viewport = _window->notePane()->viewport();
    QPalette paneColours = viewport->palette();
    paneColours.setColor(QPalette::Window, color);
    paneColours.setColor(QPalette::Base, color);
    viewport->setPalette(paneColours);
    viewport->setAutoFillBackground(true);
    viewport->update();
}

void WindowCommentServices::selectAndScrollInNoteView(Range range)
{
    YX_noteView* note = _window->commentView();
    const int length = std::max(0, note->document()->characterCount() - 1);
    QTextCursor cursor(note->document());
    cursor.setPosition(std::clamp(int(range.location), 0, length));
    cursor.setPosition(std::clamp(int(range.location + range.length), 0, length), QTextCursor::KeepAnchor);
    note->setTextCursor(cursor);
    const QRect caret = note->cursorRect(cursor);
    _window->notePane()->ensureVisible(caret.center().x(), caret.center().y(), 0, caret.height());
}

void WindowCommentServices::followLink(const Value& link, qsizetype index)
{
    if (YX_textView* editor = _window->fieldEditor())
        editor->clickedOnLink(link, index);
}

// ---------------------------------------------------------------------------------------------
// The deferred refresh
// ---------------------------------------------------------------------------------------------

void WindowCommentServices::scheduleRefresh()
{
    if (!_window->isDocumentAlive())
        return;
    const Value delay = _window->preference(QStringLiteral("global.GuiDelayTime"));
    _refreshTimer->start(int(std::max(0.0, delay.isNull() ? 0.4 : delay.toDouble()) * 1000.0));
}

void WindowCommentServices::refreshNow()
{
    _refreshTimer->stop();
    if (!_window->isDocumentAlive())
        return;
    followCursorInNotePane();
    // The zoom button works once the window has the comment zoom command.
    if (auto* pane = dynamic_cast<QUR_noteScrollView*>(_window->notePane()))
        pane->zoomButton()->setEnabled(_window->respondsToAction(QStringLiteral("zoomNoteWithButton:")));
    if (isSpeakersNoteVisible())
        _window->documentController().updateSpeakersNote();
}

void WindowCommentServices::followCursorInNotePane()
{
    ControllerDocument& controller = _window->documentController();
    if (controller.documentAttributes()->integerForKey(kDisplayMode) != 0)
        return;
    ControllerItem* cursor = controller.itemAtCursor();
    ControllerItem* shown = noteViewClient();
    if (cursor == shown) {
        if (!cursor)
            controller.resetNoteEditorText();
        return;
    }
    if (shown && shown == _shownClient.get() && !shown->isDeleted()) {
        // Where the pane stood in the comment left, for the next time it is shown.
        const QRectF visible = noteViewVisibleRect();
        const QRectF place(visible.x(), visible.y(), visible.width(), noteViewFrame().height());
        Ref<Dictionary> rects = shown->objectForKeyDirectly(kVisibleRects, FieldComment).toDictionary();
        // Only a place that moved is written: passing over an item must not mark it for saving.
        const Value stored = rects ? rects->objectForKey(kPaneKey) : Value();
        if (stored.type() != Value::Type::Rect || stored.toRect() != place) {
            rects = rects ? rects->mutableCopy() : Dictionary::create();
            rects->setObject(Value::rect(place), kPaneKey);
            shown->setObject(rects, kVisibleRects, FieldComment);
        }
    }
    if (!cursor) {
        controller.resetNoteEditorText();
        return;
    }
    controller.setNoteEditorTextWithItem(cursor);
    const Ref<Dictionary> rects = cursor->objectForKeyDirectly(kVisibleRects, FieldComment).toDictionary();
    const Value remembered = rects ? rects->objectForKey(kPaneKey) : Value();
    QScrollArea* pane = _window->notePane();
    // After the pane changed width the lines lie elsewhere: the text shows from its top.
    if (remembered.type() == Value::Type::Rect
        && std::abs(remembered.toRect().width() - pane->viewport()->width()) < 0.5) {
        // The view takes its new height first, so that the place can be reached.
        QCoreApplication::sendPostedEvents(pane->widget(), QEvent::LayoutRequest);
        pane->horizontalScrollBar()->setValue(int(remembered.toRect().x()));
        pane->verticalScrollBar()->setValue(int(remembered.toRect().y()));
    } else {
        pane->verticalScrollBar()->setValue(0);
    }
}

// ---------------------------------------------------------------------------------------------
// The speaker's-note window
// ---------------------------------------------------------------------------------------------

void WindowCommentServices::ensureSpeakersNoteWindow()
{
    if (_speakersNoteWindow)
        return;
    auto* window = new QWidget(_window, Qt::Window | Qt::Tool);
    window->setObjectName(QStringLiteral("WIN_speakers_note"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QTextEdit(window);
    text->setObjectName(QStringLiteral("TV_speakers_note"));
    text->setAcceptRichText(true);
    text->setReadOnly(true);
    // Notes show at the sizes the outline gives its texts: points as the outline's units.
    text->document()->documentLayout()->setPaintDevice(pointDevice());
    layout->addWidget(text);
    // The frame it had when the document was saved; a window never placed opens at its default
    // size the first time it is shown.
    const QRectF stored = _window->attributes()->objectForKey(kSpeakersNoteFrame).toRect();
    if (stored.width() > 0 && stored.height() > 0)
        window->setGeometry(stored.toAlignedRect());
    else
        window->resize(1, 1);
    window->installEventFilter(this);
    _speakersNoteWindow = window;
    _speakersNoteTextView = text;
}

bool WindowCommentServices::isSpeakersNoteVisible() const
{
    return _speakersNoteWindow && _speakersNoteWindow->isVisible();
}

void WindowCommentServices::orderOutSpeakersNote()
{
    if (_speakersNoteWindow) {
        // Hidden by the command, not closed by the user: the close handling must not run.
        _speakersNoteWindow->removeEventFilter(this);
        _speakersNoteWindow->hide();
        _speakersNoteWindow->installEventFilter(this);
    }
}

void WindowCommentServices::orderFrontSpeakersNote()
{
    ensureSpeakersNoteWindow();
    _speakersNoteWindow->show();
    _speakersNoteWindow->raise();
    _speakersNoteWindow->activateWindow();
    _speakersNoteTextView->setFocus();
}

void WindowCommentServices::setSpeakersNoteTitle(const QString& title)
{
    ensureSpeakersNoteWindow();
    _speakersNoteWindow->setWindowTitle(title);
}

QString WindowCommentServices::documentDisplayName() const
{
    return _window->displayName();
}

Ref<AttributedString> WindowCommentServices::speakersNoteText() const
{
    if (!_speakersNoteTextView || _speakersNoteTextView->document()->isEmpty())
        return nullptr;
    return attributedStringFromTextDocument(*_speakersNoteTextView->document());
}

void WindowCommentServices::setSpeakersNoteText(const Ref<AttributedString>& text)
{
    ensureSpeakersNoteWindow();
    QTextDocument* document = _speakersNoteTextView->document();
    if (text && text->length() > 0)
        setTextDocumentFromAttributedString(*document, *text);
    else
        document->clear();
}

void WindowCommentServices::setSpeakersNoteTypingAttributes(const Ref<Dictionary>& attributes)
{
    ensureSpeakersNoteWindow();
    if (attributes)
        _speakersNoteTextView->setCurrentCharFormat(charFormatFromAttributes(*attributes));
}

void WindowCommentServices::setSpeakersNoteEditable(bool editable)
{
    ensureSpeakersNoteWindow();
    _speakersNoteTextView->setReadOnly(!editable);
}

void WindowCommentServices::removeSpeakersNoteUndoActions()
{
    if (_speakersNoteTextView)
        _speakersNoteTextView->document()->clearUndoRedoStacks();
}

QSizeF WindowCommentServices::speakersNoteFrameSize() const
{
    return _speakersNoteWindow ? QSizeF(_speakersNoteWindow->size()) : QSizeF();
}

void WindowCommentServices::setSpeakersNoteContentSize(QSizeF size)
{
    ensureSpeakersNoteWindow();
    _speakersNoteWindow->resize(size.toSize());
}

} // namespace ziv
