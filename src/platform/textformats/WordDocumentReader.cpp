/*
 * Turns the bytes of a Word 97-2003 document into an attributed string, and on request gives its
 * page size and margins. The compound file yields two streams: the main one with a header and the
 * text, and a table stream whose parts the header locates by offset and length. The piece table is
 * read first and gives the characters, each with its position in the main stream; that position
 * later finds the character's and the paragraph's property run. Styles must be read before the
 * builder resolves any of them, since resolved styles are cached. The last loop walks the text
 * paragraph by paragraph, follows fields and gathers text and attribute ranges, which are applied
 * to the string at the end.
 */
#include "platform/textformats/WordDocumentReader.h"

#include "platform/rtf/RtfReader.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/textformats/CompoundFile.h"
#include "platform/textformats/WordFormatting.h"
#include "platform/files/ErrorOut.h"

#include <QColor>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>

namespace ziv {

namespace {

// Offsets in the file information block at the start of the "WordDocument" stream.
constexpr qsizetype FibIdent = 0x00;
constexpr qsizetype FibVersion = 0x02;
constexpr qsizetype FibFlags = 0x0A;
constexpr qsizetype FibTextLength = 0x4C; // ccpText
constexpr qsizetype FibPairCount = 0x98; // cbRgFcLcb
// Each pair takes eight bytes, an offset and then a length, so pair 33 starts at 0x9A + 8 * 33 =
// 418.
constexpr qsizetype FibPairs = 0x9A;
// Indices of the (offset, length) pairs used, into the table stream.
constexpr int PairStyles = 1;
constexpr int PairSections = 6;
constexpr int PairCharacterPages = 12;
constexpr int PairParagraphPages = 13;
constexpr int PairFonts = 15;
constexpr int PairPieces = 33;

constexpr std::uint16_t WordIdent = 0xA5EC;
constexpr std::uint16_t Word97Version = 0x00C1;
constexpr std::uint16_t FlagEncrypted = 0x0100;
constexpr std::uint16_t FlagTableStream1 = 0x0200;
constexpr qsizetype PageSize = 512; // formatted disk pages
// Bounds the number of styles in one chain of bases, whatever the file claims.
constexpr int MaxStyleDepth = 32;
constexpr int MaxFieldDepth = 64;
constexpr int MaxTabStops = 64;

// A twentieth of a point is the file's unit for lengths: 1440 gives 72 points, one inch.
double twips(int value)
{
    return value / 20.0;
}

// Little-endian reads that answer 0 outside the data, so a caller needs its own check with has()
// only where 0 would be taken for a real value. It holds a reference: the byte array must outlive
// it.
struct Bytes {
    const QByteArray& data;
    // Subtracting the length from the size, rather than adding it to the offset, keeps a huge
    // offset from overflowing the sum.
    bool has(qsizetype at, qsizetype length) const { return at >= 0 && length >= 0 && at <= data.size() - length; }
    std::uint8_t u8(qsizetype at) const { return has(at, 1) ? std::uint8_t(data.at(at)) : 0; }
    std::uint16_t u16(qsizetype at) const
    {
        return has(at, 2) ? qFromLittleEndian<std::uint16_t>(data.constData() + at) : 0;
    }
    std::uint32_t u32(qsizetype at) const
    {
        return has(at, 4) ? qFromLittleEndian<std::uint32_t>(data.constData() + at) : 0;
    }
    // The same two bytes taken as signed: 0xFFFF gives -1.
    std::int16_t s16(qsizetype at) const { return std::int16_t(u16(at)); }
};

// ---- Property modifiers ----

struct Sprm {
    // The code names the property, and its top three bits tell the size of the operand, so codes
    // nobody handles can still be stepped over.
    std::uint16_t code;
    // A view into the list being walked, valid only as long as that list's bytes. The readers
    // below answer 0 when the operand is shorter than they need.
    QByteArrayView operand; // a variable operand starts at its length
    int u8() const { return operand.isEmpty() ? 0 : std::uint8_t(operand[0]); }
    int s16() const
    {
        return operand.size() >= 2 ? std::int16_t(std::uint8_t(operand[0]) | (std::uint8_t(operand[1]) << 8)) : 0;
    }
    std::uint32_t u32() const
    {
        return operand.size() >= 4 ? qFromLittleEndian<std::uint32_t>(operand.data()) : 0;
    }
};

// Walks a list of modifiers, each a two-byte code with its operand behind it, and calls apply in
// file order; later ones override earlier ones. The walk ends without an error at the first
// operand that runs past the list, and what was applied before stays. Bytes 35 08 01, for example,
// are code 0x0835 with the one-byte operand 1.
template<class F> void forEachSprm(QByteArrayView grpprl, F&& apply)
{
    qsizetype i = 0;
    const qsizetype n = grpprl.size();
    auto byteAt = [&](qsizetype at) { return std::uint8_t(grpprl[at]); };
    while (i + 2 <= n) {
        const std::uint16_t code = std::uint16_t(byteAt(i) | (byteAt(i + 1) << 8));
        i += 2;
        qsizetype size = 0;
        // Code 0x4A43 shifted by 13 gives 2, a two-byte operand; 0x6870 gives 3, four bytes;
        // 0xC60D gives 6, an operand that carries its own length.
        switch (code >> 13) {
        case 0:
        case 1:
            size = 1;
            break;
        case 2:
        case 4:
        case 5:
            size = 2;
            break;
        case 3:
            size = 4;
            break;
        case 7:
            size = 3;
            break;
        default: // variable
            // These two codes have a two-byte length that counts one more than the bytes after it,
            // so the whole operand takes length + 1 bytes: a length of 5 means two length bytes
            // and four more.
            if (code == 0xD608 || code == 0xD606) {
                if (i + 2 > n)
                    return;
                size = qsizetype(byteAt(i) | (byteAt(i + 1) << 8)) + 1;
            } else {
                // With 255 in its first byte this code's operand has no plain length, so the start
                // of the next modifier is unknown and the walk must end.
                if (i + 1 > n || (code == 0xC615 && byteAt(i) == 255))
                    return;
                // The length byte does not count itself, hence the one more; it stays in the
                // operand, so the data proper starts at index 1.
                size = qsizetype(byteAt(i)) + 1;
            }
            break;
        }
        if (i + size > n)
            return;
        apply(Sprm {code, grpprl.sliced(i, size)});
        i += size;
    }
}

// ---- Properties ----

struct CharProps {
    // Index into the font table; -1 stands for no font and makes fontFor pass on an empty name.
    int font = -1;
    // Sizes are counted in half points, so 20 is 10 points.
    int halfPoints = 20;
    bool bold = false, italic = false, strike = false, doubleStrike = false, hidden = false;
    int underline = 0;
    int script = 0; // 1 superscript, 2 subscript
    // Empty means automatic: no colour attribute is written for it.
    std::optional<QRgb> color;
    std::optional<QRgb> highlight;
    int characterStyle = -1;
};

// Lengths are in twips. The first line's indent is relative to the left one and may be negative,
// for a hanging indent.
struct ParaProps {
    int alignment = 0; // 0 left, 1 centre, 2 right, 3 justified
    int left = 0, firstLine = 0, right = 0, before = 0, after = 0;
    std::vector<std::pair<int, int>> tabs; // position, kind
    // Set on the paragraph that only closes a table row; the main loop leaves such a paragraph
    // out.
    bool rowEnd = false;
};

// Looks up one of the sixteen fixed colours, numbered from 1; 6 is red, for example. 0 is
// automatic and gives no colour, as does a number past the table, so entry 0 is a mere placeholder
// that keeps the indices aligned.
std::optional<QRgb> colorOfIco(int ico)
{
    static const std::array<QRgb, 17> table = {0, qRgb(0, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 255), qRgb(0, 255, 0),
        qRgb(255, 0, 255), qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(255, 255, 255), qRgb(0, 0, 128),
        qRgb(0, 128, 128), qRgb(0, 128, 0), qRgb(128, 0, 128), qRgb(128, 0, 0), qRgb(128, 128, 0),
        qRgb(128, 128, 128), qRgb(192, 192, 192)};
    if (ico <= 0 || ico >= int(table.size()))
        return std::nullopt;
    return table[size_t(ico)];
}

// Toggles: 0 off, 1 on, 0x80 as the style has it, 0x81 the opposite of the style.
bool toggle(int operand, bool current, bool style)
{
    // With a bold style, 0x81 gives not bold and 0x80 gives bold, whatever the current value is.
    // An unknown operand changes nothing.
    switch (operand) {
    case 0:
        return false;
    case 1:
        return true;
    case 0x80:
        return style;
    case 0x81:
        return !style;
    default:
        return current;
    }
}

// Applies one modifier to p. The style argument is the formatting below the list being applied,
// which toggles refer to; callers pass a copy made before the list starts, because p changes while
// the list runs. Unknown codes are ignored.
void applyCharSprm(CharProps& p, const CharProps& style, const Sprm& s)
{
    switch (s.code) {
    case 0x0835:
        p.bold = toggle(s.u8(), p.bold, style.bold);
        break;
    case 0x0836:
        p.italic = toggle(s.u8(), p.italic, style.italic);
        break;
    case 0x0837:
        p.strike = toggle(s.u8(), p.strike, style.strike);
        break;
    case 0x2A53:
        p.doubleStrike = toggle(s.u8(), p.doubleStrike, style.doubleStrike);
        break;
    case 0x083C:
        p.hidden = toggle(s.u8(), p.hidden, style.hidden);
        break;
    case 0x2A3E:
        p.underline = s.u8();
        break;
    case 0x4A43:
        // Zero and negative sizes are ignored, which keeps the inherited size; large ones are held
        // to 3276 half points, 1638 points.
        if (s.s16() > 0)
            p.halfPoints = std::min(s.s16(), 3276);
        break;
    case 0x2A42:
        p.color = colorOfIco(s.u8());
        break;
    case 0x6870: {
        const std::uint32_t cv = s.u32();
        // The bytes are red, green, blue and a flag, so 0x000000FF is pure red; a flag of 0xFF
        // asks for the automatic colour and drops an inherited one.
        if ((cv >> 24) == 0xFF)
            p.color.reset();
        else
            p.color = qRgb(int(cv & 0xFF), int((cv >> 8) & 0xFF), int((cv >> 16) & 0xFF));
        break;
    }
    case 0x2A0C:
        p.highlight = colorOfIco(s.u8());
        break;
    case 0x2A48:
        p.script = s.u8();
        break;
    case 0x4A4F:
        // The cast reads the index as unsigned, so a large one does not turn into the -1 that
        // means no font.
        p.font = std::uint16_t(s.s16());
        break;
    case 0x4A30:
        p.characterStyle = std::uint16_t(s.s16());
        break;
    default:
        break;
    }
}

// Takes no style argument, unlike its character counterpart: paragraph properties have no toggles,
// and each value simply replaces the one before. Where two codes share a case, either of them sets
// the same property.
void applyParaSprm(ParaProps& p, const Sprm& s)
{
    switch (s.code) {
    case 0x2403:
    case 0x2461:
        // The clamp matters beyond this place: paragraphStyle uses the value as an index into a
        // table of four.
        p.alignment = std::clamp(s.u8(), 0, 3);
        break;
    case 0x840F:
    case 0x845E:
        p.left = s.s16();
        break;
    case 0x8411:
    case 0x8460:
        p.firstLine = s.s16();
        break;
    case 0x840E:
    case 0x845D:
        p.right = s.s16();
        break;
    case 0xA413:
        // Spacing is read as unsigned, so 0x8000 is 32768 twips and not a negative number.
        p.before = std::max(0, int(std::uint16_t(s.s16())));
        break;
    case 0xA414:
        p.after = std::max(0, int(std::uint16_t(s.s16())));
        break;
    case 0x2447:
    case 0x244C:
        p.rowEnd = s.u8() != 0;
        break;
    // After the length byte come the number of deleted stops and their positions, then the number
    // of added stops, all their positions and all their kinds. Bytes 05 00 01 D0 02 01 delete
    // nothing and add one stop at 0x02D0 = 720 twips of kind 1, centred.
    case 0xC60D: { // tab stops deleted, then added
        const QByteArrayView o = s.operand;
        qsizetype i = 1;
        auto byte = [&](qsizetype at) { return at < o.size() ? int(std::uint8_t(o[at])) : 0; };
        auto s16 = [&](qsizetype at) { return int(std::int16_t(byte(at) | (byte(at + 1) << 8))); };
        const int deleted = byte(i++);
        for (int k = 0; k < deleted && i + 2 <= o.size(); ++k, i += 2) {
            const int position = s16(i);
            std::erase_if(p.tabs, [position](const auto& tab) { return tab.first == position; });
        }
        const int added = byte(i++);
        // Each added stop takes three bytes, two for the position and one for the kind. If they do
        // not all fit, none is added; the deletions stay, and erasing has left the list sorted.
        if (i + 3 * qsizetype(added) > o.size())
            break;
        for (int k = 0; k < added; ++k) {
            const int position = s16(i + 2 * k);
            const int kind = byte(i + 2 * added + k) & 0x07;
            // A stop added where one already stands replaces it, so positions stay unique.
            std::erase_if(p.tabs, [position](const auto& tab) { return tab.first == position; });
            if (kind != 4 && p.tabs.size() < size_t(MaxTabStops)) // 4 is a bar, not a stop
                p.tabs.emplace_back(position, kind);
        }
        std::sort(p.tabs.begin(), p.tabs.end());
        break;
    }
    default:
        break;
    }
}

// ---- Styles ----

struct Style {
    int kind = 0; // 1 paragraph, 2 character
    // The index of the style this one builds on; 0x0FFF means none.
    int base = 0x0FFF;
    QByteArray paragraphSprms, characterSprms;
};

struct ResolvedStyle {
    ParaProps para;
    CharProps chars;
    // Kept beside the merged values because a character style must be laid over whatever paragraph
    // style it meets, and only its own modifiers tell which properties it really sets.
    std::vector<QByteArray> characterChain; // the character sprms of the style and its bases, base first
};

// Holds the style sheet as raw modifier lists and merges a style with its bases when it is first
// asked for. Call read() once and before resolved(): a cached result does not notice styles that
// are added later.
class Styles {
public:
    void read(const Bytes& table, qsizetype at, qsizetype length)
    {
        if (!table.has(at, length) || length < 2)
            return;
        const qsizetype end = at + length;
        const qsizetype headerLength = table.u16(at);
        const qsizetype header = at + 2;
        if (headerLength < 4 || header + headerLength > end)
            return;
        const int count = table.u16(header);
        const int baseLength = table.u16(header + 2);
        if (headerLength >= 14)
            defaultFont = table.u16(header + 12);
        qsizetype p = header + headerLength;
        for (int istd = 0; istd < count && p + 2 <= end; ++istd) {
            const qsizetype size = table.u16(p);
            const qsizetype entry = p + 2;
            // The next entry is found from the size alone, before the contents are looked at, so a
            // damaged entry cannot shift those after it.
            p = entry + size;
            Style style;
            if (size >= 10 && p <= end) {
                // One word holds both: the low four bits are the kind, the upper twelve the base.
                // 0x0012 is a character style based on style 1, and 0xFFF1 a paragraph style
                // without a base.
                style.kind = table.u16(entry + 2) & 0x0F;
                style.base = table.u16(entry + 2) >> 4;
                const int upxCount = table.u16(entry + 4) & 0x0F;
                qsizetype q = entry + baseLength;
                const qsizetype nameLength = table.u16(q);
                // Steps over the length word, the two-byte characters of the name and its closing
                // zero: for a name of six characters 2 + 2 * 7 = 16 bytes.
                q += 2 + 2 * (nameLength + 1);
                for (int u = 0; u < upxCount && q + 2 <= p; ++u) {
                    q += (q - entry) & 1; // each property group starts on an even offset
                    const qsizetype upx = table.u16(q);
                    q += 2;
                    if (q + upx > p)
                        break;
                    const QByteArray group = table.data.mid(q, upx);
                    // A paragraph style has its paragraph modifiers first, behind two bytes of
                    // style index, and its character modifiers second; a character style has only
                    // the latter, in its first group. Other groups and kinds are stepped over.
                    if (style.kind == 1 && u == 0)
                        style.paragraphSprms = group.size() >= 2 ? group.mid(2) : QByteArray(); // after its istd
                    else if ((style.kind == 1 && u == 1) || (style.kind == 2 && u == 0))
                        style.characterSprms = group;
                    q += upx;
                }
            }
            // Empty and damaged entries are stored too, as styles that change nothing, since a
            // style is known by its place in the list.
            _styles.push_back(style);
        }
    }

