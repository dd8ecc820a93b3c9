#include "document/ReadableDataFile.h"

#include "document/CustomCrypto.h"
#include "document/PackageFormat.h"
#include "toolbox/Gzip.h"

namespace ziv {

ReadableArchiveEntries readableEntriesOfPackageDataFile(
    const QByteArray& data, const QString& extension, const QString& keyText)
{
    QByteArray bytes = data;
    if (extensionIsCompressed(extension)) {
        std::optional<QByteArray> inflated = uncompressedDataWithData(bytes);
        bytes = inflated && !inflated->isEmpty() ? *std::move(inflated) : inflatedPrefixOfData(bytes);
    }
    if (extensionIsEncrypted(extension) && !bytes.isEmpty()) {
        const QByteArray clear = decryptDataWithKey(bytes, keyText);
        bytes = !clear.isEmpty() ? clear : decryptedBlocksWithKey(bytes, keyText);
    }
    return unarchiveReadableEntries(bytes);
}

} // namespace ziv
