// Filter files: the round trip through both file types, the library reading the older one,
// damaged files, the filter document's record, backup and the fuzz seeds.
#include "StylesheetTestSupport.h"

#include "../../fuzz/filter_fuzz_check.h"
#include "../toolbox/LogCapture.h"
#include "platform/values/Archiver.h"
#include "platform/services/NotificationCenter.h"
#include "stylesheet/FilterDocument.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/FilterManager.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace ziv;
using ziv::test::writeFile;

namespace {

// Supplies a fixed frame and title, so the record a document writes can be checked against known
// values. The commits counter shows how often the document asked the window to flush pending
// edits.
class FakeWindow : public FilterDocumentWindow {
public:
    void commitEditing() override { ++commits; }
    QRectF frame() const override { return {10, 20, 300, 200}; }
    QString titleText() const override { return QStringLiteral("Due soon"); }
    int commits = 0;
};

// One plain rule and one group whose value is itself an array of rules, so a comparison covers
// nesting too. A new tree is built on each call, which means the equality checks below compare
// content and not identity.
Ref<Array> sampleRules()
{
    return Array::create({Dictionary::create({{FilterRuleType, TypeDayFromNow},
                              {FilterRuleCondition, ConditionFutureDateWithin}, {FilterRuleValue, 7}}),
        Dictionary::create({{FilterRuleType, TypeCondition}, {FilterRuleCondition, ConditionAny},
            {FilterRuleValue,
                Array::create(
                    {Dictionary::create({{FilterRuleType, TypeItem}, {FilterRuleCondition, ConditionBookmark},
                        {FilterRuleValue, QStringLiteral("Yes")}})})}})});
}

TEST(FilterFiles, RoundTripThroughBothTypes)
{
    QTemporaryDir dir;
    FilterDocument document;
    FakeWindow window;
    // The window must be attached before any data is requested, because the title and frame
    // expected in the record come from it.
    document.setWindow(&window);
    document.changeFilter(sampleRules());

    for (const QString& type : {FilterDocumentType, FilterDocumentTypeVersion1}) {
        SCOPED_TRACE(type.toStdString());
        // Starts out non-empty, so the later isEmpty check proves that a successful call clears
        // the error text and doesn't merely leave it alone.
        QString error = QStringLiteral("unset");
        const QByteArray data = document.dataOfType(type, &error);
        ASSERT_FALSE(data.isEmpty());
        EXPECT_TRUE(error.isEmpty());
        const Ref<Dictionary> record = filterRecordFromData(data);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->stringForKey(FilterTitle), QStringLiteral("Due soon"));
        EXPECT_EQ(record->objectForKey(FilterWindowFrame).toRect(), QRectF(10, 20, 300, 200));
        // The version stays 2.0 for the older type as well: choosing that type doesn't downgrade
        // the record.
        EXPECT_DOUBLE_EQ(record->doubleForKey(FilterVersion), 2.0);
        EXPECT_TRUE(Value(record->arrayForKey(FilterRules)) == Value(sampleRules()));
    }
    // Two passes, one dataOfType call in each, hence two commits. The count has to be taken here,
    // since the dataOfType calls further down would raise it.
    EXPECT_EQ(window.commits, 2);
    // Both types hold the same bytes.
    EXPECT_EQ(document.dataOfType(FilterDocumentType), document.dataOfType(FilterDocumentTypeVersion1));

    // The document reads its own type only; the library reads both.
    FilterDocument reader;
    // The bytes are good and just the type is wrong. The refusal must leave the reader with its
    // default title, and the same bytes are accepted two lines later under the right type.
    EXPECT_FALSE(reader.readFromData(document.dataOfType(FilterDocumentType), FilterDocumentTypeVersion1));
    EXPECT_EQ(reader.titleForEditor(), defaultFilter()->stringForKey(FilterTitle));
    EXPECT_TRUE(reader.readFromData(document.dataOfType(FilterDocumentType), FilterDocumentType));
    EXPECT_EQ(reader.titleForEditor(), QStringLiteral("Due soon"));
    EXPECT_TRUE(Value(reader.rulesForEditor()) == Value(sampleRules()));

    writeFile(
        dir.filePath(QStringLiteral("old.qur1_filter")), document.dataOfType(FilterDocumentTypeVersion1));
    const Ref<Array> library
        = collectFiltersInDirectoryWithExtension(dir.path(), FilterExtensionVersion1, true);
    // ASSERT and not EXPECT, because the next statement takes element 0 and must not run on an
    // empty library.
    ASSERT_EQ(library->count(), 1);
    EXPECT_TRUE(
        Value(library->objectAtIndex(0).toDictionary()->arrayForKey(FilterRules)) == Value(sampleRules()));

