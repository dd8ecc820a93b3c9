// File wrappers: a folder read, written elsewhere and read again is the same, and names that
// would leave the folder are never written.
#include "platform/files/FileWrapper.h"
#include "platform/services/PlatformLog.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <vector>

using namespace ziv;

namespace {
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

TEST(FileWrapper, FolderRoundTripThroughTheDisk)
{
    QTemporaryDir tmp;
    QString source = tmp.filePath("doc.rtfd");
    QDir().mkpath(source + "/sub");
    writeFile(source + "/TXT.rtf", "{\\rtf1 hi}");
    writeFile(source + "/sub/pic.png", QByteArray(1000, 'p'));
    QFile::link("TXT.rtf", source + "/alias");

    QString error;
    Ref<FileWrapper> read = FileWrapper::fromPath(source, &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_TRUE(read->isDirectory());
    EXPECT_EQ(read->filename(), "doc.rtfd");
    ASSERT_TRUE(read->fileWrapperNamed("alias"));
    EXPECT_TRUE(read->fileWrapperNamed("alias")->isSymbolicLink());
    EXPECT_EQ(read->fileWrapperNamed("alias")->symbolicLinkDestination(), "TXT.rtf");
    EXPECT_EQ(read->fileWrapperNamed("sub")->fileWrapperNamed("pic.png")->regularFileContents().size(), 1000);

    QString copy = tmp.filePath("copy.rtfd");
    ASSERT_TRUE(read->writeToPath(copy, &error)) << error.toStdString();
    Ref<FileWrapper> again = FileWrapper::fromPath(copy);
    ASSERT_TRUE(again);
    again->setPreferredFilename(read->preferredFilename());
    EXPECT_TRUE(again->isEqual(*read));
    EXPECT_FALSE(FileWrapper::fromPath(tmp.filePath("missing"), &error));
}

TEST(FileWrapper, ChildNamesAreMadeUniqueAndSafe)
{
    Ref<FileWrapper> folder = FileWrapper::directoryWithFileWrappers();
    EXPECT_EQ(folder->addRegularFileWithContents("1", "a.png"), "a.png");
    EXPECT_EQ(folder->addRegularFileWithContents("2", "a.png"), "a 2.png");
    EXPECT_EQ(folder->addRegularFileWithContents("3", "../../etc/passwd"), ".._.._etc_passwd");
    EXPECT_EQ(folder->addRegularFileWithContents("4", ".."), "Untitled");
    EXPECT_EQ(FileWrapper::regularFileWithContents("x")->addRegularFileWithContents("y", "z"), "");
}

TEST(FileWrapperLazyReading, FilesOfAFolderAreReadOnFirstUseAndOneUnreadableFileCostsOnlyItself)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("package"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"kept", "vanishing"}) {
        QFile file(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("bytes of ") + name);
    }
    ziv::Ref<ziv::FileWrapper> wrapper = ziv::FileWrapper::fromPath(folder);
    ASSERT_TRUE(wrapper);
    ziv::Ref<ziv::FileWrapper> kept = wrapper->fileWrapperNamed(QStringLiteral("kept"));
    ziv::Ref<ziv::FileWrapper> vanishing = wrapper->fileWrapperNamed(QStringLiteral("vanishing"));
    ASSERT_TRUE(kept && vanishing);
    EXPECT_TRUE(kept->hasPendingContents());
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/vanishing")));
    EXPECT_EQ(kept->regularFileContents(), QByteArray("bytes of kept"));
    EXPECT_FALSE(kept->hasPendingContents());
    EXPECT_TRUE(vanishing->regularFileContents().isEmpty());
    // A copy and an archive see the contents, not the pending path.
    ziv::Ref<ziv::FileWrapper> other = ziv::FileWrapper::fromPath(folder);
    EXPECT_TRUE(other->fileWrapperNamed(QStringLiteral("kept"))->isEqual(*kept));
}

// A package's large files are read by one reader in pieces side by side: every size, below and
// above the size read in pieces and with a last piece of any length, gives the file's bytes.
TEST(FileWrapperLazyReading, OneReaderGetsEveryByteOfFilesReadInPieces)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("package"));
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr qsizetype piece = qsizetype(2) << 20;
    const std::vector<qsizetype> sizes {0, 1, 2 * piece - 1, 2 * piece, 3 * piece + 12345};
    std::vector<QByteArray> written;
    for (size_t i = 0; i < sizes.size(); ++i) {
        QByteArray bytes(sizes[i], Qt::Uninitialized);
        std::uint32_t state = 2463534242u + std::uint32_t(i);
        for (char& byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = char(state);
        }
        writeFile(folder + QStringLiteral("/file%1").arg(i), bytes);
        written.push_back(bytes);
    }
    Ref<FileWrapper> read = FileWrapper::fromPath(folder);
    ASSERT_TRUE(read);
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        const Ref<FileWrapper> file = read->fileWrapperNamed(QStringLiteral("file%1").arg(i));
        ASSERT_TRUE(file && file->hasPendingContents());
        bool only = false;
        const QByteArray contents = file->regularFileContentsForOneReader(&only);
        EXPECT_TRUE(only);
        EXPECT_TRUE(contents == written[i]);
        // The ordinary read, after it, sees the same bytes.
        EXPECT_TRUE(file->regularFileContents() == written[i]);
    }
}

