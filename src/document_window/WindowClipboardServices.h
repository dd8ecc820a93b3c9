// The document window as the copy and paste commands see it: the system clipboard, the alert
// before items are deleted, and outline snippets in the library's "Outlines" folder or in files
// the user chooses.
#pragma once

#include "controller/ClipboardServices.h"
#include "platform/services/Pasteboard.h"

class QWidget;

namespace ziv {

class WindowClipboardServices : public ClipboardServices {
public:
    explicit WindowClipboardServices(QWidget* window)
        : _window(window)
    {
    }

    Pasteboard* generalPasteboard() const override { return &_pasteboard; }
    bool confirmDeletion(
        const QString& message, const QString& deleteButton, const QString& cancelButton) override;
    void orderWindowFront() override;
    Ref<Array> outlineLibraryList() const override;
    void saveOutlineSnippet(const Ref<Dictionary>& snippet, bool toFile) override;
    void updateOutlineLibraryList() override;
    QString chooseOutlineSnippetFile() override;

    // The library's snippet folder.
    static QString outlinesFolder();

private:
    QWidget* _window; // not owned
    mutable ClipboardPasteboard _pasteboard;
};

} // namespace ziv
