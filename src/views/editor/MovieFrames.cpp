/*
 * Fetches one still picture from a movie file and shrinks it for use as a preview. The grabber
 * starts a FrameGrab, which plays the file into a video sink and waits for whichever comes first:
 * a usable frame, an error, the end of the movie or the timeout. Each of these goes through
 * finish, which passes the picture or an error text to the callback from the event loop.
 */
#include "views/editor/MovieFrames.h"

#include "model/ModelHooks.h"

#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace ziv {

namespace {

constexpr int kFrameTimeoutMs = 20000;
constexpr int kLargestPreviewWidth = 240;

// One decoding of one file, deleted when it has answered.
class FrameGrab : public QObject {
public:
    // As a child of the context the grab dies with it, and the callback is then not called.
    FrameGrab(const QString& path, QObject* context, MovieFrameDone done)
        : QObject(context)
        , _done(std::move(done))
    {
        _player.setVideoSink(&_sink);
        connect(&_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            // Invalid or unconvertible frames are skipped, and the wait goes on until a later
            // frame or one of the failure cases.
            if (!frame.isValid())
                return;
            const QImage image = frame.toImage();
            if (!image.isNull())
                finish(image, {});
        });
        connect(&_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& message) { finish({}, message); });
        connect(&_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia)
                finish({}, QStringLiteral("the media framework cannot decode this file"));
            else if (status == QMediaPlayer::EndOfMedia)
                finish({}, QStringLiteral("the movie ended without a frame"));
        });
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, [this] { finish({}, QStringLiteral("no frame came in time")); });
        _timer.start(kFrameTimeoutMs);
        // The source is set last, when the signals are connected and the timer runs, so no early
        // status or error is missed.
        _player.setSource(QUrl::fromLocalFile(path));
        _player.play();
    }

private:
    void finish(const QImage& image, const QString& error)
    {
        // Several signals can arrive for one file, such as further frames or the end of the movie
        // after a good frame; only the first outcome counts.
        if (_finished)
            return;
        _finished = true;
        _timer.stop();
        // The player is stopped from the event loop: not from inside one of its own signals.
        QTimer::singleShot(0, this, [this, image, error] {
            _player.stop();
            // Moved out of the object first, so the callback runs from a local copy that does not
            // depend on the grab's lifetime.
            const MovieFrameDone done = std::move(_done);
            deleteLater();
            if (done)
                done(image, error);
        });
    }

    QMediaPlayer _player;
    QVideoSink _sink;
    QTimer _timer;
    MovieFrameDone _done;
    bool _finished = false;
};

} // namespace

bool isMovieFile(const QString& path)
{
    // Without a hook the list is empty and no file counts as a movie. Only the last suffix is
    // compared, so "a.b.MOV" matches an entry "mov".
    const QStringList types = ModelHooks::movieFileTypes() ? ModelHooks::movieFileTypes()() : QStringList();
    return types.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

std::function<void(const QString&, QObject*, MovieFrameDone)>& movieFrameGrabber()
{
    static std::function<void(const QString&, QObject*, MovieFrameDone)> grabber
        = [](const QString& path, QObject* context, MovieFrameDone done) {
              // Qt 6.4's GStreamer back end crashes making a player where GStreamer's own plug-ins
              // are missing; the FFmpeg one reports what it cannot decode. Chosen before the first
              // player, unless the user chose one.
              static const bool chosen = [] {
                  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
                      qputenv("QT_MEDIA_BACKEND", "ffmpeg");
                  // The value means nothing; the static makes the block run once, at the first
                  // grab.
                  return true;
              }();
              (void)chosen;
              // No pointer is kept: the grab deletes itself after answering.
              new FrameGrab(path, context, std::move(done));
          };
    return grabber;
}

QImage moviePreviewPicture(const QImage& frame)
{
    if (frame.isNull())
        return {};
    // Only wide frames shrink, with their proportion kept: 640 by 480 becomes 240 by 180, while a
    // frame 200 wide keeps its size.
    QImage picture = frame.width() > kLargestPreviewWidth
        ? frame.scaledToWidth(kLargestPreviewWidth, Qt::SmoothTransformation)
        : frame.copy();
    picture = picture.convertToFormat(QImage::Format_RGB32);
    picture.setDotsPerMeterX(2835);
    picture.setDotsPerMeterY(2835);
    return picture;
}

} // namespace ziv
