// The user-facing attributes of an item (hidden, checked, locked, colour label, dates, field
// stylesheets and selections), carried across its clone group by the group's sharing settings,
// and its statistics (counts per field and summed over its family), never saved.
#pragma once

#include "model/CloneItem.h"
#include "platform/text/AttributedString.h"
#include "toolbox/RouteSwitch.h"

#include <QDateTime>

#include <array>
#include <optional>

namespace ziv {

class AttributedItem : public CloneItem {
public:
    AttributedItem();
    QString className() const override { return QStringLiteral("AttributedItem"); }
    AttributedItem* asAttributedItem() override { return this; }

    void setInvisible(bool value);
    void setChecked(bool value);
    bool cloneCheckedState() const;
    void setCloneCheckedState(bool value);
    void setLock(bool value);
    int labelNumber();
    void setLabelNumber(int number);
    void setModifiedDate(const QDateTime& date);
    void setCreatedDate(const QDateTime& date);
    bool cloneStylesheets() const;
    void setCloneStylesheet(bool value);
    void setFieldStylesheet(const Ref<Array>& rules, const QString& field);
    void setSelectedRanges(const Ref<Array>& ranges, const QString& field);
    Ref<Array> selectedRangesForIdentifier(const QString& field) const;
    bool boolForKey(const QString& key, const QString& field) const override;

    // Statistics.
    void setNumber(int number, const QString& key, const QString& field);
    Value statisticsObjectForKey(const QString& key, const QString& field) const;
    void setStatisticsObject(const Value& number, const QString& key, const QString& field);
    QStringList editableTextualFieldNames();
    void updateStatistics();
    void addStatisticsToItem(AttributedItem* item);
    void updateStatisticsForFamily();
    void recursiveUpdateStatisticsFromItem(OutlineItem* stopItem);

    // Family counts as plain numbers (the item's and its fixed text fields'), so that a change in
    // one child can be passed up the tree without summing every sibling again. Empty where the
    // document has user columns or a count is kept outside the table.
    using FamilyCounts = std::array<int, 13>;
    std::optional<FamilyCounts> tableFamilyCounts();
    // The item's own flag counts (invisible, page break, checkbox, check) in their family places.
    FamilyCounts ownFlagCounts() const;
    // What updateStatisticsForFamily gives when, since the item's family counts were
    // `familyBefore` and its own flags `ownFlagsBefore`, only one child's family counts changed,
    // by `childChange`. Answers the change of the item's own family counts; empty, with nothing
    // written, where the counts are not all in the table.
    std::optional<FamilyCounts> updateStatisticsForFamilyWithChange(
        const FamilyCounts& familyBefore, const FamilyCounts& ownFlagsBefore, const FamilyCounts& childChange);

    // The statistics of many items at once: each item's own counts as it is met (parents before
    // their children), then the family sums from the last item back. What every item would look
    // up alike (the counting setting, the document's columns) is looked up once.
    class StatisticsPass {
    public:
        explicit StatisticsPass(Outline* outline);
        // Room for this many items met, for a pass that knows it meets a whole outline: grown an
        // item at a time, a million items' list was held twice over while it moved.
        void reserve(std::size_t count) { _met.reserve(count); }
        void update(AttributedItem* item);
        // Adds each met item's family sums to its stored parent, children before parents.
        void finish();
        // Whether a large pass over one family sums the families beside the tables and writes
        // each parent's table once (the program's route), or sums into the tables and shares
        // alike ones afterwards (the plain one the tests compare it with).
        static inline RouteSwitch quickRoute;

    private:
        // For the route that writes each parent's table once: where the runs of whole families
        // start (each at a child of the first item met). Empty where the pass may not take it.
        bool planFamilies(std::vector<std::size_t>& runStarts) const;
        void finishFamilies(const std::vector<std::size_t>& runStarts);
        QStringList fieldsOf(AttributedItem* item) const;
        QStringList _userColumns; // the document's "column_" identifiers
        bool _ignoringSpaces = false;
        std::vector<AttributedItem*> _met;
        // With user columns, the textual fields of each met item (a place in _fieldLists): asked
        // once per item, while the item is at hand.
        std::vector<std::uint32_t> _fieldListOfMet;
        std::vector<QStringList> _fieldLists;
    };
    int statistic(const QString& key, const QString& field) const
    {
        return statisticsObjectForKey(key, field).toInt();
    }

