/*
 * Puts attributed text into a Qt text editor and gives such an editor its look and editing
 * behaviour; both functions do nothing when the view is null.
 */
#include "toolbox_widgets/TextViews.h"

#include "platform/text/TextDocumentBridge.h"

#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace ziv {

void insertAttributedStringToText(const Ref<AttributedString>& text, QTextEdit* textView)
{
    if (!text || !textView)
        return;
    QTextDocument formatted;
    useLayoutDeviceOf(formatted, *textView->document());
    setTextDocumentFromAttributedString(formatted, *text);
    // textCursor() answers a copy, so the insertion below replaces the selected text but the
    // view's own caret moves only once setTextCursor hands the copy back.
    QTextCursor cursor = textView->textCursor();
    // One edit block: one undo step, one change notification of the view.
    cursor.beginEditBlock();
    cursor.insertFragment(QTextDocumentFragment(&formatted));
    cursor.endEditBlock();
    textView->setTextCursor(cursor);
}

void setupTextView(QTextEdit* textView)
{
    if (!textView)
        return;
    QPalette palette = textView->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    textView->setPalette(palette);
    textView->setAutoFillBackground(false);
    if (textView->viewport())
        textView->viewport()->setAutoFillBackground(false);
    textView->setFrameShape(QFrame::NoFrame);
    textView->setAcceptRichText(true);
    textView->setReadOnly(false);
    // Comes after setReadOnly, which sets interaction flags of its own and would drop the mouse
    // access to links.
    textView->setTextInteractionFlags(Qt::TextEditorInteraction | Qt::LinksAccessibleByMouse);
}

} // namespace ziv
