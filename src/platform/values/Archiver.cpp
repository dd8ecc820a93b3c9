#include "platform/values/Archiver.h"
#include "platform/values/ArchiveReadableEntries.h"

#include "platform/files/FileWrapper.h"
#include "platform/services/ParallelWork.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/Shadow.h"
#include "platform/text/TextAttachment.h"
#include "platform/values/ArchiveParts.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "platform/values/Image.h"

#include <QMutex>
#include <QReadWriteLock>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>

#include <sys/mman.h>
#include <unistd.h>

namespace ziv {

namespace {

constexpr char Magic[8] = {'Z', 'I', 'V', 'A', 'R', 'C', 'H', '\0'};
constexpr std::uint16_t FormatVersion = 1;
constexpr qsizetype HeaderSize = 10;
// Deeper graphs than this are refused on both sides, so that a hostile file cannot exhaust the
// stack.
constexpr int MaxDepth = 5000;
// Containers written by a writer's own calls (beginArray, beginDictionary) and read by a decoder's
// own loop (decodeArrayHeader, decodeDictionaryHeader) cost no stack per level in this reader: an
// outline's nodes, two levels per item level, may nest as deep as an outline may.
constexpr int MaxStreamedDepth = 2 * kArchiveOutlineLevels + 8;

enum Tag : std::uint8_t {
    TagNil = 0,
    TagNull = 1,
    TagFalse = 2,
    TagTrue = 3,
    TagInt = 4, // kind byte, zigzag varint
    TagUInt = 5, // kind byte, varint
    TagFloat = 6, // 4 bytes
    TagDouble = 7, // 8 bytes
    TagDecimal = 8, // string
    TagStringLatin1 = 9, // varint length, bytes; defines the next string number
    TagStringUtf16 = 10, // varint units, 2 bytes each; defines the next string number
    TagStringRef = 11, // varint string number
    TagData = 12, // varint length, bytes
    TagDate = 13, // 8 bytes
    TagPoint = 14,
    TagSize = 15,
    TagRange = 16, // two zigzag varints
    TagLongLatin1 = 18, // as TagStringLatin1, but defines no string number
    TagLongUtf16 = 19, // as TagStringUtf16, but defines no string number
    TagRect = 17, // four doubles
    TagArray = 20, // flags, varint count, values; defines the next object number
    TagDictionary = 21, // flags, varint count, (string key, value) pairs; defines the next object number
    TagObject = 22, // flags, class name string, body; defines the next object number
    TagObjectRef = 23, // varint object number
    // flags, varint count, (varint length, bytes) per part: a dictionary whose entries are the
    // entries of each part in order; a part is the body of an archive of its own holding one
    // dictionary (no header, its own string and object numbers). Defines the next object number.
    TagDictionaryParts = 24,
    // As TagDictionaryParts, for an array whose elements are those of each part in order.
    TagArrayParts = 25,
};

constexpr std::uint8_t FlagMutable = 1;
// Keys and short values repeat across an outline and are written once; longer texts rarely
// repeat, and looking each one up would cost more than writing it.
constexpr qsizetype MaxSharedStringLength = 16;

std::uint64_t zigzag(std::int64_t v)
{
    return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63);
}

std::int64_t unzigzag(std::uint64_t v)
{
    return std::int64_t(v >> 1) ^ -std::int64_t(v & 1);
}

using ClassTable = std::map<QString, ArchiveReader::DecodeFunction>;

// The platform's own archivable kinds. Add one line per new kind.
ClassTable builtinClasses()
{
    return {
        {QStringLiteral("FileWrapper"), &FileWrapper::decode},
        {QStringLiteral("AttributedString"), &AttributedString::decode},
        {QStringLiteral("Font"), &Font::decode},
        {QStringLiteral("Color"), &Color::decode},
        {QStringLiteral("ParagraphStyle"), &ParagraphStyle::decode},
        {QStringLiteral("TextTab"), &TextTab::decode},
        {QStringLiteral("TextBlock"), &TextBlock::decode},
        {QStringLiteral("TextTable"), &TextTable::decode},
        {QStringLiteral("TextTableBlock"), &TextTableBlock::decode},
        {QStringLiteral("TextList"), &TextList::decode},
        {QStringLiteral("Shadow"), &Shadow::decode},
        {QStringLiteral("TextAttachment"), &TextAttachment::decode},
        {QStringLiteral("Image"), &Image::decode},
    };
}

QMutex& classTableMutex()
{
    static QMutex mutex;
    return mutex;
}

ClassTable& classTable()
{
    static ClassTable table = builtinClasses();
    return table;
}

// Raised by every registration, so that the copies the readers keep are known to be current.
std::atomic<std::uint64_t> gClassTableGeneration {0};

ArchiveReader::DecodeFunction decoderFor(const QString& name)
{
    QMutexLocker lock(&classTableMutex());
    auto it = classTable().find(name);
    return it == classTable().end() ? ArchiveReader::DecodeFunction() : it->second;
}

// The decoders this thread used last, by class name: an archive of a million items names a few
// classes a million times, and each lookup took the table's lock.
const ArchiveReader::DecodeFunction& cachedDecoderFor(const QString& name)
{
    struct Cached {
        QString name;
        ArchiveReader::DecodeFunction decode;
    };
    thread_local std::vector<Cached> cache;
    thread_local std::uint64_t generation = ~std::uint64_t(0);
    const std::uint64_t current = gClassTableGeneration.load(std::memory_order_acquire);
    if (generation != current) {
        cache.clear();
        generation = current;
    }
    for (const Cached& entry : cache)
        if (entry.name.size() == name.size()
            && (entry.name.constData() == name.constData() || entry.name == name))
            return entry.decode;
    if (cache.size() >= 32)
        cache.erase(cache.begin());
    cache.push_back({name, decoderFor(name)});
    return cache.back().decode;
}

struct InternedStrings {
    QReadWriteLock lock;
    QHash<QString, QString> table;
};

InternedStrings& internedStrings()
{
    static InternedStrings strings;
    return strings;
}

// The program's own copy of a key it registered, so that keys read share their text with the
// program's constants; any other string as it is.
QString internedString(const QString& s)
{
    InternedStrings& strings = internedStrings();
    QReadLocker lock(&strings.lock);
    auto it = strings.table.constFind(s);
    return it == strings.table.constEnd() ? s : it.value();
}

bool isLatin1(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

} // namespace

void registerInternedStrings(std::initializer_list<QString> strings)
{
    InternedStrings& interned = internedStrings();
    QWriteLocker lock(&interned.lock);
    for (const QString& s : strings)
        if (!interned.table.contains(s))
            interned.table.insert(s, s);
    // What an archive names by these strings is mostly dictionary keys.
    registerDictionaryKeys(strings);
}

// ---- writing ----

QByteArray archivedDataWithRootObject(const Value& root, QString* error)
{
    ArchiveWriter writer;
    writer.encodeValue(root);
    return writer.takeDataOrError(error);
}

QByteArray ArchiveWriter::takeDataOrError(QString* error)
{
    if (!ok()) {
        if (error)
            *error = _error;
        return {};
    }
    if (error)
        error->clear();
    return takeData();
}

bool isArchiveData(const QByteArray& data)
{
    return data.size() >= HeaderSize && std::memcmp(data.constData(), Magic, sizeof Magic) == 0;
}

ArchiveWriter::ArchiveWriter()
    : ArchiveWriter(true)
{
}

ArchiveWriter::ArchiveWriter(bool header)
{
    if (!header)
        return;
    char* p = room(HeaderSize);
    std::memcpy(p, Magic, sizeof Magic);
    p[8] = char(FormatVersion & 0xFF);
    p[9] = char(FormatVersion >> 8);
}

ArchiveWriter::~ArchiveWriter()
{
    for (const ObjectSlot& slot : _objectSlots)
        if (slot.object)
            slot.object->release();
}

char* ArchiveWriter::grow(qsizetype n)
{
    // The buffer is sized ahead and filled through a pointer: appending a byte at a time to the
    // byte array checked and detached it on every call.
    if (_chunkSink && _size > 0) {
        // Nothing written is ever changed again, so the bytes so far can go as they are.
        _out.resize(_size);
        _chunkSink(_out);
        _out = QByteArray();
        _out.resize(std::max(n, _chunkLength));
        _data = _out.data();
        _size = n;
        return _data;
    }
    const qsizetype needed = _size + n;
    _out.resize(std::max<qsizetype>({needed, 2 * _out.size(), 4096}));
    _data = _out.data();
    char* p = _data + _size;
    _size = needed;
    return p;
}

void ArchiveWriter::reserve(qsizetype bytes)
{
    if (bytes > _out.size()) {
        _out.resize(bytes);
        _data = _out.data();
    }
}

void ArchiveWriter::setChunkSink(qsizetype length, ArchiveChunkSink sink)
{
    _chunkSink = std::move(sink);
    _chunkLength = std::max<qsizetype>(length, 4096);
    reserve(_chunkLength);
}

QByteArray ArchiveWriter::takeData()
{
    _out.resize(_size);
    _data = nullptr;
    _size = 0;
    return std::move(_out);
}

void ArchiveWriter::fail(const QString& message)
{
    if (_error.isEmpty())
        _error = message;
}

void ArchiveWriter::putVarint(std::uint64_t v)
{
    // Most numbers written (lengths, counts, string numbers of a small archive) take one byte.
    if (v < 0x80) {
        putByte(std::uint8_t(v));
        return;
    }
    // Written in place: room for the longest form, then the unused part handed back.
    char* p = room(10);
    int n = 0;
    while (v >= 0x80) {
        p[n++] = char((v & 0x7F) | 0x80);
        v >>= 7;
    }
    p[n++] = char(v);
    _size -= 10 - n;
}

void ArchiveWriter::putFixed64(std::uint64_t v)
{
    // Least significant byte first, stored at once: byte by byte cost seven times as much.
    qToLittleEndian(quint64(v), room(8));
}

void ArchiveWriter::encodeInt(std::int64_t v)
{
    putVarint(zigzag(v));
}

void ArchiveWriter::encodeUInt(std::uint64_t v)
{
    putVarint(v);
}

void ArchiveWriter::encodeDouble(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putFixed64(bits);
}

void ArchiveWriter::encodeBytes(const QByteArray& bytes)
{
    putVarint(std::uint64_t(bytes.size()));
    if (!bytes.isEmpty())
        std::memcpy(room(bytes.size()), bytes.constData(), size_t(bytes.size()));
}

ArchiveWriter::ObjectSlot* ArchiveWriter::findOrAddObject(const Object* object, bool& found)
{
    auto slotFor = [](const std::vector<ObjectSlot>& table, const Object* o) {
        return (std::hash<const void*>()(o) * 0x9E3779B97F4A7C15ull >> 20) & (table.size() - 1);
    };
    // Sized by the objects in the table, not by all objects written: most are never entered.
    if ((_trackedCount + 1) * 2 > _objectSlots.size()) {
        std::vector<ObjectSlot> old = std::move(_objectSlots);
        _objectSlots.assign(std::max<size_t>(1024, old.size() * 2), ObjectSlot());
        size_t mask = _objectSlots.size() - 1;
        for (const ObjectSlot& slot : old)
            if (slot.object) {
                size_t i = slotFor(_objectSlots, slot.object);
                while (_objectSlots[i].object)
                    i = (i + 1) & mask;
                _objectSlots[i] = slot;
            }
    }
    size_t mask = _objectSlots.size() - 1;
    size_t i = slotFor(_objectSlots, object);
    while (_objectSlots[i].object) {
        if (_objectSlots[i].object == object) {
            found = true;
            return &_objectSlots[i];
        }
        i = (i + 1) & mask;
    }
    // Held until the writer goes: a container written entry by entry may be handed values that
    // die before the archive is done, and a new object at a freed one's address must not be
    // taken for it.
    object->retain();
    _objectSlots[i] = ObjectSlot {object, _objectCount++, false};
    ++_trackedCount;
    found = false;
    return &_objectSlots[i];
}

bool ArchiveWriter::findOrAddString(const QString& s, std::uint64_t& number)
{
    // Keys mostly share their text (the program's constants, an archive's interned keys): a
    // string met before at the same address is found without hashing its characters.
    const size_t recent = (reinterpret_cast<std::uintptr_t>(s.constData()) >> 4) % std::size(_recentStrings);
    if (const RecentString& r = _recentStrings[recent];
        r.text == s.constData() && r.size == s.size() && _strings[r.number].constData() == s.constData()) {
        number = r.number;
        return true;
    }
    const bool found = findOrAddStringByHash(s, number);
    _recentStrings[recent] = RecentString {s.constData(), s.size(), std::uint32_t(number)};
    return found;
}

bool ArchiveWriter::findOrAddStringByHash(const QString& s, std::uint64_t& number)
{
    if ((_strings.size() + 1) * 2 > _stringSlots.size()) {
        std::vector<StringSlot> old = std::move(_stringSlots);
        _stringSlots.assign(std::max<size_t>(1024, old.size() * 2), StringSlot());
        size_t mask = _stringSlots.size() - 1;
        for (const StringSlot& slot : old)
            if (slot.used) {
                size_t i = slot.hash & mask;
                while (_stringSlots[i].used)
                    i = (i + 1) & mask;
                _stringSlots[i] = slot;
            }
    }
    size_t mask = _stringSlots.size() - 1;
    size_t hash = qHash(s, 0x5A17);
    size_t i = hash & mask;
    while (_stringSlots[i].used) {
        if (_stringSlots[i].hash == hash && _strings[_stringSlots[i].number] == s) {
            number = _stringSlots[i].number;
            return true;
        }
        i = (i + 1) & mask;
    }
    _stringSlots[i] = StringSlot {hash, std::uint32_t(_strings.size()), true};
    number = _strings.size();
    _strings.push_back(s);
    return false;
}

void ArchiveWriter::encodeString(const QString& s)
{
    writeString(s, true);
}

void ArchiveWriter::writeString(const QString& s, bool share)
{
    std::uint64_t number;
    if (share && findOrAddString(s, number)) {
        putByte(TagStringRef);
        putVarint(number);
        return;
    }
    if (isLatin1(s)) {
        putByte(share ? TagStringLatin1 : TagLongLatin1);
        putVarint(std::uint64_t(s.size()));
        char* p = room(s.size());
        for (QChar c : s)
            *p++ = char(c.unicode());
    } else {
        // Raw UTF-16 keeps every unit, unpaired surrogates included, exactly.
        putByte(share ? TagStringUtf16 : TagLongUtf16);
        putVarint(std::uint64_t(s.size()));
        char* p = room(2 * s.size());
        for (QChar c : s) {
            *p++ = char(c.unicode() & 0xFF);
            *p++ = char(c.unicode() >> 8);
        }
    }
}

void ArchiveWriter::encodeValue(const Value& value)
{
    if (!ok())
        return;
    switch (value.type()) {
    case Value::Type::Nil:
        putByte(TagNil);
        return;
    case Value::Type::Null:
        putByte(TagNull);
        return;
    case Value::Type::Bool:
        putByte(value.toBool() ? TagTrue : TagFalse);
        return;
    case Value::Type::Integer: {
        NumberKind k = value.numberKind();
        bool isUnsigned = k == NumberKind::UInt8 || k == NumberKind::UInt16 || k == NumberKind::UInt32
            || k == NumberKind::UInt64;
        putByte(isUnsigned ? TagUInt : TagInt);
        putByte(std::uint8_t(k));
        if (isUnsigned)
            putVarint(value.toUInt64());
        else
            putVarint(zigzag(value.toInt64()));
        return;
    }
    case Value::Type::Real:
        if (value.numberKind() == NumberKind::Float) {
            putByte(TagFloat);
            float f = value.toFloat();
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            for (int i = 0; i < 4; ++i)
                putByte(std::uint8_t(bits >> (8 * i)));
        } else {
            putByte(TagDouble);
            encodeDouble(value.toDouble());
        }
        return;
    case Value::Type::Decimal:
        putByte(TagDecimal);
        encodeString(value.decimalText());
        return;
    case Value::Type::String:
        writeString(value.toString(), value.toString().size() <= MaxSharedStringLength);
        return;
    case Value::Type::Data:
        putByte(TagData);
        encodeBytes(value.toData());
        return;
    case Value::Type::Date:
        putByte(TagDate);
        encodeDouble(value.toDateSeconds());
        return;
    case Value::Type::Point:
        putByte(TagPoint);
        encodeDouble(value.toPoint().x());
        encodeDouble(value.toPoint().y());
        return;
    case Value::Type::Size:
        putByte(TagSize);
        encodeDouble(value.toSize().width());
        encodeDouble(value.toSize().height());
        return;
    case Value::Type::Range:
        putByte(TagRange);
        encodeInt(value.toRange().location);
        encodeInt(value.toRange().length);
        return;
    case Value::Type::Rect: {
        QRectF r = value.toRect();
        putByte(TagRect);
        encodeDouble(r.x());
        encodeDouble(r.y());
        encodeDouble(r.width());
        encodeDouble(r.height());
        return;
    }
    case Value::Type::Pointer:
        fail(QStringLiteral("a reference to an outside object cannot be archived"));
        return;
    case Value::Type::Array:
    case Value::Type::Dictionary:
    case Value::Type::Object:
        break;
    }

    writeObject(value, true);
}

void ArchiveWriter::encodeUnsharedValue(const Value& value)
{
    if (!ok())
        return;
    if (value.type() == Value::Type::Array || value.type() == Value::Type::Dictionary
        || value.type() == Value::Type::Object)
        writeObject(value, false);
    else
        encodeValue(value);
}

void ArchiveWriter::writeObject(const Value& value, bool shared)
{
    const Object* object = value.toObjectPointer();
    // An object held only once cannot be met again in this walk, so it needs no table entry;
    // in an outline that is nearly every object.
    bool tracked = shared && object->referenceCount() > 1;
    if (!tracked) {
        ++_objectCount;
    } else {
        bool found = false;
        ObjectSlot* slot = findOrAddObject(object, found);
        if (found) {
            if (!slot->done) {
                fail(QStringLiteral("the value contains itself"));
                return;
            }
            putByte(TagObjectRef);
            putVarint(slot->number);
            return;
        }
    }
    if (_depth >= MaxDepth) {
        fail(QStringLiteral("the value is nested deeper than %1 levels").arg(MaxDepth));
        return;
    }
    ++_depth;
    std::uint8_t flags = object->isMutable() ? FlagMutable : 0;
    if (value.type() == Value::Type::Array) {
        const Array& array = static_cast<const Array&>(*object);
        putByte(TagArray);
        putByte(flags);
        putVarint(std::uint64_t(array.count()));
        for (const Value& v : array)
            encodeValue(v);
    } else if (value.type() == Value::Type::Dictionary) {
        const Dictionary& dictionary = static_cast<const Dictionary&>(*object);
        putByte(TagDictionary);
        putByte(flags);
        putVarint(std::uint64_t(dictionary.count()));
        dictionary.forEach([&](const QString& key, const Value& v) {
            encodeString(key);
            encodeValue(v);
        });
    } else {
        putByte(TagObject);
        putByte(flags);
        encodeString(object->className());
        object->encode(*this);
    }
    --_depth;
    if (tracked) {
        // The table may have grown while the contents were written: look the slot up again.
        bool found = false;
        findOrAddObject(object, found)->done = true;
    }
}

void ArchiveWriter::beginContainer(std::uint8_t tag, qsizetype count, bool isMutable)
{
    if (!ok())
        return;
    if (_depth >= MaxStreamedDepth) {
        fail(QStringLiteral("the value is nested deeper than %1 levels").arg(MaxStreamedDepth));
        return;
    }
    ++_depth;
    ++_objectCount; // numbered as a built container would be, so later references stay right
    putByte(tag);
    putByte(isMutable ? FlagMutable : 0);
    putVarint(std::uint64_t(std::max<qsizetype>(count, 0)));
}

void ArchiveWriter::beginArray(qsizetype count, bool isMutable)
{
    beginContainer(TagArray, count, isMutable);
}

void ArchiveWriter::beginDictionary(qsizetype count, bool isMutable)
{
    beginContainer(TagDictionary, count, isMutable);
}

void ArchiveWriter::beginDictionaryParts(qsizetype count, bool isMutable)
{
    beginContainer(TagDictionaryParts, count, isMutable);
}

void ArchiveWriter::beginArrayParts(qsizetype count, bool isMutable)
{
    beginContainer(TagArrayParts, count, isMutable);
}

void ArchiveWriter::encodePart(ArchiveWriter& part)
{
    if (!part.ok())
        fail(part.error());
    if (ok())
        encodePartData(part.takeData());
}

void ArchiveWriter::encodePartData(const QByteArray& bytes)
{
    if (!ok())
        return;
    putVarint(std::uint64_t(bytes.size()));
    // In pieces no longer than the chunks handed on, so that a part never makes a chunk of its
    // own size.
    const qsizetype piece = _chunkSink ? _chunkLength : bytes.size();
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const qsizetype n = std::min(piece, bytes.size() - at);
        std::memcpy(room(n), bytes.constData() + at, size_t(n));
    }
}

