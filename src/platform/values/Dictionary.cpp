#include "platform/values/Dictionary.h"

#include "platform/services/ParallelWork.h"
#include "platform/values/Archiver.h"
#include "platform/values/Array.h"
#include "platform/values/KeyText.h"
#include "platform/values/OwnPages.h"

#include <QMutex>
#include <atomic>
#include <vector>

namespace ziv {

namespace {

// Registered keys by the address of their text: a fixed open-addressed table that readers search
// without a lock (an entry, once set, never changes) and writers fill under a mutex.
struct KeyVocabulary {
    static constexpr size_t Capacity = 1024;
    std::atomic<const QString*> cells[Capacity] {};
    QMutex lock;
    size_t used = 0;
};

// Constant-initialized, so it is ready before any static initializer registers keys, and read
// without the guard of a function-local static: numbered keys read their text through it at
// every comparison.
constinit KeyVocabulary theVocabulary;

KeyVocabulary& vocabulary()
{
    return theVocabulary;
}

size_t vocabularySlot(const void* text)
{
    auto bits = std::uintptr_t(text);
    bits ^= bits >> 17;
    bits *= 0x9E3779B97F4A7C15ull;
    return size_t(bits >> 40) & (KeyVocabulary::Capacity - 1);
}

const QString* registeredKey(const QString& key)
{
    if (key.isEmpty())
        return nullptr;
    KeyVocabulary& table = vocabulary();
    for (size_t s = vocabularySlot(key.constData());; s = (s + 1) & (KeyVocabulary::Capacity - 1)) {
        const QString* known = table.cells[s].load(std::memory_order_acquire);
        if (!known)
            return nullptr;
        if (known->constData() == key.constData() && known->size() == key.size())
            return known;
    }
}

// The place of a registered key in the vocabulary, or the capacity when the text is not one.
size_t registeredKeySlot(const QString& key)
{
    if (key.isEmpty())
        return KeyVocabulary::Capacity;
    KeyVocabulary& table = vocabulary();
    for (size_t s = vocabularySlot(key.constData());; s = (s + 1) & (KeyVocabulary::Capacity - 1)) {
        const QString* known = table.cells[s].load(std::memory_order_acquire);
        if (!known)
            return KeyVocabulary::Capacity;
        if (known->constData() == key.constData() && known->size() == key.size())
            return s;
    }
}

// Texts numbered for keyCode that are not registered keys, numbered after the vocabulary and
// kept for the rest of the run. Readers find a text by its number without a lock; a number is
// only handed out once its text is in place.
struct KeptKeyTexts {
    static constexpr std::uint32_t ChunkSize = 1024;
    static constexpr std::uint32_t Chunks = 1024;
    std::atomic<const QString**> chunks[Chunks] {};
    QMutex lock;
    QHash<QString, std::uint32_t> numbers;
    std::uint32_t count = 0;
};

KeptKeyTexts& keptKeyTexts()
{
    static KeptKeyTexts* texts = new KeptKeyTexts; // never freed: items of any thread read it to the end
    return *texts;
}

// The number a key's text is the decimal text of, without sign or leading zero (as a number
// writes itself); false for any other text.
bool decimalNumberOfText(const QString& text, std::uint64_t& number)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 20 || (n > 1 && text.front() == u'0'))
        return false;
    const char16_t* digits = reinterpret_cast<const char16_t*>(text.constData());
    // Nineteen digits never overflow; only a twentieth needs checking.
    std::uint64_t value = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(n, 19); ++i) {
        const unsigned digit = unsigned(digits[i]) - u'0';
        if (digit > 9)
            return false;
        value = value * 10 + digit;
    }
    if (n == 20) {
        const unsigned digit = unsigned(digits[19]) - u'0';
        if (digit > 9 || value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    number = value;
    return true;
}

// The decimal text of a number written into `buffer` (room for 20 characters), as a view of it.
QStringView decimalTextOf(std::uint64_t number, QChar* buffer)
{
    QChar* end = buffer + 20;
    QChar* at = end;
    do {
        *--at = QChar(char16_t(u'0' + number % 10));
        number /= 10;
    } while (number);
    return QStringView(at, end);
}

} // namespace