    // Merges the style with its bases and caches the result. The reference stays valid while
    // others are added, as a std::map does not move its elements. An index outside the sheet gives
    // the default properties with the default font.
    const ResolvedStyle& resolved(int istd)
    {
        auto found = _resolved.find(istd);
        if (found != _resolved.end())
            return found->second;
        ResolvedStyle result;
        // Bases are followed a bounded number of steps, so a loop of bases ends.
        std::vector<int> chain;
        for (int at = istd; at >= 0 && at < int(_styles.size()) && at != 0x0FFF && int(chain.size()) < MaxStyleDepth;
             at = _styles[size_t(at)].base) {
            if (std::find(chain.begin(), chain.end(), at) != chain.end())
                break;
            chain.push_back(at);
        }
        // The chain was gathered from the style up to its last base; applying it the other way
        // round lets each style override what it builds on.
        std::reverse(chain.begin(), chain.end());
        result.chars.font = defaultFont;
        for (const int at : chain) {
            const Style& style = _styles[size_t(at)];
            forEachSprm(style.paragraphSprms, [&](const Sprm& s) { applyParaSprm(result.para, s); });
            result.characterChain.push_back(style.characterSprms);
            // Toggles in this style refer to what its bases gave: if the base is bold, 0x81 here
            // turns bold off, even when the list has changed bold before.
            const CharProps before = result.chars;
            forEachSprm(style.characterSprms, [&](const Sprm& s) { applyCharSprm(result.chars, before, s); });
        }
        return _resolved.emplace(istd, std::move(result)).first->second;
    }

