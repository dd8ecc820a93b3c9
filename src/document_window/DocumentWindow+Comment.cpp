// The document window's comment commands: the actions that reach the controller's comment and
// speaker's-note groups, the deferred refresh that makes the comment pane follow the cursor, and
// the relayout of items whose inline comments changed.
#include "document_window/DocumentWindow.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "model/Outline.h"
#include "platform/actions/MenuItem.h"

#include <QWidget>

namespace ziv {

// The handlers keep the raw controller pointer read here, so the controller must outlive them, and
// one put into _controller later is not reached until the actions are registered again.
void DocumentWindow::registerCommentActions()
{
    ControllerDocument* c = _controller.get();
    // A row fits only a controller method that takes nothing and returns nothing; the sender is
    // dropped, so an action that needs its menu tag can't go in this table.
    const std::pair<const char*, void (ControllerDocument::*)()> plain[] = {
        {"toggleNoteStatus:", &ControllerDocument::toggleNoteStatus},
        {"toggleNoteDisplayMode:", &ControllerDocument::toggleNoteDisplayMode},
        {"toggleNoteEditorOrientation:", &ControllerDocument::toggleNoteEditorOrientation},
        {"openNoteEditor:", &ControllerDocument::openNoteEditor},
        {"closeNoteEditor:", &ControllerDocument::closeNoteEditor},
        {"showAllComments:", &ControllerDocument::showAllComments},
        {"hideAllComments:", &ControllerDocument::hideAllComments},
        {"toggleEditTextOrNote:", &ControllerDocument::toggleEditTextOrNote},
        {"toggleShowSpeakersNote:", &ControllerDocument::toggleShowSpeakersNote},
    };
    // The init-capture copies the member pointer, because C++17 lambdas can't capture a structured
    // binding by name and the table is gone when the action fires.
    for (const auto& [action, work] : plain)
        setActionHandler(QString::fromLatin1(action), [c, work = work](QObject*) { (c->*work)(); });
}

void DocumentWindow::recalculateOutlineLayoutWithItems(const std::vector<ControllerItem*>& items)
{
    Outline& outline = _outlinerDocument->document().outline();
    // Vectors of different pointer types don't convert, so the items are copied into a new vector
    // of base pointers. The list has to be filled before the layout pass and emptied after it, or
    // these items would still be listed at the next pass.
    outline.addAddedItems(std::vector<OutlineItem*>(items.begin(), items.end()));
    recalculateOutlineLayoutOnlyForChangedItems(true, false);
    outline.clearChangedItemsList();
}

void DocumentWindow::setNoteShow(
    bool shown, const std::vector<ControllerItem*>& items, const QString& undoKey)
{
    _controller->setNoteShow(shown, items, false, undoKey);
}

void DocumentWindow::toggleShowSpeakersNote()
{
    _controller->toggleShowSpeakersNote();
}

void DocumentWindow::saveSpeakersNote()
{
    if (_controller)
        _controller->saveSpeakersNote();
}

// Gives a null rectangle while there are no comment services or no note window.
// QWidget::geometry() leaves out the title bar and borders.
QRectF DocumentWindow::speakersNoteFrame()
{
    const QWidget* window = _commentServices ? _commentServices->speakersNoteWindow() : nullptr;
    return window ? QRectF(window->geometry()) : QRectF();
}

bool DocumentWindow::isSpeakersNoteVisible()
{
    return _commentServices && _commentServices->isSpeakersNoteVisible();
}

} // namespace ziv
