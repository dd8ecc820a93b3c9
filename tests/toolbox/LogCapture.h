// Collects the messages written to the log for the lifetime of a test, without the measurement
// and source prefixes, so tests compare the system's own texts.
#pragma once

#include "toolbox/AdvancedLog.h"

#include <QRegularExpression>
#include <QStringList>

namespace ziv::test {

class LogCapture {
public:
    LogCapture()
    {
        AdvancedLog::setSink([this](const QString& line) {
            static const QRegularExpression prefix(QStringLiteral("^\\[[^\\]]*\\] [^:]*: \\[\\d+\\] "));
            QRegularExpressionMatch m = prefix.match(line);
            if (m.hasMatch())
                lines.append(line.mid(m.capturedLength()));
        });
    }
    ~LogCapture() { AdvancedLog::setSink({}); }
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
