// Helpers of the style document tests: archives written and read as files, and the named styles
// editor's rows reached as a user reaches them.
#pragma once

#include "platform/values/Archiver.h"
#include "stylesheet_editors/NamedStylesEditor.h"

#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace ziv::test {

inline Ref<Dictionary> readArchive(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return unarchiveObjectWithData(file.readAll()).toDictionary();
}

inline void writeArchive(const QString& path, const Value& root)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archivedDataWithRootObject(root));
}

// The list item of a row: a named style's, or an entry's under it.
inline QTreeWidgetItem* listItemOfRow(NamedStylesEditor* editor, int row)
{
    int tag = -1, entry = -1;
    if (!editor->rowPosition(row, &tag, &entry))
        return nullptr;
    QTreeWidgetItem* top = editor->list()->topLevelItem(tag);
    return entry < 0 ? top : top->child(entry);
}

// Clicks a row's button column (the named style's menu, an entry's menu) and chooses by title.
inline void chooseFromRowButton(NamedStylesEditor* editor, int row, const QString& title)
{
    QTreeWidgetItem* item = listItemOfRow(editor, row);
    ASSERT_TRUE(item);
    bool chosen = false;
    NamedStylesEditor::popUpHandlerForTesting() = [&](QMenu* menu) {
        for (QAction* action : menu->actions())
            if (action->text() == title && action->isEnabled()) {
                action->trigger();
                chosen = true;
                return;
            }
    };
    const QRect rect = editor->list()->visualItemRect(item);
    const int x = editor->list()->header()->sectionPosition(1) + 8;
    QTest::mouseClick(editor->list()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, rect.center().y()));
    NamedStylesEditor::popUpHandlerForTesting() = nullptr;
    EXPECT_TRUE(chosen) << title.toStdString();
}

} // namespace ziv::test
