/*
 * Turns bursts of validation requests into delayed passes that tell the rest of the program what
 * to refresh. A request schedules a DebouncedPass with the preferred delay; the pass then checks
 * again that the document is alive and no save runs, because either may have changed during the
 * wait. The panel pass posts a general notification and then one of two others, depending on
 * whether an item is being edited. The editing pass redraws the counting cells and posts its own
 * notification. Both read the window's controller and field editor when they fire, so nothing is
 * kept between request and pass.
 */
#include "document_window/WindowValidation.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/WindowToolbar.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "toolbox/NotificationBus.h"
#include "views/editor/YX_textView.h"

#include <QApplication>
#include <QPointer>

namespace ziv {

namespace {
const QString kCharacterCount = QStringLiteral("_column_character_count");
const QString kWordCount = QStringLiteral("_column_word_count");
} // namespace

WindowValidation::WindowValidation(DocumentWindow* window)
    : _window(window)
    , _panelPass([this] { validatePanelButtonsFired(); })
    , _editingPass([this] { validatePanelButtonsForEditingItemsFired(); })
{
}

double WindowValidation::delay() const
{
    // Read at request time, so a changed preference holds for the next request.
    const Value value = _window->preference(QStringLiteral("global.GuiDelayTime"));
    // A missing preference gives 0.4 seconds, while a stored 0 is used as it stands.
    return value.isNull() ? 0.4 : value.toDouble();
}

bool WindowValidation::isBusy() const
{
    OutlinerDocument& document = _window->outlinerDocument();
    return document.isSavingDocument() || document.isSavingBackups();
}

void WindowValidation::validatePanelButtons()
{
    if (!_window->isDocumentAlive())
        return;
    // Cancelling comes before the busy test, so a request made during a save also drops the pass
    // that was waiting. The editing request below returns first instead and leaves its pending
    // pass to the check made on firing.
    _panelPass.cancel();
    if (!isBusy())
        _panelPass.request(delay());
}

void WindowValidation::validatePanelButtonsForEditingItems()
{
    if (isBusy() || !_window->isDocumentAlive())
        return;
    _editingPass.request(delay());
}

void WindowValidation::invalidatePanelUpdateTimer()
{
    _panelPass.cancel();
    _editingPass.cancel();
}

bool WindowValidation::hasPendingPass() const
{
    return _panelPass.isPending() || _editingPass.isPending();
}

void WindowValidation::validatePanelButtonsFired()
{
    // Also called directly, so a pass still waiting is cancelled here and does not run a second
    // time.
    _panelPass.cancel();
    if (isBusy() || !_window->isDocumentAlive())
        return;
    // Counts the passes that got past the checks, not the requests.
    ++_panelPasses;
    // The steps below may move the focus; it comes back at the end.
    QPointer<QWidget> firstResponder = QApplication::focusWidget();
    const Value document = _window->outlinerDocument().notificationObject();
    postNotificationNameOnMainThread(ZiVValidatePanelUpdateNotification, document);
    // The guarded pointer turns null if an observer deleted the focused widget. Focus is put back
    // only when the widget belongs to this window and has really lost it, so a focus held in
    // another window is left alone.
    if (firstResponder && firstResponder->window() == _window && QApplication::focusWidget() != firstResponder)
        firstResponder->setFocus();

    ControllerDocument& c = _window->documentController();
    YX_textView* editor = _window->fieldEditor();
    // No field editor, or one without an item, means nothing is being edited, and the pass then
    // speaks for the selection.
    ControllerItem* editing = editor ? static_cast<ControllerItem*>(editor->editingItem()) : nullptr;
    if (editing) {
        if (_window->outlinerDocument().document().columns().isColumnForIdentifierVisible(kCharacterCount))
            c.displayInItem(editing, kCharacterCount);
        postNotificationNameOnMainThread(ZiVValidatePanelButtonsForBeginEditingNotification, document);
    } else {
        if (c.selectedFields()->count() > 0)
            static_cast<ControllerOwner*>(_window)->enableKeyboardNavigationIfNeeded();
        postNotificationNameOnMainThread(ZiVValidatePanelButtonsForSelectedItemsNotification, document);
    }
    if (FontConfigurer* configurer = _window->fontConfigurer())
        configurer->setNeedsReloadText(true);
}

void WindowValidation::validatePanelButtonsForEditingItemsFired()
{
    _editingPass.cancel();
    if (isBusy() || !_window->isDocumentAlive())
        return;
    ControllerDocument& c = _window->documentController();
    YX_textView* editor = _window->fieldEditor();
    auto* editing = editor ? static_cast<ControllerItem*>(editor->editingItem()) : nullptr;
    if (editing) {
        // Only the counting cells of the edited item and its shown clones change while typing.
        const Columns& columns = _window->outlinerDocument().document().columns();
        const bool characters = columns.isColumnForIdentifierVisible(kCharacterCount);
        const bool words = columns.isColumnForIdentifierVisible(kWordCount);
        if (characters || words) {
            for (const QString& column : {kCharacterCount, kWordCount}) {
                if (!columns.isColumnForIdentifierVisible(column))
                    continue;
                c.displayInItem(editing, column);
                // Clones show the same text in rows of their own. The edited item may be in its
                // own clone list and was drawn just above, and clones not shown have no cell to
                // redraw.
                for (CloneItem* clone : editing->cloneItems())
                    if (auto* shown = static_cast<ControllerItem*>(clone); shown != editing && shown->isShown())
                        c.displayInItem(shown, column);
            }
            // Runs once after both columns, and not at all when neither counting column is
            // visible.
            c.updateStatisticsForEditedItem(editing);
        }
    }
    postNotificationNameOnMainThread(
        ZiVValidatePanelButtonsForEditingItemsNotification, _window->outlinerDocument().notificationObject());
}

} // namespace ziv
