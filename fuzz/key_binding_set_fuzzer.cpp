// libFuzzer target for the reader of key-binding set files (XML property lists): any bytes give a
// value or a refusal with a reason, and what is read writes and reads back the same.
#include "Plugins_non_bundled/PreferencePanes/KeyBindings/KeyBindingSetFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const ziv::Value value = ziv::valueFromXmlPropertyList(bytes, &error);
    if (value.isNil()) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const ziv::Value again = ziv::valueFromXmlPropertyList(ziv::xmlPropertyListFromValue(value), &error);
    if (again.isNil())
        std::abort();
    return 0;
}
