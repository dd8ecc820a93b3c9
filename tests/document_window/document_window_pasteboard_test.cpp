// Copy and paste of whole items in a window: the platform's edit keys on the selected items reach
// the editing controller, the system clipboard carries the items, and the Edit menu validates.
#include "window_test_support.h"

#include "controller/CopyRecords.h"
#include "controller/StructureSupport.h"
#include "document_window/QUR_eventPathTextView.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/OutlineViewItem.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "platform/values/Archiver.h"
#include "support/scoped_environment.h"
#include "toolbox_widgets/WindowHelpers.h"
#include "views/editor/YX_textView.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>

#include <functional>
#include <map>

namespace ziv::test {
namespace {

QStringList topLevelTexts(DocumentWindow& window)
{
    QStringList texts;
    for (OutlineItem* item = window.outlinerDocument().document().outline().topItem()->child(); item;
         item = item->lower())
        texts.append(textOf(item));
    return texts;
}

void selectWholeItem(DocumentWindow& window, const QString& text)
{
    ControllerDocument& controller = window.documentController();
    ControllerItem* item = itemNamed(window, text);
    Ref<Array> selection = Array::create();
    Ref<Dictionary> pointer = item->pointerDictionary();
    pointer->setObject(FieldItem, PointerField);
    selection->addObject(pointer);
    controller.setSelectedObjectsWithUndo(selection);
    controller.setCursoredItemPointer(item->pointerDictionary(), false);
}

// A shown window of three items, for the tests that need the clipboard.
class ClipboardWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QGuiApplication::clipboard())
            GTEST_SKIP() << "no clipboard";
        ASSERT_TRUE(open.opened);
        showActive(open);
    }
    QTemporaryDir dir;
    OpenWindow open {writePackage(dir.path(), 3)};
};

TEST_F(ClipboardWindowTest, EditKeysOnSelectedItemsCopyAndPasteThem)
{
    DocumentWindow& window = *open.window;
    ControllerDocument& controller = window.documentController();
    auto selectWhole = [&](const QString& text) { selectWholeItem(window, text); };
    QUR_eventPathTextView* keys = window.eventPathTextView();
    ASSERT_NE(keys, nullptr);

    selectWhole(QStringLiteral("item 1"));
    QAction* copy = window.menuItemWithAction(QStringLiteral("copy:"));
    ASSERT_NE(copy, nullptr);
    window.validateMenu(window.menuNamed(QStringLiteral("Edit")));
    EXPECT_TRUE(copy->isEnabled());
    QTest::keyClick(keys, Qt::Key_C, Qt::ControlModifier);
    QApplication::processEvents();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The plain form begins with the item's label: in an opened window every item has its label
    // measured, and a handle in place of a list label has the handle's character.
    const Value label = itemNamed(window, QStringLiteral("item 1"))->objectForKey(KeyValue, FieldLabel);
    const QString labelText = label.as<AttributedString>() ? label.as<AttributedString>()->string() : label.toString();
    EXPECT_FALSE(labelText.isEmpty());
    EXPECT_EQ(mime->text(), labelText + QStringLiteral("item 1\n"));
    EXPECT_TRUE(mime->hasFormat(mimeTypeForPasteboardType(DocumentFormatPboardType)));
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("text/rtf")));

    selectWhole(QStringLiteral("item 2"));
    window.validateMenu(window.menuNamed(QStringLiteral("Edit")));
    EXPECT_TRUE(window.menuItemWithAction(QStringLiteral("paste:"))->isEnabled());
    QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    const QStringList pasted {QStringLiteral("item 0"), QStringLiteral("item 1"), QStringLiteral("item 2"),
        QStringLiteral("item 1")};
    EXPECT_EQ(topLevelTexts(window), pasted);
    EXPECT_NE(itemNamed(window, QStringLiteral("item 2"))->lower(), itemNamed(window, QStringLiteral("item 1")));

    // One undo takes the paste back; the menu enables Undo for it.
    ASSERT_TRUE(window.performAction(QStringLiteral("undo:")));
    EXPECT_EQ(topLevelTexts(window),
        (QStringList {QStringLiteral("item 0"), QStringLiteral("item 1"), QStringLiteral("item 2")}));

    // While a field is edited, the menu's Copy copies the selected text, not the item.
    controller.deselectAllObjects();
    controller.setCursoredItemPointer(itemNamed(window, QStringLiteral("item 0"))->pointerDictionary(), false);
    controller.setCursoredField(FieldText);
    controller.changeActiveTextTo(itemNamed(window, QStringLiteral("item 0")), FieldText, true);
    QApplication::processEvents();
    YX_textView* editor = window.fieldEditor();
    ASSERT_TRUE(editor && editor->editingItem() == itemNamed(window, QStringLiteral("item 0")));
    editor->setFocus();
    QApplication::processEvents();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    ASSERT_TRUE(window.performAction(QStringLiteral("copy:")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("item"));

    // Ctrl+V in the field with an empty clipboard inserts nothing (Qt's own insertion crashed on
    // the empty list of formats).
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    QApplication::processEvents();
    const QString before = editor->toPlainText();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(editor->toPlainText(), before);
    controller.setEditingWoUndo(false, itemNamed(window, QStringLiteral("item 0")), true);

    // A locked document refuses the paste in the menu.
    window.outlinerDocument().document().setAttribute(true, QStringLiteral("document.is_locked"));
    window.validateMenu(window.menuNamed(QStringLiteral("Edit")));
    EXPECT_FALSE(window.menuItemWithAction(QStringLiteral("paste:"))->isEnabled());
    EXPECT_TRUE(copy->isEnabled());
    window.outlinerDocument().document().setAttribute(false, QStringLiteral("document.is_locked"));
}

