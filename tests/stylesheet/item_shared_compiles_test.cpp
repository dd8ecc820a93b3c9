// Items given equal rules of their own (each in lists of its own, as a command on many selected
// fields leaves them) share one compiled stylesheet: every item must read exactly what compiling
// its own cascade alone gives, at every level, beside items without rules and attribute items,
// with a filter of the top item on.
#include "StylesheetTestSupport.h"

#include "model/AttributedItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StylesheetService.h"
#include "stylesheet/ApplyStylesheet.h"
#include "stylesheet/CompiledStylesheet.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/SharedCompiledStylesheets.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace ziv;
using ziv::test::border;
using ziv::test::rule;
using ziv::test::side;

namespace {

struct RuleSet {
    const char* name;
    QString field;
    // Made anew for each item: equal in content, never the same objects.
    std::function<std::vector<Ref<Dictionary>>()> rules;
};

class ItemSharedCompiles : public ::testing::Test {
protected:
    void SetUp() override { installItemStylesheetService(); }
    void TearDown() override { StylesheetService::install(nullptr); }

    AttributedItem* make(OutlineItem* parent, const QString& text)
    {
        AttributedItem* item = test::addOutlineItem(model, held, parent);
        item->setObject(AttributedString::create(text), KeyValue, FieldText);
        return item;
    }
    static void setRules(Item* item, const QString& field, const std::vector<Ref<Dictionary>>& rules)
    {
        Ref<Array> array = Array::create();
        for (const auto& r : rules)
            array->addObject(Value(r));
        item->setObjectDirectly(Value(array), KeyStylesheet, field);
    }

    Document model;
    std::vector<Ref<AttributedItem>> held;
};

TEST_F(ItemSharedCompiles, ItemsSharingACompileReadAsItemsCompilingAlone)
{
    const RuleSet sets[] = {
        {"a border on the text", FieldText,
            [] {
                return std::vector<Ref<Dictionary>> {
                    rule(FormatBorder, Value(border({{QStringLiteral("left"), Value(side(1.0))}})), 0, 0)};
            }},
        {"a format of the item row", FieldItem,
            [] { return std::vector<Ref<Dictionary>> {rule(FormatColorLabel, Value(4), 0, 0)}; }},
        {"rules reaching the levels below", FieldText,
            [] {
                return std::vector<Ref<Dictionary>> {
                    rule(FormatMarginLeft, Value(6.0), 1, 2), rule(FormatFontWeight, Value(QStringLiteral("bold")), 0, 1)};
            }},
        {"an attribute-item rule", FieldText,
            [] { return std::vector<Ref<Dictionary>> {rule(FormatMarginTop, Value(3.0), 0, 999, true)}; }},
    };
    AttributedItem* top = make(nullptr, QStringLiteral("top"));
    model.outline().setTopItem(top);
    // The filter: rows whose text holds "apple" are shown, the others filtered.
    const Ref<Array> conditions = Array::create({Dictionary::create({{QStringLiteral("type"), QStringLiteral("type.text")},
        {QStringLiteral("condition"), QStringLiteral("condition.contains")}, {QStringLiteral("value"), QStringLiteral("apple")}})});
    setRules(top, FieldItem,
        {rule(FormatFilter, Dictionary::create({{QStringLiteral("rules"), conditions}}), 1, 999),
            rule(FormatMarginBottom, Value(1.0))});

    // Under the top item, one branch per rule set: runs of siblings with the set, a sibling
    // without rules between them, children at two more levels (some with the set), and an
    // attribute item.
    std::vector<AttributedItem*> all {top};
    std::vector<AttributedItem*> siblingsWithOneSet;
    for (const RuleSet& set : sets) {
        AttributedItem* branch = make(top, QString::fromLatin1(set.name));
        all.push_back(branch);
        for (int i = 0; i < 6; ++i) {
            AttributedItem* item = make(branch, i % 2 ? QStringLiteral("apple %1").arg(i) : QStringLiteral("pear %1").arg(i));
            all.push_back(item);
            if (i != 3) {
                setRules(item, set.field, set.rules());
                siblingsWithOneSet.push_back(item);
            }
            for (int j = 0; j < 3; ++j) {
                AttributedItem* child = make(item, QStringLiteral("apple child %1").arg(j));
                all.push_back(child);
                if (j != 1)
                    setRules(child, set.field, set.rules());
            }
            if (i == 4) {
                Ref<AttributedItem> attribute = makeRef<AttributedItem>();
                attribute->configureWithDictionary(nullptr);
                held.push_back(attribute);
                item->insertAttributeItem(attribute.get());
                model.outline().addItem(attribute.get(), false, true);
                setRules(attribute.get(), set.field, set.rules());
                all.push_back(attribute.get());
            }
        }
    }
    // Siblings with the sets in turn, each compiled right after one with another set.
    AttributedItem* mixed = make(top, QStringLiteral("mixed"));
    all.push_back(mixed);
    for (int i = 0; i < 3 * int(std::size(sets)); ++i) {
        const RuleSet& set = sets[size_t(i) % std::size(sets)];
        AttributedItem* item = make(mixed, QStringLiteral("apple mixed %1").arg(i));
        all.push_back(item);
        setRules(item, set.field, set.rules());
    }
    model.outline().updateLevelTable();
    Columns* columns = &model.columns();
    top->recursiveUpdateStylesheetArrayCacheWithColumns(columns, top);


    for (AttributedItem* item : all) {
        SCOPED_TRACE(qPrintable(item->objectForKey(KeyValue, FieldText).description()));
        ASSERT_TRUE(item->stylesheetArrayCache());
        const Ref<Dictionary> alone
            = compiledStylesheetForItem(item->familyStyleSheets(), item->indentLevel(), item->isAttributeItem(), columns);
        EXPECT_TRUE(equalAsStored(Value(item->stylesheetArrayCache()), Value(alone)));
    }
    // The siblings given one rule set share one compile per set: the sharing is what is tested.
    std::set<const Dictionary*> distinct;
    for (AttributedItem* item : siblingsWithOneSet)
        distinct.insert(item->stylesheetArrayCache().get());
    EXPECT_EQ(siblingsWithOneSet.size(), 5 * std::size(sets));
    EXPECT_EQ(distinct.size(), std::size(sets));

    // Filtered as each compiled stylesheet alone filters.
    for (AttributedItem* item : all)
        applyCompiledStylesheet(item);
    int filtered = 0;
    for (AttributedItem* item : all)
        filtered += item->isFiltered() ? 1 : 0;
    EXPECT_GT(filtered, 0);
}

} // namespace
