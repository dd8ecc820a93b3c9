// Saves that cannot write their bytes (a full disk, a quota): every kind of save reports the
// failure, and the package or backup that stood there before opens whole with its old contents.
// The write failure is real: the process's file-size limit makes every write past a few bytes
// fail, as a disk that fills up in the middle of a save does.
#include "lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// While alive, no file of this process grows past `bytes`; writes beyond fail with EFBIG.
class WriteLimit {
public:
    explicit WriteLimit(rlim_t bytes)
    {
        _previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_previous);
        rlimit limit = _previous;
        limit.rlim_cur = bytes;
        _active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~WriteLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_previous);
        std::signal(SIGXFSZ, _previousHandler);
    }
    bool active() const { return _active; }

private:
    rlimit _previous {};
    void (*_previousHandler)(int) = nullptr;
    bool _active = false;
};

enum class Kind { Full, Differential, Compressed, Encrypted, AutoSave, Backup };

const char* nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Full:
        return "full";
    case Kind::Differential:
        return "differential";
    case Kind::Compressed:
        return "compressed";
    case Kind::Encrypted:
        return "encrypted";
    case Kind::AutoSave:
        return "auto-save";
    case Kind::Backup:
        return "backup";
    }
    return "";
}

Ref<Dictionary> preferences()
{
    return Dictionary::create({{QStringLiteral("global.autoSaveInterval"), 1}});
}

} // namespace

TEST(PackageFullDisk, EverySaveThatCannotWriteFailsAndKeepsThePreviousPackageWhole)
{
    for (const Kind kind :
        {Kind::Full, Kind::Differential, Kind::Compressed, Kind::Encrypted, Kind::AutoSave, Kind::Backup}) {
        SCOPED_TRACE(nameOf(kind));
        Life life(preferences());
        life.prompt.saveAnswer = PasswordPrompt::SaveEntries {QStringLiteral("pw"), QStringLiteral("pw")};
        std::vector<OutlineItem*> items;
        for (int i = 0; i < 40; ++i)
            items.push_back(life.add(QStringLiteral("item %1 with some text to fill a block").arg(i)));
        life.doc->setDocumentFileFormat(kind == Kind::Compressed, kind == Kind::Encrypted);
        const QStringList before = life.texts();

        QString path;
        if (kind == Kind::Backup) {
            life.doc->doAutoSave();
            path = life.doc->backupPathForUnsavedDocument();
        } else {
            path = life.path(QStringLiteral("doc.ziv2"));
            life.questions.savePath = path;
            ASSERT_TRUE(life.doc->saveDocument());
            // A second, differential save, so that the package already holds an item file of each
            // kind when the failing save comes.
            life.edit(items[1], QStringLiteral("item 1 with some text to fill a block"));
            ASSERT_TRUE(life.doc->saveDocument());
        }
        ASSERT_TRUE(QFileInfo(path).isDir());
        const QStringList entries = packageEntries(path);

        life.edit(items[0], QStringLiteral("edited while the disk is full"));
        if (kind == Kind::Full)
            life.doc->document().outline().markAllItemsAsModified();
        LogLines log;
        life.questions.problems.clear();
        {
            WriteLimit limit(16);
            ASSERT_TRUE(limit.active());
            switch (kind) {
            case Kind::Full:
            case Kind::Differential:
            case Kind::Compressed:
            case Kind::Encrypted:
                EXPECT_FALSE(life.doc->saveDocument());
                break;
            case Kind::AutoSave:
            case Kind::Backup:
                life.doc->doAutoSave();
                break;
            }
        }
        EXPECT_TRUE(life.doc->isDocumentEdited()) << "a failed save leaves the document edited";
        if (kind == Kind::Backup)
            EXPECT_TRUE(log.contains(QStringLiteral("failed to write backup")));
        else if (kind != Kind::AutoSave)
            EXPECT_FALSE(life.questions.problems.isEmpty()) << "a failed save is reported";

        EXPECT_EQ(packageEntries(path), entries) << "nothing was added to or removed from the package";
        life.prompt.openAnswers = {QStringLiteral("pw")};
        const std::unique_ptr<OutlinerDocument> reopened = life.reopen(path);
        ASSERT_TRUE(reopened) << "the previous package still opens";
        EXPECT_TRUE(reopened->lostPackageParts().empty());
        EXPECT_EQ(Life::textsBelowTop(*reopened), before);

        // Once there is room again, the next save writes the edit.
        if (kind == Kind::Backup)
            life.doc->doAutoSave();
        else
            ASSERT_TRUE(life.doc->saveDocument());
        life.prompt.openAnswers = {QStringLiteral("pw")};
        const std::unique_ptr<OutlinerDocument> saved = life.reopen(path);
        ASSERT_TRUE(saved);
        EXPECT_EQ(Life::textsBelowTop(*saved).value(0), QStringLiteral("edited while the disk is full"));
    }
}

// A save into a place where nothing can be made (a folder that cannot be written, here a path
// through a plain file, which fails alike for every user) is reported with the reason; the
// document keeps its edits and its name, and a save somewhere else afterwards succeeds.
TEST(PackageFullDisk, ASaveWhereNothingCanBeMadeFailsAndTheNextSaveElsewhereSucceeds)
{
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved before" : "untitled");
        Life life;
        life.add(QStringLiteral("kept"));
        const QString good = life.path(QStringLiteral("good.ziv2"));
        if (saved) {
            life.questions.savePath = good;
            ASSERT_TRUE(life.doc->saveDocument());
            life.add(QStringLiteral("added after the save"));
        }
        const QString before = life.doc->fileName();
        QFile plain(life.path(QStringLiteral("plain")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString unwritable = life.path(QStringLiteral("plain/doc.ziv2"));
        life.questions.savePath = unwritable;
        life.questions.problems.clear();
        EXPECT_FALSE(life.doc->saveDocumentAs());
        EXPECT_FALSE(QFileInfo::exists(unwritable));
        ASSERT_EQ(life.questions.problems.size(), 1);
        // The system's reason is told.
        EXPECT_TRUE(life.questions.problems.front().contains(QStringLiteral("Not a directory")))
            << life.questions.problems.front().toStdString();
        EXPECT_TRUE(life.doc->isDocumentEdited());
        EXPECT_EQ(life.doc->fileName(), before);

        const QString elsewhere = life.path(QStringLiteral("elsewhere.ziv2"));
        life.questions.savePath = elsewhere;
        ASSERT_TRUE(life.doc->saveDocumentAs());
        EXPECT_FALSE(life.doc->isDocumentEdited());
        const auto reopened = life.reopen(elsewhere);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(Life::textsBelowTop(*reopened), life.texts());
    }
}
