// Fixtures of the stylesheet editor tests: private user defaults and library folder, and a modal
// run of the rule editor that a script ends from inside its event loop.
#pragma once

#include "support/scoped_environment.h"

#include "model/ModelDefaults.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "stylesheet/FilterManager.h"
#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ziv::test {

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        FilterManager::releaseSharedInstance();
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("test.defaults")));
        model_defaults::setUserDefaults(defaults.get());
    }
    void TearDown() override
    {
        FilterManager::releaseSharedInstance();
        model_defaults::setUserDefaults(nullptr);
    }

    QTemporaryDir dir;
    ScopedEnvironment dataHome {"XDG_DATA_HOME", dir.filePath(QStringLiteral("data"))};
    std::unique_ptr<UserDefaults> defaults;
};

// Runs the shared rule editor on the rule; the script sets the controls while the window is
// open, then OK (or Cancel) ends the run.
inline Ref<Dictionary> runRuleEditor(const Ref<Dictionary>& rule,
    const std::function<void(QUR_stylesheetRuleEditor&)>& script = {}, bool confirm = true)
{
    QUR_stylesheetRuleEditor* editor = QUR_stylesheetRuleEditor::sharedInstance();
    bool ran = false;
    QTimer::singleShot(0, editor, [&] {
        ran = true;
        if (script)
            script(*editor);
        (confirm ? editor->okButton() : editor->cancelButton())->click();
    });
    Ref<Dictionary> result = editor->configureRule(rule);
    EXPECT_TRUE(ran);
    return result;
}

// A text of the editors' string table, as the windows show it.
inline QString editorString(const char* key)
{
    return localizedString(QStringLiteral("StylesheetEditorStrings"), QString::fromUtf8(key));
}

inline Ref<Dictionary> makeRule(const QString& format, const Value& value, int from = 0, int to = 999)
{
    return Dictionary::create(
        {{QStringLiteral("format"), Value(format)}, {QStringLiteral("value"), value},
            {QStringLiteral("level from"), Value(from)}, {QStringLiteral("level to"), Value(to)}});
}

inline void choose(QComboBox* popUp, int index)
{
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
}

} // namespace ziv::test
