// Copy: the selection goes to the pasteboard as text for other programs (plain, RTF, RTFD) and
// as data of our own for pasting here (copy records of the items, or the copied columns). The
// text is one of three forms: selected columns, selected rows, or selected fields.
#include "controller/ControllerDocument.h"

#include "controller/CopiedRows.h"
#include "controller/CopyRecords.h"
#include "controller/PasteboardDecoders.h"
#include "controller/SelectionEntries.h"
#include "document/PackageCleanup.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/FieldBackgrounds.h"
#include "model/LabelingReads.h"
#include "model/LabelReading.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PasteboardText.h"
#include "platform/text/Color.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/values/Archiver.h"
#include "toolbox/Colors.h"
#include "toolbox/Images.h"
#include "toolbox/RestoredFonts.h"
#include "toolbox/Strings.h"
#include "toolbox/TextAttributes.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ziv {

using namespace selection_entries;

namespace {

const QString kMarginLeft = QStringLiteral("margin-left");
const QString kOrigin = QStringLiteral("origin");

// Copying stands for the whole item where the outline column is named.
QString copyFieldOfColumn(const QString& identifier)
{
    return identifier == ColumnOutline ? FieldItem : identifier;
}

// The characters that would break a row or a table cell become spaces, one for one (those from
// `from` on).
void flattenBreaks(QString& string, qsizetype from = 0)
{
    QChar* const chars = string.data();
    for (qsizetype i = from; i < string.size(); ++i) {
        QChar& c = chars[i];
        if (c == QChar(0x3000) || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QChar(0x2028))
            c = QLatin1Char(' ');
    }
}

void flattenBreaks(AttributedString& text)
{
    const QString& string = text.string();
    for (qsizetype i = 0; i < string.size(); ++i) {
        const QChar c = string.at(i);
        if (c == QChar(0x3000) || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QChar(0x2028))
            text.replaceCharactersInRange({i, 1}, QStringLiteral(" "));
    }
}

Ref<AttributedString> withoutAttachments(const Ref<AttributedString>& text)
{
    if (!text || text->length() == 0)
        return AttributedString::create();
    Ref<AttributedString> stripped = attributedStringRemovingAttachments(text);
    return stripped ? stripped->mutableCopy() : AttributedString::create();
}

// The plain text of a field without its attachments. Only the attachment character is ever
// taken out, so a text without one is answered as it is, with no copy made.
QString stringWithoutAttachments(const Ref<AttributedString>& text)
{
    if (!text)
        return {};
    if (!text->string().contains(QChar(AttachmentCharacter)))
        return text->string();
    return withoutAttachments(text)->string();
}

bool isInvisible(OutlineItem* item)
{
    // Asked of every copied row: an item kept flat keeps the flag beside its entries.
    Item::RowFlags kept;
    if (item->keptRowFlags(kept))
        return kept.invisible;
    return item->boolForKey(KeyInvisible, FieldItem);
}

QString plainText(const Value& value)
{
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->string();
    return value.isString() ? value.toString() : QString();
}

// The end of the first paragraph: where later paragraphs begin.
qsizetype endOfFirstLine(const QString& string)
{
    for (qsizetype i = 0; i < string.size(); ++i) {
        const QChar c = string.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029))
            return i + 1;
    }
    return string.size();
}

// A copy of `style` set in to `headIndent`, its first line to `firstLine`, its tab stops moved
// with it.
Ref<ParagraphStyle> indentedStyle(const ParagraphStyle& style, double headIndent, double firstLine)
{
    Ref<ParagraphStyle> copy = style.mutableCopy();
    copy->setFirstLineHeadIndent(firstLine);
    copy->setHeadIndent(headIndent);
    Ref<Array> tabs = Array::create();
    if (const Ref<Array> stops = style.tabStops())
        for (const Value& stop : *stops)
            if (const Ref<TextTab> tab = stop.as<TextTab>())
                tabs->addObject(Value(TextTab::create(tab->tabStopType(), tab->location() + headIndent)));
    copy->setTabStops(tabs);
    return copy;
}

// Whether a text holds a character that starts a new paragraph (see endOfFirstLine).
bool holdsParagraphBreak(const QString& string)
{
    return std::any_of(string.begin(), string.end(),
        [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029); });
}

// What one copy measures and builds again and again for rows alike (the same list label, the same
// paragraph style at the same indent), made once per copy: the cost follows the distinct rows,
// not the items. Only equal inputs share a result, so the texts written are the same.
class CopiedRowsMemo {
public:
    // The memo of the copy being made on this thread, or null outside one. Each thread that
    // builds a part of a copy's rich text has a memo of its own (see CopiedCellsBuilder).
    static CopiedRowsMemo* current() { return s_current; }

    double labelWidth(const AttributedString& label, const std::function<double()>& measure)
    {
        // The restoring marks are numbered per text and change nothing that is laid out.
        Ref<AttributedString> key = label.mutableCopy();
        for (const QString& mark :
            {RestoredFontDescriptorMarkerAttributeName, RestoredTableAndListMarkerAttributeName})
            key->removeAttribute(mark, {0, key->length()});
        std::vector<std::pair<Ref<AttributedString>, double>>& known = _widths[label.string()];
        for (const auto& [seen, width] : known)
            if (seen->isEqual(*key))
                return width;
        const double width = measure();
        if (known.size() < kKept)
            known.emplace_back(key, width);
        return width;
    }

    // The same width from what the copied label is made of: the label as shown and the colour
    // put behind it (null for none). Read without making the label, which only a new pair needs.
    double labelWidth(const Ref<AttributedString>& shown, const Ref<Color>& background,
        const std::function<double()>& measure)
    {
        std::vector<ShownLabel>& known = _shownWidths[shown->string()];
        for (const ShownLabel& seen : known)
            if (sameBackground(seen.background, background) && sameBesidesMarks(*seen.label, *shown))
                return seen.width;
        const double width = measure();
        if (known.size() < kKept)
            known.push_back({shown, background, width});
        return width;
    }

    Ref<ParagraphStyle> indented(const Ref<ParagraphStyle>& style, double headIndent, double firstLine,
        const std::function<Ref<ParagraphStyle>()>& make)
    {
        std::vector<std::pair<Ref<ParagraphStyle>, Ref<ParagraphStyle>>>& known
            = _styles[std::make_pair(headIndent, firstLine)];
        for (const auto& [seen, result] : known)
            if (seen == style || seen->isEqual(*style))
                return result;
        Ref<ParagraphStyle> result = make();
        if (known.size() < kKept)
            known.emplace_back(style, result);
        return result;
    }

    // The style the list labels are given, made once.
    Ref<ParagraphStyle> leftAligned()
    {
        if (!_left) {
            _left = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
            _left->setAlignment(TextAlignment::Left);
        }
        return _left;
    }

private:
    struct ShownLabel {
        Ref<AttributedString> label;
        Ref<Color> background;
        double width;
    };

