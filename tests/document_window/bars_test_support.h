// Fixtures of the toolbar and bar tests: a shown, active window over a small outline whose
// deferred passes run after a short delay, and clicks into an item's text.
#pragma once

#include "document_window/window_test_support.h"

#include "document_window/WindowToolbar.h"
#include "views/editor/YX_textView.h"

#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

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

// A click on the item's text: the field editor edits it.
inline void clickIntoText(DocumentWindow& window, ControllerItem* item)
{
    window.documentController().setCursoredField(FieldText);
    QTest::mouseClick(window.viewController().focusedBaseView(), Qt::LeftButton, {}, textCenterOnPane(window, item));
    QApplication::processEvents();
}

// Lets the pending deferred passes run.
inline void runDeferredPasses()
{
    QTest::qWait(int(kTestGuiDelay * 1000) * 5 + 30);
}

// The button that shows a toolbar item.
inline QToolButton* buttonOf(QToolBar* toolbar, QAction* item)
{
    return item ? qobject_cast<QToolButton*>(toolbar->widgetForAction(item)) : nullptr;
}

} // namespace ziv::test
