// The backup an untitled filter, stylesheet or named-style document keeps in the auto-save
// folder while its window is open, and its removal when the window closes.
#pragma once

#include <QByteArray>
#include <QString>

namespace ziv {

// "<folder>/<application><document>.<extension>", each identity as 8 lower-case hexadecimal
// digits, so that every open document of this process has its own; empty without a folder.
QString documentBackupPath(const QString& folder, const void* document, const QString& extension);
// Written whole or not at all; a failure is logged.
void writeDocumentBackup(const QString& path, const QByteArray& data);
// Removes the backup if there is one, logging the result.
void removeDocumentBackup(const QString& path);

} // namespace ziv
