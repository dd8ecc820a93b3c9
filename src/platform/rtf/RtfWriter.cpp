/*
 * Turns a range of an attributed string into RTF bytes, and for the folder form also into a file
 * wrapper that holds the text next to its attachments. The public functions all go through
 * rtf::write, which clamps the range and runs one Writer. The Writer first splits the range into
 * paragraphs and gathers fonts, colours and lists, then writes the body, and writes the header
 * last although it comes first in the output. Body and header share the index tables, so a number
 * written in the text matches its place in the font, colour or list table. A link may stay open
 * from one paragraph to the next, and is closed at table cell and row borders.
 */
#include "platform/rtf/RtfWriter.h"

#include "platform/text/Color.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/Shadow.h"
#include "platform/text/TextAttachment.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <map>

namespace ziv {

namespace {

// Converts points to twips, twentieths of a point, the unit of most RTF measures. Halves round
// away from zero, so 12.5 points give 250 and -18 points give -360.
long twips(double points)
{
    return std::lround(points * 20.0);
}

// Windows Latin 1 bytes 0x80-0x9F; the rest of the upper half is Latin 1 itself.
constexpr char16_t Windows1252High[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Gives the Windows-1252 byte for a UTF-16 unit of 0x80 or above, or -1 if there is none. For
// example 0x2019 stands at index 18 of the table, so the result is 0x80 + 18 = 0x92. The zero
// entries mark bytes without a character; they would match a c of 0, so ASCII must be handled
// before calling this.
int windows1252Byte(char16_t c)
{
    if (c >= 0xA0 && c <= 0xFF)
        return c;
    for (int i = 0; i < 32; ++i)
        if (Windows1252High[i] == c)
            return 0x80 + i;
    return -1;
}

// Writes a control word with its number and no delimiter after it. Whatever follows must not be a
// digit; callers go on with a backslash, brace or semicolon, or add a space themselves before
// text.
void appendWord(QByteArray& out, const char* word, long parameter)
{
    out += '\\';
    out += word;
    out += QByteArray::number(qlonglong(parameter));
}

bool isParagraphEnd(char16_t c)
{
    return c == '\n' || c == '\r' || c == 0x2029;
}

// The position of the tab that ends a list marker at the start of a paragraph, or -1. A marker
// is either anything between a leading tab and the next one (as the platform writes markers), or
// a short word processor marker with optional spaces around it.
qsizetype listMarkerEnd(const QString& text, qsizetype start, qsizetype end)
{
    // With "\t1.\t" at position 0 the second tab is at 3, which is returned. What stands between
    // the tabs is not looked at, only the distance of at most 16. The caller must pass a non-empty
    // paragraph, since the character at start is read without a check.
    if (text.at(start) == u'\t') {
        const qsizetype second = text.indexOf(u'\t', start + 1);
        return second > start && second < end && second - start <= 16 ? second : -1;
    }
    // Without a leading tab the text before the first tab has to look like a marker: "1.\t" gives
    // 2, while "word\t" gives -1 and stays part of the text.
    const qsizetype tab = text.indexOf(u'\t', start);
    if (tab <= start || tab >= end || tab - start > 16)
        return -1;
    const QString marker = text.mid(start, tab - start).trimmed();
    // Bullet signs, or numbers, letters and roman numbers that end in punctuation ("1.", "a)",
    // "(iv)", "2.3."), so that a plain word before a tab stays text.
    static const QRegularExpression markerPattern(QStringLiteral(
        "^(?:[\\x{2022}\\x{25E6}\\x{25AA}\\x{25A0}\\x{25CF}\\x{25CB}\\x{2043}\\x{2013}\\x{00B7}"
        "\\x{F0A7}\\x{F0B7}\\-*o]"
        "|[(\\[]?(?:[0-9]{1,4}|[A-Za-z]|[ivxlcdmIVXLCDM]{1,6})(?:\\.[0-9]{1,4})*[.)\\]:])$"));
    return !marker.isEmpty() && markerPattern.match(marker).hasMatch() ? tab : -1;
}

// One entry of the list table. The id serves as template id, list id and override number alike, so
// paragraphs can refer to the list by it directly.
struct ListInfo {
    int id = 0;
    std::vector<const TextList*> levels; // the first list seen at each depth
};

// Holds the state of a single conversion. Call run() once per object: collect() appends to the
// paragraph list, so a second call would write the text twice. The string and the raw pointers
// given to the constructor are borrowed and must outlive the call.
class Writer {
public:
    Writer(const AttributedString& string, Range range, const Dictionary* documentAttributes,
        FileWrapper* folder, bool embedPictures = false)
        : _string(string)
        , _range(range)
        , _documentAttributes(documentAttributes)
        , _folder(folder)
        , _embedPictures(embedPictures)
    {
    }

    QByteArray run();

private:
    // The text is start to contentEnd and the terminator contentEnd to end. The two ends are equal
    // when the range stops before a paragraph mark, which run() uses to recognise an unterminated
    // paragraph.
    struct Paragraph {
        qsizetype start, contentEnd, end; // end includes the terminator
        Ref<ParagraphStyle> style;
        // Null outside tables. Cells are compared by this pointer, so neighbouring paragraphs with
        // the same block object belong to one cell.
        const TextTableBlock* cell = nullptr;
    };

    void collect();
    int fontIndex(const Font& font);
    int colorIndex(const Ref<Color>& color);
    void header(QByteArray& out);
    void listTables(QByteArray& out);
    void rowDefinition(QByteArray& out, size_t firstParagraph);
    void paragraphProperties(QByteArray& out, const Paragraph& p);
    void characterProperties(QByteArray& out, const Dictionary& attributes);
    void content(QByteArray& out, qsizetype from, qsizetype to);
    void attachment(QByteArray& out, const TextAttachment& attachment);
    void picture(QByteArray& out, const FileWrapper& wrapper);

    const AttributedString& _string;
    Range _range;
    const Dictionary* _documentAttributes;
    // Where attachment() puts copies of attached files; null when a single RTF stream is written.
    FileWrapper* _folder;
    // Takes effect only without a folder, because attachment() prefers files in the folder over
    // embedded pictures.
    bool _embedPictures;

    std::vector<Paragraph> _paragraphs;
    QStringList _fonts;
    QHash<QString, int> _fontIndexes;
    // The colour at position i has number i + 1 in the document, since the table starts with the
    // automatic colour.
    std::vector<std::array<int, 3>> _colors;
    std::map<std::array<int, 3>, int> _colorIndexes;
    std::map<const TextList*, int> _listOfTop; // top-level list -> index in _lists
    std::vector<ListInfo> _lists;
    // The target of the link field now open in the output, or empty. While it is set, two groups
    // are open, the field and its result, and "}}" must be written before it is cleared.
    QString _openLink;
};

// Gives the name that stands for a font in the font table and is also the key for finding it
// again. The regular and bold faces of one family therefore share an entry, while a face outside
// the list, such as a light one, gets an entry of its own.
QString fontTableName(const Font& font)
{
    static const QStringList plainFaces {QString(), QStringLiteral("Regular"), QStringLiteral("Bold"),
        QStringLiteral("Italic"), QStringLiteral("Bold Italic"), QStringLiteral("Oblique"),
        QStringLiteral("Bold Oblique"), QStringLiteral("Roman"), QStringLiteral("Book")};
    // Bold and italic are written as \b and \i, which every reader knows; other faces only
    // survive by name.
    return plainFaces.contains(font.faceName()) ? font.familyName() : font.fontName();
}

// Finds the zero-based font number, adding the font if it is new. Numbers already handed out do
// not change, because entries are only appended.
int Writer::fontIndex(const Font& font)
{
    const QString name = fontTableName(font);
    auto it = _fontIndexes.find(name);
    if (it != _fontIndexes.end())
        return it.value();
    _fonts << name;
    _fontIndexes.insert(name, int(_fonts.size() - 1));
    return int(_fonts.size() - 1);
}

// Finds the colour's number, adding it if new. The result is 1 or more, or -1 when there is no
// colour or it cannot be converted to RGB; callers test for > 0 before writing a colour word.
int Writer::colorIndex(const Ref<Color>& color)
{
    if (!color)
        return -1;
    Ref<Color> rgb = color->colorUsingCalibratedRGB();
    if (!rgb)
        return -1;
    // Components are clamped and rounded to bytes, so 0.5 becomes 128 and colours that differ by
    // less than a byte step share one entry. Alpha is not kept.
    const std::array<int, 3> c {int(std::lround(std::clamp(rgb->redComponent(), 0.0, 1.0) * 255)),
        int(std::lround(std::clamp(rgb->greenComponent(), 0.0, 1.0) * 255)),
        int(std::lround(std::clamp(rgb->blueComponent(), 0.0, 1.0) * 255))};
    auto it = _colorIndexes.find(c);
    if (it != _colorIndexes.end())
        return it->second;
    _colors.push_back(c);
    const int index = int(_colors.size()); // index 0 is the automatic colour
    _colorIndexes.emplace(c, index);
    return index;
}

// Fills the tables that the other methods read. Lists must be complete before the body is written,
// since paragraphProperties() only looks them up, whereas fonts and colours can still be added
// later.
void Writer::collect()
{
    const QString& text = _string.string();
    // Paragraphs.
    qsizetype start = _range.location;
    const qsizetype end = _range.end();
    while (start < end || (start == _range.location && start == end && false)) {
        qsizetype i = start;
        while (i < end && !isParagraphEnd(text.at(i).unicode()))
            ++i;
        // A carriage return and line feed count as one terminator if both lie in the range:
        // "a\r\nb" gives a paragraph with start 0, contentEnd 1 and end 3, and then one from 3 to
        // 4.
        qsizetype after = i;
        if (i < end) {
            after = i + 1;
            if (text.at(i) == u'\r' && after < end && text.at(after) == u'\n')
                ++after;
        }
        Paragraph p {start, i, after, nullptr, nullptr};
        // The style at the first character counts for the whole paragraph. Only the first of its
        // text blocks is considered, and only if it is a table cell.
        p.style = _string.attributeAtIndex(ParagraphStyleAttributeName, start).as<ParagraphStyle>();
        if (p.style && !p.style->textBlocks().empty())
            p.cell = dynamic_cast<const TextTableBlock*>(p.style->textBlocks().front().get());
        _paragraphs.push_back(p);
        start = after;
    }

    // Fonts, colours and lists, in the order they appear.
    _string.enumerateAttributes(_range, [&](const Ref<Dictionary>& attributes, Range, bool*) {
        if (auto font = attributes->objectForKey(FontAttributeName).as<Font>())
            fontIndex(*font);
        for (const QString* name : {&ForegroundColorAttributeName, &BackgroundColorAttributeName,
                 &UnderlineColorAttributeName, &StrikethroughColorAttributeName, &StrokeColorAttributeName})
            colorIndex(attributes->objectForKey(*name).as<Color>());
        if (auto shadow = attributes->objectForKey(ShadowAttributeName).as<Shadow>())
            colorIndex(shadow->shadowColor());
    });
    for (const Paragraph& p : _paragraphs) {
        if (!p.style)
            continue;
        // Lists are told apart by their outermost object, so nested items belong to the same entry
        // as the items around them.
        const auto& lists = p.style->textLists();
        if (!lists.empty()) {
            auto [it, added] = _listOfTop.emplace(lists.front().get(), int(_lists.size()));
            if (added)
                _lists.push_back(ListInfo {int(_lists.size()) + 1, {}});
            ListInfo& info = _lists[size_t(it->second)];
            // Levels are added only where none is known yet. If the first item has one list and a
            // later one has three, the later one supplies levels 1 and 2. The limit is nine, the
            // number of levels an RTF list can have.
            for (size_t d = info.levels.size(); d < lists.size() && d < 9; ++d)
                info.levels.push_back(lists[d].get());
        }
        if (p.cell) {
            colorIndex(p.cell->backgroundColor());
            for (int e = 0; e < 4; ++e)
                colorIndex(p.cell->borderColorForEdge(TextBlock::Edge(e)));
        }
    }
    // The page colour has to be entered here, because header() needs its number after the colour
    // table has already been written.
    if (_documentAttributes)
        colorIndex(_documentAttributes->objectForKey(BackgroundColorDocumentAttribute).as<Color>());
}

void Writer::header(QByteArray& out)
{
    // No \\deff: runs without a font of their own have none, and a reader that honours a default
    // font would give them the first font of the table.
    out += "{\\rtf1\\ansi\\ansicpg1252\\uc1\n{\\fonttbl";
    // Keeps the font table from being empty when no run has a font. The body is finished by now,
    // so the extra entry shifts no number in use.
    if (_fonts.isEmpty())
        _fonts << QStringLiteral("Helvetica");
    for (qsizetype i = 0; i < _fonts.size(); ++i) {
        out += "{";
        appendWord(out, "f", long(i));
        out += "\\fnil\\fcharset0 ";
        rtf::appendEscapedText(out, _fonts[i]);
        out += ";}";
    }
    // The lone semicolon is entry 0, the automatic colour. It is the reason why colorIndex()
    // starts at 1.
    out += "}\n{\\colortbl;";
    for (const auto& c : _colors) {
        appendWord(out, "red", c[0]);
        appendWord(out, "green", c[1]);
        appendWord(out, "blue", c[2]);
        out += ';';
    }
    out += "}\n";
    listTables(out);

    if (const Dictionary* d = _documentAttributes) {
        // The value's type is checked as well as its presence, so a paper size stored as something
        // else is left out.
        const Value paper = d->objectForKey(PaperSizeDocumentAttribute);
        if (paper.type() == Value::Type::Size) {
            appendWord(out, "paperw", twips(paper.toSize().width()));
            appendWord(out, "paperh", twips(paper.toSize().height()));
        }
        const std::pair<const QString*, const char*> margins[]
            = {{&LeftMarginDocumentAttribute, "margl"}, {&RightMarginDocumentAttribute, "margr"},
                {&TopMarginDocumentAttribute, "margt"}, {&BottomMarginDocumentAttribute, "margb"}};
        // Presence is tested rather than the value, so that a margin of 0 is written and does not
        // turn into the reader's default. A margin of 72 points becomes 1440.
        for (const auto& [key, word] : margins)
            if (d->containsKey(*key))
                appendWord(out, word, twips(d->doubleForKey(*key)));
        const Value view = d->objectForKey(ViewSizeDocumentAttribute);
        if (view.type() == Value::Type::Size) {
            appendWord(out, "vieww", twips(view.toSize().width()));
            appendWord(out, "viewh", twips(view.toSize().height()));
        }
        if (d->containsKey(ViewZoomDocumentAttribute))
            appendWord(out, "viewscale", std::lround(d->doubleForKey(ViewZoomDocumentAttribute)));
        if (d->containsKey(ViewModeDocumentAttribute))
            appendWord(out, "viewkind", d->integerForKey(ViewModeDocumentAttribute));
        if (d->containsKey(ReadOnlyDocumentAttribute))
            appendWord(out, "readonlydoc", d->integerForKey(ReadOnlyDocumentAttribute));
        if (d->containsKey(HyphenationFactorDocumentAttribute)) {
            // One attribute gives two words: a factor of 0.9 is written as \hyphauto1 and
            // \hyphfactor90, and 0 as \hyphauto0 and \hyphfactor0.
            const double factor = d->doubleForKey(HyphenationFactorDocumentAttribute);
            appendWord(out, "hyphauto", factor > 0 ? 1 : 0);
            appendWord(out, "hyphfactor", std::lround(factor * 100));
        }
        out += '\n';
        if (auto background = d->objectForKey(BackgroundColorDocumentAttribute).as<Color>()) {
            const int index = colorIndex(background);
            if (index > 0) {
                const auto& c = _colors[size_t(index - 1)];
                out += "{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv ";
                // The fill colour is one number with red in the lowest byte, so pure red is 255
                // and white is 16777215.
                out += QByteArray::number(c[0] | (c[1] << 8) | (c[2] << 16));
                out += "}}}}}\n";
            }
        }
    }
}

// Number formats of word processors for our marker formats; bullets are 23.
int numberFormatOfMarker(const QString& marker, QString* prefix, QString* suffix, QString* bullet)
{
    static const std::pair<const char*, int> formats[]
        = {{"{decimal}", 0}, {"{upper-roman}", 1}, {"{lower-roman}", 2}, {"{upper-alpha}", 3},
            {"{upper-latin}", 3}, {"{lower-alpha}", 4}, {"{lower-latin}", 4}};
    for (const auto& [name, nfc] : formats) {
        const qsizetype at = marker.indexOf(QLatin1String(name));
        if (at >= 0) {
            *prefix = marker.left(at);
            *suffix = marker.mid(at + qsizetype(strlen(name)));
            return nfc;
        }
    }
    static const std::pair<const char*, char16_t> bullets[]
        = {{"{disc}", 0x2022}, {"{circle}", 0x25E6}, {"{square}", 0x25AA}, {"{hyphen}", 0x2043},
            {"{check}", 0x2713}, {"{diamond}", 0x25C6}, {"{box}", 0x25A1}};
    *bullet = QString(QChar(char16_t(0x2022)));
    for (const auto& [name, c] : bullets)
        if (marker.contains(QLatin1String(name)))
            *bullet = QString(QChar(c));
    return 23;
}

// Writes the list table and the override table that \ls refers to. Nothing is written without
// lists. Both tables go through _lists in the same order and with the same ids.
void Writer::listTables(QByteArray& out)
{
    if (_lists.empty())
        return;
    out += "{\\*\\listtable";
    for (const ListInfo& info : _lists) {
        out += "{\\list\\listtemplateid";
        out += QByteArray::number(info.id);
        out += "\\listhybrid";
        for (size_t d = 0; d < info.levels.size(); ++d) {
            const TextList& list = *info.levels[d];
            QString prefix, suffix, bullet;
            const int nfc = numberFormatOfMarker(list.markerFormat(), &prefix, &suffix, &bullet);
            out += "{\\listlevel";
            appendWord(out, "levelnfc", nfc);
            appendWord(out, "levelnfcn", nfc);
            out += "\\leveljc0\\leveljcn0\\levelfollow0";
            appendWord(out, "levelstartat", list.startingItemNumber());
            if (list.listOptions() & TextList::PrependEnclosingMarker)
                out += "\\levelprepend";
            // The marker format is also kept word for word in an ignorable group, because the
            // number format and level text do not carry names such as {check}; readers that do not
            // know the group skip it.
            out += "{\\*\\levelmarker ";
            rtf::appendEscapedText(out, list.markerFormat());
            out += "}{\\leveltext";
            if (nfc == 23) {
                // The level text starts with its length, here one character, and has no number
                // placeholder, so the level numbers stay empty.
                out += "\\'01";
                rtf::appendEscapedText(out, bullet);
                out += ";}{\\levelnumbers;}";
            } else {
                // The length counts the prefix, one placeholder for the number, and the suffix.
                // "({decimal})" on the first level gives \'03(\'00) as text, where \'00 is the
                // level shown, and \'02 as the position of the placeholder counted from 1.
                const qsizetype length = prefix.size() + 1 + suffix.size();
                out += "\\'"
                    + QByteArray::number(int(std::min<qsizetype>(length, 255)), 16).rightJustified(2, '0');
                rtf::appendEscapedText(out, prefix);
                out += "\\'" + QByteArray::number(int(d), 16).rightJustified(2, '0');
                rtf::appendEscapedText(out, suffix);
                out += ";}{\\levelnumbers\\'";
                out += QByteArray::number(int(prefix.size() + 1), 16).rightJustified(2, '0');
                out += ";}";
            }
            // Each level is set half an inch (720 twips) further in than the one before, with the
            // marker hanging 360 to the left: 720 on the first level, 1440 on the second.
            appendWord(out, "fi", -360);
            appendWord(out, "li", long(720 * (d + 1)));
            out += "}";
        }
        out += "{\\listname ;}";
        appendWord(out, "listid", info.id);
        out += "}";
    }
    out += "}\n{\\*\\listoverridetable";
    // A paragraph names an override and the override names the list. Each list gets one override
    // with the same number, so one id serves for both steps.
    for (const ListInfo& info : _lists) {
        out += "{\\listoverride";
        appendWord(out, "listid", info.id);
        out += "\\listoverridecount0";
        appendWord(out, "ls", info.id);
        out += "}";
    }
    out += "}\n";
}

// Writes the definition that must stand before a row's cells. The paragraph at first must have a
// cell. The cells are found by looking ahead while table and starting row stay the same, the same
// test by which run() finds where a row begins.
void Writer::rowDefinition(QByteArray& out, size_t first)
{
    const TextTableBlock* firstCell = _paragraphs[first].cell;
    const TextTable* table = firstCell->table().get();
    std::vector<const TextTableBlock*> cells;
    for (size_t i = first; i < _paragraphs.size(); ++i) {
        const TextTableBlock* cell = _paragraphs[i].cell;
        if (!cell || cell->table().get() != table || cell->startingRow() != firstCell->startingRow())
            break;
        // A cell with several paragraphs appears several times in a row but is defined once, so
        // the number of \cellx words matches the number of \cell marks.
        if (cells.empty() || cells.back() != cell)
            cells.push_back(cell);
    }
    out += "\\trowd\\trgaph108\\trleft0";
    if (table && table->layoutAlgorithm() == TextTable::LayoutAlgorithm::Automatic)
        out += "\\trautofit1";
    out += '\n';
    long right = 0;
    // These arrays are indexed by the edge number, so their order must follow that of
    // TextBlock::Edge.
    static const char* const borderWords[4] = {"clbrdrl", "clbrdrt", "clbrdrr", "clbrdrb"};
    static const char* const paddingWords[4] = {"clpadl", "clpadt", "clpadr", "clpadb"};
    static const char* const paddingUnits[4] = {"clpadfl", "clpadft", "clpadfr", "clpadfb"};
    for (const TextTableBlock* cell : cells) {
        switch (cell->verticalAlignment()) {
        case TextBlock::VerticalAlignment::Middle:
            out += "\\clvertalc";
            break;
        case TextBlock::VerticalAlignment::Bottom:
            out += "\\clvertalb";
            break;
        default:
            out += "\\clvertalt";
            break;
        }
        for (int e = 0; e < 4; ++e) {
            const TextBlock::Measure w = cell->widthForLayer(TextBlock::Layer::Border, TextBlock::Edge(e));
            if (w.value > 0) {
                out += '\\';
                out += borderWords[e];
                out += "\\brdrs";
                appendWord(out, "brdrw", twips(w.value));
                const int color = colorIndex(cell->borderColorForEdge(TextBlock::Edge(e)));
                if (color > 0)
                    appendWord(out, "brdrcf", color);
            }
            const TextBlock::Measure pad = cell->widthForLayer(TextBlock::Layer::Padding, TextBlock::Edge(e));
            if (pad.value > 0) {
                appendWord(out, paddingWords[e], twips(pad.value));
                // The 3 gives the unit of the padding as twips; the padding value alone would
                // leave the unit open.
                appendWord(out, paddingUnits[e], 3);
            }
        }
        const int background = colorIndex(cell->backgroundColor());
        if (background > 0)
            appendWord(out, "clcbpat", background);
        // Only absolute widths are written. Other kinds, and widths of 0, are marked as automatic.
        const TextBlock::Measure width = cell->valueForDimension(TextBlock::Dimension::Width);
        long w = width.type == TextBlock::ValueType::Absolute ? twips(width.value) : 0;
        if (w > 0) {
            appendWord(out, "clwWidth", w);
            out += "\\clftsWidth3";
        } else {
            w = 2880; // other readers need a right edge; ours reads no width back
            out += "\\clftsWidth1";
        }
        // \cellx is the right edge measured from the start of the row, not a width, so widths are
        // summed. A cell of 100 points followed by one of automatic width gives 2000 and then
        // 4880.
        right += w;
        appendWord(out, "cellx", right);
        out += '\n';
    }
}

// Writes a paragraph's properties in full after \pard, which resets them, so nothing carries over
// from the paragraph before. Values equal to the default are left out. The space at the end closes
// the last control word; without it the first letters of the text would be read as part of that
// word.
void Writer::paragraphProperties(QByteArray& out, const Paragraph& p)
{
    out += "\\pard";
    if (p.cell)
        out += "\\intbl";
    const ParagraphStyle* s = p.style.get();
    if (!s) {
        out += ' ';
        return;
    }
    switch (s->alignment()) {
    case TextAlignment::Left:
        out += "\\ql";
        break;
    case TextAlignment::Right:
        out += "\\qr";
        break;
    case TextAlignment::Center:
        out += "\\qc";
        break;
    case TextAlignment::Justified:
        out += "\\qj";
        break;
    case TextAlignment::Natural:
        break;
    }
    if (s->headIndent() != 0)
        appendWord(out, "li", twips(s->headIndent()));
    // The first line indent is relative to the left indent in RTF but absolute in the style. A
    // head indent of 36 with a first line at 18 gives \li720 and \fi-360.
    if (s->firstLineHeadIndent() != s->headIndent())
        appendWord(out, "fi", twips(s->firstLineHeadIndent()) - twips(s->headIndent()));
    // A negative tail indent is a distance from the right margin and becomes \ri with the sign
    // turned. A positive one is a different measure, so it gets a word of its own instead of \ri.
    if (s->tailIndent() < 0)
        appendWord(out, "ri", twips(-s->tailIndent()));
    else if (s->tailIndent() > 0)
        appendWord(out, "tailindent", twips(s->tailIndent()));
    if (s->paragraphSpacingBefore() != 0)
        appendWord(out, "sb", twips(s->paragraphSpacingBefore()));
    if (s->paragraphSpacing() != 0)
        appendWord(out, "sa", twips(s->paragraphSpacing()));
    // With \slmult1 the unit is 1/240 of a line, so a multiple of 1.5 is written as 360. Without a
    // multiple the height is in twips, where a negative number means exact and a positive one at
    // least: a minimum and maximum of 14 points give \sl-280.
    if (s->lineHeightMultiple() != 0) {
        appendWord(out, "sl", std::lround(s->lineHeightMultiple() * 240));
        out += "\\slmult1";
    } else if (s->minimumLineHeight() > 0) {
        const bool exact = s->maximumLineHeight() == s->minimumLineHeight();
        appendWord(out, "sl", exact ? -twips(s->minimumLineHeight()) : twips(s->minimumLineHeight()));
        out += "\\slmult0";
    }
    // \sl has room for only one of these settings, so minimum, maximum and extra spacing are also
    // written separately.
    if (s->minimumLineHeight() != 0)
        appendWord(out, "slminimum", twips(s->minimumLineHeight()));
    if (s->maximumLineHeight() != 0)
        appendWord(out, "slmaximum", twips(s->maximumLineHeight()));
    if (s->lineSpacing() != 0)
        appendWord(out, "slleading", twips(s->lineSpacing()));
    if (s->defaultTabInterval() != 0)
        appendWord(out, "pardeftab", twips(s->defaultTabInterval()));
    if (Ref<Array> tabs = s->tabStops()) {
        for (qsizetype i = 0; i < tabs->count(); ++i) {
            auto tab = tabs->objectAtIndex(i).as<TextTab>();
            if (!tab)
                continue;
            // The kind of a tab stop must come before the \tx it applies to. Left is the default
            // and has no word.
            switch (tab->tabStopType()) {
            case TextTabType::Right:
                out += "\\tqr";
                break;
            case TextTabType::Center:
                out += "\\tqc";
                break;
            case TextTabType::Decimal:
                out += "\\tqdec";
                break;
            case TextTabType::Left:
                break;
            }
            appendWord(out, "tx", twips(tab->location()));
        }
    }
    const auto& lists = s->textLists();
    if (!lists.empty()) {
        auto it = _listOfTop.find(lists.front().get());
        if (it != _listOfTop.end()) {
            appendWord(out, "ls", _lists[size_t(it->second)].id);
            // Levels count from 0, so an item inside three lists gets \ilvl2. Deeper nesting than
            // nine stays at 8, the last level that collect() keeps.
            appendWord(out, "ilvl", long(std::min<size_t>(lists.size(), 9) - 1));
        }
    }
    out += ' ';
}

// Writes a run's formatting in full after \plain, so it does not depend on the run before. It uses
// fontIndex() and colorIndex(), which may still add entries. The closing space separates the last
// word from the text.
void Writer::characterProperties(QByteArray& out, const Dictionary& a)
{
    out += "\\plain";
    if (auto font = a.objectForKey(FontAttributeName).as<Font>()) {
        appendWord(out, "f", fontIndex(*font));
        // Font sizes are in half points, so 12.5 points are written as 25.
        appendWord(out, "fs", std::lround(font->pointSize() * 2));
        if (font->isBold())
            out += "\\b";
        if (font->isItalic())
            out += "\\i";
    }
    // Writes a colour word only for a usable colour and returns the number, so that the caller can
    // tell whether the attribute was there.
    auto color = [&](const QString& name, const char* word) {
        const int index = colorIndex(a.objectForKey(name).as<Color>());
        if (index > 0)
            appendWord(out, word, index);
        return index;
    };
    color(ForegroundColorAttributeName, "cf");
    // The background is written with two words for the same colour, as readers differ in which of
    // them they follow.
    if (color(BackgroundColorAttributeName, "cb") > 0)
        appendWord(out, "chcbpat", colorIndex(a.objectForKey(BackgroundColorAttributeName).as<Color>()));
    if (const Value& kern = a.objectForKey(KernAttributeName); kern.isNumber() && kern.toDouble() != 0) {
        // The same spacing in quarter points and in twips: a kern of 1.5 gives \expnd6 and
        // \expndtw30. The second word is the finer one.
        appendWord(out, "expnd", std::lround(kern.toDouble() * 4));
        appendWord(out, "expndtw", twips(kern.toDouble()));
    }
    // Zero is written too, unlike most attributes here, since it differs from having no ligature
    // attribute.
    if (const Value& v = a.objectForKey(LigatureAttributeName); v.isNumber())
        appendWord(out, "ligature", v.toInt());
    if (const Value& v = a.objectForKey(ObliquenessAttributeName); v.isNumber() && v.toDouble() != 0)
        appendWord(out, "obliqueness", std::lround(v.toDouble() * 1000));
    if (const Value& v = a.objectForKey(SuperscriptAttributeName); v.isNumber() && v.toInt() != 0) {
        const int level = v.toInt();
        out += level > 0 ? "\\super" : "\\sub";
        // \super and \sub only give the direction, so the level is added when it is something
        // other than 1 or -1.
        if (level != 1 && level != -1)
            appendWord(out, "superscript", level);
    }
    // The attribute is the logarithm of the scale, while RTF takes a percentage: 0.2 gives
    // exp(0.2) = 1.22 and so 122.
    if (const Value& v = a.objectForKey(ExpansionAttributeName); v.isNumber() && v.toDouble() != 0)
        appendWord(out, "charscalex", std::lround(std::exp(v.toDouble()) * 100));
    if (const Value& v = a.objectForKey(BaselineOffsetAttributeName); v.isNumber() && v.toDouble() != 0) {
        const double offset = v.toDouble();
        // The sign chooses the word and the number is a positive count of half points; an offset
        // of -3 becomes \dn6.
        appendWord(out, offset > 0 ? "up" : "dn", std::lround(std::abs(offset) * 2));
    }
    if (const Value& v = a.objectForKey(UnderlineStyleAttributeName); v.isNumber() && v.toInt() != 0) {
        const int style = v.toInt();
        static const std::pair<int, const char*> words[]
            = {{UnderlineStyleSingle, "\\ul"}, {UnderlineStyleThick, "\\ulth"},
                {UnderlineStyleDouble, "\\uldb"}, {UnderlineStyleSingle | UnderlineByWord, "\\ulw"},
                {UnderlineStyleSingle | UnderlinePatternDot, "\\uld"},
                {UnderlineStyleSingle | UnderlinePatternDash, "\\uldash"},
                {UnderlineStyleSingle | UnderlinePatternDashDot, "\\uldashd"},
                {UnderlineStyleSingle | UnderlinePatternDashDotDot, "\\uldashdd"}};
        const char* word = nullptr;
        for (const auto& [bits, name] : words)
            if (bits == style)
                word = name;
        if (word) {
            out += word;
        } else {
            out += "\\ul";
            appendWord(out, "ulstyle", style);
        }
    }
    color(UnderlineColorAttributeName, "ulc");
    if (auto shadow = a.objectForKey(ShadowAttributeName).as<Shadow>()) {
        out += "\\shad";
        appendWord(out, "shadx", twips(shadow->shadowOffset().width()));
        appendWord(out, "shady", twips(shadow->shadowOffset().height()));
        appendWord(out, "shadr", twips(shadow->shadowBlurRadius()));
        const int index = colorIndex(shadow->shadowColor());
        if (index > 0)
            appendWord(out, "shadc", index);
    }
    if (const Value& v = a.objectForKey(StrikethroughStyleAttributeName); v.isNumber() && v.toInt() != 0) {
        const int style = v.toInt();
        if (style == UnderlineStyleSingle)
            out += "\\strike";
        else if (style == UnderlineStyleDouble)
            out += "\\striked1";
        else {
            // As with underlines, other styles fall back to a single line with the raw value
            // beside it.
            out += "\\strike";
            appendWord(out, "strikestyle", style);
        }
    }
    color(StrikethroughColorAttributeName, "strikec");
    if (const Value& v = a.objectForKey(StrokeWidthAttributeName); v.isNumber() && v.toDouble() != 0) {
        out += "\\outl";
        appendWord(out, "strokewidth", std::lround(v.toDouble() * 100));
    }
    color(StrokeColorAttributeName, "strokec");
    out += ' ';
}

// Writes one attachment in place of its character. With a folder, a copy of the file goes into it
// and the text names that copy. Without one, either a picture is embedded or nothing is written,
// and the character disappears from the text.
void Writer::attachment(QByteArray& out, const TextAttachment& a)
{
    Ref<FileWrapper> wrapper = a.fileWrapper();
    if (!_folder && _embedPictures && wrapper)
        picture(out, *wrapper);
    if (!_folder || !wrapper)
        return; // plain RTF cannot carry the file
    CopyMemo memo;
    // A copy is renamed, because the wrapper belongs to the string and must keep its names.
    Ref<FileWrapper> copy(static_cast<FileWrapper*>(wrapper->deepCopy(memo).get()));
    QString name = wrapper->preferredFilename();
    if (name.isEmpty())
        name = wrapper->filename();
    if (name.isEmpty() || !FileWrapper::isSafeChildName(name))
        name = QStringLiteral("Attachment");
    copy->setPreferredFilename(name);
    copy->setFilename(QString());
    // The text has to use the name that the folder returns, which can differ from the one asked
    // for. An empty result means there is no file to refer to, so no reference is written.
    const QString used = _folder->addFileWrapper(copy);
    if (used.isEmpty())
        return;
    out += "{{\\NeXTGraphic ";
    rtf::appendEscapedText(out, used);
    out += " \\width0 \\height0}\\'ac}";
}

// A picture file as a PNG picture group, at the size its resolution gives (72 dots per inch
// when it gives none); any other file is left out.
void Writer::picture(QByteArray& out, const FileWrapper& wrapper)
{
    if (!wrapper.isRegularFile())
        return;
    // The file is decoded and encoded again as PNG before any output, so data that Qt cannot read
    // leaves no half-written group behind.
    const QImage image = QImage::fromData(wrapper.regularFileContents());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return;
    auto twips = [](int pixels, int dotsPerMeter) {
        // There are 0.0254 metres to the inch. A picture 600 pixels wide at 11811 dots per metre,
        // about 300 per inch, is 144 points wide, which gives a goal of 2880 twips.
        const double points = dotsPerMeter > 0 ? pixels * 72.0 / (dotsPerMeter * 0.0254) : pixels;
        return std::lround(points * 20);
    };
    out += "{\\pict\\pngblip";
    appendWord(out, "picw", image.width());
    appendWord(out, "pich", image.height());
    appendWord(out, "picwgoal", twips(image.width(), image.dotsPerMeterX()));
    appendWord(out, "pichgoal", twips(image.height(), image.dotsPerMeterY()));
    out += ' ';
    out += png.toHex();
    out += '}';
}

// Writes the characters from from to to, without a paragraph mark, one attribute run at a time.
// The previous attributes are forgotten between calls, so each non-empty piece begins with its
// full formatting, but an open link carries over through _openLink.
void Writer::content(QByteArray& out, qsizetype from, qsizetype to)
{
    const QString& text = _string.string();
    qsizetype i = from;
    Ref<Dictionary> previous;
    while (i < to) {
        Range run;
        Ref<Dictionary> attributes = _string.attributesAtIndex(i, &run);
        // A run can reach past the paragraph, so it is cut at to.
        const qsizetype runEnd = std::min(run.end(), to);

        const QString link = attributes->objectForKey(LinkAttributeName).toString();
        if (link != _openLink) {
            if (!_openLink.isEmpty())
                out += "}}";
            _openLink = link;
            // Formatting written inside a group ends with it, so it must be written again after a
            // field is opened or closed.
            previous = nullptr;
            if (!link.isEmpty()) {
                QString target = link;
                // The target is escaped twice, here for the quoted field argument and then for
                // RTF: a"b becomes a\"b and is written as a\\"b. Backslashes go first, or those
                // added for the quotes would be doubled as well.
                target.replace(u'\\', QStringLiteral("\\\\"));
                target.replace(u'"', QStringLiteral("\\\""));
                out += "{\\field{\\*\\fldinst{HYPERLINK \"";
                rtf::appendEscapedText(out, target);
                out += "\"}}{\\fldrslt ";
            }
        }
        // Formatting is written whole whenever it changes; links do not count as formatting.
        bool same = previous && previous->count() == attributes->count();
        if (same) {
            previous->forEach([&](const QString& key, const Value& value) {
                // The skipped keys are not written by characterProperties(): links become fields,
                // attachments go through attachment() and styles through paragraphProperties().
                if (same && key != LinkAttributeName && key != AttachmentAttributeName
                    && key != ParagraphStyleAttributeName && !(attributes->objectForKey(key) == value))
                    same = false;
            });
        }
        if (!same)
            characterProperties(out, *attributes);
        previous = attributes;

        if (auto a = attributes->objectForKey(AttachmentAttributeName).as<TextAttachment>()) {
            qsizetype start = i;
            // A run may hold ordinary text or several attachment characters. The text between them
            // is written as usual, and each such character is replaced by what attachment()
            // writes.
            for (qsizetype k = i; k < runEnd; ++k) {
                if (text.at(k) == QChar(AttachmentCharacter)) {
                    rtf::appendEscapedText(out, QStringView(text).mid(start, k - start));
                    attachment(out, *a);
                    start = k + 1;
                }
            }
            rtf::appendEscapedText(out, QStringView(text).mid(start, runEnd - start));
        } else {
            rtf::appendEscapedText(out, QStringView(text).mid(i, runEnd - i));
        }
        i = runEnd;
    }
}

// Builds the document in the order collect, body, header. For each paragraph it writes a row
// definition where a row starts, then the properties, the list marker, the content and the closing
// mark.
QByteArray Writer::run()
{
    collect();
    QByteArray body;
    body.reserve(_range.length * 2 + 256);
    for (size_t i = 0; i < _paragraphs.size(); ++i) {
        const Paragraph& p = _paragraphs[i];
        const bool startsRow = p.cell
            && (i == 0 || !_paragraphs[i - 1].cell || _paragraphs[i - 1].cell->table() != p.cell->table()
                || _paragraphs[i - 1].cell->startingRow() != p.cell->startingRow());
        if (startsRow) {
            // A field's groups may not reach across a row or cell border. Clearing _openLink makes
            // content() open the same link again in the next cell.
            if (!_openLink.isEmpty()) {
                body += "}}";
                _openLink.clear();
            }
            rowDefinition(body, i);
        }
        paragraphProperties(body, p);

        qsizetype contentStart = p.start;
        // A list marker at the start of an item ("\t1.\t", or " \u2022\t" as office files give it)
        // is written as the item's list text, so that it shows once, as the list's own marker.
        if (p.style && !p.style->textLists().empty() && p.contentEnd > p.start) {
            // The marker goes into a group of its own together with its last tab, and the content
            // starts after it. For "\t1.\tText" the first four characters are list text and "Text"
            // is the content.
            const qsizetype second = listMarkerEnd(_string.string(), p.start, p.contentEnd);
            if (second > p.start) {
                body += "{\\listtext";
                Ref<Dictionary> attributes = _string.attributesAtIndex(p.start);
                characterProperties(body, *attributes);
                rtf::appendEscapedText(
                    body, QStringView(_string.string()).mid(p.start, second + 1 - p.start));
                body += "}";
                contentStart = second + 1;
            }
        }
        content(body, contentStart, p.contentEnd);

        // A last cell without its paragraph mark is written as a plain paragraph: a cell mark
        // would add a line break the text does not have.
        const bool unterminated = i + 1 == _paragraphs.size() && p.end == p.contentEnd;
        // A paragraph ends its cell when the next one has another cell or none; paragraphs inside
        // a cell are parted by \par. In a row of two cells with "A" and "B", the first ends with
        // \cell and the second with \cell\row.
        const bool endsCell
            = p.cell && !unterminated && (i + 1 == _paragraphs.size() || _paragraphs[i + 1].cell != p.cell);
        const bool endsRow = endsCell
            && (i + 1 == _paragraphs.size() || !_paragraphs[i + 1].cell
                || _paragraphs[i + 1].cell->table() != p.cell->table()
                || _paragraphs[i + 1].cell->startingRow() != p.cell->startingRow());
        if (endsCell) {
            if (!_openLink.isEmpty()) {
                body += "}}";
                _openLink.clear();
            }
            body += "\\cell";
            if (endsRow)
                body += "\\row";
            body += '\n';
        } else if (p.end > p.contentEnd) {
            // The paragraph mark carries the paragraph's last formatting.
            body += "\\par\n";
        }
    }
    if (!_openLink.isEmpty())
        body += "}}";

    // The header is made only now, because writing the body may have added fonts or colours that
    // the tables must include.
    QByteArray out;
    header(out);
    out += body;
    // Closes the group that header() opened at the very start.
    out += "}\n";
    return out;
}

} // namespace

namespace rtf {

// Writes text so that none of it is read as RTF syntax, as pure ASCII. Paragraph breaks are
// dropped and must be written by the caller as \par or \cell.
void appendEscapedText(QByteArray& out, QStringView text)
{
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case '\\':
        case '{':
        case '}':
            out += '\\';
            out += char(c);
            continue;
        case '\t':
            // The space after these words ends them and is swallowed by the reader. Symbols such
            // as \~ need none, and a space there would show up in the text.
            out += "\\tab ";
            continue;
        case 0x2028:
        case 0x000B: // Word's manual line break
            out += "\\line ";
            continue;
        case 0x000C:
            out += "\\page ";
            continue;
        case 0x00A0:
            out += "\\~";
            continue;
        case 0x00AD:
            out += "\\-";
            continue;
        case 0x2011:
            out += "\\_";
            continue;
        default:
            break;
        }
        if (c < 0x20)
            continue; // control characters have no RTF form; line breaks are the caller's
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // \uN takes a signed 16-bit number; the fallback is for readers without Unicode.
        out += "\\u";
        out += QByteArray::number(int(std::int16_t(c)));
        const int fallback = windows1252Byte(c);
        if (fallback >= 0) {
            static const char hex[] = "0123456789abcdef";
            out += "\\'";
            out += hex[fallback >> 4];
            out += hex[fallback & 15];
        } else {
            out += '?';
        }
    }
}

// Brings the range into the string before the conversion. With a length of 10, a range at 7 of
// length 9 is cut to 3, and one starting at 12 becomes empty at 10. An empty range still gives a
// complete document without paragraphs.
QByteArray write(const AttributedString& string, Range range, const Dictionary* documentAttributes,
    FileWrapper* folder, bool embedPictures)
{
    const qsizetype length = string.length();
    if (range.location < 0 || range.location > length)
        range = MakeRange(length, 0);
    range.length = std::clamp<qsizetype>(range.length, 0, length - range.location);
    Writer writer(string, range, documentAttributes, folder, embedPictures);
    return writer.run();
}

} // namespace rtf

