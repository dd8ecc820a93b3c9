// The compiled-stylesheet cache: sharing by identity among items without rules of their own,
// family caches, and the order of a rebuild. The engine is stood in for by a service whose
// compiled stylesheet records the cascade it was given.
#include "item_chain_support.h"
#include "model/StylesheetService.h"

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// Items carry rules as an array under "_field_text"/"stylesheet"; each rule is
// {"level from", "level to"}. The compiled stylesheet is {"_field_text": {"cascade": the cascade
// copied}}; an empty cascade compiles to nothing, as the engine does.
class FakeEngine : public StylesheetService {
public:
    Ref<Dictionary> stylesheetsForItem(OutlineItem* item, const Ref<Dictionary>&, bool) override
    {
        Ref<Array> rules = item->objectForKeyDirectly(KeyStylesheet, FieldText).toArray();
        if (!rules || rules->isEmpty())
            return {};
        return Dictionary::create({{FieldText,
            Dictionary::create({{QStringLiteral("field"), FieldText}, {KeyStylesheet, rules}})}});
    }
    bool doesItemHaveStylesheets(OutlineItem* item, const Ref<Dictionary>& columns) override
    {
        return stylesheetsForItem(item, columns, false) != nullptr;
    }
    void setStylesheets(const Ref<Dictionary>&, OutlineItem*) override { }
    Ref<Array> stylesheetDocumentsForNameInTagSet(const QString&, const Ref<Array>&) override { return {}; }
    void stylesheetsForTag(
        const QString&, const Ref<Array>&, Array&, const Ref<Array>&, int, std::uint64_t, int) override
    {
    }
    Ref<Dictionary> compiledStylesheetForItem(const Ref<Array>& cascade, int, bool, Columns*) override
    {
        ++compiles;
        if (cascade->isEmpty())
            return Dictionary::create();
        return Dictionary::create(
            {{FieldText, Dictionary::create({{QStringLiteral("cascade"), cascade->mutableCopy()}})}});
    }
    bool applyCompiledStylesheet(StyledItem*) override { return false; }
    int compiles = 0;
};

Ref<Array> rules(int from, int to)
{
    return Array::create(
        {Dictionary::create({{QStringLiteral("level from"), from}, {QStringLiteral("level to"), to}})});
}

class StylesheetCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StylesheetService::install(&engine);
        // root(rules 1..999) > a > (a1, a2), b > b1; root also owns an attribute item.
        for (auto [parent, name] : std::vector<std::pair<std::string, std::string>> {
                 {"root", "a"}, {"a", "a1"}, {"a", "a2"}, {"root", "b"}, {"b", "b1"}})
            tree.child(parent, name);
        tree.attribute("a", "a.attr");
        tree.root->setObjectDirectly(rules(1, 999), KeyStylesheet, FieldText);
    }
    void TearDown() override { StylesheetService::install(nullptr); }
    void rebuildAll() { tree.root->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, tree.root); }
    const Dictionary* cache(const std::string& name) const
    {
        return tree[name]->stylesheetArrayCache().get();
    }

    FakeEngine engine;
    ItemTree tree;
};

