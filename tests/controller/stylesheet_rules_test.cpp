// Rules merged into items' own stylesheets, the level ranges the modifier keys give, replacing
// whole stylesheets, and the undo of both.
#include "styling_fixture.h"

#include "model/ModelHooks.h"
#include "platform/services/UserEvent.h"
#include "toolbox/Files.h"

#include <QFile>
#include <QTemporaryDir>

namespace ziv::test {

namespace {

class StylesheetRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.buildFamily();
    }
    // A nil value leaves the "value" key out altogether. Such a rule asks for the matching rule to
    // be removed, so nil cannot be used to store an empty value.
    Ref<Dictionary> rule(const QString& format, int from, int to, const Value& value = Value()) const
    {
        Ref<Dictionary> result = Dictionary::create();
        result->setObject(format, QStringLiteral("format"));
        result->setObject(from, QStringLiteral("level from"));
        result->setObject(to, QStringLiteral("level to"));
        if (!value.isNil())
            result->setObject(value, QStringLiteral("value"));
        return result;
    }
    // The field goes into the request, while the pointers carry only the item. Names are not made
    // unique, so passing "p" twice really sends two pointers to p. The result is what
    // changeStyleSheetRules reports: whether it changed anything.
    bool apply(const Ref<Dictionary>& rule, const std::vector<std::string>& names, const QString& field = FieldText)
    {
        Ref<Dictionary> request = Dictionary::create();
        request->setObject(rule, QStringLiteral("rule"));
        request->setObject(field, PointerField);
        Ref<Array> requests = Array::create();
        requests->addObject(request);
        Ref<Array> pointers = Array::create();
        for (const std::string& name : names)
            pointers->addObject(f.pointer(name));
        // The lambda writes the result through a reference, so this works only because userEvent
        // runs it before returning.
        bool changed = false;
        f.userEvent([&] { changed = f.controller->changeStyleSheetRules(requests, pointers, nullptr); });
        return changed;
    }
    // Reads the value that applying the stylesheets left on the item, whether the rule is its own
    // or an ancestor's. It looks at the text field only, and is nil where no rule reaches the
    // item.
    Value appliedBackground(const std::string& name) const
    {
        return f[name]->objectForKeyDirectly(QStringLiteral("background-color"), FieldText);
    }

    StylingFixture f;
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    const Ref<Color> blue = Color::colorWithCalibratedRed(0, 0, 1, 1);
};

} // namespace

TEST(ModifierLevelRanges, ExactSingleKeysChooseTheRangeAndEverythingElseTheChildren)
{
    struct Case {
        unsigned flags;
        int from, to;
    };
    // The flags are matched as a whole and not bit by bit. Shift with Option gives 1 to 1 although
    // each alone gives a wider range, and Option with Caps Lock on also falls back to the
    // children.
    const Case cases[] {
        {ModifierFlag::Shift, 1, 999},
        {ModifierFlag::Command, 0, 0},
        {ModifierFlag::Option, 0, 999},
        {0, 1, 1},
        {ModifierFlag::Control, 1, 1},
        {ModifierFlag::Shift | ModifierFlag::Option, 1, 1},
        {ModifierFlag::Command | ModifierFlag::Shift, 1, 1},
        {ModifierFlag::Option | ModifierFlag::AlphaShift, 1, 1},
    };
    for (const Case& c : cases) {
        const auto [from, to] = ControllerDocument::levelRangeForModifierFlags(c.flags);
        EXPECT_EQ(from, c.from) << std::hex << c.flags;
        EXPECT_EQ(to, c.to) << std::hex << c.flags;
    }
}

