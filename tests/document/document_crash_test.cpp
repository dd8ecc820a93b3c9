// A child process saves a document of 10,000 items over and over, full and differential saves in
// turn, and is killed at a random moment inside a save; after every kill the package must open
// and hold one saved state whole (never a mix, never less than the last save the child reported
// complete). The parent kills on what the child reports, never on the clock alone, so a loaded
// machine only makes the test slower.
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
        std::printf("saving %d\n", round);
        std::fflush(stdout);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(
            document.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, nullptr));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        std::printf("saved %d %lld\n", round, static_cast<long long>(took.count()));
        std::fflush(stdout);
    }
}

namespace {

// The child's report lines, read as they come.
class ChildReports {
public:
    explicit ChildReports(QProcess& child) : _child(child) { }
    // The next line, or an empty one when the child has ended.
    QByteArray next()
    {
        for (;;) {
            const qsizetype end = _buffer.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = _buffer.left(end);
                _buffer.remove(0, end + 1);
                return line;
            }
            if (_child.state() != QProcess::Running && !_child.bytesAvailable())
                return {};
            _child.waitForReadyRead(1000);
            _buffer += _child.readAllStandardOutput();
        }
    }
    // Reads up to the line that begins so; false when the child ended first.
    bool skipTo(const QByteArray& prefix, QByteArray* line = nullptr)
    {
        for (QByteArray next = this->next(); !next.isEmpty(); next = this->next())
            if (next.startsWith(prefix)) {
                if (line)
                    *line = next;
                return true;
            }
        return false;
    }

private:
    QProcess& _child;
    QByteArray _buffer;
};

} // namespace

TEST(DocumentCrash, APackageKilledWhileSavingOpensWithOneWholeState)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.ziv2"));
    const unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> savesBeforeKill(1, 3);
    std::uniform_real_distribution<double> pointInSave(0.0, 1.0);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    int lastState = -1;
    int reportedSaved = 0;
    for (int run = 0; run < 30; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kPackageVariable), path);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=DocumentCrashChild.DISABLED_SavesUntilKilled"),
                QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForStarted(60000));
        // After the child has saved n times, it is killed at a random point of the next save,
        // placed by how long its last save took.
        ChildReports reports(child);
        ASSERT_TRUE(reports.skipTo("ready")) << "the child failed before saving";
        QByteArray saved;
        for (int n = savesBeforeKill(random); n > 0; --n)
            ASSERT_TRUE(reports.skipTo("saved ", &saved)) << "the child failed while saving";
        const QList<QByteArray> fields = saved.split(' ');
        ASSERT_EQ(fields.size(), 3);
        reportedSaved = fields[1].toInt();
        const int lastSaveMilliseconds = fields[2].toInt();
        ASSERT_TRUE(reports.skipTo("saving ")) << "the child failed after saving";
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::int64_t(pointInSave(random) * lastSaveMilliseconds * 1000.0)));
        child.kill();
        child.waitForFinished(60000);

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
        ASSERT_GE(state, reportedSaved) << "a save the child reported complete was lost";
        ASSERT_GT(state, lastState) << "every run saves at least once";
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
}
