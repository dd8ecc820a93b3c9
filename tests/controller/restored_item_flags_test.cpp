// The flags an undo of a style change compares before and after its restore, read in one walk of
// the item's entries, answer as the lookups of each flag by its key: flat items and items of
// field dictionaries, keys of their own characters, a key twice, values of other kinds, the same
// keys in other fields, and an attribute item's checkbox.
#include "controller/RestoredItemFlags.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/values/Archiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ziv;

namespace {

// A text of its own characters, numbered apart from the constant of the same text.
QString ownFlagText(const char* text)
{
    return QString::fromUtf8(text);
}

std::string describeRestoredFlags(const RestoredItemFlags& f)
{
    std::string out;
    for (const auto& [name, on] : {std::pair {"filtered", f.filtered}, {"invisible", f.invisible},
             {"expand", f.expand}, {"show attributes", f.showAttributes}, {"checkbox", f.checkbox},
             {"bookmark", f.bookmark}, {"page break", f.pageBreak}})
        out += std::string(name) + (on ? " 1 " : " 0 ");
    return out;
}

struct RestoredFlagsCase {
    const char* name;
    std::vector<ArchiveFieldEntry> entries;
    RestoredItemFlags expected;
    bool keyTwice = false; // which one a field dictionary keeps is its own affair
};

} // namespace

TEST(RestoredItemFlags, OneWalkReadsAsTheLookupsOfEachFlag)
{
    auto in = [](const char* key, const Value& value) {
        return ArchiveFieldEntry {FieldItem, ownFlagText(key), value};
    };
    const RestoredFlagsCase cases[] = {
        {"no flags", {{FieldText, KeyValue, Value("a")}}, {}},
        {"every flag on, keys of their own characters",
            {in("filtered", Value(true)), in("invisible", Value(true)), in("expand", Value(true)),
                in("show attributes", Value(true)), in("checkbox", Value(true)), in("bookmark", Value(true)),
                in("page break", Value(true))},
            {true, true, true, true, true, true, true}},
        {"the keys as the program's constants, numbers for flags",
            {{FieldItem, KeyBookmark, Value(1)}, {FieldItem, KeyPageBreak, Value(0)},
                {FieldItem, KeyInvisible, Value(2)}, {FieldText, KeyValue, Value("b")}},
            {false, true, false, false, false, true, false}},
        {"a key twice: the first counts",
            {in("expand", Value(true)), in("bookmark", Value(false)), in("expand", Value(false)),
                in("bookmark", Value(true))},
            {false, false, true, false, false, false, false}, true},
        {"the flags in other fields count for nothing",
            {{FieldText, ownFlagText("checkbox"), Value(true)}, {FieldComment, ownFlagText("bookmark"), Value(true)},
                {FieldLabel, ownFlagText("page break"), Value(true)}, in("filtered", Value(true))},
            {true, false, false, false, false, false, false}},
        {"keys that only begin like a flag's",
            {in("check", Value(true)), in("checkboxes", Value(true)), in("page", Value(true))}, {}},
    };
    for (const bool flat : {true, false})
        for (const bool attribute : {false, true})
            for (const RestoredFlagsCase& each : cases) {
                SCOPED_TRACE(std::string(each.name) + (flat ? ", flat" : ", dictionaries")
                    + (attribute ? ", an attribute item" : ""));
                Ref<ControllerItem> owner = makeRef<ControllerItem>();
                Ref<ControllerItem> item = makeRef<ControllerItem>();
                std::vector<ArchiveFieldEntry> entries = each.entries;
                ASSERT_TRUE(item->configureWithStoredEntries(entries));
                if (!flat)
                    item->itemRawDictionary();
                ASSERT_EQ(item->keepsFieldsFlat(), flat);
                if (attribute)
                    item->setAttributeParentStored(owner.get());
                RestoredItemFlags expected = each.expected;
                expected.checkbox = expected.checkbox && !attribute;
                restored_item_flags::quickRoute.set(false);
                const RestoredItemFlags plain = readRestoredItemFlags(*item);
                restored_item_flags::quickRoute.set(true);
                const RestoredItemFlags quick = readRestoredItemFlags(*item);
                if (flat || !each.keyTwice)
                    EXPECT_EQ(describeRestoredFlags(plain), describeRestoredFlags(expected));
                EXPECT_EQ(describeRestoredFlags(quick), describeRestoredFlags(plain));
                item->setAttributeParentStored(nullptr);
            }
}
