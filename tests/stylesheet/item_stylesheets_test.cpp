// Item stylesheet sets, library sets, named styles (nested and cyclic), dropping rules that
// repeat the inheritance, and the item chain compiled by the real engine.
#include "StylesheetTestSupport.h"
#include "model/AttributedItem.h"
#include "model/Document.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StylesheetService.h"
#include "platform/values/Archiver.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/ItemStylesheetsSharingRules.h"
#include "stylesheet/StylesheetKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace ziv;
using ziv::test::rule;

namespace {

// A stylesheet document whose set marks itself by a bookmark rule named after the tag.
Ref<Dictionary> document(const QString& mark)
{
    // The set has one field entry, FieldItem, with a single rule whose RuleValue is the mark.
    // marks() follows the same nesting to read it back, so a change of shape here must be made
    // there too.
    Ref<Dictionary> set = Dictionary::create({{FieldItem,
        Dictionary::create(
            {{EntryField, FieldItem}, {EntryStylesheet, Array::create({rule(FormatStyleTag, mark)})}})}});
    return Dictionary::create(
        {{QStringLiteral("stylesheet document"), Dictionary::create({{EntryStylesheet, set}})}});
}

// Builds the list of tags that named styles are looked up in. Each pair becomes a dictionary with
// the tag's name and its elements, where an element may be a stylesheet document or the name of
// another tag.
Ref<Array> tagSet(std::initializer_list<std::pair<QString, Ref<Array>>> tags)
{
    // The list starts with an element that is no dictionary, so every lookup in these tests has to
    // pass over it before it reaches a real tag.
    Ref<Array> set = Array::create({QStringLiteral("a stray string")});
    for (const auto& [name, elements] : tags)
        set->addObject(Dictionary::create({{QStringLiteral("name"), name}, {EntryStylesheet, elements}}));
    return set;
}

// Turns a cascade back into the marks given to document(), in cascade order, so that a test can
// compare both which styles were expanded and in what sequence.
QStringList marks(const Array& cascade)
{
    QStringList result;
    // Only the first rule under FieldItem is read, and nothing in the chain is checked: each entry
    // must hold a set shaped as document() makes it.
    for (const Value& entry : cascade)
        result.append(entry.toDictionary()
                          ->dictionaryForKey(CascadeStylesheet)
                          ->dictionaryForKey(FieldItem)
                          ->arrayForKey(EntryStylesheet)
                          ->objectAtIndex(0)
                          .toDictionary()
                          ->stringForKey(RuleValue));
    return result;
}

// Checks that names expand depth first at the place where they stand, and that a name already
// being expanded is skipped. In the three-cycle, A opens B, B opens C, and C skips both A and B
// and gives c; then B gives b and A gives a.
TEST(NamedStyles, NestedAndCyclic)
{
    // The expected list holds marks in output order. It is empty where the name to expand is not
    // among the tags or is itself empty, which must add nothing rather than fail.
    struct Case {
        const char* name;
        Ref<Array> tags;
        QString expand;
        QStringList expected;
    } cases[] = {
        {"plain", tagSet({{"A", Array::create({document("a")})}}), "A", {"a"}},
        {"nested first",
            tagSet({{"A", Array::create({document("a1"), "B", document("a2")})},
                {"B", Array::create({document("b")})}}),
            "A", {"a1", "b", "a2"}},
        {"lists itself", tagSet({{"A", Array::create({"A", document("a")})}}), "A", {"a"}},
        {"two-cycle",
            tagSet({{"A", Array::create({"B", document("a")})}, {"B", Array::create({"A", document("b")})}}),
            "A", {"b", "a"}},
        {"three-cycle",
            tagSet({{"A", Array::create({"B", document("a")})}, {"B", Array::create({"C", document("b")})},
                {"C", Array::create({"A", "B", document("c")})}}),
            "A", {"c", "b", "a"}},
        // A style reached along two chains is no cycle: each chain expands it.
        {"diamond",
            tagSet({{"A", Array::create({"B", "C"})}, {"B", Array::create({"D"})},
                {"C", Array::create({"D"})}, {"D", Array::create({document("d")})}}),
            "A", {"d", "d"}},
        {"unknown name", tagSet({{"A", Array::create({"Z", document("a")})}}), "A", {"a"}},
        {"odd elements", tagSet({{"A", Array::create({Value(3), Dictionary::create(), document("a")})}}), "A",
            {"a"}},
        {"missing tag", tagSet({{"A", Array::create({document("a")})}}), "Q", {}},
        {"empty name", tagSet({{"A", Array::create({document("a")})}}), "", {}},
    };
    for (const Case& c : cases) {
        Ref<Array> output = Array::create();
        // The numbers 2, 77 and 5 are arbitrary but distinct, so that the loop below can tell
        // bias, ID and serial number apart on each entry, including those reached through nested
        // names.
        stylesheetsForTag(c.expand, c.tags, *output, nullptr, 2, 77, 5);
        EXPECT_EQ(marks(*output), c.expected) << c.name;
        for (const Value& entry : *output) {
            EXPECT_EQ(entry.toDictionary()->integerForKey(CascadeBias), 2);
            EXPECT_EQ(entry.toDictionary()->objectForKey(CascadeID).toUInt64(), 77u);
            EXPECT_EQ(entry.toDictionary()->integerForKey(CascadeSerialNumber), 5);
        }
    }
    // Without a tag set the lookup gives null, not an empty list, so callers have to test the
    // result.
    EXPECT_FALSE(stylesheetDocumentsForNameInTagSet(QStringLiteral("A"), nullptr));
}

// Follows sets from an item to another item and back to none, then checks which entries a library
// set keeps. The columns dictionary decides which fields beyond the fixed ones are looked at.
TEST(ItemStylesheetSets, GatheringWritingAndLibrarySets)
{
    Ref<AttributedItem> item = makeRef<AttributedItem>();
    item->configureWithDictionary(nullptr);
    // The title has a line break to show how names are made, and the checkbox column is there to
    // be left out of the gathered sets.
    Ref<Dictionary> columns = Dictionary::create(
        {{QStringLiteral("column_1"),
             Dictionary::create({{QStringLiteral("title"), "Two\nLines"}, {QStringLiteral("cell"), "text"}})},
            {ColumnCheckbox, Dictionary::create()}});
    // The last argument chooses what fields without rules give. With false they are left out, and
    // an item with no rules at all gives null; with true each field gets an entry all the same.
    EXPECT_FALSE(stylesheetsForItem(item.get(), columns, false));
    EXPECT_FALSE(doesItemHaveStylesheets(item.get(), columns));
    Ref<Dictionary> all = stylesheetsForItem(item.get(), columns, true);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->count(), 6); // five fixed fields and column_1, no checkbox column
    // The entry's name is the column title with its line break turned into a space.
    EXPECT_EQ(all->dictionaryForKey(QStringLiteral("column_1"))->stringForKey(EntryName),
        QStringLiteral("Two Lines"));
    // A field without rules has no EntryStylesheet key at all, so the presence of the key tells
    // whether there are rules.
    EXPECT_FALSE(all->dictionaryForKey(FieldText)->containsKey(EntryStylesheet));

