// The Import menu: one item per import plug-in; each chosen file becomes a new untitled document.
#include "app/ApplicationDelegate.h"

#include "Plugins_non_bundled/DocumentImportExportBase.h"
#include "Plugins_non_bundled/DocumentPluginManagers.h"
#include "app/ProgressionPanel.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/StringTables.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PasteboardText.h"
#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "views/editor/YX_textView.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>

namespace ziv {

namespace {

// Turns foreign files and clipboard text into documents. An Import item's tag selects a plug-in;
// importFile asks for files with runImportPanel and hands each to importFileFromPath, which has
// the plug-in read it and opens the result in an untitled window. The two service commands read
// the clipboard instead and put its text into a new document or the clippings document. Problems
// go to _importProblemReporter if one is set, otherwise to a message box.
QStringList runImportPanel(ziv_file_import_plugin& plugin)
{
    QFileDialog dialog(QApplication::activeWindow(), QObject::tr("Import %1").arg(plugin.displayName()));
    // The options view needs the dialog's own layout.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    QStringList patterns;
    // Extensions "a" and "b" become the single filter "*.a *.b". A plug-in that names none gets no
    // filter at all.
    for (const QString& extension : plugin.extensions())
        patterns.append(QStringLiteral("*.") + extension);
    if (!patterns.isEmpty())
        dialog.setNameFilters({QObject::tr("%1 files (%2)").arg(plugin.displayName(), patterns.join(u' ')),
            QObject::tr("All files (*)")});
    QWidget* options = plugin.hasOptionsView() ? plugin.accessoryView() : nullptr;
    // Placed in a new row below the existing ones and across all columns. If the layout is not a
    // grid, the options are simply not shown.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); options && grid)
        grid->addWidget(options, grid->rowCount(), 0, 1, grid->columnCount());
    const bool chosen = dialog.exec() == QDialog::Accepted;
    // The plug-in keeps its view; it must not go with the dialog.
    if (options) {
        options->hide();
        options->setParent(nullptr);
    }
    return chosen ? dialog.selectedFiles() : QStringList();
}

} // namespace

// Can be called again, since the old items are cleared first. The tag is the plug-in's index, so
// the menu must be rebuilt whenever the plug-in list changes.
void ApplicationDelegate::constructFileImportMenu(QMenu* menu)
{
    if (!menu)
        return;
    menu->clear();
    const auto& plugins = _pluginManager->plugins();
    for (size_t i = 0; i < plugins.size(); ++i) {
        QAction* item = menu->addAction(plugins[i]->displayName() + QStringLiteral("\u2026"));
        setMenuItemAction(item, QStringLiteral("importFile:"));
        setMenuItemTag(item, int(i));
        setMenuItemTarget(item, this);
        ActionDispatcher::sharedDispatcher().validateItem(item);
    }
}

// Runs one import command from the choice of files to the last document. Cancelling returns before
// the plug-in settings are saved.
void ApplicationDelegate::importFile(QAction* sender)
{
    ziv_file_import_plugin* plugin = _pluginManager->pluginAtIndex(sender ? menuItemTag(sender) : -1);
    if (!plugin)
        return;
    plugin->synchronizeToDefaults();
    // A runner that has been set replaces the dialog and supplies the paths itself.
    const QStringList paths = _importPanelRunner ? _importPanelRunner(*plugin) : runImportPanel(*plugin);
    if (paths.isEmpty())
        return;
    _pluginManager->savePluginsDefaults();
    ProgressionPanel* panel = ProgressionPanel::sharedInstance();
    panel->showPanel();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // The rate counts finished files: with four files it goes 0, 0.25, 0.5, 0.75.
        panel->setRate(double(i) / double(paths.size()));
        panel->setMessage(QStringLiteral("%1 %2").arg(
            localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Importing")), QFileInfo(paths[i]).fileName()));
        // The result is not needed: a failure has already been reported to the user, and the
        // remaining files are still tried.
        importFileFromPath(paths[i], plugin);
    }
    panel->hidePanel();
}

// Imports one file and returns whether a document was opened. `given` is what the user chose and
// is used for messages and the title; `path` is what is read, and differs from it for a symbolic
// link.
bool ApplicationDelegate::importFileFromPath(const QString& given, ziv_file_import_plugin* plugin)
{
    if (!plugin)
        return false;
    // The reporter gets the message alone, without the title, so the message has to make sense by
    // itself.
    auto tell = [this](const QString& title, const QString& message) {
        if (_importProblemReporter)
            _importProblemReporter(message);
        else
            QMessageBox::warning(QApplication::activeWindow(), title, message);
    };
    // An empty reason leaves just the first sentence, without a trailing line break.
    auto report = [&](const QString& reason) {
        tell(tr("Import failed"),
            tr("The file \u201c%1\u201d could not be imported.").arg(QFileInfo(given).fileName())
                + (reason.isEmpty() ? QString() : u'\n' + reason));
    };
    auto reportDamage = [&](const QString& damage) {
        tell(tr("Import incomplete"),
            tr("The file \u201c%1\u201d is damaged: only the part that could be read was imported.")
                    .arg(QFileInfo(given).fileName())
                + u'\n' + damage);
    };
    try {
        QString path = given;
        const QFileInfo info(path);
        if (info.isSymLink()) {
            // The destination, taken relative to the link's folder when it is relative.
            const QString target = info.symLinkTarget();
            if (target.isEmpty()) {
                platformLog(QStringLiteral("*** importFileFromPath: traverse a symbolic link:\t%1").arg(path));
                report(tr("The link cannot be followed."));
                return false;
            }
            path = target;
        }
        // Tested after the link has been followed, so a link to a deleted file is reported as
        // missing here and never reaches the plug-in.
        if (!QFileInfo::exists(path)) {
            platformLog(QStringLiteral("*** file to import not found %1").arg(path));
            report(tr("The file does not exist."));
            return false;
        }
        // The plug-in's result passes through the renumbering before it is tested, so a null from
        // either step ends up in the failure branch below.
        const Ref<Dictionary> imported
            = DocumentImportExportBase::renumberReservedItemIdOfImportResult(plugin->importFrom(path));
        if (!imported) {
            platformLog(QStringLiteral("*** failed to import %1: %2").arg(path, plugin->lastErrorDescription()));
            report(plugin->lastErrorDescription());
            return false;
        }
        // completeBaseName cuts only the last suffix: "notes.v2.txt" gives "notes.v2 (converted)".
        const QString title = QStringLiteral("%1 %2").arg(QFileInfo(given).completeBaseName(), tr("(converted)"));
        if (!openFileWithImportedDocumentDictionary(imported, plugin->needsApplyDefaultStylesheet(),
                plugin->needsPostProcessingAfterApplyingStyleSheet(), title)) {
            report(tr("No document could be made of it."));
            return false;
        }
        // The new document holds only what could be read: the user must not take it for the whole file.
        if (const QString damage = plugin->lastDamageDescription(); !damage.isEmpty()) {
            platformLog(QStringLiteral("*** imported only part of %1: %2").arg(path, damage));
            reportDamage(damage);
        }
        // Also reached after a damage report: a partial import has opened a document and counts as
        // done.
        return true;
    } catch (const std::exception& e) {
        // The exception's text goes to the log only; the user gets the general sentence. Catching
        // it here lets importFile go on with the next file and hide its panel.
        platformLog(QStringLiteral("*** importFileFromPath:: Caught %1: %2")
                        .arg(QStringLiteral("exception"), QString::fromLocal8Bit(e.what())));
        report(QString());
        return false;
    }
}

// Opens an untitled window and lets the callback fill its document from the dictionary. The
// callback refers to this method's parameters, so it must have run before the method returns.
DocumentWindow* ApplicationDelegate::openFileWithImportedDocumentDictionary(const Ref<Dictionary>& imported,
    bool applyDefaultStylesheet, const Ref<Dictionary>& postProcessing, const QString& title)
{
    DocumentWindow* window = _controller.openUntitledDocumentFilledBy(
        [&](DocumentWindow& made) {
            return made.outlinerDocument().restoreDocumentWithImportedDictionary(
                imported, applyDefaultStylesheet, postProcessing);
        },
        true);
    // "[*]" is Qt's placeholder for the mark of unsaved changes; setWindowModified needs it in the
    // title.
    if (window)
        window->setWindowTitle(title + QStringLiteral("[*]"));
    return window;
}

} // namespace ziv

// ---------------------------------------------------------------------------------------------
// Services

namespace ziv {

namespace {

QString noValidPasteboard()
{
    return localizedString(QStringLiteral("GUIStrings"), QStringLiteral("No valid pasteboard"));
}

} // namespace

// Registers the two clipboard commands, which share one helper that takes the service as a member
// function pointer.
void ApplicationDelegate::registerServiceActions()
{
    // No desktop offers other programs' selections to a Services menu here: the commands take
    // what those programs copied to the clipboard.
    auto serve = [this](bool (ApplicationDelegate::*service)(const Pasteboard&, QString*)) {
        ClipboardPasteboard clipboard;
        QString error;
        // A service can fail without a text, as when no window could be opened; nothing is shown
        // then.
        if ((this->*service)(clipboard, &error) || error.isEmpty())
            return;
        if (_importProblemReporter)
            _importProblemReporter(error);
        else
            QMessageBox::warning(QApplication::activeWindow(), QCoreApplication::applicationName(), error);
    };
    setActionHandler(QStringLiteral("addToNewDocument:"), [serve](QObject*) { serve(&ApplicationDelegate::addToNewDocument); });
    setActionHandler(QStringLiteral("addToClippings:"), [serve](QObject*) { serve(&ApplicationDelegate::addToClippings); });
}

// Puts the clipboard text into a new document. The text is fetched before the window is opened, so
// a clipboard without text leaves no empty document behind.
bool ApplicationDelegate::addToNewDocument(const Pasteboard& pasteboard, QString* error)
{
    const Ref<AttributedString> text = pasteboardHasText(pasteboard) ? attributedStringFromPasteboard(pasteboard) : nullptr;
    if (!text) {
        if (error)
            *error = noValidPasteboard();
        return false;
    }
    DocumentWindow* window = _controller.openUntitledDocumentAndDisplay(true);
    if (!window)
        return false;
    ControllerDocument& controller = window->documentController();
    // The text goes where a new document's typing goes: its first item.
    if (!window->fieldEditor() || !window->fieldEditor()->editingItem()) {
        // Needed only if the new window is not editing an item yet, because the insertion below
        // goes into the text being edited.
        if (ControllerItem* first = controller.rootItem() ? static_cast<ControllerItem*>(controller.rootItem()->child()) : nullptr)
            controller.changeActiveTextTo(first, FieldText);
    }
    controller.insertObjectToEditingText(Value(text));
    return true;
}

// Adds the clipboard text as a new item to the clippings document. A document already open for
// that path is used first, then the file on disk is opened, and a new document is started if there
// is still no window.
bool ApplicationDelegate::addToClippings(const Pasteboard& pasteboard, QString* error)
{
    const Ref<AttributedString> text = pasteboardHasText(pasteboard) ? attributedStringFromPasteboard(pasteboard) : nullptr;
    if (!text) {
        if (error)
            *error = noValidPasteboard();
        return false;
    }
    const QString path = defaultClippingsPath();
    // Looking for an open window first keeps a second one from being opened on the same file.
    DocumentWindow* window = _controller.documentForPath(path);
    if (!window && QFileInfo::exists(path)) {
        QString openError;
        window = _controller.openDocumentWithContentsOfFile(path, true, &openError);
        if (!window)
            platformLog(QStringLiteral("*** %1").arg(openError));
    }
    if (!window) {
        window = _controller.openUntitledDocumentAndDisplay(true);
        if (!window)
            return false;
        // The document gets its path here without being written; the title is brought in line
        // afterwards because it depends on that name.
        window->outlinerDocument().setFileName(path);
        window->synchronizeWindowTitleWithDocumentName();
        ControllerDocument& controller = window->documentController();
        // A clippings document tells when each clip came in.
        if (!controller.columnManager().isColumnForIdentifierVisible(ColumnCreationDate))
            controller.toggleColumnVisibleStateWithIdentifier(ColumnCreationDate);
        if (ControllerItem* first = controller.rootItem() ? static_cast<ControllerItem*>(controller.rootItem()->child()) : nullptr)
            controller.changeActiveTextTo(first, FieldText);
        // The heading goes into the first item, once, when the document is made; the clips follow
        // in items of their own.
        controller.insertObjectToEditingText(
            Value(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Default Clippings"))));
    }
    // Reached on all three ways to a window, so the first clip is added just like later ones.
    window->documentController().insertObjectToTextInNewItem(Value(text));
    return true;
}

} // namespace ziv