// The one reader's read is as safe as the ordinary one: an empty file is empty, a file gone since
// the folder was read is nothing (logged, and not the reader's alone), and a file whose size says
// less or more than it holds is read whole by the ordinary way.
TEST(FileWrapperLazyReading, OneReaderReadsEmptyGoneAndMissizedFilesSafely)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("empty")), {});
    writeFile(dir.filePath(QStringLiteral("gone")), "bytes");
    auto everything = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    struct Case {
        const char* name;
        QString path;
        bool only;
        QByteArray expected;
    };
    std::vector<Case> cases {
        {"empty", dir.filePath(QStringLiteral("empty")), true, {}},
        {"gone", dir.filePath(QStringLiteral("gone")), false, {}},
        // Its size says nothing, yet it holds bytes.
        {"sized zero", QStringLiteral("/proc/self/cmdline"), true, everything(QStringLiteral("/proc/self/cmdline"))},
    };
    // A page's size, holding a line: the read falls short of the size.
    const QString shorter = QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled");
    if (QFileInfo(shorter).size() > everything(shorter).size() && !everything(shorter).isEmpty())
        cases.push_back({"sized more than it holds", shorter, true, everything(shorter)});
    else
        std::printf("no file here says it holds more than it does; that case is not run\n");
    ASSERT_FALSE(cases[2].expected.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<FileWrapper> file = FileWrapper::regularFileSharingFile(c.path);
        if (QByteArrayView(c.name) == "gone") {
            ASSERT_TRUE(QFile::remove(c.path));
        }
        QStringList lines;
        setPlatformLogSink([&](const QString& line) { lines.append(line); });
        bool only = false;
        const QByteArray contents = file->regularFileContentsForOneReader(&only);
        setPlatformLogSink({});
        EXPECT_EQ(only, c.only);
        EXPECT_EQ(contents, c.expected);
        EXPECT_EQ(lines.size(), c.only ? 0 : 1) << lines.join(u'\n').toStdString();
    }
}

// A pipe, socket or device in a folder would block the read for ever: it is skipped with a log
// line, and a pipe at the path itself is refused.
TEST(FileWrapper, PipesAndDevicesAreNotRead)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("package");
    QDir().mkpath(folder);
    writeFile(folder + "/items", "data");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);
    QFile::link("/dev/null", folder + "/device"); // a link stays a link, never read
    QStringList lines;
    setPlatformLogSink([&](const QString& line) { lines.append(line); });
    QString error;
    Ref<FileWrapper> read = FileWrapper::fromPath(folder, &error);
    setPlatformLogSink({});
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_FALSE(read->fileWrapperNamed("pipe"));
    EXPECT_EQ(read->fileWrapperNamed("items")->regularFileContents(), "data");
    EXPECT_TRUE(read->fileWrapperNamed("device")->isSymbolicLink());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().contains("pipe"));
    EXPECT_FALSE(FileWrapper::fromPath(folder + "/pipe", &error));
    EXPECT_FALSE(FileWrapper::fromPath("/dev/null", &error));
}

TEST(FileWrapper, ASharedFileIsASecondNameOfItAndNeverAnEmptyCopy)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source");
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("shared bytes");
    }
    auto inode = [](const QString& path) {
        struct stat info { };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    Ref<FileWrapper> folder = FileWrapper::directoryWithFileWrappers();
    Ref<FileWrapper> shared = FileWrapper::regularFileSharingFile(source);
    shared->setPreferredFilename("copy");
    folder->addFileWrapper(shared);
    ASSERT_TRUE(folder->writeToPath(dir.filePath("package")));
    EXPECT_EQ(inode(dir.filePath("package/copy")), inode(source));

    // Gone before it was written: the write fails and leaves no file of that name.
    Ref<FileWrapper> lost = FileWrapper::regularFileSharingFile(dir.filePath("gone"));
    QString error;
    EXPECT_FALSE(lost->writeToPath(dir.filePath("lost"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("lost")));
}

// A file made as it is written: its pieces in order, in memory when asked for; a maker that gives
// up leaves the file that stood there and no partial file beside it.
TEST(FileWrapper, AFileMadeAsItIsWrittenHoldsItsPiecesOrLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("made");
    auto maker = [](bool complete) {
        return [complete](const std::function<bool(const QByteArray&)>& put) {
            return put("first ") && put(QByteArray(3 << 20, 'x')) && complete && put(" last");
        };
    };
    const QByteArray whole = "first " + QByteArray(3 << 20, 'x') + " last";
    QString error;
    ASSERT_TRUE(FileWrapper::regularFileMadeBy(maker(true))->writeToPath(path, &error)) << error.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), whole);
    EXPECT_EQ(FileWrapper::regularFileMadeBy(maker(true))->regularFileContents(), whole);

    EXPECT_FALSE(FileWrapper::regularFileMadeBy(maker(false))->writeToPath(path, &error));
    EXPECT_TRUE(error.contains("could not be made")) << error.toStdString();
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), whole);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"made"});
    EXPECT_TRUE(FileWrapper::regularFileMadeBy(maker(false))->regularFileContents().isEmpty());
}