void ArchiveWriter::end()
{
    if (ok() && _depth > 0)
        --_depth;
}

// ---- reading ----

namespace {

thread_local KeptRootDictionaryParts* tKeptRootParts = nullptr;

KeptRootDictionaryParts* keptRootPartsOfThisThread()
{
    return tKeptRootParts;
}

} // namespace


namespace {

Value unarchive(const QByteArray& data, QString* error, bool consuming, const ArchivePartTransform* transform,
    const ArchiveEntryDecoder* entryDecoder = nullptr, const ArchivePartDecoder* partDecoder = nullptr);

// Why the bytes do not start as an archive this reader reads; empty when they do.
QString headerError(const QByteArray& data)
{
    if (data.size() < HeaderSize || std::memcmp(data.constData(), Magic, sizeof Magic) != 0)
        return QStringLiteral("not an archive");
    const std::uint16_t version = std::uint16_t(std::uint8_t(data[8]) | (std::uint8_t(data[9]) << 8));
    if (version != FormatVersion)
        return QStringLiteral("unsupported archive version %1").arg(version);
    return {};
}

} // namespace

Value unarchiveObjectWithData(const QByteArray& data, QString* error)
{
    return unarchive(data, error, false, nullptr);
}

Value unarchiveObjectConsumingData(const QByteArray& data, QString* error)
{
    return unarchive(data, error, true, nullptr);
}

