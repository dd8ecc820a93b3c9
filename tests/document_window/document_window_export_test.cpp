// The export command of a document window: the menu item opens the save panel with the format
// pop-up and the chosen format's options, the confirmed panel writes the file from the live
// document, and a failed export says so and changes nothing.
#include "window_test_support.h"

#include "Plugins_non_bundled/DocumentPluginManagers.h"
#include "Plugins_non_bundled/FileImport/OPML/DocumentImportOpml.h"
#include "Plugins_non_bundled/FileImport/RTF/DocumentImportRtf.h"
#include "Plugins_non_bundled/PluginOptionsView.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/ParagraphStyle.h"
#include "views/outline/OutlineViewItemCell.h"
#include "document_window/ExportPanel.h"
#include "model/ModelDefaults.h"
#include "platform/services/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>

#include "support/qt_printers.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// Stands for the file dialog: remembers what the window set and ends when the test says so.
class FakeExportPanel : public ExportPanel {
public:
    void setRequiredFileType(const QString& extension) override { required = extension; }
    void setAccessoryView(QWidget* view) override { accessory = view; }
    QWidget* accessoryView() const override { return accessory; }
    QString requiredFileType() const override { return required; }
    // Nothing is shown and no event loop runs: the sheet's name and callback are kept, so the
    // export stays pending until a test calls finish. That leaves room to change the format or
    // look at the panel while it counts as open.
    void beginSheet(QWidget*, const QString& name, DidEnd end) override
    {
        proposedName = name;
        didEnd = std::move(end);
    }
    // Plays the user's answer by calling the kept callback directly, so the window has handled it
    // by the time finish returns. In these tests code 1 with a path confirms the save, and code 0
    // with an empty path cancels it.
    void finish(int code, const QString& path)
    {
        // Guards against finishing before beginSheet ran, as calling an empty callback would not
        // do. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(didEnd);
        didEnd(code, path);
    }

    QString required;
    // A borrowed pointer: the view belongs to the window, and the fake neither reparents nor
    // deletes it.
    QWidget* accessory = nullptr;
    QString proposedName;
    DidEnd didEnd;
};

// The user defaults of one test, so the saved plug-in options go nowhere else.
struct TestDefaults {
    // Puts the defaults in a file inside the test's temporary folder, then installs them globally.
    // Only the address is handed over, so this object has to outlive every export that may read or
    // save options.
    explicit TestDefaults(const QTemporaryDir& dir)
        : defaults(dir.filePath(QStringLiteral("defaults")))
    {
        model_defaults::setUserDefaults(&defaults);
    }
    // The destructor body runs before the member is destroyed, so the global pointer is cleared
    // while the defaults it names still exist.
    ~TestDefaults() { model_defaults::setUserDefaults(nullptr); }
    UserDefaults defaults;
};

// An open document window whose export panel is the fake one. Tests pick a format with
// chooseFormat, start the command with exportFromTheMenu, and then answer through panel.
struct ExportingWindow {
    explicit ExportingWindow(const QTemporaryDir& dir, int count = 5)
        : open(writePackage(dir.path(), count))
    {
        open.show();
        activate(window());
        // The factory captures this, so the object must stay where it was built: moving it would
        // leave the window writing to an old address. Each call makes a new fake and points panel
        // at it, so a reference taken from an earlier export must not be used after the next one.
        window().setExportPanelFactory([this] {
            auto made = std::make_unique<FakeExportPanel>();
            // The raw pointer is taken before the return gives ownership away. From then on it is
            // good only for as long as the new owner keeps the fake.
            panel = made.get();
            return made;
        });
    }
    DocumentWindow& window() { return *open.window; }
    // Goes from identifier to plug-in index, and from there to the pop-up row whose item data
    // holds that index. Row numbers are not assumed to equal plug-in indexes, so separators or
    // another order in the pop-up would do no harm.
    void chooseFormat(const QString& identifier)
    {
        const auto& plugins = window().exportPluginManager().plugins();
        for (size_t i = 0; i < plugins.size(); ++i)
            if (plugins[i]->identifier() == identifier)
                window().fileFormatPopUp()->setCurrentIndex(window().fileFormatPopUp()->findData(int(i)));
        // With an unknown identifier the loop selects nothing and the pop-up keeps its earlier
        // row, so the outcome is read back through the window rather than taken for granted.
        ASSERT_EQ(window().exportPluginManager().pluginAtIndex(window().exportFileFormat())->identifier(), identifier);
    }
    void exportFromTheMenu()
    {
        QAction* item = window().menuItemWithAction(QStringLiteral("exportFile:"));
        ASSERT_TRUE(item);
        // Enabling is decided when the menu is validated, which a user causes by opening it. The
        // test has to do that itself before it reads isEnabled, and triggering a disabled QAction
        // would do nothing.
        window().validateMenu(window().menuNamed(QStringLiteral("File")));
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        ASSERT_TRUE(panel);
    }

