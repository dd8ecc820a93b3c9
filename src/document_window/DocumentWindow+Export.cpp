// The export command of a document window: the save panel with the file-format pop-up and the
// chosen format's options, and the export request built from the document for the format.
#include "document_window/DocumentWindow.h"
#include "document_window/PanelFolders.h"

#include "Plugins_non_bundled/DocumentPluginManagers.h"
#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document/PackageCleanup.h"
#include "document_window/ExportPanel.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/OpenDocuments.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "stylesheet/ItemStylesheets.h"
#include "toolbox/AdvancedLog.h"
#include "views/editor/YX_textView.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QComboBox>
#include <QFileInfo>
#include <QVBoxLayout>

namespace ziv {

namespace {

// Takes the export command from the save panel to the written file. exportFile makes the panel and
// changeFileFormat fits it to the chosen plug-in; the panel's callback reaches
// exportFileSavePanelDidEnd, which ends any editing, has exportFileToPath write the file and
// resumes the editing. The pop-up's current entry is the record of the chosen format: its data is
// an index into the plug-in list, read again at each step. The format view belongs to the window
// and is only lent to the panel. exportInputs adds its extra keys to copies of the document's
// data, as far as the plug-in asks for them.
constexpr int kFileFormatBandHeight = 32;

// The plug-ins' options views that sit in the container, taken out again (their plug-ins keep them).
void removePluginViews(DocumentExportPluginManager& manager, QWidget* container)
{
    // All plug-ins are looked at, not just the chosen one: when the user picks another format, the
    // pop-up already points to the new plug-in while the old one's view is still in the container.
    for (QUR_file_export_plugin* plugin : manager.plugins())
        if (plugin->hasOptionsView())
            if (QWidget* view = plugin->accessoryView(); view && view->parentWidget() == container) {
                // Hidden first, since a widget without a parent is a top-level window in Qt.
                // Without a parent the view is also no longer deleted along with the container.
                view->hide();
                view->setParent(nullptr);
            }
}

// Writes one rule for each label, numbered by the label's position in the array. A label without a
// colour still gets its rule, in black, so there is no gap in the numbers. Without labels the
// result is a single line break.
QString colorLabelCss()
{
    QString css;
    const Ref<Array> labels = model_defaults::labelArray();
    for (qsizetype i = 0; labels && i < labels->count(); ++i) {
        const Ref<Dictionary> label = labels->objectAtIndex(i).toDictionary();
        const auto color = label ? label->objectForKey(QStringLiteral("color")).as<Color>() : nullptr;
        // Clamps to 0..1 and cuts off the fraction: 0.5 gives 127 (7F) and 1.2 gives 255 (FF). A
        // label at index 2 with the components 1.0, 0.5 and 0 becomes .color_label_2 with #FF7F00.
        auto component = [](double value) { return unsigned(std::clamp(value, 0.0, 1.0) * 255.0); };
        css += QString::asprintf(".color_label_%d { color: #%02X%02X%02X; }\n", int(i),
            color ? component(color->redComponent()) : 0u, color ? component(color->greenComponent()) : 0u,
            color ? component(color->blueComponent()) : 0u);
    }
    return css + u'\n';
}

} // namespace

// Makes the plug-in manager and the band with the pop-up, hidden and owned by the window until
// changeFileFormat lends it to a panel.
void DocumentWindow::buildFileFormatView()
{
    _pluginManager = std::make_unique<DocumentExportPluginManager>();
    _fileFormatView = new QWidget(this);
    _fileFormatView->setObjectName(QStringLiteral("VIEW_file_format"));
    _fileFormatView->hide();
    _fileFormatPopUp = new QComboBox(_fileFormatView);
    _fileFormatPopUp->setObjectName(QStringLiteral("PUB_file_format"));
    _fileFormatPopUp->setGeometry(8, 4, 320, kFileFormatBandHeight - 8);
    _fileFormatPopUp->setEnabled(false);
    const auto& plugins = _pluginManager->plugins();
    // The plug-in's position is the entry's data, which exportFileFormat returns and
    // selectStoredExportFormat looks up. Another order of plug-ins would therefore give a stored
    // tag another meaning.
    for (size_t i = 0; i < plugins.size(); ++i)
        _fileFormatPopUp->addItem(plugins[i]->displayName(), int(i));
    _fileFormatPopUp->setEnabled(!plugins.empty());
    // Qt sends activated only for a choice by the user, so selecting the stored format in code
    // does not run changeFileFormat; exportFile calls it itself.
    connect(_fileFormatPopUp, &QComboBox::activated, this, [this](int) { changeFileFormat(); });
    _fileFormatView->resize(340, kFileFormatBandHeight);
}

// The tag stored in the document, else the one chosen in the front document.
void DocumentWindow::selectStoredExportFormat()
{
    if (!_fileFormatPopUp)
        return;
    const Value stored = attributes()->objectForKey(QStringLiteral("document.last_selected_export_format"));
    // No entry has -1 as its data, so without a stored tag or another document window the pop-up
    // stays as it is.
    int tag = -1;
    // A stored tag wins even when no entry matches it; the other windows are asked only when
    // nothing is stored.
    if (!stored.isNil()) {
        tag = stored.toInt();
    } else {
        for (Responder* window : OpenDocuments::sharedDocuments().orderedDocuments())
            if (auto* other = dynamic_cast<DocumentWindow*>(window); other && other != this) {
                tag = other->exportFileFormat();
                break;
            }
    }
    // With three plug-ins the data runs from 0 to 2: a stored 1 selects the second entry, while a
    // stored 5 is not found and leaves the selection alone.
    const int index = _fileFormatPopUp->findData(tag);
    if (index >= 0)
        _fileFormatPopUp->setCurrentIndex(index);
}

// Gives 0 both for the first plug-in and for a pop-up that is missing or has no selection, so
// callers must still check that a plug-in exists at that index.
int DocumentWindow::exportFileFormat()
{
    return _fileFormatPopUp && _fileFormatPopUp->currentIndex() >= 0 ? _fileFormatPopUp->currentData().toInt() : 0;
}

void DocumentWindow::exportFile()
{
    // The panel has to exist before changeFileFormat is called below, which does nothing without
    // one.
    _exportSavePanel = _exportPanelFactory ? _exportPanelFactory() : std::make_unique<FileDialogExportPanel>(this);
    _controller->saveEditorStatesToDocumentAttributes();
    // The options view and the extension are in place before the panel shows.
    changeFileFormat();
    QString name = shownTitle().isEmpty() ? displayName() : shownTitle();
    // Only the last extension is cut: "Plan.v2.txt" gives "Plan.v2". A name such as ".plan" would
    // leave nothing, so it is kept whole.
    name = QFileInfo(name).completeBaseName().isEmpty() ? name : QFileInfo(name).completeBaseName();
    ExportPanel* panel = _exportSavePanel.get();
    panel->setDirectory(panelStartFolder(_outlinerDocument->fileName()));
    // The captured pointer serves only for the comparison: an answer from a panel that a later
    // export has replaced is dropped.
    panel->beginSheet(this, name, [this, panel](int returnCode, const QString& path) {
        if (_exportSavePanel.get() == panel)
            exportFileSavePanelDidEnd(returnCode, path);
    });
}

// Fits the panel to the pop-up's format. It runs once before the panel shows and again for each
// choice in the pop-up, so it first undoes what the previous format left in the band.
void DocumentWindow::changeFileFormat()
{
    const auto& plugins = _pluginManager->plugins();
    const int index = exportFileFormat();
    // With no plug-ins the index is still 0, and the size check is what stops it. The negative
    // case is tested before the cast, which would turn it into a huge number.
    if (!_exportSavePanel || index < 0 || size_t(index) >= plugins.size())
        return;
    removePluginViews(*_pluginManager, _fileFormatView);
    QUR_file_export_plugin* plugin = plugins[size_t(index)];
    if (plugin->hasOptionsView()) {
        plugin->setSavePanel(_exportSavePanel.get());
        QWidget* view = plugin->accessoryView();
        view->setParent(_fileFormatView);
        const QSize size = view->sizeHint();
        view->setGeometry(0, kFileFormatBandHeight, size.width(), size.height());
        // Needed after setParent, which hides a widget in Qt.
        view->show();
        // The width only grows and the height follows the current view. A 340 wide band given a
        // view of 500 by 120 becomes 500 by 152; a narrower view chosen next leaves it 500 wide.
        _fileFormatView->setMinimumSize(std::max(_fileFormatView->width(), size.width()), size.height() + kFileFormatBandHeight);
        _fileFormatView->resize(_fileFormatView->minimumSize());
        plugin->synchronizeToDefaults();
    } else {
        // The minimum height left by an earlier options view has to be lowered first, or the
        // resize could not shrink the band back to the pop-up's row.
        _fileFormatView->setMinimumSize(_fileFormatView->width(), kFileFormatBandHeight);
        _fileFormatView->resize(_fileFormatView->width(), kFileFormatBandHeight);
    }
    // True once for each new panel, as exportFileSavePanelDidEnd takes the view back. It also
    // hides the view, hence the show; later format changes only resize it in place.
    if (_exportSavePanel->accessoryView() != _fileFormatView) {
        _exportSavePanel->setAccessoryView(_fileFormatView);
        _fileFormatView->show();
    }
    _exportSavePanel->setFormatName(plugin->displayName());
    _exportSavePanel->setRequiredFileType(plugin->extension());
}

// Clears up after the panel whatever the answer was, then exports only for return code 1. A
// cancelled panel thus also saves the plug-ins' options and gives the views back.
void DocumentWindow::exportFileSavePanelDidEnd(int returnCode, const QString& path)
{
    _pluginManager->savePluginsDefaults();
    removePluginViews(*_pluginManager, _fileFormatView);
    if (_exportSavePanel && _exportSavePanel->accessoryView() == _fileFormatView) {
        // Back to the window before the panel goes; the panel is freed at the next export, never
        // from inside its own signal.
        _exportSavePanel->setAccessoryView(nullptr);
        _fileFormatView->hide();
        _fileFormatView->setParent(this);
    }
    if (returnCode != 1)
        return;

    // Noted before editing is ended below, as the item is needed again to resume it after the
    // export.
    OutlineItem* editing = editingItem();
    std::vector<Range> ranges;
    bool result = false;
    try {
        _controller->saveEditorStatesToDocumentAttributes();
        if (editing) {
            // The selection has to be read while the editor is still open; it is put back together
            // with the editing.
            ranges = selectedRanges();
            // The text being typed is the item's before it is exported.
            try {
                setEditingWoUndo(false, editing, true);
            } catch (const std::exception& e) {
                // When editing cannot be ended normally, the typed text is stored directly. If
                // that fails too, the failure is logged and the export goes on.
                ADVANCED_LOG("exportFileSavePanelDidEnd 1: Caught %@: %@", QStringLiteral("exception"), QString::fromLocal8Bit(e.what()));
                try {
                    forceStoreCurrentEditingTextToItem();
                } catch (const std::exception& e2) {
                    ADVANCED_LOG("exportFileSavePanelDidEnd 2: Caught %@: %@", QStringLiteral("exception"),
                        QString::fromLocal8Bit(e2.what()));
                }
            }
        }
        // The export runs here, inside the panel's callback: the band says what the window is busy with.
        showProgressionMessage();
        setProgressionMessage(tr("Exporting \u201c%1\u201d\u2026").arg(QFileInfo(path).fileName()));
        // repaint draws at once. A queued update would wait for the event loop, which gets no turn
        // here before the export starts.
        _messageBand->repaint();
        result = exportFileToPath(path);
        hideProgressionMessage();
    } catch (const std::exception& e) {
        // The message is taken down on this path too, or the band would go on showing an export
        // that has ended.
        hideProgressionMessage();
        ADVANCED_LOG("*** exportFileSavePanelDidEnd 3: Caught %@: %@", QStringLiteral("exception"), QString::fromLocal8Bit(e.what()));
        result = false;
    }
    // Editing resumes after a failed export as well as after a good one. An exception here is only
    // logged and does not turn a written file into a failure.
    if (editing) {
        try {
            setEditingWoUndo(true, editing, true);
            setSelectedRangesWithoutScroll(ranges);
        } catch (const std::exception& e) {
            ADVANCED_LOG("exportFileSavePanelDidEnd 4: Caught %@: %@", QStringLiteral("exception"), QString::fromLocal8Bit(e.what()));
        }
    }
    // The message has two fixed lines and, when the plug-in gives a reason, a third. The plug-in
    // is looked up again because a missing one is itself a cause of failure.
    if (!result) {
        QString message = tr("File export failed") + u'\n' + tr("Something wrong happened while writing file.");
        if (QUR_file_export_plugin* plugin = _pluginManager->pluginAtIndex(exportFileFormat()))
            if (const QString reason = plugin->lastErrorDescription(); !reason.isEmpty())
                message += u'\n' + reason;
        _outlinerDocument->questions().reportProblem(message);
    }
}

// Builds one item's record in stages: copy the raw dictionary, drop unlinked columns, convert
// linked files in texts, then add what the bits in parts ask for. linkedColumns decides which
// columns stay; columnsDictionary serves the CSS calls only.
Ref<Dictionary> DocumentWindow::exportRecordOfItem(ControllerItem* item, const Ref<Dictionary>& linkedColumns,
    const Ref<Dictionary>& columnsDictionary, unsigned parts)
{
    // The deep copy keeps the removals and additions below out of the item itself. An item without
    // raw data starts from an empty record and so still appears in the export.
    const Ref<Dictionary> raw = item->itemRawDictionary();
    Ref<Dictionary> record = raw ? Value(raw).deepCopy().toDictionary() : Dictionary::create();
    if (!record)
        record = Dictionary::create();
    // A null or empty column list drops nothing.
    if (linkedColumns && !linkedColumns->isEmpty()) {
        // The prefix has 7 characters, so a field named just "column_" is kept, while "column_3"
        // goes unless it is a key of linkedColumns. Fields with other names are never dropped
        // here.
        for (const QString& field : record->allKeys())
            if (field.size() > 7 && field.startsWith(QStringLiteral("column_")) && !linkedColumns->containsKey(field)) {
                record->removeObjectForKey(field);
                ADVANCED_LOG("*** remove unlinked field: %@\t[%p]", field, static_cast<const void*>(record.get()));
            }
    }
    const QString packagePath = _outlinerDocument->fileName();
    for (const QString& field : record->allKeys()) {
        const Ref<Dictionary> fieldDictionary = record->dictionaryForKey(field);
        // The conversion changes the text in place, so it needs a mutable one; empty texts and
        // fields of other types are passed over.
        const auto text = fieldDictionary ? fieldDictionary->objectForKey(KeyValue).as<AttributedString>() : nullptr;
        if (text && text->isMutable() && text->length() > 0 && fieldTypeForItem(item, field) == u"text")
            convertSymbolicLinkFileWrapperToRegularOnes(text, packagePath);
    }
    if (const Ref<Dictionary> itemField = record->dictionaryForKey(FieldItem)) {
        // The cell can be null. The frames and the content offset are then left out, while the
        // comment margin and the style cache can still be added.
        OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item);
        const Ref<Dictionary> cache = item->stylesheetArrayCache();
        if ((parts & ExportRequestLayout) && cell) {
            itemField->setObject(Value::rect(cell->handleFrameNoBias()), QStringLiteral("handle frame"));
            itemField->setObject(Value::rect(cell->checkboxFrameNoBias()), QStringLiteral("checkbox frame"));
            itemField->setObject(Value::rect(cell->labelFrameNoBias()), QStringLiteral("label frame"));
            itemField->setObject(Value::rect(cell->textFrameNoBias()), QStringLiteral("text frame"));
            itemField->setObject(Value::rect(cell->commentFrameNoBias()), QStringLiteral("comment frame"));
        }
        if (parts & ExportRequestLayout) {
            const Ref<Dictionary> commentStyle = cache ? cache->dictionaryForKey(FieldComment) : nullptr;
            if (const Ref<Dictionary> margin = commentStyle ? commentStyle->dictionaryForKey(QStringLiteral("margin-left")) : nullptr) {
                // Origin and indent are added separately, each only when the style has it, so a
                // reader of the record must allow for either one missing.
                if (const Value origin = margin->objectForKey(QStringLiteral("origin")); !origin.isNil())
                    itemField->setObject(origin, QStringLiteral("comment frame left origin"));
                if (const Value indent = margin->objectForKey(KeyValue); !indent.isNil())
                    itemField->setObject(indent, QStringLiteral("comment frame left indent"));
            }
            if (cell)
                itemField->setObject(Value(double(cell->minContentOrigin())), QStringLiteral("minimum content offset"));
        }
        // Empty strings are not stored: a missing key means the item has no CSS or class name.
        if (parts & ExportRequestStyleSheetCSS) {
            if (const QString css = item->cssStringFromStyleSheetsWithColumns(columnsDictionary); !css.isEmpty())
                itemField->setObject(css, QStringLiteral("CSS"));
            if (const QString name = item->cssClassNameWithColumns(columnsDictionary); !name.isEmpty())
                itemField->setObject(name, QStringLiteral("CSS class name"));
        }
        if ((parts & ExportRequestLayout) && cache)
            itemField->setObject(cache, QStringLiteral("style sheets cache"));
    }
    // Goes through the keys anew, now without the unlinked columns. Only fields that are
    // dictionaries can take the additions, and the "clone original item" entry is left as it is.
    for (const QString& field : record->allKeys()) {
        const Ref<Dictionary> fieldDictionary = record->dictionaryForKey(field);
        if (!fieldDictionary || field == u"clone original item")
            continue;
        if (parts & ExportRequestFieldBackgrounds)
            if (const Ref<Color> background = item->backgroundColorForField(field, Range {Range::NotFound, 0}, false))
                fieldDictionary->setObject(Value(background), QStringLiteral("field background color"));
        if (parts & ExportRequestDescriptions)
            if (const Ref<AttributedString> description = item->descriptionOfField(field))
                fieldDictionary->setObject(Value(description), QStringLiteral("description"));
    }
    return record;
}

