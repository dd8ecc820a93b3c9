// The backup of an untitled filter document goes to the application's auto-save folder, never
// to the file-system root.
#include "model/ModelDefaults.h"
#include "platform/services/UserDefaults.h"
#include "stylesheet/FilterDocument.h"
#include "support/scoped_environment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ziv;

TEST(FilterDocumentBackup, AFilterDocumentWithoutAFolderBacksUpIntoTheAutoSaveFolder)
{
    QTemporaryDir dir;
    test::ScopedEnvironment dataHome {"XDG_DATA_HOME", dir.filePath(QStringLiteral("data"))};
    UserDefaults defaults(dir.filePath(QStringLiteral("test.defaults")));
    model_defaults::setUserDefaults(&defaults);
    FilterDocument document;
    const QString path = document.backupPath();
    EXPECT_TRUE(path.startsWith(dir.filePath(QStringLiteral("data/ZiV/Auto Save/")))) << qPrintable(path);
    EXPECT_TRUE(path.endsWith(QStringLiteral(".ziv2_filter")));
    document.saveBackupForUnsavedDocument();
    EXPECT_TRUE(QFileInfo::exists(path));
    document.windowWillClose();
    EXPECT_FALSE(QFileInfo::exists(path));

    // The chosen folder of "global.autoSaveLocation" 2 wins while it can be written.
    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    QDir().mkpath(chosen);
    defaults.setObject(Value(2), QStringLiteral("global.autoSaveLocation"));
    defaults.setObject(Value(chosen), QStringLiteral("global.autoSaveLocationPath"));
    EXPECT_TRUE(FilterDocument().backupPath().startsWith(chosen + u'/'));
    model_defaults::setUserDefaults(nullptr);
}