    OpenWindow open;
    FakeExportPanel* panel = nullptr;
};

} // namespace

// Runs the whole route: format, menu command, panel, file. The file is then read with the OPML
// importer, so the checks are on the outline that comes back and not on the exact XML.
TEST(DocumentWindowExport, TheMenuCommandWritesTheOutlineInTheChosenFormat)
{
    QTemporaryDir dir;
    // Declared after the folder and before the window. Destruction goes the other way, so the
    // window closes while its defaults are still installed, and the folder is removed last.
    TestDefaults defaults(dir);
    ExportingWindow exporting(dir);
    DocumentWindow& window = exporting.window();
    exporting.chooseFormat(QStringLiteral("OPML (QUR file export)"));
    exporting.exportFromTheMenu();
    FakeExportPanel& panel = *exporting.panel;
    EXPECT_EQ(panel.required, QStringLiteral("opml"));
    EXPECT_EQ(panel.accessory, window.fileFormatView());
    // The proposed name comes without an extension, which the panel gets separately as the
    // required file type.
    EXPECT_EQ(panel.proposedName, QStringLiteral("doc"));

    const QString path = dir.filePath(QStringLiteral("out.opml"));
    panel.finish(1, path);
    EXPECT_TRUE(exporting.open.questions.problems.isEmpty()) << exporting.open.questions.problems.join(u'\n').toStdString();

    DocumentImportOpml importer;
    const Ref<Dictionary> result = importer.importFrom(path);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    // The package's top item is shown: it is the single top element, the items under it.
    const Ref<Array> top = result->arrayForKey(QStringLiteral("outline"));
    ASSERT_EQ(top->count(), 1);
    const Ref<Array> children = top->objectAtIndex(0).toDictionary()->arrayForKey(QStringLiteral("descendants"));
    ASSERT_TRUE(children);
    ASSERT_EQ(children->count(), 5);
    const Ref<Dictionary> items = result->dictionaryForKey(QStringLiteral("items"));
    for (qsizetype i = 0; i < children->count(); ++i) {
        // Outline nodes hold just an ID, while the fields are in the items dictionary under that
        // number written as decimal text: ID 12 is looked up as "12".
        const QString id = QString::number(children->objectAtIndex(i).toDictionary()->objectForKey(QStringLiteral("ID")).toUInt64());
        const Value text = DocumentImportExportBase::objectForKey(KeyValue, FieldText, items->dictionaryForKey(id));
        EXPECT_EQ(text.as<AttributedString>()->string(), QStringLiteral("item %1").arg(i));
    }
    // The options went to the user defaults when the panel ended.
    EXPECT_TRUE(defaults.defaults.dictionaryForKey(kFileExportPluginDefaultsKey));
}