    // The font of text for which neither a style nor a run names one.
    int defaultFont = 0;

private:
    std::vector<Style> _styles;
    std::map<int, ResolvedStyle> _resolved;
};

// ---- Formatted disk pages ----

struct PropertyRun {
    // Byte positions in the main stream, not character indices; the end is exclusive.
    std::uint32_t start, end;
    QByteArray sprms;
    int istd = 0; // paragraph runs
};

// Runs sorted by start; the run holding a file position, or null.
const PropertyRun* runAt(const std::vector<PropertyRun>& runs, std::uint32_t fc)
{
    // Finds the first run that starts after the position and steps back one. With runs 100 to 200
    // and 300 to 400, position 250 steps back to the first, whose end lies before it, so the
    // answer is null.
    auto it = std::upper_bound(runs.begin(), runs.end(), fc, [](std::uint32_t v, const PropertyRun& r) { return v < r.start; });
    if (it == runs.begin())
        return nullptr;
    --it;
    return fc < it->end ? &*it : nullptr;
}

// Collects the property runs of all pages that the table names, for characters or for paragraphs.
// Damage costs only what it touches: a page outside the document or with an impossible run count
// is skipped, and the other pages still count.
std::vector<PropertyRun> readPages(const Bytes& document, const Bytes& table, qsizetype at, qsizetype length, bool paragraphs)
{
    std::vector<PropertyRun> runs;
    if (!table.has(at, length) || length < 4)
        return runs;
    // The table holds n + 1 positions and then n page numbers, four bytes each, 8n + 4 in all. A
    // length of 20 means two pages, whose numbers start after 12 bytes.
    const qsizetype count = (length - 4) / 8;
    for (qsizetype i = 0; i < count; ++i) {
        const std::uint32_t pageNumber = table.u32(at + 4 * (count + 1) + 4 * i) & 0x3FFFFF;
        const qsizetype page = qsizetype(pageNumber) * PageSize;
        if (!document.has(page, PageSize))
            continue;
        // The last byte of a page is its number of runs. The page starts with one position more
        // than that, followed by one entry per run, and the properties lie in the rest.
        const int runCount = document.u8(page + PageSize - 1);
        const int entrySize = paragraphs ? 13 : 1;
        // Positions and entries must end before the count byte, which allows at most 101 character
        // runs or 29 paragraph runs; with more, entries would be read from beyond the page.
        if (4 * (runCount + 1) + entrySize * runCount > PageSize - 1)
            continue;
        for (int r = 0; r < runCount; ++r) {
            PropertyRun run {document.u32(page + 4 * r), document.u32(page + 4 * (r + 1)), {}, 0};
            if (run.end <= run.start)
                continue;
            // The entry's first byte counts in words, hence the doubling. 0 means no properties of
            // its own: the run is still kept, with an empty list and, for a paragraph, style 0.
            const int offset = document.u8(page + 4 * (runCount + 1) + entrySize * r) * 2;
            if (offset > 0 && offset < PageSize - 1) {
                const qsizetype props = page + offset;
                if (paragraphs) {
                    // A size byte s other than zero means 2s - 1 bytes follow, so 5 gives nine:
                    // two of style index and seven of modifiers. Zero means the next byte holds
                    // the size instead, and twice that many bytes follow it.
                    int size = document.u8(props);
                    qsizetype from = props + 1;
                    if (size == 0) {
                        size = 2 * document.u8(props + 1);
                        from = props + 2;
                    } else {
                        size = 2 * size - 1;
                    }
                    if (size >= 2 && from + size <= page + PageSize) {
                        run.istd = document.u16(from);
                        run.sprms = document.data.mid(from + 2, size - 2);
                    }
                } else {
                    const int size = document.u8(props);
                    if (props + 1 + size <= page + PageSize)
                        run.sprms = document.data.mid(props + 1, size);
                }
            }
            runs.push_back(std::move(run));
        }
    }
    // The search in runAt is binary and depends on this order, which the pages of a file need not
    // have.
    std::sort(runs.begin(), runs.end(), [](const PropertyRun& a, const PropertyRun& b) { return a.start < b.start; });
    return runs;
}

// ---- Text ----

char16_t fromWindows1252(std::uint8_t byte)
{
    // Only 0x80 to 0x9F differ from Unicode: 0x93 becomes U+201C, a left quotation mark. Bytes
    // without a character there, such as 0x81, keep their value.
    static const std::array<char16_t, 32> high = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D,
        0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : char16_t(byte);
}

struct RawText {
    QString text;
    // As long as the text, entry for entry. Needed because property runs are stated in file
    // positions, and pieces may lie in the file in another order than in the text.
    std::vector<std::uint32_t> positions; // the file position of each character
};

// Puts the text together from its pieces, in reading order, up to textLength characters. False
// with a reason on damage; error must not be null, as it is written without a check.
bool readPieces(const Bytes& document, const Bytes& table, qsizetype at, qsizetype length, std::uint32_t textLength,
    RawText& raw, QString* error)
{
    const qsizetype end = at + length;
    if (!table.has(at, length)) {
        *error = QStringLiteral("the text table lies outside the document");
        return false;
    }
    qsizetype p = at;
    // Such a block is a marker byte, a two-byte size and that many bytes, so it is passed in steps
    // of 3 + size.
    while (p < end && table.u8(p) == 0x01) // property modifiers of fast saves, not used here
        p += 3 + qsizetype(table.u16(p + 1));
    if (p >= end || table.u8(p) != 0x02) {
        *error = QStringLiteral("the document's text table is damaged");
        return false;
    }
    const qsizetype listLength = qsizetype(table.u32(p + 1));
    const qsizetype list = p + 5;
    if (listLength < 4 || !table.has(list, listLength)) {
        *error = QStringLiteral("the document's text table is damaged");
        return false;
    }
    // The list holds n + 1 character positions of four bytes and n descriptors of eight, 12n + 4
    // bytes in all. A length of 28 means two pieces, with the descriptors starting after 12 bytes.
    const qsizetype count = (listLength - 4) / 12;
    // Pieces in order, none overlapping another, and no more characters than the stream has
    // bytes: pieces that name the same text again would expand a small file without bound.
    std::uint32_t previousEnd = 0;
    for (qsizetype i = 0; i < count && std::uint32_t(raw.text.size()) < textLength; ++i) {
        const std::uint32_t cpStart = table.u32(list + 4 * i);
        const std::uint32_t cpLimit = table.u32(list + 4 * (i + 1));
        if (cpLimit < cpStart || cpStart < previousEnd) {
            *error = QStringLiteral("the pieces of the document's text overlap");
            return false;
        }
        previousEnd = cpLimit;
        // A piece may run on past the main text; only the part that belongs to it is taken.
        const std::uint32_t cpEnd = std::min(cpLimit, textLength);
        if (cpEnd <= cpStart)
            continue;
        // The file position sits two bytes into the descriptor.
        const std::uint32_t descriptor = table.u32(list + 4 * (count + 1) + 8 * i + 2);
        const bool compressed = descriptor & 0x40000000;
        // The flagged form stores one byte per character and twice the real position: 0x40000800
        // is 0x800 / 2 = byte 1024, while 0x00000800 is byte 2048 with two bytes per character.
        const qsizetype fc = compressed ? qsizetype(descriptor & 0x3FFFFFFF) / 2 : qsizetype(descriptor & 0x3FFFFFFF);
        const qsizetype characters = cpEnd - cpStart;
        if (raw.text.size() + characters > document.data.size()) {
            *error = QStringLiteral("the document's text is longer than the document");
            return false;
        }
        if (!document.has(fc, characters * (compressed ? 1 : 2))) {
            *error = QStringLiteral("a piece of the document's text lies outside it");
            return false;
        }
        for (qsizetype k = 0; k < characters; ++k) {
            if (compressed) {
                raw.text.append(QChar(fromWindows1252(document.u8(fc + k))));
                raw.positions.push_back(std::uint32_t(fc + k));
            } else {
                raw.text.append(QChar(document.u16(fc + 2 * k)));
                raw.positions.push_back(std::uint32_t(fc + 2 * k));
            }
        }
    }
    return true;
}

// Lists the names in file order, so that a font index from a modifier fits. An entry too short to
// hold a name gives an empty string instead of being dropped, which would shift the later ones.
QStringList readFontNames(const Bytes& table, qsizetype at, qsizetype length)
{
    QStringList names;
    if (!table.has(at, length) || length < 4)
        return names;
    const qsizetype end = at + length;
    const int count = table.u16(at);
    qsizetype p = at + 4;
    for (int i = 0; i < count && p < end; ++i) {
        // The size byte does not count itself. The name starts 40 bytes into the entry and ends at
        // a zero or at the entry's end.
        const qsizetype size = qsizetype(table.u8(p)) + 1;
        QString name;
        for (qsizetype q = p + 40; q + 2 <= std::min(p + size, end); q += 2) {
            const char16_t c = table.u16(q);
            if (c == 0)
                break;
            name.append(QChar(c));
        }
        names.append(name);
        p += size;
    }
    return names;
}

Ref<Dictionary> readSectionAttributes(const Bytes& document, const Bytes& table, qsizetype at, qsizetype length)
{
    // Used for whatever the section leaves unsaid: a page of 612 by 792 points with side margins
    // of 90 points and 72 above and below.
    int width = 12240, height = 15840, left = 1800, right = 1800, top = 1440, bottom = 1440;
    if (table.has(at, length) && length >= 16) {
        // The table holds n + 1 positions of four bytes and n descriptors of twelve, 16n + 4 bytes
        // in all. Only the first descriptor is used, so the first section speaks for the whole
        // document.
        const qsizetype count = (length - 4) / 16;
        const qsizetype sepx = qsizetype(table.u32(at + 4 * (count + 1) + 2));
        if (count > 0 && sepx != 0xFFFFFFFF && document.has(sepx, 2)) {
            const qsizetype size = document.u16(sepx);
            if (document.has(sepx + 2, size))
                forEachSprm(QByteArrayView(document.data).sliced(sepx + 2, size), [&](const Sprm& s) {
                    switch (s.code) {
                    case 0xB01F:
                        width = std::uint16_t(s.s16());
                        break;
                    case 0xB020:
                        height = std::uint16_t(s.s16());
                        break;
                    case 0xB021:
                        left = std::uint16_t(s.s16());
                        break;
                    case 0xB022:
                        right = std::uint16_t(s.s16());
                        break;
                    case 0x9023:
                        // The sign is dropped, so -1440 and 1440 both give 72 points.
                        top = std::abs(s.s16());
                        break;
                    case 0x9024:
                        bottom = std::abs(s.s16());
                        break;
                    default:
                        break;
                    }
                });
        }
    }
    // The lengths leave here in points, the file's twips divided by 20.
    return Dictionary::create({{PaperSizeDocumentAttribute, Value::size(QSizeF(twips(width), twips(height)))},
        {LeftMarginDocumentAttribute, Value(twips(left))}, {RightMarginDocumentAttribute, Value(twips(right))},
        {TopMarginDocumentAttribute, Value(twips(top))}, {BottomMarginDocumentAttribute, Value(twips(bottom))}});
}

// ---- Building the attributed string ----

class Builder {
public:
    Builder(Styles& styles, const QStringList& fonts)
        : _styles(styles)
        , _fonts(fonts)
    {
    }

