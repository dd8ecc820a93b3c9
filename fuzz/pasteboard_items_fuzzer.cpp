// libFuzzer target: the readers of copied items ("YX Document Format"), of outline snippet files
// and of RTFD on the pasteboard. Any bytes give a value or nothing; what the item readers accept
// archives again and reads back. Seeds: fuzz/corpus/pasteboard_items (the controller tests run
// them too), e.g.
//   LSAN_OPTIONS=suppressions=fuzz/lsan.supp build-fuzz/fuzz/pasteboard_items_fuzzer -max_total_time=300 \
//     /tmp/items-corpus fuzz/corpus/pasteboard_items
#include "controller/CopyRecords.h"
#include "platform/services/PasteboardText.h"
#include "platform/values/Archiver.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // Fonts of the RTF need a GUI application; the offscreen platform needs no display.
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "pasteboard_items_fuzzer";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (ziv::Ref<ziv::Array> records = ziv::decodeDocumentFormatPasteboardData(bytes))
        if (!ziv::decodeDocumentFormatPasteboardData(ziv::archivedDataWithRootObject(records)))
            std::abort();
    if (ziv::Ref<ziv::Dictionary> snippet = ziv::decodeOutlineSnippetData(bytes))
        if (!ziv::decodeOutlineSnippetData(ziv::archivedDataWithRootObject(snippet)))
            std::abort();
    ziv::attributedStringWithRTFDPasteboardData(bytes);
    return 0;
}
