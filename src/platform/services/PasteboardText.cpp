#include "platform/services/PasteboardText.h"

#include "platform/files/FileWrapper.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/services/Pasteboard.h"
#include "platform/values/Archiver.h"

#include <memory>
#include <optional>

namespace ziv {

namespace {

// A copy of the folder without links, at any depth; empty folders stay.
Ref<FileWrapper> withoutLinks(const FileWrapper& folder, int depth = 0)
{
    FileWrapper::Children kept;
    if (depth < 32)
        for (const auto& [name, child] : folder.fileWrappers()) {
            if (!child || child->isSymbolicLink() || !FileWrapper::isSafeChildName(name))
                continue;
            if (child->isDirectory())
                kept.emplace_back(name, withoutLinks(*child, depth + 1));
            else
                kept.emplace_back(name, child);
        }
    Ref<FileWrapper> copy = FileWrapper::directoryWithFileWrappers(kept);
    copy->setPreferredFilename(folder.preferredFilename());
    return copy;
}

// Run by run: a large copy's text has a run or two per row, and gathering the longest range of
// each value cost more than looking at every run once.
bool hasAttachments(const AttributedString& text)
{
    for (qsizetype i = 0; i < text.runCount(); ++i)
        if (!text.runAttributes(i)->objectForKey(AttachmentAttributeName).isNil())
            return true;
    return false;
}

// The RTFD of a text without attachments: a folder with the RTF alone.
QByteArray RTFDPasteboardDataWithRTF(const QByteArray& rtf)
{
    Ref<FileWrapper> folder = FileWrapper::directoryWithFileWrappers();
    folder->addRegularFileWithContents(rtf, QStringLiteral("TXT.rtf"));
    return archivedDataWithRootObject(Value(Ref<Object>(folder)));
}

} // namespace

void writeTextsToPasteboard(Pasteboard& pasteboard, const QString& plain, const AttributedString& rich)
{
    pasteboard.declareTypes({StringPboardType, RTFPboardType, RTFDPboardType});
    pasteboard.setString(plain, StringPboardType);
    const QByteArray rtf = RTFFromRange(rich, {0, rich.length()});
    pasteboard.setData(rtf, RTFPboardType);
    // Only attachments make the folder's text differ from the plain RTF: without them it is the
    // same bytes, written once.
    if (hasAttachments(rich)) {
        pasteboard.setData(RTFDPasteboardData(rich), RTFDPboardType);
    } else {
        pasteboard.setData(RTFDPasteboardDataWithRTF(rtf), RTFDPboardType);
    }
}

void promiseTextsToPasteboard(Pasteboard& pasteboard, const QString& plain, const Ref<AttributedString>& rich)
{
    if (!rich || hasAttachments(*rich)) {
        writeTextsToPasteboard(pasteboard, plain, rich ? *rich : *AttributedString::create());
        return;
    }
    pasteboard.declareTypes({StringPboardType, RTFPboardType, RTFDPboardType});
    pasteboard.setString(plain, StringPboardType);
    // Both types are made from the one RTF, written once for whichever is asked for first.
    auto rtf = std::make_shared<std::optional<QByteArray>>();
    auto rtfBytes = [rich, rtf]() -> QByteArray {
        if (!*rtf)
            *rtf = RTFFromRange(*rich, {0, rich->length()});
        return **rtf;
    };
    pasteboard.setPromisedData(rtfBytes, RTFPboardType);
    pasteboard.setPromisedData([rtfBytes] { return RTFDPasteboardDataWithRTF(rtfBytes()); }, RTFDPboardType);
}

QByteArray RTFDPasteboardData(const AttributedString& string)
{
    Ref<FileWrapper> folder = RTFDFileWrapperFromRange(string, {0, string.length()});
    return folder ? archivedDataWithRootObject(Value(Ref<Object>(folder))) : QByteArray();
}

Ref<AttributedString> attributedStringWithRTFDPasteboardData(const QByteArray& data)
{
    if (data.isEmpty() || !isArchiveData(data))
        return nullptr;
    const Value root = unarchiveObjectWithData(data);
    const Ref<FileWrapper> folder = root.as<FileWrapper>();
    if (!folder || !folder->isDirectory())
        return nullptr;
    return attributedStringWithRTFDFileWrapper(*withoutLinks(*folder));
}

Ref<AttributedString> attributedStringFromPasteboard(const Pasteboard& pasteboard, QString* type)
{
    if (type)
        type->clear();
    for (const QString& candidate : {RTFDPboardType, RTFPboardType, StringPboardType}) {
        if (!pasteboard.availableType(candidate))
            continue;
        if (type)
            *type = candidate;
        if (candidate == StringPboardType)
            return AttributedString::create(pasteboard.stringForType(candidate));
        const QByteArray data = pasteboard.dataForType(candidate);
        return candidate == RTFDPboardType ? attributedStringWithRTFDPasteboardData(data)
                                           : attributedStringWithRTF(data);
    }
    return nullptr;
}

bool pasteboardHasText(const Pasteboard& pasteboard)
{
    return pasteboard.availableType(RTFDPboardType) || pasteboard.availableType(RTFPboardType)
        || pasteboard.availableType(StringPboardType);
}

} // namespace ziv
