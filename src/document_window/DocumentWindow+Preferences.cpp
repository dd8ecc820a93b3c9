// What an open window does when the preferences change: the editor group sets how many undo
// steps the document keeps, and every change (and every redraw a pane asks for) repaints it.
#include "document_window/DocumentWindow.h"

#include "document/OutlinerDocument.h"
#include "document_window/WindowToolbar.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/UndoManager.h"
#include "toolbox/NotificationBus.h"
#include "views/outlineview/ControllerOutlinerView.h"

namespace ziv {

void DocumentWindow::observePreferences()
{
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification& note) { preferencesDidChange(note.object.toDictionary()); },
        ZiVPreferenceChangedNotification, Value());
    safelyAddObserverToNotificationCenter(
        this,
        [this](const Notification&) {
            if (_view)
                _view->updateDrawingArea();
        },
        ZiVDocumentRedrawNotification, Value());
    // A new document keeps the undo depth of the preferences from the start.
    const Value levels = preference(QStringLiteral("global.maxUndoLevels"));
    if (!levels.isNil())
        _outlinerDocument->undoManager().setLevelsOfUndo(levels.toInt());
}

void DocumentWindow::preferencesDidChange(const Ref<Dictionary>& changedGroups)
{
    if (changedGroups && changedGroups->containsKey(QStringLiteral("editor"))) {
        const Value levels = preference(QStringLiteral("global.maxUndoLevels"));
        if (!levels.isNil())
            _outlinerDocument->undoManager().setLevelsOfUndo(levels.toInt());
    }
    // The stamp menu lists the stamps of the new formats before it is next opened.
    if (changedGroups && changedGroups->containsKey(QStringLiteral("date & time")) && _toolbar)
        _toolbar->reconstructMenuForDateAndTimeStamps();
    if (_view)
        _view->updateDrawingArea();
}

} // namespace ziv