struct Dictionary::NumberKeys {
    // A reader's table is as large as its entry block, and goes with it.
    std::vector<std::uint64_t, own_pages::Allocator<std::uint64_t>> numbers;
};

namespace {

// Entry blocks: see OwnPages.h. The capacity a block is freed with is the one it was made with.
template<class Slot> Slot* newSlots(std::uint32_t capacity)
{
    return static_cast<Slot*>(own_pages::allocate(sizeof(Slot) * capacity));
}

template<class Slot> void freeSlots(Slot* block, std::uint32_t capacity)
{
    own_pages::release(block, sizeof(Slot) * capacity);
}

} // namespace

std::uint64_t Dictionary::numberOfKey(std::uintptr_t key) const
{
    return _storage.heap.numbers->numbers[key >> 2];
}

void Dictionary::makeNumberKeysTexts() const
{
    if (!_numberKeys)
        return;
    HeapCells& heap = _storage.heap;
    for (std::uint32_t i = 0; i < heap.size; ++i)
        if (isNumberKey(heap.block[i].key))
            heap.block[i].key = makeKey(QString::number(heap.numbers->numbers[heap.block[i].key >> 2]));
    delete heap.numbers;
    heap.index = nullptr;
    _numberKeys = false;
}

void registerDictionaryKeys(std::initializer_list<QString> keys)
{
    KeyVocabulary& table = vocabulary();
    QMutexLocker locker(&table.lock);
    // A text has one number whatever its characters: flat items compare keys by number, and an
    // equal text numbered twice (a second copy of a registered text, or a text numbered before it
    // was registered) would never match the other.
    KeptKeyTexts& texts = keptKeyTexts();
    QMutexLocker textsLocker(&texts.lock);
    for (const QString& key : keys) {
        if (key.isEmpty() || registeredKey(key) || texts.numbers.contains(key))
            continue;
        // Half full at most, so that a search always meets an empty slot soon.
        if (table.used * 2 >= KeyVocabulary::Capacity)
            return;
        // Never freed: cells point at it for the rest of the run.
        const QString* kept = new QString(key);
        size_t s = vocabularySlot(kept->constData());
        while (table.cells[s].load(std::memory_order_relaxed))
            s = (s + 1) & (KeyVocabulary::Capacity - 1);
        table.cells[s].store(kept, std::memory_order_release);
        ++table.used;
        texts.numbers.insert(*kept, std::uint32_t(s));
    }
}

std::uint32_t Dictionary::keyCode(const QString& key)
{
    if (key.isNull())
        return NoKeyCode; // a null text is no key; kept apart from the empty one
    if (const size_t slot = registeredKeySlot(key); slot < KeyVocabulary::Capacity)
        return std::uint32_t(slot);
    // The same few texts come again and again, mostly with the same characters (the archive
    // reader interns them): a small cache per thread spares the lock. A hit is checked against
    // the text, so characters freed and reused for another text are never mistaken.
    struct Cached {
        const QChar* data = nullptr;
        std::uint32_t code = NoKeyCode;
    };
    thread_local Cached cache[64];
    Cached& cached = cache[(std::uintptr_t(key.constData()) >> 4) & 63];
    if (cached.data == key.constData() && cached.code != NoKeyCode
        && sameKeyText(keyTextOfCode(cached.code), key))
        return cached.code;
    KeptKeyTexts& texts = keptKeyTexts();
    QMutexLocker locker(&texts.lock);
    std::uint32_t code = NoKeyCode;
    if (const auto found = texts.numbers.constFind(key); found != texts.numbers.cend()) {
        code = found.value();
    } else {
        if (texts.count >= KeptKeyTexts::ChunkSize * KeptKeyTexts::Chunks)
            return NoKeyCode;
        const std::uint32_t at = texts.count;
        const QString** chunk = texts.chunks[at / KeptKeyTexts::ChunkSize].load(std::memory_order_relaxed);
        if (!chunk) {
            chunk = new const QString*[KeptKeyTexts::ChunkSize]();
            texts.chunks[at / KeptKeyTexts::ChunkSize].store(chunk, std::memory_order_release);
        }
        chunk[at % KeptKeyTexts::ChunkSize] = new QString(key);
        ++texts.count;
        code = std::uint32_t(KeyVocabulary::Capacity) + at;
        texts.numbers.insert(key, code);
    }
    cached = {key.constData(), code};
    return code;
}

