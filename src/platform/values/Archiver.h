// The keyless archiver: the whole value graph to bytes and back, in our own versioned format.
//
// Layout: the magic "ZIVARCH" plus a zero byte, a little-endian 16-bit format version, then the
// root value. A shared object (array, dictionary, any Object kind) is written once and later
// referred to by number, so it is restored shared; keys and short strings are written once per
// distinct text. A value that contains itself cannot be archived: property lists have no cycles,
// and a cycle restored from a hostile file would never be freed.
//
// The reader accepts any bytes. Truncated, damaged or foreign input gives nil and an error text,
// never a crash, a hang or an allocation larger than the input can justify.
#pragma once

#include "platform/values/Value.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

namespace ziv {

// The item levels below its top item an outline may have: its nodes are written and read as
// streamed containers (see ArchiveWriter::beginArray, ArchiveReader::decodeArrayHeader).
inline constexpr int kArchiveOutlineLevels = 10000;

// Takes the pieces of an archive in order as they are written.
using ArchiveChunkSink = std::function<void(const QByteArray&)>;

QByteArray archivedDataWithRootObject(const Value& root, QString* error = nullptr);
Value unarchiveObjectWithData(const QByteArray& data, QString* error = nullptr);
// As unarchiveObjectWithData, for a caller that holds the only copy of `data` and gives it up:
// the pages of each dictionary part decoded are handed back to the system at once (their bytes
// read as zeros afterwards), so that a large file and all it decodes to are never held together.
Value unarchiveObjectConsumingData(const QByteArray& data, QString* error = nullptr);
// Given the value of each part of a dictionary or array stored in parts (a dictionary or an array)
// on the worker that decoded it, before the parts are joined and while the part is held by
// nothing else: it may change the part's values or put another container of the same kind in its
// place. A reader that turns what it reads into forms of its own does so side by side, and what
// each part decoded to goes before the parts are joined. Called from several threads at once.
using ArchivePartTransform = std::function<void(Value& part)>;
class ArchiveReader;
struct ReadableArchiveTree;
// Given the reader at the value of each entry of a dictionary stored in parts, on the worker that
// decodes the part (called from several threads at once): it may read the value itself, in a form
// of its own, and answer what it made; or answer nil, and the value is read as usual from where it
// starts, whatever the decoder read meanwhile. A reader that makes its own objects of a million
// entries so spares making their dictionaries first.
using ArchiveEntryDecoder = std::function<Value(ArchiveReader& reader)>;
// Given a reader at the start of each part of an array stored in parts (the outermost parts only),
// on the worker that decodes the part (called from several threads at once): it may read the
// whole part in a form of its own and answer the array it made, which stands for the part as it
// is (no transform is given it); or answer nil, and the part is read as usual from its start. A
// reader that turns a million small dictionaries into a block of numbers so never makes them.
using ArchivePartDecoder = std::function<Value(ArchiveReader& reader)>;
// As unarchiveObjectWithData (or, with `consuming`, unarchiveObjectConsumingData), handing each
// part to `transform`, and, when given, the value of each entry of a dictionary part first to
// `entryDecoder`.
// With a `partDecoder`, each part of an array stored in parts goes to it first.
Value unarchiveObjectTransformingParts(const QByteArray& data, bool consuming, const ArchivePartTransform& transform,
    QString* error = nullptr, const ArchiveEntryDecoder& entryDecoder = {}, const ArchivePartDecoder& partDecoder = {});

// An entry of a dictionary of dictionaries read as one run (ArchiveReader::decodeFieldEntries):
// the outer key, the inner key and the inner value.
struct ArchiveFieldEntry {
    QString field;
    QString key;
    Value value;
};
// True when the bytes start with the archive's magic (a cheap test before a full read).
bool isArchiveData(const QByteArray& data);
// Keys the program looks up often: an archive read afterwards gives its keys of the same text
// the program's own copies, so that lookups find them by identity before comparing characters.
void registerInternedStrings(std::initializer_list<QString> strings);

class ArchiveWriter {
public:
    ArchiveWriter();
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // For Object kinds' encode(): the primitives their bodies are made of.
    void encodeValue(const Value& value);
    void encodeBool(bool v) { putByte(v ? 1 : 0); }
    void encodeInt(std::int64_t v);
    void encodeUInt(std::uint64_t v);
    void encodeDouble(double v);
    void encodeString(const QString& s);
    void encodeBytes(const QByteArray& bytes);
    // Marks the archive as failed (a kind that cannot be written); the first error is kept.
    void fail(const QString& message);

