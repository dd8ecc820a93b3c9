// The Import menu: every chosen file becomes a new untitled document titled after it; a file that
// cannot be read is told and leaves no document behind, and the documents already open are not
// touched.
#include "../document_window/window_test_support.h"
#include "application_shell.h"

#include "Plugins_non_bundled/DocumentPluginManagers.h"
#include "app/ApplicationDefaults.h"
#include "app/ApplicationDelegate.h"
#include "app/ZivDocumentController.h"
#include "model/ModelDefaults.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/UserDefaults.h"
#include "platform/text/Font.h"
#include "platform/text/TextAttachment.h"
#include "support/classic_outliner_fixtures.h"
#include "support/docx_fixture.h"
#include "support/scoped_environment.h"
#include "support/word_document_fixture.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

// Imports files into a running application shell and checks the documents that result. A test
// writes its input under the temporary home folder, then either triggers the format's menu item,
// with the open panel scripted or real, or hands the path straight to the delegate. The outcome is
// read from two places inherited from the base fixture: the controller's list of open documents
// and the list of problems told to the user. Both keep growing within a test, so a test that
// imports several times clears the problems or compares with a count or list taken before.
class ImportEntryTest : public ApplicationShellTest {
protected:
    // Opening with WriteOnly replaces a file of the same name, and the folder must exist already
    // because none is made here. The QFile is closed as the method returns, so the bytes are on
    // disk before an importer opens the path. A failed open marks the test as failed but still
    // returns the path.
    QString file(const QString& name, const QByteArray& contents)
    {
        const QString path = home.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
        return path;
    }
    // The submenu is found by its object name, not by its visible title. Null comes back when
    // either the File menu or the Import menu is missing.
    QMenu* importMenu(DocumentWindow* window)
    {
        QMenu* fileMenu = window->menuNamed(QStringLiteral("File"));
        return fileMenu ? fileMenu->findChild<QMenu*>(QStringLiteral("Import")) : nullptr;
    }
    // Each menu item carries as its tag the index of its plug-in in the manager's list, so the
    // format is matched through that list and not through the item's text. The tag is used as an
    // index directly and has to lie within the list. The item comes back as it is, without being
    // validated; enabledImportItem adds that step.
    QAction* importItem(DocumentWindow* window, const QString& identifier)
    {
        QMenu* menu = importMenu(window);
        const auto& plugins = delegate->importPluginManager().plugins();
        // A missing menu is turned into an empty list, so the loop is skipped and the result is
        // null.
        for (QAction* item : menu ? menu->actions() : QList<QAction*>())
            if (plugins[size_t(menuItemTag(item))]->identifier() == identifier)
                return item;
        return nullptr;
    }
    // The format's Import menu item, validated as its menu shows it; null when missing or disabled.
    QAction* enabledImportItem(DocumentWindow* window, const QString& identifier)
    {
        QAction* item = importItem(window, identifier);
        if (item)
            ActionDispatcher::sharedDispatcher().validateItem(item);
        return item && item->isEnabled() ? item : nullptr;
    }
    ziv_file_import_plugin* importPlugin(const QString& identifier)
    {
        for (ziv_file_import_plugin* plugin : delegate->importPluginManager().plugins())
            if (plugin->identifier() == identifier)
                return plugin;
        return nullptr;
    }
    // Only the first level below the root is read, along the chain of lower siblings; deeper items
    // are left out. For kOpml this gives "first" and "second" but not "inner". Without a top item
    // the list is empty.
    static QStringList textsUnderRoot(DocumentWindow* window)
    {
        QStringList texts;
        OutlineItem* top = window->outlinerDocument().document().outline().topItem();
        for (OutlineItem* item = top ? top->child() : nullptr; item; item = item->lower())
            texts.append(anyTextOf(item));
        return texts;
    }
    // The texts of the rows the window shows, depth first: the root's own when it is shown.
    static QStringList shownTexts(DocumentWindow* window)
    {
        OutlinerDocument& document = window->outlinerDocument();
        OutlineItem* top = document.document().outline().topItem();
        QStringList texts;
        // The lambda is held in a std::function so that it can call itself by name. An item's text
        // goes in before those of its children, which gives the depth-first order.
        std::function<void(OutlineItem*)> walk = [&](OutlineItem* item) {
            texts.append(anyTextOf(item));
            for (OutlineItem* child = item->child(); child; child = child->lower())
                walk(child);
        };
        // The document's own attribute decides whether the root counts as a row. With "Heading" as
        // a shown root over "one" and "two" the result has three texts; with a hidden root over
        // "A" and "B" it has two.
        if (document.document().attributes()->boolForKey(QStringLiteral("document.show_root_item")))
            walk(top);
        else
            for (OutlineItem* item = top ? top->child() : nullptr; item; item = item->lower())
                walk(item);
        return texts;
    }
    // Imports without the menu or the panel and returns the window that was made, or null unless
    // exactly one document was added. The window is recognised by its title, so the files of one
    // test need different base names: windows of earlier imports are still open.
    DocumentWindow* importedWindow(const QString& path, const QString& identifier)
    {
        ziv_file_import_plugin* plugin = nullptr;
        for (ziv_file_import_plugin* candidate : delegate->importPluginManager().plugins())
            if (candidate->identifier() == identifier)
                plugin = candidate;
        // This has to be an EXPECT, because the ASSERT macros of GoogleTest can only be used in
        // functions that return void. The null check below then ends the method.
        EXPECT_TRUE(plugin);
        const size_t before = controller->documents().size();
        if (!plugin || !delegate->importFileFromPath(path, plugin) || controller->documents().size() != before + 1)
            return nullptr;
        // The " (" after the base name makes the match end at the whole name: "cut (" does not fit
        // the title "cutword (converted)".
        for (DocumentWindow* window : controller->documents())
            if (window->windowTitle().startsWith(QFileInfo(path).completeBaseName() + QStringLiteral(" (")))
                return window;
        return nullptr;
    }
    // An item's text may be stored as an attributed string or as another kind of value. The
    // attributed string is tried first and gives its bare characters; anything else goes through
    // the value's own conversion to a string.
    static QString anyTextOf(OutlineItem* item)
    {
        const Value value = item->objectForKeyDirectly(KeyValue, FieldText);
        if (const auto text = value.as<AttributedString>())
            return text->string();
        return value.toString();
    }
};

