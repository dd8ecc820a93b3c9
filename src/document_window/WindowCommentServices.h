// The document window's comment pane and speaker's-note window as the editing controller sees
// them, and the window's side of both: the pane's behaviour in the document split view, the
// deferred refresh that makes the pane and the speaker's note follow the cursor, and the
// speaker's-note window itself (made when first needed).
#pragma once

#include "controller/CommentServices.h"
#include "model/OutlineItem.h"

#include <QObject>
#include <QPointer>

class QTextEdit;
class QTimer;
class QWidget;

namespace ziv {

class DocumentWindow;

class WindowCommentServices : public QObject, public CommentServices {
public:
    explicit WindowCommentServices(DocumentWindow* window);
    ~WindowCommentServices() override;

    // The comment pane's place in the document split view: it keeps its thickness while the
    // window is resized, a double click on its divider toggles it, and a dragged vertical divider
    // lays the outline out again for the new width.
    void installSplitBehaviour();
    // Runs the deferred refresh after "global.GuiDelayTime" seconds, each request replacing the
    // pending one; refreshNow runs it at once.
    void scheduleRefresh();
    void refreshNow();
    // The speaker's-note window and its text view; null until first shown.
    QWidget* speakersNoteWindow() const { return _speakersNoteWindow; }
    QTextEdit* speakersNoteTextView() const { return _speakersNoteTextView; }

    // CommentServices
    bool isCommentPaneOpened() const override;
    void setCommentPaneOpened(bool open) override;
    void setSplitNoteOrientation() override;
    bool isNotePaneInWindow() const override { return !_notePaneOut; }
    void setNotePaneInWindow(bool inWindow) override;
    ControllerItem* noteViewClient() const override;
    void setNoteViewClient(ControllerItem* item) override;
    bool isNoteViewTextEmpty() const override;
    void setNoteViewText(const Ref<AttributedString>& text) override;
    QRectF noteViewFrame() const override;
    void setNoteViewFrame(const QRectF& frame) override;
    QRectF noteViewVisibleRect() const override;
    void setNoteBackgroundColor(const QColor& color) override;
    void selectAndScrollInNoteView(Range range) override;
    void followLink(const Value& link, qsizetype index) override;
    bool isSpeakersNoteVisible() const override;
    void orderOutSpeakersNote() override;
    void orderFrontSpeakersNote() override;
    void setSpeakersNoteTitle(const QString& title) override;
    QString documentDisplayName() const override;
    Ref<AttributedString> speakersNoteText() const override;
    void setSpeakersNoteText(const Ref<AttributedString>& text) override;
    void setSpeakersNoteTypingAttributes(const Ref<Dictionary>& attributes) override;
    void setSpeakersNoteEditable(bool editable) override;
    void removeSpeakersNoteUndoActions() override;
    QSizeF speakersNoteFrameSize() const override;
    void setSpeakersNoteContentSize(QSizeF size) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensureSpeakersNoteWindow();
    // The comment pane follows the cursor (comments in the pane only).
    void followCursorInNotePane();

    DocumentWindow* _window; // not owned
    QTimer* _refreshTimer = nullptr;
    bool _notePaneOut = false;
    // The item the note view shows, kept alive while it is shown: the view holds a plain pointer,
    // and a revert or a reload frees every item of the outline at once.
    Ref<OutlineItem> _shownClient;
    QPointer<QWidget> _speakersNoteWindow;
    QPointer<QTextEdit> _speakersNoteTextView;
};

} // namespace ziv