    QString error;
    // An unknown type yields empty data plus a message. Callers can detect the failure from the
    // empty result even if they pass no error string.
    EXPECT_TRUE(document.dataOfType(QStringLiteral("Plain Text"), &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("*** Can't create a data for Filter."));
}

TEST(FilterFiles, DamagedFilesAreRefusedClearly)
{
    // The cut-off cases are all prefixes of this one valid archive, so they fail because of the
    // missing bytes and not because of some other defect in the input.
    const QByteArray good = archivedDataWithRootObject(defaultFilter());
    // The last two cases are intact archives with the wrong kind of root object. They show that
    // decoding successfully is not enough: the root has to be a dictionary.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("title = Untitled")},
        {"header only", good.left(10)},
        {"truncated", good.left(good.size() / 2)},
        {"last byte gone", good.left(good.size() - 1)},
        {"an array, not a record", archivedDataWithRootObject(Array::create())},
        {"a string, not a record", archivedDataWithRootObject(QStringLiteral("filter"))},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(filterRecordFromData(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        FilterDocument document;
        // Gives the document rules of its own before the failed read. Had it kept the default
        // ones, a read that wrongly reset the record could go unnoticed.
        document.changeFilter(sampleRules());
        // A new capture for each case, so a message logged for an earlier case can't satisfy the
        // check for this one.
        test::LogCapture log;
        EXPECT_FALSE(document.readFromData(c.bytes, FilterDocumentType)) << c.name;
        EXPECT_TRUE(log.contains(QStringLiteral("Can't restore filter."))) << c.name;
        // Nothing of the document's record is lost.
        EXPECT_TRUE(Value(document.record()->arrayForKey(FilterRules)) == Value(sampleRules())) << c.name;
    }
    // Garbled bytes anywhere: refused or read, never a crash.
    for (qsizetype i = 0; i < good.size(); ++i) {
        QByteArray garbled = good;
        // XOR with a non-zero constant changes the byte whatever its value, for example 0x00
        // becomes 0x5A. Since garbled is copied afresh from good, exactly one byte differs in each
        // pass.
        garbled[i] = char(garbled[i] ^ 0x5A);
        filterFuzzCheck(reinterpret_cast<const std::uint8_t*>(garbled.constData()), size_t(garbled.size()));
    }
}

TEST(FilterFiles, WhatTheEditorShows)
{
    struct Case {
        const char* name;
        Ref<Dictionary> record;
        // Tells whether the editor should see the default rules. An empty rules array is replaced
        // by them, while a missing title is filled in without touching the record's own rules.
        bool defaultRules;
        QString title;
    } cases[] = {
        {"new document", defaultFilter(), true, defaultFilter()->stringForKey(FilterTitle)},
        {"empty rules",
            Dictionary::create({{FilterTitle, QStringLiteral("T")}, {FilterRules, Array::create()}}), true,
            QStringLiteral("T")},
        {"no title", Dictionary::create({{FilterRules, sampleRules()}}), false,
            defaultFilter()->stringForKey(FilterTitle)},
    };
    for (const Case& c : cases) {
        FilterDocument document;
        // The record goes through the archive instead of being set directly, so the case covers
        // what a file with this content would show.
        ASSERT_TRUE(document.readFromData(archivedDataWithRootObject(c.record), FilterDocumentType))
            << c.name;
        const Ref<Array> rules = document.rulesForEditor();
        ASSERT_TRUE(rules) << c.name;
        // Compares two truth values, so the case with its own rules also fails if the editor is
        // handed the defaults.
        EXPECT_EQ(Value(rules) == Value(defaultFilter()->arrayForKey(FilterRules)), c.defaultRules) << c.name;
        EXPECT_EQ(document.titleForEditor(), c.title) << c.name;
    }
    FilterDocument empty;
    ASSERT_TRUE(empty.readFromData(archivedDataWithRootObject(Dictionary::create()), FilterDocumentType));
    // A record without a rules key gives null, unlike one with an empty array, which gives the
    // default rules. Code using rulesForEditor has to allow for both; the title is filled in
    // either way.
    EXPECT_FALSE(empty.rulesForEditor());
    EXPECT_FALSE(empty.titleForEditor().isEmpty());

    FilterDocument edited;
    EXPECT_FALSE(edited.isDocumentEdited());
    // Typing in the title field is enough to mark the document as edited; no rule has to change.
    edited.controlTextDidChange(QStringLiteral("abc"));
    EXPECT_TRUE(edited.isDocumentEdited());
}

TEST(FilterFiles, BackupOfAnUntitledDocument)
{
    QTemporaryDir dir;
    FilterDocument document(dir.path());
    // Kept in a variable because the same path is checked after saving and again after closing.
    // The name is 16 hexadecimal digits plus the extension.
    const QString path = document.backupPath();
    EXPECT_TRUE(QFileInfo(path).fileName().contains(
        QRegularExpression(QStringLiteral("^[0-9a-f]{16}\\.ziv2_filter$"))))
        << path.toStdString();
    FilterDocument other(dir.path());
    // Two untitled documents sharing a backup folder must get different names, or one would
    // overwrite the other's backup.
    EXPECT_NE(other.backupPath(), path);

    document.saveBackupForUnsavedDocument();
    ASSERT_TRUE(QFileInfo::exists(path));
    // Existence alone would also hold for an empty file, so the content is read back as a filter
    // record. The lambda's QFile closes when it goes out of scope.
    EXPECT_TRUE(filterRecordFromData([&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }()));

    int hidden = 0;
    // The address of the counter identifies the observer. It must be removed before hidden goes
    // out of scope, as the callback refers to it.
    NotificationCenter::defaultCenter().addObserver(
        &hidden, [&](const Notification&) { ++hidden; }, ZiVHideMenuPanelNotification, Value());
    // Must exist before the window closes, and it stays alive for the failed write tested further
    // down.
    test::LogCapture log;
    // Closing an untitled document posts one notification to hide the menu panel, deletes the
    // backup and logs the removal.
    document.windowWillClose();
    NotificationCenter::defaultCenter().removeObserver(&hidden);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(log.contains(QStringLiteral("Remove backup file: ") + path + QStringLiteral(" (1)")));

    // Once a file name is set the document no longer counts as untitled, and the same save call
    // writes no backup.
    other.setDocumentFileName(dir.filePath(QStringLiteral("titled.ziv2_filter")));
    other.saveBackupForUnsavedDocument();
    EXPECT_FALSE(QFileInfo::exists(other.backupPath()));

    // The backup folder doesn't exist and isn't created on demand. The failed write ends in a log
    // line, without an exception or a result to check.
    FilterDocument unwritable(dir.filePath(QStringLiteral("missing/folder")));
    unwritable.saveBackupForUnsavedDocument();
    EXPECT_TRUE(log.contains(QStringLiteral("*** failed to write backup at ") + unwritable.backupPath()));

    EXPECT_TRUE(FilterDocument::templatePath(QStringLiteral("Mine.ziv2_filter"))
                    .endsWith(QStringLiteral("/Filters/Mine.ziv2_filter")));
    // Just the last path component is used: "../../escape.ziv2_filter" becomes
    // "escape.ziv2_filter" inside the library folder.
    EXPECT_EQ(FilterDocument::templatePath(QStringLiteral("../../escape.ziv2_filter")),
        filtersLibraryDirectory() + QStringLiteral("/escape.ziv2_filter"));
    // A bare ".." has no usable last component. The two checks require a path below the library
    // folder that isn't the parent reference, and leave the substitute name open.
    EXPECT_TRUE(
        FilterDocument::templatePath(QStringLiteral("..")).startsWith(filtersLibraryDirectory() + u'/'));
    EXPECT_NE(FilterDocument::templatePath(QStringLiteral("..")),
        filtersLibraryDirectory() + QStringLiteral("/.."));
}

TEST(FilterFiles, FuzzSeedsHoldTheReaderProperties)
{
    const QDir seeds(QStringLiteral(ZIV_SOURCE_DIR "/fuzz/corpus/filter_file"));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    // Without a minimum, a wrong or empty seed folder would let the loop run zero times and the
    // test pass without checking anything.
    ASSERT_GE(names.size(), 3);
    test::LogCapture quiet;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Feeds ever shorter prefixes of the seed. The step grows with the file: 200 bytes give a
        // step of 4 and 51 prefixes, and files under 64 bytes are cut one byte at a time. The
        // added 1 keeps the step from being zero, which would loop forever.
        for (qsizetype n = bytes.size(); n >= 0; n -= 1 + bytes.size() / 64)
            filterFuzzCheck(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(n));
    }
}

} // namespace
