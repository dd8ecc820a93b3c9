/*
 * Turns an RTFD wrapper into an attributed string by finding the RTF bytes and leaving the parsing
 * to rtf::read. The wrapper's kind picks the path; one of the wrong shape gives null and, if the
 * caller asked for it, an error text.
 */
#include "platform/rtf/RtfReader.h"

#include "platform/files/FileWrapper.h"
#include "platform/rtf/RtfWriter.h"

namespace ziv {

namespace {

const QString TextFileName = QStringLiteral("TXT.rtf");

} // namespace

Ref<AttributedString> attributedStringWithRTFDFileWrapper(
    const FileWrapper& wrapper, Ref<Dictionary>* documentAttributes, QString* error)
{
    if (error)
        error->clear();
    if (wrapper.isRegularFile()) {
        // A single file standing in for the package: plain RTF without attachments.
        return rtf::read(wrapper.regularFileContents(), nullptr, documentAttributes, error);
    }
    if (!wrapper.isDirectory()) {
        if (error)
            *error = QStringLiteral("an RTFD document is a folder");
        return nullptr;
    }
    Ref<FileWrapper> text = wrapper.fileWrapperNamed(TextFileName);
    if (!text || !text->isRegularFile()) {
        if (error)
            *error = QStringLiteral("the RTFD folder holds no \"TXT.rtf\"");
        return nullptr;
    }
    // The folder goes along because the RTF refers to its attachments by name.
    return rtf::read(text->regularFileContents(), &wrapper, documentAttributes, error);
}

} // namespace ziv
