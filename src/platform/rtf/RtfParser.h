// The RTF reader's parser: the state it keeps while reading and the pieces it collects, shared
// by the reading (RtfReader.cpp) and the building of the attributed string (RtfReaderBuild.cpp).
// Internal to the reader.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/rtf/RtfTokenizer.h"

#include <QHash>
#include <QStringDecoder>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace ziv::rtf::detail {

using rtf::Token;
using Kind = Token::Kind;

// Bounds that keep hostile input from costing more than it is worth.
// Word processors nest a thousand groups deep at times (lists in tables in fields); each level
// keeps a state of some hundred bytes.
constexpr int MaxGroupDepth = 4096;
constexpr int MaxCellsPerRow = 256;
constexpr int MaxTableEntries = 32768; // fonts, colours, lists
constexpr int MaxTabStops = 256;
constexpr int MaxListLevels = 9;
constexpr qsizetype MaxCollectedText = 1 << 20; // font names, field instructions, file names

// A length in twips, within a page and then some (about 700 inches either way): hostile values
// near the int range would overflow the sums and differences of table and indent geometry.
constexpr int MaxTwips = 1'000'000;
inline int clampedTwips(int twips)
{
    return twips < -MaxTwips ? -MaxTwips : twips > MaxTwips ? MaxTwips : twips;
}

inline double twipsToPoints(std::int64_t twips)
{
    return double(twips) / 20.0;
}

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

struct ParaFormat {
    int alignment = -1; // TextAlignment, -1 natural
    int leftIndent = 0, rightIndent = 0, firstIndent = 0; // twips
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

struct CellDef {
    int right = 0; // \cellx
    int width = 0; // \clwWidth when in twips
    int background = -1;
    int verticalAlignment = 0;
    BorderDef borders[4]; // MinX, MinY, MaxX, MaxY
    int padding[4] = {-1, -1, -1, -1};
};

struct RowDef {
    std::vector<CellDef> cells;
    CellDef pending;
    int pendingBorder = -1; // edge the next \brdr* words describe; -1 none
    bool automatic = false;
    int left = 0;
};

struct CellRef {
    int table = -1;
    int row = 0;
    int column = 0;
};

struct Paragraph {
    qsizetype start = 0, end = 0;
    ParaFormat format;
    std::vector<CellRef> cells; // outermost first
};

struct Run {
    qsizetype start = 0;
    CharFormat format;
    int link = -1;
};

struct TableInfo {
    std::vector<RowDef> rows;
};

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

struct AttachmentRef {
    qsizetype position;
    QString fileName;
    QByteArray pictureData;
    QString pictureExtension;
};

struct FontEntry {
    QString name;
    int charset = -1;
    int codePage = 0;
};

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

struct Field {
    QString instruction;
    qsizetype resultStart = -1;
};

// Turns the token stream into text, runs, paragraphs, tables, lists, links and attachments.
class Parser {
public:
    Parser(const QByteArray& data, const FileWrapper* folder)
        : _data(data)
        , _tokens(data)
        , _folder(folder)
    {
    }

    Ref<AttributedString> run(Ref<Dictionary>* documentAttributes, QString* error);

private:
    GroupState& state() { return _stack.back(); }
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
    int _overflowDepth = 0;
    bool _pendingStar = false;
    int _skipCount = 0; // fallback characters after \u still to skip

    QString _text;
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

bool looksLikeRtf(const QByteArray& data);

} // namespace ziv::rtf::detail
