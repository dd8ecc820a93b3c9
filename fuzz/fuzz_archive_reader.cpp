// Feeds arbitrary bytes to the archive reader; a valid header is prepended half the time so the
// fuzzer reaches the value decoder quickly.
#include "platform/Archiver.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (size > 0 && (data[0] & 1))
        bytes.prepend(QByteArray("ZIVARCH\0\1\0", 10));
    QString error;
    ziv::Value v = ziv::unarchiveObjectWithData(bytes, &error);
    if (!v.isNil())
        ziv::archivedDataWithRootObject(v, &error);
    return 0;
}
