#include "views/editor/DroppedPictures.h"

#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"

#include <QBuffer>
#include <QMimeData>

namespace ziv {

Ref<AttributedString> attributedStringWithPicture(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    // The bytes travel inside the attachment: a file in the shared temporary folder under a
    // guessable name could be swapped or read by another user before it was inserted.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return nullptr;
    Ref<FileWrapper> wrapper = FileWrapper::regularFileWithContents(bytes);
    wrapper->setPreferredFilename(QStringLiteral("YX_image.png"));
    wrapper->setFilename(QStringLiteral("YX_image.png"));
    wrapper->setIcon(image);
    return AttributedString::attributedStringWithAttachment(TextAttachment::create(wrapper));
}

QImage pictureFromMimeData(const QMimeData* data)
{
    if (!data || !data->hasImage() || data->hasUrls() || data->hasText())
        return {};
    return qvariant_cast<QImage>(data->imageData());
}

} // namespace ziv
