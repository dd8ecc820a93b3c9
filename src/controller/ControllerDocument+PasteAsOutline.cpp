// Paste As Outline: every line of the pasted text becomes one new item, its indentation deciding
// its depth, so that an indented list from another program becomes a subtree.
#include "controller/ControllerDocument.h"

#include "controller/CopyRecords.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PasteboardText.h"
#include "platform/text/ParagraphStyle.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace ziv {

namespace {

// Levels index the fixed levelSlots array in pasteAsOutline, so deeper indentation is cut to the
// last slot: 2000 leading tabs give level 1023.
constexpr int kLevelSlots = 1024;
constexpr int kMaxPastedLevel = kLevelSlots - 1;

bool isLineTerminator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0085) || c == QChar(0x2028)
        || c == QChar(0x2029);
}

// The lines' contents, terminators left out; a terminator at the very end starts no line.
std::vector<Range> lineRanges(const QString& text)
{
    std::vector<Range> lines;
    qsizetype start = 0;
    const qsizetype length = text.size();
    // For "a\r\n\nb\n" the ranges are {0,1}, {3,0} and {4,1}: the blank line yields an empty
    // range, and the final terminator yields none because start has then reached length.
    while (start < length) {
        qsizetype end = start;
        while (end < length && !isLineTerminator(text.at(end)))
            ++end;
        lines.push_back({start, end - start});
        // CR LF ends one line; without this step the LF would be read as an extra empty line.
        if (end < length && text.at(end) == QLatin1Char('\r') && end + 1 < length
            && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return lines;
}

// The smaller of the two head indents at the line's start (0 without a style), and the style of
// every run of the line moved left by it.
double takeParagraphIndent(AttributedString& line)
{
    // An empty line has no character whose attribute could be read at index 0.
    if (line.length() == 0)
        return 0.0;
    const Ref<ParagraphStyle> first
        = line.attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    if (!first)
        return 0.0;
    const double indent = std::min(first->firstLineHeadIndent(), first->headIndent());
    // The runs are collected first and changed afterwards, so that the attributes are not altered
    // while they are being enumerated.
    std::vector<std::pair<Range, Ref<ParagraphStyle>>> styles;
    line.enumerateAttribute(
        ParagraphStyleAttributeName, {0, line.length()}, [&](const Value& value, Range range, bool*) {
            if (const Ref<ParagraphStyle> style = value.as<ParagraphStyle>())
                styles.emplace_back(range, style);
        });
    for (const auto& [range, style] : styles) {
        // A copy is changed because other runs or the source text may share the style. With
        // indents 36 and 54 the function returns 36 and leaves 0 and 18, so a hanging indent keeps
        // its shape.
        Ref<ParagraphStyle> moved = style->mutableCopy();
        moved->setFirstLineHeadIndent(style->firstLineHeadIndent() - indent);
        moved->setHeadIndent(style->headIndent() - indent);
        moved->setTailIndent(0.0);
        // Tab stops move by the same amount as the indents and so keep their distance from the
        // text: with indent 36, a stop at 72 becomes one at 36.
        Ref<Array> tabs = Array::create();
        if (const Ref<Array> stops = style->tabStops())
            for (const Value& stop : *stops)
                if (const Ref<TextTab> tab = stop.as<TextTab>())
                    tabs->addObject(Value(TextTab::create(tab->tabStopType(), tab->location() - indent)));
        moved->setTabStops(tabs);
        line.addAttribute(ParagraphStyleAttributeName, Value(moved), range);
    }
    return indent;
}

// One pasted line before any item exists for it. The level counts from the first pasted depth;
// pasteAsOutline adds one when the destination is the top item.
struct LineRecord {
    int level = 0;
    Ref<AttributedString> rich; // null for plain text
    QString plain;
};

} // namespace

bool ControllerDocument::canPasteAsOutline() const
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return false;
    const Pasteboard* pasteboard = generalPasteboard();
    return pasteboard
        && (pasteboard->availableType(DocumentFormatPboardType) || pasteboardHasText(*pasteboard));
}