    static bool sameBackground(const Ref<Color>& a, const Ref<Color>& b)
    {
        return a == b || (a && b && a->isEqual(*b));
    }

    // Whether two attribute dictionaries hold the same entries besides the marks, read entry by
    // entry side by side: the labels of a copy are copies of one label, each with its own mark,
    // their entries in one order. Nothing where their keys part, for the lookups to tell.
    template<class IsMark>
    static std::optional<bool> sameInOrderBesidesMarks(const Dictionary& x, const Dictionary& y, const IsMark& isMark)
    {
        auto a = x.begin();
        auto b = y.begin();
        const auto aEnd = x.end();
        const auto bEnd = y.end();
        for (;;) {
            while (a != aEnd && isMark(a->key))
                ++a;
            while (b != bEnd && isMark(b->key))
                ++b;
            if (a == aEnd || b == bEnd)
                // Keys alike so far: one with entries left over holds more than the other.
                return a == aEnd && b == bEnd;
            const Dictionary::EntryRef left = *a;
            const Dictionary::EntryRef right = *b;
            // Keys copied from one another share their characters: mostly told without reading them.
            if (left.key.constData() != right.key.constData() && left.key != right.key)
                return std::nullopt;
            if (!(left.value == right.value))
                return false;
            ++a;
            ++b;
        }
    }

    // Equal texts once the restoring marks are left out, as the keys above compare them.
    static bool sameBesidesMarks(const AttributedString& a, const AttributedString& b)
    {
        if (&a == &b)
            return true;
        if (a.string() != b.string())
            return false;
        auto isMark = [](const QString& key) {
            auto is = [&](const QString& mark) {
                return key.size() == mark.size() && (key.constData() == mark.constData() || key == mark);
            };
            return is(RestoredFontDescriptorMarkerAttributeName) || is(RestoredTableAndListMarkerAttributeName);
        };
        auto sameAttributes = [&](const Dictionary& x, const Dictionary& y) {
            if (&x == &y)
                return true;
            if (const std::optional<bool> same = sameInOrderBesidesMarks(x, y, isMark))
                return *same;
            qsizetype counted = 0;
            bool equal = true;
            x.forEach([&](const QString& key, const Value& value) {
                if (!equal || isMark(key))
                    return;
                ++counted;
                equal = y.objectForKey(key) == value;
            });
            if (!equal)
                return false;
            y.forEach([&](const QString& key, const Value&) {
                if (!isMark(key))
                    --counted;
            });
            return counted == 0;
        };
        // Labels are mostly one run each: compared without finding the runs by index.
        if (a.length() > 0 && a.runCount() == 1 && b.runCount() == 1)
            return sameAttributes(*a.runAttributes(0), *b.runAttributes(0));
        for (qsizetype at = 0; at < a.length();) {
            Range inA, inB;
            const Ref<Dictionary> x = a.attributesAtIndex(at, &inA);
            const Ref<Dictionary> y = b.attributesAtIndex(at, &inB);
            if (!sameAttributes(*x, *y))
                return false;
            at = std::max(at + 1, std::min(inA.end(), inB.end()));
        }
        return true;
    }

    // Rows of many kinds: past a few of one key each is made afresh, never searched long.
    static constexpr size_t kKept = 8;
    static inline thread_local CopiedRowsMemo* s_current = nullptr;
    friend struct CopiedRowsScope;
    QHash<QString, std::vector<std::pair<Ref<AttributedString>, double>>> _widths;
    QHash<QString, std::vector<ShownLabel>> _shownWidths;
    std::map<std::pair<double, double>, std::vector<std::pair<Ref<ParagraphStyle>, Ref<ParagraphStyle>>>>
        _styles;
    Ref<ParagraphStyle> _left;
};

// The memo of one copy, for as long as its texts are made.
struct CopiedRowsScope {
    CopiedRowsMemo memo;
    CopiedRowsMemo* outer = std::exchange(CopiedRowsMemo::s_current, &memo);
    ~CopiedRowsScope() { CopiedRowsMemo::s_current = outer; }
};

// The archived copy records of one copy, made on other cores while the texts are made. The first
// reads of labels and texts change the items (labels are made, saved fonts restored), and the
// records copy the items as those reads leave them: a top item's family is archived only once
// the walk of the texts has passed it (see startAlongsideWalk), or, where the walk takes the
// items in another order, once it has read every item.
class CopiedRecordsJob {
public:
    // `source` is the selection `tops` were found in (see topsOf).
    CopiedRecordsJob(std::vector<ControllerItem*> tops, const std::vector<ControllerItem*>* source = nullptr)
        : _tops(std::move(tops))
        , _source(source)
        , _outer(std::exchange(s_current, _tops.empty() ? nullptr : this))
    {
    }
    ~CopiedRecordsJob()
    {
        s_current = _outer;
        // However the walk ended, the records waiting for it may go on to their end.
        _gate.open();
        if (_running.valid())
            _running.wait();
    }
    CopiedRecordsJob(const CopiedRecordsJob&) = delete;
    CopiedRecordsJob& operator=(const CopiedRecordsJob&) = delete;

    // The job of the copy being made, or null.
    static CopiedRecordsJob* current() { return s_current; }

    // The top items of `items` (removeRedundantEntriesFrom): those of the copy's job when it was
    // made of this very selection, else found by `find`. Finding them again walked every
    // selected item's ancestors.
    template<class F> static std::vector<ControllerItem*> topsOf(const std::vector<ControllerItem*>& items, F&& find)
    {
        if (const CopiedRecordsJob* job = s_current; job && job->_source == &items)
            return job->_tops;
        return find();
    }

    // For a walk that reads the top items' families one after another, in the order of `tops`:
    // the records of a large copy start now, each family's made once walked() has passed it.
    // False when they wait for the walk's end instead.
    bool startAlongsideWalk(const std::vector<ControllerItem*>& tops)
    {
        if (_running.valid() || _made || tops != _tops)
            return false;
        // Read here, before any other thread reads the items or the stylesheets they share.
        auto prepared = std::make_shared<CopyRecordsPreparation>(prepareCopyRecordsOfItems(_tops));
        if (prepared->records < qsizetype(kAlongsideFrom))
            return false;
        try {
            _running = std::async(std::launch::async,
                [this, prepared] { return archivedCopyRecordsOfItems(_tops, *prepared, &_gate, nullptr, &_kept); });
        } catch (const std::system_error&) {
            return false;
        }
        _alongsideWalk = true;
        return true;
    }

