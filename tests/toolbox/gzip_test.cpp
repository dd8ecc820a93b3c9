/*
 * Checks gzip writing and reading for whole buffers, for data compressed in pieces and for data
 * read from a device. Inputs are either produced by the compressor or assembled by hand around a
 * raw deflate stream from zlib, so the reader also meets headers the compressor need not write.
 * Output is judged by the project's reader, by zlib's own gzip reader and by the gzip command, so
 * that a mistake shared by writer and reader still shows. The refusal tests start from a good
 * member, change or cut a few bytes, and expect no result, in many cases together with the log
 * message that names the reason.
 */
#include "toolbox/Gzip.h"

#include "LogCapture.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

using namespace ziv;
using ziv::test::LogCapture;

namespace {

// The same size and seed give the same bytes on every platform, since the output of mt19937 is
// fixed by the C++ standard. Of each 512 bytes the first 256 repeat the word list and the rest are
// random, so data of up to 256 bytes is pure text and ignores the seed.
QByteArray sampleData(qsizetype size, unsigned seed = 7)
{
    // Half text-like, half noise, so both the compressible and the stored paths of deflate run.
    QByteArray data;
    data.reserve(size);
    std::mt19937 random(seed);
    const QByteArray words = "outline item note column level stylesheet ";
    for (qsizetype i = 0; i < size; ++i)
        data.append(i % 512 < 256 ? words[i % words.size()] : char(random()));
    return data;
}

// Makes a bare deflate stream: the negative window size, -15, keeps the 32 KiB window but tells
// zlib to write neither header nor trailer. gzipMember wraps its own around it.
QByteArray rawDeflate(const QByteArray& data)
{
    z_stream s {};
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out;
    // deflateBound gives the largest size a single deflate call can need with these settings, so
    // it must follow deflateInit2. With that much room one Z_FINISH call reaches Z_STREAM_END and
    // no output loop is needed.
    out.resize(qsizetype(deflateBound(&s, uLong(data.size()))));
    // zlib declares next_in without const, though deflate only reads from it, hence the
    // const_cast.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

// Shifting the value instead of copying its memory gives the byte order gzip wants on any host:
// 0x12345678 is appended as 78 56 34 12.
void appendLittleEndian32(QByteArray& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// The flag bits alone decide which fields gzipMember writes. A name or comment set without its bit
// is ignored, and a bit set with an empty name still writes the terminating zero.
struct HeaderParts {
    unsigned char flags = 0;
    // Written as two bytes, so it must not exceed 65535; a larger value would announce fewer bytes
    // than are appended.
    qsizetype extraLength = 0;
    QByteArray name;
    QByteArray comment;
};

// A gzip member built by hand, so that every optional header field can be present.
QByteArray gzipMember(const QByteArray& data, const HeaderParts& parts, qsizetype* headerLength = nullptr)
{
    QByteArray out;
    out.append(char(0x1F)).append(char(0x8B)).append(char(8)).append(char(parts.flags));
    // Four zero bytes of modification time, then the extra-flags and operating-system bytes,
    // complete the fixed ten-byte header.
    out.append(QByteArray(4, '\0')).append(char(0)).append(char(3));
    // The format fixes the order of the optional fields: extra, name, comment, header CRC. A
    // reader finds each one only by walking past those before it, so these blocks can't be
    // swapped.
    if (parts.flags & 0x04) {
        out.append(char(parts.extraLength & 0xFF)).append(char(parts.extraLength >> 8));
        out.append(QByteArray(parts.extraLength, 'x'));
    }
    if (parts.flags & 0x08)
        out.append(parts.name).append('\0');
    if (parts.flags & 0x10)
        out.append(parts.comment).append('\0');
    // The header CRC is the low 16 bits of the CRC-32 over every header byte before it, so it has
    // to be computed last, when the other fields are already in place.
    if (parts.flags & 0x02) {
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.constData()), uInt(out.size()));
        out.append(char(crc & 0xFF)).append(char((crc >> 8) & 0xFF));
    }
    // This is the offset at which the deflate stream begins, the value GzipHeaderCheck is expected
    // to find on its own.
    if (headerLength)
        *headerLength = out.size();
    out.append(rawDeflate(data));
    // The trailer describes the uncompressed data: first its CRC-32, then its length, four bytes
    // each.
    appendLittleEndian32(
        out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()))));
    appendLittleEndian32(out, std::uint32_t(data.size()));
    return out;
}

} // namespace

