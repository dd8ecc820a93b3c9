/*
 * Moves settings between a document's attribute dictionary, the user defaults and the window.
 * writeNewDocumentDefaults fills the dictionary of a new document, dictionaryFromDocument brings
 * it up to date from the document and its window, and setDocumentAttributes hands a dictionary's
 * values to the window. The print settings and the two comment pane frames taken in by
 * setDocumentAttributes are kept in members, and dictionaryFromDocument writes them out again. The
 * free setDocumentAttribute functions change a single key with undo.
 */
#include "document/DocumentAttributes.h"

#include "document/PackageFormat.h"
#include "model/Document.h"
#include "model/ModelDefaults.h"
#include "model/OutlineItem.h"
#include "platform/values/Archiver.h"
#include "platform/text/Color.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"

#include <QFileInfo>

namespace ziv {

using namespace attribute_keys;

namespace {

// New-document keys copied unchanged from a user default when that default has a value.
struct CopiedDefault {
    // Both are Latin-1 keys, turned into QString by latin1() when the table is walked.
    const char* attribute;
    const char* preference;
};

// Values are copied with the type they are stored in. Preferences that need converting, such as
// the inverted "global.closeNote", are handled one by one in writeNewDocumentDefaults instead. A
// preference named here but not registered below, such as "global.isFormatToolbarShown", leaves
// its attribute unset until it has a value.
constexpr CopiedDefault kCopiedDefaults[] = {
    {"document.use_alternating_row_colors", "global.use_striped_bg_color"},
    {"document.show_invisible_items", "global.isHiddenItemsShownOnColumn"},
    {"document.show_status_indicators", "global.isStatusIndicatorsShown"},
    {"document.show_root_item", "global.isRootItemShown"},
    {"document.use_compression", "global.isFileCompressed"},
    {"document.use_encryption", "global.isFileEncrypted"},
    {"window.show_side_pane", "global.isLinkSidebarShown"},
    {"window.show_top_pane", "global.isTopPaneShown"},
    {"window.show_linkbar", "global.isLinkToolbarShown"},
    {"window.show_format_bar", "global.isFormatToolbarShown"},
    {"window.show_connection_bar", "global.isConnectionToolbarShown"},
    {"window.show_view_bar", "global.isViewToolbarShown"},
    {"window.show_organize_bar", "global.isOrganizeToolbarShown"},
    {"window.show_item_bar", "global.isItemToolbarShown"},
    {"window.show_statusbar", "global.isStatusbarShown"},
    {"window.show_map", "global.isMapSidebarShown"},
    {"window.show_connection", "global.isConnectionLineShown"},
    {"comment.display_mode", "global.comment_show_inline"},
    {"comment.vertical_pane", "global.noteVertical"},
    {"editor.spell_checking", "global.enable_spell_checking"},
    {"editor.grammer_checking", "global.enable_grammer_checking"},
    {"editor.auto_spell_checking", "global.enable_auto_spell_checking"},
    {"editor.data_detectors", "global.enable_data_detectors"},
    {"editor.smart_copy", "global.enable_smart_copy"},
    {"editor.smart_quotes", "global.enable_smart_quotes"},
    {"editor.smart_dashes", "global.enable_smart_dashes"},
    {"editor.smart_links", "global.enable_smart_links"},
    {"editor.text_replacement", "global.enable_text_replacement"},
    {"editor.show_control_characters", "global.showControlCharacters"},
    {"editor.show_ruler", "global.isRulerShown"},
};

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

// Nil stands for an absent key, so an undo that restores a nil previous value removes the key
// again instead of storing nil.
void setOrRemove(Dictionary& attributes, const QString& key, const Value& value)
{
    if (value.isNil())
        attributes.removeObjectForKey(key);
    else
        attributes.setObject(value, key);
}

// A null and an empty array both remove the key, so a list that has become empty does not leave
// its former content in the dictionary.
void setArrayOrRemove(Dictionary& attributes, const QString& key, const Ref<Array>& array)
{
    if (array && array->count() > 0)
        attributes.setObject(array, key);
    else
        attributes.removeObjectForKey(key);
}

// The same rule as setArrayOrRemove, for dictionaries.
void setDictionaryOrRemove(Dictionary& attributes, const QString& key, const Ref<Dictionary>& dictionary)
{
    if (dictionary && dictionary->count() > 0)
        attributes.setObject(dictionary, key);
    else
        attributes.removeObjectForKey(key);
}

// The stored preference is archived colour data; anything else is left out rather than stored.
Value backgroundColorFromDefault(const Value& stored)
{
    if (stored.isNil())
        return {};
    // A value that already is a colour object needs no unarchiving and is used as it is.
    if (stored.as<Color>())
        return stored;
    if (stored.type() != Value::Type::Data) {
        ADVANCED_LOG("*** document background color preference is not colour data");
        return {};
    }
    QString error;
    const Value color = unarchiveObjectWithData(stored.toData(), &error);
    // Unarchiving can succeed and still give something other than a colour. The error text is then
    // empty, so the log line names the reason itself.
    if (!color.as<Color>()) {
        ADVANCED_LOG("*** unreadable document background color preference: %@",
            error.isEmpty() ? QStringLiteral("not a colour") : error);
        return {};
    }
    return color;
}

} // namespace

// writeNewDocumentDefaults calls this before it reads the preferences. The values decide how a new
// document starts: "global.closeNote" false, for instance, gives an open comment pane, and -1 for
// the column header equals the fallback used there when the value is missing.
void registerDocumentAttributeDefaults(UserDefaults& defaults)
{
    defaults.registerDefaults(Dictionary({
        {QStringLiteral("global.use_striped_bg_color"), false},
        {QStringLiteral("global.columnHeaderDisplayMode"), -1},
        {QStringLiteral("global.isHiddenItemsShownOnColumn"), false},
        {QStringLiteral("global.isStatusIndicatorsShown"), true},
        {QStringLiteral("global.isRootItemShown"), false},
        {QStringLiteral("global.isFileCompressed"), false},
        {QStringLiteral("global.isFileEncrypted"), false},
        {QStringLiteral("global.isLinkSidebarShown"), false},
        {QStringLiteral("global.isTopPaneShown"), false},
        {QStringLiteral("global.isLinkToolbarShown"), false},
        {QStringLiteral("global.isStatusbarShown"), false},
        {QStringLiteral("global.isMapSidebarShown"), false},
        {QStringLiteral("global.isConnectionLineShown"), true},
        {QStringLiteral("global.comment_show_inline"), 1},
        {QStringLiteral("global.noteVertical"), false},
        {QStringLiteral("global.closeNote"), false},
        {QStringLiteral("global.enable_spell_checking"), false},
        {QStringLiteral("global.enable_grammer_checking"), false},
        {QStringLiteral("global.enable_auto_spell_checking"), false},
        {QStringLiteral("global.enable_data_detectors"), false},
        {QStringLiteral("global.enable_smart_copy"), false},
        {QStringLiteral("global.enable_smart_quotes"), false},
        {QStringLiteral("global.enable_smart_dashes"), false},
        {QStringLiteral("global.enable_smart_links"), false},
        {QStringLiteral("global.enable_text_replacement"), false},
        {QStringLiteral("global.showControlCharacters"), false},
        {QStringLiteral("global.isRulerShown"), false},
        {QStringLiteral("global.isParagraphNumberShownOnColumn"), false},
    }));
}

// The basic change: sets the key, or removes it for nil, and registers the opposite change. Undo
// runs this same function with the previous value, which registers the redo in turn. An undo step
// is registered even when the value stays equal.
void setDocumentAttribute(Document& document, const Value& value, const QString& key)
{
    // Must be read before the change, as it is what undo restores. The closure holds this value as
    // a copy but the document by reference, so the document has to outlive its undo steps.
    const Value previous = document.attributeForKey(key);
    setOrRemove(*document.attributes(), key, value);
    if (UndoManager* undo = document.undoManager())
        undo->registerUndo(
            &document, [&document, previous, key] { setDocumentAttribute(document, previous, key); });
    // Changing compression or encryption concerns all registered items, not just edited ones, so
    // they all become modified. Setting an equal value marks nothing, while an undo that changes
    // the value comes through here and marks them again.
    if ((key == kUseCompressionKey || key == kUseEncryptionKey) && previous != value) {
        Outline& outline = document.outline();
        const std::vector<OutlineItem*> registered = outline.registeredItems();
        // With 10 items registered and 3 modified, all 10 are added; with 10 modified already, the
        // loop is skipped. It walks its own copy of the list, so adding items cannot disturb it.
        if (outline.modifiedItems()->count() < qsizetype(registered.size()))
            for (OutlineItem* item : registered)
                outline.addModifiedItem(item);
    }
}

// The change for a user command: it also names the undo step and announces the change to the
// window. The name is set after the change, when the step it belongs to has been registered. The
// undo closure calls the three-argument form, so undoing does not pass through here.
void setDocumentAttribute(
    Document& document, const Value& value, const QString& key, const QString& undoString)
{
    setDocumentAttribute(document, value, key);
    if (UndoManager* undo = document.undoManager())
        undo->setActionName(undoString);
    postNotificationNameOnMainThread(ZiVWindowChangeNotification, document.notificationSender());
}

// Without a window, _noWindow takes its place, so the methods use _window without testing for
// null. A window passed in is held by pointer and must outlive this object.
DocumentAttributes::DocumentAttributes(Document& document, DocumentAttributesWindow* window)
    : _document(document)
    , _window(window ? window : &_noWindow)
{
}

// Given a dictionary of preferences, it reads that alone and registers nothing; given null, it
// registers the defaults and takes the user's current ones. It writes into the document's own
// dictionary, replacing the keys it sets and leaving others alone, and it registers no undo.
void DocumentAttributes::writeNewDocumentDefaults(const Ref<Dictionary>& copiedDefaults)
{
    Ref<Dictionary> defaults = copiedDefaults;
    if (!defaults) {
        UserDefaults& userDefaults = model_defaults::userDefaults();
        registerDocumentAttributeDefaults(userDefaults);
        // Fresh, not the model's cached snapshot: registering does not renew that.
        defaults = userDefaults.dictionaryRepresentation();
    }
    Dictionary& attributes = *_document.attributes();

    attributes.setObject(Value(2.0), kFormatVersion);
    attributes.setObject(Value(true), QStringLiteral("document.is_vertical_grid_on_column_shown"));
    attributes.setObject(Value(true), QStringLiteral("document.is_vertical_grid_on_column_header_shown"));
    const Value background = backgroundColorFromDefault(
        defaults->objectForKey(QStringLiteral("global.documentBackgroundColor")));
    // Without a usable colour the key is not written, so no nil value gets into the dictionary.
    if (!background.isNil())
        attributes.setObject(background, QStringLiteral("document.background_color"));
    const Value displayMode = defaults->objectForKey(QStringLiteral("global.columnHeaderDisplayMode"));
    attributes.setObject(
        displayMode.isNil() ? Value(-1) : displayMode, QStringLiteral("document.column_display_mode"));
    attributes.setObject(Value(false), QStringLiteral("document.sort_descending"));
    attributes.setObject(Value(1.0), QStringLiteral("window.opacity"));
    for (const CopiedDefault& entry : kCopiedDefaults) {
        const Value stored = defaults->objectForKey(latin1(entry.preference));
        // A missing preference skips its attribute instead of storing false, which keeps "not set"
        // distinct from "off".
        if (!stored.isNil())
            attributes.setObject(stored, latin1(entry.attribute));
    }
    // The preference says closed while the attribute says open, hence the negation.
    attributes.setObject(Value(!defaults->boolForKey(QStringLiteral("global.closeNote"))), kCommentOpenPane);
    // The attribute is a numeric mode, so the boolean preference becomes 1 or 0.
    attributes.setObject(
        Value(defaults->boolForKey(QStringLiteral("global.isParagraphNumberShownOnColumn")) ? 1 : 0),
        QStringLiteral("editor.line_number_mode"));
    attributes.setObject(Value(1.0), QStringLiteral("editor.scaling_factor"));
    attributes.setObject(Value(1.0), QStringLiteral("comment.scaling_factor"));
}

// Answers the document's own dictionary, not a copy: calling this changes the document's
// attributes, and later changes show in the returned object. Values the window no longer has are
// mostly removed, so that nothing stale from an earlier call stays behind.
Ref<Dictionary> DocumentAttributes::dictionaryFromDocument()
{
    const Ref<Dictionary> attributesRef = _document.attributes();
    Dictionary& attributes = *attributesRef;
    const std::vector<EditorPaneState> panes = _window->editorPanes();
    _window->saveSpeakersNote();

    attributes.setObject(Value(2.0), kFormatVersion);
    // The identifier is made once and then kept, so repeated calls answer the same one.
    if (attributes.stringForKey(kUuid).isEmpty())
        attributes.setObject(Value(uuidString()), kUuid);

    // Without a top item both identifiers stay as they were. The visible one is also left alone
    // when the window displays no items.
    if (OutlineItem* top = _document.outline().topItem()) {
        attributes.setObject(top->uniqueId(), kRootItemId);
        const std::vector<OutlineItem*> displayed = _window->displayedItemsArray();
        if (!displayed.empty() && displayed.front())
            attributes.setObject(displayed.front()->uniqueId(), kVisibleTopItemId);
    }

    attributes.setObject(Value(_window->exportFileFormat()), kLastSelectedExportFormat);
    const QString fileName = _document.documentFileName();
    // The title is the file name without its folder, so "/docs/plan.ext" gives "plan.ext"; a
    // document without a file takes the window's display name.
    attributes.setObject(
        Value(fileName.isEmpty() ? _window->displayName() : QFileInfo(fileName).fileName()), kTitle);

    setArrayOrRemove(attributes, kHoistingItems, _window->hoistHistoryArray());
    setArrayOrRemove(attributes, kConnectionDescription, _window->connectionDescriptionArray());
    setDictionaryOrRemove(attributes, kConnectionSerial, _window->connectionSerialDict());
    setArrayOrRemove(attributes, kConnectionSerialArray, _window->connectionSerialArray());

    Columns& columns = _document.columns();
    attributes.setObject(columns.columnsDictionary(), kColumnsKey);
    Ref<Array> visible = Array::create();
    for (const QString& identifier : columns.visibleColumnsIdentifiers())
        visible->addObject(Value(identifier));
    attributes.setObject(visible, kVisibleColumns);
    // The first pane's height stands for all panes, and 18 is written when there are none.
    attributes.setObject(
        Value(float(panes.empty() ? 18.0 : panes.front().columnHeaderHeight)), kColumnHeaderHeight);

    // Missing print options remove their key, whereas missing print information leaves the stored
    // value untouched.
    if (_printOptions)
        attributes.setObject(_printOptions, kPrintingOptions);
    else
        attributes.removeObjectForKey(kPrintingOptions);
    if (!_printInformation.isNil())
        attributes.setObject(_printInformation, kPrintingInformation);

    // When the window reports that the document is no longer alive, its frames are not read, and
    // the window state stored earlier stays in the dictionary.
    if (_window->isDocumentAlive())
        writeWindowState(attributes, panes);

    setOrRemove(attributes, kToolbarForegroundColor, _window->toolbarForegroundColor());
    setOrRemove(attributes, kToolbarBackgroundColor, _window->toolbarBackgroundColor());
    setOrRemove(attributes, kToolbarFieldBackgroundColor, _window->toolbarFieldBackgroundColor());
    setDictionaryOrRemove(attributes, kToolbarBorderStyle, _window->toolbarBoxStyle());
    return attributesRef;
}

// Writes the frames and visibility of the window's parts. The panes are passed in because
// dictionaryFromDocument has already fetched them for the header height.
void DocumentAttributes::writeWindowState(Dictionary& attributes, const std::vector<EditorPaneState>& panes)
{
    const bool commentPaneOpened = _window->isCommentPaneOpened();
    // The frame is taken over only while the comment pane is open. Once it is closed, the last
    // open frame, or the one read by setDocumentAttributes, is written under the height and width
    // keys. Both keys hold a whole rectangle, not a single number.
    if (commentPaneOpened) {
        _splitEditorHorizontalFrame = _window->commentPaneFrame();
        _splitEditorVerticalFrame = _splitEditorHorizontalFrame;
    }
    attributes.setObject(Value(commentPaneOpened), kCommentOpenPane);
    attributes.setObject(Value::rect(_splitEditorHorizontalFrame), kCommentPaneHeight);
    attributes.setObject(Value::rect(_splitEditorVerticalFrame), kCommentPaneWidth);
    attributes.setObject(Value::rect(_window->windowFrame()), kWindowFrame);
    attributes.setObject(Value::rect(_window->documentPaneFrame()), kWindowFrameDocumentPane);
    attributes.setObject(Value::rect(_window->commentPaneFrame()), kWindowFrameCommentPane);
    // No panes means no entry at all, instead of one with a count of 0.
    if (panes.empty()) {
        attributes.removeObjectForKey(kWindowFrameSplitEditors);
    } else {
        // One dictionary for each pane, in the window's order; two panes give "number of panes" 2
        // and a "pane info" list of two, so count and list always agree.
        Ref<Array> paneInfo = Array::create();
        for (const EditorPaneState& pane : panes)
            paneInfo->addObject(
                Dictionary::create({{QStringLiteral("frame rect"), Value::rect(pane.frameRect)},
                    {QStringLiteral("visible rect"), Value::rect(pane.visibleRect)},
                    {QStringLiteral("focused view"), Value(pane.focused)}}));
        attributes.setObject(
            Dictionary::create({{QStringLiteral("number of panes"), Value(int(panes.size()))},
                {QStringLiteral("pane info"), paneInfo}}),
            kWindowFrameSplitEditors);
    }
    // The frames are written only while the attribute says the side pane is shown, so a hidden
    // pane keeps the frame stored when it was last shown. The top pane below follows the same
    // rule.
    if (attributes.boolForKey(kWindowShowSidePane)) {
        attributes.setObject(Value::rect(_window->sidePaneFrame()), kWindowSidebarLinkFrame);
        attributes.setObject(Value::rect(_window->documentMapFrame()), kWindowDocumentMapFrame);
    }
    if (attributes.boolForKey(kWindowShowTopPane))
        attributes.setObject(Value::rect(_window->topPaneFrame()), kWindowTopPaneFrame);
    attributes.setObject(Value::rect(_window->speakersNoteFrame()), kSpeakersNoteFrame);
    attributes.setObject(Value(_window->isSpeakersNoteVisible()), kSpeakersNoteIsVisible);
    attributes.setObject(Value(_window->isSpeakersNoteRulerVisible()), kSpeakersNoteIsRulerVisible);
}

// Null is ignored. Keys missing from the dictionary leave the matching members as they were, so
// this adds to the current state and does not reset it.
void DocumentAttributes::setDocumentAttributes(const Ref<Dictionary>& attributes)
{
    if (!attributes)
        return;
    // Removed from the caller's dictionary itself, and before the window gets it, so that the
    // window does not see this key.
    attributes->removeObjectForKey(kObsoleteStylesheet);
    _window->applyControllerAttributes(attributes);

    // The information is both kept, for dictionaryFromDocument to write back, and passed to the
    // window at once; the print options below are only kept.
    const Value& information = attributes->objectForKey(kPrintingInformation);
    if (!information.isNil()) {
        _printInformation = information;
        _window->setPrintInformation(information);
    }
    if (Ref<Dictionary> options = attributes->dictionaryForKey(kPrintingOptions))
        _printOptions = MakePlistMutable(Value(options)).toDictionary();
    // These frames are the starting values for writeWindowState: a comment pane that is not opened
    // afterwards gets the same rectangles written back.
    const Value& height = attributes->objectForKey(kCommentPaneHeight);
    if (!height.isNil())
        _splitEditorHorizontalFrame = height.toRect();
    const Value& width = attributes->objectForKey(kCommentPaneWidth);
    if (!width.isNil())
        _splitEditorVerticalFrame = width.toRect();
}

} // namespace ziv