    // The walk has read the family of the top item `top` (counted from 0). A hidden top item
    // is not read, and a later read of a sibling's label may still label it: from the first
    // one on, the records wait for the walk's end.
    void walked(size_t top, bool hidden)
    {
        if (!_alongsideWalk || _held)
            return;
        if (hidden) {
            _held = true;
            return;
        }
        // In steps: the record makers are woken once per step, not once per item.
        if ((top + 1) % kPassedStep == 0)
            _gate.pass(top + 1);
    }

    // From here on nothing of the copy changes an item: the records of a large copy are
    // archived alongside (a small one is done before a thread would have started).
    void start(size_t cells)
    {
        _gate.open();
        if (_running.valid() || _made || cells < kAlongsideFrom)
            return;
        try {
            _running = std::async(
                std::launch::async, [this] { return archivedCopyRecordsOfItems(_tops, nullptr, &_kept); });
        } catch (const std::system_error&) {
            // No thread to be had: take() archives them here.
        }
    }

    // Whether records started alongside are still being made.
    bool busy() const
    {
        return _running.valid() && _running.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    }

    // Waits for records started alongside, so that nothing reads an item while they are made.
    void finish()
    {
        if (_running.valid())
            _made = _running.get();
    }

    QByteArray take()
    {
        finish();
        if (!_made)
            _made = archivedCopyRecordsOfItems(_tops, nullptr, &_kept);
        return *_made;
    }

    // The records as the archive was written, once take() has answered it; null when it failed.
    std::shared_ptr<const KeptCopyRecords> kept() const { return _kept; }

private:
    static constexpr size_t kAlongsideFrom = 256;
    static constexpr size_t kPassedStep = 64;
    static inline CopiedRecordsJob* s_current = nullptr;
    std::vector<ControllerItem*> _tops;
    const std::vector<ControllerItem*>* _source;
    CopiedRecordsJob* _outer;
    CopiedItemsGate _gate;
    std::shared_ptr<KeptCopyRecords> _kept; // written by the thread that archives
    bool _alongsideWalk = false;
    bool _held = false;
    std::future<QByteArray> _running;
    std::optional<QByteArray> _made;
};

// The colours a copied item's text, note and label are given behind them, in that order: null
// for none, and for white. Only those `wanted` are answered.
std::array<Ref<Color>, 3> copiedBackgroundsOf(ControllerItem* item, const std::array<bool, 3>& wanted)
{
    std::array<Ref<Color>, 3> backgrounds = backgroundColorsOfOutlineFields(*item, true);
    const Ref<Color> white = Color::whiteColor();
    const Color* seen = nullptr; // the fields mostly share one colour: compared once
    bool seenWhite = false;
    for (size_t f = 0; f < backgrounds.size(); ++f) {
        Ref<Color>& background = backgrounds[f];
        if (!wanted[f] || !background) {
            background = nullptr;
            continue;
        }
        if (background.get() != seen) {
            seen = background.get();
            seenWhite = background == white || isSameColor(background, white);
        }
        if (seenWhite)
            background = nullptr;
    }
    return backgrounds;
}

// As ControllerDocument::attributedStringForCopyWithItemAndField makes it of the text shown,
// with the colour copiedBackgroundsOf answers read beforehand: made without the item.
Ref<AttributedString> shownWithBackground(const Ref<AttributedString>& shown, const Ref<Color>& background)
{
    Ref<AttributedString> text = shown ? shown->mutableCopy() : AttributedString::create();
    if (background)
        appendBackgroundColorToAttributedString(background, *text);
    return text;
}

// A row's label as copied, with its colour, aligned left.
Ref<AttributedString> labelOfRow(const Ref<AttributedString>& shown, const Ref<Color>& background)
{
    Ref<AttributedString> label = shownWithBackground(shown, background);
    CopiedRowsMemo* memo = CopiedRowsMemo::current();
    label->addAttribute(ParagraphStyleAttributeName, Value(memo->leftAligned()), {0, label->length()});
    return label;
}

// Makes what a dictionary builds on its first lookup (its index, the texts of keys kept as
// numbers), here and for the dictionaries it holds, so that threads may then read it side by
// side: two threads building it at once would corrupt it.
void buildLookupsOf(const Dictionary& dictionary, int depth = 0)
{
    (void)dictionary.containsKey(ParagraphStyleAttributeName);
    if (depth < 8)
        dictionary.forEach([&](const QString&, const Value& value) {
            if (value.isDictionary())
                buildLookupsOf(*static_cast<const Dictionary*>(value.toObjectPointer()), depth + 1);
        });
}

// The same for the attributes of every run of a text that other threads will read.
void buildLookupsOf(const Ref<AttributedString>& text)
{
    if (!text)
        return;
    const Dictionary* last = nullptr;
    for (qsizetype i = 0; i < text->runCount(); ++i) {
        const Dictionary* attributes = text->runAttributes(i).get();
        if (attributes != last)
            buildLookupsOf(*attributes);
        last = attributes;
    }
}

// The cells of a copy's texts in order, with what each needs of its item and of the window,
// read in one walk: both texts are put together after it from these alone (with the records
// archived meanwhile, see CopiedRecordsJob). Only the walk reads the items: the texts of a large
// copy are made in parts on several cores, the plain one joined at its full size once.
class CopiedCellsBuilder {
public:
    struct Cell {
        enum class Kind : std::uint8_t { Text, Row, Field };
        Kind kind = Kind::Text;
        bool flatten = false;
        bool withNote = false;
        // The tabs a row's lines start with in the plain text.
        int tabs = 0;
        // The text between cells: of a text cell, or, for the others, what follows the cell
        // (most rows end with their line's end, which took a cell of its own).
        QString text;
        // The row's label, text and note as the item shows them, or a field's text; null for
        // none (and for a label that shows no characters). Their attributes' lookups are built
        // (buildLookupsOf) before any other thread reads them. The label's characters are those
        // of the label's value, which the plain text holds.
        Ref<AttributedString> label;
        Ref<AttributedString> shown;
        Ref<AttributedString> note;
        // The colours put behind the label, text and note (copiedBackgroundsOf), read where the
        // rich text needs them: behind a text that shows characters.
        Ref<Color> labelBackground;
        Ref<Color> textBackground;
        Ref<Color> noteBackground;
        double x0 = 0.0;
        double x1 = 0.0;
        double noteX = 0.0;
    };

    static CopiedCellsBuilder* current() { return s_current; }

    size_t count() const { return _blocks.empty() ? 0 : (_blocks.size() - 1) * kBlock + _blocks.back().size(); }

    void add(Cell&& cell)
    {
        // Text between cells goes with the cell before it where that has none yet.
        if (cell.kind == Cell::Kind::Text && !_blocks.empty()) {
            Cell& last = _blocks.back().back();
            if (last.kind != Cell::Kind::Text && last.text.isNull()) {
                last.text = std::move(cell.text);
                return;
            }
        }
        // In blocks: a large copy's cells are never moved as they grow.
        if (_blocks.empty() || _blocks.back().size() == kBlock) {
            _blocks.emplace_back();
            _blocks.back().reserve(kBlock);
        }
        _blocks.back().push_back(std::move(cell));
    }

