// What every bar of a document window shares: its strip of controls over a gradient background,
// the near-transparent mask laid over it while a refresh is pending (so a click cannot hit a
// button whose state is stale), the notifications it listens to for its own document, and the
// deferred refresh that collapses a burst of them into one pass "global.GuiDelayTime" later.
//
// A bar never changes the document itself: its buttons send the window's menu actions, and it
// takes each button's state from the window's validation of that action.
#pragma once

#include "document_window/DebouncedPass.h"
#include "platform/values/Value.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <initializer_list>

class QAction;
class QHBoxLayout;
class QToolButton;

namespace ziv {

class DocumentWindow;

// The gradient strip behind the bars (`ToolbarBackgroundView`).
class ToolbarBackgroundView : public QWidget {
public:
    explicit ToolbarBackgroundView(QWidget* parent = nullptr);
    bool isVertical() const { return _isVertical; }
    void setIsVertical(bool vertical)
    {
        _isVertical = vertical;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _isVertical = false;
};

class BarPalette : public QObject {
public:
    // `showKey` is the document attribute that shows the bar ("window.show_item_bar", ...).
    BarPalette(DocumentWindow* document, const QString& name, const QString& showKey);
    ~BarPalette() override;

    // The bar's view; the window places it and deletes it when the bar is hidden, which ends the
    // bar too.
    QWidget* view() const { return VIEW_panel; }
    QWidget* maskView() const { return VIEW_mask; }
    DocumentWindow* currentDocument() const { return _document; }
    // The window is alive and the bar's attribute is on.
    bool isPaletteShown() const;

    // A notification arrived: the refresh is scheduled (and the mask shown) while the bar is shown.
    void validatePanelButtonsForSelectedItems();
    // The refresh; then the mask goes.
    void doValidatePanelButtonsForSelectedItems();
    bool isRefreshPending() const;
    int refreshCount() const { return _refreshes; }
    // Cancels what is pending and leaves the notification centre.
    void willRelease();

    // A control of the bar by its name (`BTN_lock`, `PUB_sort`, ...); null when none.
    QToolButton* control(const QString& name) const;

protected:
    // Sets every control from the document's state.
    virtual void refresh() = 0;
    // The notifications of the bar, each with its document as object, to the refresh.
    void observe(std::initializer_list<QString> names);
    // A button sending `action` with `tag` to the document window, showing an image.
    QToolButton* addButton(const QString& name, const QString& image, const QString& toolTip, const QString& action,
        int tag = 0);
    // A pull-down whose entries send actions to the document window.
    QToolButton* addPopUp(const QString& name, const QString& title, int width = 0);
    QAction* addPopUpEntry(QToolButton* popUp, const QString& title, const QString& action, int tag);
    void addSpace(int width = 8);
    void addStretch();
    // The button's action as the window's validation leaves it: enabled state, title and state.
    bool validateButton(QToolButton* button) const;
    QString buttonTitle(QToolButton* button) const;
    void setFace(QToolButton* button, const QString& image, const QString& toolTip) const;
    bool isDocumentLocked() const;
    Value documentObject() const;
    // Lays the mask over the bar and requests the deferred pass "global.GuiDelayTime" from now.
    void maskAndRequest(DebouncedPass& pass);

    QWidget* VIEW_panel = nullptr;
    // The controls at their natural width: a window narrower than the bar clips it at the right.
    QWidget* _strip = nullptr;
    QWidget* VIEW_mask = nullptr;
    QHBoxLayout* _layout = nullptr;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<DocumentWindow> _document;
    DebouncedPass _refresh {[this] { doValidatePanelButtonsForSelectedItems(); }};
    QString _showKey;
    int _refreshes = 0;
    bool _released = false;
};

} // namespace ziv
