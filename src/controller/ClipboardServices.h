// What the copy, cut, delete and paste commands need of the window around them and of the
// application: the general pasteboard, the question before items are deleted, and the outline
// snippets of the library. Every service has a harmless default, so a test implements only what
// it uses.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QString>

namespace ziv {

class Pasteboard;

class ClipboardServices {
public:
    virtual ~ClipboardServices() = default;

    // The general pasteboard; null when there is none.
    virtual Pasteboard* generalPasteboard() const { return nullptr; }

    // The alert before selected items are deleted (empty title, the message, the default and the
    // other button); true when the user chose to delete.
    virtual bool confirmDeletion(
        const QString& message, const QString& deleteButton, const QString& cancelButton)
    {
        (void)message, (void)deleteButton, (void)cancelButton;
        return true;
    }
    // Brings the document window to the front after an alert.
    virtual void orderWindowFront() { }

    // Outline snippets. The library's list: entries {"object": the snippet dictionary, "title",
    // "path"}.
    virtual Ref<Array> outlineLibraryList() const { return Array::create(); }
    // Saves the snippet {"outlines": records} into the library (toFile false) or into a file the
    // user chooses (toFile true); the title is asked for and stored under "title".
    virtual void saveOutlineSnippet(const Ref<Dictionary>& snippet, bool toFile)
    {
        (void)snippet, (void)toFile;
    }
    virtual void updateOutlineLibraryList() { }
    // The open panel for one snippet file ("ziv2_outlines" or "qur_outlines"); empty when cancelled.
    virtual QString chooseOutlineSnippetFile() { return {}; }
};

} // namespace ziv
