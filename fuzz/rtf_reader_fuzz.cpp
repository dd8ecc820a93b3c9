// Fuzz target of the RTF reader: any bytes read, and what was read written and read again.
// Seeds: tests/data/rtf and fuzz/corpus/rtf (the platform tests run them too), e.g.
//   LSAN_OPTIONS=suppressions=fuzz/lsan.supp build-fuzz/fuzz/rtf_reader_fuzz -max_total_time=300 (corpus folders:)
//     /tmp/rtf-corpus fuzz/corpus/rtf tests/data/rtf
#include "platform/files/FileWrapper.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace {

// Fonts need a GUI application; the offscreen platform needs no display.
void ensureApplication()
{
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "rtf_reader_fuzz";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Half of the inputs are read as the text of an RTFD folder, the other half as plain RTF.
    ziv::Ref<ziv::AttributedString> s;
    if (size > 0 && data[0] & 1) {
        auto folder = ziv::FileWrapper::directoryWithFileWrappers();
        folder->addRegularFileWithContents(bytes, QStringLiteral("TXT.rtf"));
        folder->addRegularFileWithContents(QByteArray("png"), QStringLiteral("pic.png"));
        s = ziv::attributedStringWithRTFDFileWrapper(*folder);
    } else {
        s = ziv::attributedStringWithRTF(bytes);
    }
    if (!s)
        return 0;
    const QByteArray again = ziv::RTFFromRange(*s, ziv::MakeRange(0, s->length()));
    ziv::Ref<ziv::AttributedString> back = ziv::attributedStringWithRTF(again);
    if (!back)
        std::abort(); // what we write must always read
    return 0;
}
