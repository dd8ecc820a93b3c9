// Fakes of what an editing controller talks to (its owner, the field editor, the outline layout,
// the editor panes and the font-configuration view) and a fixture that builds a small outline
// with a controller over it, laid out as a list of 20-point rows.
#pragma once

#include "controller/ControllerDocument.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "platform/text/AttributedString.h"

#include <QRectF>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ziv::test {

// Row geometry of the fake layout.
inline constexpr qreal RowHeight = 20.0;
// The sum of the test columns is 40 + 400 + 120 = 560 points, so a row is wider than its columns
// and 40 points at the right end belong to no column.
inline constexpr qreal RowWidth = 600.0;

// Records what the controller asks of a pane and paints nothing. Requests pile up in call order
// until a test clears the vectors, so a test that cares about a single step should clear them just
// before it.
class FakeDrawingView : public DrawingView {
public:
    // 200 points of height show exactly ten rows of 20 points. Tests about paging or scrolling
    // depend on this ratio, so change it together with RowHeight.
    QRectF visible {0.0, 0.0, RowWidth, 200.0};
    std::vector<QRectF> marked;
    std::vector<QRectF> drawn;
    std::vector<QPointF> scrolledTo;
    std::vector<QRectF> scrolledRects;
    std::vector<ControllerItem*> onScreen;

    QRectF visibleRect() const override { return visible; }
    void setNeedsDisplayInRect(const QRectF& rect) override { marked.push_back(rect); }
    void displayIfNeededInRect(const QRectF& rect) override { drawn.push_back(rect); }
    void directScrollPoint(const QPointF& point) override
    {
        scrolledTo.push_back(point);
        // moveTopLeft keeps the size, so later calls of visibleRect() see the scrolled position:
        // after scrolling to (0, 60) the pane shows y 60 to 260. scrollRectToVisible, in contrast,
        // only records its rectangle and leaves the visible area where it was.
        visible.moveTopLeft(point);
    }
    void scrollRectToVisible(const QRectF& rect) override { scrolledRects.push_back(rect); }
    std::vector<ControllerItem*>& onScreenItems() override { return onScreen; }
    // Independent of the visible rectangle and of the number of rows; a test that needs a document
    // shorter or longer than 1000 points sets it directly.
    qreal height = 1000.0;
    qreal frameHeight() const override { return height; }
};

class FakeFontConfigurer : public FontConfigurer {
public:
    int reloads = 0;
    int reactivations = 0;
    // Only requests with true are counted, so withdrawing a reload neither raises nor lowers the
    // count.
    void setNeedsReloadText(bool value) override { reloads += value ? 1 : 0; }
    void setNeedsReactivateTextView() override { ++reactivations; }
};

// The field editor edits the item's text in place (its storage is the field's own value), so
// what is typed is in the item at once; ranges and typing attributes are plain state.
class FakeFieldEditor : public FieldEditor {
public:
    // Stays null until the fixture has built its controller. Until then setEditingItem skips its
    // callbacks and textStorage returns null.
    ControllerDocument* controller = nullptr;
    ControllerItem* editing = nullptr;
    std::vector<Range> ranges {{0, 0}};
    Ref<Dictionary> typing = Dictionary::create();
    qsizetype firstLineGlyphs = 1000;
    std::vector<Ref<AttributedString>> inserted;
    int starts = 0;
    int ends = 0;

