// RTFD: RTF text with its attached files, as a folder ("TXT.rtf" beside the files) or the file
// wrapper of one. The reading half lives here; the writing half is RTFDFileWrapperFromRange.
#pragma once

#include "platform/AttributedString.h"

namespace ziv {

// Installs the RTFD form of text used by the saved form of tables and lists
// (`rtfdFileWrapperFromAttributedString`, `attributedStringFromRTFDFileWrapper`). Idempotent;
// the program calls it once at start-up.
void registerRtfCodec();

} // namespace ziv
