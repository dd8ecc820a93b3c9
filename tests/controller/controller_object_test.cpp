// The controller object: undoable document attributes, the editor state kept in the attributes,
// the bookmarks list and whole field dictionaries of many items.
#include "undo_harness.h"

#include "model/ModelDefaults.h"
#include "platform/text/ParagraphStyle.h"
#include "toolbox/NotificationBus.h"

namespace ziv::test {

// Drives a controller over a small outline and reads the outcome back from the document's
// attributes, the items' raw dictionaries and the undo manager. The table gives each case a name,
// a setup and the change itself, while the tests after it build their own fixture, so no state
// passes between them. Where those tests undo a change, it was wrapped in f.userEvent, which makes
// one undo step of it.
ZIV_UNDO_CASES(object)
{
    return {
        {"SetNewDocumentAttribute", [](ControllerFixture&) {},
            [](ControllerFixture& f) { f.controller->setDocumentAttribute(QStringLiteral("x"), QStringLiteral("window.opacity")); }},
        {"ReplaceFieldDictionaries",
            [](ControllerFixture& f) { f.children("root", "a", 3); },
            [](ControllerFixture& f) {
                // An entry is an item pointer that also names a field and carries that field's
                // whole new dictionary under "object".
                Ref<Dictionary> replace = f.pointer("a1");
                replace->setObject(FieldText, PointerField);
                replace->setObject(Dictionary::create({{KeyValue, AttributedString::create(QStringLiteral("new"))}}),
                    QStringLiteral("object"));
                Ref<Dictionary> added = f.pointer("a2");
                added->setObject(QStringLiteral("_column_note"), PointerField);
                added->setObject(Dictionary::create({{KeyValue, QStringLiteral("note")}}), QStringLiteral("object"));
                // No "object" here: an entry without one stands for taking the field away.
                Ref<Dictionary> removed = f.pointer("a3");
                removed->setObject(FieldText, PointerField);
                // One call carries all three entries, so undo has to deal with a replaced, an
                // added and a removed field together.
                f.controller->setCellObjectWithPointersAndObjects(Array::create({replace, added, removed}));
            }},
    };
}

TEST(ControllerObject, UndoingTheFirstSettingOfAnAttributeRemovesIt)
{
    ControllerFixture f;
    const QString key = QStringLiteral("document.show_root_item");
    // Each setting is an event of its own, so the attribute goes from absent to true to false in
    // two undo steps, and the first undo must stop at true.
    f.userEvent([&] { f.controller->setDocumentAttribute(true, key); });
    f.userEvent([&] { f.controller->setDocumentAttribute(false, key); });
    f.owner.undo.undo();
    EXPECT_TRUE(f.document->attributeForKey(key).toBool());
    f.owner.undo.undo();
    // Asks for the key, not the value: a false left stored would pass a check with toBool.
    EXPECT_FALSE(f.document->attributes()->containsKey(key));
}

// Restoring after a read replaces the controller's state; a second restore (a revert) gives the
// same state, not the entries twice.
TEST(ControllerObject, RestoringTheStateTwiceGivesItOnce)
{
    ControllerFixture f;
    f.child("root", "a");
    Ref<Dictionary> attributes = f.document->attributes();
    attributes->setObject(QStringLiteral("old"), QStringLiteral("stylesheet"));
    attributes->setObject(Array::create({QStringLiteral("_column_outline")}), QStringLiteral("document.visible_columns"));
    attributes->setObject(Array::create({f.pointer("a")}), QStringLiteral("document.hoisting_items"));
    attributes->setObject(Array::create({Dictionary::create({{QStringLiteral("ID"), 1}})}),
        QStringLiteral("document.connection_description"));
    attributes->setObject(Dictionary::create({{QStringLiteral("7"), 1}, {QStringLiteral("8"), 2}}),
        QStringLiteral("document.connection_serial"));
    attributes->setObject(Array::create({7, 8}), QStringLiteral("document.connection_serial_array"));
    attributes->setObject(f.pointer("a"), QStringLiteral("editor.item_at_cursor"));
    attributes->setObject(FieldText, QStringLiteral("editor.field_at_cursor"));

    auto& c = *f.controller;
    // A pass that added to the state instead of replacing it would leave 2 hoisting entries and 4
    // serials in the array after the second round. The serial dictionary would still count 2, its
    // keys being the same.
    for (int pass = 0; pass < 2; ++pass) {
        c.setDocumentAttributes();
        EXPECT_FALSE(attributes->containsKey(QStringLiteral("stylesheet")));
        EXPECT_TRUE(c.isColumnHeaderShown());
        EXPECT_EQ(c.hoistHistoryArray()->count(), 1);
        EXPECT_EQ(c.connectionDescriptionArray()->count(), 1);
        EXPECT_EQ(c.connectionSerialDict()->count(), 2);
        EXPECT_EQ(c.connectionSerialArray()->count(), 2) << "pass " << pass;
        EXPECT_EQ(c.itemAtCursor(), f["a"]);
        EXPECT_EQ(c.cursoredField(), FieldText);
    }
    // Compares addresses, not contents: with one shared dictionary, a cursor changed in place
    // would change the stored attribute too.
    EXPECT_NE(c.cursoredItemPointer().get(), attributes->dictionaryForKey(QStringLiteral("editor.item_at_cursor")).get())
        << "the cursor holds its own copy";
}

// The editor's state goes into the attributes before a save; what is absent is removed.
TEST(ControllerObject, SavingTheEditorState)
{
    ControllerFixture f;
    f.children("root", "a", 2);
    f.relayout();
    auto& c = *f.controller;
    Ref<Dictionary> attributes = f.document->attributes();
    c.changeActiveTextTo(f["a1"], FieldText);
    f.owner.editor.ranges = {{1, 2}};
    c.saveEditorStatesToDocumentAttributes();
    EXPECT_EQ(c.itemWithPointer(attributes->objectForKey(QStringLiteral("editor.item_at_cursor"))), f["a1"]);
    EXPECT_EQ(attributes->stringForKey(QStringLiteral("editor.field_at_cursor")), FieldText);
    EXPECT_FALSE(attributes->containsKey(QStringLiteral("editor.selected_objects")));
    EXPECT_EQ(attributes->arrayForKey(QStringLiteral("editor.selected_ranges"))->firstObject().toRange(), (Range {1, 2}));
    EXPECT_TRUE(attributes->containsKey(QStringLiteral("editor.typing_attributes")));

    // From here a2 is selected as an object and no text is being edited, the reverse of the state
    // saved above.
    c.setSelectedObjectsWithUndo(Array::create({f.pointer("a2")}));
    c.setEditing(false, f.pointer("a1"));
    c.hideObjectCursor();
    c.saveEditorStatesToDocumentAttributes();
    // The first save stored all four keys, so their absence shows that the second one removes
    // stale entries and does not merely skip them.
    for (const char* key : {"editor.item_at_cursor", "editor.field_at_cursor", "editor.typing_attributes",
             "editor.selected_ranges"})
        EXPECT_FALSE(attributes->containsKey(QString::fromLatin1(key))) << key;
    EXPECT_EQ(attributes->arrayForKey(QStringLiteral("editor.selected_objects"))->count(), 1);
}

TEST(ControllerObject, BookmarksListKeepsBookmarkedItemsInOutlineOrder)
{
    ControllerFixture f;
    f.children("root", "a", 3);
    auto& c = *f.controller;
    c.updateBookmarksList();
    EXPECT_FALSE(c.needsReconstructBookmarkGUI());
    // Four calls in mixed order with a1 twice must give three entries.
    for (const char* name : {"a3", "a1", "a2", "a1"}) {
        f[name]->setObjectDirectly(true, KeyBookmark, FieldItem);
        c.addToBookmarksListWith(f[name]);
    }
    EXPECT_EQ(c.bookmarkedItems().size(), 3u);
    EXPECT_TRUE(c.needsReconstructBookmarkGUI());
    // Clears the mark on the item alone, so the update has to notice that a2 no longer belongs in
    // the list. The two left must read a1, a3 although a3 was added first.
    f["a2"]->setObjectDirectly(false, KeyBookmark, FieldItem);
    c.updateBookmarksList();
    EXPECT_EQ(c.bookmarkedItems(), (std::vector<ControllerItem*> {f["a1"], f["a3"]}));
    EXPECT_FALSE(c.needsReconstructBookmarkGUI());
    c.removeFromBookmarksListWith(f["a2"]);
    EXPECT_FALSE(c.needsReconstructBookmarkGUI()) << "not in the list: nothing to rebuild";
    c.removeFromBookmarksListWith(f["a1"]);
    EXPECT_TRUE(c.needsReconstructBookmarkGUI());
}

// Entries whose items are gone change nothing and register nothing; undo takes away a field the
// item did not have before.
TEST(ControllerObject, FieldDictionariesOfGoneItemsAndNewFields)
{
    ControllerFixture f;
    f.child("root", "a");
    auto& c = *f.controller;
    // The entry is complete but for an item with the id 12345, which leaves the missing item as
    // the one reason to skip it.
    Ref<Dictionary> gone = Dictionary::create({{PointerID, Value::unsignedInteger(12345)}, {PointerField, FieldText},
        {QStringLiteral("object"), Dictionary::create()}});
    c.setCellObjectWithPointersAndObjects(Array::create({gone}));
    EXPECT_FALSE(f.owner.undo.canUndo());

    Ref<Dictionary> added = f.pointer("a", QStringLiteral("_column_note"));
    added->setObject(Dictionary::create({{KeyValue, QStringLiteral("x")}}), QStringLiteral("object"));
    f.userEvent([&] { c.setCellObjectWithPointersAndObjects(Array::create({added})); });
    EXPECT_TRUE(f["a"]->itemRawDictionary()->containsKey(QStringLiteral("_column_note")));
    EXPECT_FALSE(f.document->outline().modifiedItems()->isEmpty());
    f.owner.undo.undo();
    EXPECT_FALSE(f["a"]->itemRawDictionary()->containsKey(QStringLiteral("_column_note")));
}

TEST(ControllerObject, LineBreakingModeGoesIntoTheParagraphStyle)
{
    ControllerFixture f;
    Ref<Dictionary> plain = Dictionary::create();
    f.controller->setLineBreakingModeToTextAttributes(plain);
    // Read from the defaults so that the test holds for whichever mode is set there. Mode 0 must
    // add no style to attributes without one.
    const int mode = int(model_defaults::copiedDefaults()->objectForKey(QStringLiteral("global.lineBreakingMode")).toInt64());
    EXPECT_EQ(plain->containsKey(ParagraphStyleAttributeName), mode != 0);

    Ref<ParagraphStyle> style = ParagraphStyle::create();
    style->setLineBreakMode(LineBreakMode::ByTruncatingTail);
    Ref<Dictionary> styled = Dictionary::create({{ParagraphStyleAttributeName, style}});
    f.controller->setLineBreakingModeToTextAttributes(styled);
    Ref<ParagraphStyle> result = styled->objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>();
    ASSERT_TRUE(result);
    // The test still holds the old style, so a new object cannot have got its address, and
    // differing addresses prove a separate object.
    EXPECT_NE(result.get(), style.get()) << "a style in use is never changed in place";
    // The mode is written into an existing style even when it is 0, unlike for the plain
    // attributes above.
    EXPECT_EQ(int(result->lineBreakMode()), mode);
}

} // namespace ziv::test
