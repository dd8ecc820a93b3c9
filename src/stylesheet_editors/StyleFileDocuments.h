// The open stylesheet and named-style documents of the application: new ones, opening a file
// (the window already open for it comes to the front) and the extensions they open.
#pragma once

#include <QString>
#include <QStringList>

namespace ziv {

class StyleFileDocument;

// The four extensions: current and older, stylesheet and named-style files.
QStringList styleFileExtensions();
bool isStyleFilePath(const QString& path);
// A new untitled document in a window of its own, shown.
StyleFileDocument* openNewStylesheetDocument(bool display = true);
StyleFileDocument* openNewNamedStyleDocument(bool display = true);
// The document of the file, shown; null, with the reason, when it cannot be opened.
StyleFileDocument* openStyleFileDocument(const QString& path, bool display = true, QString* reason = nullptr);

} // namespace ziv
