// Attributed strings: UTF-16 text with runs of attribute dictionaries (font, colours,
// paragraph style, link, attachment and the system's own keys).
//
// Shared by handle like arrays and dictionaries. The Object mutable flag tells a mutable string
// from an immutable one; callers that only change mutable strings test it.
//
// Every run holds its own immutable dictionary: what `attributesAtIndex` answers must not be
// changed; make a `mutableCopy` of it. Adjacent runs with equal attributes are joined, so the
// effective range of an index is always the longest one.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Object.h"
#include "platform/values/Value.h"

#include <QString>
#include <functional>
#include <vector>

namespace ziv {

class ArchiveReader;
class FileWrapper;
class ParagraphStyle;
class TextAttachment;
class TextBlock;
class TextList;
class TextTable;

// The 17 standard attributes, in the order the system compares them.
inline const QString FontAttributeName = QStringLiteral("NSFont"); // Font
inline const QString ForegroundColorAttributeName = QStringLiteral("NSColor"); // Color
inline const QString BackgroundColorAttributeName = QStringLiteral("NSBackgroundColor"); // Color
inline const QString KernAttributeName = QStringLiteral("NSKern"); // real, points
inline const QString LigatureAttributeName = QStringLiteral("NSLigature"); // integer 0, 1, 2
inline const QString ObliquenessAttributeName = QStringLiteral("NSObliqueness"); // real, skew
inline const QString SuperscriptAttributeName = QStringLiteral("NSSuperScript"); // integer level
inline const QString ExpansionAttributeName = QStringLiteral("NSExpansion"); // real, log of factor
inline const QString BaselineOffsetAttributeName = QStringLiteral("NSBaselineOffset"); // real, points
inline const QString UnderlineStyleAttributeName = QStringLiteral("NSUnderline"); // integer, UnderlineStyle
inline const QString ShadowAttributeName = QStringLiteral("NSShadow"); // Shadow
inline const QString StrikethroughColorAttributeName = QStringLiteral("NSStrikethroughColor"); // Color
inline const QString StrikethroughStyleAttributeName
    = QStringLiteral("NSStrikethrough"); // integer, UnderlineStyle
inline const QString StrokeColorAttributeName = QStringLiteral("NSStrokeColor"); // Color
inline const QString StrokeWidthAttributeName = QStringLiteral("NSStrokeWidth"); // real, % of font size
inline const QString UnderlineColorAttributeName = QStringLiteral("NSUnderlineColor"); // Color
inline const QString ParagraphStyleAttributeName = QStringLiteral("NSParagraphStyle"); // ParagraphStyle
// Not formatting: kept through formatting changes.
inline const QString LinkAttributeName = QStringLiteral("NSLink"); // string: the address
inline const QString AttachmentAttributeName = QStringLiteral("NSAttachment"); // TextAttachment

// The 17 standard attribute names in order.
const QStringList& standardAttributeNames();

// Underline and strikethrough styles: a line style, optionally with a pattern and by-word bits.
enum UnderlineStyle : int {
    UnderlineStyleNone = 0x00,
    UnderlineStyleSingle = 0x01,
    UnderlineStyleThick = 0x02,
    UnderlineStyleDouble = 0x09,
    UnderlinePatternSolid = 0x0000,
    UnderlinePatternDot = 0x0100,
    UnderlinePatternDash = 0x0200,
    UnderlinePatternDashDot = 0x0300,
    UnderlinePatternDashDotDot = 0x0400,
    UnderlineByWord = 0x8000,
};

// The character that stands for an attachment in the text.
constexpr char16_t AttachmentCharacter = 0xFFFC;

// Line and paragraph ranges of plain text, as the platform found them. Lines end at LF, CR,
// CR LF, U+0085, U+2028 or U+2029; paragraphs at the same except U+2028 and U+0085. The range
// covers the whole lines touched by `range`, terminators included.
Range lineRangeForRange(const QString& string, Range range);
Range paragraphRangeForRange(const QString& string, Range range);

class AttributedString final : public Object {
public:
    // Mutable strings (the mutable flag set); `copy` makes an immutable one.
    AttributedString();
    explicit AttributedString(const QString& string, const Ref<Dictionary>& attributes = nullptr);
    ~AttributedString() override;

