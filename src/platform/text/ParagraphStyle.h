// Paragraph styles with their tab stops, text blocks (table cells) and text lists.
//
// A ParagraphStyle is immutable once it is in a text: change one with `mutableCopy`, the setters
// and then put the copy in the text. Text tables and lists are shared by every paragraph that
// belongs to them; which paragraphs form one table or list is told by object identity.
#pragma once

#include "platform/values/Array.h"
#include "platform/text/Color.h"
#include "platform/values/Object.h"

#include <array>
#include <vector>

namespace ziv {

// Data types for paragraph layout: values with getters and setters, plus the hooks by which each
// type is copied, compared, archived and described. References run one way: a ParagraphStyle holds
// its tab stops, blocks and lists, and a table cell holds its table. Nothing here points back, so
// the paragraphs of a table or list are found by walking the text and comparing these references.
// The setters defined inline store what they are given, without checking the range or whether the
// object is still mutable, so callers keep both rules.
class ArchiveReader;

// Left and Right name fixed sides, while Natural leaves the side to the direction of the text. The
// Qt bridge keeps Left and Natural apart by adding Qt::AlignAbsolute for Left.
enum class TextAlignment : std::uint8_t { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };
// The bridge turns ByClipping into non-breakable lines in a document. In a QTextOption,
// ByCharWrapping wraps anywhere, and clipping and the three truncating modes mean no wrapping.
enum class LineBreakMode : std::uint8_t {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};
// The underlying type is signed because Natural is -1. Natural leaves the layout direction of the
// Qt block unset.
enum class WritingDirection : std::int8_t { Natural = -1, LeftToRight = 0, RightToLeft = 1 };
// Decimal becomes Qt's delimiter tab with '.' as the delimiter; the other three map to the Qt tab
// of the same name.
enum class TextTabType : std::uint8_t { Left = 0, Right = 1, Center = 2, Decimal = 3 };

// One tab stop, fixed at construction. With no setters and a frozen state, the same stop can sit
// in the lists of several styles.
class TextTab final : public Object {
public:
    TextTab(TextTabType type, double location)
        : _type(type)
        , _location(location)
    {
        setMutable(false);
    }
    static Ref<TextTab> create(TextTabType type, double location) { return makeRef<TextTab>(type, location); }

    TextTabType tabStopType() const { return _type; }
    // In points. The bridge multiplies it by its tab units when it hands the stop to Qt and
    // divides by them on the way back.
    double location() const { return _location; }

    QString className() const override { return QStringLiteral("TextTab"); }
    // A frozen stop serves as its own copy, so the memo is not needed. The cast is there because
    // Ref takes a non-const pointer.
    Ref<Object> deepCopy(CopyMemo&) const override { return Ref<Object>(const_cast<TextTab*>(this)); }
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

private:
    TextTabType _type;
    double _location;
};

// A box around one or more paragraphs: the base of table cells and tables.
class TextBlock : public Object {
public:
    enum class ValueType : std::uint8_t { Absolute = 0, Percentage = 1 };
    // The enumerators are used unchecked as indexes into `_dimensions`, so they must stay
    // contiguous from 0 and match its six entries.
    enum class Dimension : std::uint8_t {
        Width,
        MinimumWidth,
        MaximumWidth,
        Height,
        MinimumHeight,
        MaximumHeight
    };
    // First index into `_widths`; a new layer needs a larger array there.
    enum class Layer : std::uint8_t { Padding = 0, Border = 1, Margin = 2 };
    // Second index into `_widths` and the index into `_borderColors`, both of which have four
    // entries per edge set.
    enum class Edge : std::uint8_t { MinX = 0, MinY = 1, MaxX = 2, MaxY = 3 };
    enum class VerticalAlignment : std::uint8_t { Top = 0, Middle = 1, Bottom = 2, Baseline = 3 };
    // An entry that was never set reads as an absolute 0 and cannot be told from one set to that.
    // Equality compares value and type exactly, so 0 absolute and 0 percent differ.
    struct Measure {
        double value = 0;
        ValueType type = ValueType::Absolute;
        bool operator==(const Measure&) const = default;
    };

