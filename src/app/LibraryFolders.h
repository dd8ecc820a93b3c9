// The library folder (application support plus the bundle identifier) and its ten sub-folders,
// made at start-up, with the layouts of earlier generations carried over into them.
#pragma once

#include "platform/files/ApplicationFolders.h"

#include <QString>
#include <QStringList>

namespace ziv {

// The sub-folders, in the order they are created.
QStringList librarySubfolderNames();

// Makes sure the library folder and its sub-folders exist, carrying over first the settings of a
// build running under another identifier, then the predecessor product's folder and this
// product's old folder, then sub-folders of earlier names. True when every folder exists at the
// end; false at the first folder that cannot be made. Copy and move failures are only logged, and
// tried again at the next launch.
bool checkAndCreateLibraryFolder(const QString& runningIdentifier = bundleIdentifier());

} // namespace ziv