    bool ok() const { return _error.isEmpty(); }
    const QString& error() const { return _error; }
    QByteArray takeData();
    // The bytes written, or nothing when the archive failed; `error` (where given) gets the
    // failure, or is cleared.
    QByteArray takeDataOrError(QString* error);
    // Room for this many bytes of output, so that a large archive is not copied as it grows.
    void reserve(qsizetype bytes);
    // The bytes written so far.
    qsizetype size() const { return _size; }
    // The room reserved past the bytes written, until the output next grows: a caller may have
    // its pages faulted in on another core while the archive is written (their contents are
    // never changed that way).
    char* spareRoom() const { return _data ? _data + _size : nullptr; }
    qsizetype spareRoomSize() const { return _out.size() - _size; }
    // Hands the archive over in pieces of about `length` bytes while it is being written, so that
    // it can be compressed meanwhile and never lies whole in memory; takeData() then answers the
    // rest. The pieces joined are the archive; after a failure they are no archive at all.
    void setChunkSink(qsizetype length, ArchiveChunkSink sink);

    // Containers written entry by entry, for graphs too large to build first (the nodes of an
    // outline, the items of a register). Each is read back as the array or dictionary it stands
    // for; nothing in the archive can refer to it. `count` entries must follow: values for an
    // array, key and value pairs for a dictionary. end() closes the container. They may nest
    // deeper than values are read whole: as deep as an outline's nodes (kArchiveOutlineLevels),
    // for a reader that decodes them in a loop of its own.
    void beginArray(qsizetype count, bool isMutable = true);
    void beginDictionary(qsizetype count, bool isMutable = true);
    // A key of a dictionary begun above. Keys that name one thing each (item ids) are written out
    // instead of entering the table of shared strings.
    void encodeKey(const QString& key, bool shared = true) { writeString(key, shared); }
    void end();
    // A value that the caller knows appears once in this archive: its own container is written
    // without an identity lookup even when other holders outside the archive share it.
    void encodeUnsharedValue(const Value& value);

    // A dictionary or an array in parts that a reader decodes side by side, for the files of large
    // outlines. Each part is a container of the same kind written by a writer of its own
    // (partWriter()), with its own numbering of strings and objects, so that nothing in one part
    // refers into another; it is read back as one container of every part's entries, in order.
    // `count` parts must follow through encodePart(); end() closes the container.
    void beginDictionaryParts(qsizetype count, bool isMutable = true);
    void beginArrayParts(qsizetype count, bool isMutable = true);
    void encodePart(ArchiveWriter& part);
    // As encodePart, with the bytes a sound part writer gave up (takeData()): for parts written
    // side by side and handed on in order.
    void encodePartData(const QByteArray& bytes);
    static ArchiveWriter partWriter() { return ArchiveWriter(false); }

private:
    explicit ArchiveWriter(bool header);
    void writeString(const QString& s, bool share);
    void writeObject(const Value& value, bool shared);
    void beginContainer(std::uint8_t tag, qsizetype count, bool isMutable);
    char* room(qsizetype n)
    {
        if (_size + n > _out.size())
            return grow(n);
        char* p = _data + _size;
        _size += n;
        return p;
    }
    char* grow(qsizetype n);
    void putByte(std::uint8_t b) { *room(1) = char(b); }
    void putVarint(std::uint64_t v);
    void putFixed64(std::uint64_t v);

    // Open-addressing tables: an outline archives a million objects and strings, and a node per
    // entry would cost more than the writing itself.
    struct ObjectSlot {
        const Object* object = nullptr;
        std::uint64_t number = 0;
        bool done = false; // false while its contents are being written
    };
    struct StringSlot {
        std::size_t hash = 0;
        std::uint32_t number = 0;
        bool used = false;
    };
    ObjectSlot* findOrAddObject(const Object* object, bool& found);
    bool findOrAddString(const QString& s, std::uint64_t& number);
    bool findOrAddStringByHash(const QString& s, std::uint64_t& number);

    struct RecentString {
        const QChar* text = nullptr;
        qsizetype size = 0;
        std::uint32_t number = 0;
    };
    RecentString _recentStrings[64];
    QByteArray _out; // sized ahead; _size bytes of it are written
    ArchiveChunkSink _chunkSink;
    qsizetype _chunkLength = 0;
    char* _data = nullptr;
    qsizetype _size = 0;
    std::uint64_t _trackedCount = 0;
    QString _error;
    std::vector<ObjectSlot> _objectSlots;
    std::uint64_t _objectCount = 0;
    std::vector<StringSlot> _stringSlots;
    std::vector<QString> _strings;
    int _depth = 0;
};

class ArchiveReader {
public:
    explicit ArchiveReader(const QByteArray& data, qsizetype offset = 0);
    // Hands each decoded dictionary part's whole pages back to the system (see
    // unarchiveObjectConsumingData).
    void setConsumingData(bool consuming) { _consuming = consuming; }
    // Not owned; must outlive the reading.
    void setPartTransform(const ArchivePartTransform* transform) { _partTransform = transform; }
    // Not owned; must outlive the reading.
    void setEntryDecoder(const ArchiveEntryDecoder* decoder) { _entryDecoder = decoder; }
    // Not owned; must outlive the reading.
    void setPartDecoder(const ArchivePartDecoder* decoder) { _partDecoder = decoder; }
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // For Object kinds' decode functions. After a failure every call answers an empty value
    // and ok() is false; callers may read on and check once at the end.
    Value decodeValue();
    bool decodeBool();
    std::int64_t decodeInt();
    std::uint64_t decodeUInt();
    double decodeDouble();
    QString decodeString();
    QByteArray decodeBytes();
    // A count of items that each take at least one byte: refused when the rest cannot hold it.
    qsizetype decodeCount();
    void fail(const QString& message);