    TextBlock() = default;
    static Ref<TextBlock> create() { return makeRef<TextBlock>(); }

    Measure valueForDimension(Dimension d) const { return _dimensions[size_t(d)]; }
    void setValue(double value, ValueType type, Dimension d) { _dimensions[size_t(d)] = {value, type}; }
    Measure widthForLayer(Layer layer, Edge edge) const { return _widths[size_t(layer)][size_t(edge)]; }
    void setWidth(double value, ValueType type, Layer layer, Edge edge)
    {
        // For example, Layer::Border with Edge::MaxX writes `_widths[1][2]` and leaves the other
        // eleven measures alone.
        _widths[size_t(layer)][size_t(edge)] = {value, type};
    }
    // All four edges of a layer at once.
    void setWidthForLayer(double value, ValueType type, Layer layer);
    // Null until a color is set, and null again after setting a null one.
    Ref<Color> backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const Ref<Color>& color) { _backgroundColor = color; }
    Ref<Color> borderColorForEdge(Edge edge) const { return _borderColors[size_t(edge)]; }
    void setBorderColor(const Ref<Color>& color, Edge edge) { _borderColors[size_t(edge)] = color; }
    void setBorderColor(const Ref<Color>& color); // every edge
    VerticalAlignment verticalAlignment() const { return _verticalAlignment; }
    void setVerticalAlignment(VerticalAlignment a) { _verticalAlignment = a; }

