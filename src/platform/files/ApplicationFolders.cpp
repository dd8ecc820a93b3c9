/*
 * Builds the paths from QStandardPaths' generic locations, which carry no application name, and
 * appends the bundle identifier itself for the configuration and library folders; it only composes
 * the strings and creates no folder.
 */
#include "platform/files/ApplicationFolders.h"

#include <QStandardPaths>

#ifndef ZIV_BUNDLE_IDENTIFIER
#define ZIV_BUNDLE_IDENTIFIER "ZiV"
#endif

namespace ziv {

QString bundleIdentifier()
{
    return QStringLiteral(ZIV_BUNDLE_IDENTIFIER);
}

QString applicationSupportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString cachesDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString configDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + bundleIdentifier();
}

QString libraryDirectory()
{
    return applicationSupportDirectory() + QLatin1Char('/') + bundleIdentifier();
}

} // namespace ziv