    // Builds the attributes of one character run, or answers the dictionary made earlier for the
    // same run, paragraph style and link. The layers go on from the bottom: paragraph style,
    // character style, the run's own modifiers. The main loop compares the answers by pointer to
    // join neighbouring characters, so equal keys must give the same object.
    Ref<Dictionary> characterAttributes(const PropertyRun* run, int paragraphStyle, const QString& link)
    {
        // The run counts by its address, so the vectors of runs must not change while the builder
        // is in use. The paragraph style is part of the key because one run can reach across
        // paragraphs of different styles.
        const auto key = std::make_tuple(run, paragraphStyle, link);
        if (auto found = _attributeCache.find(key); found != _attributeCache.end())
            return found->second;
        const ResolvedStyle& style = _styles.resolved(paragraphStyle);
        CharProps props = style.chars;
        if (run) {
            // A character style goes under the run's own properties.
            int characterStyle = -1;
            forEachSprm(run->sprms, [&](const Sprm& s) {
                if (s.code == 0x4A30)
                    characterStyle = std::uint16_t(s.s16());
            });
            if (characterStyle > 0) {
                // The modifiers are replayed instead of copying the merged style: over a paragraph
                // style of 28 half points, a character style that only sets bold keeps the 28,
                // where its merged values would bring back the default 20.
                for (const QByteArray& sprms : _styles.resolved(characterStyle).characterChain) {
                    const CharProps before = props;
                    forEachSprm(sprms, [&](const Sprm& s) { applyCharSprm(props, before, s); });
                }
            }
            // The run's toggles refer to the two styles together, so their result is set aside
            // before the run's modifiers change it.
            const CharProps styled = props;
            forEachSprm(run->sprms, [&](const Sprm& s) { applyCharSprm(props, styled, s); });
        }
        Ref<Dictionary> attributes = Dictionary::create();
        attributes->setObject(Value(fontFor(props)), FontAttributeName);
        if (props.color)
            attributes->setObject(Value(colorOf(*props.color)), ForegroundColorAttributeName);
        if (props.highlight)
            attributes->setObject(Value(colorOf(*props.highlight)), BackgroundColorAttributeName);
        if (props.underline != 0) {
            // Double, thick, words only and dotted are kept; any other underline that is not zero
            // becomes a single line.
            const int style = props.underline == 3 ? UnderlineStyleDouble
                : props.underline == 6            ? UnderlineStyleThick
                : props.underline == 2            ? (UnderlineStyleSingle | UnderlineByWord)
                : props.underline == 4            ? (UnderlineStyleSingle | UnderlinePatternDot)
                                                  : UnderlineStyleSingle;
            attributes->setObject(Value(style), UnderlineStyleAttributeName);
        }
        if (props.strike || props.doubleStrike)
            attributes->setObject(
                Value(props.doubleStrike ? int(UnderlineStyleDouble) : int(UnderlineStyleSingle)), StrikethroughStyleAttributeName);
        if (props.script == 1 || props.script == 2)
            attributes->setObject(Value(props.script == 1 ? 1 : -1), SuperscriptAttributeName);
        if (!link.isEmpty())
            attributes->setObject(Value(link), LinkAttributeName);
        _attributeCache.emplace(key, attributes);
        // Noted beside the dictionary and not in it: hidden text is left out of the result, so no
        // attribute has to say so. The cache keeps the dictionary alive, which keeps its address a
        // good key.
        hidden[attributes.get()] = props.hidden;
        return attributes;
    }