const QString& Dictionary::keyTextOfCode(std::uint32_t code)
{
    if (code < KeyVocabulary::Capacity)
        return *vocabulary().cells[code].load(std::memory_order_acquire);
    const std::uint32_t at = code - std::uint32_t(KeyVocabulary::Capacity);
    const QString** chunk
        = keptKeyTexts().chunks[at / KeptKeyTexts::ChunkSize].load(std::memory_order_acquire);
    return *chunk[at % KeptKeyTexts::ChunkSize];
}

std::uintptr_t Dictionary::makeKey(const QString& key)
{
    if (const QString* known = registeredKey(key))
        return std::uintptr_t(known);
    return std::uintptr_t(new QString(key)) | 1;
}

std::uintptr_t Dictionary::copyKey(std::uintptr_t key)
{
    if (!(key & 1))
        return key;
    return std::uintptr_t(new QString(*reinterpret_cast<const QString*>(key & ~std::uintptr_t(1)))) | 1;
}

void Dictionary::releaseKey(std::uintptr_t key)
{
    if (key & 1)
        delete reinterpret_cast<QString*>(key & ~std::uintptr_t(1));
}

Dictionary::Dictionary(std::initializer_list<std::pair<QString, Value>> entries)
{
    reserve(qsizetype(entries.size()));
    for (const auto& [key, value] : entries)
        setObject(value, key);
}

Dictionary::~Dictionary()
{
    clearSlots();
    if (_mode == InBlock)
        freeSlots(_storage.heap.block, _storage.heap.capacity);
}

void Dictionary::setUsed(std::uint32_t n)
{
    if (_mode == InBlock)
        _storage.heap.size = n;
    else
        _mode = n ? InPlaceOne : InPlaceEmpty;
}

void Dictionary::moveToBlock(std::uint32_t capacity)
{
    if (_mode == InBlock)
        return;
    auto* block = newSlots<Slot>(std::max<std::uint32_t>(capacity, 1));
    std::uint32_t size = 0;
    if (_mode == InPlaceOne) {
        new (&block[0]) Slot {_storage.one.key, std::move(_storage.one.value)};
        _storage.one.~Slot();
        size = 1;
    }
    _mode = InBlock;
    new (&_storage.heap) HeapCells {block, size, std::max<std::uint32_t>(capacity, 1), nullptr};
}

void Dictionary::clearSlots()
{
    if (_numberKeys) {
        delete _storage.heap.numbers;
        _storage.heap.index = nullptr;
        _numberKeys = false;
    }
    Slot* all = cells();
    for (std::uint32_t i = 0, n = used(); i < n; ++i) {
        releaseKey(all[i].key);
        all[i].~Slot();
    }
    setUsed(0);
    _count = 0;
    if (_mode == InBlock) {
        delete _storage.heap.index;
        _storage.heap.index = nullptr;
    }
}

void Dictionary::grow(std::uint32_t minimum)
{
    if (_mode != InBlock) {
        if (minimum > 1)
            moveToBlock(minimum);
        return;
    }
    HeapCells& heap = _storage.heap;
    if (minimum <= heap.capacity)
        return;
    std::uint32_t capacity = heap.capacity ? heap.capacity : 1;
    while (capacity < minimum)
        capacity = capacity < 8 ? capacity * 2 : capacity + capacity / 2;
    auto* fresh = newSlots<Slot>(capacity);
    for (std::uint32_t i = 0; i < heap.size; ++i) {
        new (&fresh[i]) Slot {heap.block[i].key, std::move(heap.block[i].value)};
        heap.block[i].~Slot();
    }
    freeSlots(heap.block, heap.capacity);
    heap.block = fresh;
    heap.capacity = capacity;
}

