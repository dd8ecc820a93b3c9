// The document package: its types, the names of its files, the encoding of its data files
// (archive, then cipher, then gzip) and how item files of successive saves combine.
#pragma once

#include "platform/values/Archiver.h"
#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace ziv {

inline const QString kZivDocumentType = QStringLiteral("ZiV Document Format Version 2");
inline const QString kQurDocumentType = QStringLiteral("QUR Document Format Version 1");
inline const QString kZivDocumentExtension = QStringLiteral("ziv2");
inline const QString kQurDocumentExtension = QStringLiteral("qur1");

inline const QString kAttributesFileName = QStringLiteral("attributes");
inline const QString kOutlineFileName = QStringLiteral("outline");
inline const QString kItemsFileName = QStringLiteral("items");
inline const QString kViewItemsFileName = QStringLiteral("view.outline.items");
inline const QString kPreviewFileName = QStringLiteral(".Preview.pdf");
inline const QString kFullPreviewFileName = QStringLiteral(".FullPreview.pdf");
inline const QString kBusyFileName = QStringLiteral("busy");

// Document attribute and preference keys the storage reads and writes.
inline const QString kUseCompressionKey = QStringLiteral("document.use_compression");
inline const QString kUseEncryptionKey = QStringLiteral("document.use_encryption");
inline const QString kPasswordDigestKey = QStringLiteral("document.password_digest");
inline const QString kSavedTimesKey = QStringLiteral("document.saved_times");
inline const QString kColumnsKey = QStringLiteral("document.columns");
inline const QString kCommentDisplayModeKey = QStringLiteral("comment.display_mode");
inline const QString kCommentVisibleRectKey = QStringLiteral("comment.visible_rect");
inline const QString kDontCreateDifferentialsKey = QStringLiteral("global.dont_create_differentials");
inline const QString kPreviewImageKey = QStringLiteral("global.previewImage");

// The one error object of every failed read or write; the details go to the log. Domain and code
// never change; the cause tells the window what to say.
struct DocumentError {
    enum class Cause {
        Unspecified,
        PasswordCancelled, // the password question was cancelled
        WrongPassword, // no enciphered file of the package opens with the password given
        Damaged, // not a package, or a package whose files cannot be read
        LostPartsNotAcknowledged, // a save would replace a damaged package before the user was told
    };
    QString domain = QStringLiteral("NSURLErrorDomain");
    int code = -1;
    Ref<Dictionary> userInfo = Dictionary::create();
    Cause cause = Cause::Unspecified;
    // What went wrong, in words the user can act on (the system's error text where there is one);
    // empty when nothing more is known.
    QString reason;
};

// A data file of a package that could not be read: its name and why.
struct LostPackagePart {
    QString fileName;
    QString reason;
    // The file that places the items, rather than one that holds them.
    bool outline = false;
    bool operator==(const LostPackagePart&) const = default;
};

// True only for YES itself (a boolean true or the number 1), as the attributes store it.
bool isExactlyYes(const Value& value);
// "", ".cmp", ".enc" or ".cpe".
QString dataSuffix(bool compress, bool encrypt);
// Local date and time to the millisecond, 17 digits: yyyyMMddHHmmsszzz.
QString packageTimeStamp(const QDateTime& dateTime);
// The decimal id text that keys the item, view and modified dictionaries.
QString idTextForValue(const Value& id);

// The extension after the last dot of a data file's name ("" for none).
QString dataFileExtension(const QString& name);
inline bool extensionIsCompressed(const QString& extension)
{
    return extension == u"cmp" || extension == u"cpe";
}
inline bool extensionIsEncrypted(const QString& extension)
{
    return extension == u"enc" || extension == u"cpe";
}

// Archive bytes to the stored form the flags ask for; null when a step fails (logged by the
// step's own function).
enum class DataFileStep { None, Archive, Cipher, Compression };
QByteArray encodePackageData(const QByteArray& archive, bool compress, bool encrypt, const QString& keyText,
    DataFileStep* failedStep = nullptr);
// The same for an archive yet to be made: `archive` writes it, into the sink it is given when it
// is given one, and answers it (or its last piece; empty on failure). A file compressed in the
// clear is compressed while it is archived, and its archive never lies whole in memory.
using ArchiveMaker = std::function<QByteArray(const ArchiveChunkSink& sink)>;
QByteArray encodeArchivedPackageData(const ArchiveMaker& archive, qsizetype expectedLength, bool compress,
    bool encrypt, const QString& keyText, DataFileStep* failedStep = nullptr);

// A data file's bytes back to its root object, by the extension of its name.
struct DecodedDataFile {
    enum class Failure { None, NoData, Uncompress, Decrypt, Unarchive };
    Value root;
    Failure failure = Failure::None;
    QString error;
};
// With `consuming`, the caller holds the only copy of `data` and gives it up (see
// unarchiveObjectConsumingData); the copies made on the way (inflated, deciphered) are given up
// alike. A `transform` is given each part of a dictionary stored in parts as it is decoded (see
// unarchiveObjectTransformingParts), an `entryDecoder` each of its entries first, and a
// `partDecoder` each part of an array stored in parts first.
DecodedDataFile decodePackageDataFile(const QByteArray& data, const QString& extension, const QString& keyText,
    bool consuming = false, const ArchivePartTransform& transform = {}, const ArchiveEntryDecoder& entryDecoder = {},
    const ArchivePartDecoder& partDecoder = {});

// Item dictionaries applied over one another in case-insensitive ascending order of their file
// names, so the full file comes first and differentials follow in the order they were saved.
Ref<Dictionary> combineItemFiles(std::vector<std::pair<QString, Ref<Dictionary>>> files);

} // namespace ziv
