// libFuzzer target for the gzip reader of package data files.
#include "gzip_fuzz_check.h"

#include "toolbox/ToolboxLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        ziv::setToolboxLogSink([](const QString&) {});
        return true;
    }();
    (void)quiet;
    ziv::gzipFuzzCheck(data, size);
    return 0;
}