// Gathers the three inputs of a plug-in: the items' records keyed by unique id, the outline array,
// and the document's attributes with extra keys. Only the items' records depend on parts.
ExportInputs DocumentWindow::exportInputs(unsigned parts)
{
    Outline& outline = _outlinerDocument->document().outline();
    const Ref<Dictionary> columnsDictionary = _outlinerDocument->document().columns().columnsDictionary();
    ExportInputs inputs;
    // A copy, so that the keys added below do not end up in the dictionary the document handed
    // out.
    Ref<Dictionary> attrs = _outlinerDocument->dictionaryFromDocument()->mutableCopy();
    const Ref<Dictionary> linkedColumns = attrs->dictionaryForKey(QStringLiteral("document.columns"));
    if (attrs->boolForKey(QStringLiteral("document.use_alternating_row_colors"))) {
        const Ref<Array> colors = _controller->alternatingRowColors();
        // Both colours are set or neither.
        if (colors && colors->count() >= 2) {
            attrs->setObject(colors->objectAtIndex(0), QStringLiteral("_alternating row color 0"));
            attrs->setObject(colors->objectAtIndex(1), QStringLiteral("_alternating row color 1"));
        }
    }
    attrs->setObject(colorLabelCss(), QStringLiteral("_color_label_colors"));
    attrs->setObject(_outlinerDocument->document().columns().serializedDictionariesOfAllColumns(),
        QStringLiteral("_serialized dictionaries of all columns"));
    attrs->setObject(Value::unsignedInteger(outline.maxLevel()), QStringLiteral("_maximum level"));

    // Labels of collapsed and hidden items too are current in what is exported; measuring them
    // changes nothing a save would write.
    if (OutlineItem* top = outline.topItem())
        if (OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(top)) {
            // The set of modified items is copied before measuring, then emptied and refilled in
            // place. If it held items 4 and 9 and measuring added 12, it holds 4 and 9 again. This
            // comes before the records are built, as they read their frames from the cells.
            const Ref<Dictionary> modified = outline.modifiedItems()->mutableCopy();
            cell->recursiveUpdateLabelSizeWithNumber(0, QString(), top);
            outline.modifiedItems()->removeAllObjects();
            outline.modifiedItems()->addEntriesFromDictionary(*modified);
        }

    Ref<Dictionary> items = Dictionary::create();
    items->reserve(outline.count());
    // An item with the id 42 is stored under the key "42". Entries that are not a ControllerItem
    // get no record.
    for (OutlineItem* item : outline.items())
        if (auto* controllerItem = dynamic_cast<ControllerItem*>(item))
            items->setObject(exportRecordOfItem(controllerItem, linkedColumns, columnsDictionary, parts),
                QString::number(item->uniqueIdValue()));
    inputs.items = items;
    inputs.outline = outline.outlineArray();
    inputs.attributes = attrs;
    return inputs;
}

// Answers false when there is no plug-in, when an exception is caught or when the plug-in itself
// reports failure; the caller turns each of these into the same message.
bool DocumentWindow::exportFileToPath(const QString& path)
{
    QUR_file_export_plugin* plugin = _pluginManager->pluginAtIndex(exportFileFormat());
    if (!plugin)
        return false;
    bool result = false;
    try {
        const ExportInputs inputs = exportInputs(plugin->exportRequestParts());
        // The inner block covers the plug-in's writing and the outer one the gathering of the
        // inputs, so the number in the log tells which of them failed.
        try {
            result = plugin->exportTo(path, inputs.items, inputs.outline, inputs.attributes);
        } catch (const std::exception& e) {
            ADVANCED_LOG("*** exportFileToPath 2: Caught %@: %@", QStringLiteral("exception"), QString::fromLocal8Bit(e.what()));
            result = false;
        }
    } catch (const std::exception& e) {
        ADVANCED_LOG("*** exportFileToPath 1: Caught %@: %@", QStringLiteral("exception"), QString::fromLocal8Bit(e.what()));
        result = false;
    }
    return result;
}

} // namespace ziv