    ControllerItem* editingItem() const override { return editing; }
    // Passing an item starts editing and passing null ends it. Moving straight from one item to
    // another counts as a new start but not as an end, and passing the item already being edited
    // also counts as a start and resets the selection to {0, 0}.
    void setEditingItem(ControllerItem* item) override
    {
        if (item) {
            // The controller drops its record of the previous editing item before the new one is
            // set, so during this callback editingItem() still returns the old value.
            if (controller)
                controller->clearPreviousEditingItemAndField();
            editing = item;
            ranges = {{0, 0}};
            ++starts;
            return;
        }
        if (!editing)
            return;
        // The controller must save while the item is still set, because editingItem() and
        // textStorage() answer null once the pointer is cleared below.
        if (controller)
            controller->savePreviousEditingItemAndField();
        editing = nullptr;
        ++ends;
    }
    Ref<AttributedString> textStorage() const override
    {
        // There is text only while an item is being edited and the controller has a cursored
        // field. The range setters treat a null storage as a text of length 0.
        if (!editing || !controller || controller->cursoredField().isNull())
            return nullptr;
        return editing->objectForKeyDirectly(KeyValue, controller->cursoredField()).as<AttributedString>();
    }
    std::vector<Range> selectedRanges() const override { return ranges; }
    void setSelectedRanges(const std::vector<Range>& value) override { setSelectedRangesWithoutScroll(value); }
    void setSelectedRangesWithoutScroll(const std::vector<Range>& value) override
    {
        // Ranges are clipped to the text instead of being refused. With a text of length 5, {3,
        // 10} becomes {3, 2} and {9, 1} becomes {5, 0}; with no storage every range becomes {0,
        // 0}.
        const qsizetype length = textStorage() ? textStorage()->length() : 0;
        std::vector<Range> clipped;
        for (Range range : value) {
            // The location is limited first, so that the length minus the location in the next
            // step cannot fall below zero.
            range.location = std::min(range.location, length);
            range.length = std::min(range.length, length - range.location);
            clipped.push_back(range);
        }
        // An empty list leaves the old selection in place, so ranges keeps at least one entry
        // through these setters.
        if (!clipped.empty())
            ranges = clipped;
    }
    void setSelectedRangeWithoutScroll(Range range) override
    {
        const qsizetype length = textStorage() ? textStorage()->length() : 0;
        // Unlike the setter for several ranges, this one does not clip: a range running past the
        // text is ignored and the previous selection stays. With a length of 5, {3, 2} is taken
        // and {3, 3} is not.
        if (range.end() <= length)
            ranges = {range};
    }
    Ref<Dictionary> typingAttributes() const override { return typing; }
    void setTypingAttributes(const Ref<Dictionary>& attributes) override { typing = attributes; }
    qsizetype glyphCountOfFirstLine() const override { return firstLineGlyphs; }
    // The string is only recorded; neither the item's text nor the selection changes. The same
    // holds for the deletion, newline and pasteboard calls below, which just count.
    void insertAttributedString(const Ref<AttributedString>& string) override { inserted.push_back(string); }
    int newlines = 0;
    int pasteboardReads = 0;
    int deletions = 0;
    void deleteSelection() override { ++deletions; }
    void insertNewline() override { ++newlines; }
    void readSelectionFromPasteboard() override { ++pasteboardReads; }
};

// Rows of 20 points, one per displayed item; the outline column starts at x 40, after a column
// of 40 points; an item's label is 7 points per digit of its heading number.
class FakeLayout : public OutlineLayout {
public:
    Columns* columns = nullptr;
    // Keyed by the item's address, and an item without an entry reads as 0 through valueIn. The
    // three maps are independent, so setting one width never touches the others.
    std::map<const ControllerItem*, float> maxLabel, maxCheckbox, maxCheckboxAttributes;
    std::map<const ControllerItem*, int> headingNumbers;
    int labelPasses = 0;
    std::vector<ControllerItem*> checkboxUpdates;

