// libFuzzer target for the gzip reader of package data files.
#include "gzip_fuzz_check.h"

#include "toolbox/AdvancedLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        ziv::AdvancedLog::sharedAdvancedLog()->setLoggingEnabled(false);
        return true;
    }();
    (void)quiet;
    ziv::gzipFuzzCheck(data, size);
    return 0;
}
