// Replays a fuzz target's seeds without libFuzzer: every file of the folders given (and every
// file given by name) goes through the target once, in name order. A seed that makes the target
// fail aborts the program, which fails the test that runs it.
//
// The memory limits of libFuzzer hold here too, so a seed that blows a small input up into
// gigabytes fails the replay as it would fail a fuzzing run: -malloc_limit_mb=N aborts on a
// single allocation of N MB or more, -rss_limit_mb=N fails once the peak resident size of the
// process passes N MB (libFuzzer's defaults: 2048, and the malloc limit follows the RSS limit).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

#if defined(__SANITIZE_ADDRESS__)
#define ZIV_REPLAY_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZIV_REPLAY_UNDER_ASAN 1
#endif
#endif

#ifdef ZIV_REPLAY_UNDER_ASAN
// The sanitizer runtime's hook (gcc ships no header declaring it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*, std::size_t),
    void (*onFree)(const volatile void*));
#endif

// glibc's own allocator, under the names it exports beside malloc.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* pointer, std::size_t size);

namespace {

std::size_t gMallocLimit = 0; // bytes; 0 while the seeds are not running

[[noreturn]] void outOfMemory(std::size_t size)
{
    // No stdio here: it may allocate, and this runs inside the allocator.
    char line[160];
    const int length = std::snprintf(line, sizeof line,
        "==ERROR: out-of-memory (malloc(%zu)): a single allocation above -malloc_limit_mb=%zu\n", size,
        gMallocLimit >> 20);
    if (length > 0)
        (void)!::write(2, line, std::size_t(length));
    ::_exit(1);
}

void checkAllocation(std::size_t size)
{
    if (gMallocLimit && size >= gMallocLimit)
        outOfMemory(size);
}

long peakResidentMegabytes()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024; // kilobytes on Linux
}

bool readLimit(const char* argument, const char* name, long* value)
{
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0)
        return false;
    *value = std::strtol(argument + length, nullptr, 10);
    return true;
}

} // namespace

#ifdef ZIV_REPLAY_UNDER_ASAN
// Under the address sanitizer every allocation must stay the sanitizer's (a block from glibc freed
// through it is reported as a bad free), so the limit watches through the sanitizer's hook instead.
namespace {

void watchAllocation(const volatile void*, std::size_t size)
{
    checkAllocation(size);
}

void watchFree(const volatile void*) { }

[[maybe_unused]] const int gHooksInstalled = __sanitizer_install_malloc_and_free_hooks(watchAllocation, watchFree);

} // namespace
#else
// Every allocation of the program and of the libraries it loads comes through here (operator
// new too), so the limit sees Qt's containers as well as ours.
extern "C" void* malloc(std::size_t size)
{
    checkAllocation(size);
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    if (size && count > SIZE_MAX / size)
        return nullptr;
    checkAllocation(count * size);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, std::size_t size)
{
    checkAllocation(size);
    return __libc_realloc(pointer, size);
}
#endif

int main(int argc, char** argv)
{
    long rssLimit = 2048;
    long mallocLimit = -1;
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        if (readLimit(argv[i], "-rss_limit_mb=", &rssLimit) || readLimit(argv[i], "-malloc_limit_mb=", &mallocLimit))
            continue;
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QFileInfo info(path);
        if (info.isDir()) {
            const QDir folder(path);
            for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
                files.append(folder.filePath(name));
        } else if (info.isFile()) {
            files.append(path);
        } else {
            std::fprintf(stderr, "no seeds at %s\n", argv[i]);
            return 1;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no seeds given\n");
        return 1;
    }
    if (mallocLimit < 0)
        mallocLimit = rssLimit;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        std::fprintf(stderr, "%s\n", qPrintable(path));
        gMallocLimit = mallocLimit > 0 ? std::size_t(mallocLimit) << 20 : 0;
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
        gMallocLimit = 0;
        if (rssLimit > 0 && peakResidentMegabytes() > rssLimit) {
            std::fprintf(stderr, "==ERROR: out-of-memory (used: %ldMb; exceeds: %ldMb) replaying %s\n",
                peakResidentMegabytes(), rssLimit, qPrintable(path));
            return 1;
        }
    }
    std::fprintf(stderr, "%lld seeds replayed\n", static_cast<long long>(files.size()));
    return 0;
}
