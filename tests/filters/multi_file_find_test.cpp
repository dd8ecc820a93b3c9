// The multi-file find: the search of document files on a worker, and the panel that lists the
// files, starts and cancels the search and opens what it found.
#include "document/storage_test_support.h"

#include "document/DocumentReader.h"
#include "filters/MultiFileFindPanel.h"
#include "filters/MultiFileSearch.h"
#include "model/ModelDefaults.h"
#include "platform/services/UserDefaults.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/FilterKeys.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// A package of items "<prefix> 0" ... under a top item; enciphered with a password when given.
QString writeDocument(const QString& path, const QStringList& texts, const QString& password = {})
{
    // Declared before the document, which is given a pointer to it, so that the prompt is
    // destroyed after the document.
    ScriptedPrompt prompt;
    OutlinerDocument owner;
    owner.setPasswordPrompt(&prompt);
    owner.setCopiedDefaults(Dictionary::create());
    // One item is asked for per text; the loop below uses the item's index to pick its text, so
    // there must not be more items than texts.
    const std::vector<OutlineItem*> items = fillDocument(owner, int(texts.size()));
    for (size_t i = 0; i < items.size(); ++i)
        // Typed text is stored attributed, as the editor stores it.
        items[i]->setObject(AttributedString::create(texts[int(i)]), KeyValue, FieldText);
    // Encryption has to be switched on and the prompt's answer prepared before the save, which is
    // when the password is needed.
    if (!password.isEmpty()) {
        owner.document().setAttribute(Value(true), kUseEncryptionKey);
        prompt.saveAnswer = PasswordPrompt::SaveEntries {password, password};
    }
    // Creates the parent folders first, as a path such as b/deep/other.ziv2 lies in folders that
    // do not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    DocumentError error;
    // A failed save gives an empty path and drops the reason; a caller has to test for the empty
    // string.
    if (!owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        return {};
    return path;
}

// What a package holds, byte for byte, to show that the search wrote nothing.
QByteArray packageDigest(const QString& path)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QStringList files;
    QDirIterator walk(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files.append(walk.next());
    // The directory walk promises no order, and the digest depends on it, so the paths are sorted
    // before hashing.
    files.sort();
    for (const QString& file : files) {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        // Hashing the path along with the content makes an added, removed or renamed file change
        // the digest, even an empty one.
        hash.addData(file.toUtf8());
        hash.addData(in.readAll());
    }
    return hash.result();
}

// A result without hits gives an empty list, the same as a search that matched nothing; look at
// the problem text to tell a skipped file from one with no match.
QStringList hitTexts(const MultiFileSearchResult& result)
{
    QStringList texts;
    for (qsizetype i = 0; result.hits && i < result.hits->count(); ++i) {
        const Ref<Dictionary> text = result.hits->objectAtIndex(i).toDictionary()->dictionaryForKey(QStringLiteral("_field_text"));
        const Value value = text->objectForKey(QStringLiteral("value"));
        // The text may be attributed or plain; both are reduced to a plain string for comparing.
        texts.append(value.as<AttributedString>() ? value.as<AttributedString>()->string() : value.toString());
    }
    return texts;
}

// Builds a folder tree with one file for each outcome: readable, enciphered, damaged and missing.
// The paths are usable only while this object lives, because the temporary folder is deleted with
// it.
struct Files {
    Files()
    {
        // The mixed case is deliberate: "apple" matches two of these items when case is ignored,
        // but only "apple pie" when it is respected.
        good = writeDocument(dir.filePath(QStringLiteral("a/good.ziv2")), {"apple pie", "pear", "Apple"});
        secret = writeDocument(dir.filePath(QStringLiteral("b/secret.ziv2")), {"apple tart"}, QStringLiteral("pw"));
        // Has a package's name and an outline file, but the content is not an archive, so it is
        // found as a document and fails when read.
        damaged = dir.filePath(QStringLiteral("b/damaged.ziv2"));
        QDir().mkpath(damaged);
        QFile junk(damaged + QStringLiteral("/outline"));
        junk.open(QIODevice::WriteOnly);
        junk.write("not an archive");
        junk.close();
        other = writeDocument(dir.filePath(QStringLiteral("b/deep/other.ziv2")), {"crab apple", "plum"});
        // Only the path is set; nothing is created there.
        missing = dir.filePath(QStringLiteral("gone.ziv2"));
    }
    QTemporaryDir dir;
    QString good, secret, damaged, other, missing;
};

// Results stand at the same index as their files: a skipped file keeps its place, with a problem
// text and no hits.
TEST(MultiFileSearch, EachReadableFileGivesItsHitsAndEachOtherIsSkippedWithItsReason)
{
    Files files;
    ASSERT_FALSE(files.good.isEmpty());
    ASSERT_FALSE(files.secret.isEmpty());
    // Taken over the whole temporary folder before the first search, so that a stray file beside
    // the packages would show too.
    const QByteArray before = packageDigest(files.dir.path());
    MultiFileSearchJob job;
    // The unreadable files stand between the two readable ones, so hits from the last file prove
    // that a failure does not end the search.
    job.files = {files.good, files.secret, files.missing, files.damaged, files.other};
    job.rules = Array::create({findStringRule(QStringLiteral("apple"), true, 0)});
    QStringList shown;
    job.willSearchFile = [&shown](int position, int count, const QString& path) {
        // The position counts from 1, and the callback comes for skipped files as well: five calls
        // for five files, though only two can be read.
        shown.append(QStringLiteral("%1/%2 %3").arg(position).arg(count).arg(QFileInfo(path).fileName()));
    };
    const std::vector<MultiFileSearchResult> results = runMultiFileSearch(job);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(hitTexts(results[0]), (QStringList {"apple pie", "Apple"}));
    EXPECT_TRUE(results[0].problem.isEmpty());
    EXPECT_EQ(results[1].problem, QStringLiteral("encrypted"));
    EXPECT_FALSE(results[1].hits);
    EXPECT_EQ(results[2].problem, QStringLiteral("missing"));
    EXPECT_EQ(results[3].problem, QStringLiteral("damaged"));
    EXPECT_EQ(hitTexts(results[4]), (QStringList {"crab apple"}));
    EXPECT_EQ(shown.size(), 5);
    EXPECT_EQ(shown.front(), QStringLiteral("1/5 good.ziv2"));
    // Nothing was written into any package.
    EXPECT_EQ(packageDigest(files.dir.path()), before);

    // The rule follows the find options: case and whole words.
    job.rules = Array::create({findStringRule(QStringLiteral("Apple"), false, 3)});
    // With case respected, "apple pie" drops out and only the item "Apple" is left.
    EXPECT_EQ(hitTexts(runMultiFileSearch(job)[0]), (QStringList {"Apple"}));
    // With the password's key known, the enciphered file is searched too and keeps its key.
    job.rules = Array::create({findStringRule(QStringLiteral("apple"), true, 0)});
    // The list takes key text derived from the password, not the password as typed.
    job.passwords = {QString(), keyTextForPassword(QStringLiteral("pw"))};
    const std::vector<MultiFileSearchResult> unlocked = runMultiFileSearch(job);
    EXPECT_EQ(hitTexts(unlocked[1]), (QStringList {"apple tart"}));
    EXPECT_FALSE(unlocked[1].password.isEmpty());
}

// A package nested thousands of levels deep is searched whole, each item at its own level.
TEST(MultiFileSearch, ADeepOutlineIsSearchedWholeAtItsLevels)
{
    QTemporaryDir dir;
    MultiFileSearchJob job;
    // Each depth is also the expected number of hits, since a chain of that many items has one
    // item per level.
    const std::vector<int> depths {3000, 10000};
    for (const int levels : depths) {
        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        // No ordinary items are added, so the chain below is all that the search can count.
        fillDocument(owner, 0);
        appendChain(owner, owner.document().outline().topItem(), levels);
        // Files are added in the order of the depths, which lets results[i] be checked against
        // depths[i].
        job.files.append(dir.filePath(QStringLiteral("deep%1.ziv2").arg(levels)));
        DocumentError error;
        ASSERT_TRUE(owner.saveToURL(QUrl::fromLocalFile(job.files.back()), kZivDocumentType, SaveOperation::Save, &error))
            << error.reason.toStdString();
    }
    // The chain's items are named "level 1", "level 2" and so on, so this word matches every one
    // of them.
    job.rules = Array::create({findStringRule(QStringLiteral("level"), true, 0)});
    std::vector<MultiFileSearchResult> results = runMultiFileSearch(job);
    ASSERT_EQ(results.size(), depths.size());
    for (size_t i = 0; i < depths.size(); ++i) {
        EXPECT_TRUE(results[i].problem.isEmpty()) << results[i].problem.toStdString();
        EXPECT_EQ(hitTexts(results[i]).size(), depths[i]);
    }
    // The deepest item stands at its own level, not among the top ones.
    for (const int level : {1, 3000, 10000}) {
        SCOPED_TRACE(level);
        job.rules = Array::create({Dictionary::create(
            {{FilterRuleType, TypeLevel}, {FilterRuleCondition, ConditionEqual}, {FilterRuleValue, level}})});
        results = runMultiFileSearch(job);
        ASSERT_EQ(results.size(), depths.size());
        // Level 3000 is the last item of the first file and an inner one of the second. Level
        // 10000 lies beyond the first file, which must give no hits, and gives just "level 10000"
        // in the second.
        for (size_t i = 0; i < depths.size(); ++i)
            EXPECT_EQ(hitTexts(results[i]), level > depths[i] ? QStringList() : QStringList {QStringLiteral("level %1").arg(level)});
    }
}

// The word "plum" is absent from good.ziv2 on disk, so a hit under that path can only come from
// the data in memory.
TEST(MultiFileSearch, AnOpenDocumentIsSearchedFromItsCopyAndAStopEndsBeforeTheNextFile)
{
    Files files;
    MultiFileSearchJob job;
    // A path listed more than once is searched each time; the job itself drops no duplicates.
    job.files = {files.good, files.other, files.good, files.other, files.good};
    job.rules = Array::create({findStringRule(QStringLiteral("plum"), true, 0)});
    // The first file is "open": its data comes from memory, where it says something else.
    Ref<Dictionary> openData = readDocumentWithFilename(files.other);
    ASSERT_TRUE(openData);
    // A null answer means the document is not open, and the file is then read from disk.
    job.openDocumentData = [&](const QString& path) { return path == files.good ? openData : nullptr; };
    std::atomic<bool> stop {false};
    // The job keeps only a pointer, so the flag has to outlive the run.
    job.stop = &stop;
    job.willSearchFile = [&stop](int position, int, const QString&) {
        // The stop is raised while the third file is being announced, so that file still
        // completes. Files four and five get no entry at all: the result list is shorter than the
        // file list.
        if (position == 3)
            stop = true;
    };
    const std::vector<MultiFileSearchResult> results = runMultiFileSearch(job);
    // The third file, under way when the stop came, finishes; no further file is searched.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(hitTexts(results[0]), (QStringList {"plum"}));
    EXPECT_EQ(hitTexts(results[1]), (QStringList {"plum"}));
    EXPECT_EQ(hitTexts(results[2]), (QStringList {"plum"}));
}

// ---------------------------------------------------------------------------------------------
// The panel
// ---------------------------------------------------------------------------------------------

struct PanelFixture : ::testing::Test {
    void SetUp() override
    {
        // The settings live in a file inside the temporary folder, which keeps the tests away from
        // the user's own.
        defaults = std::make_unique<UserDefaults>(home.filePath(QStringLiteral("test.defaults")));
        model_defaults::setUserDefaults(defaults.get());
        // Clears the hooks before setting the two used here, so that nothing set by an earlier
        // test stays behind.
        MultiFileFindPanel::hooks() = {};
        // The list is read when the button is clicked, so a test sets the chosen paths first and
        // then clicks Add.
        MultiFileFindPanel::hooks().chooseFiles = [this](QWidget*) { return chosen; };
        MultiFileFindPanel::hooks().openDocument = [this](const QString& path, const Value& id) {
            // Records whether an item was named: "good.ziv2 id" for a hit, "good.ziv2 -" for the
            // file alone.
            opened.append(QStringLiteral("%1 %2").arg(QFileInfo(path).fileName(), id.isNil() ? QStringLiteral("-") : QStringLiteral("id")));
            return true;
        };
        panel = MultiFileFindPanel::sharedInstance();
        panel->openPanel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    }
    void TearDown() override
    {
        // The panel goes first, while the hooks and settings it may use are still there. The hooks
        // refer to this fixture and the settings object dies with it, so both are unhooked before
        // the fixture is destroyed.
        MultiFileFindPanel::destroySharedInstance();
        MultiFileFindPanel::hooks() = {};
        model_defaults::setUserDefaults(nullptr);
    }
    void chooseKind(int kind)
    {
        const int index = panel->PUB_filters->findData(kind);
        // A failed assertion here leaves only this helper; the calling test carries on.
        ASSERT_GE(index, 0);
        panel->PUB_filters->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt sends for a user's choice,
        // so it is emitted by hand.
        emit panel->PUB_filters->activated(index);
    }

    // Declared before the settings so that the folder is removed after the settings object whose
    // file lies in it.
    QTemporaryDir home;
    std::unique_ptr<UserDefaults> defaults;
    // Not owned here. The pointer is stale once the shared instance is destroyed and must be
    // fetched again.
    MultiFileFindPanel* panel = nullptr;
    QStringList chosen;
    QStringList opened;
};

TEST_F(PanelFixture, FilesAddedOnceAreSearchedFromTheFindFieldAndTheHitsOpenTheirDocument)
{
    Files files;
    EXPECT_FALSE(panel->BTN_find->isEnabled());
    // A plain folder adds the documents below it at any depth; a package is added as one file.
    chosen = {files.dir.filePath(QStringLiteral("b")), files.good};
    QTest::mouseClick(panel->BTN_add, Qt::LeftButton);
    // Folder b gives secret, damaged and deep/other, and good.ziv2 is chosen directly: 3 + 1 = 4.
    // A damaged package is still listed; it is only found out by the search.
    EXPECT_EQ(panel->fileList()->count(), 4);
    EXPECT_EQ(panel->infoLine(), QStringLiteral("4 files added."));
    // The same folder again adds nothing.
    chosen = {files.dir.filePath(QStringLiteral("b"))};
    QTest::mouseClick(panel->BTN_add, Qt::LeftButton);
    EXPECT_EQ(panel->fileList()->count(), 4);
    EXPECT_EQ(panel->infoLine(), QStringLiteral("0 files added."));

    chooseKind(MultiFileFindPanel::KindString);
    // Files alone are not enough: Find stays off until there is a string to look for as well.
    EXPECT_FALSE(panel->BTN_find->isEnabled());
    QTest::keyClicks(panel->TEXT_multi_find, QStringLiteral("apple"));
    ASSERT_TRUE(panel->BTN_find->isEnabled());
    QTest::mouseClick(panel->BTN_find, Qt::LeftButton);
    // These checks follow the click without a wait, because the locked fields and the Cancel
    // caption last only as long as the search.
    EXPECT_TRUE(panel->isSearching());
    EXPECT_FALSE(panel->BTN_add->isEnabled());
    EXPECT_FALSE(panel->TEXT_multi_find->isEnabled());
    EXPECT_EQ(panel->BTN_find->text(), QStringLiteral("Cancel"));
    // Waiting this way keeps the event loop running, which the panel needs to learn that its
    // worker has finished.
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isSearching(), 20000);
    // Without the find panel's options the string is matched case-sensitively: two hits; the
    // enciphered and the damaged files are skipped and said so.
    EXPECT_TRUE(panel->infoLine().startsWith(QStringLiteral("2 items matched"))) << panel->infoLine().toStdString();
    EXPECT_TRUE(panel->infoLine().contains(QStringLiteral("2 files"))) << panel->infoLine().toStdString();
    EXPECT_EQ(panel->BTN_find->text(), QStringLiteral("Find"));
    EXPECT_TRUE(panel->BTN_add->isEnabled());

    QTreeWidget* results = panel->OTLV_multi_find_results;
    // Every listed file has a row, the skipped ones included.
    ASSERT_EQ(results->topLevelItemCount(), 4);
    QTreeWidgetItem* goodRow = nullptr;
    // Rows are found by the start of their name, so the test does not depend on the order of the
    // list.
    for (int i = 0; i < results->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = results->topLevelItem(i);
        if (row->text(0).startsWith(QStringLiteral("good.ziv2")))
            goodRow = row;
        if (row->text(0).startsWith(QStringLiteral("secret.ziv2")))
            EXPECT_TRUE(row->text(3).contains(QStringLiteral("encrypted")));
        if (row->text(0).startsWith(QStringLiteral("damaged.ziv2")))
            EXPECT_TRUE(row->text(3).contains(QStringLiteral("damaged")));
    }
    ASSERT_NE(goodRow, nullptr);
    // Column 3 shows the number of hits for a searched file and the reason for a skipped one. Here
    // it is 1, as "Apple" differs in case.
    EXPECT_EQ(goodRow->text(3), QStringLiteral("1"));
    ASSERT_EQ(goodRow->childCount(), 1);
    EXPECT_EQ(goodRow->child(0)->text(0), QStringLiteral("apple pie"));

    // A double click on a hit opens its document at the item; on a file only opens it.
    emit results->itemDoubleClicked(goodRow->child(0), 0);
    emit results->itemDoubleClicked(goodRow, 0);
    EXPECT_EQ(opened, (QStringList {"good.ziv2 id", "good.ziv2 -"}));

    // Removing the selected file, then clearing, leaves nothing to search.
    results->setCurrentItem(goodRow);
    // Remove becomes available through the row selected just before.
    ASSERT_TRUE(panel->BTN_remove->isEnabled());
    QTest::mouseClick(panel->BTN_remove, Qt::LeftButton);
    EXPECT_EQ(panel->fileList()->count(), 3);
    EXPECT_TRUE(panel->infoLine().endsWith(QStringLiteral("removed.")));
    QTest::mouseClick(panel->BTN_clear, Qt::LeftButton);
    EXPECT_EQ(panel->fileList()->count(), 0);
    EXPECT_EQ(panel->infoLine(), QStringLiteral("File list cleared."));
    // The find field still holds "apple", so it is the empty file list that turns Find off.
    EXPECT_FALSE(panel->BTN_find->isEnabled());
    EXPECT_FALSE(panel->BTN_remove->isEnabled());
}

