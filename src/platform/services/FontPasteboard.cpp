/*
 * Hands out one in-memory pasteboard, created on first use.
 */
#include "platform/services/FontPasteboard.h"

namespace ziv {

Pasteboard& fontPasteboard()
{
    static MemoryPasteboard pasteboard;
    return pasteboard;
}

} // namespace ziv
