// The field editor's connection menu: a press in its connection handle or on an anchored run asks,
// a moment later, for the connections there; with one connection it goes straight to its end.
#include "field_editor_test_support.h"

#include "controller/ConnectionSupport.h"

namespace ziv::test {
namespace {

using namespace connection_keys;

TEST(FieldEditorConnections, APressOnAnAnchorOrTheHandleGoesToTheConnectedItem)
{
    EditorFixture f;
    f.byName.at("a")->setObjectDirectly(
        AttributedString::create(QStringLiteral("alpha beta"), EditorFixture::font()), KeyValue, FieldText);
    Ref<Dictionary> source = f.byName.at("a")->pointerDictionaryWithField(FieldText);
    source->setObject(Value::range({6, 4}), SelectedRange);
    f.event([&] {
        f.controller->changeConnectionDescriptionWithObjects(
            Array::create({Value(Dictionary::create({{Source, Value(source)},
                {Destination, Value(f.byName.at("c")->pointerDictionary())}, {Direction, 1}}))}));
    });
    ASSERT_EQ(f.controller->connectionDescriptionArray()->count(), 1);

    // A press away from the anchor asks for nothing.
    f.edit("a", FieldText, {1, 0});
    ASSERT_EQ(f.editor->editingItem(), f.byName.at("a"));
    const QPoint inText = f.editor->cursorRect(f.editor->textCursor()).center();
    QTest::mouseClick(f.editor->viewport(), Qt::LeftButton, {}, inText + QPoint(0, 0));
    EXPECT_FALSE(f.editor->isConnectionMenuPending());

    // With the caret on the anchored run a press asks for its menu, which goes to the one end.
    f.editor->setSelectedRangeWithoutScroll({7, 0});
    QTest::mouseClick(f.editor->viewport(), Qt::LeftButton, {}, f.editor->cursorRect(f.editor->textCursor()).center());
    ASSERT_TRUE(f.editor->isConnectionMenuPending());
    f.editor->setSelectedRangeWithoutScroll({7, 0});
    f.editor->popupMenuForConnection();
    EXPECT_EQ(f.controller->itemAtCursor(), f.byName.at("c"));

    // The handle: the connections of the whole field.
    Ref<Dictionary> field = f.byName.at("b")->pointerDictionaryWithField(FieldText);
    f.event([&] {
        f.controller->changeConnectionDescriptionWithObjects(Array::create({Value(Dictionary::create(
            {{Source, Value(field)}, {Destination, Value(f.byName.at("a")->pointerDictionary())}, {Direction, 0}}))}));
    });
    f.edit("b", FieldText, {0, 0});
    QTest::mouseClick(f.editor->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_TRUE(f.editor->isConnectionMenuPending());
    QTest::qWait(400);
    EXPECT_FALSE(f.editor->isConnectionMenuPending());
    EXPECT_EQ(f.controller->itemAtCursor(), f.byName.at("a"));
}

} // namespace
} // namespace ziv::test
