// Pictures in item text: attachments turned into images, pictures re-encoded as PNG or as TIFF
// of a given size, linked attachments that must be copied before text leaves the document, and
// the preview pictures of movie attachments.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/files/FileWrapper.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

namespace ziv {

class TextAttachment;

// Attribute names of attachment characters.
inline const QString QURImageFileAttributeName
    = QStringLiteral("QUR image file attribute name"); // FileWrapper
inline const QString QURMoviePreviewImageAttributeName = QStringLiteral("QUR movie preview image"); // Image
inline const QString YXFileInfoAttributeName = QStringLiteral("YX file info"); // resource location

// The picture of a regular-file wrapper, or of the file a link wrapper points to when that is an
// existing file; a null image otherwise.
QImage imageWithFileWrapper(const Ref<FileWrapper>& fileWrapper);
// PNG data of the picture, not interlaced; empty for a null picture.
QByteArray PngDataWithImage(const QImage& image);
// LZW-compressed TIFF of the picture, at the resolution that makes it measure width x height
// points; empty (and a log line) for no data or data that gives no picture.
QByteArray TIFFDataWithData(const QByteArray& data, double width, double height);
// A picture file that shows the original picture at the size in points: a TIFF of the original's
// pixels named after the current file with the extension ".tif"; null when the original gives no
// picture or the size is not positive. Every size is made from the original, never from an
// earlier resized copy.
Ref<FileWrapper> resizedPictureFileWrapper(
    const Ref<FileWrapper>& original, const Ref<FileWrapper>& current, QSizeF size);
// The attachment of the character at `index`; null outside the text or where none is.
Ref<TextAttachment> attachmentAt(const AttributedString& text, qsizetype index);
// The attributes the picture character at `location` gets when shown at `size` in points: its
// attachment remade from the original file kept beside it (or from itself, with a log line, when
// none was kept), and that original kept. Null when there is no picture there or no such size.
Ref<Dictionary> resizedPictureAttributesAt(const AttributedString& text, qsizetype location, QSizeF size);
// The size in points a picture file shows at (its pixels at its resolution); empty without one.
QSizeF pictureSizeOfFileWrapper(const Ref<FileWrapper>& fileWrapper);
QSizeF pictureSizeOfImage(const QImage& image);
// Whether an attachment in the range links to an existing file that is not a folder; such files
// are copied into the text before it leaves the document.
bool shouldConvertSymbolicLinkFileWrapperToRegularOnesInAttributedString(
    const AttributedString& text, qsizetype location, qsizetype length);
// Refreshes the movie attachments: each wrapper's icon from the stored preview picture, and the
// movie file re-read from where it lies. True when the text holds at least one.
bool appendMoviePreviewToString(AttributedString& text, const QString& basePath);

} // namespace ziv
