// Following a link whose document cannot be reached asks the user, in the window's own alert,
// whether to leave the link, remove it or locate the file.
#include "window_test_support.h"

#include "controller/ConnectionSupport.h"
#include "controller/ControllerDocument.h"
#include "platform/services/UserEvent.h"
#include "toolbox/Files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace ziv::test {
namespace {

// Builds a window of two rows, adds a connection that ends at a link into an unreadable file, then
// follows that link twice with a different answer each time. Leaving has to come first: it expects
// one connection and an unedited document, and removing ends both conditions.
TEST(BrokenLinkAlert, LeavesOrRemovesTheLinkAsTheUserAnswers)
{
    TreeWindow tree({{QStringLiteral("alpha"), 1}, {QStringLiteral("beta"), 1}});
    ASSERT_FALSE(tree.path.isEmpty());
    ASSERT_TRUE(tree.open.opened);
    DocumentWindow& window = showActive(tree.open);
    ControllerDocument& controller = window.documentController();
    ControllerItem* alpha = itemNamed(window, QStringLiteral("alpha"));
    ControllerItem* beta = itemNamed(window, QStringLiteral("beta"));
    ASSERT_TRUE(alpha && beta);
    // A link to an item of a document that cannot be opened, and a connection ending there.
    const QString missing = tree.dir.filePath(QStringLiteral("gone <b>.ziv2"));
    // The file exists but holds no package, so following the link fails on its contents and not on
    // a missing path.
    QFile damaged(missing);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a package");
    damaged.close();
    Ref<Dictionary> link = beta->pointerDictionary()->mutableCopy();
    link->setObject(resourceLocationDictionaryWithURLAndBasePath(QUrl::fromLocalFile(missing), tree.path), PointerFileInfo);
    // Bound by reference, so the counts below read the controller's own array after each answer.
    const Ref<Array>& connections = controller.connectionDescriptionArray();
    // The destination is a deep copy, so the link followed below is a different object from the
    // one stored in the connection.
    connections->addObject(Dictionary::create({{QStringLiteral("source"), Value(alpha->pointerDictionary())},
        {QStringLiteral("destination"), Value(link).deepCopy()}}));

    {
        // Set up before the call, since the alert is answered while focusSelectedConnection runs;
        // what it showed is read afterwards.
        AlertAnswer leave(QStringLiteral("Leave alone link"));
        EXPECT_FALSE(controller.focusSelectedConnection(link));
        EXPECT_EQ(leave.shownTitle, QStringLiteral("Can't open file:"));
        // The angle brackets in the file name would be taken as a tag if the text were shown as
        // rich text.
        EXPECT_TRUE(leave.plain) << "the path is shown as it is";
        EXPECT_TRUE(leave.shownText.contains(QStringLiteral("gone <b>.ziv2")));
        EXPECT_EQ(leave.buttons.size(), 3);
        EXPECT_EQ(leave.defaultButton, QStringLiteral("Leave alone link"));
        EXPECT_EQ(connections->count(), 1);
        EXPECT_FALSE(window.outlinerDocument().isDocumentEdited());
    }
    {
        AlertAnswer remove(QStringLiteral("Remove link"));
        UserEventScope event {EventState {}};
        EXPECT_FALSE(controller.focusSelectedConnection(link));
    }
    EXPECT_EQ(connections->count(), 0);
    EXPECT_TRUE(window.outlinerDocument().isDocumentEdited());
}

} // namespace
} // namespace ziv::test