// Items another program (or another instance of this one) put on the clipboard after our copy
// are what a paste gives, not the records this program kept of its own copy.
TEST_F(ClipboardWindowTest, ItemsCopiedElsewhereAfterOurCopyAreWhatIsPasted)
{
    DocumentWindow& window = *open.window;
    selectWholeItem(window, QStringLiteral("item 1"));
    ASSERT_TRUE(window.performAction(QStringLiteral("copy:")));
    selectWholeItem(window, QStringLiteral("item 2"));
    ASSERT_TRUE(window.performAction(QStringLiteral("paste:")));
    EXPECT_EQ(topLevelTexts(window),
        (QStringList {QStringLiteral("item 0"), QStringLiteral("item 1"), QStringLiteral("item 2"),
            QStringLiteral("item 1")}));

    Ref<Array> theirs = Array::create();
    theirs->addObject(Dictionary::create({{CopyNodeData,
        Dictionary::create({{FieldText,
            Dictionary::create({{KeyValue, AttributedString::create(QStringLiteral("from elsewhere"))}})}})}}));
    auto* elsewhere = new QMimeData;
    elsewhere->setData(mimeTypeForPasteboardType(DocumentFormatPboardType), archivedDataWithRootObject(theirs));
    QGuiApplication::clipboard()->setMimeData(elsewhere);
    QApplication::processEvents();
    selectWholeItem(window, QStringLiteral("item 2"));
    window.validateMenu(window.menuNamed(QStringLiteral("Edit")));
    ASSERT_TRUE(window.menuItemWithAction(QStringLiteral("paste:"))->isEnabled());
    window.menuItemWithAction(QStringLiteral("paste:"))->trigger();
    EXPECT_EQ(topLevelTexts(window),
        (QStringList {QStringLiteral("item 0"), QStringLiteral("item 1"), QStringLiteral("item 2"),
            QStringLiteral("from elsewhere"), QStringLiteral("item 1")}));
}

