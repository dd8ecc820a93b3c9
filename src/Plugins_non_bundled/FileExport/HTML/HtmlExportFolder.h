// The folder an HTML export writes: built beside the destination and swapped in only when
// complete, so a failed export leaves whatever was there before as it was.
#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

namespace ziv {

class HtmlExportFolder {
public:
    // Makes the working folder beside path, with its "images", "attachments" and "icons"
    // subfolders; isValid() is false when the parent folder cannot take it.
    explicit HtmlExportFolder(const QString& path);
    ~HtmlExportFolder();

    bool isValid() const;
    // Where the files are written until commit.
    QString workingPath() const;
    // The file at a path relative to the folder, as UTF-8, written atomically; false on failure.
    bool writeText(const QString& relativePath, const QString& text) const;
    // Replaces what is at the destination (a file, a link or a folder) by the finished folder.
    bool commit();

    // The name of the destination without its extension: the title of the pages.
    static QString titleOfFolder(const QString& path);

private:
    QString _path;
    std::unique_ptr<QTemporaryDir> _working;
};

} // namespace ziv
