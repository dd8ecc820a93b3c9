// A paragraph style keeps its tab stops ordered by place, stops of one place in the order given,
// and drops what is no tab stop; stops given in order are taken as they are. Each case is set
// through the style and compared with a plain stable sort of the stops, from a list still open to
// change and from a frozen one, with a frozen list kept as it is and with every list copied.
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TabStopsRoute.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ziv {
namespace {

// What the style is to hold: the tab stops among `given`, stably sorted by place.
std::vector<const Object*> stablySorted(const Array& given)
{
    std::vector<Value> tabs;
    for (const Value& v : given)
        if (v.as<TextTab>())
            tabs.push_back(v);
    std::stable_sort(tabs.begin(), tabs.end(), [](const Value& a, const Value& b) {
        return a.as<TextTab>()->location() < b.as<TextTab>()->location();
    });
    std::vector<const Object*> order;
    for (const Value& v : tabs)
        order.push_back(v.toObjectPointer());
    return order;
}

TEST(ParagraphTabStops, StopsAreOrderedByPlaceKeepingTheGivenOrderOfEqualPlaces)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto tab = [](TextTabType type, double location) { return Value(TextTab::create(type, location)); };
    const struct {
        const char* name;
        std::vector<Value> stops;
    } cases[] {
        {"none", {}},
        {"in order", {tab(TextTabType::Left, 28), tab(TextTabType::Left, 56), tab(TextTabType::Right, 84)}},
        {"reversed", {tab(TextTabType::Left, 84), tab(TextTabType::Right, 56), tab(TextTabType::Left, 28)}},
        {"equal places in order", {tab(TextTabType::Left, 10), tab(TextTabType::Right, 10), tab(TextTabType::Center, 10)}},
        {"equal places out of order",
            {tab(TextTabType::Left, 30), tab(TextTabType::Right, 10), tab(TextTabType::Center, 10),
                tab(TextTabType::Left, 20), tab(TextTabType::Decimal, 10)}},
        {"one out of order at the end", {tab(TextTabType::Left, 1), tab(TextTabType::Left, 2), tab(TextTabType::Left, 0)}},
        {"not tab stops among them",
            {Value(QStringLiteral("x")), tab(TextTabType::Left, 5), Value(3), tab(TextTabType::Left, 4)}},
        {"objects that are no tab stops",
            {Value(Array::create()), tab(TextTabType::Left, 7), Value(Dictionary::create()),
                Value(ParagraphStyle::defaultParagraphStyle())}},
        {"a place that is no number", {tab(TextTabType::Left, 9), tab(TextTabType::Left, nan), tab(TextTabType::Left, 3)}},
        {"a place that is no number, the rest in order",
            {tab(TextTabType::Left, 1), tab(TextTabType::Left, nan), tab(TextTabType::Left, 2)}},
    };
    struct QuickRouteBack {
        ~QuickRouteBack() { tab_stops::setQuickRoute(true); }
    } quickRouteBack;
    for (const bool quick : {true, false})
        for (const bool frozen : {false, true})
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << c.name << (frozen ? ", frozen" : ", open")
                                                << (quick ? ", kept as it is" : ", copied"));
                tab_stops::setQuickRoute(quick);
                Ref<Array> given = Array::create();
                for (const Value& v : c.stops)
                    given->addObject(v);
                given->setMutable(!frozen);
                Ref<ParagraphStyle> style = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
                style->setTabStops(given);
                const std::vector<const Object*> expected = stablySorted(*given);
                // A list open to change is changed after it was given: the style keeps what it
                // was given.
                if (!frozen)
                    given->addObject(tab(TextTabType::Left, -1));
                ASSERT_TRUE(style->tabStops());
                std::vector<const Object*> held;
                for (const Value& v : *style->tabStops())
                    held.push_back(v.toObjectPointer());
                EXPECT_EQ(held, expected);
                EXPECT_FALSE(style->tabStops()->isMutable());
            }
}

} // namespace
} // namespace ziv
