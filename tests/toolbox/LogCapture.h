// Collects the toolbox's log lines for the lifetime of a test.
#pragma once

#include "toolbox/ToolboxLog.h"

#include <QStringList>

namespace ziv::test {

class LogCapture {
public:
    LogCapture()
    {
        setToolboxLogSink([this](const QString& line) { lines.append(line); });
    }
    ~LogCapture() { setToolboxLogSink({}); }
    bool contains(const QString& text) const
    {
        for (const QString& line : lines)
            if (line.contains(text))
                return true;
        return false;
    }
    QStringList lines;
};

} // namespace ziv::test
