/*
 * Recovers what it can from a damaged data file: the bytes are inflated, then deciphered, and the
 * archive reader takes entries or a tree from the result.
 */
#include "document/ReadableDataFile.h"

#include "document/CustomCrypto.h"
#include "document/PackageFormat.h"
#include "toolbox/Gzip.h"

namespace ziv {

namespace {

// As much as inflates and deciphers of the file.
QByteArray readableBytesOfPackageDataFile(const QByteArray& data, const QString& extension, const QString& keyText)
{
    QByteArray bytes = data;
    if (extensionIsCompressed(extension)) {
        std::optional<QByteArray> inflated = uncompressedDataWithData(bytes);
        // When inflating the whole fails or yields nothing, the part before the damage is used.
        bytes = inflated && !inflated->isEmpty() ? *std::move(inflated) : inflatedPrefixOfData(bytes);
    }
    // Deciphering comes second because the compressed layer is the outer one; an empty result
    // falls back to the blocks that still decipher.
    if (extensionIsEncrypted(extension) && !bytes.isEmpty()) {
        const QByteArray clear = decryptDataWithKey(bytes, keyText);
        bytes = !clear.isEmpty() ? clear : decryptedBlocksWithKey(bytes, keyText);
    }
    return bytes;
}

} // namespace

ReadableArchiveEntries readableEntriesOfPackageDataFile(
    const QByteArray& data, const QString& extension, const QString& keyText)
{
    return unarchiveReadableEntries(readableBytesOfPackageDataFile(data, extension, keyText));
}

ReadableArchiveTree readableTreeOfPackageDataFile(
    const QByteArray& data, const QString& extension, const QString& keyText)
{
    return unarchiveReadableTree(readableBytesOfPackageDataFile(data, extension, keyText));
}

} // namespace ziv