    item->setObjectDirectly(
        Array::create({rule(FormatBookmark, true)}), KeyStylesheet, QStringLiteral("column_1"));
    EXPECT_TRUE(doesItemHaveStylesheets(item.get(), columns));
    Ref<Dictionary> own = stylesheetsForItem(item.get(), columns, false);
    // Only column_1 holds rules, so the other five fields have no entry now that empty ones are
    // not asked for.
    ASSERT_EQ(own->count(), 1);
    // The set holds copies: writing it into another item shares nothing.
    Ref<AttributedItem> other = makeRef<AttributedItem>();
    other->configureWithDictionary(nullptr);
    setStylesheets(own, other.get());
    EXPECT_TRUE(doesItemHaveStylesheets(other.get(), columns));
    EXPECT_FALSE(other->objectForKeyDirectly(KeyStylesheet, QStringLiteral("column_1"))
                     .isIdenticalTo(item->objectForKeyDirectly(KeyStylesheet, QStringLiteral("column_1"))));
    // Removal is given the columns too, since the rule to be taken out sits on a column and not on
    // a fixed field.
    removeAllStylesheetsFromItem(other.get(), columns);
    EXPECT_FALSE(doesItemHaveStylesheets(other.get(), columns));

    // Of the two entries only the checkbox one is kept, and it gains a type; column_7 is dropped.
    // This is the reverse of gathering from an item, where the checkbox column is the one left
    // out.
    Ref<Dictionary> library = stylesheetsForLibrary(
        Dictionary::create({{ColumnCheckbox, Dictionary::create({{EntryField, ColumnCheckbox}})},
            {QStringLiteral("column_7"), Dictionary::create({{EntryField, "column_7"}})}}));
    ASSERT_TRUE(library);
    EXPECT_EQ(library->count(), 1);
    EXPECT_EQ(library->dictionaryForKey(ColumnCheckbox)->stringForKey(EntryType), QStringLiteral("checkbox"));
    // As with an item, nothing to keep gives null instead of an empty dictionary.
    EXPECT_FALSE(stylesheetsForLibrary(Dictionary::create()));
    EXPECT_EQ(defaultEmptyStylesheets()->count(), 14);
}

