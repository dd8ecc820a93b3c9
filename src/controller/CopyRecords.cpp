#include "controller/CopyRecords.h"

#include "model/CloneItem.h"
#include "model/ControllerItem.h"
#include "model/CopyRecordData.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Archiver.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ziv {

namespace {

// Far above what a real copy holds. The archive stores a shared object once, so the walks below
// enter each array and dictionary once: the work stays within the size of the data.
constexpr qsizetype kMaxRecords = 50'000'000;
constexpr int kMaxValueDepth = 64;
constexpr qsizetype kMaxRecordStringLength = 16 * 1024 * 1024;
// Pasting copies each record's data whole, so a value shared by many records costs once per
// record: this bounds that expanded size (values, plus characters and bytes of strings, texts
// and data), as the other pasteboard decoders bound theirs.
constexpr qint64 kMaxExpandedSize = 100'000'000;

class RecordChecker {
public:
    QString error;

    bool records(const Value& root)
    {
        Ref<Array> top = root.toArray();
        if (!top)
            return fail(QStringLiteral("the copied items are not an array"));
        // Chains of records nest as deep as the outline: walked with a list, never by recursion.
        // A real copy shares no record or chain: one met twice would be pasted twice over at
        // every level it is reached from, so a few bytes could ask for endless items.
        // Only a record or chain with more than one holder can be met twice: one held once is
        // reached through its holder alone, which is entered once. A large copy's records are
        // all held once, and noting each of them cost more than the rest of the check.
        std::unordered_set<const Object*> seenRecords;
        std::vector<Ref<Array>> pending {top};
        seenRecords.insert(top.get());
        while (!pending.empty()) {
            Ref<Array> chain = pending.back();
            pending.pop_back();
            for (const Value& value : *chain) {
                if (++_records > kMaxRecords)
                    return fail(QStringLiteral("too many copied items"));
                if (!value.isDictionary())
                    return fail(QStringLiteral("a copied item is not a dictionary"));
                if (heldElsewhere(value) && !seenRecords.insert(value.toObjectPointer()).second)
                    return fail(QStringLiteral("copied items are shared"));
                Ref<Dictionary> record = value.toDictionary();
                bool ok = true;
                record->forEach([&](const QString& key, const Value& element) {
                    if (!ok)
                        return;
                    if (key == CopyNodeData) {
                        ok = data(element);
                    } else if (key == CopyNodeChild || key == CopyNodeAttributes) {
                        if (!element.isArray())
                            ok = fail(QStringLiteral("\"%1\" of a copied item is not an array").arg(key));
                        else if (heldElsewhere(element)
                            && !seenRecords.insert(element.toObjectPointer()).second)
                            ok = fail(QStringLiteral("copied items are shared"));
                        else
                            pending.push_back(element.toArray());
                    } else {
                        ok = fail(QStringLiteral("a copied item has the unknown key \"%1\"").arg(key));
                    }
                });
                if (!ok)
                    return false;
                if (!record->dictionaryForKey(CopyNodeData))
                    return fail(QStringLiteral("a copied item has no data"));
                if (_expandedSize > kMaxExpandedSize)
                    return fail(QStringLiteral("the copied items are too large"));
            }
        }
        return true;
    }

private:
    // Whether an array or dictionary has a holder besides the one it is reached through. Read
    // in its holder's storage, before a handle of the walk's own adds to the count.
    static bool heldElsewhere(const Value& container)
    {
        return container.toObjectPointer()->referenceCount() > 1;
    }

    bool fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    // Given the value where its holder stores it: sized before any handle of the walk is taken.
    bool pointer(const Value& value)
    {
        if (!value.isDictionary() || !leaf(value, 1))
            return false;
        return static_cast<const Dictionary*>(value.toObjectPointer())
                   ->readObjectForKey(PointerID, [](const Value& id) { return id.type(); })
            == Value::Type::Integer;
    }

