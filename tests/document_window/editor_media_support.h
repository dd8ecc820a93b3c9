// Helpers of the field editor's spelling and picture tests: an item put under the field editor as
// a click would, the editor's menus looked at instead of shown, and drops sent as a file manager
// sends them.
#pragma once

#include "window_test_support.h"

#include "views/editor/YX_textView.h"

#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

namespace ziv::test {

// The field editor on the item's text, with the keyboard focus.
inline YX_textView* editItem(DocumentWindow& window, ControllerItem* item)
{
    ControllerDocument& controller = window.documentController();
    controller.setCursoredItemPointer(controller.pointerDictionaryWithItem(item), false);
    controller.setCursoredField(FieldText);
    controller.setEditingWoUndo(true, item, true);
    YX_textView* editor = window.fieldEditor();
    editor->setFocus();
    QApplication::processEvents();
    return editor;
}

// The titles of a menu's entries ("-" for a separator).
inline QStringList menuTitles(const QMenu* menu)
{
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

inline QAction* menuEntryTitled(const QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// The menu a real right click at the point would show, with its entries looked at (and run) by
// `use` while it stands.
inline void withContextMenu(YX_textView* editor, const QPoint& point, const std::function<void(QMenu*)>& use)
{
    auto& presenter = YX_textView::contextMenuPresenter();
    const auto shown = presenter;
    bool presented = false;
    presenter = [&](QMenu* menu, const QPoint&) {
        presented = true;
        use(menu);
    };
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, editor->viewport()->mapToGlobal(point), Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &event);
    presenter = shown;
    EXPECT_TRUE(presented);
}

// Files dropped on the editor at the point, offered for copying, moving and linking.
inline void dropFiles(YX_textView* editor, const QStringList& paths, const QPoint& at)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &move);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &drop);
    QApplication::processEvents();
}

} // namespace ziv::test
