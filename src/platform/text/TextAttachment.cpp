/*
 * Holds an attachment's file wrapper through its base class and casts it back on access. Copying,
 * comparing and archiving pass on to the wrapper, and each accepts that there is none.
 */
#include "platform/text/TextAttachment.h"

#include "platform/values/Archiver.h"
#include "platform/files/FileWrapper.h"

namespace ziv {

TextAttachment::TextAttachment(const Ref<FileWrapper>& fileWrapper)
    : _fileWrapper(fileWrapper)
{
}

TextAttachment::~TextAttachment() = default;

Ref<TextAttachment> TextAttachment::create(const Ref<FileWrapper>& fileWrapper)
{
    return makeRef<TextAttachment>(fileWrapper);
}

Ref<FileWrapper> TextAttachment::fileWrapper() const
{
    return refCast<FileWrapper>(_fileWrapper);
}

void TextAttachment::setFileWrapper(const Ref<FileWrapper>& fileWrapper)
{
    _fileWrapper = fileWrapper;
}

Ref<Object> TextAttachment::deepCopy(CopyMemo& memo) const
{
    // An attachment already copied under this memo yields that same copy, so text that shares one
    // attachment still shares one afterwards.
    if (Object* done = memo.find(this))
        return Ref<Object>(done);
    auto copy = create(nullptr);
    // Remembered before the wrapper is copied, so a reference back to this attachment met during
    // that copy finds the new object instead of starting another copy.
    memo.remember(this, copy.get());
    if (_fileWrapper)
        copy->_fileWrapper = _fileWrapper->deepCopy(memo);
    return copy;
}

bool TextAttachment::isEqual(const Object& other) const
{
    if (this == &other)
        return true;
    auto o = dynamic_cast<const TextAttachment*>(&other);
    if (!o)
        return false;
    // Reached when at least one wrapper is missing: equal only if both are.
    if (!_fileWrapper || !o->_fileWrapper)
        return !_fileWrapper && !o->_fileWrapper;
    return _fileWrapper->isEqual(*o->_fileWrapper);
}

void TextAttachment::encode(ArchiveWriter& writer) const
{
    writer.encodeValue(_fileWrapper ? Value(_fileWrapper) : Value());
}

Ref<Object> TextAttachment::decode(ArchiveReader& reader)
{
    Value wrapper = reader.decodeValue();
    if (!reader.ok())
        return nullptr;
    return create(wrapper.as<FileWrapper>());
}

QString TextAttachment::description() const
{
    auto wrapper = fileWrapper();
    return QStringLiteral("TextAttachment %1")
        .arg(wrapper ? wrapper->preferredFilename() : QStringLiteral("(none)"));
}

} // namespace ziv