TEST_F(StylesheetCacheTest, ItemsWithoutRulesShareTheObjectOfTheirLevelAndKind)
{
    rebuildAll();
    ASSERT_NE(cache("root"), nullptr);
    ASSERT_NE(tree.root->stylesheetArrayCacheForFamily(), nullptr);
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"a", "b", true}, // same level under the same rule holder
        {"a1", "a2", true}, {"a1", "b1", true}, // cousins: still one object per level
        {"a", "a1", false}, // different level
        {"a", "a.attr", false}, // same level, but an attribute item
        {"root", "a", false}, // the holder compiles its own
    };
    for (const Case& c : cases)
        EXPECT_EQ(cache(c.a) == cache(c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(tree.root->stylesheetArrayCacheForFamily()->count(), 3); // "1 0", "2 0", "1 1"
    EXPECT_TRUE(tree.root->stylesheetArrayCacheForFamily()->containsKey(QStringLiteral("2 0")));
    EXPECT_EQ(tree["a1"]->familyKey(), QStringLiteral("2 0"));
    EXPECT_EQ(tree["a.attr"]->familyKey(), QStringLiteral("1 1"));
    // A shared item copies its parent's cascade.
    EXPECT_EQ(tree["a2"]->familyStyleSheets()->count(), 1);
    // Root, then one compile per family key; every other item reuses.
    EXPECT_EQ(engine.compiles, 4);
}

TEST_F(StylesheetCacheTest, RuleOnAChildBreaksSharingForItsSubtreeOnly)
{
    rebuildAll();
    const Dictionary* levelTwoBefore = cache("b1");
    tree["a"]->setObjectDirectly(rules(1, 1), KeyStylesheet, FieldText);
    tree["a"]->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, tree["a"]);

    EXPECT_TRUE(tree["a"]->hasItemStyleSheets());
    ASSERT_NE(tree["a"]->stylesheetArrayCacheForFamily(), nullptr);
    EXPECT_NE(cache("a"), cache("b")); // a compiles its own now
    EXPECT_EQ(cache("a1"), cache("a2")); // a's children share a's family entry
    EXPECT_NE(cache("a1"), levelTwoBefore);
    EXPECT_EQ(cache("b1"), levelTwoBefore); // b's subtree untouched
    EXPECT_EQ(tree["a"]->stylesheetArrayCacheForFamily()->dictionaryForKey(QStringLiteral("2 0")).get(),
        cache("a1"));
    // The cascade of a1: a's own entry, then root's.
    EXPECT_EQ(tree["a1"]->familyStyleSheets()->count(), 2);
    EXPECT_EQ(tree["a"]->effectiveBeginingLevelOfStyleSheet(), 2);
    EXPECT_EQ(tree["a"]->effectiveEndLevelOfStyleSheet(), 2);
    // The previous cache is the object that was current before.
    EXPECT_NE(tree["a"]->prevStylesheetArrayCache(), nullptr);
}

TEST_F(StylesheetCacheTest, HolderOfRulesGetsAnEmptyFamilyCacheAndRangeLimitsSharing)
{
    // a's rules reach only its own level + 1; a grandchild below them looks further up.
    tree["a"]->setObjectDirectly(rules(1, 1), KeyStylesheet, FieldText);
    tree.child("a1", "a11");
    rebuildAll();
    EXPECT_EQ(tree["a"]->stylesheetArrayCacheForFamily()->count(), 1); // only "2 0"
    EXPECT_TRUE(tree["b"]->stylesheetArrayCacheForFamily() == nullptr);
    // a11 (level 3) is outside a's range 2..2, so it shares from the root's family cache.
    EXPECT_EQ(tree.root->stylesheetArrayCacheForFamily()->dictionaryForKey(QStringLiteral("3 0")).get(),
        cache("a11"));
    EXPECT_EQ(tree["a11"]->stylesheetArrayCacheInAncestor().get(), cache("a11"));

    // An item whose own rules compile to nothing still gets a family cache only when compiled.
    Ref<AttributedItem> lone = makeRef<AttributedItem>();
    lone->configureWithDictionary(nullptr);
    lone->setObjectDirectly(rules(0, 0), KeyStylesheet, FieldText);
    lone->updateStylesheetArrayCacheWithColumns(nullptr);
    EXPECT_NE(lone->stylesheetArrayCacheForFamily(), nullptr);
    EXPECT_TRUE(lone->stylesheetArrayCacheForFamily()->isEmpty());
}

