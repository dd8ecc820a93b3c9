/*
 * Turns key presses into action names and passes the resulting actions to the document responder.
 * The constructor registers a handler for each forwarded action; keyPressEvent picks a name and
 * performs it on this view, and the handler then calls performAction on the document. Keys that
 * give no name, or whose action is not performed, fall through to the ordinary text view handling.
 */
#include "document_window/QUR_eventPathTextView.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace ziv {

QUR_eventPathTextView::QUR_eventPathTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("TEXT_eventPath"));
    // Keys navigate here: an input method would compose text instead of moving.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFrameShape(QFrame::NoFrame);
    for (const char* same : {"moveUp:", "moveDown:", "moveUpAndModifySelection:", "moveDownAndModifySelection:",
             "moveForward:", "moveBackward:", "moveForwardAndModifySelection:", "moveBackwardAndModifySelection:",
             "moveToChild:", "moveToParent:", "moveToUpper:", "moveToLower:", "scrollPageUp:", "scrollPageDown:",
             "scrollToBeginningOfDocument:", "scrollToEndOfDocument:", "doSingleClickActionViaShortcut:",
             "doOptionClickActionViaShortcut:", "doRightClickActionViaShortcut:"})
        forward(QString::fromLatin1(same), QString::fromLatin1(same));
    // Plain right and left arrive under text view names and leave as the forward and backward
    // moves. With Shift the key table already gives the forward and backward names.
    forward(QStringLiteral("moveRight:"), QStringLiteral("moveForward:"));
    forward(QStringLiteral("moveLeft:"), QStringLiteral("moveBackward:"));
    // Its own hidden text is nothing to copy: the edit commands act on the selected items.
    for (const char* edit : {"copy:", "cut:", "paste:", "pasteAsPlainText:", "delete:"})
        forward(QString::fromLatin1(edit), QString::fromLatin1(edit));
    // The document reads a missing sender as the Delete key.
    forward(QStringLiteral("deleteItem:"), QStringLiteral("deleteItem:"), true);
}

void QUR_eventPathTextView::forward(const QString& received, const QString& sent, bool withoutSender)
{
    // The document is looked up when the action runs, not here, so it may be set after
    // construction, changed or gone by then.
    setActionHandler(received, [this, sent, withoutSender](QObject* sender) {
        if (Responder* document = _theDocument.get())
            document->performAction(sent, withoutSender ? nullptr : sender);
    });
}

QString QUR_eventPathTextView::actionForKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Shift is examined. Other modifiers leave the result as it is, and Shift makes no
    // difference to the page, Home and End keys.
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Up:
        return shift ? QStringLiteral("moveUpAndModifySelection:") : QStringLiteral("moveUp:");
    case Qt::Key_Down:
        return shift ? QStringLiteral("moveDownAndModifySelection:") : QStringLiteral("moveDown:");
    case Qt::Key_Right:
        return shift ? QStringLiteral("moveForwardAndModifySelection:") : QStringLiteral("moveRight:");
    case Qt::Key_Left:
        return shift ? QStringLiteral("moveBackwardAndModifySelection:") : QStringLiteral("moveLeft:");
    case Qt::Key_PageUp:
        return QStringLiteral("scrollPageUp:");
    case Qt::Key_PageDown:
        return QStringLiteral("scrollPageDown:");
    case Qt::Key_Home:
        return QStringLiteral("scrollToBeginningOfDocument:");
    case Qt::Key_End:
        return QStringLiteral("scrollToEndOfDocument:");
    default:
        return {};
    }
}

void QUR_eventPathTextView::keyPressEvent(QKeyEvent* event)
{
    // The edit shortcuts are tested after the key table and override its answer, so a copy, cut or
    // paste that is handled does not reach the hidden text.
    QString action = actionForKey(event->key(), event->modifiers());
    // The platform's edit keys, which a text view would take for its own text.
    if (event->matches(QKeySequence::Copy))
        action = QStringLiteral("copy:");
    else if (event->matches(QKeySequence::Cut))
        action = QStringLiteral("cut:");
    else if (event->matches(QKeySequence::Paste))
        action = QStringLiteral("paste:");
    if (!action.isEmpty() && performAction(action)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace ziv
