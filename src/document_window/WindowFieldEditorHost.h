// The document window as the field editor sees it: the focused editor pane it is placed on, the
// comment pane it moves into for comments, and the window services around editing.
#pragma once

#include "views/editor/FieldEditorHost.h"

namespace ziv {

class DocumentWindow;

class WindowFieldEditorHost : public FieldEditorHost {
public:
    explicit WindowFieldEditorHost(DocumentWindow* window) : _window(window) { }

    QWidget* fieldEditorPane() const override;
    QScrollArea* notePaneScrollArea() const override;
    YX_noteView* noteView() const override;
    void setNotePaneHighlighted(bool highlighted) override;
    bool isSavingDocument() const override;
    void openDocument(const QString& path) override;
    void fieldEditorFrameDidChange() override;
    int popUpFileLinkMenu(FileLinkMenu menu) override;

private:
    DocumentWindow* _window; // not owned
};

} // namespace ziv