    Ref<AttributedString> attributedStringForIdentifier(const QString& field);

private:
    // Every way in to the statistics asks this first: an opening may have left the outline's
    // statistics for later (see Outline::leaveStatisticsForLater).
    void countStatisticsLeftForLater() const;
    // The root of the cloned subtree the item belongs to: itself, else the first met above.
    const CloneItem* cloneRoot() const;
    bool sharesSetting(const QString& key) const;
    std::vector<AttributedItem*> members() const;
    Ref<Dictionary> statisticsForReading(const QString& key, const QString& field) const;
    // The two accessors with the key's place in the table already found (-1: not a table key).
    Value statisticAt(int index, const QString& key, const QString& field) const;
    void setStatisticAt(int index, const Value& number, const QString& key, const QString& field);
    // A table number of the field with the given number, read and written in the packed table.
    bool tableValue(int fieldNumber, int index, int& value) const;
    void setTableValue(int fieldNumber, int index, int value);
    // The textual fields among the fixed ones and the given user columns, by their field types.
    QStringList textualFieldNamesAmong(const QStringList& userColumns);
    void updateStatisticsOfFields(const QStringList& fields, bool ignoringSpaces);
    void addStatisticsOfFieldsToItem(AttributedItem* item, const QStringList& fields);

    // Statistics are whole numbers under nine fixed keys for a few fields, so they are kept as a
    // small packed table (a dictionary per field cost a kilobyte per item); any other key or kind
    // of value goes to a dictionary of the same shape, made when first needed. The table is a run
    // of records, each a header (the field's number in a table of field names shared by all
    // items, and one bit per key present) followed by the values of the keys present, in key order.
    struct StatisticsRecord {
        size_t header = 0; // position of the header cell
        bool found = false;
    };
    StatisticsRecord findStatisticsRecord(int fieldNumber) const;
    // The run of cells in one word: the block starts with one cell of its size (low half) and
    // room (high half), so that a plain item's eleven cells and the header fill 48 bytes. The
    // numbered fields and their keys bound a table well below 65,536 cells. A block of no room
    // holding cells is a table shared by alike items (see shrinkToFitSharingAlike): read only, and
    // copied into the item's own block before its first change.
    class StatisticsCells {
    public:
        StatisticsCells() = default;
        StatisticsCells(const StatisticsCells&) = delete;
        StatisticsCells& operator=(const StatisticsCells&) = delete;
        ~StatisticsCells()
        {
            if (!isShared())
                delete[] _block;
        }
        size_t size() const { return _block ? size_t(std::uint32_t(_block[0]) & 0xffffu) : 0; }
        bool empty() const { return size() == 0; }
        std::int32_t operator[](size_t i) const { return _block[1 + i]; }
        // A cell to change.
        std::int32_t& cell(size_t i)
        {
            if (isShared())
                makeOwn(size());
            return _block[1 + i];
        }
        void reserve(size_t n);
        // Gives back the room beyond the cells in use.
        void shrinkToFit();
        // As shrinkToFit, then shares the table of alike items: a large outline's items mostly
        // hold the same few counts.
        void shrinkToFitSharingAlike();
        // The cells in use.
        const std::int32_t* cells() const { return _block ? _block + 1 : nullptr; }
        // Holds the given cells: the shared table when given (the same cells), else a block of
        // the item's own of their size, written in place when the one held is such.
        void adopt(const std::int32_t* cells, size_t count, const std::int32_t* shared);
        void insert(size_t at, std::int32_t value);
        void erase(size_t at);
        bool isShared() const { return _block && capacity() == 0; }

    private:
        size_t capacity() const { return _block ? size_t(std::uint32_t(_block[0]) >> 16) : 0; }
        static std::int32_t header(size_t size, size_t capacity)
        {
            return std::int32_t(std::uint32_t(size) | (std::uint32_t(capacity) << 16));
        }
        // Into a block of the item's own with room for n cells (at least those in use).
        void makeOwn(size_t n);
        std::int32_t* _block = nullptr;
    };
    // The counts come first, so that they fill the room the class below leaves after its flags.
    int _prevCharCount = 0;
    int _prevWordCount = 0;
    StatisticsCells _statistics;
    // The dictionary of the statistics the table cannot hold, in the rare members.
    const Ref<Dictionary>& statisticsDictionary() const
    {
        static const Ref<Dictionary> none;
        return rare() ? rare()->statisticsDictionary : none;
    }
};

// Keys of the item attributes and statistics.
inline const QString KeyCloneCheck = QStringLiteral("clone check");
inline const QString KeyCloneStylesheets = QStringLiteral("clone stylesheets");
inline const QString KeyColorLabel = QStringLiteral("color-label");
inline const QString KeyOldLabel = QStringLiteral("label");
inline const QString KeySelectedRanges = QStringLiteral("selected ranges");
inline const QString KeyHyphenation = QStringLiteral("hyphenation");
inline const QString StatCharacterCount = QStringLiteral("character count");
inline const QString StatWordCount = QStringLiteral("word count");
inline const QString StatFamilyCharacterCount = QStringLiteral("family character count");
inline const QString StatFamilyWordCount = QStringLiteral("family word count");
inline const QString StatFamilyItemCount = QStringLiteral("family item count");
inline const QString StatInvisibleItemCount = QStringLiteral("invisible item count");
inline const QString StatPageBreakCount = QStringLiteral("page break count");
inline const QString StatCheckboxCount = QStringLiteral("checkbox count");
inline const QString StatCheckCount = QStringLiteral("check count");

} // namespace ziv
