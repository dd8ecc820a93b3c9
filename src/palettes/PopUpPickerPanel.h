// What the date, duration and colour-label pickers share: a small floating window opened at a
// screen point, answering its target through an action when the user confirms, closed without an
// answer on cancel or when "ZiV hide menu panel" is posted (a click elsewhere). Shown modally, the
// show call returns only once the window has closed, with the answer (if any) delivered.
#pragma once

#include "platform/values/Value.h"
#include "views/editor/QUR_transparentWindow.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QEventLoop;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace ziv {

class PopUpPickerPanel : public QObject {
public:
    // The answer: the picker's value.
    using Action = std::function<void(const Value&)>;
    // The tag of the OK button; any other tag cancels.
    static constexpr int OkTag = 1;
    // The panel's ground, calibrated white 237/255.
    static constexpr QColor Ground = QColor(237, 237, 237);

    ~PopUpPickerPanel() override;

    QUR_transparentWindow* window() const { return WIN_panel; }
    bool isVisible() const;
    bool isModal() const { return _isModal; }
    bool wasInside() const { return _wasInside; }

    // The target is not kept alive: an answer for a target that has gone is dropped.
    void showPanelAt(QPoint point, QObject* target, Action action, bool isModal);
    // The OK (tag 1) and Cancel buttons' action.
    void closeWindow(int tag);
    // Closes without answering; target and action are kept until the next show.
    void hidePanel();
    void mouseMovedAt(QPoint globalPoint);
    // The window the panel belongs to while open, so that the window system keeps it above that
    // window and places it there; null for none.
    void setOwnerWindow(QWidget* owner);

    QPushButton* okButton() const { return BTN_ok; }
    QPushButton* cancelButton() const { return BTN_cancel; }
    // The message of input that cannot be read; hidden while there is none.
    QLabel* errorLabel() const { return TEXT_error; }

protected:
    explicit PopUpPickerPanel(const QString& name);
    // The picker's controls go above the error line and the buttons.
    QVBoxLayout* contentLayout() const { return _content; }
    // Commits what is being typed; false (after showing why) keeps the panel open.
    virtual bool endEditing() { return true; }
    virtual Value value() const = 0;
    // Prepares the controls before the window is placed (the date picker's elements).
    virtual void prepareToShow() { }
    // The control that has the keyboard when the panel opens.
    virtual QWidget* initialFocus() const { return nullptr; }
    void showError(const QString& message);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void clearError();

private:
    void stopModal();

    QUR_transparentWindow* WIN_panel = nullptr;
    QVBoxLayout* _content = nullptr;
    QLabel* TEXT_error = nullptr;
    QPushButton* BTN_ok = nullptr;
    QPushButton* BTN_cancel = nullptr;
    QPointer<QObject> _target;
    Action _action;
    bool _isModal = false;
    bool _wasInside = false;
    QEventLoop* _modalLoop = nullptr;
};

} // namespace ziv
