// The archiver: every kind round trips exactly, sharing survives, and any bytes read safely.
#include "platform/files/FileWrapper.h"
#include "platform/text/AttributedString.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/values/ArchiveParts.h"
#include "platform/values/ArchiveReadableEntries.h"
#include "platform/values/Archiver.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <random>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

using namespace ziv;

namespace {

Value roundTrip(const Value& v)
{
    QString error;
    QByteArray bytes = archivedDataWithRootObject(v, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    Value back = unarchiveObjectWithData(bytes, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return back;
}

} // namespace

TEST(ArchiveRoundTrip, EveryKindComesBackEqualWithItsKind)
{
    Ref<FileWrapper> folder = FileWrapper::directoryWithFileWrappers();
    folder->addRegularFileWithContents("bytes", "a.txt");
    folder->addFileWrapper(FileWrapper::symbolicLinkWithDestination("../elsewhere"));
    const Value cases[] = {
        Value(),
        Value::null(),
        Value(true),
        Value(false),
        Value::integer(-128, NumberKind::Int8),
        Value::integer(32767, NumberKind::Int16),
        Value(-5),
        Value(std::int64_t(-9000000000000000000LL)),
        Value::unsignedInteger(255, NumberKind::UInt8),
        Value::unsignedInteger(0xFFFFFFFFFFFFFFFFull),
        Value(1.5f),
        Value(3.141592653589793),
        Value::decimal("-1234567890123456789012345.000001"),
        Value(""),
        Value("plain"),
        Value(QString::fromUtf16(u"\u00e9t\u00e9 \u65e5\u672c \U0001F600")),
        Value(QString(QChar(0xD800))), // an unpaired surrogate survives
        Value::data(QByteArray("\0\1\2\xff", 4)),
        Value::date(1.5e9 + 0.25),
        Value::point(QPointF(1.5, -2)),
        Value::size(QSizeF(640, 480)),
        Value::range({7, 3}),
        Value::range({Range::NotFound, 0}),
        Value::rect(QRectF(1, 2, 3.5, 4)),
        Value(Array::create({1, "two", Array::create()})),
        Value(Dictionary::create({{"z", 1}, {"a", Dictionary::create()}})),
        Value(folder),
    };
    for (const Value& v : cases) {
        Value back = roundTrip(v);
        EXPECT_EQ(back.type(), v.type()) << v.description().toStdString();
        EXPECT_EQ(back.numberKind(), v.numberKind()) << v.description().toStdString();
        EXPECT_TRUE(back == v) << v.description().toStdString() << " came back as "
                               << back.description().toStdString();
    }
    Ref<Dictionary> ordered
        = roundTrip(Value(Dictionary::create({{"z", 1}, {"a", 2}, {"m", 3}}))).toDictionary();
    EXPECT_EQ(ordered->allKeys(), QStringList({"z", "a", "m"}));
}

// Stored files and other processes read these bytes: fixed-width numbers are written low byte
// first whatever the machine, and read back from those bytes.
TEST(ArchiveBytes, FixedWidthNumbersAreLittleEndian)
{
    struct Case {
        Value value;
        QByteArray bytes; // the number's own bytes as the archive holds them
    };
    const Case cases[] = {
        {Value(3.141592653589793), QByteArray::fromHex("182d4454fb210940")},
        {Value::date(1.5e9 + 0.25), QByteArray::fromHex("000010c00b5ad641")},
        {Value(1.5f), QByteArray::fromHex("0000c03f")},
        {Value::point(QPointF(-2, 0.5)), QByteArray::fromHex("00000000000000c0000000000000e03f")},
    };
    for (const Case& c : cases) {
        QString error;
        const QByteArray archive = archivedDataWithRootObject(c.value, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(archive.endsWith(c.bytes)) << c.value.description().toStdString() << ": "
                                               << archive.toHex().toStdString();
        EXPECT_TRUE(unarchiveObjectWithData(archive, &error) == c.value) << c.value.description().toStdString();
    }
}

TEST(ArchiveRoundTrip, SharedObjectsComeBackSharedAndMutabilityIsKept)
{
    Ref<Dictionary> shared = Dictionary::create({{"value", "x"}});
    Ref<Array> frozen = Array::create({1});
    frozen->setMutable(false);
    Ref<Array> root = Array::create({shared, shared, frozen, Array::create({shared})});

    Ref<Array> back = roundTrip(Value(root)).toArray();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->objectAtIndex(0).isIdenticalTo(back->objectAtIndex(1)));
    EXPECT_TRUE(back->objectAtIndex(0).isIdenticalTo(back->objectAtIndex(3).toArray()->objectAtIndex(0)));
    EXPECT_FALSE(back->objectAtIndex(0).isIdenticalTo(Value(shared)));
    EXPECT_FALSE(back->objectAtIndex(2).toArray()->isMutable());
    EXPECT_TRUE(back->isMutable());
}

// References to what was read before: an object met again (array, dictionary or any other
// kind) comes back as the same object with its own kind, and a string met again comes back
// equal, whether its number takes one byte or more.
TEST(ArchiveRoundTrip, ReferencesComeBackAsTheKindAndTextFirstRead)
{
    Ref<Array> list = Array::create({1, "two"});
    Ref<Dictionary> fields = Dictionary::create({{"value", "x"}});
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("styled"));
    Ref<ParagraphStyle> style = ParagraphStyle::create();
    const Value objects[] = {Value(list), Value(fields), Value(text), Value(style)};
    Ref<Array> root = Array::create();
    for (const Value& object : objects) {
        root->addObject(object);
        root->addObject(object);
    }
    // Past a hundred and twenty-eight strings their numbers take two bytes.
    for (int i = 0; i < 300; ++i)
        root->addObject(QStringLiteral("s%1").arg(i));
    for (int i = 299; i >= 0; --i)
        root->addObject(Dictionary::create({{QStringLiteral("s%1").arg(i), QStringLiteral("s%1").arg(i)}}));

    Ref<Array> back = roundTrip(Value(root)).toArray();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count(), root->count());
    for (qsizetype i = 0; i < 8; i += 2) {
        const Value first = back->objectAtIndex(i);
        const Value again = back->objectAtIndex(i + 1);
        EXPECT_EQ(again.type(), root->objectAtIndex(i).type()) << i;
        EXPECT_TRUE(again.isIdenticalTo(first)) << i;
        EXPECT_TRUE(again == root->objectAtIndex(i)) << i;
    }
    EXPECT_TRUE(back->objectAtIndex(1).toArray());
    EXPECT_TRUE(back->objectAtIndex(3).toDictionary());
    EXPECT_TRUE(back->objectAtIndex(5).as<AttributedString>());
    EXPECT_TRUE(back->objectAtIndex(7).as<ParagraphStyle>());
    for (qsizetype i = 8; i < back->count(); ++i)
        EXPECT_TRUE(back->objectAtIndex(i) == root->objectAtIndex(i)) << i;
}

