// The two Word formats reached from the window: File > Export with the format chosen in the
// pop-up, its options changed in the options view, and the written folder or file.
#include "window_test_support.h"

#include "Plugins_non_bundled/DocumentPluginManagers.h"
#include "Plugins_non_bundled/PluginOptionsView.h"
#include "document_window/ExportPanel.h"
#include "model/ModelDefaults.h"
#include "platform/services/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QBuffer>
#include <QImage>
#include <QPushButton>

#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"
#include "model/ModelKeys.h"

#include "support/qt_printers.h"
#include "support/zip_entries.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// Stands in for the real panel without showing anything: it keeps the extension, the options view
// and the end handler it is given. A test then reads `required` to see which extension was asked
// for, and calls `didEnd` itself where a user would close the panel.
class RecordingExportPanel : public ExportPanel {
public:
    void setRequiredFileType(const QString& extension) override { required = extension; }
    void setAccessoryView(QWidget* view) override { accessory = view; }
    QWidget* accessoryView() const override { return accessory; }
    QString requiredFileType() const override { return required; }
    // Returns at once with the sheet still pending, so nothing is written until a test calls the
    // stored handler with a result and a path.
    void beginSheet(QWidget*, const QString&, DidEnd end) override { didEnd = std::move(end); }

    QString required;
    // Borrowed: the panel hands this pointer back and does not delete the view.
    QWidget* accessory = nullptr;
    DidEnd didEnd;
};

// A shown, active window on a package of three items, whose export panels are recorded. The member
// order matters: `defaults` is declared before `open`, so it is built first and outlives the
// window.
struct WordExportWindow {
    explicit WordExportWindow(const QTemporaryDir& dir)
        : defaults(dir.filePath(QStringLiteral("defaults")))
        , open(writePackage(dir.path(), 3))
    {
        model_defaults::setUserDefaults(&defaults);
        open.show();
        activate(window());
        // The window gets ownership of the panel while the fixture keeps a plain pointer to it,
        // which each further call of the factory points at the newer panel. The lambda captures
        // `this`, so the fixture has to stay where it was built.
        window().setExportPanelFactory([this] {
            auto made = std::make_unique<RecordingExportPanel>();
            panel = made.get();
            return made;
        });
    }
    // The body runs before the members are destroyed, so the model lets go of `defaults` while the
    // object still exists.
    ~WordExportWindow() { model_defaults::setUserDefaults(nullptr); }
    DocumentWindow& window() { return *open.window; }

    // Chooses the format in the pop-up, then File > Export.
    QUR_file_export_plugin* exportAs(const QString& identifier)
    {
        // An entry of the pop-up carries its plugin's index as item data, so the row is looked up
        // by that index instead of being taken as equal to it. With no matching identifier the
        // choice stays as it was, and the check at the end of the method reports it.
        const auto& plugins = window().exportPluginManager().plugins();
        QComboBox* popUp = window().fileFormatPopUp();
        for (size_t i = 0; i < plugins.size(); ++i)
            if (plugins[i]->identifier() == identifier)
                popUp->setCurrentIndex(popUp->findData(int(i)));
        QAction* item = window().menuItemWithAction(QStringLiteral("exportFile:"));
        // The ASSERT macros return without a value and cannot be used in a method that returns a
        // pointer, hence an EXPECT followed by a null return, which the callers assert on.
        EXPECT_TRUE(item);
        if (!item)
            return nullptr;
        // A disabled QAction ignores trigger(), so the menu is validated first, as it would be on
        // opening.
        window().validateMenu(window().menuNamed(QStringLiteral("File")));
        item->trigger();
        // Asks the window for its current format instead of reusing the plugin found in the loop,
        // which proves that the pop-up's choice reached the window.
        QUR_file_export_plugin* plugin = window().exportPluginManager().pluginAtIndex(window().exportFileFormat());
        EXPECT_TRUE(plugin && plugin->identifier() == identifier);
        return plugin;
    }

    UserDefaults defaults;
    OpenWindow open;
    // Null until an export asks the factory for a panel; the tests assert on it after `exportAs`.
    RecordingExportPanel* panel = nullptr;
};

} // namespace

