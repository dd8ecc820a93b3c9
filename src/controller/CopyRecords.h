// The pasteboard type of copied items and the strict readers of copy records: the archived array
// of records {"data", "attributes", "child"} of "YX Document Format" and the outline snippet
// files {"outlines": records, "title"}. Any program can put bytes of our type on the clipboard
// and any file can be chosen as a snippet, so the readers check the shape of every record (the
// keys, the kind of every value, sizes and nesting) and answer null for anything else.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace ziv {

class ControllerItem;

inline const QString DocumentFormatPboardType = QStringLiteral("YX Document Format");
inline const QString OutlineSnippetExtension = QStringLiteral("ziv2_outlines");
inline const QString OldOutlineSnippetExtension = QStringLiteral("qur_outlines");
inline const QString SnippetOutlinesKey = QStringLiteral("outlines");
inline const QString SnippetTitleKey = QStringLiteral("title");

// The records, or null with `error` (when given) saying what is wrong. An empty array is
// answered as it is (nothing to paste, nothing wrong).
Ref<Array> decodeDocumentFormatPasteboardData(const QByteArray& data, QString* error = nullptr);
// The same checks for records that did not come through the archive.
bool isValidCopyRecordArray(const Value& records, QString* error = nullptr);
// The records of a copy as its archive was written, kept beside it for pastes in this program,
// which then neither decode nor check them: each item's data in the archive's order, with the
// length of each node's chains of attribute items and children. The data are never changed
// once written; a paste copies what its items take of them, so pastes of one copy stay apart.
struct KeptCopyRecords {
    struct Node {
        Value data;
        qsizetype attributes = -1; // -1: the node has no such chain
        qsizetype children = -1;
    };
    qsizetype tops = 0;
    std::vector<Node> nodes;

    // A tree of nodes of its own over the kept data, shaped as the decoded archive is.
    Ref<Array> records() const;
};

// The archived array of copy records of `items`, each with its subtree, made as copying makes
// them (no ids, no clone marks), byte for byte what archiving that array would give. Written
// item by item: without `kept`, no item's record outlives its writing; with it, the records
// are kept there as written. Empty, with `error` when given, when the archive cannot be written
// (and nothing kept).
QByteArray archivedCopyRecordsOfItems(const std::vector<ControllerItem*>& items, QString* error = nullptr,
    std::shared_ptr<KeptCopyRecords>* kept = nullptr);

// How far a walk that reads the copied items, and so changes them (labels made, saved fonts
// restored), has got: the records of the first passed() top items may be made, as they will be
// left. Passed by the walking thread, waited for by those that make the records.
class CopiedItemsGate {
public:
    // Only ever forward.
    void pass(size_t tops);
    // Every top item: the walk is over, or never comes.
    void open() { pass(std::numeric_limits<size_t>::max()); }
    // Waits until the top item `top` (counted from 0) is passed.
    void waitPast(size_t top) const;

private:
    std::atomic<size_t> _passed {0};
};

// What archiving the records needs read beforehand, made on the thread that owns the items
// before another reads them (see archivedCopyRecordsOfItems below): the instant of each top
// item's family, the number of records, and the lookups of the stylesheets they share built.
struct CopyRecordsPreparation {
    std::vector<Value> instants;
    qsizetype records = 0;
};
CopyRecordsPreparation prepareCopyRecordsOfItems(const std::vector<ControllerItem*>& items);
// As above, from what was prepared, making the records of each top item's family only once
// `gate` (when given) has passed it: they may be archived while a walk still reads later items.
QByteArray archivedCopyRecordsOfItems(const std::vector<ControllerItem*>& items,
    const CopyRecordsPreparation& prepared, const CopiedItemsGate* gate, QString* error = nullptr,
    std::shared_ptr<KeptCopyRecords>* kept = nullptr);
// {"outlines": records, "title": string or absent}, or null.
Ref<Dictionary> decodeOutlineSnippetData(const QByteArray& data, QString* error = nullptr);

} // namespace ziv
