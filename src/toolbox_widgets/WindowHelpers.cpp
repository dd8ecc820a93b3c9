/*
 * Climbs the widget tree to find scroll views and responders, and gives the action dispatcher the
 * responders of the active window and of the last active window that has a delegate. Each focus
 * change runs noteActiveWindow, which remembers that second window; everything else is worked out
 * from Qt's focus state when a query comes. The dispatcher knows a chain only after install.
 */
#include "toolbox_widgets/WindowHelpers.h"

#include "platform/actions/Responder.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace ziv {

namespace {
constexpr const char* delegateProperty = "ziv.windowDelegate";
} // namespace

QAbstractScrollArea* scrollViewForView(QWidget* view)
{
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* scrollView = qobject_cast<QAbstractScrollArea*>(w))
            return scrollView;
    return nullptr;
}

Responder* responderForWidget(QWidget* widget)
{
    // parentWidget() also crosses window borders, so the search from a dialog with a parent widget
    // can end at a responder in the parent's window.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* responder = dynamic_cast<Responder*>(w))
            return responder;
    return nullptr;
}

Responder* nextResponderForWidget(const QWidget* widget)
{
    return widget ? responderForWidget(widget->parentWidget()) : nullptr;
}

void setWindowDelegate(QWidget* window, Responder* delegate)
{
    if (window)
        window->setProperty(delegateProperty, QVariant::fromValue(WeakResponder(delegate)));
}

Responder* windowDelegate(const QWidget* window)
{
    return window ? window->property(delegateProperty).value<WeakResponder>().get() : nullptr;
}

WidgetFocusChain::WidgetFocusChain()
{
    // The chain is no QObject, so qApp serves as the context and the lambda holds a bare this: the
    // destructor has to disconnect it.
    _connection = QObject::connect(qApp, &QApplication::focusChanged, qApp, [this] { noteActiveWindow(); });
    noteActiveWindow();
}

WidgetFocusChain::~WidgetFocusChain()
{
    QObject::disconnect(_connection);
    // Another chain may have been installed since, and that one must stay in place.
    if (ActionDispatcher::sharedDispatcher().focusChain() == this)
        ActionDispatcher::sharedDispatcher().setFocusChain(nullptr);
}

void WidgetFocusChain::install()
{
    ActionDispatcher::sharedDispatcher().setFocusChain(this);
}

void WidgetFocusChain::noteActiveWindow()
{
    QWidget* window = QApplication::activeWindow();
    // A window without a delegate, or no active window at all, leaves the remembered one
    // unchanged.
    if (window && windowDelegate(window))
        _mainWindow = window;
}

WindowResponders WidgetFocusChain::respondersOfWindow(QWidget* window)
{
    WindowResponders responders;
    if (!window)
        return responders;
    QWidget* focus = QApplication::focusWidget();
    // The focus counts only when it lies in the window asked about; otherwise firstResponder is
    // left unset.
    if (focus && focus->window() == window)
        responders.firstResponder = responderForWidget(focus);
    responders.window = dynamic_cast<Responder*>(window);
    responders.delegate = windowDelegate(window);
    return responders;
}

WindowResponders WidgetFocusChain::keyWindowResponders() const
{
    return respondersOfWindow(QApplication::activeWindow());
}

WindowResponders WidgetFocusChain::mainWindowResponders() const
{
    QWidget* key = QApplication::activeWindow();
    // Empty when the main window is also the key window, so one window is not reported in both
    // roles.
    if (!_mainWindow || _mainWindow == key)
        return {};
    WindowResponders responders;
    responders.window = dynamic_cast<Responder*>(_mainWindow.data());
    responders.delegate = windowDelegate(_mainWindow);
    // The main window's own focused view, remembered by the window while it is not active.
    if (QWidget* focus = _mainWindow->focusWidget())
        responders.firstResponder = responderForWidget(focus);
    return responders;
}

} // namespace ziv
