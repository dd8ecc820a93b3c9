// Clones whose group shares stylesheets or check states take part in style and check changes
// made through any one member.
#include "styling_fixture.h"

namespace ziv::test {

namespace {

// root: p (x, a), q (y); x and y clones of each other; every item has a checkbox.
class CloneStyling : public ::testing::Test {
protected:
    // Builds the tree every test starts from. Neither sharing flag is set here, so each test
    // states for itself whether x and y share stylesheets or check states.
    void SetUp() override
    {
        f.child("root", "p");
        f.child("p", "x");
        f.child("p", "a");
        f.child("root", "q");
        f.child("q", "y");
        f.child("root", "z");
        // The registration is made once, from x towards y, while the cloned state is set on both
        // members.
        f["x"]->registerNewCloneToClones(f["y"]);
        f["x"]->setClonedState(true);
        f["y"]->setClonedState(true);
        f.settle();
        f.userEvent([&] { f.controller->applyStyleSheetToShowCheckbox(); });
        f.settle();
    }
    // Gives the named item's text field a single black background-color rule, sent through the
    // controller as one request for one pointer. The whole change sits in one user event, so a
    // single undo can be expected to take it back.
    void colour(const std::string& name)
    {
        Ref<Dictionary> rule = Dictionary::create();
        rule->setObject(QStringLiteral("background-color"), QStringLiteral("format"));
        rule->setObject(0, QStringLiteral("level from"));
        rule->setObject(0, QStringLiteral("level to"));
        rule->setObject(Color::blackColor(), QStringLiteral("value"));
        Ref<Dictionary> request = Dictionary::create();
        request->setObject(rule, QStringLiteral("rule"));
        request->setObject(FieldText, PointerField);
        Ref<Array> requests = Array::create();
        requests->addObject(request);
        Ref<Array> pointers = Array::create();
        pointers->addObject(f.pointer(name));
        // ASSERT_TRUE returns only from the lambda when it fails, so the failure is recorded but
        // the calling test carries on.
        f.userEvent([&] { ASSERT_TRUE(f.controller->changeStyleSheetRules(requests, pointers, nullptr)); });
    }

    StylingFixture f;
};

} // namespace

// Only x is passed to the controller, so whatever y shows came through the clone group. Both the
// stored rule and the resulting colour are checked on y, since one could arrive without the other.
TEST_F(CloneStyling, MembersSharingStylesheetsGetTheRuleAndItsLookAndUndoTakesBoth)
{
    ASSERT_TRUE(f["x"]->isClone());
    f["x"]->setCloneStylesheet(true);
    f["y"]->setCloneStylesheet(true);
    colour("x");
    EXPECT_TRUE(f.ownRule("y", FieldText, QStringLiteral("background-color")));
    EXPECT_EQ(f["y"]->objectForKeyDirectly(QStringLiteral("background-color"), FieldText), Value(Color::blackColor()));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(f.ownRules("x", FieldText));
    EXPECT_FALSE(f.ownRules("y", FieldText));
    EXPECT_EQ(differenceFromFreshApplication(f), "");
}

// x and y are still clones here; only the stylesheet flag differs from the test above.
TEST_F(CloneStyling, AMemberNotSharingStylesheetsIsLeftAlone)
{
    f["x"]->setCloneStylesheet(false);
    f["y"]->setCloneStylesheet(false);
    colour("x");
    EXPECT_TRUE(f.ownRule("x", FieldText, QStringLiteral("background-color")));
    EXPECT_FALSE(f.ownRules("y", FieldText));
}

// Checking x also checks y, and each parent then follows its own children: q has only y and
// becomes checked, while p also has a and stays unchecked.
TEST_F(CloneStyling, CheckingAMemberSharingItsCheckStateRecomputesTheParentsOfAll)
{
    f["x"]->setCloneCheckedState(true);
    f["y"]->setCloneCheckedState(true);
    f.select({"x"});
    f.userEvent([&] { f.controller->checkSelectedItems(); });
    EXPECT_TRUE(f["y"]->boolForKey(KeyCheck, FieldItem));
    EXPECT_TRUE(f["q"]->boolForKey(KeyCheck, FieldItem)); // y was its only child
    EXPECT_FALSE(f["p"]->boolForKey(KeyCheck, FieldItem)); // a is unchecked
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(f["y"]->boolForKey(KeyCheck, FieldItem));
    EXPECT_FALSE(f["q"]->boolForKey(KeyCheck, FieldItem));
}

// Selects y and looks at x, with no sharing flag set in the test: the lock is expected to reach
// the other member regardless.
TEST_F(CloneStyling, LockingAMemberLocksTheGroup)
{
    f.select({"y"});
    f.userEvent([&] { f.controller->lockSelectedItems(); });
    EXPECT_TRUE(f["x"]->boolForKey(KeyLock, FieldItem));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(f["x"]->boolForKey(KeyLock, FieldItem));
}

} // namespace ziv::test