void ControllerDocument::pasteAsOutline()
{
    if (_outliner_document && _outliner_document->isDocumentLocked())
        return;
    Pasteboard* pasteboard = generalPasteboard();
    if (!pasteboard)
        return;
    // The document's own format goes through the ordinary paste, with no reading of indentation.
    if (pasteboard->availableType(DocumentFormatPboardType)) {
        paste();
        return;
    }
    QString type;
    const Ref<AttributedString> text = attributedStringFromPasteboard(*pasteboard, &type);
    if (!text || text->length() == 0)
        return;
    const bool rich = type != StringPboardType;

    // The destination is the item at the cursor, else the last selected item in outline order,
    // else the top item. It has to be found before deselectAllObjects below, which empties
    // _selectedItems.
    ControllerItem* destination = itemAtCursor();
    if (!destination && !_selectedItems.empty())
        destination = _selectedItems.back();
    if (!destination)
        destination = rootItem();
    if (!destination)
        return;

    const Ref<Dictionary> preferences = model_defaults::copiedDefaults();
    const int mode = preferences->integerForKey(QStringLiteral("global.pasteAsOutlineMode"));
    const bool skipEmpty = preferences->boolForKey(QStringLiteral("global.skipEmptyItemWhenPasteAsOutline"));
    // Mode 2 counts spaces, mode 3 no-break spaces, and other values tabs. Mode 1 takes the depth
    // from paragraph indents, but for plain text, which has none, it falls back to counting tabs.
    const QChar indentCharacter = mode == 2 ? QLatin1Char(' ')
        : mode == 3                         ? QChar(0x00A0)
                                            : QLatin1Char('\t');
    const bool byParagraphIndent = mode == 1 && rich;

    if (!_selectedItems.empty())
        deselectAllObjects();
    else if (ControllerItem* edited = editingItem())
        setEditing(false, edited->pointerDictionary());

    // The flush state and the structure change opened here are closed at the end of the method, so
    // an early return added in between would leave both open.
    const bool flushDisabled = disableFlushWindowIfNeeded();
    beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);

    std::vector<LineRecord> records;
    std::vector<double> indents; // the distinct paragraph indents seen, ascending
    const QString& string = text->string();
    for (const Range& line : lineRanges(string)) {
        qsizetype count = 0;
        while (count < line.length && string.at(line.location + count) == indentCharacter)
            ++count;
        // A line made up of indent characters alone counts as empty. In tab mode a line of two
        // spaces does not, and still becomes an item.
        if (skipEmpty && count == line.length)
            continue;
        LineRecord record;
        record.level = int(std::min<qsizetype>(count, kMaxPastedLevel));
        const Range contents {line.location + count, line.length - count};
        if (rich) {
            record.rich = text->attributedSubstringFromRange(contents)->mutableCopy();
            if (byParagraphIndent) {
                const double indent = takeParagraphIndent(*record.rich);
                // The level is the rank of the indent among the distinct ones met so far: lines
                // indented 0, 18, 36 and 18 get levels 0, 1, 2 and 1.
                auto place = std::lower_bound(indents.begin(), indents.end(), indent);
                if (place == indents.end() || *place != indent)
                    place = indents.insert(place, indent);
                record.level = int(std::min<qsizetype>(place - indents.begin(), kMaxPastedLevel));
            }
        } else {
            record.plain = string.mid(contents.location, contents.length);
        }
        records.push_back(std::move(record));
    }

    const QDateTime now = QDateTime::currentDateTime();
    const bool atTop = destination == rootItem();
    // Each slot holds the latest item at that depth on the current branch. Slot 0 starts as the
    // destination, so pasted lines of level 0 become its lower siblings.
    std::array<OutlineItem*, kLevelSlots> levelSlots {};
    levelSlots[0] = destination;
    std::vector<ControllerItem*> created;
    Outline& register_ = outline();
    Columns* columns = &columnManager();
    for (const LineRecord& record : records) {
        // The top item is to receive children, not siblings, so everything moves one level down
        // when it is the destination.
        int level = std::min(record.level + (atTop ? 1 : 0), kMaxPastedLevel);
        Ref<ControllerItem> item = ControllerItem::initWithDocument(_document);
        item->setCreatedDate(now);
        item->setModifiedDate(now);
        if (levelSlots[size_t(level)]) {
            levelSlots[size_t(level)]->insertLowerItem(item.get());
        } else {
            // A line that skips depths goes under the nearest filled slot above it: after level 0,
            // a line of level 3 is stored at depth 1. The walk ends at slot 0 at the latest, which
            // is filled from the start.
            int k = level - 1;
            while (k > 0 && !levelSlots[size_t(k)])
                --k;
            levelSlots[size_t(k)]->insertChildItem(item.get());
            level = k + 1;
        }
        levelSlots[size_t(level)] = item.get();
        // Deeper slots belong to the branch just left; if kept, a later indented line would join
        // the wrong parent.
        std::fill(levelSlots.begin() + level + 1, levelSlots.end(), nullptr);
        register_.addItem(item.get(), true, false);
        item->updateStylesheetArrayCacheWithColumns(columns);
        const Ref<AttributedString> value = record.rich
            ? record.rich
            : AttributedString::create(record.plain, item->textAttributesForField(FieldText));
        item->setObject(value, KeyValue, FieldText);
        created.push_back(item.get());
    }
    register_.reconstructSerializedItemsIDs();
    // Undo deletes only the topmost new items, as their descendants go with them. For A with child
    // B, followed by C, tops holds A and C.
    std::unordered_set<const OutlineItem*> isNew(created.begin(), created.end());
    Ref<Array> tops = Array::create();
    for (ControllerItem* item : created) {
        if (item->child())
            item->setObject(true, QStringLiteral("expand"), FieldItem);
        if (!isNew.count(item->parentStored()))
            tops->addObject(item->pointerDictionary());
    }
    if (!tops->isEmpty())
        registerUndo([this, tops] { deleteMultipleItems(tops); });
    endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    // The cursor moves to the last new item only once the structure change has ended.
    if (!created.empty())
        changeActiveTextTo(created.back());
    enableFlushWindowIf(flushDisabled);
    setUndoActionName(QStringLiteral("Paste As Outline"));
}

} // namespace ziv