    QRectF itemFrame(ControllerItem* item) const override
    {
        // The row comes from the item's serial number among the displayed items, so it is only
        // current after a relayout. Number 3 gives y 60; a negative number is raised to 0 and
        // yields the top row's frame.
        return QRectF(0.0, RowHeight * std::max(0, item->visibleSerialNumber()), RowWidth, RowHeight);
    }
    QRectF dragFrame(ControllerItem*) const override { return QRectF(2.0, 4.0, 12.0, 12.0); }
    QRectF textFrame(ControllerItem*) const override { return QRectF(16.0, 0.0, 300.0, RowHeight); }
    // Placed at the lower edge of the row with no height, so a comment adds nothing to the 20
    // points of its item.
    QRectF commentFrame(ControllerItem*) const override { return QRectF(16.0, RowHeight, 300.0, 0.0); }
    QRectF handleFrame(ControllerItem*) const override { return QRectF(0.0, 4.0, 10.0, 10.0); }
    QRectF statusIndicatorFrame(ControllerItem*) const override { return QRectF(-8.0, 4.0, 6.0, 6.0); }
    QRectF labelFrame(ControllerItem* item) const override
    {
        auto found = headingNumbers.find(item);
        const int number = found == headingNumbers.end() ? 0 : found->second;
        // The width follows the digits of the heading number: 9 gives 7 points and 12 gives 14.
        // Items not numbered yet, or numbered 0, have an empty label of width 0.
        return QRectF(0.0, 0.0, number > 0 ? 7.0 * QString::number(number).size() : 0.0, 10.0);
    }
    QRectF checkboxFrame(ControllerItem* item) const override
    {
        return QRectF(0.0, 0.0, item->hasCheckbox() ? 12.0 : 0.0, 12.0);
    }
    void updateCheckboxSize(ControllerItem* item) override { checkboxUpdates.push_back(item); }
    // Rows not laid out with their family's widths as they stand (every other row is).
    std::set<const ControllerItem*> notLaidOutWithFamily;
    bool laidOutWithItsFamily(ControllerItem* item) const override { return !notLaidOutWithFamily.contains(item); }
    float maxLabelWidth(ControllerItem* item) const override { return valueIn(maxLabel, item); }
    void setMaxLabelWidth(ControllerItem* item, float width) override { maxLabel[item] = width; }
    float maxCheckboxWidth(ControllerItem* item) const override { return valueIn(maxCheckbox, item); }
    void setMaxCheckboxWidth(ControllerItem* item, float width) override { maxCheckbox[item] = width; }
    float maxCheckboxWidthForAttributes(ControllerItem* item) const override
    {
        return valueIn(maxCheckboxAttributes, item);
    }
    void setMaxCheckboxWidthForAttributes(ControllerItem* item, float width) override
    {
        maxCheckboxAttributes[item] = width;
    }
    // Labels the items as the outline view does (each from the number and prefix it is given)
    // instead of numbering them by position below.
    bool labelsItems = false;
    // Numbers the item's family by position among siblings (the number given is not needed).
    void recursiveUpdateLabelSizeWithNumber(ControllerItem* item, int number, const QString& prefix, bool) override
    {
        // Counts calls, not items, in both labelling modes, so a test can check how often a pass
        // was requested whatever the size of the family.
        ++labelPasses;
        if (labelsItems) {
            labelFamily(item, number, prefix);
            return;
        }
        item->walkFamilies(item, false, [this](OutlineItem* member, bool) {
            // Position counts from 0 and headings from 1. The entry is overwritten on each pass,
            // so numbers of items that moved are right again only after a new pass over their
            // family.
            headingNumbers[static_cast<ControllerItem*>(member)] = member->childNo() + 1;
            return OutlineItem::WalkStep::Continue;
        });
    }
    // Labels the item and its descendants depth first with an explicit stack. Each item receives
    // the heading number of the sibling above it, and a first child receives 0, together with the
    // prefix built from its parent's label. For a with children a1 and a2, the order is a, a1, a2.
    static void labelFamily(OutlineItem* item, int number, const QString& prefix)
    {
        struct Step {
            OutlineItem* item;
            int number;
            QString prefix;
            bool onStartChain;
        };
        // The sibling following the start item marks where the pass ends. Without it, labelling a
        // would run on into b and c, which lie outside the requested family.
        OutlineItem* const stopNext = item->lower();
        std::vector<Step> pending {{item, number, prefix, true}};
        while (!pending.empty()) {
            Step step = std::move(pending.back());
            pending.pop_back();
            auto* styled = static_cast<StyledItem*>(step.item);
            styled->updateLabelingWithNumber(step.number, step.prefix);
            OutlineItem* next = step.item->lower();
            if (step.onStartChain && next == stopNext)
                next = nullptr;
            // The next sibling is pushed before the child, so the child is popped first and a
            // whole subtree is labelled before the walk moves on. The heading number is read after
            // the labelling above, since the sibling continues from the updated value.
            if (next)
                pending.push_back({next, styled->headingNumber(), step.prefix, step.onStartChain});
            if (step.item->child())
                pending.push_back({step.item->child(), 0, styled->labelString(), false});
        }
    }
    // Only x and width carry information; y and height are 0. A missing columns object, an empty
    // identifier and an unknown column all give an empty rectangle.
    QRectF rectForIdentifier(const QString& identifier) const override
    {
        if (!columns || identifier.isEmpty())
            return {};
        Ref<Dictionary> column = columns->columnsDictionary()->dictionaryForKey(identifier);
        if (!column)
            return {};
        return QRectF(column->doubleForKey(QStringLiteral("location")), 0.0,
            column->doubleForKey(QStringLiteral("width")), 0.0);
    }
    // Must agree with the width of the front column in addTestColumns, which is what puts the
    // outline column at x 40.
    float frontColumnsWidth() const override { return 40.0f; }
    bool hasColumnCell(const QString& identifier) const override
    {
        return columns && columns->columnsDictionary()->containsKey(identifier);
    }
    QRectF cellRectForIdentifier(const QString& identifier, const QString&, ControllerItem*) const override
    {
        // Inset by 2 points at the sides and 1 point above and below, and relative to the column
        // because its x is not added. The 400-point outline column gives (2, 1, 396, 18).
        const QRectF column = rectForIdentifier(identifier);
        return QRectF(2.0, 1.0, column.width() - 4.0, RowHeight - 2.0);
    }

private:
    // Looks up with find because the maps are const here, and so that reading a width does not
    // create an entry for the item.
    static float valueIn(const std::map<const ControllerItem*, float>& map, const ControllerItem* item)
    {
        auto found = map.find(item);
        return found == map.end() ? 0.0f : found->second;
    }
};