// Changes the format while the panel is open, then cancels. At every stage the parent widget of an
// options view tells whether it sits in the format view.
TEST(DocumentWindowExport, ChoosingAFormatSwapsTheOptionsViewAndTheExtension)
{
    QTemporaryDir dir;
    TestDefaults defaults(dir);
    ExportingWindow exporting(dir);
    DocumentWindow& window = exporting.window();
    exporting.chooseFormat(QStringLiteral("Text (QUR file export)"));
    exporting.exportFromTheMenu();
    FakeExportPanel& panel = *exporting.panel;
    EXPECT_EQ(panel.required, QStringLiteral("txt"));
    auto* text = window.exportPluginManager().pluginAtIndex(window.exportFileFormat());
    // The plug-in is kept in a variable because its view is looked at again after another format
    // has replaced it.
    ASSERT_TRUE(text->accessoryView());
    EXPECT_EQ(text->accessoryView()->parentWidget(), window.fileFormatView());
    const int withOptions = window.fileFormatView()->height();
    EXPECT_GT(withOptions, 32);

    exporting.chooseFormat(QStringLiteral("OPML (QUR file export)"));
    // Called outright, so the result does not hang on which pop-up signal drives it:
    // setCurrentIndex from code emits currentIndexChanged but not activated, which is kept for a
    // user's choice.
    window.changeFileFormat();
    EXPECT_EQ(panel.required, QStringLiteral("opml"));
    EXPECT_NE(text->accessoryView()->parentWidget(), window.fileFormatView());

    // Cancelling takes every options view out and writes nothing.
    panel.finish(0, QString());
    // Goes through all plug-ins and not just the two chosen here, so a view left behind by any of
    // them shows up. Asking hasOptionsView first keeps formats without options out of the
    // parentWidget call.
    for (auto* plugin : window.exportPluginManager().plugins())
        if (plugin->hasOptionsView())
            EXPECT_NE(plugin->accessoryView()->parentWidget(), window.fileFormatView());
    // A Qt parent deletes its children, so the format view has to be back under the window before
    // a panel that held it can go.
    EXPECT_EQ(window.fileFormatView()->parentWidget(), &window);
}

TEST(DocumentWindowExport, AFailedExportSaysSoAndLeavesTheDocumentAsItWas)
{
    QTemporaryDir dir;
    TestDefaults defaults(dir);
    ExportingWindow exporting(dir);
    DocumentWindow& window = exporting.window();
    // The count and the edited state are noted before the export and compared afterwards, so the
    // test does not depend on whether a newly opened document counts as edited.
    const int count = window.outlinerDocument().document().outline().count();
    const bool edited = window.outlinerDocument().isDocumentEdited();
    exporting.chooseFormat(QStringLiteral("Text (QUR file export)"));
    exporting.exportFromTheMenu();
    // None of the folders in this path exist, so the file cannot be opened for writing. The panel
    // itself is confirmed normally, which places the failure in the export.
    exporting.panel->finish(1, dir.filePath(QStringLiteral("no/such/folder/out.txt")));
    // An ASSERT, because the next check reads the first entry and must not run on an empty list.
    ASSERT_EQ(exporting.open.questions.problems.size(), 1);
    EXPECT_TRUE(exporting.open.questions.problems[0].startsWith(QStringLiteral("File export failed")));
    EXPECT_EQ(window.outlinerDocument().document().outline().count(), count);
    EXPECT_EQ(window.outlinerDocument().isDocumentEdited(), edited);
}

TEST(DocumentWindowExport, TheRequestGivesTheFormatTheLiveTree)
{
    QTemporaryDir dir;
    TestDefaults defaults(dir);
    ExportingWindow exporting(dir, 3);
    DocumentWindow& window = exporting.window();
    exporting.chooseFormat(QStringLiteral("Text (QUR file export)"));
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    // Writes without a panel, using the format now selected in the pop-up.
    ASSERT_TRUE(window.exportFileToPath(path));
    // Each line starts with the label the outline shows, then the text.
    const QStringList lines = QString::fromUtf8(fileContents(path)).split(u'\n');
    // Four lines are the top item and its three children. A line break after the last item would
    // make split return a fifth, empty string.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].startsWith(u'\t') && lines[1].endsWith(QStringLiteral(" item 0"))) << lines[1].toStdString();

    auto* text = dynamic_cast<DocumentPluginWithOptions*>(window.exportPluginManager().pluginAtIndex(window.exportFileFormat()));
    ASSERT_TRUE(text);
    // Changes the option on the plug-in itself, with no check box involved. The second export
    // overwrites the same file, so the text compared below can only come from the new setting.
    text->parameterDidChange(QStringLiteral("includes labels"), false);
    ASSERT_TRUE(window.exportFileToPath(path));
    EXPECT_EQ(QString::fromUtf8(fileContents(path)), QStringLiteral("top\n\titem 0\n\titem 1\n\titem 2"));
}

