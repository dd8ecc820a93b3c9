// The owner of an editing controller as the controller sees it: the document window (or the
// stylesheet-set editor's preview), which supplies the undo manager, the field editor, the editor
// panes and the window services the commands ask for. Every service has a harmless default, so
// a preview or a test owner implements only what it has.
#pragma once

#include "controller/ClipboardServices.h"
#include "controller/CommentServices.h"
#include "controller/FieldEditor.h"
#include "controller/FindServices.h"
#include "controller/ImageResizeOverlay.h"
#include "controller/OutlineLayout.h"
#include "controller/StyleExtrasServices.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "controller/StylingServices.h"
#include "platform/values/Value.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

namespace ziv {

class ControllerItem;
class UndoManager;

// The hidden text view that holds the texts of the selected fields and takes the keys while no
// field is edited (the font-configuration text view).
class FontConfigurer {
public:
    virtual ~FontConfigurer() = default;
    // Refill from the selection the next time it is used.
    virtual void setNeedsReloadText(bool value) = 0;
    // Stale: its next use refills it from the selection and selects all of its text.
    virtual bool needsReloadText() const { return false; }
    // Reactivate the field editor after the next key, once a held key stops repeating.
    virtual void setNeedsReactivateTextView() = 0;
    virtual bool needsReactivateTextView() const { return false; }
    // Its text as the text attribute commands change it; null when it has none.
    virtual TextResponder* textResponder() { return nullptr; }
};

class ControllerDocument;

// Answers of the sheets and alerts the commands ask through the owner (the window shows the real
// dialogs; tests answer directly).
// One shown row taken out with no shown rows under it: what its neighbours were before it was
// unlinked, which a view needs to close the gap without rebuilding the displayed items.
struct RemovedRow {
    ControllerItem* item = nullptr; // deleted, kept alive with its cell until the layout is done
    ControllerItem* parent = nullptr;
    ControllerItem* upperDisplayed = nullptr;
    ControllerItem* lowerDisplayed = nullptr;
    int index = -1; // its place in the displayed items
};

struct SwapFieldsChoice {
    bool accepted = false;
    int firstIndex = 0; // into the offered fields
    int secondIndex = 1;
    int action = 0; // 1 copy, 2 move, other exchange
    bool dontSwapEmpty = false;
    bool withFamilies = false; // Option held when the sheet ended
};
struct GatherChoice {
    int returnCode = 0; // 0 cancels
    int mode = 1; // 0 copy, 1 move, 2 clone
    int destination = 1; // 0 after, 1 into, 2 into a new item, 3 before
};
enum class BrokenLinkChoice { LeaveAlone, RemoveLink, LocateFile };
// The attachment-saving dialog's answer: the alert's button, then the save panel's path.
struct AttachmentSaveChoice {
    enum Action { Cancel, Save, SaveAndOpen } action = Cancel;
    QString path; // an absolute local path; empty when the save panel was cancelled
};
enum class ContextMenuKind { Item, Tab, Window };

class ControllerOwner {
public:
    virtual ~ControllerOwner() = default;

    // Where every registration of the controller goes; null registers nothing.
    virtual UndoManager* undoManager() const = 0;
    // The object per-document notifications carry (the owning document).
    virtual Value notificationObject() const { return Value::pointer(this); }
    virtual QString documentFileName() const { return QString(); }
    // "document.is_locked".
    virtual bool isDocumentLocked() const { return false; }

    // Views and editors; null (empty) when the owner has none.
    virtual FieldEditor* textview() const { return nullptr; }
    virtual FontConfigurer* fontConfigurer() const { return nullptr; }
    // Which text is the window's first responder for the text commands: by default the field
    // editor while it edits, else none.
    virtual TextResponderKind textResponderKind() const
    {
        const FieldEditor* editor = textview();
        return editor && editor->editingItem() ? TextResponderKind::FieldEditor : TextResponderKind::None;
    }
    virtual OutlineLayout* outlineLayout() const { return nullptr; }
    virtual std::vector<DrawingView*> drawingBaseViews() const { return {}; }
    virtual DrawingView* focusedBaseView() const { return nullptr; }

