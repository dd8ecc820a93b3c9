// The display switches kept in the document attributes: the root row, the status indicators
// and the window's opacity, with their undo names.
#include "styling_fixture.h"

#include "platform/services/StringTables.h"

namespace ziv::test {

namespace {
// Drives the controller's display toggles and opacity setter, then checks the document attribute,
// the undo stack and, for opacity, the value this fake recorded from the styling services.
class WindowAlpha : public FakeStylingServices {
public:
    double alpha = 1.0;
    void setWindowAlphaValue(double value) override { alpha = value; }
};
} // namespace

TEST(DisplaySwitches, HidingTheRootMovesItsCursorToTheFirstChildAndUndoRestoresTheSwitch)
{
    StylingFixture f;
    f.children("root", "c", 2);
    f.settle();
    f.userEvent([&] { f.controller->toggleRootItemShown(); });
    EXPECT_TRUE(f.document->attributeForKey(QStringLiteral("document.show_root_item")).toBool());
    EXPECT_EQ(f.owner.undo.undoActionName(), localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Show Root Item")));
    EXPECT_EQ(f.owner.layoutPasses.back(), std::make_pair(false, true));
    // The cursor must stand on the root before it is hidden, or the move to c1 checked below would
    // prove nothing.
    f.controller->setCursoredItemPointer(f.root->pointerDictionary(), false);
    f.userEvent([&] { f.controller->toggleRootItemShown(); });
    EXPECT_EQ(f.controller->itemAtCursor(), f["c1"]);
    EXPECT_EQ(f.owner.undo.undoActionName(), localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Hide Root Item")));
    // Each toggle ran in its own user event, so two undos are needed; the second must leave the
    // attribute absent (nil), as it began, not stored as false.
    f.userEvent([&] { f.owner.undo.undo(); });
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(f.document->attributeForKey(QStringLiteral("document.show_root_item")).isNil());
}

TEST(DisplaySwitches, StatusIndicatorsAndOpacity)
{
    StylingFixture f;
    WindowAlpha window;
    f.owner.styling = &window;
    f.userEvent([&] { f.controller->toggleStatusIndicatorsShown(); });
    EXPECT_EQ(f.owner.undo.undoActionName(),
        localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Show Status Indicators")));
    f.userEvent([&] { f.controller->toggleStatusIndicatorsShown(); });
    EXPECT_FALSE(f.document->attributeForKey(QStringLiteral("document.show_status_indicators")).toBool());
    // Drops the steps left by the toggles, so that canUndo below answers for the opacity change
    // alone.
    f.owner.undo.removeAllActions();
    f.controller->setWindowOpacity(0.75);
    EXPECT_EQ(f.document->attributeForKey(QStringLiteral("window.opacity")).toDouble(), 0.75);
    EXPECT_EQ(window.alpha, 0.75);
    EXPECT_FALSE(f.owner.undo.canUndo());
    // Locals are destroyed in reverse order, window before f, so the owner gets the fixture's own
    // services back rather than keep a dangling pointer during teardown.
    f.owner.styling = &f.services;
}

} // namespace ziv::test
