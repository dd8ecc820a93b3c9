/*
 * Supplies the low-level parts of reading Acta files: numbers and byte ranges, text in classic Mac
 * encodings, and resources from a resource fork. Text is decoded by mapping its font number to an
 * encoding, then to a codec, with Mac OS Roman as the fallback. A fork is found beside or attached
 * to the file, indexed by rf_import into a table of offsets, and searched by rf_get, which relies
 * on the reversed order that rf_import builds. Damaged or absent data yields an empty optional
 * instead of a partial result.
 */
#include "Plugins_non_bundled/FileImport/ACTA/ActaReaders.h"

#include "Plugins_non_bundled/TextEncodings.h"
#include "platform/files/ExtendedAttributes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace ziv {

std::optional<QByteArrayView> acta_readDataOfLengthWithFileHandle(qint64 length, ActaFileHandle& handle)
{
    return handle.bytes(length);
}

std::optional<std::uint16_t> acta_read16bitValuehWithFileHandle(ActaFileHandle& handle)
{
    return handle.u16();
}

std::optional<std::uint32_t> acta_read32bitValuehWithFileHandle(ActaFileHandle& handle)
{
    return handle.u32();
}

// ---------------------------------------------------------------------------------------------
// Text

namespace {

// One encoding with the font numbers that use it, as signed 16-bit values: font 37153 is listed as
// -28383.
struct ConversionGroup {
    std::uint32_t encoding;
    std::vector<int> fontNumbers;
};

// Built at the first call and shared afterwards. The search takes the first group that lists a
// number, so a number entered in two groups would count for the earlier one alone.
const std::vector<ConversionGroup>& conversion_table()
{
    static const std::vector<ConversionGroup> table = {
        {0x00020000,
            {-32768, -32448, -32000, -31264, -30816, -30240, -30176, -29888, -28928, -28288, -27968, -27808,
                -26016, -25408, -24608, -24576, -23552, -22912, -22496, -21408, -21344, -21312, -20992, -20576,
                -19776, -19456, -18400, -18240, -17888, -17440, -17056, -16992, -16896, -16576, -16288, -15360,
                -14880, -14688, -14656, -13248, -13120, -12736, -12576, -11904, -11296, -11040, -10880, -10592,
                -9152, -7168, -7136, -7104, -7072, -6016, -5920, -4032, -3680, -3488, -3232, -2240, -2144,
                -1984, -1472, -512, -448, -288, 0, 1, 3, 4, 20, 21, 22, 99, 128, 642, 1024, 2013, 2018, 2020,
                2040, 2311, 2422, 2424, 2425, 2474, 3044, 3045, 3046, 3047, 4060, 4061, 4154, 4224, 4242, 4243,
                4684, 4685, 4688, 4846, 4889, 5136, 5137, 5338, 5905, 6376, 8916, 14651}},
        {0x00000001, {-28383, -1375, 16384, 16391, 16436, 16620, 16621}},
        {0x00030001,
            {-31647, -31551, -29759, -28767, -28671, -24831, -15583, -14879, -14783, -6463, -5727, -5631}},
        {0x00000002, {-22206, -17214, -14526, -1118, 17082, 17168, 17170}},
        {0x00000003, {-29597, -15965, 17565, 17570, 17571, 17590}},
        {0x00030007, {19459, 19461, 19464, 19492}},
        {0x00000019,
            {-30567, -27847, -26407, -17319, -10407, -10311, -4967, -2887, -2631, -935, 28930, 28931}},
        {0x0000001D, {30742}},
        {0x00000021, {23}},
        {0x00000022, {1236}},
        {0x00000029, {98}},
    };
    return table;
}

// The codec of a classic base encoding: the program's own encodings where they hold it, else
// the converter's name for it. Symbol, Dingbats and keyboard glyphs have no converter here; their
// bytes are read as Mac OS Roman, which keeps letters and digits.
QString codecOfBaseEncoding(std::uint32_t base)
{
    // This start value also serves the bases without a case below, so they look up Mac OS Roman.
    unsigned number = 30; // Mac OS Roman
    switch (base) {
    case 1:
        number = 8; // Shift JIS, the base of Mac Japanese
        break;
    case 2:
        number = 0x80000A03; // Big 5
        break;
    case 3:
        number = 0x80000940; // EUC-KR, the base of Mac Korean
        break;
    case 25:
        number = 0x80000632; // GBK, a superset of Mac simplified Chinese
        break;
    case 7:
        // These two return directly because they are named for the converter and not looked up
        // among the program's own encodings.
        return QStringLiteral("x-mac-cyrillic");
    case 29:
        return QStringLiteral("x-mac-centraleurroman");
    default:
        break;
    }
    for (const TextEncoding& encoding : availableTextEncodings())
        if (encoding.number == number)
            return QString::fromLatin1(encoding.codec);
    // Reached when the program's list lacks the wanted number, whichever base asked for it.
    return QStringLiteral("macintosh");
}

} // namespace

