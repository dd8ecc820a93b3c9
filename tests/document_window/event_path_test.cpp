/*
 * Checks that key presses and named actions given to QUR_eventPathTextView come out as document
 * actions. The first two tests use the view alone with a recording document, first attached and
 * then already destroyed. The last one opens a real window on a five-item package and follows the
 * cursor through the outline, so it covers the path from key press to controller.
 */
#include "window_test_support.h"

#include "document_window/QUR_eventPathTextView.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"

namespace ziv::test {
namespace {

// A document that records the actions it receives and with which sender.
class RecordingDocument : public Responder {
public:
    RecordingDocument()
    {
        // Each handler copies the pointer to its literal, which has static storage, so it stays
        // valid when the handler runs long after this loop has ended.
        for (const char* action : {"moveUp:", "moveForward:", "moveBackward:", "scrollPageDown:", "deleteItem:",
                 "moveUpAndModifySelection:"})
            setActionHandler(QString::fromLatin1(action), [this, action](QObject* sender) {
                received.append(QString::fromLatin1(action));
                senders.append(sender);
            });
    }
    QString responderClassName() const override { return QStringLiteral("OutlinerDocument"); }
    QStringList received;
    QList<QObject*> senders;
};

TEST(EventPathTextView, KeysAndBoundActionsReachTheDocument)
{
    RecordingDocument document;
    QUR_eventPathTextView view;
    view.setDocument(&document);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    };
    const Case cases[] = {
        {Qt::Key_Up, Qt::NoModifier, "moveUp:"},
        {Qt::Key_Right, Qt::NoModifier, "moveForward:"},
        {Qt::Key_Left, Qt::NoModifier, "moveBackward:"},
        {Qt::Key_PageDown, Qt::NoModifier, "scrollPageDown:"},
        {Qt::Key_Up, Qt::ShiftModifier, "moveUpAndModifySelection:"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the comparison below also fails if one key press sends a
        // second action.
        document.received.clear();
        QTest::keyClick(&view, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(document.received, QStringList {QString::fromLatin1(c.expected)}) << c.expected;
    }
    // Typed characters stay in the view's own hidden text.
    document.received.clear();
    QTest::keyClicks(&view, QStringLiteral("ab"));
    EXPECT_TRUE(document.received.isEmpty());

    // A key bound to deleteItem: reaches the document with no sender: the Delete key's meaning.
    QAction bound;
    // The key cases above left their senders in this list, since only the received names were
    // cleared between them.
    document.senders.clear();
    EXPECT_TRUE(view.performAction(QStringLiteral("deleteItem:"), &bound));
    ASSERT_EQ(document.senders.size(), 1);
    EXPECT_EQ(document.senders.front(), nullptr);
}

TEST(EventPathTextView, WithoutADocumentNothingHappens)
{
    QUR_eventPathTextView view;
    {
        // The document dies at the end of this scope while the view lives on, so the action below
        // has no receiver and must still report true.
        RecordingDocument gone;
        view.setDocument(&gone);
    }
    EXPECT_TRUE(view.performAction(QStringLiteral("moveUp:")));
}

TEST(EventPathTextView, TheWindowsArrowKeysMoveTheCursorThroughTheOutline)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 5));
    open.show();
    DocumentWindow& window = *open.window;
    ControllerDocument& controller = window.documentController();
    auto named = [&](const QString& text) -> ControllerItem* {
        for (OutlineItem* item : window.outlinerDocument().document().outline().items())
            if (textOf(item) == text)
                return static_cast<ControllerItem*>(item);
        return nullptr;
    };
    // Starts on item 2: one Down gives item 3, then two Ups pass item 2 and end on item 1.
    controller.setCursoredItemPointer(controller.pointerDictionaryWithItem(named(QStringLiteral("item 2"))), false);
    controller.setCursoredField(FieldText);
    QTest::keyClick(window.eventPathTextView(), Qt::Key_Down);
    EXPECT_EQ(controller.itemAtCursor(), named(QStringLiteral("item 3")));
    QTest::keyClick(window.eventPathTextView(), Qt::Key_Up);
    QTest::keyClick(window.eventPathTextView(), Qt::Key_Up);
    EXPECT_EQ(controller.itemAtCursor(), named(QStringLiteral("item 1")));
}

} // namespace
} // namespace ziv::test