TEST(DocumentWindowWordExport, WordHtmlWritesAFolderWithTheItemsAsHeadings)
{
    QTemporaryDir dir;
    WordExportWindow exporting(dir);
    ControllerItem* item = itemNamed(exporting.window(), QStringLiteral("item 1"));
    ASSERT_TRUE(item);
    // The angle brackets are there to be escaped: the document has to contain `a &lt;note&gt;`
    // further down.
    item->setObject(Value(AttributedString::create(QStringLiteral("a <note>"))), KeyValue, FieldComment);
    QUR_file_export_plugin* plugin = exporting.exportAs(QStringLiteral("Doc HTML (QUR file export)"));
    ASSERT_TRUE(plugin && exporting.panel);
    EXPECT_EQ(exporting.panel->required, QStringLiteral("doc_files"));
    auto* view = dynamic_cast<PluginOptionsView*>(plugin->accessoryView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parentWidget(), exporting.window().fileFormatView());
    ASSERT_TRUE(qobject_cast<QCheckBox*>(view->controlForKey(QStringLiteral("includes notes"))));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(view->controlForKey(QStringLiteral("includes notes")))->isChecked());

    // The space in the chosen name comes out as an underscore, in the folder's name and in the
    // files inside: "my outline" is read back as `my_outline.doc_files/my_outline.doc`.
    exporting.panel->didEnd(1, dir.filePath(QStringLiteral("my outline.doc_files")));
    EXPECT_TRUE(exporting.open.questions.problems.isEmpty()) << exporting.open.questions.problems.join(u'\n').toStdString();
    const QString document = QString::fromUtf8(fileContents(dir.filePath(QStringLiteral("my_outline.doc_files/my_outline.doc"))));
    ASSERT_FALSE(document.isEmpty());
    EXPECT_TRUE(document.contains(QStringLiteral("<w:View>Outline</w:View>")));
    // The closing `<` ties the match to the end of the item's text, where the next tag starts.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(document.contains(QStringLiteral("item %1<").arg(i))) << document.toStdString();
    EXPECT_TRUE(document.contains(QStringLiteral("a &lt;note&gt;<")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("my_outline.doc_files/style.css"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("my_outline.doc_files/my_outline.files/filelist.xml"))));
}

TEST(DocumentWindowWordExport, TheFormatPopUpOfWordDocumentsSetsTheExtensionAndTheFile)
{
    QTemporaryDir dir;
    WordExportWindow exporting(dir);
    QUR_file_export_plugin* plugin = exporting.exportAs(QStringLiteral("DOC (ziv file export)"));
    ASSERT_TRUE(plugin && exporting.panel);
    EXPECT_EQ(exporting.panel->required, QStringLiteral("doc"));
    auto* view = dynamic_cast<PluginOptionsView*>(plugin->accessoryView());
    ASSERT_TRUE(view);
    auto* format = qobject_cast<QComboBox*>(view->controlForKey(QStringLiteral("word format")));
    ASSERT_TRUE(format);
    ASSERT_EQ(format->count(), 4);
    format->setCurrentIndex(2);
    // QComboBox emits activated() for a user's choice only, not for setCurrentIndex(), so the
    // signal is sent by hand to have the options view take the change.
    emit format->activated(2);
    EXPECT_EQ(exporting.panel->required, QStringLiteral("docx"));
    EXPECT_TRUE(view->saveAsDefaultButton()->isEnabled());

    const QString path = dir.filePath(QStringLiteral("out.docx"));
    exporting.panel->didEnd(1, path);
    EXPECT_TRUE(exporting.open.questions.problems.isEmpty()) << exporting.open.questions.problems.join(u'\n').toStdString();
    const QString document = QString::fromUtf8(zipEntry(fileContents(path), QStringLiteral("word/document.xml")));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(document.contains(QStringLiteral("item %1</w:t>").arg(i))) << document.toStdString();
}

namespace {

// A picture of 30 x 20 pixels at 72 dots per inch, and a text file, as attachments of an item's
// text between words.
Ref<AttributedString> textWithAttachments()
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    // QImage counts dots per metre: 72 / 0.0254 rounds to 2835. At 72 dots per inch one pixel is
    // one point, so the picture measures 30 x 20 points, from which the sizes expected in the DOCX
    // and RTF output follow.
    image.setDotsPerMeterX(qRound(72 / 0.0254));
    image.setDotsPerMeterY(qRound(72 / 0.0254));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to take it from. PNG is lossless, so
    // the red can be compared exactly after the export.
    image.save(&buffer, "PNG");
    Ref<FileWrapper> picture = FileWrapper::regularFileWithContents(png);
    picture->setPreferredFilename(QStringLiteral("red.png"));
    Ref<FileWrapper> notes = FileWrapper::regularFileWithContents(QByteArrayLiteral("plain notes"));
    notes->setPreferredFilename(QStringLiteral("notes.txt"));
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("see "))->mutableCopy();
    text->appendAttributedString(*AttributedString::attributedStringWithAttachment(TextAttachment::create(picture)));
    text->appendAttributedString(*AttributedString::create(QStringLiteral(" and ")));
    text->appendAttributedString(*AttributedString::attributedStringWithAttachment(TextAttachment::create(notes)));
    text->appendAttributedString(*AttributedString::create(QStringLiteral(" here")));
    return text;
}

// Gives a null image for empty or undecodable bytes, which then fails the size check at the end of
// the loop.
QImage pngImage(const QByteArray& bytes)
{
    return QImage::fromData(bytes, "PNG");
}

} // namespace

