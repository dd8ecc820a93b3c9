// What must hold for any bytes given to the OPML, plain-text, raw XML, Word, Acta and MORE readers: no crash, and
// either no result with a reason, or a result whose every outline node names one of its items,
// each item once, under a unique id.
#pragma once

#include "Plugins_non_bundled/FileExport/Text/DocumentExportText.h"
#include "Plugins_non_bundled/FileImport/ACTA/DocumentImportActa.h"
#include "Plugins_non_bundled/FileImport/MORE/DocumentImportMore.h"
#include "Plugins_non_bundled/FileImport/OPML/DocumentImportOpml.h"
#include "Plugins_non_bundled/FileImport/Text/DocumentImportText.h"
#include "Plugins_non_bundled/FileImport/Word/DocumentImportWord.h"
#include "Plugins_non_bundled/FileImport/XML/DocumentImportXml.h"

#include <QByteArray>
#include <QSet>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ziv {

// Being noreturn lets the checks below carry on without a return after a failure; the abort is
// what a fuzzer records as a crash.
[[noreturn]] inline void importCheckFailed(const char* what)
{
    std::fprintf(stderr, "import check failed: %s\n", what);
    std::abort();
}

// Works in two passes: the first gathers the ids of the items, the second walks the outline and
// checks each node against that set. The reader's name is printed only when a refusal comes
// without a reason; the other failures print the rule that was broken.
inline void importResultCheck(const Ref<Dictionary>& result, const QString& error, const char* reader)
{
    if (!result) {
        if (error.isEmpty())
            importCheckFailed(reader);
        return;
    }
    const Ref<Dictionary> items = result->dictionaryForKey(QStringLiteral("items"));
    const Ref<Array> outline = result->arrayForKey(QStringLiteral("outline"));
    // A result with no items fails here, so a reader that finds nothing has to refuse with a
    // reason instead of returning an empty result.
    if (!items || !outline || items->isEmpty())
        importCheckFailed("a result holds items and an outline");
    QSet<std::uint64_t> ids;
    items->forEach([&](const QString&, const Value& value) {
        const Value id = DocumentImportExportBase::objectForKey(QStringLiteral("unique id"), QStringLiteral("_field_item"), value.toDictionary());
        // An id is added only after this test, so with ids 1, 2, 2 the third item fails. A missing
        // id fails as well.
        if (id.isNil() || ids.contains(id.toUInt64()))
            importCheckFailed("every item has an id of its own");
        ids.insert(id.toUInt64());
    });
    QSet<std::uint64_t> seen;
    // An explicit stack takes the place of recursion, so a deeply nested outline built from
    // hostile bytes cannot exhaust the call stack of the check itself.
    std::vector<Ref<Array>> lists {outline};
    while (!lists.empty()) {
        // The reference is copied before the pop, because pop_back destroys the stack's own and
        // the pushes below may move the remaining entries while this list is still being walked.
        const Ref<Array> list = lists.back();
        lists.pop_back();
        for (const Value& entry : *list) {
            const Ref<Dictionary> node = entry.toDictionary();
            const std::uint64_t id = node->objectForKey(QStringLiteral("ID")).toUInt64();
            // The shared set of seen ids also ends the walk on a cyclic outline, since a node met
            // again fails here. An item that no node names is not reported.
            if (!ids.contains(id) || seen.contains(id))
                importCheckFailed("every node names an item, each item once");
            seen.insert(id);
            if (const Ref<Array> more = node->arrayForKey(QStringLiteral("descendants")))
                lists.push_back(more);
            // Nodes under attributes follow the same rule as descendants and share the set of seen
            // ids, so an item may not appear in both places.
            if (const Ref<Array> more = node->arrayForKey(QStringLiteral("attributes")))
                lists.push_back(more);
        }
    }
}

// Every reader gets the same bytes, whatever format they were meant for. Each block makes its own
// importer, so no options or last error carry over from one format to the next.
inline void importFormatsFuzzCheck(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The result first: the reason is read after the import that gave it.
    {
        DocumentImportOpml importer;
        const Ref<Dictionary> result = importer.importFromData(bytes);
        importResultCheck(result, importer.lastErrorDescription(), "OPML");
    }
    {
        DocumentImportXml importer;
        const Ref<Dictionary> result = importer.importFromData(bytes, QStringLiteral("fuzz.xml"));
        importResultCheck(result, importer.lastErrorDescription(), "XML");
    }
    {
        DocumentImportText importer;
        Ref<Dictionary> result = importer.importFromData(bytes);
        importResultCheck(result, importer.lastErrorDescription(), "text");
        // The same importer runs again with changed options, which sends the same bytes down
        // another path of the reader. The second result is checked under its own label, to tell
        // the two runs apart in a failure message.
        importer.parameterDidChange(kTextTypeOfPrecedingStringKey, 1);
        importer.parameterDidChange(kTextNumberOfSpacesKey, 2);
        result = importer.importFromData(bytes);
        importResultCheck(result, importer.lastErrorDescription(), "text in spaces");
    }
    {
        DocumentImportWord importer;
        Ref<Dictionary> result = importer.importFromData(bytes);
        importResultCheck(result, importer.lastErrorDescription(), "Word");
        importer.parameterDidChange(kRichTextImportTypeKey, 0);
        result = importer.importFromData(bytes);
        importResultCheck(result, importer.lastErrorDescription(), "Word by tabs");
    }
    // The binary formats begin with their marks; the fuzzer finds them in the seeds, and any
    // other bytes are refused at once.
    {
        DocumentImportActa importer;
        const Ref<Dictionary> result = importer.importFromData(bytes, QStringLiteral("fuzz.acta"));
        importResultCheck(result, importer.lastErrorDescription(), "Acta");
    }
    {
        DocumentImportMore importer;
        const Ref<Dictionary> result = importer.importFromData(bytes);
        importResultCheck(result, importer.lastErrorDescription(), "MORE");
    }
}

} // namespace ziv