// Searches group by group. The result 0 has base 0, which the decoder treats as Mac OS Roman.
std::uint32_t acta_textEncodingForFontFamily(qint16 fontFamily)
{
    for (const ConversionGroup& group : conversion_table())
        if (std::find(group.fontNumbers.begin(), group.fontNumbers.end(), int(fontFamily)) != group.fontNumbers.end())
            return group.encoding;
    return 0;
}

int acta_conversionTableSize()
{
    int count = 0;
    for (const ConversionGroup& group : conversion_table())
        count += int(group.fontNumbers.size());
    return count;
}

QString acta_unicodeStringFromCharactersWithFontFamily(QByteArrayView bytes, qint16 fontFamily)
{
    const std::uint32_t encoding = acta_textEncodingForFontFamily(fontFamily);
    QString text;
    // Only the low 16 bits choose the codec. Font 19459 gives 0x00030007, base 7, and so the
    // Cyrillic codec; 0x00020000 has base 0 and takes the Roman path despite its variant.
    if ((encoding & 0xFFFF) == 0) {
        text = classicImportMacRomanString(bytes);
    } else {
        // Stateless makes a multi-byte character cut off at the end an error within this call,
        // instead of being held back for a next one.
        QStringDecoder decoder(codecOfBaseEncoding(encoding & 0xFFFF).toLatin1().constData(),
            QStringConverter::Flag::Stateless);
        // Which codecs exist depends on how Qt was built, so an unknown one falls back to Mac OS
        // Roman and the text is still read.
        text = decoder.isValid() ? decoder.decode(bytes) : classicImportMacRomanString(bytes);
    }
    // The converter's output area held 32768 code units.
    constexpr qsizetype kLimit = 32768;
    if (text.size() > kLimit)
        text.truncate(kLimit);
    // Classic Mac text ends its lines with a carriage return. The replacement keeps the length, so
    // the limit above still holds.
    text.replace(QChar(u'\r'), QChar(u'\n'));
    return text;
}

// ---------------------------------------------------------------------------------------------
// Resource forks

std::optional<ResourceTable> rf_import(const QByteArray& fork, QString* error)
{
    // Stores the reason if the caller wants one and gives the empty result, so each check can
    // return it directly.
    auto refuse = [error](const QString& reason) -> std::optional<ResourceTable> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const BigEndianReader reader(fork);
    // The fork starts with the offsets of its data area and its map. Both are widened to 64 bits
    // before anything is added, so a large offset cannot wrap round and seem to lie inside.
    const auto dataArea = reader.u32At(0);
    const auto map = reader.u32At(4);
    if (!dataArea || !map)
        return refuse(QStringLiteral("The resource fork is shorter than its header."));
    const auto attributes = reader.u16At(qint64(*map) + 22);
    const auto typeListOffset = reader.u16At(qint64(*map) + 24);
    if (!attributes || !typeListOffset)
        return refuse(QStringLiteral("The resource map lies outside the resource fork."));
    // The type list offset counts from the start of the map, the reference list offsets further
    // down from the start of this type list.
    const qint64 typeList = qint64(*map) + *typeListOffset;
    const auto typeCountWord = reader.u16At(typeList);
    if (!typeCountWord)
        return refuse(QStringLiteral("The resource type list lies outside the resource fork."));
    ResourceTable table;
    // The entries store positions in these bytes, so the table must keep the very fork they were
    // measured in.
    table.fork = fork;
    table.attributes = *attributes;
    // The fork stores the count less one: 2 means three types, and 0xFFFF wraps to 0, an empty
    // list. Read as signed, a word of 0x7FFF gives a negative count and the loop does not run.
    const int typeCount = std::int16_t(std::uint16_t(*typeCountWord + 1));
    // References of different types may share bytes; more of them than the fork could hold
    // apart is a fork made to exhaust memory.
    const qint64 mostReferences = fork.size() / 12;
    qint64 references = 0;
    for (int i = 0; i < typeCount; ++i) {
        const qint64 entry = typeList + 2 + 8 * qint64(i);
        const auto type = reader.bytesAt(entry, 4);
        const auto countWord = reader.u16At(entry + 4);
        const auto referenceListOffset = reader.u16At(entry + 6);
        if (!type || !countWord || !referenceListOffset)
            return refuse(QStringLiteral("Resource type %1 lies outside the resource fork.").arg(i));
        ResourceTypeEntry typeEntry;
        typeEntry.type = type->toByteArray();
        const int count = std::int16_t(std::uint16_t(*countWord + 1));
        // The sum runs over all types and is tested before the references are read. A negative
        // count adds nothing, so it cannot make room for others.
        references += std::max(count, 0);
        if (references > mostReferences)
            return refuse(QStringLiteral("The resource fork claims more resources than it holds."));
        const qint64 referenceList = typeList + *referenceListOffset;
        for (int j = 0; j < count; ++j) {
            const qint64 reference = referenceList + 12 * qint64(j);
            const auto id = reader.u16At(reference);
            const auto resourceAttributes = reader.u8At(reference + 4);
            const auto offsetHigh = reader.u8At(reference + 5);
            const auto offsetLow = reader.u16At(reference + 6);
            // The reads above cover the first 8 bytes; the last test demands that the whole
            // 12-byte reference lies in the fork.
            if (!id || !resourceAttributes || !offsetHigh || !offsetLow || !reader.contains(reference, 12))
                return refuse(QStringLiteral("A resource reference lies outside the resource fork."));
            // The data offset has 24 bits, split into a byte and a word: 0x01 and 0x0203 make
            // 0x010203. It counts from the data area.
            const qint64 lengthAt = qint64(*dataArea) + ((qint64(*offsetHigh) << 16) | *offsetLow);
            const auto length = reader.u32At(lengthAt);
            // The data is preceded by its own length in four bytes, hence the 4 added here and in
            // the stored offset.
            if (!length || !reader.contains(lengthAt + 4, *length))
                return refuse(QStringLiteral("Resource %1 claims data beyond the end of the resource fork.").arg(*id));
            // Inserting at the front reverses the order, so that the forward search of rf_get
            // meets the last resource of the fork first.
            typeEntry.resources.insert(typeEntry.resources.begin(),
                ResourceEntry {*id, *resourceAttributes, lengthAt + 4, qint64(*length)});
        }
        table.types.insert(table.types.begin(), std::move(typeEntry));
    }
    return table;
}

