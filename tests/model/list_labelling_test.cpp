// List labels from the label field's list-style rule: the worked examples, numbering systems to
// label types, the handle label and the edge cases of uncounted items.
#include "item_chain_support.h"
#include "model/ModelDefaults.h"
#include "platform/text/Color.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/TextAttributes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ziv;
using namespace ziv::test;

namespace {

// A compiled stylesheet holding only the label rule, given to an item as a pasted copy's cache.
Ref<Dictionary> labelCache(int system, const Ref<Dictionary>& listStyle = nullptr, int bias = 0)
{
    Ref<Dictionary> rule = Dictionary::create({{QStringLiteral("format"), QStringLiteral("list-style-type")},
        {KeyValue, system}, {QStringLiteral("bias"), bias}});
    if (listStyle)
        rule->setObject(listStyle, QStringLiteral("list-style"));
    return Dictionary::create(
        {{FieldLabel, Dictionary::create({{QStringLiteral("list-style-type"), rule}})}});
}

void giveCache(AttributedItem* item, const Ref<Dictionary>& cache)
{
    Ref<Dictionary> dictionary = item->itemRawDictionary()->mutableCopy();
    dictionary->setObject(cache, QStringLiteral("style sheet array cache"));
    item->configureWithDictionary(dictionary);
}

// The label walk of the outline view: each item, then its first child with 0 and its label
// string, then its next sibling with its heading number.
void labelTree(StyledItem* item, int number, const QString& prefix)
{
    for (OutlineItem* it = item; it; it = it->lower()) {
        auto* styled = static_cast<StyledItem*>(it);
        styled->updateLabelingWithNumber(number, prefix);
        if (styled->child())
            labelTree(static_cast<StyledItem*>(styled->child()), 0, styled->labelString());
        number = styled->headingNumber();
    }
}

QString labelText(AttributedItem* item)
{
    Ref<AttributedString> value = item->objectForKeyDirectly(KeyValue, FieldLabel).as<AttributedString>();
    return value ? value->string() : QStringLiteral("<none>");
}

// root > t1 > (c1 > g1, c2), t2
ItemTree labelledTree(const Ref<Dictionary>& cache)
{
    ItemTree tree;
    for (auto [parent, name] : std::vector<std::pair<std::string, std::string>> {
             {"root", "t1"}, {"t1", "c1"}, {"c1", "g1"}, {"t1", "c2"}, {"root", "t2"}})
        tree.child(parent, name);
    for (auto& [name, item] : tree.byName)
        giveCache(item, cache);
    labelTree(tree.root, 0, QString());
    return tree;
}

TEST(ListLabelling, WorkedExamples)
{
    const Ref<Dictionary> custom = Dictionary::create({{QStringLiteral("style"), 1},
        {QStringLiteral("hyphen"), "-"}, {QStringLiteral("prefix"), "("}, {QStringLiteral("suffix"), ")"}});
    struct Case {
        int system;
        Ref<Dictionary> listStyle;
        const char* item;
        const char* label;
    } cases[] = {
        {2, nullptr, "t1", "1."},
        {2, nullptr, "c1", "1.1."},
        {2, nullptr, "g1", "1.1.1."},
        {2, nullptr, "t2", "2."},
        {3, nullptr, "t1", "1."},
        {3, nullptr, "c1", "1."},
        {3, nullptr, "c2", "2."},
        {-1, custom, "t1", "(1)"},
        {-1, custom, "c2", "(1-2)"},
        {1, nullptr, "t2", "II."}, // Harvard, first level upper-case roman
        {4, nullptr, "c2", "II."},
        {5, nullptr, "c2", "ii."},
        {6, nullptr, "c2", "B."},
        {7, nullptr, "c2", "b."},
        {8, nullptr, "t1", "+"},
        {8, nullptr, "t2", "-"},
        {9, nullptr, "g1", "\u2666"},
        {10, nullptr, "g1", "\u25CF"},
        {11, nullptr, "g1", "\u25AA"},
    };
    for (const Case& c : cases) {
        ItemTree tree = labelledTree(labelCache(c.system, c.listStyle));
        EXPECT_EQ(labelText(tree[c.item]), QString::fromUtf8(c.label)) << c.system << " " << c.item;
        // At relative level 0 the root gets an empty label, without prefix or suffix.
        if (c.system != 8 && c.system < 9) {
            EXPECT_EQ(labelText(tree.root), QString()) << c.system;
        }
    }
}

TEST(ListLabelling, NumberingSystemsToLabelTypes)
{
    struct Case {
        int system, labelType, digit;
        const char* suffix;
    } cases[] = {{-1000, -1000, 1, nullptr}, {0, 0, 0, nullptr}, {42, 0, 0, nullptr}, {1, 6, 0, nullptr},
        {2, 1, 0, "."}, {3, 1, 1, "."}, {4, 3, 1, "."}, {5, 2, 1, "."}, {6, 5, 1, "."}, {7, 4, 1, "."},
        {8, 7, 0, nullptr}, {9, 8, 0, nullptr}, {10, 9, 0, nullptr}, {11, 10, 0, nullptr}, {-1, 1, 0, "."}};
    for (const Case& c : cases) {
        Ref<StyledItem> item = makeRef<StyledItem>();
        item->setNumberingSystem(c.system);
        EXPECT_EQ(item->numberingSystem(), c.system);
        EXPECT_EQ(item->labelType(), c.labelType) << c.system;
        EXPECT_EQ(item->headingDigit(), c.digit) << c.system;
    }
    // Custom keeps a label type already set.
    Ref<StyledItem> item = makeRef<StyledItem>();
    item->setNumberingSystem(4);
    item->setNumberingSystem(-1);
    EXPECT_EQ(item->labelType(), 3);
    EXPECT_EQ(item->headingDigit(), 1);
}

TEST(ListLabelling, UncountedItems)
{
    // No rule: no label, not counted; the title carries the prefix and the given number.
    {
        ItemTree tree = labelledTree(Dictionary::create());
        EXPECT_EQ(labelText(tree["t1"]), QStringLiteral("<none>"));
        EXPECT_EQ(tree["t2"]->headingNumber(), 0);
        EXPECT_EQ(tree["t2"]->labelString(), QStringLiteral("0"));
        EXPECT_EQ(tree["c1"]->labelString(), QStringLiteral("0.0"));
    }
    // An invisible item keeps its label type but is not counted and loses its label value.
    {
        ItemTree tree;
        tree.child("root", "t1");
        tree.child("root", "t2");
        tree.child("root", "t3");
        for (auto& [name, item] : tree.byName)
            giveCache(item, labelCache(3));
        labelTree(tree.root, 0, QString());
        tree["t2"]->setInvisible(true);
        labelTree(tree.root, 0, QString());
        EXPECT_EQ(labelText(tree["t2"]), QStringLiteral("<none>"));
        EXPECT_EQ(tree["t2"]->labelType(), 1);
        EXPECT_EQ(labelText(tree["t3"]), QStringLiteral("2."));
    }
    // A digit larger than the number of parts shows the whole title; a custom string as is.
    {
        const Ref<Dictionary> wide
            = Dictionary::create({{QStringLiteral("style"), 1}, {QStringLiteral("digit"), 5}});
        ItemTree tree = labelledTree(labelCache(-1, wide));
        // The digit follows the relative level for custom systems; the whole title shows.
        EXPECT_EQ(labelText(tree["g1"]), QStringLiteral("1.1.1"));
        const Ref<Dictionary> star = Dictionary::create({{QStringLiteral("style"), -2},
            {QStringLiteral("string"), "*"}, {QStringLiteral("suffix"), " "}});
        ItemTree starred = labelledTree(labelCache(-1, star));
        EXPECT_EQ(labelText(starred["c2"]), QStringLiteral("* "));
    }
}

TEST(ListLabelling, CustomSystemWithoutLabelingDictionaryLogsAndCountsInDecimal)
{
    QStringList lines;
    AdvancedLog::setSink([&](const QString& line) { lines.append(line); });
    ItemTree tree = labelledTree(labelCache(-1));
    AdvancedLog::setSink({});
    EXPECT_EQ(labelText(tree["c2"]), QStringLiteral("1.2"));
    EXPECT_TRUE(lines.join('\n').contains(
        QStringLiteral("*** recursiveUpdateLabelSizeWithNumber: no stylesheet for labeling!")));
}

TEST(ListLabelling, AttributeItemsGetTheHandleAndNeverANumber)
{
    ItemTree tree;
    tree.child("root", "t1");
    tree.attribute("t1", "attr");
    tree.child("root", "t2");
    for (auto& [name, item] : tree.byName)
        giveCache(item, labelCache(3));
    // The walk labels attribute items too, with the owner's number.
    tree["attr"]->updateLabelingWithNumber(0, QString());
    labelTree(tree.root, 0, QString());
    EXPECT_EQ(tree["attr"]->numberingSystem(), -1000);
    EXPECT_EQ(tree["attr"]->headingNumber(), 0);
    EXPECT_EQ(labelText(tree["attr"]), QString(QChar(0x25FB)));
    EXPECT_EQ(labelText(tree["t2"]), QStringLiteral("2."));
}

TEST(ListLabelling, HandleLabelColourFallsBackForLabelsOutsideTheList)
{
    const Ref<Array> labels = model_defaults::labelArray();
    ASSERT_EQ(labels->count(), 32);
    struct Case {
        int colorLabel;
        Ref<Color> expected;
    } cases[] = {
        {2, labels->objectAtIndex(2).toDictionary()->objectForKey(QStringLiteral("color")).as<Color>()},
        {31, labels->objectAtIndex(31).toDictionary()->objectForKey(QStringLiteral("color")).as<Color>()},
        {32, Color::blackColor()}, // from a file or rule: past the end
        {-5, Color::blackColor()},
    };
    for (const Case& c : cases) {
        ItemTree tree;
        tree.child("root", "t1");
        tree["t1"]->setObject(Value(c.colorLabel), KeyColorLabel, FieldItem);
        giveCache(tree["t1"], labelCache(-1000));
        tree["t1"]->updateLabelingWithNumber(0, QString());
        Ref<AttributedString> label
            = tree["t1"]->objectForKeyDirectly(KeyValue, FieldLabel).as<AttributedString>();
        ASSERT_TRUE(label) << c.colorLabel;
        EXPECT_EQ(label->string(), QString(QChar(0x2022)));
        Ref<Color> color
            = label->attributesAtIndex(0, nullptr)->objectForKey(ForegroundColorAttributeName).as<Color>();
        ASSERT_TRUE(color && c.expected);
        EXPECT_TRUE(color->isEqual(*c.expected)) << c.colorLabel;
    }
}

// Items with alike handles share one prepared label: each must still own its string, carry the
// font descriptor that archiving adds, and change alone.
TEST(ListLabelling, AlikeHandleLabelsAreSeparatePreparedCopies)
{
    ItemTree tree;
    tree.child("root", "t1");
    tree.child("root", "t2");
    tree.child("root", "t3");
    tree["t3"]->setObject(Value(2), KeyColorLabel, FieldItem);
    for (const char* name : {"t1", "t2", "t3"}) {
        giveCache(tree[name], labelCache(-1000));
        tree[name]->updateLabelingWithNumber(0, QString());
    }
    const auto label = [&](const char* name) {
        return tree[name]->objectForKeyDirectly(KeyValue, FieldLabel).as<AttributedString>();
    };
    ASSERT_TRUE(label("t1") && label("t2") && label("t3"));
    EXPECT_NE(label("t1").get(), label("t2").get());
    EXPECT_TRUE(label("t1")->isMutable());
    EXPECT_TRUE(label("t1")->isEqual(*label("t2")));
    EXPECT_FALSE(label("t1")->isEqual(*label("t3")));

    // What storing a fresh label with setObject leaves: the same runs, prepared for archiving.
    Ref<AttributedString> fresh = label("t1")->mutableCopy();
    fresh->removeAttribute(FontDescriptorDictionaryAttributeName, {0, fresh->length()});
    tree["t2"]->setObject(fresh, KeyValue, FieldLabel);
    EXPECT_FALSE(label("t1")->attributeAtIndex(FontDescriptorDictionaryAttributeName, 0).isNil());
    EXPECT_TRUE(label("t1")->isEqual(*label("t2")));

    label("t1")->replaceCharactersInRange({0, 1}, QStringLiteral("x"));
    EXPECT_EQ(labelText(tree["t2"]), QString(QChar(0x2022)));
    ItemTree other;
    other.child("root", "t1");
    giveCache(other["t1"], labelCache(-1000));
    other["t1"]->updateLabelingWithNumber(0, QString());
    EXPECT_EQ(labelText(other["t1"]), QString(QChar(0x2022)));
}

TEST(ListLabelling, UnchangedInputsLeaveTheLabelAlone)
{
    ItemTree tree = labelledTree(labelCache(3));
    Ref<AttributedString> before
        = tree["c2"]->objectForKeyDirectly(KeyValue, FieldLabel).as<AttributedString>();
    labelTree(tree.root, 0, QString());
    EXPECT_FALSE(tree["c2"]->needToLayout());
    EXPECT_EQ(
        tree["c2"]->objectForKeyDirectly(KeyValue, FieldLabel).as<AttributedString>().get(), before.get());
}

// What labelling leaves, told ahead without labelling: a handle or no label, both passing the
// number on, or a counted text; over every numbering system, hidden or not, for an item never
// labelled and for one labelled before under another system, hidden or not then (what it was
// labelled with decides whether its label type stays), and for an attribute item.
TEST(ListLabelling, TheOutcomeToldAheadIsWhatLabellingLeaves)
{
    using Outcome = StyledItem::LabelOutcome;
    std::vector<std::pair<QString, Ref<Dictionary>>> caches {
        {QStringLiteral("no rule"), Dictionary::create()}};
    for (int system : {-1000, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 42})
        caches.emplace_back(QString::number(system), labelCache(system));
    caches.emplace_back(
        QStringLiteral("custom bullets"), labelCache(-1, Dictionary::create({{QStringLiteral("style"), 8}})));
    caches.emplace_back(QStringLiteral("rule without a value"),
        Dictionary::create({{FieldLabel,
            Dictionary::create(
                {{QStringLiteral("list-style-type"), Dictionary::create({{QStringLiteral("bias"), 0}})}})}}));
    const std::vector<int> before {0, 1, 2, 3, 6, 17}; // never, -1000, -1, 0, 3 and custom bullets
    int told[3] = {};
    for (int first : before)
        for (bool hiddenBefore : {false, true})
            for (const auto& [name, cache] : caches)
                for (bool invisible : {false, true})
                    for (bool attribute : {false, true}) {
                        if (hiddenBefore && !first)
                            continue;
                        ItemTree tree;
                        tree.child("root", "p");
                        AttributedItem* item = attribute ? tree.attribute("p", "x") : tree.child("p", "x");
                        if (first > 0) {
                            giveCache(item, caches[size_t(first)].second);
                            item->setInvisible(hiddenBefore);
                            item->updateLabelingWithNumber(7, QStringLiteral("1"));
                        }
                        giveCache(item, cache);
                        item->setInvisible(invisible);
                        const Outcome outcome = item->labelOutcomeWithRuleValue(item->listStyleRuleValue());
                        item->updateLabelingWithNumber(4, QStringLiteral("1"));
                        const bool nil = item->objectForKeyDirectly(KeyValue, FieldLabel).isNil();
                        const Outcome made = item->labelType() == -1000 || item->isAttributeItem()
                            ? Outcome::Handle
                            : (nil ? Outcome::None : Outcome::Text);
                        const std::string what = name.toStdString()
                            + (first ? " after " + caches[size_t(first)].first.toStdString()
                                        + (hiddenBefore ? " hidden" : "")
                                     : std::string(" at first"))
                            + (invisible ? ", invisible" : "") + (attribute ? ", attribute" : "");
                        EXPECT_EQ(int(outcome), int(made)) << what;
                        EXPECT_EQ(item->headingNumber(), made == Outcome::Text ? 5 : 4) << what;
                        ++told[int(made)];
                    }
    // The table reaches every outcome.
    EXPECT_GT(told[0], 0);
    EXPECT_GT(told[1], 0);
    EXPECT_GT(told[2], 0);
}

} // namespace
