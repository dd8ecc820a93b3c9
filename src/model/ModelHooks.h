// What the model needs from the layers above it, which it cannot include: the window side
// installs these when it starts. Each has a harmless default, so the model also works alone
// (in tests, benchmarks and the multi-file find's private models).
#pragma once

#include "platform/Value.h"

#include <QString>

#include <functional>

namespace ziv {

class Columns;
class Outline;
class OutlineItem;

struct ModelHooks {
    // Sounds the system beep when a link change is refused. Default: nothing.
    static std::function<void()>& beep();
    // The register of the open document with that file path, or null; never opens anything.
    // Default: no document is open.
    static std::function<Outline*(const QString& path)>& openDocumentOutline();
    // The value type ("text", "date", "number", ...) of a field of an item, from its compiled
    // stylesheet. Default: "text", the type of a field without rules.
    static std::function<QString(OutlineItem* item, const QString& field)>& fieldTypeForItem();
};

} // namespace ziv
