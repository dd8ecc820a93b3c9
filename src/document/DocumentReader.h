// Reading a package into the document dictionary {"attributes", "outline", "items"}: the document
// reader (asks for the password, deciphers, drops what the outline no longer holds) and the
// preview reader (never asks, skips enciphered files, answers an empty dictionary on failure).
#pragma once

#include <functional>

#include "document/PackageFormat.h"
#include "platform/files/FileWrapper.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QString>

#include <vector>

namespace ziv {

class PasswordPrompt;

// What a read of the document reader found besides the dictionary: why it failed, or which item
// files it had to leave out of a document that did open (their items then hold older contents or
// none, which the user must be told).
struct PackageReadReport {
    DocumentError::Cause failure = DocumentError::Cause::Unspecified;
    std::vector<LostPackagePart> lostParts;
    // The name of the outline file that was read.
    QString outlineFileName;
    // After a failure: what made the package unreadable (which file, and why), in words for the
    // user; empty when nothing more is known.
    QString reason;
};

// The package at the path as a folder wrapper; a link at the path is followed, so a package opens
// through a link to it. The wrapper's preferred name is the path's own.
Ref<FileWrapper> packageWrapperAtPath(const QString& path, QString* error = nullptr);

// Turns an item dictionary just read, held by nothing else, into the object the document keeps
// for it (answered as the value in its place), or answers the dictionary itself to leave it to the
// caller. Runs on the workers that decode a large item file, several at once, so that items are
// made while the rest of the package decodes and each part's dictionaries go as it is done.
using StoredItemMaker = std::function<Value(Ref<Dictionary>&& itemDictionary)>;
// As StoredItemMaker, for an item dictionary read straight as its fields' entries (see
// ArchiveReader::decodeFieldEntries), so that its dictionaries are never made: answers the item,
// or nil to have the dictionary read and handed to the StoredItemMaker instead.
using StoredEntriesItemMaker = std::function<Value(std::vector<ArchiveFieldEntry>& entries)>;

// A null key text means: ask through the prompt (the installed one when none is given). With a
// maker, values of the "items" dictionary may be what it made instead of item dictionaries, and
// the items may come as the parts the file was stored in: then "items" is empty and the array
// under kPackageItemPartsKey holds dictionaries whose entries, in order, are the items (each key
// once, none outside the tree), to be taken part by part.
extern const QString kPackageItemPartsKey;
Ref<Dictionary> readDocumentWithFilenameWithPassword(
    const QString& path, const QString& keyText, PackageReadReport* report = nullptr);
Ref<Dictionary> readDocumentWithFileWrapperWIthPassword(const Ref<FileWrapper>& wrapper,
    const QString& keyText, PasswordPrompt* prompt = nullptr, PackageReadReport* report = nullptr,
    const StoredItemMaker& maker = {}, const StoredEntriesItemMaker& entriesMaker = {});

Ref<Dictionary> readDocumentWithFilename(const QString& path);
Ref<Dictionary> readDocumentWithFileWrapper(const Ref<FileWrapper>& wrapper);

// Drops items outside the tree, fields of columns the document no longer has, and clone
// references to items outside the tree.
void removeUnexistingItemDictionary(
    const Ref<Array>& outlineArray, const Ref<Dictionary>& items, const Ref<Dictionary>& attributes);
// Enters id text -> id for every node reached, attribute nodes before descendants, depth first.
void recursiveCollectItemIdsWithEnumerator(const Ref<Array>& nodes, const Ref<Dictionary>& ids);

} // namespace ziv