// Whether an item holds rules of its own is answered alike for an item kept flat, as read from a
// package, and for the same item turned into dictionaries.
TEST(ItemStylesheetSets, ItemsKeptFlatOrNotHoldRulesAlike)
{
    const QString column = QStringLiteral("column_1");
    const Ref<Dictionary> columns = Dictionary::create(
        {{column, Dictionary::create({{QStringLiteral("title"), "One"}, {QStringLiteral("cell"), "text"}})},
            {ColumnCheckbox, Dictionary::create()}});
    const Ref<Array> rules = Array::create({rule(FormatBookmark, true)});
    // The member held is the expected answer, the same before and after the item changes form. It
    // is false for rules on the checkbox column, for rules on a column the document lacks, and for
    // an empty list.
    struct Case {
        const char* name;
        QString field;
        Ref<Array> rules;
        bool held;
    };
    const std::vector<Case> cases {
        {"a fixed field", FieldText, rules, true},
        {"the label field", FieldLabel, rules, true},
        {"a column of the document", column, rules, true},
        {"the checkbox column", ColumnCheckbox, rules, false},
        {"a column the document lacks", QStringLiteral("column_9"), rules, false},
        {"an empty rule list", FieldText, Array::create(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As an item read from a package is made.
        Ref<AttributedItem> item = makeRef<AttributedItem>();
        // Each entry is field, key, value. The text and the expand flag surround the rule entry,
        // so the item also holds fields that must not count as rules.
        std::vector<ArchiveFieldEntry> entries {{FieldText, KeyValue, Value(QStringLiteral("text"))},
            {c.field, KeyStylesheet, Value(c.rules)}, {FieldItem, QStringLiteral("expand"), Value(true)}};
        ASSERT_TRUE(item->configureWithStoredEntries(entries));
        // Asserted, not merely expected: if the item were already in dictionaries, the first check
        // below would test the same form as the second.
        ASSERT_TRUE(item->keepsFieldsFlat());
        EXPECT_EQ(doesItemHaveStylesheets(item.get(), columns), c.held);
        // Without columns a rule on column_1 cannot be found, because only the columns dictionary
        // names that field. The second condition limits this check to the column_1 case; fixed
        // fields may still answer true.
        EXPECT_FALSE(doesItemHaveStylesheets(item.get(), nullptr) && c.field == column);
        // Called for its side effect: asking for the raw dictionary turns the flat item into
        // dictionaries, as the next assertion confirms.
        item->itemRawDictionary();
        ASSERT_FALSE(item->keepsFieldsFlat());
        EXPECT_EQ(doesItemHaveStylesheets(item.get(), columns), c.held);
    }
}

// A set only read may be the one made for an earlier item that holds the same rules: in any order
// of asking it is the set a copy makes, and later changes to the earlier item's lists, replaced or
// (never done, but a shared set must not show it) changed in place, show only in that item's.
TEST(ItemStylesheetSets, ASetOnlyReadIsTheOneACopyMakes)
{
    const QString column = QStringLiteral("column_1");
    Ref<Dictionary> columns = Dictionary::create(
        {{column, Dictionary::create({{QStringLiteral("title"), "One"}, {QStringLiteral("cell"), "text"}})},
            {ColumnLineNumber, Dictionary::create({{QStringLiteral("title"), "L"}, {QStringLiteral("cell"), "text"}})}});
    // One rule object goes into the lists of several items below, so items can hold the very same
    // rule in separate lists; the item named equal gets a copy of it instead.
    const Ref<Dictionary> box = rule(FormatBorder, border({{QStringLiteral("top"), side(1)}}), 0, 0);
    const Ref<Dictionary> size = rule(FormatFontSize, 12);
    std::map<std::string, Ref<AttributedItem>> items;
    // Gives each field its list in the order written, which lets two items hold the same lists set
    // in a different order. The map keeps the items alive for the whole test.
    auto make = [&](const std::string& name, std::initializer_list<std::pair<QString, Ref<Array>>> lists) {
        Ref<AttributedItem> item = makeRef<AttributedItem>();
        item->configureWithDictionary(nullptr);
        for (const auto& [field, rules] : lists)
            item->setObjectDirectly(rules, KeyStylesheet, field);
        items[name] = item;
    };
    make("a", {{FieldText, Array::create({box})}});
    make("b", {{FieldText, Array::create({box})}}); // a list of its own, the same rule
    // Equal in content but a different object, unlike the rule that a and b have in common.
    make("equal", {{FieldText, Array::create({box->mutableCopy()})}});
    make("two rules", {{FieldText, Array::create({box, size})}});
    make("two fields", {{FieldText, Array::create({box})}, {FieldComment, Array::create({size})}});
    make("fields in another order", {{FieldComment, Array::create({size})}, {FieldText, Array::create({box})}});
    make("other field", {{FieldComment, Array::create({box})}});
    // ColumnLineNumber is a fixed field and is also named in the columns dictionary, so its rules
    // could be met twice while gathering.
    make("fixed field and column", {{ColumnLineNumber, Array::create({box})}});
    make("and a column", {{FieldText, Array::create({box})}, {column, Array::create({size})}});
    make("none", {});
    // The order puts items with equal rules next to each other, returns to a and b after others,
    // and asks for one item twice running. A set wrongly carried over from the item before would
    // differ from the copy.
    const char* order[] = {"a", "b", "equal", "a", "two rules", "two fields", "fields in another order",
        "other field", "b", "fixed field and column", "fixed field and column", "and a column", "none",
        "a", "b"};
    for (const char* name : order) {
        const Ref<Dictionary> read = stylesheetsForItemSharingRules(items[name].get(), columns, false);
        const Ref<Dictionary> copied = stylesheetsForItem(items[name].get(), columns, false);
        EXPECT_EQ(Value(read), Value(copied)) << name;
    }

    // The set made for a, then taken for b.
    stylesheetsForItemSharingRules(items["equal"].get(), columns, false);
    stylesheetsForItemSharingRules(items["a"].get(), columns, false);
    const Ref<Dictionary> readForB = stylesheetsForItemSharingRules(items["b"].get(), columns, false);
    // Changes a's list in place, so a now holds two rules while b's own list still holds one. A
    // set shared between them must not pass the added rule on to b.
    items["a"]->objectForKeyDirectly(KeyStylesheet, FieldText).toArray()->addObject(size);
    EXPECT_EQ(Value(stylesheetsForItemSharingRules(items["b"].get(), columns, false)),
        Value(stylesheetsForItem(items["b"].get(), columns, false)));
    // Now the list is replaced by another one, and a has to read the single size rule, not a set
    // made from its earlier list.
    items["a"]->setObjectDirectly(Array::create({size}), KeyStylesheet, FieldText);
    EXPECT_EQ(Value(stylesheetsForItemSharingRules(items["a"].get(), columns, false)),
        Value(stylesheetsForItem(items["a"].get(), columns, false)));
    // This set was read before both changes, so it must still hold just the border rule.
    EXPECT_EQ(readForB->dictionaryForKey(FieldText)->arrayForKey(EntryStylesheet)->count(), 1)
        << "a set read before keeps the rules it was read with";
}

TEST(ItemStylesheetSets, DescriptionsAndFieldTypes)
{
    EXPECT_EQ(descriptionForTextAttributes(Dictionary::create()), QStringLiteral("0 items"));
    // The count comes first, then the names in brackets: the known kern attribute under a readable
    // name, an unknown key as it stands.
    EXPECT_EQ(descriptionForTextAttributes(
                  Dictionary::create({{KernAttributeName, 1.0}, {QStringLiteral("mine"), 1}})),
        QStringLiteral("2 items (Kern, mine)"));
    Ref<AttributedItem> item = makeRef<AttributedItem>();
    item->configureWithDictionary(nullptr);
    EXPECT_EQ(fieldTypeForItem(item.get(), FieldText), QStringLiteral("text"));
}

// The real engine over a small outline: root holds rules for all levels, a holds its own.
class EngineTest : public ::testing::Test {
protected:
    // The service is installed before any item exists, and the top item is set before the others
    // are added under it. The tree is root over a and b, with a1 under a and b1 under b.
    void SetUp() override
    {
        installItemStylesheetService();
        auto make = [&](OutlineItem* parent) { return test::addOutlineItem(model, held, parent); };
        root = make(nullptr);
        model.outline().setTopItem(root);
        a = make(root);
        b = make(root);
        a1 = make(a);
        b1 = make(b);
        // Rule levels count from the item that holds the rule. From 0 to 999 covers root itself, a
        // and b one level down, and a1 and b1 two levels down.
        root->setObjectDirectly(Array::create({rule(FormatColorLabel, 2, 0, 999)}), KeyStylesheet, FieldItem);
    }
    // The installed service is global, so it is taken out again to keep it from reaching tests
    // that run later.
    void TearDown() override { StylesheetService::install(nullptr); }
    Document model;
    std::vector<Ref<AttributedItem>> held;
    // Plain pointers that own nothing; the references in held keep the items alive as long as the
    // fixture.
    AttributedItem *root, *a, *b, *a1, *b1;
};

TEST_F(EngineTest, SharingAndDroppingRepeatedRules)
{
    root->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, root);
    // Pointers are compared, not contents: siblings on one level that have no rules of their own
    // must hold the very same compiled object.
    EXPECT_EQ(a->stylesheetArrayCache().get(), b->stylesheetArrayCache().get());
    EXPECT_EQ(a1->stylesheetArrayCache().get(), b1->stylesheetArrayCache().get());
    // Levels 1 to 1 reach only the children of a, so a1 takes label 4 over the inherited 2, while
    // b1, outside a's family, keeps 2.
    a->setObjectDirectly(Array::create({rule(FormatColorLabel, 4, 1, 1)}), KeyStylesheet, FieldItem);
    // Only a's family is compiled again; b1 still holds what the pass from root gave it.
    a->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, a);
    EXPECT_NE(a1->stylesheetArrayCache().get(), b1->stylesheetArrayCache().get());
    auto colorLabel = [](AttributedItem* item) {
        return item->stylesheetArrayCache()
            ->dictionaryForKey(FieldItem)
            ->dictionaryForKey(FormatColorLabel)
            ->integerForKey(RuleValue);
    };
    EXPECT_EQ(colorLabel(a1), 4);
    EXPECT_EQ(colorLabel(b1), 2);

    // The function edits the given rule in place and takes out its value when that value only
    // repeats what the item has without it. The case says whether the value should remain.
    struct Case {
        const char* name;
        Ref<Dictionary> rule;
        bool keepsValue;
    } cases[] = {
        {"repeats the inherited colour label", rule(FormatColorLabel, 2, 0, 0), false},
        {"differs from it", rule(FormatColorLabel, 3, 0, 0), true},
        {"not for the item alone", rule(FormatColorLabel, 2, 0, 1), true},
        {"bookmark NO with nothing inherited", rule(FormatBookmark, false, 0, 0), false},
        {"margin 0 with nothing inherited", rule(FormatMarginLeft, 0.0, 0, 0), false},
        {"list style 0", rule(FormatListStyleType, 0, 0, 0), false},
        {"custom list style", rule(FormatListStyleType, -1, 0, 0), true},
        {"other formats stay", rule(FormatFontSize, 12, 0, 0), true},
    };
    // Every case is put to b, which has no rules of its own and inherits label 2 from root. So 2
    // at levels 0 to 0 loses its value, 3 keeps it, and 2 at levels 0 to 1 keeps it because the
    // rule also reaches the children.
    for (const Case& c : cases) {
        modifyRuleForItemItself(c.rule, b, FieldItem);
        EXPECT_EQ(c.rule->containsKey(RuleValue), c.keepsValue) << c.name;
    }
}