    // The rich text of the cells, in order, into `rich`, and their plain text after `plain`.
    // Answers false when no run of the rich text can hold an attachment, true when one may.
    bool build(AttributedString& rich, QString& plain) const
    {
        const size_t cells = count();
        const size_t helpers = cells >= kInPartsFrom ? helperThreads() : 0;
        if (helpers == 0) {
            buildCells(rich, plain, 0, cells);
            return true;
        }
        return buildInParts(rich, plain, cells, helpers);
    }

private:
    friend struct CopiedCellsScope;
    static constexpr size_t kBlock = 4096;
    // A part is made as the cells one after another make it; appending it joins the runs of
    // equal attributes at its seam as appending its cells one by one would.
    static constexpr size_t kInPartsFrom = 512;
    static constexpr size_t kSmallestPart = 128;
    static constexpr size_t kMostHelpers = 7;
    static inline CopiedCellsBuilder* s_current = nullptr;
    std::vector<std::vector<Cell>> _blocks;

    const Cell& cellAt(size_t i) const { return _blocks[i / kBlock][i % kBlock]; }

    void buildCells(AttributedString& rich, QString& plain, size_t from, size_t to) const
    {
        for (size_t i = from; i < to; ++i) {
            const Cell& cell = cellAt(i);
            buildCell(rich, cell);
            plainOfCell(plain, cell);
        }
    }

    // Other cores for the parts, leaving room for the records while they are still archived (a
    // writer and its makers): more threads than cores would slow the writer, which the copy
    // waits for. Records done alongside the walk leave every core to the parts.
    static size_t helperThreads()
    {
        const unsigned cores = std::thread::hardware_concurrency();
        if (cores <= 2)
            return 0;
        const CopiedRecordsJob* records = CopiedRecordsJob::current();
        if (records && records->busy())
            return std::min<size_t>(cores - 2, 3);
        return std::min<size_t>(cores - 1, kMostHelpers);
    }

