// What must hold for any bytes given as a filter file: reading gives a record or a clear error,
// never a crash; a record read is evaluated against an item and written back without harm.
#pragma once

#include "model/AttributedItem.h"
#include "model/ModelKeys.h"
#include "platform/values/Archiver.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/FilterDocument.h"
#include "stylesheet/FilterEvaluation.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/FilterManager.h"

#include <cstdint>
#include <cstdlib>

namespace ziv {

inline void filterFuzzCheck(const std::uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const Ref<Dictionary> record = filterRecordFromData(bytes, &error);
    if (!record) {
        if (error.isEmpty())
            std::abort(); // a refusal always says why
        return;
    }
    FilterDocument document;
    if (!document.readFromData(bytes, FilterDocumentType))
        std::abort(); // the document reads what the library reads
    Ref<AttributedItem> item = makeRef<AttributedItem>();
    item->configureWithDictionary(nullptr);
    item->setObject(AttributedString::create(QStringLiteral("a word")), KeyValue, FieldText);
    const QDateTime now(QDate(2024, 3, 13), QTime(12, 0));
    const Ref<Array> rules = record->arrayForKey(FilterRules);
    isItemSatisfiedFilterRuleWithDocumentAttributes(rules, item.get(), false, nullptr, record, now);
    isItemSatisfiedFilterRuleWithDocumentAttributes(rules, item.get(), true, nullptr, nullptr, now);
    (void)document.rulesForEditor();
    (void)document.titleForEditor();
    if (document.dataOfType(FilterDocumentTypeVersion1).isEmpty())
        std::abort(); // what was read can be written
}

} // namespace ziv
