/*
 * Turns the bytes of an RTF document into an attributed string and a dictionary of document
 * attributes. read() checks the opening characters and hands over to a Parser, whose run() pulls
 * tokens and dispatches them against a stack of group states. Text, runs, paragraphs, tables,
 * links and attachments are first gathered in flat vectors with offsets into one string; build()
 * makes the real objects at the end. 8-bit text waits undecoded, so flushBytes() has to run before
 * the character format or the group changes and before an offset is taken. Problems are noted and
 * reading goes on.
 */
#include "platform/RtfReader.h"

#include "platform/Color.h"
#include "platform/FileWrapper.h"
#include "platform/Font.h"
#include "platform/ParagraphStyle.h"
#include "platform/RtfTokenizer.h"
#include "platform/Shadow.h"
#include "platform/TextAttachment.h"

#include <QHash>
#include <QStringDecoder>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace ziv {

namespace {

using rtf::Token;
using Kind = Token::Kind;

// Bounds that keep hostile input from costing more than it is worth.
constexpr int MaxGroupDepth = 512;
// Cells past this are read but not defined. endParagraph() lets the column counter run on to four
// times this value, and such cells get a block without width, colours or borders.
constexpr int MaxCellsPerRow = 256;
// Also the limit for fields, tables and list overrides. What lies past it is dropped while parsing
// goes on.
constexpr int MaxTableEntries = 32768; // fonts, colours, lists
constexpr int MaxTabStops = 256;
constexpr int MaxListLevels = 9;
// collectedBytes() drops a piece that would pass this limit as a whole instead of cutting it.
constexpr qsizetype MaxCollectedText = 1 << 20; // font names, field instructions, file names

// A point is 20 twips, so 240 gives 12.0. The parameter is 64 bits wide so that a caller can add
// or negate int values from the document without overflow, as styleFor() does with the indents.
double twipsToPoints(std::int64_t twips)
{
    return double(twips) / 20.0;
}

// Says what the text of the current group is for. It lives in GroupState, so nested groups inherit
// it until a word of their own changes it, and the old one is back when the group closes.
// textBytes() decides by it where bytes go, controlWord() which words count.
enum class Destination : std::uint8_t {
    Text,
    Skip,
    FontTable,
    ColorTable,
    FieldInstruction,
    Picture,
    NeXTGraphic,
    ListTable,
    ListOverrideTable,
    ListLevelText, // \leveltext and \levelmarker inside a list level
    ListLevelMarker,
    Background,
    ShapePropertyName,
    ShapePropertyValue,
};

// Character formatting of a group. appendRaw() compares it whole with the format of the last run,
// and the defaulted operator== takes in a field added later by itself. Fields left at their
// default produce no attribute in build(), and \plain goes back to exactly these defaults.
struct CharFormat {
    int font = -1;
    int halfPoints = -1; // -1: not given
    bool bold = false;
    bool italic = false;
    int underline = 0; // UnderlineStyle bits
    int strike = 0;
    int superscript = 0;
    int up = 0; // baseline offset in half points
    int foreground = -1; // colour table index; -1 none
    int background = -1;
    int underlineColor = -1;
    int strikeColor = -1;
    int strokeColor = -1;
    int kernTwips = 0; // \expndtw
    int scalePercent = 100; // \charscalex
    int strokeWidth = 0; // \outl / \strokewidth, hundredths of a percent
    int obliqueness = 0; // thousandths
    int ligature = -1;
    bool shadow = false;
    int shadowX = 40, shadowY = -40, shadowBlur = 0, shadowColor = -1; // twips
    bool hidden = false;
    bool operator==(const CharFormat&) const = default;
};

struct TabStop {
    int position = 0;
    TextTabType type = TextTabType::Left;
};

// Paragraph formatting of a group. The paragraph takes a copy when it ends, so what counts is the
// format in force at its mark. Table membership sits here as well, which is why \pard also leaves
// a table.
struct ParaFormat {
    int alignment = -1; // TextAlignment, -1 natural
    int leftIndent = 0, rightIndent = 0, firstIndent = 0; // twips
    // Kept apart from rightIndent because the sign differs: a given tail indent is used as it is,
    // while rightIndent is negated in styleFor().
    std::optional<int> tailIndent; // our own positive tail indent, twips
    int spaceBefore = 0, spaceAfter = 0;
    int sl = 0;
    bool slMult = false;
    std::optional<int> minimumHeight, maximumHeight, leading; // our own exact forms
    int defaultTab = 0;
    std::vector<TabStop> tabs;
    TextTabType pendingTabType = TextTabType::Left;
    int listOverride = 0;
    int listLevel = 0;
    bool inTable = false;
    int nesting = 0; // \itap
    bool touched = false; // anything but \pard given: the paragraph gets a style
};

struct BorderDef {
    int widthTwips = 0;
    int color = -1;
    bool present = false;
};

// One cell definition. It is filled in RowDef::pending by the words before \cellx and copied into
// the row by \cellx itself.
struct CellDef {
    int right = 0; // \cellx
    int width = 0; // \clwWidth when in twips
    int background = -1;
    int verticalAlignment = 0;
    BorderDef borders[4]; // MinX, MinY, MaxX, MaxY
    // -1 means not given, so that a padding of 0 in the document can still be set explicitly.
    int padding[4] = {-1, -1, -1, -1};
};

// The definition of one table row. It grows from \trowd on and is copied into the table at \row or
// \nestrow; a row without a \trowd of its own therefore repeats the definition before it.
struct RowDef {
    std::vector<CellDef> cells;
    CellDef pending;
    int pendingBorder = -1; // edge the next \brdr* words describe; -1 none
    bool automatic = false;
    int left = 0;
};

// Address of a cell, counted from 0. A table of -1 stands for one past the table limit, and
// build() passes over it.
struct CellRef {
    int table = -1;
    int row = 0;
    int column = 0;
};

// The range from start up to but not including end, with the line feed that closes it if there was
// a mark. Paragraphs follow each other without gaps.
struct Paragraph {
    qsizetype start = 0, end = 0;
    ParaFormat format;
    std::vector<CellRef> cells; // outermost first
};

// Holds just its start; it reaches to the start of the next run or to the end of the text.
struct Run {
    qsizetype start = 0;
    CharFormat format;
    int link = -1;
};

// rows is indexed by row number and filled by endRow(). A row still open when the document ends
// has no entry, so build() checks the size before it looks one up.
struct TableInfo {
    std::vector<RowDef> rows;
};

// In listFor() a marker wins; nfc and text are read when no marker was given.
struct ListLevelDef {
    int nfc = 0;
    QString marker; // the platform's own marker format, when given
    QString text; // \leveltext with its length byte removed
    int startAt = 1;
    bool hasPrepend = false;
};

struct ListDef {
    int id = 0;
    std::vector<ListLevelDef> levels;
};

// Either fileName is set, for a file beside the document, or pictureData, for a picture inside it.
// position is the offset at which the attachment character is appended.
struct AttachmentRef {
    qsizetype position;
    QString fileName;
    QByteArray pictureData;
    QString pictureExtension;
};

// A code page given here takes precedence over the charset; see codePageOfFont().
struct FontEntry {
    QString name;
    int charset = -1;
    int codePage = 0;
};

// What an opening brace saves and a closing brace restores. The owns flags mark the very group
// that began a field, picture, attachment, shape property or list level, so that popGroup()
// finishes it once and at the right brace.
struct GroupState {
    Destination destination = Destination::Text;
    CharFormat chars;
    ParaFormat para;
    int unicodeSkip = 1;
    int fieldIndex = -1; // the \field this group began, if any
    bool ownsField = false;
    bool ownsPicture = false;
    bool ownsAttachment = false;
    bool swallowAttachmentPlaceholder = false;
    bool ownsShapeProperty = false;
    bool ownsListLevel = false;
    std::optional<Destination> uprSaved;
};

// resultStart is an offset into the text, -1 until \fldrslt is met. Group states refer to a field
// by its index in _fields, which stays valid because fields are appended and not removed.
struct Field {
    QString instruction;
    qsizetype resultStart = -1;
};

// Turns the token stream into text, runs, paragraphs, tables, lists, links and attachments.
class Parser {
public:
    // _data is a view, so the byte array has to outlive the parser. folder may be null, in which
    // case named attachments count as missing.
    Parser(const QByteArray& data, const FileWrapper* folder)
        : _data(data)
        , _tokens(data)
        , _folder(folder)
    {
    }

    Ref<AttributedString> run(Ref<Dictionary>* documentAttributes, QString* error);

private:
    // The reference points into the vector and must not be kept across pushGroup() or popGroup().
    // The stack is not empty while parsing, since run() puts in a base state that popGroup()
    // refuses to remove.
    GroupState& state() { return _stack.back(); }
    // Each distinct message is kept once, so a problem repeated through the document does not
    // flood the report.
    void note(const QString& problem)
    {
        if (!_errors.contains(problem))
            _errors << problem;
    }

    void handleToken(const Token& t);
    void pushGroup();
    void popGroup();
    void controlWord(const Token& t);
    void controlSymbol(char c);
    bool destinationWord(QByteArrayView word, bool starred);
    bool characterWord(QByteArrayView word, const Token& t);
    bool paragraphWord(QByteArrayView word, const Token& t);
    bool tableWord(QByteArrayView word, const Token& t);
    bool documentWord(QByteArrayView word, const Token& t);
    void listWord(QByteArrayView word, const Token& t);
    void textBytes(QByteArrayView bytes);
    void collectedBytes(QByteArrayView bytes);

    void appendUnits(QStringView text);
    void appendChar(char16_t c) { appendUnits(QStringView(&c, 1)); }
    void appendRaw(QStringView text);
    void flushBytes();
    int codePageOfFont(int font) const;
    QStringDecoder* decoderFor(int codePage);
    void endParagraph(bool cell, bool nestedCell, bool terminate = true);
    void endRow(bool nested);
    void finishField(int index);
    void finishPicture();
    void finishAttachment();

    Ref<AttributedString> build();
    Ref<Font> fontFor(const CharFormat& f);
    Ref<Color> colorAt(int index) const;
    Ref<ParagraphStyle> styleFor(
        const Paragraph& p, std::vector<Ref<TextList>>& listStack, std::vector<int>& listStackOverride);
    Ref<TextList> listFor(int override, int level);

    QByteArrayView _data;
    rtf::Tokenizer _tokens;
    const FileWrapper* _folder;
    std::vector<GroupState> _stack;
    // Open groups beyond MaxGroupDepth. While it is above 0, a closing brace lowers it and leaves
    // the stack alone.
    int _overflowDepth = 0;
    bool _pendingStar = false;
    int _skipCount = 0; // fallback characters after \u still to skip

