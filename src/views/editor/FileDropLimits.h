// How big a dropped or pasted file or folder may be to go into a field whole, and how the user is
// told when one is not inserted.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ziv {

// Why the file or folder at the path is too big to insert; empty when it is not.
QString tooBigToInsert(const QString& path);
// Why the picture file at the path is not inserted (damaged, unreadable or too large); empty
// when it can be.
QString unreadablePicture(const QString& path);
// Tells the user why a file was not inserted; tests replace it.
std::function<void(QWidget* window, const QString& message)>& refusedFileReporter();

} // namespace ziv
