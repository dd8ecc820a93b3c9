// libFuzzer target: the reader of field text of ours ("ziv copied text pasteboard type"). Any
// bytes give a text or nothing; what it accepts is written again and reads back with the same
// characters.
#include "controller/CopiedText.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "pasteboard_copied_text_fuzzer";
    static char* argv[] = {name, nullptr};
    // Fonts in the text need a GUI application; no screen is needed.
    static const bool platform = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    (void)platform;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (ziv::Ref<ziv::AttributedString> text = ziv::attributedStringWithCopiedTextPasteboardData(bytes)) {
        const QByteArray again = ziv::copiedTextPasteboardData(*text, {{0, text->length()}});
        const ziv::Ref<ziv::AttributedString> back = ziv::attributedStringWithCopiedTextPasteboardData(again);
        if (!back || back->string() != text->string())
            std::abort();
    }
    return 0;
}
