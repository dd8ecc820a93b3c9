#include "window_test_support.h"

#include "model/Outline.h"

#include <QFileInfo>
#include <QSplitter>
#include <stdexcept>

namespace ziv::test {
namespace {

TEST(DocumentWindowFaults, AnOlderFormatDocumentStaysEditedAndIsRegisteredOnlyOnceSaved)
{
    QTemporaryDir dir;
    const QString oldPath = dir.filePath(QStringLiteral("old.qur1"));
    {
        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        fillDocument(owner, 4);
        DocumentError error;
        // The writer writes the present format only; the reader takes the package as the older one.
        ASSERT_TRUE(owner.saveToURL(QUrl::fromLocalFile(oldPath), kZivDocumentType, SaveOperation::Save, &error));
    }
    OpenWindow open(oldPath, kQurDocumentType);
    ASSERT_TRUE(open.opened);
    QStringList registered;
    open.window->setOpenDocumentRegistry([&](const QString& path) { registered.append(path); });
    open.show();
    DocumentWindow& window = *open.window;
    const QString newPath = dir.filePath(QStringLiteral("old.ziv2"));
    EXPECT_EQ(window.outlinerDocument().fileName(), newPath);
    EXPECT_EQ(window.outlinerDocument().fileType(), kZivDocumentType);
    // Its conversion is on no undo stack, and it is unsaved all the same.
    EXPECT_TRUE(window.outlinerDocument().isDocumentEdited());
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_TRUE(registered.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(newPath));

    window.performAction(QStringLiteral("saveDocument:"));
    EXPECT_TRUE(QFileInfo::exists(newPath));
    EXPECT_TRUE(QFileInfo::exists(oldPath));
    EXPECT_EQ(registered, QStringList {newPath});
    EXPECT_FALSE(window.outlinerDocument().isDocumentEdited());
}

// A bar whose construction fails in the middle of the make-up.
class FailingBars : public WindowBarFactory {
public:
    QWidget* makeBar(WindowBar, QWidget*) override { throw std::runtime_error("no bar"); }
};

TEST(DocumentWindowFaults, AFailedMakeUpShowsTheWindowAndTheError)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3,
        Dictionary::create({{QStringLiteral("window.show_format_bar"), Value(true)}})));
    FailingBars bars;
    open.window->setBarFactory(&bars);
    LogLines log;
    open.show();
    DocumentWindow& window = *open.window;
    EXPECT_EQ(open.questions.problems.size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("*** makeUpWindow: Caught")));
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_TRUE(window.windowSplitView()->isVisible());
    EXPECT_FALSE(window.isMakingUpWindow());
    // Showing it again does not start a second make-up.
    window.hide();
    window.show();
    EXPECT_EQ(open.questions.problems.size(), 1);
}

TEST(DocumentWindowFaults, TagsBeyondTheirListDisableTheItem)
{
    QTemporaryDir dir;
    OpenWindow open(writePackage(dir.path(), 3,
        Dictionary::create({{QStringLiteral("document.tags"),
            Value(Array::create({Value(Dictionary::create({{QStringLiteral("name"), Value(QStringLiteral("a"))}}))}))}})));
    open.show();
    DocumentWindow& window = *open.window;
    ControllerDocument& controller = window.documentController();
    ControllerItem* item = static_cast<ControllerItem*>(window.outlinerDocument().document().outline().topItem()->bottomChild());
    controller.setCursoredItemPointer(controller.pointerDictionaryWithItem(item), false);
    struct Case {
        const char* action;
        int tag;
        bool disabled;
    };
    const Case cases[] = {
        {"setNamedStyleToItem:", 0, false},
        {"setNamedStyleToItem:", 1, true},
        {"setNamedStyleToItem:", 50, true},
        {"toggleCustomColumn:", 0, true}, // no user columns
        {"accessToSelectedConnection:", 0, true}, // empty access history
        {"focusSelectedConnectedObject:", 2, true}, // no connections
    };
    for (const Case& c : cases) {
        QAction menuItem;
        setMenuItemAction(&menuItem, QString::fromLatin1(c.action));
        setMenuItemTag(&menuItem, c.tag);
        const std::optional<bool> verdict = window.validateMenuItem(&menuItem);
        EXPECT_EQ(verdict == std::optional<bool>(false), c.disabled) << c.action << " " << c.tag;
    }
}

} // namespace
} // namespace ziv::test