Value unarchiveObjectTransformingParts(const QByteArray& data, bool consuming, const ArchivePartTransform& transform,
    QString* error, const ArchiveEntryDecoder& entryDecoder, const ArchivePartDecoder& partDecoder)
{
    return unarchive(data, error, consuming, transform ? &transform : nullptr, entryDecoder ? &entryDecoder : nullptr,
        partDecoder ? &partDecoder : nullptr);
}

namespace {

Value unarchive(const QByteArray& data, QString* error, bool consuming, const ArchivePartTransform* transform,
    const ArchiveEntryDecoder* entryDecoder, const ArchivePartDecoder* partDecoder)
{
    auto failWith = [&](const QString& message) {
        if (error)
            *error = message;
        return Value();
    };
    if (const QString wrong = headerError(data); !wrong.isEmpty())
        return failWith(wrong);
    ArchiveReader reader(data, HeaderSize);
    reader.setConsumingData(consuming);
    reader.setPartTransform(transform);
    reader.setEntryDecoder(entryDecoder);
    reader.setPartDecoder(partDecoder);
    Value root = reader.decodeValue();
    // An array nesting deeper than values are read (an outline of many thousand levels, written
    // whole) is the part decoder's, which reads it in a loop of its own.
    if (!reader.ok() && reader.nestedTooDeep() && partDecoder && std::uint8_t(data[HeaderSize]) == TagArray) {
        ArchiveReader whole(data, HeaderSize);
        root = (*partDecoder)(whole);
        if (root.isArray() && whole.ok() && whole.atEnd())
            return root;
        root = Value();
    }
    if (reader.ok() && !reader.atEnd())
        reader.fail(QStringLiteral("unexpected bytes after the archived value"));
    if (!reader.ok()) {
        if (KeptRootDictionaryParts* kept = keptRootPartsOfThisThread())
            kept->take();
        return failWith(reader.error());
    }
    if (error)
        error->clear();
    return root;
}

} // namespace

