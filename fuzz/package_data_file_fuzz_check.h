// What the package's data-file decoder (gzip, then the cipher, then the archive) must hold for
// any bytes under each of the four name extensions: no crash, and a decoded root that archives
// and decodes again to the same bytes. Shared by the fuzzer and the seed test.
#pragma once

#include "document/PackageFormat.h"
#include "document/ReadableDataFile.h"
#include "platform/values/Archiver.h"

#include <cstdint>
#include <cstdlib>

namespace ziv {

// The key text of the password "fuzz", which the seeds are enciphered with.
inline const QString kPackageFuzzKeyText = QStringLiteral("887175e515cd3b479f6ae6fb1a76138e");

inline void packageDataFileFuzzCheck(const std::uint8_t* bytes, std::size_t size)
{
    const QByteArray input = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
    for (const char* extension : {"", "cmp", "enc", "cpe"}) {
        const DecodedDataFile decoded
            = decodePackageDataFile(input, QString::fromLatin1(extension), kPackageFuzzKeyText);
        // What a damaged file still holds: read without a crash, and for a sound dictionary file,
        // every entry of it.
        const ReadableArchiveEntries readable
            = readableEntriesOfPackageDataFile(input, QString::fromLatin1(extension), kPackageFuzzKeyText);
        if (decoded.failure == DecodedDataFile::Failure::None && decoded.root.isDictionary()
            && (!readable.complete || !readable.entries
                || readable.entries->count() != decoded.root.toDictionary()->count()))
            std::abort();
        // And a damaged outline file what it still holds; a sound archive is read whole.
        const ReadableArchiveTree tree
            = readableTreeOfPackageDataFile(input, QString::fromLatin1(extension), kPackageFuzzKeyText);
        if (decoded.failure == DecodedDataFile::Failure::None && (decoded.root.isArray() || decoded.root.isDictionary())
            && (!tree.complete || archivedDataWithRootObject(tree.root) != archivedDataWithRootObject(decoded.root)))
            std::abort();
        if (decoded.failure != DecodedDataFile::Failure::None) {
            if (!decoded.root.isNil())
                std::abort();
            continue;
        }
        QString error;
        const QByteArray again = archivedDataWithRootObject(decoded.root, &error);
        if (!error.isEmpty())
            continue; // a value the writer refuses (such as a cycle) is not the decoder's fault
        // Compared as bytes: a decoded NaN is never equal to itself as a value.
        if (archivedDataWithRootObject(unarchiveObjectWithData(again)) != again)
            std::abort();
    }
}

} // namespace ziv