namespace {

// A dictionary of `parts` parts of `perPart` entries: keys "0", "1", ... in order, each value a
// dictionary holding an array shared by every entry of its part.
QByteArray dictionaryInParts(int parts, int perPart)
{
    ArchiveWriter writer;
    writer.beginDictionaryParts(parts);
    for (int p = 0; p < parts; ++p) {
        ArchiveWriter part = ArchiveWriter::partWriter();
        const Ref<Array> shared = Array::create({p});
        part.beginDictionary(perPart);
        for (int i = 0; i < perPart; ++i) {
            part.encodeKey(QString::number(p * perPart + i), false);
            part.encodeValue(
                Value(Dictionary::create({{"value", QStringLiteral("text %1").arg(i)}, {"list", shared}})));
        }
        part.end();
        writer.encodePart(part);
    }
    writer.end();
    EXPECT_TRUE(writer.ok());
    return writer.takeData();
}

} // namespace

// Each part numbers its own strings and objects and the reader joins the parts, in order, into
// one dictionary, decoding them side by side.
TEST(ArchiveRoundTrip, ADictionaryInPartsReadsBackAsOneDictionary)
{
    for (auto [parts, perPart] : {std::pair {0, 0}, {1, 3}, {5, 40}, {32, 7}}) {
        QString error;
        const Ref<Dictionary> back
            = unarchiveObjectWithData(dictionaryInParts(parts, perPart), &error).toDictionary();
        ASSERT_TRUE(back) << error.toStdString();
        ASSERT_EQ(back->count(), parts * perPart);
        EXPECT_TRUE(back->isMutable());
        int at = 0;
        for (const auto& entry : *back) {
            const int p = at / perPart;
            EXPECT_EQ(entry.key, QString::number(at));
            const Ref<Dictionary> value = entry.value.toDictionary();
            ASSERT_TRUE(value);
            EXPECT_EQ(value->objectForKey("value").toString(), QStringLiteral("text %1").arg(at % perPart));
            EXPECT_EQ(value->arrayForKey("list")->objectAtIndex(0).toInt(), p);
            // Shared within its part, never across parts.
            const Value first
                = back->objectForKey(QString::number(p * perPart)).toDictionary()->objectForKey("list");
            EXPECT_TRUE(value->objectForKey("list").isIdenticalTo(first));
            if (p > 0)
                EXPECT_FALSE(value->objectForKey("list").isIdenticalTo(
                    back->objectForKey("0").toDictionary()->objectForKey("list")));
            ++at;
        }
    }
}

// A reader that takes a large dictionary part by part keeps the root's parts unjoined: their
// entries, joined afterwards, are the dictionary read whole; a failed read leaves no parts, and
// without the holder the parts are joined as ever.
TEST(ArchiveRoundTrip, ARootDictionaryInPartsCanBeKeptInItsParts)
{
    const QByteArray bytes = dictionaryInParts(5, 40);
    const Ref<Dictionary> whole = unarchiveObjectWithData(bytes).toDictionary();
    ASSERT_TRUE(whole);
    std::vector<Ref<Dictionary>> parts;
    Value root;
    {
        KeptRootDictionaryParts kept;
        root = unarchiveObjectWithData(bytes);
        parts = kept.take();
    }
    const Ref<Dictionary> joined = root.toDictionary();
    ASSERT_TRUE(joined);
    EXPECT_TRUE(joined->isEmpty());
    EXPECT_TRUE(joined->isMutable());
    ASSERT_EQ(parts.size(), 5u);
    for (const Ref<Dictionary>& part : parts) {
        EXPECT_EQ(part->count(), 40);
        EXPECT_TRUE(part->isMutable());
    }
    joinDictionaryParts(*joined, parts);
    EXPECT_EQ(joined->allKeys(), whole->allKeys());
    EXPECT_EQ(Value(joined), Value(whole));

    for (const QByteArray& damaged : {bytes + QByteArray("x"), bytes.left(bytes.size() - 3)}) {
        KeptRootDictionaryParts kept;
        EXPECT_TRUE(unarchiveObjectWithData(damaged).isNil());
        EXPECT_TRUE(kept.take().empty());
    }
    EXPECT_EQ(unarchiveObjectWithData(bytes).toDictionary()->count(), 200);
}

// An array in parts reads back as the one array of every part's elements, in order.
TEST(ArchiveRoundTrip, AnArrayInPartsReadsBackAsOneArray)
{
    ArchiveWriter writer;
    writer.beginArrayParts(3);
    for (int p = 0; p < 3; ++p) {
        ArchiveWriter part = ArchiveWriter::partWriter();
        part.beginArray(p + 1);
        for (int i = 0; i <= p; ++i)
            part.encodeValue(Value(Dictionary::create({{"ID", p * 10 + i}})));
        part.end();
        writer.encodePart(part);
    }
    writer.end();
    QString error;
    const Ref<Array> back = unarchiveObjectWithData(writer.takeData(), &error).toArray();
    ASSERT_TRUE(back) << error.toStdString();
    QList<int> ids;
    for (const Value& node : *back)
        ids.append(node.toDictionary()->objectForKey("ID").toInt());
    EXPECT_EQ(ids, QList<int>({0, 10, 11, 20, 21, 22}));
    // A part of an array that holds a dictionary is refused.
    const QByteArray header("ZIVARCH\0\1\0", 10);
    EXPECT_TRUE(unarchiveObjectWithData(header + QByteArray("\x19\x01\x01\x03\x15\x01\x00", 7), &error).isNil());
    EXPECT_FALSE(error.isEmpty());
}

