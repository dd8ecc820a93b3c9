// The log file of a launch: before anything else runs, standard error is pointed at a new file
// "ZiV_<launch time>.log" in the library's "Logs" folder, so that every log line of the run is
// kept. Nothing here prunes the folder.
#pragma once

#include <QDateTime>
#include <QString>

#include <unistd.h>

namespace ziv {

// "ZiV_yyyy_MM_dd_HH_mm_ss.log": names that sort in launch order.
QString logFileNameForLaunch(const QDateTime& launchTime);

// Makes the "Logs" folder (a plain file of that name goes to the Trash first) and appends the
// descriptor (standard error unless a test gives another) to the launch's log file. Answers the
// file's path, or an empty string when the folder cannot be made or written: the descriptor then
// stays as it was.
QString startLaunchLog(
    const QDateTime& launchTime = QDateTime::currentDateTime(), int descriptor = STDERR_FILENO);

} // namespace ziv
