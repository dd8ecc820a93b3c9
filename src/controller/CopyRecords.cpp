#include "controller/CopyRecords.h"

#include "model/CloneItem.h"
#include "model/ControllerItem.h"
#include "model/CopyRecordData.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Archiver.h"
#include "platform/values/KeyText.h"

#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <typeinfo>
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
    // `dropIds`: copy records never carry the ids of their items (pasted items never share ids
    // with their sources), so ids in outside data are dropped as they are checked, and cannot
    // choose them.
    explicit RecordChecker(bool dropIds = false)
        : _dropIds(dropIds)
    {
    }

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
                    if (sameKeyText(key, CopyNodeData)) {
                        ok = data(element);
                    } else if (sameKeyText(key, CopyNodeChild) || sameKeyText(key, CopyNodeAttributes)) {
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
        case Value::Type::Object: {
            // Looked at where its holder keeps it, as the containers are. A final class: its
            // dynamic type names it exactly, without the search of a cast (a text or two, a
            // style and a colour in every record).
            static_assert(std::is_final_v<AttributedString>);
            const Object* object = value.toObjectPointer();
            if (object && typeid(*object) == typeid(AttributedString)) {
                const auto* text = static_cast<const AttributedString*>(object);
                _expandedSize += text->length();
                return text->length() <= kMaxRecordStringLength;
            }
            return true;
        }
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
            if (sameKeyText(key, KeyCloneOriginalItem)) {
                if (!pointer(element))
                    ok = fail(QStringLiteral("a copied item names its clone original wrongly"));
                return;
            }
            if (sameKeyText(key, KeyCloneDescendantInfo)) {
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
                || !(sameKeyText(key, KeyStyleSheetArrayCache) ? sharedLeaf(element) : leaf(element, 1))) {
                ok = fail(QStringLiteral("the field \"%1\" of a copied item is damaged").arg(key));
                return;
            }
            if (sameKeyText(key, FieldItem)) {
                const Value id = element.toDictionary()->objectForKey(KeyUniqueId);
                if (!id.isNil() && id.type() != Value::Type::Integer)
                    ok = fail(QStringLiteral("a copied item has a damaged unique id"));
                else if (!id.isNil() && _dropIds)
                    element.toDictionary()->removeObjectForKey(KeyUniqueId);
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

    const bool _dropIds;
    qsizetype _records = 0;
    qint64 _expandedSize = 0;
    // The expanded size of each array and dictionary walked; -1 while it is being walked.
    std::unordered_map<const Object*, qint64> _expandedSizes;
};

bool checkRecords(const Value& records, bool dropIds, QString* error)
{
    RecordChecker checker(dropIds);
    const bool ok = checker.records(records);
    if (!ok && error)
        *error = checker.error;
    return ok;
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

// The items whose records a copy writes, in the archive's order: each node, then the items of
// its attribute chain with theirs, then its children with theirs. Only items that carry fields
// make records, as in the builder. `top` is told of each top item before its family.
template<class Top, class Node>
void walkCopiedItems(const std::vector<ControllerItem*>& items, Top top, Node node)
{
    // A list in place of recursion: the outline may be deeper than the stack.
    std::vector<OutlineItem*> chains;
    for (ControllerItem* item : items) {
        if (!top())
            return;
        auto* styled = dynamic_cast<StyledItem*>(item);
        if (!styled)
            continue;
        if (!node(styled))
            return;
        chains.assign({styled->child(), styled->attribute()});
        while (!chains.empty()) {
            OutlineItem* it = chains.back();
            if (!it) {
                chains.pop_back();
                continue;
            }
            chains.back() = it->lower();
            if (auto* member = dynamic_cast<StyledItem*>(it)) {
                if (!node(member))
                    return;
                chains.push_back(member->child());
                chains.push_back(member->attribute());
            }
        }
    }
}

// The data of the records made ahead on another core, in the order the writer takes them, a
// batch at a time and a few batches at most: a large copy's records never lie whole in memory.
class CopyRecordQueue {
public:
    using Batch = std::vector<Ref<Dictionary>>;

    // False once the writer has stopped: nothing more is wanted.
    bool push(Batch&& batch)
    {
        std::unique_lock lock(_mutex);
        _room.wait(lock, [&] { return _stopped || _batches.size() < kMaxBatches; });
        if (_stopped)
            return false;
        _batches.push_back(std::move(batch));
        _ready.notify_one();
        return true;
    }

    // The next batch; empty when the maker is done and every batch was taken.
    Batch pop()
    {
        std::unique_lock lock(_mutex);
        _ready.wait(lock, [&] { return _closed || !_batches.empty(); });
        if (_batches.empty())
            return {};
        Batch batch = std::move(_batches.front());
        _batches.pop_front();
        _room.notify_one();
        return batch;
    }

    void close()
    {
        std::lock_guard lock(_mutex);
        _closed = true;
        _ready.notify_all();
    }

    void stop()
    {
        std::lock_guard lock(_mutex);
        _stopped = true;
        _batches.clear();
        _room.notify_all();
        _spentReady.notify_all();
    }

    // Records written and done with, handed back so that their maker frees them: freeing is a
    // good part of the work, and the writer is the one thread every record passes through.
    void giveBack(std::vector<Value>&& written)
    {
        std::lock_guard lock(_mutex);
        if (_stopped)
            return;
        _spent.push_back(std::move(written));
        _spentReady.notify_one();
    }

    // Frees here what the writer gave back so far.
    void freeGivenBack()
    {
        std::deque<std::vector<Value>> spent; // freed on the way out, with the lock let go
        std::lock_guard lock(_mutex);
        spent.swap(_spent);
    }

    // Frees here what the writer gives back, until the writer is done with this queue.
    void freeGivenBackUntilStopped()
    {
        for (;;) {
            std::deque<std::vector<Value>> spent;
            {
                std::unique_lock lock(_mutex);
                _spentReady.wait(lock, [&] { return _stopped || !_spent.empty(); });
                if (_spent.empty())
                    return;
                spent.swap(_spent);
            }
        }
    }

    static constexpr size_t kBatchSize = 128;

private:
    // Per maker: the makers together hold about as many records ahead as one maker did.
    static constexpr size_t kMaxBatches = 32;
    std::mutex _mutex;
    std::condition_variable _ready;
    std::condition_variable _room;
    std::condition_variable _spentReady;
    std::deque<Batch> _batches;
    std::deque<std::vector<Value>> _spent;
    bool _closed = false;
    bool _stopped = false;
};

// Writes the records the record builder would make of chains of items, in the archive's order
// (see walkCopiedItems), each item's data made here or, given queues, taken in order from them:
// the data come in batches of kBatchSize records, batch b from queue b % queues.
class CopyRecordWriter {
public:
    // With `kept`, the data written stay there instead of going back to their makers.
    CopyRecordWriter(ArchiveWriter& writer, std::deque<CopyRecordQueue>& queues, const CopiedItemsGate* gate,
        qsizetype records, KeptCopyRecords* kept)
        : _writer(writer)
        , _queues(queues)
        , _queued(!queues.empty())
        , _gate(gate)
        , _records(records)
        , _kept(kept)
    {
        if (_kept)
            _kept->nodes.reserve(size_t(std::max<qsizetype>(records, 0)));
    }

    ~CopyRecordWriter() { _roomFaulter.stop(); }

    void writeTops(const std::vector<ControllerItem*>& items)
    {
        qsizetype count = 0;
        for (ControllerItem* item : items)
            count += dynamic_cast<StyledItem*>(item) ? 1 : 0;
        _writer.beginArray(count);
        if (_kept)
            _kept->tops = count;
        for (ControllerItem* item : items) {
            if (!_writer.ok())
                break;
            // One instant for each top item's family, as the builder takes it.
            if (!_queued) {
                if (_gate)
                    _gate->waitPast(_top);
                _now = copyRecordTimestamp();
            }
            if (auto* styled = dynamic_cast<StyledItem*>(item))
                writeNode(styled);
            ++_top;
        }
        giveBackWritten();
        _writer.end();
        _roomFaulter.stop();
    }

private:
    // The recursion is as deep as the outline, which the archive bounds: past its depth the
    // writer fails and nothing more is entered.
    // Answers the number of nodes the chain holds.
    qsizetype writeChain(OutlineItem* first)
    {
        qsizetype count = 0;
        for (OutlineItem* it = first; it; it = it->lower())
            count += dynamic_cast<StyledItem*>(it) ? 1 : 0;
        _writer.beginArray(count);
        for (OutlineItem* it = first; it && _writer.ok(); it = it->lower())
            if (auto* styled = dynamic_cast<StyledItem*>(it))
                writeNode(styled);
        _writer.end();
        return count;
    }

    // The data written of the last batch go back to their maker.
    void giveBackWritten()
    {
        if (!_written.empty() && _batches > 0)
            _queues[(_batches - 1) % _queues.size()].giveBack(std::move(_written));
        _written = {};
    }

    Ref<Dictionary> dataOf(StyledItem* item)
    {
        if (_queued) {
            if (_taken == _batch.size()) {
                giveBackWritten();
                _written.reserve(CopyRecordQueue::kBatchSize);
                _batch = _queues[_batches++ % _queues.size()].pop();
                _taken = 0;
            }
            if (_taken < _batch.size())
                return std::move(_batch[_taken++]);
            // A maker failed: its error is answered once the archive is over, and the rest is
            // made here.
            for (CopyRecordQueue& queue : _queues)
                queue.stop();
            _queued = false;
            if (_gate)
                _gate->waitPast(_top);
            _now = copyRecordTimestamp();
        }
        return copyRecordDataOfItem(item, false, false, false, _now);
    }

    void writeNode(StyledItem* item)
    {
        OutlineItem* attribute = item->attribute();
        OutlineItem* child = item->child();
        _writer.beginDictionary(1 + (attribute ? 1 : 0) + (child ? 1 : 0));
        _writer.encodeKey(CopyNodeData);
        // Held by nothing else while it is written, so that, as in the record tree, it never
        // enters the writer's table of shared objects. Its maker frees it once it is written.
        Value data(dataOf(item));
        _writer.encodeValue(data);
        // Kept only once written: held twice, it would have gone into the table.
        const size_t at = _kept ? _kept->nodes.size() : 0;
        if (_kept)
            _kept->nodes.push_back({std::move(data)});
        else if (_queued)
            _written.push_back(std::move(data));
        if (++_recordsWritten == kMeasuredRecords)
            reserveForTheRest();
        if (attribute) {
            _writer.encodeKey(CopyNodeAttributes);
            const qsizetype count = writeChain(attribute);
            if (_kept)
                _kept->nodes[at].attributes = count;
        }
        if (child) {
            _writer.encodeKey(CopyNodeChild);
            const qsizetype count = writeChain(child);
            if (_kept)
                _kept->nodes[at].children = count;
        }
        _writer.end();
    }

    // The archive of a large copy is sized from its first records, and the pages of that room
    // are faulted in on another core ahead of the writing: grown by doubling, it was copied a
    // dozen times, and the first touch of each new page (the system zeroing it, and in a
    // virtual machine the host backing it) cost the writer, the copy's slowest thread, a third
    // of its time.
    void reserveForTheRest()
    {
        if (_records <= _recordsWritten || !_writer.ok())
            return;
        const double perRecord = double(_writer.size()) / double(_recordsWritten);
        const double expected = perRecord * double(_records);
        // Records vary: the room reserved leaves a margin that is never touched unless written,
        // and the pages faulted in ahead stop a little past what the copy is expected to need.
        const qsizetype reserved = qsizetype(expected * 1.25) + (qsizetype(1) << 20);
        if (reserved <= _writer.size() + _writer.spareRoomSize())
            return;
        _writer.reserve(reserved);
        const qsizetype ahead = std::min(_writer.spareRoomSize(),
            qsizetype(expected * 1.03) + (qsizetype(256) << 10) - _writer.size());
        if (ahead > 0)
            _roomFaulter.start(_writer.spareRoom(), ahead);
    }

    // Faults in pages of the archive's room, in order, on a thread of its own. The pages'
    // contents are not changed: the writer may be writing to them meanwhile.
    class RoomFaulter {
    public:
        void start(char* from, qsizetype length)
        {
            const std::uintptr_t page = 4096;
            const auto begin = (std::uintptr_t(from) + page - 1) & ~(page - 1);
            const auto end = std::uintptr_t(from + length) & ~(page - 1);
            if (end <= begin)
                return;
            try {
                _running = std::async(std::launch::async, [this, begin, end] {
                    constexpr std::uintptr_t kStep = std::uintptr_t(2) << 20;
                    for (std::uintptr_t at = begin; at < end && !_stopped.load(std::memory_order_relaxed);
                        at += kStep)
                        if (madvise(reinterpret_cast<void*>(at), std::min(kStep, end - at), MADV_POPULATE_WRITE)
                            != 0)
                            return;
                });
            } catch (const std::system_error&) {
                // No thread to be had: the writer faults its pages in itself.
            }
        }

        void stop()
        {
            _stopped.store(true, std::memory_order_relaxed);
            if (_running.valid())
                _running.wait();
        }

    private:
        std::atomic<bool> _stopped {false};
        std::future<void> _running;
    };

    static constexpr qsizetype kMeasuredRecords = 2048;
    ArchiveWriter& _writer;
    std::deque<CopyRecordQueue>& _queues;
    bool _queued;
    const CopiedItemsGate* _gate;
    qsizetype _records; // in all
    qsizetype _recordsWritten = 0;
    size_t _top = 0; // the top item being written
    RoomFaulter _roomFaulter;
    size_t _batches = 0; // taken so far
    CopyRecordQueue::Batch _batch;
    size_t _taken = 0;
    std::vector<Value> _written;
    Value _now;
    KeptCopyRecords* _kept;
};

// Makes the data of every `makers`-th batch of the records, from batch `first` on, in the
// writer's order, until all are made or the writer stops; then frees what the writer gives
// back. `instants` holds the instant of each top item's family.
void makeCopyRecordData(const std::vector<ControllerItem*>& items, const std::vector<Value>& instants,
    size_t first, size_t makers, CopyRecordQueue& queue, const CopiedItemsGate* gate)
{
    {
        struct Closing {
            CopyRecordQueue& queue;
            ~Closing() { queue.close(); }
        } closing {queue};
        CopyRecordQueue::Batch batch;
        batch.reserve(CopyRecordQueue::kBatchSize);
        size_t top = 0;
        size_t record = 0;
        const size_t stride = makers * CopyRecordQueue::kBatchSize;
        walkCopiedItems(
            items,
            [&] {
                if (++top > items.size())
                    return false;
                // A family is read as the walk of the texts leaves it.
                if (gate)
                    gate->waitPast(top - 1);
                return true;
            },
            [&](StyledItem* item) {
                const size_t at = record++;
                if (at % stride / CopyRecordQueue::kBatchSize != first)
                    return true;
                batch.push_back(copyRecordDataOfItem(item, false, false, false, instants[top - 1]));
                if (batch.size() < CopyRecordQueue::kBatchSize)
                    return true;
                CopyRecordQueue::Batch full = std::move(batch);
                batch = {};
                batch.reserve(CopyRecordQueue::kBatchSize);
                // What the writer is done with goes as the next is made: never all at once.
                queue.freeGivenBack();
                return queue.push(std::move(full));
            });
        if (!batch.empty())
            queue.push(std::move(batch));
    }
    queue.freeGivenBackUntilStopped();
}

// Makes what a dictionary builds on its first lookup (its index, the texts of keys kept as
// numbers), here and in the dictionaries it holds: makers on several cores read the compiled
// stylesheets their items share, and two building one at once would corrupt it.
void buildSharedLookups(const Dictionary& dictionary, std::unordered_set<const Dictionary*>& done, int depth = 0)
{
    if (depth > kMaxValueDepth || !done.insert(&dictionary).second)
        return;
    (void)dictionary.containsKey(KeyValue);
    dictionary.forEach([&](const QString&, const Value& value) {
        if (value.isDictionary())
            buildSharedLookups(*static_cast<const Dictionary*>(value.toObjectPointer()), done, depth + 1);
        else if (const Ref<Array> array = value.toArray())
            for (const Value& element : *array)
                if (element.isDictionary())
                    buildSharedLookups(*static_cast<const Dictionary*>(element.toObjectPointer()), done, depth + 1);
    });
}

} // namespace

void CopiedItemsGate::pass(size_t tops)
{
    if (tops <= _passed.load(std::memory_order_relaxed))
        return;
    _passed.store(tops, std::memory_order_release);
    _passed.notify_all();
}

void CopiedItemsGate::waitPast(size_t top) const
{
    for (size_t passed = _passed.load(std::memory_order_acquire); passed <= top;
        passed = _passed.load(std::memory_order_acquire))
        _passed.wait(passed, std::memory_order_acquire);
}

CopyRecordsPreparation prepareCopyRecordsOfItems(const std::vector<ControllerItem*>& items)
{
    CopyRecordsPreparation prepared;
    prepared.instants.reserve(items.size());
    std::unordered_set<const Dictionary*> shared;
    const Dictionary* last = nullptr; // items in a row mostly share theirs
    walkCopiedItems(
        items,
        [&] {
            // One instant for each top item's family, as the builder takes it.
            prepared.instants.push_back(copyRecordTimestamp());
            return true;
        },
        [&](StyledItem* item) {
            ++prepared.records;
            if (const Ref<Dictionary>& cache = item->stylesheetArrayCache(); cache && cache.get() != last) {
                if (!shared.count(cache.get()))
                    buildSharedLookups(*cache, shared);
                last = cache.get();
            }
            return true;
        });
    return prepared;
}

Ref<Array> KeptCopyRecords::records() const
{
    Ref<Array> top = Array::create();
    top->reserve(tops);
    // The nodes come in the archive's order: a node, its attribute chain, its children, its
    // next sibling. A list of the chains being filled in place of recursion.
    struct Chain {
        Array* nodes; // held by its node, or `top`
        qsizetype left;
    };
    std::vector<Chain> chains {{top.get(), tops}};
    for (const Node& kept : nodes) {
        while (!chains.empty() && chains.back().left <= 0)
            chains.pop_back();
        if (chains.empty())
            break;
        Array* into = chains.back().nodes;
        --chains.back().left;
        Ref<Dictionary> node = Dictionary::create({{CopyNodeData, kept.data}});
        Ref<Array> attributes;
        Ref<Array> children;
        if (kept.attributes >= 0) {
            attributes = Array::create();
            attributes->reserve(kept.attributes);
            node->setObject(attributes, CopyNodeAttributes);
        }
        if (kept.children >= 0) {
            children = Array::create();
            children->reserve(kept.children);
            node->setObject(children, CopyNodeChild);
        }
        into->addObject(Value(std::move(node)));
        if (children)
            chains.push_back({children.get(), kept.children});
        if (attributes)
            chains.push_back({attributes.get(), kept.attributes});
    }
    return top;
}

QByteArray archivedCopyRecordsOfItems(
    const std::vector<ControllerItem*>& items, QString* error, std::shared_ptr<KeptCopyRecords>* kept)
{
    return archivedCopyRecordsOfItems(items, prepareCopyRecordsOfItems(items), nullptr, error, kept);
}

QByteArray archivedCopyRecordsOfItems(const std::vector<ControllerItem*>& items,
    const CopyRecordsPreparation& prepared, const CopiedItemsGate* gate, QString* error,
    std::shared_ptr<KeptCopyRecords>* kept)
{
    auto keeping = kept ? std::make_shared<KeptCopyRecords>() : nullptr;
    ArchiveWriter writer;
    // The items' data of a large copy are made on other cores while the archive is written
    // here, batch by batch in turn, each core a few batches ahead of the writer at most.
    // Reading the items changes none of them. A small copy is done before a thread would have
    // started.
    constexpr qsizetype kMadeAlongsideFrom = 256;
    constexpr size_t kMostMakers = 3;
    const qsizetype records = prepared.records;
    const std::vector<Value>& instants = prepared.instants;
    size_t makers = 0;
    if (records >= kMadeAlongsideFrom) {
        const unsigned cores = std::thread::hardware_concurrency();
        const size_t batches = size_t(records - 1) / CopyRecordQueue::kBatchSize + 1;
        // Making a record's data (a deep copy, freed again once written) costs about twice
        // what writing it does: on a machine with room for them, three makers keep up with the
        // writer, where two held it back.
        makers = std::min<size_t>({cores / 2 > 1 ? cores / 2 - 1 : 1, kMostMakers, batches});
    }
    std::deque<CopyRecordQueue> queues(makers);
    std::vector<std::future<void>> running;
    try {
        for (size_t k = 0; k < makers; ++k)
            running.push_back(std::async(std::launch::async,
                [&, k] { makeCopyRecordData(items, instants, k, makers, queues[k], gate); }));
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the data are made here as they are written.
        for (CopyRecordQueue& queue : queues)
            queue.stop();
        for (std::future<void>& maker : running)
            maker.wait();
        running.clear();
        queues.clear();
    }
    {
        // However the writing ends, every maker is told to stop before it is waited for.
        struct Stopping {
            std::deque<CopyRecordQueue>& queues;
            ~Stopping()
            {
                for (CopyRecordQueue& queue : queues)
                    queue.stop();
            }
        } stopping {queues};
        CopyRecordWriter(writer, queues, gate, records, keeping.get()).writeTops(items);
    }
    for (std::future<void>& maker : running)
        maker.get();
    QByteArray data = writer.takeDataOrError(error);
    if (kept)
        *kept = data.isEmpty() ? nullptr : std::move(keeping);
    return data;
}

bool isValidCopyRecordArray(const Value& records, QString* error)
{
    return checkRecords(records, false, error);
}

Ref<Array> decodeDocumentFormatPasteboardData(const QByteArray& data, QString* error)
{
    const Value root = unarchive(data, error);
    if (root.isNil())
        return nullptr;
    // Freshly read, shared with no one: the ids go as the records are checked, and pasting
    // copies each record's data before it changes it.
    if (!checkRecords(root, true, error))
        return nullptr;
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
    if (!checkRecords(outlines, true, error))
        return nullptr;
    return snippet;
}

} // namespace ziv
