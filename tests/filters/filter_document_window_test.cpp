/*
 * Takes one filter window from a new filter through an edit, a cancelled close, a save, an undo
 * and a redo, then loads the saved file into a second window. Callbacks set by the test answer
 * where to save and whether to save, so no dialog waits for a person. The steps share one window,
 * and each check rests on the state the step before it left.
 */
#include "filters/FilterDocumentWindow.h"
#include "filters/FilterEditor.h"

#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/FilterManager.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ziv {
namespace {

TEST(FilterDocumentWindow, ANewFilterIsEditedSavedAndReadBackAndAnEditedOneAsksBeforeClosing)
{
    QTemporaryDir dir;
    auto* window = new FilterDocumentEditorWindow;
    QPointer<FilterDocumentEditorWindow> guard(window);
    // The callback answers without an extension, while the file is later looked for as
    // mine.ziv2_filter, so the save has to add it.
    window->askSavePath = [&dir](const QString&) { return dir.path() + QStringLiteral("/mine"); };
    // A new filter: the default title and one empty root group.
    EXPECT_EQ(window->titleField()->text(), localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled")));
    FilterEditor* editor = window->filterEditor();
    ASSERT_EQ(editor->numberOfRows(), 1);
    EXPECT_EQ(editor->ruleAtRow(0)->stringForKey(FilterRuleType), TypeCondition);
    EXPECT_FALSE(window->isDocumentEdited());

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    editor->selectRows({0});
    editor->addRule(int(FilterManager::sharedInstance()->allAvailableConditions()->indexOfObject(
        Value(QStringLiteral("type.bool|condition.checked|")))));
    QApplication::processEvents();
    window->titleField()->selectAll();
    QTest::keyClicks(window->titleField(), QStringLiteral("Done"));
    EXPECT_TRUE(window->isDocumentEdited());

    // Closing asks; a cancel keeps the window.
    int asked = 0;
    window->askToSave = [&asked](const QString&) -> std::optional<bool> {
        ++asked;
        return std::nullopt;
    };
    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked, 1);

    ASSERT_TRUE(window->save());
    EXPECT_FALSE(window->isDocumentEdited());
    const QString path = dir.path() + QStringLiteral("/mine.ziv2_filter");
    ASSERT_TRUE(QFile::exists(path));
    // An undo after the save makes it edited again.
    window->undoManager().undo();
    // The edited state is measured against the saved state: undo leaves it and redo comes back to
    // it. The close below depends on this, because askToSave would still answer with a cancel.
    EXPECT_TRUE(window->isDocumentEdited());
    window->undoManager().redo();
    EXPECT_FALSE(window->isDocumentEdited());
    EXPECT_TRUE(window->close());
    QApplication::processEvents();
    // A deferred delete is not carried out by processEvents outside a running event loop, so it is
    // sent by hand before the guard is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    FilterDocumentEditorWindow reread;
    ASSERT_TRUE(reread.openFile(path));
    EXPECT_EQ(reread.titleField()->text(), QStringLiteral("Done"));
    const Ref<Array> rules = reread.filterEditor()->rules();
    ASSERT_EQ(rules->count(), 1);
    const Ref<Array> inside = rules->objectAtIndex(0).toDictionary()->arrayForKey(FilterRuleValue);
    ASSERT_EQ(inside->count(), 1);
    EXPECT_EQ(inside->objectAtIndex(0).toDictionary()->stringForKey(FilterRuleCondition), ConditionChecked);

    // A file that holds no filter is refused and changes nothing.
    QFile damaged(dir.path() + QStringLiteral("/damaged.ziv2_filter"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("nothing of the kind");
    damaged.close();
    EXPECT_FALSE(reread.openFile(damaged.fileName()));
    EXPECT_EQ(reread.titleField()->text(), QStringLiteral("Done"));
    // This window lives on the stack, so a close must not delete it.
    reread.setAttribute(Qt::WA_DeleteOnClose, false);
}

} // namespace
} // namespace ziv