    QString _text;
    // Undecoded text, all of it in _pendingCodePage. One character can span tokens: in code page
    // 932, \'82\'a0 arrives as two separate bytes and is one letter, so decoding waits for
    // flushBytes().
    QByteArray _pendingBytes;
    int _pendingCodePage = 1252;
    std::vector<Run> _runs;
    std::vector<Paragraph> _paragraphs;
    qsizetype _paragraphStart = 0;

    int _ansiCodePage = 1252;
    int _defaultFont = -1;
    std::map<int, FontEntry> _fonts;
    int _currentFont = -1;
    QByteArray _collected; // bytes of the destination being collected
    std::vector<std::array<int, 3>> _colors;
    std::vector<bool> _colorIsAuto;
    std::array<int, 3> _pendingColor {0, 0, 0};
    // Tells a stated black, \red0\green0\blue0, from an entry without components, which means
    // automatic.
    bool _pendingColorSet = false;

    std::vector<Field> _fields;
    struct Link {
        qsizetype start, end;
        QString url;
    };
    std::vector<Link> _links;

    // Tables: per nesting level the row being defined and the cell being filled.
    std::vector<TableInfo> _tables;
    RowDef _rowDefs[2]; // [0] top level, [1] nested (deeper levels share it)
    struct OpenTable {
        int table = -1;
        int row = 0;
        int column = 0;
    };
    // One entry for each table level of the paragraph ended last. Shortening the list closes the
    // deeper tables.
    std::vector<OpenTable> _open; // per nesting level

    // Lists.
    std::map<int, ListDef> _lists; // by \listid
    std::map<int, int> _overrides; // \ls -> \listid
    ListDef _pendingList;
    ListLevelDef _pendingLevel;
    int _pendingOverrideList = 0;
    int _pendingOverrideLs = 0;

    std::vector<AttachmentRef> _attachments;
    QByteArray _pictureHex;
    QByteArray _pictureBinary;
    QString _pictureExtension;
    QString _shapeName;
    QString _shapeValue;