// A reader given the only copy of a large archive hands back the pages of each part it has
// decoded; what it answers is the same as from a reader that keeps them.
TEST(ArchiveRoundTrip, ReadingConsumingTheBytesAnswersTheSame)
{
    QByteArray bytes = dictionaryInParts(4, 2000);
    ASSERT_GT(bytes.size(), 16 * 4096);
    const Value kept = unarchiveObjectWithData(bytes);
    ASSERT_TRUE(kept.isDictionary());
    QString error;
    const Value consumed = unarchiveObjectConsumingData(bytes, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(consumed, kept);
    EXPECT_GT(bytes.count('\0'), bytes.size() / 2); // the decoded parts' pages went back
}

namespace {

// The entry decoder of the tests: an entry read as field entries comes back as the array of its
// (field, key, value) triples.
Value triplesOfFieldEntries(ArchiveReader& reader)
{
    std::vector<ArchiveFieldEntry> entries;
    if (!reader.decodeFieldEntries(entries))
        return {};
    Ref<Array> triples = Array::create();
    for (ArchiveFieldEntry& entry : entries)
        triples->addObject(Array::create({entry.field, entry.key, entry.value}));
    return Value(triples);
}

// The same triples of a dictionary of dictionaries read as usual.
Value triplesOfDictionary(const Value& value)
{
    Ref<Array> triples = Array::create();
    value.toDictionary()->forEach([&](const QString& field, const Value& fieldValue) {
        fieldValue.toDictionary()->forEach([&](const QString& key, const Value& inner) {
            triples->addObject(Array::create({field, key, inner}));
        });
    });
    return Value(triples);
}

Ref<Dictionary> frozen(Ref<Dictionary> dictionary)
{
    dictionary->setMutable(false);
    return dictionary;
}

} // namespace

// Entries of a dictionary in parts read straight as field entries are those the dictionaries
// would hold, in order; an entry that is anything else is read as usual, and a part that refers
// to a dictionary read as entries is read again as usual, every entry of it.
TEST(ArchiveEntryDecoding, FieldEntriesAreTheDictionariesEntriesOrTheEntryIsReadAsUsual)
{
    const Ref<Dictionary> sharedBefore = Dictionary::create({{"k", 1}});
    const Ref<Dictionary> sharedAfter = Dictionary::create({{"k", 2}});
    const Ref<Dictionary> wholeSharedAfter = Dictionary::create({{"_f", Dictionary::create({{"k", 3}})}});
    struct Case {
        const char* key;
        std::function<void(ArchiveWriter&)> write;
        bool flat;
    };
    auto value = [](Value v) { return [v](ArchiveWriter& w) { w.encodeValue(v); }; };
    const std::vector<std::vector<Case>> parts = {
        {
            {"plain",
                value(Dictionary::create({{"_f1", Dictionary::create({{"a", 1}, {"b", "text"}})},
                    {"_f2", Dictionary::create({{"c", Array::create({1, 2})}, {"d", Value::data(QByteArray("xy"))}, {"e", Dictionary::create({{"x", 1}})}})}})),
                true},
            {"no fields", value(Dictionary::create()), true},
            {"immutable outer", value(frozen(Dictionary::create({{"_f", Dictionary::create({{"a", 1}})}}))), false},
            {"immutable inner", value(Dictionary::create({{"_f", frozen(Dictionary::create({{"a", 1}}))}})), false},
            {"empty inner", value(Dictionary::create({{"_f", Dictionary::create()}})), false},
            {"a number as a field", value(Dictionary::create({{"_f", 5}})), false},
            {"an array as a field", value(Dictionary::create({{"_f", Array::create({1})}})), false},
            {"not a dictionary", value(Value("text")), false},
            // The shared dictionary is met first as a value, then given as a field by reference.
            {"holds a shared value", value(Dictionary::create({{"_f", Dictionary::create({{"sub", sharedBefore}})}})),
                true},
            {"a field by reference", value(Dictionary::create({{"_g", sharedBefore}})), false},
            {"a key twice",
                [](ArchiveWriter& w) {
                    w.beginDictionary(1);
                    w.encodeKey("_f");
                    w.beginDictionary(2);
                    w.encodeKey("a");
                    w.encodeValue(1);
                    w.encodeKey("a");
                    w.encodeValue(2);
                    w.end();
                    w.end();
                },
                false},
            {"a field twice",
                [](ArchiveWriter& w) {
                    w.beginDictionary(2);
                    for (int i = 0; i < 2; ++i) {
                        w.encodeKey("_f");
                        w.beginDictionary(1);
                        w.encodeKey(i ? "b" : "a");
                        w.encodeValue(i);
                        w.end();
                    }
                    w.end();
                },
                false},
        },
        {
            {"plain before", value(Dictionary::create({{"_f", Dictionary::create({{"a", 1}})}})), false},
            {"a field met again later", value(Dictionary::create({{"_f", sharedAfter}})), false},
            {"refers to it", value(Dictionary::create({{"_h", Dictionary::create({{"again", sharedAfter}})}})), false},
        },
        {
            {"met again whole later", value(wholeSharedAfter), false},
            {"refers to the whole", value(Dictionary::create({{"_h", Dictionary::create({{"again", wholeSharedAfter}})}})),
                false},
        },
    };
    ArchiveWriter writer;
    writer.beginDictionaryParts(qsizetype(parts.size()));
    for (const std::vector<Case>& cases : parts) {
        ArchiveWriter part = ArchiveWriter::partWriter();
        part.beginDictionary(qsizetype(cases.size()));
        for (const Case& c : cases) {
            part.encodeKey(QString::fromLatin1(c.key), false);
            c.write(part);
        }
        part.end();
        ASSERT_TRUE(part.ok()) << part.error().toStdString();
        writer.encodePart(part);
    }
    writer.end();
    const QByteArray bytes = writer.takeData();

    QString error;
    const Ref<Dictionary> usual = unarchiveObjectWithData(bytes, &error).toDictionary();
    ASSERT_TRUE(usual) << error.toStdString();
    const Ref<Dictionary> read
        = unarchiveObjectTransformingParts(bytes, false, {}, &error, triplesOfFieldEntries).toDictionary();
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->allKeys(), usual->allKeys());
    for (const std::vector<Case>& cases : parts)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            const Value got = read->objectForKey(QString::fromLatin1(c.key));
            const Value expected = usual->objectForKey(QString::fromLatin1(c.key));
            if (c.flat) {
                EXPECT_EQ(got, triplesOfDictionary(expected));
            } else {
                ASSERT_EQ(got, expected);
                EXPECT_EQ(got.toObjectPointer() && got.toObjectPointer()->isMutable(),
                    expected.toObjectPointer() && expected.toObjectPointer()->isMutable());
            }
        }
    // What was shared is still shared, across the two ways of reading the entries.
    const Value sub = read->objectForKey("holds a shared value").toArray()->objectAtIndex(0).toArray()->objectAtIndex(2);
    EXPECT_TRUE(sub.isIdenticalTo(read->dictionaryForKey("a field by reference")->objectForKey("_g")));
    EXPECT_TRUE(read->dictionaryForKey("a field met again later")->objectForKey("_f").isIdenticalTo(
        read->dictionaryForKey("refers to it")->dictionaryForKey("_h")->objectForKey("again")));
    EXPECT_TRUE(read->objectForKey("met again whole later")
                    .isIdenticalTo(read->dictionaryForKey("refers to the whole")->dictionaryForKey("_h")->objectForKey("again")));
}

