// RTFD: RTF text with its attached files, as a folder ("TXT.rtf" beside the files) or the file
// wrapper of one. The reading half lives here; the writing half is RTFDFileWrapperFromRange.
#pragma once

#include "platform/AttributedString.h"

namespace ziv {


} // namespace ziv
