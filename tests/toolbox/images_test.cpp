// Pictures from attachments, PNG and TIFF re-encoding with a resolution, linked attachments and
// movie previews.
#include "platform/text/TextAttachment.h"
#include "platform/values/Image.h"
#include "support/qt_printers.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/Images.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace ziv;

namespace {

// Collects log lines while it lives. The sink holds a pointer to this object, so the destructor
// must replace it, and the object must not be copied or moved. Create it before the call whose
// lines are checked, and keep one at a time, since a second would take over the sink and clear it
// when it ends.
struct LogLines {
    LogLines()
    {
        AdvancedLog::setSink([this](const QString& line) { lines.append(line); });
    }
    ~LogLines() { AdvancedLog::setSink({}); }
    bool contains(const QString& text) const
    {
        // Matches part of a line, so a test doesn't depend on anything the log puts around the
        // message.
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); });
    }
    QStringList lines;
};

// Encodes in memory through a QBuffer that writes into the returned array. The format must be one
// Qt has a writer for; TIFF comes from its image format plugins.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// Blue is the default that later pixel checks rely on when they expect qRgb(0, 0, 255).
QImage picture(int width, int height, QColor color = Qt::blue)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The first directory of a TIFF, in either byte order: tag to (type, count, value field offset).
struct TiffEntry {
    quint16 type;
    quint32 count;
    qsizetype valueOffset; // of the 4-byte value field in the file
};
// Reads the header and the first directory only. Input that is too short gives an empty or partial
// map, so callers check count() before at(). bigEndian is set only when the eight header bytes are
// present.
std::map<quint16, TiffEntry> tiffDirectory(const QByteArray& tiff, bool* bigEndian = nullptr)
{
    std::map<quint16, TiffEntry> entries;
    // The header is eight bytes: the byte order mark first, and the directory offset in bytes 4 to
    // 7.
    if (tiff.size() < 8)
        return entries;
    const bool big = tiff.startsWith("MM");
    if (bigEndian)
        *bigEndian = big;
    const auto* p = reinterpret_cast<const uchar*>(tiff.constData());
    // Neither reader checks bounds, so the range must be tested before each call.
    auto u16 = [&](qsizetype at) {
        return big ? qFromBigEndian<quint16>(p + at) : qFromLittleEndian<quint16>(p + at);
    };
    auto u32 = [&](qsizetype at) {
        return big ? qFromBigEndian<quint32>(p + at) : qFromLittleEndian<quint32>(p + at);
    };
    const qsizetype directory = u32(4);
    // The two-byte entry count has to fit before it is read.
    if (directory + 2 > tiff.size())
        return entries;
    const int count = u16(directory);
    // An entry takes 12 bytes after the count. With the directory at 8, entry 0 covers bytes 10 to
    // 21, so the file needs at least 22 bytes. A count larger than the file can hold simply ends
    // the loop early.
    for (int i = 0; i < count && directory + 2 + 12 * (i + 1) <= tiff.size(); ++i) {
        const qsizetype at = directory + 2 + 12 * i;
        // Within an entry the tag is at 0, the type at 2, the count at 4 and the value field at 8.
        // A repeated tag keeps its last entry.
        entries[u16(at)] = {u16(at + 2), u32(at + 4), at + 8};
    }
    return entries;
}

double dpi(int dotsPerMeter)
{
    // An inch is 0.0254 metres, so 2835 dots per metre is about 72 dpi.
    return dotsPerMeter * 0.0254;
}

} // namespace

TEST(TiffData, ResolutionMakesThePictureMeasureTheGivenPoints)
{
    const QByteArray png = encoded(picture(144, 90), "png");
    // The expected resolution is pixels x 72 / points for each axis on its own: 288 points across
    // gives 144 x 72 / 288 = 36, and 30 points down gives 90 x 72 / 30 = 216.
    const struct {
        double width, height;
        double dpiX, dpiY;
    } cases[] = {
        {72, 45, 144, 144}, // 144 x 72 / 72
        {144, 90, 72, 72}, {288, 30, 36, 216}, {72.9, 45.9, 144, 144}, // sizes are truncated to whole points
    };
    for (const auto& c : cases) {
        const QByteArray tiff = TIFFDataWithData(png, c.width, c.height);
        ASSERT_FALSE(tiff.isEmpty());
        // QBuffer takes only a non-const pointer; the buffer is opened read-only, so the bytes
        // stay unchanged.
        QBuffer buffer(const_cast<QByteArray*>(&tiff));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "tiff");
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(back.size(), QSize(144, 90));
        // Qt keeps whole dots per metre: 144 dpi is 5669.3, read back as 5669 or 143.99 dpi.
        // Rounding can cost at most 0.0127 dpi, well inside the tolerance.
        EXPECT_NEAR(dpi(back.dotsPerMeterX()), c.dpiX, 0.05) << c.width;
        EXPECT_NEAR(dpi(back.dotsPerMeterY()), c.dpiY, 0.05) << c.height;
        EXPECT_EQ(back.pixel(10, 10), qRgb(0, 0, 255));
        // Compression (tag 259) is LZW (5).
        bool big = false;
        const auto directory = tiffDirectory(tiff, &big);
        ASSERT_TRUE(directory.count(259));
        const auto* value = reinterpret_cast<const uchar*>(tiff.constData()) + directory.at(259).valueOffset;
        // A 16-bit value sits at the start of the four-byte field in both byte orders, so reading
        // two bytes there is right for either.
        EXPECT_EQ(big ? qFromBigEndian<quint16>(value) : qFromLittleEndian<quint16>(value), 5);
    }
}