// A style named in the tag column must act like a rule written on the item: it changes the
// compiled result and ends the sharing with a sibling.
TEST_F(EngineTest, NamedStylesCountAsTheItemsOwnRules)
{
    Ref<Array> tags = tagSet({{"Red", Array::create({document("red")})}});
    model.setAttribute(tags, QStringLiteral("document.tags"));
    // The tag column holds one name per line. Only Red is among the document's tags, so the
    // unknown name beside it must not stop Red from applying.
    b->setObject(AttributedString::create(QStringLiteral("Red\nUnknown")), KeyValue, ColumnTag);
    // Asked before any compile, so this answer cannot come from the cache; hasNamedStyles is
    // checked only after the pass.
    EXPECT_TRUE(b->hasNamedStylesForMe());
    root->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, root);
    EXPECT_TRUE(b->hasNamedStyles());
    EXPECT_NE(b->stylesheetArrayCacheForFamily(), nullptr);
    EXPECT_EQ(b->stylesheetArrayCache()
                  ->dictionaryForKey(FieldItem)
                  ->dictionaryForKey(FormatStyleTag)
                  ->stringForKey(RuleValue),
        QStringLiteral("red"));
    // Both are children of root on the same level and would share one object, as in the sharing
    // test, if b had no named style.
    EXPECT_NE(a->stylesheetArrayCache().get(), b->stylesheetArrayCache().get());
}

} // namespace

