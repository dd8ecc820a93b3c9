// User defaults: registered values under stored ones, typed readings, the file round trip, a
// damaged file, and change reports.
#include "platform/values/Archiver.h"
#include "platform/services/UserDefaults.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ziv;

// Covers the lookup order, a stored value first and then the registered one, and how the typed
// readers convert or refuse what they find.
TEST(UserDefaults, RegisteredDefaultsAnswerUnderStoredValues)
{
    // Declared before the defaults so that it is destroyed after them, while the folder their file
    // belongs in still exists.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("prefs.defaults"));
    defaults.registerDefaults(*Dictionary::create({
        {"flag", true},
        {"count", 12},
        {"ratio", 0.5},
        {"name", "Untitled"},
        {"list", Array::create({"a"})},
        {"numeric text", "42"},
    }));
    // The value comes first, then the key. This 7 hides the registered 12 until it is removed
    // below.
    defaults.setObject(7, "count");

    EXPECT_TRUE(defaults.boolForKey("flag"));
    EXPECT_EQ(defaults.integerForKey("count"), 7);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("ratio"), 0.5);
    EXPECT_FLOAT_EQ(defaults.floatForKey("ratio"), 0.5f);
    EXPECT_EQ(defaults.stringForKey("name"), "Untitled");
    // Numbers and text convert both ways: 7 reads as "7", and the text "42" reads as 42.
    EXPECT_EQ(defaults.stringForKey("count"), "7");
    EXPECT_EQ(defaults.integerForKey("numeric text"), 42);
    EXPECT_TRUE(defaults.stringForKey("missing").isNull());
    // Lists and dictionaries are not converted: a value of another kind gives an empty handle.
    EXPECT_FALSE(defaults.arrayForKey("name"));
    EXPECT_FALSE(defaults.dictionaryForKey("list"));
    ASSERT_TRUE(defaults.arrayForKey("list"));

    // What a reader changes stays with the reader.
    defaults.arrayForKey("list")->addObject("b");
    EXPECT_EQ(defaults.arrayForKey("list")->count(), 1);

    // Removal drops only the stored 7, so the registered 12 answers again.
    defaults.removeObjectForKey("count");
    EXPECT_EQ(defaults.integerForKey("count"), 12);
}

TEST(UserDefaults, StoredValuesSurviveAndRegisteredOnesAreNotWritten)
{
    QTemporaryDir dir;
    // A new temporary folder has no "sub", so writing has to create it.
    const QString path = dir.filePath("sub/prefs.defaults");
    {
        UserDefaults defaults(path);
        defaults.registerDefaults(*Dictionary::create({{"registered", 1}}));
        defaults.setObject(Dictionary::create({{"width", 300}}), "window");
        defaults.setBool(true, "flag");
        EXPECT_TRUE(defaults.synchronize());
        // Set after synchronize() with no events run since, so only the destruction at the closing
        // brace can write it.
        defaults.setObject("later", "written at the end");
    }
    // Nothing is registered on this object, so whatever it answers came from the file.
    UserDefaults again(path);
    EXPECT_EQ(again.dictionaryForKey("window")->integerForKey("width"), 300);
    EXPECT_TRUE(again.boolForKey("flag"));
    EXPECT_EQ(again.stringForKey("written at the end"), "later");
    EXPECT_TRUE(again.objectForKey("registered").isNil());
}

TEST(UserDefaults, DamagedFilesAreIgnoredAndReplaced)
{
    QTemporaryDir dir;
    const QByteArray good = archivedDataWithRootObject(Value(Dictionary::create({{"k", 1}})));
    const QByteArray contents[] = {
        QByteArray("not an archive at all"),
        good.left(good.size() / 2),
        archivedDataWithRootObject(Value(Array::create({1}))), // an archive, but not a dictionary
        QByteArray(),
    };
    for (const QByteArray& bytes : contents) {
        // Each round reuses the path, and Truncate clears the valid file the round before left
        // there.
        const QString path = dir.filePath("damaged.defaults");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.objectForKey("k").isNil());
        defaults.setObject(2, "k");
        EXPECT_TRUE(defaults.synchronize());
        // A second object reads the path, so the 2 comes from disk and not from memory.
        EXPECT_EQ(UserDefaults(path).integerForKey("k"), 2);
    }
}

TEST(UserDefaults, ChangesAreReportedAndWrittenAtTheEndOfTheEvent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.defaults");
    UserDefaults defaults(path);
    QStringList changed;
    // Only the address matters: it identifies the observer for removal.
    const int owner = 0;
    defaults.addChangeObserver(&owner, [&](const QString& key) { changed << key; });
    defaults.setObject(1, "a");
    defaults.setObject(2, "b");
    // Setting values does not write at once; the file appears once events are processed.
    EXPECT_FALSE(QFile::exists(path));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(changed, QStringList({"a", "b"}));

    defaults.removeChangeObserver(&owner);
    defaults.setObject(3, "c");
    EXPECT_EQ(changed.size(), 2);
}

TEST(UserDefaults, TheStandardFileLivesInTheConfigFolder)
{
    // Test mode is process-wide, so it is on before either path is computed and off again at the
    // end.
    QStandardPaths::setTestModeEnabled(true);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_EQ(UserDefaults::defaultFilePath(), config + "/ZiV/ZiV.defaults");
    QStandardPaths::setTestModeEnabled(false);
}