    // Everything a field dictionary may hold: leaves, arrays, dictionaries and the text
    // objects, within the bounds.
    bool leaf(const Value& value, int depth)
    {
        if (depth > kMaxValueDepth)
            return false;
        ++_expandedSize;
        switch (value.type()) {
        case Value::Type::Nil:
        case Value::Type::Pointer:
            return false;
        case Value::Type::String:
            _expandedSize += value.toString().size();
            return value.toString().size() <= kMaxRecordStringLength;
        case Value::Type::Data:
            _expandedSize += value.toData().size();
            return true;
        case Value::Type::Array:
        case Value::Type::Dictionary: {
            // Shared values (a compiled stylesheet of many items) are walked once; each further
            // holder adds their expanded size again, as the paste will copy them again.
            // One held once is met once and cannot hold itself: only shared ones are noted.
            const Object* container = value.toObjectPointer();
            const bool shared = heldElsewhere(value);
            if (shared) {
                if (const auto known = _expandedSizes.find(container); known != _expandedSizes.end()) {
                    // A value met again while it is being walked holds itself: it cannot be copied.
                    if (known->second < 0)
                        return false;
                    _expandedSize += known->second;
                    return true;
                }
                _expandedSizes.emplace(container, -1);
            }
            const qint64 before = _expandedSize;
            bool ok = true;
            if (value.isArray()) {
                for (const Value& element : *value.toArray())
                    if (!(ok = leaf(element, depth + 1)))
                        break;
            } else {
                value.toDictionary()->forEach([&](const QString& key, const Value& element) {
                    _expandedSize += key.size();
                    ok = ok && leaf(element, depth + 1);
                });
            }
            if (shared)
                _expandedSizes[container] = _expandedSize - before;
            return ok;
        }
        case Value::Type::Object:
            if (const Ref<AttributedString> text = value.as<AttributedString>()) {
                _expandedSize += text->length();
                return text->length() <= kMaxRecordStringLength;
            }
            return true;
        default:
            return true;
        }
    }

    // The paste takes a compiled stylesheet by identity, never copying it: one shared by many
    // records costs once, or copying the items of one busy document could never be pasted.
    bool sharedLeaf(const Value& value)
    {
        if (const auto known = _expandedSizes.find(value.toDictionary().get());
            known != _expandedSizes.end() && known->second >= 0)
            return true;
        return leaf(value, 1);
    }

    bool data(const Value& value)
    {
        Ref<Dictionary> data = value.toDictionary();
        if (!data)
            return fail(QStringLiteral("the data of a copied item is not a dictionary"));
        bool ok = true;
        data->forEach([&](const QString& key, const Value& element) {
            if (!ok)
                return;
            if (key == KeyCloneOriginalItem) {
                if (!pointer(element))
                    ok = fail(QStringLiteral("a copied item names its clone original wrongly"));
                return;
            }
            if (key == KeyCloneDescendantInfo) {
                bool shaped = element.isDictionary() && leaf(element, 1);
                const auto* info
                    = shaped ? static_cast<const Dictionary*>(element.toObjectPointer()) : nullptr;
                shaped
                    = info && info->readObjectForKey(PointerID, [&](const Value& id) { return pointer(id); });
                const Value clones = info ? info->objectForKey(KeyClones) : Value();
                shaped = shaped && (clones.isNil() || clones.isArray());
                if (shaped && clones.isArray())
                    for (const Value& member : *clones.toArray())
                        shaped = shaped && pointer(member);
                if (!shaped)
                    ok = fail(QStringLiteral("a copied item has damaged clone information"));
                return;
            }
            // Every other entry is a field dictionary, the stylesheet cache a dictionary too.
            if (!element.isDictionary()
                || !(key == KeyStyleSheetArrayCache ? sharedLeaf(element) : leaf(element, 1))) {
                ok = fail(QStringLiteral("the field \"%1\" of a copied item is damaged").arg(key));
                return;
            }
            if (key == FieldItem) {
                const Value id = element.toDictionary()->objectForKey(KeyUniqueId);
                if (!id.isNil() && id.type() != Value::Type::Integer)
                    ok = fail(QStringLiteral("a copied item has a damaged unique id"));
                const Value clones = element.toDictionary()->objectForKey(KeyClones);
                if (ok && !clones.isNil()) {
                    bool shaped = clones.isArray();
                    if (shaped)
                        for (const Value& member : *clones.toArray())
                            shaped = shaped && pointer(member);
                    if (!shaped)
                        ok = fail(QStringLiteral("a copied item has a damaged clone list"));
                }
            }
        });
        return ok;
    }

    qsizetype _records = 0;
    qint64 _expandedSize = 0;
    // The expanded size of each array and dictionary walked; -1 while it is being walked.
    std::unordered_map<const Object*, qint64> _expandedSizes;
};

// Copy records never carry the ids of their items (pasted items never share ids with their
// sources); ids in outside data are dropped, so that it cannot choose them.
void dropUniqueIds(const Ref<Array>& records)
{
    std::vector<Ref<Array>> pending {records};
    while (!pending.empty()) {
        Ref<Array> chain = pending.back();
        pending.pop_back();
        for (const Value& value : *chain) {
            const Ref<Dictionary> record = value.toDictionary();
            const Ref<Dictionary> data = record ? record->dictionaryForKey(CopyNodeData) : nullptr;
            if (const Ref<Dictionary> itemField = data ? data->dictionaryForKey(FieldItem) : nullptr)
                itemField->removeObjectForKey(KeyUniqueId);
            for (const QString& key : {CopyNodeChild, CopyNodeAttributes})
                if (Ref<Array> nested = record ? record->arrayForKey(key) : nullptr)
                    pending.push_back(nested);
        }
    }
}

Value unarchive(const QByteArray& data, QString* error)
{
    if (data.isEmpty()) {
        if (error)
            *error = QStringLiteral("no data");
        return {};
    }
    if (!isArchiveData(data)) {
        if (error)
            *error = QStringLiteral("the data is not an archive of ours");
        return {};
    }
    QString why;
    Value root = unarchiveObjectWithData(data, &why);
    if (root.isNil() && error)
        *error = why.isEmpty() ? QStringLiteral("the archive cannot be read") : why;
    return root;
}

// Writes the records the record builder would make of chains of items, in the archive's order:
// each node's data, then its attribute items, then its children. Only items that carry fields
// make records, as in the builder.
class CopyRecordWriter {
public:
    explicit CopyRecordWriter(ArchiveWriter& writer)
        : _writer(writer)
    {
    }