void Dictionary::reserve(qsizetype n)
{
    if (n <= 0)
        return;
    if (_mode != InBlock) {
        if (n > 1)
            moveToBlock(std::uint32_t(std::min<qsizetype>(n, 0x7fffffff)));
        return;
    }
    HeapCells& heap = _storage.heap;
    if (n == 1 && !heap.block && !heap.size) {
        _mode = InPlaceEmpty;
        return;
    }
    if (std::uint64_t(n) <= heap.capacity)
        return;
    // Exactly as asked: dictionaries of known size are the ones read, and they stay so.
    const std::uint32_t capacity = std::uint32_t(std::min<qsizetype>(n, 0x7fffffff));
    auto* fresh = newSlots<Slot>(capacity);
    for (std::uint32_t i = 0; i < heap.size; ++i) {
        new (&fresh[i]) Slot {heap.block[i].key, std::move(heap.block[i].value)};
        heap.block[i].~Slot();
    }
    freeSlots(heap.block, heap.capacity);
    heap.block = fresh;
    heap.capacity = capacity;
}

void Dictionary::append(std::uintptr_t key, Value&& value)
{
    if (_mode == InBlock && !_storage.heap.block && !_storage.heap.size)
        _mode = InPlaceEmpty;
    if (_mode == InPlaceEmpty) {
        new (&_storage.one) Slot {key, std::move(value)};
        _mode = InPlaceOne;
        return;
    }
    if (_mode == InPlaceOne)
        moveToBlock(2);
    HeapCells& heap = _storage.heap;
    if (heap.size == heap.capacity)
        grow(heap.size + 1);
    new (&_storage.heap.block[_storage.heap.size]) Slot {key, std::move(value)};
    ++_storage.heap.size;
}

Ref<Dictionary> Dictionary::dictionaryWithDictionary(const Dictionary& other)
{
    if (other._numberKeys)
        other.makeNumberKeysTexts();
    Ref<Dictionary> d = makeRef<Dictionary>();
    d->reserve(other._count);
    const Slot* all = other.cells();
    for (std::uint32_t i = 0, n = other.used(); i < n; ++i)
        if (!all[i].value.isNil())
            d->append(copyKey(all[i].key), Value(all[i].value));
    d->_count = other._count;
    return d;
}

qsizetype Dictionary::findIndex(const QString& key) const
{
    if (_numberKeys)
        makeNumberKeysTexts();
    const std::uint32_t n = used();
    if (n < IndexThreshold) {
        const Slot* all = cells();
        for (std::uint32_t i = 0; i < n; ++i)
            if (sameKeyText(all[i].keyText(), key) && !all[i].value.isNil())
                return qsizetype(i);
        return -1;
    }
    if (!index())
        rebuildIndex();
    auto it = _storage.heap.index->constFind(key);
    return it == _storage.heap.index->constEnd() ? -1 : it.value();
}

void Dictionary::rebuildIndex() const
{
    // Only a dictionary in a block grows large enough to be indexed.
    HeapCells& heap = _storage.heap;
    if (!heap.index)
        heap.index = new QHash<QString, qsizetype>();
    heap.index->clear();
    heap.index->reserve(qsizetype(_count));
    for (std::uint32_t i = 0; i < heap.size; ++i)
        if (!heap.block[i].value.isNil())
            heap.index->insert(heap.block[i].keyText(), qsizetype(i));
}

Value Dictionary::objectForKeyMakingNothing(const QString& key) const
{
    if (const QHash<QString, qsizetype>* made = index()) {
        const auto it = made->constFind(key);
        return it == made->constEnd() ? Value() : cells()[size_t(it.value())].value;
    }
    const Slot* all = cells();
    for (std::uint32_t i = 0, n = used(); i < n; ++i) {
        if (all[i].value.isNil())
            continue;
        if (isNumberKey(all[i].key) ? QString::number(numberOfKey(all[i].key)) == key
                                    : sameKeyText(all[i].keyText(), key))
            return all[i].value;
    }
    return {};
}