// Two topics at the top level and one nested in the second, so a test can tell whether the levels
// survived. Half of these bytes serve as the broken file.
const QByteArray kOpml = "<?xml version=\"1.0\"?><opml version=\"1.0\"><body>"
                         "<outline text=\"first\"/><outline text=\"second\"><outline text=\"inner\"/></outline>"
                         "</body></opml>";

TEST_F(ImportEntryTest, EachChosenFileBecomesAnUntitledDocumentAndABrokenOneIsTold)
{
    DocumentWindow* existing = controller->openUntitledDocumentAndDisplay(true);
    ASSERT_TRUE(existing);
    // Taken before the import and compared at the end, to show that nothing was added to the
    // document from whose menu the import was started.
    const int existingCount = existing->outlinerDocument().document().outline().count();
    QAction* item = enabledImportItem(existing, QStringLiteral("OPML (QUR file import)"));
    ASSERT_TRUE(item);

    // The broken file stands between two sound ones, which shows that a failure does not stop the
    // files after it. "Notes.v2.opml" has a second dot to show that only the last extension is
    // dropped from the title.
    const QStringList chosen = {file(QStringLiteral("Plan.opml"), kOpml),
        file(QStringLiteral("broken.opml"), kOpml.left(kOpml.size() / 2)), file(QStringLiteral("Notes.v2.opml"), kOpml)};
    int asked = 0;
    // The runner stands in for the open panel and hands back the chosen paths. Counting its calls
    // shows that one panel serves all three files.
    delegate->setImportPanelRunner([&](ziv_file_import_plugin& plugin) {
        ++asked;
        EXPECT_EQ(plugin.identifier(), QStringLiteral("OPML (QUR file import)"));
        return chosen;
    });
    item->trigger();
    EXPECT_EQ(asked, 1);

    // The existing document and the two sound imports make three; the broken file adds none.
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
        // "inner" is missing from the expected list because textsUnderRoot reads only the level
        // below the root.
        EXPECT_EQ(textsUnderRoot(window), (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
    }
    // Sorting keeps the check free of the order in which the controller lists its documents. The
    // "[*]" is the place Qt reserves in a window title for the modified marker, and windowTitle
    // returns it as it was set.
    titles.sort();
    EXPECT_EQ(titles, (QStringList {QStringLiteral("Notes.v2 (converted)[*]"), QStringLiteral("Plan (converted)[*]")}));
    EXPECT_EQ(existing->outlinerDocument().document().outline().count(), existingCount);
}

// A file with nothing in it, or nothing but blanks, is told as empty in every format, rather than
// as broken XML, a document without text or an outline without topics; it opens no document and
// the open one stays as it was.
TEST_F(ImportEntryTest, AnEmptyFileIsToldAsEmptyInEveryFormat)
{
    DocumentWindow* existing = controller->openUntitledDocumentAndDisplay(true);
    ASSERT_TRUE(existing);
    const int existingCount = existing->outlinerDocument().document().outline().count();
    // Each identifier has to match a registered plug-in exactly, since enabledImportItem looks the
    // menu item up by it. The extension only serves to name the two test files.
    const struct {
        const char* identifier;
        const char* extension;
    } formats[] = {
        {"OPML (QUR file import)", "opml"},
        {"Raw XML (QUR file import)", "xml"},
        {"RTF/RTFD (QUR file import)", "rtf"},
        {"Doc (ziv file import)", "doc"},
        {"Text (QUR file import)", "txt"},
        {"ACTA/ACTA 7 (QUR file import)", "acta"},
        {"MORE (ziv file import)", "more"},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.identifier);
        QAction* item = enabledImportItem(existing, QString::fromLatin1(format.identifier));
        ASSERT_TRUE(item);
        const QString extension = QString::fromLatin1(format.extension);
        const QStringList names = {QStringLiteral("nothing.") + extension, QStringLiteral("blanks.") + extension};
        // The first file has no bytes at all, the second only spaces, a tab and line ends, so a
        // check for size zero alone would not cover both.
        const QStringList chosen = {file(names[0], QByteArray()), file(names[1], " \n\t\r\n  \n")};
        // A new runner is set on every pass because it refers to the list of chosen files, which
        // lives only for that pass.
        delegate->setImportPanelRunner([&](ziv_file_import_plugin&) { return chosen; });
        // Without this the messages of the formats before would add up, and the count of two below
        // would hold only for the first format.
        problems.clear();
        item->trigger();

        EXPECT_EQ(controller->documents().size(), 1u);
        ASSERT_EQ(problems.size(), 2);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(problems[i].toStdString());
            // Messages are expected in the order in which the files were chosen: the one for
            // "nothing" first, then the one for "blanks".
            EXPECT_TRUE(problems[i].contains(names[i]));
            EXPECT_TRUE(problems[i].endsWith(QStringLiteral("\nThe file is empty.")));
        }
        EXPECT_EQ(existing->outlinerDocument().document().outline().count(), existingCount);
    }
}