// Holds one of each fake by value and hands the controller pointers to them, so it has to outlive
// the controller. Dialog answers are set by the test before the call, and requests are kept in
// counters and lists for checking afterwards. Service pointers are null until a test supplies one.
class FakeOwner : public ControllerOwner {
public:
    UndoManager undo;
    FakeFieldEditor editor;
    FakeFontConfigurer configurer;
    FakeLayout layout;
    FakeDrawingView pane;
    // Starts with this owner's own pane. A test can add a second pane for a split view or empty
    // the list, in which case focusedBaseView() returns null unless a focus was set.
    std::vector<DrawingView*> panes {&pane};
    bool locked = false;
    bool flushDisabled = false;
    bool eventInNoteView = false;
    int flushDisables = 0;
    int panelValidations = 0;
    int keyboardNavigations = 0;
    int splitViewRedisplays = 0;
    int beeps = 0;
    int fontConfigurerFocus = 0;
    // Each pair holds the onlyChanged argument first and the reconstruct argument second, in the
    // order of the calls.
    std::vector<std::pair<bool, bool>> layoutPasses;
    // Called when the controller asks for the displayed items to be rebuilt (the fixture's
    // relayout, for tests that need the rows to follow structure changes).
    std::function<void()> onReconstructDisplayedItems;
    FieldEditor* speakersNotes = nullptr;
    DrawingView* focused = nullptr;
    struct Click {
        ControllerItem* item;
        QString field;
        QPointF pointInCell;
        QPointF pointInView;
    };
    std::vector<Click> clicks;
    std::vector<QPointF> optionClicks;
    std::vector<std::pair<ContextMenuKind, QPointF>> menus;
    SwapFieldsChoice swapChoice;
    QStringList swapTitles;
    GatherChoice gatherChoice;
    BrokenLinkChoice linkChoice = BrokenLinkChoice::LeaveAlone;
    std::vector<std::pair<QString, QString>> alerts;
    QString chosenFile;
    int changesMarked = 0;
    QString fileName;
    // Documents that "open": path -> controller; the paths asked for.
    std::map<QString, ControllerDocument*> openable;
    QStringList openRequests;
    Ref<Dictionary> findOptionsDictionary = Dictionary::create();
    std::function<qsizetype(const QString&)> spelling;

    StylingServices* styling = nullptr; // not owned
    StyleExtrasServices* extras = nullptr; // not owned
    ClipboardServices* clipboard = nullptr; // not owned

