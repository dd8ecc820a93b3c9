// The document attributes: one mutable dictionary per document, held by the model, seeded with
// the defaults of a new document, refreshed from the window and the controller before every save
// and handed back to them after a package has been read. The window and controller sides reach
// it through DocumentAttributesWindow; a document without a window saves and opens alike.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QRectF>
#include <QString>

#include <vector>

namespace ziv {

class Document;
class OutlineItem;
class UserDefaults;

// Keys the storage itself writes or reads.
namespace attribute_keys {
inline const QString kFormatVersion = QStringLiteral("document.format_version");
inline const QString kUuid = QStringLiteral("document.uuid");
inline const QString kRootItemId = QStringLiteral("document.root_item_id");
inline const QString kVisibleTopItemId = QStringLiteral("document.visible_top_item_id");
inline const QString kLastSelectedExportFormat = QStringLiteral("document.last_selected_export_format");
inline const QString kTitle = QStringLiteral("document.title");
inline const QString kHoistingItems = QStringLiteral("document.hoisting_items");
inline const QString kConnectionDescription = QStringLiteral("document.connection_description");
inline const QString kConnectionSerial = QStringLiteral("document.connection_serial");
inline const QString kConnectionSerialArray = QStringLiteral("document.connection_serial_array");
inline const QString kVisibleColumns = QStringLiteral("document.visible_columns");
inline const QString kColumnHeaderHeight = QStringLiteral("document.column_header_height");
inline const QString kPrintingOptions = QStringLiteral("printing.options");
inline const QString kPrintingInformation = QStringLiteral("printing.information");
inline const QString kCommentOpenPane = QStringLiteral("comment.open_pane");
inline const QString kCommentPaneHeight = QStringLiteral("comment.pane_height");
inline const QString kCommentPaneWidth = QStringLiteral("comment.pane_width");
inline const QString kWindowFrame = QStringLiteral("window.frame");
inline const QString kWindowFrameDocumentPane = QStringLiteral("window.frame_document_pane");
inline const QString kWindowFrameCommentPane = QStringLiteral("window.frame_comment_pane");
inline const QString kWindowFrameSplitEditors = QStringLiteral("window.frame_split_editors");
inline const QString kWindowSidebarLinkFrame = QStringLiteral("window.sidebar_link_frame");
inline const QString kWindowDocumentMapFrame = QStringLiteral("window.document_map_frame");
inline const QString kWindowTopPaneFrame = QStringLiteral("window.top_pane_frame");
inline const QString kWindowShowSidePane = QStringLiteral("window.show_side_pane");
inline const QString kWindowShowTopPane = QStringLiteral("window.show_top_pane");
inline const QString kSpeakersNoteFrame = QStringLiteral("speakers_note.frame");
inline const QString kSpeakersNoteIsVisible = QStringLiteral("speakers_note.is_visible");
inline const QString kSpeakersNoteIsRulerVisible = QStringLiteral("speakers_note.is_ruler_visible");
inline const QString kToolbarForegroundColor = QStringLiteral("toolbar.last_selected_text_foreground_color");
inline const QString kToolbarBackgroundColor = QStringLiteral("toolbar.last_selected_text_background_color");
inline const QString kToolbarFieldBackgroundColor = QStringLiteral("toolbar.last_selected_background_color");
inline const QString kToolbarBorderStyle = QStringLiteral("toolbar.last_selected_border_style");
inline const QString kObsoleteStylesheet = QStringLiteral("stylesheet");

// The connection record kept under "document.connection_description".
inline const QString kConnectionSource = QStringLiteral("source");
inline const QString kConnectionDestination = QStringLiteral("destination");
inline const QString kConnectionDirection = QStringLiteral("direction");
inline const QString kConnectionDescriptionText = QStringLiteral("description");
inline const QString kConnectionUniqueId = QStringLiteral("unique id");
inline const QString kConnectionSourceTerminalType = QStringLiteral("source terminal type");
inline const QString kConnectionDestinationTerminalType = QStringLiteral("destination terminal type");
inline const QString kConnectionSourceTerminalColor = QStringLiteral("source terminal color");
inline const QString kConnectionDestinationTerminalColor = QStringLiteral("destination terminal color");
inline const QString kConnectionSourceTerminalFill = QStringLiteral("source terminal fill");
inline const QString kConnectionDestinationTerminalFill = QStringLiteral("destination terminal fill");
inline const QString kConnectionLineMode = QStringLiteral("connection line mode");
inline const QString kConnectionLineColor = QStringLiteral("connection line color");
inline const QString kConnectionLinePattern = QStringLiteral("connection line pattern");
inline const QString kConnectionLineWidth = QStringLiteral("connection line width");
} // namespace attribute_keys

// One editor pane of the window, in subview order.
struct EditorPaneState {
    QRectF frameRect; // the pane
    QRectF visibleRect; // visible part of the pane's drawing view
    bool focused = false; // the pane's drawing view is the focused one
    double columnHeaderHeight = 18.0; // its column header view
};

// What the attributes need from the window and the editing controller. Every call has the
// answer of a document without a window.
class DocumentAttributesWindow {
public:
    virtual ~DocumentAttributesWindow() = default;

