// The library folder at start-up: a fresh account, the carried-over layouts of earlier
// generations, renamed sub-folders, another bundle identifier, and the launch's log file.
#include "app/LaunchLog.h"
#include "app/LibraryFolders.h"
#include "platform/files/ApplicationFolders.h"
#include "support/qt_printers.h"
#include "support/scoped_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ziv;
using ziv::test::ScopedEnvironment;

namespace {

// Creates missing parent folders too, so a test can lay out an old library by writing its files. A
// failed ASSERT leaves this helper but not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that is missing or cannot be opened reads as empty, so comparing with non-empty bytes
// also checks that the file exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the home, data and configuration folders into a temporary folder, so the code under test
// works on a made-up account and leaves the real one alone.
class LibraryFoldersTest : public ::testing::Test {
protected:
    QString support() const { return home.path() + QStringLiteral("/.local/share"); }
    QString library() const { return support() + QLatin1Char('/') + bundleIdentifier(); }

    // Must stay the first member: the variables below take their values from its path while they
    // are being initialized.
    QTemporaryDir home;
    ScopedEnvironment homeVariable {"HOME", home.path()};
    ScopedEnvironment dataVariable {"XDG_DATA_HOME", home.path() + QStringLiteral("/.local/share")};
    ScopedEnvironment configVariable {"XDG_CONFIG_HOME", home.path() + QStringLiteral("/.config")};
};

TEST_F(LibraryFoldersTest, AFreshAccountGetsTheLibraryAndItsTenFolders)
{
    EXPECT_TRUE(checkAndCreateLibraryFolder());
    const QStringList made = QDir(library()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The count catches folders that should not be there, while the loop below catches missing
    // ones.
    EXPECT_EQ(made.size(), 10);
    for (const QString& name : librarySubfolderNames())
        EXPECT_TRUE(QFileInfo(library() + QLatin1Char('/') + name).isDir()) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(support() + QStringLiteral("/kovrani")));
    EXPECT_TRUE(checkAndCreateLibraryFolder()); // again: nothing to do
}

TEST_F(LibraryFoldersTest, ThePredecessorsFolderIsCopiedThenMovedIntoTheLibrary)
{
    writeFile(support() + QStringLiteral("/kovrani/QUR/Outlines/old.ziv2_outlines"), "outline");
    EXPECT_TRUE(checkAndCreateLibraryFolder());
    EXPECT_EQ(readFile(library() + QStringLiteral("/Outlines/old.ziv2_outlines")), QByteArray("outline"));
    // The original must remain, so the library receives a copy and the predecessor's data stays
    // usable.
    EXPECT_EQ(readFile(support() + QStringLiteral("/kovrani/QUR/Outlines/old.ziv2_outlines")),
        QByteArray("outline"));
    // The copy is first made beside the original under this name and then moved to its final
    // place, so nothing may be left here afterwards.
    EXPECT_FALSE(QFileInfo::exists(support() + QStringLiteral("/kovrani/ZiV")));
}

TEST_F(LibraryFoldersTest, SubfoldersOfEarlierNamesAreMovedOnlyWhileTheNewNameIsFree)
{
    // Moves to Documents, a name not yet in use. Collections below keeps its name, and Tag Sets
    // becomes Named Styles.
    writeFile(library() + QStringLiteral("/Templates/t.ziv2"), "t");
    writeFile(library() + QStringLiteral("/Collections/c.ziv2"), "c");
    writeFile(library() + QStringLiteral("/Tag Sets/n"), "n");
    // An old name held by a plain file. It must stay where it is, and Style Sheets is created as a
    // new folder; moving the file would put a file where a folder is needed.
    writeFile(library() + QStringLiteral("/Stylesheets"), "a file, not a folder");
    EXPECT_TRUE(checkAndCreateLibraryFolder());
    EXPECT_EQ(readFile(library() + QStringLiteral("/Documents/t.ziv2")), QByteArray("t"));
    EXPECT_EQ(readFile(library() + QStringLiteral("/Collections/c.ziv2")), QByteArray("c"));
    EXPECT_EQ(readFile(library() + QStringLiteral("/Named Styles/n")), QByteArray("n"));
    EXPECT_TRUE(QFileInfo(library() + QStringLiteral("/Stylesheets")).isFile());
    EXPECT_TRUE(QFileInfo(library() + QStringLiteral("/Style Sheets")).isDir());
}

TEST_F(LibraryFoldersTest, AnotherIdentifierGetsCopiesOfThePreferencesAndTheLibrary)
{
    const QString id = bundleIdentifier();
    writeFile(home.path() + QStringLiteral("/.config/%1/%1.defaults").arg(id), "prefs");
    writeFile(library() + QStringLiteral("/Documents/d.ziv2"), "d");
    EXPECT_TRUE(checkAndCreateLibraryFolder(QStringLiteral("Other")));
    // The identifier occurs twice in the path, as folder and as file name, and both have to change
    // in the copy.
    EXPECT_EQ(readFile(home.path() + QStringLiteral("/.config/Other/Other.defaults")), QByteArray("prefs"));
    EXPECT_EQ(readFile(support() + QStringLiteral("/Other/Documents/d.ziv2")), QByteArray("d"));
    EXPECT_TRUE(QFileInfo(library() + QStringLiteral("/Logs")).isDir()); // the standard one stays in use
}

TEST_F(LibraryFoldersTest, AFolderThatCannotBeMadeEndsWithFalse)
{
    // A file occupies the path of the library folder itself, so no folder can be created there and
    // the check has to report failure.
    writeFile(library(), "a file where the library belongs");
    EXPECT_FALSE(checkAndCreateLibraryFolder());
}

TEST_F(LibraryFoldersTest, TheLogFileReplacesAPlainLogsFileAndLaunchesInOneSecondShareIt)
{
    writeFile(library() + QStringLiteral("/Logs"), "not a folder");
    const QDateTime launch(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Any writable descriptor will do. It starts on /dev/null, so text found in the log later
    // proves that startLaunchLog redirected this very descriptor.
    const int first = ::open("/dev/null", O_WRONLY);
    const QString path = startLaunchLog(launch, first);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("ZiV_2026_03_04_05_06_07.log"));
    EXPECT_TRUE(QFileInfo(library() + QStringLiteral("/Logs")).isDir());
    // The file in the way is moved to the trash folder below the data folder, so its contents are
    // kept instead of being deleted.
    EXPECT_EQ(readFile(support() + QStringLiteral("/Trash/files/Logs")), QByteArray("not a folder"));
    ASSERT_EQ(::write(first, "first\n", 6), 6);

    const int second = ::open("/dev/null", O_WRONLY);
    // The same launch second gives the same name, so this second descriptor shares the file with
    // the first, which is still open.
    EXPECT_EQ(startLaunchLog(launch, second), path);
    ASSERT_EQ(::write(second, "second\n", 7), 7);
    ::close(first);
    ::close(second);
    // Both texts in order show that the second start neither truncates the file nor writes from
    // its beginning, where "second" would cover "first".
    EXPECT_EQ(readFile(path), QByteArray("first\nsecond\n"));
}

TEST_F(LibraryFoldersTest, AReadOnlyLogFolderLeavesTheDescriptorAlone)
{
    // Permission bits do not hold back the superuser, so the log would be created and the test
    // would fail for the wrong reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    QDir().mkpath(library() + QStringLiteral("/Logs"));
    // Read and execute still let the folder be entered and listed; without write permission no
    // file can be created in it.
    QFile::setPermissions(library() + QStringLiteral("/Logs"), QFile::ReadOwner | QFile::ExeOwner);
    const int descriptor = ::open("/dev/null", O_WRONLY);
    EXPECT_TRUE(startLaunchLog(QDateTime::currentDateTime(), descriptor).isEmpty());
    ::close(descriptor);
    // Gives the write permission back before the temporary folder is removed, since deleting
    // entries from a folder requires it.
    QFile::setPermissions(
        library() + QStringLiteral("/Logs"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