    static Ref<AttributedString> create(
        const QString& string = QString(), const Ref<Dictionary>& attributes = nullptr);
    // One attachment character carrying the attachment.
    static Ref<AttributedString> attributedStringWithAttachment(const Ref<TextAttachment>& attachment);

    // A new mutable string with the same text and attributes (attribute values shared).
    Ref<AttributedString> mutableCopy() const;
    // The same as an immutable string.
    Ref<AttributedString> copy() const;

    // A per-object token: never reused in the process, new for every copy and every unarchived
    // string, so "this very string object" can be recognised without its address.
    std::uint64_t identity() const { return _identity; }
    // Raised by every change of characters or attributes, so a cache keyed by identity can tell
    // an edit made in place from the string it measured.
    std::uint64_t changeCount() const { return _changeCount; }

    qsizetype length() const { return _string.size(); }
    const QString& string() const { return _string; }

    // Attributes at an index (never null; empty where there are none). The effective range is
    // the run's (runs are kept joined, so it is the longest). An index at or past the end
    // answers an empty dictionary and, for the range, {index, 0}.
    Ref<Dictionary> attributesAtIndex(qsizetype index, Range* effectiveRange = nullptr) const;
    Ref<Dictionary> attributesAtIndexLongestEffectiveRange(
        qsizetype index, Range* effectiveRange, Range inRange) const;
    // Nil where the attribute is absent; the effective range is where it keeps this value
    // (or stays absent).
    Value attributeAtIndex(const QString& name, qsizetype index, Range* effectiveRange = nullptr) const;
    Value attributeAtIndexLongestEffectiveRange(
        const QString& name, qsizetype index, Range* effectiveRange, Range inRange) const;

    // Ranges are clipped to the text; a range starting past the end does nothing.
    void addAttribute(const QString& name, const Value& value, Range range);
    void addAttributes(const Dictionary& attributes, Range range);
    void setAttributes(const Ref<Dictionary>& attributes, Range range);
    // Gives the run `run` these attributes, a dictionary made for it that nothing else holds and
    // no one changes afterwards: taken as it is, never copied.
    void takeRunAttributes(qsizetype run, Ref<Dictionary> attributes);
    void removeAttribute(const QString& name, Range range);

    // The new characters take the attributes of the first replaced character, or, when nothing
    // is replaced, of the character before (of the one after at the start).
    void replaceCharactersInRange(Range range, const QString& string);
    void replaceCharactersInRange(Range range, const AttributedString& string);
    void deleteCharactersInRange(Range range);
    void insertAttributedString(const AttributedString& string, qsizetype index);
    void appendAttributedString(const AttributedString& string);
    void setAttributedString(const AttributedString& string);
    Ref<AttributedString> attributedSubstringFromRange(Range range) const;

    // The runs of one attribute (or of all attributes) over a range, in order; the callback may
    // set *stop. The value is nil where the attribute is absent. The callback must not change
    // this string.
    void enumerateAttribute(const QString& name, Range range,
        const std::function<void(const Value& value, Range range, bool* stop)>& block) const;
    void enumerateAttributes(Range range,
        const std::function<void(const Ref<Dictionary>& attributes, Range range, bool* stop)>& block) const;

    // Grouping of changes; nestable. Only counts: attributes are repaired by fixAttributesInRange.
    void beginEditing() { ++_editing; }
    void endEditing()
    {
        if (_editing > 0)
            --_editing;
    }
    bool isEditing() const { return _editing > 0; }
    // Repairs what edits may leave inconsistent: each paragraph takes the paragraph style of its
    // first character, and the attachment attribute stays only on attachment characters.
    void fixAttributesInRange(Range range);
    void fixParagraphStyleAttributeInRange(Range range);
    void fixAttachmentAttributeInRange(Range range);

