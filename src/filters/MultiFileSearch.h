// The search of the multi-file find: a list of document packages read one by one (or taken from
// the open document of that file), each rebuilt into a private model whose items are tested
// against a rule list. Runs on a worker thread; it never writes a package.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace ziv {

struct MultiFileSearchResult {
    // The hit records: each a deep copy of a matching item's raw field dictionary whose
    // "_field_item" gained "has connection". Null when the file had none.
    Ref<Array> hits;
    // The document's "document.password_digest", when it has one.
    QString password;
    // Why the file was skipped ("damaged", "encrypted", "missing"); empty when it was searched.
    QString problem;
};

struct MultiFileSearchJob {
    QStringList files;
    // The key texts already known per file (empty: none).
    QStringList passwords;
    Ref<Array> rules;
    // The data {"attributes", "outline", "items"} of a document open in a window, deep-copied on
    // the main thread; null when the file is not open.
    std::function<Ref<Dictionary>(const QString& path)> openDocumentData;
    // Before each file: its 1-based position and path.
    std::function<void(int position, int count, const QString& path)> willSearchFile;
    // Set by the main thread: stop before the next file (the searched files keep their hits).
    const std::atomic<bool>* stop = nullptr;
};

// The results of the files searched, in order; fewer than the files when stopped.
std::vector<MultiFileSearchResult> runMultiFileSearch(const MultiFileSearchJob& job);

// The hits of one document's data.
Ref<Array> hitsInDocumentData(const Ref<Dictionary>& data, const QString& path, const Ref<Array>& rules);

// The rule of a find string: the find panel's case and word options choose the condition.
Ref<Dictionary> findStringRule(const QString& text, bool caseInsensitive, int word);

} // namespace ziv
