// A file embedded in text: the value of the attachment attribute on an attachment character
// (U+FFFC). The file's contents live in its file wrapper.
#pragma once

#include "platform/values/Object.h"

namespace ziv {

class ArchiveReader;
class FileWrapper;

class TextAttachment final : public Object {
public:
    explicit TextAttachment(const Ref<FileWrapper>& fileWrapper);
    ~TextAttachment() override;
    static Ref<TextAttachment> create(const Ref<FileWrapper>& fileWrapper);

    Ref<FileWrapper> fileWrapper() const;
    void setFileWrapper(const Ref<FileWrapper>& fileWrapper);

    QString className() const override { return QStringLiteral("TextAttachment"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

private:
    Ref<Object> _fileWrapper; // a FileWrapper; kept as its base so this header needs no more
};

} // namespace ziv