    // Window flushing, suspended around commands and resumed only by who suspended it.
    virtual bool isFlushWindowDisabled() const { return false; }
    virtual void disableFlushWindow() { }
    virtual void enableFlushWindow() { }

    // Keyboard focus back to a view that takes typing, unless the field editor or a pane has it.
    virtual void enableKeyboardNavigationIfNeeded() { }
    // Makes the font-configuration text view the window's first responder.
    virtual void makeFontConfigurerFirstResponder() { }
    // Schedules a re-validation of the palettes' buttons.
    virtual void validatePanelButtons() { }
    // Marks the split view of the editor panes for redisplay.
    virtual void setBaseSplitViewNeedsDisplay() { }
    virtual void setMapViewNeedsDisplay() { }
    virtual void beep() { }
    // Whether the window shows the document as changed; marks it changed (the platform's
    // change-done count).
    virtual bool isDocumentEdited() const { return false; }
    virtual void updateChangeCount() { }
    // Refreshes the panels that show the edited item.
    virtual void validatePanelButtonsForEditingItems() { }

    // The shared progress panel: a message ("Updating Statistics") and a rate from 0 to 1; the
    // panel shows itself once work has run for a while.
    virtual void setProgressMessage(const QString& message) { (void)message; }
    virtual void setProgressRate(double rate) { (void)rate; }
    virtual void hideProgress() { }

    // The speaker's-note window while it is the key window: its text takes a typed line break.
    virtual FieldEditor* keySpeakersNoteTextView() const { return nullptr; }

    // Whether the current event (a press) lies inside the comment pane's visible rectangle.
    virtual bool isCurrentEventInNoteView() const { return false; }

    // Layout of the current view mode: only the changed items or all; rebuilding the displayed
    // items when asked.
    virtual void recalculateOutlineLayoutOnlyForChangedItems(bool onlyChanged, bool reconstructDisplayedItems)
    {
        (void)onlyChanged;
        (void)reconstructDisplayedItems;
    }
    virtual void recalculateOutlineLayoutWithItems(const std::vector<ControllerItem*>& items) { (void)items; }
    // Layout after the expansion flags of the items changed: a view may splice the rows under
    // them alone; by default the pass, with the displayed items rebuilt.
    virtual void recalculateOutlineLayoutAfterExpansionOf(const std::vector<ControllerItem*>& items, bool onlyChanged)
    {
        (void)items;
        recalculateOutlineLayoutOnlyForChangedItems(onlyChanged, true);
    }
    // Layout after one new childless item went in and nothing else moved: a view may splice
    // its row alone; by default the pass, with the displayed items rebuilt.
    virtual void recalculateOutlineLayoutAfterInsertionOf(ControllerItem* item, bool onlyChanged)
    {
        (void)item;
        recalculateOutlineLayoutOnlyForChangedItems(onlyChanged, true);
    }
    // Layout after one row without shown descendants went and nothing else moved: a view may
    // close the gap alone; by default the pass, with the displayed items rebuilt.
    virtual void recalculateOutlineLayoutAfterRemovalOf(const RemovedRow& row, bool onlyChanged)
    {
        (void)row;
        recalculateOutlineLayoutOnlyForChangedItems(onlyChanged, true);
    }
    virtual void updateDrawingArea() { }
    // The field editor's frame changed and its refit waits for the queued jobs.
    virtual bool needUpdateTextViewFrame() const { return false; }
    virtual void setNeedUpdateTextViewFrame(bool value) { (void)value; }

    // The pane that last had focus becomes the given one, and the window's first responder.
    virtual void setFocusedBaseView(DrawingView* view) { (void)view; }
    // Mouse actions synthesised for the keyboard: a click on a field of an item at a point inside
    // its cell (the view point is where the event happens), an Option-click in the focused pane,
    // a context menu at a point of the focused pane.
    virtual void clickField(ControllerItem* item, const QString& field, QPointF pointInCell,
        const Ref<Dictionary>& column, QPointF pointInView)
    {
        (void)item, (void)field, (void)pointInCell, (void)column, (void)pointInView;
    }
    virtual void optionClickInFocusedView(QPointF pointInView) { (void)pointInView; }
    virtual void popUpContextMenu(ContextMenuKind kind, QPointF pointInView) { (void)kind, (void)pointInView; }

