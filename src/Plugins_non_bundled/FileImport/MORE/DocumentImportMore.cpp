/*
 * Turns the bytes of a MORE outline into a dictionary of items, an outline tree and document
 * attributes. importFromData prepares the font table and the post-process dictionary, then
 * importMOREfile checks the header, reads the two page texts and walks the topic table from first
 * to last. That order matters, because a clone copies from a record already built, and the note
 * and rule tables are consumed through running counters. Decoding of texts, fonts and rules is
 * left to the functions of MoreReaders. An offset or clone reference that cannot be followed ends
 * the import with a last error and a null result.
 */
#include "Plugins_non_bundled/FileImport/MORE/DocumentImportMore.h"

#include "Plugins_non_bundled/FileImport/MORE/MoreReaders.h"
#include "Plugins_non_bundled/PluginsShared.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/ParagraphStyle.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Utilities.h"

#include <QDateTime>

#include <cstdlib>

namespace ziv {

namespace {

// QByteArrayLiteral takes its size from the literal, so the leading zero byte counts and the mark
// is six bytes long.
const QByteArray kMagic = QByteArrayLiteral("\x00\x06MOR3");
const QString kClones = QStringLiteral("clones");
const QString kClone = QStringLiteral("clone");
const QString kCloneOriginal = QStringLiteral("clone original item");
const QString kDictionary = QStringLiteral("dictionary");

// Bits of the second word of a topic entry. The two clone bits decide how the entry's reference is
// read, and they can stand together. The note, rules and speaker's note bits also tell whether a
// topic takes the next entry of the matching table.
enum : std::uint16_t {
    TopicShown = 0x0001,
    TopicCloneSource = 0x0010,
    TopicCloneMember = 0x0020,
    TopicSpeakersNote = 0x0040,
    TopicNote = 0x0080,
    TopicNoteShown = 0x0400,
    TopicRules = 0x8000,
};

} // namespace

QString DocumentImportMore::displayName() const
{
    return localizedDisplayName(QStringLiteral("DocumentImportMore"), QStringLiteral("MORE"));
}

Ref<Dictionary> DocumentImportMore::importFrom(const QString& path)
{
    const std::optional<QByteArray> data = readFileToImport(path);
    return data ? importFromData(*data) : nullptr;
}

// Builds fresh state for each import, so nothing of an earlier file stays in the last error, the
// font table or the post-process dictionary.
Ref<Dictionary> DocumentImportMore::importFromData(const QByteArray& data)
{
    setLastError({});
    Ref<Dictionary> items = Dictionary::create();
    Ref<Dictionary> headersAndFooters = Dictionary::create();
    Ref<Array> topics = Array::create();
    // Must be set before importMOREfile runs, which hands it on to turn the font numbers of the
    // file into names.
    fontTable = classicImportFontTable();
    postProcesses = Dictionary::create({{QStringLiteral("text attributes"), true}});
    if (!importMOREfile(data, topics, headersAndFooters))
        return nullptr;
    if (topics->isEmpty()) {
        setLastError(QStringLiteral("The MORE file holds no topic."));
        return nullptr;
    }
    // The page texts travel in the post-process dictionary, not in the dictionary returned below.
    postProcesses->setObject(headersAndFooters, QStringLiteral("headers & footers"));
    std::vector<std::pair<int, Value>> levels;
    levels.reserve(size_t(topics->count()));
    for (const Value& entry : *topics) {
        const Ref<Dictionary> topic = entry.toDictionary();
        // Items are keyed by their id in decimal, while the levels list carries the same id as a
        // value; the two must agree for the outline to find its items.
        items->setObject(topic->objectForKey(kDictionary), QString::number(topic->objectForKey(PointerID).toUInt64()));
        levels.emplace_back(int(topic->integerForKey(kLevel)), topic->objectForKey(PointerID));
    }
    return Dictionary::create({{QStringLiteral("items"), items},
        {QStringLiteral("outline"), classicImportOutlineFromLevels(levels)},
        {QStringLiteral("attributes"),
            Dictionary::create({{QStringLiteral("document.show_root_item"), true}, {QStringLiteral("comment.display_mode"), 1}})}});
}

// Works in two stages: header, font list and page texts first, then the topics. The records are
// collected locally and appended to topics only at the end, so a refused file leaves topics
// untouched, though options may already hold a page text.
bool DocumentImportMore::importMOREfile(const QByteArray& data, const Ref<Array>& topics, const Ref<Dictionary>& options)
{
    QString reason;
    // Logs the reason, keeps it as the last error and returns false, so that each failure is a
    // single return statement.
    auto refuse = [this](const QString& why) {
        ADVANCED_LOG("*** MORE import: %@", why);
        setLastError(why);
        return false;
    };
    if (!data.startsWith(kMagic))
        return refuse(QStringLiteral("The file is not a MORE outline (it does not begin with the MORE mark)."));
    const BigEndianReader file(data);
    const auto topicTable = file.u32At(32), topicTableLength = file.u32At(36), textTable = file.u32At(40);
    const auto formatTable = file.u32At(56), speakersNoteTable = file.u32At(72);
    const auto fontListOffset = file.u32At(92), fontListLength = file.u32At(96);
    // This is the last header field read, at bytes 96 to 99. If it is there, the fields before it
    // are too, which is why they are dereferenced below without a test.
    if (!fontListLength)
        return refuse(QStringLiteral("The MORE file is shorter than its header."));
    // The table is a 40 byte head followed by 10 bytes per topic: a length of 70 gives (70 - 40) /
    // 10 = 3 topics. A shorter table than its head counts as empty.
    const qint64 topicCount = *topicTableLength >= 40 ? (qint64(*topicTableLength) - 40) / 10 : 0;
    // This one check covers all topic entries, so the loop below can dereference its reads of them
    // directly.
    if (!file.contains(qint64(*topicTable) + 40, topicCount * 10))
        return refuse(QStringLiteral("The MORE file claims %1 topics, more than it holds.").arg(topicCount));
    const auto fontList = getFontListFromDataWithSize(file, *fontListOffset, *fontListLength, fontTable);
    if (!fontList)
        return refuse(QStringLiteral("The font list of the MORE file lies outside it."));

    std::uint32_t pictureNumber = 0;
    // Every block is read in place through its offset, so blocks that overlap (many topics
    // naming one large block) could make a small file decode into any amount of text. A sound
    // file's blocks lie apart; together they cannot claim more than the file holds.
    qint64 budget = file.size();
    // A length that could not be read costs nothing here; the reader called next reports it. Once
    // the budget is below zero it stays there, so later claims fail as well.
    auto claim = [&](std::optional<std::uint32_t> bytes) {
        budget -= bytes ? qint64(*bytes) : 0;
        if (budget >= 0)
            return true;
        reason = QStringLiteral("Its blocks claim more bytes than the file holds.");
        return false;
    };
    auto claimTextAt = [&](qint64 offset) { return claim(file.u32At(offset)); };
    // The text block whose offset stands in a table entry; nil with the reason when either lies
    // outside the file.
    auto textAtEntry = [&](qint64 entry, const char* what) -> Ref<AttributedString> {
        const auto offset = file.u32At(entry);
        if (!offset) {
            reason = QStringLiteral("The table entry of a %1 lies outside the file.").arg(QLatin1String(what));
            return nullptr;
        }
        if (!claimTextAt(*offset))
            return nullptr;
        return getTextFromDataAt(file, *offset, *fontList, pictureNumber, &reason);
    };

    // The page header and footer, in the paragraph format of their own.
    const struct {
        // The text table holds 8 byte entries: the header at 8, the footer at 16 and the notes
        // from 32 on. The format table holds 4 byte offsets: header, footer, then the rule blocks
        // from 12 on.
        qint64 textEntry, formatEntry;
        const char* key;
    } pageTexts[] = {{qint64(*textTable) + 8, qint64(*formatTable), "headers string"},
        {qint64(*textTable) + 16, qint64(*formatTable) + 4, "footers string"}};
    for (const auto& page : pageTexts) {
        const Ref<AttributedString> text = textAtEntry(page.textEntry, "page header or footer");
        if (!text)
            return refuse(reason);
        // An empty page text stores no key, and its paragraph format is not even read.
        if (text->length() == 0)
            continue;
        const auto formatOffset = file.u32At(page.formatEntry);
        const Ref<ParagraphStyle> style = formatOffset ? getTabStopsFromDataAt(file, *formatOffset, &reason) : nullptr;
        if (!style)
            return refuse(formatOffset ? reason : QStringLiteral("The format table of the MORE file lies outside it."));
        text->addAttribute(ParagraphStyleAttributeName, style, {0, text->length()});
        options->setObject(text, QString::fromLatin1(page.key));
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Entry 0 is a filler, so the first clone source gets number 1. The error message below takes
    // it off the count again.
    std::vector<std::uint32_t> cloneSources {0};
    std::vector<Ref<Dictionary>> records;
    records.reserve(size_t(topicCount));
    // The tables hold entries only for topics that have the matching flag, in topic order. Each
    // counter therefore moves only when its flag is met; skipping or adding a step would shift the
    // notes or rules of the topics that follow.
    qint64 noteCounter = 0, speakersNoteCounter = 0, ruleCounter = 0;
    // The state of a run of clone members that repeats a subtree: the level of its top topic, with
    // 0 for no open run, and the distance of the current topic from the clone source.
    int runLevel = 0;
    qint64 runOffset = 0;
    for (qint64 i = 0; i < topicCount; ++i) {
        const qint64 at = qint64(*topicTable) + 40 + 10 * i;
        const std::uint16_t level = *file.u16At(at), flags = *file.u16At(at + 2);
        // Has three meanings: for an ordinary topic the file offset of its text, for a clone
        // member the number of a clone source, and for a topic with both clone bits the zero-based
        // index of the topic it repeats.
        const std::uint32_t reference = *file.u32At(at + 4);

        Ref<Dictionary> item = Dictionary::create();
        setObject(Value::date(now), KeyValue, ColumnCreationDate, item);
        setObject(Value::date(now), KeyValue, ColumnModificationDate, item);
        const std::uint64_t id = randomIdWithObject(item.get(), std::rand());
        setObject(Value::unsignedInteger(id), KeyUniqueId, FieldItem, item);
        Ref<Dictionary> record = Dictionary::create({{kLevel, int(level)}, {PointerID, Value::unsignedInteger(id)}});

        // A topic deeper than the one before is that topic's first child, and its shown flag tells
        // whether the parent is expanded.
        if (!records.empty() && level > records.back()->integerForKey(kLevel))
            setObject(bool(flags & TopicShown), QStringLiteral("expand"),
                FieldItem, records.back()->dictionaryForKey(kDictionary));
        if (flags & TopicNoteShown)
            setObject(true, QStringLiteral("show"), FieldComment, item);
        // Numbers the source by its place among the sources and makes it the first entry of its
        // own clone list. It also ends an open run, so the next member starts afresh.
        if (flags & TopicCloneSource) {
            cloneSources.push_back(std::uint32_t(i));
            setObject(Array::create({Dictionary::create({{PointerID, Value::unsignedInteger(id)}})}), kClones, FieldItem, item);
            setObject(true, kClone, FieldItem, item);
            item->setObject(Dictionary::create({{PointerID, Value::unsignedInteger(id)}}), kCloneOriginal);
            runLevel = 0;
            runOffset = 0;
        }
        if (flags & TopicCloneMember) {
            qint64 source = reference;
            if (!(flags & TopicCloneSource)) {
                if (runLevel == 0) {
                    runLevel = level;
                    runOffset = 0;
                } else {
                    // A topic at the run's top level is a new copy of the source itself; other
                    // topics of the run step to the next topic. With source topic 5 and members at
                    // levels 2, 3, 3, 2 the topics repeated are 5, 6, 7 and again 5.
                    runOffset = level == runLevel ? 0 : runOffset + 1;
                }
                if (reference >= cloneSources.size())
                    return refuse(QStringLiteral("Topic %1 names clone source %2, but the file has only %3.")
                                      .arg(i + 1)
                                      .arg(reference)
                                      .arg(cloneSources.size() - 1));
                source = qint64(cloneSources[reference]) + runOffset;
            }
            // Only a topic read before this one can be repeated.
            if (source >= qint64(records.size()))
                return refuse(QStringLiteral("Topic %1 repeats topic %2, which does not come before it.").arg(i + 1).arg(source + 1));
            const Ref<Dictionary> sourceItem = records[size_t(source)]->dictionaryForKey(kDictionary);
            const Value sourceId = objectForKey(KeyUniqueId, FieldItem, sourceItem);
            Ref<Array> clones = objectForKey(kClones, FieldItem, sourceItem).toArray();
            // A topic below a clone source has no list until it is first repeated. The list then
            // starts with its own id, and it becomes its own original.
            if (!clones) {
                clones = Array::create({Dictionary::create({{PointerID, sourceId}})});
                setObject(clones, kClones, FieldItem, sourceItem);
                sourceItem->setObject(Dictionary::create({{PointerID, sourceId}}), kCloneOriginal);
            }
            // Passes on the mark of a clone's top topic. Topics below it share a clone list but do
            // not carry this mark.
            if (!objectForKey(kClone, FieldItem, sourceItem).isNil())
                setObject(true, kClone, FieldItem, item);
            clones->addObject(Dictionary::create({{PointerID, Value::unsignedInteger(id)}}));
            setObject(clones, kClones, FieldItem, item);
            // The contents come from the source item, so a clone reads no block and claims nothing
            // from the budget.
            setObject(objectForKey(KeyValue, FieldText, sourceItem), KeyValue, FieldText, item);
            setObject(objectForKey(KeyValue, FieldComment, sourceItem), KeyValue, FieldComment, item);
            for (const QString& field : {FieldItem, FieldText, FieldComment, FieldLabel})
                setObject(objectForKey(KeyStylesheet, field, sourceItem), KeyStylesheet, field, item);
            setObject(objectForKey(KeyValue, FieldSpeakersNote, sourceItem), KeyValue, FieldSpeakersNote, item);
        } else {
            const Ref<AttributedString> text = claimTextAt(reference)
                ? getTextFromDataAt(file, reference, *fontList, pictureNumber, &reason)
                : nullptr;
            if (!text)
                return refuse(QStringLiteral("Topic %1: %2").arg(i + 1).arg(reason));
            setObject(text, KeyValue, FieldText, item);
            if (flags & TopicNote) {
                const Ref<AttributedString> note = textAtEntry(qint64(*textTable) + 32 + 8 * noteCounter++, "note");
                if (!note)
                    return refuse(QStringLiteral("The note of topic %1: %2").arg(i + 1).arg(reason));
                setObject(note, KeyValue, FieldComment, item);
            }
            if (flags & TopicRules) {
                const auto blockOffset = file.u32At(qint64(*formatTable) + 12 + 4 * ruleCounter++);
                Ref<Array> rules[4] = {Array::create(), Array::create(), Array::create(), Array::create()};
                // The count is read ahead only to claim the head and the records: 3 rules claim 8
                // + 48 = 56 bytes. If it cannot be read, getRulesFromDataAt gives the reason.
                const auto ruleCount = blockOffset ? file.u16At(qint64(*blockOffset) + 6) : std::nullopt;
                if (ruleCount && !claim(8 + 16 * std::uint32_t(*ruleCount)))
                    return refuse(QStringLiteral("The rules of topic %1: %2").arg(i + 1).arg(reason));
                if (!blockOffset || !getRulesFromDataAt(file, *blockOffset, rules[0], rules[1], rules[2], rules[3], &reason))
                    return refuse(QStringLiteral("The rules of topic %1: %2")
                                      .arg(i + 1)
                                      .arg(blockOffset ? reason : QStringLiteral("the format table lies outside the file.")));
                // Must keep the order in which the four arrays are passed above: item, text,
                // comment, label.
                const QString fields[4] = {FieldItem, FieldText, FieldComment, FieldLabel};
                for (int f = 0; f < 4; ++f)
                    if (!rules[f]->isEmpty())
                        setObject(rules[f], KeyStylesheet, fields[f], item);
            }
            // An ordinary topic ends a run of clone members.
            runLevel = 0;
            runOffset = 0;
            if (flags & TopicSpeakersNote) {
                const auto noteOffset = file.u32At(qint64(*speakersNoteTable) + 4 * speakersNoteCounter++);
                const Ref<AttributedString> note
                    = noteOffset && claimTextAt(*noteOffset) ? getTextFromDataAt(file, *noteOffset, *fontList, pictureNumber, &reason) : nullptr;
                if (!note)
                    return refuse(QStringLiteral("The speaker's note of topic %1: %2")
                                      .arg(i + 1)
                                      .arg(noteOffset ? reason : QStringLiteral("its table lies outside the file.")));
                setObject(note, KeyValue, FieldSpeakersNote, item);
            }
        }
        record->setObject(item, kDictionary);
        records.push_back(record);
    }
    for (const Ref<Dictionary>& record : records)
        topics->addObject(record);
    return true;
}

} // namespace ziv
