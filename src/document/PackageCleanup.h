// Attached files of a document package: the clean-up after a compacting save, which moves to the
// Trash the attached files that no text refers to any more, and the conversion of the links by
// which text refers to such files back into attachments that carry the bytes, for text that
// leaves the package (copying, the pasteboard, export, older-format conversion).
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"

#include <QString>

namespace ziv {

// True for the names under which attached files stand in a package: "_" + sixteen hexadecimal
// digits + "_" + a file name, or the older "item_" + anything.
bool isAttachedFileNameInPackage(const QString& name);

// Moves to the Trash every attached file directly inside the package that no text of the item
// dictionary (item id text -> item field dictionary) links to. Only entries with an attached-file
// name are touched; links are never followed, folders and data files are always kept.
void removeUnlinkedFilesFromPackage(const Ref<Dictionary>& itemDictionary, const QString& packagePath);

// Whether a text holds an attachment or a "QUR image file attribute name", the runs the conversion
// below works on: nearly every text holds neither, and telling so run by run is cheap where
// gathering the ranges of each attribute is not (a copy asks it of every text it holds).
bool holdsFileAttributes(const AttributedString& text);

// Replaces, in place, every link file wrapper of an attachment (or of "QUR image file attribute
// name", whose link becomes the run's attachment) that leads to a readable regular file with an
// attachment holding that file's bytes. Answers the same string. Only links into the document's
// package or the folder that holds it are followed (a relative link from the package): a link
// from elsewhere must not carry any readable file of the machine out as an attachment. Without a
// package path every link stays a link.
Ref<AttributedString> convertSymbolicLinkFileWrapperToRegularOnes(
    const Ref<AttributedString>& string, const QString& packagePath = QString());

// The same on a new mutable copy; the given string is left unchanged.
Ref<AttributedString> attributedStringConvertingSymbolicLinkFileWrapperToRegularOnes(
    const Ref<AttributedString>& string, const QString& packagePath = QString());

} // namespace ziv