    bool buildInParts(AttributedString& rich, QString& plain, size_t cells, size_t helpers) const
    {
        struct Part {
            Ref<AttributedString> text;
            QString plain;
            bool attached = false;
            bool done = false;
            std::exception_ptr failure;
        };
        const size_t partSize = std::clamp<size_t>(cells / ((helpers + 1) * 8), kSmallestPart, kBlock);
        std::vector<Part> parts((cells + partSize - 1) / partSize);
        std::atomic<size_t> next {0};
        std::mutex lock;
        std::condition_variable madeOne;
        // Whichever thread claims a part makes it; each thread with a memo of its own.
        auto makeClaimed = [&]() -> bool {
            const size_t p = next.fetch_add(1);
            if (p >= parts.size())
                return false;
            Ref<AttributedString> text;
            QString partPlain;
            bool attached = false;
            std::exception_ptr failure;
            try {
                text = AttributedString::create();
                buildCells(*text, partPlain, p * partSize, std::min(cells, (p + 1) * partSize));
                // Without these the conversion of a text leaving its package does nothing.
                attached = holdsFileAttributes(*text);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard held(lock);
            parts[p].text = std::move(text);
            parts[p].plain = std::move(partPlain);
            parts[p].attached = attached;
            parts[p].failure = failure;
            parts[p].done = true;
            madeOne.notify_all();
            return true;
        };
        std::vector<std::future<void>> running;
        running.reserve(helpers);
        try {
            for (size_t i = 0; i < helpers; ++i)
                running.push_back(std::async(std::launch::async, [&] {
                    CopiedRowsScope memo;
                    while (makeClaimed()) {
                    }
                }));
        } catch (const std::system_error&) {
            // Fewer threads, or none: this one makes the parts left.
        }
        // The parts are joined here in order as they are made, this thread making the next
        // unclaimed one while it waits. The helpers are waited for however this ends.
        struct Waiting {
            std::vector<std::future<void>>& running;
            std::atomic<size_t>& next;
            size_t parts;
            ~Waiting()
            {
                next.store(parts);
                for (std::future<void>& each : running)
                    if (each.valid())
                        each.wait();
            }
        } waiting {running, next, parts.size()};
        bool attached = false;
        for (Part& part : parts) {
            for (;;) {
                {
                    std::unique_lock held(lock);
                    if (part.done)
                        break;
                    if (next.load() >= parts.size()) {
                        madeOne.wait(held, [&] { return part.done; });
                        break;
                    }
                }
                makeClaimed();
            }
            if (part.failure)
                std::rethrow_exception(part.failure);
            rich.appendAttributedString(*part.text);
            attached = attached || part.attached;
            part.text = nullptr;
        }
        // Every part made: the plain text grows once, to its full size.
        qsizetype length = plain.size();
        for (const Part& part : parts)
            length += part.plain.size();
        plain.reserve(length);
        for (Part& part : parts) {
            plain += part.plain;
            part.plain = QString();
        }
        return attached;
    }

    // As ControllerDocument::appendCopiedField and appendCopiedText write the plain text (and
    // stringForCopyWithItem a row's).
    static void plainOfCell(QString& plain, const Cell& cell)
    {
        switch (cell.kind) {
        case Cell::Kind::Text:
            break;
        case Cell::Kind::Field: {
            QString text = stringWithoutAttachments(cell.shown);
            if (cell.flatten)
                flattenBreaks(text);
            plain += text;
            break;
        }
        case Cell::Kind::Row: {
            const qsizetype start = plain.size();
            plain.resize(start + cell.tabs, QLatin1Char('\t'));
            if (cell.label)
                plain += cell.label->string();
            const QString text = stringWithoutAttachments(cell.shown);
            plain += text;
            const QString comment = stringWithoutAttachments(cell.note);
            if (!comment.isEmpty()) {
                if (!text.isEmpty())
                    plain += QLatin1Char('\n');
                plain.resize(plain.size() + cell.tabs, QLatin1Char('\t'));
                plain += comment;
            }
            if (cell.flatten)
                flattenBreaks(plain, start);
            break;
        }
        }
        plain += cell.text;
    }

    static void buildCell(AttributedString& rich, const Cell& cell)
    {
        if (!(cell.kind == Cell::Kind::Row && appendOneParagraphRow(rich, cell)))
            buildOwnText(rich, cell);
        if (cell.kind != Cell::Kind::Text && !cell.text.isNull())
            rich.appendAttributedString(*AttributedString::create(cell.text));
    }

    static void buildOwnText(AttributedString& rich, const Cell& cell)
    {
        switch (cell.kind) {
        case Cell::Kind::Text:
            rich.appendAttributedString(*AttributedString::create(cell.text));
            break;
        case Cell::Kind::Field: {
            Ref<AttributedString> text = withoutAttachments(cell.shown);
            if (cell.flatten)
                flattenBreaks(*text);
            rich.appendAttributedString(*text);
            break;
        }
        case Cell::Kind::Row: {
            Ref<AttributedString> row = richRow(cell);
            if (cell.flatten)
                flattenBreaks(*row);
            rich.appendAttributedString(*row);
            break;
        }
        }
    }

    // The common row, a label and a text of one run each in one paragraph and no note shown,
    // appended run by run with the attributes richRow's changes leave on each: its label's and
    // text's copies, the line and the indenting made their own runs over and over for every row.
    // False, with nothing appended, for any other row.
    static bool appendOneParagraphRow(AttributedString& rich, const Cell& cell)
    {
        CopiedRowsMemo* memo = CopiedRowsMemo::current();
        if (!copied_rows::quickRoute() || !memo || cell.flatten || (cell.withNote && cell.note && cell.note->length() > 0))
            return false;
        const bool labelShows = cell.label && cell.label->length() > 0;
        const bool textShows = cell.shown && cell.shown->length() > 0;
        auto oneParagraphRun = [](const AttributedString& text) {
            return text.runCount() == 1 && !holdsParagraphBreak(text.string());
        };
        if ((labelShows && !oneParagraphRun(*cell.label)) || (textShows && !oneParagraphRun(*cell.shown)))
            return false;
        // The run's attributes with the colour behind it where it has none, and its paragraph
        // style (`style`, else its own or the default one) set in as the row's first line.
        auto attributesOf = [&](const AttributedString& text, const Ref<Color>& background,
                                Ref<ParagraphStyle> style) -> Ref<Dictionary> {
            const Ref<Dictionary>& own = text.runAttributes(0);
            if (!style) {
                const Value& value = own->objectForKey(ParagraphStyleAttributeName);
                style = value.isNil() ? ParagraphStyle::defaultParagraphStyle() : value.as<ParagraphStyle>();
                // Another kind of value there is left as it is: the plain route keeps that.
                if (!style)
                    return nullptr;
            }
            Ref<Dictionary> attributes = own->mutableCopy();
            if (background && own->objectForKey(BackgroundColorAttributeName).isNil())
                attributes->setObject(
                    Value(background->colorWithAlphaComponent(1.0)), BackgroundColorAttributeName);
            attributes->setObject(Value(memo->indented(style, cell.x1, cell.x0,
                                      [&] { return indentedStyle(*style, cell.x1, cell.x0); })),
                ParagraphStyleAttributeName);
            return attributes;
        };
        Ref<Dictionary> labelAttributes;
        Ref<Dictionary> textAttributes;
        if (labelShows
            && !(labelAttributes = attributesOf(*cell.label, cell.labelBackground, memo->leftAligned())))
            return false;
        if (textShows && !(textAttributes = attributesOf(*cell.shown, cell.textBackground, nullptr)))
            return false;
        // Each run's dictionary is taken by its text as it is, never copied again.
        auto append = [&](const QString& characters, Ref<Dictionary>&& attributes) {
            Ref<AttributedString> run = AttributedString::create(characters);
            run->takeRunAttributes(0, std::move(attributes));
            rich.appendAttributedString(*run);
        };
        if (labelShows)
            append(cell.label->string(), std::move(labelAttributes));
        if (textShows)
            append(cell.shown->string(), std::move(textAttributes));
        return true;
    }

    // As ControllerDocument::attributedStringForCopyWithItem makes it.
    static Ref<AttributedString> richRow(const Cell& cell)
    {
        Ref<AttributedString> result = AttributedString::create();
        Ref<AttributedString> line = AttributedString::create();
        if (cell.label)
            line->appendAttributedString(*labelOfRow(cell.label, cell.labelBackground));
        line->appendAttributedString(*shownWithBackground(cell.shown, cell.textBackground));
        if (line->length() > 0) {
            ControllerDocument::indentFieldAttributedString(*line, cell.x1, cell.x0);
            result->appendAttributedString(*line);
        }
        if (cell.withNote) {
            Ref<AttributedString> comment = shownWithBackground(cell.note, cell.noteBackground);
            if (comment->length() > 0) {
                if (result->length() > 0)
                    result->appendAttributedString(*AttributedString::create(QStringLiteral("\n")));
                ControllerDocument::indentFieldAttributedString(*comment, cell.noteX, cell.noteX);
                result->appendAttributedString(*comment);
            }
        }
        return result;
    }
};

// The builder of one copy's texts, for as long as they are walked.
struct CopiedCellsScope {
    CopiedCellsBuilder builder;
    CopiedCellsBuilder* outer = std::exchange(CopiedCellsBuilder::s_current, &builder);
    ~CopiedCellsScope() { CopiedCellsBuilder::s_current = outer; }
};

// Walks the top items' families in order, the copy's records archived meanwhile of the
// families walked (see CopiedRecordsJob::startAlongsideWalk).
void walkTopFamilies(const std::vector<ControllerItem*>& tops, const std::function<void(ControllerItem*)>& walk)
{
    CopiedRecordsJob* records = CopiedRecordsJob::current();
    const bool alongside = records && CopiedCellsBuilder::current() && records->startAlongsideWalk(tops);
    for (size_t i = 0; i < tops.size(); ++i) {
        walk(tops[i]);
        if (alongside)
            records->walked(i, isInvisible(tops[i]));
    }
}

} // namespace

Pasteboard* ControllerDocument::generalPasteboard() const
{
    if (ClipboardServices* services = clipboardServices())
        if (Pasteboard* pasteboard = services->generalPasteboard())
            return pasteboard;
    StylingServices* styling = stylingServices();
    return styling ? styling->generalPasteboard() : nullptr;
}

// --- The command ---

void ControllerDocument::doCopy()
{
    Pasteboard* pasteboard = generalPasteboard();
    if (!pasteboard)
        return;
    // The picture of the image resizing overlay goes alone; the overlay has no place here yet.
    const std::vector<ControllerItem*> items = selectedItemsIncludingItemAtCursor();
    const std::vector<ControllerItem*> tops = removeRedundantEntriesFrom(items);
    // Archived as they are made: the records of a large copy never lie whole in memory. They
    // are made beside the rich text once the texts' walk has read the items.
    CopiedRecordsJob records(tops, &items);
    const bool textsWritten = copyTextsOfSelectedObjects(items);
    auto add = [&](const QByteArray& data, const QString& type) {
        // Without the text forms nothing emptied the pasteboard: older data must not stay beside.
        if (!textsWritten)
            pasteboard->declareTypes({type});
        pasteboard->setData(data, type);
    };
    if (!tops.empty()) {
        add(records.take(), DocumentFormatPboardType);
        // A paste in this program takes them as they are, neither decoding nor checking them.
        if (std::shared_ptr<const KeptCopyRecords> kept = records.kept())
            pasteboard->keepValue(std::move(kept), DocumentFormatPboardType);
        return;
    }
    if (!_selectedColumnIdentifiers->isEmpty() && !_selectedColumnIdentifiers->containsKey(ColumnOutline)) {
        const Ref<Array> columns = copyColumn();
        if (columns && !columns->isEmpty())
            add(archivedDataWithRootObject(columns), ColumnsDataPasteboardType);
    }
}

