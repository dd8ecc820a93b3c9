// Applying a filter to every item of a large flat outline: word tests on the text fields and a
// nested any-list of item flags.
#include "bench_support.h"
#include "model/AttributedItem.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/FilterEvaluation.h"
#include "stylesheet/FilterKeys.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace ziv;

namespace {

// Builds flat items with predictable texts and flags, then times one filter evaluation per item. A
// rule is a dictionary of type, condition and value, and a value may itself be an array of rules,
// which is how the any-list is nested. Items and rules are built before the timed loop, so the
// loop measures evaluation alone.
Ref<Dictionary> rule(const QString& type, const QString& condition, const Value& value)
{
    return Dictionary::create(
        {{FilterRuleType, type}, {FilterRuleCondition, condition}, {FilterRuleValue, value}});
}

std::vector<Ref<AttributedItem>> makeItems(int count)
{
    static const char* const words[] = {"apple", "pie", "cat", "window", "sat", "pineapple", "note"};
    std::vector<Ref<AttributedItem>> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Ref<AttributedItem> item = makeRef<AttributedItem>();
        item->configureWithDictionary(nullptr);
        // The first arg() call fills %1 and %2 together and the second fills %3. For i = 10 the
        // words are 10 % 7 = 3 and 10 / 7 = 1, giving "window pie 10".
        const QString text
            = QStringLiteral("%1 %2 %3")
                  .arg(QString::fromLatin1(words[i % 7]), QString::fromLatin1(words[(i / 7) % 7]))
                  .arg(i);
        item->setObject(AttributedString::create(text), KeyValue, FieldText);
        item->setObject(AttributedString::create(QStringLiteral("a comment")), KeyValue, FieldComment);
        // Items 0, 5, 10 and so on are bookmarked. A text ends in "0" when i is a multiple of 10,
        // so those items all carry the flag too.
        if (i % 5 == 0)
            item->setBool(true, KeyBookmark, FieldItem);
        items.push_back(item);
    }
    return items;
}

void BM_FilterItems(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto items = makeItems(count);
    const Ref<Array> rules = Array::create({rule(TypeText, ConditionCaseInsensitiveIs, "apple"),
        rule(TypeCondition, ConditionAny,
            Array::create({rule(TypeItem, ConditionBookmark, "Yes"), rule(TypeItem, ConditionLock, "Yes")})),
        rule(TypeText, ConditionEndsWith, "0")});
    // A fixed time is handed to the evaluation, so it does not depend on the day of the run.
    const QDateTime now(QDate(2024, 3, 13), QTime(12, 0));
    int selected = 0;
    for (auto _ : state) {
        // Reset per pass, so the counter reports the matches of one pass and not a sum over
        // passes.
        selected = 0;
        for (const auto& item : items)
            selected += isItemSatisfiedFilterRuleWithDocumentAttributes(
                rules, item.get(), false, nullptr, nullptr, now);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["items"] = count;
    state.counters["selected"] = selected;
}
BENCHMARK(BM_FilterItems)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