// The link holds only "list.txt", which has to be resolved against the folder of the link and not
// against the working directory of the test. The text comes from the target, while the title
// follows the name that was chosen, "link".
TEST_F(ImportEntryTest, ARelativeSymbolicLinkImportsTheFileItNames)
{
    const QString target = file(QStringLiteral("list.txt"), "one\n\ttwo\nthree");
    const QString link = home.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("list.txt"), link));
    ziv_file_import_plugin* text = importPlugin(QStringLiteral("Text (QUR file import)"));
    ASSERT_TRUE(text);
    ASSERT_TRUE(delegate->importFileFromPath(link, text));
    // No document was opened beforehand, so the only one in the list is the import and front() can
    // be taken as it.
    ASSERT_EQ(controller->documents().size(), 1u);
    DocumentWindow* window = controller->documents().front();
    // "two" is indented by a tab and so becomes a child of "one", which leaves it out of the first
    // level.
    EXPECT_EQ(textsUnderRoot(window), (QStringList {QStringLiteral("one"), QStringLiteral("three")}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("link (converted)[*]"));

    // A path with no file behind it fails with a message and adds no document. That the problems
    // hold exactly one entry also shows that the import through the link told nothing.
    EXPECT_FALSE(delegate->importFileFromPath(home.filePath(QStringLiteral("missing.txt")), text));
    EXPECT_EQ(controller->documents().size(), 1u);
    ASSERT_EQ(problems.size(), 1);
    (void)target;
}

// The converted title is given while the document has no file: once it is saved the title names
// the file it was saved to, as for any document.
TEST_F(ImportEntryTest, AnImportedDocumentOnceSavedIsTitledAfterItsFile)
{
    const QString path = file(QStringLiteral("list.txt"), "one\ntwo");
    ziv_file_import_plugin* text = importPlugin(QStringLiteral("Text (QUR file import)"));
    ASSERT_TRUE(text);
    ASSERT_TRUE(delegate->importFileFromPath(path, text));
    ASSERT_EQ(controller->documents().size(), 1u);
    DocumentWindow* window = controller->documents().front();
    // shownTitle gives the title without the "[*]" marker that windowTitle keeps.
    EXPECT_EQ(window->shownTitle(), QStringLiteral("list (converted)"));
    ScriptedQuestions questions;
    // The save path is answered by the script instead of a dialog. The document is given a pointer
    // to this local object, so the pointer has to be taken back before the test ends, which is
    // done right after the save.
    window->outlinerDocument().setQuestions(&questions);
    questions.savePath = home.filePath(QStringLiteral("List.ziv2"));
    EXPECT_TRUE(window->performAction(QStringLiteral("saveDocument:")));
    window->outlinerDocument().setQuestions(nullptr);
    // The name now comes from the file saved to, "List.ziv2" with its capital and extension, and
    // no longer from the imported "list.txt".
    EXPECT_EQ(window->windowTitle(), QStringLiteral("List.ziv2[*]"));
    EXPECT_FALSE(window->isWindowModified());
}

