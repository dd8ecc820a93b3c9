// libFuzzer target: the decoder of a document package's data files.
#include "package_data_file_fuzz_check.h"

#include "toolbox/AdvancedLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        ziv::AdvancedLog::sharedAdvancedLog()->setLoggingEnabled(false);
        return true;
    }();
    (void)quiet;
    ziv::packageDataFileFuzzCheck(data, size);
    return 0;
}
