// Points an environment variable at a test folder for the lifetime of a test.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace ziv::test {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QString& value)
        : _name(name)
        , _old(qgetenv(name))
        , _had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnvironment()
    {
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* _name;
    QByteArray _old;
    bool _had;
};

} // namespace ziv::test
