// The single field editor of a document window: one rich-text view moved onto whichever item
// field is being edited, showing the field's text over its cell, storing it back into the item
// (with undo) when the field is left, and letting the caret run off the edges of a field into
// the neighbouring fields and items.
//
// The editor's text lives in a QTextDocument filled through the attributed-string bridge, so
// every attribute of the item's text survives a round trip. Input methods compose in it as in
// any QTextEdit; while a composition is open the widget's dynamic property "hasMarkedText" is
// true and auto-save waits.
#pragma once

#include "controller/FieldEditor.h"
#include "controller/FindServices.h"
#include "platform/actions/Responder.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTextEdit>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

class QMenu;
class QTimer;

namespace ziv {

class ControllerDocument;
class FieldEditorHost;
enum class FileLinkMenu;
class YX_noteView;
class FileWrapper;

class YX_textView : public QTextEdit, public FieldEditor, public Responder {
public:
    explicit YX_textView(QWidget* parent = nullptr);
    ~YX_textView() override;

    // The controller (the editor's delegate) and the window; neither is owned.
    void setDocument(ControllerDocument* controller, FieldEditorHost* host);
    ControllerDocument* controller() const { return _controller; }

    // --- FieldEditor
    ControllerItem* editingItem() const override { return _editingItem; }
    void setEditingItem(ControllerItem* item) override;
    // A store outside undo for a command that takes the typing into its own undo step.
    void forceStoreCurrentEditingTextToItem() override;
    void forceStoreCurrentEditingTextToItemWithUndo(bool withUndo) override;
    void coldDeactivateEditingText() override;
    // Stores outside undo while holding the field's contents from before the typing, so that
    // leaving the field later still gives one undo step back to them.
    void storeKeepingTypingUndo() override;
    // A save takes the editor off the field (endEditing) and puts it back, holding the contents
    // from before the typing across that: the save itself adds no undo step.
    void endEditingForSave(const std::function<void()>& endEditing);
    void setTextChanged() override;
    Ref<AttributedString> textStorage() const override;
    std::vector<Range> selectedRanges() const override;
    void setSelectedRanges(const std::vector<Range>& ranges) override;
    void setSelectedRangesWithoutScroll(const std::vector<Range>& ranges) override;
    void setSelectedRange(Range range) override;
    void setSelectedRangeWithoutScroll(Range range) override;
    void scrollRangeToVisible(Range range) override;
    Ref<Dictionary> typingAttributes() const override;
    void setTypingAttributes(const Ref<Dictionary>& attributes) override;
    qsizetype glyphCountOfFirstLine() const override;
    void insertAttributedString(const Ref<AttributedString>& string) override;
    void replaceAttributedStrings(const std::vector<AttributeReplacement>& replacements) override;
    void editAsOneStep(const std::function<void()>& edits) override;
    void deleteSelection() override;
    // The controller's marks over the edited text as it would be drawn now (find matches, links,
    // anchors); empty while nothing is edited.
    TemporaryTextMarks currentTextMarks() const;
    bool hasMarkedText() const override { return _hasMarkedText; }
    bool isDrawingDisabled() const override { return _isDrawingDisabled; }
    void setDrawingDisabled(bool value) override;
    QRectF frame() const override { return _paneFrame; }
    bool isInPane() const override;
    void setInsertionPointColor(const Ref<Color>& color) override;

    // --- Responder
    QString responderClassName() const override { return QStringLiteral("YX_textView"); }
    Responder* nextResponder() const override { return _nextResponder; }
    void setNextResponder(Responder* responder) { _nextResponder = responder; }

    // A press in the connection handle (the 4-point square at the editor's top-left) or on text
    // anchoring a connection asks, 0.3 seconds later, for the menu of the connections there.
    bool isConnectionMenuPending() const;
    void popupMenuForConnection();

    const QString& editingField() const { return _editingField; }
    bool isTextChanged() const { return _isTextChanged; }
    // The zoom the editor draws its text at (the pane's, or the comment pane's), 1.0 for 100 %.
    double zoom() const { return _zoom; }
    void setZoom(double zoom);
    // Whether the editor sits in the comment pane in place of the note view.
    bool isEditingInNotePane() const { return _inNotePane; }
    // Puts the editor over its cell again after the pane scrolled, zoomed or laid out.
    void updatePlacement();

