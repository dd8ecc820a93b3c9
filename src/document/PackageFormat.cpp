/*
 * Turns archives into the stored bytes of data files and back, and merges item dictionaries.
 * Writing enciphers before it compresses; reading goes by the file's extension and undoes the
 * steps in reverse, so a file's suffix must come from the same flags as its bytes. A failed step
 * yields no data and is named to the caller. No state is kept between calls.
 */
#include "document/PackageFormat.h"

#include "document/CustomCrypto.h"
#include "platform/values/Archiver.h"
#include "toolbox/Gzip.h"

#include <algorithm>

namespace ziv {

// The type decides first: the integer 2 and the text YES are both false.
bool isExactlyYes(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Bool:
        return value.toBool();
    case Value::Type::Integer:
        return value.toInt64() == 1;
    default:
        return false;
    }
}

QString dataSuffix(bool compress, bool encrypt)
{
    if (compress && encrypt)
        return QStringLiteral(".cpe");
    if (compress)
        return QStringLiteral(".cmp");
    if (encrypt)
        return QStringLiteral(".enc");
    return {};
}

QString packageTimeStamp(const QDateTime& dateTime)
{
    return dateTime.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

QString idTextForValue(const Value& id)
{
    if (id.isString())
        return id.toString();
    if (id.type() == Value::Type::Integer)
        return QString::number(id.toUInt64());
    return {};
}

// The name view.outline.items gives items, which stands for neither compression nor encryption; a
// name without a dot gives null text.
QString dataFileExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QByteArray encodePackageData(
    const QByteArray& archive, bool compress, bool encrypt, const QString& keyText, DataFileStep* failedStep)
{
    if (failedStep)
        *failedStep = DataFileStep::None;
    QByteArray data = archive;
    // An empty archive comes back empty with the step still at None; encodeArchivedPackageData
    // reports that case as Archive itself.
    if (data.isEmpty())
        return {};
    if (encrypt) {
        data = encryptDataWithKey(data, keyText);
        if (data.isEmpty()) {
            if (failedStep)
                *failedStep = DataFileStep::Cipher;
            return {};
        }
    }
    if (compress) {
        const auto compressed = compressedDataWithData(data);
        if (!compressed || compressed->isEmpty()) {
            if (failedStep)
                *failedStep = DataFileStep::Compression;
            return {};
        }
        data = *compressed;
    }
    return data;
}

QByteArray encodeArchivedPackageData(const ArchiveMaker& archive, qsizetype expectedLength, bool compress,
    bool encrypt, const QString& keyText, DataFileStep* failedStep)
{
    auto failAt = [&](DataFileStep step) {
        if (failedStep)
            *failedStep = step;
        return QByteArray();
    };
    if (failedStep)
        *failedStep = DataFileStep::None;
    // The cipher needs the whole archive before anything can be compressed.
    if (!compress || encrypt) {
        // Without a sink the maker answers the whole archive at once.
        const QByteArray whole = archive({});
        return whole.isEmpty() ? failAt(DataFileStep::Archive)
                               : encodePackageData(whole, compress, encrypt, keyText, failedStep);
    }
    GzipStreamCompressor compressor(expectedLength);
    // The last piece is returned and not sent to the sink, so it has to be appended afterwards or
    // the file would lack its end.
    const QByteArray rest = archive([&](const QByteArray& piece) { compressor.append(piece); });
    if (rest.isEmpty())
        return failAt(DataFileStep::Archive);
    compressor.append(rest);
    std::optional<QByteArray> compressed = compressor.finish();
    if (!compressed || compressed->isEmpty())
        return failAt(DataFileStep::Compression);
    return *std::move(compressed);
}

DecodedDataFile decodePackageDataFile(const QByteArray& data, const QString& extension, const QString& keyText,
    bool consuming, const ArchivePartTransform& transform, const ArchiveEntryDecoder& entryDecoder,
    const ArchivePartDecoder& partDecoder)
{
    DecodedDataFile result;
    if (data.isEmpty()) {
        result.failure = DecodedDataFile::Failure::NoData;
        return result;
    }
    QByteArray bytes = data;
    // Says whether the buffer may be used up while decoding: at first only if the caller allows
    // it, then also once inflating or deciphering has made a new buffer that belongs to this
    // function.
    bool onlyCopy = consuming;
    if (extensionIsCompressed(extension)) {
        auto inflated = uncompressedDataWithData(bytes);
        if (!inflated || inflated->isEmpty()) {
            result.failure = DecodedDataFile::Failure::Uncompress;
            return result;
        }
        bytes = std::move(*inflated);
        onlyCopy = true;
    }
    if (extensionIsEncrypted(extension)) {
        bytes = decryptDataWithKey(bytes, keyText);
        if (bytes.isEmpty()) {
            result.failure = DecodedDataFile::Failure::Decrypt;
            return result;
        }
        onlyCopy = true;
    }
    result.root = unarchiveObjectTransformingParts(bytes, onlyCopy, transform, &result.error, entryDecoder, partDecoder);
    // A root that comes with an error is dropped, so a partly read object never reaches the
    // caller.
    if (result.root.isNil() || !result.error.isEmpty()) {
        result.root = Value();
        result.failure = DecodedDataFile::Failure::Unarchive;
    }
    return result;
}

// The first dictionary present is changed in place and returned; the later ones are merged in a
// copy. With files f, d1 and d2 that all hold one id, d2 replaces d1's entry in the copy, and the
// copy then replaces f's. Null dictionaries are skipped, and if none is left the answer is a new
// empty one.
Ref<Dictionary> combineItemFiles(std::vector<std::pair<QString, Ref<Dictionary>>> files)
{
    std::stable_sort(files.begin(), files.end(),
        [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    // The first file (the full one, the largest) becomes the result rather than being copied; the
    // later ones are merged among themselves first, so that the large one is swept once.
    Ref<Dictionary> combined;
    Ref<Dictionary> later;
    for (const auto& [name, items] : files) {
        if (!items)
            continue;
        if (!combined)
            combined = items;
        else if (!later)
            later = items->mutableCopy();
        else
            later->addEntriesFromDictionary(*items);
    }
    if (combined && later)
        combined->addEntriesFromDictionary(*later);
    return combined ? combined : Dictionary::create();
}

} // namespace ziv
