// The program's own mouse pointers: what a click or a drop in an outline will do (select,
// expand, toggle a flag, open a note, follow a link, drop between or into items). Made once from
// their images with fixed hot spots and handed out by one shared object; for the plain arrow,
// crosshair and pointing hand the views use Qt's standard shapes.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QString>

namespace ziv {

class MouseCursor {
public:
    static MouseCursor* sharedInstance();

    // A second one made (tests) logs the fault and still works.
    MouseCursor();
    MouseCursor(const MouseCursor&) = delete;
    MouseCursor& operator=(const MouseCursor&) = delete;

    const QCursor& closedHandCursor() const { return _closedHandCursor; }
    const QCursor& collapseArrowCursor() const { return _collapseArrowCursor; }
    const QCursor& expandArrowCursor() const { return _expandArrowCursor; }
    const QCursor& popupArrowCursor() const { return _popupArrowCursor; }
    const QCursor& selectArrowCursor() const { return _selectArrowCursor; }
    const QCursor& selectAndAppendArrowCursor() const { return _selectAndAppendArrowCursor; }
    const QCursor& deselectArrowCursor() const { return _deselectArrowCursor; }
    const QCursor& selectCellArrowCursor() const { return _selectCellArrowCursor; }
    const QCursor& deselectCellArrowCursor() const { return _deselectCellArrowCursor; }
    const QCursor& noteArrowCursor() const { return _noteArrowCursor; }
    const QCursor& moveArrowCursor() const { return _moveArrowCursor; }
    const QCursor& moveAsChildArrowCursor() const { return _moveAsChildArrowCursor; }
    const QCursor& linkArrowCursor() const { return _linkArrowCursor; }
    const QCursor& revArrowCursor() const { return _revArrowCursor; }
    const QCursor& attributeArrow() const { return _attributeArrow; }
    const QCursor& bookmarkArrow() const { return _bookmarkArrow; }
    const QCursor& unbookmarkArrow() const { return _unbookmarkArrow; }
    const QCursor& lockArrow() const { return _lockArrow; }
    const QCursor& unlockArrow() const { return _unlockArrow; }
    const QCursor& speakersNoteArrow() const { return _speakersNoteArrow; }
    const QCursor& styleSheetArrow() const { return _styleSheetArrow; }
    const QCursor& namedStyleArrow() const { return _namedStyleArrow; }

    // The picture of a pointer by its image name ("expandArrow", ...); null for an unknown name.
    static QImage cursorImageNamed(const QString& name);

private:
    QCursor _closedHandCursor;
    QCursor _collapseArrowCursor;
    QCursor _expandArrowCursor;
    QCursor _popupArrowCursor;
    QCursor _selectArrowCursor;
    QCursor _selectAndAppendArrowCursor;
    QCursor _deselectArrowCursor;
    QCursor _selectCellArrowCursor;
    QCursor _deselectCellArrowCursor;
    QCursor _noteArrowCursor;
    QCursor _moveArrowCursor;
    QCursor _moveAsChildArrowCursor;
    QCursor _linkArrowCursor;
    QCursor _revArrowCursor;
    QCursor _attributeArrow;
    QCursor _bookmarkArrow;
    QCursor _unbookmarkArrow;
    QCursor _lockArrow;
    QCursor _unlockArrow;
    QCursor _speakersNoteArrow;
    QCursor _styleSheetArrow;
    QCursor _namedStyleArrow;
};

} // namespace ziv
