// The user's folders that the Mac gave every application, in their freedesktop form.
#pragma once

#include <QString>

namespace ziv {

// The application's bundle identifier, a configuration value of the build (ZIV_BUNDLE_IDENTIFIER):
// it names the library folder, the caches folder and the preferences.
QString bundleIdentifier();

// Application support: the XDG data folder (~/.local/share).
QString applicationSupportDirectory();
// Caches: the XDG cache folder (~/.cache).
QString cachesDirectory();
// The folder of the preferences: the XDG config folder plus the bundle identifier (~/.config/ZiV).
QString configDirectory();
// The library folder: application support plus the bundle identifier (~/.local/share/ZiV).
QString libraryDirectory();

} // namespace ziv
