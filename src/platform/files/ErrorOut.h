#pragma once

#include <QString>

namespace ziv {

// Fills a caller's optional error out-parameter.
inline void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

// Fills a caller's optional error out-parameter and answers the failure.
inline bool fail(QString* error, const QString& reason)
{
    setError(error, reason);
    return false;
}

} // namespace ziv