// Builds a document holding one of each thing the format has to carry, writes it as OPML and
// imports it again. Items are found by their text in the import result.
TEST(DocumentWindowExport, AnOpmlOfTheLiveDocumentReadsBackWithChecksCommentsColumnsAndNesting)
{
    QTemporaryDir dir;
    TestDefaults defaults(dir);
    ExportingWindow exporting(dir, 3);
    DocumentWindow& window = exporting.window();
    Document& document = window.outlinerDocument().document();
    // A user column, a check, a comment and a grandchild.
    document.columns().addColumnWithIdentifier(QStringLiteral("column_due"), 80, QStringLiteral("text"), true, true,
        QString(), ColumnOutline, Value(AttributedString::create(QStringLiteral("Due"))));
    // The column set including the new column is stored under the document's "document.columns"
    // attribute as well, so the attribute and the live columns agree when the export starts.
    document.setAttribute(Value(document.columns().columnsDictionary()), QStringLiteral("document.columns"));
    ControllerItem* first = itemNamed(window, QStringLiteral("item 0"));
    ControllerItem* second = itemNamed(window, QStringLiteral("item 1"));
    ASSERT_TRUE(first && second);
    first->setObject(Value(true), KeyCheck, FieldItem);
    // The ampersand has to be escaped in XML, so getting this comment back unchanged proves both
    // the escaping and the unescaping.
    first->setObject(Value(AttributedString::create(QStringLiteral("a note & more"))), KeyValue, FieldComment);
    second->setObject(Value(AttributedString::create(QStringLiteral("tomorrow"))), KeyValue, QStringLiteral("column_due"));
    Ref<OutlineViewItem> grandchild = OutlineViewItem::initWithDocument(&window.outlinerDocument());
    grandchild->setObject(Value(QStringLiteral("deeper")), KeyValue, FieldText);
    // The new item is first hung under its parent and then added to the outline, so it already has
    // its place in the tree when the outline takes it in.
    second->insertChildItem(grandchild.get());
    document.outline().addItem(grandchild.get(), true, true);

    exporting.chooseFormat(QStringLiteral("OPML (QUR file export)"));
    const QString path = dir.filePath(QStringLiteral("live.opml"));
    ASSERT_TRUE(window.exportFileToPath(path));
    DocumentImportOpml importer;
    const Ref<Dictionary> result = importer.importFrom(path);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    const Ref<Dictionary> items = result->dictionaryForKey(QStringLiteral("items"));
    // Looks through all imported items for one with exactly this text and gives null if there is
    // none. The loop does not stop at a match, so with equal texts the last one visited would win;
    // the texts in this test are distinct.
    auto itemTexted = [&items](const QString& text) -> Ref<Dictionary> {
        Ref<Dictionary> found;
        items->forEach([&](const QString&, const Value& value) {
            const auto string = DocumentImportExportBase::objectForKey(KeyValue, FieldText, value.toDictionary()).as<AttributedString>();
            if (string && string->string() == text)
                found = value.toDictionary();
        });
        return found;
    };
    const Ref<Dictionary> a = itemTexted(QStringLiteral("item 0"));
    const Ref<Dictionary> b = itemTexted(QStringLiteral("item 1"));
    ASSERT_TRUE(a && b && itemTexted(QStringLiteral("deeper")));
    EXPECT_TRUE(DocumentImportExportBase::objectForKey(KeyCheck, FieldItem, a).toBool());
    EXPECT_EQ(DocumentImportExportBase::objectForKey(KeyValue, FieldComment, a).as<AttributedString>()->string(),
        QStringLiteral("a note & more"));
    // The import names the column after its title and not by the identifier it had in the
    // document: the UTF-16 units of "Due" in hexadecimal are 0044, 0075 and 0065, giving
    // column_004400750065 in place of column_due.
    const Value due = DocumentImportExportBase::objectForKey(KeyValue, QStringLiteral("column_004400750065"), b);
    ASSERT_TRUE(due.as<AttributedString>());
    EXPECT_EQ(due.as<AttributedString>()->string(), QStringLiteral("tomorrow"));
    // "deeper" is the child of "item 1": its node sits under b's node.
    const QString written = QString::fromUtf8(fileContents(path));
    // The match needs the node of "item 1" to end in ">" and not "/>", with the child on the very
    // next line. It also needs Due to be the last attribute, so a change in attribute order or
    // indentation fails here too.
    EXPECT_TRUE(written.contains(QStringLiteral("Due=\"tomorrow\">\n    <outline text=\"deeper\"")))
        << written.toStdString();
}

