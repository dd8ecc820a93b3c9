// The Import menu: every chosen file becomes a new untitled document titled after it; a file that
// cannot be read is told and leaves no document behind, and the documents already open are not
// touched.
#include "../document_window/window_test_support.h"

#include "Plugins_non_bundled/DocumentPluginManagers.h"
#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/ZivDocumentController.h"
#include "model/ModelDefaults.h"
#include "model/Outline.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/UserDefaults.h"
#include "support/scoped_environment.h"
#include "support/word_document_fixture.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

class ImportEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        defaults = std::make_unique<UserDefaults>(home.filePath(QStringLiteral("test.defaults")));
        model_defaults::setUserDefaults(defaults.get());
        applicationDefaults = std::make_unique<ApplicationDefaults>(*defaults);
        controller = std::make_unique<ZivDocumentController>(*defaults);
        delegate = std::make_unique<ApplicationDelegate>(*applicationDefaults, *controller);
        delegate->setImportProblemReporter([this](const QString& problem) { problems.append(problem); });
    }
    void TearDown() override
    {
        for (DocumentWindow* window : controller->documents())
            window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
        delegate.reset();
        controller.reset();
        applicationDefaults.reset();
        model_defaults::setUserDefaults(nullptr);
    }
    QString file(const QString& name, const QByteArray& contents)
    {
        const QString path = home.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
        return path;
    }
    QMenu* importMenu(DocumentWindow* window)
    {
        QMenu* fileMenu = window->menuNamed(QStringLiteral("File"));
        return fileMenu ? fileMenu->findChild<QMenu*>(QStringLiteral("Import")) : nullptr;
    }
    QAction* importItem(DocumentWindow* window, const QString& identifier)
    {
        QMenu* menu = importMenu(window);
        const auto& plugins = delegate->importPluginManager().plugins();
        for (QAction* item : menu ? menu->actions() : QList<QAction*>())
            if (plugins[size_t(menuItemTag(item))]->identifier() == identifier)
                return item;
        return nullptr;
    }
    static QStringList textsUnderRoot(DocumentWindow* window)
    {
        QStringList texts;
        OutlineItem* top = window->outlinerDocument().document().outline().topItem();
        for (OutlineItem* item = top ? top->child() : nullptr; item; item = item->lower())
            texts.append(anyTextOf(item));
        return texts;
    }
    static QString anyTextOf(OutlineItem* item)
    {
        const Value value = item->objectForKeyDirectly(KeyValue, FieldText);
        if (const auto text = value.as<AttributedString>())
            return text->string();
        return value.toString();
    }

    QTemporaryDir home;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ApplicationDefaults> applicationDefaults;
    std::unique_ptr<ZivDocumentController> controller;
    std::unique_ptr<ApplicationDelegate> delegate;
    QStringList problems;
};

const QByteArray kOpml = "<?xml version=\"1.0\"?><opml version=\"1.0\"><body>"
                         "<outline text=\"first\"/><outline text=\"second\"><outline text=\"inner\"/></outline>"
                         "</body></opml>";

