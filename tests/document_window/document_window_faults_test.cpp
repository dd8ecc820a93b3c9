#include "context_menu_support.h"
#include "window_test_support.h"

#include "controller/StructureSupport.h"
#include "model/GoneRowsKept.h"
#include "model/Outline.h"
#include "platform/services/UndoManager.h"
#include "views/editor/YX_textView.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSplitter>
#include <algorithm>
#include <set>
#include <stdexcept>

namespace ziv::test {
namespace {

// Revert freed every item of the outline while the selection, the rows shown, the panes and the
// field editor still held some: the next command or repaint read freed memory.
TEST(DocumentWindowFaults, RevertLetsGoOfEveryItemBeforeTheReadAndShowsTheOutlineRead)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 6));
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    ControllerDocument& controller = window.documentController();
    Outline& before = window.outlinerDocument().document().outline();
    ControllerItem* first = firstItem(window);
    const QString firstText = textOf(first);
    auto* second = static_cast<ControllerItem*>(first->lower());
    ASSERT_TRUE(second);
    window.performAction(QStringLiteral("splitEditor:"));
    ASSERT_EQ(window.viewController().drawingBaseViews().size(), 2u);
    controller.changeActiveTextTo(first, FieldText, false);
    ASSERT_TRUE(window.fieldEditor()->editingItem());
    window.fieldEditor()->textCursor().insertText(QStringLiteral("edited "));
    window.fieldEditor()->forceStoreCurrentEditingTextToItem();
    ASSERT_NE(textOf(first), firstText);
    Ref<Array> selection = Array::create();
    for (ControllerItem* item : {first, second}) {
        Ref<Dictionary> pointer = item->pointerDictionary();
        pointer->setObject(FieldItem, PointerField);
        selection->addObject(pointer);
    }
    controller.selectObjectsWithPointers(selection);
    ASSERT_EQ(controller.selectedItems().size(), 2u);
    QApplication::processEvents();

    open.questions.revertAnswer = true;
    window.performAction(QStringLiteral("revertDocumentToSaved:"));
    QApplication::processEvents();

    // Only items of the outline read are held; compared by address, never read.
    Outline& outline = window.outlinerDocument().document().outline();
    const std::vector<OutlineItem*>& items = outline.items();
    const std::set<const void*> live(items.begin(), items.end());
    auto allLive = [&](const std::vector<ControllerItem*>& held) {
        return std::all_of(held.begin(), held.end(), [&](ControllerItem* item) { return live.count(item) == 1; });
    };
    EXPECT_TRUE(allLive(controller.selectedItems()));
    EXPECT_TRUE(allLive(controller.selectedItemFields()));
    EXPECT_TRUE(allLive(controller.displayedItemsArray()));
    ASSERT_FALSE(window.viewController().drawingBaseViews().empty());
    for (YX_baseView* pane : window.viewController().drawingBaseViews())
        EXPECT_TRUE(allLive(pane->onScreenItems()));
    if (OutlineItem* editing = window.fieldEditor()->editingItem())
        EXPECT_EQ(live.count(editing), 1u);
    EXPECT_FALSE(controller.displayedItemsArray().empty()) << "the rows read are shown";
    EXPECT_EQ(textOf(firstItem(window)), firstText);
    EXPECT_FALSE(window.outlinerDocument().isDocumentEdited());
    (void)before;

    // Commands on the selection and a repaint run on the outline read.
    Ref<Array> again = Array::create();
    Ref<Dictionary> pointer = firstItem(window)->pointerDictionary();
    pointer->setObject(FieldItem, PointerField);
    again->addObject(pointer);
    controller.selectObjectsWithPointers(again);
    window.performAction(QStringLiteral("copy:"));
    window.performAction(QStringLiteral("moveItemToBelow:"));
    EXPECT_FALSE(open.grab().isNull());
    EXPECT_EQ(textOf(static_cast<ControllerItem*>(firstItem(window)->lower())), firstText);
}

TEST(DocumentWindowFaults, AnOlderFormatDocumentStaysEditedAndIsRegisteredOnlyOnceSaved)
{
    QTemporaryDir dir;
    const QString oldPath = dir.filePath(QStringLiteral("old.qur1"));
    {
        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        fillDocument(owner, 4);
        DocumentError error;
        // The writer writes the present format only; the reader takes the package as the older one.
        ASSERT_TRUE(owner.saveToURL(QUrl::fromLocalFile(oldPath), kZivDocumentType, SaveOperation::Save, &error));
    }
    OpenWindow open(oldPath, kQurDocumentType);
    ASSERT_TRUE(open.opened);
    QStringList registered;
    open.window->setOpenDocumentRegistry([&](const QString& path) { registered.append(path); });
    open.show();
    DocumentWindow& window = *open.window;
    const QString newPath = dir.filePath(QStringLiteral("old.ziv2"));
    EXPECT_EQ(window.outlinerDocument().fileName(), newPath);
    EXPECT_EQ(window.outlinerDocument().fileType(), kZivDocumentType);
    // Its conversion is on no undo stack, and it is unsaved all the same.
    EXPECT_TRUE(window.outlinerDocument().isDocumentEdited());
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_TRUE(registered.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(newPath));

    window.performAction(QStringLiteral("saveDocument:"));
    EXPECT_TRUE(QFileInfo::exists(newPath));
    EXPECT_TRUE(QFileInfo::exists(oldPath));
    EXPECT_EQ(registered, QStringList {newPath});
    EXPECT_FALSE(window.outlinerDocument().isDocumentEdited());
}

