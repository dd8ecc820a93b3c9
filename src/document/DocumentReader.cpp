#include "document/DocumentReader.h"

#include "platform/services/ParallelWork.h"

#include "document/PackageFormat.h"
#include "document/PasswordPanelController.h"
#include "document/ReadableDataFile.h"
#include "model/IdTable.h"
#include "model/Item.h"
#include "model/ModelKeys.h"
#include "model/StoredOutlineNodes.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "platform/values/ArchiveParts.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

namespace ziv {

namespace {

// Nodes nest as deep as the outline; a hostile file could nest deeper than the stack allows.
constexpr int kMaximumOutlineDepth = kArchiveOutlineLevels;

enum class DataKind { None, Attributes, Outline, Items };

DataKind kindOfEntry(const QString& name)
{
    if (isFilenameForAttributes(name))
        return DataKind::Attributes;
    if (isFilenameForOutline(name))
        return DataKind::Outline;
    if (isFilenameForItems(name))
        return DataKind::Items;
    return DataKind::None;
}

struct Entry {
    QString name;
    Ref<FileWrapper> wrapper;
    DataKind kind;
};

std::vector<Entry> dataEntries(const Ref<FileWrapper>& wrapper)
{
    std::vector<Entry> entries;
    for (const auto& [name, child] : wrapper->fileWrappers()) {
        const QString preferred
            = child && !child->preferredFilename().isEmpty() ? child->preferredFilename() : name;
        const DataKind kind = kindOfEntry(preferred);
        if (kind != DataKind::None)
            entries.push_back({preferred, child, kind});
    }
    return entries;
}

QByteArray contentsOf(const Entry& entry)
{
    return entry.wrapper && entry.wrapper->isRegularFile() ? entry.wrapper->regularFileContents()
                                                           : QByteArray();
}

// The three checks both readers make; answers false after logging, with the reason for the user
// when one is asked for.
bool isUsablePackage(const Ref<FileWrapper>& wrapper, QString* reason = nullptr)
{
    if (!wrapper) {
        ADVANCED_LOG("*** file wrapper is null.");
        return false;
    }
    if (!wrapper->isDirectory()) {
        ADVANCED_LOG("*** file is not package.");
        if (reason)
            *reason = QStringLiteral("It is a single file, where a ZiV document is a folder of files.");
        return false;
    }
    const int count = int(wrapper->fileWrappers().size());
    if (count <= 2) {
        ADVANCED_LOG("*** necessary file is missing.\t(%d)", count);
        if (reason)
            *reason = QStringLiteral("Files it needs are missing: it holds %1 of at least 3.").arg(count);
        return false;
    }
    return true;
}

// What stands under a data file's name when it is no file, for the user: "a folder" or "a link";
// empty for a file. (Read as no data, it was told as an empty file.)
QString notAFileKind(const Entry& entry)
{
    if (!entry.wrapper || entry.wrapper->isRegularFile())
        return {};
    return entry.wrapper->isDirectory() ? QStringLiteral("a folder") : QStringLiteral("a link");
}

// Why the first data file of the kind could not be read, for the user.
QString unreadableFileReason(const std::vector<Entry>& entries, DataKind kind, const QString& name,
    DecodedDataFile::Failure failure)
{
    for (const Entry& entry : entries)
        if (entry.kind == kind) {
            if (const QString what = notAFileKind(entry); !what.isEmpty())
                return QStringLiteral("Its file \u201c%1\u201d is %2, not a file.").arg(entry.name, what);
            if (failure == DecodedDataFile::Failure::NoData)
                return QStringLiteral("Its file \u201c%1\u201d is empty.").arg(entry.name);
            return QStringLiteral("Its file \u201c%1\u201d is damaged.").arg(entry.name);
        }
    return QStringLiteral("Its file \u201c%1\u201d is missing.").arg(name);
}

struct SingleFileTexts {
    const char* missing;
    const char* uncompress;
    const char* decrypt;
    const char* unarchive;
};
const SingleFileTexts kAttributesTexts {"*** attribute data is null.", "*** failed to uncompress attributes.",
    "*** failed to decrypt attributes.", "*** failed to unarchive attributes."};
const SingleFileTexts kOutlineTexts {"*** outline data is null.", "*** failed to uncompress outlines.",
    "*** failed to decrypt outlines.", "*** failed to unarchive outlines."};

// Data files decoded ahead, indexed like the entries (see decodeEntriesAhead).
using DecodedEntries = std::vector<std::optional<DecodedDataFile>>;

const DecodedDataFile* decodedAhead(
    const DecodedEntries* decoded, const std::vector<Entry>& entries, const Entry* entry)
{
    if (!decoded || !entry)
        return nullptr;
    const size_t i = size_t(entry - entries.data());
    return i < decoded->size() && (*decoded)[i] ? &*(*decoded)[i] : nullptr;
}

// The first attributes or outline file, decoded; nil after logging its failure.
Value readSingleFile(const std::vector<Entry>& entries, DataKind kind, const QString& keyText,
    const SingleFileTexts& texts, bool preview, bool& ended, DecodedDataFile::Failure* failure = nullptr,
    const DecodedEntries* ahead = nullptr)
{
    ended = true;
    if (failure)
        *failure = DecodedDataFile::Failure::NoData;
    const Entry* found = nullptr;
    for (const Entry& entry : entries)
        if (entry.kind == kind) {
            found = &entry;
            break;
        }
    const QString extension = found ? dataFileExtension(found->name) : QString();
    if (preview && extensionIsEncrypted(extension))
        return {};
    const DecodedDataFile* early = decodedAhead(ahead, entries, found);
    const DecodedDataFile decoded = early
        ? *early
        : decodePackageDataFile(found ? contentsOf(*found) : QByteArray(), extension, keyText);
    if (failure)
        *failure = decoded.failure == DecodedDataFile::Failure::None ? DecodedDataFile::Failure::Unarchive
                                                                     : decoded.failure;
    switch (decoded.failure) {
    case DecodedDataFile::Failure::None:
        // A foreign archive of the wrong kind is as unreadable as a damaged one.
        if (kind == DataKind::Attributes ? decoded.root.isDictionary()
                                         : decoded.root.type() == Value::Type::Array) {
            ended = false;
            if (failure)
                *failure = DecodedDataFile::Failure::None;
            return decoded.root;
        }
        ADVANCED_LOG(
            "%@\t%@", QString::fromLatin1(texts.unarchive), QStringLiteral("wrong kind of root object"));
        break;
    case DecodedDataFile::Failure::NoData:
        ADVANCED_LOG(texts.missing);
        break;
    case DecodedDataFile::Failure::Uncompress:
        ADVANCED_LOG(texts.uncompress);
        break;
    case DecodedDataFile::Failure::Decrypt:
        ADVANCED_LOG(texts.decrypt);
        break;
    case DecodedDataFile::Failure::Unarchive:
        ADVANCED_LOG("%@\t%@", QString::fromLatin1(texts.unarchive), decoded.error);
        break;
    }
    return {};
}

// The parts of the item files decoded ahead and kept unjoined, indexed like the entries.
using DecodedParts = std::vector<std::vector<Ref<Dictionary>>>;

struct ItemFiles {
    std::vector<std::pair<QString, Ref<Dictionary>>> kept;
    // Beside each kept file, the parts its items are in when they were kept unjoined (the file's
    // dictionary is then empty).
    DecodedParts parts;
    std::vector<LostPackagePart> lost;
};

ItemFiles readItemFiles(const std::vector<Entry>& entries, const QString& keyText, bool preview,
    DecodedEntries* ahead = nullptr, DecodedParts* aheadParts = nullptr)
{
    ItemFiles files;
    for (const Entry& entry : entries) {
        if (entry.kind != DataKind::Items)
            continue;
        const QString extension = dataFileExtension(entry.name);
        if (preview && extensionIsEncrypted(extension))
            continue;
        // Taken out of the early results: the item dictionaries are given up to the caller.
        const DecodedDataFile* early = decodedAhead(ahead, entries, &entry);
        const DecodedDataFile decoded = early ? std::move(*(*ahead)[size_t(&entry - entries.data())])
                                              : decodePackageDataFile(contentsOf(entry), extension, keyText);
        // Every item file that cannot be read is a loss the user must hear of: the items it held
        // open with older contents or none.
        auto lose = [&](const QString& reason) { files.lost.push_back({entry.name, reason}); };
        // A file cut short or damaged part way still holds the items stored before the damage:
        // the user keeps those, and hears how many were read.
        auto keepReadable = [&]() {
            if (preview)
                return false;
            const ReadableArchiveEntries readable
                = readableEntriesOfPackageDataFile(contentsOf(entry), extension, keyText);
            if (!readable.entries || readable.entries->isEmpty())
                return false;
            const qsizetype read = readable.entries->count();
            ADVANCED_LOG("*** read %d items of the damaged item list.\t%@\t%@", int(read), entry.name, readable.error);
            if (readable.complete)
                lose(QStringLiteral("its data fails its check, though all %1 of its items could be read: some of "
                                    "them may hold damaged text")
                         .arg(read));
            else if (readable.declared > read)
                lose(QStringLiteral("it is cut short or damaged, and only %1 of its %2 items could be read")
                         .arg(read)
                         .arg(readable.declared));
            else
                lose(QStringLiteral("it is cut short or damaged, and only %1 of its items could be read").arg(read));
            files.kept.emplace_back(entry.name, readable.entries);
            files.parts.emplace_back();
            return true;
        };
        switch (decoded.failure) {
        case DecodedDataFile::Failure::NoData:
            ADVANCED_LOG("*** item data is null.\t%@", entry.name);
            if (const QString what = notAFileKind(entry); !what.isEmpty())
                lose(QStringLiteral("it is %1, not a file").arg(what));
            else
                lose(QStringLiteral("the file is empty or unreadable"));
            continue;
        case DecodedDataFile::Failure::Uncompress:
            ADVANCED_LOG("*** failed to uncompress item list.\t%@", entry.name);
            if (!keepReadable())
                lose(QStringLiteral("the compressed data is damaged"));
            continue;
        case DecodedDataFile::Failure::Decrypt:
            ADVANCED_LOG("*** failed to decrypt item list.\t%@", entry.name);
            if (!keepReadable())
                lose(QStringLiteral("the encrypted data is damaged"));
            continue;
        case DecodedDataFile::Failure::Unarchive:
            ADVANCED_LOG("*** failed to unarchive item list.\t%@\t%@", entry.name, decoded.error);
            if (!keepReadable())
                lose(QStringLiteral("the data is damaged"));
            continue;
        case DecodedDataFile::Failure::None:
            break;
        }
        Ref<Dictionary> items = decoded.root.toDictionary();
        std::vector<Ref<Dictionary>> parts;
        if (aheadParts && early)
            parts = std::move((*aheadParts)[size_t(&entry - entries.data())]);
        bool holdsItems = items && !items->isEmpty();
        for (const Ref<Dictionary>& part : parts)
            holdsItems = holdsItems || !part->isEmpty();
        if (items && holdsItems) {
            files.kept.emplace_back(entry.name, items);
            files.parts.push_back(std::move(parts));
        } else if (!items)
            lose(QStringLiteral("the file holds no items"));
    }
    return files;
}

bool collectIds(const Ref<Array>& nodes, const Ref<Dictionary>& ids, int depth)
{
    if (!nodes)
        return true;
    if (depth > kMaximumOutlineDepth)
        return false;
    for (const Value& value : *nodes) {
        const Ref<Dictionary> node = value.toDictionary();
        if (!node)
            continue;
        const Value id = node->objectForKey(PointerID);
        const QString text = idTextForValue(id);
        if (!text.isEmpty())
            ids->setObject(id, text);
        if (!collectIds(node->arrayForKey(QStringLiteral("attributes")), ids, depth + 1)
            || !collectIds(node->arrayForKey(QStringLiteral("descendants")), ids, depth + 1))
            return false;
    }
    return true;
}

// The ids of the tree as the item files key them, kept as numbers where they are numbers: a
// dictionary of a million id texts cost more than the items it was checked against.
class TreeIds {
public:
    void add(const Value& id)
    {
        if (id.type() == Value::Type::Integer)
            _numbers.emplace(id.toUInt64(), 0);
        else if (const QString text = idTextForValue(id); !text.isEmpty())
            _texts.insert(text);
    }
    bool isEmpty() const { return _numbers.empty() && _texts.isEmpty(); }
    // Gone with their pages: see IdTable::releaseRoom.
    void releaseRoom()
    {
        _numbers.releaseRoom();
        _texts.clear();
    }
    // Room for this many more numbers, so that a million ids do not rehash as they come.
    void reserveMore(std::size_t count) { _numbers.reserve(_numbers.size() + count); }
    // Whether the decimal text of the number is the id text of a collected id.
    bool containsNumber(std::uint64_t number) const
    {
        return _numbers.contains(number) || (!_texts.isEmpty() && _texts.contains(QString::number(number)));
    }
    // Whether the tree holds ids as texts, which marking numbers does not reach.
    bool hasTexts() const { return !_texts.isEmpty(); }
    // Marks the number's id as met, for a check that each id is keyed once; callable from several
    // threads at once (and nothing else meanwhile). The marks change no other answer.
    enum class Mark { Outside, First, Again };
    Mark markNumber(std::uint64_t number)
    {
        const std::uint32_t* found = _numbers.find(number);
        if (!found)
            return Mark::Outside;
        std::atomic_ref<std::uint32_t> mark(*const_cast<std::uint32_t*>(found));
        return mark.exchange(1, std::memory_order_relaxed) ? Mark::Again : Mark::First;
    }
    // Whether the text is the id text of a collected id.
    bool contains(const QString& text) const
    {
        if (_texts.contains(text))
            return true;
        // Only the decimal text a number writes of itself can name one.
        if (text.isEmpty() || text.size() > 20 || (text.size() > 1 && text.front() == u'0'))
            return false;
        std::uint64_t number = 0;
        for (QChar c : text) {
            if (c < u'0' || c > u'9')
                return false;
            const std::uint64_t digit = std::uint64_t(c.unicode() - u'0');
            if (number > (UINT64_MAX - digit) / 10)
                return false; // beyond any 64-bit number
            number = number * 10 + digit;
        }
        return _numbers.contains(number);
    }

private:
    IdTable _numbers;
    QSet<QString> _texts;
};

// The ids of the tree's nodes; with `malformed`, also the count of its entries that cannot place an
// item (as malformedOutlineEntries counts them), so that opening walks the tree once.
bool collectTreeIds(const Ref<Array>& nodes, TreeIds& ids, int depth, qsizetype* malformed = nullptr)
{
    if (!nodes)
        return true;
    if (depth > kMaximumOutlineDepth)
        return false;
    // The room for all the compact runs at once: taken run by run, the table doubled past what
    // the tree needs, and the register that takes its room after it is made for the tree's size.
    std::size_t compactNodes = 0;
    for (const Value& value : *nodes)
        if (const Ref<StoredOutlineNodes> stored = value.as<StoredOutlineNodes>())
            compactNodes += stored->nodes().size();
    ids.reserveMore(compactNodes);
    for (const Value& value : *nodes) {
        if (const Ref<StoredOutlineNodes> stored = value.as<StoredOutlineNodes>()) {
            for (const StoredOutlineNodes::Node& node : stored->nodes())
                ids.add(Value::unsignedInteger(node.id));
            continue;
        }
        const Ref<Dictionary> node = value.toDictionary();
        if (!node) {
            if (malformed)
                ++*malformed;
            continue;
        }
        const Value id = node->objectForKey(PointerID);
        ids.add(id);
        // What lies below a node without an id is lost with it: the node alone counts.
        qsizetype* below = malformed;
        if (malformed && id.type() != Value::Type::Integer && idTextForValue(id).isEmpty()) {
            ++*malformed;
            below = nullptr;
        }
        for (const QString& key : {NodeAttributes, NodeDescendants}) {
            const Value children = node->objectForKey(key);
            const Ref<Array> list = children.toArray();
            if (below && !list && !children.isNil())
                ++*below;
            if (!collectTreeIds(list, ids, depth + 1, below))
                return false;
        }
    }
    return true;
}

// The entries of the outline file's tree that cannot place an item: a value that is no node, a
// node without an id, lists of children that are no lists. Each stands for items the file once
// held, which the document opens without.
qsizetype malformedOutlineEntries(const Ref<Array>& outline)
{
    qsizetype malformed = 0;
    std::vector<const Array*> lists {outline.get()};
    while (!lists.empty()) {
        const Array* nodes = lists.back();
        lists.pop_back();
        for (const Value& value : *nodes) {
            if (value.as<StoredOutlineNodes>())
                continue;
            const Ref<Dictionary> node = value.toDictionary();
            if (!node || idTextForValue(node->objectForKey(PointerID)).isEmpty()) {
                ++malformed;
                continue;
            }
            for (const QString& key : {NodeAttributes, NodeDescendants}) {
                const Value children = node->objectForKey(key);
                if (const Ref<Array> list = children.toArray())
                    lists.push_back(list.get());
                else if (!children.isNil())
                    ++malformed;
            }
        }
    }
    return malformed;
}

// An archive stores a value held twice once and refers to it again, so a damaged or forged outline
// file of a few hundred bytes can hold a node list that names one node twice, whose list names
// another twice, and so on: every walk of the tree would take twice as long per level. The tree
// is made a tree again: a node or list of children met a second time becomes a null entry, which
// places no item and is reported with the other damage.
void cutSharedOutlineEntries(Array& outline)
{
    SharedObjectsMet shared;
    std::vector<Array*> lists {&outline};
    while (!lists.empty()) {
        Array* nodes = lists.back();
        lists.pop_back();
        for (qsizetype i = 0; i < nodes->count(); ++i) {
            const Value& value = nodes->objectAtIndex(i);
            if (value.type() != Value::Type::Dictionary)
                continue;
            auto* node = const_cast<Dictionary*>(static_cast<const Dictionary*>(value.toObjectPointer()));
            if (shared.metAgain(node)) {
                nodes->replaceObjectAtIndex(i, Value::null());
                continue;
            }
            for (const QString& key : {NodeAttributes, NodeDescendants}) {
                const Array* children = nullptr;
                node->readObjectForKey(key, [&children](const Value& held) {
                    if (held.type() == Value::Type::Array)
                        children = static_cast<const Array*>(held.toObjectPointer());
                });
                if (!children)
                    continue;
                if (shared.metAgain(children))
                    node->setObject(Value::null(), key);
                else
                    lists.push_back(const_cast<Array*>(children));
            }
        }
    }
}

// What is left of a damaged outline file: the nodes read before the damage, each with the
// children read of it, and how many of them stand in the tree.
struct ReadableOutline {
    Ref<Array> tree;
    bool complete = false;
    qsizetype nodes = 0;
    // The ids of those nodes, as the item files key them.
    QSet<QString> ids;
};

// Only nodes that place an item are kept of a tree read in part: a node cut short before its id
// would end its sibling chain, and the siblings read after it (from a later part) would stand in
// the tree yet never be linked.
void keepPlaceableNodes(ReadableOutline& outline)
{
    std::vector<Array*> lists {outline.tree.get()};
    while (!lists.empty()) {
        Array* nodes = lists.back();
        lists.pop_back();
        // Made again of the nodes kept: removed one by one, a long damaged list would take quadratic
        // time.
        Ref<Array> kept = Array::create();
        kept->reserve(nodes->count());
        for (const Value& value : *nodes) {
            const Ref<Dictionary> node = value.toDictionary();
            const QString id = node ? idTextForValue(node->objectForKey(PointerID)) : QString();
            if (id.isEmpty())
                continue;
            kept->addObject(value);
            outline.ids.insert(id);
            ++outline.nodes;
            for (const QString& key : {NodeAttributes, NodeDescendants}) {
                const Value children = node->objectForKey(key);
                if (const Ref<Array> list = children.toArray())
                    lists.push_back(list.get());
                else if (!children.isNil())
                    node->removeObjectForKey(key);
            }
        }
        if (kept->count() != nodes->count()) {
            nodes->removeAllObjects();
            nodes->addObjectsFromArray(*kept);
        }
    }
}

// The first outline file read as far as it goes, past damage that stops reading it whole; null
// when not even its start can be read.
std::optional<ReadableOutline> readableOutline(const std::vector<Entry>& entries, const QString& keyText)
{
    for (const Entry& entry : entries) {
        if (entry.kind != DataKind::Outline)
            continue;
        const ReadableArchiveTree readable
            = readableTreeOfPackageDataFile(contentsOf(entry), dataFileExtension(entry.name), keyText);
        Ref<Array> tree = readable.root.toArray();
        if (!tree)
            return std::nullopt;
        ADVANCED_LOG("*** read the damaged outline tree.\t%@\t%@", entry.name, readable.error);
        ReadableOutline outline {std::move(tree), readable.complete};
        cutSharedOutlineEntries(*outline.tree);
        keepPlaceableNodes(outline);
        return outline;
    }
    return std::nullopt;
}

// The items a damaged outline file no longer places go at the end of the outline, under its top
// item, in the order the item files hold them, so that none is dropped as outside the tree.
// Answers how many. Without a top item the tree is empty, and opening puts every item there.
qsizetype placeItemsOutsideReadableOutline(const ReadableOutline& outline, const Dictionary& items)
{
    const Ref<Dictionary> top = outline.tree->count() > 0 ? outline.tree->objectAtIndex(0).toDictionary() : nullptr;
    if (!top)
        return items.count();
    Ref<Array> children = top->objectForKey(NodeDescendants).toArray();
    qsizetype placed = 0;
    items.forEach([&](const QString& key, const Value&) {
        if (outline.ids.contains(key))
            return;
        if (!children) {
            children = Array::create();
            top->setObject(Value(children), NodeDescendants);
        }
        bool number = false;
        const std::uint64_t id = key.toULongLong(&number);
        children->addObject(Value(Dictionary::create(
            {{PointerID, number && QString::number(id) == key ? Value::unsignedInteger(id) : Value(key)}})));
        ++placed;
    });
    return placed;
}

// The data files of a package decoded ahead, side by side: the item files hold nearly all of a
// large document, and the outline file and any further item files decode while the largest one
// does. Indexed like the entries; an entry that is not wanted is left empty. Only the decoding
// runs on the workers (it touches nothing shared but the locked string and class tables); the
// files are read, and every outcome is judged and logged, on the calling thread.
struct DecodedAhead {
    DecodedEntries entries;
    // The ids of the outline file's tree, collected by the worker that decoded it (false in
    // treeComplete when the tree nests too deeply to collect).
    std::optional<TreeIds> treeIds;
    bool treeComplete = false;
    // The entries of that tree that place no item, counted in the same walk (when complete).
    qsizetype malformedTreeEntries = 0;
    // With a maker, the parts of each item file stored in parts, left unjoined.
    DecodedParts itemParts;
};

// Whether an item dictionary may become an item while the package is still decoding: it has its
// number, and holds nothing that the checks against the whole tree may change (its clone list).
bool canMakeItemAhead(const Dictionary& fields)
{
    const Ref<Dictionary> itemField = fields.dictionaryForKey(FieldItem);
    return itemField && !itemField->objectForKey(KeyUniqueId).isNil()
        && itemField->objectForKey(QStringLiteral("clones")).isNil();
}

DecodedAhead decodeEntriesAhead(const std::vector<Entry>& entries, const QString& keyText,
    const StoredItemMaker& maker, const StoredEntriesItemMaker& entriesMaker)
{
    DecodedAhead ahead;
    DecodedEntries& decoded = ahead.entries;
    decoded.resize(entries.size());
    ahead.itemParts.resize(entries.size());
    std::vector<size_t> wanted;
    bool attributesSeen = false, outlineSeen = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        bool& seen = entries[i].kind == DataKind::Attributes ? attributesSeen : outlineSeen;
        if (entries[i].kind == DataKind::Items || !seen)
            wanted.push_back(i);
        if (entries[i].kind != DataKind::Items)
            seen = true;
    }
    std::vector<QByteArray> contents(entries.size());
    // Read for the decoding alone where the package has not read them yet, so that each file's
    // bytes can go as they are decoded.
    std::vector<char> only(entries.size(), false);
    for (size_t i : wanted) {
        bool alone = false;
        if (entries[i].wrapper && entries[i].wrapper->isRegularFile())
            contents[i] = entries[i].wrapper->regularFileContentsForOneReader(&alone);
        only[i] = alone;
    }
    // Largest first, so that it starts at once and the others fill the time it takes.
    std::stable_sort(wanted.begin(), wanted.end(),
        [&](size_t a, size_t b) { return contents[a].size() > contents[b].size(); });
    // With a maker, the document is being opened: items are made, and runs of outline nodes are
    // kept in their compact form, as each part is decoded.
    ArchivePartTransform makeItems, compactNodes;
    ArchiveEntryDecoder readItems;
    ArchivePartDecoder readNodes;
    if (maker && entriesMaker)
        readItems = [&entriesMaker](ArchiveReader& reader) {
            // Kept by each worker from item to item: a million items reuse a few vectors.
            thread_local std::vector<ArchiveFieldEntry> fields;
            fields.clear();
            Value made;
            if (reader.decodeFieldEntries(fields))
                made = entriesMaker(fields);
            fields.clear();
            return made;
        };
    if (maker) {
        makeItems = [&maker](Value& part) {
            const Ref<Dictionary> items = part.toDictionary();
            if (!items)
                return;
            items->replaceEachValueByKey([&](const Dictionary::ReadKey&, Value& stored) {
                Ref<Dictionary> fields = stored.toDictionary();
                if (!fields || !canMakeItemAhead(*fields))
                    return;
                stored = Value(); // the maker's dictionary alone
                stored = maker(std::move(fields));
            });
        };
        compactNodes = [](Value& part) {
            const Ref<Array> siblings = part.toArray();
            if (!siblings)
                return;
            if (const Ref<StoredOutlineNodes> nodes = StoredOutlineNodes::fromNodeDictionaries(*siblings))
                part = Value(Array::create({Value(Ref<Object>(nodes))}));
        };
        // The same blocks read straight from the file: the node dictionaries of every part being
        // decoded at once, freed as each was compacted, stayed resident in the allocator.
        if (stored_outline_decoding::quickRoute())
            readNodes = [](ArchiveReader& reader) {
                const Ref<StoredOutlineNodes> nodes = StoredOutlineNodes::decode(reader);
                return nodes ? Value(Array::create({Value(Ref<Object>(nodes))})) : Value();
            };
    }
    runPiecesInParallel(wanted.size(), [&](size_t at) {
        const size_t i = wanted[at];
        // The items of a document being opened are taken part by part: never joined, they never
        // stand twice.
        std::optional<KeptRootDictionaryParts> keptParts;
        if (maker && entries[i].kind == DataKind::Items)
            keptParts.emplace();
        decoded[i] = decodePackageDataFile(contents[i], dataFileExtension(entries[i].name), keyText, only[i],
            entries[i].kind == DataKind::Items ? makeItems
                : entries[i].kind == DataKind::Outline ? compactNodes
                                                       : ArchivePartTransform(),
            entries[i].kind == DataKind::Items ? readItems : ArchiveEntryDecoder(),
            entries[i].kind == DataKind::Outline ? readNodes : ArchivePartDecoder());
        if (keptParts && decoded[i]->failure == DecodedDataFile::Failure::None)
            ahead.itemParts[i] = keptParts->take();
        keptParts.reset();
        contents[i] = QByteArray();
        if (entries[i].kind == DataKind::Outline && decoded[i]->failure == DecodedDataFile::Failure::None)
            if (const Ref<Array> outline = decoded[i]->root.toArray(); outline && outline->count() > 0) {
                // Only this worker touches the tree until the workers are joined.
                cutSharedOutlineEntries(*outline);
                ahead.treeIds.emplace();
                ahead.treeComplete = collectTreeIds(outline, *ahead.treeIds, 0, &ahead.malformedTreeEntries);
            }
    });
    return ahead;
}

// After the attributes or outline failed to decipher or unarchive: a wrong password breaks every
// enciphered file of the package alike, damage only some. So the password is wrong unless some
// enciphered data file decodes with it.
DocumentError::Cause causeOfUnreadableFile(
    const std::vector<Entry>& entries, const QString& keyText, DecodedDataFile::Failure failure)
{
    if (failure != DecodedDataFile::Failure::Decrypt && failure != DecodedDataFile::Failure::Unarchive)
        return DocumentError::Cause::Damaged;
    bool enciphered = false;
    // The small files first: the item files are deciphered only when they are the last witness.
    for (const bool items : {false, true})
        for (const Entry& entry : entries) {
            const QString extension = dataFileExtension(entry.name);
            if ((entry.kind == DataKind::Items) != items || !extensionIsEncrypted(extension))
                continue;
            enciphered = true;
            if (decodePackageDataFile(contentsOf(entry), extension, keyText).failure
                == DecodedDataFile::Failure::None)
                return DocumentError::Cause::Damaged;
        }
    return enciphered ? DocumentError::Cause::WrongPassword : DocumentError::Cause::Damaged;
}

} // namespace