// A holder compiled again with other rules keeps its family cache object but none of what it held:
// the items below compile from the new rules, not from the stylesheets shared before.
TEST_F(StylesheetCacheTest, AHolderCompiledAgainGivesItsFamilyItsNewRules)
{
    rebuildAll();
    const Ref<Dictionary> familyCache = tree.root->stylesheetArrayCacheForFamily();
    const Ref<Dictionary> levelOneBefore = tree["a"]->stylesheetArrayCache();
    const Ref<Array> newRules = rules(1, 5);
    tree.root->setObjectDirectly(newRules, KeyStylesheet, FieldText);
    rebuildAll();
    EXPECT_EQ(tree.root->stylesheetArrayCacheForFamily(), familyCache);
    EXPECT_NE(tree["a"]->stylesheetArrayCache(), levelOneBefore);
    for (const char* name : {"a", "b", "a1", "b1", "a.attr"}) {
        const Ref<Dictionary> compiled = tree[name]->stylesheetArrayCache();
        const Ref<Dictionary> text = compiled ? compiled->dictionaryForKey(FieldText) : nullptr;
        const Ref<Array> cascade = text ? text->arrayForKey(QStringLiteral("cascade")) : nullptr;
        ASSERT_TRUE(cascade && cascade->count() == 1) << name;
        const Ref<Dictionary> entry = cascade->objectAtIndex(0).toDictionary();
        const Ref<Dictionary> set = entry ? entry->dictionaryForKey(KeyStylesheet) : nullptr;
        const Ref<Dictionary> field = set ? set->dictionaryForKey(FieldText) : nullptr;
        ASSERT_TRUE(field) << name;
        EXPECT_TRUE(Value(field->arrayForKey(KeyStylesheet)) == Value(newRules)) << name;
    }
}

TEST_F(StylesheetCacheTest, FlushDropsOnlyTheCurrentCache)
{
    rebuildAll();
    tree.root->recursiveFlushStylesheetArrayCacheWithItem(tree.root);
    for (const char* name : {"root", "a", "a1", "b1", "a.attr"})
        EXPECT_EQ(cache(name), nullptr) << name;
    EXPECT_NE(tree.root->stylesheetArrayCacheForFamily(), nullptr);
}

TEST(StylesheetCacheAlone, WithoutEngineTheCacheStaysEmptyAndFontsFallBack)
{
    ItemTree tree;
    tree.child("root", "a");
    tree.root->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, tree.root);
    EXPECT_EQ(tree["a"]->stylesheetArrayCache(), nullptr);
    Ref<Dictionary> attributes = tree["a"]->textAttributesForField(FieldText);
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(attributes->containsKey(FontAttributeName));
}

TEST(StylesheetCacheAlone, PastedCopyKeepsItsCompiledStylesheetOutOfItsFields)
{
    Ref<StyledItem> item = makeRef<StyledItem>();
    Ref<Dictionary> compiled = Dictionary::create({{FieldText, Dictionary::create()}});
    item->configureWithDictionary(Dictionary::create(
        {{QStringLiteral("style sheet array cache"), compiled}, {FieldItem, Dictionary::create()}}));
    ASSERT_TRUE(item->stylesheetArrayCache());
    EXPECT_TRUE(item->stylesheetArrayCache()->containsKey(FieldText));
    EXPECT_FALSE(item->itemRawDictionary()->containsKey(QStringLiteral("style sheet array cache")));
}

TEST(StylesheetCacheAlone, PlusMinusLabelIsRedrawnWhenChildrenComeAndGo)
{
    for (int system : {8, 3}) {
        ItemTree tree;
        AttributedItem* a = tree.child("root", "a");
        a->setNumberingSystem(system);
        AttributedItem* only = tree.child("a", "only");
        tree.outline->clearChangedItemsList();
        only->unlinkItem();
        const auto changed = tree.outline->changedItems();
        const bool listed = std::find(changed.begin(), changed.end(), a) != changed.end();
        EXPECT_EQ(listed, system == 8) << system; // system 8 gives label type 7
    }
}

} // namespace
