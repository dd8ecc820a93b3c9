// A target that takes as much memory as its input asks for, to show that the replay of the seed
// corpora keeps libFuzzer's memory limits: "one N" allocates N MB at once, "many N" N blocks of
// one MB, each written to, so that they are resident.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t space = text.find(' ');
    if (space == std::string::npos)
        return 0;
    const std::size_t megabytes = std::strtoul(text.c_str() + space + 1, nullptr, 10);
    const std::size_t megabyte = std::size_t(1) << 20;
    static std::vector<void*> kept; // resident until the program ends, as a leak would be
    if (text.compare(0, space, "one") == 0) {
        if (void* block = std::malloc(megabytes * megabyte)) {
            std::memset(block, 1, megabytes * megabyte);
            kept.push_back(block);
        }
    } else if (text.compare(0, space, "many") == 0) {
        for (std::size_t i = 0; i < megabytes; ++i)
            if (void* block = std::malloc(megabyte)) {
                std::memset(block, 1, megabyte);
                kept.push_back(block);
            }
    }
    return 0;
}
