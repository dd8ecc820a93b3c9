/*
 * Turns the bytes of a zipped WordprocessingML document into an attributed string and, if asked,
 * its page size and margins. The package's relationships lead to the main part, whose own
 * relationships lead to styles and numbering; these are read in full first, because Builder looks
 * them up while it walks the body. Builder goes over the XML once, gathering text, runs and
 * paragraph ranges, and result() joins them at the end. A function that reads an element's
 * children leaves the stream at that element's end, which keeps the nested loops in step. Lengths
 * stay in twips, 20 to a point, until attributes are made.
 */
#include "platform/office/WordProcessingReader.h"

#include "platform/files/ErrorOut.h"
#include "platform/office/ZipReader.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/textformats/WordFormatting.h"

#include <QDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace ziv {

namespace {

// The transitional and the strict form of the format use the same local names under different
// namespaces; isWord takes either, so the code after it compares local names only.
const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kStrictMain = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");
const QString kPackageRelationships = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
// A part of a few hundred megabytes is no document anyone wrote; the limit keeps a small
// hostile archive from asking for gigabytes.
constexpr qsizetype kPartLimit = qsizetype(256) << 20;
// The longest basedOn chain that is followed; styles beyond it add nothing.
constexpr int kMaxStyleDepth = 32;
// Builder::walk calls itself for each level of elements, so this bounds the call stack. Elements
// lying deeper are skipped with all they hold.
constexpr int kMaxNesting = 256;
constexpr int kMaxFieldDepth = 64;

bool isWord(const QXmlStreamReader& xml)
{
    return xml.namespaceUri() == kMain || xml.namespaceUri() == kStrictMain;
}

// An attribute by its local name, in Word's namespace or in none.
QString attribute(const QXmlStreamReader& xml, QStringView name)
{
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == name && (a.namespaceUri().isEmpty() || a.namespaceUri() == kMain || a.namespaceUri() == kStrictMain))
            return a.value().toString();
    return {};
}

// A length in twentieths of a point: a bare number is one, the strict form carries a unit.
std::optional<double> twipsOf(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // No unit here is the ending of another, so the first match is the right one. "12pt" gives 12
    // * 20 = 240 and "2.54cm" gives 1440, while a bare "720" keeps the scale of 1.
    static const std::pair<QStringView, double> units[] = {
        {u"pt", 20.0}, {u"in", 1440.0}, {u"cm", 1440.0 / 2.54}, {u"mm", 144.0 / 2.54}, {u"pc", 240.0}, {u"pi", 240.0}};
    double scale = 1.0;
    QStringView number(text);
    for (const auto& [unit, factor] : units)
        if (number.endsWith(unit)) {
            number.chop(unit.size());
            scale = factor;
            break;
        }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // The bound is 633600 twips, or 31680 points, either way. It also catches a product that
    // overflows to infinity.
    return std::clamp(value * scale, -31680.0 * 20, 31680.0 * 20);
}

std::optional<double> twipsAttribute(const QXmlStreamReader& xml, QStringView name)
{
    return twipsOf(attribute(xml, name));
}

// An on/off property: present without a value is on.
bool isOn(const QXmlStreamReader& xml)
{
    const QString value = attribute(xml, u"val");
    return !(value == u"0" || value == u"false" || value == u"off" || value == u"none");
}