    // The document attributes of the text-checking settings, and back.
    void saveSmartDetections();
    void restoreSmartDetections();
    // Brings the comment pane to a remembered scroll position; when the pane cannot get there
    // yet (its contents are still being laid out) it tries again a few times, then gives up.
    void synchronizeScrollRect(const QRectF& rect);
    static constexpr int MaxScrollSyncAttempts = 8;
    // Opens a web or mail address, or a folder, with the desktop; tests replace it.
    static std::function<bool(const QUrl&)>& desktopOpener();
    int scrollSyncAttempts() const { return _scrollSyncAttempts; }

    // Follows a link of the text at the character index: web and mail addresses go to the
    // browser, our own documents open, any other file is shown in the file manager (never run).
    void clickedOnLink(const Value& link, qsizetype index);

    // --- Drops and pasted files (YX_textView+Drops.cpp)
    void setFileLinkMode(int mode) override { _fileLinkMode = mode; }
    int fileLinkMode() const { return _fileLinkMode; }
    // Dropped or pasted files at the selection: linked, or inserted (pictures inline, text files
    // read in as the preferences say, any other file as an attachment), each run marked with the
    // file's location; true when anything went in.
    bool readFileNames(const QStringList& paths);
    // The local files a drag or the pasteboard names.
    static QStringList localFilesOf(const QMimeData* data);
    // The field text of ours ("ziv copied text pasteboard type") at the selection, with undo;
    // false (nothing inserted) when the data is no such text.
    bool readCopiedText(const QByteArray& data);
    // The link appearance asked for each drop when the preference says so, and whether a text
    // file is read in: the option the user chooses from the document's menu, -1 when none.
    int chooseFileLinkOption(FileLinkMenu menu);

    // --- Spelling (YX_textView+Spelling.cpp)
    // Selects the next misspelled word of the field; when there is none after the selection and
    // the command came from the user, the controller goes on in the following fields and items.
    void checkSpelling(bool withSender) override;
    // Misspelled words underlined as they are typed: the document's "editor.spell_checking".
    bool isContinuousSpellCheckingEnabled() const;
    void setContinuousSpellCheckingEnabled(bool enabled);
    // The misspelled words underlined now (none while the setting is off); the word the caret
    // is typing at the end of is left alone until it is finished.
    std::vector<Range> misspelledRangesToMark() const;
    std::optional<bool> validateMenuItem(QAction* item) override;

    // --- Pictures (YX_textView+Pictures.cpp)
    // The display size of the picture at a character (zero when it holds none), where it lies in
    // the viewport, and the picture character under a viewport point (-1: none).
    QSizeF isImageClickedAt(qsizetype index) const;
    QRectF pictureRectInViewport(qsizetype index) const;
    qsizetype imageIndexAt(const QPoint& viewportPoint) const;
    // Ends the edit and shows the window's resize overlay over the picture under the point;
    // false when there is none.
    bool resizeImageWithMouse(const QPoint& viewportPoint);
    // Asks for a size in the size panel and resizes the picture at the range to it.
    void specifyImageSize(Range range);
    // Gives the picture at the range's character a new display size, made from its original
    // image file, as one undoable edit; false when there is no picture there.
    bool resizeImageInSize(const QSizeF& size, Range range);
    void fitImageToWindow();
    void fitImageToOriginalSize();
    // The picture at the character (its original file when it has one) onto the clipboard.
    void copyImage(qsizetype index);

    // --- Movies (YX_textView+Movies.cpp)
    // Asks for the first frame of the movie file the attachment holds; when it comes while the
    // field is still edited, it becomes the attachment's preview picture.
    void requestMoviePreview(const Ref<FileWrapper>& wrapper, const QString& path);

