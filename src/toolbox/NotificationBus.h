// The notification bus: posting and subscribing always happen on the main thread, so every
// handler runs there, also for a change made on a worker thread; and the system's own names.
#pragma once

#include "platform/services/NotificationCenter.h"

#include <QString>

#include <functional>

namespace ziv {

// The names of the system's own notifications. Per-document ones carry the document
// (Value::pointer(document)) as object, application-wide ones nil, unless noted.
inline const QString ZiVOutlineChangeNotification = QStringLiteral("ZiV outline change");
inline const QString ZiVItemAtCursorChangeNotification = QStringLiteral("ZiV item at cursor change");
inline const QString ZiVFieldAtCursorChangeNotification = QStringLiteral("ZiV field at cursor change");
inline const QString ZiVObjectAtCursorChangeNotification = QStringLiteral("ZiV object at cursor change");
inline const QString ZiVTextAtCursorChangeNotification = QStringLiteral("ZiV text at cursor change");
inline const QString ZiVObjectSelectionChangeNotification = QStringLiteral("ZiV object selection change");
inline const QString ZiVFieldChangeNotification = QStringLiteral("ZiV field change");
inline const QString ZiVBookmarkListChangeNotification = QStringLiteral("ZiV bookmark list change");
inline const QString ZiVHiddenItemsChangeNotification = QStringLiteral("ZiV hidden items change");
inline const QString ZiVVisibleItemsChangeNotification = QStringLiteral("ZiV visible items change");
inline const QString ZiVFilterResultChangeNotification = QStringLiteral("ZiV filter result change");
// The document, or nil for the global and library filters.
inline const QString ZiVFilterListChangeNotification = QStringLiteral("ZiV filter list change");
inline const QString ZiVColumnChangeNotification = QStringLiteral("ZiV column change");
inline const QString ZiVColumnSelectionChangeNotification = QStringLiteral("ZiV column selection change");
inline const QString ZiVDescriptionListChangeNotification = QStringLiteral("ZiV description list change");
inline const QString ZiVDidSaveNotification = QStringLiteral("ZiV did save");
inline const QString ZiVWindowOpenNotification = QStringLiteral("ZiV window open");
// The document (for the properties panel, the frontmost one).
inline const QString ZiVWindowChangeNotification = QStringLiteral("ZiV window change");
inline const QString ZiVWindowCloseNotification = QStringLiteral("ZiV window close");
// The document, or nil from the application.
inline const QString ZiVValidatePanelUpdateNotification = QStringLiteral("ZiV validate panel update");
inline const QString ZiVValidatePanelButtonsForSelectedItemsNotification
    = QStringLiteral("ZiV validate panel buttons for selected items");
inline const QString ZiVValidatePanelButtonsForEditingItemsNotification
    = QStringLiteral("ZiV validate panel buttons for editing items");
inline const QString ZiVValidatePanelButtonsForBeginEditingNotification
    = QStringLiteral("ZiV validate panel buttons for begin editing");
// Application-wide (nil) from here to the end, except where noted.
inline const QString ZiVValidatePanelResetNotification = QStringLiteral("ZiV validate panel reset");
inline const QString ZiVHideMenuPanelNotification = QStringLiteral("ZiV hide menu panel");
// The mouse and modifier-key names carry the event being handled.
inline const QString ZiVMouseDownToMenuPanelNotification = QStringLiteral("ZiV mouse down to menu panel");
inline const QString ZiVMouseDownNotification = QStringLiteral("ZiV mouse down");
inline const QString ZiVMouseMovedNotification = QStringLiteral("ZiV mouse moved");
inline const QString ZiVFlagsChangedNotification = QStringLiteral("ZiV flags changed");
// The document; user info "size" (a boxed size) for "will" and "resizing".
inline const QString ZiVWillImageResizeChangeNotification = QStringLiteral("ZiV will image resize change");
inline const QString ZiVImageResizingChangeNotification = QStringLiteral("ZiV image resizing change");
inline const QString ZiVDidImageResizeChangeNotification = QStringLiteral("ZiV did image resize change");
// The sending panel or preferences object.
inline const QString ZiVDocumentRedrawNotification = QStringLiteral("ZiV document redraw");
// The dictionary of changed preference values.
inline const QString ZiVPreferenceChangedNotification = QStringLiteral("ZiV preference changed");
inline const QString ZiVDocumentLibraryListChangeNotification
    = QStringLiteral("ZiV document library list change");
inline const QString ZiVOutlineLibraryListChangeNotification
    = QStringLiteral("ZiV outline library list change");
inline const QString ZiVStyleSheetListChangeNotification = QStringLiteral("ZiV style sheet list change");
inline const QString ZiVNamedStylesListChangeNotification = QStringLiteral("ZiV named styles list change");
inline const QString ZiVCustomBorderListChangeNotification = QStringLiteral("ZiV custom border list change");
inline const QString ZiVCustomLineStyleListChangeNotification
    = QStringLiteral("ZiV custom line style list change");
inline const QString ZiVDayChangeNotification = QStringLiteral("ZiV day change");
// User info "defaults": the user-defaults object.
inline const QString ZiVObjectTerminationNotification = QStringLiteral("ZiV object termination");
// The array of searched file records, each with the "items" found in it.
inline const QString QURMultiFilesFindDoneNotification = QStringLiteral("QUR multi files find done");

// Subscribes once: any registration of the observer for that name and object is removed first,
// so subscribing again leaves exactly one registration. On the main thread, waiting.
void safelyAddObserverToNotificationCenter(
    const void* observer, NotificationCenter::Handler handler, const QString& name, const Value& object);

// Removes from the default queue every queued notification whose sender is the object, whatever
// its name; nothing for a nil object. On the main thread, waiting.
void dequeueAllNotificationsFrom(const Value& object);

// The only way the system posts its own names: on the main thread, returning when every observer
// has run.
void postNotificationNameOnMainThread(
    const QString& name, const Value& object, const Ref<Dictionary>& userInfo = nullptr);
// Hands a ready notification to the main thread without waiting.
void postNotificationOnMainThread(const Notification& notification);
// The default centre's add and remove, carried out on the main thread, waiting.
void addObserverOnMainThread(
    const void* observer, NotificationCenter::Handler handler, const QString& name, const Value& object);
void removeObserverOnMainThread(const void* observer, const QString& name, const Value& object);
// The default queue's dequeue, carried out on the main thread, waiting.
void dequeueNotificationsMatchingOnMainThread(const Notification& notification, unsigned coalesceMask);

// Runs the work on the main thread, waiting or not as asked (at once on the main thread).
void invokeOnMainThreadWaitUntilDone(std::function<void()> work, bool wait);

} // namespace ziv