namespace {

// A number as the archive writes it, seven bits a byte, low bits first; false where the bytes end
// first or it runs too long.
bool readVarint(const QByteArray& bytes, qsizetype& at, std::uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const std::uint8_t b = std::uint8_t(bytes[at++]);
        value |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The entries of the dictionary whose tag is at `at` of `bytes` (an archive's body, or a part's),
// read into `into` up to the first damage; answers the count it declared (-1 for parts) and sets
// `error` where it stopped early.
qsizetype readReadableEntries(const QByteArray& bytes, qsizetype at, Dictionary& into, QString& error)
{
    if (bytes.size() - at < 2) {
        error = QStringLiteral("the archive is truncated");
        return -1;
    }
    const std::uint8_t tag = std::uint8_t(bytes[at]);
    if (tag != TagDictionary && tag != TagDictionaryParts) {
        error = QStringLiteral("the archive holds no dictionary");
        return -1;
    }
    into.setMutable(std::uint8_t(bytes[at + 1]) & FlagMutable);
    at += 2;
    // A count, not checked against the bytes left: those may be cut short.
    std::uint64_t count = 0;
    if (!readVarint(bytes, at, count)) {
        error = QStringLiteral("the archive is truncated");
        return -1;
    }
    if (tag == TagDictionary) {
        // The entries are read by a reader that first meets an empty array: it takes the object
        // number the dictionary takes when read whole, so references in the entries find theirs.
        QByteArray entries;
        entries.reserve(3 + bytes.size() - at);
        entries.append(char(TagArray)).append(char(0)).append(char(0)).append(bytes.constData() + at, bytes.size() - at);
        ArchiveReader reader(entries);
        reader.decodeValue();
        for (std::uint64_t i = 0; i < count && reader.ok(); ++i) {
            const QString key = reader.decodeString();
            Value value = reader.decodeValue();
            if (!reader.ok())
                break;
            if (value.isNil()) {
                reader.fail(QStringLiteral("a dictionary entry holds no value"));
                break;
            }
            into.appendReadEntry(key, std::move(value));
        }
        into.finishReadEntries();
        if (reader.ok() && !reader.atEnd())
            reader.fail(QStringLiteral("unexpected bytes after the archived value"));
        error = reader.error();
        return qsizetype(std::min<std::uint64_t>(count, std::uint64_t(std::numeric_limits<qsizetype>::max())));
    }
    // Each part says where it ends, so a damaged part costs its own later entries only; a part
    // cut short gives what it read, and the parts after it are gone.
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t length = 0;
        if (!readVarint(bytes, at, length)) {
            error = QStringLiteral("the archive is truncated");
            break;
        }
        const bool whole = length <= std::uint64_t(bytes.size() - at);
        const QByteArray part = bytes.mid(at, whole ? qsizetype(length) : -1);
        Ref<Dictionary> read = makeRef<Dictionary>();
        QString partError;
        readReadableEntries(part, 0, *read, partError);
        into.appendReadEntriesOf(*read);
        if (!partError.isEmpty() && error.isEmpty())
            error = QStringLiteral("part %1 of a dictionary: %2").arg(i + 1).arg(partError);
        if (!whole) {
            if (error.isEmpty())
                error = QStringLiteral("the archive is truncated");
            break;
        }
        at += qsizetype(length);
    }
    into.finishReadEntries();
    if (error.isEmpty() && at != bytes.size())
        error = QStringLiteral("unexpected bytes after the archived value");
    return -1;
}

} // namespace

