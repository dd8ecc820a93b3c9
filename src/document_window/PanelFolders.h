// Where the Open, Save and Export panels start: the folder of the document at hand when it has a
// file and that folder still exists, else the user's documents folder (the home folder when the
// desktop names none).
#pragma once

#include <QString>

namespace ziv {

QString panelStartFolder(const QString& documentFileName);

} // namespace ziv