    void writeTops(const std::vector<ControllerItem*>& items)
    {
        qsizetype count = 0;
        for (ControllerItem* item : items)
            count += dynamic_cast<StyledItem*>(item) ? 1 : 0;
        _writer.beginArray(count);
        for (ControllerItem* item : items) {
            if (!_writer.ok())
                break;
            // One instant for each top item's family, as the builder takes it.
            _now = copyRecordTimestamp();
            if (auto* styled = dynamic_cast<StyledItem*>(item))
                writeNode(styled);
        }
        _writer.end();
    }

private:
    // The recursion is as deep as the outline, which the archive bounds: past its depth the
    // writer fails and nothing more is entered.
    void writeChain(OutlineItem* first)
    {
        qsizetype count = 0;
        for (OutlineItem* it = first; it; it = it->lower())
            count += dynamic_cast<StyledItem*>(it) ? 1 : 0;
        _writer.beginArray(count);
        for (OutlineItem* it = first; it && _writer.ok(); it = it->lower())
            if (auto* styled = dynamic_cast<StyledItem*>(it))
                writeNode(styled);
        _writer.end();
    }

    void writeNode(StyledItem* item)
    {
        OutlineItem* attribute = item->attribute();
        OutlineItem* child = item->child();
        _writer.beginDictionary(1 + (attribute ? 1 : 0) + (child ? 1 : 0));
        _writer.encodeKey(CopyNodeData);
        // Held by nothing else while it is written, so that, as in the record tree, it never
        // enters the writer's table of shared objects and goes as soon as it is written.
        const Value data(copyRecordDataOfItem(item, false, false, false, _now));
        _writer.encodeValue(data);
        if (attribute) {
            _writer.encodeKey(CopyNodeAttributes);
            writeChain(attribute);
        }
        if (child) {
            _writer.encodeKey(CopyNodeChild);
            writeChain(child);
        }
        _writer.end();
    }

    ArchiveWriter& _writer;
    Value _now;
};

} // namespace

QByteArray archivedCopyRecordsOfItems(const std::vector<ControllerItem*>& items, QString* error)
{
    ArchiveWriter writer;
    CopyRecordWriter(writer).writeTops(items);
    return writer.takeDataOrError(error);
}

bool isValidCopyRecordArray(const Value& records, QString* error)
{
    RecordChecker checker;
    const bool ok = checker.records(records);
    if (!ok && error)
        *error = checker.error;
    return ok;
}

Ref<Array> decodeDocumentFormatPasteboardData(const QByteArray& data, QString* error)
{
    const Value root = unarchive(data, error);
    if (root.isNil())
        return nullptr;
    RecordChecker checker;
    if (!checker.records(root)) {
        if (error)
            *error = checker.error;
        return nullptr;
    }
    // Freshly read, shared with no one; pasting copies each record's data before it changes it.
    dropUniqueIds(root.toArray());
    return root.toArray();
}

Ref<Dictionary> decodeOutlineSnippetData(const QByteArray& data, QString* error)
{
    const Value root = unarchive(data, error);
    if (root.isNil())
        return nullptr;
    Ref<Dictionary> snippet = root.toDictionary();
    const Value outlines = snippet ? snippet->objectForKey(SnippetOutlinesKey) : Value();
    if (outlines.isNil()) {
        if (error)
            *error = QStringLiteral("the file holds no outlines");
        return nullptr;
    }
    const Value title = snippet->objectForKey(SnippetTitleKey);
    if (!title.isNil() && !title.isString() && !title.as<AttributedString>()) {
        if (error)
            *error = QStringLiteral("the title is damaged");
        return nullptr;
    }
    if (!isValidCopyRecordArray(outlines, error))
        return nullptr;
    dropUniqueIds(outlines.toArray());
    return snippet;
}

} // namespace ziv