const QString kPackageItemPartsKey = QStringLiteral("items in parts");

Ref<FileWrapper> packageWrapperAtPath(const QString& path, QString* error)
{
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.canonicalFilePath() : path;
    Ref<FileWrapper> wrapper = FileWrapper::fromPath(target.isEmpty() ? path : target, error);
    if (wrapper)
        wrapper->setPreferredFilename(info.fileName());
    return wrapper;
}

void recursiveCollectItemIdsWithEnumerator(const Ref<Array>& nodes, const Ref<Dictionary>& ids)
{
    if (!collectIds(nodes, ids, 0))
        ADVANCED_LOG("*** can't get outline tree: Caught %@: %@", QStringLiteral("OutlineDepth"),
            QStringLiteral("the outline nests too deeply"));
}

namespace {

// Entries of an item file checked against the tree by one worker at a time: a million of them
// took the opening's thread longer than any other step between decoding and restoring.
constexpr size_t kItemsCheckedPerPiece = 16384;

// What the check of one run of entries found; runs are merged in order.
struct CheckedItems {
    std::vector<const Dictionary::ReadKey*> outside;
    int unlinked = 0;
    int unlinkedClones = 0;
};

// What both checks of the items against the tree need of the document's columns.
struct TreeCheck {
    const TreeIds& ids;
    Ref<Dictionary> columns;
    bool checkColumns = false;
    QString clonesKey = QStringLiteral("clones");