TEST_F(ImportEntryTest, EachChosenFileBecomesAnUntitledDocumentAndABrokenOneIsTold)
{
    DocumentWindow* existing = controller->openUntitledDocumentAndDisplay(true);
    ASSERT_TRUE(existing);
    const int existingCount = existing->outlinerDocument().document().outline().count();
    QAction* item = importItem(existing, QStringLiteral("OPML (QUR file import)"));
    ASSERT_TRUE(item);
    ActionDispatcher::sharedDispatcher().validateItem(item);
    ASSERT_TRUE(item->isEnabled());

    const QStringList chosen = {file(QStringLiteral("Plan.opml"), kOpml),
        file(QStringLiteral("broken.opml"), kOpml.left(kOpml.size() / 2)), file(QStringLiteral("Notes.v2.opml"), kOpml)};
    int asked = 0;
    delegate->setImportPanelRunner([&](ziv_file_import_plugin& plugin) {
        ++asked;
        EXPECT_EQ(plugin.identifier(), QStringLiteral("OPML (QUR file import)"));
        return chosen;
    });
    item->trigger();
    EXPECT_EQ(asked, 1);

    ASSERT_EQ(controller->documents().size(), 3u);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("broken.opml")));
    EXPECT_TRUE(problems[0].contains(QStringLiteral("not well-formed")));
    QStringList titles;
    for (DocumentWindow* window : controller->documents()) {
        if (window == existing)
            continue;
        titles.append(window->windowTitle());
        EXPECT_TRUE(window->outlinerDocument().fileName().isEmpty()) << "an import stays untitled";
        EXPECT_TRUE(window->outlinerDocument().isDocumentEdited());
        Outline& outline = window->outlinerDocument().document().outline();
        EXPECT_EQ(outline.modifiedItems()->count(), outline.count()) << "the first save writes every item";
        EXPECT_EQ(textsUnderRoot(window), (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
    }
    titles.sort();
    EXPECT_EQ(titles, (QStringList {QStringLiteral("Notes.v2 (converted)[*]"), QStringLiteral("Plan (converted)[*]")}));
    EXPECT_EQ(existing->outlinerDocument().document().outline().count(), existingCount);
}

TEST_F(ImportEntryTest, ARelativeSymbolicLinkImportsTheFileItNames)
{
    const QString target = file(QStringLiteral("list.txt"), "one\n\ttwo\nthree");
    const QString link = home.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("list.txt"), link));
    ziv_file_import_plugin* text = nullptr;
    for (ziv_file_import_plugin* plugin : delegate->importPluginManager().plugins())
        if (plugin->identifier() == QStringLiteral("Text (QUR file import)"))
            text = plugin;
    ASSERT_TRUE(text);
    ASSERT_TRUE(delegate->importFileFromPath(link, text));
    ASSERT_EQ(controller->documents().size(), 1u);
    DocumentWindow* window = controller->documents().front();
    EXPECT_EQ(textsUnderRoot(window), (QStringList {QStringLiteral("one"), QStringLiteral("three")}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("link (converted)[*]"));

    EXPECT_FALSE(delegate->importFileFromPath(home.filePath(QStringLiteral("missing.txt")), text));
    EXPECT_EQ(controller->documents().size(), 1u);
    ASSERT_EQ(problems.size(), 1);
    (void)target;
}

TEST_F(ImportEntryTest, TheImportMenuListsTheRegisteredFormatsInOrder)
{
    DocumentWindow* window = controller->openUntitledDocumentAndDisplay(true);
    QMenu* menu = importMenu(window);
    ASSERT_TRUE(menu);
    const auto& plugins = delegate->importPluginManager().plugins();
    ASSERT_EQ(menu->actions().size(), qsizetype(plugins.size()));
    for (qsizetype i = 0; i < menu->actions().size(); ++i) {
        EXPECT_EQ(menuItemTag(menu->actions()[i]), i);
        EXPECT_EQ(menuItemAction(menu->actions()[i]), QStringLiteral("importFile:"));
    }
}

} // namespace
} // namespace ziv::test