// Whole dots per inch gave 100 pixels for 33 points a width of 33.026 points; the resolution is
// stored as the exact rational pixels x 72 / points, in inches.
TEST(TiffData, ResolutionIsTheExactRational)
{
    // These sizes give resolutions that whole numbers can't hold: 100 pixels over 33 points is
    // 2400/11 dpi, and 7 pixels over 1000 points is 0.504 dpi, which would round to 1 or fall to
    // 0.
    const struct {
        int pixelWidth, pixelHeight;
        double width, height;
    } cases[] = {
        {100, 50, 33, 17},
        {144, 90, 72, 45},
        {7, 3, 1000, 999.9},
        {1, 1, 3, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const QByteArray tiff
            = TIFFDataWithData(encoded(picture(c.pixelWidth, c.pixelHeight), "png"), c.width, c.height);
        ASSERT_FALSE(tiff.isEmpty());
        bool big = false;
        const auto directory = tiffDirectory(tiff, &big);
        const auto* p = reinterpret_cast<const uchar*>(tiff.constData());
        auto u32 = [&](qsizetype at) {
            return big ? qFromBigEndian<quint32>(p + at) : qFromLittleEndian<quint32>(p + at);
        };
        auto u16 = [&](qsizetype at) {
            return big ? qFromBigEndian<quint16>(p + at) : qFromLittleEndian<quint16>(p + at);
        };
        // Tags 282 and 283 are the horizontal and vertical resolution and 296 is their unit. They
        // are checked first because at() throws on a missing key.
        ASSERT_TRUE(directory.count(282) && directory.count(283) && directory.count(296));
        EXPECT_EQ(u16(directory.at(296).valueOffset), 2) << "inches";
        const struct {
            quint16 tag;
            int pixels;
            double points;
        } axes[] = {{282, c.pixelWidth, c.width}, {283, c.pixelHeight, c.height}};
        for (const auto& axis : axes) {
            // A rational is two 32-bit numbers and doesn't fit the four-byte value field, so the
            // field holds its offset in the file. Both halves must lie inside the file before they
            // are read.
            const qsizetype at = u32(directory.at(axis.tag).valueOffset);
            ASSERT_LE(at + 8, tiff.size());
            // 64-bit values keep the products below from overflowing. For 100 pixels over 33
            // points, 2400/11 passes because 2400 x 33 and 100 x 72 x 11 are both 79200.
            const quint64 numerator = u32(at), denominator = u32(at + 4);
            // numerator / denominator == pixels x 72 / truncated points, compared without division
            EXPECT_EQ(numerator * quint64(std::trunc(axis.points)), quint64(axis.pixels) * 72 * denominator)
                << numerator << "/" << denominator;
        }
        const QImage back = QImage::fromData(tiff, "tiff");
        ASSERT_FALSE(back.isNull());
        // Qt reads the resolution back as whole dots per metre, which is all the error left.
        const double points = std::trunc(c.width);
        const double dotsPerMeter = c.pixelWidth * 72.0 / points / 0.0254;
        // Rounding to whole dots per metre moves the resolution by up to half a dot, so the
        // allowed error in points grows as the resolution falls. For 33 points at about 8590 dots
        // per metre it is roughly 0.002 points.
        EXPECT_NEAR(
            c.pixelWidth * 72.0 / dpi(back.dotsPerMeterX()), points, points * 0.5 / dotsPerMeter + 1e-9);
    }
}

TEST(TiffData, NoSizeKeepsThePicturesOwnResolution)
{
    QImage source = picture(100, 50);
    // 300 dpi comes to 11811 dots per metre after truncation, far enough from usual defaults to
    // show that the picture's own value was kept.
    source.setDotsPerMeterX(int(300 / 0.0254));
    source.setDotsPerMeterY(int(300 / 0.0254));
    const QByteArray tiff
        = TIFFDataWithData(encoded(source, "png"), 0.5, 0); // truncates to 0: no division by it
    const QImage back = QImage::fromData(tiff, "tiff");
    ASSERT_FALSE(back.isNull());
    EXPECT_NEAR(dpi(back.dotsPerMeterX()), 300, 0.5);
}

TEST(TiffData, NoDataAndBadDataAreLogged)
{
    // Both failures return empty data, so only the log message tells missing input from input that
    // can't be decoded.
    LogLines log;
    EXPECT_TRUE(TIFFDataWithData(QByteArray(), 10, 10).isEmpty());
    EXPECT_TRUE(log.contains("*** TIFFDataWithData: null source."));
    EXPECT_TRUE(TIFFDataWithData(QByteArray("not a picture at all"), 10, 10).isEmpty());
    EXPECT_TRUE(log.contains("*** TIFFDataWithData: invalid image."));
}

// The resolution used to be patched into the bytes at offsets read from the picture itself, so a
// picture whose resolution entries pointed past its end was written out of bounds.
TEST(TiffData, HostileResolutionOffsetsAreNeverWrittenThrough)
{
    // About 72 dpi, so that both resolution entries exist and differ from the 144 dpi asked for
    // below.
    QImage source = picture(16, 16);
    source.setDotsPerMeterX(2835);
    source.setDotsPerMeterY(2835);
    const QByteArray original = encoded(source, "tiff");
    bool big = false;
    const auto directory = tiffDirectory(original, &big);
    ASSERT_TRUE(directory.count(282) && directory.count(283));
    // Only the copy is altered, because the cuts at the end need the original bytes.
    QByteArray hostile = original;
    for (quint16 tag : {quint16(282), quint16(283)}) {
        // The value field holds the offset of the rational. It is overwritten in the file's own
        // byte order with an offset far past the end of such a small picture.
        auto* value = reinterpret_cast<uchar*>(hostile.data()) + directory.at(tag).valueOffset;
        if (big)
            qToBigEndian<quint32>(0x7FFFFFF0u, value);
        else
            qToLittleEndian<quint32>(0x7FFFFFF0u, value);
    }
    LogLines log;
    const QByteArray result = TIFFDataWithData(hostile, 8, 8);
    // Either the reader refuses the picture, or it comes back whole at the asked resolution.
    if (result.isEmpty()) {
        EXPECT_TRUE(log.contains("*** TIFFDataWithData: invalid image."));
    } else {
        const QImage back = QImage::fromData(result, "tiff");
        ASSERT_FALSE(back.isNull());
        // 16 pixels over 8 points is 16 x 72 / 8 = 144 dpi.
        EXPECT_NEAR(dpi(back.dotsPerMeterX()), 144, 0.05);
    }
    // Truncated pictures are refused or read, never a crash.
    for (qsizetype cut : {qsizetype(4), qsizetype(9), original.size() / 2, original.size() - 1})
        (void)TIFFDataWithData(original.left(cut), 8, 8);
}

TEST(PngData, WritesAndReadsBack)
{
    EXPECT_TRUE(PngDataWithImage(QImage()).isEmpty());
    const QImage source = picture(7, 5, Qt::green);
    const QByteArray png = PngDataWithImage(source);
    // The hex escape ends at P, which is not a hex digit, so the literal is the byte 0x89 followed
    // by PNG.
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage back = QImage::fromData(png, "png");
    EXPECT_EQ(back.size(), source.size());
    EXPECT_EQ(back.pixel(3, 2), qRgb(0, 255, 0));
}

// Gives each test its own temporary directory with a 6 x 4 red picture.png and a subdirectory
// named "folder". The directory is deleted with the fixture, so wrappers that link into it are
// useful only during the test.
struct AttachmentFiles : ::testing::Test {
    QTemporaryDir folder;
    QString picturePath;

    void SetUp() override
    {
        // A fatal failure here makes Google Test skip the test body, so tests can rely on the
        // files being there.
        ASSERT_TRUE(folder.isValid());
        picturePath = folder.filePath("picture.png");
        ASSERT_TRUE(picture(6, 4, Qt::red).save(picturePath));
        QDir(folder.path()).mkdir("folder");
    }
    // The name need not exist: missing.png is never created and stands for a broken link.
    Ref<FileWrapper> link(const QString& name) const
    {
        return FileWrapper::symbolicLinkWithDestination(folder.filePath(name));
    }
    // The attachment takes up one character between the two strings, so "ab" and "cd" around it
    // give a length of 5 with the attachment at index 2. Ranges in the tests depend on this.
    static Ref<AttributedString> textWith(
        const QString& before, const Ref<FileWrapper>& wrapper, const QString& after)
    {
        auto text = AttributedString::create(before);
        text->appendAttributedString(
            *AttributedString::attributedStringWithAttachment(TextAttachment::create(wrapper)));
        text->appendAttributedString(*AttributedString::create(after));
        return text;
    }
};

TEST_F(AttachmentFiles, ImagesFromRegularFilesAndLinksToFiles)
{
    QFile file(picturePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(imageWithFileWrapper(FileWrapper::regularFileWithContents(file.readAll())).size(), QSize(6, 4));
    EXPECT_EQ(imageWithFileWrapper(link("picture.png")).size(), QSize(6, 4));
    // A link is followed only to a file that holds a picture. Other wrappers, unreadable contents
    // and null all give a null image.
    EXPECT_TRUE(imageWithFileWrapper(link("folder")).isNull());
    EXPECT_TRUE(imageWithFileWrapper(link("missing.png")).isNull());
    EXPECT_TRUE(imageWithFileWrapper(FileWrapper::directoryWithFileWrappers()).isNull());
    EXPECT_TRUE(imageWithFileWrapper(FileWrapper::regularFileWithContents("garbage")).isNull());
    EXPECT_TRUE(imageWithFileWrapper(nullptr).isNull());
}

TEST_F(AttachmentFiles, OnlyLinksToExistingFilesMustBeCopied)
{
    // Ranges are a location and a length, so {0, 2} covers just "ab" and leaves out the link at
    // index 2.
    const struct {
        const char* what;
        Ref<AttributedString> text;
        Range range;
        bool expected;
    } cases[] = {
        {"link to a file", textWith("ab", link("picture.png"), "cd"), {0, 5}, true},
        {"link to a missing file", textWith("ab", link("missing.png"), "cd"), {0, 5}, false},
        {"link to a folder", textWith("ab", link("folder"), "cd"), {0, 5}, false},
        {"regular file", textWith("ab", FileWrapper::regularFileWithContents("x"), "cd"), {0, 5}, false},
        {"range before the attachment", textWith("ab", link("picture.png"), "cd"), {0, 2}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shouldConvertSymbolicLinkFileWrapperToRegularOnesInAttributedString(
                      *c.text, c.range.location, c.range.length),
            c.expected)
            << c.what;

    // The attachment itself is a regular file here, so the answer can only come from the link
    // stored in the attribute.
    auto imageFile = textWith("ab", FileWrapper::regularFileWithContents("x"), "cd");
    imageFile->addAttribute(QURImageFileAttributeName, Value(link("picture.png")), {2, 1});
    EXPECT_TRUE(shouldConvertSymbolicLinkFileWrapperToRegularOnesInAttributedString(*imageFile, 0, 5));
}

TEST_F(AttachmentFiles, MoviePreviewsBecomeIconsAndTheMovieIsReread)
{
    const QString moviePath = folder.filePath("movie.mov");
    QFile movie(moviePath);
    ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
    movie.write("new movie bytes");
    // Closing flushes the bytes to disk before the function under test reads the file.
    movie.close();
    // This document is never created; its path only serves as the base for the movie's location.
    const QString basePath = folder.filePath("doc.ziv");

    // The old bytes differ from those on disk, so a wrapper that was not read again would be
    // noticed. The text refers to this same wrapper, which is why the changes show up through this
    // variable.
    const Ref<FileWrapper> wrapper = FileWrapper::regularFileWithContents("old movie bytes");
    auto text = textWith("x", wrapper, "y");
    // Both attributes cover index 1, the attachment character after "x": one carries the preview,
    // the other tells where the movie is.
    text->addAttribute(QURMoviePreviewImageAttributeName, Value(Image::create(picture(10, 8))), {1, 1});
    text->addAttribute(YXFileInfoAttributeName,
        Value(resourceLocationDictionaryWithPathAndBasePath(moviePath, basePath)), {1, 1});

    LogLines log;
    EXPECT_TRUE(appendMoviePreviewToString(*text, basePath));
    EXPECT_EQ(wrapper->icon().size(), QSize(10, 8));
    EXPECT_EQ(wrapper->icon().pixel(5, 4), qRgb(0, 0, 255));
    EXPECT_EQ(wrapper->regularFileContents(), "new movie bytes");
    EXPECT_TRUE(log.contains("*** appendMoviePreviewToString: 1\t" + moviePath));

    // A preview run two characters long is not a movie attachment.
    const Ref<FileWrapper> other = FileWrapper::regularFileWithContents("bytes");
    auto twoCharacters = textWith("x", other, "y");
    // The range {1, 2} takes in the "y" after the attachment, so the run is too long and the
    // wrapper must stay without an icon.
    twoCharacters->addAttribute(
        QURMoviePreviewImageAttributeName, Value(Image::create(picture(4, 4))), {1, 2});
    EXPECT_FALSE(appendMoviePreviewToString(*twoCharacters, basePath));
    EXPECT_TRUE(other->icon().isNull());
    EXPECT_FALSE(appendMoviePreviewToString(*AttributedString::create("plain"), basePath));
}