namespace {

// Items compiled one after another from the same rules share a set and the levels kept for it;
// each item's effective levels are still its rules' levels counted from its own, as a walk of its
// rules tells.
TEST_F(EngineTest, EffectiveLevelsOfItemsHoldingTheSameRules)
{
    // The two ranges do not touch: near covers 0 to 1 and far covers 2 to 5. Holding both must
    // give the span from 0 to 5, holding near alone 0 to 1.
    const Ref<Dictionary> near = rule(FormatColorLabel, 3, 0, 1);
    const Ref<Dictionary> far = rule(FormatFontSize, 12, 2, 5);
    const std::pair<AttributedItem*, std::vector<Ref<Dictionary>>> lists[] = {
        {a, {near, far}}, {a1, {near, far}}, {b, {near}}, {b1, {near, far}}};
    for (const auto& [item, rules] : lists) {
        // Each item gets a new list, but the rule objects in it are the same ones, so equal rules
        // are met on items at different levels.
        Ref<Array> list = Array::create();
        for (const Ref<Dictionary>& r : rules)
            list->addObject(r);
        item->setObjectDirectly(list, KeyStylesheet, FieldItem);
    }
    // The second pass runs over items that already have their caches and must give the same
    // levels.
    for (int pass = 0; pass < 2; ++pass) {
        root->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, root);
        for (const auto& [item, rules] : lists) {
            // Both start outside the range of levels used here, so the first rule replaces them
            // and the loop ends with the lowest start and the highest end.
            int from = 1000, to = -1000;
            for (const Ref<Dictionary>& r : rules) {
                from = std::min(from, r->integerForKey(RuleLevelFrom));
                to = std::max(to, r->integerForKey(RuleLevelTo));
            }
            // For a1, with rules from 0 to 5, the expected range is its own indent level up to
            // that level plus 5. It is one deeper than the range of a, although both hold the same
            // rules.
            EXPECT_EQ(item->effectiveBeginingLevelOfStyleSheet(), item->indentLevel() + from) << pass;
            EXPECT_EQ(item->effectiveEndLevelOfStyleSheet(), item->indentLevel() + to) << pass;
        }
    }
}

} // namespace

