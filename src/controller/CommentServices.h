// The comment pane and the speaker's-note window as the editing controller sees them: the pane's
// place in the window, the note view that shows the comment of one item, and the window that
// edits the speaker's note of the item at the cursor. The document window implements them; the
// controller's tests use a fake.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace ziv {

class ControllerItem;

class CommentServices {
public:
    virtual ~CommentServices() = default;

    // --- The comment pane.
    // Open: comments show in the pane and the pane has a thickness above 0.
    virtual bool isCommentPaneOpened() const = 0;
    virtual void setCommentPaneOpened(bool open) = 0;
    // Lays the pane out beside or below the editors, by "comment.vertical_pane".
    virtual void setSplitNoteOrientation() = 0;
    // Whether the pane stands in the document split view (comments in the pane); out of it the
    // pane is kept alive for the next switch back.
    virtual bool isNotePaneInWindow() const = 0;
    virtual void setNotePaneInWindow(bool inWindow) = 0;

    // --- The note view of the pane: the item whose comment it shows (null when none), its text,
    // its frame and visible area (view coordinates), and the pane's background.
    virtual ControllerItem* noteViewClient() const = 0;
    virtual void setNoteViewClient(ControllerItem* item) = 0;
    virtual bool isNoteViewTextEmpty() const = 0;
    // A null or empty text empties the view.
    virtual void setNoteViewText(const Ref<AttributedString>& text) = 0;
    virtual QRectF noteViewFrame() const = 0;
    virtual void setNoteViewFrame(const QRectF& frame) = 0;
    virtual QRectF noteViewVisibleRect() const = 0;
    virtual void setNoteBackgroundColor(const QColor& color) = 0;
    // Selects the range of the shown text and scrolls it into view.
    virtual void selectAndScrollInNoteView(Range range) = 0;
    // The ruler above the editor lets go of the view it measured for.
    virtual void detachHorizontalRuler() { }
    // A link of the shown text followed as a click on it in a field follows it.
    virtual void followLink(const Value& link, qsizetype index)
    {
        (void)link;
        (void)index;
    }

    // --- The speaker's-note window.
    virtual bool isSpeakersNoteVisible() const = 0;
    // Ordered out, or brought to the front as the key window.
    virtual void orderOutSpeakersNote() = 0;
    virtual void orderFrontSpeakersNote() = 0;
    virtual void setSpeakersNoteTitle(const QString& title) = 0;
    virtual QString documentDisplayName() const = 0;
    virtual Ref<AttributedString> speakersNoteText() const = 0;
    // A null or empty text empties the view.
    virtual void setSpeakersNoteText(const Ref<AttributedString>& text) = 0;
    virtual void setSpeakersNoteTypingAttributes(const Ref<Dictionary>& attributes) = 0;
    virtual void setSpeakersNoteEditable(bool editable) = 0;
    // The text view's own undo steps, which belong to the note it showed before.
    virtual void removeSpeakersNoteUndoActions() = 0;
    virtual QSizeF speakersNoteFrameSize() const = 0;
    // The window's content, its scroll view and text view all take the size.
    virtual void setSpeakersNoteContentSize(QSizeF size) = 0;
};

} // namespace ziv
