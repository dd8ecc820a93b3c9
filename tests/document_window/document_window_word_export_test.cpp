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
#include <QPushButton>

#include "support/qt_printers.h"
#include "support/zip_entries.h"

using namespace ziv;
using namespace ziv::test;

namespace {

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RecordingExportPanel : public ExportPanel {
public:
    void setRequiredFileType(const QString& extension) override { required = extension; }
    void setAccessoryView(QWidget* view) override { accessory = view; }
    QWidget* accessoryView() const override { return accessory; }
    QString requiredFileType() const override { return required; }
    void beginSheet(QWidget*, const QString&, DidEnd end) override { didEnd = std::move(end); }

    QString required;
    QWidget* accessory = nullptr;
    DidEnd didEnd;
};

struct WordExportWindow {
    explicit WordExportWindow(const QTemporaryDir& dir)
        : defaults(dir.filePath(QStringLiteral("defaults")))
        , open(writePackage(dir.path(), 3))
    {
        model_defaults::setUserDefaults(&defaults);
        open.show();
        activate(window());
        window().setExportPanelFactory([this] {
            auto made = std::make_unique<RecordingExportPanel>();
            panel = made.get();
            return made;
        });
    }
    ~WordExportWindow() { model_defaults::setUserDefaults(nullptr); }
    DocumentWindow& window() { return *open.window; }

    // Chooses the format in the pop-up, then File > Export.
    QUR_file_export_plugin* exportAs(const QString& identifier)
    {
        const auto& plugins = window().exportPluginManager().plugins();
        QComboBox* popUp = window().fileFormatPopUp();
        for (size_t i = 0; i < plugins.size(); ++i)
            if (plugins[i]->identifier() == identifier)
                popUp->setCurrentIndex(popUp->findData(int(i)));
        QAction* item = window().menuItemWithAction(QStringLiteral("exportFile:"));
        EXPECT_TRUE(item);
        if (!item)
            return nullptr;
        window().validateMenu(window().menuNamed(QStringLiteral("File")));
        item->trigger();
        QUR_file_export_plugin* plugin = window().exportPluginManager().pluginAtIndex(window().exportFileFormat());
        EXPECT_TRUE(plugin && plugin->identifier() == identifier);
        return plugin;
    }

    UserDefaults defaults;
    OpenWindow open;
    RecordingExportPanel* panel = nullptr;
};

} // namespace

TEST(DocumentWindowWordExport, WordHtmlWritesAFolderWithTheItemsAsHeadings)
{
    QTemporaryDir dir;
    WordExportWindow exporting(dir);
    ControllerItem* item = itemNamed(exporting.window(), QStringLiteral("item 1"));
    ASSERT_TRUE(item);
    item->setObject(Value(AttributedString::create(QStringLiteral("a <note>"))), KeyValue, FieldComment);
    QUR_file_export_plugin* plugin = exporting.exportAs(QStringLiteral("Doc HTML (QUR file export)"));
    ASSERT_TRUE(plugin && exporting.panel);
    EXPECT_EQ(exporting.panel->required, QStringLiteral("doc_files"));
    auto* view = dynamic_cast<PluginOptionsView*>(plugin->accessoryView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parentWidget(), exporting.window().fileFormatView());
    ASSERT_TRUE(qobject_cast<QCheckBox*>(view->controlForKey(QStringLiteral("includes notes"))));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(view->controlForKey(QStringLiteral("includes notes")))->isChecked());

    exporting.panel->didEnd(1, dir.filePath(QStringLiteral("my outline.doc_files")));
    EXPECT_TRUE(exporting.open.questions.problems.isEmpty()) << exporting.open.questions.problems.join(u'\n').toStdString();
    const QString document = QString::fromUtf8(fileContents(dir.filePath(QStringLiteral("my_outline.doc_files/my_outline.doc"))));
    ASSERT_FALSE(document.isEmpty());
    EXPECT_TRUE(document.contains(QStringLiteral("<w:View>Outline</w:View>")));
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