// Leaves attachments out, pictures included, since there is neither a folder nor embedding.
QByteArray RTFFromRange(const AttributedString& string, Range range, const Dictionary* documentAttributes)
{
    return rtf::write(string, range, documentAttributes, nullptr);
}

// Embeds attached pictures in the text itself; attachments that cannot be read as an image are
// left out.
QByteArray RTFWithPicturesFromRange(const AttributedString& string, Range range, const Dictionary* documentAttributes)
{
    return rtf::write(string, range, documentAttributes, nullptr, true);
}

// Returns a directory wrapper with TXT.rtf and the attached files. The text's entry is created
// empty and filled at the end.
Ref<FileWrapper> RTFDFileWrapperFromRange(
    const AttributedString& string, Range range, const Dictionary* documentAttributes)
{
    Ref<FileWrapper> folder = FileWrapper::directoryWithFileWrappers();
    // The text's own name is taken first, so no attachment can claim it.
    folder->addRegularFileWithContents(QByteArray(), QStringLiteral("TXT.rtf"));
    // This call also adds the attachments to the folder while it writes the text that names them,
    // so the content of TXT.rtf is known only afterwards.
    const QByteArray rtf = rtf::write(string, range, documentAttributes, folder.get());
    if (Ref<FileWrapper> text = folder->fileWrapperNamed(QStringLiteral("TXT.rtf")))
        text->setRegularFileContents(rtf);
    return folder;
}

} // namespace ziv
