// Fixtures of the toolbar and bar tests: a shown, active window over a small outline whose
// deferred passes run after a short delay, clicks into an item's text, and waits for the passes.
#pragma once

#include "document_window/window_test_support.h"

#include "document_window/WindowToolbar.h"
#include "document_window/WindowValidation.h"
#include "views/editor/YX_textView.h"

#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace ziv::test {

// The delay of the deferred passes in these tests, in seconds.
inline constexpr double kTestGuiDelay = 0.02;

struct BarsWindow {
    explicit BarsWindow(int items = 3, const Ref<Dictionary>& attributes = nullptr, WindowBarFactory* bars = nullptr)
        : open(writePackage(folder.path(), items, attributes))
    {
        if (bars)
            open.window->setBarFactory(bars);
        Ref<Dictionary> preferences = Dictionary::create();
        preferences->setObject(Value(kTestGuiDelay), QStringLiteral("global.GuiDelayTime"));
        open.window->setPreferences(preferences);
        // Wide enough for every item of the default toolbar.
        open.window->resize(1200, 700);
        open.show();
        activate(*open.window);
    }
    DocumentWindow& window() { return *open.window; }
    ControllerDocument& controller() { return open.window->documentController(); }

    QTemporaryDir folder;
    OpenWindow open;
};

// Where the text of an item lies on the focused pane's widget.
inline QPoint textCenterOnPane(DocumentWindow& window, ControllerItem* item)
{
    YX_baseView* pane = window.viewController().focusedBaseView();
    const QRectF rect = window.documentController().cursoredFieldRectForItem(item);
    const QRectF visible = pane->visibleRect();
    const double scale = visible.width() > 0 ? pane->width() / visible.width() : 1.0;
    return QPointF((rect.center().x() - visible.x()) * scale, (rect.center().y() - visible.y()) * scale).toPoint();
}

// A click on the item's text: the field editor edits it. The pane finds what lies under the
// mouse among the rows it painted last, so the click waits until the item's row has been painted
// (on a busy machine the first paint of a window shown a moment ago may still be to come).
inline void clickIntoText(DocumentWindow& window, ControllerItem* item)
{
    window.documentController().setCursoredField(FieldText);
    YX_baseView* pane = window.viewController().focusedBaseView();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<ControllerItem*>& painted = pane->onScreenItems();
            return std::find(painted.begin(), painted.end(), item) != painted.end();
        },
        60000));
    QTest::mouseClick(pane, Qt::LeftButton, {}, textCenterOnPane(window, item));
    QApplication::processEvents();
}

// Lets the pending deferred passes run.
inline void runDeferredPasses()
{
    QTest::qWait(int(kTestGuiDelay * 1000) * 5 + 30);
}

// Runs events until the window's validation pass and the refreshes it asks of the bars have run.
// The validation requests each bar's refresh before it ends, so when none is pending all have
// run, however long a busy machine takes to get to them. False if they never settle.
template<class... Bars> [[nodiscard]] bool settleBars(DocumentWindow& window, const Bars*... bars)
{
    return QTest::qWaitFor(
        [&] { return !window.windowValidation().hasPendingPass() && (!bars->isRefreshPending() && ...); }, 60000);
}

// The button that shows a toolbar item.
inline QToolButton* buttonOf(QToolBar* toolbar, QAction* item)
{
    return item ? qobject_cast<QToolButton*>(toolbar->widgetForAction(item)) : nullptr;
}

} // namespace ziv::test