    bool ok() const { return _error.isEmpty(); }
    const QString& error() const { return _error; }
    bool atEnd() const { return _pos >= _end; }
    // Whether reading stopped where values nest deeper than this reader recurses.
    bool nestedTooDeep() const { return _nestedTooDeep; }

    // For an entry decoder: reads a mutable dictionary whose values are non-empty mutable
    // dictionaries, none of them met elsewhere in the archive and no key given twice, as the
    // entries of the inner dictionaries in order, appended to `entries`. Answers false for
    // anything else (and for a damaged archive); what was read then is for the caller to give up,
    // as the entry decoder does by answering nil. Should the archive refer to one of the
    // dictionaries later, the part is read again without the entry decoder.
    bool decodeFieldEntries(std::vector<ArchiveFieldEntry>& entries);

    // For a part decoder that reads a part of plain containers in a form of its own. The header
    // of the array (or dictionary) that comes next, `nesting` levels inside the reader's own depth:
    // its count of elements (or entries); or -1 for anything else, or where it would nest deeper
    // than reading it allows. A container read so takes no object number: a decoder that meets
    // anything but these headers, strings and integers answers nil, and the part is read as usual.
    qsizetype decodeArrayHeader(int nesting);
    qsizetype decodeDictionaryHeader(int nesting);
    // The integer that comes next; false for anything else.
    bool decodeInteger(Value& integer);

    using DecodeFunction = std::function<Ref<Object>(ArchiveReader&)>;
    // Kinds outside the platform may add themselves; the platform's own are built in.
    static void registerClass(const QString& className, DecodeFunction decode);

private:
    // A reader of the bytes [begin, end) of data that belong to one part of a dictionary in parts.
    ArchiveReader(const char* data, qsizetype begin, qsizetype end, int depth);
    friend ReadableArchiveTree unarchiveReadableTree(const QByteArray& data);
    // As decodeValue, keeping an array or dictionary cut short or damaged inside with what was read
    // of it before the damage (see unarchiveReadableTree).
    Value decodeReadableValue();
    Value decodeParts(std::uint8_t tag, std::uint8_t flags);
    bool need(qsizetype n);
    std::uint8_t getByte();
    std::uint64_t getVarint();
    std::uint64_t getFixed64();
    Value decodeObjectBody(std::uint8_t tag);
    // Where an entry decoder started, to read the entry again as usual when it declines.
    struct Mark {
        qsizetype pos;
        size_t objects;
        size_t strings;
        size_t flatSlots;
        int depth;
    };
    Mark mark() const { return {_pos, _objects.size(), _strings.size(), _flatSlots.size(), _depth}; }
    void rewind(const Mark& mark);

    const char* _data;
    qsizetype _pos;
    qsizetype _end;
    QString _error;
    // Every object and string read so far, for the references that follow; in blocks, so that
    // growing them never holds two copies of a million entries at once. Objects are held by a
    // reference each (null while an object is being read): one word where a value takes two.
    std::deque<Object*> _objects;
    std::vector<Value> _recentDecimals;
    size_t _decimalsReplaced = 0;
    std::deque<QString> _strings;
    int _depth = 0;
    bool _consuming = false;
    const ArchivePartTransform* _partTransform = nullptr;
    const ArchiveEntryDecoder* _entryDecoder = nullptr;
    const ArchivePartDecoder* _partDecoder = nullptr;
    // The next dictionary read is a part's own, whose entries go to the entry decoder.
    bool _partRootPending = false;
    // The object numbers of dictionaries read as field entries, which no object stands for, in
    // increasing order; set when the archive refers to one of them.
    std::vector<std::uint64_t> _flatSlots;
    bool _flatSlotReferenced = false;
    bool _isPartReader = false;
    // Reading stopped where values nest deeper than this reader recurses.
    bool _nestedTooDeep = false;
};

} // namespace ziv
