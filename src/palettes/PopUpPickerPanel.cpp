/*
 * Builds a window with a picker's controls, an error line and the OK and Cancel buttons, and runs
 * its shows. showPanelAt stores target and action, calls the subclass's hooks, opens the window
 * and, for a modal show, waits in a nested event loop. The buttons and the key filter both end in
 * closeWindow, which reads the answer through value() and passes it to the action. A posted hide
 * notification goes to hidePanel instead, which answers nobody. Both ways stop the nested loop
 * through the shared _modalLoop.
 */
#include "palettes/PopUpPickerPanel.h"

#include "palettes/PopUpPanelGroundView.h"
#include "toolbox/NotificationBus.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace ziv {

PopUpPickerPanel::PopUpPickerPanel(const QString& name)
{
    WIN_panel = new QUR_transparentWindow(QUR_transparentWindow::PopUpMenuLevel);
    WIN_panel->setObjectName(name);
    // The pickers take typed values, and stand as plain opaque panels.
    WIN_panel->setCanBecomeKeyWindow(true);
    WIN_panel->setOpaque(true);
    WIN_panel->setBackgroundColor(Ground);
    auto* panel = new PopUpPanelGroundView(Ground, QColor(160, 160, 160), 0);
    panel->setObjectName(QStringLiteral("VIEW_content"));
    WIN_panel->setContentView(panel);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    // A nested layout keeps the place at the top, so controls that a subclass adds after this
    // constructor still land above the error line and the buttons.
    _content = new QVBoxLayout;
    _content->setSpacing(6);
    layout->addLayout(_content);

    TEXT_error = new QLabel(WIN_panel);
    TEXT_error->setObjectName(QStringLiteral("TEXT_error"));
    TEXT_error->setStyleSheet(QStringLiteral("color: #c00000;"));
    TEXT_error->setWordWrap(true);
    TEXT_error->hide();
    layout->addWidget(TEXT_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BTN_cancel = new QPushButton(tr("Cancel"), WIN_panel);
    BTN_cancel->setObjectName(QStringLiteral("BTN_cancel"));
    BTN_cancel->setAutoDefault(false);
    BTN_ok = new QPushButton(tr("OK"), WIN_panel);
    BTN_ok->setObjectName(QStringLiteral("BTN_ok"));
    BTN_ok->setDefault(true);
    buttons->addWidget(BTN_cancel);
    buttons->addWidget(BTN_ok);
    layout->addLayout(buttons);
    connect(BTN_ok, &QPushButton::clicked, this, [this] { closeWindow(OkTag); });
    connect(BTN_cancel, &QPushButton::clicked, this, [this] { closeWindow(0); });

    auto* center = &NotificationCenter::defaultCenter();
    center->addObserver(
        this, [this](const Notification&) { hidePanel(); }, ZiVHideMenuPanelNotification, Value());
    center->addObserver(
        this,
        [this](const Notification& notification) {
            // The notification carries the mouse event as a bare pointer, which is used here and
            // not kept.
            if (const auto* event = static_cast<const QMouseEvent*>(notification.object.toPointer()))
                mouseMovedAt(event->globalPosition().toPoint());
        },
        ZiVMouseMovedNotification, Value());
}

PopUpPickerPanel::~PopUpPickerPanel()
{
    // The observers' callbacks capture this and use the window, so they are removed before the
    // window is deleted.
    NotificationCenter::defaultCenter().removeObserver(this);
    stopModal();
    delete WIN_panel;
}

bool PopUpPickerPanel::isVisible() const
{
    return WIN_panel->isVisible();
}

void PopUpPickerPanel::showPanelAt(QPoint point, QObject* target, Action action, bool isModal)
{
    // A caller still waiting on an earlier show gets no answer rather than waiting for ever.
    stopModal();
    _target = target;
    _action = std::move(action);
    _isModal = isModal;
    _wasInside = false;
    clearError();
    // Runs before the filter is installed and the size is taken, so that controls made or changed
    // here are covered by both.
    prepareToShow();
    // Return confirms and Escape cancels from any control of the panel, also from those (the
    // calendar) that would keep the key to themselves.
    WIN_panel->installEventFilter(this);
    // The controls are looked up anew at each show. Qt keeps one entry per filter object, so
    // installing it again does not make a key press arrive twice.
    for (QWidget* control : WIN_panel->findChildren<QWidget*>())
        control->installEventFilter(this);
    // A modal show waits in an event loop of its own but leaves the other windows unblocked: a
    // click on one must reach the application, which then closes the picker.
    WIN_panel->adjustSize();
    WIN_panel->move(point);
    WIN_panel->show();
    WIN_panel->raise();
    WIN_panel->activateWindow();
    if (QWidget* first = initialFocus())
        first->setFocus(Qt::PopupFocusReason);
    if (!isModal)
        return;
    // The loop lives on the stack, so _modalLoop is valid just while exec() runs and is cleared
    // straight after.
    QEventLoop loop;
    _modalLoop = &loop;
    loop.exec();
    _modalLoop = nullptr;
}

bool PopUpPickerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !WIN_panel->isVisible())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the numeric keypad carries the keypad modifier, so that one is let pass. With
    // Shift, Ctrl or Alt held, the key goes on to the control.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QObject::eventFilter(watched, event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        closeWindow(OkTag);
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        closeWindow(0);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PopUpPickerPanel::closeWindow(int tag)
{
    // Typed input that cannot be read keeps the panel open with its message, never answered.
    if (tag == OkTag && !endEditing())
        return;
    // quit() just marks the loop to end. exec() returns after the current handler has finished, so
    // the action below has run before a modal showPanelAt returns.
    stopModal();
    WIN_panel->hide();
    if (tag == OkTag && _target && _action) {
        // The local copy stays alive during the call even if _action is assigned meanwhile.
        const Action action = _action;
        action(value());
    }
    _target = nullptr;
    _action = nullptr;
}

void PopUpPickerPanel::hidePanel()
{
    if (!WIN_panel->isVisible())
        return;
    stopModal();
    WIN_panel->hide();
}

void PopUpPickerPanel::mouseMovedAt(QPoint globalPoint)
{
    // Both rectangle and point are in screen coordinates. Once set, the flag stays until the next
    // show, even if the pointer leaves.
    if (WIN_panel->frameGeometry().contains(globalPoint))
        _wasInside = true;
}

void PopUpPickerPanel::setOwnerWindow(QWidget* owner)
{
    // Asking for the id makes Qt create the native window. Before that windowHandle() is null and
    // there is nothing to set a parent on.
    WIN_panel->winId();
    QWindow* window = owner && owner->window() ? owner->window()->windowHandle() : nullptr;
    if (WIN_panel->windowHandle())
        WIN_panel->windowHandle()->setTransientParent(window);
}

void PopUpPickerPanel::stopModal()
{
    if (_modalLoop)
        _modalLoop->quit();
}

void PopUpPickerPanel::showError(const QString& message)
{
    TEXT_error->setText(message);
    TEXT_error->show();
    // The message takes up room that was not counted when the window was sized, so the size is
    // worked out again.
    WIN_panel->adjustSize();
}

void PopUpPickerPanel::clearError()
{
    TEXT_error->clear();
    TEXT_error->hide();
}

} // namespace ziv