    TreeCheck(const TreeIds& treeIds, const Ref<Dictionary>& attributes)
        : ids(treeIds)
        , columns(attributes ? attributes->dictionaryForKey(kColumnsKey) : Ref<Dictionary>())
    {
        checkColumns = columns && !columns->isEmpty();
        // A large column set builds its lookup index on the first lookup: built here, before the
        // workers only read it.
        if (checkColumns)
            columns->containsKey(QString());
    }

    // An entry the tree names: fields of columns the document no longer has go, and clone
    // pointers to items the tree does not name. Touches only the entry's own value.
    void checkKeptEntry(const Value& value, std::vector<QString>& staleFields, CheckedItems& found) const
    {
        const Ref<Dictionary> fields = value.toDictionary();
        if (!fields) {
            if (!checkColumns)
                return;
            // An item made while the package decoded: the same fields go, from the item.
            if (const Ref<Item> item = value.as<Item>()) {
                staleFields.clear();
                item->forEachFieldEntry([&](const QString& field, const QString&, const Value&) {
                    if (field.size() > 7 && field.startsWith(u"column_") && !columns->containsKey(field)
                        && std::find(staleFields.begin(), staleFields.end(), field) == staleFields.end())
                        staleFields.push_back(field);
                    return true;
                });
                if (!staleFields.empty()) {
                    const Ref<Dictionary> raw = item->itemRawDictionary();
                    for (const QString& field : staleFields)
                        raw->removeObjectForKey(field);
                }
                found.unlinked += int(staleFields.size());
            }
            return;
        }
        if (checkColumns) {
            staleFields.clear();
            fields->forEach([&](const QString& field, const Value&) {
                if (field.size() > 7 && field.startsWith(u"column_") && !columns->containsKey(field))
                    staleFields.push_back(field);
            });
            for (const QString& field : staleFields)
                fields->removeObjectForKey(field);
            found.unlinked += int(staleFields.size());
        }
        const Ref<Dictionary> itemField = fields->dictionaryForKey(FieldItem);
        const Ref<Array> clones = itemField ? itemField->arrayForKey(clonesKey) : Ref<Array>();
        if (!clones || clones->count() == 0)
            return;
        Ref<Array> kept = Array::create();
        for (const Value& member : *clones) {
            const Ref<Dictionary> pointer = member.toDictionary();
            const Value id = pointer ? pointer->objectForKey(PointerID) : Value();
            if (id.isNil())
                continue;
            if (ids.contains(idTextForValue(id)))
                kept->addObject(member);
            else
                ++found.unlinkedClones;
        }
        if (kept->count() > 0)
            itemField->setObject(kept, clonesKey);
        else
            itemField->removeObjectForKey(clonesKey);
    }
};

void logTreeCheck(qsizetype outside, int unlinked, int unlinkedClones)
{
    if (outside > 0)
        ADVANCED_LOG("*** remove unexisting item dictionary: %d", int(outside));
    if (unlinked > 0)
        ADVANCED_LOG("*** remove unlinked fields: %d", unlinked);
    if (unlinkedClones > 0)
        ADVANCED_LOG("*** remove unlinked clones: %d", unlinkedClones);
}

// The item dictionaries the tree does not name are dropped; in those kept, fields of columns the
// document no longer has and clone pointers to items the tree does not name. Each entry's check
// touches only that entry, so runs of entries are checked side by side; the dictionary itself
// loses its entries afterwards, on this thread.
void removeItemsOutsideTree(
    const TreeIds& ids, const Ref<Dictionary>& items, const Ref<Dictionary>& attributes)
{
    const TreeCheck checker(ids, attributes);
    // Keys that the reader kept as numbers are checked as numbers, never made into texts.
    std::vector<std::pair<Dictionary::ReadKey, Value*>> entries;
    entries.reserve(size_t(items->count()));
    items->replaceEachValueByKey(
        [&](const Dictionary::ReadKey& key, Value& value) { entries.emplace_back(key, &value); });

    auto check = [&](size_t from, size_t end, CheckedItems& found) {
        std::vector<QString> staleFields;
        for (size_t i = from; i < end; ++i) {
            const Dictionary::ReadKey& key = entries[i].first;
            if (key.text ? !ids.contains(*key.text) : !ids.containsNumber(key.number)) {
                found.outside.push_back(&key);
                continue;
            }
            checker.checkKeptEntry(*entries[i].second, staleFields, found);
        }
    };
    std::vector<CheckedItems> pieces((entries.size() + kItemsCheckedPerPiece - 1) / kItemsCheckedPerPiece);
    auto checkPiece = [&](size_t at) {
        check(at * kItemsCheckedPerPiece, std::min(entries.size(), (at + 1) * kItemsCheckedPerPiece), pieces[at]);
    };
    if (pieces.size() > 1)
        runPiecesInParallel(pieces.size(), checkPiece);
    else if (!pieces.empty())
        checkPiece(0);

    int unlinked = 0, unlinkedClones = 0;
    std::vector<QString> outsideKeys;
    for (const CheckedItems& piece : pieces) {
        for (const Dictionary::ReadKey* key : piece.outside)
            outsideKeys.push_back(key->text ? *key->text : QString::number(key->number));
        unlinked += piece.unlinked;
        unlinkedClones += piece.unlinkedClones;
    }
    // Copied before the first removal, which may move the keys the pieces point at.
    entries.clear();
    for (const QString& key : outsideKeys)
        items->removeObjectForKey(key);
    logTreeCheck(qsizetype(outsideKeys.size()), unlinked, unlinkedClones);
}

// As removeItemsOutsideTree for the items of one file kept in its parts, each part checked where
// it lies (no list of a million entries is made). The joined dictionary would hold each key once:
// answers false, having changed nothing, where that cannot be told by the ids alone (a key or an
// id of the tree kept as text) or where a key is given twice, so that the parts are joined first.
bool removeItemsOutsideTreeInParts(
    TreeIds& ids, std::vector<Ref<Dictionary>>& parts, const Ref<Dictionary>& attributes)
{
    if (ids.hasTexts())
        return false;
    // First only the keys: every one a number, and each of the tree's ids keyed once at most.
    std::atomic<bool> refused {false};
    std::vector<std::vector<std::uint64_t>> outside(parts.size());
    runPiecesInParallel(parts.size(), [&](size_t at) {
        parts[at]->replaceEachValueByKey([&](const Dictionary::ReadKey& key, Value&) {
            if (key.text) {
                refused.store(true, std::memory_order_relaxed);
                return;
            }
            switch (ids.markNumber(key.number)) {
            case TreeIds::Mark::Outside:
                outside[at].push_back(key.number);
                break;
            case TreeIds::Mark::Again:
                refused.store(true, std::memory_order_relaxed);
                break;
            case TreeIds::Mark::First:
                break;
            }
        });
    });
    if (refused.load())
        return false;

    const TreeCheck checker(ids, attributes);
    std::vector<CheckedItems> found(parts.size());
    runPiecesInParallel(parts.size(), [&](size_t at) {
        std::vector<QString> staleFields;
        std::vector<std::uint64_t>& dropped = outside[at];
        std::sort(dropped.begin(), dropped.end());
        parts[at]->replaceEachValueByKey([&](const Dictionary::ReadKey& key, Value& value) {
            if (!dropped.empty() && std::binary_search(dropped.begin(), dropped.end(), key.number))
                return;
            checker.checkKeptEntry(value, staleFields, found[at]);
        });
    });
    // A key outside the tree may come in several parts; the joined dictionary held it once.
    std::vector<std::uint64_t> outsideKeys;
    int unlinked = 0, unlinkedClones = 0;
    for (size_t at = 0; at < parts.size(); ++at) {
        for (std::uint64_t number : outside[at])
            parts[at]->removeObjectForKey(QString::number(number));
        outsideKeys.insert(outsideKeys.end(), outside[at].begin(), outside[at].end());
        unlinked += found[at].unlinked;
        unlinkedClones += found[at].unlinkedClones;
    }
    std::sort(outsideKeys.begin(), outsideKeys.end());
    outsideKeys.erase(std::unique(outsideKeys.begin(), outsideKeys.end()), outsideKeys.end());
    logTreeCheck(qsizetype(outsideKeys.size()), unlinked, unlinkedClones);
    return true;
}

// As removeUnexistingItemDictionary, with the tree's ids already collected when given.
void removeUnexistingItemDictionaryWithIds(const Ref<Array>& outlineArray, const Ref<Dictionary>& items,
    const Ref<Dictionary>& attributes, const std::optional<TreeIds>& collected, bool collectedComplete)
{
    if (!outlineArray || outlineArray->count() == 0 || !items || items->isEmpty())
        return;
    std::optional<TreeIds> own;
    const TreeIds* ids = collected ? &*collected : nullptr;
    bool complete = collectedComplete;
    if (!ids) {
        own.emplace();
        complete = collectTreeIds(outlineArray, *own, 0);
        ids = &*own;
    }
    if (!complete) {
        ADVANCED_LOG("*** can't get outline tree: Caught %@: %@", QStringLiteral("OutlineDepth"),
            QStringLiteral("the outline nests too deeply"));
        return;
    }
    if (ids->isEmpty()) {
        ADVANCED_LOG("*** no outline tree.");
        return;
    }
    removeItemsOutsideTree(*ids, items, attributes);
}

} // namespace