    // The interface asks for a mutable pointer from a const getter, hence the cast; it is valid as
    // long as the owner object itself is not declared const. The other getters returning members
    // by pointer do the same.
    UndoManager* undoManager() const override { return const_cast<UndoManager*>(&undo); }
    StylingServices* stylingServices() const override { return styling; }
    StyleExtrasServices* styleExtrasServices() const override { return extras; }
    ClipboardServices* clipboardServices() const override { return clipboard; }
    CommentServices* comments = nullptr; // not owned
    CommentServices* commentServices() const override { return comments; }
    bool isDocumentLocked() const override { return locked; }
    FieldEditor* textview() const override { return const_cast<FakeFieldEditor*>(&editor); }
    // The text commands' tests give a configurer with text and say which text is first responder.
    FontConfigurer* textConfigurer = nullptr;
    std::optional<TextResponderKind> responderKind;
    FontConfigurer* fontConfigurer() const override
    {
        return textConfigurer ? textConfigurer : const_cast<FakeFontConfigurer*>(&configurer);
    }
    TextResponderKind textResponderKind() const override
    {
        // Without an explicit kind the base class decides, so tests unrelated to text commands
        // keep the default behaviour.
        return responderKind ? *responderKind : ControllerOwner::textResponderKind();
    }
    OutlineLayout* outlineLayout() const override { return const_cast<FakeLayout*>(&layout); }
    std::vector<DrawingView*> drawingBaseViews() const override { return panes; }
    DrawingView* focusedBaseView() const override
    {
        return focused ? focused : (panes.empty() ? nullptr : panes.front());
    }
    void setFocusedBaseView(DrawingView* view) override { focused = view; }
    QString documentFileName() const override { return fileName; }
    void clickField(ControllerItem* item, const QString& field, QPointF pointInCell, const Ref<Dictionary>&,
        QPointF pointInView) override
    {
        clicks.push_back({item, field, pointInCell, pointInView});
    }
    void optionClickInFocusedView(QPointF point) override { optionClicks.push_back(point); }
    void popUpContextMenu(ContextMenuKind kind, QPointF point) override { menus.emplace_back(kind, point); }
    SwapFieldsChoice runSwapFieldsSheet(const QStringList& titles) override
    {
        // Only the titles of the latest sheet are kept, while alerts from runBrokenLinkAlert
        // accumulate.
        swapTitles = titles;
        return swapChoice;
    }
    GatherChoice runGatherSheet() override { return gatherChoice; }
    BrokenLinkChoice runBrokenLinkAlert(const QString& message, const QString& text) override
    {
        alerts.emplace_back(message, text);
        return linkChoice;
    }
    QString chooseLinkedFile(const QStringList&) override { return chosenFile; }
    AttachmentSaveChoice attachmentChoice;
    QStringList attachmentDialogs, openedFiles;
    bool openSucceeds = true;
    AttachmentSaveChoice runAttachmentSaveDialog(const QString& name) override
    {
        attachmentDialogs.append(name);
        return attachmentChoice;
    }
    bool openFileWithDesktop(const QString& path) override
    {
        openedFiles.append(path);
        return openSucceeds;
    }
    void markDocumentChanged() override { ++changesMarked; }
    ControllerDocument* controllerForDocumentFile(const QString& path, bool) override
    {
        // Recorded before the lookup, so requests for paths that cannot be opened, which return
        // null, are listed too.
        openRequests.append(path);
        auto found = openable.find(path);
        return found == openable.end() ? nullptr : found->second;
    }
    Ref<Dictionary> findOptions() const override { return findOptionsDictionary; }
    FindServices* find = nullptr; // not owned
    FindServices* findServices() const override { return find; }
    qsizetype checkSpellingOfString(const QString& string, qsizetype) const override
    {
        return spelling ? spelling(string) : Range::NotFound;
    }
    bool isFlushWindowDisabled() const override { return flushDisabled; }
    void disableFlushWindow() override
    {
        // A plain flag, not a nesting count: a single enable ends any number of disables. Use
        // flushDisables to see how often it was switched off.
        flushDisabled = true;
        ++flushDisables;
    }
    void enableFlushWindow() override { flushDisabled = false; }
    void enableKeyboardNavigationIfNeeded() override { ++keyboardNavigations; }
    void makeFontConfigurerFirstResponder() override { ++fontConfigurerFocus; }
    void validatePanelButtons() override { ++panelValidations; }
    void setBaseSplitViewNeedsDisplay() override { ++splitViewRedisplays; }
    void beep() override { ++beeps; }
    bool isCurrentEventInNoteView() const override { return eventInNoteView; }
    void recalculateOutlineLayoutOnlyForChangedItems(bool onlyChanged, bool reconstruct) override
    {
        // The pass is recorded even when nothing is rebuilt. The callback runs only if reconstruct
        // is true, so a pass with (true, false) leaves the displayed items as they were.
        layoutPasses.emplace_back(onlyChanged, reconstruct);
        if (reconstruct && onReconstructDisplayedItems)
            onReconstructDisplayedItems();
    }
    FieldEditor* keySpeakersNoteTextView() const override { return speakersNotes; }
    // The connection sheet: the answer the test gives, cancelled without one.
    std::function<ConnectionSheetResult(const Ref<Dictionary>&)> connectionSheet;
    ConnectionSheetResult runConnectionSheet(const Ref<Dictionary>& dictionary) override
    {
        return connectionSheet ? connectionSheet(dictionary) : ConnectionSheetResult {};
    }
};