// Each of the four formats carries picture attachments: in the DOCX and ODT packages as parts of
// their own, in the WordML file as its data, in the DOC (RTF) as a PNG picture. The text file is
// left out of all four; the words around both attachments stay.
TEST(DocumentWindowWordExport, PictureAttachmentsGoIntoEveryFormatAndOtherFilesAreLeftOut)
{
    QTemporaryDir dir;
    WordExportWindow exporting(dir);
    ControllerItem* item = itemNamed(exporting.window(), QStringLiteral("item 1"));
    ASSERT_TRUE(item);
    item->setObject(Value(textWithAttachments()), KeyValue, FieldText);
    // `index` is the row in the "word format" pop-up, and also selects the branch that unpacks the
    // written file.
    const struct {
        int index;
        const char* extension;
    } formats[] = {{0, "doc"}, {1, "xml"}, {2, "docx"}, {3, "odt"}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.extension);
        QUR_file_export_plugin* plugin = exporting.exportAs(QStringLiteral("DOC (ziv file export)"));
        ASSERT_TRUE(plugin && exporting.panel);
        auto* view = dynamic_cast<PluginOptionsView*>(plugin->accessoryView());
        ASSERT_TRUE(view);
        auto* popUp = qobject_cast<QComboBox*>(view->controlForKey(QStringLiteral("word format")));
        ASSERT_TRUE(popUp);
        popUp->setCurrentIndex(format.index);
        emit popUp->activated(format.index);
        const QString path = dir.filePath(QStringLiteral("out.") + QString::fromLatin1(format.extension));
        exporting.panel->didEnd(1, path);
        EXPECT_TRUE(exporting.open.questions.problems.isEmpty());
        const QByteArray written = fileContents(path);
        ASSERT_FALSE(written.isEmpty());

        QString text;
        QImage picture;
        if (format.index == 2) {
            text = QString::fromUtf8(zipEntry(written, QStringLiteral("word/document.xml")));
            picture = pngImage(zipEntry(written, QStringLiteral("word/media/image1.png")));
            EXPECT_TRUE(text.contains(QStringLiteral("r:embed=\"rIdImage1\"")));
            // A point is 12700 EMU: 30 x 12700 = 381000 and 20 x 12700 = 254000.
            EXPECT_TRUE(text.contains(QStringLiteral("cx=\"381000\" cy=\"254000\""))) << "30 x 20 points in EMU";
            EXPECT_TRUE(zipEntry(written, QStringLiteral("word/_rels/document.xml.rels")).contains("media/image1.png"));
            EXPECT_TRUE(zipEntry(written, QStringLiteral("[Content_Types].xml")).contains("image/png"));
            EXPECT_TRUE(zipEntry(written, QStringLiteral("word/media/image2.png")).isEmpty());
        } else if (format.index == 3) {
            // The file left out leaves the spaces on either side of it: ODF keeps the second as
            // a space element.
            text = QString::fromUtf8(zipEntry(written, QStringLiteral("content.xml")));
            EXPECT_TRUE(text.contains(QStringLiteral(" and <text:s/>here")));
            // Turned back into a plain space so that the search for " here" shared by all formats
            // also matches here.
            text.replace(QStringLiteral("<text:s/>"), QStringLiteral(" "));
            picture = pngImage(zipEntry(written, QStringLiteral("Pictures/image1.png")));
            EXPECT_TRUE(text.contains(QStringLiteral("xlink:href=\"Pictures/image1.png\"")));
            EXPECT_TRUE(zipEntry(written, QStringLiteral("META-INF/manifest.xml")).contains("Pictures/image1.png"));
            EXPECT_EQ(text.count(QStringLiteral("<draw:image")), 1);
        } else if (format.index == 1) {
            text = QString::fromUtf8(written);
            const qsizetype start = text.indexOf(QStringLiteral("<w:binData"));
            // Stops here when the element is missing, since a start of -1 would make the next
            // indexOf() search from the end of the string.
            ASSERT_GE(start, 0);
            const qsizetype open = text.indexOf(u'>', start) + 1;
            // The base64 data lies between the end of the opening tag and the next `<`.
            picture = pngImage(QByteArray::fromBase64(text.mid(open, text.indexOf(u'<', open) - open).toLatin1()));
            EXPECT_EQ(text.count(QStringLiteral("<w:binData")), 1);
        } else {
            text = QString::fromLatin1(written);
            const qsizetype start = text.indexOf(QStringLiteral("\\pngblip"));
            ASSERT_GE(start, 0);
            // The goal sizes are in twips, 20 to a point: 30 x 20 = 600 and 20 x 20 = 400.
            EXPECT_TRUE(text.contains(QStringLiteral("\\picwgoal600\\pichgoal400")));
            const qsizetype hex = text.indexOf(u' ', start) + 1;
            // The picture's hex digits run from the first space after `\pngblip` to the brace that
            // closes the group.
            picture = pngImage(QByteArray::fromHex(text.mid(hex, text.indexOf(u'}', hex) - hex).toLatin1()));
            EXPECT_EQ(text.count(QStringLiteral("\\pict")), 1);
        }
        EXPECT_EQ(picture.size(), QSize(30, 20));
        EXPECT_EQ(QColor(picture.pixel(3, 3)), QColor(Qt::red));
        EXPECT_TRUE(text.contains(QStringLiteral("see "))) << text.left(2000).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral(" here")));
        // For the two zip packages `text` is the main XML part only, so this looks for the file's
        // contents in the document body, not in the whole package.
        EXPECT_FALSE(text.contains(QStringLiteral("plain notes")));
    }
}
