// The row flags an item keeps beside its flat fields answer as its entries do after every change.
#include "model_test_support.h"

#include "model/Item.h"
#include "model/OutlineItem.h"
#include "platform/values/Archiver.h"

#include <functional>

using namespace ziv;
using namespace ziv::test;

namespace {

// Texts of their own characters, numbered apart from the constants of the same text.
QString own(const char* text)
{
    // Each call makes a new QString, so own("expand") matches KeyExpand by content alone, and the
    // steps cover keys that do not share a constant's characters.
    return QString::fromUtf8(text);
}

// The flags as lookups of the item field's entries read them.
Item::RowFlags flagsByLookup(const Item& item)
{
    // An absent entry has to read as false here and a stored number 1 as true, as the checkbox of
    // the first step does.
    auto read = [&](const char* key) { return item.objectForKeyDirectly(own(key), FieldItem).toBool(); };
    // The braces fill RowFlags by position, so this order and that of the expected flags in the
    // steps must follow the order of its members.
    return {read("filtered"), read("invisible"), read("expand"), read("show attributes"), read("checkbox")};
}

// One text for all five flags lets a single comparison cover them and a failure show which flag
// differs.
std::string describe(const Item::RowFlags& f)
{
    return std::string("filtered ") + (f.filtered ? "1" : "0") + " invisible " + (f.invisible ? "1" : "0")
        + " expand " + (f.expand ? "1" : "0") + " show attributes " + (f.showAttributes ? "1" : "0")
        + " checkbox " + (f.checkbox ? "1" : "0");
}

} // namespace

// The steps run in order on one item and the expected flags build on what earlier steps left, so a
// step added or moved in the middle can change what the later ones must expect.
TEST(ItemRowFlags, KeptFlagsFollowEveryChangeOfTheEntries)
{
    Ref<OutlineItem> item = makeRef<OutlineItem>();
    auto itemField = [](std::initializer_list<std::pair<QString, Value>> entries) {
        Ref<Dictionary> field = Dictionary::create();
        for (const auto& [key, value] : entries)
            field->setObject(value, key);
        return field;
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool flat; // whether the item keeps its fields flat after the step
        Item::RowFlags expected;
    };
    const Step steps[] = {
        {"stored entries, a key twice (the first counts)",
            [&] {
                // Expand comes as true, then as false, and stays true; the checkbox's 1 counts as
                // on; invisible stands in the comment field and so leaves the item's flag off.
                std::vector<ArchiveFieldEntry> entries {{FieldText, KeyValue, Value("a")},
                    {FieldItem, KeyUniqueId, Value::unsignedInteger(7)}, {FieldItem, own("expand"), Value(true)},
                    {FieldItem, own("checkbox"), Value(1)}, {FieldItem, own("expand"), Value(false)},
                    {FieldComment, own("invisible"), Value(true)}};
                // ASSERT_TRUE returns from the lambda only: a refusal is recorded, and the loop
                // still runs its checks for this step.
                ASSERT_TRUE(item->configureWithStoredEntries(entries));
            },
            true, {false, false, true, false, true}},
        {"a new entry", [&] { item->setObject(Value(true), own("filtered"), FieldItem); }, true,
            {true, false, true, false, true}},
        {"an entry changed", [&] { item->setObject(Value(false), KeyExpand, FieldItem); }, true,
            {true, false, false, false, true}},
        {"an entry removed", [&] { item->setObject(Value(), own("checkbox"), own("_field_item")); }, true,
            {true, false, false, false, false}},
        {"set directly", [&] { item->setObjectDirectly(Value(true), own("show attributes"), FieldItem); }, true,
            {true, false, false, true, false}},
        {"set without a value change",
            [&] { item->setObjectNoValueChange(Value(true), KeyInvisible, own("_field_item")); }, true,
            {true, true, false, true, false}},
        {"the same key in another field", [&] { item->setObject(Value(true), own("checkbox"), FieldText); }, true,
            {true, true, false, true, false}},
        {"another field replaced", [&] { item->replaceField(FieldText, itemField({{KeyValue, Value("b")}})); },
            true, {true, true, false, true, false}},
        {"another field removed", [&] { item->replaceField(FieldComment, Value()); }, true,
            {true, true, false, true, false}},
        {"the item field replaced",
            [&] {
                // The new field takes the place of the whole old one: filtered, invisible and show
                // attributes were on, are not among its entries and so must go off.
                item->replaceField(FieldItem,
                    itemField({{KeyUniqueId, Value::unsignedInteger(7)}, {own("expand"), Value(true)},
                        {own("checkbox"), Value(true)}}));
            },
            true, {false, false, true, false, true}},
        {"the item field removed", [&] { item->replaceField(FieldItem, Value()); }, true,
            {false, false, false, false, false}},
        {"set again, then every field removed",
            [&] {
                // The step before left every flag off, so expand is turned on first; otherwise
                // flags that the removal failed to clear would go unnoticed.
                item->setObject(Value(true), KeyExpand, FieldItem);
                item->replaceField(FieldText, Value());
                item->replaceField(own("_field_item"), Value());
            },
            true, {false, false, false, false, false}},
        {"set again, then configured with nothing",
            [&] {
                item->setObject(Value(true), own("invisible"), FieldItem);
                item->configureWithDictionary(nullptr);
            },
            true, {false, false, false, false, false}},
        {"configured with a dictionary to own",
            [&] {
                // The item's hold on the field is its only one, as for a dictionary just read.
                Ref<Dictionary> fields = Dictionary::create();
                fields->setObject(itemField({{KeyUniqueId, Value::unsignedInteger(8)}, {own("filtered"), Value(true)},
                                      {own("show attributes"), Value(true)}}),
                    FieldItem);
                item->configureWithOwnDictionary(std::move(fields));
            },
            true, {true, false, false, true, false}},
        {"its dictionary asked for, then changed in place",
            [&] {
                // Asking for the raw dictionary ends the flat form. The change then goes into the
                // field's dictionary without passing through the item, so kept flags could not
                // follow it and only the lookups are expected to show expand.
                item->itemRawDictionary()->dictionaryForKey(FieldItem)->setObject(Value(true), KeyExpand);
            },
            false, {true, false, true, true, false}},
        {"flat again", [&] { item->configureWithOwnDictionary(item->copyOfItemDictionary()); }, true,
            {true, false, true, true, false}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ASSERT_EQ(item->keepsFieldsFlat(), step.flat);
        EXPECT_EQ(describe(flagsByLookup(*item)), describe(step.expected));
        Item::RowFlags kept;
        // The return value tells whether the item has kept flags to give; in dictionary form it
        // has none, so what is in kept is compared only after a flat step.
        ASSERT_EQ(item->keptRowFlags(kept), step.flat);
        if (step.flat)
            EXPECT_EQ(describe(kept), describe(step.expected));
        // Switched off, every reader reads the entries.
        Item::setKeptRowFlagsInUse(false);
        // The switch is static and holds for every item. Only an EXPECT, which does not return,
        // stands between off and on, so a failure here cannot leave it off for later steps or
        // tests.
        EXPECT_FALSE(item->keptRowFlags(kept));
        Item::setKeptRowFlagsInUse(true);
    }
}
