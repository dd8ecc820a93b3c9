// File > Open chooses a document package, a folder, the ways a user chooses a file: its path
// typed into the panel, or the package selected in the list and opened.
#include "application_shell.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace ziv::test {
namespace {

class OpenPanelTest : public ApplicationShellTest { };

TEST_F(OpenPanelTest, APackageChosenInThePanelOpensAsTheDocument)
{
    struct Way {
        const char* name;
        std::function<void(QFileDialog&, const QString&)> choose;
    };
    const Way ways[] = {
        {"its path typed",
            [](QFileDialog& panel, const QString& path) {
                auto* name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_TRUE(name);
                // Typed at once: key by key the completer's list would take the Return.
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
            }},
        {"selected and opened",
            [](QFileDialog& panel, const QString& path) {
                panel.selectFile(path);
                auto* buttons = panel.findChild<QDialogButtonBox*>();
                ASSERT_TRUE(buttons);
                QPushButton* open = buttons->button(QDialogButtonBox::Open);
                ASSERT_TRUE(open);
                QTest::mouseClick(open, Qt::LeftButton);
            }},
    };
    QTemporaryDir folder;
    for (const Way& way : ways) {
        const QString place = QDir(folder.path()).filePath(QString::fromLatin1(way.name));
        ASSERT_TRUE(QDir().mkpath(place));
        const QString path = writePackage(place, 3);
        ASSERT_FALSE(path.isEmpty());
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(panel) << way.name;
            shown = true;
            way.choose(*panel, path);
            // A panel still up after the choice (it stepped into the package) would hang the test.
            if (panel->isVisible())
                panel->reject();
        });
        delegate->openDocument();
        EXPECT_TRUE(shown) << way.name;
        EXPECT_TRUE(controller->documentForPath(path)) << way.name << ": " << qPrintable(path);
    }
}

} // namespace
} // namespace ziv::test