    Ref<Dictionary> _documentAttributes = Dictionary::create();
    std::int64_t _paperWidth = -1, _paperHeight = -1;
    std::int64_t _viewWidth = -1, _viewHeight = -1;
    QStringList _errors;
    QHash<int, std::shared_ptr<QStringDecoder>> _decoders;
    std::map<std::tuple<int, int, bool, bool>, Ref<Font>> _fontCache;
};

// ---------------------------------------------------------------------------------------------

Ref<AttributedString> Parser::run(Ref<Dictionary>* documentAttributes, QString* error)
{
    _stack.reserve(64);
    // The base state lies below the document's own group, so the stack is back to size 1 when that
    // group closes.
    _stack.push_back(GroupState {});
    for (;;) {
        const Token t = _tokens.next();
        if (t.kind == Kind::End)
            break;
        handleToken(t);
        // For {\rtf1 a}b the loop stops at the brace, and b is reported but not read.
        if (t.kind == Kind::GroupEnd && _stack.size() == 1 && _overflowDepth == 0) {
            // The document's group has closed; what follows is not part of it.
            for (qsizetype i = _tokens.position(); i < _data.size(); ++i)
                if (!QChar(_data[i]).isSpace() && _data[i] != '\0') {
                    note(QStringLiteral("text after the end of the document is ignored"));
                    break;
                }
            break;
        }
    }
    // Decoded now, while the formatting of the innermost open group is still in force; popGroup()
    // itself does not flush.
    flushBytes();
    if (_stack.size() > 1 || _overflowDepth > 0)
        note(QStringLiteral("the document ends inside %1 open groups")
                 .arg(_stack.size() - 1 + _overflowDepth));
    // Close what is still open so fields and pictures that began are not lost.
    while (_stack.size() > 1)
        popGroup();
    if (_tokens.sawTruncatedBinary())
        note(QStringLiteral("binary data runs past the end of the document"));
    // Text after the last paragraph mark is a paragraph too.
    if (_paragraphStart < _text.size() || _paragraphs.empty())
        endParagraph(false, false, false);

    Ref<AttributedString> result = build();
    if (documentAttributes)
        *documentAttributes = _documentAttributes;
    // Joined after build(), which can still add a note about a missing file. A message here is not
    // a failure: the string is returned all the same.
    if (error)
        *error = _errors.join(QStringLiteral("; "));
    return result;
}

void Parser::handleToken(const Token& t)
{
    // After \uN the fallback representation is skipped; a group boundary ends the skipping.
    if (_skipCount > 0) {
        switch (t.kind) {
        case Kind::Text: {
            const qsizetype n = std::min<qsizetype>(_skipCount, t.text.size());
            _skipCount -= int(n);
            if (n < t.text.size())
                textBytes(t.text.sliced(n));
            return;
        }
        case Kind::HexByte:
        case Kind::ControlWord:
        case Kind::ControlSymbol:
        case Kind::Binary:
            --_skipCount;
            return;
        default:
            _skipCount = 0;
            break;
        }
    }

    switch (t.kind) {
    case Kind::GroupStart:
        flushBytes();
        pushGroup();
        return;
    case Kind::GroupEnd:
        // Must come before popGroup(): appendRaw() takes the format from the group on top, and
        // this text belongs to the closing one.
        flushBytes();
        popGroup();
        return;
    case Kind::ControlWord:
        controlWord(t);
        return;
    case Kind::ControlSymbol:
        controlSymbol(t.symbol);
        return;
    case Kind::HexByte: {
        const char b = char(t.byte);
        textBytes(QByteArrayView(&b, 1));
        return;
    }
    case Kind::Text:
        textBytes(t.text);
        return;
    case Kind::Binary:
        // Binary data is kept for pictures; in other destinations it is dropped.
        if (state().destination == Destination::Picture)
            _pictureBinary.append(t.text.data(), t.text.size());
        return;
    case Kind::End:
        return;
    }
}

void Parser::pushGroup()
{
    _pendingStar = false;
    if (_stack.size() >= size_t(MaxGroupDepth)) {
        // Deeper groups share the deepest state; only their count is kept so braces still match.
        if (_overflowDepth == 0)
            note(QStringLiteral("groups nested deeper than %1 levels").arg(MaxGroupDepth));
        ++_overflowDepth;
        return;
    }
    // The new group starts as a copy of the enclosing one, formats and destination included.
    // Ownership is then cleared, else the inner brace would finish the outer group's field or
    // picture too early.
    GroupState s = state();
    s.fieldIndex = -1;
    s.ownsField = false;
    s.ownsPicture = false;
    s.ownsAttachment = false;
    s.ownsShapeProperty = false;
    s.ownsListLevel = false;
    s.swallowAttachmentPlaceholder = false;
    _stack.push_back(std::move(s));
}

void Parser::popGroup()
{
    _pendingStar = false;
    // Undoes the counting of pushGroup(), so that the deepest group on the stack is popped by its
    // own brace and not by one that closes a group inside it.
    if (_overflowDepth > 0) {
        --_overflowDepth;
        return;
    }
    if (_stack.size() <= 1) {
        note(QStringLiteral("a group closes that was never opened"));
        return;
    }
    // Two states left means that the document's own group is closing. Ended here, the paragraph
    // still sees that group's format; run() would end it with the defaults of the base state.
    if (_stack.size() == 2 && _stack.back().destination == Destination::Text
        && _paragraphStart < _text.size()) {
        // The last paragraph may lack its mark; it keeps the formatting of the document's group.
        endParagraph(false, false, false);
    }
    // From here on state() is the enclosing group, and the closed one can be reached through this
    // copy alone. The checks below rely on that.
    GroupState closed = std::move(_stack.back());
    _stack.pop_back();

    // Collected text is handed over when the enclosing group has another destination. In
    // {\*\fldinst{HYPERLINK x}} the inner brace leaves _collected alone and the outer one stores
    // it. The font table differs: there a closing brace ends the entry in any case.
    switch (closed.destination) {
    case Destination::FontTable:
        // For a name without its closing semicolon; otherwise textBytes() has stored it already.
        // The first name given to a font number stays.
        if (_currentFont >= 0 && !_collected.isEmpty()) {
            auto& entry = _fonts[_currentFont];
            if (entry.name.isEmpty())
                entry.name = QString::fromLatin1(_collected).trimmed();
        }
        _collected.clear();
        break;
    case Destination::ListLevelText:
        if (state().destination != Destination::ListLevelText) {
            // The first character of \leveltext is its length.
            QString text = QString::fromUtf8(_collected);
            // The collected bytes 2, 1, a full stop and a semicolon become the character 1 and the
            // full stop, the form listFor() works with.
            if (!text.isEmpty())
                text.remove(0, 1);
            if (text.endsWith(u';'))
                text.chop(1);
            _pendingLevel.text = text;
            _collected.clear();
        }
        break;
    case Destination::ListLevelMarker:
        if (state().destination != Destination::ListLevelMarker) {
            QString marker = QString::fromUtf8(_collected);
            if (marker.endsWith(u';'))
                marker.chop(1);
            _pendingLevel.marker = marker;
            _collected.clear();
        }
        break;
    case Destination::FieldInstruction:
        if (closed.fieldIndex >= 0 && size_t(closed.fieldIndex) < _fields.size()
            && state().destination != Destination::FieldInstruction) {
            _fields[size_t(closed.fieldIndex)].instruction += QString::fromUtf8(_collected);
            _collected.clear();
        }
        break;
    case Destination::ShapePropertyName:
        if (state().destination != Destination::ShapePropertyName) {
            _shapeName = QString::fromLatin1(_collected).trimmed();
            _collected.clear();
        }
        break;
    case Destination::ShapePropertyValue:
        if (state().destination != Destination::ShapePropertyValue) {
            _shapeValue = QString::fromLatin1(_collected).trimmed();
            _collected.clear();
        }
        break;
    default:
        break;
    }

    // The name and value groups lie inside the \sp group, so both strings are ready when it
    // closes.
    if (closed.ownsShapeProperty) {
        if (_shapeName == QLatin1String("fillColor") && !_shapeValue.isEmpty()) {
            bool ok = false;
            // The colour is one decimal number with red in the lowest byte: 255 gives pure red,
            // 16711680 pure blue. Text that is no number, or a negative one, is passed over.
            const qint64 bgr = _shapeValue.toLongLong(&ok);
            if (ok && bgr >= 0)
                _documentAttributes->setObject(
                    Value(Color::colorWithCalibratedRed((bgr & 0xFF) / 255.0, ((bgr >> 8) & 0xFF) / 255.0,
                        ((bgr >> 16) & 0xFF) / 255.0, 1.0)),
                    BackgroundColorDocumentAttribute);
        }
        _shapeName.clear();
        _shapeValue.clear();
    }
    // Done at the end of the group because the level's text and marker come from groups inside it.
    // Levels after the ninth are dropped.
    if (closed.ownsListLevel && _pendingList.levels.size() < size_t(MaxListLevels))
        _pendingList.levels.push_back(_pendingLevel);
    if (closed.ownsPicture)
        finishPicture();
    if (closed.ownsAttachment) {
        // The flag below has to be raised after this call: finishAttachment() appends the
        // attachment character through appendUnits(), which would otherwise swallow it.
        finishAttachment();
        // The platform's writer follows the attachment's group with one placeholder character.
        state().swallowAttachmentPlaceholder = true;
    }
    if (closed.ownsField)
        finishField(closed.fieldIndex);
}

// ---------------------------------------------------------------------------------------------
// Text

void Parser::textBytes(QByteArrayView bytes)
{
    // Document text goes on past the switch to the waiting bytes. For other destinations the bytes
    // are used or collected inside it, or dropped.
    GroupState& s = state();
    switch (s.destination) {
    case Destination::Text:
        break;
    case Destination::FontTable: {
        // "Name;" ends an entry; several entries may share one group.
        for (char c : bytes) {
            if (c == ';') {
                if (_currentFont >= 0) {
                    auto& entry = _fonts[_currentFont];
                    if (entry.name.isEmpty())
                        entry.name = QString::fromLatin1(_collected).trimmed();
                }
                _collected.clear();
            } else if (_collected.size() < 256) {
                _collected.append(c);
            }
        }
        return;
    }
    // A semicolon ends an entry, and an entry without components is automatic. In
    // \colortbl;\red255\green0\blue0; index 0 is automatic and index 1 is red, so \cf0 leaves the
    // colour out.
    case Destination::ColorTable:
        for (char c : bytes) {
            if (c != ';')
                continue;
            if (_colors.size() < size_t(MaxTableEntries)) {
                _colors.push_back(_pendingColor);
                _colorIsAuto.push_back(!_pendingColorSet);
            }
            _pendingColor = {0, 0, 0};
            _pendingColorSet = false;
        }
        return;
    case Destination::FieldInstruction:
    case Destination::NeXTGraphic:
    case Destination::ListLevelText:
    case Destination::ListLevelMarker:
    case Destination::ShapePropertyName:
    case Destination::ShapePropertyValue:
        collectedBytes(bytes);
        return;
    case Destination::Picture:
        if (_pictureHex.size() < (qsizetype(1) << 30))
            _pictureHex.append(bytes.data(), bytes.size());
        return;
    default:
        return;
    }

    if (s.swallowAttachmentPlaceholder && !bytes.isEmpty()) {
        s.swallowAttachmentPlaceholder = false;
        bytes = bytes.sliced(1);
    }
    const int codePage = codePageOfFont(s.chars.font);
    // The waiting bytes are in the old code page and have to be decoded before the new one is
    // recorded.
    if (codePage != _pendingCodePage)
        flushBytes();
    _pendingCodePage = codePage;
    _pendingBytes.append(bytes.data(), bytes.size());
}

void Parser::collectedBytes(QByteArrayView bytes)
{
    if (_collected.size() + bytes.size() <= MaxCollectedText)
        _collected.append(bytes.data(), bytes.size());
}

// Looks in three places: the font's own code page, then its charset, then the code page of the
// document. A font with charset 204 reads as 1251; an unlisted charset or an unknown font reads as
// _ansiCodePage. Without a font number the default font decides.
int Parser::codePageOfFont(int font) const
{
    if (font < 0)
        font = _defaultFont;
    auto it = _fonts.find(font);
    if (it == _fonts.end())
        return _ansiCodePage;
    const FontEntry& e = it->second;
    if (e.codePage > 0)
        return e.codePage;
    switch (e.charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return _ansiCodePage;
    }
}

// Finds or makes the decoder for a code page and keeps it, the fallback too, under the number
// asked for. A page that cannot be read is therefore looked up and reported once.
QStringDecoder* Parser::decoderFor(int codePage)
{
    auto it = _decoders.find(codePage);
    if (it != _decoders.end())
        return it.value().get();
    // Candidate names, tried in order, since the converters Qt offers depend on how it was built.
    QList<QByteArray> names;
    switch (codePage) {
    case 65001:
        names = {"UTF-8"};
        break;
    case 10000:
        names = {"macintosh"};
        break;
    case 932:
        names = {"Shift_JIS"};
        break;
    case 936:
        names = {"GBK"};
        break;
    case 949:
        names = {"windows-949", "EUC-KR"};
        break;
    case 950:
        names = {"Big5"};
        break;
    case 437:
        names = {"IBM437"};
        break;
    case 850:
        names = {"IBM850"};
        break;
    default:
        names = {"windows-" + QByteArray::number(codePage), "cp" + QByteArray::number(codePage),
            "ibm-" + QByteArray::number(codePage)};
        break;
    }
    std::shared_ptr<QStringDecoder> decoder;
    for (const QByteArray& name : names) {
        // Stateless, because the decoder is shared by unrelated pieces of text and must not carry
        // half a character from one into the next.
        auto d = std::make_shared<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
        if (d->isValid()) {
            decoder = d;
            break;
        }
    }
    if (!decoder) {
        note(QStringLiteral("unknown code page %1, read as Windows Latin 1").arg(codePage));
        decoder = std::make_shared<QStringDecoder>("windows-1252", QStringConverter::Flag::Stateless);
    }
    _decoders.insert(codePage, decoder);
    return decoder.get();
}

// Decodes the waiting bytes and passes them to appendUnits(), which gives them the format of the
// current group. It therefore has to run before that format changes and before _text.size() is
// taken as an offset.
void Parser::flushBytes()
{
    if (_pendingBytes.isEmpty())
        return;
    // 7-bit text needs no decoder. This also spares a document the note about an unknown code page
    // if it has no byte that depends on it.
    bool ascii = true;
    for (char c : std::as_const(_pendingBytes))
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    QString text;
    if (ascii) {
        text = QString::fromLatin1(_pendingBytes);
    } else {
        QStringDecoder* d = decoderFor(_pendingCodePage);
        text = d->isValid() ? d->decode(_pendingBytes) : QString::fromLatin1(_pendingBytes);
    }
    // Emptied before appendUnits() runs, since that calls back here as long as bytes are waiting.
    _pendingBytes.clear();
    // A literal tab is a tab; other control characters of the source are not text.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c.unicode() != '\t'; });
    appendUnits(text);
}

// Appends decoded text to the document. It drops the text outside the Text destination, puts
// waiting 8-bit text first, then removes one placeholder character if an attachment has just
// ended.
void Parser::appendUnits(QStringView text)
{
    if (text.isEmpty())
        return;
    GroupState& s = state();
    if (s.destination != Destination::Text)
        return;
    if (!_pendingBytes.isEmpty()) {
        // Called for \u and specials: earlier 8-bit text comes first.
        QByteArray pending = std::move(_pendingBytes);
        _pendingBytes.clear();
        _pendingBytes = pending;
        flushBytes();
    }
    if (s.swallowAttachmentPlaceholder) {
        s.swallowAttachmentPlaceholder = false;
        text = text.sliced(1);
        if (text.isEmpty())
            return;
    }
    // Hidden text is left out altogether. Paragraph marks go through appendRaw() directly and so
    // survive a hidden stretch.
    if (s.chars.hidden)
        return;
    appendRaw(text);
}

// Joins the text to the last run if the format is equal, else starts a run at the current end.
// Destination, hiding and order are not checked here and are up to the caller.
void Parser::appendRaw(QStringView text)
{
    const GroupState& s = state();
    const int link = -1;
    if (_runs.empty() || !(_runs.back().format == s.chars) || _runs.back().link != link) {
        // A run that got no text is replaced, so that two runs do not share a start.
        if (!_runs.empty() && _runs.back().start == _text.size())
            _runs.back() = Run {_text.size(), s.chars, link};
        else
            _runs.push_back(Run {_text.size(), s.chars, link});
    }
    _text.append(text);
}

// ---------------------------------------------------------------------------------------------
// Control words

void Parser::controlSymbol(char c)
{
    // A star is good for the very next word; another symbol in between cancels it.
    const bool starred = std::exchange(_pendingStar, false);
    Q_UNUSED(starred);
    switch (c) {
    case '*':
        _pendingStar = true;
        return;
    case '\\':
    case '{':
    case '}': {
        // An escaped backslash or brace joins the 8-bit text, so it stays in order with the bytes
        // around it.
        const char b = c;
        textBytes(QByteArrayView(&b, 1));
        return;
    }
    // These three become the no-break space, the soft hyphen and the no-break hyphen.
    case '~':
        appendChar(0x00A0);
        return;
    case '-':
        appendChar(0x00AD);
        return;
    case '_':
        appendChar(0x2011);
        return;
    case '\n':
        // A backslash at the end of a line counts as a paragraph mark, but in document text only.
        if (state().destination == Destination::Text) {
            flushBytes();
            endParagraph(false, false);
        }
        return;
    case '\t':
        appendChar('\t');
        return;
    default:
        return; // \: \| and others carry nothing we keep
    }
}

// Offers the word to the readers in a fixed order. Destinations come first because they decide how
// the rest of the group is read, then words that mean something inside a table or a collected
// destination, then formatting, and special characters last. A word that none of them takes is
// ignored.
void Parser::controlWord(const Token& t)
{
    const QByteArrayView w = t.text;
    const bool starred = std::exchange(_pendingStar, false);
    const Destination dest = state().destination;

    if (destinationWord(w, starred))
        return;
    if (starred) {
        // An unknown destination marked as ignorable: skip the whole group.
        flushBytes();
        state().destination = Destination::Skip;
        return;
    }
    if (dest == Destination::Skip)
        return;

    if (dest == Destination::FontTable) {
        if (w == "f" && t.hasParameter) {
            // Selecting a number that already exists works even at the limit. With -1 the name,
            // charset and code page that follow are ignored.
            if (_fonts.size() < size_t(MaxTableEntries) || _fonts.count(t.parameter)) {
                _currentFont = t.parameter;
                _fonts[_currentFont];
            } else {
                _currentFont = -1;
            }
            _collected.clear();
        } else if (w == "fcharset" && _currentFont >= 0) {
            _fonts[_currentFont].charset = t.parameter;
        } else if (w == "cpg" && _currentFont >= 0) {
            _fonts[_currentFont].codePage = t.parameter;
        }
        return;
    }
    if (dest == Destination::ColorTable) {
        // A component out of range is clamped. One component is enough to make the entry a real
        // colour; those left out are 0.
        const int v = std::clamp(t.parameter, 0, 255);
        if (w == "red") {
            _pendingColor[0] = v;
            _pendingColorSet = true;
        } else if (w == "green") {
            _pendingColor[1] = v;
            _pendingColorSet = true;
        } else if (w == "blue") {
            _pendingColor[2] = v;
            _pendingColorSet = true;
        }
        return;
    }
    if (dest == Destination::ListTable || dest == Destination::ListOverrideTable) {
        listWord(w, t);
        return;
    }
    if (dest == Destination::Picture) {
        // Other picture kinds leave the extension empty, on which finishPicture() drops the
        // picture.
        if (w == "pngblip")
            _pictureExtension = QStringLiteral("png");
        else if (w == "jpegblip")
            _pictureExtension = QStringLiteral("jpg");
        return;
    }
    if (dest == Destination::FieldInstruction || dest == Destination::NeXTGraphic
        || dest == Destination::ListLevelText || dest == Destination::ListLevelMarker
        || dest == Destination::ShapePropertyName || dest == Destination::ShapePropertyValue) {
        // Only characters count here.
        if (w == "u" && t.hasParameter) {
            const char16_t unit = char16_t(t.parameter < 0 ? t.parameter + 65536 : t.parameter);
            // Stored as UTF-8, the encoding in which _collected is read back for field
            // instructions, list texts and file names.
            collectedBytes(QString(QChar(unit)).toUtf8());
            _skipCount = state().unicodeSkip;
        } else if (w == "uc") {
            state().unicodeSkip = std::clamp(t.parameter, 0, 16);
        }
        return;
    }

    if (characterWord(w, t) || paragraphWord(w, t) || tableWord(w, t) || documentWord(w, t))
        return;

    if (dest != Destination::Text && dest != Destination::Background)
        return;

    // Special characters.
    if (w == "par" || w == "sect") {
        flushBytes();
        endParagraph(false, false);
    } else if (w == "line") {
        // A line separator breaks the line but keeps the paragraph, unlike \par.
        appendChar(0x2028);
    } else if (w == "tab") {
        appendChar('\t');
    } else if (w == "page") {
        appendChar(0x000C);
    } else if (w == "u" && t.hasParameter) {
        const char16_t unit = char16_t(t.parameter < 0 ? t.parameter + 65536 : t.parameter);
        flushBytes();
        appendChar(unit);
        _skipCount = state().unicodeSkip;
    } else if (w == "emdash") {
        appendChar(0x2014);
    } else if (w == "endash") {
        appendChar(0x2013);
    } else if (w == "bullet") {
        appendChar(0x2022);
    } else if (w == "lquote") {
        appendChar(0x2018);
    } else if (w == "rquote") {
        appendChar(0x2019);
    } else if (w == "ldblquote") {
        appendChar(0x201C);
    } else if (w == "rdblquote") {
        appendChar(0x201D);
    } else if (w == "emspace") {
        appendChar(0x2003);
    } else if (w == "enspace") {
        appendChar(0x2002);
    } else if (w == "qmspace") {
        appendChar(0x2005);
    } else if (w == "zwj") {
        appendChar(0x200D);
    } else if (w == "zwnj") {
        appendChar(0x200C);
    } else if (w == "ltrmark") {
        appendChar(0x200E);
    } else if (w == "rtlmark") {
        appendChar(0x200F);
    } else if (w == "cell") {
        flushBytes();
        endParagraph(true, false);
    } else if (w == "nestcell") {
        flushBytes();
        endParagraph(true, true);
    } else if (w == "row") {
        flushBytes();
        endRow(false);
    } else if (w == "nestrow") {
        flushBytes();
        endRow(true);
    }
}

// Returns true if the word has been dealt with. Changes go to the state of the current group, so a
// destination ends with the brace that closes the group.
bool Parser::destinationWord(QByteArrayView w, bool starred)
{
    GroupState& s = state();
    auto enter = [&](Destination d) {
        // appendUnits() accepts text only while the destination is Text; bytes still waiting would
        // be lost if the switch came first.
        flushBytes();
        s.destination = d;
        return true;
    };
    if (w == "ud") {
        // Inside \upr: the Unicode form replaces the 8-bit one.
        for (auto it = _stack.rbegin(); it != _stack.rend(); ++it)
            if (it->uprSaved) {
                s.destination = *it->uprSaved;
                return true;
            }
        return true;
    }
    if (s.destination == Destination::Skip)
        return starred || w == "fonttbl" || w == "colortbl" || w == "pict";

    if (w == "fonttbl") {
        _currentFont = -1;
        _collected.clear();
        return enter(Destination::FontTable);
    }
    if (w == "colortbl")
        return enter(Destination::ColorTable);
    if (w == "field") {
        flushBytes();
        if (_fields.size() < size_t(MaxTableEntries)) {
            _fields.push_back(Field {});
            s.fieldIndex = int(_fields.size() - 1);
            s.ownsField = true;
        }
        return true;
    }
    if (w == "fldinst") {
        // The instruction belongs to the field of the enclosing group.
        int owner = -1;
        // Searched from the innermost group outwards, so a field nested in another gets its own
        // instruction.
        for (auto it = _stack.rbegin(); it != _stack.rend(); ++it)
            if (it->ownsField) {
                owner = it->fieldIndex;
                break;
            }
        // popGroup() needs the index on this very group, as pushGroup() has cleared the inherited
        // one. An instruction outside a field is skipped.
        s.fieldIndex = owner;
        _collected.clear();
        return enter(owner >= 0 ? Destination::FieldInstruction : Destination::Skip);
    }
    if (w == "fldrslt") {
        int owner = -1;
        for (auto it = _stack.rbegin(); it != _stack.rend(); ++it)
            if (it->ownsField) {
                owner = it->fieldIndex;
                break;
            }
        flushBytes();
        // The offset is taken after the flush, and a second \fldrslt does not move it.
        if (owner >= 0 && _fields[size_t(owner)].resultStart < 0)
            _fields[size_t(owner)].resultStart = _text.size();
        s.destination = Destination::Text;
        return true;
    }
    if (w == "pict") {
        // Emptied for each picture, since finishPicture() leaves the data of the last one behind.
        _pictureHex.clear();
        _pictureBinary.clear();
        _pictureExtension.clear();
        s.ownsPicture = true;
        return enter(Destination::Picture);
    }
    if (w == "NeXTGraphic") {
        _collected.clear();
        // popGroup() has no case for this destination; the name stays in _collected until
        // finishAttachment() reads it.
        s.ownsAttachment = true;
        return enter(Destination::NeXTGraphic);
    }
    if (w == "listtable")
        return enter(Destination::ListTable);
    if (w == "listoverridetable")
        return enter(Destination::ListOverrideTable);
    if (w == "listtext" || w == "shppict" || w == "shprslt" || w == "result" || w == "object" || w == "shp") {
        // True keeps the group in its present destination even when it is starred, so the picture
        // in {\*\shppict{\pict ...}} is read. Its counterpart \nonshppict is skipped below, which
        // keeps the same picture from appearing twice.
        return s.destination == Destination::Text || s.destination == Destination::Background;
    }
    if (w == "nesttableprops")
        return true; // its \trowd and cell words describe the nested row
    if (w == "background")
        return enter(Destination::Background);
    // Of the page background just the shape properties are read, and popGroup() uses the fill
    // colour among them.
    if (s.destination == Destination::Background) {
        if (w == "shpinst")
            return true;
        if (w == "sp") {
            s.ownsShapeProperty = true;
            _shapeName.clear();
            _shapeValue.clear();
            return true;
        }
        if (w == "sn") {
            _collected.clear();
            return enter(Destination::ShapePropertyName);
        }
        if (w == "sv") {
            _collected.clear();
            return enter(Destination::ShapePropertyValue);
        }
    }
    if (w == "upr") {
        s.uprSaved = s.destination;
        return enter(Destination::Skip);
    }
    if ((s.destination == Destination::ListTable || s.destination == Destination::ListOverrideTable)) {
        if (w == "leveltext") {
            _collected.clear();
            return enter(Destination::ListLevelText);
        }
        if (w == "levelmarker") {
            _collected.clear();
            return enter(Destination::ListLevelMarker);
        }
        if (w == "listname" || w == "levelnumbers" || w == "liststylename")
            return enter(Destination::Skip);
        // Other list words go back to controlWord(), which passes them to listWord(), or skips the
        // group if the word was starred.
        return false;
    }
    // Groups whose content is not document text. Those written without a star need this list:
    // {\stylesheet{\s0 Normal;}} would otherwise put "Normal;" into the text.
    static const char* const skipped[] = {"info", "stylesheet", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "pntext", "pntxta", "pntxtb", "pn", "xe", "tc",
        "txe", "rxe", "bkmkstart", "bkmkend", "nonshppict", "objdata", "objclass", "annotation", "atnid",
        "atnauthor", "comment", "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
        "rsidtbl", "generator", "pgdsctbl", "revtbl", "filetbl", "template", "expandedcolortbl", "fontemb",
        "fontfile", "falt", "panose", "docvar", "userprops", "mmathPr", "listpicture", "pnseclvl"};
    for (const char* name : skipped)
        if (w == QByteArrayView(name))
            return enter(Destination::Skip);
    return false;
}

// Changes the character format of the current group and returns whether it knew the word. The
// change ends with the group, as popGroup() drops its state.
bool Parser::characterWord(QByteArrayView w, const Token& t)
{
    CharFormat& c = state().chars;
    const int p = t.parameter;
    // A toggle without a number switches on: \b and \b1 set bold, \b0 clears it.
    const bool on = !t.hasParameter || p != 0;
    auto set = [&](auto& field, auto value) {
        // Bytes still waiting were written under the old value and have to become text before it
        // changes.
        flushBytes();
        field = value;
        return true;
    };
    if (w == "plain") {
        flushBytes();
        c = CharFormat {};
        return true;
    }
    if (w == "f")
        return set(c.font, p);
    // Half points: \fs28 is 14 points. A missing size, or one of 0 or less, counts as 24, which is
    // 12 points.
    if (w == "fs")
        return set(c.halfPoints, t.hasParameter && p > 0 ? std::min(p, 32767) : 24);
    if (w == "b")
        return set(c.bold, on);
    if (w == "i")
        return set(c.italic, on);
    if (w == "ul")
        return set(c.underline, on ? int(UnderlineStyleSingle) : 0);
    if (w == "ulnone")
        return set(c.underline, 0);
    if (w == "uldb")
        return set(c.underline, on ? int(UnderlineStyleDouble) : 0);
    if (w == "ulth")
        return set(c.underline, on ? int(UnderlineStyleThick) : 0);
    if (w == "ulw")
        return set(c.underline, on ? int(UnderlineStyleSingle | UnderlineByWord) : 0);
    if (w == "uld")
        return set(c.underline, on ? int(UnderlineStyleSingle | UnderlinePatternDot) : 0);
    if (w == "uldash")
        return set(c.underline, on ? int(UnderlineStyleSingle | UnderlinePatternDash) : 0);
    if (w == "uldashd")
        return set(c.underline, on ? int(UnderlineStyleSingle | UnderlinePatternDashDot) : 0);
    if (w == "uldashdd")
        return set(c.underline, on ? int(UnderlineStyleSingle | UnderlinePatternDashDotDot) : 0);
    if (w == "ulthd")
        return set(c.underline, on ? int(UnderlineStyleThick | UnderlinePatternDot) : 0);
    if (w == "ulthdash")
        return set(c.underline, on ? int(UnderlineStyleThick | UnderlinePatternDash) : 0);
    // The wavy forms are not told apart and become a plain single line.
    if (w == "ulwave" || w == "ulhwave" || w == "ululdbwave")
        return set(c.underline, on ? int(UnderlineStyleSingle) : 0);
    if (w == "ulstyle") // our exact form of the style bits
        return set(c.underline, std::max(0, p));
    if (w == "ulc")
        return set(c.underlineColor, p);
    if (w == "strike")
        return set(c.strike, on ? int(UnderlineStyleSingle) : 0);
    if (w == "striked")
        return set(c.strike, on ? int(UnderlineStyleDouble) : 0);
    if (w == "strikestyle")
        return set(c.strike, std::max(0, p));
    if (w == "strikec")
        return set(c.strikeColor, p);
    if (w == "super")
        return set(c.superscript, 1);
    if (w == "sub")
        return set(c.superscript, -1);
    if (w == "nosupersub")
        return set(c.superscript, 0);
    if (w == "superscript") // exact level
        return set(c.superscript, std::clamp(p, -100, 100));
    if (w == "up")
        return set(c.up, t.hasParameter ? p : 6);
    if (w == "dn")
        return set(c.up, t.hasParameter ? -p : -6);
    if (w == "cf")
        return set(c.foreground, p);
    if (w == "cb" || w == "highlight" || w == "chcbpat")
        return set(c.background, p);
    if (w == "expndtw")
        return set(c.kernTwips, p);
    // Quarter points become twips, five each: \expnd4 gives 20 twips or 1 point. The product is
    // formed in 64 bits and clamped, so a huge parameter cannot overflow.
    if (w == "expnd")
        return set(
            c.kernTwips, int(std::clamp<std::int64_t>(std::int64_t(p) * 5, INT32_MIN / 2, INT32_MAX / 2)));
    if (w == "charscalex")
        return set(c.scalePercent, t.hasParameter && p > 0 ? p : 100);
    // Keeps a width that \strokewidth has set before; otherwise it takes 300, which build() turns
    // into 3 percent.
    if (w == "outl")
        return set(c.strokeWidth, on ? (c.strokeWidth ? c.strokeWidth : 300) : 0);
    if (w == "strokewidth")
        return set(c.strokeWidth, p);
    if (w == "strokec")
        return set(c.strokeColor, p);
    if (w == "obliqueness")
        return set(c.obliqueness, p);
    if (w == "shad")
        return set(c.shadow, on);
    if (w == "shadx")
        return set(c.shadowX, p);
    if (w == "shady")
        return set(c.shadowY, p);
    if (w == "shadr")
        return set(c.shadowBlur, std::max(0, p));
    if (w == "shadc")
        return set(c.shadowColor, p);
    if (w == "v")
        return set(c.hidden, on);
    if (w == "ligature")
        return set(c.ligature, p);
    return false;
}

// Changes the paragraph format of the current group. The format is tied to text when
// endParagraph() copies it, so \qc after the words but before \par still centres them. A word that
// leaves touched alone does not by itself give the paragraph a style.
bool Parser::paragraphWord(QByteArrayView w, const Token& t)
{
    ParaFormat& f = state().para;
    const int p = t.parameter;
    auto touch = [&] {
        f.touched = true;
        return true;
    };
    if (w == "pard") {
        flushBytes();
        // This clears the table membership too, so a paragraph after \pard needs \intbl again to
        // stay in the table.
        f = ParaFormat {};
        return true;
    }
    if (w == "ql") {
        f.alignment = int(TextAlignment::Left);
        return touch();
    }
    if (w == "qr") {
        f.alignment = int(TextAlignment::Right);
        return touch();
    }
    if (w == "qc") {
        f.alignment = int(TextAlignment::Center);
        return touch();
    }
    // Distributed text, \qd, is read as justified.
    if (w == "qj" || w == "qd") {
        f.alignment = int(TextAlignment::Justified);
        return touch();
    }
    if (w == "qnatural") {
        f.alignment = -1;
        return touch();
    }
    if (w == "li" || w == "lin") {
        f.leftIndent = p;
        return touch();
    }
    if (w == "ri" || w == "rin") {
        f.rightIndent = p;
        return touch();
    }
    if (w == "fi") {
        f.firstIndent = p;
        return touch();
    }
    if (w == "tailindent") {
        f.tailIndent = p;
        return touch();
    }
    if (w == "sb") {
        f.spaceBefore = p;
        return touch();
    }
    if (w == "sa") {
        f.spaceAfter = p;
        return touch();
    }
    if (w == "sl") {
        f.sl = p;
        return touch();
    }
    if (w == "slmult") {
        f.slMult = p != 0;
        return touch();
    }
    if (w == "slminimum") {
        f.minimumHeight = p;
        return touch();
    }
    if (w == "slmaximum") {
        f.maximumHeight = p;
        return touch();
    }
    if (w == "slleading") {
        f.leading = p;
        return touch();
    }
    if (w == "pardeftab") {
        f.defaultTab = std::max(0, p);
        return touch();
    }
    // The kind holds for the next stop only: \tqr\tx2880 sets a right tab at 144 points, and a \tx
    // after it is a left tab again.
    if (w == "tqr") {
        f.pendingTabType = TextTabType::Right;
        return true;
    }
    if (w == "tqc") {
        f.pendingTabType = TextTabType::Center;
        return true;
    }
    if (w == "tqdec") {
        f.pendingTabType = TextTabType::Decimal;
        return true;
    }
    if (w == "tx" || w == "tb") {
        if (f.tabs.size() < size_t(MaxTabStops))
            f.tabs.push_back(TabStop {p, f.pendingTabType});
        f.pendingTabType = TextTabType::Left;
        return touch();
    }
    if (w == "ls") {
        f.listOverride = p;
        return touch();
    }
    if (w == "ilvl") {
        // Clamped to the range 0 to 8, which bounds the depth of lists that styleFor() builds.
        f.listLevel = std::clamp(p, 0, MaxListLevels - 1);
        return touch();
    }
    if (w == "intbl") {
        // touched stays as it is: a paragraph in a cell gets a style anyway, through its cell
        // references.
        f.inTable = true;
        if (f.nesting == 0)
            f.nesting = 1;
        return true;
    }
    if (w == "itap") {
        // \itap0 takes the paragraph out of the table, while \itap1 or more puts it in.
        // endParagraph() follows at most eight levels.
        f.nesting = std::clamp(p, 0, 64);
        f.inTable = f.nesting > 0;
        return true;
    }
    return false;
}

// Builds the row definition that endRow() copies. Cell words before a \cellx describe the cell it
// ends, and border words describe the edge named last.
bool Parser::tableWord(QByteArrayView w, const Token& t)
{
    // Row definitions of nested tables come inside \nesttableprops; they use the second slot.
    const bool nested = state().para.nesting > 1;
    RowDef& r = _rowDefs[nested ? 1 : 0];
    const int p = t.parameter;
    auto border = [&](int edge) {
        // Edges are numbered left, top, right, bottom from 0 to 3, the order build() casts to
        // TextBlock::Edge. \clbrdrt\brdrw20\brdrcf1 gives edge 1 a width of 1 point and the colour
        // at index 1.
        r.pendingBorder = edge;
        r.pending.borders[edge].present = true;
        return true;
    };
    if (w == "trowd") {
        r = RowDef {};
        return true;
    }
    if (w == "trautofit") {
        r.automatic = p != 0;
        return true;
    }
    if (w == "trleft") {
        r.left = p;
        return true;
    }
    // The parameter is the right edge of the cell, not its width; build() takes the difference.
    // The next cell starts with everything unset, so nothing carries over from its neighbour.
    if (w == "cellx") {
        if (r.cells.size() < size_t(MaxCellsPerRow)) {
            r.pending.right = p;
            r.cells.push_back(r.pending);
        }
        r.pending = CellDef {};
        r.pendingBorder = -1;
        return true;
    }
    if (w == "clwWidth") {
        r.pending.width = p;
        return true;
    }
    if (w == "clcbpat") {
        r.pending.background = p;
        return true;
    }
    if (w == "clvertalt") {
        r.pending.verticalAlignment = 0;
        return true;
    }
    if (w == "clvertalc") {
        r.pending.verticalAlignment = 1;
        return true;
    }
    if (w == "clvertalb") {
        r.pending.verticalAlignment = 2;
        return true;
    }
    if (w == "clbrdrl")
        return border(0);
    if (w == "clbrdrt")
        return border(1);
    if (w == "clbrdrr")
        return border(2);
    if (w == "clbrdrb")
        return border(3);
    if (w.startsWith("trbrdr")) {
        // Row borders are not kept. Forgetting the edge makes the width and colour words that
        // follow go nowhere instead of to the last cell edge.
        r.pendingBorder = -1;
        return true;
    }
    if (w == "brdrw") {
        if (r.pendingBorder >= 0)
            r.pending.borders[r.pendingBorder].widthTwips = std::max(0, p);
        return true;
    }
    if (w == "brdrcf") {
        if (r.pendingBorder >= 0)
            r.pending.borders[r.pendingBorder].color = p;
        return true;
    }
    if (w == "brdrnil" || w == "brdrnone") {
        if (r.pendingBorder >= 0)
            r.pending.borders[r.pendingBorder].present = false;
        return true;
    }
    if (w == "clpadl" || w == "clpadt" || w == "clpadr" || w == "clpadb") {
        // Word swaps the meaning of \clpadl and \clpadt; we read them as named.
        const int edge = w == "clpadl" ? 0 : w == "clpadt" ? 1 : w == "clpadr" ? 2 : 3;
        r.pending.padding[edge] = std::max(0, p);
        return true;
    }
    // Known words without effect here. The test for brdr has to come last because it would also
    // catch \brdrw and \brdrcf.
    return w.startsWith("brdr") || w.startsWith("clftsWidth") || w.startsWith("clpadf") || w == "gaph"
        || w == "trgaph";
}

bool Parser::documentWord(QByteArrayView w, const Token& t)
{
    const int p = t.parameter;
    auto number = [&](const QString& key, double v) {
        _documentAttributes->setObject(Value(v), key);
        return true;
    };
    if (w == "ansi") {
        _ansiCodePage = 1252;
        return true;
    }
    if (w == "mac") {
        _ansiCodePage = 10000;
        return true;
    }
    if (w == "pc") {
        _ansiCodePage = 437;
        return true;
    }
    if (w == "pca") {
        _ansiCodePage = 850;
        return true;
    }
    if (w == "ansicpg") {
        // Zero or less leaves the code page as it was set before, for example by \ansi.
        if (p > 0)
            _ansiCodePage = p;
        return true;
    }
    if (w == "deff") {
        // Used by codePageOfFont() and fontFor() for text that names no font.
        _defaultFont = p;
        return true;
    }
    if (w == "uc") {
        state().unicodeSkip = std::clamp(p, 0, 16);
        return true;
    }
    if (w == "paperw") {
        _paperWidth = p;
        return true;
    }
    if (w == "paperh") {
        _paperHeight = p;
        return true;
    }
    if (w == "margl")
        return number(LeftMarginDocumentAttribute, twipsToPoints(p));
    if (w == "margr")
        return number(RightMarginDocumentAttribute, twipsToPoints(p));
    if (w == "margt")
        return number(TopMarginDocumentAttribute, twipsToPoints(p));
    if (w == "margb")
        return number(BottomMarginDocumentAttribute, twipsToPoints(p));
    if (w == "vieww") {
        _viewWidth = p;
        return true;
    }
    if (w == "viewh") {
        _viewHeight = p;
        return true;
    }
    if (w == "viewscale")
        return number(ViewZoomDocumentAttribute, p);
    if (w == "viewkind") {
        _documentAttributes->setObject(Value(p), ViewModeDocumentAttribute);
        return true;
    }
    if (w == "readonlydoc") {
        _documentAttributes->setObject(Value(p), ReadOnlyDocumentAttribute);
        return true;
    }
    if (w == "hyphfactor")
        return number(HyphenationFactorDocumentAttribute, p / 100.0);
    return false;
}

// Fills the pending list, level or override and commits it. The order in the document matters: the
// levels have to come before \listid, and in an override \listid before \ls, since a commit copies
// what is there at that moment.
void Parser::listWord(QByteArrayView w, const Token& t)
{
    const int p = t.parameter;
    if (state().destination == Destination::ListTable) {
        if (w == "list") {
            _pendingList = ListDef {};
        } else if (w == "listlevel") {
            _pendingLevel = ListLevelDef {};
            state().ownsListLevel = true;
        } else if (w == "levelnfc" || w == "levelnfcn") {
            _pendingLevel.nfc = p;
        } else if (w == "levelstartat") {
            _pendingLevel.startAt = p;
        } else if (w == "levelprepend") {
            _pendingLevel.hasPrepend = true;
        } else if (w == "listid") {
            _pendingList.id = p;
            if (_lists.size() < size_t(MaxTableEntries))
                _lists[p] = _pendingList;
        }
        return;
    }
    if (w == "listoverride") {
        _pendingOverrideList = 0;
        _pendingOverrideLs = 0;
    } else if (w == "listid") {
        _pendingOverrideList = p;
    } else if (w == "ls") {
        // {\listoverride\listid5\ls1} maps 1 to 5, so a paragraph with \ls1 uses the list whose id
        // is 5.
        _pendingOverrideLs = p;
        if (_overrides.size() < size_t(MaxTableEntries))
            _overrides[p] = _pendingOverrideList;
    }
}

// A list level ends when its group closes; levels are committed at \listid, so collect them as
// they finish. (Called from popGroup through the level's own group end.)

// ---------------------------------------------------------------------------------------------
// Paragraphs, tables, fields and attachments

void Parser::endParagraph(bool cell, bool nestedCell, bool terminate)
{
    if (state().destination != Destination::Text)
        return;
    const ParaFormat& f = state().para;
    // A real mark adds a line feed, which is part of the paragraph. Text that simply stops, at the
    // last brace or at the end of the input, is closed without one.
    if (terminate) {
        flushBytes();
        state().swallowAttachmentPlaceholder = false;
        const char16_t c = '\n';
        appendRaw(QStringView(&c, 1));
    }
    Paragraph p {_paragraphStart, _text.size(), f, {}};
    const bool inTable = cell || f.inTable;
    int levels = 0;
    // \nestcell lies at least two tables deep and \cell at level 1; a plain paragraph in a table
    // goes by its own nesting.
    if (inTable)
        levels = nestedCell ? std::max(2, f.nesting) : cell ? 1 : std::max(1, f.nesting);
    levels = std::min(levels, 8);
    while (int(_open.size()) < levels) {
        // At the limit a placeholder without a table keeps the nesting depth right.
        if (_tables.size() >= size_t(MaxTableEntries)) {
            _open.push_back(OpenTable {});
            continue;
        }
        _tables.push_back(TableInfo {});
        _open.push_back(OpenTable {int(_tables.size() - 1), 0, 0});
    }
    // Dropping the deeper entries closes their tables. A paragraph outside a table leaves none, so
    // the next \intbl begins a new table rather than going on with the old one.
    _open.resize(size_t(levels));
    for (const OpenTable& o : _open)
        p.cells.push_back(CellRef {o.table, o.row, o.column});
    // Moves on after the cell has been recorded, so the mark belongs to the cell it ends: in
    // a\cell b\cell the text a goes to column 0 and b to column 1.
    if (cell && !_open.empty())
        _open.back().column = std::min(_open.back().column + 1, MaxCellsPerRow * 4);
    _paragraphs.push_back(std::move(p));
    _paragraphStart = _text.size();
}

// Stores the current row definition under the row just filled and moves to column 0 of the next.
// The definition is taken now, not when the cells were read, so \trowd may stand before or after
// them. Without an open table at that level nothing happens.
void Parser::endRow(bool nested)
{
    const int level = nested ? std::max(2, int(_open.size())) : 1;
    if (int(_open.size()) < level)
        return;
    OpenTable& o = _open[size_t(level - 1)];
    if (o.table >= 0) {
        TableInfo& table = _tables[size_t(o.table)];
        const RowDef& def = _rowDefs[nested ? 1 : 0];
        if (table.rows.size() <= size_t(o.row))
            table.rows.resize(size_t(o.row) + 1);
        table.rows[size_t(o.row)] = def;
    }
    o.row += 1;
    o.column = 0;
    // Tables nested in the finished row end with it.
    _open.resize(size_t(level));
}

// Makes a link of a field whose instruction is HYPERLINK and whose result has text; the result of
// another field stays in the text without a link. The link covers what was appended from \fldrslt
// to the end of the field.
void Parser::finishField(int index)
{
    if (index < 0 || size_t(index) >= _fields.size())
        return;
    const Field& f = _fields[size_t(index)];
    if (f.resultStart < 0 || f.resultStart >= _text.size())
        return;
    QString instruction = f.instruction.trimmed();
    if (!instruction.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return;
    instruction = instruction.mid(9).trimmed();
    // Arguments are words or quoted texts in which a backslash escapes the next character.
    auto takeArgument = [&instruction]() {
        QString arg;
        if (instruction.startsWith(u'"')) {
            qsizetype i = 1;
            for (; i < instruction.size() && instruction.at(i) != u'"'; ++i) {
                if (instruction.at(i) == u'\\' && i + 1 < instruction.size())
                    ++i;
                arg += instruction.at(i);
            }
            instruction = instruction.mid(i + 1).trimmed();
        } else {
            // Without a space the index is -1, and left() then returns the whole text.
            const qsizetype end = instruction.indexOf(u' ');
            arg = instruction.left(end);
            instruction = end < 0 ? QString() : instruction.mid(end + 1).trimmed();
        }
        return arg;
    };
    // For HYPERLINK "a.html" \l "top" the loop sets url to a.html and anchor to top, joined below
    // to a.html#top. A location alone gives #top.
    QString url, anchor;
    while (!instruction.isEmpty()) {
        if (instruction.startsWith(u'\\')) {
            // A switch; \l takes a location inside the document, the others are dropped.
            const QChar kind = instruction.size() > 1 ? instruction.at(1) : QChar();
            // \o and \t bring an argument of their own, which has to be taken out too, or the loop
            // would read it as the address.
            instruction = instruction.mid(2).trimmed();
            if (kind == u'l')
                anchor = takeArgument();
            else if (kind == u'o' || kind == u't')
                takeArgument();
            continue;
        }
        url = takeArgument();
    }
    if (!anchor.isEmpty())
        url += u'#' + anchor;
    if (url.isEmpty())
        return;
    _links.push_back(Link {f.resultStart, _text.size(), url});
}

// Runs after the picture's group is popped, so state() is the group the picture stands in. A
// picture anywhere but in document text is dropped.
void Parser::finishPicture()
{
    if (_pictureExtension.isEmpty() || state().destination != Destination::Text)
        return; // only pictures other programs can show; metafiles are dropped
    // Hex digits are used if there was no binary data; line breaks and other characters between
    // them are filtered out first.
    QByteArray data = _pictureBinary;
    if (data.isEmpty()) {
        QByteArray hex;
        hex.reserve(_pictureHex.size());
        for (char c : std::as_const(_pictureHex))
            if (std::isxdigit(static_cast<unsigned char>(c)))
                hex.append(c);
        data = QByteArray::fromHex(hex);
    }
    if (data.isEmpty())
        return;
    // The offset must be that of the character appended next, so the waiting bytes have to go in
    // before it is taken.
    flushBytes();
    _attachments.push_back(AttachmentRef {_text.size(), {}, data, _pictureExtension});
    appendChar(AttachmentCharacter);
}

// Just notes the name and the place; build() looks the file up. _collected is cleared even if the
// attachment is then dropped.
void Parser::finishAttachment()
{
    QString name = QString::fromUtf8(_collected).trimmed();
    _collected.clear();
    if (state().destination != Destination::Text)
        return;
    flushBytes();
    _attachments.push_back(AttachmentRef {_text.size(), name, {}, {}});
    appendChar(AttachmentCharacter);
}

// ---------------------------------------------------------------------------------------------
// From the parsed pieces to the attributed string

Ref<Color> Parser::colorAt(int index) const
{
    // -1, an index outside the table and an automatic entry all give null, on which build() leaves
    // the colour attribute of the run out.
    if (index < 0 || size_t(index) >= _colors.size() || _colorIsAuto[size_t(index)])
        return nullptr;
    const auto& c = _colors[size_t(index)];
    return Color::colorWithCalibratedRed(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1.0);
}

// Resolves the font in steps: by family and traits, then by full name, then as a font made from
// the name alone. Text that names neither font, size, bold nor italic gets null, and so no font
// attribute.
Ref<Font> Parser::fontFor(const CharFormat& f)
{
    if (f.font < 0 && f.halfPoints < 0 && !f.bold && !f.italic)
        return nullptr;
    const int index = f.font >= 0 ? f.font : _defaultFont;
    const int halfPoints = f.halfPoints > 0 ? f.halfPoints : 24;
    // build() asks once per run; the cache lets runs with the same number, size and traits share
    // one object.
    const auto key = std::make_tuple(index, halfPoints, f.bold, f.italic);
    auto cached = _fontCache.find(key);
    if (cached != _fontCache.end())
        return cached->second;

    const double size = halfPoints / 2.0;
    QString name;
    if (auto it = _fonts.find(index); it != _fonts.end())
        name = it->second.name;
    FontManager& manager = FontManager::sharedFontManager();
    Ref<Font> font;
    if (name.isEmpty()) {
        font = Font::userFontOfSize(size);
    } else {
        const std::uint32_t traits
            = (f.bold ? std::uint32_t(BoldFontMask) : 0u) | (f.italic ? std::uint32_t(ItalicFontMask) : 0u);
        font = manager.fontWithFamily(name, traits, f.bold ? 9 : 5, size);
        if (!font) {
            font = Font::fontWithName(name, size); // "Family-Face" names of the platform's writer
            if (font && f.bold && !font->isBold())
                font = manager.convertFontToHaveTrait(font, BoldFontMask);
            if (font && f.italic && !font->isItalic())
                font = manager.convertFontToHaveTrait(font, ItalicFontMask);
        }
        if (!font) {
            // A font this machine lacks keeps its names, so the text survives a round trip.
            QString family = name, face;
            // Foo-BoldOblique splits into family Foo and face BoldOblique, which is kept as it is
            // for plain text. With \b the face is put together anew as Bold Italic. A plain name
            // without a dash gets Regular.
            const qsizetype dash = name.lastIndexOf(u'-');
            if (dash > 0) {
                family = name.left(dash);
                face = name.mid(dash + 1);
            }
            if (face.isEmpty() || (f.bold || f.italic)) {
                QStringList parts;
                if (f.bold || face.contains(QLatin1String("Bold")))
                    parts << QStringLiteral("Bold");
                if (f.italic || face.contains(QLatin1String("Italic"))
                    || face.contains(QLatin1String("Oblique")))
                    parts << QStringLiteral("Italic");
                face = parts.isEmpty() ? QStringLiteral("Regular") : parts.join(u' ');
            }
            font = Font::fontWithFamilyFace(family, face, size);
        }
    }
    _fontCache.emplace(key, font);
    return font;
}

// Makes a new list object at each call, so styleFor() keeps the results to let paragraphs share
// one. An override that leads to no list or level gives a disc and starts at 1.
Ref<TextList> Parser::listFor(int override, int level)
{
    const ListLevelDef* def = nullptr;
    if (auto o = _overrides.find(override); o != _overrides.end())
        if (auto l = _lists.find(o->second); l != _lists.end() && size_t(level) < l->second.levels.size())
            def = &l->second.levels[size_t(level)];
    QString marker;
    int start = 1;
    bool prepend = false;
    if (def) {
        start = def->startAt;
        prepend = def->hasPrepend;
        marker = def->marker;
        if (marker.isEmpty()) {
            // Word processors give a number format and a level text such as "\0." or a bullet.
            static const char* const formats[]
                = {"{decimal}", "{upper-roman}", "{lower-roman}", "{upper-alpha}", "{lower-alpha}"};
            if (def->nfc >= 0 && def->nfc <= 4) {
                // In the level text, the character whose code is the level stands for the number.
                // At level 1 with nfc 4, character 1 followed by a closing bracket becomes
                // {lower-alpha}). Placeholders of other levels are removed.
                const qsizetype holder = def->text.indexOf(QChar(char16_t(level)));
                const QString format = QString::fromLatin1(formats[def->nfc]);
                if (holder >= 0) {
                    marker = def->text;
                    marker.replace(holder, 1, format);
                    marker.removeIf([](QChar c) { return c.unicode() < 0x20; });
                } else {
                    marker = format + u'.';
                }
            } else {
                // Not one of the five number formats, so the text is taken as a bullet; one that
                // is not listed here becomes a disc.
                const QString bullet = def->text.trimmed();
                if (bullet == QStringLiteral("\u25E6") || bullet == QStringLiteral("o"))
                    marker = QStringLiteral("{circle}");
                else if (bullet == QStringLiteral("\u25AA") || bullet == QStringLiteral("\u25A0")
                    || bullet == QStringLiteral("\uF0A7"))
                    marker = QStringLiteral("{square}");
                else if (bullet == QStringLiteral("-") || bullet == QStringLiteral("\u2013")
                    || bullet == QStringLiteral("\u2043"))
                    marker = QStringLiteral("{hyphen}");
                else
                    marker = QStringLiteral("{disc}");
            }
        }
    } else {
        marker = QStringLiteral("{disc}");
    }
    auto list = TextList::create(marker, prepend ? std::uint32_t(TextList::PrependEnclosingMarker) : 0u);
    list->setStartingItemNumber(start);
    return list;
}

// Builds the style of one paragraph. listStack is carried from call to call, so paragraphs have to
// be passed in document order. Null means that the paragraph needs no style: nothing was set, and
// it has neither cell nor list.
Ref<ParagraphStyle> Parser::styleFor(
    const Paragraph& p, std::vector<Ref<TextList>>& listStack, std::vector<int>& listStackOverride)
{
    const ParaFormat& f = p.format;
    // Lists continue while consecutive paragraphs name the same list; a level reached again
    // after deeper levels continues its list, a new deeper level starts one.
    if (f.listOverride > 0) {
        // Level 0 needs one list and level 2 needs three, as the outer lists are in the stack as
        // well.
        const size_t depth = size_t(f.listLevel) + 1;
        if (!listStackOverride.empty() && listStackOverride.front() != f.listOverride) {
            listStack.clear();
            listStackOverride.clear();
        }
        // For levels 0, 1, 0, 1 the third paragraph goes on with the first list, while the fourth
        // gets a new inner list, because this resize has thrown the old one away.
        if (listStack.size() > depth) {
            listStack.resize(depth);
            listStackOverride.resize(depth);
        }
        while (listStack.size() < depth) {
            listStack.push_back(listFor(f.listOverride, int(listStack.size())));
            listStackOverride.push_back(f.listOverride);
        }
    } else {
        // A paragraph without \ls ends the lists, so the same \ls after it starts with a new list
        // object.
        listStack.clear();
        listStackOverride.clear();
    }
    if (!f.touched && p.cells.empty() && listStack.empty())
        return nullptr;

    auto style = ParagraphStyle::create();
    if (f.alignment >= 0)
        style->setAlignment(TextAlignment(f.alignment));
    style->setHeadIndent(twipsToPoints(f.leftIndent));
    // The first line indent is relative to the left one: \li720\fi-360 gives 36 and 18 points. The
    // value is widened before adding, so two large numbers cannot overflow.
    style->setFirstLineHeadIndent(twipsToPoints(std::int64_t(f.leftIndent) + f.firstIndent));
    // The right indent counts inwards from the right edge, which the style expresses as a negative
    // tail indent.
    style->setTailIndent(f.tailIndent ? twipsToPoints(*f.tailIndent) : -twipsToPoints(f.rightIndent));
    style->setParagraphSpacingBefore(twipsToPoints(f.spaceBefore));
    style->setParagraphSpacing(twipsToPoints(f.spaceAfter));
    // \sl has three meanings. With \slmult1 it is a multiple of 240, so 360 is 1.5 lines;
    // otherwise a positive value is a minimum height, and a negative one an exact height, set as
    // both minimum and maximum.
    if (f.sl != 0) {
        if (f.slMult)
            style->setLineHeightMultiple(std::abs(f.sl) / 240.0);
        else if (f.sl > 0)
            style->setMinimumLineHeight(twipsToPoints(f.sl));
        else {
            style->setMinimumLineHeight(twipsToPoints(-std::int64_t(f.sl)));
            style->setMaximumLineHeight(twipsToPoints(-std::int64_t(f.sl)));
        }
    }
    // The exact heights come after \sl on purpose of order: a value given here replaces the one
    // \sl has set.
    if (f.minimumHeight)
        style->setMinimumLineHeight(twipsToPoints(*f.minimumHeight));
    if (f.maximumHeight)
        style->setMaximumLineHeight(twipsToPoints(*f.maximumHeight));
    if (f.leading)
        style->setLineSpacing(twipsToPoints(*f.leading));
    style->setDefaultTabInterval(twipsToPoints(f.defaultTab));
    auto tabs = Array::create();
    for (const TabStop& t : f.tabs)
        tabs->addObject(Value(TextTab::create(t.type, twipsToPoints(t.position))));
    style->setTabStops(tabs);
    style->setTextLists(listStack);
    return style;
}

// Turns the gathered offsets into objects, each kind after those it depends on: tables, cell
// blocks, paragraph styles, attachments, run attributes and last the string. It is meant to run
// once, after the last token, since it sorts _links and fills defaults into _documentAttributes.
Ref<AttributedString> Parser::build()
{
    // Tables: one TextTable per table read, one block per cell.
    std::vector<Ref<TextTable>> tables(_tables.size());
    std::map<std::tuple<int, int, int>, Ref<TextTableBlock>> blocks;
    for (const Paragraph& p : _paragraphs)
        for (const CellRef& c : p.cells)
            if (c.table >= 0) {
                Ref<TextTable>& table = tables[size_t(c.table)];
                if (!table) {
                    table = TextTable::create();
                    const auto& rows = _tables[size_t(c.table)].rows;
                    // The layout of the whole table follows its first row.
                    table->setLayoutAlgorithm(!rows.empty() && rows.front().automatic
                            ? TextTable::LayoutAlgorithm::Automatic
                            : TextTable::LayoutAlgorithm::Fixed);
                }
                // The widest row decides: a cell in column 3 makes at least four columns.
                table->setNumberOfColumns(std::max(table->numberOfColumns(), c.column + 1));
            }
    auto blockFor = [&](const CellRef& c) -> Ref<TextBlock> {
        // Paragraphs with the same table, row and column share one block object, which makes them
        // one cell.
        const auto key = std::make_tuple(c.table, c.row, c.column);
        auto it = blocks.find(key);
        if (it != blocks.end())
            return it->second;
        auto block = TextTableBlock::create(tables[size_t(c.table)], c.row, 1, c.column, 1);
        const auto& rows = _tables[size_t(c.table)].rows;
        // A cell that the row definition does not cover keeps a bare block.
        if (size_t(c.row) < rows.size() && size_t(c.column) < rows[size_t(c.row)].cells.size()) {
            const RowDef& row = rows[size_t(c.row)];
            const CellDef& cell = row.cells[size_t(c.column)];
            // Right edges are turned into a width: after a cell ending at 1440, one ending at 4320
            // is 2880 twips or 144 points wide. The first cell is measured from \trleft, and a
            // positive \clwWidth takes precedence.
            const int previous = c.column > 0 ? row.cells[size_t(c.column - 1)].right : row.left;
            const int width = cell.width > 0 ? cell.width : cell.right - previous;
            if (width > 0)
                block->setValue(
                    twipsToPoints(width), TextBlock::ValueType::Absolute, TextBlock::Dimension::Width);
            if (Ref<Color> background = colorAt(cell.background))
                block->setBackgroundColor(background);
            block->setVerticalAlignment(TextBlock::VerticalAlignment(cell.verticalAlignment));
            for (int e = 0; e < 4; ++e) {
                const BorderDef& b = cell.borders[e];
                // A border needs both the edge word and a width; \clbrdrl without \brdrw sets
                // nothing.
                if (b.present && b.widthTwips > 0) {
                    block->setWidth(twipsToPoints(b.widthTwips), TextBlock::ValueType::Absolute,
                        TextBlock::Layer::Border, TextBlock::Edge(e));
                    if (Ref<Color> color = colorAt(b.color))
                        block->setBorderColor(color, TextBlock::Edge(e));
                }
                if (cell.padding[e] >= 0)
                    block->setWidth(twipsToPoints(cell.padding[e]), TextBlock::ValueType::Absolute,
                        TextBlock::Layer::Padding, TextBlock::Edge(e));
            }
        }
        blocks.emplace(key, block);
        return block;
    };

    // Paragraph styles, one per paragraph (shared by equal neighbours would be nicer but the
    // string joins equal runs anyway).
    std::vector<Ref<ParagraphStyle>> styles(_paragraphs.size());
    {
        // Declared outside the loop so that lists run on from one paragraph to the next.
        std::vector<Ref<TextList>> listStack;
        std::vector<int> listStackOverride;
        for (size_t i = 0; i < _paragraphs.size(); ++i) {
            const Paragraph& p = _paragraphs[i];
            Ref<ParagraphStyle> style = styleFor(p, listStack, listStackOverride);
            if (style && !p.cells.empty()) {
                std::vector<Ref<TextBlock>> cellBlocks;
                // The outermost table comes first. Cells past the table limit have no table and
                // are left out.
                for (const CellRef& c : p.cells)
                    if (c.table >= 0)
                        cellBlocks.push_back(blockFor(c));
                style->setTextBlocks(std::move(cellBlocks));
            }
            styles[i] = style;
        }
    }

    // Attachments by position.
    std::map<qsizetype, Ref<TextAttachment>> attachments;
    int pictureNumber = 0;
    for (const AttachmentRef& a : _attachments) {
        Ref<FileWrapper> wrapper;
        if (!a.fileName.isEmpty()) {
            // The name comes from the document, so it is looked up only if isSafeChildName()
            // accepts it. A refused name, a lookup without result or a null folder gives an empty
            // file under that name, which keeps the attachment's place in the text.
            if (_folder && FileWrapper::isSafeChildName(a.fileName))
                wrapper = _folder->fileWrapperNamed(a.fileName);
            if (!wrapper) {
                note(QStringLiteral("the attached file \"%1\" is missing").arg(a.fileName));
                wrapper = FileWrapper::regularFileWithContents(QByteArray());
            }
            wrapper->setPreferredFilename(a.fileName);
        } else {
            wrapper = FileWrapper::regularFileWithContents(a.pictureData);
            // Embedded pictures have no name and are numbered among themselves: Picture 1.png,
            // then Picture 2.jpg.
            wrapper->setPreferredFilename(
                QStringLiteral("Picture %1.%2").arg(++pictureNumber).arg(a.pictureExtension));
        }
        attachments[a.position] = TextAttachment::create(wrapper);
    }

    // One sweep over the boundaries of runs, paragraphs, links and attachments; each segment is
    // appended with its whole dictionary, so building stays linear in the text.
    std::vector<Ref<Dictionary>> runAttributes(_runs.size());
    // One dictionary per run, made ahead because a run can be cut into several segments. A value
    // at its default is not entered.
    for (size_t i = 0; i < _runs.size(); ++i) {
        const CharFormat& f = _runs[i].format;
        auto d = Dictionary::create();
        if (Ref<Font> font = fontFor(f))
            d->setObject(Value(font), FontAttributeName);
        if (Ref<Color> c = colorAt(f.foreground))
            d->setObject(Value(c), ForegroundColorAttributeName);
        if (Ref<Color> c = colorAt(f.background))
            d->setObject(Value(c), BackgroundColorAttributeName);
        if (f.kernTwips != 0)
            d->setObject(Value(twipsToPoints(f.kernTwips)), KernAttributeName);
        if (f.ligature >= 0)
            d->setObject(Value(f.ligature), LigatureAttributeName);
        if (f.obliqueness != 0)
            d->setObject(Value(f.obliqueness / 1000.0), ObliquenessAttributeName);
        if (f.superscript != 0)
            d->setObject(Value(f.superscript), SuperscriptAttributeName);
        // The expansion is stored as a natural logarithm: 100 percent would be 0 and is left out,
        // 200 gives about 0.69.
        if (f.scalePercent != 100)
            d->setObject(Value(std::log(f.scalePercent / 100.0)), ExpansionAttributeName);
        if (f.up != 0)
            d->setObject(Value(f.up / 2.0), BaselineOffsetAttributeName);
        if (f.underline != 0)
            d->setObject(Value(f.underline), UnderlineStyleAttributeName);
        if (f.shadow)
            d->setObject(Value(Shadow::create(QSizeF(twipsToPoints(f.shadowX), twipsToPoints(f.shadowY)),
                             twipsToPoints(f.shadowBlur), colorAt(f.shadowColor))),
                ShadowAttributeName);
        if (Ref<Color> c = colorAt(f.strikeColor))
            d->setObject(Value(c), StrikethroughColorAttributeName);
        if (f.strike != 0)
            d->setObject(Value(f.strike), StrikethroughStyleAttributeName);
        if (Ref<Color> c = colorAt(f.strokeColor))
            d->setObject(Value(c), StrokeColorAttributeName);
        if (f.strokeWidth != 0)
            d->setObject(Value(f.strokeWidth / 100.0), StrokeWidthAttributeName);
        if (Ref<Color> c = colorAt(f.underlineColor))
            d->setObject(Value(c), UnderlineColorAttributeName);
        runAttributes[i] = d;
    }

    // Links are recorded as their fields close, inner ones before outer; the sweep below goes
    // forward only and needs them by start.
    std::sort(_links.begin(), _links.end(), [](const Link& a, const Link& b) { return a.start < b.start; });
    auto result = AttributedString::create();
    const qsizetype length = _text.size();
    size_t run = 0, paragraph = 0, link = 0;
    auto attachment = attachments.begin();
    qsizetype position = 0;
    // For the text abcd and a line feed, with bold from 2 on and a link from 1 to 3, the segments
    // are 0 to 1, 1 to 2, 2 to 3 and 3 to 5. Within a segment no attribute changes.
    while (position < length) {
        while (run + 1 < _runs.size() && _runs[run + 1].start <= position)
            ++run;
        while (paragraph + 1 < _paragraphs.size() && _paragraphs[paragraph].end <= position)
            ++paragraph;
        while (link < _links.size() && _links[link].end <= position)
            ++link;
        qsizetype next = length;
        if (run + 1 < _runs.size())
            next = std::min(next, _runs[run + 1].start);
        if (paragraph < _paragraphs.size() && _paragraphs[paragraph].end > position)
            next = std::min(next, _paragraphs[paragraph].end);
        const bool inLink = link < _links.size() && _links[link].start <= position;
        if (link < _links.size())
            next = std::min(next, inLink ? _links[link].end : _links[link].start);
        while (attachment != attachments.end() && attachment->first < position)
            ++attachment;
        const bool atAttachment = attachment != attachments.end() && attachment->first == position;
        // The attachment attribute is for its one character alone, so the segment ends right after
        // it.
        if (atAttachment)
            next = position + 1;
        else if (attachment != attachments.end())
            next = std::min(next, attachment->first);
        // Guarantees that the loop moves on by at least one character.
        if (next <= position)
            next = position + 1;

        // Copied, because the segment adds its own style, link or attachment and the run's
        // dictionary may serve other segments too.
        Ref<Dictionary> d = _runs.empty() ? Dictionary::create() : runAttributes[run]->mutableCopy();
        if (paragraph < _paragraphs.size() && styles[paragraph])
            d->setObject(Value(styles[paragraph]), ParagraphStyleAttributeName);
        if (inLink)
            d->setObject(Value(_links[link].url), LinkAttributeName);
        // The character can be absent, for example when the picture stood in hidden text; the
        // attachment is then left out.
        if (atAttachment && _text.at(position) == QChar(AttachmentCharacter))
            d->setObject(Value(attachment->second), AttachmentAttributeName);
        AttributedString piece(_text.mid(position, next - position), d);
        result->appendAttributedString(piece);
        position = next;
    }

    // Page and view sizes; the margins the platform assumes when a document names none.
    if (_paperWidth > 0 && _paperHeight > 0)
        _documentAttributes->setObject(
            Value::size(QSizeF(twipsToPoints(_paperWidth), twipsToPoints(_paperHeight))),
            PaperSizeDocumentAttribute);
    else
        _documentAttributes->setObject(Value::size(QSizeF(612, 792)), PaperSizeDocumentAttribute);
    // In points: 1.25 inches at the sides, 1 inch at top and bottom. A margin the document states,
    // even 0, stays.
    const std::pair<const QString*, double> margins[]
        = {{&LeftMarginDocumentAttribute, 90}, {&RightMarginDocumentAttribute, 90},
            {&TopMarginDocumentAttribute, 72}, {&BottomMarginDocumentAttribute, 72}};
    for (const auto& [key, fallback] : margins)
        if (!_documentAttributes->containsKey(*key))
            _documentAttributes->setObject(Value(fallback), *key);
    // A view size needs both numbers and has no default; without them the attribute is missing.
    if (_viewWidth > 0 && _viewHeight > 0)
        _documentAttributes->setObject(
            Value::size(QSizeF(twipsToPoints(_viewWidth), twipsToPoints(_viewHeight))),
            ViewSizeDocumentAttribute);
    return result;
}

// Passes over leading spaces, tabs and line ends, then wants the five characters {\rtf exactly, in
// lower case. Empty or shorter data fails the comparison.
bool looksLikeRtf(const QByteArray& data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

} // namespace

namespace rtf {

// Returns null for data that does not start like RTF, and documentAttributes is then left alone.
// Other data goes through the parser, after which error lists the problems met, or is empty if
// there were none.
Ref<AttributedString> read(
    const QByteArray& data, const FileWrapper* folder, Ref<Dictionary>* documentAttributes, QString* error)
{
    if (error)
        error->clear();
    if (!looksLikeRtf(data)) {
        if (error)
            *error = QStringLiteral("not an RTF document");
        return nullptr;
    }
    Parser parser(data, folder);
    return parser.run(documentAttributes, error);
}

} // namespace rtf

// Without a folder, files named by \NeXTGraphic cannot be found; they become empty attachments,
// with a note in error.
Ref<AttributedString> attributedStringWithRTF(
    const QByteArray& data, Ref<Dictionary>* documentAttributes, QString* error)
{
    return rtf::read(data, nullptr, documentAttributes, error);
}

} // namespace ziv
