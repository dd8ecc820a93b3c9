/*
 * Builds the connection bar and keeps its buttons in step with the item at the cursor, the
 * selection and the access history. The connect, disconnect and history-step buttons are bound to
 * action names, while the list and history buttons have no action and open pop-ups through direct
 * connections. The constructor names the notifications to observe, and refresh() asks the
 * document's controller for the button states. The object names given at creation are the keys by
 * which refresh() and the pop-ups find the buttons again.
 */
#include "panes/LinkPalette.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/LinkPointerMenus.h"
#include "model/ControllerItem.h"
#include "platform/services/StringTables.h"
#include "toolbox/NotificationBus.h"
#include "panes/PaneShared.h"

#include <QMenu>
#include <QToolButton>

namespace ziv {

namespace {
} // namespace

LinkPalette::LinkPalette(DocumentWindow* document)
    : BarPalette(document, QStringLiteral("LinkPalette"), QStringLiteral("window.show_connection_bar"))
{
    QToolButton* list = addButton(QStringLiteral("BTN_list"), QStringLiteral("connection_list_s"),
        guiString("%d connections.").replace(QStringLiteral("%d"), QStringLiteral("0")), QString());
    connect(list, &QToolButton::clicked, this, [this] { popupConnectionList(); });
    addSpace();
    addButton(QStringLiteral("BTN_previous"), QStringLiteral("go_previous_s"), toolbarString("Back"),
        QStringLiteral("goPreviousObjectAccessHistory:"));
    QToolButton* history = addButton(QStringLiteral("BTN_history"), QStringLiteral("history_list_s"),
        guiString("History"), QString());
    connect(history, &QToolButton::clicked, this, [this] { popupAccessHistoryList(); });
    addButton(QStringLiteral("BTN_next"), QStringLiteral("go_next_s"), toolbarString("Forward"),
        QStringLiteral("goNextObjectAccessHistory:"));
    addSpace();
    // The four connectSelectedObjects: buttons differ in the last argument: 0 plain, 1 forward, 2
    // backward, 3 two-way.
    addButton(QStringLiteral("BTN_connect"), QStringLiteral("connect_s"), toolbarString("Connect"),
        QStringLiteral("connectSelectedObjects:"), 0);
    addButton(QStringLiteral("BTN_connect_edit"), QStringLiteral("connect_edit_s"), toolbarString("Connect\u2026"),
        QStringLiteral("enterLinkDescription:"));
    addButton(QStringLiteral("BTN_connect_forward"), QStringLiteral("connect_forward_s"),
        toolbarString("Connect (Forward)"), QStringLiteral("connectSelectedObjects:"), 1);
    addButton(QStringLiteral("BTN_connect_backward"), QStringLiteral("connect_backward_s"),
        toolbarString("Connect (Backward)"), QStringLiteral("connectSelectedObjects:"), 2);
    addButton(QStringLiteral("BTN_connect_two_way"), QStringLiteral("connect_two_way_s"),
        toolbarString("Connect (Two-Way)"), QStringLiteral("connectSelectedObjects:"), 3);
    addSpace();
    addButton(QStringLiteral("BTN_disconnect_all"), QStringLiteral("disconnect_all_s"), toolbarString("Disconnect All"),
        QStringLiteral("disconnectAllToSelectedObjects:"));
    addStretch();
    observe({ZiVValidatePanelButtonsForSelectedItemsNotification, ZiVValidatePanelButtonsForBeginEditingNotification,
        ZiVValidatePanelButtonsForEditingItemsNotification, ZiVTextAtCursorChangeNotification});
}

// Expects a current document, whose controller it takes at once. The history list button follows
// the test for clearing the history, and one test decides for the five connect buttons together.
void LinkPalette::refresh()
{
    ControllerDocument& c = currentDocument()->documentController();
    control(QStringLiteral("BTN_next"))->setEnabled(c.canGoNextObjectAccessHistory());
    control(QStringLiteral("BTN_history"))->setEnabled(c.canClearObjectAccessHistory());
    control(QStringLiteral("BTN_previous"))->setEnabled(c.canGoPreviousObjectAccessHistory());
    const bool canConnect = c.canWriteLinkDescriptionAtCursorToSelectedObjects();
    for (const char* name :
        {"BTN_connect", "BTN_connect_forward", "BTN_connect_backward", "BTN_connect_two_way", "BTN_connect_edit"})
        control(QString::fromLatin1(name))->setEnabled(canConnect);
    control(QStringLiteral("BTN_disconnect_all"))->setEnabled(c.canDisconnectAllToSelectedObjects());
    ControllerItem* item = c.itemAtCursor();
    // Without an item at the cursor there are no ends, so n is 0: the list button is disabled and
    // its tooltip shows 0. With three ends it is enabled and 3 replaces %d in the translated text.
    const Ref<Array> ends = item ? c.destinationsToConnectionForObject(item->pointerDictionary()) : Ref<Array>();
    const qsizetype n = ends ? ends->count() : 0;
    QToolButton* list = control(QStringLiteral("BTN_list"));
    list->setEnabled(n > 0);
    list->setToolTip(guiString("%d connections.").replace(QStringLiteral("%d"), QString::number(n)));
}

void LinkPalette::popupConnectionList()
{
    if (DocumentWindow* window = currentDocument())
        window->popupConnectionList(control(QStringLiteral("BTN_list")));
}

// An empty or absent history opens no menu. The entries are listed in the order in which they are
// stored, and the menu is given the action accessToSelectedConnection: for them.
void LinkPalette::popupAccessHistoryList()
{
    DocumentWindow* window = currentDocument();
    if (!window)
        return;
    const Ref<Array> history = window->documentController().objectAccessHistory();
    if (!history || history->count() == 0)
        return;
    std::vector<LinkListElement> elements;
    for (const Value& pointer : *history)
        elements.push_back({pointer.toDictionary(), nullptr});
    // The menu lives on the stack, so popUpMenuAtView must not return before the menu is finished
    // with.
    QMenu menu(window);
    fillLinkItemsMenu(&menu, elements, guiString("History"), window, QStringLiteral("accessToSelectedConnection:"),
        *window, true);
    popUpMenuAtView(&menu, control(QStringLiteral("BTN_history")));
}

} // namespace ziv
