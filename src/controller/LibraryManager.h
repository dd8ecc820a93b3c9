// The library's lists: template documents, saved outlines, stylesheets and named-style sets, each
// kept by one shared manager, rescanned when asked (or when the folder polling sees a change) and
// announced with its change notification. Also writes an object into the library.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QString>

#include <functional>

namespace ziv {

class LibraryManager {
public:
    // The one manager; the first call scans the four folders.
    static LibraryManager& sharedInstance();

    LibraryManager();
    LibraryManager(const LibraryManager&) = delete;
    LibraryManager& operator=(const LibraryManager&) = delete;

    // Full paths of the native documents anywhere below "Documents".
    const Ref<Array>& documentLibraryList() const { return _documents; }
    // Records {"object": the file's dictionary, "path"}.
    const Ref<Array>& outlineLibraryList() const { return _outlines; }
    const Ref<Array>& styleSheetLibraryList() const { return _stylesheets; }
    const Ref<Array>& namedStyleLibraryList() const { return _namedStyles; }

    void updateDocumentLibraryList();
    void updateOutlineLibraryList();
    void updateStyleSheetLibraryList();
    void updateNamedStyleLibraryList();

    // The menu titles of records, in order: the record's "title" (or "Untitled"); where an
    // earlier entry holds the same title, both become "title (path without extension)".
    static QStringList menuTitlesForRecords(const Ref<Array>& records);
    // The same for document paths: the file name without extension; a repeated name becomes
    // "name (folder)" while the earlier one keeps its title.
    static QStringList menuTitlesForDocuments(const Ref<Array>& paths);

    // The sub-folder of a kind ("Outlines", "Style Sheets", ...) in the library folder.
    static QString libraryFolder(const QString& type);
    // A free path "<time stamp>_<8 hex digits>.<extension>" in the type's folder; the first try
    // takes `seed` as the number, later ones a random number. Empty when the type or the
    // extension would put the file elsewhere than in that folder.
    static QString newLibraryPath(const QString& type, const QString& extension, quint32 seed);
    // Stores the title under the key (when not empty) and writes the archive beside the path,
    // swapped in when complete. False when nothing could be written.
    static bool writeLibraryObject(
        const Ref<Dictionary>& object, const QString& title, const QString& titleKey, const QString& path);

private:
    using Decoder = std::function<Ref<Dictionary>(const QByteArray&, QString*)>;
    void scanRecords(Ref<Array>& list, const QString& type, const QStringList& extensions,
        const QString& notification, const Decoder& decode);

    Ref<Array> _documents;
    Ref<Array> _outlines;
    Ref<Array> _stylesheets;
    Ref<Array> _namedStyles;
    // The first scans, made while the shared manager is being made, announce nothing: an observer
    // would ask for the manager that is not there yet.
    bool _announces = false;
};

} // namespace ziv
