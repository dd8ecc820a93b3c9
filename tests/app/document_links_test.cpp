// A link into another of our documents opens that document through the application's document
// controller and puts the cursor on the linked item.
#include "../document_window/window_test_support.h"
#include "application_shell.h"

#include "app/ZivDocumentController.h"
#include "controller/ControllerDocument.h"
#include "model/ModelKeys.h"
#include "platform/services/UserDefaults.h"
#include "platform/services/UserEvent.h"
#include "toolbox/Files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

namespace ziv::test {
namespace {

// Takes a pointer to an item in one outline file, closes that document, then follows the pointer
// from a window showing another file. The target has to be closed before the link is followed, or
// finding it by path afterwards would not prove that the link opened it. One controller opens both
// files and answers the lookups by path.
TEST(DocumentLinks, ALinkIntoAnotherDocumentOpensItAtTheLinkedItem)
{
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("test.defaults")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("here")) && QDir(home.path()).mkpath(QStringLiteral("there")));
    const QString here = writeTree(home.filePath(QStringLiteral("here")), {{QStringLiteral("alpha"), 1}});
    const QString there
        = writeTree(home.filePath(QStringLiteral("there")), {{QStringLiteral("one"), 1}, {QStringLiteral("two"), 1}});
    ASSERT_FALSE(here.isEmpty() || there.isEmpty());
    ApplicationShell shell(defaults);

    // The link as a connection made between the two windows would hold it.
    DocumentWindow* other = shell.controller.openDocumentWithContentsOfFile(there, true);
    ASSERT_NE(other, nullptr);
    ControllerItem* two = itemNamed(*other, QStringLiteral("two"));
    ASSERT_NE(two, nullptr);
    // The file location is added to a copy, so the dictionary obtained from the item stays as it
    // was.
    Ref<Dictionary> link = two->pointerDictionary()->mutableCopy();
    link->setObject(resourceLocationDictionaryWithURLAndBasePath(QUrl::fromLocalFile(there), here), PointerFileInfo);
    other->close();
    // Closing may finish only after events have run, so this waits until the controller no longer
    // finds the file.
    QTRY_COMPARE(shell.controller.documentForPath(there), nullptr);

    DocumentWindow* window = shell.controller.openDocumentWithContentsOfFile(here, true);
    ASSERT_NE(window, nullptr);
    {
        UserEventScope event {EventState {}};
        EXPECT_TRUE(window->documentController().focusSelectedConnection(link));
    }
    DocumentWindow* opened = shell.controller.documentForPath(there);
    ASSERT_NE(opened, nullptr) << "the linked document opens";
    // The cursor is held as a pointer, so it is resolved back to an item before the comparison.
    const Ref<Dictionary>& cursor = opened->documentController().cursoredItemPointer();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(opened->documentController().itemWithPointer(cursor), itemNamed(*opened, QStringLiteral("two")));
    // The source document is still open and the target counts once, which makes two.
    EXPECT_EQ(shell.controller.documents().size(), 2u);
}

} // namespace
} // namespace ziv::test
