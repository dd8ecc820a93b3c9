// The one place through which the toolbox's file, gzip and number helpers write their log lines,
// so that the lines reach the log facility by a single switch and tests can see them.
#pragma once

#include <QString>
#include <functional>

namespace ziv {

void toolboxLog(const QString& line);

// Replaces where the lines go (tests capture them); an empty sink restores standard error.
using ToolboxLogSink = std::function<void(const QString&)>;
void setToolboxLogSink(ToolboxLogSink sink);

} // namespace ziv
