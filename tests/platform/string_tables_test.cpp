// String tables: entries by table and key, and the key itself for whatever a table lacks.
#include "platform/services/StringTables.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ziv;

TEST(StringTables, EntriesOrTheKeyItself)
{
    QTemporaryDir dir;
    // A failed assertion leaves only this lambda, so the test would go on without the file. The
    // QFile closes on return, before a lookup reads it.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("UndoStrings.json", R"({"Add Child": "Kind hinzufügen", "Empty": ""})");
    write("Broken.json", "{not json");
    setStringTablesDirectory(dir.path());

    struct Case {
        const char* table;
        const char* key;
        const char* expected;
    };
    // An empty translation is still an entry and comes back empty; a missing key, missing table or
    // unparsable file gives the key, percent signs untouched.
    const Case cases[] = {
        {"UndoStrings", "Add Child", "Kind hinzufügen"},
        {"UndoStrings", "Empty", ""},
        {"UndoStrings", "Add Sibling", "Add Sibling"},
        {"NoSuchTable", "Saving %d%% files", "Saving %d%% files"},
        {"Broken", "OK", "OK"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localizedString(c.table, c.key), QString::fromUtf8(c.expected)) << c.table << " " << c.key;
    // The setting outlives this test, so it is reset before dir deletes the directory.
    setStringTablesDirectory(QString());
}
