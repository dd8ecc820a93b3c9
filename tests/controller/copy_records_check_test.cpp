// The check of copied items keeps a note only of the records and values that more than one holder
// holds: it must answer as noting every one did, with the same reason, whether the data shares a
// record, chain or value between holders or gives each holder its own.
#include "controller/CopyRecords.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <functional>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// Wraps the data under CopyNodeData, and adds CopyNodeChild when a chain is given. With the
// default null the key is absent, which differs from an empty chain: an empty array is still a
// non-null Ref and would be stored.
Ref<Dictionary> recordOf(const Ref<Dictionary>& data, const Ref<Array>& children = nullptr)
{
    Ref<Dictionary> record = Dictionary::create({{CopyNodeData, data}});
    if (children)
        record->setObject(children, CopyNodeChild);
    return record;
}

// Builds a new record with new, empty data on every call, so two calls never give one shared
// record. A case that wants sharing must call this once and reuse the Ref.
Ref<Dictionary> emptyRecord()
{
    return recordOf(Dictionary::create());
}

Ref<Dictionary> pointerTo(const Value& id)
{
    return Dictionary::create({{PointerID, id}});
}

// The reasons are compared as whole strings, so rewording one in the checker means changing it
// here too.
const QString SharedItems = QStringLiteral("copied items are shared");
const QString TooLarge = QStringLiteral("the copied items are too large");