// Damaged bytes fail alike with and without an entry decoder: it gives up whatever it cannot
// read, and the usual reading then meets the damage.
TEST(ArchiveEntryDecoding, DamagedBytesFailAsWithoutTheDecoder)
{
    ArchiveWriter writer;
    writer.beginDictionaryParts(2);
    for (int p = 0; p < 2; ++p) {
        ArchiveWriter part = ArchiveWriter::partWriter();
        part.beginDictionary(20);
        for (int i = 0; i < 20; ++i) {
            part.encodeKey(QString::number(p * 100 + i), false);
            part.encodeValue(Value(Dictionary::create({{"_field_item", Dictionary::create({{"unique id", p * 100 + i}})},
                {"_field_text", Dictionary::create({{"value", QStringLiteral("text %1").arg(i)}, {"size", 1.5}})}})));
        }
        part.end();
        writer.encodePart(part);
    }
    writer.end();
    const QByteArray bytes = writer.takeData();
    std::mt19937 random(2024);
    std::uniform_int_distribution<qsizetype> at(12, bytes.size() - 1);
    for (int round = 0; round < 400; ++round) {
        QByteArray damaged = bytes;
        const qsizetype where = at(random);
        damaged[where] = char(damaged[where] ^ (1 << (round % 8)));
        if (round % 5 == 0)
            damaged.truncate(where);
        QString usualError, decodedError;
        const Value usual = unarchiveObjectWithData(damaged, &usualError);
        const Value decoded = unarchiveObjectTransformingParts(damaged, false, {}, &decodedError, triplesOfFieldEntries);
        SCOPED_TRACE(round);
        ASSERT_EQ(decodedError, usualError);
        ASSERT_EQ(decoded.isNil(), usual.isNil());
        // Compared as archived: a damaged number may read as NaN, which equals nothing.
        if (const Ref<Dictionary> read = decoded.toDictionary())
            read->forEach([&](const QString& key, const Value& value) {
                const Value expected = usual.toDictionary()->objectForKey(key);
                EXPECT_EQ(archivedDataWithRootObject(value),
                    archivedDataWithRootObject(
                        value.isArray() && expected.isDictionary() ? triplesOfDictionary(expected) : expected));
            });
    }
}

