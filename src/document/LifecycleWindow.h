// What the document's life cycle needs from its window, its editing controller and the
// application, which the storage cannot include. Every call has the answer of a document
// without a window, so documents save, revert, back up and close alike in tests.
#pragma once

#include "platform/values/Array.h"

#include <QString>
#include <QStringList>

namespace ziv {

class OutlineItem;

class LifecycleWindow {
public:
    virtual ~LifecycleWindow() = default;

    // The field editor is composing text with an input method.
    virtual bool hasMarkedText() { return false; }
    // Revert: clear the selection and stop editing without undo; collapse split editors and
    // rebuild the column, named-style and filter menus.
    virtual void prepareForRevert() { }
    // Close: store the speakers note, rebuild the menus, reset the panels.
    virtual void windowWillClose() { }
    // The whole-document preview made at close; answers whether it was made.
    virtual bool createPreviewForWholeDocument() { return false; }

    // The controller's columns of its own (made before a new root item's stylesheets apply).
    virtual void registerSpecialColumnDictionaries() { }
    virtual void registerTitlesForSpecialColumns() { }
    // Connection changes without undo; false when there is no controller to take them (the
    // document then stores them in its attributes itself).
    virtual bool changeConnectionsWithObjects(const Ref<Array>& /*requests*/) { return false; }
    virtual void updateConnectionLineNumber() { }
    virtual bool removeInvalidConnectionsFromTextsOfItem(OutlineItem* /*item*/) { return false; }
    virtual void addToBookmarksListWith(OutlineItem* /*item*/) { }
    virtual void removeFromBookmarksListWith(OutlineItem* /*item*/) { }

    // The application: the paths of the open documents (a backup opened in a window is never
    // rotated), the registration of a saved document, the library's document list.
    virtual QStringList openDocumentPaths() { return {}; }
    virtual void registerOpenDocument(const QString& /*path*/) { }
    virtual void updateDocumentLibraryList() { }
    // Quitting: a document closed now with "global.openSavedDoc" on is named here, so that it
    // reopens at the next launch (the application keeps the list under "global.savedFiles").
    virtual bool isApplicationTerminating() { return false; }
    virtual void rememberDocumentForNextLaunch(const QString& /*path*/) { }
    // Print options of an import's headers and footers.
    virtual void setPrintHeadersAndFooters(const QString& /*headers*/, const QString& /*footers*/) { }
};

} // namespace ziv