    // Controller.
    virtual void saveSpeakersNote() { }
    virtual std::vector<OutlineItem*> displayedItemsArray() { return {}; }
    virtual Ref<Array> hoistHistoryArray() { return {}; }
    virtual Ref<Array> connectionDescriptionArray() { return {}; }
    virtual Ref<Dictionary> connectionSerialDict() { return {}; }
    virtual Ref<Array> connectionSerialArray() { return {}; }
    // The controller's own keys of a restored dictionary (column header, hoist history,
    // connections, their numbering, the cursor).
    virtual void applyControllerAttributes(const Ref<Dictionary>& /*attributes*/) { }

    // Document window.
    virtual int exportFileFormat() { return 0; }
    // The document's display name, used as title while it has no file.
    virtual QString displayName() { return {}; }
    virtual std::vector<EditorPaneState> editorPanes() { return {}; }
    // From window make-up until close.
    virtual bool isDocumentAlive() { return false; }
    virtual bool isCommentPaneOpened() { return false; }
    virtual QRectF commentPaneFrame() { return {}; }
    virtual QRectF windowFrame() { return {}; }
    virtual QRectF documentPaneFrame() { return {}; }
    virtual QRectF sidePaneFrame() { return {}; }
    virtual QRectF documentMapFrame() { return {}; }
    virtual QRectF topPaneFrame() { return {}; }
    virtual QRectF speakersNoteFrame() { return {}; }
    virtual bool isSpeakersNoteVisible() { return false; }
    virtual bool isSpeakersNoteRulerVisible() { return false; }
    // The toolbar's last choices; nil (or an empty style) when none.
    virtual Value toolbarForegroundColor() { return {}; }
    virtual Value toolbarBackgroundColor() { return {}; }
    virtual Value toolbarFieldBackgroundColor() { return {}; }
    virtual Ref<Dictionary> toolbarBoxStyle() { return {}; }
    virtual void setPrintInformation(const Value& /*information*/) { }
};

// Registers the preferences a new document reads, with their values until the user changes them.
void registerDocumentAttributeDefaults(UserDefaults& defaults);

// How other parts change one attribute: sets the value (nil removes the key) and registers the
// inverse change with the document's undo manager. With an undo string it also names the undo
// action and posts "ZiV window change" with the document. A change of compression or encryption
// marks every item modified, so the next save rewrites all item data in the new form. (Ending
// the field editor's edit when the document becomes locked is the controller's.)
void setDocumentAttribute(Document& document, const Value& value, const QString& key);
void setDocumentAttribute(
    Document& document, const Value& value, const QString& key, const QString& undoString);

// The storage's side of a document's attributes and the state it keeps beside them.
class DocumentAttributes {
public:
    explicit DocumentAttributes(Document& document, DocumentAttributesWindow* window = nullptr);

    // Writes the defaults of a new document from a snapshot of the user defaults; without one,
    // from the model's defaults object (with the preferences above registered).
    void writeNewDocumentDefaults(const Ref<Dictionary>& copiedDefaults = {});
    // Refreshes the keys gathered at save and answers the live dictionary itself.
    Ref<Dictionary> dictionaryFromDocument();
    // Applies a restored dictionary (already the model's) to the controller and this object.
    void setDocumentAttributes(const Ref<Dictionary>& attributes);

    const Ref<Dictionary>& printOptions() const { return _printOptions; }
    void setPrintOptions(const Ref<Dictionary>& options) { _printOptions = options; }
    const Value& printInformation() const { return _printInformation; }
    void setPrintInformation(const Value& information) { _printInformation = information; }
    // Comment pane frames remembered for the layouts below and beside the outline.
    QRectF splitEditorHorizontalFrame() const { return _splitEditorHorizontalFrame; }
    QRectF splitEditorVerticalFrame() const { return _splitEditorVerticalFrame; }
    // The window remembers the comment pane's frame here when it closes the pane.
    void setSplitEditorHorizontalFrame(const QRectF& frame) { _splitEditorHorizontalFrame = frame; }
    void setSplitEditorVerticalFrame(const QRectF& frame) { _splitEditorVerticalFrame = frame; }

private:
    void writeWindowState(Dictionary& attributes, const std::vector<EditorPaneState>& panes);

    Document& _document;
    DocumentAttributesWindow _noWindow;
    DocumentAttributesWindow* _window;
    Ref<Dictionary> _printOptions;
    Value _printInformation;
    QRectF _splitEditorHorizontalFrame;
    QRectF _splitEditorVerticalFrame;
};

} // namespace ziv
