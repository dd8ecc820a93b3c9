// Small builders of rules, stylesheet sets and cascades for the stylesheet tests.
#pragma once

#include "model/AttributedItem.h"
#include "model/Document.h"
#include "model/Outline.h"
#include "platform/values/Array.h"
#include "platform/text/Color.h"
#include "platform/values/Dictionary.h"
#include "stylesheet/StylesheetKeys.h"

#include <QFile>

#include <vector>

#include <gtest/gtest.h>

namespace ziv::test {

// A new item of `model`'s outline, kept alive by `held`: the last child of `parent` (or no one's
// without one), registered.
inline AttributedItem* addOutlineItem(Document& model, std::vector<Ref<AttributedItem>>& held, OutlineItem* parent)
{
    Ref<AttributedItem> item = makeRef<AttributedItem>();
    item->configureWithDictionary(nullptr);
    held.push_back(item);
    if (parent) {
        if (OutlineItem* last = parent->bottomChild())
            last->insertLowerItem(item.get());
        else
            parent->insertChildItem(item.get());
    }
    model.outline().addItem(item.get(), false, true);
    return item.get();
}

// The family the font tests build their faces in.
inline const QString Sans = QStringLiteral("DejaVu Sans");

inline Ref<Dictionary> rule(
    const QString& format, const Value& value, int from = 0, int to = DeepestLevel, bool forAttribute = false)
{
    auto r = Dictionary::create(
        {{RuleFormat, Value(format)}, {RuleLevelFrom, Value(from)}, {RuleLevelTo, Value(to)}});
    if (!value.isNil())
        r->setObject(value, RuleValue);
    if (forAttribute)
        r->setObject(Value(true), RuleForAttribute);
    return r;
}

inline Ref<Dictionary> side(double thickness)
{
    return Dictionary::create(
        {{QStringLiteral("thickness"), Value(thickness)}, {QStringLiteral("mode"), Value(1)}});
}

inline Ref<Dictionary> border(std::initializer_list<std::pair<QString, Value>> sides)
{
    return Dictionary::create(sides);
}

// A set with one entry per field, each holding the rules given (in order), or no rule array.
inline Ref<Dictionary> stylesheetSet(
    std::initializer_list<std::pair<QString, std::vector<Ref<Dictionary>>>> fields)
{
    auto set = Dictionary::create();
    for (const auto& [field, rules] : fields) {
        auto entry = Dictionary::create({{EntryField, Value(field)}});
        if (!rules.empty()) {
            auto array = Array::create();
            for (const auto& r : rules)
                array->addObject(Value(r));
            entry->setObject(Value(array), EntryStylesheet);
        }
        set->setObject(Value(entry), field);
    }
    return set;
}

inline Ref<Array> rulesOf(const Ref<Dictionary>& set, const QString& field)
{
    Ref<Dictionary> entry = set->dictionaryForKey(field);
    return entry ? entry->arrayForKey(EntryStylesheet) : Ref<Array>();
}

inline Ref<Dictionary> cascadeEntry(
    const Ref<Dictionary>& set, int bias, const Value& id = {}, const Value& serial = {})
{
    auto entry = Dictionary::create({{CascadeStylesheet, Value(set)}, {CascadeBias, Value(bias)}});
    if (!id.isNil())
        entry->setObject(id, CascadeID);
    if (!serial.isNil())
        entry->setObject(serial, CascadeSerialNumber);
    return entry;
}

inline Ref<Array> cascade(std::initializer_list<Ref<Dictionary>> entries)
{
    auto array = Array::create();
    for (const auto& e : entries)
        array->addObject(Value(e));
    return array;
}

// Writes the bytes as the whole file.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline Ref<Dictionary> fieldRules(std::initializer_list<Ref<Dictionary>> rules)
{
    auto map = Dictionary::create();
    for (const auto& r : rules)
        map->setObject(Value(r), r->stringForKey(RuleFormat));
    return map;
}

} // namespace ziv::test
