// The in-memory model of one outline document: its attributes, its item register and its
// columns, rebuilt from the stored forms when a document is opened.
#pragma once

#include "model/Columns.h"
#include "model/Outline.h"
#include "platform/values/Dictionary.h"
#include "toolbox/RouteSwitch.h"

#include <functional>
#include <memory>

namespace ziv {

struct OutlineNodeList;
struct ArchiveFieldEntry;

// The window-side document that owns a model; the model asks it for its file name and for the
// object that stands for "the document" as the sender of notifications.
class DocumentController {
public:
    virtual ~DocumentController() = default;
    virtual QString documentFileName() const = 0;
    // The identity observers hold for the document (its most derived object, since a base
    // subobject of a class with several bases has an address of its own).
    virtual const void* notificationSenderIdentity() const { return this; }
};

class UndoManager;

class Document {
public:
    // Which classes the model makes: the full editor passes its own, windowless uses take the
    // model's (`Columns` and `ControllerItem`).
    using ColumnsFactory = std::function<std::unique_ptr<Columns>(Document&)>;
    using ItemFactory = std::function<Ref<OutlineItem>(Document&)>;

    // `storedItemFactory` makes the items that take a stored dictionary next, so it may skip what a
    // new item gets (dates, a random id); it is called from several threads at once while a package
    // is read. Without it, the item factory serves.
    explicit Document(DocumentController* controller = nullptr, ColumnsFactory columnsFactory = {},
        ItemFactory itemFactory = {}, ItemFactory storedItemFactory = {});
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    DocumentController* controller() const { return _controller; }
    const Ref<Dictionary>& attributes() const { return _attributes; }
    Value attributeForKey(const QString& key) const { return _attributes->objectForKey(key); }
    void setAttribute(const Value& value, const QString& key) { _attributes->setObject(value, key); }
    // A deep mutable copy of the dictionary; its column keys configure the column set.
    void setAttributes(const Ref<Dictionary>& attributes);
    Outline& outline() { return *_outline; }
    Columns& columns() { return *_columns; }
    QString documentFileName() const;
    void setFileName(const QString& name) { _filename = name; }

    // The window-side document's undo manager (not owned); null in windowless models.
    UndoManager* undoManager() const { return _undoManager; }
    void setUndoManager(UndoManager* undoManager) { _undoManager = undoManager; }

    Ref<OutlineItem> newItem()
    {
        return _makingStoredItems && _storedItemFactory ? _storedItemFactory(*this) : _itemFactory(*this);
    }
    // True while the items of a stored document are made.
    bool isMakingStoredItems() const { return _makingStoredItems; }
    // An item of an item dictionary just read and held by nothing else, not yet registered. Safe
    // on the workers that read a package, several at once: it touches nothing of the document's.
    Ref<OutlineItem> itemFromStoredDictionary(Ref<Dictionary>&& dictionary);
    // The same item of the dictionary's fields' entries as the archive reader gives them (each
    // field's entries together, fields in order; their values are taken), or null when it should
    // be made of the dictionary instead: when it lacks its number, or holds what the item classes
    // take out of the dictionary as they are configured (clones, a compiled stylesheet).
    Ref<OutlineItem> itemFromStoredEntries(std::vector<ArchiveFieldEntry>& entries);

    // "The document" as the sender of per-document notifications: the window-side document when
    // there is one, so that its observers hear them; the model itself otherwise.
    Value notificationSender() const;
    // Empties the model for a fresh read into the same object (revert): a new register and
    // column set and empty attributes, while the object, its controller and its undo manager
    // stay, so whoever holds the document keeps holding it.
    void resetContents();

    // Opening, in this order: items, then the tree. The counter, when given, is raised once per
    // unit of work for a progress display.
    // With takeOver the item dictionaries given become the items' own (the caller gives them up,
    // as after reading a package); otherwise each item copies the entries of its dictionary.
    void itemsFromItemsDictionary(
        const Ref<Dictionary>& items, std::uint64_t* progressionCount = nullptr, bool takeOver = false);
    void outlinesFromOutlineArray(const Ref<Array>& outlineArray, std::uint64_t* progressionCount = nullptr);
    // Compiled stylesheets of the item, its attribute items, its descendants and its following
    // siblings (ancestors before descendants), then their statistics and the level table. From
    // the top item, the statistics may be left for later: they are counted when first asked for
    // (see Outline::leaveStatisticsForLater).
    enum class Statistics { CountNow, LeaveForLater };
    void rebuildStyleSheetCacheFromItem(OutlineItem* item, std::uint64_t* progressionCount = nullptr,
        Statistics statistics = Statistics::CountNow);

private:
    struct TreeReading;
    void readNodes(TreeReading& reading, const OutlineNodeList& nodes, OutlineItem* parent, OutlineItem* owner);
    OutlineItem* itemForNode(TreeReading& reading, const Value& id);

    DocumentController* _controller; // not owned
    UndoManager* _undoManager = nullptr; // not owned
    QString _filename;
    Ref<Dictionary> _attributes;
    std::unique_ptr<Outline> _outline;
    std::unique_ptr<Columns> _columns;
    ColumnsFactory _columnsFactory;
    ItemFactory _itemFactory;
    ItemFactory _storedItemFactory;
    bool _makingStoredItems = false;
};

namespace link_copies {
// Whether reading a tree of at least `least()` nodes links it first and has the copies the
// items' fields keep of their links and levels checked on the cores afterwards, storing only
// those that differ (the program's route), or checks each as it links the item (the plain one
// the tests compare it with). Tests lower the least to take small trees through the quick route.
inline SizedRouteSwitch quickRoute {4096};
} // namespace link_copies

namespace page_breaks_left {
// Whether an opening that leaves the statistics for later asks its items for page breaks on the
// cores once its walk of the caches is done (the program's route), or each item in that walk
// (the plain one the tests compare it with).
inline RouteSwitch quickRoute;
} // namespace page_breaks_left

// Orders by the "value" of "_column_modification_date": undated items after dated ones, older
// dates first. Answers -1, 0 or 1.
int compareModifiedDate(const OutlineItem* a, const OutlineItem* b);

} // namespace ziv
