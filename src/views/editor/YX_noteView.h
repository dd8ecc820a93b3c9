// The text view of the comment pane: it shows the comment of one item and hands clicks and drops
// over to the field editor, which then edits the comment in its place.
#pragma once

#include "platform/text/AttributedString.h"

#include <QStringList>

#include <functional>
#include <QTextEdit>

class QDropEvent;
class QMimeData;

namespace ziv {

class ControllerDocument;
class ControllerItem;
class YX_textView;

class YX_noteView : public QTextEdit {
public:
    explicit YX_noteView(QWidget* parent = nullptr);

    void setDocument(ControllerDocument* controller, YX_textView* fieldEditor);
    // The item whose comment is shown; null when none. Not owned.
    void setClient(ControllerItem* item)
    {
        _client = item;
        updateTextMarks();
    }
    ControllerItem* clientItem() const { return _client; }
    // Shows the text (a null text shows nothing).
    void setAttributedText(const Ref<AttributedString>& text);
    // Lays the controller's marks (find matches, links, anchors, ...) over the shown comment
    // afresh; the text and the find string decide them.
    void updateTextMarks();
    // The drop caret drawn while something is dragged over the note; empty when none.
    QRectF dragDestCursorRect() const { return _dragDestCursorRect; }
    // The pane scrolls the view, which is as tall as its text at the pane's width.
    bool hasHeightForWidth() const override { return true; }
    // The widget a drop came from (the drag's source); tests, whose drops have no drag, replace it.
    static std::function<QObject*(const QDropEvent&)>& dropSourceFinder();
    int heightForWidth(int width) const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool acceptsDrops() const;
    int indexAt(QPointF point) const;
    // The field editor on the client's comment with the caret at the index; false when the
    // controller would not edit it.
    bool activateComment(int index);
    // The kinds of drop, each ending with what went in selected in the field editor; false when
    // nothing was inserted.
    bool insertAtDrop(const Ref<AttributedString>& inserted, int index);
    bool dropFileNames(const QStringList& files, int index);
    bool dropTextFrom(QTextEdit* source, int index, bool copy);
    bool dropThroughPasteboard(const QMimeData* data, int index);

    ControllerDocument* _controller = nullptr; // not owned
    YX_textView* _fieldEditor = nullptr; // not owned
    ControllerItem* _client = nullptr; // not owned
    QRectF _dragDestCursorRect;
    Ref<AttributedString> _shownText;
};

} // namespace ziv