    // --- Context menus (YX_textView+Menus.cpp)
    // The menu for a right press (or Control-press) at the point: the "File" menu on a selected
    // file link, the "Image" menu on a selected picture, else the platform's text menu, topped
    // by the guesses for a misspelled word under the point. The caller owns it.
    QMenu* menuForEvent(const QPoint& position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // The text menu of a right click on plain text: the window's text commands, validated now.
    QMenu* makeTextMenu();
    void openFileLink();
    void showFileLinkInFinder();
    // Shows the menu; tests replace it to look at the menu instead.
    static std::function<void(QMenu*, const QPoint& globalPosition)>& contextMenuPresenter();

    // Caret movement rules (run after the platform moved the caret).
    void handleMoveRight();
    void handleMoveLeft();
    void handleMoveUpAndDown(bool isUp);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The own rich text, then files, from a drop or a paste; false when the data has neither.
    static bool hasOwnTextOrFiles(const QMimeData* source);
    bool insertOwnTextOrFiles(const QMimeData* source);
    // After text went in: the item's connection anchors re-pointed and the stale ones dropped.
    void relinkConnectionsOfEditedItem();
    void linkAddressesInSelection();
    // Pictures drawn at their size for the attachment characters in the range; the change joins
    // the edit block before it (or makes its own) so one undo takes the insertion and the sizing.
    void showPicturesInRange(int from, int to, bool joinPrevious);

    // Key commands.
    void moveHorizontally(bool right, QTextCursor::MoveMode mode);
    void moveVertically(bool up);
    void deleteBackward();
    void selectAllEscalating();
    // Backspace at the start of the text joins the item into its upper sibling (the preference
    // "global.isItemsCombinedByDeleteKey").
    bool joinsUpperOnBackspace() const;
    void sendStructureAction(const QString& action);
    void noteChangeOfKey(const QKeyEvent* event);
    void insertLineBreak(QChar separator);
    void scrollToEnd(bool toEnd);
    // Page Up and Page Down across items: false when the platform pages instead.
    bool scrollPage(bool down);
    static constexpr double PageOverlap = 20.0;

    // Helpers of putting on and taking off.
    void storeTypingAttributesIfEmpty(ControllerItem* item, const QString& field);
    bool needsStoring(ControllerItem* item, const QString& field) const;
    bool holdsTypingUndoFor(const ControllerItem* item, const QString& field) const;
    // Holds the edited field's contents from before the typing, unless held already or nothing
    // was typed; a tag's text becomes a rule when the field is left, with a step of its own.
    void holdTypingUndo();
    // The field dictionaries of the item and of every clone that shares its text, as an undo
    // step gives them back.
    Ref<Array> undoEntriesFor(ControllerItem* item, const QString& field) const;
    void loadText(ControllerItem* item, const QString& field);
    void enterNotePane(ControllerItem* item);
    void leaveNotePane(ControllerItem* item);
    void park();
    // Places the editor again whenever the scroll area the pane is the viewport of scrolls.
    void followScrolling(QWidget* pane);
    // The editor grows with its text; notify tells the window the rows below must move.
    void fitHeightToText(bool notify);
    void onContentsChange(int position, int removed, int added);
    QString fieldAfter(const QString& field) const;
    QString fieldBefore(const QString& field) const;
    bool isFolded(ControllerItem* item) const;
    bool commentsInline() const;
    bool commentShown(ControllerItem* item) const;
    int displayedIndexOf(ControllerItem* item) const;
    ControllerItem* displayedItemAt(int index) const;
    int caret() const;
    int textLength() const;
    QRectF caretRectInEditor(int position) const;
    void reloadFontConfigurer();
    // A mouse event at the point in the text's own (unzoomed) coordinates.
    QMouseEvent unzoomed(const QMouseEvent* event) const;
    void restoreKeyboardNavigation(bool validate);

    ControllerDocument* _controller = nullptr; // not owned
    FieldEditorHost* _host = nullptr; // not owned
    Responder* _nextResponder = nullptr; // not owned
    ControllerItem* _editingItem = nullptr; // not owned
    QString _editingField;
    bool _isTextChanged = false;
    // What the field held before the typing, kept across stores outside undo that leave the typing
    // to the leaving of the field (see holdTypingUndo) and given to the next step that stores it
    // with undo; the item is only compared, never followed.
    struct HeldTypingUndo {
        Ref<Array> entries;
        Ref<AttributedString> text; // the field's text then
        const ControllerItem* item = nullptr;
        std::uint64_t id = 0;
        QString field;
    } _heldTypingUndo;
    bool _storingForSave = false;
    bool _isDrawingDisabled = false;
    int _cursorLoc = 0;
    int _prevCursorLoc = 0;
    Range _prevSelectedRange {0, 0};

    bool _hasMarkedText = false;
    bool _loading = false; // the text is being replaced by a field's: no delegate calls
    bool _inNotePane = false;
    QPointer<YX_noteView> _noteViewAside;
    QRectF _paneFrame; // the frame in pane coordinates; parked when empty
    double _zoom = 1.0;
    mutable Ref<AttributedString> _storage; // the text as an attributed string, made on demand
    mutable bool _storageValid = false;
    QTimer* _scrollSyncTimer = nullptr;
    QRectF _scrollSyncRect;
    int _scrollSyncAttempts = 0;
    unsigned _smartDetections = 0; // one bit per text-checking setting, in the order of their keys
    bool _smartDetectionsRead = false;
    std::vector<QMetaObject::Connection> _scrollConnections;
    QTimer* _connectionMenuTimer = nullptr;
    bool _connectionMenuInHandle = false;
    int _fileLinkMode = 0;
};

} // namespace ziv