Value Dictionary::objectForKey(const QString& key) const
{
    qsizetype i = findIndex(key);
    return i < 0 ? Value() : cells()[size_t(i)].value;
}

void Dictionary::setObject(const Value& value, const QString& key)
{
    if (value.isNil()) {
        removeObjectForKey(key);
        return;
    }
    ++_changeCount;
    qsizetype i = findIndex(key);
    if (i >= 0) {
        cells()[size_t(i)].value = value;
        return;
    }
    append(makeKey(key), Value(value));
    ++_count;
    if (QHash<QString, qsizetype>* table = index())
        table->insert(cells()[used() - 1].keyText(), qsizetype(used() - 1));
}

void Dictionary::appendReadEntry(const QString& key, Value&& value)
{
    append(makeKey(key), std::move(value));
}

void Dictionary::appendReadEntryKeepingNumber(const QString& key, Value&& value)
{
    std::uint64_t number = 0;
    // Only a block has room for the table of numbers; an index would need the texts.
    if (_mode != InBlock || !_storage.heap.block || (!_numberKeys && _storage.heap.index)
        || !decimalNumberOfText(key, number)) {
        appendReadEntry(key, std::move(value));
        return;
    }
    if (!_numberKeys) {
        _storage.heap.numbers = new NumberKeys;
        // As many as the block holds: a reader's dictionary is reserved for its entries.
        _storage.heap.numbers->numbers.reserve(_storage.heap.capacity);
        _numberKeys = true;
    }
    auto& numbers = _storage.heap.numbers->numbers;
    numbers.push_back(number);
    append((std::uintptr_t(numbers.size() - 1) << 2) | NumberKeyBit, std::move(value));
}

void Dictionary::appendReadEntriesOf(Dictionary& other)
{
    Slot* theirs = other.cells();
    const std::uint32_t n = other.used();
    if (used() + qsizetype(n) > 1)
        reserve(qsizetype(used()) + n);
    // Their numbers join ours, and their number keys are renumbered to their places among ours.
    std::uintptr_t numbersBefore = 0;
    if (other._numberKeys) {
        if (_mode != InBlock || (!_numberKeys && _storage.heap.index)) {
            other.makeNumberKeysTexts();
        } else {
            if (!_numberKeys) {
                _storage.heap.numbers = new NumberKeys;
                _numberKeys = true;
            }
            auto& ours = _storage.heap.numbers->numbers;
            const auto& given = other._storage.heap.numbers->numbers;
            numbersBefore = ours.size();
            // The parts joined are reserved for at once, as their slots are: a million numbers
            // copied as the table doubled would stand beside their copies.
            if (ours.capacity() < ours.size() + given.size())
                ours.reserve(std::max<size_t>(ours.size() + given.size(), _storage.heap.capacity));
            ours.insert(ours.end(), given.begin(), given.end());
        }
    }
    theirs = other.cells();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uintptr_t key = isNumberKey(theirs[i].key) ? theirs[i].key + (numbersBefore << 2) : theirs[i].key;
        append(key, std::move(theirs[i].value));
        theirs[i].~Slot();
    }
    if (other._numberKeys) {
        delete other._storage.heap.numbers;
        other._storage.heap.index = nullptr;
        other._numberKeys = false;
    }
    // The keys went with the entries: the other dictionary forgets them without releasing them.
    other.dropIndex();
    other.setUsed(0);
    other._count = 0;
    ++other._changeCount;
}

void Dictionary::adoptEntries(std::vector<Entry>&& entries)
{
    if (used()) {
        for (Entry& entry : entries)
            setObject(entry.value, entry.key);
        return;
    }
    reserve(qsizetype(entries.size()));
    for (Entry& entry : entries)
        append(makeKey(entry.key), std::move(entry.value));
    entries.clear();
    finishReadEntries();
}