bool ControllerDocument::canCopy() const
{
    if (!_selectedColumnIdentifiers->isEmpty())
        return true;
    // The top items of a selection are none only where it holds no item: asked of every menu
    // update, this finds no top items (which sorts the selection) to know.
    const std::vector<ControllerItem*> items = selectedItemsIncludingItemAtCursor();
    return std::any_of(items.begin(), items.end(), [](const ControllerItem* item) { return item != nullptr; });
}

Ref<Array> ControllerDocument::copyRecordsForItems(const std::vector<ControllerItem*>& items)
{
    Ref<Array> records = Array::create();
    for (ControllerItem* item : items)
        item->recursiveItemArrayForCopy(*records, item, false, false, false);
    return records;
}

// --- The text forms ---

bool ControllerDocument::copyTextsOfSelectedObjects(const std::vector<ControllerItem*>& items)
{
    Pasteboard* pasteboard = generalPasteboard();
    if (!pasteboard)
        return false;
    CopiedTexts texts = textsOfSelectedObjects(items);
    if (!texts.written)
        return false;
    // Other programs read the text forms, and this one only when text is pasted into fields: RTF
    // and RTFD are made when asked for, from the text made here, which nothing else holds.
    promiseTextsToPasteboard(*pasteboard, texts.plain, texts.rich);
    return true;
}

ControllerDocument::CopiedTexts ControllerDocument::textsOfSelectedObjects(
    const std::vector<ControllerItem*>& items)
{
    if (!_cursoredItemDict && _selectedObjects->isEmpty() && _selectedColumnIdentifiers->isEmpty()
        && _selectedRows.empty())
        return {};
    CopiedRowsScope memo;
    CopiedCellsScope cells;
    // The first reads restore the saved fonts of the texts, mostly of a few kinds, and make the
    // labels of rows not labelled yet, mostly under a few stylesheets.
    RestoredFontsScope fonts;
    LabelingReadsScope labelling;
    CopiedTexts texts;
    if (!_selectedColumnIdentifiers->isEmpty())
        texts = copyTextsOfSelectedColumns();
    else if (!_selectedRows.empty() || (_cursoredItemDict && _cursoredField == ColumnSerialNumber))
        texts = copyTextsOfSelectedRows(items);
    else
        texts = copyTextsOfSelectedFields(items);
    // Every item read: the records are archived while the rich text is put together, and are
    // done before anything else of the copy runs.
    CopiedRecordsJob* records = CopiedRecordsJob::current();
    if (records)
        records->start(cells.builder.count());
    if (texts.rich) {
        const bool mayHoldAttachments = cells.builder.build(*texts.rich, texts.plain);
        // The text leaves its package: attached files go as their bytes, not as links into it.
        if (texts.written && mayHoldAttachments)
            if (auto& convert = ModelHooks::convertSymbolicLinkFileWrapperToRegularOnes())
                convert(*texts.rich, _document ? _document->documentFileName() : QString());
    }
    if (records)
        records->finish();
    return texts;
}

ControllerDocument::CopiedTexts ControllerDocument::copyTextsOfSelectedRows(
    const std::vector<ControllerItem*>& items)
{
    QStringList fields;
    for (const QString& identifier : columnManager().visibleColumnsIdentifiers())
        if (identifier != ColumnSerialNumber)
            fields.append(copyFieldOfColumn(identifier));
    CopiedTexts texts;
    if (fields.isEmpty())
        return texts;
    texts.rich = AttributedString::create();
    texts.written = true;
    walkTopFamilies(CopiedRecordsJob::topsOf(items, [&] { return removeRedundantEntriesFrom(items); }),
        [&](ControllerItem* top) { recursiveFieldString(texts, top, fields, top, true); });
    return texts;
}

ControllerDocument::CopiedTexts ControllerDocument::copyTextsOfSelectedColumns()
{
    QStringList fields;
    for (const QString& identifier : columnManager().visibleColumnsIdentifiers())
        if (_selectedColumnIdentifiers->containsKey(identifier))
            fields.append(copyFieldOfColumn(identifier));
    CopiedTexts texts;
    if (fields.isEmpty())
        return texts;
    texts.rich = AttributedString::create();
    texts.written = true;
    if (_displayedItemsArray.empty())
        return texts;
    ControllerItem* first = _displayedItemsArray.front();
    // A column stands for all its values: with the top item hidden and nothing hoisted, the
    // first displayed item is one top-level item of several, and the others are covered too.
    const bool allTopLevel = !hoistedItem() && first->parentStored() == rootItem();
    recursiveFieldString(texts, first, fields, first, true, allTopLevel);
    return texts;
}

ControllerDocument::CopiedTexts ControllerDocument::copyTextsOfSelectedFields(
    const std::vector<ControllerItem*>& items)
{
    // The selected fields, the cursored field of the item at the cursor among them.
    Ref<Dictionary> cursorEntry;
    if (ControllerItem* cursorItem = itemAtCursor()) {
        cursorEntry = cursorItem->pointerDictionary();
        cursorEntry->setObject(_cursoredField.isNull() ? FieldItem : _cursoredField, PointerField);
    }
    auto forEachEntry = [&](const std::function<void(const Dictionary&, const QString&)>& each) {
        auto visit = [&](const Dictionary& entry) {
            const QString field = fieldOrItem(entry);
            each(entry, field == ColumnOutline ? FieldItem : field);
        };
        for (const Value& value : *_selectedFields)
            if (Ref<Dictionary> entry = value.toDictionary())
                visit(*entry);
        if (cursorEntry)
            visit(*cursorEntry);
    };
    QSet<QString> fieldSet;
    forEachEntry([&](const Dictionary&, const QString& field) { fieldSet.insert(field); });

    QStringList fields;
    for (const QString& identifier : columnManager().visibleColumnsIdentifiers()) {
        if (identifier == ColumnOutline) {
            if (fieldSet.contains(FieldItem)) {
                fields.append(FieldItem);
            } else {
                if (fieldSet.contains(FieldText))
                    fields.append(FieldText);
                if (fieldSet.contains(FieldComment))
                    fields.append(FieldComment);
            }
        } else if (fieldSet.contains(identifier)) {
            fields.append(identifier);
        }
    }

    CopiedTexts texts;
    texts.rich = AttributedString::create();
    texts.written = true;
    if (fields.size() == 1) {
        walkTopFamilies(CopiedRecordsJob::topsOf(items, [&] { return removeRedundantEntriesFrom(items); }),
            [&](ControllerItem* top) { recursiveFieldString(texts, top, fields, top, true); });
        return texts;
    }
    // A table: one row per item, only the fields selected in that item.
    std::unordered_set<QString> named; // entry keys of item and field
    forEachEntry([&](const Dictionary& entry, const QString& field) { named.insert(entryKey(idOf(entry), field)); });
    for (ControllerItem* item : items) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                appendCopiedText(texts, QStringLiteral("\t"));
            if (named.count(entryKey(item->uniqueIdValue(), fields.at(i))))
                appendCopiedField(texts, item, fields.at(i), item, true, true);
        }
        appendCopiedText(texts, QStringLiteral("\n"));
    }
    return texts;
}