// Runs a table of record arrays through isValidCopyRecordArray and compares both the verdict and
// the reason. Sharing a record or chain must be refused, sharing a value is allowed, and a shared
// value must count towards the size once per holder, just as separate equal values do.
TEST(CopyRecordsCheck, SharedRecordsAndValuesAreFoundAndSizedPerHolder)
{
    struct Case {
        const char* name;
        // The records, and what breaks a loop the case made (null when it made none).
        std::function<std::pair<Ref<Array>, std::function<void()>>()> make;
        QString error; // empty: the records are sound
    };
    // A comment of three strings of 15 million characters: two holders stay within the bound,
    // three pass it.
    const QString part(15'000'000, u'x');
    // Returns a new dictionary per call with 45 million characters in it, so two holders reach 90
    // million and three reach 135 million.
    auto comment = [&part] {
        return Dictionary::create(
            {{KeyValue, part}, {QStringLiteral("a"), part}, {QStringLiteral("b"), part}});
    };
    // With oneValue the holders all point at the same dictionary; without it each gets its own
    // with equal content. The expected answers for a given number of holders are the same either
    // way.
    auto sized = [&comment](int holders, bool oneValue) {
        const Ref<Dictionary> shared = comment();
        Ref<Array> records = Array::create();
        for (int i = 0; i < holders; ++i)
            records->addObject(recordOf(Dictionary::create({{FieldComment, oneValue ? shared : comment()}})));
        return std::pair {records, std::function<void()>()};
    };
    auto plain = [](const Ref<Array>& records) { return std::pair {records, std::function<void()>()}; };
    // A rich text is a leaf: each record holding it counts its characters again.
    const Ref<AttributedString> richPart = AttributedString::create(part);
    // Six holders of the 15 million character text come to 90 million and pass, while seven come
    // to 105 million and fail. The dictionary around the text is new for each record, so the text
    // itself is what they share.
    auto richInEach = [&](int holders, const Ref<AttributedString>& text) {
        Ref<Array> records = Array::create();
        for (int i = 0; i < holders; ++i)
            records->addObject(recordOf(Dictionary::create({{FieldComment, Dictionary::create({{KeyValue, text}})}})));
        return std::pair {records, std::function<void()>()};
    };
    // The lambdas capture the helpers and texts above by reference, so they must run while this
    // test body is still active, as the loop at the end does.
    const Case cases[] = {
        {"a record in the chains of two records",
            [&] {
                // The two chains are separate arrays and their parents are separate records; the
                // one thing met twice is this record.
                const Ref<Dictionary> twice = emptyRecord();
                return plain(
                    Array::create({Value(recordOf(Dictionary::create(), Array::create({Value(twice)}))),
                        Value(recordOf(Dictionary::create(), Array::create({Value(twice)})))}));
            },
            SharedItems},
        {"a record twice in one chain",
            [&] {
                const Ref<Dictionary> twice = emptyRecord();
                return plain(Array::create({Value(twice), Value(twice)}));
            },
            SharedItems},
        {"one chain the children of two records",
            [&] {
                const Ref<Array> chain = Array::create({Value(emptyRecord())});
                return plain(Array::create({Value(recordOf(Dictionary::create(), chain)),
                    Value(recordOf(Dictionary::create(), chain))}));
            },
            SharedItems},
        {"the top chain among its own children",
            [&] {
                // The chain holds the record and the record holds the chain, so the two would keep
                // each other alive. The returned function captures the record and removes its
                // child key, which opens the loop again.
                Ref<Array> top = Array::create();
                Ref<Dictionary> record = recordOf(Dictionary::create(), top);
                top->addObject(record);
                return std::pair {
                    top, std::function<void()>([record] { record->removeObjectForKey(CopyNodeChild); })};
            },
            SharedItems},
        {"a field value that holds itself",
            [&] {
                // A loop inside a field's value is reported as damage to that field, not as shared
                // items, and the check has to come to an end on it.
                Ref<Dictionary> field = Dictionary::create();
                field->setObject(field, QStringLiteral("self"));
                return std::pair {Array::create({Value(recordOf(Dictionary::create({{FieldText, field}})))}),
                    std::function<void()>([field] { field->removeObjectForKey(QStringLiteral("self")); })};
            },
            QStringLiteral("the field \"%1\" of a copied item is damaged").arg(FieldText)},
        {"clone information naming its item",
            [&] {
                Ref<Dictionary> info = Dictionary::create({{PointerID, pointerTo(5)},
                    {KeyClones, Array::create({Value(pointerTo(6)), Value(pointerTo(7))})}});
                return plain(
                    Array::create({Value(recordOf(Dictionary::create({{KeyCloneDescendantInfo, info}})))}));
            },
            {}},
        {"clone information naming its item by a text",
            [&] {
                // Differs from the sound case above in the id, which is the text "5" instead of
                // the number 5, and in having no clone list.
                Ref<Dictionary> info = Dictionary::create({{PointerID, pointerTo(QStringLiteral("5"))}});
                return plain(
                    Array::create({Value(recordOf(Dictionary::create({{KeyCloneDescendantInfo, info}})))}));
            },
            QStringLiteral("a copied item has damaged clone information")},
        {"a clone original and clone list named alike by two records",
            [&] {
                // Each call of data() builds new dictionaries around the same original and clone
                // list, so sharing is limited to values and the records stay sound.
                const Ref<Dictionary> original = pointerTo(5);
                const Ref<Array> clones = Array::create({Value(pointerTo(6))});
                auto data = [&] {
                    return Dictionary::create({{KeyCloneOriginalItem, original},
                        {FieldItem, Dictionary::create({{KeyClones, clones}})}});
                };
                return plain(Array::create({Value(recordOf(data())), Value(recordOf(data()))}));
            },
            {}},
        {"a long comment shared by two records", [&] { return sized(2, true); }, {}},
        {"a long comment shared by three records", [&] { return sized(3, true); }, TooLarge},
        {"a long comment in each of two records", [&] { return sized(2, false); }, {}},
        {"a long comment in each of three records", [&] { return sized(3, false); }, TooLarge},
        {"a long rich comment in each of six records", [&] { return richInEach(6, richPart); }, {}},
        {"a long rich comment in each of seven records", [&] { return richInEach(7, richPart); }, TooLarge},
        {"a rich comment past the longest text",
            [&] { return richInEach(1, AttributedString::create(QString(16 * 1024 * 1024 + 1, u'x'))); },
            QStringLiteral("the field \"%1\" of a copied item is damaged").arg(FieldComment)},
    };
    for (const Case& c : cases) {
        // The records are built here, one case at a time, so the large texts' holders are released
        // before the next case begins.
        auto [records, unloop] = c.make();
        QString why;
        const bool sound = isValidCopyRecordArray(Value(records), &why);
        // A sound case has an empty expected error, so the next check also requires that the
        // reason stays empty on success. These are EXPECT and not ASSERT because a failure must
        // not leave the test before the loop is broken below.
        EXPECT_EQ(sound, c.error.isEmpty()) << c.name;
        EXPECT_EQ(why, c.error) << c.name;
        // Most cases return an empty function, and calling one would throw std::bad_function_call.
        if (unloop)
            unloop();
    }
}

} // namespace
} // namespace ziv::test