void Dictionary::removeHoles()
{
    // Number keys keep their places in the table of numbers; only the slots move.
    Slot* all = cells();
    const std::uint32_t n = used();
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (all[i].value.isNil()) {
            releaseKey(all[i].key);
            all[i].~Slot();
            continue;
        }
        if (kept != i) {
            new (&all[kept]) Slot {all[i].key, std::move(all[i].value)};
            all[i].~Slot();
        }
        ++kept;
    }
    setUsed(kept);
    _count = kept;
}

void Dictionary::dropIndex()
{
    if (_mode == InBlock && !_numberKeys) {
        delete _storage.heap.index;
        _storage.heap.index = nullptr;
    }
}

namespace {

// The joined parts of a large item file hold a million keys: checking them for repeats took the
// opening's thread longer than joining them. Above this many keys the check runs side by side.
constexpr std::uint32_t kKeysCheckedSideBySide = 1u << 16;
constexpr size_t kKeyCheckPartitions = 32;
constexpr size_t kKeysHashedPerPiece = 1u << 16;

// Whether two of the n keys (keyAt(i) the text of the i-th) are the same text. The keys are
// hashed side by side, then each partition of the hashes is searched for repeats by one worker:
// equal keys hash alike, so they always meet in the same partition.
template<class HashOf, class SameKeys>
bool hasRepeatedKeySideBySide(std::uint32_t n, const HashOf& hashOf, const SameKeys& sameKeys)
{
    std::vector<size_t> hashes(n);
    runPiecesInParallel((size_t(n) + kKeysHashedPerPiece - 1) / kKeysHashedPerPiece, [&](size_t at) {
        const size_t end = std::min(size_t(n), (at + 1) * kKeysHashedPerPiece);
        for (size_t i = at * kKeysHashedPerPiece; i < end; ++i)
            hashes[i] = hashOf(std::uint32_t(i));
    });
    std::atomic<bool> repeated {false};
    runPiecesInParallel(kKeyCheckPartitions, [&](size_t partition) {
        auto inPartition = [&](size_t hash) { return (hash ^ (hash >> 29)) % kKeyCheckPartitions == partition; };
        size_t members = 0;
        for (std::uint32_t i = 0; i < n; ++i)
            members += inPartition(hashes[i]);
        size_t capacity = 16;
        while (capacity < 2 * members)
            capacity *= 2;
        std::vector<std::uint32_t> taken(capacity, 0); // position + 1; 0 is empty
        for (std::uint32_t i = 0; i < n && !repeated.load(std::memory_order_relaxed); ++i) {
            const size_t hash = hashes[i];
            if (!inPartition(hash))
                continue;
            for (size_t s = (hash >> 7) & (capacity - 1);; s = (s + 1) & (capacity - 1)) {
                if (!taken[s]) {
                    taken[s] = i + 1;
                    break;
                }
                const std::uint32_t other = taken[s] - 1;
                if (hashes[other] == hash && sameKeys(other, i)) {
                    repeated = true;
                    return;
                }
            }
        }
    });
    return repeated;
}

} // namespace