// Uses OpenWindow without a panel factory, so the window makes its own panel around a QFileDialog.
// One export is accepted and a second rejected, and the format view has to come home both times.
TEST(DocumentWindowExport, TheRealSavePanelCarriesTheFormatViewAndWritesWhereTheUserSaid)
{
    QTemporaryDir dir;
    TestDefaults defaults(dir);
    OpenWindow open(writePackage(dir.path(), 2));
    open.show();
    DocumentWindow& window = *open.window;
    const auto& plugins = window.exportPluginManager().plugins();
    for (size_t i = 0; i < plugins.size(); ++i)
        if (plugins[i]->identifier() == QStringLiteral("Text (QUR file export)"))
            window.fileFormatPopUp()->setCurrentIndex(window.fileFormatPopUp()->findData(int(i)));
    window.exportFile();
    // The dialog is found as a descendant of the window, so it has to be parented there.
    QFileDialog* dialog = window.findChild<QFileDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isAncestorOf(window.fileFormatView())) << "the format pop-up and options sit in the panel";
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("txt"));
    // A name typed without the extension gets the format's.
    dialog->selectFile(dir.filePath(QStringLiteral("typed")));
    // accept is protected in QFileDialog, so it is invoked by name through the meta-object system.
    QMetaObject::invokeMethod(dialog, "accept");
    // Lets queued events run before the file and the view's parent are checked.
    QApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("typed.txt"))));
    EXPECT_EQ(window.fileFormatView()->parentWidget(), &window) << "the window has its view back";
    // The next export makes a new panel; the old one goes then.
    window.exportFile();
    // The first dialog may still be a hidden child of the window, and findChild could return that
    // one. Visibility tells the new dialog from it.
    QFileDialog* second = nullptr;
    for (QFileDialog* candidate : window.findChildren<QFileDialog*>())
        if (candidate->isVisible())
            second = candidate;
    ASSERT_TRUE(second);
    second->reject();
    QApplication::processEvents();
    EXPECT_EQ(window.fileFormatView()->parentWidget(), &window);
}

// Looks at the inputs handed to a format instead of a written file: first with all parts
// requested, then with none.
TEST(DocumentWindowExport, TheFullRequestCarriesLayoutDescriptionsAndOnlyLinkedColumns)
{
    QTemporaryDir dir;
    TestDefaults defaults(dir);
    ExportingWindow exporting(dir, 2);
    DocumentWindow& window = exporting.window();
    Document& document = window.outlinerDocument().document();
    ControllerItem* item = itemNamed(window, QStringLiteral("item 0"));
    ASSERT_TRUE(item);
    // Three fields for three outcomes: the bare prefix stays although no column has that name,
    // column_removed has no column and goes, and column_due stays because its column is added
    // below.
    item->setObject(Value(QStringLiteral("kept")), KeyValue, QStringLiteral("column_"));
    item->setObject(Value(QStringLiteral("gone")), KeyValue, QStringLiteral("column_removed"));
    item->setObject(Value(QStringLiteral("linked")), KeyValue, QStringLiteral("column_due"));
    const QString id = QString::number(item->uniqueIdValue());

    // The document's column set is "document.columns": a field of a column it no longer has goes.
    document.columns().addColumnWithIdentifier(QStringLiteral("column_due"), 80, QStringLiteral("text"), true, true,
        QString(), ColumnOutline, Value(AttributedString::create(QStringLiteral("Due"))));
    // Has to exist before exportInputs is called, as the line about the dropped field is logged
    // during that call.
    LogLines log;
    ExportInputs inputs = window.exportInputs(ExportRequestAllParts);
    Ref<Dictionary> record = inputs.items->dictionaryForKey(id);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->containsKey(QStringLiteral("column_removed")));
    EXPECT_TRUE(log.contains(QStringLiteral("*** remove unlinked field: column_removed")));
    EXPECT_TRUE(record->containsKey(QStringLiteral("column_"))) << "seven characters are never dropped";
    EXPECT_TRUE(record->containsKey(QStringLiteral("column_due")));

    const Ref<Dictionary> itemField = record->dictionaryForKey(FieldItem);
    // The keys are layout values the item field carries when all parts are requested. Each is
    // checked separately and printed on failure, so a missing one is named.
    for (const char* key : {"handle frame", "checkbox frame", "label frame", "text frame", "comment frame",
             "minimum content offset", "style sheets cache"})
        EXPECT_TRUE(itemField->containsKey(QString::fromLatin1(key))) << key;
    // Record entries that are not dictionaries are passed over; every field that is one must carry
    // both its description and its background color.
    record->forEach([](const QString& field, const Value& value) {
        if (const Ref<Dictionary> fieldDictionary = value.toDictionary()) {
            EXPECT_TRUE(fieldDictionary->containsKey(QStringLiteral("description"))) << field.toStdString();
            EXPECT_TRUE(fieldDictionary->containsKey(QStringLiteral("field background color"))) << field.toStdString();
        }
    });
    EXPECT_FALSE(inputs.attributes->containsKey(QStringLiteral("_alternating row color 0")));
    EXPECT_TRUE(inputs.attributes->stringForKey(QStringLiteral("_color_label_colors")).endsWith(QStringLiteral("}\n\n")));
    EXPECT_TRUE(inputs.attributes->arrayForKey(QStringLiteral("_serialized dictionaries of all columns")));

    // The records are copies: what a format does to them never reaches the item.
    itemField->setObject(Value(true), KeyCheck);
    // Reads the live item after the check was set in the exported record. Sharing the dictionary
    // would make this true, and a format could then alter the document while writing.
    EXPECT_FALSE(item->objectForKeyDirectly(KeyCheck, FieldItem).toBool());
    // A format that reads none of the parts gets the fields alone.
    record = window.exportInputs(0).items->dictionaryForKey(id);
    // With no part requested the item and text fields are still there, but without the layout and
    // description entries seen above.
    EXPECT_FALSE(record->dictionaryForKey(FieldItem)->containsKey(QStringLiteral("text frame")));
    EXPECT_FALSE(record->dictionaryForKey(FieldText)->containsKey(QStringLiteral("description")));
}