    QString className() const override { return QStringLiteral("TextBlock"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    // Equal block properties (tables compared the same way); identity is what groups paragraphs.
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

protected:
    // The fields below are private, so these four helpers let the table and cell classes compare,
    // archive and copy the part they inherit. A field added to TextBlock must be handled in all
    // four, or it gets lost in one of those operations.
    bool blockPropertiesEqual(const TextBlock& other) const;
    void encodeBlockProperties(ArchiveWriter& writer) const;
    void decodeBlockProperties(ArchiveReader& reader);
    void copyBlockPropertiesTo(TextBlock& other) const;

private:
    // Indexed by Dimension.
    std::array<Measure, 6> _dimensions {};
    // Indexed by Layer, then by Edge: three layers of four edges.
    std::array<std::array<Measure, 4>, 3> _widths {};
    std::array<Ref<Color>, 4> _borderColors {};
    Ref<Color> _backgroundColor;
    VerticalAlignment _verticalAlignment = VerticalAlignment::Top;
};

// The settings common to a whole table. It keeps no list of its cells; each TextTableBlock refers
// to its table instead, so two tables with equal settings are still separate tables.
class TextTable final : public TextBlock {
public:
    enum class LayoutAlgorithm : std::uint8_t { Automatic = 0, Fixed = 1 };

    TextTable() = default;
    static Ref<TextTable> create() { return makeRef<TextTable>(); }

    // 0 until set. It is not worked out from the cells, so whoever builds the table must keep it
    // in step with their columns.
    int numberOfColumns() const { return _numberOfColumns; }
    void setNumberOfColumns(int n) { _numberOfColumns = n; }
    LayoutAlgorithm layoutAlgorithm() const { return _layoutAlgorithm; }
    void setLayoutAlgorithm(LayoutAlgorithm a) { _layoutAlgorithm = a; }
    bool collapsesBorders() const { return _collapsesBorders; }
    void setCollapsesBorders(bool v) { _collapsesBorders = v; }
    bool hidesEmptyCells() const { return _hidesEmptyCells; }
    void setHidesEmptyCells(bool v) { _hidesEmptyCells = v; }

    QString className() const override { return QStringLiteral("TextTable"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

private:
    int _numberOfColumns = 0;
    LayoutAlgorithm _layoutAlgorithm = LayoutAlgorithm::Automatic;
    bool _collapsesBorders = false;
    bool _hidesEmptyCells = false;
};

// One cell of a table.
class TextTableBlock final : public TextBlock {
public:
    // Position, spans and table are fixed here, as there are no setters for them. The four numbers
    // are all int, so a swapped pair still compiles: the order is row, row span, column, column
    // span. A cell starting at column 2 with a column span of 2 covers columns 2 and 3.
    TextTableBlock(
        const Ref<TextTable>& table, int startingRow, int rowSpan, int startingColumn, int columnSpan)
        : _table(table)
        , _startingRow(startingRow)
        , _rowSpan(rowSpan)
        , _startingColumn(startingColumn)
        , _columnSpan(columnSpan)
    {
    }
    static Ref<TextTableBlock> create(
        const Ref<TextTable>& table, int row, int rowSpan, int column, int columnSpan)
    {
        return makeRef<TextTableBlock>(table, row, rowSpan, column, columnSpan);
    }

    Ref<TextTable> table() const { return _table; }
    int startingRow() const { return _startingRow; }
    int rowSpan() const { return _rowSpan; }
    int startingColumn() const { return _startingColumn; }
    int columnSpan() const { return _columnSpan; }

    QString className() const override { return QStringLiteral("TextTableBlock"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

private:
    // The cell holds its table, not the reverse; a reference back from the table would make a
    // cycle.
    Ref<TextTable> _table;
    int _startingRow, _rowSpan, _startingColumn, _columnSpan;
};

// One list that paragraphs belong to by holding this same object. Two lists with equal formats
// remain two lists, so continuing a list means reusing its object rather than creating an equal
// one.
class TextList final : public Object {
public:
    // Bit flags, stored as a plain 32-bit number so that several could be combined.
    enum Options : std::uint32_t { PrependEnclosingMarker = 1 };

    // Marker formats name the number style in braces: "{disc}", "{decimal}.", "({lower-roman})".
    TextList(const QString& markerFormat, std::uint32_t options)
        : _markerFormat(markerFormat)
        , _options(options)
    {
    }
    static Ref<TextList> create(const QString& markerFormat, std::uint32_t options = 0)
    {
        return makeRef<TextList>(markerFormat, options);
    }

    // The bridge takes the name between the first `{` and the first `}` as the number style and
    // the text around the braces as prefix and suffix.
    const QString& markerFormat() const { return _markerFormat; }
    std::uint32_t listOptions() const { return _options; }
    int startingItemNumber() const { return _startingItemNumber; }
    void setStartingItemNumber(int n) { _startingItemNumber = n; }
    // The marker text for an item number ("3." for "{decimal}." and 3).
    QString markerForItemNumber(int itemNumber) const;

    QString className() const override { return QStringLiteral("TextList"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

private:
    QString _markerFormat;
    std::uint32_t _options;
    int _startingItemNumber = 1;
};

// The full layout of a paragraph. Edits start from `mutableCopy`, so properties that an edit does
// not touch carry over from the old style.
class ParagraphStyle final : public Object {
public:
    ParagraphStyle();
    // The platform's default style: natural alignment, no indents, twelve left tabs every 28 pt.
    static Ref<ParagraphStyle> defaultParagraphStyle();
    // A new, mutable style equal to this one.
    Ref<ParagraphStyle> mutableCopy() const;
    // A new, mutable style equal to the default.
    static Ref<ParagraphStyle> create() { return defaultParagraphStyle()->mutableCopy(); }

    TextAlignment alignment() const { return _alignment; }
    // Measured from the same edge as the head indent, not relative to it. A head indent of 20 with
    // a first-line indent of 30 gives Qt a left margin of 20 and a text indent of 10.
    double firstLineHeadIndent() const { return _firstLineHeadIndent; }
    double headIndent() const { return _headIndent; }
    // Zero or negative values are a distance in from the far edge: -36 becomes a right margin of
    // 36. The bridge gives a positive value no right margin.
    double tailIndent() const { return _tailIndent; }
    // A factor, so 1.5 becomes a proportional height of 150 percent. When it is above 0, the
    // bridge uses it and ignores the minimum line height.
    double lineHeightMultiple() const { return _lineHeightMultiple; }
    double lineSpacing() const { return _lineSpacing; }
    double minimumLineHeight() const { return _minimumLineHeight; }
    double maximumLineHeight() const { return _maximumLineHeight; }
    double paragraphSpacing() const { return _paragraphSpacing; }
    double paragraphSpacingBefore() const { return _paragraphSpacingBefore; }
    // Spacing of the stops beyond the explicit ones; `textOptionFromParagraphStyle` leaves Qt's
    // own distance in place unless this is above 0.
    double defaultTabInterval() const { return _defaultTabInterval; }
    // An array of TextTab, sorted by location; null when the style has no list at all.
    Ref<Array> tabStops() const { return _tabStops; }
    LineBreakMode lineBreakMode() const { return _lineBreakMode; }
    WritingDirection baseWritingDirection() const { return _baseWritingDirection; }
    float hyphenationFactor() const { return _hyphenationFactor; }
    // Outermost first: a cell of a table nested in a cell holds both cells.
    const std::vector<Ref<TextBlock>>& textBlocks() const { return _textBlocks; }
    // Outermost first.
    const std::vector<Ref<TextList>>& textLists() const { return _textLists; }

    // Setters: only on a style that no text holds yet (a fresh `mutableCopy`).
    void setAlignment(TextAlignment v) { _alignment = v; }
    void setFirstLineHeadIndent(double v) { _firstLineHeadIndent = v; }
    void setHeadIndent(double v) { _headIndent = v; }
    void setTailIndent(double v) { _tailIndent = v; }
    void setLineHeightMultiple(double v) { _lineHeightMultiple = v; }
    void setLineSpacing(double v) { _lineSpacing = v; }
    void setMinimumLineHeight(double v) { _minimumLineHeight = v; }
    void setMaximumLineHeight(double v) { _maximumLineHeight = v; }
    void setParagraphSpacing(double v) { _paragraphSpacing = v; }
    void setParagraphSpacingBefore(double v) { _paragraphSpacingBefore = v; }
    void setDefaultTabInterval(double v) { _defaultTabInterval = v; }
    // Elements that are not TextTab are dropped; the stops are sorted by location.
    void setTabStops(const Ref<Array>& tabStops);
    void addTabStop(const Ref<TextTab>& tab);
    void removeTabStop(const Ref<TextTab>& tab);
    void setLineBreakMode(LineBreakMode v) { _lineBreakMode = v; }
    void setBaseWritingDirection(WritingDirection v) { _baseWritingDirection = v; }
    void setHyphenationFactor(float v) { _hyphenationFactor = v; }
    // Replaces the whole list. Taken by value and moved, so a caller that gives up its vector pays
    // for no copy.
    void setTextBlocks(std::vector<Ref<TextBlock>> blocks) { _textBlocks = std::move(blocks); }
    // The order matters: the bridge places the paragraph in the last list and uses the number of
    // lists as its indent depth.
    void setTextLists(std::vector<Ref<TextList>> lists) { _textLists = std::move(lists); }

    // Same text blocks and lists, element by element, by identity.
    bool hasSameBlocksAndListsAs(const ParagraphStyle& other) const;

    QString className() const override { return QStringLiteral("ParagraphStyle"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

private:
    TextAlignment _alignment = TextAlignment::Natural;
    LineBreakMode _lineBreakMode = LineBreakMode::ByWordWrapping;
    WritingDirection _baseWritingDirection = WritingDirection::Natural;
    float _hyphenationFactor = 0;
    double _firstLineHeadIndent = 0;
    double _headIndent = 0;
    double _tailIndent = 0;
    // For this and the minimum line height, 0 means "not set": the bridge tests for values above
    // 0.
    double _lineHeightMultiple = 0;
    double _lineSpacing = 0;
    double _minimumLineHeight = 0;
    double _maximumLineHeight = 0;
    double _paragraphSpacing = 0;
    double _paragraphSpacingBefore = 0;
    double _defaultTabInterval = 0;
    // Null and an empty array are different states, so readers must check for null before they
    // walk it.
    Ref<Array> _tabStops;
    std::vector<Ref<TextBlock>> _textBlocks;
    std::vector<Ref<TextList>> _textLists;
};

} // namespace ziv
