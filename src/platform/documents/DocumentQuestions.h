// The questions a document asks its user while saving, reverting and closing. The window fills
// them with sheets; tests and windowless documents answer them from a script. Without an
// installed object every question takes the answer that loses nothing.
#pragma once

#include <QString>

namespace ziv {

class DocumentQuestions {
public:
    enum class CloseAnswer { Save, DontSave, Cancel };
    // What to do with a document that opened without some of its files: go on with what was read
    // (the next save replaces the damaged file), or save it elsewhere first.
    enum class LostPartsAnswer { Acknowledge, SaveElsewhere, Cancel };

    virtual ~DocumentQuestions() = default;

    // The document has unsaved changes and is about to close.
    virtual CloseAnswer askToSaveChanges(const QString& /*displayName*/) { return CloseAnswer::Cancel; }
    // The save panel: the path chosen, or empty when cancelled. The proposal may be empty.
    virtual QString askSavePath(const QString& /*displayName*/, const QString& /*proposedPath*/)
    {
        return {};
    }
    // The file on disk changed since it was read or saved: true overwrites it anyway.
    virtual bool askToOverwriteChangedFile(const QString& /*displayName*/) { return false; }
    // The file cannot be written: true goes on to save it elsewhere (the save panel follows).
    virtual bool askToSaveReadOnlyFileElsewhere(const QString& /*displayName*/) { return false; }
    // Revert drops the unsaved changes: true confirms.
    virtual bool askToRevert(const QString& /*displayName*/) { return false; }
    // Parts of the document's file could not be read: `what` says what that cost (the opening
    // line, worded for the kinds of files damaged), `lost` lists each file and why, one a line.
    virtual LostPartsAnswer askAboutLostParts(
        const QString& /*displayName*/, const QString& /*what*/, const QString& /*lost*/)
    {
        return LostPartsAnswer::Cancel;
    }
    // A problem to tell the user about; nothing to answer.
    virtual void reportProblem(const QString& /*message*/) { }
};

} // namespace ziv