void Dictionary::finishReadEntries()
{
    // Readers seldom leave a hole: only then are the entries moved up.
    {
        const Slot* all = cells();
        std::uint32_t i = 0;
        for (const std::uint32_t n = used(); i < n && !all[i].value.isNil(); ++i) {
        }
        if (i < used())
            removeHoles();
        else
            _count = i;
    }
    dropIndex();
    const std::uint32_t n = used();
    if (n < 2)
        return;
    const Slot* all = cells();
    // A key's text, written into `buffer` where the key is kept as a number.
    auto keyView = [this, all](std::uint32_t i, QChar* buffer) -> QStringView {
        return isNumberKey(all[i].key) ? decimalTextOf(numberOfKey(all[i].key), buffer)
                                       : QStringView(all[i].keyText());
    };
    auto sameKeys = [&](std::uint32_t i, std::uint32_t j) {
        if (isNumberKey(all[i].key) && isNumberKey(all[j].key))
            return numberOfKey(all[i].key) == numberOfKey(all[j].key);
        QChar first[20], second[20];
        return keyView(i, first) == keyView(j, second);
    };
    // Where every key is a number (a package's item file), numbers are hashed and compared as
    // themselves; else each key as its text, so that a number meets the text that writes it.
    std::uint32_t numberKeys = 0;
    if (_numberKeys)
        for (std::uint32_t i = 0; i < n; ++i)
            numberKeys += isNumberKey(all[i].key);
    const bool allNumbers = numberKeys == n;
    auto hashOf = [&](std::uint32_t i) -> size_t {
        if (allNumbers)
            return size_t(qHash(numberOfKey(all[i].key)));
        QChar buffer[20];
        return qHash(keyView(i, buffer));
    };
    // Archives written by us never repeat a key; a damaged or hostile one may.
    bool repeated = false;
    if (n < IndexThreshold) {
        // Every dictionary read passes here, most of them small: two keys that are texts are
        // told apart by their lengths before any character is compared.
        auto sameSmall = [&](std::uint32_t i, std::uint32_t j) {
            if (isNumberKey(all[i].key) || isNumberKey(all[j].key))
                return sameKeys(i, j);
            return sameKeyText(all[i].keyText(), all[j].keyText());
        };
        for (std::uint32_t i = 1; i < n && !repeated; ++i)
            for (std::uint32_t j = 0; j < i && !repeated; ++j)
                repeated = sameSmall(i, j);
    } else if (n >= kKeysCheckedSideBySide) {
        repeated = hasRepeatedKeySideBySide(n, hashOf, sameKeys);
    } else {
        // Open addressing over entry positions: no allocation per key for a million keys.
        size_t capacity = 16;
        while (capacity < 2 * size_t(n))
            capacity *= 2;
        std::vector<std::uint32_t> taken(capacity, 0); // position + 1; 0 is empty
        for (std::uint32_t i = 0; i < n && !repeated; ++i) {
            for (size_t s = hashOf(i) & (capacity - 1);; s = (s + 1) & (capacity - 1)) {
                if (!taken[s]) {
                    taken[s] = i + 1;
                    break;
                }
                if (sameKeys(taken[s] - 1, i)) {
                    repeated = true;
                    break;
                }
            }
        }
    }
    if (!repeated)
        return;
    makeNumberKeysTexts();
    std::vector<Entry> entries;
    entries.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i)
        entries.push_back({all[i].keyText(), std::move(cells()[i].value)});
    clearSlots();
    for (Entry& entry : entries)
        setObject(entry.value, entry.key);
}

void Dictionary::removeObjectForKey(const QString& key)
{
    qsizetype i = findIndex(key);
    if (i < 0)
        return;
    ++_changeCount;
    // Leave a hole so other positions stay valid; compact once holes outnumber entries.
    cells()[size_t(i)].value = Value();
    --_count;
    if (QHash<QString, qsizetype>* table = index())
        table->remove(key);
    if (size_t(_count) * 2 < used())
        compact();
}

void Dictionary::compact()
{
    removeHoles();
    dropIndex();
}

void Dictionary::removeAllObjects()
{
    ++_changeCount;
    clearSlots();
    if (_mode == InBlock && _storage.heap.capacity > IndexThreshold) {
        // A large dictionary emptied is mostly one given up (what a reader made): its room goes.
        freeSlots(_storage.heap.block, _storage.heap.capacity);
        _storage.heap.block = nullptr;
        _storage.heap.capacity = 0;
    }
}

