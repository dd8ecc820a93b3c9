// Items with rules of their own share a compiled stylesheet only where their cascades compile
// alike: the same own rules (in other objects), the same inherited lists and the same level. Any
// difference that the compiled stylesheet shows must give each its own.
#include "StylesheetTestSupport.h"

#include "model/ModelKeys.h"
#include "stylesheet/CompiledStylesheet.h"
#include "stylesheet/SharedCompiledStylesheets.h"

#include <gtest/gtest.h>

namespace ziv {
namespace {

using namespace test;

// An item's own entry as the items make it: its set, its level as bias, its id and serial number.
Ref<Dictionary> ownEntry(const Ref<Dictionary>& rule, const QString& field, int level, int id)
{
    return cascadeEntry(stylesheetSet({{field, {rule}}}), level, Value(id), Value(id));
}

Ref<Dictionary> borderRule(double thickness)
{
    return rule(FormatBorder, Value(border({{QStringLiteral("left"), Value(side(thickness))}})), 0, 0);
}

// Shared or not, the result is what compiling that cascade alone gives.
void expectCompiledAlone(const Ref<Dictionary>& shared, const Ref<Array>& cascade, int level)
{
    const Ref<Dictionary> alone = compiledStylesheetForItem(cascade, level, false, nullptr);
    EXPECT_TRUE(Value(shared) == Value(alone));
}

TEST(SharedCompiledStylesheets, AlikeCascadesShareAndDifferentOnesDoNot)
{
    // The parent's list, one object for all its children.
    const Ref<Dictionary> inherited = cascadeEntry(stylesheetSet({{FieldText, {rule(FormatMarginLeft, Value(1))}}}), 0);
    const Ref<Dictionary> otherInherited
        = cascadeEntry(stylesheetSet({{FieldText, {rule(FormatMarginLeft, Value(2))}}}), 0);
    const Ref<Array> first = cascade({ownEntry(borderRule(1.0), FieldText, 1, 11), inherited});
    const Ref<Array> alike = cascade({ownEntry(borderRule(1.0), FieldText, 1, 12), inherited});
    const Ref<Dictionary> compiled = sharedCompiledStylesheetForItem(first, 1, false, nullptr);
    ASSERT_TRUE(compiled);
    expectCompiledAlone(compiled, first, 1);
    EXPECT_EQ(sharedCompiledStylesheetForItem(alike, 1, false, nullptr).get(), compiled.get())
        << "the same own rules under the same list compile once";

    struct Case {
        const char* name;
        Ref<Array> cascade;
        int level;
        bool isAttribute;
    };
    const Case cases[] = {
        {"another border", cascade({ownEntry(borderRule(2.0), FieldText, 1, 13), inherited}), 1, false},
        {"the rule on another field", cascade({ownEntry(borderRule(1.0), FieldComment, 1, 14), inherited}), 1,
            false},
        {"another inherited list", cascade({ownEntry(borderRule(1.0), FieldText, 1, 15), otherInherited}), 1,
            false},
        {"an equal list in another object",
            cascade({ownEntry(borderRule(1.0), FieldText, 1, 16),
                cascadeEntry(stylesheetSet({{FieldText, {rule(FormatMarginLeft, Value(1.0))}}}), 0)}),
            1, false},
        {"another level", cascade({ownEntry(borderRule(1.0), FieldText, 2, 17), inherited}), 2, false},
        {"an attribute item",
            cascade({ownEntry(rule(FormatMarginLeft, Value(3), 0, 0, true), FieldText, 1, 18), inherited}), 1, true},
        {"no inherited list", cascade({ownEntry(borderRule(1.0), FieldText, 1, 19)}), 1, false},
    };
    for (const Case& c : cases) {
        // Each right after the cascade it differs from, which the next call tries first.
        ASSERT_EQ(sharedCompiledStylesheetForItem(alike, 1, false, nullptr).get(), compiled.get());
        const Ref<Dictionary> other = sharedCompiledStylesheetForItem(c.cascade, c.level, c.isAttribute, nullptr);
        ASSERT_TRUE(other) << c.name;
        const Ref<Dictionary> alone = compiledStylesheetForItem(c.cascade, c.level, c.isAttribute, nullptr);
        EXPECT_TRUE(Value(other) == Value(alone)) << c.name;
        EXPECT_NE(other.get(), compiled.get()) << c.name;
    }
}

TEST(SharedCompiledStylesheets, ListStylesKeepTheirHolder)
{
    // A compiled list style names the item that holds it: equal rules of two items differ there.
    const Ref<Dictionary> inherited = cascadeEntry(stylesheetSet({{FieldText, {rule(FormatMarginLeft, Value(1))}}}), 0);
    auto listed = [&](int id) {
        return cascade({ownEntry(rule(FormatListStyleType, Value(2), 0, 0), FieldLabel, 1, id), inherited});
    };
    const Ref<Dictionary> a = sharedCompiledStylesheetForItem(listed(21), 1, false, nullptr);
    const Ref<Dictionary> b = sharedCompiledStylesheetForItem(listed(22), 1, false, nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    auto holder = [](const Ref<Dictionary>& compiled) {
        const Ref<Dictionary> label = compiled->dictionaryForKey(FieldLabel);
        const Ref<Dictionary> list = label ? label->dictionaryForKey(FormatListStyleType) : nullptr;
        return list ? list->integerForKey(RuleID) : -1;
    };
    EXPECT_EQ(holder(a), 21);
    EXPECT_EQ(holder(b), 22);
    EXPECT_EQ(sharedCompiledStylesheetForItem(listed(21), 1, false, nullptr).get(), a.get());
}

TEST(SharedCompiledStylesheets, EqualAsStoredKeepsTypesKindsAndOrder)
{
    struct Case {
        const char* name;
        Value a;
        Value b;
        bool equal;
    };
    const Case cases[] = {
        {"equal dictionaries", Value(Dictionary::create({{QStringLiteral("x"), Value(1)}})),
            Value(Dictionary::create({{QStringLiteral("x"), Value(1)}})), true},
        {"an integer and a real", Value(1), Value(1.0), false},
        {"two integer kinds", Value::integer(1, NumberKind::Int32), Value::integer(1, NumberKind::Int64),
            false},
        {"two key orders",
            Value(Dictionary::create({{QStringLiteral("x"), Value(1)}, {QStringLiteral("y"), Value(2)}})),
            Value(Dictionary::create({{QStringLiteral("y"), Value(2)}, {QStringLiteral("x"), Value(1)}})), false},
        {"arrays of different length", Value(Array::create({Value(1)})), Value(Array::create({Value(1), Value(1)})),
            false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(equalAsStored(c.a, c.b), c.equal) << c.name;
}

} // namespace
} // namespace ziv