TEST(Gzip, RoundTripsDataOfEverySize)
{
    // Tiny inputs overflowed the old fixed 2n+12 output buffer; sizes around 16 KiB cross the
    // old inflate chunk boundary.
    for (qsizetype size : {1, 2, 5, 11, 12, 13, 100, 16383, 16384, 16385, 50000, 1 << 20}) {
        SCOPED_TRACE(size);
        const QByteArray data = sampleData(size);
        const auto compressed = compressedDataWithData(data);
        ASSERT_TRUE(compressed.has_value());
        // The reader also accepts raw deflate without a header, so a successful round trip alone
        // would not prove that a gzip header was written.
        EXPECT_EQ(quint8(compressed->at(0)), 0x1F);
        EXPECT_EQ(quint8(compressed->at(1)), 0x8B);
        const auto restored = uncompressedDataWithData(*compressed);
        ASSERT_TRUE(restored.has_value());
        EXPECT_EQ(*restored, data);
    }
}

TEST(Gzip, CompressingEmptyDataFailsWithItsMessage)
{
    LogCapture log;
    EXPECT_FALSE(compressedDataWithData(QByteArray()).has_value());
    // A QByteArray made from "" is empty but not null, while the default one is null; both have to
    // be refused.
    EXPECT_FALSE(compressedDataWithData(QByteArray("")).has_value());
    EXPECT_TRUE(log.contains("*** compressedDataWithData: inputted empty data."));
    EXPECT_FALSE(uncompressedDataWithData(QByteArray()).has_value());
}