    // One style object per paragraph run, with the run's modifiers laid over its named style. A
    // paragraph without a run gets style 0 and nothing more.
    Ref<ParagraphStyle> paragraphStyle(const PropertyRun* run)
    {
        if (auto found = _paragraphCache.find(run); found != _paragraphCache.end())
            return found->second;
        ParaProps props = _styles.resolved(run ? run->istd : 0).para;
        if (run)
            forEachSprm(run->sprms, [&](const Sprm& s) { applyParaSprm(props, s); });
        Ref<ParagraphStyle> style = ParagraphStyle::create();
        static const TextAlignment alignments[4]
            = {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right, TextAlignment::Justified};
        style->setAlignment(alignments[props.alignment]);
        style->setHeadIndent(std::max(0.0, twips(props.left)));
        // The file gives the first line relative to the left indent: 720 and -360 make 360 twips,
        // 18 points, with the other lines at 36. A sum below zero is held at the margin.
        style->setFirstLineHeadIndent(std::max(0.0, twips(props.left + props.firstLine)));
        if (props.right > 0)
            style->setTailIndent(-twips(props.right));
        style->setParagraphSpacingBefore(twips(props.before));
        style->setParagraphSpacing(twips(props.after));
        if (!props.tabs.empty()) {
            Ref<Array> tabs = Array::create();
            static const TextTabType kinds[4] = {TextTabType::Left, TextTabType::Center, TextTabType::Right, TextTabType::Decimal};
            // The kind is three bits wide, so values above 3 can arrive here; the clamp makes them
            // decimal stops and keeps the index inside the table.
            for (const auto& [position, kind] : props.tabs)
                tabs->addObject(Value(TextTab::create(kinds[std::clamp(kind, 0, 3)], twips(position))));
            style->setTabStops(tabs);
        }
        // The same object goes to every paragraph with this run, so a change through one of them
        // would reach the others.
        style->setMutable(false);
        _paragraphCache.emplace(run, style);
        rowEnds[style.get()] = props.rowEnd;
        return style;
    }

