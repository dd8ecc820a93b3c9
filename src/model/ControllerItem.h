// What the editing controller and the views need of an item beyond its data: whether it was
// deleted, whether and where it is shown, the displayed list with its links, pointer arrays for
// a position in a field, and the copy array, the self-contained form in which items travel
// through the pasteboard, undo and the outline library.
//
// It also carries the item operations that the window's item class builds on, kept here so that
// they run without a window: the CSS of an item (ControllerItem+CSS.cpp), the field text and the
// descriptions of typed fields (ControllerItem+FieldText.cpp), attachments and resource locations
// (ControllerItem+Attachments.cpp), and background colours, list titles and list images
// (ControllerItem+Presentation.cpp). What they need of the window comes through the virtual
// frames below and ModelHooks.
#pragma once

#include "model/AttributedItem.h"
#include "toolbox/RouteSwitch.h"

#include <QImage>
#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

namespace ziv {

class Color;
class Columns;
class Document;

// A copy node: {"data", "attributes", "child"}.
inline const QString CopyNodeData = QStringLiteral("data");
inline const QString CopyNodeAttributes = QStringLiteral("attributes");
inline const QString CopyNodeChild = QStringLiteral("child");
inline const QString KeyStyleSheetArrayCache = QStringLiteral("style sheet array cache");
// Text attributes that mark runs of a field.
inline const QString TextSelectionIdAttributeName = QStringLiteral("ziv text selection id");
inline const QString TextConnectionAttributeName = QStringLiteral("ziv text connection");

class ControllerItem;

namespace display_rows {
// Whether the walks that build displayed rows read an item's display flags by the numbers of its
// keys (the program's route) or ask the item for each decision (the plain one the tests compare
// it with).
inline RouteSwitch quickRoute;
} // namespace display_rows

// Rows below a splice may keep the serial numbers and frames they had before it: the view that
// spliced them notes here how far they lag, and reading a row's number or frame adds the lag, so
// that no splice walks every row below it. The rows of one displayed list at a time may lag: the
// rows from `from` on (by their place in the list now) hold serial numbers `numbers` too small
// and frames `offset` too high; the rows above hold their own.
struct LaggingRows {
    const std::vector<ControllerItem*>* rows = nullptr;
    size_t from = 0;
    int numbers = 0;
    double offset = 0;
    // Brings every lagging row up to date; the lag is withdrawn before it is called.
    std::function<void()> settle;
};

class ControllerItem : public AttributedItem {
public:
    ControllerItem() = default;
    QString className() const override { return QStringLiteral("ControllerItem"); }

    // A new item whose register is the document's.
    static Ref<ControllerItem> initWithDocument(Document* document);

    // Display state.
    bool isDeleted() const override { return _isDeleted; }
    bool isShown() const { return _isShown; }
    void setShow(bool value) { _isShown = value; }
    int visibleSerialNumber() const { return s_laggingRows ? laggingSerialNumber() : _visibleSerialNumber; }
    // Sets the number as stored: the caller keeps the row out of any lag (see LaggingRows).
    void setVisibleSerialNumber(int value) { _visibleSerialNumber = value; }
    // How far the stored frames of the item's row lag behind (0 unless its row lags).
    double rowFrameLag() const { return s_laggingRows ? laggingFrameOffset() : 0; }
    // The lag of one displayed list (null: none), set by the view that spliced it; setting a
    // lag of another list first settles the one noted.
    static const LaggingRows* laggingRows() { return s_laggingRows; }
    static void setLaggingRows(const LaggingRows* lag);
    // Every lagging row brought up to date, before the displayed list is changed or rows are
    // written by anyone but the view that noted the lag.
    static void settleLaggingRows();
    // Forgets the lag of the list without touching its rows, which are going away.
    static void forgetLaggingRowsOf(const std::vector<ControllerItem*>* rows);
    int compareVisibleSerialNumber(const ControllerItem* other) const;
    bool shouldBeHiddenByFilter() const;

    // Displayed list (walks with a stop item).
    void recursiveCollectDisplayedItemsArray(
        std::vector<ControllerItem*>& array, OutlineItem* stopItem, bool showInvisibleItems);
    void recursiveConstructDisplayedItemsArray(std::vector<ControllerItem*>& array, OutlineItem* parent,
        OutlineItem* sibling, OutlineItem* attributeParent, OutlineItem* stopItem, bool showInvisibleItems);
    void recursiveSetNotShown();
    // Brings the rows of the receiver's children in the displayed list up to date with its
    // expansion, as a rebuild of the whole list would leave them: the rows now under it are
    // spliced in place of those that were (the displayed links of the new rows set, the rows
    // that went marked not shown). The receiver must be shown at its visible serial number;
    // the serial numbers from the splice on are left to the caller, who may splice several
    // items (from the bottom up) before numbering once. Answers the splice.
    struct DisplayedSplice {
        size_t start = 0; // index of the first row under the children
        size_t removed = 0;
        size_t inserted = 0;
        bool listedToWatcher = false; // whether the watcher was told of every new row
    };
    // Told of each row a splice brings, as its walk lists it: the row numbered with the place it
    // takes, its displayed links up to it set, and its item and displayed links just touched.
    // A view stacks the rows there instead of fetching each of hundreds of thousands of rows
    // again after the splice. Only a splice that takes no rows tells it (the rows that go may be
    // among those that come, and the view moves those first).
    class ListedRowsWatcher {
    public:
        virtual ~ListedRowsWatcher() = default;
        virtual void rowListed(ControllerItem* row, size_t place) = 0;
    };
    DisplayedSplice spliceDisplayedChildren(std::vector<ControllerItem*>& array, bool showInvisibleItems,
        std::vector<ControllerItem*>* removedRows = nullptr, ListedRowsWatcher* watcher = nullptr);
    // An expansion's splice whose walk is cut at children of the item into pieces listed side by
    // side on the cores, for a family of hundreds of thousands of rows. The first child named is
    // the item's first child; the others must be alive but may be stale (a link changed since a
    // walk listed them): the pieces join only where each stopped before the next one's start and
    // the last reached the end of the chain, and otherwise nothing is answered. Each piece's rows
    // are numbered from where the piece was expected to start; the pieces are then joined (their
    // rows renumbered where the expectation missed) and `places` says where each one's rows
    // start, counted from the family's first row. Each watcher is told of its piece's rows on the
    // thread that lists them, and must touch nothing outside the piece's rows. Answers nothing,
    // having changed nothing, when the item's row is not where it stands, its children are not
    // entered, rows of theirs are listed, or a row's decision needs more than the flags its item
    // keeps (a filter's answer): the caller then splices as usual.
    struct ListedPieces {
        std::vector<OutlineItem*> starts;
        std::vector<size_t> expectedPlaces;
        std::vector<ListedRowsWatcher*> watchers; // one for each piece, or none at all
        std::vector<size_t> places; // answered
    };
    std::optional<DisplayedSplice> spliceDisplayedChildrenInPieces(
        std::vector<ControllerItem*>& array, bool showInvisibleItems, ListedPieces& pieces);

