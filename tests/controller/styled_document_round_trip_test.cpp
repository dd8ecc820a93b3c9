// A document styled and checked through the controller, saved and opened again, compiles to the
// same stylesheets and shows the same looks, marks and columns.
#include "styling_fixture.h"

#include "document/OutlinerDocument.h"
#include "document/PackageFormat.h"
#include "model/Columns.h"

#include <QTemporaryDir>
#include <QUrl>

namespace ziv::test {

namespace {

// Every item's compiled stylesheet and field dictionaries (the editor's ranges left out), with
// the column set and the displayed rows' flags.
Ref<Dictionary> looksOf(Document& document)
{
    // The snapshot is keyed by item id, so two documents can be compared only if ids survive
    // saving and opening. Ids become decimal strings such as "7", which cannot collide with the
    // two word keys added at the end.
    Ref<Dictionary> looks = Dictionary::create();
    for (OutlineItem* outlineItem : document.outline().items()) {
        auto* item = static_cast<ControllerItem*>(outlineItem);
        Ref<Dictionary> entry = Dictionary::create();
        // Deep copies freeze the state of this moment. Without them, a later change to the item's
        // dictionaries would also change a snapshot already taken.
        entry->setObject(Value(item->stylesheetArrayCache()).deepCopy(), QStringLiteral("compiled"));
        Ref<Dictionary> fields = Value(item->itemRawDictionary()).deepCopy().toDictionary();
        entry->setObject(fields, QStringLiteral("fields"));
        entry->setObject(item->hasCheckbox(), QStringLiteral("checkbox"));
        entry->setObject(item->isFiltered(), QStringLiteral("filtered"));
        looks->setObject(entry, QString::number(item->uniqueIdValue()));
    }
    looks->setObject(Value(document.columns().columnsDictionary()).deepCopy(), QStringLiteral("columns"));
    // The identifiers go into an array rather than a dictionary so that the order of the shown
    // columns is part of the comparison.
    Ref<Array> shown = Array::create();
    for (const QString& identifier : document.columns().visibleColumnsIdentifiers())
        shown->addObject(identifier);
    looks->setObject(shown, QStringLiteral("shown"));
    return looks;
}

// The levels count down from the item that holds the rule: 0 to 0 is that item alone, 1 to 1 its
// children, and 0 to 999 the item with its descendants.
Ref<Dictionary> rule(const QString& format, int from, int to, const Value& value)
{
    Ref<Dictionary> result = Dictionary::create();
    result->setObject(format, QStringLiteral("format"));
    result->setObject(from, QStringLiteral("level from"));
    result->setObject(to, QStringLiteral("level to"));
    result->setObject(value, QStringLiteral("value"));
    return result;
}

} // namespace

TEST(StyledDocumentRoundTrip, SavedAndReopenedItLooksTheSame)
{
    installItemStylesheetService();
    // The folder and the saved file in it are deleted when this object goes out of scope, so it
    // has to outlive both the save and the reading.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("styled.ziv2"));
    OutlinerDocument owner;
    owner.setCopiedDefaults(Dictionary::create());
    Document& document = owner.document();
    FakeOwner window;
    FakeStylingServices services;
    // The services and the undo manager are set before the controller is built on this document
    // and window. Both are declared before it, so they also outlive it.
    window.styling = &services;
    document.setUndoManager(&window.undo);
    ControllerDocument controller(&document, &window);

    Ref<OutlineItem> top = document.newItem();
    top->configureWithDictionary(nullptr);
    document.outline().addItem(top.get(), false, true);
    document.outline().setTopItem(top.get());
    controller.registerSpecialColumnDictionaries();
    setStylesheets(defaultStylesheets(), top.get());
    controller.registerTitlesForSpecialColumns();
    std::vector<Ref<OutlineItem>> items;
    OutlineItem* parent = top.get();
    // Builds a tree of two levels: items 0, 1 and 2 go under the top item, then from i = 3 the
    // parent becomes item 0, which gets 3, 4 and 5 as children. The checks on inherited rules and
    // on the parent's mark depend on this shape.
    for (int i = 0; i < 6; ++i) {
        Ref<OutlineItem> item = document.newItem();
        item->configureWithDictionary(nullptr);
        item->setObject(AttributedString::create(QStringLiteral("item %1").arg(i)), KeyValue, FieldText);
        if (i == 3)
            parent = items[0].get();
        // A new item goes below the last child, which keeps creation order. The first child has no
        // such neighbour and needs the other call.
        if (OutlineItem* last = parent->bottomChild())
            last->insertLowerItem(item.get());
        else
            parent->insertChildItem(item.get());
        document.outline().addItem(item.get(), false, true);
        items.push_back(item);
    }
    document.outline().reconstructSerializedItemsIDs();
    controller.updateAndApplyStylesheetCache();

    // The numbers passed in are creation indexes into items, not item ids.
    auto pointers = [&](std::initializer_list<int> indexes, const QString& field) {
        Ref<Array> list = Array::create();
        for (int index : indexes)
            list->addObject(items[index]->pointerDictionaryWithField(field));
        return list;
    };
    auto requests = [](const Ref<Dictionary>& rule, const QString& field) {
        Ref<Dictionary> request = Dictionary::create();
        request->setObject(rule, QStringLiteral("rule"));
        request->setObject(field, PointerField);
        Ref<Array> list = Array::create();
        list->addObject(request);
        return list;
    };
    // The scope lasts to the end of the test, so the commands, the save and the reading below all
    // run inside it.
    UserEventScope event;
    controller.applyStyleSheetToShowCheckbox();
    // Items 1 and 4 sit at different depths, so a rule of an item's own is saved for a child of
    // the top item and for a grandchild.
    controller.changeStyleSheetRules(
        requests(rule(QStringLiteral("font-weight"), 0, 0, 1), FieldText), pointers({1, 4}, FieldText), nullptr);
    controller.changeStyleSheetRules(requests(rule(QStringLiteral("background-color"), 0, 999,
                                              Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 1)),
                                         FieldText),
        pointers({0}, FieldText), nullptr);
    // The range 1 to 1 leaves item 0 itself out and reaches 3, 4 and 5, so the saved rule shows
    // its effect only on other items.
    controller.changeStyleSheetRules(
        requests(rule(QStringLiteral("list-style-type"), 1, 1, 3), FieldLabel), pointers({0}, FieldItem), nullptr);
    controller.changeStyleSheetRules(requests(rule(KeyBookmark, 0, 0, true), FieldItem), pointers({2}, FieldItem), nullptr);
    controller.changeStyleSheetRules(
        requests(rule(QStringLiteral("page-break-before"), 0, 0, true), FieldItem), pointers({5}, FieldItem), nullptr);
    controller.addColumn(3);
    // Taking the first identifier relies on the column just added, since first() needs a list that
    // is not empty.
    const QString column = controller.customColumnIdentifiers().first();
    items[1]->setObject(QStringLiteral("42"), KeyValue, column);
    controller.setCheckedPointers(true, pointers({3, 4, 5}, FieldItem));
    controller.setCheckedPointers(true, pointers({2}, FieldItem));
    controller.setLockedPointers(true, pointers({5}, FieldItem));
    ASSERT_TRUE(items[0]->boolForKey(KeyCheck, FieldItem)); // its children all checked
    const Ref<Dictionary> before = looksOf(document);

    DocumentError error;
    ASSERT_TRUE(owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
    OutlinerDocument reopened;
    ASSERT_TRUE(reopened.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
    FakeOwner window2;
    reopened.document().setUndoManager(&window2.undo);
    ControllerDocument controller2(&reopened.document(), &window2);
    // The looks are applied in the second document before its snapshot is taken, as was done for
    // the first one after its items were built.
    controller2.updateAndApplyStylesheetCache();
    const Ref<Dictionary> after = looksOf(reopened.document());

    // The loop below walks only the keys of the first snapshot, so an item found only in the
    // reopened document would go unnoticed without this count.
    ASSERT_EQ(after->allKeys().size(), before->allKeys().size());
    for (const QString& key : before->allKeys())
        EXPECT_EQ(after->objectForKey(key), before->objectForKey(key)) << key.toStdString();
    // The controller is declared after the window and so is destroyed before it. Emptying the undo
    // manager here releases the recorded actions while the controller and the document still
    // exist.
    window.undo.removeAllActions();
}

} // namespace ziv::test
