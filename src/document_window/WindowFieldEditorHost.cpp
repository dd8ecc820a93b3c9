/*
 * Answers what the field editor asks of its surroundings by forwarding each question to the
 * document window, keeping no state beyond the window pointer. Panes and views are looked up on
 * every call, so a change of focus shows in the next answer.
 */
#include "document_window/WindowFieldEditorHost.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "views/editor/QUR_noteScrollView.h"
#include "views/editor/YX_noteView.h"
#include "views/editor/YX_textView.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/YX_baseView.h"

#include <QScrollArea>

namespace ziv {

QWidget* WindowFieldEditorHost::fieldEditorPane() const
{
    return _window->viewController().focusedBaseView();
}

QScrollArea* WindowFieldEditorHost::notePaneScrollArea() const
{
    return _window->notePane();
}

YX_noteView* WindowFieldEditorHost::noteView() const
{
    return _window->commentView();
}

void WindowFieldEditorHost::setNotePaneHighlighted(bool highlighted)
{
    // The cast yields null both for a missing pane and for a scroll area of another class; the
    // highlight request is then dropped silently.
    if (auto* pane = dynamic_cast<QUR_noteScrollView*>(_window->notePane()))
        pane->setHighlighed(highlighted);
}

bool WindowFieldEditorHost::isSavingDocument() const
{
    const OutlinerDocument& document = _window->outlinerDocument();
    // Writing backups counts as saving too, so the answer turns false only once both have ended.
    return document.isSavingDocument() || document.isSavingBackups();
}

void WindowFieldEditorHost::openDocument(const QString& path)
{
    // Our own documents open through the application's document controller, which the window
    // reaches as the controller's owner.
    _window->controllerForDocumentFile(path, true);
}

void WindowFieldEditorHost::fieldEditorFrameDidChange()
{
    _window->documentController().textFrameDidChange();
}

int WindowFieldEditorHost::popUpFileLinkMenu(FileLinkMenu menu)
{
    return _window->popUpFileLinkMenu(menu);
}

} // namespace ziv
