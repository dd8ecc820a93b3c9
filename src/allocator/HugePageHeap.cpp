// The fast allocator's heap grows in runs of 2 MB pages where the system grants them. Opening a
// large outline touches about a gigabyte of new memory in small objects; with 4 KB pages every
// page cost a fault, which took more of the opening than the decoding itself (and more again in
// a virtual machine). Compiled into each program that links the fast allocator, not into a
// library: it sets up the allocator of the whole process once, before main.
#if __has_include(<gperftools/malloc_extension.h>)
#include <gperftools/malloc_extension.h>

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

class HugePageAllocator : public SysAllocator {
public:
    explicit HugePageAllocator(SysAllocator* fallback)
        : _fallback(fallback)
    {
    }

    // Called by the allocator with its heap locked, so it allocates nothing itself.
    void* Alloc(std::size_t size, std::size_t* actualSize, std::size_t alignment) override
    {
        if (alignment > kHugePage || size > SIZE_MAX - 2 * kHugePage)
            return fallback(size, actualSize, alignment);
        const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
        // Mapped one page longer, then trimmed, so that the run starts on a huge page's edge.
        const std::size_t mapped = rounded + kHugePage;
        void* region = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region == MAP_FAILED)
            return fallback(size, actualSize, alignment);
        char* const begin = static_cast<char*>(region);
        char* const aligned
            = reinterpret_cast<char*>((std::uintptr_t(begin) + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1));
        char* const end = aligned + rounded;
        if (aligned > begin)
            munmap(begin, std::size_t(aligned - begin));
        if (begin + mapped > end)
            munmap(end, std::size_t(begin + mapped - end));
        // Only advice: where the system keeps huge pages for itself, the run gets small ones.
        madvise(aligned, rounded, MADV_HUGEPAGE);
        if (actualSize)
            *actualSize = rounded;
        return aligned;
    }

private:
    void* fallback(std::size_t size, std::size_t* actualSize, std::size_t alignment)
    {
        return _fallback ? _fallback->Alloc(size, actualSize, alignment) : nullptr;
    }

    SysAllocator* _fallback;
};

const bool installed = [] {
    MallocExtension* extension = MallocExtension::instance();
    // Made once and never freed: the allocator calls it until the process ends.
    static HugePageAllocator allocator(extension->GetSystemAllocator());
    extension->SetSystemAllocator(&allocator);
    return true;
}();

} // namespace
#endif
