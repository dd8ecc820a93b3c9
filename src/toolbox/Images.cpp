#include "toolbox/Images.h"

#include "platform/values/Image.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace ziv {

namespace {

constexpr double metresPerInch = 0.0254;

bool isExistingFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

bool linksToExistingFile(const Ref<FileWrapper>& wrapper)
{
    return wrapper && wrapper->isSymbolicLink() && isExistingFile(wrapper->symbolicLinkDestination());
}

} // namespace

QImage imageWithFileWrapper(const Ref<FileWrapper>& fileWrapper)
{
    if (!fileWrapper)
        return {};
    if (fileWrapper->isRegularFile())
        return QImage::fromData(fileWrapper->regularFileContents());
    if (linksToExistingFile(fileWrapper))
        return QImage(fileWrapper->symbolicLinkDestination());
    return {};
}

QByteArray PngDataWithImage(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return png;
}

QByteArray TIFFDataWithData(const QByteArray& data, double width, double height)
{
    if (data.isEmpty()) {
        ADVANCED_LOG("*** TIFFDataWithData: null source.");
        return {};
    }
    QImage image = QImage::fromData(data);
    if (image.isNull()) {
        ADVANCED_LOG("*** TIFFDataWithData: invalid image.");
        return {};
    }
    // The resolution goes on the picture and the TIFF writer encodes it, instead of patching
    // resolution bytes at offsets read from the picture, which a hostile file could point
    // anywhere. A size that truncates to nothing keeps the picture's own resolution.
    const double pointWidth = std::trunc(width);
    const double pointHeight = std::trunc(height);
    if (pointWidth >= 1)
        image.setDotsPerMeterX(int(std::lround(image.width() * 72.0 / pointWidth / metresPerInch)));
    if (pointHeight >= 1)
        image.setDotsPerMeterY(int(std::lround(image.height() * 72.0 / pointHeight / metresPerInch)));

    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1); // LZW
    if (!writer.write(image)) {
        ADVANCED_LOG("*** TIFFDataWithData: invalid image.");
        return {};
    }
    return tiff;
}

bool shouldConvertSymbolicLinkFileWrapperToRegularOnesInAttributedString(
    const AttributedString& text, qsizetype location, qsizetype length)
{
    bool found = false;
    text.enumerateAttributes(
        {location, length}, [&found](const Ref<Dictionary>& attributes, Range, bool* stop) {
            const Ref<TextAttachment> attachment
                = attributes->objectForKey(AttachmentAttributeName).as<TextAttachment>();
            if ((attachment && linksToExistingFile(attachment->fileWrapper()))
                || linksToExistingFile(
                    attributes->objectForKey(QURImageFileAttributeName).as<FileWrapper>())) {
                found = true;
                *stop = true;
            }
        });
    return found;
}

bool appendMoviePreviewToString(AttributedString& text, const QString& basePath)
{
    struct Movie {
        Ref<Image> preview;
        Ref<TextAttachment> attachment;
        Ref<Dictionary> fileInfo;
    };
    std::vector<Movie> movies;
    text.enumerateAttribute(QURMoviePreviewImageAttributeName, {0, text.length()},
        [&text, &movies](const Value& value, Range range, bool*) {
            const Ref<Image> preview = value.as<Image>();
            if (!preview || range.length != 1)
                return;
            const Ref<Dictionary> attributes = text.attributesAtIndex(range.location);
            const Ref<TextAttachment> attachment
                = attributes->objectForKey(AttachmentAttributeName).as<TextAttachment>();
            if (attachment)
                movies.push_back(
                    {preview, attachment, attributes->dictionaryForKey(YXFileInfoAttributeName)});
        });

    for (const Movie& movie : movies) {
        const Ref<FileWrapper> wrapper = movie.attachment->fileWrapper();
        if (!wrapper)
            continue;
        const QImage& picture = movie.preview->image();
        QImage icon(picture.size(), QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        if (!picture.isNull()) {
            QPainter painter(&icon);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(QRectF(0, 0, picture.width() - 1, picture.height()), picture);
        }
        wrapper->setIcon(icon);

        if (!wrapper->isRegularFile() || !movie.fileInfo)
            continue;
        const QString path = pathFromResourceLocationDictionaryWithBasePath(movie.fileInfo, basePath);
        if (path.isEmpty())
            continue;
        QFile file(path);
        const bool updated = file.open(QIODevice::ReadOnly);
        if (updated)
            wrapper->setRegularFileContents(file.readAll());
        ADVANCED_LOG("*** appendMoviePreviewToString: %d\t%@", updated ? 1 : 0, path);
    }
    return !movies.empty();
}

} // namespace ziv
