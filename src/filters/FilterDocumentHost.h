// What the filter pane and the filter palette need of a document window, which lives above them.
#pragma once

#include <QString>

namespace ziv {

class ControllerDocument;
class UndoManager;

class FilterDocumentHost {
public:
    virtual ~FilterDocumentHost() = default;
    virtual ControllerDocument& filterController() = 0;
    // From the making of the window until the document closes.
    virtual bool isDocumentAlive() = 0;
    virtual bool isDocumentLocked() const = 0;
    virtual QString displayName() = 0;
    virtual UndoManager* undoManager() const = 0;
    // The window's toolbar find field follows the pane's find field.
    virtual void setFindStringToToolbar(const QString& string) { (void)string; }
    // Whether the filter pane is on screen (top pane shown, its tab selected).
    virtual bool isFilterPaneShown() { return true; }
    // The window the pane's sheet opens on.
    virtual class QWidget* filterWindow() = 0;
};

} // namespace ziv