// A damaged file whose beginning can be read is imported as far as it goes, and the user is told
// that the document is not the whole file; a sound file is imported without a word.
TEST_F(ImportEntryTest, ADamagedFileReadInPartIsImportedAndTold)
{
    const QDir folder(home.path());
    // An RTFD document is a folder with its text in TXT.rtf. The folder has to be made first
    // because file() creates none.
    ASSERT_TRUE(folder.mkpath(QStringLiteral("pictured.rtfd")));
    // The text names the picture gone.png, which is never written into the folder; this is the
    // damage the "pictured.rtfd" case expects to be told about.
    file(QStringLiteral("pictured.rtfd/TXT.rtf"),
        "{\\rtf1 before\\par {{\\NeXTGraphic gone.png \\width100 \\height100}\xac}\\par after\\par}");
    struct Case {
        const char* name;
        QByteArray contents; // none: the file is already there
        const char* plugin;
        QStringList texts;
        const char* told; // empty: nothing is told
    };
    // The cut files end inside an open group in the middle of a word, and the "tw" read up to
    // there must still arrive as an item. In the RTFD case the missing picture keeps its place as
    // an item of its own, holding the object replacement character U+FFFC. The two sound files
    // expect silence. The ".doc" cases hold RTF text, which the Word import must read as well.
    const Case cases[] = {
        {"whole.rtf", "{\\rtf1 one\\par two\\par}", "RTF/RTFD (QUR file import)", {"one", "two"}, ""},
        {"cut.rtf", "{\\rtf1 one\\par {\\b tw", "RTF/RTFD (QUR file import)", {"one", "tw"}, "open groups"},
        {"pictured.rtfd", {}, "RTF/RTFD (QUR file import)", {"before", "\uFFFC", "after"}, "gone.png"},
        {"cutword.doc", "{\\rtf1 one\\par {\\i tw", "Doc (ziv file import)", {"one", "tw"}, "open groups"},
        {"wholeword.doc", "{\\rtf1 one\\par}", "Doc (ziv file import)", {"one"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        problems.clear();
        // A null byte array, which the empty braces in the table give, means that the path was
        // prepared above. Passing it to file() would try to write over the folder.
        const QString path = c.contents.isNull() ? home.filePath(QString::fromLatin1(c.name))
                                                 : file(QString::fromLatin1(c.name), c.contents);
        DocumentWindow* made = importedWindow(path, QString::fromLatin1(c.plugin));
        ASSERT_TRUE(made);
        // The shown rows are compared and not the level under the root, because "wholeword.doc"
        // has a single paragraph, which becomes the root itself.
        EXPECT_EQ(shownTexts(made), c.texts);
        // An empty string has its closing zero as its first character, so this is the case in
        // which nothing may be told.
        if (*c.told == 0) {
            EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains(QString::fromLatin1(c.name))) << problems[0].toStdString();
        EXPECT_TRUE(problems[0].contains(QStringLiteral("only the part that could be read"))) << problems[0].toStdString();
        EXPECT_TRUE(problems[0].contains(QString::fromLatin1(c.told))) << problems[0].toStdString();
    }
}

// A file of one line, or of one heading over the rest, is read as one top item, which the new
// document takes as its root: it shows that root, so no text of the file is hidden.
TEST_F(ImportEntryTest, AFileOfOneTopItemShowsItsText)
{
    struct Case {
        const char* name;
        QByteArray contents;
        const char* plugin;
        QStringList shown;
    };
    const QByteArray opml = "<?xml version=\"1.0\"?><opml version=\"2.0\"><body>";
    // Files with one top item and files with several are mixed, so both states of the root are
    // covered. "heading.txt" has one top item and must show three rows, the root among them;
    // "two.txt" has two top items and must show just those two, without a row for the root that
    // holds them.
    const Case cases[] = {
        {"line.txt", "just one line\n", "Text (QUR file import)", {"just one line"}},
        {"heading.txt", "Heading\n\tone\n\ttwo\n", "Text (QUR file import)", {"Heading", "one", "two"}},
        {"two.txt", "one\ntwo\n", "Text (QUR file import)", {"one", "two"}},
        {"paragraph.rtf", "{\\rtf1 one paragraph\\par}", "RTF/RTFD (QUR file import)", {"one paragraph"}},
        {"worded.doc", "{\\rtf1 one paragraph}", "Doc (ziv file import)", {"one paragraph"}},
        {"single.opml", opml + "<outline text=\"Only\"/></body></opml>", "OPML (QUR file import)", {"Only"}},
        {"headed.opml", opml + "<outline text=\"A\"><outline text=\"B\"/></outline></body></opml>",
            "OPML (QUR file import)", {"A", "B"}},
        {"flat.opml", opml + "<outline text=\"A\"/><outline text=\"B\"/></body></opml>", "OPML (QUR file import)",
            {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentWindow* made = importedWindow(file(QString::fromLatin1(c.name), c.contents), QString::fromLatin1(c.plugin));
        ASSERT_TRUE(made);
        EXPECT_EQ(shownTexts(made), c.shown);
        // The problems are not cleared between the cases, so the list must stay empty through the
        // whole table.
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    }
}

// The tag of each item must equal its position in the menu and so the index of its plug-in.
// importItem and the panel test rely on this when they go from an item to its plug-in.
TEST_F(ImportEntryTest, TheImportMenuListsTheRegisteredFormatsInOrder)
{
    DocumentWindow* window = controller->openUntitledDocumentAndDisplay(true);
    QMenu* menu = importMenu(window);
    ASSERT_TRUE(menu);
    const auto& plugins = delegate->importPluginManager().plugins();
    // This check stops the test when the counts differ, so the loop below runs only over a menu
    // that has one item for each plug-in.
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
    // Set before the first call that may touch the clippings, so that the user data folder lies
    // inside the temporary home. The object has a name so that the setting lasts until the test
    // ends.
    ScopedEnvironment data {"XDG_DATA_HOME", home.filePath(QStringLiteral("data"))};
    MemoryPasteboard image;
    // The pasteboard holds image data and no string. Both services must refuse it with the same
    // message, and neither may leave a document behind.
    image.setData(QByteArray("\x89PNG"), QStringLiteral("NSTIFFPboardType"));
    QString error;
    EXPECT_FALSE(delegate->addToNewDocument(image, &error));
    EXPECT_EQ(error, QStringLiteral("No valid pasteboard"));
    // Cleared so that the message left by the first call cannot satisfy the check after the
    // second.
    error.clear();
    EXPECT_FALSE(delegate->addToClippings(image, &error));
    EXPECT_EQ(error, QStringLiteral("No valid pasteboard"));
    EXPECT_TRUE(controller->documents().empty());

    MemoryPasteboard text;
    text.setString(QStringLiteral("clipped words"), StringPboardType);
    ASSERT_TRUE(delegate->addToNewDocument(text, &error));
    ASSERT_EQ(controller->documents().size(), 1u);
    DocumentWindow* fresh = controller->documents().front();
    // textsUnderRoot reads the items of the outline, so text still held by an editor has to be
    // stored in its item first.
    fresh->forceStoreCurrentEditingTextToItem();
    EXPECT_TRUE(textsUnderRoot(fresh).contains(QStringLiteral("clipped words"))) << textsUnderRoot(fresh).join(u'|').toStdString();

    // The clippings document is made at its path, then used again.
    ASSERT_TRUE(delegate->addToClippings(text, &error));
    DocumentWindow* clippings = controller->documentForPath(ApplicationDelegate::defaultClippingsPath());
    ASSERT_TRUE(clippings);
    MemoryPasteboard more;
    more.setString(QStringLiteral("second clip"), StringPboardType);
    ASSERT_TRUE(delegate->addToClippings(more, &error));
    // Getting the same window back shows that the second clip went to the document already open
    // and not to another one for the same path.
    EXPECT_EQ(controller->documentForPath(ApplicationDelegate::defaultClippingsPath()), clippings);
    clippings->forceStoreCurrentEditingTextToItem();
    // The title row stays first and the clips follow in the order in which they were added.
    EXPECT_EQ(textsUnderRoot(clippings),
        (QStringList {QStringLiteral("Default Clippings"), QStringLiteral("clipped words"), QStringLiteral("second clip")}));
}

} // namespace
} // namespace ziv::test

namespace ziv::test {
namespace {

// No panel runner is set here, so triggering the item opens the real dialog, and the plug-in's
// options view must be inside it while it is shown.
TEST_F(ImportEntryTest, TheRealOpenPanelShowsTheOptionsAndImportsTheChosenFile)
{
    DocumentWindow* existing = controller->openUntitledDocumentAndDisplay(true);
    ASSERT_TRUE(existing);
    const QString path = file(QStringLiteral("Outline.opml"), kOpml);
    QAction* item = importItem(existing, QStringLiteral("OPML (QUR file import)"));
    ASSERT_TRUE(item);
    ziv_file_import_plugin* plugin = delegate->importPluginManager().pluginAtIndex(menuItemTag(item));
    bool sawOptions = false;
    // The timer has to be set before the trigger, because the trigger does not return until the
    // modal dialog is closed. The callback then runs from the dialog's own event loop, where the
    // dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        sawOptions = plugin->accessoryView() && dialog->isAncestorOf(plugin->accessoryView());
        dialog->selectFile(path);
        // accept is a protected slot of QFileDialog, so it is called by name through the
        // meta-object system.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    item->trigger();
    EXPECT_TRUE(sawOptions);
    // A Qt widget deletes its children along with itself. The view must be without a parent again,
    // or it would go away with the dialog and be missing for the next import.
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
    // Both files describe the same outline in their own format: "first", then "inner" with a left
    // indent of 720, then "second" without an indent. The indent alone must make "inner" a child
    // of "first", so one set of checks serves both formats.
    const std::vector<Format> formats = {
        {QStringLiteral("RTF/RTFD (QUR file import)"),
            file(QStringLiteral("Notes.rtf"), "{\\rtf1 first\\par\n\\li720 inner\\par\n\\li0 second}")},
        {QStringLiteral("Doc (ziv file import)"),
            file(QStringLiteral("Report.doc"),
                makeWordDocument({{QStringLiteral("first")}, {QStringLiteral("inner"), 720}, {QStringLiteral("second")}}))},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.identifier.toStdString());
        QAction* item = enabledImportItem(existing, format.identifier);
        ASSERT_TRUE(item);
        delegate->setImportPanelRunner([&](ziv_file_import_plugin&) { return QStringList {format.path}; });
        // A copy of the list as it was before the trigger. The new window is the one not found in
        // it, which still works on the second pass, when the first import is open too.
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

namespace ziv::test {
namespace {

// Collects the "format" entry of each rule in a stylesheet, in order, so that a test can ask
// whether a certain kind of rule is present. Each entry of the array has to be a dictionary, since
// it is used without a check.
QStringList ruleFormats(const Value& rules)
{
    QStringList formats;
    for (const Value& rule : entriesOf(rules.toArray()))
        formats.append(rule.toDictionary()->stringForKey(QStringLiteral("format")));
    return formats;
}

TEST_F(ImportEntryTest, ActaAndMoreOutlinesFromTheImportMenuBecomeDocumentsAndBrokenOnesAreTold)
{
    DocumentWindow* existing = controller->openUntitledDocumentAndDisplay(true);
    ASSERT_TRUE(existing);
    // The document that choosing the file from the item opened, or null.
    auto importThroughMenu = [this](QAction* item, const QString& path) -> DocumentWindow* {
        // The state is brought up to date first, because triggering a disabled QAction does
        // nothing and the result would look like a failed import.
        ActionDispatcher::sharedDispatcher().validateItem(item);
        EXPECT_TRUE(item->isEnabled());
        // The path is captured by value, as the runner stays set in the delegate after this lambda
        // has returned.
        delegate->setImportPanelRunner([path](ziv_file_import_plugin&) { return QStringList {path}; });
        const auto before = controller->documents();
        item->trigger();
        for (DocumentWindow* window : controller->documents())
            if (std::find(before.begin(), before.end(), window) == before.end())
                return window;
        // Null means that no window was added, which is what the broken files further down expect.
        return nullptr;
    };

    // Acta: levels, a check mark, a bold face, a picture and numbered items.
    ActaFile acta;
    // The four records must give two top items: "Plan", with "Step" and the picture below it at
    // level 2, and "Next".
    acta.records.resize(4);
    acta.records[0].data = "Plan";
    acta.records[0].flags = 0x0001;
    acta.records[0].face = 0x01;
    acta.records[1].level = 2;
    acta.records[1].data = "Step";
    acta.records[2].level = 2;
    acta.records[2].kind = 2;
    acta.records[2].data = pngOfSize(3, 2);
    acta.records[3].data = "Next";
    acta.numbering = 0x0C00;
    QAction* actaItem = importItem(existing, QStringLiteral("ACTA/ACTA 7 (QUR file import)"));
    ASSERT_TRUE(actaItem);
    DocumentWindow* fromActa = importThroughMenu(actaItem, file(QStringLiteral("Plan.acta"), makeActaFile(acta)));
    ASSERT_TRUE(fromActa) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_EQ(fromActa->windowTitle(), QStringLiteral("Plan (converted)[*]"));
    EXPECT_EQ(textsUnderRoot(fromActa), (QStringList {QStringLiteral("Plan"), QStringLiteral("Next")}));
    OutlineItem* root = fromActa->outlinerDocument().document().outline().topItem();
    EXPECT_EQ(anyTextOf(root), QStringLiteral("Plan.acta")) << "the hidden root is named after the file";
    // The rule for numbering sits in the root's stylesheet for the item, while the rule for the
    // face is looked up below in the text stylesheet of "Plan" itself.
    EXPECT_TRUE(ruleFormats(root->objectForKeyDirectly(KeyStylesheet, FieldItem)).contains(QStringLiteral("list-style-type")));
    OutlineItem* plan = root->child();
    EXPECT_TRUE(plan->objectForKeyDirectly(KeyCheck, FieldItem).toBool());
    EXPECT_TRUE(ruleFormats(plan->objectForKeyDirectly(KeyStylesheet, FieldText)).contains(QStringLiteral("font-style")));
    // Both links are checked here because the picture is reached through them two lines further
    // down.
    ASSERT_TRUE(plan->child() && plan->child()->lower());
    EXPECT_EQ(anyTextOf(plan->child()), QStringLiteral("Step"));
    // A picture arrives as an attributed string of one character, and that character carries the
    // attachment.
    const Ref<AttributedString> picture = plan->child()->lower()->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    ASSERT_TRUE(picture && picture->length() == 1);
    EXPECT_TRUE(picture->attributeAtIndex(AttachmentAttributeName, 0).as<TextAttachment>());

    // MORE: a bold run re-applied after the stylesheets, a note, a page header.
    MoreFile more;
    more.topics.resize(3);
    // The literals are split because a hexadecimal escape takes in every hexadecimal digit after
    // it: without the break, the "B" or "b" that follows would become part of the escape. The
    // escapes must not show up in the text, which is expected as "Alpha bold".
    more.topics[0].text = "Alpha \x1b" "Bbold\x1b" "b";
    more.topics[1].level = 2;
    more.topics[1].text = "Beta";
    more.topics[1].flags = 0x0081;
    more.topics[1].note = "remember";
    more.topics[2].text = "Gamma";
    more.header = "Running head";
    QAction* moreItem = importItem(existing, QStringLiteral("MORE (ziv file import)"));
    ASSERT_TRUE(moreItem);
    DocumentWindow* fromMore = importThroughMenu(moreItem, file(QStringLiteral("Talk.more"), makeMoreFile(more)));
    ASSERT_TRUE(fromMore) << problems.join(u'\n').toStdString();
    EXPECT_EQ(textsUnderRoot(fromMore), (QStringList {QStringLiteral("Alpha bold"), QStringLiteral("Gamma")}));
    OutlineItem* alpha = fromMore->outlinerDocument().document().outline().topItem()->child();
    const Ref<AttributedString> alphaText = alpha->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    ASSERT_TRUE(alphaText);
    // The run takes the font of the item's text made bold (as bold as the installed faces allow).
    const Ref<Font> boldFont = alphaText->attributeAtIndex(FontAttributeName, 7).as<Font>();
    const Ref<Dictionary> fieldAttributes = static_cast<StyledItem*>(alpha)->textAttributesForField(FieldText);
    // Missing attributes give a null font, which the check below reports instead of the test
    // failing on a null pointer.
    const Ref<Font> fieldFont = fieldAttributes ? fieldAttributes->objectForKey(FontAttributeName).as<Font>() : nullptr;
    ASSERT_TRUE(boldFont && fieldFont);
    EXPECT_TRUE(boldFont->isEqual(*FontManager::sharedFontManager().convertFontToHaveTrait(fieldFont, BoldFontMask)))
        << boldFont->fontName().toStdString() << " over " << fieldFont->fontName().toStdString();
    const Ref<Font> plainFont = alphaText->attributeAtIndex(FontAttributeName, 0).as<Font>();
    // The plain part may have no font of its own or the same one as the field; only a different
    // font would be wrong.
    EXPECT_TRUE(!plainFont || plainFont->isEqual(*fieldFont)) << "the rest keeps the stylesheet's font: " << (plainFont ? plainFont->description().toStdString() : "") << " / " << fieldFont->description().toStdString();
    // This attribute is expected to be gone from the text by the time the import has finished.
    EXPECT_TRUE(alphaText->attributeAtIndex(QStringLiteral("ziv text attributes for post process"), 0).isNil());
    ASSERT_TRUE(alpha->child());
    // The note of the topic lands in the comment field of its item, and so does not show up among
    // the texts that anyTextOf reads.
    EXPECT_EQ(alpha->child()->objectForKeyDirectly(KeyValue, FieldComment).as<AttributedString>()->string(), QStringLiteral("remember"));
    const Ref<Dictionary> printOptions = fromMore->outlinerDocument().documentAttributes().printOptions();
    ASSERT_TRUE(printOptions);
    // The page header belongs to the document's print options and not to an item of the outline.
    EXPECT_EQ(printOptions->objectForKey(QStringLiteral("headers string")).as<AttributedString>()->string(), QStringLiteral("Running head"));

    // Broken files: told with the reason, and no document.
    const auto count = controller->documents().size();
    ActaFile cut = acta;
    // The record claims 100000 bytes while its text "Step" has four. The claimed length must come
    // back in the message. The change is made to a copy, so the sound outline stays as it was.
    cut.records[1].dataLength = 100000;
    EXPECT_FALSE(importThroughMenu(actaItem, file(QStringLiteral("Cut.acta"), makeActaFile(cut))));
    MoreFile far = more;
    // The offset points about a gigabyte into a file that is far smaller, so the text of the first
    // topic cannot lie inside it.
    far.topics[0].textOffset = 0x40000000;
    EXPECT_FALSE(importThroughMenu(moreItem, file(QStringLiteral("Far.more"), makeMoreFile(far))));
    EXPECT_EQ(controller->documents().size(), count);
    // Two messages in all, one for each broken file, which also means that the sound MORE file was
    // imported without one.
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("Cut.acta")) && problems[0].contains(QStringLiteral("100000 bytes")))
        << problems[0].toStdString();
    EXPECT_TRUE(problems[1].contains(QStringLiteral("Far.more")) && problems[1].contains(QStringLiteral("outside the file")))
        << problems[1].toStdString();
}

// A ".doc" that holds an Office Open XML document, chosen in the Word document import's panel,
// opens with its paragraph indents as the outline; one whose zip is cut short is told as damaged
// and opens nothing beside what is open.
TEST_F(ImportEntryTest, OfficeOpenXmlDocumentsImportThroughTheWordItem)
{
    DocumentWindow* existing = controller->openUntitledDocumentAndDisplay(true);
    ASSERT_TRUE(existing);
    const int existingCount = existing->outlinerDocument().document().outline().count();
    QAction* item = enabledImportItem(existing, QStringLiteral("Doc (ziv file import)"));
    ASSERT_TRUE(item);
    DocxParts parts;
    // The indents 0, 720, 720 and 0 must put "Ship" and "Rest" under "Goals" and leave "Later"
    // beside it.
    parts.body = docxParagraph("Goals") + docxParagraph("Ship", "<w:ind w:left=\"720\"/>")
        + docxParagraph("Rest", "<w:ind w:left=\"720\"/>") + docxParagraph("Later");
    const QByteArray docx = makeDocx(parts);
    const QString goals = file(QStringLiteral("Goals.doc"), docx);
    QString offered;
    // Set before the trigger, since the real dialog blocks until it is accepted. The first name
    // filter is only noted here and is checked once the dialog has closed.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        offered = dialog->nameFilters().value(0);
        dialog->selectFile(goals);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    problems.clear();
    item->trigger();
    EXPECT_TRUE(offered.contains(QStringLiteral("*.doc"))) << offered.toStdString();
    ASSERT_EQ(controller->documents().size(), 2u);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // Two documents are open, so the import is whichever of them is not the one opened at the
    // start.
    DocumentWindow* imported = controller->documents()[0] == existing ? controller->documents()[1] : controller->documents()[0];
    EXPECT_EQ(imported->windowTitle(), QStringLiteral("Goals (converted)[*]"));
    EXPECT_EQ(textsUnderRoot(imported), (QStringList {QStringLiteral("Goals"), QStringLiteral("Later")}));
    EXPECT_EQ(shownTexts(imported),
        (QStringList {QStringLiteral("Goals"), QStringLiteral("Ship"), QStringLiteral("Rest"), QStringLiteral("Later")}));

    // A zip archive is read from the record at its very end, 22 bytes long when it has no comment.
    // Dropping the last 40 bytes takes that record away, while the start of the file still looks
    // like a zip.
    const QStringList cut = {file(QStringLiteral("Cut.doc"), docx.left(docx.size() - 40))};
    // From here on a runner answers in place of the dialog, so the same item can be triggered
    // without a timer.
    delegate->setImportPanelRunner([&](ziv_file_import_plugin&) { return cut; });
    item->trigger();
    EXPECT_EQ(controller->documents().size(), 2u);
    // The problems were empty after the sound import, so the single message belongs to the cut
    // file.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("Cut.doc")) && problems[0].contains(QStringLiteral("damaged")))
        << problems[0].toStdString();
    EXPECT_EQ(existing->outlinerDocument().document().outline().count(), existingCount);
}

} // namespace
} // namespace ziv::test