TEST(DocumentWindowPasteboard, TheOutlineLibraryMenuListsAndPastesTheSnippets)
{
    QTemporaryDir data;
    ScopedEnvironment home("XDG_DATA_HOME", data.path());
    QDir().mkpath(WindowClipboardServices::outlinesFolder());
    ASSERT_TRUE(WindowClipboardServices::outlinesFolder().startsWith(data.path()));

    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 2));
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    ControllerDocument& controller = window.documentController();
    OutlineItem* first = window.outlinerDocument().document().outline().topItem()->child();
    auto* item0 = static_cast<ControllerItem*>(first);
    const Ref<Array> records = ControllerDocument::copyRecordsForItems({item0});
    QFile file(WindowClipboardServices::outlinesFolder() + QStringLiteral("/saved.ziv2_outlines"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archivedDataWithRootObject(Dictionary::create(
        {{SnippetOutlinesKey, records}, {SnippetTitleKey, QStringLiteral("Saved Outline")}})));
    file.close();
    // A file of the right name that is no snippet is left out of the menu.
    QFile junk(WindowClipboardServices::outlinesFolder() + QStringLiteral("/junk.ziv2_outlines"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();

    QMenu* library
        = window.menuNamed(QStringLiteral("Edit"))->findChild<QMenu*>(QStringLiteral("Outline Library"));
    ASSERT_NE(library, nullptr);
    controller.setCursoredItemPointer(first->lower()->pointerDictionary(), false);
    emit library->aboutToShow();
    ASSERT_EQ(library->actions().size(), 1);
    QAction* entry = library->actions().front();
    EXPECT_EQ(entry->text(), QStringLiteral("Saved Outline"));
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_EQ(topLevelTexts(window),
        (QStringList {QStringLiteral("item 0"), QStringLiteral("item 1"), QStringLiteral("item 0")}));
}

// Pasted items of a window, and the items an undone deletion brings back, are made bare as the
// window's items read from a file are, flat from a copy of each pasted value: they are what the
// window's new items given the same fields are, in class, fields and their order, register,
// document and the state the window keeps of them.
TEST(DocumentWindowPasteboard, ItemsMadeBareForTheirFieldsAreWhatTheWindowsNewItemsAre)
{
    struct Restored {
        ~Restored()
        {
            structure_support::setOwnFieldsMadeAsStored(true);
            structure_support::setCopiedEntriesMadeFlat(true);
        }
    } restored;
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3));
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    ControllerDocument& controller = window.documentController();
    Outline& register_ = window.outlinerDocument().document().outline();
    const QByteArray copied = archivedCopyRecordsOfItems(
        {itemNamed(window, QStringLiteral("item 1")), itemNamed(window, QStringLiteral("item 2"))});
    // Each made item as the window holds it, the ids of the made items (theirs and their links')
    // replaced by their places among them: every route draws new ones.
    auto states = [&](const std::vector<ControllerItem*>& items) {
        std::map<std::uint64_t, int> places;
        for (ControllerItem* item : items)
            places.emplace(item->uniqueIdValue(), int(places.size()));
        std::function<Value(const Value&)> renamed = [&](const Value& value) -> Value {
            if (value.type() == Value::Type::Integer)
                if (const auto found = places.find(value.toUInt64()); found != places.end())
                    return Value(QStringLiteral("#%1").arg(found->second));
            if (const Ref<Dictionary> dictionary = value.toDictionary()) {
                Ref<Dictionary> copy = Dictionary::create();
                dictionary->forEach([&](const QString& key, const Value& element) { copy->setObject(renamed(element), key); });
                return Value(copy);
            }
            return value;
        };
        QByteArray all;
        for (ControllerItem* item : items) {
            const Value fields = renamed(Value(item->copyOfItemDictionary()));
            auto* viewItem = dynamic_cast<OutlineViewItem*>(item);
            all += item->className().toUtf8() + (item->outline() == &register_ ? " ours" : " elsewhere")
                + (register_.isRegistered(item) ? " registered" : " loose") + (item->isShown() ? " shown" : " hidden")
                + (viewItem && viewItem->document() == &window.outlinerDocument() ? " of the window" : " of none")
                + (viewItem && viewItem->needUpdatingLinks() ? " links pending" : " links done")
                + (item->uniqueIdValue() != 0 ? " numbered " : " unnumbered ") + archivedDataWithRootObject(fields) + "\n";
        }
        return all;
    };
    std::vector<QByteArray> routes;
    const struct {
        const char* name;
        bool bare, fromEntries;
    } ways[] = {{"made bare from copied entries", true, true}, {"made bare from a copy of the data", true, false},
        {"made new", false, false}};
    for (const auto& [name, bare, fromEntries] : ways) {
        SCOPED_TRACE(name);
        structure_support::setOwnFieldsMadeAsStored(bare);
        structure_support::setCopiedEntriesMadeFlat(fromEntries);
        std::vector<ControllerItem*> made;
        {
            UserEventScope event {EventState {}};
            controller.beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
            made = controller.pasteItemsFromArray(
                decodeDocumentFormatPasteboardData(copied, nullptr), itemNamed(window, QStringLiteral("item 2")), 1);
            controller.endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        }
        QApplication::processEvents();
        ASSERT_EQ(made.size(), 2u);
        QByteArray route = states(made);
        Ref<Array> pointers = Array::create();
        for (ControllerItem* item : made)
            pointers->addObject(item->pointerDictionary());
        {
            UserEventScope event {EventState {}};
            controller.beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
            controller.deleteMultipleItems(pointers);
            controller.endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        }
        window.undoManager()->undo();
        QApplication::processEvents();
        std::vector<ControllerItem*> back;
        for (const Value& pointer : *pointers)
            if (ControllerItem* item = controller.itemWithPointer(pointer.toDictionary()))
                back.push_back(item);
        ASSERT_EQ(back.size(), 2u);
        route += states(back);
        routes.push_back(route);
        EXPECT_EQ(topLevelTexts(window).size(), 5);
        window.undoManager()->undo();
        EXPECT_EQ(topLevelTexts(window).size(), 3);
    }
    EXPECT_EQ(routes[0], routes[1]);
    EXPECT_EQ(routes[1], routes[2]);
}

} // namespace
} // namespace ziv::test