namespace ziv::test {
namespace {

TEST_F(ImportEntryTest, TheServicesPutTextInANewDocumentOrTheClippingsAndRefuseOtherData)
{
    ScopedEnvironment data {"XDG_DATA_HOME", home.filePath(QStringLiteral("data"))};
    MemoryPasteboard image;
    image.setData(QByteArray("\x89PNG"), QStringLiteral("NSTIFFPboardType"));
    QString error;
    EXPECT_FALSE(delegate->addToNewDocument(image, &error));
    EXPECT_EQ(error, QStringLiteral("No valid pasteboard"));
    error.clear();
    EXPECT_FALSE(delegate->addToClippings(image, &error));
    EXPECT_EQ(error, QStringLiteral("No valid pasteboard"));
    EXPECT_TRUE(controller->documents().empty());

    MemoryPasteboard text;
    text.setString(QStringLiteral("clipped words"), StringPboardType);
    ASSERT_TRUE(delegate->addToNewDocument(text, &error));
    ASSERT_EQ(controller->documents().size(), 1u);
    DocumentWindow* fresh = controller->documents().front();
    fresh->forceStoreCurrentEditingTextToItem();
    EXPECT_TRUE(textsUnderRoot(fresh).contains(QStringLiteral("clipped words"))) << textsUnderRoot(fresh).join(u'|').toStdString();

    // The clippings document is made at its path, then used again.
    ASSERT_TRUE(delegate->addToClippings(text, &error));
    DocumentWindow* clippings = controller->documentForPath(ApplicationDelegate::defaultClippingsPath());
    ASSERT_TRUE(clippings);
    MemoryPasteboard more;
    more.setString(QStringLiteral("second clip"), StringPboardType);
    ASSERT_TRUE(delegate->addToClippings(more, &error));
    EXPECT_EQ(controller->documentForPath(ApplicationDelegate::defaultClippingsPath()), clippings);
    clippings->forceStoreCurrentEditingTextToItem();
    EXPECT_EQ(textsUnderRoot(clippings),
        (QStringList {QStringLiteral("Default Clippings"), QStringLiteral("clipped words"), QStringLiteral("second clip")}));
}

} // namespace
} // namespace ziv::test

namespace ziv::test {
namespace {

TEST_F(ImportEntryTest, TheRealOpenPanelShowsTheOptionsAndImportsTheChosenFile)
{
    DocumentWindow* existing = controller->openUntitledDocumentAndDisplay(true);
    ASSERT_TRUE(existing);
    const QString path = file(QStringLiteral("Outline.opml"), kOpml);
    QAction* item = importItem(existing, QStringLiteral("OPML (QUR file import)"));
    ASSERT_TRUE(item);
    ziv_file_import_plugin* plugin = delegate->importPluginManager().pluginAtIndex(menuItemTag(item));
    bool sawOptions = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        sawOptions = plugin->accessoryView() && dialog->isAncestorOf(plugin->accessoryView());
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    item->trigger();
    EXPECT_TRUE(sawOptions);
    EXPECT_EQ(plugin->accessoryView()->parentWidget(), nullptr) << "the plug-in keeps its options view";
    ASSERT_EQ(controller->documents().size(), 2u);
    EXPECT_TRUE(problems.isEmpty());
}

} // namespace
} // namespace ziv::test

namespace ziv::test {
namespace {

TEST_F(ImportEntryTest, RtfAndWordDocumentsFromTheImportMenuBecomeOutlines)
{
    DocumentWindow* existing = controller->openUntitledDocumentAndDisplay(true);
    ASSERT_TRUE(existing);
    struct Format {
        QString identifier;
        QString path;
    };
    const std::vector<Format> formats = {
        {QStringLiteral("RTF/RTFD (QUR file import)"),
            file(QStringLiteral("Notes.rtf"), "{\\rtf1 first\\par\n\\li720 inner\\par\n\\li0 second}")},
        {QStringLiteral("Doc (ziv file import)"),
            file(QStringLiteral("Report.doc"),
                makeWordDocument({{QStringLiteral("first")}, {QStringLiteral("inner"), 720}, {QStringLiteral("second")}}))},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.identifier.toStdString());
        QAction* item = importItem(existing, format.identifier);
        ASSERT_TRUE(item);
        ActionDispatcher::sharedDispatcher().validateItem(item);
        ASSERT_TRUE(item->isEnabled());
        delegate->setImportPanelRunner([&](ziv_file_import_plugin&) { return QStringList {format.path}; });
        const auto before = controller->documents();
        item->trigger();
        ASSERT_EQ(controller->documents().size(), before.size() + 1);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        DocumentWindow* imported = nullptr;
        for (DocumentWindow* window : controller->documents())
            if (std::find(before.begin(), before.end(), window) == before.end())
                imported = window;
        ASSERT_TRUE(imported);
        EXPECT_EQ(textsUnderRoot(imported), (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
        OutlineItem* first = imported->outlinerDocument().document().outline().topItem()->child();
        ASSERT_TRUE(first && first->child());
        EXPECT_EQ(anyTextOf(first->child()), QStringLiteral("inner"));
    }
}

} // namespace
} // namespace ziv::test