void removeUnexistingItemDictionary(
    const Ref<Array>& outlineArray, const Ref<Dictionary>& items, const Ref<Dictionary>& attributes)
{
    removeUnexistingItemDictionaryWithIds(outlineArray, items, attributes, std::nullopt, false);
}

Ref<Dictionary> readDocumentWithFilenameWithPassword(
    const QString& path, const QString& keyText, PackageReadReport* report)
{
    const QString extension = QFileInfo(path).suffix();
    if (path.isEmpty() || (extension != kZivDocumentExtension && extension != kQurDocumentExtension)) {
        if (report)
            report->failure = DocumentError::Cause::Damaged;
        return {};
    }
    QString error;
    return readDocumentWithFileWrapperWIthPassword(
        packageWrapperAtPath(path, &error), keyText, nullptr, report);
}

Ref<Dictionary> readDocumentWithFileWrapperWIthPassword(const Ref<FileWrapper>& wrapper,
    const QString& givenKeyText, PasswordPrompt* prompt, PackageReadReport* report, const StoredItemMaker& maker,
    const StoredEntriesItemMaker& entriesMaker)
{
    PackageReadReport ignored;
    PackageReadReport& outcome = report ? *report : ignored;
    outcome = PackageReadReport();
    auto failWith = [&](DocumentError::Cause cause, const QString& reason = {}) -> Ref<Dictionary> {
        outcome.failure = cause;
        outcome.reason = cause == DocumentError::Cause::Damaged ? reason : QString();
        outcome.lostParts.clear();
        return {};
    };
    if (QString reason; !isUsablePackage(wrapper, &reason))
        return failWith(DocumentError::Cause::Damaged, reason);
    const std::vector<Entry> entries = dataEntries(wrapper);

    QString keyText = givenKeyText;
    if (keyText.isNull()) {
        for (const Entry& entry : entries)
            if (extensionIsEncrypted(dataFileExtension(entry.name))) {
                const QString packageName = !wrapper->preferredFilename().isEmpty()
                    ? wrapper->preferredFilename()
                    : wrapper->filename();
                keyText = PasswordPanelController(prompt ? prompt : passwordPrompt())
                              .setOpenPassword(packageName);
                if (keyText.isNull()) {
                    ADVANCED_LOG("*** failed to get password.");
                    return failWith(DocumentError::Cause::PasswordCancelled);
                }
                break;
            }
    }

    DecodedAhead decoded = decodeEntriesAhead(entries, keyText, maker, entriesMaker);
    DecodedEntries& ahead = decoded.entries;
    bool ended = false;
    DecodedDataFile::Failure failure = DecodedDataFile::Failure::None;
    const Ref<Dictionary> attributes = readSingleFile(
        entries, DataKind::Attributes, keyText, kAttributesTexts, false, ended, &failure, &ahead)
                                           .toDictionary();
    if (ended)
        return failWith(causeOfUnreadableFile(entries, keyText, failure),
            unreadableFileReason(entries, DataKind::Attributes, kAttributesFileName, failure));
    Ref<Array> outline
        = readSingleFile(entries, DataKind::Outline, keyText, kOutlineTexts, false, ended, &failure, &ahead)
              .toArray();
    // A damaged outline file still places the items read before the damage; the others are put
    // where the user sees them.
    std::optional<ReadableOutline> readable;
    if (ended) {
        const DocumentError::Cause cause = causeOfUnreadableFile(entries, keyText, failure);
        if (cause == DocumentError::Cause::Damaged && failure != DecodedDataFile::Failure::NoData)
            readable = readableOutline(entries, keyText);
        if (!readable)
            return failWith(cause, unreadableFileReason(entries, DataKind::Outline, kOutlineFileName, failure));
        outline = readable->tree;
    } else if (!decoded.treeIds) {
        // The worker that decoded the tree ahead made it a tree already (it then collected its ids).
        cutSharedOutlineEntries(*outline);
    }
    for (const Entry& entry : entries)
        if (entry.kind == DataKind::Outline) {
            outcome.outlineFileName = entry.name;
            break;
        }

    ItemFiles files = readItemFiles(entries, keyText, false, &ahead, &decoded.itemParts);
    if (attributes)
        attributes->setObject(Value(qint64(files.kept.size())), kSavedTimesKey);
    if (files.kept.empty()) {
        ADVANCED_LOG("*** items data is corrupted.");
        if (files.lost.empty())
            return failWith(DocumentError::Cause::Damaged,
                QStringLiteral("Its file \u201c%1\u201d is missing.").arg(kItemsFileName));
        return failWith(DocumentError::Cause::Damaged,
            QStringLiteral("Its file \u201c%1\u201d cannot be read: %2.")
                .arg(files.lost.front().fileName, files.lost.front().reason));
    }
    // Items kept in parts stay so only where one file holds them all and the tree's ids check
    // them part by part; else they are joined here, as reading them would have.
    std::vector<Ref<Dictionary>> itemParts;
    if (files.kept.size() == 1 && !files.parts[0].empty() && outline && outline->count() > 0 && decoded.treeIds
        && decoded.treeComplete && !decoded.treeIds->isEmpty()
        && removeItemsOutsideTreeInParts(*decoded.treeIds, files.parts[0], attributes))
        itemParts = std::move(files.parts[0]);
    for (size_t i = 0; i < files.kept.size(); ++i)
        if (!files.parts[i].empty())
            joinDictionaryParts(*files.kept[i].second, files.parts[i]);
    const Ref<Dictionary> items = combineItemFiles(std::move(files.kept));
    const qsizetype unplaced = readable && items ? placeItemsOutsideReadableOutline(*readable, *items) : 0;
    if (itemParts.empty())
        removeUnexistingItemDictionaryWithIds(
            outline, items, attributes, decoded.treeIds, decoded.treeComplete);
    // The damage was counted while the tree's ids were collected, unless they were not (nothing
    // decoded ahead, or a tree nesting too deeply for that walk to finish).
    const bool damageCounted = decoded.treeIds && decoded.treeComplete;
    // The tree's ids go before the document registers its items. Their pages go back to the
    // system: the register's table was placed elsewhere and they stayed resident to the end.
    if (decoded.treeIds)
        decoded.treeIds->releaseRoom();
    decoded.treeIds.reset();
    if (!attributes || !outline || !items)
        return failWith(DocumentError::Cause::Damaged);
    outcome.lostParts = std::move(files.lost);
    if (readable) {
        const QString reason = readable->complete
            ? QStringLiteral("its data fails its check, though all of it could be read: some items may stand "
                             "in the wrong place")
            : QStringLiteral("it is cut short or damaged: %1 items stand where it placed them, and the other %2 "
                             "are put at the end of the outline")
                  .arg(readable->nodes)
                  .arg(unplaced);
        outcome.lostParts.push_back({outcome.outlineFileName, reason, true});
    }
    // A damaged tree opens with the items it still places; the user is told, and the package is
    // not replaced before that, as for a lost item file.
    if (const qsizetype malformed
        = damageCounted ? decoded.malformedTreeEntries : malformedOutlineEntries(outline);
        malformed > 0) {
        ADVANCED_LOG("*** %@ holds %d entries that place no item.", outcome.outlineFileName, int(malformed));
        outcome.lostParts.push_back({outcome.outlineFileName,
            QStringLiteral("the outline is damaged: %1 of its entries place no item, and what they held is missing")
                .arg(malformed),
            true});
    }
    const Ref<Dictionary> read = Dictionary::create({{QStringLiteral("attributes"), attributes},
        {QStringLiteral("outline"), outline}, {QStringLiteral("items"), items}});
    if (!itemParts.empty()) {
        Ref<Array> parts = Array::create();
        parts->reserve(qsizetype(itemParts.size()));
        for (Ref<Dictionary>& part : itemParts)
            parts->addObject(Value(std::move(part)));
        read->setObject(Value(parts), kPackageItemPartsKey);
    }
    return read;
}