    // Tables and lists: the range of the paragraphs around index whose paragraph styles hold the
    // block, table or list (by identity); {NotFound, 0} when the paragraph at index holds none.
    Range rangeOfTextBlock(const TextBlock* block, qsizetype index) const;
    Range rangeOfTextTable(const TextTable* table, qsizetype index) const;
    Range rangeOfTextList(const TextList* list, qsizetype index) const;
    // The 1-based number of the paragraph at index within its list; 0 when not in the list.
    int itemNumberInTextList(const TextList* list, qsizetype index) const;

    bool isEqualToAttributedString(const AttributedString& other) const { return isEqual(other); }

    QString className() const override { return QStringLiteral("AttributedString"); }
    Ref<Object> deepCopy(CopyMemo& memo) const override;
    bool isEqual(const Object& other) const override;
    void encode(ArchiveWriter& writer) const override;
    QString description() const override;
    static Ref<Object> decode(ArchiveReader& reader);

    // The runs, for walks that need them all (the bridge, the archive). Run i covers
    // [runStart(i), runStart(i + 1)).
    qsizetype runCount() const { return qsizetype(_runs.size()); }
    qsizetype runStart(qsizetype i) const { return _runs[size_t(i)].location; }
    qsizetype runEnd(qsizetype i) const;
    const Ref<Dictionary>& runAttributes(qsizetype i) const { return _runs[size_t(i)].attributes; }

private:
    struct Run {
        qsizetype location = 0;
        Ref<Dictionary> attributes; // immutable, never null
    };
    // The runs, as a vector of them, but the one run of a text that has a single one (nearly
    // every text: an outline holds one per item) is kept in place of the block's pointer, which
    // saves a block per text. The size is that of a vector.
    class RunList {
    public:
        RunList() { }
        RunList(const RunList& other) { *this = other; }
        RunList& operator=(const RunList& other);
        ~RunList();
        size_t size() const { return _size; }
        bool empty() const { return _size == 0; }
        Run* begin() { return data(); }
        Run* end() { return data() + _size; }
        const Run* begin() const { return data(); }
        const Run* end() const { return data() + _size; }
        Run& operator[](size_t i) { return data()[i]; }
        const Run& operator[](size_t i) const { return data()[i]; }
        void reserve(size_t n);
        void push_back(Run run);
        // Inserts copies of [first, last) before at; answers the first inserted.
        Run* insert(Run* at, const Run* first, const Run* last);
        Run* insert(Run* at, Run run) { return insert(at, &run, &run + 1); }
        Run* erase(Run* first, Run* last);

    private:
        bool inPlace() const { return _capacity <= 1; }
        Run* data() { return inPlace() ? reinterpret_cast<Run*>(_one) : _block; }
        const Run* data() const { return inPlace() ? reinterpret_cast<const Run*>(_one) : _block; }
        void clear();
        union {
            Run* _block;
            alignas(Run) unsigned char _one[sizeof(Run)];
        };
        std::uint32_t _size = 0;
        std::uint32_t _capacity = 1; // 1: the room in place
    };

    qsizetype runIndexAt(qsizetype index) const;
    // Makes a run boundary at index (0 < index < length) and answers the run starting there.
    qsizetype splitAt(qsizetype index);
    void joinRuns(qsizetype from, qsizetype to);
    Range clip(Range range) const;
    template<class F> void changeRuns(Range range, F&& change);
    Range paragraphsOf(qsizetype index, const std::function<bool(const ParagraphStyle*)>& holds) const;

    QString _string;
    RunList _runs; // empty only for an empty text
    std::uint64_t _identity;
    // Four bytes each, so that a string with its text and runs fits a smaller allocation: an
    // outline holds one per item.
    std::uint32_t _changeCount = 0;
    std::int32_t _editing = 0;
};

// Shared empty attribute dictionary (immutable).
const Ref<Dictionary>& emptyAttributes();


} // namespace ziv