ReadableArchiveEntries unarchiveReadableEntries(const QByteArray& data)
{
    ReadableArchiveEntries readable;
    if (readable.error = headerError(data); !readable.error.isEmpty())
        return readable;
    Ref<Dictionary> entries = makeRef<Dictionary>();
    readable.declared = readReadableEntries(data, HeaderSize, *entries, readable.error);
    readable.complete = readable.error.isEmpty();
    // Not even the root's start read is no dictionary.
    if (readable.complete || entries->count() > 0 || readable.declared >= 0)
        readable.entries = std::move(entries);
    return readable;
}

ReadableArchiveTree unarchiveReadableTree(const QByteArray& data)
{
    ReadableArchiveTree readable;
    if (readable.error = headerError(data); !readable.error.isEmpty())
        return readable;
    ArchiveReader reader(data, HeaderSize);
    readable.root = reader.decodeReadableValue();
    if (reader.ok() && !reader.atEnd())
        reader.fail(QStringLiteral("unexpected bytes after the archived value"));
    readable.complete = reader.ok();
    readable.error = reader.error();
    return readable;
}

Value ArchiveReader::decodeReadableValue()
{
    const std::uint8_t tag = _pos < _end ? std::uint8_t(_data[_pos]) : std::uint8_t(TagNil);
    if (tag != TagArray && tag != TagDictionary && tag != TagArrayParts)
        return decodeValue();
    if (_depth >= MaxDepth) {
        fail(QStringLiteral("the archive is nested deeper than %1 levels").arg(MaxDepth));
        return {};
    }
    ++_pos;
    const std::uint8_t flags = getByte();
    // Numbered as the container is when read whole, so that references after it find theirs.
    const size_t slot = _objects.size();
    _objects.push_back(nullptr);
    // A count, not checked against the bytes left: those may be cut short.
    const std::uint64_t count = getVarint();
    if (!ok())
        return {};
    ++_depth;
    Ref<Object> made;
    if (tag == TagDictionary) {
        Ref<Dictionary> dictionary = makeRef<Dictionary>();
        for (std::uint64_t i = 0; i < count && ok(); ++i) {
            const QString key = decodeString();
            if (!ok())
                break;
            Value value = decodeReadableValue();
            if (value.isNil()) {
                if (ok())
                    fail(QStringLiteral("a dictionary entry holds no value"));
                break;
            }
            dictionary->appendReadEntry(key, std::move(value));
        }
        dictionary->finishReadEntries();
        made = dictionary;
    } else {
        Ref<Array> array = makeRef<Array>();
        // Each part says where it ends, so a damaged part costs only what follows the damage in
        // it; a part cut short gives what it read, and the parts after it are gone.
        QString partError;
        for (std::uint64_t i = 0; i < count && ok(); ++i) {
            if (tag == TagArray) {
                Value element = decodeReadableValue();
                if (element.isNil()) {
                    if (ok())
                        fail(QStringLiteral("an array holds no value"));
                    break;
                }
                array->addObject(element);
                continue;
            }
            const std::uint64_t length = getVarint();
            if (!ok())
                break;
            const qsizetype begin = _pos;
            const qsizetype end = length <= std::uint64_t(_end - _pos) ? _pos + qsizetype(length) : _end;
            ArchiveReader part(_data, begin, end, _depth);
            if (const Ref<Array> read = part.decodeReadableValue().toArray())
                array->addObjectsFromArray(*read);
            else if (part.ok())
                part.fail(QStringLiteral("a part of an array holds something else"));
            if (part.ok() && !part.atEnd())
                part.fail(QStringLiteral("unexpected bytes after a part"));
            if (!part.ok() && partError.isEmpty())
                partError = QStringLiteral("part %1 of an array: %2").arg(i + 1).arg(part.error());
            _pos = end;
            if (end != begin + qsizetype(length))
                fail(QStringLiteral("the archive is truncated"));
        }
        if (ok() && !partError.isEmpty())
            fail(partError);
        made = array;
    }
    --_depth;
    made->setMutable(flags & FlagMutable);
    made->retain();
    _objects[slot] = made.get();
    return Value(made);
}

ArchiveReader::ArchiveReader(const QByteArray& data, qsizetype offset)
    : _data(data.constData())
    , _pos(offset)
    , _end(data.size())
{
}

ArchiveReader::ArchiveReader(const char* data, qsizetype begin, qsizetype end, int depth)
    : _data(data)
    , _pos(begin)
    , _end(end)
    , _depth(depth)
    , _isPartReader(true)
{
}

ArchiveReader::~ArchiveReader()
{
    for (Object* object : _objects)
        if (object)
            object->release();
}

void ArchiveReader::registerClass(const QString& className, DecodeFunction decode)
{
    QMutexLocker lock(&classTableMutex());
    classTable()[className] = std::move(decode);
    gClassTableGeneration.fetch_add(1, std::memory_order_release);
}

void ArchiveReader::fail(const QString& message)
{
    if (_error.isEmpty())
        _error = QStringLiteral("%1 (at byte %2)").arg(message).arg(_pos);
}

// The byte readers run for every byte of an archive of a million items: defined inline here,
// where alone they are used, so that each costs a compare rather than a call.
inline bool ArchiveReader::need(qsizetype n)
{
    if (!ok()) [[unlikely]]
        return false;
    if (n < 0 || _end - _pos < n) [[unlikely]] {
        fail(QStringLiteral("the archive is truncated"));
        return false;
    }
    return true;
}

inline std::uint8_t ArchiveReader::getByte()
{
    if (!need(1))
        return 0;
    return std::uint8_t(_data[_pos++]);
}

inline std::uint64_t ArchiveReader::getVarint()
{
    // One byte, the usual case: counts, kinds and string numbers are small.
    if (_pos < _end && ok() && !(std::uint8_t(_data[_pos]) & 0x80)) [[likely]]
        return std::uint8_t(_data[_pos++]);
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (!need(1))
            return 0;
        std::uint8_t b = std::uint8_t(_data[_pos++]);
        v |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
    fail(QStringLiteral("a number is too long"));
    return 0;
}

