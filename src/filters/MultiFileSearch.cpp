/*
 * Turns document files into lists of matching item records. runMultiFileSearch goes through the
 * files in order, takes each one's data from the open document or from its package, and hands it
 * to hitsInDocumentData, which builds a temporary Document, tests its items and copies out those
 * that match. Rules come in from the caller, and findStringRule makes the one for a plain find
 * string. The job's stop flag is looked at between files, and trouble with one file is noted in
 * its own result while the search goes on.
 */
#include "filters/MultiFileSearch.h"

#include "controller/ConnectionSupport.h"
#include "document/DocumentReader.h"
#include "document/PasswordPanelController.h"
#include "model/Document.h"
#include "model/Item.h"
#include "model/Outline.h"
#include "model/OutlineItem.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/FilterEvaluation.h"
#include "stylesheet/FilterKeys.h"
#include "toolbox/AdvancedLog.h"
#include "filters/FiltersShared.h"

#include <QFileInfo>

namespace ziv {

namespace {

// An enciphered package is skipped, never asked about from the worker: the panel cannot answer.
class DecliningPrompt : public PasswordPrompt {
public:
    std::optional<QString> runOpenPasswordPanel(const QString&) override { return std::nullopt; }
    std::optional<SaveEntries> runSavePasswordSheet() override { return std::nullopt; }
};

// The ids of the items at either end of a connection, with the field named there.
struct ConnectionEnds {
    // Keyed by the id as text. An item with several connections gets one entry for each end, so a
    // field may be listed twice.
    QHash<QString, QStringList> fieldsById;
};

// Gathers both ends of each connection alike, so direction is lost. A connection from field "text"
// of item 7 to item 9 with no field named gives 7: ["text"] and 9: [kFieldItem]. Null attributes
// give an empty map, and a side without an "ID" is passed over.
ConnectionEnds connectionEnds(const Ref<Dictionary>& attributes)
{
    ConnectionEnds ends;
    const Ref<Array> connections
        = attributes ? attributes->objectForKey(QStringLiteral("document.connection_description")).toArray() : nullptr;
    for (qsizetype i = 0; connections && i < connections->count(); ++i) {
        const Ref<Dictionary> connection = connections->objectAtIndex(i).toDictionary();
        if (!connection)
            continue;
        for (const QString& end : {connection_keys::Source, connection_keys::Destination}) {
            const Ref<Dictionary> side = connection->dictionaryForKey(end);
            if (!side)
                continue;
            const Value id = side->objectForKey(QStringLiteral("ID"));
            if (id.isNil())
                continue;
            QString field = side->stringForKey(QStringLiteral("field"));
            if (field.isEmpty())
                field = kFieldItem;
            ends.fieldsById[id.toString()].append(field);
        }
    }
    return ends;
}

} // namespace

// Any word value other than 1, 2 or 3 means "contains". For example, word 2 with caseInsensitive
// true gives ConditionCaseInsensitiveEndsWith. An empty text is not turned away here.
Ref<Dictionary> findStringRule(const QString& text, bool caseInsensitive, int word)
{
    const QString condition = word == 1 ? (caseInsensitive ? ConditionCaseInsensitiveBeginsWith : ConditionBeginsWith)
        : word == 2                      ? (caseInsensitive ? ConditionCaseInsensitiveEndsWith : ConditionEndsWith)
        : word == 3                      ? (caseInsensitive ? ConditionCaseInsensitiveIs : ConditionIs)
                                         : (caseInsensitive ? ConditionCaseInsensitiveContains : ConditionContains);
    return Dictionary::create({{FilterRuleType, TypeText}, {FilterRuleCondition, condition}, {FilterRuleValue, text}});
}

// Null is returned both when the rules, outline or items are absent and when no item matches, so a
// caller cannot tell these apart from the result alone.
Ref<Array> hitsInDocumentData(const Ref<Dictionary>& data, const QString& path, const Ref<Array>& rules)
{
    if (!data || !rules || rules->isEmpty())
        return nullptr;
    const Ref<Dictionary> attributes = data->dictionaryForKey(QStringLiteral("attributes"));
    const Ref<Array> outline = data->objectForKey(QStringLiteral("outline")).toArray();
    const Ref<Dictionary> items = data->dictionaryForKey(QStringLiteral("items"));
    if (!outline || !items)
        return nullptr;
    // Lives only for this call, so nothing returned may point into it.
    Document document;
    document.setFileName(path);
    if (attributes)
        document.setAttributes(attributes);
    document.itemsFromItemsDictionary(items);
    document.outlinesFromOutlineArray(outline);
    // As a window opening the document would: the value types of the fields come from the rules.
    if (OutlineItem* top = document.outline().topItem()) {
        addDefaultStylesheetsToTopItem(top);
        document.rebuildStyleSheetCacheFromItem(top);
    }
    const ConnectionEnds ends = connectionEnds(attributes);

    Ref<Array> hits;
    for (OutlineItem* item : document.outline().items()) {
        if (!isItemSatisfiedFilterRuleWithDocumentAttributes(rules, item, false, nullptr, attributes))
            continue;
        // Copied deeply because the record is changed below and outlives the model it came from.
        Ref<Dictionary> record = Value(item->itemRawDictionary()).deepCopy().toDictionary();
        if (!record)
            continue;
        Ref<Dictionary> itemField = record->dictionaryForKey(kFieldItem);
        if (!itemField) {
            itemField = Dictionary::create();
            record->setObject(itemField, kFieldItem);
        }
        // True only if the record holds a field that a connection names: one naming "comment" does
        // not count for an item without that field. An end that named no field counts as
        // kFieldItem, which the record has by now.
        bool connected = false;
        const Value id = itemField->objectForKey(QStringLiteral("unique id"));
        if (!id.isNil())
            for (const QString& field : ends.fieldsById.value(id.toString()))
                connected = connected || record->containsKey(field);
        itemField->setObject(connected, QStringLiteral("has connection"));
        // Made at the first hit, so a document without hits gives null and not an empty array.
        if (!hits)
            hits = Array::create();
        hits->addObject(record);
    }
    return hits;
}

// Without rules the result is empty and neither callback runs. Both callbacks are called on the
// thread that runs the search.
std::vector<MultiFileSearchResult> runMultiFileSearch(const MultiFileSearchJob& job)
{
    std::vector<MultiFileSearchResult> results;
    if (!job.rules || job.rules->isEmpty())
        return results;
    DecliningPrompt prompt;
    const int count = int(job.files.size());
    for (int i = 0; i < count; ++i) {
        if (job.stop && job.stop->load())
            break;
        const QString& path = job.files[i];
        if (job.willSearchFile)
            job.willSearchFile(i + 1, count, path);
        MultiFileSearchResult result;
        // Open data comes first, so a file that is open in a window is searched even if its path
        // no longer exists on disk.
        Ref<Dictionary> data = job.openDocumentData ? job.openDocumentData(path) : nullptr;
        if (!data) {
            if (!QFileInfo::exists(path)) {
                result.problem = QStringLiteral("missing");
            } else {
                // value() gives an empty string past the end, so the password list may be shorter
                // than the file list.
                const QString known = job.passwords.value(i);
                PackageReadReport report;
                QString why;
                const Ref<FileWrapper> package = packageWrapperAtPath(path, &why);
                data = package ? readDocumentWithFileWrapperWIthPassword(
                                     package, known.isEmpty() ? QString() : known, &prompt, &report)
                               : nullptr;
                if (!data) {
                    // A declined prompt and a known text that does not fit are reported alike;
                    // other read failures count as damage.
                    const bool enciphered = report.failure == DocumentError::Cause::PasswordCancelled
                        || report.failure == DocumentError::Cause::WrongPassword;
                    result.problem = enciphered ? QStringLiteral("encrypted") : QStringLiteral("damaged");
                }
            }
        }
        if (data) {
            const Ref<Dictionary> attributes = data->dictionaryForKey(QStringLiteral("attributes"));
            // Kept whether or not the file has hits.
            if (attributes)
                result.password = attributes->stringForKey(QStringLiteral("document.password_digest"));
            result.hits = hitsInDocumentData(data, path, job.rules);
        } else {
            ADVANCED_LOG("*** multi-file find: %@ is skipped (%@).", path, result.problem);
        }
        // Skipped files are added too, so result i always belongs to file i; stopping after 2 of 5
        // files leaves results 0 and 1.
        results.push_back(std::move(result));
    }
    return results;
}

} // namespace ziv