namespace {

// An import result as "text(child, child(grandchild))".
QString importedTree(const Ref<Dictionary>& result, const Ref<Array>& nodes = nullptr)
{
    // The first call has no list and starts at the top of the outline; the recursive calls pass
    // the descendants of one node.
    const Ref<Array> list = nodes ? nodes : result->arrayForKey(QStringLiteral("outline"));
    QStringList parts;
    for (const Value& entry : *list) {
        const Ref<Dictionary> node = entry.toDictionary();
        // A node gives the nesting and its ID, and the text comes from the items dictionary. The
        // result is passed down unchanged so that every level can look its items up.
        const Ref<Dictionary> item = result->dictionaryForKey(QStringLiteral("items"))
                                         ->dictionaryForKey(QString::number(node->objectForKey(QStringLiteral("ID")).toUInt64()));
        const auto text = DocumentImportExportBase::objectForKey(KeyValue, FieldText, item).as<AttributedString>();
        // An item without text shows as "?", so it stays visible in the compared string instead of
        // vanishing from it.
        QString part = text ? text->string() : QStringLiteral("?");
        // Brackets appear when a node has a descendants array: "item 1" with the child "deeper"
        // gives "item 1(deeper)", and a leaf without one gives its bare text.
        if (const Ref<Array> children = node->arrayForKey(QStringLiteral("descendants")))
            part += u'(' + importedTree(result, children) + u')';
        parts.append(part);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Switches from RTFD to plain RTF with a real click on the options view in the open panel, then
// imports the file and compares the tree as one string, with labels and without.
TEST(DocumentWindowExport, RtfFromTheMenuFollowsItsRtfdSwitchAndReadsBackAsTheOutline)
{
    QTemporaryDir dir;
    TestDefaults defaults(dir);
    ExportingWindow exporting(dir, 3);
    DocumentWindow& window = exporting.window();
    ControllerItem* second = itemNamed(window, QStringLiteral("item 1"));
    ASSERT_TRUE(second);
    Ref<OutlineViewItem> grandchild = OutlineViewItem::initWithDocument(&window.outlinerDocument());
    grandchild->setObject(Value(QStringLiteral("deeper")), KeyValue, FieldText);
    second->insertChildItem(grandchild.get());
    window.outlinerDocument().document().outline().addItem(grandchild.get(), true, true);
    // Laid out as a structure change would.
    OutlineItem* top = window.outlinerDocument().document().outline().topItem();
    // The new item was added straight to the model, so its offsets have to be worked out here; the
    // RTF indents, and the nesting read back from them, rest on the layout.
    OutlineViewItemCell::cellOf(top)->recursiveUpdateMinOffsetsToCalculateLayout(top);
    exporting.chooseFormat(QStringLiteral("RTF (QUR file export)"));
    exporting.exportFromTheMenu();
    FakeExportPanel& panel = *exporting.panel;
    EXPECT_EQ(panel.required, QStringLiteral("rtfd"));
    auto* rtf = dynamic_cast<DocumentPluginWithOptions*>(window.exportPluginManager().pluginAtIndex(window.exportFileFormat()));
    ASSERT_TRUE(rtf);
    auto* view = dynamic_cast<PluginOptionsView*>(rtf->accessoryView());
    ASSERT_TRUE(view && view->parentWidget() == window.fileFormatView());
    auto* rtfd = qobject_cast<QCheckBox*>(view->controlForKey(QStringLiteral("save as RTFD")));
    ASSERT_TRUE(rtfd && rtfd->isChecked());
    // Clicks near the left edge, where the box is drawn. A check box answers clicks on its box and
    // label but not on empty space beyond them, so the middle of a wide one could miss.
    QTest::mouseClick(rtfd, Qt::LeftButton, {}, QPoint(8, rtfd->height() / 2));
    EXPECT_FALSE(rtfd->isChecked());
    EXPECT_EQ(panel.required, QStringLiteral("rtf")) << "the switch tells the panel";

    const QString path = dir.filePath(QStringLiteral("out.rtf"));
    panel.finish(1, path);
    EXPECT_TRUE(exporting.open.questions.problems.isEmpty()) << exporting.open.questions.problems.join(u'\n').toStdString();
    // The RTF signature at the start of the path's own contents shows that a single file was
    // written there and not a folder.
    EXPECT_TRUE(fileContents(path).startsWith("{\\rtf1"));
    DocumentImportRtf importer;
    const Ref<Dictionary> result = importer.importFrom(path);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    // The shown top item and its children start at the left edge (no indent is below 0); the
    // grandchild is indented. Each item's label (the outline's list label) precedes its text.
    EXPECT_EQ(importedTree(result), QStringLiteral("\u25B8top, \u2022item 0, \u25B8item 1(deeper), \u2022item 2"));

    rtf->parameterDidChange(QStringLiteral("includes labels"), false);
    ASSERT_TRUE(window.exportFileToPath(path));
    // The same tree without the label characters, so turning labels off leaves the nesting as it
    // was.
    EXPECT_EQ(importedTree(importer.importFrom(path)), QStringLiteral("top, item 0, item 1(deeper), item 2"));
}

TEST(DocumentWindowExport, RtfInColumnsFromTheMenuWritesATableRowPerItem)
{
    QTemporaryDir dir;
    TestDefaults defaults(dir);
    ExportingWindow exporting(dir, 3);
    exporting.chooseFormat(QStringLiteral("RTF with multiple columns (QUR file export)"));
    exporting.exportFromTheMenu();
    EXPECT_EQ(exporting.panel->required, QStringLiteral("rtf"));
    const QString path = dir.filePath(QStringLiteral("table.rtf"));
    exporting.panel->finish(1, path);
    EXPECT_TRUE(exporting.open.questions.problems.isEmpty()) << exporting.open.questions.problems.join(u'\n').toStdString();
    // The file is parsed into an attributed string because table membership is not in the plain
    // text: it is held by the paragraph styles.
    const Ref<AttributedString> table = attributedStringWithRTF(fileContents(path));
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->string().contains(QStringLiteral("item 2"))) << table->string().toStdString();
    int rows = 0;
    // Steps from one paragraph start to the next: in "a\nb" it visits 0 and 2. If the text ends in
    // a line break, the step lands on the length and the loop is over.
    for (qsizetype at = 0; at < table->length(); at = table->string().indexOf(u'\n', at) + 1) {
        const auto style = table->attributeAtIndex(ParagraphStyleAttributeName, at).as<ParagraphStyle>();
        // A paragraph inside a table cell has at least one text block in its style, so an empty
        // list means text that fell outside the table.
        ASSERT_TRUE(style && !style->textBlocks().empty()) << at;
        ++rows;
        // Without this break the search after the last paragraph would give -1, the step would set
        // the position to 0, and the loop would start again without end.
        if (table->string().indexOf(u'\n', at) < 0)
            break;
    }
    // The loop counts paragraphs, and a table row may hold more than one, so the number is a lower
    // bound: one top item and three children make four.
    EXPECT_GE(rows, 4) << "the top item and its three children, each in a row";
}

TEST(DocumentWindowExport, TheHtmlFormatsWriteFoldersOfTheLiveDocument)
{
    QTemporaryDir dir;
    TestDefaults defaults(dir);
    ExportingWindow exporting(dir, 3);
    DocumentWindow& window = exporting.window();
    ControllerItem* first = itemNamed(window, QStringLiteral("item 0"));
    ASSERT_TRUE(first);
    // The angle brackets would read as a tag if written raw, so the page has to contain them as
    // entities, which is checked for both formats.
    first->setObject(Value(AttributedString::create(QStringLiteral("a <note>"))), KeyValue, FieldComment);

    struct Case {
        const char* identifier;
        const char* folder;
    };
    // Both formats are exported from the same window one after the other, so the second run also
    // covers a format change after a finished export. Different folder names keep the first result
    // from passing for the second.
    for (const Case& c : {Case {"HTML (QUR file export)", "plain.html_files"}, Case {"HTML with styles (QUR file export)", "styled.html_files"}}) {
        SCOPED_TRACE(c.identifier);
        exporting.chooseFormat(QString::fromLatin1(c.identifier));
        exporting.exportFromTheMenu();
        // The extension belongs to a folder: the chosen path becomes a directory with index.html
        // and images inside it.
        EXPECT_EQ(exporting.panel->required, QStringLiteral("html_files"));
        const QString path = dir.filePath(QString::fromLatin1(c.folder));
        exporting.panel->finish(1, path);
        EXPECT_TRUE(exporting.open.questions.problems.isEmpty()) << exporting.open.questions.problems.join(u'\n').toStdString();
        const QString page = QString::fromUtf8(fileContents(path + QStringLiteral("/index.html")));
        // The "<" in the pattern requires the item's text to be followed directly by markup and
        // keeps "item 1" from matching a longer number such as "item 10".
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(page.contains(QStringLiteral("item %1<").arg(i))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("a &lt;note&gt;")));
        EXPECT_TRUE(QFileInfo(path + QStringLiteral("/images")).isDir());
    }
    // The styled pages take the layout of the outline view: every item's outline cell and style sheet.
    const QString styled = QString::fromUtf8(fileContents(dir.filePath(QStringLiteral("styled.html_files/index.html"))));
    // Checked after the loop because the outline marker and the separate style sheet are expected
    // of the styled export alone.
    EXPECT_TRUE(styled.contains(QStringLiteral("<!-- main outline -->")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("styled.html_files/style.css"))));
}

