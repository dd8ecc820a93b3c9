// Files outside a document and inside its package: resource-location dictionaries that survive
// moving the document, relative paths, the Trash, a value kept in an extended attribute, the
// preview cache, library folders, and the names of the package's data files.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "platform/files/FileWrapper.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace ziv {


// Resource locations. "url" holds the address as text: a "file://" address for files.
Ref<Dictionary> resourceLocationDictionaryWithPathAndBasePath(const QString& path, const QString& basePath);
Ref<Dictionary> resourceLocationDictionaryWithURLAndBasePath(const QUrl& url, const QString& basePath);
// The path of an existing file, tried by relative path, absolute path and address, in that
// order; null when none exists. Found by relative path elsewhere than "filename" says, the
// dictionary is rewritten for the new place.
QString pathFromResourceLocationDictionaryWithBasePath(
    const Ref<Dictionary>& dictionary, const QString& basePath);
// The path relative to the referring document (basePath is the document itself, not its folder);
// read back as the base path's folder, "/", the result, cleaned.
QString relativePathWithPathAndBasePath(const QString& path, const QString& basePath);

// Files and folders.
bool moveFileToTrash(const QString& path);
bool createFolderUnderHome(const QString& path);
// The library folder relative to the home folder (absolute when the data folder lies elsewhere).
QString libraryDir();
// {"object", "path"} for each archive directly in the folder with exactly that extension.
Ref<Array> collectFilesInDirectoryWithExtension(const QString& folder, const QString& extension);
Ref<Array> getStylesheetsInLibrary();
QString fullPathForSymbolicFileWrapperWithDocumentPath(
    const Ref<FileWrapper>& wrapper, const QString& folder);
QStringList nativeFileExtensions();
bool isNativeFileExtention(const QString& extension);
bool isFilenameForPackageElement(const QString& name, const QString& element);
bool isFilenameForOutline(const QString& name);
bool isFilenameForAttributes(const QString& name);
bool isFilenameForItems(const QString& name);

// Extended attribute and preview cache. The attribute holds an archived value.
inline const QString kFinderCommentAttributeName = QStringLiteral("com.apple.metadata:kMDItemFinderComment");
bool setPropertyListInExtraAttributeWithPath(
    const QString& path, const QString& name, const Value& propertyList);
Value getPropertyListInExtraAttributeWithPath(const QString& path);
QString directoryForQuickLookFullPreviewCache();
QString pathForQuickLookFullPreviewCache(const QString& documentPath);

} // namespace ziv