void ControllerDocument::appendCopiedText(CopiedTexts& texts, const QString& text)
{
    // The cells' plain text is made with their rich text, after the walk.
    if (CopiedCellsBuilder* builder = CopiedCellsBuilder::current()) {
        CopiedCellsBuilder::Cell cell;
        cell.text = text;
        builder->add(std::move(cell));
        return;
    }
    texts.plain += text;
    texts.rich->appendAttributedString(*AttributedString::create(text));
}

void ControllerDocument::appendCopiedField(CopiedTexts& texts, ControllerItem* item, const QString& field,
    ControllerItem* origin, bool withNote, bool flatten)
{
    if (CopiedCellsBuilder* builder = CopiedCellsBuilder::current()) {
        // What both texts need of the cell, each read once: both are made from the cell once
        // the walk is over (as below, and as stringForCopyWithItem and
        // attributedStringForCopyWithItem make them), a large copy's on several cores.
        CopiedCellsBuilder::Cell cell;
        cell.flatten = flatten;
        cell.withNote = withNote;
        if (field != FieldItem) {
            cell.kind = CopiedCellsBuilder::Cell::Kind::Field;
            cell.shown = item->attributedStringForIdentifier(field);
            buildLookupsOf(cell.shown);
            builder->add(std::move(cell));
            return;
        }
        cell.kind = CopiedCellsBuilder::Cell::Kind::Row;
        const int originLevel = origin ? origin->indentLevel() : 0;
        int n = item->indentLevel() - originLevel;
        if (originLevel == 0)
            --n;
        cell.tabs = std::max(0, n);
        // A handle still to be made is made for the copy alone: the item keeps it to be made.
        const Value labelValue = labelLeavingPending(*item);
        const QString label = plainText(labelValue);
        cell.shown = item->attributedStringForIdentifier(FieldText);
        cell.note = item->attributedStringForIdentifier(FieldComment);
        // The colours behind the texts that show characters, the item's colour entries read once.
        const bool textShows = cell.shown && cell.shown->length() > 0;
        const bool noteShows = withNote && cell.note && cell.note->length() > 0;
        std::array<Ref<Color>, 3> backgrounds;
        if (textShows || noteShows || !label.isEmpty())
            backgrounds = copiedBackgroundsOf(item, {textShows, noteShows, !label.isEmpty()});
        if (textShows) {
            cell.textBackground = backgrounds[0];
            buildLookupsOf(cell.shown);
        }
        if (noteShows) {
            cell.noteBackground = backgrounds[1];
            buildLookupsOf(cell.note);
        } else if (cell.note && cell.note->length() > 0) {
            // Read for the plain text alone (attachments taken out) by other threads.
            buildLookupsOf(cell.note);
        }

        OutlineLayout* layout = outlineLayout();
        const double originX = layout && origin ? layout->minContentOrigin(origin) : 0.0;
        cell.x0 = (layout ? layout->checkboxFrameNoBias(item).x() : 0.0) - originX;
        cell.x1 = cell.x0;
        if (!label.isEmpty()) {
            // The label as attributedStringForIdentifier gives it, from the value just read.
            Ref<AttributedString> shownLabel;
            if (const Ref<AttributedString> labelText = labelValue.as<AttributedString>())
                shownLabel = labelText->isMutable() ? labelText : labelText->mutableCopy();
            else
                shownLabel = item->attributedStringForIdentifier(FieldLabel);
            // Measured from what it is made of, and made for the rich text alone: a large copy
            // holds no label and measures each kind once.
            cell.labelBackground = backgrounds[2];
            double width = 0.0;
            if (layout) {
                auto measure = [&] {
                    const Ref<AttributedString> labelCopy = labelOfRow(shownLabel, cell.labelBackground);
                    return layout
                        ->boundingRectForString(labelCopy, QSizeF(1.0e7, 1.0e7), {0, labelCopy->length()}, false)
                        .width();
                };
                width = CopiedRowsMemo::current()->labelWidth(shownLabel, cell.labelBackground, measure);
                if (width <= 0.0)
                    width = layout->labelFrame(item).width();
            }
            cell.x1 = cell.x0 + width;
            buildLookupsOf(shownLabel);
            cell.label = std::move(shownLabel);
        }
        if (withNote && cell.note && cell.note->length() > 0) {
            Ref<Dictionary> margin;
            if (const Ref<Dictionary>& cache = item->stylesheetArrayCache())
                if (Ref<Dictionary> formats = cache->dictionaryForKey(FieldComment))
                    margin = formats->dictionaryForKey(kMarginLeft);
            if (margin && margin->objectForKey(kOrigin).toInt() == -1)
                cell.noteX = std::max(0.0, (layout ? layout->commentFrameNoBias(item).x() : 0.0) - originX);
            else
                cell.noteX = (margin ? margin->doubleForKey(KeyValue) : 0.0) + cell.x1;
        }
        builder->add(std::move(cell));
        return;
    }
    QString plain;
    Ref<AttributedString> rich;
    if (field == FieldItem) {
        plain = stringForCopyWithItem(item, origin);
        rich = attributedStringForCopyWithItem(item, origin, withNote);
    } else {
        rich = withoutAttachments(item->attributedStringForIdentifier(field));
        plain = rich->string();
    }
    if (flatten) {
        flattenBreaks(plain);
        flattenBreaks(*rich);
    }
    texts.plain += plain;
    texts.rich->appendAttributedString(*rich);
}