// Goes on past an empty match, and into further entries of the same type, until it finds one with
// data. The result does not depend on the table, which may be freed afterwards.
std::optional<QByteArray> rf_get(const ResourceTable& table, const QByteArray& type, std::uint16_t id)
{
    for (const ResourceTypeEntry& typeEntry : table.types) {
        if (typeEntry.type != type)
            continue;
        for (const ResourceEntry& resource : typeEntry.resources)
            if (resource.id == id && resource.dataLength != 0)
                return table.fork.mid(resource.dataOffset, resource.dataLength);
    }
    return std::nullopt;
}

void rf_free(ResourceTable& table)
{
    table = ResourceTable();
}

std::optional<QByteArray> acta_resourceForkOfAppleDouble(QByteArrayView appleDouble)
{
    const BigEndianReader reader(appleDouble);
    const auto magic = reader.u32At(0);
    const auto count = reader.u16At(24);
    // The two magic numbers are those of AppleDouble and AppleSingle, which share this layout.
    if (!magic || (*magic != 0x00051607 && *magic != 0x00051600) || !count)
        return std::nullopt;
    for (int i = 0; i < *count; ++i) {
        // The entries follow the count at byte 26, 12 bytes each for id, offset and length, so the
        // third starts at 50.
        const qint64 entry = 26 + 12 * qint64(i);
        const auto id = reader.u32At(entry), offset = reader.u32At(entry + 4), length = reader.u32At(entry + 8);
        if (!id || !offset || !length)
            return std::nullopt;
        if (*id == 2) { // the resource fork
            const auto fork = reader.bytesAt(*offset, *length);
            if (!fork)
                return std::nullopt;
            return fork->toByteArray();
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> acta_resourceForkOfFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // An empty attribute counts as none, and the search goes on with the file beside it.
    if (const auto fork = extendedAttribute(path, QStringLiteral("com.apple.ResourceFork")); fork && !fork->isEmpty())
        return fork;
    QFile appleDouble(info.dir().filePath(QStringLiteral("._") + info.fileName()));
    // A resource fork is at most 16 MB by its own format.
    constexpr qint64 kLargestFork = qint64(16) << 20;
    // The size is tested before anything is read, so an oversized file never gets into memory. The
    // extra 4096 bytes leave room for the header and other entries.
    if (appleDouble.size() > kLargestFork + 4096 || !appleDouble.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto fork = acta_resourceForkOfAppleDouble(appleDouble.readAll());
    if (!fork || fork->isEmpty())
        return std::nullopt;
    return fork;
}

// Runs the whole chain for one resource. An absent fork, a refused one and a missing resource all
// give the same empty result, without a reason.
std::optional<QByteArray> getDataFromResourceFork(const QString& path, const QByteArray& type, qint16 id)
{
    const auto fork = acta_resourceForkOfFile(path);
    if (!fork)
        return std::nullopt;
    std::optional<ResourceTable> table = rf_import(*fork);
    if (!table)
        return std::nullopt;
    // Ids are kept unsigned in the table, so a negative one must be converted to match: -1 is
    // looked up as 65535.
    std::optional<QByteArray> data = rf_get(*table, type, std::uint16_t(id));
    rf_free(*table);
    return data;
}

} // namespace ziv
