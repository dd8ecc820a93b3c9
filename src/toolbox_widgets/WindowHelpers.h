// Small helpers on views and windows: the enclosing scroll view, and the widget end of the
// responder chain (the focused widget, its window and the window's document).
#pragma once

#include "platform/actions/ActionDispatcher.h"

#include <QPointer>

class QAbstractScrollArea;
class QWidget;

namespace ziv {

class Responder;

// The nearest scroll view among the view and its enclosing views; null when there is none.
QAbstractScrollArea* scrollViewForView(QWidget* view);

// The nearest responder among the widget and its enclosing widgets; null when there is none.
Responder* responderForWidget(QWidget* widget);
// The nearest responder among the enclosing widgets only: what a widget's nextResponder answers.
Responder* nextResponderForWidget(const QWidget* widget);

// The window's document: the last object of the window's part of the chain.
void setWindowDelegate(QWidget* window, Responder* delegate);
Responder* windowDelegate(const QWidget* window);

// The key window is the active window; the main window the last active window that has a
// document, when another window (a palette) is key.
class WidgetFocusChain final : public FocusChain {
public:
    WidgetFocusChain();
    ~WidgetFocusChain() override;

    WindowResponders keyWindowResponders() const override;
    WindowResponders mainWindowResponders() const override;

    // Sets this chain on the shared dispatcher.
    void install();

private:
    static WindowResponders respondersOfWindow(QWidget* window);
    void noteActiveWindow();

    QPointer<QWidget> _mainWindow;
    QMetaObject::Connection _connection;
};

} // namespace ziv
