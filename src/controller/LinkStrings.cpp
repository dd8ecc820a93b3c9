/*
 * A file's path is turned into the attributed string that stands for it in an item's text.
 * linkStringFromPath first settles on one form from the format, the two modes and the extension,
 * then has a helper build that form's content, and last adds the link and file attributes and
 * corrects paragraph indents. A helper that cannot read its file or find an icon answers null, and
 * its part is then left out, so the result may be empty; null is answered only when the request is
 * refused at the start.
 */
#include "controller/LinkStrings.h"

#include "platform/files/FileWrapper.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/Images.h"
#include "toolbox/TextAttributes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QUrl>

namespace ziv {

namespace {

// Goes by the name alone, without regard to case, against the formats the installed Qt image
// plugins can read. The file's contents are not looked at.
bool isImageExtension(const QString& extension)
{
    if (extension.isEmpty())
        return false;
    const QByteArray lower = extension.toLower().toLatin1();
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        if (format.toLower() == lower)
            return true;
    return false;
}

// The contents forms by exact extension; Word documents are not read here.
int contentsFormForExtension(const QString& extension)
{
    // Exact spelling counts: "txt" and "TXT" match, "Txt" does not. The answer 0 means no contents
    // form, and the caller then keeps the format it was given.
    if (extension == QLatin1String("txt") || extension == QLatin1String("TXT"))
        return LinkFormText;
    for (const char* rich : {"rtf", "rtfd", "RTF", "RTFD"})
        if (extension == QLatin1String(rich))
            return LinkFormRichText;
    return 0;
}

// Replaces the last extension only: "a.b.png" becomes "a.b.tif". A name with nothing before its
// only dot keeps it all: ".png" becomes ".png.tif".
QString withExtension(const QString& fileName, const QString& extension)
{
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName().isEmpty() ? fileName : info.completeBaseName();
    return base + QLatin1Char('.') + extension;
}

Ref<AttributedString> attachmentString(const QByteArray& contents, const QString& name)
{
    Ref<FileWrapper> wrapper = FileWrapper::regularFileWithContents(contents);
    wrapper->setPreferredFilename(name);
    wrapper->setFilename(name);
    return AttributedString::attributedStringWithAttachment(TextAttachment::create(wrapper));
}

// The desktop's icon of the file's kind at 32 points; null when the theme has none.
Ref<AttributedString> iconString(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // The icon of the exact type is tried first, then that of its general family, as themes often
    // lack the former.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        return nullptr;
    // The pixmap can come back in another size than asked for, so it is scaled once more to
    // exactly 32 by 32 pixels.
    const QImage image = icon.pixmap(32, 32).toImage().scaled(32, 32);
    const QByteArray tiff = TIFFDataWithData(PngDataWithImage(image), 32, 32);
    if (tiff.isEmpty())
        return nullptr;
    return attachmentString(tiff, withExtension(QFileInfo(path).fileName(), QStringLiteral("tif")));
}

// The picture of the file, scaled down to the width when wider; null when it cannot be read.
Ref<AttributedString> pictureString(const QString& path, double width)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = file.readAll();
    QImageReader reader(path);
    const QSize size = reader.size();
    const int pages = reader.imageCount();
    // Also keeps the division by the width below from meeting a zero.
    if (!size.isValid() || size.width() <= 0)
        return nullptr;
    const QString name = QFileInfo(path).fileName();
    Ref<AttributedString> string;
    // A picture that fits, one exactly as wide as the field included, keeps its own bytes and
    // name. So does one of several pages at any width, because the scaling branch reads a single
    // image and would lose the rest.
    if (pages > 1 || size.width() <= width) {
        string = attachmentString(data, name);
    } else {
        const QImage image = reader.read();
        if (image.isNull())
            return nullptr;
        // The width is a double, so nothing is cut off on the way: 1600 by 1200 at width 400 gives
        // 400 * 1200 / 1600 = 300. A very flat picture, 5000 by 2, gives 0.16, which would round
        // to no rows at all; hence the minimum of one pixel.
        const double height = width * size.height() / size.width();
        const QImage scaled = image.scaled(int(std::lround(width)), std::max(1, int(std::lround(height))),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QByteArray tiff = TIFFDataWithData(PngDataWithImage(scaled), width, height);
        if (tiff.isEmpty())
            return nullptr;
        string = attachmentString(tiff, withExtension(name, QStringLiteral("tif")));
    }
    // Every later size is made from the original picture, never from a resized copy.
    Ref<FileWrapper> original = FileWrapper::regularFileWithContents(data);
    original->setPreferredFilename(name);
    string->addAttribute(QURImageFileAttributeName, original, {0, string->length()});
    return string;
}

Ref<AttributedString> textContentsString(const QString& path, const Ref<Dictionary>& textAttributes)
{
    QFile file(path);
    QString text;
    QString error;
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
    } else {
        // Stateless makes a character cut off at the end of the file an error, where the decoder
        // would otherwise hold it back for a next call. The assignment to `text` does the
        // decoding, so hasError can be asked only after it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder.decode(file.readAll());
        if (decoder.hasError())
            error = QStringLiteral("The file \"%1\" is not in UTF-8.").arg(QFileInfo(path).fileName());
    }
    if (!error.isEmpty()) {
        ADVANCED_LOG("*** stringWithContentsOfFile: %@", error);
        return nullptr;
    }
    Ref<AttributedString> string = AttributedString::create(text);
    // An empty file is no error: it gives an empty string, which has no range to dress.
    if (textAttributes && string->length() > 0)
        replaceTextAttributes(textAttributes, *string, {0, string->length()});
    return string;
}

Ref<AttributedString> richTextString(const QString& path)
{
    // What is on disk decides, not the extension: a folder is read as an RTFD package and a plain
    // file as RTF, even when it is named ".rtfd".
    if (QFileInfo(path).isDir()) {
        const Ref<FileWrapper> wrapper = FileWrapper::fromPath(path);
        return wrapper ? attributedStringWithRTFDFileWrapper(*wrapper) : nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return attributedStringWithRTF(file.readAll());
}

} // namespace

Ref<AttributedString> linkStringFromPath(const QString& path, int format, int pictureMode, int contentsMode,
    const Ref<Dictionary>& textAttributes, double width, const QString& documentFileName)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || format == LinkFormNone || pictureMode == LinkFormNone
        || contentsMode == LinkFormNone)
        return nullptr;
    const QString extension = info.suffix();
    // The modes outrank the format, the picture mode first. With format 4, picture mode 0 and
    // contents mode 1, "a.png" gets 10000, "b.txt" gets 20000 and "c.zip" stays 4. Folders are
    // ruled out for pictures only, because an RTFD package is a folder. A format of 10000 asks for
    // a picture whatever the extension and the modes.
    int form = format;
    if (pictureMode == 0 && !info.isDir() && isImageExtension(extension))
        form = LinkFormPicture;
    else if (contentsMode == 1 && contentsFormForExtension(extension) != 0)
        form = contentsFormForExtension(extension);

    Ref<AttributedString> string = AttributedString::create();
    const QString name = info.fileName();
    const QString folder = QFileInfo(info.absolutePath()).absoluteFilePath();
    const auto appendText
        = [&string](const QString& text) { string->appendAttributedString(*AttributedString::create(text)); };
    // Without an icon in the theme the forms with text show the text alone, and form 2 stays
    // empty.
    const auto appendIcon = [&string, &path] {
        if (const Ref<AttributedString> icon = iconString(path))
            string->appendAttributedString(*icon);
    };
    switch (form) {
    case 1:
        appendText(name);
        break;
    case 2:
        appendIcon();
        break;
    case 3:
        appendIcon();
        appendText(path);
        break;
    case 4:
        appendIcon();
        appendText(name);
        break;
    case 5:
        // Both values are put in by one arg call, so a "%2" in a file name is left as it is.
        appendText(QStringLiteral("%1 (%2)").arg(name, folder));
        break;
    case 6:
        appendIcon();
        appendText(QStringLiteral("%1 (%2)").arg(name, folder));
        break;
    case LinkFormPicture:
        if (const Ref<AttributedString> picture = pictureString(path, width))
            string->appendAttributedString(*picture);
        break;
    case LinkFormText:
        if (const Ref<AttributedString> text = textContentsString(path, textAttributes))
            string->appendAttributedString(*text);
        break;
    case LinkFormRichText:
        if (const Ref<AttributedString> text = richTextString(path))
            string->appendAttributedString(*text);
        break;
    default:
        appendText(path);
        break;
    }

    // Measured only now that all parts are appended, so the attributes cover icon and text alike.
    const Range all {0, string->length()};
    // Contents read in from a file are ordinary text of the item: they get neither a link nor the
    // file's place, and plain text was already dressed in textContentsString.
    if (string->length() > 0 && form != LinkFormText && form != LinkFormRichText && form != LinkFormWord) {
        // A picture gets the file's place below but no link and no text attributes.
        if (form != LinkFormPicture) {
            if (textAttributes)
                replaceTextAttributes(textAttributes, *string, all);
            string->addAttribute(LinkAttributeName, QUrl::fromLocalFile(path).toString(), all);
        }
        string->addAttribute(YXFileInfoAttributeName,
            resourceLocationDictionaryWithPathAndBasePath(path, documentFileName), all);
    }

    // A tail indent as wide as the field would squeeze the text to nothing.
    std::vector<std::pair<Range, Ref<ParagraphStyle>>> styles;
    // The changed styles are collected first and set after the walk, so the string is not altered
    // while its attributes are being enumerated. Each style is copied because other text may share
    // the same object.
    string->enumerateAttribute(ParagraphStyleAttributeName, all, [&](const Value& value, Range range, bool*) {
        const Ref<ParagraphStyle> style = value.as<ParagraphStyle>();
        // At width 400, tail indents of 400 and 500 become 0, while 399 stays, and so does a
        // negative one, which counts from the far margin.
        if (style && style->tailIndent() >= width) {
            Ref<ParagraphStyle> copy = style->mutableCopy();
            copy->setTailIndent(0);
            styles.emplace_back(range, copy);
        }
    });
    for (const auto& [range, style] : styles)
        string->addAttribute(ParagraphStyleAttributeName, style, range);
    return string;
}

} // namespace ziv