TEST_F(PanelFixture, TheKindKeepsItsFirstTwoEntriesAndTheListAndStringComeBackAtTheNextLaunch)
{
    Files files;
    chosen = {files.good};
    QTest::mouseClick(panel->BTN_add, Qt::LeftButton);
    chooseKind(MultiFileFindPanel::KindString);
    QTest::keyClicks(panel->TEXT_multi_find, QStringLiteral("pear"));
    // Refreshing the list after a kind was chosen must not move the two fixed kinds from the top.
    panel->updateFilterList();
    EXPECT_EQ(panel->PUB_filters->itemData(0).toInt(), int(MultiFileFindPanel::KindString));
    EXPECT_EQ(panel->PUB_filters->itemData(1).toInt(), int(MultiFileFindPanel::KindRules));
    // A count of one says "item".
    QTest::keyClick(panel->TEXT_multi_find, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isSearching(), 20000);
    // The whole line is compared, so it also shows that nothing is said about skipped files when
    // there are none.
    EXPECT_EQ(panel->infoLine(), QStringLiteral("1 item matched"));

    // Stands in for quitting and starting again: the state must be written to the settings before
    // the panel is destroyed, and the next shared instance then reads it back.
    panel->doTermination(*defaults);
    MultiFileFindPanel::destroySharedInstance();
    // The old pointer is stale after the destruction above, so the member is set to the new panel
    // for the checks below.
    panel = MultiFileFindPanel::sharedInstance();
    EXPECT_EQ(panel->fileList()->count(), 1);
    EXPECT_EQ(panel->TEXT_multi_find->text(), QStringLiteral("pear"));
    EXPECT_EQ(panel->findType(), int(MultiFileFindPanel::KindString));
    // The test does not open the new panel itself; being visible is part of the restored state.
    EXPECT_TRUE(panel->isVisible());
}

} // namespace
} // namespace ziv::test