// "location" of every shown column, left to right.
inline void placeTestColumns(Document& document)
{
    // Each column starts where the previous one ends: widths of 40, 400 and 120 give locations 0,
    // 40 and 440. The locations are stored, not computed on reading, so this has to run again
    // after a width or the column order changes.
    double x = 0.0;
    for (const Value& value : *document.columns().columns()) {
        Ref<Dictionary> column = value.toDictionary();
        column->setObject(x, QStringLiteral("location"));
        x += column->doubleForKey(QStringLiteral("width"));
    }
}

// The columns the fixtures' rows are laid out in: a narrow front column, the outline column and a
// note column, placed left to right.
inline Columns& addTestColumns(Document& document)
{
    Columns& columns = document.columns();
    columns.addColumnWithIdentifier(QStringLiteral("_column_front"), 40.0f, QStringLiteral("text"), true, true,
        QString(), QString(), Value());
    columns.addColumnWithIdentifier(ColumnOutline, 400.0f, QStringLiteral("outline"), true, true, QString(),
        QStringLiteral("_column_front"), Value());
    columns.addColumnWithIdentifier(QStringLiteral("_column_note"), 120.0f, QStringLiteral("text"), true, true,
        QString(), ColumnOutline, Value());
    // Has to follow the last added column, as it places just the columns present at that moment.
    placeTestColumns(document);
    return columns;
}

// An outline of named items under a root, expanded, with a controller whose owner is a fake;
// relayout() rebuilds the displayed items as the outline view would (the root not shown).
class ControllerFixture {
public:
    // The members are already constructed when this body runs, so make() can use the document and
    // the name map. The editor gets its controller only once that exists. The relayout callback
    // captures this, which holds because the fixture cannot be copied or moved.
    ControllerFixture()
        : document(std::make_unique<Document>())
    {
        Columns& columns = addTestColumns(*document);
        owner.layout.columns = &columns;
        document->setUndoManager(&owner.undo);
        root = make("root");
        document->outline().setTopItem(root);
        document->outline().addItem(root, false, false);
        controller = std::make_unique<ControllerDocument>(document.get(), &owner);
        owner.editor.controller = controller.get();
        owner.onReconstructDisplayedItems = [this] { relayout(); };
    }
    ~ControllerFixture()
    {
        // Undo actions go first, while the controller, the document and the items they may refer
        // to still exist. The controller follows before the document it was given a raw pointer
        // to.
        owner.undo.removeAllActions();
        controller.reset();
    }

