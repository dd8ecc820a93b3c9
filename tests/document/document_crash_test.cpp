// A child process saves a document of 10,000 items over and over, full and differential saves in
// turn, and is killed at random moments; after every kill the package must open and hold one
// saved state whole (never a mix, never nothing once a save has completed).
#include "lifecycle_test_support.h"

#include "document/DocumentReader.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

using namespace ziv;
using namespace ziv::test;

namespace {

constexpr int kItems = 10000;
constexpr int kEditsPerRound = 100;
const char* const kPackageVariable = "ZIV_CRASH_TEST_PACKAGE";

int editedIndex(int round, int edit)
{
    return int((std::int64_t(round) * 7919 + std::int64_t(edit) * 101) % kItems);
}

// The state number is the top item's text.
int stateOf(OutlinerDocument& document)
{
    return document.document()
        .outline()
        .topItem()
        ->objectForKeyDirectly(KeyValue, FieldText)
        .toString()
        .toInt();
}

// What every item holds in state k.
std::vector<QString> expectedTexts(int state)
{
    std::vector<QString> texts(kItems);
    for (int i = 0; i < kItems; ++i)
        texts[size_t(i)] = QStringLiteral("item %1").arg(i);
    for (int round = 1; round <= state; ++round)
        for (int edit = 0; edit < kEditsPerRound; ++edit)
            texts[size_t(editedIndex(round, edit))] = QStringLiteral("round %1").arg(round);
    return texts;
}

} // namespace

// The child: runs only when the parent names a package.
TEST(DocumentCrashChild, DISABLED_SavesUntilKilled)
{
    const QString path = qEnvironmentVariable(kPackageVariable);
    if (path.isEmpty())
        GTEST_SKIP();
    OutlinerDocument document;
    document.setCopiedDefaults(Dictionary::create());
    std::vector<OutlineItem*> items;
    int state = 0;
    if (QFileInfo::exists(path)) {
        DocumentError error;
        ASSERT_TRUE(document.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
        state = stateOf(document);
        for (OutlineItem* item : document.document().outline().items())
            if (item != document.document().outline().topItem())
                items.push_back(item);
    } else {
        items = fillDocument(document, kItems);
        document.document().outline().topItem()->setObject(Value(QStringLiteral("0")), KeyValue, FieldText);
        ASSERT_TRUE(
            document.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, nullptr));
    }
    ASSERT_EQ(int(items.size()), kItems);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int round = state + 1;; ++round) {
        for (int edit = 0; edit < kEditsPerRound; ++edit)
            items[size_t(editedIndex(round, edit))]->setObject(
                Value(QStringLiteral("round %1").arg(round)), KeyValue, FieldText);
        document.document().outline().topItem()->setObject(
            Value(QString::number(round)), KeyValue, FieldText);
        if (round % 2 == 0)
            document.document().outline().markAllItemsAsModified();
        ASSERT_TRUE(
            document.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, nullptr));
    }
}

TEST(DocumentCrash, APackageKilledWhileSavingOpensWithOneWholeState)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.ziv2"));
    const unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 120);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    int lastState = -1;
    int killedAfterSaving = 0;
    for (int run = 0; run < 100; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kPackageVariable), path);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=DocumentCrashChild.DISABLED_SavesUntilKilled"),
                QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Killed at a random moment after it starts saving.
        while (!child.readAllStandardOutput().contains("ready") && child.state() == QProcess::Running)
            child.waitForReadyRead(20);
        ASSERT_EQ(child.state(), QProcess::Running) << "the child failed before saving";
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        child.kill();
        child.waitForFinished(10000);

        // Every run reads the package as opening does; every tenth also builds the whole model.
        const Ref<Dictionary> stored = readDocumentWithFilenameWithPassword(path, QString());
        ASSERT_TRUE(stored) << "run " << run;
        if (run % 10 == 9) {
            OutlinerDocument reopened;
            reopened.setCopiedDefaults(Dictionary::create());
            DocumentError error;
            ASSERT_TRUE(reopened.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error))
                << "run " << run;
            ASSERT_EQ(reopened.document().outline().count(), kItems + 1);
        }
        const Ref<Dictionary> items = stored->dictionaryForKey(QStringLiteral("items"));
        const Ref<Dictionary> topNode
            = stored->arrayForKey(QStringLiteral("outline"))->objectAtIndex(0).toDictionary();
        const auto textOfId = [&items](const Value& id) {
            const Ref<Dictionary> item = items->dictionaryForKey(idTextForValue(id));
            return item ? item->dictionaryForKey(FieldText)->objectForKey(KeyValue).toString() : QString();
        };
        const int state = textOfId(topNode->objectForKey(QStringLiteral("ID"))).toInt();
        ASSERT_GE(state, lastState) << "a completed save was lost";
        killedAfterSaving += state > lastState ? 1 : 0;
        lastState = state;
        const std::vector<QString> expected = expectedTexts(state);
        const Ref<Array> children = topNode->arrayForKey(QStringLiteral("descendants"));
        ASSERT_EQ(children->count(), kItems) << "run " << run;
        int wrong = 0;
        for (int index = 0; index < kItems; ++index)
            wrong
                += textOfId(children->objectAtIndex(index).toDictionary()->objectForKey(QStringLiteral("ID")))
                    == expected[size_t(index)]
                ? 0
                : 1;
        ASSERT_EQ(wrong, 0) << "run " << run << ": state " << state << " is not whole";
    }
    EXPECT_GT(killedAfterSaving, 10) << "the kills should fall after some saves";
}