std::uint64_t ArchiveReader::getFixed64()
{
    if (!need(8))
        return 0;
    // One load: a byte at a time, the dates and numbers of a large paste cost several times more.
    const std::uint64_t v = qFromLittleEndian<quint64>(_data + _pos);
    _pos += 8;
    return v;
}

bool ArchiveReader::decodeBool()
{
    std::uint8_t b = getByte();
    if (b > 1)
        fail(QStringLiteral("a boolean is neither 0 nor 1"));
    return b == 1;
}

std::int64_t ArchiveReader::decodeInt()
{
    return unzigzag(getVarint());
}

std::uint64_t ArchiveReader::decodeUInt()
{
    return getVarint();
}

double ArchiveReader::decodeDouble()
{
    std::uint64_t bits = getFixed64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

qsizetype ArchiveReader::decodeCount()
{
    std::uint64_t n = getVarint();
    if (!ok())
        return 0;
    if (n > std::uint64_t(_end - _pos)) {
        fail(QStringLiteral("a count of %1 exceeds the archive").arg(n));
        return 0;
    }
    return qsizetype(n);
}

QByteArray ArchiveReader::decodeBytes()
{
    qsizetype n = decodeCount();
    if (!ok() || !need(n))
        return {};
    QByteArray bytes(_data + _pos, n);
    _pos += n;
    return bytes;
}

QString ArchiveReader::decodeString()
{
    // Most strings of a large archive are references by a one-byte number (keys, short values).
    if (_end - _pos >= 2 && std::uint8_t(_data[_pos]) == TagStringRef && !(std::uint8_t(_data[_pos + 1]) & 0x80)
        && ok()) {
        if (const size_t index = std::uint8_t(_data[_pos + 1]); index < _strings.size()) {
            _pos += 2;
            return _strings[index];
        }
    }
    std::uint8_t tag = getByte();
    if (!ok())
        return {};
    switch (tag) {
    case TagStringLatin1:
    case TagLongLatin1: {
        qsizetype n = decodeCount();
        if (!need(n))
            return {};
        QString s = QString::fromLatin1(_data + _pos, n);
        _pos += n;
        if (tag == TagStringLatin1) {
            s = internedString(s);
            _strings.push_back(s);
        }
        return s;
    }
    case TagStringUtf16:
    case TagLongUtf16: {
        std::uint64_t units = getVarint();
        if (!ok())
            return {};
        if (units > std::uint64_t(_end - _pos) / 2) {
            fail(QStringLiteral("a string exceeds the archive"));
            return {};
        }
        qsizetype n = qsizetype(units);
        QString s(n, Qt::Uninitialized);
        QChar* out = s.data();
        const auto* p = reinterpret_cast<const std::uint8_t*>(_data + _pos);
        for (qsizetype i = 0; i < n; ++i)
            out[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
        _pos += 2 * n;
        if (tag == TagStringUtf16) {
            s = internedString(s);
            _strings.push_back(s);
        }
        return s;
    }
    case TagStringRef: {
        std::uint64_t index = getVarint();
        if (ok() && index >= _strings.size()) {
            fail(QStringLiteral("a reference to an unknown string"));
            return {};
        }
        return ok() ? _strings[size_t(index)] : QString();
    }
    default:
        fail(QStringLiteral("a string was expected"));
        return {};
    }
}

Value ArchiveReader::decodeValue()
{
    std::uint8_t tag = getByte();
    if (!ok())
        return {};
    switch (tag) {
    case TagNil:
        return {};
    case TagNull:
        return Value::null();
    case TagFalse:
        return Value(false);
    case TagTrue:
        return Value(true);
    case TagInt:
    case TagUInt: {
        std::uint8_t kind = getByte();
        if (kind > std::uint8_t(NumberKind::UInt64)) {
            fail(QStringLiteral("unknown number kind %1").arg(kind));
            return {};
        }
        std::uint64_t raw = getVarint();
        if (!ok())
            return {};
        if (tag == TagUInt)
            return Value::unsignedInteger(raw, NumberKind(kind));
        return Value::integer(unzigzag(raw), NumberKind(kind));
    }
    case TagFloat: {
        if (!need(4))
            return {};
        const std::uint32_t bits = qFromLittleEndian<quint32>(_data + _pos);
        _pos += 4;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return Value(f);
    }
    case TagDouble:
        return Value(decodeDouble());
    case TagDecimal: {
        QString text = decodeString();
        if (!ok())
            return {};
        // Outlines repeat a few small numbers (levels, counts) on every item: equal decimals
        // read share one value.
        for (const Value& known : _recentDecimals)
            if (known.decimalText() == text)
                return known;
        Value v = Value::decimal(text);
        if (v.isNil()) {
            fail(QStringLiteral("a malformed decimal number"));
            return v;
        }
        if (_recentDecimals.size() < 16)
            _recentDecimals.push_back(v);
        else
            _recentDecimals[_decimalsReplaced++ % 16] = v;
        return v;
    }
    case TagStringLatin1:
    case TagStringUtf16:
    case TagStringRef:
    case TagLongLatin1:
    case TagLongUtf16:
        --_pos;
        return Value(decodeString());
    case TagData:
        return Value::data(decodeBytes());
    case TagDate:
        return Value::date(decodeDouble());
    case TagPoint: {
        double x = decodeDouble(), y = decodeDouble();
        return Value::point(QPointF(x, y));
    }
    case TagSize: {
        double w = decodeDouble(), h = decodeDouble();
        return Value::size(QSizeF(w, h));
    }
    case TagRange: {
        std::int64_t location = decodeInt(), length = decodeInt();
        return Value::range(Range {qsizetype(location), qsizetype(length)});
    }
    case TagRect: {
        double x = decodeDouble(), y = decodeDouble(), w = decodeDouble(), h = decodeDouble();
        return Value::rect(QRectF(x, y, w, h));
    }
    case TagObjectRef: {
        std::uint64_t index = getVarint();
        if (!ok())
            return {};
        if (index >= _objects.size() || !_objects[size_t(index)]) {
            if (std::binary_search(_flatSlots.begin(), _flatSlots.end(), index))
                _flatSlotReferenced = true;
            fail(QStringLiteral("a reference to an unknown object"));
            return {};
        }
        return Value(Ref<Object>(_objects[size_t(index)]));
    }
    case TagArrayParts:
    case TagDictionaryParts: {
        if (_depth >= MaxDepth) {
            _nestedTooDeep = true;
            fail(QStringLiteral("the archive is nested deeper than %1 levels").arg(MaxDepth));
            return {};
        }
        const std::uint8_t flags = getByte();
        if (!ok())
            return {};
        ++_depth;
        Value v = decodeParts(tag, flags);
        --_depth;
        if (!ok())
            return {};
        return v;
    }
    case TagArray:
    case TagDictionary:
    case TagObject: {
        if (_depth >= MaxDepth) {
            _nestedTooDeep = true;
            fail(QStringLiteral("the archive is nested deeper than %1 levels").arg(MaxDepth));
            return {};
        }
        ++_depth;
        Value v = decodeObjectBody(tag);
        --_depth;
        // Returned as it is: the choice of two values made a copy of every object read.
        if (!ok())
            return {};
        return v;
    }
    default:
        fail(QStringLiteral("unknown value tag %1").arg(tag));
        return {};
    }
}

namespace {

// The whole pages within [begin, end) go back to the system; what they held reads as zeros.
void releasePages(const char* begin, const char* end)
{
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (std::uintptr_t(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t last = std::uintptr_t(end) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

} // namespace

KeptRootDictionaryParts::KeptRootDictionaryParts()
{
    tKeptRootParts = this;
}

KeptRootDictionaryParts::~KeptRootDictionaryParts()
{
    if (tKeptRootParts == this)
        tKeptRootParts = nullptr;
}

void joinDictionaryParts(Dictionary& whole, std::vector<Ref<Dictionary>>& parts)
{
    qsizetype total = whole.count();
    for (const Ref<Dictionary>& part : parts)
        total += part ? part->count() : 0;
    whole.reserve(total);
    for (Ref<Dictionary>& part : parts)
        if (part) {
            whole.appendReadEntriesOf(*part);
            part = nullptr;
        }
    whole.finishReadEntries();
}

Value ArchiveReader::decodeParts(std::uint8_t tag, std::uint8_t flags)
{
    const bool array = tag == TagArrayParts;
    const QString kind = array ? QStringLiteral("an array") : QStringLiteral("a dictionary");
    const size_t slot = _objects.size();
    _objects.push_back(nullptr);
    const qsizetype count = decodeCount();
    struct Part {
        qsizetype begin = 0, end = 0;
        Value root;
        QString error;
    };
    std::vector<Part> parts;
    for (qsizetype i = 0; i < count && ok(); ++i) {
        const std::uint64_t length = getVarint();
        if (!ok())
            break;
        if (length == 0 || length > std::uint64_t(_end - _pos)) {
            fail(QStringLiteral("a part of %1 exceeds the archive").arg(kind));
            break;
        }
        parts.push_back({_pos, _pos + qsizetype(length), {}, {}});
        _pos += qsizetype(length);
    }
    if (!ok())
        return {};

    // Each part only reads its own bytes and makes its own objects; the tables of strings and
    // classes they share are locked.
    auto decodePart = [&](Part& part) {
        // Only the outermost parts, as only those parts are transformed.
        if (array && _partDecoder && !_isPartReader) {
            ArchiveReader reader(_data, part.begin, part.end, _depth);
            Value root = (*_partDecoder)(reader);
            if (!root.isNil() && reader.ok() && reader.atEnd() && root.isArray()) {
                if (_consuming)
                    releasePages(_data + part.begin, _data + part.end);
                part.root = std::move(root);
                return;
            }
        }
        // Only the entries of the outermost parts, as only those parts are transformed.
        for (bool byEntry = _entryDecoder && !array && !_isPartReader;; byEntry = false) {
            ArchiveReader reader(_data, part.begin, part.end, _depth);
            if (byEntry) {
                reader.setEntryDecoder(_entryDecoder);
                reader._partRootPending = true;
            }
            Value root = reader.decodeValue();
            // A dictionary the entry decoder read as entries is referred to after all: the part
            // is read again as it was written. Its bytes are still there, not yet given back.
            if (!reader.ok() && reader._flatSlotReferenced && byEntry)
                continue;
            if (_consuming)
                releasePages(_data + part.begin, _data + part.end);
            if (reader.ok() && !reader.atEnd())
                reader.fail(QStringLiteral("unexpected bytes after a part"));
            if (reader.ok() && (array ? !root.isArray() : !root.isDictionary()))
                reader.fail(QStringLiteral("a part of %1 holds something else").arg(kind));
            if (!reader.ok()) {
                part.error = reader.error();
                return;
            }
            part.root = std::move(root);
            break;
        }
        // The part reader's holds on what it made are gone with it: the part is the transform's.
        if (_partTransform) {
            (*_partTransform)(part.root);
            if (array ? !part.root.isArray() : !part.root.isDictionary())
                part.error = QStringLiteral("a part of %1 became something else").arg(kind);
        }
    };
    runPiecesInParallel(parts.size(), [&](size_t at) { decodePart(parts[at]); });

    qsizetype total = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].error.isEmpty()) {
            fail(QStringLiteral("part %1 of %2: %3").arg(i + 1).arg(kind, parts[i].error));
            return {};
        }
        total += array ? parts[i].root.toArray()->count() : parts[i].root.toDictionary()->count();
    }
    Ref<Object> whole;
    if (array) {
        Ref<Array> joined = makeRef<Array>();
        joined->reserve(total);
        for (Part& part : parts) {
            joined->addObjectsFromArray(*part.root.toArray());
            part.root = Value();
        }
        whole = joined;
    } else if (KeptRootDictionaryParts* kept = keptRootPartsOfThisThread(); kept && slot == 0 && !_isPartReader) {
        // The root's parts go to the caller unjoined; a failure after this point drops them.
        kept->_parts.clear();
        kept->_parts.reserve(parts.size());
        for (Part& part : parts) {
            Ref<Dictionary> own = part.root.toDictionary();
            part.root = Value();
            own->setMutable(flags & FlagMutable);
            kept->_parts.push_back(std::move(own));
        }
        whole = makeRef<Dictionary>();
    } else {
        Ref<Dictionary> joined = makeRef<Dictionary>();
        std::vector<Ref<Dictionary>> given;
        given.reserve(parts.size());
        for (Part& part : parts)
            given.push_back(std::exchange(part.root, Value()).toDictionary());
        joinDictionaryParts(*joined, given);
        whole = joined;
    }
    whole->setMutable(flags & FlagMutable);
    whole->retain();
    _objects[slot] = whole.get();
    return array ? Value(Ref<Array>(static_cast<Array*>(whole.get())))
                 : Value(Ref<Dictionary>(static_cast<Dictionary*>(whole.get())));
}

Value ArchiveReader::decodeObjectBody(std::uint8_t tag)
{
    std::uint8_t flags = getByte();
    if (!ok())
        return {};
    size_t slot = _objects.size();
    _objects.push_back(nullptr);

    if (tag == TagArray) {
        qsizetype n = decodeCount();
        Ref<Array> array = makeRef<Array>();
        array->setMutable(flags & FlagMutable);
        array->reserve(std::min<qsizetype>(n, 1 << 16));
        for (qsizetype i = 0; i < n && ok(); ++i) {
            Value element = decodeValue();
            if (element.isNil() && ok()) {
                fail(QStringLiteral("an array holds no value"));
                break;
            }
            array->addObject(element);
        }
        // Registered only when complete: a reference from inside would make a cycle.
        array->retain();
        _objects[slot] = array.get();
        return Value(array);
    }
    if (tag == TagDictionary) {
        const bool byEntry = _entryDecoder && std::exchange(_partRootPending, false);
        qsizetype n = decodeCount();
        Ref<Dictionary> dictionary = makeRef<Dictionary>();
        dictionary->setMutable(flags & FlagMutable);
        // Each entry takes at least two bytes, so the count is bounded by the input; the cap keeps
        // a lying count from reserving far more than the entries that follow can fill.
        dictionary->reserve(std::min<qsizetype>(n, 1 << 16));
        QString readKey;
        for (qsizetype i = 0; i < n && ok(); ++i) {
            // A key given by a one-byte number (nearly every key) is read where the table keeps
            // it: a copy of it, made and dropped for every entry, cost more than finding it. The
            // table's entries stay in place as it grows, and a rewind below keeps those before
            // the key.
            const QString* keyAt = &readKey;
            if (_end - _pos >= 2 && std::uint8_t(_data[_pos]) == TagStringRef
                && !(std::uint8_t(_data[_pos + 1]) & 0x80) && std::uint8_t(_data[_pos + 1]) < _strings.size()) {
                keyAt = &_strings[std::uint8_t(_data[_pos + 1])];
                _pos += 2;
            } else {
                readKey = decodeString();
            }
            const QString& key = *keyAt;
            // Read in place: read into an empty value, every entry of a large paste cost a move
            // and a release more.
            Value value = byEntry ? Value() : decodeValue();
            if (byEntry && ok()) {
                const Mark start = mark();
                value = (*_entryDecoder)(*this);
                if (value.isNil())
                    rewind(start);
            }
            if (byEntry && value.isNil())
                value = decodeValue();
            if (value.isNil() && ok()) {
                fail(QStringLiteral("a dictionary entry holds no value"));
                break;
            }
            // A part's own entries are what a package keys by item id: ids stay numbers.
            if (byEntry)
                dictionary->appendReadEntryKeepingNumber(key, std::move(value));
            else
                dictionary->appendReadEntry(key, std::move(value));
        }
        dictionary->finishReadEntries();
        dictionary->retain();
        _objects[slot] = dictionary.get();
        return Value(dictionary);
    }

    QString className = decodeString();
    if (!ok())
        return {};
    // A copy: decoding the object may decode others and change the cache it came from. The
    // kinds' own decoders are plain functions, copied as such: a copy of the wrapper, made and
    // dropped for every text and style read, cost more than the call.
    using PlainDecode = Ref<Object> (*)(ArchiveReader&);
    const DecodeFunction& cached = cachedDecoderFor(className);
    const PlainDecode* plain = cached.target<PlainDecode>();
    const PlainDecode plainDecode = plain ? *plain : nullptr;
    const DecodeFunction decode = plainDecode ? DecodeFunction() : cached;
    if (!plainDecode && !decode) {
        fail(QStringLiteral("unknown archived class \"%1\"").arg(className.left(64)));
        return {};
    }
    Ref<Object> object = plainDecode ? plainDecode(*this) : decode(*this);
    if (!ok())
        return {};
    if (!object) {
        fail(QStringLiteral("a damaged \"%1\"").arg(className));
        return {};
    }
    object->setMutable(flags & FlagMutable);
    object->retain();
    _objects[slot] = object.get();
    return Value(object);
}

void ArchiveReader::rewind(const Mark& mark)
{
    _pos = mark.pos;
    _depth = mark.depth;
    _error.clear(); // no failure comes before a mark: reading stops at the first
    _flatSlotReferenced = false;
    while (_objects.size() > mark.objects) {
        if (Object* object = _objects.back())
            object->release();
        _objects.pop_back();
    }
    _strings.resize(mark.strings);
    _flatSlots.resize(mark.flatSlots);
}

bool ArchiveReader::decodeFieldEntries(std::vector<ArchiveFieldEntry>& entries)
{
    // The same checks as reading the dictionaries would make, and those that keep the entries
    // what the dictionaries would hold: both levels mutable, no inner dictionary empty or given
    // as a reference, no key twice (a dictionary keeps a repeated key's first place).
    auto dictionaryHeader = [&](qsizetype& count) {
        if (getByte() != TagDictionary || !ok() || _depth >= MaxDepth)
            return false;
        if (!(getByte() & FlagMutable) || !ok())
            return false;
        count = decodeCount();
        return ok();
    };
    const size_t first = entries.size();
    const std::uint64_t outer = _objects.size();
    qsizetype fields = 0;
    if (!dictionaryHeader(fields))
        return false;
    ++_depth;
    _objects.push_back(nullptr);
    _flatSlots.push_back(outer);
    for (qsizetype f = 0; f < fields; ++f) {
        const QString field = decodeString();
        const size_t fieldStart = entries.size();
        const std::uint64_t inner = _objects.size();
        qsizetype keys = 0;
        if (!ok() || !dictionaryHeader(keys) || keys == 0)
            return false;
        for (size_t i = first; i < fieldStart; ++i)
            if (entries[i].field == field)
                return false;
        ++_depth;
        _objects.push_back(nullptr);
        _flatSlots.push_back(inner);
        for (qsizetype k = 0; k < keys; ++k) {
            QString key = decodeString();
            Value value = decodeValue();
            if (!ok() || value.isNil())
                return false;
            for (size_t i = fieldStart; i < entries.size(); ++i)
                if (entries[i].key == key)
                    return false;
            entries.push_back({field, std::move(key), std::move(value)});
        }
        --_depth;
    }
    --_depth;
    return true;
}

qsizetype ArchiveReader::decodeArrayHeader(int nesting)
{
    if (getByte() != TagArray || !ok() || nesting < 0 || _depth + nesting >= MaxStreamedDepth)
        return -1;
    getByte(); // its flags: the decoder's own form is what the caller keeps
    const qsizetype count = decodeCount();
    return ok() ? count : -1;
}

qsizetype ArchiveReader::decodeDictionaryHeader(int nesting)
{
    if (getByte() != TagDictionary || !ok() || nesting < 0 || _depth + nesting >= MaxStreamedDepth)
        return -1;
    getByte();
    const qsizetype count = decodeCount();
    return ok() ? count : -1;
}

bool ArchiveReader::decodeInteger(Value& integer)
{
    if (_pos >= _end || (std::uint8_t(_data[_pos]) != TagInt && std::uint8_t(_data[_pos]) != TagUInt))
        return false;
    integer = decodeValue();
    return ok() && integer.type() == Value::Type::Integer;
}

} // namespace ziv