void Dictionary::addEntriesFromDictionary(const Dictionary& other)
{
    if (&other == this)
        return;
    if (_numberKeys)
        makeNumberKeysTexts();
    if (other._numberKeys)
        other.makeNumberKeysTexts();
    if (!used())
        reserve(other._count);
    if (!index() && used() >= IndexThreshold && other._count >= 1 && size_t(other._count) * 8 < used()) {
        // A few entries over many (a differential item file over the full one): one sweep with a
        // table of the few costs less than an index of the many, which nothing else may need.
        std::vector<const Slot*> given;
        given.reserve(size_t(other._count));
        const Slot* theirs = other.cells();
        for (std::uint32_t i = 0, n = other.used(); i < n; ++i)
            if (!theirs[i].value.isNil())
                given.push_back(&theirs[i]);
        size_t capacity = 16;
        while (capacity < 2 * given.size())
            capacity *= 2;
        std::vector<std::uint32_t> table(capacity, 0); // position in given + 1; 0 is empty
        for (size_t i = 0; i < given.size(); ++i)
            for (size_t t = qHash(QStringView(given[i]->keyText())) & (capacity - 1);;
                 t = (t + 1) & (capacity - 1))
                if (!table[t]) {
                    table[t] = std::uint32_t(i + 1);
                    break;
                }
        std::vector<bool> placed(given.size(), false);
        ++_changeCount;
        Slot* ours = cells();
        for (std::uint32_t e = 0, n = used(); e < n; ++e) {
            Slot& entry = ours[e];
            if (entry.value.isNil())
                continue;
            for (size_t t = qHash(QStringView(entry.keyText())) & (capacity - 1); table[t];
                 t = (t + 1) & (capacity - 1))
                if (sameKeyText(given[table[t] - 1]->keyText(), entry.keyText())) {
                    entry.value = given[table[t] - 1]->value;
                    placed[table[t] - 1] = true;
                    break;
                }
        }
        for (size_t i = 0; i < given.size(); ++i)
            if (!placed[i]) {
                append(copyKey(given[i]->key), Value(given[i]->value));
                ++_count;
            }
        return;
    }
    other.forEach([&](const QString& key, const Value& value) { setObject(value, key); });
}

QStringList Dictionary::allKeys() const
{
    QStringList keys;
    keys.reserve(_count);
    forEach([&](const QString& key, const Value&) { keys.append(key); });
    return keys;
}

std::vector<Value> Dictionary::allValues() const
{
    std::vector<Value> values;
    values.reserve(size_t(_count));
    forEach([&](const QString&, const Value& value) { values.push_back(value); });
    return values;
}

Ref<Array> Dictionary::allValuesArray() const
{
    return makeRef<Array>(allValues());
}

QStringList Dictionary::allKeysForObject(const Value& value) const
{
    QStringList keys;
    forEach([&](const QString& key, const Value& v) {
        if (v == value)
            keys.append(key);
    });
    return keys;
}

Ref<Array> Dictionary::arrayForKey(const QString& key) const
{
    return objectForKey(key).toArray();
}

Ref<Object> Dictionary::deepCopy(CopyMemo& memo) const
{
    if (_numberKeys)
        makeNumberKeysTexts();
    Ref<Dictionary> copy = makeRef<Dictionary>();
    memo.remember(this, copy.get());
    copy->reserve(_count);
    const Slot* all = cells();
    for (std::uint32_t i = 0, n = used(); i < n; ++i)
        if (!all[i].value.isNil())
            copy->append(copyKey(all[i].key), all[i].value.deepCopy(memo));
    copy->_count = _count;
    return copy;
}

bool Dictionary::isEqual(const Object& other) const
{
    auto* o = dynamic_cast<const Dictionary*>(&other);
    if (!o || o->_count != _count)
        return false;
    bool equal = true;
    forEach([&](const QString& key, const Value& value) {
        if (!equal)
            return;
        const qsizetype i = o->findIndex(key);
        equal = i >= 0 && o->cells()[size_t(i)].value == value;
    });
    return equal;
}

void Dictionary::encode(ArchiveWriter&) const
{
    // Written by the archiver itself, which needs the entries in its own framing.
}

QString Dictionary::description() const
{
    QStringList parts;
    forEach([&](const QString& key, const Value& value) {
        parts << key + QStringLiteral(" = ") + value.description();
    });
    return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
}

} // namespace ziv