// A bar whose construction fails in the middle of the make-up.
class FailingBars : public WindowBarFactory {
public:
    QWidget* makeBar(WindowBar, QWidget*) override { throw std::runtime_error("no bar"); }
};

TEST(DocumentWindowFaults, AFailedMakeUpShowsTheWindowAndTheError)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3,
        Dictionary::create({{QStringLiteral("window.show_format_bar"), Value(true)}})));
    FailingBars bars;
    open.window->setBarFactory(&bars);
    LogLines log;
    open.show();
    DocumentWindow& window = *open.window;
    EXPECT_EQ(open.questions.problems.size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("*** makeUpWindow: Caught")));
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_TRUE(window.windowSplitView()->isVisible());
    EXPECT_FALSE(window.isMakingUpWindow());
    // Showing it again does not start a second make-up.
    window.hide();
    window.show();
    EXPECT_EQ(open.questions.problems.size(), 1);
}

TEST(DocumentWindowFaults, TagsBeyondTheirListDisableTheItem)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3,
        Dictionary::create({{QStringLiteral("document.tags"),
            Value(Array::create({Value(Dictionary::create({{QStringLiteral("name"), Value(QStringLiteral("a"))}}))}))}})));
    open.show();
    DocumentWindow& window = *open.window;
    ControllerDocument& controller = window.documentController();
    ControllerItem* item = static_cast<ControllerItem*>(window.outlinerDocument().document().outline().topItem()->bottomChild());
    controller.setCursoredItemPointer(controller.pointerDictionaryWithItem(item), false);
    struct Case {
        const char* action;
        int tag;
        bool disabled;
    };
    const Case cases[] = {
        {"setNamedStyleToItem:", 0, false},
        {"setNamedStyleToItem:", 1, true},
        {"setNamedStyleToItem:", 50, true},
        {"toggleCustomColumn:", 0, true}, // no user columns
        {"accessToSelectedConnection:", 0, true}, // empty access history
        {"focusSelectedConnectedObject:", 2, true}, // no connections
    };
    for (const Case& c : cases) {
        QAction menuItem;
        setMenuItemAction(&menuItem, QString::fromLatin1(c.action));
        setMenuItemTag(&menuItem, c.tag);
        const std::optional<bool> verdict = window.validateMenuItem(&menuItem);
        EXPECT_EQ(verdict == std::optional<bool>(false), c.disabled) << c.action << " " << c.tag;
    }
}

// The rows of a large family that was collapsed are kept for its next expansion, megabytes of
// them; once the window goes nothing can expand that family again, and they go with it.
TEST(DocumentWindowFaults, TheRowsKeptFromALargeCollapseGoWithTheWindow)
{
    std::vector<std::pair<QString, int>> rows {{QStringLiteral("large family"), 1}};
    for (int i = 0; i < 6000; ++i)
        rows.emplace_back(QStringLiteral("member %1").arg(i), 2);
    rows.emplace_back(QStringLiteral("after"), 1);
    {
        TreeWindow tree(rows);
        ASSERT_TRUE(tree.open.opened);
        DocumentWindow& window = showActive(tree.open);
        ControllerDocument& controller = window.documentController();
        ControllerItem* family = itemNamed(window, QStringLiteral("large family"));
        ASSERT_EQ(controller.displayedItemsArray().size(), rows.size());
        const std::size_t before = goneRowsBytesHeld();
        controller.setExpansionState(false, {family});
        QApplication::processEvents();
        ASSERT_EQ(controller.displayedItemsArray().size(), 2u);
        EXPECT_GE(goneRowsBytesHeld(), before + 6000 * sizeof(ControllerItem*));
        // What they are kept for: the family expands again to the same rows.
        controller.setExpansionState(true, {family});
        QApplication::processEvents();
        EXPECT_EQ(controller.displayedItemsArray().size(), rows.size());
        EXPECT_EQ(textOf(controller.displayedItemsArray().back()), QStringLiteral("after"));
        controller.setExpansionState(false, {family});
        QApplication::processEvents();
        EXPECT_GE(goneRowsBytesHeld(), 6000 * sizeof(ControllerItem*));
    }
    QApplication::processEvents();
    EXPECT_EQ(goneRowsBytesHeld(), 0u);
}