// The entries of a dictionary in parts read with an entry decoder keep the keys that are decimal
// texts of numbers as numbers; every way of asking for the keys answers what the usual reading
// does, repeated keys included, and the ways that do not need texts see the same numbers.
TEST(ArchiveEntryDecoding, KeysKeptAsNumbersAnswerAsTheirTexts)
{
    using Parts = std::vector<std::vector<QString>>;
    struct Case {
        const char* name;
        Parts parts;
        qsizetype keys;
    };
    const std::vector<Case> cases = {
        {"distinct",
            {{"12", "0", "007", "-5", "+5", "18446744073709551615", "18446744073709551616", "1e3", "text", "", "99"},
                {"42", "٣", "99999999999999999999"},
                // A part of one entry keeps its key as text.
                {"7"}, {"1", "2", "3"}},
            18},
        // Repeated across parts, as number and text alike: the first place, the later value.
        {"repeated",
            {{"12", "0", "007", "text", "", "7"}, {"12", "text", "42", "0", "٣"}, {"42", "5"}, {"7"},
                {"1", "2", "3", "7"}},
            12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveWriter writer;
        writer.beginDictionaryParts(qsizetype(c.parts.size()));
        int serial = 0;
        for (const std::vector<QString>& keys : c.parts) {
            ArchiveWriter part = ArchiveWriter::partWriter();
            part.beginDictionary(qsizetype(keys.size()));
            for (const QString& key : keys) {
                part.encodeKey(key, false);
                // Alternately read by the decoder and as usual.
                if (serial % 2)
                    part.encodeValue(Value(Dictionary::create({{"_f", Dictionary::create({{"n", serial}})}})));
                else
                    part.encodeValue(serial);
                ++serial;
            }
            part.end();
            writer.encodePart(part);
        }
        writer.end();
        const QByteArray bytes = writer.takeData();
        QString error;
        const Ref<Dictionary> usual = unarchiveObjectWithData(bytes, &error).toDictionary();
        ASSERT_TRUE(usual) << error.toStdString();
        auto read = [&] {
            const Ref<Dictionary> read
                = unarchiveObjectTransformingParts(bytes, false, {}, &error, triplesOfFieldEntries).toDictionary();
            EXPECT_TRUE(read) << error.toStdString();
            return read ? read : Dictionary::create();
        };
        const QStringList keys = usual->allKeys();
        ASSERT_EQ(keys.size(), c.keys);
        auto expectedValue = [&](const QString& key) {
            const Value value = usual->objectForKey(key);
            return value.isDictionary() ? triplesOfDictionary(value) : value;
        };

        // Without texts: numbers where the keys are decimal texts of numbers in parts of more
        // than one entry, texts elsewhere (and everywhere once a repeat is resolved).
        const Ref<Dictionary> numbered = read();
        int at = 0;
        numbered->replaceEachValueByKey([&](const Dictionary::ReadKey& key, Value& value) {
            ASSERT_LT(at, keys.size());
            const QString& text = keys[at++];
            SCOPED_TRACE(text.toStdString());
            bool isNumber = false;
            const std::uint64_t number = text.toULongLong(&isNumber);
            isNumber = isNumber && QString::number(number) == text && text != u"7" && c.keys == 18;
            EXPECT_EQ(key.text == nullptr, isNumber);
            EXPECT_EQ(key.text ? *key.text : QString::number(key.number), text);
            EXPECT_EQ(value, expectedValue(text));
        });
        EXPECT_EQ(at, keys.size());
        std::vector<Value> taken;
        numbered->takeEachValue([&](Value&& value) { taken.push_back(std::move(value)); });
        ASSERT_EQ(taken.size(), size_t(keys.size()));
        for (qsizetype i = 0; i < keys.size(); ++i)
            EXPECT_EQ(taken[size_t(i)], expectedValue(keys[i]));
        EXPECT_TRUE(numbered->isEmpty());

        // With texts, by each way in.
        const std::vector<std::pair<const char*, std::function<void(const Ref<Dictionary>&)>>> ways = {
            {"walked", [&](const Ref<Dictionary>& d) { EXPECT_EQ(d->allKeys(), keys); }},
            {"looked up",
                [&](const Ref<Dictionary>& d) {
                    for (const QString& key : keys)
                        EXPECT_EQ(d->objectForKey(key), expectedValue(key)) << key.toStdString();
                    EXPECT_FALSE(d->containsKey("012"));
                    EXPECT_EQ(d->allKeys(), keys);
                }},
            {"copied", [&](const Ref<Dictionary>& d) { EXPECT_EQ(d->mutableCopy()->allKeys(), keys); }},
            {"copied deep",
                [&](const Ref<Dictionary>& d) { EXPECT_EQ(Value(d).deepCopy().toDictionary()->allKeys(), keys); }},
            {"archived",
                [&](const Ref<Dictionary>& d) {
                    EXPECT_EQ(unarchiveObjectWithData(archivedDataWithRootObject(Value(d))).toDictionary()->allKeys(),
                        keys);
                }},
            {"merged into",
                [&](const Ref<Dictionary>& d) {
                    d->addEntriesFromDictionary(*Dictionary::create({{"42", "new"}, {"extra", 1}}));
                    QStringList more = keys;
                    more << "extra";
                    EXPECT_EQ(d->allKeys(), more);
                    EXPECT_EQ(d->objectForKey("42").toString(), "new");
                }},
            {"merged from",
                [&](const Ref<Dictionary>& d) {
                    const Ref<Dictionary> other = Dictionary::create({{"extra", 1}});
                    other->addEntriesFromDictionary(*d);
                    EXPECT_EQ(other->count(), keys.size() + 1);
                    EXPECT_EQ(other->objectForKey("12"), expectedValue("12"));
                }},
            {"removed from",
                [&](const Ref<Dictionary>& d) {
                    d->removeObjectForKey("42");
                    QStringList fewer = keys;
                    fewer.removeAll("42");
                    EXPECT_EQ(d->allKeys(), fewer);
                }},
            {"taken",
                [&](const Ref<Dictionary>& d) {
                    QStringList taken;
                    d->takeEach([&](const QString& key, Value&&) { taken << key; });
                    EXPECT_EQ(taken, keys);
                }},
        };
        for (const auto& [name, way] : ways) {
            SCOPED_TRACE(name);
            way(read());
        }
    }
}

// Enough keys that the reader checks them for repeats side by side: a repeated number is found
// there too, and the keys read as the usual reading reads them.
TEST(ArchiveEntryDecoding, ManyKeysKeptAsNumbersAreCheckedForRepeats)
{
    for (const bool repeat : {false, true}) {
        ArchiveWriter writer;
        writer.beginDictionaryParts(3);
        for (int p = 0; p < 3; ++p) {
            ArchiveWriter part = ArchiveWriter::partWriter();
            part.beginDictionary(30000);
            for (int i = 0; i < 30000; ++i) {
                const std::uint64_t number = repeat && p == 2 && i == 29999 ? 1000003 : std::uint64_t(p) * 30000 + i + 1000000;
                part.encodeKey(QString::number(number * 7919), false);
                part.encodeValue(i);
            }
            part.end();
            writer.encodePart(part);
        }
        writer.end();
        const QByteArray bytes = writer.takeData();
        const Ref<Dictionary> usual = unarchiveObjectWithData(bytes).toDictionary();
        const Ref<Dictionary> read = unarchiveObjectTransformingParts(bytes, false, {}, nullptr, triplesOfFieldEntries).toDictionary();
        ASSERT_TRUE(usual && read);
        EXPECT_EQ(read->count(), repeat ? 89999 : 90000);
        EXPECT_EQ(read->allKeys(), usual->allKeys());
        EXPECT_EQ(read->allValues(), usual->allValues());
    }
}

// Values handed to a container written entry by entry may die before the archive is done; a
// new value at a freed one's address is still written as itself.
TEST(ArchiveRoundTrip, EntriesThatDieAsTheyAreWrittenStayDistinct)
{
    ArchiveWriter writer;
    writer.beginArray(50);
    for (int i = 0; i < 50; ++i) {
        const Ref<Dictionary> entry = Dictionary::create({{"value", i}});
        writer.encodeValue(Value(entry));
    }
    writer.end();
    const Ref<Array> back = unarchiveObjectWithData(writer.takeData()).toArray();
    ASSERT_TRUE(back);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(back->objectAtIndex(i).toDictionary()->objectForKey("value").toInt(), i);
}

// A cycle would be restored as objects that keep each other alive forever.
TEST(ArchiveRoundTrip, AValueThatContainsItselfIsRefused)
{
    Ref<Array> root = Array::create({1});
    Ref<Dictionary> inner = Dictionary::create({{"up", root}});
    root->addObject(inner);
    QString error;
    EXPECT_TRUE(archivedDataWithRootObject(Value(root), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    root->removeLastObject();

    const QByteArray header("ZIVARCH\0\1\0", 10);
    // An array whose only element refers back to the array itself.
    EXPECT_TRUE(unarchiveObjectWithData(header + QByteArray("\x14\x01\x01\x17\x00", 5), &error).isNil());
    EXPECT_FALSE(error.isEmpty());
}

TEST(ArchiveRoundTrip, DeepNestingWithinTheLimitAndRefusedBeyondIt)
{
    Ref<Array> top = Array::create();
    Ref<Array> at = top;
    for (int i = 0; i < 4000; ++i) {
        Ref<Array> next = Array::create();
        at->addObject(next);
        at = next;
    }
    Value back = roundTrip(Value(top));
    int depth = 0;
    for (Ref<Array> a = back.toArray(); a && a->count() == 1; a = a->objectAtIndex(0).toArray())
        ++depth;
    EXPECT_EQ(depth, 4000);

    for (int i = 0; i < 2000; ++i) {
        Ref<Array> next = Array::create();
        at->addObject(next);
        at = next;
    }
    QString error;
    EXPECT_TRUE(archivedDataWithRootObject(Value(top), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(ArchiveRoundTrip, OutsidePointersAreNotArchived)
{
    int local = 0;
    QString error;
    EXPECT_TRUE(archivedDataWithRootObject(Value(Array::create({Value::pointer(&local)})), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

namespace {

Value sampleGraph()
{
    Ref<Dictionary> items = Dictionary::create();
    for (int i = 0; i < 50; ++i) {
        Ref<Dictionary> item = Dictionary::create({
            {"_field_text", Dictionary::create({{"value", QString("item %1 \u00e9").arg(i)}})},
            {"_field_item",
                Dictionary::create({{"unique id", Value::unsignedInteger(1000 + i)}, {"check", i % 2 == 0}})},
            {"when", Value::date(1.6e9 + i)},
            {"level", Value::decimal(QString::number(i))},
        });
        items->setObject(item, QString::number(1000 + i));
    }
    return Value(Dictionary::create({{"items", items}, {"blob", Value::data(QByteArray(300, 'q'))}}));
}

} // namespace

TEST(ArchiveReading, TruncatedInputIsAnErrorAtEveryLength)
{
    for (const QByteArray& bytes : {archivedDataWithRootObject(sampleGraph()), dictionaryInParts(3, 2)}) {
        ASSERT_FALSE(bytes.isEmpty());
        for (qsizetype n = 0; n < bytes.size(); ++n) {
            QString error;
            Value v = unarchiveObjectWithData(bytes.left(n), &error);
            ASSERT_TRUE(v.isNil()) << n;
            ASSERT_FALSE(error.isEmpty()) << n;
        }
    }
}

// A package file is read into memory of its own that ends where the file does, with no byte
// beyond it: a damaged file cut anywhere is an error, and the reading never looks past its end
// (the page after it is unmapped here, so a look there would crash), taken whole or in parts.
TEST(ArchiveReading, TruncatedInputEndingAtAnUnmappedPageIsReadNoFurther)
{
    const long page = sysconf(_SC_PAGESIZE);
    for (const QByteArray& bytes : {archivedDataWithRootObject(sampleGraph()), dictionaryInParts(3, 2)}) {
        const size_t pages = size_t((bytes.size() + page - 1) / page);
        void* mapped = mmap(nullptr, (pages + 1) * size_t(page), PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        char* const guard = static_cast<char*>(mapped) + pages * size_t(page);
        ASSERT_EQ(mprotect(guard, size_t(page), PROT_NONE), 0);
        for (qsizetype n = 0; n <= bytes.size(); ++n) {
            char* const begin = guard - n;
            for (const bool consuming : {false, true}) {
                std::memcpy(begin, bytes.constData(), size_t(n));
                const QByteArray view = QByteArray::fromRawData(begin, n);
                QString error;
                const Value v = unarchiveObjectTransformingParts(view, consuming, [](Value&) {}, &error);
                if (n < bytes.size()) {
                    ASSERT_TRUE(v.isNil()) << n;
                    ASSERT_FALSE(error.isEmpty()) << n;
                } else {
                    ASSERT_FALSE(v.isNil()) << error.toStdString();
                }
                // What a cut file still holds is read no further either.
                std::memcpy(begin, bytes.constData(), size_t(n));
                EXPECT_EQ(unarchiveReadableEntries(view).complete, n == bytes.size()) << n;
            }
        }
        munmap(mapped, (pages + 1) * size_t(page));
    }
}

namespace {

// The items of sampleGraph() as the root of an archive: 50 entries whose values share strings
// and one array, so that later entries refer back into earlier ones.
Ref<Dictionary> sampleItems()
{
    const Ref<Dictionary> items = sampleGraph().toDictionary()->dictionaryForKey("items");
    const Ref<Array> shared = Array::create({QStringLiteral("shared")});
    for (const auto& entry : *items)
        entry.value.toDictionary()->setObject(shared, "list");
    return items;
}

// The entries read are the first entries written, each equal to what was written.
void expectLeadingEntries(const Ref<Dictionary>& read, const Ref<Dictionary>& written, qsizetype at)
{
    const QStringList keys = read->allKeys();
    const QStringList theirs = written->allKeys();
    ASSERT_LE(keys.size(), theirs.size()) << at;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(keys[i], theirs[i]) << at << " entry " << i;
        ASSERT_TRUE(read->objectForKey(keys[i]) == written->objectForKey(keys[i])) << at << " entry " << i;
    }
}

} // namespace

// A dictionary cut short anywhere gives the entries written before the cut, each whole and equal
// to what was written, more of them the later the cut, never one read in part; only the whole
// archive reads complete.
TEST(ArchiveReading, ACutDictionaryGivesItsWholeLeadingEntries)
{
    const Ref<Dictionary> items = sampleItems();
    const QByteArray bytes = archivedDataWithRootObject(Value(items));
    qsizetype previous = 0;
    for (qsizetype n = 0; n <= bytes.size(); ++n) {
        const ReadableArchiveEntries readable = unarchiveReadableEntries(bytes.left(n));
        ASSERT_EQ(readable.complete, n == bytes.size()) << n;
        ASSERT_EQ(readable.error.isEmpty(), readable.complete) << n;
        if (n < 13) { // the header, the tag, the flags and the count
            ASSERT_FALSE(readable.entries) << n;
            continue;
        }
        ASSERT_TRUE(readable.entries) << n;
        EXPECT_EQ(readable.declared, 50);
        expectLeadingEntries(readable.entries, items, n);
        ASSERT_GE(readable.entries->count(), previous) << n;
        previous = readable.entries->count();
    }
    EXPECT_EQ(previous, 50);

    // Cut one byte short, the last entry is missing and every other one is there.
    EXPECT_EQ(unarchiveReadableEntries(bytes.left(bytes.size() - 1)).entries->count(), 49);
    // Damage in the middle ends the reading there: what came before is kept.
    QByteArray damaged = bytes;
    damaged.replace(bytes.size() / 2, 40, QByteArray(40, char(0xff)));
    const ReadableArchiveEntries readable = unarchiveReadableEntries(damaged);
    EXPECT_FALSE(readable.complete);
    ASSERT_TRUE(readable.entries);
    EXPECT_GT(readable.entries->count(), 10);
    EXPECT_LT(readable.entries->count(), 40);
    expectLeadingEntries(readable.entries, items, -1);
}

// A dictionary in parts: the parts before a cut are read whole and the part cut gives what it
// read; a damaged part costs its own later entries only, the parts after it say where they start.
TEST(ArchiveReading, ADictionaryInPartsLosesOnlyWhatTheDamageReaches)
{
    const QByteArray bytes = dictionaryInParts(3, 20);
    const Ref<Dictionary> whole = unarchiveObjectWithData(bytes).toDictionary();
    ASSERT_EQ(whole->count(), 60);
    struct Case {
        const char* name;
        std::function<QByteArray(QByteArray)> damage;
        qsizetype atLeast, atMost;
        std::vector<QString> present, absent;
    };
    const qsizetype third = bytes.size() / 3;
    const Case cases[] = {
        {"cut inside the second part", [&](QByteArray b) { return b.left(third + third / 2); }, 21, 39,
            {"0", "19", "20"}, {"40", "59"}},
        {"cut inside the last part", [&](QByteArray b) { return b.left(b.size() - 5); }, 41, 59,
            {"0", "39", "40"}, {"59"}},
        {"the second part damaged", [&](QByteArray b) { return b.replace(third + third / 2, 24, QByteArray(24, char(0xff))); },
            41, 59, {"0", "19", "20", "40", "59"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadableArchiveEntries readable = unarchiveReadableEntries(c.damage(bytes));
        EXPECT_FALSE(readable.complete);
        EXPECT_FALSE(readable.error.isEmpty());
        EXPECT_EQ(readable.declared, -1);
        ASSERT_TRUE(readable.entries);
        EXPECT_GE(readable.entries->count(), c.atLeast);
        EXPECT_LE(readable.entries->count(), c.atMost);
        for (const QString& key : c.present)
            EXPECT_TRUE(readable.entries->objectForKey(key) == whole->objectForKey(key)) << key.toStdString();
        for (const QString& key : c.absent)
            EXPECT_TRUE(readable.entries->objectForKey(key).isNil()) << key.toStdString();
    }
    const ReadableArchiveEntries sound = unarchiveReadableEntries(bytes);
    EXPECT_TRUE(sound.complete);
    EXPECT_TRUE(Value(sound.entries) == Value(whole));
    // A root that is no dictionary, and bytes that are no archive, give nothing.
    EXPECT_FALSE(unarchiveReadableEntries(archivedDataWithRootObject(Value(Array::create({1, 2})))).entries);
    EXPECT_FALSE(unarchiveReadableEntries(QByteArray("<?xml version=\"1.0\"?>")).entries);
}

TEST(ArchiveReading, BitFlipsAndRandomBytesNeverCrash)
{
    QByteArray bytes = archivedDataWithRootObject(sampleGraph());
    std::mt19937 random(7);
    int errors = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        QByteArray damaged = bytes;
        int flips = 1 + int(random() % 4);
        for (int f = 0; f < flips; ++f) {
            qsizetype at = 10 + qsizetype(random() % quint32(damaged.size() - 10));
            damaged[at] = char(damaged[at] ^ (1 << (random() % 8)));
        }
        QString error;
        Value v = unarchiveObjectWithData(damaged, &error);
        if (!error.isEmpty()) {
            EXPECT_TRUE(v.isNil());
            ++errors;
        }
    }
    EXPECT_GT(errors, 0);

    for (int trial = 0; trial < 2000; ++trial) {
        QByteArray junk(qsizetype(random() % 200), Qt::Uninitialized);
        for (char& c : junk)
            c = char(random());
        if (trial % 2)
            junk.prepend(QByteArray("ZIVARCH\0\1\0", 10));
        QString error;
        unarchiveObjectWithData(junk, &error); // must simply return
    }
}

TEST(ArchiveReading, HostileCountsAndForeignDataAreRefused)
{
    const QByteArray header("ZIVARCH\0\1\0", 10);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"foreign", QByteArray("<?xml version=\"1.0\"?><plist/>")},
        {"newer version", QByteArray("ZIVARCH\0\2\0\0", 11)},
        {"huge array count", header + QByteArray("\x14\x01\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 11)},
        {"huge string", header + QByteArray("\x09\xff\xff\xff\xff\x0f", 6)},
        {"overlong varint", header + QByteArray("\x04\x03\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 13)},
        {"reference before definition", header + QByteArray("\x17\x00", 2)},
        {"unknown string reference", header + QByteArray("\x0b\x05", 2)},
        {"unknown class",
            header
                + QByteArray("\x16\x01\x09\x03"
                             "Foo",
                    7)},
        {"trailing bytes", header + QByteArray("\x01\x01", 2)},
        {"unknown tag", header + QByteArray("\x63", 1)},
        {"part longer than the archive", header + QByteArray("\x18\x01\x01\x05\x15\x01\x00", 7)},
        {"empty part", header + QByteArray("\x18\x01\x01\x00", 4)},
        {"part holding an array", header + QByteArray("\x18\x01\x01\x03\x14\x01\x00", 7)},
        {"part with trailing bytes", header + QByteArray("\x18\x01\x01\x04\x15\x01\x00\x01", 8)},
        // A part's numbers are its own: it cannot reach what the archive defined before it.
        {"part reaching outside itself",
            header + QByteArray("\x14\x01\x02\x15\x01\x00\x18\x01\x01\x05\x15\x01\x01\x17\x00", 15)},
        {"deep nesting",
            header
                + QByteArray(100000 * 3, '\0').replace(QByteArray(3, '\0'), QByteArray("\x14\x01\x01", 3))},
    };
    for (const Case& c : cases) {
        QString error;
        Value v = unarchiveObjectWithData(c.bytes, &error);
        EXPECT_TRUE(v.isNil()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

namespace {

// A dictionary written key by key: each key shared (a number once its text was written) or given
// as a text of its own, each value a string, or a dictionary of `inner` new strings of its own.
struct WrittenEntry {
    QString key;
    bool shared;
    QString value;
    int inner = 0;
};

Value readDictionaryOf(const std::vector<WrittenEntry>& entries, int stringsBefore)
{
    ArchiveWriter writer;
    writer.beginArray(2);
    // Strings defined ahead push the keys' numbers past one byte.
    writer.beginArray(stringsBefore);
    for (int i = 0; i < stringsBefore; ++i)
        writer.encodeValue(Value(QStringLiteral("before %1").arg(i)));
    writer.end();
    writer.beginDictionary(qsizetype(entries.size()));
    for (const WrittenEntry& entry : entries) {
        writer.encodeKey(entry.key, entry.shared);
        if (entry.inner == 0) {
            writer.encodeValue(Value(entry.value));
            continue;
        }
        writer.beginDictionary(entry.inner);
        for (int i = 0; i < entry.inner; ++i) {
            writer.encodeKey(QStringLiteral("%1 %2").arg(entry.value).arg(i));
            writer.encodeValue(Value(QStringLiteral("%1 value %2").arg(entry.value).arg(i)));
        }
        writer.end();
    }
    writer.end();
    writer.end();
    QString error;
    const Value root = unarchiveObjectWithData(writer.takeDataOrError(&error), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    const Ref<Array> both = root.toArray();
    return both && both->count() == 2 ? both->objectAtIndex(1) : Value();
}

} // namespace

// A dictionary read keeps each key's first place and its last value, whether the key came again
// as the same string number or as a text of its own; keys of one length that differ stay apart,
// and a key stays whole while its value defines strings of its own (the table growing behind it).
TEST(ArchiveReading, DictionaryKeysReadAreTheirTextsAndARepeatKeepsItsFirstPlace)
{
    struct Case {
        const char* name;
        std::vector<WrittenEntry> written;
        std::vector<std::pair<QString, QString>> read; // in order
    };
    const QString item = QStringLiteral("_field_item");
    const QString text = QStringLiteral("_field_text");
    const Case cases[] = {
        {"keys of one length", {{item, true, "a"}, {text, true, "b"}}, {{item, "a"}, {text, "b"}}},
        {"the last character differs",
            {{"NSFontFaceAttribute", false, "a"}, {"NSFontFaceAttributf", false, "b"}},
            {{"NSFontFaceAttribute", "a"}, {"NSFontFaceAttributf", "b"}}},
        {"a shared key again", {{item, true, "a"}, {text, true, "b"}, {item, true, "c"}}, {{item, "c"}, {text, "b"}}},
        {"a key again as a text of its own",
            {{item, true, "a"}, {text, true, "b"}, {item, false, "c"}}, {{item, "c"}, {text, "b"}}},
        {"one key given twice as texts of their own",
            {{"x", false, "a"}, {text, false, "b"}, {text, false, "c"}}, {{"x", "a"}, {text, "c"}}},
        {"a long key again", {{"a key longer than the shared ones", true, "a"}, {"a key longer than the shared ones", true, "b"}},
            {{"a key longer than the shared ones", "b"}}},
    };
    for (const int stringsBefore : {0, 200}) {
        for (const Case& c : cases) {
            const Ref<Dictionary> read = readDictionaryOf(c.written, stringsBefore).toDictionary();
            ASSERT_TRUE(read) << c.name;
            EXPECT_EQ(read->count(), qsizetype(c.read.size())) << c.name << " after " << stringsBefore;
            qsizetype at = 0;
            read->forEach([&](const QString& key, const Value& value) {
                ASSERT_LT(size_t(at), c.read.size()) << c.name;
                EXPECT_EQ(key, c.read[size_t(at)].first) << c.name << " after " << stringsBefore;
                EXPECT_EQ(value.toString(), c.read[size_t(at)].second) << c.name << " after " << stringsBefore;
                EXPECT_EQ(read->objectForKey(key).toString(), c.read[size_t(at)].second) << c.name;
                ++at;
            });
        }
    }

    // Each value defines enough strings to move the table on by many of its blocks.
    const std::vector<WrittenEntry> nested {
        {item, true, "one", 300}, {text, true, "two", 300}, {"third", true, "three", 300}};
    for (const int stringsBefore : {0, 200}) {
        const Ref<Dictionary> read = readDictionaryOf(nested, stringsBefore).toDictionary();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->allKeys(), (QStringList {item, text, QStringLiteral("third")}));
        for (const WrittenEntry& entry : nested) {
            const Ref<Dictionary> inner = read->dictionaryForKey(entry.key);
            ASSERT_TRUE(inner) << entry.key.toStdString();
            EXPECT_EQ(inner->count(), entry.inner);
            EXPECT_EQ(inner->stringForKey(QStringLiteral("%1 299").arg(entry.value)),
                QStringLiteral("%1 value 299").arg(entry.value));
        }
    }
}

// The attribute sets of text runs and the tab stops of paragraph styles that one holder alone
// holds are written without entering the table of shared objects. The bytes must be those of
// writing every such part through the table (as happens when a second handle holds each), and
// a part shared by two runs, two texts or two styles must still be written once and read back
// shared.
TEST(ArchiveSharing, PartsHeldOnceByTextsAndStylesWriteAsSharedPartsWould)
{
    const QString key = QStringLiteral("k");
    // a: runs x, y, x (one set for two runs); its copy shares a's sets; b's sets are its own.
    Ref<AttributedString> a = AttributedString::create(QStringLiteral("aaaaaa"));
    a->addAttribute(key, Value(QStringLiteral("x")), {0, 6});
    a->addAttribute(key, Value(QStringLiteral("y")), {2, 2});
    const Ref<AttributedString> copy = a->mutableCopy();
    Ref<AttributedString> b = AttributedString::create(QStringLiteral("bbbb"));
    b->addAttribute(key, Value(QStringLiteral("z")), {0, 2});
    // Styles: one with stops of its own, two sharing one array of stops.
    auto stops = [](double at) { return Array::create({Value(TextTab::create(TextTabType::Left, at))}); };
    Ref<ParagraphStyle> own = ParagraphStyle::create();
    own->setTabStops(stops(10));
    Ref<ParagraphStyle> first = ParagraphStyle::create();
    first->setTabStops(stops(20));
    Ref<ParagraphStyle> second = first->mutableCopy();
    second->setAlignment(TextAlignment::Right);
    ASSERT_EQ(second->tabStops(), first->tabStops());
    Ref<AttributedString> c = AttributedString::create(QStringLiteral("cccc"));
    c->addAttribute(ParagraphStyleAttributeName, Value(own), {0, 1});
    c->addAttribute(ParagraphStyleAttributeName, Value(first), {1, 1});
    c->addAttribute(ParagraphStyleAttributeName, Value(second), {2, 2});
    const Value graph(Array::create({Value(a), Value(copy), Value(b), Value(c)}));
    QString error;
    const QByteArray bytes = archivedDataWithRootObject(graph, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    {
        std::vector<Value> held;
        for (const Ref<AttributedString>& text : {a, b, c})
            for (qsizetype at = 0; at < text->length();) {
                Range run;
                held.emplace_back(text->attributesAtIndex(at, &run));
                at = run.end();
            }
        for (const Ref<ParagraphStyle>& style : {own, first})
            held.emplace_back(style->tabStops());
        EXPECT_EQ(archivedDataWithRootObject(graph), bytes);
    }

    const Ref<Array> back = unarchiveObjectWithData(bytes, &error).toArray();
    ASSERT_TRUE(back && back->count() == 4) << error.toStdString();
    const Ref<AttributedString> readA = back->objectAtIndex(0).as<AttributedString>();
    const Ref<AttributedString> readCopy = back->objectAtIndex(1).as<AttributedString>();
    ASSERT_TRUE(readA && readCopy);
    EXPECT_TRUE(readA->isEqual(*a));
    EXPECT_TRUE(back->objectAtIndex(3).as<AttributedString>()->isEqual(*c));
    EXPECT_EQ(readA->attributesAtIndex(0), readA->attributesAtIndex(5));
    EXPECT_EQ(readA->attributesAtIndex(0), readCopy->attributesAtIndex(0));
    EXPECT_EQ(readA->attributesAtIndex(2), readCopy->attributesAtIndex(3));
}

// The fuzzer's seed corpus, read the way the fuzz target reads it: each seed must decode.
TEST(ArchiveReading, FuzzSeedsDecode)
{
    QDir dir(QStringLiteral(ZIV_SOURCE_DIR "/fuzz/corpus/archive_reader"));
    const QStringList seeds = dir.entryList(QDir::Files);
    ASSERT_FALSE(seeds.isEmpty());
    for (const QString& name : seeds) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll().mid(1).prepend(QByteArray("ZIVARCH\0\1\0", 10));
        QString error;
        Value v = unarchiveObjectWithData(bytes, &error);
        EXPECT_TRUE(error.isEmpty()) << name.toStdString() << ": " << error.toStdString();
        EXPECT_FALSE(v.isNil()) << name.toStdString();
    }
}