namespace {

// The outline lists the items whose compiled stylesheets draw over their families, each by its
// own compiled stylesheet, however the items compiled just before it answered.
TEST_F(EngineTest, ItemsWhoseRulesDrawOverTheirFamiliesAreListed)
{
    // One rule object is placed in the lists of both a and b, so the two siblings have equal rules
    // and each must still be listed for itself.
    const Ref<Dictionary> familyBorder
        = rule(QStringLiteral("border-family"), border({{QStringLiteral("top"), side(1)}}), 0, 0);
    a->setObjectDirectly(Array::create({familyBorder}), KeyStylesheet, FieldItem);
    b->setObjectDirectly(Array::create({familyBorder}), KeyStylesheet, FieldItem);
    // A rule that does not draw over a family: b1 must stay off the list although it has rules of
    // its own.
    b1->setObjectDirectly(Array::create({rule(FormatFontSize, 12)}), KeyStylesheet, FieldItem);
    // Sorted by address because only membership is tested, not the order in which the outline
    // keeps its items.
    auto listed = [&] {
        std::vector<OutlineItem*> items = model.outline().itemsHaveFamilyStylesheetRules();
        std::sort(items.begin(), items.end());
        return items;
    };
    auto sorted = [](std::vector<OutlineItem*> items) {
        std::sort(items.begin(), items.end());
        return items;
    };
    root->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, root);
    EXPECT_EQ(listed(), sorted({a, b}));
    // Setting an empty value takes a's rules away, so a has to leave the list once it is compiled
    // again.
    a->setObjectDirectly(Value(), KeyStylesheet, FieldItem);
    // The two families are compiled separately, b straight after a. The negative answer just given
    // for a must not be reused for b, which still has its border.
    a->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, a);
    b->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, b);
    EXPECT_EQ(listed(), sorted({b}));
}

} // namespace