// Undoing a deletion selects the deleted items again, as they were selected before it, whether
// a click on a row's handle selected them or whole items were selected at once (the items a
// paste puts in, a command's selection): those name the item field, which has no column, and
// were dropped as hidden when the undone deletion showed the shown selection again.
TEST(DocumentWindowFaults, UndoingADeletionSelectsTheDeletedItemsAgain)
{
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    struct KeptRouteRestored {
        ~KeptRouteRestored() { structure_support::setUnchangedSelectionKept(true); }
    } restore;
    QTemporaryDir folder;
    const QString path = writeTree(
        folder.path(), {{"r1", 1}, {"r2", 1}, {"r2 child", 2}, {"r3", 1}, {"r4", 1}, {"r5", 1}, {"end", 1}});
    ASSERT_FALSE(path.isEmpty());
    using Step = std::function<void(DocumentWindow&)>;
    const struct {
        const char* name;
        Step select; // one user event
        std::string selected; // what it selects, and the deletion deletes
    } cases[] = {
        {"a click on a row's handle",
            [](DocumentWindow& window) {
                QTest::mouseClick(firstPaneOf(window), Qt::LeftButton, {},
                    itemHandlePoint(window, itemNamed(window, QStringLiteral("r3"))));
            },
            "r3"},
        {"whole items with a family among them",
            [](DocumentWindow& window) {
                selectWholeItems(window, {QStringLiteral("r2"), QStringLiteral("r4")});
            },
            "r2 r4"},
        {"the items a paste put in",
            [](DocumentWindow& window) {
                selectWholeItems(window, {QStringLiteral("r1"), QStringLiteral("r3")});
                chooseFromMenu(window, QStringLiteral("copy:"));
                window.documentController().setCursoredItemPointer(nullptr, false);
                selectWholeItems(window, {QStringLiteral("r5")});
                chooseFromMenu(window, QStringLiteral("paste:"));
            },
            "r1 r3"},
    };
    const auto selectedIn = [](DocumentWindow& window) {
        QStringList names;
        for (ControllerItem* item : window.documentController().selectedItems())
            names.append(textOf(item));
        return names.join(QLatin1Char(' ')).toStdString();
    };
    for (const auto& c : cases)
        for (const bool kept : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (kept ? ", the unchanged selection kept" : ", set again"));
            RouteWindow w(path, kept, structure_support::setUnchangedSelectionKept);
            ASSERT_TRUE(w.open->opened);
            DocumentWindow& window = w.window();
            w.run(c.select);
            ASSERT_EQ(selectedIn(window), c.selected);
            const int countBefore = window.outlinerDocument().document().outline().count();
            w.run([](DocumentWindow& window) { chooseFromMenu(window, QStringLiteral("delete:")); });
            ASSERT_LT(window.outlinerDocument().document().outline().count(), countBefore);
            EXPECT_EQ(selectedIn(window), "");
            for (int round = 0; round < 2; ++round) {
                w.run([](DocumentWindow& window) { window.undoManager()->undo(); });
                EXPECT_EQ(window.outlinerDocument().document().outline().count(), countBefore);
                EXPECT_EQ(selectedIn(window), c.selected) << "undone";
                w.run([](DocumentWindow& window) { window.undoManager()->redo(); });
                EXPECT_EQ(selectedIn(window), "") << "redone";
            }
        }
}



// A plain click below the rows while an item's text was edited took the cursor away and left the
// edit running: the row drew its text under the editor's own, doubled a fraction of a pixel
// apart so that it looked bold, and the keys typed next went to the pane and were lost.
TEST(DocumentWindowFaults, AClickBelowTheRowsKeepsTheEditAndItsCursor)
{
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "in the other pane" : "in the same pane");
        QTemporaryDir dir;
        OpenWindow open(writePackage(dir.path(), 4));
        ASSERT_TRUE(open.opened);
        DocumentWindow& window = showActive(open);
        if (split)
            window.performAction(QStringLiteral("splitEditor:"));
        QApplication::processEvents();
        const std::vector<YX_baseView*> panes = window.viewController().drawingBaseViews();
        ASSERT_EQ(panes.size(), split ? 2u : 1u);
        ControllerDocument& controller = window.documentController();
        ControllerItem* item = firstItem(window);
        const QString before = textOf(item);
        QTest::mouseClick(panes.front(), Qt::LeftButton, {}, itemTextPoint(window, item));
        QApplication::processEvents();
        YX_textView* editor = window.fieldEditor();
        ASSERT_EQ(editor->editingItem(), item);

        YX_baseView* clicked = panes.back();
        QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(40, clicked->height() - 8));
        QApplication::processEvents();
        EXPECT_EQ(editor->editingItem(), item);
        EXPECT_EQ(controller.itemAtCursor(), item);
        EXPECT_EQ(controller.cursoredField(), FieldText);
        EXPECT_TRUE(editor->isVisible());
        ASSERT_TRUE(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" typed"));
        editor->forceStoreCurrentEditingTextToItem();
        EXPECT_EQ(textOf(item), before + QStringLiteral(" typed"));
    }
}

} // namespace
} // namespace ziv::test
