/*
 * Turns attachment files into images, re-encodes pictures as PNG or TIFF, and refreshes movie
 * attachments. A resize runs from resizedPictureAttributesAt through resizedPictureFileWrapper to
 * TIFFDataWithData, which decodes the original, keeps its pixels and changes only the resolution;
 * writeTiffResolution then patches the exact fraction into the finished bytes. pictureSizeOfImage
 * goes the other way and gets the size in points from pixels and resolution. No state is kept
 * between calls here: the unresized original lives in the text's attributes, and refreshed movie
 * data in the attached file wrappers.
 */
#include "toolbox/Images.h"

#include "platform/text/TextAttachment.h"
#include "platform/values/Image.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>

namespace ziv {

namespace {

constexpr double metresPerInch = 0.0254;

bool isExistingFile(const QString& path)
{
    // QFileInfo follows links, so a link whose target is gone counts as not existing, and one that
    // leads to a folder is refused.
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

bool linksToExistingFile(const Ref<FileWrapper>& wrapper)
{
    return wrapper && wrapper->isSymbolicLink() && isExistingFile(wrapper->symbolicLinkDestination());
}

// A resolution in dots per inch as a TIFF rational, reduced to fit 32 bits; nothing when it
// cannot be written.
std::optional<std::pair<quint32, quint32>> dotsPerInch(std::uint64_t numerator, std::uint64_t denominator)
{
    if (numerator == 0 || denominator == 0)
        return std::nullopt;
    // 100 pixels over 33 points arrive as 7200/33; the divisor 3 makes that 2400/11.
    const std::uint64_t divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
    // Halving both parts keeps the ratio nearly the same, at the cost of low bits. A very uneven
    // ratio can lose one part altogether: 2^33 over 1 ends as 2^31 over 0, which the check below
    // turns into nothing.
    while (numerator > 0xFFFFFFFFu || denominator > 0xFFFFFFFFu) {
        numerator >>= 1;
        denominator >>= 1;
    }
    if (numerator == 0 || denominator == 0)
        return std::nullopt;
    return std::pair {quint32(numerator), quint32(denominator)};
}

// Overwrites the rationals of XResolution and YResolution in the first directory of a TIFF our
// writer made, and sets the unit to inches. Every offset is checked against the data: a directory
// that is not as expected is left alone.
void writeTiffResolution(QByteArray& tiff, std::optional<std::pair<quint32, quint32>> x,
    std::optional<std::pair<quint32, quint32>> y)
{
    // Both axes are needed: a missing value on one leaves the other as the writer wrote it too.
    // The first eight bytes are the TIFF header, read below without further checks.
    if (!x || !y || tiff.size() < 8)
        return;
    // The first two bytes give the byte order, MM for big-endian and II for little-endian. The
    // four helpers below follow it but check no bounds, so an offset must be checked before it is
    // passed to them.
    const bool big = tiff.startsWith("MM");
    if (!big && !tiff.startsWith("II"))
        return;
    auto* bytes = reinterpret_cast<uchar*>(tiff.data());
    const qsizetype size = tiff.size();
    auto u16 = [&](qsizetype at) {
        return big ? qFromBigEndian<quint16>(bytes + at) : qFromLittleEndian<quint16>(bytes + at);
    };
    auto u32 = [&](qsizetype at) {
        return big ? qFromBigEndian<quint32>(bytes + at) : qFromLittleEndian<quint32>(bytes + at);
    };
    auto put16 = [&](qsizetype at, quint16 v) {
        big ? qToBigEndian<quint16>(v, bytes + at) : qToLittleEndian<quint16>(v, bytes + at);
    };
    auto put32 = [&](qsizetype at, quint32 v) {
        big ? qToBigEndian<quint32>(v, bytes + at) : qToLittleEndian<quint32>(v, bytes + at);
    };
    if (u16(2) != 42)
        return;
    // Bytes 4 to 7 hold the offset of the first directory, which cannot lie within the header and
    // must leave room for its two-byte entry count.
    const qsizetype directory = u32(4);
    if (directory < 8 || directory > size - 2)
        return;
    const qsizetype count = u16(directory);
    // Dividing the space left by the entry size of 12 shows that the whole table lies inside the
    // data before the loop reads it.
    if (count > (size - directory - 2) / 12)
        return;
    constexpr quint16 tagXResolution = 282, tagYResolution = 283, tagResolutionUnit = 296;
    constexpr quint16 typeShort = 3, typeRational = 5;
    qsizetype xAt = -1, yAt = -1, unitAt = -1;
    for (qsizetype i = 0; i < count; ++i) {
        // An entry is tag (2 bytes), type (2), value count (4) and a value or offset (4). With the
        // directory at 8, entry 1 starts at 22 and its last field at 30.
        const qsizetype entry = directory + 2 + 12 * i;
        const quint16 tag = u16(entry);
        const quint16 type = u16(entry + 2);
        if (u32(entry + 4) != 1)
            continue;
        if ((tag == tagXResolution || tag == tagYResolution) && type == typeRational) {
            // A rational takes eight bytes and does not fit in the entry, so the field holds its
            // offset; the unit below is a short and sits in the entry itself.
            const qsizetype at = u32(entry + 8);
            if (at >= 8 && at <= size - 8)
                (tag == tagXResolution ? xAt : yAt) = at;
        } else if (tag == tagResolutionUnit && type == typeShort) {
            unitAt = entry + 8;
        }
    }
    // Nothing has been written up to here, so a refusal leaves the bytes untouched. If both axes
    // shared one rational, the second write would replace the first.
    if (xAt < 0 || yAt < 0 || xAt == yAt)
        return;
    put32(xAt, x->first);
    put32(xAt + 4, x->second);
    put32(yAt, y->first);
    put32(yAt + 4, y->second);
    if (unitAt >= 0)
        put16(unitAt, 2); // inches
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

Ref<TextAttachment> attachmentAt(const AttributedString& text, qsizetype index)
{
    if (index < 0 || index >= text.length())
        return nullptr;
    return text.attributeAtIndex(AttachmentAttributeName, index).as<TextAttachment>();
}

Ref<Dictionary> resizedPictureAttributesAt(const AttributedString& text, qsizetype location, QSizeF size)
{
    const Ref<TextAttachment> attachment = attachmentAt(text, location);
    const Ref<FileWrapper> current = attachment ? attachment->fileWrapper() : nullptr;
    // The size test is negated as a whole so that NaN is refused as well.
    if (!current || !(size.width() > 0 && size.height() > 0))
        return nullptr;
    Ref<FileWrapper> original = text.attributeAtIndex(QURImageFileAttributeName, location).as<FileWrapper>();
    if (!original) {
        ADVANCED_LOG("*** resizeImageIn: original image not stored.");
        // The current file is stored as the original below, so the next resize starts from it and
        // not from the copy made now.
        original = current;
    }
    const Ref<FileWrapper> resized = resizedPictureFileWrapper(original, current, size);
    if (!resized)
        return nullptr;
    // Working on a copy leaves the attributes in the text unchanged; it is up to the caller to
    // apply the returned ones.
    Ref<Dictionary> attributes = text.attributesAtIndex(location)->mutableCopy();
    attributes->setObject(Value(TextAttachment::create(resized)), AttachmentAttributeName);
    attributes->setObject(Value(original), QURImageFileAttributeName);
    return attributes;
}

Ref<FileWrapper> resizedPictureFileWrapper(
    const Ref<FileWrapper>& original, const Ref<FileWrapper>& current, QSizeF size)
{
    if (!original || !current || !(size.width() > 0 && size.height() > 0))
        return nullptr;
    // An original that is a link is decoded from its target and passed on as PNG, which loses no
    // pixels.
    const QByteArray originalBytes = original->isRegularFile()
        ? original->regularFileContents()
        : PngDataWithImage(imageWithFileWrapper(original));
    // Sizes round to whole points: 33.6 becomes 34, while 0.4 becomes 0 and the picture then keeps
    // its own resolution.
    const QByteArray tiff = TIFFDataWithData(originalBytes, std::round(size.width()), std::round(size.height()));
    if (tiff.isEmpty())
        return nullptr;
    Ref<FileWrapper> resized = FileWrapper::regularFileWithContents(tiff);
    const QString currentName = current->preferredFilename().isEmpty() ? current->filename() : current->preferredFilename();
    // Only the last extension is replaced: a.b.png becomes a.b.tif.
    const QString name = QFileInfo(currentName).completeBaseName() + QStringLiteral(".tif");
    resized->setPreferredFilename(name);
    resized->setFilename(name);
    return resized;
}

QSizeF pictureSizeOfFileWrapper(const Ref<FileWrapper>& fileWrapper)
{
    return pictureSizeOfImage(imageWithFileWrapper(fileWrapper));
}

QSizeF pictureSizeOfImage(const QImage& image)
{
    if (image.isNull())
        return {};
    // A resized picture may well have the screen's default resolution, which is no reason to
    // take it for one that states none.
    const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 72 / metresPerInch;
    const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 72 / metresPerInch;
    // 100 pixels at 8590 dots per metre are 218.186 per inch, which gives about 33 points. Without
    // a stated resolution one pixel counts as one point.
    return QSizeF(image.width() * 72 / (dpmX * metresPerInch), image.height() * 72 / (dpmY * metresPerInch));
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
    // The resolution goes on the picture, so that the writer makes room for it, and is then made
    // exact in the bytes the writer produced (never at offsets read from the source picture, which
    // a hostile file could point anywhere). A size that truncates to nothing keeps the picture's
    // own resolution.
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
    buffer.close();
    // The writer keeps only whole dots per inch, which gives 100 pixels for 33 points a width of
    // 33.03 points; the rational pixels x 72 / points is exact.
    auto rational
        = [](int pixels, double points, int dotsPerMeter) -> std::optional<std::pair<quint32, quint32>> {
        // The upper limit keeps the conversion to a 64-bit integer within range; a larger size
        // gives no rational.
        if (points >= 1)
            return points < 1e18 ? dotsPerInch(std::uint64_t(pixels) * 72, std::uint64_t(points))
                                 : std::nullopt;
        if (dotsPerMeter <= 0)
            return std::nullopt;
        // Keeps three decimals: 2835 dots per metre become 72009/1000.
        return dotsPerInch(std::uint64_t(std::llround(dotsPerMeter * metresPerInch * 1000)), 1000);
    };
    writeTiffResolution(tiff, rational(image.width(), pointWidth, image.dotsPerMeterX()),
        rational(image.height(), pointHeight, image.dotsPerMeterY()));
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
            // The kept original counts as well as the attachment shown, since either may be a
            // link; the first hit ends the search.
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
    // Movies are collected first, and their wrappers are changed only after the enumeration has
    // ended.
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
        // The block ends the painter before the icon is handed on. An empty preview is not
        // painted, as a painter cannot begin on a null image.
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
        // If the movie cannot be opened, the wrapper keeps its old contents; its icon has been
        // replaced by then.
        const bool updated = file.open(QIODevice::ReadOnly);
        if (updated)
            wrapper->setRegularFileContents(file.readAll());
        ADVANCED_LOG("*** appendMoviePreviewToString: %d\t%@", updated ? 1 : 0, path);
    }
    // Movies whose file was skipped or could not be read still count.
    return !movies.empty();
}

} // namespace ziv