void ControllerDocument::recursiveFieldString(CopiedTexts& texts, ControllerItem* item,
    const QStringList& fields, ControllerItem* origin, bool withNote, bool followOriginSiblings)
{
    if (!item || !texts.rich)
        return;
    OutlineItem* const stop = origin && !followOriginSiblings ? origin->lower() : nullptr;
    // A list in place of recursion: an outline may be deeper than the stack.
    std::vector<OutlineItem*> pending {item};
    while (!pending.empty()) {
        OutlineItem* current = pending.back();
        pending.pop_back();
        if (OutlineItem* next = current->lower(); next && next != stop)
            pending.push_back(next);
        auto* row = static_cast<ControllerItem*>(current);
        if (isInvisible(row))
            continue;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                appendCopiedText(texts, QStringLiteral("\t"));
            appendCopiedField(texts, row, fields.at(i), origin, withNote, fields.size() > 1);
        }
        appendCopiedText(texts, QStringLiteral("\n"));
        if (OutlineItem* child = current->child())
            pending.push_back(child);
    }
}

// --- One item ---

QString ControllerDocument::stringForCopyWithItem(ControllerItem* item, ControllerItem* origin)
{
    const int originLevel = origin ? origin->indentLevel() : 0;
    int n = item->indentLevel() - originLevel;
    if (originLevel == 0)
        --n;
    const QString tabs(std::max(0, n), QLatin1Char('\t'));
    QString out = tabs;
    out += plainText(item->objectForKey(KeyValue, FieldLabel));
    const QString text = stringWithoutAttachments(item->attributedStringForIdentifier(FieldText));
    out += text;
    const QString comment = stringWithoutAttachments(item->attributedStringForIdentifier(FieldComment));
    if (!comment.isEmpty()) {
        if (!text.isEmpty())
            out += QLatin1Char('\n');
        out += tabs;
        out += comment;
    }
    return out;
}

Ref<AttributedString> ControllerDocument::attributedStringForCopyWithItem(
    ControllerItem* item, ControllerItem* origin, bool withNote)
{
    OutlineLayout* layout = outlineLayout();
    const double originX = layout && origin ? layout->minContentOrigin(origin) : 0.0;
    const double x0 = (layout ? layout->checkboxFrameNoBias(item).x() : 0.0) - originX;
    double x1 = x0;
    Ref<AttributedString> result = AttributedString::create();

    Ref<AttributedString> line = AttributedString::create();
    if (!plainText(item->objectForKey(KeyValue, FieldLabel)).isEmpty()) {
        Ref<AttributedString> label = attributedStringForCopyWithItemAndField(item, FieldLabel);
        CopiedRowsMemo* memo = CopiedRowsMemo::current();
        Ref<ParagraphStyle> left;
        if (memo) {
            left = memo->leftAligned();
        } else {
            left = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
            left->setAlignment(TextAlignment::Left);
        }
        label->addAttribute(ParagraphStyleAttributeName, Value(left), {0, label->length()});
        double width = 0.0;
        if (layout) {
            auto measure = [&] {
                return layout->boundingRectForString(label, QSizeF(1.0e7, 1.0e7), {0, label->length()}, false)
                    .width();
            };
            width = memo ? memo->labelWidth(*label, measure) : measure();
            if (width <= 0.0)
                width = layout->labelFrame(item).width();
        }
        x1 = x0 + width;
        line->appendAttributedString(*label);
    }
    line->appendAttributedString(*attributedStringForCopyWithItemAndField(item, FieldText));
    if (line->length() > 0) {
        indentFieldAttributedString(*line, x1, x0);
        result->appendAttributedString(*line);
    }

    if (withNote) {
        Ref<AttributedString> comment = attributedStringForCopyWithItemAndField(item, FieldComment);
        if (comment->length() > 0) {
            if (result->length() > 0)
                result->appendAttributedString(*AttributedString::create(QStringLiteral("\n")));
            double x = x1;
            Ref<Dictionary> margin;
            if (const Ref<Dictionary>& cache = item->stylesheetArrayCache())
                if (Ref<Dictionary> formats = cache->dictionaryForKey(FieldComment))
                    margin = formats->dictionaryForKey(kMarginLeft);
            if (margin && margin->objectForKey(kOrigin).toInt() == -1)
                x = std::max(0.0, (layout ? layout->commentFrameNoBias(item).x() : 0.0) - originX);
            else
                x = (margin ? margin->doubleForKey(KeyValue) : 0.0) + x1;
            indentFieldAttributedString(*comment, x, x);
            result->appendAttributedString(*comment);
        }
    }
    return result;
}

Ref<AttributedString> ControllerDocument::attributedStringForCopyWithItemAndField(
    ControllerItem* item, const QString& field)
{
    Ref<AttributedString> shown = item->attributedStringForIdentifier(field);
    Ref<AttributedString> text = shown ? shown->mutableCopy() : AttributedString::create();
    Ref<Color> background = item->backgroundColorForField(field, {Range::NotFound, 0}, true);
    if (background && !isSameColor(background, Color::whiteColor()))
        appendBackgroundColorToAttributedString(background, *text);
    return text;
}

void ControllerDocument::indentFieldAttributedString(
    AttributedString& string, double headIndent, double firstLineIndent)
{
    const qsizetype length = string.length();
    if (length == 0)
        return;
    const Range all {0, length};
    std::vector<Range> bare;
    string.enumerateAttribute(ParagraphStyleAttributeName, all, [&](const Value& value, Range range, bool*) {
        if (value.isNil())
            bare.push_back(range);
    });
    for (const Range& range : bare)
        string.addAttribute(
            ParagraphStyleAttributeName, Value(ParagraphStyle::defaultParagraphStyle()), range);
    // Collected first: the walk must not see the string change under it.
    std::vector<std::pair<Range, Ref<ParagraphStyle>>> styles;
    string.enumerateAttribute(ParagraphStyleAttributeName, all, [&](const Value& value, Range range, bool*) {
        if (const Ref<ParagraphStyle> style = value.as<ParagraphStyle>())
            styles.emplace_back(range, style);
    });
    const qsizetype laterLines = endOfFirstLine(string.string());
    CopiedRowsMemo* memo = CopiedRowsMemo::current();
    for (const auto& [range, style] : styles) {
        auto make = [&, style = style](double firstLine) { return indentedStyle(*style, headIndent, firstLine); };
        auto indented = [&, style = style](double firstLine) {
            return memo ? memo->indented(style, headIndent, firstLine, [&] { return make(firstLine); })
                        : make(firstLine);
        };
        // The first paragraph starts at the first-line indent; later ones start at the head indent.
        const Range first {
            range.location, std::max<qsizetype>(0, std::min(range.end(), laterLines) - range.location)};
        const Range later {std::max(range.location, laterLines), 0};
        if (first.length > 0)
            string.addAttribute(ParagraphStyleAttributeName, Value(indented(firstLineIndent)), first);
        if (range.end() > later.location)
            string.addAttribute(ParagraphStyleAttributeName, Value(indented(headIndent)),
                {later.location, range.end() - later.location});
    }
}

} // namespace ziv
