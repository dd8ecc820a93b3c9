// A movie's preview picture: the first frame the platform's media framework decodes from the
// file, taken in the background. Where the framework has no plug-in for the file (or none at
// all, as on a headless server), the answer is an error text and the movie stays a plain
// attachment.
#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QObject;

namespace ziv {

// Whether the file's extension is one of the movie types (any case).
bool isMovieFile(const QString& path);

// Calls done once, on the main thread, with the first frame (a null image and why, when none
// came); nothing is called when the context is destroyed first. Tests replace the grabber.
using MovieFrameDone = std::function<void(const QImage& frame, const QString& error)>;
std::function<void(const QString& path, QObject* context, MovieFrameDone done)>& movieFrameGrabber();

// A frame made into a preview picture no wider than the largest preview, at 72 dots per inch.
QImage moviePreviewPicture(const QImage& frame);

} // namespace ziv