    std::map<const Object*, bool> hidden;
    std::map<const Object*, bool> rowEnds;

private:
    Ref<Font> fontFor(const CharProps& props)
    {
        // An index outside the font table gives an empty name, for which wordFont takes the user
        // font's family.
        const QString name = props.font >= 0 && props.font < _fonts.size() ? _fonts.at(props.font) : QString();
        return wordFont(name, props.bold, props.italic, props.halfPoints / 2.0);
    }

    static Ref<Color> colorOf(QRgb rgb)
    {
        return Color::colorWithCalibratedRed(qRed(rgb) / 255.0, qGreen(rgb) / 255.0, qBlue(rgb) / 255.0, 1.0);
    }

    Styles& _styles;
    const QStringList& _fonts;
    std::map<std::tuple<const PropertyRun*, int, QString>, Ref<Dictionary>> _attributeCache;
    std::map<const PropertyRun*, Ref<ParagraphStyle>> _paragraphCache;
};


} // namespace

// ---- Shared with the reader of Office Open XML ----

Ref<Font> wordFont(QString family, bool bold, bool italic, double size)
{
    // Without a name the family of the user's font stands in, at the size asked for.
    if (family.isEmpty())
        family = Font::userFontOfSize(size)->familyName();
    const std::uint32_t traits = (bold ? std::uint32_t(BoldFontMask) : 0u) | (italic ? std::uint32_t(ItalicFontMask) : 0u);
    Ref<Font> font = FontManager::sharedFontManager().fontWithFamily(family, traits, bold ? 9 : 5, size);
    if (!font || font->isBold() != bold || font->isItalic() != italic) {
        // A family this machine lacks, or lacks the face of, keeps its name and the face asked.
        QStringList face;
        if (bold)
            face << QStringLiteral("Bold");
        if (italic)
            face << QStringLiteral("Italic");
        font = Font::fontWithFamilyFace(family, face.isEmpty() ? QStringLiteral("Regular") : face.join(u' '), size);
    }
    return font;
}

QString linkOfFieldInstruction(const QString& instruction)
{
    // Only a HYPERLINK field gives a link; others give an empty string. The target is what stands
    // between the first two quotation marks, so HYPERLINK "page.htm" gives page.htm.
    const QString trimmed = instruction.trimmed();
    if (!trimmed.startsWith(QStringLiteral("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    const qsizetype open = trimmed.indexOf(u'"');
    const qsizetype close = open >= 0 ? trimmed.indexOf(u'"', open + 1) : -1;
    if (close > open)
        return trimmed.mid(open + 1, close - open - 1);
    // Without a pair of quotation marks the last word is the target, unless the keyword stands
    // alone.
    const QStringList words = trimmed.split(u' ', Qt::SkipEmptyParts);
    return words.size() > 1 ? words.last() : QString();
}

// Checks the header, loads the tables and then builds the text. Null with a reason when the
// container, the header or the piece table cannot be used, or when no text comes out.
Ref<AttributedString> attributedStringWithWordDocument(
    const QByteArray& data, Ref<Dictionary>* documentAttributes, QString* error)
{
    if (error)
        error->clear();
    QString reason;
    const std::optional<CompoundFile> file = CompoundFile::open(data, &reason);
    if (!file) {
        fail(error, reason);
        return nullptr;
    }
    const std::optional<QByteArray> wordDocument = file->stream(QStringLiteral("WordDocument"), &reason);
    if (!wordDocument) {
        fail(error, reason);
        return nullptr;
    }
    // Refers to the bytes inside wordDocument, which therefore has to live until the function
    // ends.
    const Bytes document {*wordDocument};
    if (!document.has(0, FibPairs) || document.u16(FibIdent) != WordIdent) {
        fail(error, QStringLiteral("the document is no Word document"));
        return nullptr;
    }
    if (document.u16(FibVersion) < Word97Version) {
        fail(error, QStringLiteral("documents of Word 95 and earlier are not read"));
        return nullptr;
    }
    const std::uint16_t flags = document.u16(FibFlags);
    if (flags & FlagEncrypted) {
        fail(error, QStringLiteral("the document is protected by a password"));
        return nullptr;
    }
    const int pairCount = document.u16(FibPairCount);
    // Makes sure that the highest pair used, 33, exists and that all pairs lie inside the stream,
    // so pair() below reads real values and not the 0 of a read outside.
    if (pairCount <= PairPieces || !document.has(FibPairs, qsizetype(pairCount) * 8)) {
        fail(error, QStringLiteral("the document's header is damaged"));
        return nullptr;
    }
    auto pair = [&](int index) {
        return std::pair<qsizetype, qsizetype>(document.u32(FibPairs + 8 * index), document.u32(FibPairs + 8 * index + 4));
    };
    // A header flag tells which of the two table streams belongs to this text; the offsets in the
    // pairs hold for that one only.
    const std::optional<QByteArray> tableStream
        = file->stream(flags & FlagTableStream1 ? QStringLiteral("1Table") : QStringLiteral("0Table"), &reason);
    if (!tableStream) {
        fail(error, reason);
        return nullptr;
    }
    const Bytes table {*tableStream};

    RawText raw;
    const auto [piecesAt, piecesLength] = pair(PairPieces);
    if (!readPieces(document, table, piecesAt, piecesLength, document.u32(FibTextLength), raw, &reason)) {
        fail(error, reason);
        return nullptr;
    }
    // From here on damage is no error: styles, fonts and property pages that cannot be read come
    // back empty, and the text appears with default formatting.
    Styles styles;
    {
        const auto [at, length] = pair(PairStyles);
        styles.read(table, at, length);
    }
    const QStringList fonts = [&] {
        const auto [at, length] = pair(PairFonts);
        return readFontNames(table, at, length);
    }();
    // Const, and alive as long as the builder, whose caches use the addresses of the runs as keys.
    const std::vector<PropertyRun> characterRuns = [&] {
        const auto [at, length] = pair(PairCharacterPages);
        return readPages(document, table, at, length, false);
    }();
    const std::vector<PropertyRun> paragraphRuns = [&] {
        const auto [at, length] = pair(PairParagraphPages);
        return readPages(document, table, at, length, true);
    }();
    if (documentAttributes) {
        const auto [at, length] = pair(PairSections);
        *documentAttributes = readSectionAttributes(document, table, at, length);
    }

    Builder builder(styles, fonts);
    Ref<AttributedString> result = AttributedString::create();
    QString text;
    // Both lists hold offsets into the output text, not the source, as many source characters
    // leave nothing behind. An entry reaches to the start of the next one.
    std::vector<std::pair<qsizetype, Ref<Dictionary>>> runs; // where each run of attributes starts
    std::vector<std::pair<qsizetype, Ref<ParagraphStyle>>> paragraphs; // where each paragraph starts

    // A field opens with 0x13, has its instruction up to 0x14 and its visible result up to 0x15.
    // Fields nest, so the open ones form a stack, which is kept across paragraphs.
    struct Field {
        bool inInstruction = true;
        QString instruction;
        QString link;
    };
    std::vector<Field> fields;
    const QString& source = raw.text;
    qsizetype paragraphStart = 0;
    while (paragraphStart < source.size()) {
        qsizetype paragraphEnd = paragraphStart;
        while (paragraphEnd < source.size() && source.at(paragraphEnd) != u'\r' && source.at(paragraphEnd) != QChar(0x07))
            ++paragraphEnd;
        // A paragraph's properties are those at its closing mark, not at its first character. The
        // last paragraph may lack a mark, and then its last character serves.
        const qsizetype mark = std::min(paragraphEnd, source.size() - 1);
        const PropertyRun* paragraphRun = runAt(paragraphRuns, raw.positions[size_t(mark)]);
        const Ref<ParagraphStyle> style = builder.paragraphStyle(paragraphRun);
        const qsizetype next = std::min(paragraphEnd + 1, source.size());
        if (builder.rowEnds[style.get()]) {
            paragraphStart = next; // the end of a table row, no text of its own
            continue;
        }
        const qsizetype outputStart = text.size();
        for (qsizetype i = paragraphStart; i < next; ++i) {
            char16_t c = source.at(i).unicode();
            if (c == 0x13) {
                if (fields.size() < size_t(MaxFieldDepth))
                    fields.push_back({});
                continue;
            }
            if (c == 0x14) {
                if (!fields.empty() && fields.back().inInstruction) {
                    fields.back().inInstruction = false;
                    fields.back().link = linkOfFieldInstruction(fields.back().instruction);
                }
                continue;
            }
            if (c == 0x15) {
                if (!fields.empty())
                    fields.pop_back();
                continue;
            }
            // Looks at all open fields, not just the innermost: the result of a field nested in
            // another's instruction is still part of that instruction and must not show.
            const bool inInstruction = std::any_of(fields.begin(), fields.end(), [](const Field& f) { return f.inInstruction; });
            if (inInstruction) {
                // The character goes to the innermost field still in its instruction, so a nested
                // result completes the instruction around it. The cap keeps a field that never
                // ends from gathering the whole text.
                for (auto f = fields.rbegin(); f != fields.rend(); ++f)
                    if (f->inInstruction) {
                        if (f->instruction.size() < 4096)
                            f->instruction.append(QChar(c));
                        break;
                    }
                // Paragraph and cell marks go on to the output even inside an instruction, or the
                // paragraphs around them would merge.
                if (c != u'\r' && c != 0x07)
                    continue;
            }
            // Maps the format's control characters to Unicode: cell ends become line feeds like
            // paragraph ends, 0x0B a line separator, 0x1E a non-breaking hyphen and 0x1F a soft
            // hyphen. Tabs and form feeds stay as they are.
            switch (c) {
            case u'\r':
            case 0x07:
                c = u'\n';
                break;
            case 0x0B:
                c = 0x2028;
                break;
            case 0x1E:
                c = 0x2011;
                break;
            case 0x1F:
                c = 0x00AD;
                break;
            case u'\t':
            case 0x0C:
                break;
            default:
                if (c < 0x20)
                    continue; // pictures, drawn objects, note references
                break;
            }
            QString link;
            // The innermost field with a link wins; a field without one, such as a page number
            // within a link, takes the link around it.
            for (auto f = fields.rbegin(); f != fields.rend(); ++f)
                if (!f->link.isEmpty()) {
                    link = f->link;
                    break;
                }
            const Ref<Dictionary> attributes
                = builder.characterAttributes(runAt(characterRuns, raw.positions[size_t(i)]), paragraphRun ? paragraphRun->istd : 0, link);
            // A hidden paragraph mark is kept, as dropping it would join two paragraphs.
            if (builder.hidden[attributes.get()] && c != u'\n')
                continue;
            // A new run starts only when the dictionary changes. This has to come before the
            // append, while the text's size is still the index of the character about to be added.
            if (runs.empty() || runs.back().second.get() != attributes.get())
                runs.emplace_back(text.size(), attributes);
            text.append(QChar(c));
        }
        // A paragraph that left nothing in the output gets no entry, so no empty range arises
        // below.
        if (text.size() > outputStart)
            paragraphs.emplace_back(outputStart, style);
        paragraphStart = next;
    }
    if (text.isEmpty()) {
        fail(error, QStringLiteral("the document holds no text"));
        return nullptr;
    }
    result->beginEditing();
    // The text goes in first, because the ranges that follow are counted in it.
    result->replaceCharactersInRange({0, 0}, text);
    for (size_t r = 0; r < runs.size(); ++r) {
        // With runs starting at 0 and 5 in a text of 12 characters the ranges are {0, 5} and {5,
        // 7}; the last one reaches to the end of the text.
        const qsizetype end = r + 1 < runs.size() ? runs[r + 1].first : text.size();
        result->setAttributes(runs[r].second, {runs[r].first, end - runs[r].first});
    }
    // Paragraph styles are added after the character attributes and on top of them, over ranges
    // that may span several runs.
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        const qsizetype end = p + 1 < paragraphs.size() ? paragraphs[p + 1].first : text.size();
        result->addAttribute(ParagraphStyleAttributeName, Value(paragraphs[p].second), {paragraphs[p].first, end - paragraphs[p].first});
    }
    result->endEditing();
    return result;
}

} // namespace ziv