// Expects six hex digits, red first: "FF8000" gives 255, 128, 0. Words such as "auto" have another
// length and give no color.
std::optional<QRgb> colorOf(const QString& hex)
{
    if (hex.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    return ok ? std::optional<QRgb>(qRgb(int(value >> 16), int((value >> 8) & 0xff), int(value & 0xff))) : std::nullopt;
}

std::optional<QRgb> highlightOf(const QString& name)
{
    static const std::pair<QStringView, QRgb> colors[] = {{u"yellow", qRgb(255, 255, 0)}, {u"green", qRgb(0, 255, 0)},
        {u"cyan", qRgb(0, 255, 255)}, {u"magenta", qRgb(255, 0, 255)}, {u"blue", qRgb(0, 0, 255)},
        {u"red", qRgb(255, 0, 0)}, {u"darkBlue", qRgb(0, 0, 128)}, {u"darkCyan", qRgb(0, 128, 128)},
        {u"darkGreen", qRgb(0, 128, 0)}, {u"darkMagenta", qRgb(128, 0, 128)}, {u"darkRed", qRgb(128, 0, 0)},
        {u"darkYellow", qRgb(128, 128, 0)}, {u"darkGray", qRgb(128, 128, 128)}, {u"lightGray", qRgb(192, 192, 192)},
        {u"black", qRgb(0, 0, 0)}, {u"white", qRgb(255, 255, 255)}};
    for (const auto& [key, rgb] : colors)
        if (name == key)
            return rgb;
    return std::nullopt;
}

// An empty optional means "not mentioned" and leaves the earlier value alone, while a set one
// replaces it, even with false or 0. The whole cascade of defaults, styles and direct formatting
// rests on this difference: a bold style followed by a run that turns bold off ends as not bold.
template<class T> void over(std::optional<T>& mine, const std::optional<T>& theirs)
{
    if (theirs)
        mine = theirs;
}

// Character properties as one layer of the cascade states them. Layers are applied from the most
// general to the most specific, and only then are the gaps filled with defaults.
struct RunProps {
    std::optional<bool> bold, italic, strike, doubleStrike, hidden;
    // script is 1 for superscript, -1 for subscript and 0 for neither; underline holds the
    // underline style's bits as an int.
    std::optional<int> underline, script;
    std::optional<double> size; // points
    std::optional<QRgb> color, highlight;
    std::optional<QString> font;

    void apply(const RunProps& o)
    {
        over(bold, o.bold), over(italic, o.italic), over(strike, o.strike), over(doubleStrike, o.doubleStrike);
        over(hidden, o.hidden), over(underline, o.underline), over(script, o.script), over(size, o.size);
        over(color, o.color), over(highlight, o.highlight), over(font, o.font);
    }
    // Identifies a finished look for the caches, so a property that changes the attributes has to
    // be part of it. Unset and off give the same text, as they look the same. An unset color is
    // -1, which no QRgb can be, since that type is unsigned.
    QString key() const
    {
        auto b = [](const std::optional<bool>& v) { return v.value_or(false) ? u'1' : u'0'; };
        // The font name is filled in last on purpose: arg() replaces the lowest marker it finds,
        // so a name holding "%1" would draw in the value of an arg() after it.
        return QStringLiteral("%1%2%3%4%5|%6|%7|%8|%9|%10|%11")
            .arg(b(bold))
            .arg(b(italic))
            .arg(b(strike))
            .arg(b(doubleStrike))
            .arg(b(hidden))
            .arg(underline.value_or(0))
            .arg(script.value_or(0))
            .arg(size.value_or(0))
            .arg(color ? qint64(*color) : -1)
            .arg(highlight ? qint64(*highlight) : -1)
            .arg(font.value_or(QString()));
    }
};

// Paragraph properties as one layer states them. numId and level draw nothing themselves; they
// only choose the list level whose indents effectiveParagraph mixes in.
struct ParaProps {
    std::optional<double> left, right, firstLine, before, after; // twips; firstLine < 0 hangs
    std::optional<TextAlignment> alignment;
    std::optional<int> numId, level;

    void apply(const ParaProps& o)
    {
        over(left, o.left), over(right, o.right), over(firstLine, o.firstLine), over(before, o.before);
        over(after, o.after), over(alignment, o.alignment), over(numId, o.numId), over(level, o.level);
    }
};

// Page measures in twips. The defaults hold for a document that gives none: 12240 by 15840 is 612
// by 792 points, with margins of 72 points.
struct Section {
    bool read = false;
    double width = 12240, height = 15840, left = 1440, right = 1440, top = 1440, bottom = 1440;
};

void readSection(QXmlStreamReader& xml, Section& section)
{
    // Only the first section met sets the page. Later ones are still read to their end, so that
    // the stream moves past them.
    const bool first = !section.read;
    section.read = true;
    while (xml.readNextStartElement()) {
        if (first && isWord(xml) && xml.name() == u"pgSz") {
            section.width = twipsAttribute(xml, u"w").value_or(section.width);
            section.height = twipsAttribute(xml, u"h").value_or(section.height);
        } else if (first && isWord(xml) && xml.name() == u"pgMar") {
            section.left = twipsAttribute(xml, u"left").value_or(section.left);
            section.right = twipsAttribute(xml, u"right").value_or(section.right);
            // The format allows negative top and bottom margins; only their size is kept.
            section.top = std::abs(twipsAttribute(xml, u"top").value_or(section.top));
            section.bottom = std::abs(twipsAttribute(xml, u"bottom").value_or(section.bottom));
        }
        // Needed after the elements that were used as well: without it the next
        // readNextStartElement would meet this child's end tag, return false and end the loop
        // early.
        xml.skipCurrentElement();
    }
}

// The children of an rPr element, up to its end.
RunProps readRunProps(QXmlStreamReader& xml, QString* characterStyle = nullptr)
{
    RunProps p;
    while (xml.readNextStartElement()) {
        if (!isWord(xml)) {
            xml.skipCurrentElement();
            continue;
        }
        const QStringView n = xml.name();
        if (n == u"b")
            p.bold = isOn(xml);
        else if (n == u"i")
            p.italic = isOn(xml);
        else if (n == u"strike")
            p.strike = isOn(xml);
        else if (n == u"dstrike")
            p.doubleStrike = isOn(xml);
        else if (n == u"vanish")
            p.hidden = isOn(xml);
        else if (n == u"sz") {
            // A bare number counts half points: "24" gives 12. Zero and negative sizes are
            // ignored, so the size of an outer layer stays.
            if (const std::optional<double> half = twipsAttribute(xml, u"val"); half && *half > 0)
                p.size = std::clamp(*half / 2.0, 1.0, 1638.0);
        } else if (n == u"color") {
            if (const QString value = attribute(xml, u"val"); value == u"auto")
                p.color = std::nullopt;
            else
                over(p.color, colorOf(value));
        } else if (n == u"highlight")
            p.highlight = highlightOf(attribute(xml, u"val"));
        else if (n == u"shd") {
            // A fill of "auto" gives no color, and over() then keeps a highlight read before it.
            over(p.highlight, colorOf(attribute(xml, u"fill")));
        } else if (n == u"rFonts") {
            // Without a name in this attribute the font stays unset, and the one from the styles
            // holds.
            const QString ascii = attribute(xml, u"ascii");
            if (!ascii.isEmpty())
                p.font = ascii;
        } else if (n == u"u") {
            const QString value = attribute(xml, u"val");
            // "none" is stored as a value, not left unset, so a run can take away its style's
            // underline. The prefix tests gather variants such as "dottedHeavy" and "dashLong";
            // kinds with no match, "wave" among them, become a plain single line.
            p.underline = value == u"none" || value == u"0" ? int(UnderlineStyleNone)
                : value == u"double"                       ? int(UnderlineStyleDouble)
                : value == u"thick"                        ? int(UnderlineStyleThick)
                : value == u"words"                        ? int(UnderlineStyleSingle | UnderlineByWord)
                : value.startsWith(u"dotted")              ? int(UnderlineStyleSingle | UnderlinePatternDot)
                : value.startsWith(u"dash")                ? int(UnderlineStyleSingle | UnderlinePatternDash)
                                                           : int(UnderlineStyleSingle);
        } else if (n == u"vertAlign") {
            const QString value = attribute(xml, u"val");
            // An explicit baseline is stored as 0, so that it can undo a style's superscript.
            p.script = value == u"superscript" ? 1 : value == u"subscript" ? -1 : 0;
        } else if (n == u"rStyle" && characterStyle)
            *characterStyle = attribute(xml, u"val");
        xml.skipCurrentElement();
    }
    return p;
}

// The children of a pPr element, up to its end; a section found there goes to `section`.
ParaProps readParaProps(QXmlStreamReader& xml, QString* paragraphStyle = nullptr, Section* section = nullptr)
{
    ParaProps p;
    while (xml.readNextStartElement()) {
        if (!isWord(xml)) {
            xml.skipCurrentElement();
            continue;
        }
        const QStringView n = xml.name();
        // No skip here: readSection has already gone to the element's end, and another skip would
        // swallow what follows. Without a section to fill, sectPr falls through to the skip at the
        // bottom of the loop.
        if (n == u"sectPr" && section) {
            readSection(xml, *section);
            continue;
        }
        if (n == u"numPr") {
            while (xml.readNextStartElement()) {
                if (isWord(xml) && (xml.name() == u"numId" || xml.name() == u"ilvl")) {
                    bool ok = false;
                    // A value that is no number leaves the property unset. A negative one becomes
                    // 0, which for numId means no list.
                    const int value = attribute(xml, u"val").toInt(&ok);
                    if (ok)
                        (xml.name() == u"numId" ? p.numId : p.level) = std::clamp(value, 0, 1 << 20);
                }
                xml.skipCurrentElement();
            }
            continue;
        }
        if (n == u"pStyle" && paragraphStyle)
            *paragraphStyle = attribute(xml, u"val");
        else if (n == u"ind") {
            // "start" and "end" are the other names for "left" and "right"; if both are present,
            // the one read second wins.
            over(p.left, twipsAttribute(xml, u"left"));
            over(p.left, twipsAttribute(xml, u"start"));
            over(p.right, twipsAttribute(xml, u"right"));
            over(p.right, twipsAttribute(xml, u"end"));
            if (const auto first = twipsAttribute(xml, u"firstLine"))
                p.firstLine = *first;
            // Read after firstLine, so a hanging indent wins over it. With left 720 and hanging
            // 360, firstLine is -360: the first line begins at 360 twips and the others at 720.
            if (const auto hanging = twipsAttribute(xml, u"hanging"))
                p.firstLine = -*hanging;
        } else if (n == u"jc") {
            const QString value = attribute(xml, u"val");
            // Values not named here, "start" among them, become an explicit Left, which overrides
            // the alignment of a style.
            p.alignment = value == u"center"                  ? TextAlignment::Center
                : value == u"right" || value == u"end"        ? TextAlignment::Right
                : value == u"both" || value == u"distribute" ? TextAlignment::Justified
                                                              : TextAlignment::Left;
        } else if (n == u"spacing") {
            over(p.before, twipsAttribute(xml, u"before"));
            over(p.after, twipsAttribute(xml, u"after"));
        }
        xml.skipCurrentElement();
    }
    return p;
}

struct Style {
    QString basedOn;
    ParaProps para;
    RunProps run;
};

// The style sheet: document defaults, styles by id, and the id of the paragraph style used where a
// paragraph names none. Builder keeps a reference to it, and chain() returns pointers into byId,
// so it must not change once the body is being read.
struct Styles {
    RunProps defaultRun;
    ParaProps defaultPara;
    std::map<QString, Style> byId;
    QString defaultParagraphStyle;

    void read(const QByteArray& data)
    {
        QXmlStreamReader xml(data);
        // Empty data, which stands for an absent part, ends here and leaves the defaults unset and
        // the table empty; the text is then built without styles.
        if (!xml.readNextStartElement())
            return;
        while (xml.readNextStartElement()) {
            if (isWord(xml) && xml.name() == u"docDefaults") {
                while (xml.readNextStartElement()) {
                    // Noted before the inner loop, because xml.name() changes as soon as the
                    // stream moves on.
                    const bool run = xml.name() == u"rPrDefault", para = xml.name() == u"pPrDefault";
                    while ((run || para) && xml.readNextStartElement()) {
                        if (run && xml.name() == u"rPr")
                            defaultRun = readRunProps(xml);
                        else if (para && xml.name() == u"pPr")
                            defaultPara = readParaProps(xml);
                        else
                            xml.skipCurrentElement();
                    }
                    // For the two known wrappers the inner loop has already run to the end tag, so
                    // only other elements still need skipping.
                    if (!run && !para)
                        xml.skipCurrentElement();
                }
            } else if (isWord(xml) && xml.name() == u"style") {
                // The attributes belong to the start tag and must be taken before the loop below
                // moves to the children.
                const QString id = attribute(xml, u"styleId");
                const bool isDefault = attribute(xml, u"default") == u"1" || attribute(xml, u"default") == u"true";
                const bool paragraph = attribute(xml, u"type") == u"paragraph";
                Style style;
                while (xml.readNextStartElement()) {
                    if (isWord(xml) && xml.name() == u"basedOn") {
                        style.basedOn = attribute(xml, u"val");
                        xml.skipCurrentElement();
                    } else if (isWord(xml) && xml.name() == u"pPr")
                        style.para = readParaProps(xml);
                    else if (isWord(xml) && xml.name() == u"rPr")
                        style.run = readRunProps(xml);
                    else
                        xml.skipCurrentElement();
                }
                if (paragraph && isDefault)
                    defaultParagraphStyle = id;
                // emplace keeps the first style with an id; a later duplicate is dropped.
                byId.emplace(id, std::move(style));
            } else {
                xml.skipCurrentElement();
            }
        }
    }

    // The style and those it is based on, the most basic first; a loop or a missing style ends
    // the chain.
    std::vector<const Style*> chain(const QString& id) const
    {
        // If C is based on B and B on A, the walk collects C, B, A and returns A, B, C. Applying
        // them in that order lets the nearest style win. An empty or unknown id gives an empty
        // chain, which changes nothing.
        std::vector<const Style*> styles;
        QString at = id;
        while (!at.isEmpty() && styles.size() < size_t(kMaxStyleDepth)) {
            const auto found = byId.find(at);
            if (found == byId.end() || std::find(styles.begin(), styles.end(), &found->second) != styles.end())
                break;
            styles.push_back(&found->second);
            at = found->second.basedOn;
        }
        std::reverse(styles.begin(), styles.end());
        return styles;
    }
};

// List levels: the indent each level of each list gives its paragraphs.
struct Numbering {
    // A paragraph's numId names a list, the list names an abstract definition, and that holds the
    // levels. Several lists can so share one definition.
    std::map<int, std::map<int, ParaProps>> abstractLevels;
    std::map<int, int> abstractOfList;

    void read(const QByteArray& data)
    {
        QXmlStreamReader xml(data);
        if (!xml.readNextStartElement())
            return;
        while (xml.readNextStartElement()) {
            if (isWord(xml) && xml.name() == u"abstractNum") {
                const int id = attribute(xml, u"abstractNumId").toInt();
                while (xml.readNextStartElement()) {
                    if (isWord(xml) && xml.name() == u"lvl") {
                        const int level = attribute(xml, u"ilvl").toInt();
                        while (xml.readNextStartElement()) {
                            // Only the paragraph properties of a level are kept. A level without
                            // any gets no entry, and level() then returns null for it.
                            if (isWord(xml) && xml.name() == u"pPr")
                                abstractLevels[id][level] = readParaProps(xml);
                            else
                                xml.skipCurrentElement();
                        }
                    } else {
                        xml.skipCurrentElement();
                    }
                }
            } else if (isWord(xml) && xml.name() == u"num") {
                const int id = attribute(xml, u"numId").toInt();
                while (xml.readNextStartElement()) {
                    if (isWord(xml) && xml.name() == u"abstractNumId")
                        abstractOfList[id] = attribute(xml, u"val").toInt();
                    xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }

    // Null means that the list, its definition or the level is unknown, and the caller then adds
    // no list indent. The pointer goes into the map and lasts only while the table stays
    // unchanged.
    const ParaProps* level(int list, int level) const
    {
        const auto abstract = abstractOfList.find(list);
        if (abstract == abstractOfList.end())
            return nullptr;
        const auto levels = abstractLevels.find(abstract->second);
        if (levels == abstractLevels.end())
            return nullptr;
        const auto found = levels->second.find(level);
        return found == levels->second.end() ? nullptr : &found->second;
    }
};

// Relationships of a part: id to the target's part name (or address, for external ones), and
// the first target of each type.
struct Relationships {
    std::map<QString, QString> targets;
    std::map<QString, QString> byType;

    void read(const QByteArray& data, const QString& folder)
    {
        QXmlStreamReader xml(data);
        if (!xml.readNextStartElement())
            return;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"Relationship") {
                const QXmlStreamAttributes a = xml.attributes();
                QString target = a.value(QLatin1StringView("Target")).toString();
                // Inside the archive, names are full paths without a leading slash. With the
                // folder "word", "styles.xml" becomes "word/styles.xml", "../media/a.png" becomes
                // "media/a.png", and "/word/styles.xml" only loses its slash. External targets are
                // addresses and stay as written, since cleanPath would alter them.
                if (a.value(QLatin1StringView("TargetMode")) != u"External") {
                    target = target.startsWith(u'/') ? target.mid(1)
                                                      : QDir::cleanPath(folder.isEmpty() ? target : folder + u'/' + target);
                }
                targets.emplace(a.value(QLatin1StringView("Id")).toString(), target);
                const QString type = a.value(QLatin1StringView("Type")).toString();
                // Only the last piece of the type is the key, so the transitional and the strict
                // address of the same type both come out as "styles" or "numbering".
                byType.emplace(type.mid(type.lastIndexOf(u'/') + 1), target);
            }
            xml.skipCurrentElement();
        }
    }
};

// Builds the text in one pass over the body. walk() drives it: paragraphs and fields are kept on
// stacks because both can nest, and append() combines the top paragraph's style, the current run
// and the open fields into attributes. The constructor's arguments are held by reference and must
// outlive the builder. Call walk(0) with the stream on the root element, then result().
class Builder {
public:
    Builder(QXmlStreamReader& xml, const Styles& styles, const Numbering& numbering, const Relationships& relationships)
        : _xml(xml)
        , _styles(styles)
        , _numbering(numbering)
        , _relationships(relationships)
    {
    }

    // Handles the children of the current element and returns at its end tag. Each branch must
    // consume its element whole, by a skip, a reader or a nested walk. At an XML error the loops
    // simply stop and the calls unwind, so paragraphs still open are closed and the text before
    // the damage remains usable.
    void walk(int depth)
    {
        QXmlStreamReader& xml = _xml;
        while (xml.readNextStartElement()) {
            const QStringView n = xml.name();
            if (depth >= kMaxNesting) {
                xml.skipCurrentElement();
                continue;
            }
            if (!isWord(xml)) {
                // Markup compatibility offers a choice and its fallback: both are drawings.
                if (n == u"AlternateContent")
                    xml.skipCurrentElement();
                else
                    walk(depth + 1);
                continue;
            }
            if (n == u"p") {
                beginParagraph();
                walk(depth + 1);
                endParagraph();
            } else if (n == u"pPr") {
                if (_paragraphs.empty()) {
                    xml.skipCurrentElement();
                    continue;
                }
                Paragraph& p = _paragraphs.back();
                // append() uses the paragraph's style as it stands at that moment, so this relies
                // on pPr coming before the runs, where the format puts it.
                p.props = readParaProps(xml, &p.style, &section);
            } else if (n == u"r") {
                // Cleared before and after, so that one run's look does not reach the next run or
                // text outside runs.
                _run = {};
                _characterStyle.clear();
                walk(depth + 1);
                _run = {};
                _characterStyle.clear();
            } else if (n == u"rPr") {
                // The rPr inside a pPr does not come here, as readParaProps skips it; this one
                // belongs to a run.
                _run = readRunProps(xml, &_characterStyle);
            } else if (n == u"t") {
                append(xml.readElementText(QXmlStreamReader::SkipChildElements));
            } else if (n == u"tab" || n == u"ptab") {
                append(QStringLiteral("\t"));
                xml.skipCurrentElement();
            } else if (n == u"br" || n == u"cr") {
                const QString type = attribute(xml, u"type");
                // Page and column breaks add nothing. Other breaks become U+2028, the line
                // separator, which starts a new line without ending the paragraph as '\n' would.
                if (type != u"page" && type != u"column")
                    append(QString(QChar(0x2028)));
                xml.skipCurrentElement();
            } else if (n == u"noBreakHyphen") {
                append(QString(QChar(0x2011)));
                xml.skipCurrentElement();
            } else if (n == u"softHyphen") {
                append(QString(QChar(0x00AD)));
                xml.skipCurrentElement();
            } else if (n == u"fldChar") {
                // A field comes in pieces spread over runs: begin, instruction text, separate, the
                // visible result, end. The stack remembers which part the stream is in, and
                // append() drops text while an instruction is open.
                const QString type = attribute(xml, u"fldCharType");
                if (type == u"begin") {
                    if (_fields.size() < size_t(kMaxFieldDepth))
                        _fields.push_back({});
                } else if (type == u"separate") {
                    // The instruction is complete only now, so the link is worked out here; a
                    // second separate changes nothing.
                    if (!_fields.empty() && _fields.back().inInstruction) {
                        _fields.back().inInstruction = false;
                        _fields.back().link = linkOfFieldInstruction(_fields.back().instruction);
                    }
                } else if (type == u"end" && !_fields.empty()) {
                    _fields.pop_back();
                }
                xml.skipCurrentElement();
            } else if (n == u"instrText") {
                const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
                // The size is tested before adding, so collecting stops once 4096 characters are
                // reached, though the last piece may go past that.
                if (!_fields.empty() && _fields.back().inInstruction && _fields.back().instruction.size() < 4096)
                    _fields.back().instruction += text;
            } else if (n == u"hyperlink" || n == u"fldSimple") {
                QString link;
                if (n == u"hyperlink") {
                    // A link without a known relationship stays empty. Its text is still shown,
                    // and takes the link of an enclosing field if there is one.
                    const auto found = _relationships.targets.find(relationshipId());
                    if (found != _relationships.targets.end())
                        link = found->second;
                } else {
                    link = linkOfFieldInstruction(attribute(xml, u"instr"));
                }
                // A field's end inside may take more than its own field off the stack.
                const size_t outer = _fields.size();
                // Pushed as a field already past its instruction, so its content is shown and
                // append() finds the link in the same place as for other fields.
                if (outer < size_t(kMaxFieldDepth))
                    _fields.push_back({false, {}, link});
                walk(depth + 1);
                // Drops this entry together with fields that began inside and did not end there;
                // otherwise their link or open instruction would affect the text that follows.
                if (_fields.size() > outer)
                    _fields.resize(outer);
            } else if (n == u"sectPr") {
                // The section at the end of the body describes the last section, so it counts only
                // if no paragraph brought one before.
                readSection(xml, section);
            } else if (n == u"drawing" || n == u"pict" || n == u"object" || n == u"delText" || n == u"moveFrom"
                || n == u"sdtPr" || n == u"tblPr" || n == u"trPr" || n == u"tcPr" || n == u"tblGrid"
                || n == u"footnoteReference" || n == u"endnoteReference" || n == u"commentReference"
                || n == u"sym" || n == u"rPrChange" || n == u"pPrChange") {
                // Skipped whole: drawings, text deleted or moved away, note marks, and property
                // blocks whose children must not be taken for content. Moved text is not lost, as
                // its new place is walked like other content.
                xml.skipCurrentElement();
            } else {
                // Bodies, tables, rows, cells, content controls, insertions and the like: their
                // paragraphs and runs are the document's.
                walk(depth + 1);
            }
        }
    }

    // Joins what walk() gathered. A run stores only its start and lasts until the next one: starts
    // 0 and 2 in a text of 3 characters give the ranges {0, 2} and {2, 1}.
    Ref<AttributedString> result() const
    {
        Ref<AttributedString> made = AttributedString::create();
        made->beginEditing();
        made->replaceCharactersInRange({0, 0}, _text);
        for (size_t r = 0; r < _runs.size(); ++r) {
            const qsizetype end = r + 1 < _runs.size() ? _runs[r + 1].first : _text.size();
            made->setAttributes(_runs[r].second, {_runs[r].first, end - _runs[r].first});
        }
        // Paragraph styles are added after the loop above, which sets each run's attributes as a
        // whole dictionary.
        for (const auto& [range, style] : _paragraphRanges)
            made->addAttribute(ParagraphStyleAttributeName, Value(style), range);
        made->endEditing();
        return made;
    }

    // Empty paragraphs alone are no text.
    bool hasText() const
    {
        return std::any_of(_text.cbegin(), _text.cend(), [](QChar c) { return c != u'\n'; });
    }
    Section section;

private:
    // A paragraph still open. start is where its present piece begins, and resumed marks a piece
    // that goes on after an inner paragraph.
    struct Paragraph {
        ParaProps props;
        QString style;
        qsizetype start = 0;
        bool resumed = false;
    };
    // A field still open. inInstruction holds from its begin to its separate mark, and the text in
    // between is code, not content.
    struct Field {
        bool inInstruction = true;
        QString instruction;
        QString link;
    };

    QString relationshipId() const
    {
        // The namespace is matched by its ending, because the transitional and the strict address
        // differ but both end this way.
        for (const QXmlStreamAttribute& a : _xml.attributes())
            if (a.name() == u"id" && a.namespaceUri().endsWith(u"relationships"))
                return a.value().toString();
        return {};
    }

    void beginParagraph()
    {
        // A paragraph inside another (a text box left in the text) ends the part of the outer
        // one before it; the outer one goes on after it as a paragraph of its own.
        if (!_paragraphs.empty())
            closeParagraph(_paragraphs.back());
        _paragraphs.push_back({});
        _paragraphs.back().start = _text.size();
    }

    void endParagraph()
    {
        closeParagraph(_paragraphs.back());
        _paragraphs.pop_back();
        // With "X" as a paragraph between "ab" and "cd", the text becomes "ab\nX\ncd\n": the outer
        // paragraph was closed at 3, the inner one covers 3 to 5, and the outer one starts again
        // at 5.
        if (!_paragraphs.empty()) {
            _paragraphs.back().start = _text.size();
            _paragraphs.back().resumed = true;
        }
    }

    void closeParagraph(const Paragraph& p)
    {
        // Nothing came after the inner paragraph, so closing again would only add an empty line.
        if (p.resumed && _text.size() == p.start)
            return;
        // The paragraph's end takes the look of its last character, or of its style when empty.
        const Ref<Dictionary> mark
            = _text.size() > p.start && !_runs.empty() ? _runs.back().second : paragraphMarkAttributes(p);
        _text.append(u'\n');
        // The newline is already in the text, so its position is size - 1. A new run starts only
        // if the look changes.
        if (_runs.empty() || _runs.back().second != mark)
            _runs.emplace_back(_text.size() - 1, mark);
        // The range includes the newline, so even an empty paragraph has one character to carry
        // its style.
        _paragraphRanges.emplace_back(Range {p.start, _text.size() - p.start}, paragraphStyle(p));
    }

    Ref<Dictionary> paragraphMarkAttributes(const Paragraph& p)
    {
        RunProps props = _styles.defaultRun;
        for (const Style* style : _styles.chain(p.style.isEmpty() ? _styles.defaultParagraphStyle : p.style))
            props.apply(style->run);
        return attributesOf(props);
    }

    // Layers from general to specific: document defaults, the style chain, the list level, the
    // paragraph's own properties. Each one overrides only what it states.
    ParaProps effectiveParagraph(const Paragraph& p) const
    {
        ParaProps props = _styles.defaultPara;
        for (const Style* style : _styles.chain(p.style.isEmpty() ? _styles.defaultParagraphStyle : p.style))
            props.apply(style->para);
        // A list's level indents the paragraph unless the paragraph says otherwise.
        ParaProps list = props;
        // A trial merge, used only to learn which list applies, since numId can come from the
        // style or the paragraph. A numId of 0 on the paragraph takes it out of its style's list.
        // The level must go in before the paragraph's own properties: if it indents by 720 and the
        // paragraph says 0, the result is 0.
        list.apply(p.props);
        if (list.numId && *list.numId != 0)
            if (const ParaProps* level = _numbering.level(*list.numId, list.level.value_or(0)))
                props.apply(*level);
        props.apply(p.props);
        return props;
    }

    Ref<ParagraphStyle> paragraphStyle(const Paragraph& p)
    {
        const ParaProps props = effectiveParagraph(p);
        // Twips become points here. A left of 720 with a firstLine of -360 gives 36 and -18, so
        // the lines are indented by 36 points and the first one by 18.
        const double left = props.left.value_or(0) / 20.0, first = props.firstLine.value_or(0) / 20.0;
        const TextAlignment alignment = props.alignment.value_or(TextAlignment::Natural);
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                .arg(left)
                                .arg(first)
                                .arg(props.right.value_or(0))
                                .arg(props.before.value_or(0))
                                .arg(props.after.value_or(0))
                                .arg(int(alignment));
        if (const auto found = _paragraphCache.find(key); found != _paragraphCache.end())
            return found->second;
        Ref<ParagraphStyle> style = ParagraphStyle::create();
        style->setAlignment(alignment);
        style->setHeadIndent(std::max(0.0, left));
        style->setFirstLineHeadIndent(std::max(0.0, left + first));
        // The right indent is passed on as a negative number of points: 720 twips give -36.
        if (props.right.value_or(0) > 0)
            style->setTailIndent(-*props.right / 20.0);
        style->setParagraphSpacingBefore(std::max(0.0, props.before.value_or(0) / 20.0));
        style->setParagraphSpacing(std::max(0.0, props.after.value_or(0) / 20.0));
        // From here on the style is shared by the paragraphs with the same key, so it is closed to
        // changes before it goes into the cache.
        style->setMutable(false);
        _paragraphCache.emplace(key, style);
        return style;
    }

    // Turns a finished look into attributes, the same dictionary for the same key. It is shared
    // between runs, so a caller that wants to add something must copy it first, as append() does
    // for links. Without a size the font gets 12 points, and properties that are off add no entry.
    Ref<Dictionary> attributesOf(const RunProps& props)
    {
        const QString key = props.key();
        if (const auto found = _attributeCache.find(key); found != _attributeCache.end())
            return found->second;
        const Ref<Font> font = wordFont(props.font.value_or(QString()), props.bold.value_or(false),
            props.italic.value_or(false), props.size.value_or(12.0));
        Ref<Dictionary> attributes = Dictionary::create();
        if (font)
            attributes->setObject(Value(font), FontAttributeName);
        auto color = [](QRgb rgb) {
            return Color::colorWithCalibratedRed(qRed(rgb) / 255.0, qGreen(rgb) / 255.0, qBlue(rgb) / 255.0, 1.0);
        };
        if (props.color)
            attributes->setObject(Value(color(*props.color)), ForegroundColorAttributeName);
        if (props.highlight)
            attributes->setObject(Value(color(*props.highlight)), BackgroundColorAttributeName);
        if (props.underline.value_or(0) != 0)
            attributes->setObject(Value(*props.underline), UnderlineStyleAttributeName);
        // One attribute serves both kinds of strike; if both are set, double wins.
        if (props.strike.value_or(false) || props.doubleStrike.value_or(false))
            attributes->setObject(Value(props.doubleStrike.value_or(false) ? int(UnderlineStyleDouble) : int(UnderlineStyleSingle)),
                StrikethroughStyleAttributeName);
        if (props.script.value_or(0) != 0)
            attributes->setObject(Value(*props.script), SuperscriptAttributeName);
        _attributeCache.emplace(key, attributes);
        return attributes;
    }

    // Adds text with the look that holds at this point. Text outside a paragraph is dropped, as
    // there would be no range to hold it.
    void append(const QString& text)
    {
        if (text.isEmpty() || _paragraphs.empty())
            return;
        // The whole stack is checked, not just its top: the result of a field nested in another's
        // instruction is still part of that instruction.
        for (const Field& field : _fields)
            if (field.inInstruction)
                return;
        const Paragraph& p = _paragraphs.back();
        // The order decides who wins: document defaults, paragraph style chain, character style
        // chain, then the run's own properties.
        RunProps props = _styles.defaultRun;
        for (const Style* style : _styles.chain(p.style.isEmpty() ? _styles.defaultParagraphStyle : p.style))
            props.apply(style->run);
        for (const Style* style : _styles.chain(_characterStyle))
            props.apply(style->run);
        props.apply(_run);
        // Tested only after the full cascade, so a run can show text again that its style hides.
        if (props.hidden.value_or(false))
            return;
        Ref<Dictionary> attributes = attributesOf(props);
        QString link;
        // From the innermost field outwards, so the nearest link wins; a field without one, such
        // as a page number inside a link, takes that of the field around it.
        for (auto f = _fields.rbegin(); f != _fields.rend(); ++f)
            if (!f->link.isEmpty()) {
                link = f->link;
                break;
            }
        if (!link.isEmpty()) {
            const QString key = props.key() + u'|' + link;
            auto found = _linkedCache.find(key);
            if (found == _linkedCache.end()) {
                // A copy, because the original in _attributeCache also serves text of the same
                // look without a link.
                Ref<Dictionary> linked = attributes->mutableCopy();
                linked->setObject(Value(link), LinkAttributeName);
                found = _linkedCache.emplace(key, linked).first;
            }
            attributes = found->second;
        }
        // Recorded before the characters are added, so that the run's start is the position of the
        // first of them. Neighboring pieces of one look get the same cached dictionary and stay
        // one run.
        if (_runs.empty() || _runs.back().second != attributes)
            _runs.emplace_back(_text.size(), attributes);
        // Characters no text holds (a damaged or hostile file) are left out.
        for (const QChar c : text)
            if (c.unicode() >= 0x20 || c == u'\t' || c.unicode() == 0x2028)
                _text.append(c);
    }

    QXmlStreamReader& _xml;
    const Styles& _styles;
    const Numbering& _numbering;
    const Relationships& _relationships;
    QString _text;
    // Start positions in ascending order, each with its attributes; result() works out the ends.
    std::vector<std::pair<qsizetype, Ref<Dictionary>>> _runs;
    std::vector<std::pair<Range, Ref<ParagraphStyle>>> _paragraphRanges;
    std::vector<Paragraph> _paragraphs;
    std::vector<Field> _fields;
    RunProps _run;
    QString _characterStyle;
    // The three caches hand out one shared object per key, which saves building fonts and styles
    // again for each run or paragraph.
    std::map<QString, Ref<Dictionary>> _attributeCache;
    std::map<QString, Ref<Dictionary>> _linkedCache;
    std::map<QString, Ref<ParagraphStyle>> _paragraphCache;
};

// "word/document.xml" gives "word"; a part at the top of the archive gives an empty string.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// A part's relationships lie in a "_rels" folder beside it: "word/document.xml" has
// "word/_rels/document.xml.rels", and "document.xml" has "_rels/document.xml.rels".
QString relationshipsOf(const QString& part)
{
    const QString folder = folderOf(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
}

} // namespace

// Returns null with a reason in error if the archive cannot be opened, holds no Word document or
// gives no text. If the XML breaks off after some text was read, that text is returned and damage
// says where it broke. documentAttributes is filled only on success.
Ref<AttributedString> attributedStringWithOfficeOpenXml(
    const QByteArray& data, Ref<Dictionary>* documentAttributes, QString* error, QString* damage)
{
    if (error)
        error->clear();
    if (damage)
        damage->clear();
    QString reason;
    const std::optional<ZipReader> zip = ZipReader::open(data, &reason);
    if (!zip) {
        fail(error, reason);
        return nullptr;
    }
    // For parts the text can do without: one that is absent or cannot be read becomes empty data,
    // which the read() methods accept and which leaves their tables empty.
    auto part = [&zip](const QString& name) {
        return zip->contains(name) ? zip->file(name, kPartLimit).value_or(QByteArray()) : QByteArray();
    };
    Relationships package;
    package.read(part(QStringLiteral("_rels/.rels")), QString());
    // Without a relationship that names the main part, the usual name is tried.
    QString main = package.byType.count(QStringLiteral("officeDocument")) ? package.byType[QStringLiteral("officeDocument")]
                                                                          : QStringLiteral("word/document.xml");
    if (!zip->contains(main)) {
        fail(error, QStringLiteral("the archive holds no Word document"));
        return nullptr;
    }
    // Read directly and not through part(), because without this one there is no result and the
    // reason has to be reported.
    const std::optional<QByteArray> document = zip->file(main, kPartLimit, &reason);
    if (!document) {
        fail(error, reason);
        return nullptr;
    }
    Relationships relationships;
    // Targets are relative to the folder of the main part, not to the top of the archive, so that
    // folder goes along.
    relationships.read(part(relationshipsOf(main)), folderOf(main));
    Styles styles;
    if (const auto found = relationships.byType.find(QStringLiteral("styles")); found != relationships.byType.end())
        styles.read(part(found->second));
    Numbering numbering;
    if (const auto found = relationships.byType.find(QStringLiteral("numbering")); found != relationships.byType.end())
        numbering.read(part(found->second));

    QXmlStreamReader xml(*document);
    Builder builder(xml, styles, numbering, relationships);
    if (xml.readNextStartElement()) {
        // Other office files also call their main part officeDocument, so only the root element
        // shows that this is a Word document.
        if (!isWord(xml) || xml.name() != u"document") {
            fail(error, QStringLiteral("the archive holds no Word document"));
            return nullptr;
        }
        builder.walk(0);
    }
    // walk() returns in the same way at the end and at an error, so the difference has to be asked
    // for here. Text read before the damage is kept; with none, the damage becomes the error.
    if (xml.hasError()) {
        const QString where = QStringLiteral("the document's XML is damaged at line %1: %2")
                                  .arg(xml.lineNumber())
                                  .arg(xml.errorString());
        if (!builder.hasText()) {
            fail(error, where);
            return nullptr;
        }
        setError(damage, where);
    }
    if (!builder.hasText()) {
        fail(error, QStringLiteral("the document holds no text"));
        return nullptr;
    }
    if (documentAttributes) {
        // The page is kept in twips and handed out in points: the default width of 12240 becomes
        // 612.
        const Section& s = builder.section;
        *documentAttributes = Dictionary::create({{PaperSizeDocumentAttribute, Value::size(QSizeF(s.width / 20.0, s.height / 20.0))},
            {LeftMarginDocumentAttribute, Value(s.left / 20.0)}, {RightMarginDocumentAttribute, Value(s.right / 20.0)},
            {TopMarginDocumentAttribute, Value(s.top / 20.0)}, {BottomMarginDocumentAttribute, Value(s.bottom / 20.0)}});
    }
    return builder.result();
}

} // namespace ziv
