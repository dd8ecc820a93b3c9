/*
 * Holds paragraph formatting (indents, line metrics, tab stops) together with the blocks, tables
 * and lists a paragraph sits in, and gives these values copying, comparison, archiving and list
 * marker text. A style refers to its tab stops, blocks and lists by shared handles, and copies of
 * the style share those same handles, because object identity is what groups paragraphs into one
 * table or list. Archives carry no field names: encode and decode of a class must handle the same
 * fields in the same order. Decoders read to the end and check the reader last, so a damaged
 * archive gives null and not a half-filled object. Tab stops set through the setter end up in a
 * frozen array ordered by location.
 */
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TabStopsRoute.h"

#include "platform/values/Archiver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <typeinfo>

namespace ziv {

namespace {

// A part held by its style alone is reached through that style alone: it is written without an
// identity, which the handle taken to write it would otherwise make it look as if it needed.
template<class T> void encodeStylePart(ArchiveWriter& writer, const Ref<T>& part)
{
    // The count is read before Value(part) takes a reference of its own; a part held by two styles
    // has a count of at least 2 and goes through encodeValue. A null part takes that branch too.
    if (part && part->referenceCount() == 1)
        writer.encodeUnsharedValue(Value(part));
    else
        writer.encodeValue(Value(part));
}

// Compares by value and accepts nulls: two missing colors are equal, a missing one never equals a
// present one.
bool sameColor(const Ref<Color>& a, const Ref<Color>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->isEqual(*b);
}

// Turns a missing color into an empty Value, so the archive keeps its slot and the fields after it
// stay in step.
Value colorValue(const Ref<Color>& c)
{
    return c ? Value(c) : Value();
}

// Archived enums are checked against their range: a damaged archive must not make a bad enum.
template<class E> E decodeEnum(ArchiveReader& reader, int lowest, int highest)
{
    // The range is tested on the full 64-bit number, before the conversion to E, so a large number
    // cannot be cut down into one that looks valid.
    std::int64_t v = reader.decodeInt();
    if (v < lowest || v > highest) {
        reader.fail(QStringLiteral("value out of range"));
        // The lowest value stands in after a failure, so the caller can go on reading with a valid
        // enum; it must still check reader.ok() before it uses the result.
        return E(lowest);
    }
    return E(v);
}

// Greedy conversion: takes the largest table value that still fits, again and again. For 1994 it
// takes m (994 left), cm (94), xc (4) and iv (0), giving "mcmxciv".
QString romanNumeral(int n, bool upper)
{
    // Zero and negative numbers would give an empty marker and 4000 would need four m's, so
    // numbers outside 1 to 3999 are written in decimal.
    if (n <= 0 || n >= 4000)
        return QString::number(n);
    // Must stay in descending order, with the subtractive pairs in their places: if 5 came after
    // 4, the number 5 would come out as "ivi".
    static const std::pair<int, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
        {100, "c"}, {90, "xc"}, {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    QString s;
    for (auto [value, text] : table)
        while (n >= value) {
            s += QLatin1String(text);
            n -= value;
        }
    return upper ? s.toUpper() : s;
}

// Counts a to z, then aa, ab and so on, building the text from its last letter forwards. For 28: n
// becomes 27, 27 % 26 = 1 gives "b", 27 / 26 = 1; then n becomes 0, which gives "a", so the result
// is "ab".
QString alphabetic(int n, bool upper)
{
    if (n <= 0)
        return QString::number(n);
    QString s;
    while (n > 0) {
        // The letters stand for 1 to 26 with no zero digit, hence the step down before each
        // division. Without it 26 would give "ba" where "z" is wanted.
        --n;
        s.prepend(QChar(char16_t((upper ? 'A' : 'a') + n % 26)));
        n /= 26;
    }
    return s;
}

} // namespace

// --- TextTab

bool TextTab::isEqual(const Object& other) const
{
    // Locations are compared exactly, with no tolerance, so stops that differ by a rounding error
    // are different stops.
    auto o = dynamic_cast<const TextTab*>(&other);
    return o && o->_type == _type && o->_location == _location;
}

void TextTab::encode(ArchiveWriter& writer) const
{
    writer.encodeInt(int(_type));
    writer.encodeDouble(_location);
}

Ref<Object> TextTab::decode(ArchiveReader& reader)
{
    auto type = decodeEnum<TextTabType>(reader, 0, 3);
    double location = reader.decodeDouble();
    // Checked once after both reads; a failure in either one gives null.
    return reader.ok() ? create(type, location) : nullptr;
}

QString TextTab::description() const
{
    // Indexed by the numeric value of the type, so the order here must follow the enum, and a new
    // type needs an entry here and a higher limit in decode. A stop of type 0 at 28 reads "28L".
    static const char* names[] = {"L", "R", "C", "D"};
    return QStringLiteral("%1%2").arg(_location).arg(QLatin1String(names[int(_type)]));
}

// --- TextBlock

void TextBlock::setWidthForLayer(double value, ValueType type, Layer layer)
{
    // Gives every edge of the one layer the same measure; the other layers keep theirs.
    for (auto& m : _widths[size_t(layer)])
        m = {value, type};
}

void TextBlock::setBorderColor(const Ref<Color>& color)
{
    for (auto& c : _borderColors)
        c = color;
}

// The comparison shared by plain blocks, tables and table cells. Colors are compared by value, so
// blocks holding separate but equal color objects still match.
bool TextBlock::blockPropertiesEqual(const TextBlock& o) const
{
    if (_dimensions != o._dimensions || _widths != o._widths || _verticalAlignment != o._verticalAlignment
        || !sameColor(_backgroundColor, o._backgroundColor))
        return false;
    for (size_t i = 0; i < 4; ++i)
        if (!sameColor(_borderColors[i], o._borderColors[i]))
            return false;
    return true;
}

// Writes the part common to blocks, tables and cells. The subclasses call it before writing their
// own fields, and decodeBlockProperties must read in exactly this order: dimensions, widths by
// layer, border colors, background, vertical alignment.
void TextBlock::encodeBlockProperties(ArchiveWriter& writer) const
{
    for (const Measure& m : _dimensions) {
        writer.encodeDouble(m.value);
        writer.encodeInt(int(m.type));
    }
    for (const auto& layer : _widths)
        for (const Measure& m : layer) {
            writer.encodeDouble(m.value);
            writer.encodeInt(int(m.type));
        }
    for (const auto& c : _borderColors)
        writer.encodeValue(colorValue(c));
    writer.encodeValue(colorValue(_backgroundColor));
    writer.encodeInt(int(_verticalAlignment));
}

// Does not report failure itself: a bad enum marks the reader as failed and reading goes on, so
// callers must test reader.ok() before they hand the block out.
void TextBlock::decodeBlockProperties(ArchiveReader& reader)
{
    for (Measure& m : _dimensions) {
        m.value = reader.decodeDouble();
        m.type = decodeEnum<ValueType>(reader, 0, 1);
    }
    for (auto& layer : _widths)
        for (Measure& m : layer) {
            m.value = reader.decodeDouble();
            m.type = decodeEnum<ValueType>(reader, 0, 1);
        }
    for (auto& c : _borderColors)
        c = reader.decodeValue().as<Color>();
    _backgroundColor = reader.decodeValue().as<Color>();
    _verticalAlignment = decodeEnum<VerticalAlignment>(reader, 0, 3);
}

// Copies the color handles, not the colors, so both blocks refer to the same color objects
// afterwards. A new block property must be added here as well as to the comparison, encode and
// decode methods above.
void TextBlock::copyBlockPropertiesTo(TextBlock& other) const
{
    other._dimensions = _dimensions;
    other._widths = _widths;
    other._borderColors = _borderColors;
    other._backgroundColor = _backgroundColor;
    other._verticalAlignment = _verticalAlignment;
}

Ref<Object> TextBlock::deepCopy(CopyMemo& memo) const
{
    // A block reached a second time in the same copy operation gives the copy already made, so
    // paragraphs that shared a block share its copy.
    if (Object* done = memo.find(this))
        return Ref<Object>(done);
    auto copy = create();
    copyBlockPropertiesTo(*copy);
    memo.remember(this, copy.get());
    return copy;
}

bool TextBlock::isEqual(const Object& other) const
{
    auto o = dynamic_cast<const TextBlock*>(&other);
    // The cast alone would also accept classes derived from TextBlock, such as a table with the
    // same colors and widths; comparing the class names rules these out.
    return o && o->className() == className() && blockPropertiesEqual(*o);
}

void TextBlock::encode(ArchiveWriter& writer) const
{
    encodeBlockProperties(writer);
}

Ref<Object> TextBlock::decode(ArchiveReader& reader)
{
    auto block = create();
    block->decodeBlockProperties(reader);
    return reader.ok() ? block : nullptr;
}

QString TextBlock::description() const
{
    return QStringLiteral("TextBlock");
}

// --- TextTable

Ref<Object> TextTable::deepCopy(CopyMemo& memo) const
{
    if (Object* done = memo.find(this))
        return Ref<Object>(done);
    auto copy = create();
    copyBlockPropertiesTo(*copy);
    copy->_numberOfColumns = _numberOfColumns;
    copy->_layoutAlgorithm = _layoutAlgorithm;
    copy->_collapsesBorders = _collapsesBorders;
    copy->_hidesEmptyCells = _hidesEmptyCells;
    // Lets the cells of this table, copied with the same memo, all find this one copy.
    memo.remember(this, copy.get());
    return copy;
}

bool TextTable::isEqual(const Object& other) const
{
    if (this == &other)
        return true;
    auto o = dynamic_cast<const TextTable*>(&other);
    return o && blockPropertiesEqual(*o) && o->_numberOfColumns == _numberOfColumns
        && o->_layoutAlgorithm == _layoutAlgorithm && o->_collapsesBorders == _collapsesBorders
        && o->_hidesEmptyCells == _hidesEmptyCells;
}

void TextTable::encode(ArchiveWriter& writer) const
{
    encodeBlockProperties(writer);
    writer.encodeInt(_numberOfColumns);
    writer.encodeInt(int(_layoutAlgorithm));
    writer.encodeBool(_collapsesBorders);
    writer.encodeBool(_hidesEmptyCells);
}

Ref<Object> TextTable::decode(ArchiveReader& reader)
{
    auto table = create();
    table->decodeBlockProperties(reader);
    std::int64_t columns = reader.decodeInt();
    // Tested before the narrowing to int. After a failure the rest is still read, but the table is
    // dropped at the end.
    if (columns < 0 || columns > 100000)
        reader.fail(QStringLiteral("bad table column count"));
    table->_numberOfColumns = int(columns);
    table->_layoutAlgorithm = decodeEnum<LayoutAlgorithm>(reader, 0, 1);
    table->_collapsesBorders = reader.decodeBool();
    table->_hidesEmptyCells = reader.decodeBool();
    return reader.ok() ? table : nullptr;
}

QString TextTable::description() const
{
    return QStringLiteral("TextTable %1 columns").arg(_numberOfColumns);
}

// --- TextTableBlock

Ref<Object> TextTableBlock::deepCopy(CopyMemo& memo) const
{
    if (Object* done = memo.find(this))
        return Ref<Object>(done);
    // Goes through the same memo, so two cells of one table get copies that refer to one table
    // copy. Copying the table without the memo would split it into a table for each cell.
    Ref<TextTable> table = _table ? refCast<TextTable>(_table->deepCopy(memo)) : nullptr;
    auto copy = create(table, _startingRow, _rowSpan, _startingColumn, _columnSpan);
    copyBlockPropertiesTo(*copy);
    memo.remember(this, copy.get());
    return copy;
}

bool TextTableBlock::isEqual(const Object& other) const
{
    if (this == &other)
        return true;
    auto o = dynamic_cast<const TextTableBlock*>(&other);
    if (!o || !blockPropertiesEqual(*o) || o->_startingRow != _startingRow || o->_rowSpan != _rowSpan
        || o->_startingColumn != _startingColumn || o->_columnSpan != _columnSpan)
        return false;
    // Cells without a table are equal to each other, but not to a cell that has one.
    if (!_table || !o->_table)
        return !_table && !o->_table;
    // Compares the tables by value: cells at the same place in two separate tables with equal
    // properties are equal. Whether cells belong to the same table is a question of identity,
    // which this does not answer.
    return _table->isEqual(*o->_table);
}

void TextTableBlock::encode(ArchiveWriter& writer) const
{
    encodeBlockProperties(writer);
    // Uses encodeValue and not the form without an identity, since other cells may refer to this
    // table too.
    writer.encodeValue(_table ? Value(_table) : Value());
    writer.encodeInt(_startingRow);
    writer.encodeInt(_rowSpan);
    writer.encodeInt(_startingColumn);
    writer.encodeInt(_columnSpan);
}

Ref<Object> TextTableBlock::decode(ArchiveReader& reader)
{
    // The arguments are placeholders for an empty 1 by 1 cell; the reads below replace them all.
    auto block = create(nullptr, 0, 1, 0, 1);
    block->decodeBlockProperties(reader);
    block->_table = reader.decodeValue().as<TextTable>();
    block->_startingRow = int(reader.decodeInt());
    block->_rowSpan = int(reader.decodeInt());
    block->_startingColumn = int(reader.decodeInt());
    block->_columnSpan = int(reader.decodeInt());
    return reader.ok() ? block : nullptr;
}

QString TextTableBlock::description() const
{
    return QStringLiteral("TextTableBlock row %1+%2 column %3+%4")
        .arg(_startingRow)
        .arg(_rowSpan)
        .arg(_startingColumn)
        .arg(_columnSpan);
}

// --- TextList

QString TextList::markerForItemNumber(int n) const
{
    // Replaces the first "{kind}" of the format with the marker and keeps the text around it. With
    // "{decimal}." and item 3, open is 0 and close is 8, the kind is "decimal", and the result is
    // "3.". Later braces stay as they are, and an unknown kind counts in decimal.
    qsizetype open = _markerFormat.indexOf(u'{');
    qsizetype close = _markerFormat.indexOf(u'}', open + 1);
    // Without a complete pair of braces the format is a fixed text, the same for every item.
    if (open < 0 || close < 0)
        return _markerFormat;
    QString kind = _markerFormat.mid(open + 1, close - open - 1);
    QString marker;
    if (kind == u"disc")
        marker = QString(QChar(0x2022));
    else if (kind == u"circle")
        marker = QString(QChar(0x25E6));
    else if (kind == u"square")
        marker = QString(QChar(0x25AA));
    else if (kind == u"hyphen")
        marker = QStringLiteral("-");
    else if (kind == u"check")
        marker = QString(QChar(0x2713));
    else if (kind == u"diamond")
        marker = QString(QChar(0x25C6));
    else if (kind == u"box")
        marker = QString(QChar(0x2610));
    else if (kind == u"decimal")
        marker = QString::number(n);
    else if (kind == u"lower-roman")
        marker = romanNumeral(n, false);
    else if (kind == u"upper-roman")
        marker = romanNumeral(n, true);
    else if (kind == u"lower-alpha" || kind == u"lower-latin")
        marker = alphabetic(n, false);
    else if (kind == u"upper-alpha" || kind == u"upper-latin")
        marker = alphabetic(n, true);
    else if (kind == u"octal")
        marker = QString::number(n, 8);
    else if (kind == u"lower-hexadecimal")
        marker = QString::number(n, 16);
    else if (kind == u"upper-hexadecimal")
        marker = QString::number(n, 16).toUpper();
    else
        marker = QString::number(n);
    return _markerFormat.left(open) + marker + _markerFormat.mid(close + 1);
}

Ref<Object> TextList::deepCopy(CopyMemo& memo) const
{
    if (Object* done = memo.find(this))
        return Ref<Object>(done);
    auto copy = create(_markerFormat, _options);
    // The starting number is no argument of create, so it has to be carried over separately here
    // and in decode.
    copy->_startingItemNumber = _startingItemNumber;
    memo.remember(this, copy.get());
    return copy;
}

bool TextList::isEqual(const Object& other) const
{
    auto o = dynamic_cast<const TextList*>(&other);
    return o && o->_markerFormat == _markerFormat && o->_options == _options
        && o->_startingItemNumber == _startingItemNumber;
}

void TextList::encode(ArchiveWriter& writer) const
{
    writer.encodeString(_markerFormat);
    writer.encodeUInt(_options);
    writer.encodeInt(_startingItemNumber);
}

Ref<Object> TextList::decode(ArchiveReader& reader)
{
    QString format = reader.decodeString();
    auto options = std::uint32_t(reader.decodeUInt());
    int start = int(reader.decodeInt());
    // The three values are read into locals first, so no list is made from a failed read.
    if (!reader.ok())
        return nullptr;
    auto list = create(format, options);
    list->_startingItemNumber = start;
    return list;
}

QString TextList::description() const
{
    return QStringLiteral("TextList %1").arg(_markerFormat);
}

// --- ParagraphStyle

ParagraphStyle::ParagraphStyle() = default;

// Built on the first call and then shared by all callers: left tab stops at 28, 56 and so on up to
// 336, the other fields at their defaults. It is frozen, so a caller that wants changes must start
// from mutableCopy.
Ref<ParagraphStyle> ParagraphStyle::defaultParagraphStyle()
{
    static const Ref<ParagraphStyle> style = [] {
        auto s = makeRef<ParagraphStyle>();
        auto tabs = Array::create();
        for (int i = 1; i <= 12; ++i)
            tabs->addObject(TextTab::create(TextTabType::Left, 28.0 * i));
        // The array is frozen as well as the style, since copies of the style take over this same
        // array. It is assigned directly because its stops are already in order.
        tabs->setMutable(false);
        s->_tabStops = tabs;
        s->setMutable(false);
        return s;
    }();
    return style;
}

// Copies field by field into a newly made style and does not carry over the mutable flag, so a
// copy of a frozen style can be edited. A field added to the class must be added here, in isEqual,
// and in encode and decode at the same position.
Ref<ParagraphStyle> ParagraphStyle::mutableCopy() const
{
    auto s = makeRef<ParagraphStyle>();
    s->_alignment = _alignment;
    s->_lineBreakMode = _lineBreakMode;
    s->_baseWritingDirection = _baseWritingDirection;
    s->_hyphenationFactor = _hyphenationFactor;
    s->_firstLineHeadIndent = _firstLineHeadIndent;
    s->_headIndent = _headIndent;
    s->_tailIndent = _tailIndent;
    s->_lineHeightMultiple = _lineHeightMultiple;
    s->_lineSpacing = _lineSpacing;
    s->_minimumLineHeight = _minimumLineHeight;
    s->_maximumLineHeight = _maximumLineHeight;
    s->_paragraphSpacing = _paragraphSpacing;
    s->_paragraphSpacingBefore = _paragraphSpacingBefore;
    s->_defaultTabInterval = _defaultTabInterval;
    s->_tabStops = _tabStops; // immutable arrays, shared
    s->_textBlocks = _textBlocks;
    s->_textLists = _textLists;
    return s;
}

namespace {
// One switch for all styles. When off, setTabStops filters and copies every list, which gives the
// same stops in an array of its own.
bool tabStopsQuickRoute = true;

// Whether a list holds tab stops alone, ordered by place: what the style would make of it.
bool onlyOrderedTabStops(const Array& stops)
{
    // Starts below every location, so the first stop passes. Equal locations pass too: 28, 56, 56
    // is in order, 56, 28 is not. An empty list counts as ordered.
    double previous = -std::numeric_limits<double>::infinity();
    for (const Value& v : stops) {
        const Object* object = v.toObjectPointer();
        if (!object || typeid(*object) != typeid(TextTab))
            return false;
        const double location = static_cast<const TextTab*>(object)->location();
        // Needs its own test, because a comparison with NaN is false and would let the stop
        // through.
        if (std::isnan(location) || location < previous)
            return false;
        previous = location;
    }
    return true;
}
} // namespace

void tab_stops::setQuickRoute(bool on)
{
    tabStopsQuickRoute = on;
}

// Stores the tab stops of a list, ordered by location, in a frozen array; values that are not tab
// stops are dropped. The caller's list is never changed, and it is shared only when it is frozen
// and already in the wanted form.
void ParagraphStyle::setTabStops(const Ref<Array>& tabStops)
{
    if (!tabStops) {
        // Null is kept as "no list", which isEqual treats as different from an empty list.
        _tabStops = nullptr;
        return;
    }
    // A frozen list the style would copy unchanged is taken as it is, as copies of a style share
    // theirs: every label of a pasted outline read the same list, and copied it, a 50th of the
    // paste.
    if (tabStopsQuickRoute && !tabStops->isMutable() && onlyOrderedTabStops(*tabStops)) {
        _tabStops = tabStops;
        return;
    }
    // Stops mostly come in order (every style read from a file or the pasteboard): the sort,
    // which looks each stop up again for every comparison, runs only on stops out of order.
    std::vector<Value> tabs;
    // Runs parallel to tabs: entry i is the location of stop i. Both are filled in the same step,
    // so dropped values leave no gap.
    std::vector<double> locations;
    tabs.reserve(size_t(tabStops->count()));
    locations.reserve(size_t(tabStops->count()));
    // A final class: its type names it exactly, without a cast tried on every stop of every
    // style read.
    static_assert(std::is_final_v<TextTab>);
    for (const Value& v : *tabStops)
        if (const Object* object = v.toObjectPointer(); object && typeid(*object) == typeid(TextTab)) {
            const auto* tab = static_cast<const TextTab*>(object);
            tabs.push_back(v);
            locations.push_back(tab->location());
        }
    // A place that is no number orders nothing: such stops are sorted as they always were.
    const bool ordered = std::is_sorted(locations.begin(), locations.end())
        && std::none_of(locations.begin(), locations.end(), [](double x) { return std::isnan(x); });
    // Stable, so stops at the same location keep the order they were given in. Stops at 56, 28
    // become 28, 56.
    if (!ordered)
        std::stable_sort(tabs.begin(), tabs.end(), [](const Value& a, const Value& b) {
            return a.as<TextTab>()->location() < b.as<TextTab>()->location();
        });
    auto array = makeRef<Array>(std::move(tabs));
    // mutableCopy hands this array on to other styles, so it must not change after this point.
    array->setMutable(false);
    _tabStops = array;
}

void ParagraphStyle::addTabStop(const Ref<TextTab>& tab)
{
    if (!tab)
        return;
    // The current array is frozen and may belong to other styles, so the stop is added to a copy.
    // setTabStops then moves it to its place; a stop at a location already taken is kept beside
    // the old one.
    auto tabs = _tabStops ? _tabStops->mutableCopy() : Array::create();
    tabs->addObject(tab);
    setTabStops(tabs);
}

void ParagraphStyle::removeTabStop(const Ref<TextTab>& tab)
{
    if (!tab || !_tabStops)
        return;
    auto tabs = _tabStops->mutableCopy();
    tabs->removeObject(Value(tab));
    // Removing the last stop leaves an empty list, not null.
    setTabStops(tabs);
}

// Compares by identity, in order, unlike isEqual: two lists with the same format and numbering are
// still separate lists, and paragraphs holding them must not be joined into one.
bool ParagraphStyle::hasSameBlocksAndListsAs(const ParagraphStyle& other) const
{
    if (_textBlocks.size() != other._textBlocks.size() || _textLists.size() != other._textLists.size())
        return false;
    for (size_t i = 0; i < _textBlocks.size(); ++i)
        if (_textBlocks[i].get() != other._textBlocks[i].get())
            return false;
    for (size_t i = 0; i < _textLists.size(); ++i)
        if (_textLists[i].get() != other._textLists[i].get())
            return false;
    return true;
}

Ref<Object> ParagraphStyle::deepCopy(CopyMemo& memo) const
{
    // Immutable styles are shared; the blocks and lists they hold are never changed once in a
    // text, so sharing them keeps the grouping of paragraphs into tables and lists.
    if (!isMutable())
        return Ref<Object>(const_cast<ParagraphStyle*>(this));
    // Only mutable styles get here. One met twice in the same copy operation is copied once, so
    // the places that shared it share the copy.
    if (Object* done = memo.find(this))
        return Ref<Object>(done);
    auto copy = mutableCopy();
    memo.remember(this, copy.get());
    return copy;
}

bool ParagraphStyle::isEqual(const Object& other) const
{
    // Besides saving time, this keeps a style equal to itself even if one of its numbers is NaN.
    if (this == &other)
        return true;
    auto o = dynamic_cast<const ParagraphStyle*>(&other);
    if (!o)
        return false;
    if (_alignment != o->_alignment || _lineBreakMode != o->_lineBreakMode
        || _baseWritingDirection != o->_baseWritingDirection || _hyphenationFactor != o->_hyphenationFactor
        || _firstLineHeadIndent != o->_firstLineHeadIndent || _headIndent != o->_headIndent
        || _tailIndent != o->_tailIndent || _lineHeightMultiple != o->_lineHeightMultiple
        || _lineSpacing != o->_lineSpacing || _minimumLineHeight != o->_minimumLineHeight
        || _maximumLineHeight != o->_maximumLineHeight || _paragraphSpacing != o->_paragraphSpacing
        || _paragraphSpacingBefore != o->_paragraphSpacingBefore
        || _defaultTabInterval != o->_defaultTabInterval)
        return false;
    // Either both styles have a tab list or neither does; only then are the lists compared, by
    // value.
    if (bool(_tabStops) != bool(o->_tabStops) || (_tabStops && !_tabStops->isEqual(*o->_tabStops)))
        return false;
    if (_textBlocks.size() != o->_textBlocks.size() || _textLists.size() != o->_textLists.size())
        return false;
    // Blocks, and lists below, are compared by value and in order, so styles can be equal here
    // while hasSameBlocksAndListsAs tells them apart.
    for (size_t i = 0; i < _textBlocks.size(); ++i)
        if (!_textBlocks[i]->isEqual(*o->_textBlocks[i]))
            return false;
    for (size_t i = 0; i < _textLists.size(); ++i)
        if (!_textLists[i]->isEqual(*o->_textLists[i]))
            return false;
    return true;
}

// The numbers have fixed positions, while blocks and lists are preceded by their counts. The
// mutable flag comes last.
void ParagraphStyle::encode(ArchiveWriter& writer) const
{
    writer.encodeInt(int(_alignment));
    writer.encodeInt(int(_lineBreakMode));
    writer.encodeInt(int(_baseWritingDirection));
    writer.encodeDouble(_hyphenationFactor);
    // The order of this list is the archive order and must match the list of pointers in decode;
    // two swapped entries would load without an error, with their values exchanged.
    for (double v : {_firstLineHeadIndent, _headIndent, _tailIndent, _lineHeightMultiple, _lineSpacing,
             _minimumLineHeight, _maximumLineHeight, _paragraphSpacing, _paragraphSpacingBefore,
             _defaultTabInterval})
        writer.encodeDouble(v);
    encodeStylePart(writer, _tabStops);
    writer.encodeUInt(_textBlocks.size());
    for (const auto& b : _textBlocks)
        encodeStylePart(writer, b);
    writer.encodeUInt(_textLists.size());
    for (const auto& l : _textLists)
        encodeStylePart(writer, l);
    writer.encodeBool(isMutable());
}

Ref<Object> ParagraphStyle::decode(ArchiveReader& reader)
{
    auto s = makeRef<ParagraphStyle>();
    s->_alignment = decodeEnum<TextAlignment>(reader, 0, 4);
    s->_lineBreakMode = decodeEnum<LineBreakMode>(reader, 0, 5);
    // The range starts at -1, so -1 is also what an out-of-range value leaves behind, together
    // with a failed reader.
    s->_baseWritingDirection = decodeEnum<WritingDirection>(reader, -1, 1);
    s->_hyphenationFactor = float(reader.decodeDouble());
    for (double* v : {&s->_firstLineHeadIndent, &s->_headIndent, &s->_tailIndent, &s->_lineHeightMultiple,
             &s->_lineSpacing, &s->_minimumLineHeight, &s->_maximumLineHeight, &s->_paragraphSpacing,
             &s->_paragraphSpacingBefore, &s->_defaultTabInterval})
        *v = reader.decodeDouble();
    // A value that is no array leaves the style without a tab list. An array goes through the
    // setter, so stray values and stops out of order in an archive do not reach the style.
    Value tabs = reader.decodeValue();
    if (tabs.isArray())
        s->setTabStops(tabs.toArray());
    qsizetype blocks = reader.decodeCount();
    // Testing the reader on each turn ends the loop at the first failure, however large the count
    // was. Entries that are not blocks are skipped, so fewer blocks than the count may be kept;
    // the lists below are read the same way.
    for (qsizetype i = 0; i < blocks && reader.ok(); ++i)
        if (auto b = reader.decodeValue().as<TextBlock>())
            s->_textBlocks.push_back(b);
    qsizetype lists = reader.decodeCount();
    for (qsizetype i = 0; i < lists && reader.ok(); ++i)
        if (auto l = reader.decodeValue().as<TextList>())
            s->_textLists.push_back(l);
    s->setMutable(reader.decodeBool());
    return reader.ok() ? s : nullptr;
}

QString ParagraphStyle::description() const
{
    // Stays empty both for a missing and for an empty tab list, so the text shows "Tabs ()" in
    // either case. Blocks and lists appear only as counts.
    QStringList tabs;
    if (_tabStops)
        for (const Value& v : *_tabStops)
            tabs << v.description();
    return QStringLiteral(
        "Alignment %1, FirstLineHeadIndent %2, HeadIndent %3, TailIndent %4, LineHeightMultiple "
        "%5, LineSpacing %6, Tabs (%7), Blocks %8, Lists %9")
        .arg(int(_alignment))
        .arg(_firstLineHeadIndent)
        .arg(_headIndent)
        .arg(_tailIndent)
        .arg(_lineHeightMultiple)
        .arg(_lineSpacing)
        .arg(tabs.join(QStringLiteral(", ")))
        .arg(_textBlocks.size())
        .arg(_textLists.size());
}

} // namespace ziv