TEST(Gzip, ReadsEveryHeaderVariant)
{
    const QByteArray data = sampleData(40000, 3);
    // The flags add up: 0x1C is extra (0x04), name (0x08) and comment (0x10). The last case sets
    // the five defined bits with the longest extra field, so its header takes 10 + 2 + 65535 + 2 +
    // 2 + 2 = 65553 bytes. The FTEXT bit adds no field, which leaves that header at ten.
    const struct {
        const char* label;
        HeaderParts parts;
    } cases[] = {
        {"plain", {0, 0, {}, {}}},
        {"FTEXT", {0x01, 0, {}, {}}},
        {"FHCRC", {0x02, 0, {}, {}}},
        {"FEXTRA", {0x04, 200, {}, {}}},
        {"FEXTRA empty", {0x04, 0, {}, {}}},
        {"FNAME", {0x08, 0, "outline.cmp", {}}},
        {"FCOMMENT", {0x10, 0, {}, "a comment"}},
        {"FEXTRA FNAME FCOMMENT", {0x1C, 200, "items", "note"}},
        {"all", {0x1F, 65535, "n", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        qsizetype headerLength = 0;
        const QByteArray member = gzipMember(data, c.parts, &headerLength);
        EXPECT_EQ(GzipHeaderCheck(reinterpret_cast<const unsigned char*>(member.constData()), member.size()),
            headerLength);
        const auto restored = uncompressedDataWithData(member);
        ASSERT_TRUE(restored.has_value());
        EXPECT_EQ(*restored, data);
    }
}

TEST(Gzip, HeaderCheckNeverPointsBeyondTheData)
{
    auto check = [](const QByteArray& bytes) {
        return GzipHeaderCheck(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    };
    // The explicit length is needed because the header contains zero bytes; without it QByteArray
    // would stop at the first one.
    const QByteArray fixed("\x1F\x8B\x08\x00\0\0\0\0\0\x03", 10);
    // Expected is the offset just past the header, or -1. A header that ends exactly where the
    // data ends still counts, as in the cases of 10 and 12. The FCOMMENT literal is split in two
    // because "c" is a hex digit and would otherwise be taken into the \x03 escape.
    const struct {
        const char* label;
        QByteArray bytes;
        qsizetype expected;
    } cases[] = {
        {"nine bytes", fixed.left(9), -1},
        {"fixed header only", fixed, 10},
        {"wrong magic", QByteArray("\x1F\x8C\x08\x00\0\0\0\0\0\x03", 10), -1},
        {"wrong method", QByteArray("\x1F\x8B\x07\x00\0\0\0\0\0\x03", 10), -1},
        {"reserved flag", QByteArray("\x1F\x8B\x08\x20\0\0\0\0\0\x03", 10), -1},
        {"FEXTRA without its length", QByteArray("\x1F\x8B\x08\x04\0\0\0\0\0\x03\x05", 11), -1},
        {"FEXTRA longer than the data", QByteArray("\x1F\x8B\x08\x04\0\0\0\0\0\x03\xFF\x00xx", 14), -1},
        {"FNAME without terminator", QByteArray("\x1F\x8B\x08\x08\0\0\0\0\0\x03name", 14), -1},
        {"FNAME at the very end", QByteArray("\x1F\x8B\x08\x08\0\0\0\0\0\x03", 10), -1},
        {"FCOMMENT terminated",
            QByteArray("\x1F\x8B\x08\x10\0\0\0\0\0\x03"
                       "c\0",
                12),
            12},
        {"FHCRC cut off", QByteArray("\x1F\x8B\x08\x02\0\0\0\0\0\x03\x01", 11), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(check(c.bytes), c.expected);
    }
    // The length claims 100 bytes, so it is the null pointer itself that must lead to -1.
    EXPECT_EQ(GzipHeaderCheck(nullptr, 100), -1);
}

TEST(Gzip, DamagedTrailerIsRejected)
{
    const QByteArray data = sampleData(5000);
    const QByteArray good = *compressedDataWithData(data);
    // The trailer is the last eight bytes: CRC from n - 8, length from n - 4, low byte first.
    // Flipping the lowest bit of the length turns 5000 into 5001. The deflate stream stays whole
    // in the four cases, so only the trailer check can refuse them; cutting three bytes leaves
    // five of the eight.
    const qsizetype n = good.size();
    const struct {
        const char* label;
        QByteArray bytes;
    } cases[] = {
        {"CRC changed", QByteArray(good).replace(n - 8, 1, QByteArray(1, char(good[n - 8] ^ 0x01)))},
        {"size changed", QByteArray(good).replace(n - 4, 1, QByteArray(1, char(good[n - 4] ^ 0x01)))},
        {"trailer cut off", good.left(n - 3)},
        {"trailer missing", good.left(n - 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        EXPECT_FALSE(uncompressedDataWithData(c.bytes).has_value());
        EXPECT_TRUE(log.contains("*** uncompressedDataWithData: gzip trailer"))
            << log.lines.join('\n').toStdString();
    }
}

// Files written by other programs: concatenated members read as one file, as gzip -d reads them;
// anything after the last member but another member, or a header CRC that does not match, fails.
TEST(Gzip, ConcatenatedMembersTrailingBytesAndHeaderCrc)
{
    // Different seeds and lengths make a dropped, repeated or swapped member visible in the joined
    // result.
    const QByteArray a = sampleData(5000, 1);
    const QByteArray b = sampleData(70000, 2);
    const QByteArray first = *compressedDataWithData(a);
    const QByteArray second = *compressedDataWithData(b);
    QByteArray damagedSecond = second;
    damagedSecond[second.size() / 2] = char(damagedSecond[second.size() / 2] ^ 0x10);
    // 0x0A asks for a name (0x08) and a header CRC (0x02). Flipping one bit of that CRC leaves the
    // deflate data and the trailer intact, so nothing but the header check can object.
    QByteArray badHeaderCrc = gzipMember(a, {0x0A, 0, "items", {}});
    const qsizetype crcAt = 10 + 6; // after the fixed header and "items\0"
    badHeaderCrc[crcAt] = char(badHeaderCrc[crcAt] ^ 0x01);
    // A nullopt in expected means that the whole input is refused, even when its first member was
    // good. An empty logged text leaves the message unchecked. A bad header CRC gives a different
    // message in second place, because bytes whose header fails the check are not taken for
    // another member.
    const struct {
        const char* label;
        QByteArray bytes;
        std::optional<QByteArray> expected;
        const char* logged;
    } cases[] = {
        {"two members", first + second, a + b, ""},
        {"three members, one with header fields", first + gzipMember(b, {0x1E, 3, "n", "c"}) + first,
            a + b + a, ""},
        {"trailing garbage", first + "trailing", std::nullopt, "garbage after the gzip data"},
        {"trailing zeros", first + QByteArray(16, '\0'), std::nullopt, "garbage after the gzip data"},
        {"a damaged second member", first + damagedSecond, std::nullopt, ""},
        {"a second member cut short", first + second.left(second.size() - 3), std::nullopt, "gzip trailer"},
        {"a header CRC that does not match", badHeaderCrc, std::nullopt, "gzip header CRC does not match"},
        {"the same in a second member", first + badHeaderCrc, std::nullopt, "garbage after the gzip data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        EXPECT_EQ(uncompressedDataWithData(c.bytes), c.expected);
        if (*c.logged)
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << log.lines.join('\n').toStdString();
    }
    EXPECT_EQ(GzipHeaderCheck(
                  reinterpret_cast<const unsigned char*>(badHeaderCrc.constData()), badHeaderCrc.size()),
        -1);
}

TEST(Gzip, RawDeflateWithoutHeaderIsInflated)
{
    const QByteArray data = sampleData(30000);
    LogCapture log;
    // Without a header the reader reports the bad format but still tries the input as raw deflate,
    // so a result and a log line come together here.
    const auto restored = uncompressedDataWithData(rawDeflate(data));
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, data);
    EXPECT_TRUE(log.lines.contains("*** bad Gzip format"));
}

TEST(Gzip, ReservedFlagBitsMakeTheMemberHeaderless)
{
    QByteArray member = *compressedDataWithData(sampleData(1000));
    // Byte 3 holds the flags, and 0x40 is one of the reserved bits. With the header refused, the
    // reader falls back to raw deflate from the first byte, 0x1F. Its low three bits announce a
    // last block of the invalid type 3, so inflating fails too, and both messages are expected.
    member[3] = char(member[3] | 0x40);
    LogCapture log;
    EXPECT_FALSE(uncompressedDataWithData(member).has_value());
    EXPECT_TRUE(log.lines.contains("*** bad Gzip format"));
    EXPECT_TRUE(log.contains("failed to inflate at "));
}

TEST(Gzip, MemberCutInsideTheDeflateStreamFails)
{
    const QByteArray member = *compressedDataWithData(sampleData(100000));
    // The smallest gzip header has ten bytes, so keeping 11 leaves at most one byte of deflate
    // data. Dropping nine removes the trailer and the last byte of the stream; dropping only eight
    // would leave the stream whole and fail on the trailer instead.
    for (qsizetype keep : {qsizetype(11), qsizetype(20), member.size() / 2, member.size() - 9}) {
        SCOPED_TRACE(keep);
        LogCapture log;
        EXPECT_FALSE(uncompressedDataWithData(member.left(keep)).has_value());
        EXPECT_TRUE(log.contains("failed to inflate at ")) << log.lines.join('\n').toStdString();
    }
}

TEST(Gzip, InflatedSizeIsBounded)
{
    // 10 MB of zeros compress to under 50 KB at the fast level: the bound, not the input size,
    // must stop it.
    const QByteArray zeros(10 << 20, '\0');
    const QByteArray member = *compressedDataWithData(zeros);
    ASSERT_LT(member.size(), 50000);
    LogCapture log;
    EXPECT_FALSE(uncompressedDataWithData(member, 1 << 20).has_value());
    EXPECT_TRUE(log.contains("exceeds"));
    // The limit is inclusive: a bound equal to the exact size of the data lets it through.
    EXPECT_EQ(uncompressedDataWithData(member, zeros.size()), zeros);

    // A trailer that claims a huge size must not make the reader allocate it up front.
    QByteArray lying = *compressedDataWithData(QByteArray("small"));
    // The last four bytes hold the length, so five bytes of data now claim 4294967295, just under
    // 4 GiB.
    lying.replace(lying.size() - 4, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    EXPECT_FALSE(uncompressedDataWithData(lying).has_value());
}

TEST(Gzip, InteroperatesWithTheGzipCommand)
{
    const QString gzip = QStandardPaths::findExecutable("gzip");
    if (gzip.isEmpty())
        GTEST_SKIP() << "gzip is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data = sampleData(300000, 11);

    // Ours, read by gzip: one block, and blocks deflated in parallel.
    const QByteArray large = sampleData(2 * kGzipBlockLength + 1000, 12);
    for (const QByteArray& original : {data, large}) {
        QProcess decompress;
        decompress.start(gzip, {"-dc"});
        ASSERT_TRUE(decompress.waitForStarted());
        decompress.write(*compressedDataWithData(original));
        // gzip reads until end of input, so without closing the channel it would keep waiting and
        // waitForFinished would time out.
        decompress.closeWriteChannel();
        ASSERT_TRUE(decompress.waitForFinished());
        EXPECT_EQ(decompress.exitCode(), 0);
        EXPECT_EQ(decompress.readAllStandardOutput(), original);
    }

    // gzip's, with the file name in the header, read by us.
    const QString path = dir.filePath("items");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    // Closing writes out what QFile still buffers; gzip opens the same path next and would
    // otherwise see a shorter file.
    file.close();
    for (const char* level : {"-1", "-9"}) {
        QProcess compress;
        compress.start(gzip, {QString::fromLatin1(level), "-c", "-N", path});
        ASSERT_TRUE(compress.waitForFinished());
        ASSERT_EQ(compress.exitCode(), 0);
        const QByteArray member = compress.readAllStandardOutput();
        // Makes sure that gzip really stored the name, since without the 0x08 flag the read below
        // would not cover a header with an optional field.
        ASSERT_TRUE(quint8(member[3]) & 0x08) << "expected FNAME";
        EXPECT_EQ(uncompressedDataWithData(member), data);
    }

    // `cat a.gz b.gz`: gzip reads both members, and so do we.
    QProcess concatenated;
    concatenated.start(gzip, {"-dc"});
    ASSERT_TRUE(concatenated.waitForStarted());
    const QByteArray both = *compressedDataWithData(data.left(1000)) + *compressedDataWithData(data);
    concatenated.write(both);
    concatenated.closeWriteChannel();
    ASSERT_TRUE(concatenated.waitForFinished());
    EXPECT_EQ(concatenated.readAllStandardOutput(), data.left(1000) + data);
    EXPECT_EQ(uncompressedDataWithData(both), data.left(1000) + data);
}

namespace {

// zlib's own reader with the gzip wrapper: it stops at the end of the first member, so it reads
// everything only when the data is a single member.
QByteArray inflateFirstMember(const QByteArray& member, bool* endsWithIt)
{
    z_stream s {};
    // 31 is the 15-bit window plus 16, which makes zlib demand a gzip wrapper and check header,
    // CRC and length itself.
    inflateInit2(&s, 31);
    QByteArray out;
    out.resize(member.size() * 8 + 1024);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.constData()));
    s.avail_in = uInt(member.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        // A full buffer has to grow before the next call: with no output space inflate returns
        // Z_BUF_ERROR, which would end the loop early. The resize may move the buffer, so next_out
        // is worked out again on every round.
        if (s.total_out == uLong(out.size()))
            out.resize(out.size() * 2);
        s.next_out = reinterpret_cast<Bytef*>(out.data() + s.total_out);
        s.avail_out = uInt(out.size() - qsizetype(s.total_out));
        rc = inflate(&s, Z_NO_FLUSH);
    }
    *endsWithIt = rc == Z_STREAM_END && s.avail_in == 0;
    out.resize(qsizetype(s.total_out));
    inflateEnd(&s);
    return out;
}

// Appends the data in the given lengths and whatever remains as a last piece. Lengths beyond the
// end are harmless, because mid() then answers a shorter or empty array: one byte of data with
// pieces 1, 2, 3 becomes one real append and three empty ones. A failed finish comes back as an
// empty array, which no gzip member can be.
QByteArray compressedInPieces(const QByteArray& data, const std::vector<qsizetype>& pieces, int workers,
    qsizetype blockLength)
{
    GzipStreamCompressor compressor(0, workers, kGzipCompressionLevel, blockLength);
    qsizetype offset = 0;
    for (qsizetype piece : pieces) {
        compressor.append(data.mid(offset, piece));
        offset += piece;
    }
    compressor.append(data.mid(offset));
    return compressor.finish().value_or(QByteArray());
}

} // namespace

TEST(Gzip, BlocksDeflatedInParallelMakeOneMember)
{
    // Blocks of 64 KiB, so that a few hundred KiB cross many of them; pieces of odd sizes are
    // gathered into blocks or cut into them.
    const qsizetype block = 64 << 10;
    // The empty list hands over everything in one append. In the third list, 65535 and 1 fill a
    // block exactly and the next piece runs seven bytes past another.
    const std::vector<std::vector<qsizetype>> piecings
        = {{}, {1, 2, 3}, {block - 1, 1, block + 7}, {10, 40000, 40000, 40000, 200000}};
    // The sizes lie just below, on and beyond a block boundary; 700000 makes ten full blocks and
    // 44640 bytes more.
    for (qsizetype size : {qsizetype(1), block - 1, block, 3 * block + 5, qsizetype(700000)}) {
        const QByteArray data = sampleData(size, unsigned(size));
        for (const auto& pieces : piecings) {
            SCOPED_TRACE(testing::Message() << size << " bytes in " << pieces.size() + 1 << " pieces");
            // Zero workers gives the reference that the runs with one and three workers must match
            // byte for byte.
            const QByteArray alone = compressedInPieces(data, pieces, 0, block);
            ASSERT_FALSE(alone.isEmpty());
            // The same bytes whatever the number of threads.
            for (int workers : {1, 3})
                EXPECT_EQ(compressedInPieces(data, pieces, workers, block), alone) << workers << " workers";
            EXPECT_EQ(uncompressedDataWithData(alone), data);
            // Our reader joins concatenated members, so it could not tell one member from several.
            // zlib stops after the first, and only a single member leaves no input over.
            bool single = false;
            EXPECT_EQ(inflateFirstMember(alone, &single), data);
            EXPECT_TRUE(single);
            // The trailer tells the whole length and the CRC of all of it.
            const auto* end = reinterpret_cast<const unsigned char*>(alone.constData() + alone.size());
            // The top byte is widened before the shift, since 0x80 or more shifted by 24 would not
            // fit an int. For 700000 the four bytes are 60 AE 0A 00.
            EXPECT_EQ(std::uint32_t(end[-4] | end[-3] << 8 | end[-2] << 16 | std::uint32_t(end[-1]) << 24),
                std::uint32_t(size));
        }
    }
    // Whole data larger than a block goes the same way.
    const QByteArray large = sampleData(3 * kGzipBlockLength + 12345, 5);
    const auto member = compressedDataWithData(large);
    ASSERT_TRUE(member.has_value());
    bool single = false;
    EXPECT_EQ(inflateFirstMember(*member, &single), large);
    EXPECT_TRUE(single);
    EXPECT_EQ(uncompressedDataWithData(*member), large);
}

TEST(Gzip, DamageAnywhereInAParallelMemberIsRefused)
{
    const qsizetype block = 64 << 10;
    const QByteArray data = sampleData(5 * block, 3);
    const QByteArray member = compressedInPieces(data, {}, 2, block);
    // The undamaged member must read back first, or the refusals below would prove nothing.
    ASSERT_EQ(uncompressedDataWithData(member), data);
    LogCapture log;
    // Inside the first block, at a block joint, inside a later block, in the trailer.
    for (qsizetype at : {qsizetype(40), member.size() / 5, member.size() / 2, member.size() - 30,
             member.size() - 6, member.size() - 2}) {
        SCOPED_TRACE(at);
        QByteArray damaged = member;
        damaged[at] = char(damaged[at] ^ 0x55);
        EXPECT_FALSE(uncompressedDataWithData(damaged).has_value());
    }
    // Cut at the end of a block's sync flush: a well-formed stream that never ends.
    EXPECT_FALSE(uncompressedDataWithData(member.left(member.size() / 2)).has_value());
}

TEST(Gzip, StreamCompressorWithoutDataAnswersNothing)
{
    GzipStreamCompressor empty(0, 2);
    empty.append(QByteArray());
    // Appending an empty array does not count as data, so finish has nothing to wrap.
    EXPECT_FALSE(empty.finish().has_value());
    GzipStreamCompressor once(0, 2);
    once.append("abc");
    EXPECT_EQ(uncompressedDataWithData(once.finish().value_or(QByteArray())), QByteArray("abc"));
    // A compressor makes one member only: after a successful finish a second call answers nothing.
    EXPECT_FALSE(once.finish().has_value());
}

TEST(Gzip, DeviceReaderInflatesInPiecesAndRefusesDamage)
{
    const qsizetype block = 64 << 10;
    const QByteArray data = sampleData(5 * block + 77, 9);
    const QByteArray member = compressedInPieces(data, {}, 2, block);
    // Everything read through a device in pieces of awkward sizes; 0 once the data has ended.
    auto readAll = [](const QByteArray& gzip, qsizetype piece, bool* failed) {
        QBuffer device;
        device.setData(gzip);
        device.open(QIODevice::ReadOnly);
        GzipDeviceReader reader(device);
        QByteArray out;
        QByteArray buffer(piece, '\0');
        *failed = false;
        for (;;) {
            // A negative answer means damage, zero the end of the data, anything else the number
            // of bytes placed in the buffer. Failure is reported apart from the output because
            // good pieces may already have been handed out before the damage is met.
            const qsizetype n = reader.read(buffer.data(), piece);
            if (n < 0)
                *failed = true;
            if (n <= 0)
                break;
            out.append(buffer.constData(), n);
        }
        return out;
    };
    bool failed = false;
    // One piece is far smaller than the 327757 bytes of data, the other larger than all of it.
    for (qsizetype piece : {qsizetype(1000), qsizetype(1) << 20}) {
        EXPECT_EQ(readAll(member, piece, &failed), data);
        EXPECT_FALSE(failed);
    }
    // Members one after another, as `cat` makes them.
    const QByteArray two = member + *compressedDataWithData(QByteArray("and more"));
    EXPECT_EQ(readAll(two, 4096, &failed), data + "and more");
    EXPECT_FALSE(failed);

    struct Case {
        const char* name;
        QByteArray gzip;
    };
    QByteArray damaged = member;
    damaged[member.size() / 2] = char(damaged[member.size() / 2] ^ 0x40);
    QByteArray wrongCrc = member;
    // Six bytes from the end lies within the CRC, so the stream inflates to its end and only the
    // comparison with the trailer can fail.
    wrongCrc[member.size() - 6] = char(wrongCrc[member.size() - 6] ^ 1);
    for (const Case& c : {Case {"damaged", damaged}, Case {"wrong trailer", wrongCrc},
             Case {"cut short", member.left(member.size() - 3)}, Case {"garbage after", member + "junk"},
             Case {"not gzip", data.left(1000)}}) {
        SCOPED_TRACE(c.name);
        // The returned bytes are ignored, since part of the data may come out before the reader
        // notices; only the flag decides.
        readAll(c.gzip, 4096, &failed);
        EXPECT_TRUE(failed);
    }
}
