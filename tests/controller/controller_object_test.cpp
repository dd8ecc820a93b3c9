// The controller object: undoable document attributes, the editor state kept in the attributes,
// the bookmarks list and whole field dictionaries of many items.
#include "undo_harness.h"

#include "toolbox/NotificationBus.h"

namespace ziv::test {

ZIV_UNDO_CASES(object)
{
    return {
        {"SetNewDocumentAttribute", [](ControllerFixture&) {},
            [](ControllerFixture& f) { f.controller->setDocumentAttribute(QStringLiteral("x"), QStringLiteral("window.opacity")); }},
        {"ReplaceFieldDictionaries",
            [](ControllerFixture& f) { f.children("root", "a", 3); },
            [](ControllerFixture& f) {
                Ref<Dictionary> replace = f.pointer("a1");
                replace->setObject(FieldText, PointerField);
                replace->setObject(Dictionary::create({{KeyValue, AttributedString::create(QStringLiteral("new"))}}),
                    QStringLiteral("object"));
                Ref<Dictionary> added = f.pointer("a2");
                added->setObject(QStringLiteral("_column_note"), PointerField);
                added->setObject(Dictionary::create({{KeyValue, QStringLiteral("note")}}), QStringLiteral("object"));
                Ref<Dictionary> removed = f.pointer("a3");
                removed->setObject(FieldText, PointerField);
                f.controller->setCellObjectWithPointersAndObjects(Array::create({replace, added, removed}));
            }},
    };
}

TEST(ControllerObject, UndoingTheFirstSettingOfAnAttributeRemovesIt)
{
    ControllerFixture f;
    const QString key = QStringLiteral("document.show_root_item");
    f.userEvent([&] { f.controller->setDocumentAttribute(true, key); });
    f.userEvent([&] { f.controller->setDocumentAttribute(false, key); });
    f.owner.undo.undo();
    EXPECT_TRUE(f.document->attributeForKey(key).toBool());
    f.owner.undo.undo();
    EXPECT_FALSE(f.document->attributes()->containsKey(key));
}

} // namespace ziv::test