TEST(DocumentWindowExport, TheFixedWidthFormatLaysTheLiveColumnsOut)
{
    QTemporaryDir dir;
    TestDefaults defaults(dir);
    ExportingWindow exporting(dir, 2);
    DocumentWindow& window = exporting.window();
    exporting.chooseFormat(QStringLiteral("Text In Fixed Width (QUR file export)"));
    exporting.exportFromTheMenu();
    EXPECT_EQ(exporting.panel->required, QStringLiteral("txt"));
    auto* plugin = dynamic_cast<DocumentPluginWithOptions*>(window.exportPluginManager().pluginAtIndex(window.exportFileFormat()));
    ASSERT_TRUE(plugin && plugin->accessoryView());
    EXPECT_EQ(plugin->accessoryView()->parentWidget(), window.fileFormatView());
    const QString path = dir.filePath(QStringLiteral("cols.txt"));
    exporting.panel->finish(1, path);
    EXPECT_TRUE(exporting.open.questions.problems.isEmpty());
    // No line break may follow the last line: split would then add an empty string, and its size
    // of 0 would fail the equal-width check below.
    const QStringList lines = QString::fromUtf8(fileContents(path)).split(u'\n');
    // With a single line the width comparison would only set that line against itself, so at least
    // two are required.
    ASSERT_GE(lines.size(), 2);
    // Every line of the outline column is as wide as the column, followed by the separator.
    for (const QString& line : lines)
        EXPECT_EQ(line.size(), lines[0].size()) << line.toStdString();
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("item 1"))) << lines.join(u'\n').toStdString();
    // The equal widths alone would also hold without a separator, so the column's closing bar is
    // checked on the first line.
    EXPECT_TRUE(lines[0].endsWith(u'|'));
}
