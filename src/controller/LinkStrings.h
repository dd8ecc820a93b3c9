// The text that stands for a file in an item's text: a link in one of several appearances, an
// inline picture, or the file's own contents.
#pragma once

#include "platform/text/AttributedString.h"

namespace ziv {

// Appearances (format): 1 file name, 2 icon, 3 icon and full path, 4 icon and file name,
// 5 "name (folder)", 6 icon and "name (folder)", any other the full path; 10000 an inline
// picture, 20000 the file's UTF-8 text, 20001 its rich text.
enum LinkStringForm {
    LinkFormPicture = 10000,
    LinkFormText = 20000,
    LinkFormRichText = 20001,
    LinkFormWord = 20002,
    LinkFormNone = 50000, // in any of format, picture mode or contents mode: no string
};

// Picture mode 0 makes a picture file an inline picture, scaled down to `width` when wider;
// contents mode 1 reads in text and rich-text files (by their exact extension). The text
// attributes (may be null) dress the text of a link. Null when nothing exists at the path or a
// mode is 50000; an empty string when the file's contents cannot be read.
Ref<AttributedString> linkStringFromPath(const QString& path, int format, int pictureMode, int contentsMode,
    const Ref<Dictionary>& textAttributes, double width, const QString& documentFileName);

} // namespace ziv
