// Where the platform layer reports unexpected states. Standard error until the log facility,
// which lives above the platform, installs itself as the sink.
#pragma once

#include <QString>

#include <functional>

namespace ziv {

void platformLog(const QString& line);

// An empty sink restores standard error.
using PlatformLogSink = std::function<void(const QString& line)>;
void setPlatformLogSink(PlatformLogSink sink);

} // namespace ziv
