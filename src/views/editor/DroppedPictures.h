// Pictures dropped or pasted into a text as image data (not as files): they become attachments
// that hold their bytes, with no file written anywhere on the way.
#pragma once

#include "platform/text/AttributedString.h"

#include <QImage>

class QMimeData;

namespace ziv {

// An attachment character holding the picture as PNG; null for a null image.
Ref<AttributedString> attributedStringWithPicture(const QImage& image);
// The picture a drag or the pasteboard carries as image data; a null image when it carries
// files, addresses or text as well (those are read as what they are).
QImage pictureFromMimeData(const QMimeData* data);

} // namespace ziv
