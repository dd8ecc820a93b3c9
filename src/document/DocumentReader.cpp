#include "document/DocumentReader.h"

#include "document/PackageFormat.h"
#include "document/PasswordPanelController.h"
#include "model/IdTable.h"
#include "model/ModelKeys.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"

#include <QFileInfo>
#include <QSet>

#include <utility>
#include <vector>

namespace ziv {

namespace {

// Nodes nest as deep as the outline; a hostile file could nest deeper than the stack allows.
constexpr int kMaximumOutlineDepth = 10000;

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

// The three checks both readers make; answers false after logging.
bool isUsablePackage(const Ref<FileWrapper>& wrapper)
{
    if (!wrapper) {
        ADVANCED_LOG("*** file wrapper is null.");
        return false;
    }
    if (!wrapper->isDirectory()) {
        ADVANCED_LOG("*** file is not package.");
        return false;
    }
    const int count = int(wrapper->fileWrappers().size());
    if (count <= 2) {
        ADVANCED_LOG("*** necessary file is missing.\t(%d)", count);
        return false;
    }
    return true;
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

// The first attributes or outline file, decoded; nil after logging its failure.
Value readSingleFile(const std::vector<Entry>& entries, DataKind kind, const QString& keyText,
    const SingleFileTexts& texts, bool preview, bool& ended, DecodedDataFile::Failure* failure = nullptr)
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
    const QByteArray data = found ? contentsOf(*found) : QByteArray();
    const DecodedDataFile decoded = decodePackageDataFile(data, extension, keyText);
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

struct ItemFiles {
    std::vector<std::pair<QString, Ref<Dictionary>>> kept;
    std::vector<LostPackagePart> lost;
};

ItemFiles readItemFiles(const std::vector<Entry>& entries, const QString& keyText, bool preview)
{
    ItemFiles files;
    for (const Entry& entry : entries) {
        if (entry.kind != DataKind::Items)
            continue;
        const QString extension = dataFileExtension(entry.name);
        if (preview && extensionIsEncrypted(extension))
            continue;
        const DecodedDataFile decoded = decodePackageDataFile(contentsOf(entry), extension, keyText);
        // Every item file that cannot be read is a loss the user must hear of: the items it held
        // open with older contents or none.
        auto lose = [&](const QString& reason) { files.lost.push_back({entry.name, reason}); };
        switch (decoded.failure) {
        case DecodedDataFile::Failure::NoData:
            ADVANCED_LOG("*** item data is null.\t%@", entry.name);
            lose(QStringLiteral("the file is empty or unreadable"));
            continue;
        case DecodedDataFile::Failure::Uncompress:
            ADVANCED_LOG("*** failed to uncompress item list.\t%@", entry.name);
            lose(QStringLiteral("the compressed data is damaged"));
            continue;
        case DecodedDataFile::Failure::Decrypt:
            ADVANCED_LOG("*** failed to decrypt item list.\t%@", entry.name);
            lose(QStringLiteral("the encrypted data is damaged"));
            continue;
        case DecodedDataFile::Failure::Unarchive:
            ADVANCED_LOG("*** failed to unarchive item list.\t%@\t%@", entry.name, decoded.error);
            lose(QStringLiteral("the data is damaged"));
            continue;
        case DecodedDataFile::Failure::None:
            break;
        }
        Ref<Dictionary> items = decoded.root.toDictionary();
        if (items && !items->isEmpty())
            files.kept.emplace_back(entry.name, items);
        else if (!items)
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
    // Whether the text is the id text of a collected id.
    bool contains(const QString& text) const
    {
        if (_texts.contains(text))
            return true;
        // Only the decimal text a number writes of itself can name one.
        if (text.isEmpty() || text.size() > 20 || (text.size() > 1 && text.front() == u'0'))
            return false;
        for (QChar c : text)
            if (c < u'0' || c > u'9')
                return false;
        bool ok = false;
        const std::uint64_t number = text.toULongLong(&ok);
        return ok && _numbers.contains(number);
    }

private:
    IdTable _numbers;
    QSet<QString> _texts;
};

bool collectTreeIds(const Ref<Array>& nodes, TreeIds& ids, int depth)
{
    if (!nodes)
        return true;
    if (depth > kMaximumOutlineDepth)
        return false;
    for (const Value& value : *nodes) {
        const Ref<Dictionary> node = value.toDictionary();
        if (!node)
            continue;
        ids.add(node->objectForKey(PointerID));
        if (!collectTreeIds(node->arrayForKey(NodeAttributes), ids, depth + 1)
            || !collectTreeIds(node->arrayForKey(NodeDescendants), ids, depth + 1))
            return false;
    }
    return true;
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

void removeUnexistingItemDictionary(
    const Ref<Array>& outlineArray, const Ref<Dictionary>& items, const Ref<Dictionary>& attributes)
{
    if (!outlineArray || outlineArray->count() == 0 || !items || items->isEmpty())
        return;
    TreeIds ids;
    if (!collectTreeIds(outlineArray, ids, 0)) {
        ADVANCED_LOG("*** can't get outline tree: Caught %@: %@", QStringLiteral("OutlineDepth"),
            QStringLiteral("the outline nests too deeply"));
        return;
    }
    if (ids.isEmpty()) {
        ADVANCED_LOG("*** no outline tree.");
        return;
    }

    int removed = 0;
    for (const QString& key : items->allKeys())
        if (!ids.contains(key)) {
            items->removeObjectForKey(key);
            ++removed;
        }
    if (removed > 0)
        ADVANCED_LOG("*** remove unexisting item dictionary: %d", removed);

    const Ref<Dictionary> columns
        = attributes ? attributes->dictionaryForKey(kColumnsKey) : Ref<Dictionary>();
    if (columns && !columns->isEmpty()) {
        int unlinked = 0;
        items->forEach([&](const QString&, const Value& value) {
            const Ref<Dictionary> fields = value.toDictionary();
            if (!fields)
                return;
            for (const QString& field : fields->allKeys())
                if (field.size() > 7 && field.startsWith(u"column_") && !columns->containsKey(field)) {
                    fields->removeObjectForKey(field);
                    ++unlinked;
                }
        });
        if (unlinked > 0)
            ADVANCED_LOG("*** remove unlinked fields: %d", unlinked);
    }

    int unlinkedClones = 0;
    items->forEach([&](const QString&, const Value& value) {
        const Ref<Dictionary> fields = value.toDictionary();
        const Ref<Dictionary> itemField = fields ? fields->dictionaryForKey(FieldItem) : Ref<Dictionary>();
        const Ref<Array> clones = itemField ? itemField->arrayForKey(QStringLiteral("clones")) : Ref<Array>();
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
                ++unlinkedClones;
        }
        if (kept->count() > 0)
            itemField->setObject(kept, QStringLiteral("clones"));
        else
            itemField->removeObjectForKey(QStringLiteral("clones"));
    });
    if (unlinkedClones > 0)
        ADVANCED_LOG("*** remove unlinked clones: %d", unlinkedClones);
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
    const QString& givenKeyText, PasswordPrompt* prompt, PackageReadReport* report)
{
    PackageReadReport ignored;
    PackageReadReport& outcome = report ? *report : ignored;
    outcome = PackageReadReport();
    auto failWith = [&](DocumentError::Cause cause) -> Ref<Dictionary> {
        outcome.failure = cause;
        outcome.lostParts.clear();
        return {};
    };
    if (!isUsablePackage(wrapper))
        return failWith(DocumentError::Cause::Damaged);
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

    bool ended = false;
    DecodedDataFile::Failure failure = DecodedDataFile::Failure::None;
    const Ref<Dictionary> attributes
        = readSingleFile(entries, DataKind::Attributes, keyText, kAttributesTexts, false, ended, &failure)
              .toDictionary();
    if (ended)
        return failWith(causeOfUnreadableFile(entries, keyText, failure));
    const Ref<Array> outline
        = readSingleFile(entries, DataKind::Outline, keyText, kOutlineTexts, false, ended, &failure)
              .toArray();
    if (ended)
        return failWith(causeOfUnreadableFile(entries, keyText, failure));
    for (const Entry& entry : entries)
        if (entry.kind == DataKind::Outline) {
            outcome.outlineFileName = entry.name;
            break;
        }

    ItemFiles files = readItemFiles(entries, keyText, false);
    if (attributes)
        attributes->setObject(Value(qint64(files.kept.size())), kSavedTimesKey);
    if (files.kept.empty()) {
        ADVANCED_LOG("*** items data is corrupted.");
        return failWith(DocumentError::Cause::Damaged);
    }
    const Ref<Dictionary> items = combineItemFiles(std::move(files.kept));
    removeUnexistingItemDictionary(outline, items, attributes);
    if (!attributes || !outline || !items)
        return failWith(DocumentError::Cause::Damaged);
    outcome.lostParts = std::move(files.lost);
    return Dictionary::create({{QStringLiteral("attributes"), attributes},
        {QStringLiteral("outline"), outline}, {QStringLiteral("items"), items}});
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
