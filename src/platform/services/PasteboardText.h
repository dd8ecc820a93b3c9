// Text on the pasteboard in the platform's three forms at once: plain string, RTF and RTFD.
// RTFD, which other programs on this platform do not know, travels as the archive of the
// folder wrapper that holds "TXT.rtf" and the attached files.
#pragma once

#include "platform/text/AttributedString.h"

#include <QByteArray>
#include <QString>

namespace ziv {

class Pasteboard;

// Declares the string, RTF and RTFD types in that order (emptying the pasteboard) and writes
// the plain string and the attributed string (without document attributes) under them.
void writeTextsToPasteboard(Pasteboard& pasteboard, const QString& plain, const AttributedString& rich);
// The same types and bytes, with RTF and RTFD made only when a reader asks for them (see
// Pasteboard::setPromisedData). The pasteboard keeps `rich`, which nothing may change afterwards.
// A text with attachments is written at once: its folder reads the attached files.
void promiseTextsToPasteboard(Pasteboard& pasteboard, const QString& plain, const Ref<AttributedString>& rich);

QByteArray RTFDPasteboardData(const AttributedString& string);
// Null for anything but the archive of a folder wrapper with "TXT.rtf". Links inside the folder
// are left out: data from another program must not make us read files it names.
Ref<AttributedString> attributedStringWithRTFDPasteboardData(const QByteArray& data);

// The text of the first available of RTFD, RTF and string, in that order of preference; the
// string as text without attributes. Null when none is there or its data cannot be read;
// `type`, when given, is set to the type read (empty when none was there).
Ref<AttributedString> attributedStringFromPasteboard(const Pasteboard& pasteboard, QString* type = nullptr);
// Whether one of the three text types is there.
bool pasteboardHasText(const Pasteboard& pasteboard);

} // namespace ziv
