// A fake of the comment pane and the speaker's-note window: plain state the controller's comment
// commands set and read, with counts of what the window was asked to do.
#pragma once

#include "controller_fakes.h"

namespace ziv::test {

// Setters store their argument and getters hand it back, so a test arranges a situation by writing
// a public field and checks a command by reading one. Vectors and counters also record calls that
// leave the state as it was, which lets a test prove that a command made no call at all.
class FakeCommentServices : public CommentServices {
public:
    // The pane.
    bool paneOpen = false;
    // Starts true because isCommentPaneOpened needs both flags: setting paneOpen alone then gives
    // an open pane, while taking the pane out of the window makes it report closed with paneOpen
    // untouched.
    bool paneInWindow = true;
    int orientationLayouts = 0;
    std::vector<bool> openings; // each setCommentPaneOpened
    ControllerItem* client = nullptr;
    Ref<AttributedString> noteText;
    QRectF frame {0.0, 0.0, 300.0, 120.0};
    // Shorter than the frame, 80 against 120, and independent of it: setNoteViewFrame leaves this
    // rectangle alone, so a test that needs a scrolled pane sets it itself.
    QRectF visible {0.0, 0.0, 300.0, 80.0};
    std::vector<QRectF> framesSet;
    QColor background;
    std::vector<Range> noteSelections;
    int rulerDetachments = 0;
    std::vector<std::pair<Value, qsizetype>> followedLinks;

    bool isCommentPaneOpened() const override { return paneInWindow && paneOpen; }
    void setCommentPaneOpened(bool open) override
    {
        openings.push_back(open);
        paneOpen = open;
    }
    void setSplitNoteOrientation() override { ++orientationLayouts; }
    bool isNotePaneInWindow() const override { return paneInWindow; }
    void setNotePaneInWindow(bool inWindow) override { paneInWindow = inWindow; }
    ControllerItem* noteViewClient() const override { return client; }
    void setNoteViewClient(ControllerItem* item) override { client = item; }
    bool isNoteViewTextEmpty() const override { return !noteText || noteText->length() == 0; }
    void setNoteViewText(const Ref<AttributedString>& text) override { noteText = text; }
    QRectF noteViewFrame() const override { return frame; }
    void setNoteViewFrame(const QRectF& value) override
    {
        framesSet.push_back(value);
        frame = value;
    }
    QRectF noteViewVisibleRect() const override { return visible; }
    void setNoteBackgroundColor(const QColor& color) override { background = color; }
    void selectAndScrollInNoteView(Range range) override { noteSelections.push_back(range); }
    void detachHorizontalRuler() override { ++rulerDetachments; }
    void followLink(const Value& link, qsizetype index) override { followedLinks.emplace_back(link, index); }

    // The speaker's-note window.
    bool notesVisible = false;
    QString title;
    Ref<AttributedString> notes;
    Ref<Dictionary> typing;
    bool editable = false;
    int undoClears = 0;
    // Read as the frame size and written as the content size, with no allowance for a title bar.
    // The tiny start makes the first opening resize the window; a test of a kept size stores a
    // larger one first.
    QSizeF notesSize {1.0, 1.0};
    int fronts = 0;

    bool isSpeakersNoteVisible() const override { return notesVisible; }
    void orderOutSpeakersNote() override { notesVisible = false; }
    void orderFrontSpeakersNote() override
    {
        notesVisible = true;
        ++fronts;
    }
    void setSpeakersNoteTitle(const QString& value) override { title = value; }
    QString documentDisplayName() const override { return QStringLiteral("Plans"); }
    Ref<AttributedString> speakersNoteText() const override { return notes; }
    void setSpeakersNoteText(const Ref<AttributedString>& text) override
    {
        // The window gets its own mutable copy, so later changes to the caller's text do not show
        // in it. A null text clears the note. The pane's noteText, by contrast, keeps the
        // reference it was given.
        notes = text ? text->mutableCopy() : nullptr;
    }
    void setSpeakersNoteTypingAttributes(const Ref<Dictionary>& attributes) override { typing = attributes; }
    void setSpeakersNoteEditable(bool value) override { editable = value; }
    void removeSpeakersNoteUndoActions() override { ++undoClears; }
    QSizeF speakersNoteFrameSize() const override { return notesSize; }
    void setSpeakersNoteContentSize(QSizeF size) override { notesSize = size; }
};

} // namespace ziv::test
