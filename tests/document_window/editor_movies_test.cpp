// Movies dropped into the field editor, through the window: the file goes in as an attachment at
// once and gets the first decoded frame as its preview picture. Where the media framework cannot
// decode here (a headless server without its plug-ins), the test says so and skips the preview.
#include "editor_media_support.h"

#include "platform/text/TextAttachment.h"
#include "platform/values/Image.h"
#include "toolbox/Images.h"
#include "views/editor/MovieFrames.h"

#include <QtEndian>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

// Fixes the byte order to little-endian whatever the host, as RIFF files require; put16 does the
// same for two bytes.
void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// The size field holds the body's length without the pad byte that keeps chunks on even offsets: a
// 5-byte body is written with size 5 but takes 4 + 4 + 5 + 1 = 14 bytes.
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray out(id, 4);
    put32(out, quint32(body.size()));
    out.append(body);
    if (body.size() % 2)
        out.append('\0');
    return out;
}

// The four-letter type is part of the body, so the stored size is 4 more than the contents.
QByteArray list(const char* type, const QByteArray& body)
{
    return chunk("LIST", QByteArray(type, 4) + body);
}

// A tiny AVI of uncompressed frames of one colour, the plainest movie a media framework reads.
QByteArray uncompressedAvi(int width, int height, int frames, QColor colour)
{
    // Rows are rounded up to a multiple of 4 bytes: width 32 gives 96 with no padding, width 33
    // gives 99 rounded to 100.
    const int row = (width * 3 + 3) / 4 * 4;
    const quint32 frameSize = quint32(row * height);
    QByteArray avih;
    // The frame time of 100000 microseconds and the bytes per second of frameSize * 10 must agree
    // with the rate of 10 over scale 1 in strh below.
    for (quint32 v : {100000u, frameSize * 10, 0u, 0x10u, quint32(frames), 0u, 1u, frameSize, quint32(width),
             quint32(height), 0u, 0u, 0u, 0u})
        put32(avih, v);
    QByteArray strh("vidsDIB ", 8);
    put32(strh, 0);
    put16(strh, 0);
    put16(strh, 0);
    for (quint32 v : {0u, 1u, 10u, 0u, quint32(frames), frameSize, 0xFFFFFFFFu, 0u})
        put32(strh, v);
    for (quint16 v : {quint16(0), quint16(0), quint16(width), quint16(height)})
        put16(strh, v);
    QByteArray strf;
    put32(strf, 40);
    put32(strf, quint32(width));
    put32(strf, quint32(height));
    put16(strf, 1);
    put16(strf, 24);
    for (quint32 v : {0u, frameSize, 0u, 0u, 0u, 0u})
        put32(strf, v);
    QByteArray pixels;
    for (int y = 0; y < height; ++y) {
        QByteArray line;
        // Uncompressed 24-bit pixels are stored blue first.
        for (int x = 0; x < width; ++x)
            line.append(char(colour.blue())).append(char(colour.green())).append(char(colour.red()));
        line.append(QByteArray(row - line.size(), '\0'));
        pixels.append(line);
    }
    QByteArray movi;
    QByteArray index;
    for (int i = 0; i < frames; ++i) {
        index.append("00db", 4);
        put32(index, 0x10);
        // The offset counts from the "movi" type, hence the 4, and must be taken before the frame
        // is appended. With frames of 2304 bytes the first entry says 4 and the second 4 + 8 +
        // 2304 = 2316.
        put32(index, quint32(4 + movi.size()));
        put32(index, frameSize);
        movi.append(chunk("00db", pixels));
    }
    const QByteArray body = QByteArray("AVI ", 4)
        + list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)))
        + list("movi", movi) + chunk("idx1", index);
    return chunk("RIFF", body);
}

TEST(EditorMovies, ADroppedMovieStaysAnAttachmentAndGetsItsFirstFrameAsPreview)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 2));
    DocumentWindow& window = showActive(open);
    YX_textView* editor = editItem(window, itemNamed(window, QStringLiteral("item 1")));
    const QString path = dir.filePath(QStringLiteral("clip.avi"));
    {
        // The inner scope closes the file, so all its bytes are written before the drop.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(uncompressedAvi(32, 24, 5, QColor(200, 200, 200)));
    }
    ASSERT_TRUE(isMovieFile(path));

    // The grabber answers as the platform does; the test notes what it said.
    auto& grabber = movieFrameGrabber();
    // A copy, not a reference: the wrapper calls it, and it is put back after the answer.
    const auto grab = grabber;
    bool answered = false;
    QString error;
    grabber = [&](const QString& file, QObject* context, MovieFrameDone done) {
        // `done` is captured by value because the answer may come after the outer call has
        // returned.
        grab(file, context, [&, done](const QImage& frame, const QString& why) {
            answered = true;
            error = frame.isNull() ? why : QString();
            done(frame, why);
        });
    };
    dropFiles(editor, {path}, editor->cursorRect().center());
    const qsizetype index = editor->toPlainText().indexOf(QChar(AttachmentCharacter));
    ASSERT_GE(index, 0);
    // Looks the attribute up anew on each call, so the later checks see the text as it is after
    // the preview arrives.
    const auto attachment = [&] {
        return editor->textStorage()->attributeAtIndex(AttachmentAttributeName, index).as<TextAttachment>();
    };
    ASSERT_TRUE(attachment());
    EXPECT_EQ(attachment()->fileWrapper()->preferredFilename(), QStringLiteral("clip.avi"));
    EXPECT_FALSE(editor->textStorage()->attributeAtIndex(YXFileInfoAttributeName, index).isNil());

    // Runs the event loop while waiting, up to 30 seconds, so a queued answer can be delivered.
    QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
    grabber = grab;
    // Decoded or not, the movie is in the text.
    ASSERT_TRUE(attachment());
    // Skips only after the attachment checks, which therefore count even where nothing can be
    // decoded.
    if (!error.isEmpty())
        GTEST_SKIP() << "the media framework cannot decode a movie here: " << error.toStdString();
    QApplication::processEvents();
    const Ref<Image> preview
        = editor->textStorage()->attributeAtIndex(QURMoviePreviewImageAttributeName, index).as<Image>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->image().size(), QSize(32, 24));
    const QColor middle = preview->image().pixelColor(16, 12);
    // The tolerance of 30 accepts 170 to 230, leaving room for colour conversion in decoding.
    EXPECT_NEAR(middle.red(), 200, 30);
    EXPECT_NEAR(middle.green(), 200, 30);
    EXPECT_NEAR(middle.blue(), 200, 30);
    // Checked again because setting the preview must not replace the movie's attachment.
    ASSERT_TRUE(attachment());
    EXPECT_EQ(attachment()->fileWrapper()->preferredFilename(), QStringLiteral("clip.avi"));
}

} // namespace
} // namespace ziv::test