TEST_F(StylesheetRules, RulesForChildrenGetTheRangeOfTheMenuKeys)
{
    // The command takes no pointers and works on the selection, so p has to be selected first.
    f.select({"p"});
    Ref<Array> rules = Array::create();
    // The range 5 to 5 is none of the ranges expected below. If the command kept the rule's own
    // range instead of the one from the keys, the stored levels would show 5.
    rules->addObject(rule(QStringLiteral("background-color"), 5, 5, red));
    for (const auto& [flags, from, to] : std::vector<std::tuple<unsigned, int, int>> {
             {0, 1, 1}, {ModifierFlag::Shift, 1, 999}, {ModifierFlag::Option | ModifierFlag::Shift, 1, 1}}) {
        // A failed ASSERT inside a lambda leaves only the lambda, so the test would go on to the
        // checks below. The stored rule is therefore asserted again before it is read.
        f.userEvent([&] { ASSERT_TRUE(f.controller->applyRulesToChildrenItems(rules, FieldText, flags)); });
        Ref<Dictionary> stored = f.ownRule("p", FieldText, QStringLiteral("background-color"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->objectForKey(QStringLiteral("level from")).toInt(), from);
        EXPECT_EQ(stored->objectForKey(QStringLiteral("level to")).toInt(), to);
        // Undo takes p back to having no text rules, so the next round, and the last application
        // after the loop, start from the same state.
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_FALSE(f.ownRules("p", FieldText));
    }
    // With 1-1 the children get the colour, the item and the grandchild do not.
    f.userEvent([&] { f.controller->applyRulesToChildrenItems(rules, FieldText, 0); });
    EXPECT_EQ(appliedBackground("c1"), Value(red));
    EXPECT_EQ(appliedBackground("c2"), Value(red));
    EXPECT_TRUE(appliedBackground("p").isNil());
    EXPECT_TRUE(appliedBackground("g").isNil());
}

TEST_F(StylesheetRules, MatchingRuleIsReplacedRemovedOrDroppedWhenItRepeatsTheInheritedValue)
{
    ASSERT_TRUE(apply(rule(QStringLiteral("background-color"), 0, 0, red), {"c1"}));
    ASSERT_TRUE(apply(rule(QStringLiteral("background-color"), 0, 0, blue), {"c1"}));
    // Both rules have the same format and the same range, 0 to 0, so blue takes the place of red
    // and the count stays at 1.
    EXPECT_EQ(f.ownRules("c1", FieldText)->count(), 1);
    EXPECT_EQ(appliedBackground("c1"), Value(blue));
    // No value: the matching rule goes.
    ASSERT_TRUE(apply(rule(QStringLiteral("background-color"), 0, 0), {"c1"}));
    // Once its last rule is gone, the field has no rules array at all, rather than an empty one.
    EXPECT_FALSE(f.ownRules("c1", FieldText));
    EXPECT_TRUE(appliedBackground("c1").isNil());
    // The parent marks its family; the same mark on the child adds no rule of its own.
    ASSERT_TRUE(apply(rule(QStringLiteral("page-break-before"), 0, 999, true), {"p"}, FieldItem));
    EXPECT_TRUE(f["g"]->boolForKey(KeyPageBreak, FieldItem));
    // The result is ignored on purpose of the check: what counts is that c1, which already gets
    // the mark from p, stores no rule of its own.
    apply(rule(QStringLiteral("page-break-before"), 0, 0, true), {"c1"}, FieldItem);
    EXPECT_FALSE(f.ownRules("c1", FieldItem));
}

TEST_F(StylesheetRules, NewRuleOfAnotherRangeGoesFirstAndAnItemNamedTwiceIsChangedOnce)
{
    ASSERT_TRUE(apply(rule(QStringLiteral("background-color"), 0, 999, red), {"p"}));
    // The range differs from the first rule's, so this rule is added instead of replacing it, and
    // naming p twice must not add it a second time.
    ASSERT_TRUE(apply(rule(QStringLiteral("background-color"), 1, 1, blue), {"p", "p"}));
    Ref<Array> rules = f.ownRules("p", FieldText);
    // The order is now blue for 1 to 1, then red for 0 to 999. c1 is at level 1 and takes the
    // first that fits, blue; g is at level 2, which only the second range covers, and stays red.
    ASSERT_EQ(rules->count(), 2);
    EXPECT_EQ(rules->objectAtIndex(0).toDictionary()->objectForKey(QStringLiteral("value")), Value(blue));
    EXPECT_EQ(appliedBackground("c1"), Value(blue)); // level 1: both ranges, the new one wins
    EXPECT_EQ(appliedBackground("g"), Value(red));
}

TEST_F(StylesheetRules, NothingResolvedNothingRegistered)
{
    // This pointer is made by hand and carries nothing but an id, so it stands for an item that
    // the outline cannot find.
    Ref<Dictionary> stranger = Dictionary::create();
    stranger->setObject(Value::unsignedInteger(42), PointerID);
    Ref<Array> pointers = Array::create();
    pointers->addObject(stranger);
    EXPECT_FALSE(f.controller->changeStyleSheetRules(nullptr, pointers, nullptr));
    EXPECT_FALSE(f.controller->changeStyleSheetRules(nullptr, Array::create(), nullptr));
    // Also shows that building the family leaves nothing to undo; otherwise this check could not
    // tell a registered action from an older one.
    EXPECT_FALSE(f.owner.undo.canUndo());
}

TEST_F(StylesheetRules, UndoOfARuleReachingDescendantsGivesThemTheirOldLooksBack)
{
    ASSERT_TRUE(apply(rule(QStringLiteral("background-color"), 0, 999, red), {"p"}));
    // g has no rule of its own, so its colour comes from p alone. Undo must therefore apply the
    // looks again below p, not just put p's rules back.
    EXPECT_EQ(appliedBackground("g"), Value(red));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(appliedBackground("g").isNil());
    EXPECT_TRUE(appliedBackground("p").isNil());
    EXPECT_EQ(differenceFromFreshApplication(f), "");
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_EQ(appliedBackground("g"), Value(red));
    EXPECT_EQ(differenceFromFreshApplication(f), "");
}

TEST_F(StylesheetRules, UndoSkipsAnItemDeletedSinceAndNamesNothingOfItsOwn)
{
    // One command styles both items, so a single undo has to restore c2 even though q is gone by
    // then.
    ASSERT_TRUE(apply(rule(QStringLiteral("background-color"), 0, 0, red), {"c2", "q"}));
    // The name is given after the command, which leaves it on the action that the undo below takes
    // back. The redo must carry the same name, with nothing put in its place by the undo.
    f.owner.undo.setActionName(QStringLiteral("Colour"));
    // This reference keeps q alive once the outline drops it, since q is still used between being
    // unlinked and being removed.
    Ref<ControllerItem> keep(f["q"]);
    f["q"]->unlinkItem();
    f.document->outline().removeItem(f["q"], false, true);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(f.ownRules("c2", FieldText));
    EXPECT_EQ(f.owner.undo.redoActionName(), QStringLiteral("Colour"));
}

TEST_F(StylesheetRules, BookmarkRulesKeepTheBookmarksListThroughUndo)
{
    ASSERT_TRUE(apply(rule(KeyBookmark, 0, 0, true), {"c2", "q"}, FieldItem));
    // The list is brought up to date by hand only here. After undo and redo it is read without
    // this call, so those steps have to keep it current themselves.
    f.controller->updateBookmarksList();
    // The comparison is of the item pointers and their order: c2, inside p's family, comes before
    // q.
    EXPECT_EQ(f.controller->bookmarkedItems(), (std::vector<ControllerItem*> {f["c2"], f["q"]}));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(f.controller->bookmarkedItems().empty());
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_EQ(f.controller->bookmarkedItems().size(), 2u);
}

TEST_F(StylesheetRules, PointersNamingAnotherOpenDocumentChangeNothingThere)
{
    // A copy of this document is open under another path: its items have the same ids.
    QTemporaryDir folder;
    const QString otherPath = folder.filePath(QStringLiteral("copy.ziv2"));
    // The file is left empty: what is open under this path is decided by the hook set below, not
    // by the file's content.
    QFile file(otherPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Outline* other = &f.document->outline();
    Outline elsewhere;
    auto& lookup = ModelHooks::openDocumentOutline();
    // The hook is shared by the whole program, and its replacement captures locals of this test by
    // reference. It must be put back before they are destroyed, which is why the checks after the
    // swap are EXPECT, which carries on, and not ASSERT, which would return early.
    const auto saved = lookup;
    lookup = [&](const QString& path) { return path == otherPath ? &elsewhere : nullptr; };
    (void)other;
    Ref<Dictionary> pointer = f.pointer("c1", FieldText);
    // The pointer keeps c1's id but now names the other path. The id must be looked up in that
    // outline, which is empty, and not fall back to the item with the same id here.
    pointer->setObject(resourceLocationDictionaryWithPathAndBasePath(otherPath, QString()), PointerFileInfo);
    Ref<Dictionary> request = Dictionary::create();
    request->setObject(rule(QStringLiteral("background-color"), 0, 0, red), QStringLiteral("rule"));
    Ref<Array> requests = Array::create();
    requests->addObject(request);
    Ref<Array> pointers = Array::create();
    pointers->addObject(pointer);
    EXPECT_FALSE(f.controller->changeStyleSheetRules(requests, pointers, nullptr));
    EXPECT_FALSE(f.ownRules("c1", FieldText));
    lookup = saved;
}

TEST_F(StylesheetRules, ReplacedStylesheetsUndoAndRedoWithoutSharingTheItemsDictionaries)
{
    ASSERT_TRUE(apply(rule(QStringLiteral("background-color"), 0, 999, red), {"p"}));
    // Drops the action of the red rule, so the undo below can only take back the replacement.
    f.owner.undo.removeAllActions();
    // The set is built from q, which has no background rule, so giving it to p removes the red
    // one. The page break added to it then shows that the new set arrived.
    Ref<Dictionary> set = stylesheetsForItem(f["q"], f.document->columns().columnsDictionary(), true);
    addRuleForIdentifierToStylesheet(rule(QStringLiteral("page-break-before"), 0, 0, true), FieldItem, set);
    Ref<Dictionary> pointer = f.pointer("p");
    pointer->setObject(set, KeyStylesheet);
    Ref<Array> pointers = Array::create();
    pointers->addObject(pointer);
    f.userEvent([&] { f.controller->applyItemStylesheetsWithPointers(pointers); });
    EXPECT_FALSE(f.ownRules("p", FieldText));
    EXPECT_TRUE(f["p"]->boolForKey(KeyPageBreak, FieldItem));
    // An edit in place after the command must not reach the record that redo puts back.
    f["p"]->itemRawDictionary()->dictionaryForKey(FieldItem)->setObject(QStringLiteral("stray"), QStringLiteral("junk"));
    f.userEvent([&] { f.owner.undo.undo(); });
    // The old set is back with its single rule, and g is red again because that rule reaches down
    // to it.
    EXPECT_EQ(f.ownRules("p", FieldText)->count(), 1);
    EXPECT_EQ(appliedBackground("g"), Value(red));
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_TRUE(f["p"]->objectForKeyDirectly(QStringLiteral("junk"), FieldItem).isNil());
    EXPECT_TRUE(appliedBackground("g").isNil());
    EXPECT_EQ(differenceFromFreshApplication(f), "");
}

TEST_F(StylesheetRules, AWholeSetLeavingFieldsOutKeepsTheirRules)
{
    // The stylesheet panel shows no hidden columns; its set must not wipe their rules.
    for (int entryPoint = 0; entryPoint < 2; ++entryPoint) {
        // The same set is sent in two ways: in round 0 on the pointer itself, in round 1 as a
        // separate argument with an empty list of rules. Both must treat the fields it leaves out
        // alike.
        SCOPED_TRACE(entryPoint);
        ASSERT_TRUE(apply(rule(QStringLiteral("background-color"), 0, 0, blue), {"p"}, FieldComment));
        Ref<Dictionary> shown = stylesheetsForItem(f["p"], f.document->columns().columnsDictionary(), true);
        // Leaves only the text field in the set, so it says nothing about the comment field, where
        // p has just been given a rule.
        for (const QString& field : shown->allKeys())
            if (field != FieldText)
                shown->removeObjectForKey(field);
        addRuleForIdentifierToStylesheet(rule(QStringLiteral("background-color"), 0, 0, red), FieldText, shown);
        Ref<Dictionary> pointer = f.pointer("p");
        Ref<Array> pointers = Array::create();
        pointers->addObject(pointer);
        if (entryPoint == 0) {
            pointer->setObject(shown, KeyStylesheet);
            f.userEvent([&] { f.controller->applyItemStylesheetsWithPointers(pointers); });
        } else {
            f.userEvent([&] { f.controller->applyStyleSheetRules(Array::create(), pointers, shown); });
        }
        ASSERT_TRUE(f.ownRules("p", FieldText));
        EXPECT_EQ(f.ownRules("p", FieldText)->count(), 1);
        ASSERT_TRUE(f.ownRules("p", FieldComment));
        EXPECT_EQ(f.ownRules("p", FieldComment)->count(), 1);
        // Takes back the replacement only. The comment rule was an earlier command and must still
        // be there.
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_FALSE(f.ownRules("p", FieldText));
        EXPECT_EQ(f.ownRules("p", FieldComment)->count(), 1);
        EXPECT_EQ(differenceFromFreshApplication(f), "");
        // Takes back the comment rule too, so the second round starts with p unstyled.
        f.userEvent([&] { f.owner.undo.undo(); });
    }
}

TEST_F(StylesheetRules, StylesheetPanelFollowsWhichItemsAreStyled)
{
    // The panel is visible before p is selected, so the count of one below covers the selection
    // and the command together.
    f.services.stylesheetPanelVisible = true;
    f.select({"p"});
    Ref<Array> rules = Array::create();
    rules->addObject(rule(QStringLiteral("background-color"), 0, 0, red));
    f.userEvent([&] { f.controller->applyRulesToChildrenItems(rules, FieldText, 0); });
    EXPECT_EQ(f.services.itemStylesheetShown, 1);
    EXPECT_EQ(f.services.documentStylesheetShown, 0);
}

} // namespace ziv::test

#include "stylesheet/FilterKeys.h"

namespace ziv::test {

TEST_F(StylesheetRules, UndoOfAFilterRebuildsTheDisplayedRowsWithTheRowsItHid)
{
    Ref<Dictionary> condition = Dictionary::create();
    condition->setObject(TypeLevel, FilterRuleType);
    condition->setObject(ConditionEqual, FilterRuleCondition);
    // The condition accepts level 1 only. p is at that level and stays; g lies deeper and is
    // hidden.
    condition->setObject(1, FilterRuleValue);
    Ref<Array> conditions = Array::create();
    conditions->addObject(condition);
    Ref<Dictionary> value = Dictionary::create();
    value->setObject(conditions, QStringLiteral("rules"));
    // The range starts at 1, so the rule, which is stored on the root, filters what is below it
    // and not the root itself.
    Ref<Dictionary> filter = rule(QStringLiteral("filter"), 1, 999, value);
    filter->setObject(1, QStringLiteral("mode"));
    Ref<Dictionary> request = Dictionary::create();
    request->setObject(filter, QStringLiteral("rule"));
    request->setObject(FieldItem, PointerField);
    Ref<Array> requests = Array::create();
    requests->addObject(request);
    Ref<Array> pointers = Array::create();
    pointers->addObject(f.root->pointerDictionary());
    f.userEvent([&] { ASSERT_TRUE(f.controller->changeStyleSheetRules(requests, pointers, nullptr)); });
    EXPECT_TRUE(f["g"]->isFiltered());
    EXPECT_FALSE(f["p"]->isFiltered());

    // Drops the passes asked for by the command, so those found below come from the undo alone.
    f.owner.layoutPasses.clear();
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(f["g"]->isFiltered());
    // Has to be an ASSERT, because back() on an empty list is undefined. The second member of a
    // pass tells whether the displayed rows are to be rebuilt.
    ASSERT_FALSE(f.owner.layoutPasses.empty());
    EXPECT_TRUE(f.owner.layoutPasses.back().second) << "the displayed rows were not rebuilt";
    // The fake window only records the passes, so the layout is run here before the displayed rows
    // are read.
    f.relayout();
    const auto& displayed = f.controller->displayedItemsArray();
    EXPECT_NE(std::find(displayed.begin(), displayed.end(), f["g"]), displayed.end());
    EXPECT_EQ(differenceFromFreshApplication(f), "");

    f.owner.layoutPasses.clear();
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_TRUE(f["g"]->isFiltered());
    ASSERT_FALSE(f.owner.layoutPasses.empty());
    EXPECT_TRUE(f.owner.layoutPasses.back().second) << "the redo did not rebuild the displayed rows";
}

// Rebuilding the displayed rows walks the whole outline: an undo that hides and shows nothing
// must not ask for it.
TEST_F(StylesheetRules, UndoOfALookLeavesTheDisplayedRowsAlone)
{
    ASSERT_TRUE(apply(rule(QStringLiteral("background-color"), 0, 999, red), {"p"}));
    // The order matters: the undo comes first and leaves the redo something to put back.
    for (bool undo : {true, false}) {
        f.owner.layoutPasses.clear();
        f.userEvent([&] { undo ? f.owner.undo.undo() : f.owner.undo.redo(); });
        // Layout passes are allowed here; only one that asks for the displayed rows to be rebuilt
        // fails the test.
        for (const auto& pass : f.owner.layoutPasses)
            EXPECT_FALSE(pass.second) << (undo ? "undo" : "redo");
        EXPECT_EQ(appliedBackground("g"), undo ? Value() : Value(red));
        EXPECT_EQ(differenceFromFreshApplication(f), "");
    }
}

// Undo and redo lay the changed rows out again when the command did, and only then: a look that
// moves no row needs no layout pass, a margin or a font does.
TEST_F(StylesheetRules, UndoAndRedoLayOutTheRowsWhereTheCommandDid)
{
    Ref<Dictionary> box = Dictionary::create();
    Ref<Dictionary> line = Dictionary::create();
    line->setObject(QStringLiteral("solid"), QStringLiteral("style"));
    line->setObject(1.0, QStringLiteral("width"));
    box->setObject(line, QStringLiteral("top"));
    // laysOut is compared for equality, so a case fails both when a needed pass is missing and
    // when a needless one is asked for.
    struct Case {
        const char* name;
        Ref<Dictionary> rule;
        bool laysOut;
    };
    const Case cases[] = {
        {"a family colour", rule(QStringLiteral("background-color"), 0, 999, blue), false},
        {"a border of the item's own", rule(QStringLiteral("border"), 0, 0, box), false},
        {"a left margin of the family", rule(QStringLiteral("margin-left"), 0, 999, 24.0), true},
        {"a font size of the family", rule(QStringLiteral("font-size"), 0, 999, 30.0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.owner.layoutPasses.clear();
        ASSERT_TRUE(apply(c.rule, {"p", "q"}));
        EXPECT_EQ(!f.owner.layoutPasses.empty(), c.laysOut) << "the command";
        for (const char* step : {"undo", "redo"}) {
            f.owner.layoutPasses.clear();
            // The step is turned into a std::string because comparing two char pointers would
            // compare addresses, not text.
            f.userEvent([&] { std::string(step) == "undo" ? f.owner.undo.undo() : f.owner.undo.redo(); });
            EXPECT_EQ(!f.owner.layoutPasses.empty(), c.laysOut) << step;
            EXPECT_EQ(differenceFromFreshApplication(f), "") << step;
        }
        // The loop ends on a redo, with the rule in force. This last undo removes it, so the next
        // case, for instance the border after the colour, starts from unstyled items.
        f.userEvent([&] { f.owner.undo.undo(); });
    }
}

} // namespace ziv::test
