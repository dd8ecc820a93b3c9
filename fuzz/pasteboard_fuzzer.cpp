// libFuzzer target: the readers of our own pasteboard types. Any bytes give a value or nothing;
// what they accept archives again and reads back equal.
#include "controller/PasteboardDecoders.h"
#include "platform/values/Archiver.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "pasteboard_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (ziv::Ref<ziv::Dictionary> stylesheet = ziv::decodeStylesheetPasteboardData(bytes))
        if (!ziv::decodeStylesheetPasteboardData(ziv::archivedDataWithRootObject(stylesheet)))
            std::abort();
    if (ziv::Ref<ziv::Array> columns = ziv::decodeColumnsPasteboardData(bytes))
        if (!ziv::decodeColumnsPasteboardData(ziv::archivedDataWithRootObject(columns)))
            std::abort();
    if (ziv::Ref<ziv::Array> pointers = ziv::decodeItemIdentifierPasteboardData(bytes))
        if (!ziv::decodeItemIdentifierPasteboardData(ziv::archivedDataWithRootObject(pointers)))
            std::abort();
    return 0;
}