Ref<Dictionary> readDocumentWithFilename(const QString& path)
{
    if (path.isEmpty() || QFileInfo(path).suffix() != kZivDocumentExtension)
        return {};
    QString error;
    return readDocumentWithFileWrapper(packageWrapperAtPath(path, &error));
}

Ref<Dictionary> readDocumentWithFileWrapper(const Ref<FileWrapper>& wrapper)
{
    if (!isUsablePackage(wrapper))
        return Dictionary::create();
    const std::vector<Entry> entries = dataEntries(wrapper);
    bool ended = false;
    const Ref<Dictionary> attributes
        = readSingleFile(entries, DataKind::Attributes, {}, kAttributesTexts, true, ended).toDictionary();
    if (ended)
        return Dictionary::create();
    const Ref<Array> outline
        = readSingleFile(entries, DataKind::Outline, {}, kOutlineTexts, true, ended).toArray();
    if (ended)
        return Dictionary::create();
    cutSharedOutlineEntries(*outline);
    ItemFiles files = readItemFiles(entries, {}, true);
    if (files.kept.empty()) {
        ADVANCED_LOG("*** item list data is null.");
        return Dictionary::create();
    }
    const Ref<Dictionary> items = combineItemFiles(std::move(files.kept));
    if (!attributes || !outline)
        return Dictionary::create();
    return Dictionary::create({{QStringLiteral("attributes"), attributes},
        {QStringLiteral("outline"), outline}, {QStringLiteral("items"), items}});
}

} // namespace ziv