    void placeColumns() { placeTestColumns(*document); }
    // The item is not linked into the outline yet; child() does that. Its text is its name and it
    // starts expanded. Reusing a name makes lookups find the newer item, while the older one stays
    // alive in held.
    ControllerItem* make(const std::string& name)
    {
        Ref<ControllerItem> item = ControllerItem::initWithDocument(document.get());
        held.push_back(item);
        byName[name] = item.get();
        item->setObjectDirectly(AttributedString::create(QString::fromStdString(name)), KeyValue, FieldText);
        item->setObjectDirectly(true, QStringLiteral("expand"), FieldItem);
        return item.get();
    }
    // Appends the item as the parent's last child. An unknown parent name throws
    // std::out_of_range. The displayed items are not rebuilt here, so call relayout() once the
    // structure is complete.
    ControllerItem* child(const std::string& parentName, const std::string& name)
    {
        ControllerItem* owner_ = byName.at(parentName);
        ControllerItem* item = make(name);
        if (OutlineItem* last = owner_->bottomChild())
            last->insertLowerItem(item);
        else
            owner_->insertChildItem(item);
        // Registered with the outline only after it has been linked below its parent, so the
        // outline meets it in its final place.
        document->outline().addItem(item, false, true);
        return item;
    }
    // Children of the parent named "<prefix>1" to "<prefix>n".
    void children(const std::string& parentName, const std::string& prefix, int n)
    {
        for (int i = 1; i <= n; ++i)
            child(parentName, prefix + std::to_string(i));
    }
    // root: a (a1, a2), b, c, laid out.
    void buildSmallOutline()
    {
        child("root", "a");
        children("a", "a", 2);
        child("root", "b");
        child("root", "c");
        relayout();
    }
    // While something is hoisted the display starts at the hoisted item and covers its family.
    void relayout()
    {
        // A reference to the controller's own array: it is emptied and refilled in place, and the
        // controller sees the result without being told.
        std::vector<ControllerItem*>& displayed = controller->displayedItemsArray();
        displayed.clear();
        root->setShow(false);
        const bool showInvisible = document->attributes()->boolForKey(QStringLiteral("document.show_invisible_items"));
        if (ControllerItem* hoisted = controller->hoistedItem()) {
            // Marks the whole tree below the root as not shown first; otherwise items outside the
            // hoisted family would keep the shown state of an earlier layout.
            if (auto* first = static_cast<ControllerItem*>(root->child()))
                first->recursiveSetNotShown();
            hoisted->recursiveConstructDisplayedItemsArray(displayed, nullptr, nullptr, nullptr, hoisted, showInvisible);
        } else if (auto* first = static_cast<ControllerItem*>(root->child())) {
            first->recursiveConstructDisplayedItemsArray(displayed, nullptr, nullptr, nullptr, nullptr, showInvisible);
        }
    }
    ControllerItem* operator[](const std::string& name) const { return byName.at(name); }
    Ref<Dictionary> pointer(const std::string& name, const QString& field = QString()) const
    {
        // The test is for a null string, not an empty one: leaving the argument out gives a
        // pointer to the item alone, while an empty but non-null string would still be passed on
        // as a field.
        return field.isNull() ? byName.at(name)->pointerDictionary() : byName.at(name)->pointerDictionaryWithField(field);
    }
    // Runs the work as the handling of one user event: its undo registrations form one step.
    void userEvent(const std::function<void()>& work, const EventState& event = EventState {})
    {
        // The scope has to be a named local, so that it lasts until the work has returned and
        // closes the step afterwards.
        UserEventScope scope(event);
        work();
    }

    // The order of these members matters, since they are destroyed in reverse: the held items
    // first, then the document, and the owner last, because the document keeps a pointer to the
    // owner's undo manager.
    FakeOwner owner;
    std::unique_ptr<Document> document;
    ControllerItem* root = nullptr;
    std::unique_ptr<ControllerDocument> controller;
    std::map<std::string, ControllerItem*> byName;
    // Keeps a reference to every item made, so the raw pointers in byName and root stay valid even
    // after a test removes an item from the outline.
    std::vector<Ref<ControllerItem>> held;
};

// Selects the named items (whole rows) as one undoable step.
inline void selectWithUndo(ControllerFixture& f, std::initializer_list<const char*> names)
{
    // Entries follow the order of the names and repeats are not filtered out. An empty list passes
    // an empty selection, and an unknown name throws before the controller is called.
    Ref<Array> selection = Array::create();
    for (const char* name : names)
        selection->addObject(f.pointer(name, ColumnSerialNumber));
    f.controller->setSelectedObjectsWithUndo(selection);
}

} // namespace ziv::test