    // Deleting.
    void deleteItem(std::vector<ControllerItem*>& array);
    void recursiveSetDeleteItems(std::vector<ControllerItem*>& array, OutlineItem* stopItem);

    // Pointers and copies.
    Ref<Array> pointerArrayWithField(const QString& field, qsizetype location, bool withSelection) const;
    void recursiveItemArrayForCopy(
        Array& array, OutlineItem* stopItem, bool withUniqueID, bool makeClone, bool withClones);
    // As above, each item's data made by `dataOf`, which is called in the order of itemsForCopy.
    void recursiveItemArrayForCopy(
        Array& array, OutlineItem* stopItem, const std::function<Ref<Dictionary>(StyledItem*)>& dataOf);
    // The items a copy of this one up to `stopItem` holds, in the order their data are made.
    void itemsForCopy(std::vector<StyledItem*>& items, OutlineItem* stopItem);

    // CSS of the item for the styled export (ControllerItem+CSS.cpp).
    QString cssStringFromStyleSheetsWithColumns(const Ref<Dictionary>& columns);
    QString cssClassNameWithColumns(const Ref<Dictionary>& columns);
    QString cssStringForClassName(
        const QString& className, const Ref<Dictionary>& compiledStylesheet, const Ref<Dictionary>& columns);

    // Field text and descriptions (ControllerItem+FieldText.cpp).
    Ref<Array> setString(const Ref<AttributedString>& string, const QString& field);
    Ref<AttributedString> descriptionOfField(const QString& field);

    // Attachments and resource locations (ControllerItem+Attachments.cpp).
    QString filename() const;
    Ref<Dictionary> pointerDictionaryWithFilename() const;
    void convertAttachmentsFromRegularOnesToSymbolicOnesWithPath(const QString& folder);
    bool updateRelativePathToResourceLocationInformationWithPath();
    // Whether the refresh of links and connections after opening could change the item: false
    // only where it surely would not (fields kept flat, no selection kept, no text with a link,
    // an attachment, a movie preview or a connection anchor). Reads the item in place and nothing
    // that a reading changes, so that many items are asked on several threads at once.
    bool mayChangeInLinksRefresh() const;
    bool convertPictFromPng();

    // Presentation outside the item's row (ControllerItem+Presentation.cpp).
    Ref<Color> backgroundColorForField(const QString& field, Range range, bool withDocument);
    Ref<AttributedString> listTitleOfSize(float size, const Ref<Dictionary>& pointerDictionary);
    QImage listImageOfSize(float size, bool withSerialNumber, const Ref<Dictionary>& pointerDictionary);

    // Frames of the item's cell in the current view; the window's item class answers them. Empty
    // without a view.
    virtual QRectF cellFrame() { return {}; }
    virtual QRectF commentFrame() { return {}; }

    // Whether the item shows, and whether its attribute chain and children are entered, as
    // building the displayed list decides them.
    bool isShownFor(bool showInvisibleItems) const;
    bool entersAttributes(bool showInvisibleItems) const;
    bool entersChildren(bool showInvisibleItems) const;

private:
    int laggingSerialNumber() const;
    double laggingFrameOffset() const;
    // Whether the item's row is among the lagging rows (the place it truly holds when it is).
    bool rowLags(size_t* place) const;
    static inline const LaggingRows* s_laggingRows = nullptr;

    // The number before the flags, so that the flags leave room for those of the class above.
    int _visibleSerialNumber = -1;
    bool _isDeleted = false;
    bool _isShown = false;
};

// The range from the start of the first to the end of the last run of the field's "value" whose
// attribute equals the text id; {NotFound, 0} when there is none.
Range maxRangeForTextIdOfAttribute(
    OutlineItem* item, const QString& field, const Value& textId, const QString& name);
void removeTextIdForAttribute(
    OutlineItem* item, const QString& field, const Value& textId, const QString& name);

// The CSS declarations of a border value (sides "left", "right", "top", "bottom").
QString cssStringFromBordersDictionary(const Ref<Dictionary>& borders);

} // namespace ziv
