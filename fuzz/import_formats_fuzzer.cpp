// libFuzzer target of the OPML, plain-text, raw XML, Word, Acta and MORE readers. Seeds: tests/data/import_seeds
// (the plug-in tests run them too), e.g.
//   build-fuzz/fuzz/import_formats_fuzzer -max_total_time=300 /tmp/import-corpus tests/data/import_seeds
#include "import_formats_fuzz_check.h"

#include "toolbox/AdvancedLog.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Fonts need a GUI application; the offscreen platform needs no display.
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "import_formats_fuzzer";
        static char* argv[] = {name, nullptr};
        ziv::AdvancedLog::sharedAdvancedLog()->setLoggingEnabled(false);
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    ziv::importFormatsFuzzCheck(data, size);
    return 0;
}