    // Sheets and alerts.
    virtual SwapFieldsChoice runSwapFieldsSheet(const QStringList& titles)
    {
        (void)titles;
        return {};
    }
    virtual GatherChoice runGatherSheet() { return {}; }
    virtual BrokenLinkChoice runBrokenLinkAlert(const QString& message, const QString& text)
    {
        (void)message, (void)text;
        return BrokenLinkChoice::LeaveAlone;
    }
    // Tells that a followed link names a file that is not there ("File not found:" and its path).
    virtual void runMissingFileAlert(const QString& path) { (void)path; }
    // An open panel for one existing file with one of the extensions; empty when cancelled.
    virtual QString chooseLinkedFile(const QStringList& extensions)
    {
        (void)extensions;
        return {};
    }
    // "Do you want to save the attached file?" with the file's name, then a save panel.
    virtual AttachmentSaveChoice runAttachmentSaveDialog(const QString& fileName)
    {
        (void)fileName;
        return {};
    }
    // Opens a file with the desktop's application for it; false when that failed.
    virtual bool openFileWithDesktop(const QString& path)
    {
        (void)path;
        return false;
    }
    // An open panel for files and folders to link; empty when cancelled.
    virtual QStringList chooseFilesToLink() { return {}; }
    // The picture-resizing overlay (null when none), moved into the comment pane's view or into
    // the focused editor pane before it is shown there.
    virtual ImageResizeOverlay* imageResizeView() const { return nullptr; }
    virtual void placeImageResizeView(bool inNoteView) { (void)inNoteView; }
    // The picture size panel, run modally with the proposed size in points: the size chosen, or
    // the zero size when cancelled.
    virtual QSizeF runImageSizePanel(QSizeF proposal)
    {
        (void)proposal;
        return {};
    }
    // The document has changed (not through undo).
    virtual void markDocumentChanged() { }

    // The connection sheet over the dictionary, which it edits in place (null: a new
    // {"direction": 0}); ends with 1 (confirmed) or another code, and the dictionary edited.
    struct ConnectionSheetResult {
        int returnCode = 0;
        Ref<Dictionary> dictionary;
    };
    virtual ConnectionSheetResult runConnectionSheet(const Ref<Dictionary>& dictionary)
    {
        (void)dictionary;
        return {};
    }
    // Ends a connection sheet that is open with the return code.
    virtual void endConnectionSheet(int returnCode) { (void)returnCode; }
    // A menu titled "Connection" listing the connection ends at a point of the focused pane; the
    // index chosen, -1 for none.
    virtual int popUpConnectionMenu(const Ref<Array>& ends, QPointF pointInView)
    {
        (void)ends, (void)pointInView;
        return -1;
    }

    // Documents of our own type: the controller of the open document with that file, opening
    // it through our own document controller when asked; null when it is not (or cannot be)
    // open. Callers pass only existing files with one of our document extensions.
    virtual ControllerDocument* controllerForDocumentFile(const QString& path, bool openIfNeeded)
    {
        (void)path, (void)openIfNeeded;
        return nullptr;
    }

    // The find options ("only displayed item", ...) and the spelling checker (the location of
    // the first misspelled word from the start, NotFound when none).
    virtual Ref<Dictionary> findOptions() const { return Dictionary::create(); }
    virtual qsizetype checkSpellingOfString(const QString& string, qsizetype start) const
    {
        (void)string, (void)start;
        return Range::NotFound;
    }
    // The find panel's strings and options and the window's find places; null: none.
    virtual FindServices* findServices() const { return nullptr; }
    virtual void updateSplitViewsSizes() { }

    // The panels, window services, column header and menus the style and column commands use.
    virtual StylingServices* stylingServices() const { return nullptr; }
    // The stylesheet library, named-style menus, line and box styles and the sort sheet.
    virtual StyleExtrasServices* styleExtrasServices() const { return nullptr; }
    // The pasteboard, the deletion alert and the outline snippets.
    virtual ClipboardServices* clipboardServices() const { return nullptr; }
    // The comment pane and the speaker's-note window.
    virtual CommentServices* commentServices() const { return nullptr; }
};

} // namespace ziv
