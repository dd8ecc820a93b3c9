// Where a copy stamps its instants (one per top item's family): the modification dates of its
// records, as archived. Tests blank them to compare copies made at different times.
#pragma once

#include "controller/CopyRecords.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/values/Archiver.h"

#include <QByteArray>

#include <set>
#include <vector>

namespace ziv::test {

inline std::set<QByteArray> copyRecordStampBytes(const QByteArray& records)
{
    std::set<QByteArray> stamps;
    const Ref<Array> decoded = decodeDocumentFormatPasteboardData(records);
    std::vector<Ref<Array>> pending;
    if (decoded)
        pending.push_back(decoded);
    while (!pending.empty()) {
        const Ref<Array> chain = pending.back();
        pending.pop_back();
        for (const Value& value : *chain) {
            const Ref<Dictionary> record = value.toDictionary();
            const Ref<Dictionary> data = record->dictionaryForKey(CopyNodeData);
            if (const Ref<Dictionary> modified = data ? data->dictionaryForKey(ColumnModificationDate) : nullptr)
                stamps.insert(archivedDataWithRootObject(modified->objectForKey(KeyValue)).right(8));
            for (const QString& key : {CopyNodeChild, CopyNodeAttributes})
                if (const Ref<Array> nested = record->arrayForKey(key))
                    pending.push_back(nested);
        }
    }
    return stamps;
}

// The records with every stamp made zero.
inline QByteArray withoutCopyRecordStamps(QByteArray records)
{
    for (const QByteArray& stamp : copyRecordStampBytes(records))
        records.replace(stamp, QByteArray(8, '\0'));
    return records;
}

} // namespace ziv::test
