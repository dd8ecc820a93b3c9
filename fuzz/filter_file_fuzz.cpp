// libFuzzer target: filter files, read, evaluated and written back.
#include "filter_fuzz_check.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "filter_file_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    ziv::filterFuzzCheck(data, size);
    return 0;
}
