#include "controller/RestoredItemFlags.h"

#include "controller/ControllerInternal.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/values/KeyText.h"

#include <array>
#include <iterator>

namespace ziv {

namespace {

const QString restoredCheckboxKey = QStringLiteral("checkbox");

RestoredItemFlags plainRestoredFlags(const ControllerItem& item)
{
    auto flag = [&item](const QString& key) { return item.objectForKeyDirectly(key, FieldItem).toBool(); };
    RestoredItemFlags flags;
    flags.filtered = flag(KeyFiltered);
    flags.invisible = flag(KeyInvisible);
    flags.expand = flag(kExpand);
    flags.showAttributes = flag(kShowAttributes);
    flags.checkbox = item.hasCheckbox();
    flags.bookmark = item.boolForKey(KeyBookmark, FieldItem);
    flags.pageBreak = item.boolForKey(KeyPageBreak, FieldItem);
    return flags;
}

} // namespace

RestoredItemFlags readRestoredItemFlags(const ControllerItem& item)
{
    if (!restored_item_flags::quickRoute())
        return plainRestoredFlags(item);
    static const QString* const keys[]
        = {&KeyFiltered, &KeyInvisible, &kExpand, &kShowAttributes,
            &restoredCheckboxKey, &KeyBookmark, &KeyPageBreak};
    constexpr unsigned all = (1u << std::size(keys)) - 1;
    // The keys of each length: an entry is compared only with the flags as long as its key, and
    // most entries are none of them. Compared with every flag, the entries of each item read twice
    // by an undo of many cost a tenth of it.
    constexpr qsizetype longest = 31; // the flags' keys are shorter
    static const std::array<unsigned, longest + 1> ofLength = [] {
        std::array<unsigned, longest + 1> lengths {};
        for (unsigned i = 0; i < std::size(keys); ++i)
            lengths[size_t(keys[i]->size() < longest ? keys[i]->size() : longest)] |= 1u << i;
        return lengths;
    }();
    bool values[std::size(keys)] = {};
    // The first entry of each key counts, as a lookup finds it.
    unsigned seen = 0;
    auto note = [&](const QString& key, const Value& value) {
        const unsigned candidates = key.size() <= longest ? ofLength[size_t(key.size())] & ~seen : 0u;
        for (unsigned i = 0; candidates >> i; ++i)
            if ((candidates & (1u << i)) && sameKeyText(key, *keys[i])) {
                seen |= 1u << i;
                values[i] = value.toBool();
                break;
            }
        return seen != all;
    };
    bool walked = true;
    if (item.keepsFieldsFlat()) {
        walked = item.forEachFieldEntry([&](const QString& field, const QString& key, const Value& value) {
            return !sameKeyText(field, FieldItem) || note(key, value);
        });
    } else if (const Ref<Dictionary> fields = item.itemRawDictionary()) {
        // The item field alone, found once: the other fields' entries are not looked at.
        walked = fields->readObjectForKey(FieldItem, [&](const Value& field) {
            if (field.isNil())
                return true;
            if (!field.isDictionary())
                return false;
            for (const auto& entry : *static_cast<const Dictionary*>(field.toObjectPointer()))
                if (!note(entry.key, entry.value))
                    break;
            return true;
        });
    }
    // A field that is not a dictionary: the lookups report it as they do.
    if (!walked)
        return plainRestoredFlags(item);
    RestoredItemFlags flags;
    flags.filtered = values[0];
    flags.invisible = values[1];
    flags.expand = values[2];
    flags.showAttributes = values[3];
    flags.checkbox = values[4] && !item.isAttributeItem();
    flags.bookmark = values[5];
    flags.pageBreak = values[6];
    return flags;
}

} // namespace ziv
