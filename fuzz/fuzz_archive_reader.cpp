// Feeds arbitrary bytes to the archive reader. An odd first byte puts a valid header before the
// rest, so the fuzzer reaches the value decoder quickly; an even one passes the rest as it is.
#include "platform/values/Archiver.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1)
        bytes.prepend(QByteArray("ZIVARCH\0\1\0", 10));
    QString error;
    ziv::Value v = ziv::unarchiveObjectWithData(bytes, &error);
    if (!v.isNil())
        ziv::archivedDataWithRootObject(v, &error);
    return 0;
}
